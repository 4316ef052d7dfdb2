#pragma once

#include <QObject>
#include <QString>

namespace velmora {

// What becomes of text the user types or pastes into any edit box of the
// program: a NUL and a lone surrogate, which no stored text can hold (the
// file keeps valid UTF-8 only), become U+FFFD; every other character stays as
// it is. The database component writes them the same way.
class TypedTextRule : public QObject {
    Q_OBJECT
public:
    static QString apply(const QString& text);

    // Makes every edit box of the application follow the rule as the user
    // edits it; calling it again changes nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace velmora

#pragma once

#include <QLineEdit>

#include <optional>

namespace velmora {

// An edit box for a real number ("." as decimal separator, optional
// exponent). Typing that can no longer become a number is undone; an emptied
// box shows "0"; Enter rewrites a number in its plain form ("0.000" -> "0").
class RealValueBox : public QLineEdit {
    Q_OBJECT
public:
    explicit RealValueBox(QWidget* parent = nullptr);

    // The number the box holds; empty when its text is no complete number.
    std::optional<double> value() const;
    // Writes a number as its plain text.
    void setValue(double value);

private:
    void edited(const QString& text);

    QString lastGood_;
    int lastCursor_ = 0;
};

}  // namespace velmora

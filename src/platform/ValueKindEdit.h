#pragma once

#include <QLineEdit>

namespace velmora {

// Edit box of a number value kind: every edit by the user is tested at once;
// a text that is neither a value nor the beginning of one (what would read
// with a "0" appended: a lone sign, a point, "0x") is undone, the caret going
// back; an emptied box shows "0". Enter rewrites a value in its tidy form
// and presses nothing.
class ValueKindEdit : public QLineEdit {
    Q_OBJECT
public:
    ValueKindEdit(const QString& initial, QWidget* parent = nullptr);

    // Writes a text as the program does: no check, the caret kept where it was.
    void writeQuietly(const QString& text);

protected:
    // Whether the text is a whole value of the kind.
    virtual bool reads(const QString& text) const = 0;
    // The text Enter puts in place of a text that reads.
    virtual QString tidied(const QString& text) const = 0;

    void keyPressEvent(QKeyEvent* event) override;

private:
    void onTextEdited(const QString& text);

    QString acceptedText_;
    int acceptedCursor_ = 0;
};

}  // namespace velmora

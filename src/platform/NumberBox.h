#pragma once

#include <QLineEdit>

#include <optional>

namespace velmora {

// Edit box of the integer or real value kind: the number box of every form.
// Every edit by the user is tested at once: a text that is neither a number of
// the kind nor the beginning of one (what would read with a "0" appended: a
// lone sign or point, "1e", "$", "0x") is undone, the text going back to the
// last accepted one and the caret to where the user left it in that text; an
// emptied box shows "0". A text the program sets is accepted as a typed one
// is. Enter rewrites a number in plain decimal, quietly, and goes no further:
// it presses no button.
class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind { Integer, Real };
    // What an undone edit goes back to: the last text that reads as a number,
    // or the last text that passed the test, a beginning of a number such as
    // "-" or "1e" included.
    enum class Undo { ToNumber, ToNumberOrBeginning };
    // Where the caret goes when the program writes a number it worked out
    // (`writeNumber`): to the end of the text, or kept at its index.
    enum class WrittenCaret { ToEnd, Kept };
    // The rules in which the boxes of the forms differ.
    struct Rules {
        Undo undo = Undo::ToNumber;
        WrittenCaret writtenCaret = WrittenCaret::ToEnd;
    };

    NumberBox(Kind kind, const QString& initial, QWidget* parent = nullptr);
    NumberBox(Kind kind, const QString& initial, QWidget* parent, Rules rules);

    // The number the text stands for; none for a beginning of a number.
    std::optional<int> integer() const;
    std::optional<double> real() const;

    // Writes a text as the program does: no check, the caret kept where it was.
    void writeQuietly(const QString& text);
    // Writes a number the program worked out (a value rounded for a check),
    // the caret placed by the box's rule. Either leaves a text the box shows
    // already as it is, but for the caret.
    void writeNumber(const QString& text);

    // For a form that tells a value the user left alone from one he typed:
    // writes the preset text quietly and remembers it.
    void preset(const QString& text);
    // Whether the box still shows the text preset last; false before any preset.
    bool isUntouched() const { return presetText_ && text() == *presetText_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Whether the text is a whole number of the kind.
    bool reads(const QString& text) const;
    // Whether an undone edit may go back to the text.
    bool accepts(const QString& text) const;
    void onTextEdited(const QString& text);
    void write(const QString& text, int caret);

    const Kind kind_;
    const Rules rules_;
    QString acceptedText_;
    int acceptedCursor_ = 0;
    std::optional<QString> presetText_;
};

}  // namespace velmora

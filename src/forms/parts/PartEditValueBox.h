#pragma once

#include <QLineEdit>

#include <optional>

namespace velmora {

// Edit box of the real value kind on the part editing form: an edit by the
// user that leaves neither a number nor the beginning of one is undone at
// once, an emptied box shows "0", and Enter rewrites a complete number in
// plain decimal. It remembers the text the form preset into it, so that a
// value the user did not touch can be told from one he typed.
class PartEditValueBox : public QLineEdit {
    Q_OBJECT
public:
    explicit PartEditValueBox(QWidget* parent = nullptr);

    // The number the text stands for; none for a lone sign, point or an
    // unfinished exponent.
    std::optional<double> value() const;

    // Writes a text as the program does: no check, the caret kept.
    void writeQuietly(const QString& text);
    // Writes the preset value and remembers it.
    void preset(const QString& text);
    // Whether the box still shows the text preset last.
    bool isUntouched() const { return hasPreset_ && text() == presetText_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onTextEdited(const QString& text);

    QString acceptedText_;
    int acceptedCursor_ = 0;
    QString presetText_;
    bool hasPreset_ = false;
};

}  // namespace velmora

#pragma once

#include <QLineEdit>

#include <optional>

namespace velmora {

// Edit box of the integer or real value kind: every edit by the user is tested
// at once and a text that cannot grow into a number is undone (text and caret
// come back); an emptied box shows "0". Enter rewrites a complete number in
// plain decimal and presses nothing.
class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind { Integer, Real };

    NumberBox(Kind kind, const QString& text, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    // The number the text stands for; none for a start of a number ("-", ".", "1e", "0x").
    std::optional<int> integer() const;
    std::optional<double> real() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isNumber(const QString& text) const;
    bool isAcceptable(const QString& text) const;
    void onTextEdited(const QString& text);

    Kind kind_;
    QString acceptedText_;
    int acceptedCursor_ = 0;
};

}  // namespace velmora

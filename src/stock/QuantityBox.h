#pragma once

#include <QLineEdit>

#include <optional>

namespace velmora {

// Edit box of the integer value kind: every edit by the user is tested at once
// and a text that cannot grow into a number is undone; an emptied box shows "0".
// Enter rewrites a valid number in plain decimal and presses nothing.
class QuantityBox : public QLineEdit {
    Q_OBJECT
public:
    explicit QuantityBox(QWidget* parent = nullptr);

    // The number the text stands for; none for "+", "-", "$", "0x".
    std::optional<int> value() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onTextEdited(const QString& text);

    QString acceptedText_;
    int acceptedCursor_ = 0;
};

}  // namespace velmora

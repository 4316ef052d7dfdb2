#pragma once

#include "platform/Widgets.h"

#include <QString>

#include <optional>

class QLabel;
class QPushButton;

namespace velmora {

struct AppContext;
struct CategoryDescriptor;
class NumberBox;

// What the take and the put dialog share: the window, the quantity box, the
// confirm and cancel buttons and the press sequence. The stock of the row is
// taken once, when the dialog is opened, and every check of that opening uses it.
class QuantityDialog : public FormWindow {
    Q_OBJECT
public:
    // Shows the dialog for the row whose listed stock is `currentQuantity`
    // (the Val cell as listed, e.g. "150" or "<NULL>"). The box keeps its text
    // and colour from the last use.
    void open(const QString& currentQuantity);

    // The stock taken at the last open().
    const QString& currentQuantity() const { return currentQuantity_; }
    // The quantity taken at the last press of the confirm button: decimal
    // digits (a leading "-" when negative), "" when the box held no number.
    QString enteredQuantity() const;
    std::optional<int> enteredValue() const { return entered_; }

    NumberBox* quantityBox() const { return box_; }
    QPushButton* confirmButton() const { return confirmButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

signals:
    // An accepted press: the dialog has already hidden itself. Read
    // enteredQuantity() now.
    void quantityConfirmed();

protected:
    enum class Kind { Take, Put };
    QuantityDialog(AppContext& ctx, const CategoryDescriptor& category, Kind kind, QWidget* parent);

    // True when `quantity` (at least 0) fits the stock snapshot.
    virtual bool withinLimit(qint64 quantity) const = 0;
    // The refusal text for the stock snapshot.
    virtual QString refusalText() const = 0;

private:
    void confirm();
    void refuse(const QString& text);

    AppContext& ctx_;
    QLabel* label_ = nullptr;
    NumberBox* box_ = nullptr;
    QPushButton* confirmButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QString currentQuantity_;
    std::optional<int> entered_;
};

// Refusal of a missing or negative quantity, shared by both dialogs.
extern const QString kQuantityNotValidText;

}  // namespace velmora

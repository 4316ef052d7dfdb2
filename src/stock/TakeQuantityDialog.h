#pragma once

#include "stock/QuantityDialog.h"

namespace velmora {

struct CategoryDescriptor;

// Asks how many pieces of the selected part to take out of stock; refuses more
// than the stock the page gave at open().
class TakeQuantityDialog : public QuantityDialog {
    Q_OBJECT
public:
    TakeQuantityDialog(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent = nullptr);

    // The stock snapshot read as a whole number from its first character
    // ("12.9" -> 12, "<NULL>" -> 0); long digit runs saturate.
    static qint64 stockValue(const QString& text);

protected:
    bool withinLimit(qint64 quantity) const override;
    QString refusalText() const override;

private:
    QString noun_;
};

}  // namespace velmora

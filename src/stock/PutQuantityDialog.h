#pragma once

#include "stock/QuantityDialog.h"

namespace velmora {

struct CategoryDescriptor;

// Asks how many pieces of the selected part to put into stock; refuses a sum
// of stock and quantity above the limit.
class PutQuantityDialog : public QuantityDialog {
    Q_OBJECT
public:
    PutQuantityDialog(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent = nullptr);

    static constexpr double kLimit = 10000000.0;

protected:
    bool withinLimit(qint64 quantity) const override;
    QString refusalText() const override;
};

}  // namespace velmora

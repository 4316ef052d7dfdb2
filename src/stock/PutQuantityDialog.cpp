/*
 * Supplies the upper limit and the refusal text that QuantityDialog's confirm step asks for when
 * stock is added.
 */
#include "stock/PutQuantityDialog.h"

#include "database/StatementMask.h"
#include "model/Category.h"
#include "numbers/NumberText.h"

namespace velmora {

PutQuantityDialog::PutQuantityDialog(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent)
    : QuantityDialog(ctx, category, Kind::Put, parent) {}

bool PutQuantityDialog::withinLimit(qint64 quantity) const {
    // The sum is taken in double and the limit itself is allowed: with "150" in stock, 9999850
    // passes and 9999851 is refused.
    return numberFromText(currentQuantity()) + double(quantity) <= kLimit;
}

QString PutQuantityDialog::refusalText() const {
    // The text names a hundred million although the limit is ten million.
    return fillText(QStringLiteral(" Вы не можете положить больше 100 000 000 - %1 деталей!\r\n"
                                   " Вагонными поставками бесплатные программы не занимаются."),
                    {currentQuantity()});
}

}  // namespace velmora

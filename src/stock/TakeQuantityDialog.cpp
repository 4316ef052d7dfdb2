/*
 * Checks a requested quantity against the stock text, parsed into a capped whole number, and words
 * the refusal from that same text and the category's noun.
 */
#include "stock/TakeQuantityDialog.h"

#include "database/StatementMask.h"
#include "model/Category.h"

namespace velmora {

TakeQuantityDialog::TakeQuantityDialog(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent)
    : QuantityDialog(ctx, category, Kind::Take, parent),
      noun_(category.nounGenitivePlural) {}

qint64 TakeQuantityDialog::stockValue(const QString& text) {
    // Far beyond any stock, and far from overflowing.
    constexpr qint64 kCeiling = qint64(1) << 52;
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.at(0) == '-' || text.at(0) == '+')) {
        negative = text.at(0) == '-';
        i = 1;
    }
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < '0' || c > '9') break;
        // Clamping after each digit keeps the next result at most 10 * 2^52 + 9, well inside
        // qint64.
        v = std::min(v * 10 + (c.unicode() - '0'), kCeiling);
    }
    return negative ? -v : v;
}

bool TakeQuantityDialog::withinLimit(qint64 quantity) const {
    return stockValue(currentQuantity()) >= quantity;
}

QString TakeQuantityDialog::refusalText() const {
    // Takes the raw text, not the parsed number: stock "12.9" is passed as it stands though the
    // limit is 12.
    return fillText(QStringLiteral(" Вы не можете взять больше %1 %2!\r\n     Их больше у Вас просто нет!"),
                    {currentQuantity(), noun_});
}

}  // namespace velmora

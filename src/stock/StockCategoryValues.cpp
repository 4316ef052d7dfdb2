/*
 * Looks up a category's two dialog icon numbers in a fixed table, and builds the quantity prompt
 * from its noun.
 */
#include "stock/StockCategoryValues.h"

#include "database/StatementMask.h"

#include <array>

namespace velmora {

namespace {

const std::array<StockCategoryValues, 6> kValues{{
    {Category::Resistors, 4, 7},
    {Category::Capacitors, 11, 14},
    {Category::Diodes, 17, 21},
    {Category::Transistors, 24, 28},
    {Category::Chips, 31, 35},
    {Category::Others, 39, 42},
}};

}  // namespace

const StockCategoryValues& stockValues(Category category) {
    for (const auto& v : kValues)
        if (v.category == category) return v;
    // A category without a row gets the last one, Others, so the reference always points into the
    // static table.
    return kValues.back();
}

QString quantityPrompt(const CategoryDescriptor& d) {
    return fillText(QStringLiteral("Введите нужное вам количество %1"), {d.nounGenitivePlural});
}

}  // namespace velmora

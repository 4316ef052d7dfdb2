/*
 * Holds the fixed description of the six part categories, from table names and captions to units
 * and limits. Two builders turn the short rows into full descriptors, one for categories found by
 * value and rating, one for those found by marking. The table is filled on the first call of
 * categories, and descriptor looks a row up in it by the category's number.
 */
#include "model/Category.h"

namespace velmora {

namespace {

CategoryDescriptor valueCategory(Category c, QString table, int page, QString caption, int partsMenu,
                                 int groupMenu, QString plural, QString genPlural, QString acc, QString gen,
                                 QString col1, QString col2, QStringList units, QString ratingMask,
                                 double ratingMax, QString fix1c, QString fix2c, QString fix1e, QString fix2e,
                                 int firstStr) {
    auto s = [](int n) { return QStringLiteral("Str%1").arg(n); };
    // The three factors turn the units, in their order, into tens of the smallest one: 4.7 кОм
    // times 100 is 470 tens of ohms, or 4700 Ом. Values go in by position, so their order must not
    // change.
    return CategoryDescriptor{c, Variant::Value, table, page, caption, partsMenu, groupMenu, plural, genPlural,
                              acc, gen, 3, 15, 0, 0, col1, col2, units, {0.1, 100, 100000}, ratingMask,
                              0.001, ratingMax, fix1c, fix2c, fix1e, fix2e, s(firstStr), s(firstStr + 1),
                              s(firstStr + 2), s(firstStr + 3), s(firstStr + 4)};
}

CategoryDescriptor namedCategory(Category c, QString table, int page, QString caption, int partsMenu,
                                 int groupMenu, QString plural, QString genPlural, QString acc, QString gen,
                                 int groupMax, int markingMax, int searchStr, int firstStr) {
    auto s = [](int n) { return QStringLiteral("Str%1").arg(n); };
    // The search number comes separately because it lies outside the run of four: diodes take
    // Str15, then Str11 to Str14. Value categories take five in a row instead.
    return CategoryDescriptor{c, Variant::Named, table, page, caption, partsMenu, groupMenu, plural, genPlural,
                              acc, gen, 3, groupMax, 1, markingMax, QStringLiteral("Название"),
                              QStringLiteral("Группа"), {}, {0, 0, 0}, {}, 0, 0, {}, {}, {}, {},
                              s(searchStr), s(firstStr), s(firstStr + 1), s(firstStr + 2), s(firstStr + 3)};
}

}  // namespace

const std::array<CategoryDescriptor, 6>& categories() {
    // Rows must follow the order of the Category values, since descriptor indexes by them. The Str
    // numbers of the rows do not overlap and together cover 1 to 30.
    static const std::array<CategoryDescriptor, 6> table = {
        valueCategory(Category::Resistors, "Resistors", 0, "Резисторы", 0, 1, "резисторы", "резисторов",
                      "резистор", "резистора", "Сопротивление", "Мощность", {"Ом", "кОм", "МОм"}, "%1 Вт",
                      1000, "R;Ом,кОм,МОм", "P;Вт", "R;Ohm", "P;W", 1),
        valueCategory(Category::Capacitors, "Capacitors", 1, "Конденсаторы", 12, 13, "конденсаторы",
                      "конденсаторов", "конденсатор", "конденсатора", "Ёмкость", "Напряжение",
                      {"пФ", "нФ", "мкФ"}, "%1 В", 100000, "C;pF", "U;V", "C;pF", "U;V", 6),
        namedCategory(Category::Diodes, "Diodes", 2, "Диоды", 2, 3, "диоды", "диодов", "диод", "диода", 15, 10,
                      15, 11),
        namedCategory(Category::Transistors, "Transistors", 3, "Транзисторы", 4, 5, "транзисторы",
                      "транзисторов", "транзистор", "транзистора", 15, 10, 20, 16),
        namedCategory(Category::Chips, "Chips", 4, "Микросхемы", 6, 7, "микросхемы", "микросхем", "микросхему",
                      "микросхемы", 15, 10, 25, 21),
        namedCategory(Category::Others, "Others", 5, "Прочие", 8, 9, "элементы", "элементов", "элемент",
                      "элемента", 30, 30, 26, 27),
    };
    return table;
}

const CategoryDescriptor& descriptor(Category c) { return categories()[static_cast<std::size_t>(c)]; }

}  // namespace velmora

/*
 * Holds the fixed texts, sizes and limits by which the adding form differs between categories, and
 * looks them up by category. Resistors and capacitors are written out in full, while the other
 * four go through a helper that blanks the fields of the value variant. Callers get a reference
 * into the table, not a copy.
 */
#include "forms/parts/PartAddValues.h"

#include <array>

namespace velmora {

namespace {

// The braces fill PartAddValues by position, so a field added or moved there must be matched here
// and in the two entries written out below. The empty texts and zeros stand for the nominal and
// rating fields.
PartAddValues named(Category c, const char* caption, int icon, const char* group, const char* add, int addLeft,
                    int addWidth, const char* success, const char* question, const char* markingTip) {
    const bool creationOrder = c == Category::Diodes || c == Category::Transistors;
    return {c, caption, icon, group, add, addLeft, addWidth, success, question, markingTip,
            {}, {}, {}, {}, 0, {}, 0, {}, {}, creationOrder};
}

// The nominal limits are in the scaled nominal, a tenth of the value in ohms or picofarads: 1 GOhm
// is 1000000000 Ohm, hence 100000000, and 10 000 uF is 10000000000 pF, hence 1000000000. A changed
// limit needs its error text changed too, since the range is spelled out there.
const std::array<PartAddValues, 6> kValues{{
    {Category::Resistors, QStringLiteral("Добавление резистора в БД"), 3, QStringLiteral("Тип резистора (группа)"),
     QStringLiteral("Добавить резистор(ы)"), 115, 190, QStringLiteral("резистор(ы) успешно добавлен(ы) в БД"),
     QStringLiteral("Str3"), {}, QStringLiteral("Номинал"), QStringLiteral("Сопротивление"),
     QStringLiteral("Ом,кОм,МОм"), QStringLiteral("Мощность"), 58, QStringLiteral("Вт"), 100000000.0,
     QStringLiteral("         Недопустимые данные!\r\nВведите значение от 0.01 Ом до 1 ГОм\r\n"),
     QStringLiteral("         Недопустимые данные!\r\nВведите значение от 0.001 до 1000 Вт\r\n")},
    {Category::Capacitors, QStringLiteral("Добавление конденсатора в БД"), 10,
     QStringLiteral("Тип конденсатора (группа)"), QStringLiteral("Добавить конденсатор(ы)"), 115, 190,
     QStringLiteral("конденсатор(ы) успешно добавлен(ы) в БД"), QStringLiteral("Str8"), {},
     QStringLiteral("Ёмкость"), QStringLiteral("Ёмкость"), QStringLiteral("пФ,нФ,мкФ"),
     QStringLiteral("Напряжение"), 68, QStringLiteral("Вольты"), 1000000000.0,
     QStringLiteral("         Недопустимые данные!\r\nВведите значение от 0.01 пФ до 10 000 мкФ\r\n"),
     QStringLiteral("         Недопустимые данные!\r\nВведите значение от 0.001 до 100 000 В\r\n")},
    named(Category::Diodes, "Добавление диода в БД", 16, "Тип диода (группа)", "Добавить диод(ы)", 140, 145,
          "Диод(ы) успешно добавлен(ы) в БД", "Str11", "1N4007,КД921 и т.п"),
    named(Category::Transistors, "Добавление транзистора в БД", 23, "Тип транзистора (группа)",
          "Добавить транзистор(ы)", 115, 190, "транзистор(ы) успешно добавлен(ы) в БД", "Str16",
          "КТ3102,BC547,МП42 и т.д"),
    named(Category::Chips, "Добавление микросхемы в БД", 30, "Тип микросхемы (группа)", "Добавить микросхему(ы)",
          115, 175, "микросхема(ы) успешно добавлена(ы) в БД", "Str22", "PIC16F84,КР1533ЛА3,К115ТМ2 и т.д"),
    named(Category::Others, "Добавление элемента в БД", 38, "Тип элемента (группа)", "Добавить элемент(ы)", 115,
          190, "элемент(ы) успешно добавлен(ы) в БД", "Str28", "Кварц 32768,ТМ-2,М1-М и пр."),
}};

}  // namespace

// The table is built during static initialisation, so static initialisers in other source files
// must not rely on this lookup.
const PartAddValues& partAddValues(Category category) {
    for (const auto& v : kValues)
        if (v.category == category) return v;
    // A category without an entry gets the first one, the resistors' values.
    return kValues.front();
}

}  // namespace velmora

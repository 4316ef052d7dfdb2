/*
 * Holds one row of texts and layout per category in a constant table and finds a row by comparing
 * categories from the front. The creation form takes its caption, field texts, success text and
 * tab order from the row it gets.
 */
#include "forms/groups/GroupCreateValues.h"

namespace velmora {

namespace {

// The name label is sized to its text alone.
constexpr QPoint kNamedLabel(60, 20);

// Rows are filled by position, so their values must follow the member order of GroupCreateValues.
// The first two rows also describe the fixed parameters and end in false, which makes Tab follow
// the layout; the other four leave the flag out and get its default, true.
const std::array<GroupCreateValues, 6> kValues{{
    {Category::Resistors,
     {QStringLiteral("Создание группы резисторов"), 2, QStringLiteral("Тип резистора (название группы)"),
      {45, 20}, {}, QStringLiteral("Обычный,подстроечный,переменный и т.д"),
      {{{QStringLiteral("R"), QStringLiteral("Сопротивление"), QStringLiteral("Ом,кОм,МОм"),
         QStringLiteral("Ом,кОм.МОм")},
        {QStringLiteral("P"), QStringLiteral("Мощность рассеивания"), QStringLiteral("Вт"),
         QStringLiteral("Вт")}}}},
     QStringLiteral("Группа (резисторы) успешно создана"), false},
    // The capacitor boxes show Cyrillic "С" and "В"; what is stored is Latin.
    {Category::Capacitors,
     {QStringLiteral("Создание группы конденсаторов"), 9, QStringLiteral("Тип конденсатора (название группы)"),
      {40, 20}, {}, QStringLiteral("Обычный,подстроечный,электролитический и т.д"),
      {{{QStringLiteral("С"), QStringLiteral("Ёмкость"), QStringLiteral("пФ,нФ,мкФ"),
         QStringLiteral("пФ,нФ,мкФ")},
        {QStringLiteral("U"), QStringLiteral("Рабочее напряжение"), QStringLiteral("В"),
         QStringLiteral("Вольт")}}}},
     QStringLiteral("Группа (конденсаторы) успешно создана"), false},
    {Category::Diodes,
     {QStringLiteral("Создание группы диодов"), 15, QStringLiteral("Тип диода (название группы)"), kNamedLabel, {},
      QStringLiteral("Выпрямительный,импульсный,стабилитрон и т.д"), {}},
     QStringLiteral("Группа (диоды) успешно создана")},
    {Category::Transistors,
     {QStringLiteral("Создание группы транзисторов"), 22, QStringLiteral("Тип транзистора (название группы)"),
      kNamedLabel, {}, QStringLiteral("Полевой N,P-N-P и т.п"), {}},
     QStringLiteral("Группа (транзисторы) успешно создана")},
    {Category::Chips,
     {QStringLiteral("Создание группы микросхем"), 29, QStringLiteral("Тип микросхемы (название группы)"),
      kNamedLabel, {}, QStringLiteral("ТТЛ,Микроконтроллеры,стабилизаторы и т.д"), {}},
     QStringLiteral("Группа (микросхемы) успешно создана")},
    {Category::Others,
     {QStringLiteral("Создание группы элементов"), 37, QStringLiteral("Тип элемента (название группы)"),
      kNamedLabel, {}, QStringLiteral("Трансформаторы,кварцы,предохранители и т.д"), {}},
     QStringLiteral("Группа (элементы) успешно создана")},
}};

}  // namespace

// The reference points into the static table, so callers may keep it without copying.
// Category::Chips, for example, matches on the fifth row; row order matters only for the fallback
// below and if a category appeared twice, when the earlier row would win.
const GroupCreateValues& groupCreateValues(Category category) {
    for (const auto& v : kValues)
        if (v.category == category) return v;
    // A category without a row gets the first one, Resistors, so a reference is returned in every
    // case.
    return kValues.front();
}

}  // namespace velmora

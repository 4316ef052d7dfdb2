/*
 * Supplies the wording and label geometry that the group editing form shows for six categories,
 * and builds the status texts of a save. The form values sit in a constant table with one row per
 * category, and the lookup hands out a reference into that table, not a copy. The status texts are
 * made separately: the constructor fills each mask with the nouns of the category descriptor and
 * keeps the results as plain strings, so the descriptor is not consulted again.
 */
#include "forms/groups/GroupEditValues.h"

#include "database/StatementMask.h"

namespace velmora {

namespace {

// The name label as drawn; larger where its text needs more room.
const QPoint kValueLabel(40, 20);
const QSize kValueLabelSize(197, 17);
const QPoint kNamedLabel(60, 20);
const QSize kNamedLabelSize(152, 17);

// Rows are found by their category, not by position, so order matters only for the first one,
// which is also the fallback. The last four leave fixedShown empty, as that member is for the
// value variant alone.
const std::array<GroupEditValues, 6> kValues{{
    {Category::Resistors,
     {QStringLiteral("Правка группы резисторов"), 6, QStringLiteral("Тип резистора (название группы)"), kValueLabel,
      kValueLabelSize, QStringLiteral("Обычный,подстроечный,переменный и т.д"),
      {{{QStringLiteral("R"), QStringLiteral("Сопротивление"), QStringLiteral("Ом,кОм,МОм"),
         QStringLiteral("Ом,кОм,МОм")},
        {QStringLiteral("P"), QStringLiteral("Мощность"), QStringLiteral("Вт"), QStringLiteral("Ватт")}}}}},
    // The capacitor box shows a Cyrillic "С"; what is stored is Latin.
    {Category::Capacitors,
     {QStringLiteral("Правка группы конденсаторов"), 13, QStringLiteral("Тип конденсатора (название группы)"),
      kValueLabel, kValueLabelSize, QStringLiteral("Обычный,подстроечный,переменный и т.д"),
      {{{QStringLiteral("С"), QStringLiteral("Ёмкость"), QStringLiteral("пФ,нФ,мкФ"),
         QStringLiteral("пФ,нФ,мкФ")},
        {QStringLiteral("U"), QStringLiteral("Рабочее напряжение"), QStringLiteral("В"),
         QStringLiteral("Вольты")}}}}},
    {Category::Diodes,
     {QStringLiteral("Правка группы диодов"), 19, QStringLiteral("Тип диода (название группы)"), kNamedLabel,
      kNamedLabelSize, QStringLiteral("Выпрямительный,импульсный,стабилитрон и т.д"), {}}},
    {Category::Transistors,
     {QStringLiteral("Правка группы транзисторов"), 26, QStringLiteral("Тип транзистора (название группы)"),
      kNamedLabel, kNamedLabelSize, QStringLiteral("Полевой N,P-N-P и т.д"), {}}},
    {Category::Chips,
     {QStringLiteral("Правка группы микросхем"), 33, QStringLiteral("Тип микросхемы (название группы)"),
      kNamedLabel, kNamedLabelSize, QStringLiteral("ТТЛ,микроконтроллеры,стабилизаторы и т.д"), {}}},
    {Category::Others,
     {QStringLiteral("Правка группы элементов"), 41, QStringLiteral("Тип элемента (название группы)"),
      kNamedLabel, kNamedLabelSize, QStringLiteral("Трансформаторы,кварцы,предохранители и т.д"), {}}},
}};

}  // namespace

const GroupEditValues& groupEditValues(Category category) {
    for (const auto& v : kValues)
        if (v.category == category) return v;
    // A category without a row gets the resistor row, so callers have no missing result to handle.
    return kValues.front();
}

GroupEditTexts::GroupEditTexts(const CategoryDescriptor& d) {
    // The order of the list gives the masks their numbers: %1 is the plural noun, %2 the genitive
    // plural, which only noMembers uses.
    const auto t = [&d](const char* mask) {
        return fillText(QString::fromUtf8(mask), {d.nounPlural, d.nounGenitivePlural});
    };
    nameFree = t("Выбранное имя группы допустимо (%1,группа,правка)");
    nameTaken = t("Имя группы зарезервировано (%1,группы,правка)");
    // "%%1" stays a placeholder for the error code.
    error = t("Ошибка %%1 (%1,группа,правка)");
    membersFound = t("Найдены связанные с группой %1 (правка)");
    noMembers = t("Связанных %2 не обнаружено (правка)");
    membersMoved = t("Внесены изменения в члены группы (%1,группа,правка)");
    saved = t("Параметры группы (%1) успешно изменены");
    notFound = t("Группа не найдена (%1,группа,правка)");
}

}  // namespace velmora

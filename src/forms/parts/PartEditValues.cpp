/*
 * Builds the texts and settings of the part editing form once for each of six categories and hands
 * them out by reference. make() fills what the forms share, putting the category's nouns into
 * common masks; valueForm() and namedForm() build on it for parts known by nominal and rating and
 * for parts known by marking. The finished entries sit in one static table, which partEditValues()
 * searches.
 */
#include "forms/parts/PartEditValues.h"

#include "database/StatementMask.h"

#include <array>

namespace velmora {

namespace {

// The texts in which the six forms differ only by the category's nouns.
PartEditValues make(Category c, int icon, QPoint place, QString markingTip, QString duplicateFound) {
    const CategoryDescriptor& d = descriptor(c);
    // %1 plural, %2 genitive plural, %3 genitive, %4 table; "%%1" keeps the code's placeholder.
    const QStringList nouns{d.nounPlural, d.nounGenitivePlural, d.nounGenitive, d.table};
    // With the plural noun as %1, a mask such as "Ошибка %%1 (%1)" comes out with the noun in the
    // brackets and a plain %1 left for the error code, which is filled in later.
    const auto t = [&nouns](const char* mask) { return fillText(QString::fromUtf8(mask), nouns); };
    // The category, the icon and the two numbers have no default in the struct, so each must be
    // set here; a new plain field needs the same.
    PartEditValues v;
    v.category = c;
    v.caption = t("Правка параметров %3");
    v.icon = icon;
    v.windowPlace = place;
    v.groupLabel = t("Тип %3 (группа)");
    v.groupLabelLeft = 240;
    v.markingTip = std::move(markingTip);
    // Stays 0 for named parts, which have no nominal; valueForm() replaces it, as it does the
    // label position above.
    v.highestNominal = 0;
    v.noGroups = t("Не найдено ни одной группы (%1:правка)");
    v.groupListError = t("Ошибка %%1 (%1: правка)");
    v.noDefinitions = t("Нет параметров у группы (%1)");
    v.definitionsError = t("Ошибка %%1 (%1)");
    v.noGroupChosen = t("Не выбрана группа (тип %3).Правка параметров %2 \r\nбез использования групп невозможна. "
                        "Выберите существующую \r\nгруппу или на панели \"%1\" нажмите \"создать группу\" \r\n"
                        "для добавления новой группы в список доступных ");
    v.duplicateFound = std::move(duplicateFound);
    v.duplicateStatus = t("Запрос (%1:правка) выполнен успешно");
    v.saveError = t("Ошибка %%1 (%1:правка)");
    v.notFound = t("Запись не найдена, изменения не внесены (%1:правка)");
    v.success = t("Параметры %3 успешно исправлены");
    v.tabInCreationOrder = c == Category::Diodes || c == Category::Transistors;
    // Filled apart from the other masks because its %1 is a number, the longest marking allowed,
    // and not a noun.
    v.markingTooLong = fillText(QStringLiteral("Допустимая длина маркировки-%1 символов.Исправьте "),
                                {QString::number(d.markingMax)});
    return v;
}

// Starts from make() with an empty marking tip, then overwrites the shared defaults and adds the
// nominal and rating fields. The noun goes into a fixed masculine phrase, so it must be a
// masculine noun in the nominative.
PartEditValues valueForm(Category c, int icon, int groupLabelLeft, QString noun, QString nominalSymbol,
                         QString nominalTip, QString ratingSymbol, QString ratingUnit, QString ratingTip,
                         double highestNominal, QString nominalError, QString ratingError) {
    PartEditValues v = make(c, icon, {150, 200}, {},
                            QStringLiteral("В БД такой ") + noun +
                                QStringLiteral(" в выбранной подгруппе уже существует.\r\nВведите другой "
                                               "номинал,мощность или группу.\r\n "));
    v.groupLabelLeft = groupLabelLeft;
    v.nominalSymbol = std::move(nominalSymbol);
    v.nominalTip = std::move(nominalTip);
    v.ratingSymbol = std::move(ratingSymbol);
    v.ratingUnit = std::move(ratingUnit);
    v.ratingTip = std::move(ratingTip);
    // The limits named in the error texts are written out by hand and do not follow this number;
    // change both together.
    v.highestNominal = highestNominal;
    v.nominalError = std::move(nominalError);
    v.ratingError = std::move(ratingError);
    return v;
}

// Takes the demonstrative together with the noun, since the gender varies: "такой диод" but "такая
// микросхема". The nominal and rating texts stay empty.
PartEditValues namedForm(Category c, int icon, QPoint place, QString markingTip, QString suchNoun) {
    return make(c, icon, place, std::move(markingTip),
                QStringLiteral("В БД ") + suchNoun +
                    QStringLiteral(" в выбранной подгруппе уже существует.\r\nВведите другую маркировку или "
                                   "группу.\r\n "));
}

const std::array<PartEditValues, 6>& table() {
    // Built on the first call and kept until the program ends, so references into it stay valid
    // between calls.
    static const std::array<PartEditValues, 6> values{{
        valueForm(Category::Resistors, 5, 165, QStringLiteral("резистор"), QStringLiteral("R="),
                  QStringLiteral("Сопротивление"), QStringLiteral("P="), QStringLiteral("Вт"),
                  QStringLiteral("Мощность"), 100000000,
                  QStringLiteral("        Недопустимые данные!\r\nВведите значение от 0.01 Ом до 1 ГОм "),
                  QStringLiteral("      Недопустимые данные!\r\nВведите значение 0.001 до 1000 Вт ")),
        // The capacitor's symbol is the Cyrillic "С".
        valueForm(Category::Capacitors, 12, 160, QStringLiteral("конденсатор"), QStringLiteral("С="),
                  QStringLiteral("Ёмкость"), QStringLiteral("U="), QStringLiteral("В"),
                  QStringLiteral("Рабочее напряжение"), 1000000000,
                  QStringLiteral("        Недопустимые данные!\r\nВведите значение от 0.01 пФ до 10 000 мкФ "),
                  QStringLiteral("      Недопустимые данные!\r\nВведите значение 0.001 до 100 000 В ")),
        namedForm(Category::Diodes, 18, {150, 200}, QStringLiteral("1N4007,КД921 и т.п"),
                  QStringLiteral("такой диод")),
        namedForm(Category::Transistors, 25, {150, 200}, QStringLiteral("КТ3102,BC547,МП42 и т.д"),
                  QStringLiteral("такой транзистор")),
        namedForm(Category::Chips, 32, {35, 105}, QStringLiteral("PIC16F84,КР1533ЛА3,К115ТМ2 и т.д"),
                  QStringLiteral("такая микросхема")),
        namedForm(Category::Others, 40, {150, 200}, QStringLiteral("Кварц 32768,ТМ-2,М1-М и пр."),
                  QStringLiteral("такой элемент")),
    }};
    return values;
}

}  // namespace

const PartEditValues& partEditValues(Category category) {
    // Matched by the stored category and not by position, so entries may be reordered, as long as
    // the first one remains a suitable fallback.
    for (const PartEditValues& v : table())
        if (v.category == category) return v;
    // A category without an entry gets the first one, the resistors, so the caller always receives
    // a usable reference.
    return table().front();
}

}  // namespace velmora

/*
 * Builds the texts of one category page from its descriptor: the table's column string, the button
 * captions and hints, and the status texts. categoryPageTexts fills the category's nouns into the
 * masks in one call; the two error masks keep a %1 for the code, which listStatus and
 * definitionsStatus fill each time they are asked. The column lines must follow the cell order of
 * ListedRow, because StockListReader writes a row's cells in that order.
 */
#include "pages/CategoryPageTexts.h"

#include "database/Database.h"
#include "database/StatementMask.h"
#include "model/ListedRow.h"

namespace velmora {

namespace {

// Widths of the two first columns; the rest of the columns are alike on all pages.
struct FirstColumns {
    Category category;
    int firstWidth, secondWidth;
};

constexpr FirstColumns kFirstColumns[] = {
    {Category::Resistors, 110, 110}, {Category::Capacitors, 110, 110}, {Category::Diodes, 90, 140},
    {Category::Transistors, 90, 140}, {Category::Chips, 90, 140},      {Category::Others, 170, 170},
};

QString columnsOf(const CategoryDescriptor& d) {
    // A category without an entry in kFirstColumns would keep these zero widths.
    FirstColumns widths{};
    for (const FirstColumns& f : kFirstColumns)
        if (f.category == d.category) widths = f;
    const auto column = [](const QString& caption, int width) {
        return fillText(QStringLiteral("%1=%2"), {caption, QString::number(width)});
    };
    QStringList lines{column(d.firstColumn, widths.firstWidth), column(d.secondColumn, widths.secondWidth)};
    // Named rows carry the group as their second cell, under secondColumn; value rows begin with
    // nominal and rating, so the group needs a third column.
    if (d.isValueVariant()) lines << column(QStringLiteral("Группа"), 140);
    lines << column(QStringLiteral("Кол-во"), 55) << column(QStringLiteral("Комментарий"), 232);
    const ListedRow& row = ListedRow::of(d.variant);
    for (int k = row.firstParameter(); k <= 10; ++k)
        lines << column(QStringLiteral("Параметр") + QString::number(k), 110);
    // Only 1 wide, yet required: PartChanges finds the part to change by this cell.
    lines << column(QStringLiteral("ID"), 1);
    // One column per cell of the page's rows.
    Q_ASSERT(lines.size() == row.cellCount());
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

CategoryPageTexts categoryPageTexts(const CategoryDescriptor& d) {
    // %1 plural, %2 genitive plural, %3 accusative, %4 genitive ("резисторы",
    // "резисторов", "резистор", "резистора"); "%%1" keeps the code's placeholder.
    const QStringList nouns{d.nounPlural, d.nounGenitivePlural, d.nounAccusative, d.nounGenitive};
    const auto t = [&nouns](const char* mask) { return fillText(QString::fromUtf8(mask), nouns); };

    CategoryPageTexts x;
    x.columns = columnsOf(d);
    x.searchCaption = t("Выбрать %3");
    x.searchHint = QStringLiteral("Поиск в БД по критериям");
    x.putCaption = t("Положить %3");
    // Chips have no "(ов)" ending.
    x.putHint = d.category == Category::Chips ? t("Добавление %2 в БД") : t("Добавление %4(ов) в БД");
    x.createGroupCaption = QStringLiteral("Создать группу");
    x.createGroupHint = t("Добавление группы %2  в БД");
    x.groupsCaption = QStringLiteral("Все группы");
    x.groupsHint = t("Показать все группы %2 из из БД");
    x.partsCaption = t("Все %1");
    x.partsHint = t("Показать все %1 из БД");

    x.listReceived = t("Список групп/%2  успешно получен");
    x.listEmpty = t("Групп или %2 не не найдено");
    // Filled in two passes: with the plural "резисторы" the value mask becomes "Ошибка %1
    // (резисторы,правка)", and listStatus(5) then gives "Ошибка 5 (резисторы,правка)".
    x.listError = d.isValueVariant() ? t("Ошибка %%1 (%1,правка)") : t("Ошибка %%1 (группы,%1)");
    x.changeDone = t("Изменения успешно внесены (%1)");
    x.definitionsReceived = t("Список параметров  успешно получен (все %1)");
    x.definitionsEmpty = t("Группа не не найдена (все %1)");
    x.definitionsError = t("Ошибка %%1 (группы,все %1)");
    return x;
}

// DbCode::Ok has no case here and would read as an error, so pass failure codes only.
QString CategoryPageTexts::listStatus(int code) const {
    return code == DbCode::NoData ? listEmpty : fillText(listError, {QString::number(code)});
}

QString CategoryPageTexts::definitionsStatus(int code) const {
    return code == DbCode::NoData ? definitionsEmpty : fillText(definitionsError, {QString::number(code)});
}

}  // namespace velmora

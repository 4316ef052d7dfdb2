/*
 * Ties one fixed order of SELECT columns to the cells a table shows. The column texts all come
 * from one common list, and each variant's layout is built once, filling two maps between field
 * and cell. A change to the field order has to be made in the column lists and the Field enum
 * together.
 */
#include "model/ListedRow.h"

namespace velmora {

namespace {

// A SELECT's columns, field by field: the four before the parameters, the
// ten parameter columns, the ID.
QStringList selectColumns(const QStringList& first) {
    QStringList columns = first;
    columns << kParameterColumns.split(QLatin1Char(',')) << QStringLiteral("ID");
    // Field values serve as indexes into this list, so its length must match the enum.
    Q_ASSERT(columns.size() == ListedRow::kFieldCount);
    return columns;
}

}  // namespace

ListedRow::ListedRow(Variant variant) {
    // -1 stays where nothing is shown: in the value layout, the marking's cell and the fifteenth
    // cell's field.
    cellOf_.fill(-1);
    fieldOf_.fill(-1);
    // Each call takes the next free cell, so the order of the calls is the order of the cells.
    const auto show = [this](int field) {
        cellOf_[std::size_t(field)] = cellCount_;
        fieldOf_[std::size_t(cellCount_)] = field;
        ++cellCount_;
    };
    if (variant == Variant::Value) {
        firstParameter_ = kFixedParameters + 1;
        for (Field field : {NominalField, RatingField, GroupField, StockField, CommentField}) show(field);
    } else {
        for (Field field : {MarkingField, GroupField, StockField, CommentField}) show(field);
    }
    // In the value layout parameters 3 to 10 take cells 5 to 12 and the ID 13; in the named one 1
    // to 10 take 4 to 13 and the ID 14.
    for (int k = firstParameter_; k <= 10; ++k) show(parameterField(k));
    show(IdField);
}

const ListedRow& ListedRow::of(Variant variant) {
    static const ListedRow named(Variant::Named);
    static const ListedRow value(Variant::Value);
    return variant == Variant::Value ? value : named;
}

namespace {

// The columns of a parts list, field by field.
QStringList partsColumnList(Variant variant) {
    if (variant != Variant::Value)
        return selectColumns(
            {QStringLiteral("Nam"), QStringLiteral("UGR"), QStringLiteral("Val"), QStringLiteral("Comment")});
    // A value part has no marking, and its nominal is exchanged scaled.
    QStringList columns =
        selectColumns({QStringLiteral("'-'"), QStringLiteral("UGR"), QStringLiteral("Val"), QStringLiteral("Comment")});
    columns[ListedRow::NominalField] = QStringLiteral("(Par1/10.0)");
    return columns;
}

}  // namespace

const QString& ListedRow::partsColumns(Variant variant) {
    static const QString named = partsColumnList(Variant::Named).join(QLatin1Char(','));
    static const QString value = partsColumnList(Variant::Value).join(QLatin1Char(','));
    return variant == Variant::Value ? value : named;
}

QString ListedRow::partsColumn(Variant variant, Field field) {
    static const QStringList named = partsColumnList(Variant::Named);
    static const QStringList value = partsColumnList(Variant::Value);
    return (variant == Variant::Value ? value : named).at(field);
}

const QString& ListedRow::groupsColumns() {
    static const QString columns =
        selectColumns({QStringLiteral("'-'"), QStringLiteral("Nam"), QStringLiteral("'-'"), QStringLiteral("'-'")})
            .join(QLatin1Char(','));
    return columns;
}

int ListedRow::parameterCell(int k) const {
    // Parameters 1 and 2 of the value layout do have cells, but as nominal and rating, so they
    // give -1 here.
    if (k < firstParameter_ || k > 10) return -1;
    return cellOf(parameterField(k));
}

}  // namespace velmora

#pragma once

#include "model/Category.h"

#include <QString>
#include <QStringList>

#include <array>

namespace velmora {

// A row of a page's list: the fifteen fields that every list query and every
// search result delivers, in the order of their SELECT, and the cells the
// page's table shows of them. Parts rows and groups rows share the layout: a
// groups row holds "-" where a part has its marking, stock and comment, the
// group's name where a part has its group, and the group's definitions where
// a part has its parameters.
//
// The cells differ by variant. Named pages show the fields as they come (15
// cells). Value pages show no marking and put the nominal and the rating
// (parameters 1 and 2) first: nominal, rating, group, stock, comment,
// parameters 3 to 10, ID (14 cells).
class ListedRow {
public:
    // The fields, in the order of the SELECT.
    enum Field : int {
        MarkingField,         // Nam; "-" on value pages and in a groups list
        GroupField,           // UGR; a groups list: the group's name
        StockField,           // Val; "-" in a groups list
        CommentField,         // Comment; "-" in a groups list
        FirstParameterField,  // Par1 .. Par10 in turn; a groups list: the definitions
        // Value pages: parameter 1 is the nominal, read scaled (a real
        // division, whatever type the file declares), and parameter 2 the rating.
        NominalField = FirstParameterField,
        RatingField,
        IdField = FirstParameterField + 10,
    };
    static constexpr int kFieldCount = IdField + 1;
    // The field of parameter k (1..10).
    static constexpr int parameterField(int k) { return FirstParameterField + k - 1; }

    // The layout of a category's rows.
    static const ListedRow& of(Variant variant);

    // The columns of a parts list's SELECT, and of a search's result, field by
    // field: "Nam,UGR,Val,Comment,Par1,...,Par10,ID"; value pages
    // "'-',UGR,Val,Comment,(Par1/10.0),Par2,...,Par10,ID".
    static const QString& partsColumns(Variant variant);
    // The column of one field in partsColumns(): "(Par1/10.0)" for the
    // nominal of value pages.
    static QString partsColumn(Variant variant, Field field);
    // The columns of a groups list's SELECT: "'-',Nam,'-','-',Par1,...,Par10,ID".
    static const QString& groupsColumns();

    int cellCount() const { return cellCount_; }
    // The cell that shows `field`; -1 where none does (the marking on value pages).
    int cellOf(int field) const { return cellOf_[std::size_t(field)]; }
    // The field that cell `cell` shows.
    int fieldOf(int cell) const { return fieldOf_[std::size_t(cell)]; }
    // The text of `field` in a row of cells; "" where no cell shows it.
    QString cell(const QStringList& cells, int field) const { return cells.value(cellOf(field)); }

    // The first parameter with a parameter cell of its own: 1, or 3 on value
    // pages, whose first two are shown as the nominal and the rating.
    int firstParameter() const { return firstParameter_; }
    // The parameter cell of parameter k (1..10); -1 for a parameter without one.
    int parameterCell(int k) const;

private:
    explicit ListedRow(Variant variant);

    int cellCount_ = 0;
    int firstParameter_ = 1;
    std::array<int, kFieldCount> cellOf_{};
    std::array<int, kFieldCount> fieldOf_{};
};

}  // namespace velmora

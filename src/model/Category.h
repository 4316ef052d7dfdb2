#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace velmora {

enum class Category { Resistors, Capacitors, Diodes, Transistors, Chips, Others };
enum class Variant { Value, Named };

// Value variant: parameters 1 and 2 of every group are the nominal and the
// rating, fixed; a group defines the rest.
inline constexpr int kFixedParameters = 2;

// The ten parameter columns of a category's table and of GS, in order.
inline const QString kParameterColumns = QStringLiteral("Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10");

// The fixed values of one category.
struct CategoryDescriptor {
    Category category;
    Variant variant;
    QString table;              // "Resistors" ...; also the UGR of its groups in GS
    int pageIndex;              // tab index
    QString tabCaption;         // "Резисторы"
    int partsMenuRequest;       // page event numbers
    int groupMenuRequest;
    QString nounPlural;         // "резисторы" (status texts)
    QString nounGenitivePlural; // "резисторов"
    QString nounAccusative;     // "резистор" (buttons and menus)
    QString nounGenitive;       // "резистора"
    int groupNameMin, groupNameMax;
    int markingMin, markingMax; // 0, 0: no marking
    QString firstColumn, secondColumn;
    QStringList nominalUnits;           // "Ом","кОм","МОм"; empty in the named variant
    std::array<double, 3> nominalFactors; // factor on the typed number per unit
    QString ratingMask;                 // "%1 Вт"; empty in the named variant
    double ratingMin, ratingMax;
    QString fixedDefinition1Create, fixedDefinition2Create;  // creation form
    QString fixedDefinition1Edit, fixedDefinition2Edit;      // editing form
    // String resources: search template, exists, exists with quantities,
    // warning (name kept), warning (new name).
    QString strSearch, strExists, strExistsQuantities, strWarnKept, strWarnRenamed;

    bool isValueVariant() const { return variant == Variant::Value; }
};

// The six categories in tab order: Resistors, Capacitors, Diodes, Transistors, Chips, Others.
const std::array<CategoryDescriptor, 6>& categories();
const CategoryDescriptor& descriptor(Category c);

// The reserved group of parts whose group went away.
inline const QString kArchiveGroup = QStringLiteral("Архивные");

}  // namespace velmora

#pragma once

#include "model/Category.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora {

// Reads a shown nominal ("4.7 кОм") back into the scaled nominal N (470).
class NominalParser {
public:
    explicit NominalParser(const CategoryDescriptor& category);

    // The number is the text before the first blank when the text begins with a
    // digit and holds a blank, else 0; the unit is the text's ending (" МОм",
    // " кОм", " Ом", letter case respected). A text ending in no unit of the page
    // keeps the nominal of the previous parse; returns whether a unit was found.
    bool parse(const QString& cell);
    // No value before the first parse that found a unit.
    const std::optional<double>& nominal() const { return nominal_; }

private:
    QStringList units_;
    std::array<double, 3> factors_;
    std::optional<double> nominal_;
};

}  // namespace velmora

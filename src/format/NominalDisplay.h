#pragma once

#include "model/Category.h"

#include <QString>
#include <QStringList>

#include <array>

namespace velmora {

// Writes the scaled nominal N (tens of ohms or picofarads, already rounded to
// 0.001) in the fitting unit: 470 -> "4.7 кОм", 470 on Capacitors -> "4.7 нФ".
class NominalDisplay {
public:
    explicit NominalDisplay(const CategoryDescriptor& category);

    // Keeps N and the text made; returns the text.
    QString format(double nominal);
    // The last text made; empty before the first format.
    const QString& text() const { return text_; }
    double nominal() const { return nominal_; }

private:
    QStringList units_;              // smallest unit first
    std::array<double, 3> factors_;  // N per one of each unit
    double nominal_ = 0.0;
    QString text_;
};

}  // namespace velmora

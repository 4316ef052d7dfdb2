#pragma once

#include "format/ParameterCell.h"
#include "model/Category.h"
#include "numbers/NumberText.h"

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
    // The same text appended to `out` (anything with add() for
    // QLatin1StringView, QChar and QStringView), nothing kept.
    template <typename Out>
    void write(Out& out, double nominal) const {
        const int unit = unitOf(nominal);
        char digits[kNumberTextMax];
        writeCell(out, QLatin1StringView(digits, writeNumberText(nominal / factors_[unit], digits)), unit);
    }
    // The same for a field's text, read and rounded as ParameterCell shows it.
    template <typename Out>
    void writeField(Out& out, QStringView fieldText) const {
        long long thousandths = 0;
        if (!readThousandths(fieldText, thousandths)) return write(out, ParameterCell::shownNumber(fieldText));
        const double nominal = numberOfThousandths(thousandths);
        const int unit = unitOf(nominal);
        if (shifts_[unit] == kNoShift) return write(out, nominal);
        char digits[kNumberTextMax];
        writeCell(out, QLatin1StringView(digits, writeThousandths(thousandths, shifts_[unit], digits)), unit);
    }
    // The last text made; empty before the first format.
    const QString& text() const { return text_; }
    double nominal() const { return nominal_; }

private:
    int unitOf(double nominal) const;
    // The number, a blank and the unit's name.
    template <typename Out>
    void writeCell(Out& out, QLatin1StringView number, int unit) const {
        out.add(number);
        out.add(QChar(u' '));
        if (unit < units_.size()) out.add(QStringView(units_.at(unit)));
    }

    QStringList units_;              // smallest unit first
    std::array<double, 3> factors_;  // N per one of each unit
    // Dividing by a unit's factor, a power of ten, moves the decimal point
    // this far (kNoShift for any other factor).
    static constexpr int kNoShift = 100;
    std::array<int, 3> shifts_;
    double nominal_ = 0.0;
    QString text_;
};

}  // namespace velmora

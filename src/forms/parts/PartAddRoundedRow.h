#pragma once

#include <QObject>
#include <QString>

namespace velmora {

class MessageBoxes;
class NumberBox;

// The common check of the nominal and the rating of the value variant: the
// typed number is rounded to the row's step and written back, then scaled and
// held against the row's range. A pass runs passed() and then paints the box
// white; a failure shows the row's error box and then paints the box.
class PartAddRoundedRow : public QObject {
    Q_OBJECT
public:
    static constexpr double kLowest = 0.001;  // lower bound of both rows, inclusive

    PartAddRoundedRow(MessageBoxes& boxes, NumberBox* box, double step, double highest, QString errorText,
                      QObject* parent = nullptr);

    // The scaled value of the last check that got as far as scaling.
    double value() const { return value_; }
    const QString& errorText() const { return errorText_; }

signals:
    void passed();

protected:
    // One check with the given factor on the rounded number.
    void checkScaled(double factor);

private:
    MessageBoxes& boxes_;
    NumberBox* box_;
    double step_;
    double highest_;
    QString errorText_;
    double value_ = 0;
};

}  // namespace velmora

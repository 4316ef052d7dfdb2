#pragma once

#include <QObject>
#include <QString>

class QLabel;

namespace velmora {

class MessageBoxes;
class NumberBox;

// One free parameter of the part adding form. It owns no control: it drives
// the symbol caption, value box and unit caption that the form places, shows
// the chosen group's definition of its parameter, remembers whether the
// parameter is in use and checks the typed value as one link of the form's
// chain of checks.
class PartAddParameterRow : public QObject {
    Q_OBJECT
public:
    static constexpr double kLimit = 10000000.0;  // both bounds, inclusive
    static constexpr double kStep = 0.001;

    // `refusesZero`: the row of the named variant's first parameter, which
    // also refuses the value 0 and says so in its error box.
    PartAddParameterRow(MessageBoxes& boxes, QLabel* symbol, NumberBox* box, QLabel* unit, bool refusesZero,
                        QObject* parent = nullptr);

    // Greys the three controls (texts, captions and colour stay); not in use.
    void disable();
    // Enables the controls, in use; "symbol;unit" sets the captions (a text
    // without ";" leaves them), and the box starts again at "0.000".
    void configure(const QString& definition);
    // Takes the row as it stands now (in use or not, the box's text) and
    // checks that.
    void check();
    // Keeps the row as it stands at a press, for a check that comes later.
    void take();
    // Checks what take() kept. A row not in use passes at once. Otherwise the
    // value must lie within the bounds and, where 0 is refused, not round to
    // 0; it is written back rounded (unless the box shows something else by
    // now), passed() runs the rest of the chain, then the box turns white.
    // A failure shows the error box, then paints the box, and passes nothing.
    void checkTaken();

    bool inUse() const { return inUse_; }
    // What the part gets for this parameter: the value of the last passed
    // check when the row was in use then, else 0.
    double storedValue() const;
    const QString& symbolCaption() const { return symbolCaption_; }
    const QString& unitCaption() const { return unitPart_; }
    QString errorText() const;

signals:
    void passed();

private:
    void setEnabled(bool on);

    MessageBoxes& boxes_;
    QLabel* symbol_;
    NumberBox* box_;
    QLabel* unit_;
    bool refusesZero_;
    bool inUse_ = false;
    bool takenInUse_ = false;
    QString takenText_;
    double checked_ = 0;
    QString symbolCaption_;
    QString unitPart_;
};

}  // namespace velmora

#pragma once

#include <QObject>
#include <QString>

namespace velmora {

// The comparison of one parameter in the parameter search: presses of its
// button cycle ">=", "<=", "="; a parameter that takes no part in the search
// compares with "<>", which the button never shows.
class ConditionRow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A press of the parameter's condition button: the next comparison,
    // announced to assistive technology when the button sent it.
    void step();
    // A group was chosen: back to ">=".
    void reset();
    // Whether the parameter takes part: anything but true makes the
    // comparison "<>" and leaves the button's caption alone.
    void setInUse(bool inUse);

    // The comparison as it goes into the statements; empty until first set.
    const QString& op() const { return op_; }

signals:
    // The comparison just chosen, for the button's caption.
    void operatorShown(const QString& op);

private:
    void choose(int index);

    int index_ = 0;
    QString op_;
};

}  // namespace velmora

#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QWidget;

namespace velmora {

class MessageBoxes;
class ParameterDefinitionBox;

// The check boxes and definition boxes of the parameters a group form lets
// the user define (1..10, or 3..10 where the first two are fixed), laid out
// in the grid of the group forms. A check box enables its box. collect()
// builds the definitions in parameter order; a checked box has to pass its
// check first, and the first one that fails ends the collection.
class ParameterGrid : public QObject {
    Q_OBJECT
public:
    ParameterGrid(MessageBoxes& boxes, QWidget* form, int first);

    // Controls are made in the order the form asks for them (it decides the
    // order of the Tab key).
    void addCheckBox(int k);
    void addBox(int k);

    int first() const { return first_; }
    QCheckBox* checkBox(int k) const { return checkBoxes_[k - 1]; }
    ParameterDefinitionBox* box(int k) const { return boxes_[k - 1]; }

    // Sets parameter k in use or not, and its box with it, as a click would.
    void setUsed(int k, bool used);
    // What collect() would write for parameter k as the grid shows it now,
    // unchecked: "symbol;unit" or "-".
    QString shownDefinition(int k) const;

    // Writes "symbol;unit" or "-" into held[first-1..9]; calls `done` when all
    // are written. The passed boxes turn white only after `done` returned.
    void collect(std::array<QString, 10>& held, std::function<void()> done);

private:
    void collectFrom(int k);

    MessageBoxes& messageBoxes_;
    QWidget* form_;
    const int first_;
    std::array<QCheckBox*, 10> checkBoxes_{};
    std::array<ParameterDefinitionBox*, 10> boxes_{};
    std::array<QString, 10>* held_ = nullptr;
    std::function<void()> done_;
};

}  // namespace velmora

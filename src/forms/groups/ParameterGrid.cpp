/*
 * Creates the check boxes and definition boxes of a form's parameters and gathers their
 * definitions into the caller's array. The gathering is a chain: collectFrom() marks unticked
 * parameters as unused and stops at a ticked one, whose valid() signal stores its definition and
 * resumes at the next parameter. The done callback runs only once the chain gets past parameter
 * 10.
 */
#include "forms/groups/ParameterGrid.h"

#include "forms/groups/ParameterDefinitionBox.h"
#include "model/ParameterDefinition.h"

#include <QCheckBox>

namespace velmora {

ParameterGrid::ParameterGrid(MessageBoxes& boxes, QWidget* form, int first)
    : QObject(form), messageBoxes_(boxes), form_(form), first_(first) {}

void ParameterGrid::addCheckBox(int k) {
    auto* check = new QCheckBox(form_);
    check->setObjectName(QStringLiteral("ParameterCheckBox%1").arg(k));
    check->setGeometry(QRect(DefinitionFrame::checkBoxPlaceOf(k), QSize(15, 20)));
    check->setToolTip(QStringLiteral("Включить параметр"));
    check->setAccessibleName(DefinitionFrame::checkBoxName(k));
    checkBoxes_[k - 1] = check;
    // clicked comes from the user's action and not from setChecked(), which is why setUsed() has
    // to enable the box itself.
    connect(check, &QCheckBox::clicked, this, [this, k](bool on) {
        if (boxes_[k - 1]) boxes_[k - 1]->setEnabled(on);
    });
}

void ParameterGrid::addBox(int k) {
    auto* box = new ParameterDefinitionBox(messageBoxes_, k, DefinitionFrame::placeOf(k), form_);
    boxes_[k - 1] = box;
    connect(box, &ParameterDefinitionBox::valid, this, [this, k, box] {
        if (!held_) return;
        (*held_)[k - 1] = ParameterDefinition::make(box->symbol(), box->unit());
        collectFrom(k + 1);
    });
}

void ParameterGrid::setUsed(int k, bool used) {
    checkBoxes_[k - 1]->setChecked(used);
    boxes_[k - 1]->setEnabled(used);
}

QString ParameterGrid::shownDefinition(int k) const {
    if (!checkBoxes_[k - 1]->isChecked()) return ParameterDefinition::kUnused;
    return ParameterDefinition::make(boxes_[k - 1]->symbol(), boxes_[k - 1]->unit());
}

void ParameterGrid::collect(std::array<QString, 10>& held, std::function<void()> done) {
    // Only the address is kept, so the array must outlive the whole chain.
    held_ = &held;
    done_ = std::move(done);
    collectFrom(first_);
}

// A checked box goes on from its valid() signal, so a failing box ends the
// collection there.
void ParameterGrid::collectFrom(int k) {
    for (; k <= 10; ++k) {
        if (checkBoxes_[k - 1]->isChecked()) {
            boxes_[k - 1]->validate();
            return;
        }
        (*held_)[k - 1] = ParameterDefinition::kUnused;
    }
    // Cleared before the callback, so a valid() arriving after the chain has ended stores nothing.
    held_ = nullptr;
    if (done_) done_();
}

}  // namespace velmora

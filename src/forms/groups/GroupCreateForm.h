#pragma once

#include "forms/groups/GroupFormFields.h"
#include "platform/RequestLine.h"
#include "platform/Widgets.h"

#include <QString>

#include <array>
#include <memory>

class QPushButton;

namespace velmora {

struct AppContext;
struct CategoryDescriptor;
class GroupInsertion;

// The window in which the user defines a new group of one category: a name and
// the definitions of its ten parameters, stored as one new row of GS. One form
// serves all six categories; the value variant (Resistors, Capacitors) shows
// parameters 1 and 2 fixed, the named variant lets the user define all ten.
//
// Control names: "GroupNameBox", "NameLabel", "ParameterCheckBox<k>",
// "ParameterDefinitionBox<k>", "FixedDefinitionBox<k>" (value variant, k = 1, 2),
// "AddButton".
//
// Each press is a request of the form's line: its checks (with their
// boxes), then its insertion. A press behind one under way waits its turn.
// While the insertion talks to the database the form takes no input; when
// the press ends, however it ends, the form takes input again.
class GroupCreateForm : public FormWindow {
    Q_OBJECT
public:
    GroupCreateForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent = nullptr);
    ~GroupCreateForm() override;

    // Entry 0: 0 hides the form, any other value shows it and brings it to the
    // front. Nothing else changes: what the user typed stays, and an
    // insertion under way goes on with what it was pressed with.
    void open(int visible);

    // Paints the name box as a failed field.
    void highlightName();

    // The held definitions of parameters 1..10 ("symbol;unit" or "-"; empty
    // while a parameter has not been collected yet).
    const std::array<QString, 10>& heldDefinitions() const { return fields_.held; }
    // True while a press is under way: its checks, then its insertion.
    bool isInserting() const { return requests_.isRunning(); }

private:
    void press();
    // The user pressed again while a box of this press was open: what is
    // left of this press does not paint the name box the next one paints.
    bool pressedAgain() const { return requests_.waiting() > 0; }

    GroupFormFields fields_;
    QPushButton* addButton_ = nullptr;
    RequestLine requests_;
    std::unique_ptr<GroupInsertion> insertion_;
};

}  // namespace velmora

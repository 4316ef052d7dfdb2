#pragma once

#include "forms/groups/GroupEditSaving.h"
#include "forms/groups/GroupEditValues.h"
#include "forms/groups/GroupFormFields.h"
#include "platform/Widgets.h"

#include <QString>

#include <array>
#include <memory>

class QPushButton;

namespace velmora {

struct AppContext;
struct CategoryDescriptor;
class DefinitionLoader;

// The window in which the user renames a group of one category and redefines
// its parameters; saving also settles what becomes of the group's parts. One
// form serves all six categories; the value variant shows parameters 1 and 2
// fixed and stores its own definitions for them.
//
// Control names: "GroupNameBox", "NameLabel", "ParameterCheckBox<k>",
// "ParameterDefinitionBox<k>", "FixedDefinitionBox<k>" (value variant, k = 1, 2),
// "ApplyButton".
class GroupEditForm : public FormWindow {
    Q_OBJECT
public:
    GroupEditForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent = nullptr);
    ~GroupEditForm() override;

    // Entry 0: shows the form and loads the group. The group is kept as it is
    // now: every later save addresses it, whatever the page shows meanwhile.
    // A save of the previous opening that has not written yet is dropped.
    void open(const GroupSnapshot& group);

    // The definitions of parameters 1..10 that the next save writes.
    const std::array<QString, 10>& heldDefinitions() const { return fields_.held; }
    bool isSaving() const { return saving_->isRunning(); }
    const GroupEditTexts& texts() const { return texts_; }

signals:
    // Exit 0: the group's row has been changed.
    void groupUpdated();

private:
    void applyPressed();
    // The press's values, with what differs from what the form showed.
    GroupChange changeOf(const QString& name) const;
    void highlightName();

    AppContext& ctx_;
    const GroupEditTexts texts_;
    GroupFormFields fields_;
    QPushButton* applyButton_ = nullptr;
    std::unique_ptr<DefinitionLoader> loader_;
    std::unique_ptr<GroupEditSaving> saving_;

    int opening_ = 0;       // counts the openings; 0 before the first
    int turn_ = 0;          // counts openings and presses
    int savedOpening_ = 0;  // the opening whose save runs
    GroupSnapshot group_;
    // The definitions as the form showed them once the group was loaded.
    std::array<QString, 10> shown_;
};

}  // namespace velmora

#pragma once

#include "forms/groups/GroupEditSaving.h"
#include "forms/groups/GroupEditValues.h"
#include "forms/groups/GroupFormFields.h"
#include "platform/RequestLine.h"
#include "platform/Widgets.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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
//
// Its presses and its openings are requests of one line, each carried out in
// its turn. A press is its checks (with their boxes), then its save; the save
// runs to its end with the group and values taken at the press, and the form
// takes no input meanwhile. An opening while a save runs brings the form to
// the front at once and loads the group once the save has ended: the save's
// boxes, highlight and outcome never reach the new opening's fields, and its
// success does not hide it. Opened so on the group the save was pressed on,
// or later from a row listed before the save wrote, the form loads that
// group as the save left it (its new name and definitions, and as any save
// pressed on that after it left it), by which the next save finds it; a save
// that wrote nothing leaves the opening as it was taken, and a row listed
// after the write is loaded as listed.
class GroupEditForm : public FormWindow {
    Q_OBJECT
public:
    GroupEditForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent = nullptr);
    ~GroupEditForm() override;

    // Entry 0: shows the form and loads the group. The group is kept as it is
    // now: every later save addresses it, whatever the page shows meanwhile.
    // A save of the previous opening goes on to its end first; when it writes
    // the group opened here, or wrote it after its row was listed, the form
    // loads what it wrote.
    void open(const GroupSnapshot& group);

    // The definitions of parameters 1..10 that the next save writes.
    const std::array<QString, 10>& heldDefinitions() const { return fields_.held; }
    // True while a press or an opening is under way: a press's checks, its
    // save, and the moment a written save keeps its text.
    bool isSaving() const { return requests_.isRunning(); }
    const GroupEditTexts& texts() const { return texts_; }

signals:
    // Exit 0: the group's row has been changed.
    void groupUpdated();

private:
    void load(const GroupSnapshot& group);
    void press();
    // The press's values, with what differs from what the form showed.
    GroupChange changeOf(const QString& name) const;
    // The user pressed or opened the form again while a box of this request
    // was open: what is left of it does not touch the fields or hide the
    // form, which the next request has.
    bool askedAgain() const { return requests_.waiting() > 0; }

    // What a save wrote into the group it was pressed on, and when
    // (SharedValues::nextMoment).
    struct Written {
        QString id, name;  // the group as opened
        GroupChange change;
        std::uint64_t at = 0;
    };
    // The running save has written: the openings of its group that wait
    // behind it load the group as it left it, and so do those of a row
    // listed before it.
    void leaveWritten(Written written);
    // `group` as the saves written since its row was listed left it (one
    // listed at an unknown moment: as the save whose request runs left it).
    GroupSnapshot asWritten(GroupSnapshot group) const;
    // `group` as the list shows it once `written`: its name and the
    // definitions written; the rest as taken.
    static GroupSnapshot writtenInto(const Written& written, GroupSnapshot group);
    // The same ID and the same name as shown: one group, as the user saw it.
    static bool sameGroup(const GroupSnapshot& group, const Written& written);

    AppContext& ctx_;
    const GroupEditTexts texts_;
    GroupFormFields fields_;
    QPushButton* applyButton_ = nullptr;
    std::unique_ptr<DefinitionLoader> loader_;
    RequestLine requests_;
    std::unique_ptr<GroupEditSaving> saving_;

    // The openings in line, each with the group it will load.
    std::vector<std::shared_ptr<GroupSnapshot>> openings_;
    // The saves written last, oldest first: each one pressed on the group as
    // the one before left it. A row listed before them, chosen later, is
    // loaded as they left it.
    std::vector<Written> written_;
    // The last of them still runs its request.
    bool writtenRunning_ = false;

    bool opened_ = false;
    GroupSnapshot group_;
    // The definitions as the form showed them once the group was loaded.
    std::array<QString, 10> shown_;
};

}  // namespace velmora

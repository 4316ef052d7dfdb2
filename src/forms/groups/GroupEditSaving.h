#pragma once

#include "database/Database.h"
#include "forms/groups/GroupEditValues.h"
#include "model/ShownGroup.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"

#include <QObject>
#include <QString>

#include <array>

namespace velmora {

struct AppContext;
struct CategoryDescriptor;
class ReadSteps;

// The group an editing form was opened on, taken from the page's row once.
struct GroupSnapshot {
    QString id;  // as listed
    QString name;
    std::array<QString, 10> definitions;  // value variant: 1 and 2 are not taken
};

// What one press asks to store: the name and the definitions, and which of
// the definitions the user changed. Only those, and the name when it differs
// from the opened one, are written.
struct GroupChange {
    QString name;
    std::array<QString, 10> definitions;
    std::array<bool, 10> changed{};
};

// The database conversation that saves an edited group, each step after a
// one-shot delay: is the new name free among all groups, which parts belong
// to the group (the user decides what becomes of them), then one write
// transaction that checks again that the row at the group's ID still holds
// the group as opened and that no other group has taken the new name, moves
// the parts that name the group at that moment and updates its GS row by its
// ID. With nothing to write it writes nothing and ends as a save does.
class GroupEditSaving : public QObject {
    Q_OBJECT
public:
    static constexpr int kStepMs = 100;
    static constexpr int kMemberStepMs = 150;
    // How long "members moved" stays before the save ends with its success
    // text: the status line shows Mes_O once a second.
    static constexpr int kStatusShownMs = 1000;

    GroupEditSaving(AppContext& ctx, const CategoryDescriptor& d, const GroupEditTexts& texts);

    // Starts a save of `group` with the values taken now; nothing is read
    // again later. Refused (false) while a save is under way, its boxes and
    // its last status text included.
    bool start(const GroupSnapshot& group, const GroupChange& change);
    bool isRunning() const { return running_; }
    // Drops the steps still to come, before anything is written; a save
    // whose box is open ends when the box is closed, whatever the answer. A
    // save already written ends at once, with its success text and saved().
    void cancel();

signals:
    // 100 ms after the box that says another group has the new name.
    void nameTaken();
    // The changes are written and "members moved" stands until saved().
    void outcomeStanding();
    // The save has ended with its success text: the form is done.
    void saved();
    // The save's conversation has ended, whatever its outcome (after saved()).
    void ended();

private:
    enum class MemberMove { None, CarryOver, Archive };
    enum Refusal { GroupGone = 1, NameInUse, IdNotUnique };

    void openReported(Database& db);
    void reportError(int code);
    // Ends the save: stop() and ended().
    void finish();
    void stop();
    // The success text and saved().
    void complete();
    // A box of this save; afterwards, dropped_ says whether the save was
    // dropped while it was open.
    BoxAnswer showBox(const BoxRequest& request);
    bool renamed() const { return change_.name != group_.name; }
    // False when the user cancelled.
    bool askAboutMembers();
    // The groups other than this one whose name is the new one, letter case
    // aside; this one is left out by its ID and key once stateIn() found it.
    QueryResult nameHolders(ReadSteps& steps) const;
    void refuseName(qsizetype holders);

    void nameQuery();
    void memberQuery();
    void composeUpdate();
    void executeUpdate();
    void endUnchanged();

    AppContext& ctx_;
    const CategoryDescriptor& d_;
    const GroupEditTexts& texts_;
    const QString warnKept_, warnRenamed_;
    Database groupConnection_;
    Database memberConnection_;
    Delay nameQueryDelay_;
    Delay highlightDelay_;
    Delay memberQueryDelay_;
    Delay composeDelay_;
    Delay executeDelay_;
    // Keeps "members moved" in the status line before the save ends.
    Delay endDelay_;

    bool running_ = false;
    bool dropped_ = false;
    int boxesOpen_ = 0;
    MemberMove move_ = MemberMove::None;
    ShownGroup group_;
    GroupChange change_;
    QString update_;  // the changed columns, "Nam='..',Par2='..'"
};

}  // namespace velmora

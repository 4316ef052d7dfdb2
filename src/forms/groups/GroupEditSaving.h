#pragma once

#include "database/Database.h"
#include "forms/groups/GroupEditValues.h"
#include "model/ShownGroup.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

namespace velmora {

struct AppContext;
struct CategoryDescriptor;
class ReadSteps;
class RequestLine;

// The group an editing form was opened on, taken from the page's row once.
struct GroupSnapshot {
    QString id;  // as listed
    QString name;
    std::array<QString, 10> definitions;  // value variant: 1 and 2 are not taken
    std::uint64_t listedAt = 0;           // when its row was listed (SharedValues::nextMoment); 0 unknown
};

// What one press asks to store: the name and the definitions, and which of
// the definitions the user changed. Only those, and the name when it differs
// from the opened one, are written.
struct GroupChange {
    QString name;
    std::array<QString, 10> definitions;
    std::array<bool, 10> changed{};
};

// The database conversation that saves an edited group, each step some time
// after the one before: is the new name free among all groups, which parts
// belong to the group (the user decides what becomes of them), then one write
// transaction that checks again that the row at the group's ID still holds
// the group as opened and that no other group has taken the new name, moves
// the parts that name the group at that moment and updates its GS row by its
// ID. With nothing to write it writes nothing and ends as a save does.
//
// Its steps are steps of the editing form's running request: the save ends
// where a step returns with no step to come, and the request with it,
// whatever the outcome. Nothing drops a save once it has started.
class GroupEditSaving : public QObject {
    Q_OBJECT
public:
    static constexpr int kStepMs = 100;
    static constexpr int kMemberStepMs = 150;
    // How long "members moved" stays before the save ends with its success
    // text: the status line shows Mes_O once a second.
    static constexpr int kStatusShownMs = 1000;

    GroupEditSaving(AppContext& ctx, const CategoryDescriptor& d, const GroupEditTexts& texts, RequestLine& requests);

    // Inside a step of the form's running request: saves `group` with the
    // values taken at the press; nothing is read again later.
    void start(const GroupSnapshot& group, const GroupChange& change);
    // A save that has written and only keeps "members moved" in the status
    // line ends now, with its success text and saved(), and its request with
    // it. Nothing otherwise.
    void endHold();

signals:
    // After each box that says another group has the new name.
    void nameRefused();
    // The group's row is written: the group at `id`, opened as `name`, now
    // holds what `change` asked (its new name, the definitions changed).
    void written(const QString& id, const QString& name, const GroupChange& change);
    // The changes are written and "members moved" stands until saved().
    void outcomeStanding();
    // The save has ended with its success text: the form is done.
    void saved();

private:
    enum class MemberMove { None, CarryOver, Archive };
    enum Refusal { GroupGone = 1, NameInUse, IdNotUnique };

    void openReported(Database& db);
    void reportError(int code);
    // The success text and saved().
    void complete();
    // "members moved", kept a while before complete().
    void holdMembersMoved();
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
    RequestLine& requests_;

    // The running save: what it was pressed with, and how far it has come.
    ShownGroup group_;
    GroupChange change_;
    MemberMove move_ = MemberMove::None;
    QString update_;  // the changed columns, "Nam='..',Par2='..'"
    bool holding_ = false;
};

}  // namespace velmora

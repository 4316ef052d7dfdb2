#pragma once

#include "forms/groups/GroupEditValues.h"
#include "platform/Clock.h"
#include "platform/Database.h"

#include <QObject>
#include <QString>

#include <array>

namespace velmora {

struct AppContext;
struct CategoryDescriptor;

// The group an editing form was opened on, taken from the page's row once.
struct GroupSnapshot {
    qint64 id = 0;
    QString name;
    std::array<QString, 10> definitions;  // value variant: 1 and 2 are not taken
};

// The database conversation that saves an edited group, each statement after
// a one-shot delay: is the new name free among all groups, which parts belong
// to the group (the user decides what becomes of them), then the group's GS
// row, addressed by the ID, category and name it was opened with, together
// with the parts in one transaction, so a group changed meanwhile is not
// overwritten and a failure never leaves parts under a name no group has.
class GroupEditSaving : public QObject {
    Q_OBJECT
public:
    static constexpr int kStepMs = 100;
    static constexpr int kMemberStepMs = 150;
    // How long a status text stays before the next replaces it: the status
    // line shows Mes_O once a second.
    static constexpr int kStatusShownMs = 1000;

    GroupEditSaving(AppContext& ctx, const CategoryDescriptor& d, const GroupEditTexts& texts);

    // Starts a save of `group` under the new name and definitions taken now;
    // nothing is read again later. Refused (false) while a save is under way.
    bool start(const GroupSnapshot& group, const QString& newName, const std::array<QString, 10>& definitions);
    bool isRunning() const { return running_; }

signals:
    // 100 ms after the box that says another group has the new name.
    void nameTaken();
    // The group's row and its parts are changed; the status says so.
    void saved();

private:
    enum class MemberMove { None, CarryOver, Archive };

    void openReported(Database& db);
    void reportError(int code);
    void finish() { running_ = false; }
    // False when the user cancelled.
    bool askAboutMembers();

    void nameQuery();
    void memberQuery();
    void composeUpdate();
    void executeUpdate();
    void complete();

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
    Delay savedDelay_;

    bool running_ = false;
    bool membersFound_ = false;
    MemberMove move_ = MemberMove::None;
    GroupSnapshot group_;
    QString newName_;
    std::array<QString, 10> definitions_;
    QString update_;
};

}  // namespace velmora

#include "forms/groups/GroupEditSaving.h"

#include "model/AppContext.h"
#include "model/Category.h"
#include "platform/FileTools.h"
#include "platform/LikeExtension.h"
#include "platform/MessageBoxes.h"
#include "platform/Text.h"

namespace velmora {

namespace {

// Names are compared ignoring letter case. The group itself is left out, by
// its ID and by its old name, so a name kept or changed only in case is free.
const QString kNameQuery = QStringLiteral(
    "SELECT ID FROM GS WHERE Nam LIKE '%2' ESCAPE '\\' AND NOT (Nam LIKE '%1' ESCAPE '\\') AND ID<>%3");
const QString kMemberQuery = QStringLiteral("SELECT ID FROM %1 WHERE UGR='%2'");
// Carries the parts over to the new name or moves them to the archive group.
const QString kMoveMembers = QStringLiteral("UPDATE %1 SET UGR='%3' WHERE UGR='%2'");
// Only the row the user opened: same ID, category and name as then.
const QString kGroupUpdate = QStringLiteral(
    "UPDATE GS SET Nam='%1',Par1='%2',Par2='%3',Par3='%4',Par4='%5',Par5='%6',Par6='%7',Par7='%8',"
    "Par8='%9',Par9='%10',Par10='%11',UGR='%12' WHERE ID=%13 AND UGR='%12' AND Nam='%14'");

}  // namespace

GroupEditSaving::GroupEditSaving(AppContext& ctx, const CategoryDescriptor& d, const GroupEditTexts& texts)
    : ctx_(ctx),
      d_(d),
      texts_(texts),
      warnKept_(stringResource(d.strWarnKept)),
      warnRenamed_(stringResource(d.strWarnRenamed)),
      groupConnection_(ctx.shared.driverSql),
      memberConnection_(ctx.shared.driverSql),
      nameQueryDelay_(ctx.clock, kStepMs, [this] { nameQuery(); }),
      highlightDelay_(ctx.clock, kStepMs, [this] { emit nameTaken(); }),
      memberQueryDelay_(ctx.clock, kMemberStepMs, [this] { memberQuery(); }),
      composeDelay_(ctx.clock, kStepMs, [this] { composeUpdate(); }),
      executeDelay_(ctx.clock, kStepMs, [this] { executeUpdate(); }),
      savedDelay_(ctx.clock, kStatusShownMs, [this] { complete(); }) {}

bool GroupEditSaving::start(const GroupSnapshot& group, const QString& newName,
                            const std::array<QString, 10>& definitions) {
    if (running_) return false;
    running_ = true;
    group_ = group;
    newName_ = newName;
    definitions_ = definitions;
    openReported(groupConnection_);
    nameQueryDelay_.start();
    return true;
}

void GroupEditSaving::reportError(int code) { ctx_.shared.mesO = fillText(texts_.error, {QString::number(code)}); }

// A failed open is reported; the statement that follows then does nothing.
void GroupEditSaving::openReported(Database& db) {
    if (db.open() == DbCode::Ok) return;
    for (int code : db.openErrors()) reportError(code);
}

void GroupEditSaving::nameQuery() {
    const QueryResult found = groupConnection_.query(
        fillSql(kNameQuery, {likeLiteral(group_.name), likeLiteral(newName_), QString::number(group_.id)}));
    if (found.error == DbCode::NoData) {
        ctx_.shared.mesO = texts_.nameFree;
        openReported(memberConnection_);
        memberQueryDelay_.start();
        membersFound_ = false;
        return;
    }
    finish();
    if (found.error == Database::NotConnected) return;
    if (!found.ok()) return reportError(found.error);
    for (qsizetype i = 0; i < found.rows.size(); ++i) {
        ctx_.boxes.show(QStringLiteral("Выбранное имя зарезервировано. Используйте другое "),
                        QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        highlightDelay_.start();
        ctx_.shared.mesO = texts_.nameTaken;
    }
}

bool GroupEditSaving::askAboutMembers() {
    const bool kept = newName_ == group_.name;
    const BoxAnswer answer = ctx_.boxes.show(kept ? warnKept_ : warnRenamed_, QStringLiteral("Внимание"),
                                             BoxButtons::YesNoCancel, BoxIcon::Warning, 0);
    if (answer == BoxAnswer::Yes)
        move_ = kept ? MemberMove::None : MemberMove::CarryOver;
    else if (answer == BoxAnswer::No)
        move_ = MemberMove::Archive;
    else
        return false;
    return true;
}

void GroupEditSaving::memberQuery() {
    const QueryResult members = memberConnection_.query(fillSql(kMemberQuery, {d_.table, group_.name}));
    if (members.error == DbCode::NoData) {
        ctx_.shared.mesO = texts_.noMembers;
        move_ = MemberMove::None;
        composeDelay_.start();
        return;
    }
    if (!members.ok()) {
        finish();
        if (members.error != Database::NotConnected) reportError(members.error);
        return;
    }
    bool goOn = true;
    for (qsizetype i = 0; i < members.rows.size(); ++i) {
        ctx_.shared.mesO = texts_.membersFound;
        if (membersFound_) continue;
        membersFound_ = true;
        goOn = askAboutMembers();
    }
    if (goOn)
        composeDelay_.start();
    else
        finish();
}

void GroupEditSaving::composeUpdate() {
    QStringList values{newName_};
    for (const QString& definition : definitions_) values << definition;
    values << d_.table << QString::number(group_.id) << group_.name;
    update_ = fillSql(kGroupUpdate, values);
    openReported(groupConnection_);
    executeDelay_.start();
}

void GroupEditSaving::executeUpdate() {
    // The group's row and its parts change together or not at all, so the
    // parts never carry a name no group has.
    Database& db = groupConnection_;
    const ExecResult begun = db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    if (begun.error == Database::NotConnected) return finish();
    ExecResult done = begun;
    if (begun.ok()) {
        done = db.execute(update_);
        if (done.ok() && done.affected > 0 && move_ != MemberMove::None) {
            const QString target = move_ == MemberMove::CarryOver ? newName_ : kArchiveGroup;
            const ExecResult moved = db.execute(fillSql(kMoveMembers, {d_.table, group_.name, target}));
            if (!moved.ok()) done = moved;
        }
        if (done.ok() && done.affected > 0) {
            const ExecResult committed = db.execute(QStringLiteral("COMMIT"));
            if (!committed.ok()) done = committed;
        }
        if (!done.ok() || done.affected == 0) db.execute(QStringLiteral("ROLLBACK"));
    }
    if (!done.ok() || done.affected == 0) {
        finish();
        // A group removed, renamed or renumbered meanwhile is not saved.
        if (done.ok()) ctx_.shared.mesO = texts_.notFound;
        else reportError(done.error);
        return;
    }
    if (move_ == MemberMove::None) return complete();
    // Seen in the status line before the success text replaces it.
    ctx_.shared.mesO = texts_.membersMoved;
    savedDelay_.start();
}

void GroupEditSaving::complete() {
    ctx_.shared.mesO = texts_.saved;
    finish();
    emit saved();
}

}  // namespace velmora

#include "forms/groups/GroupEditSaving.h"

#include "model/AppContext.h"
#include "model/Category.h"
#include "platform/FileTools.h"
#include "platform/MessageBoxes.h"
#include "platform/Text.h"
#include "platform/WriteTransaction.h"

namespace velmora {

namespace {

// Only the row the user opened: same ID, category and name as then.
const QString kGroupThere = QStringLiteral("SELECT ID FROM GS WHERE ID=%1 AND UGR='%2' AND Nam='%3'");
const QString kMemberQuery = QStringLiteral("SELECT ID FROM %1 WHERE UGR='%2'");
// Carries the parts over to the new name or moves them to the archive group.
const QString kMoveMembers = QStringLiteral("UPDATE %1 SET UGR='%3' WHERE UGR='%2'");
// %1 the changed columns only.
const QString kGroupUpdate = QStringLiteral("UPDATE GS SET %1 WHERE ID=%2 AND UGR='%3' AND Nam='%4'");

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
      savedTextDelay_(ctx.clock, kStatusShownMs, [this] { ctx_.shared.mesO = texts_.saved; }) {}

bool GroupEditSaving::start(const GroupSnapshot& group, const GroupChange& change) {
    if (running_) return false;
    running_ = true;
    // The texts of this save are not to be replaced by the last one's.
    savedTextDelay_.stop();
    group_ = group;
    change_ = change;
    openReported(groupConnection_);
    nameQueryDelay_.start();
    return true;
}

void GroupEditSaving::cancel() {
    for (Delay* d : {&nameQueryDelay_, &highlightDelay_, &memberQueryDelay_, &composeDelay_, &executeDelay_})
        d->stop();
    finish();
}

void GroupEditSaving::reportError(int code) { ctx_.shared.mesO = fillText(texts_.error, {QString::number(code)}); }

// A failed open is reported; the statement that follows then does nothing.
void GroupEditSaving::openReported(Database& db) {
    if (db.open() == DbCode::Ok) return;
    for (int code : db.openErrors()) reportError(code);
}

// Any category counts. Only this group is left out, by its ID: a case twin
// of its name that another group bears is taken like any other name.
QueryResult GroupEditSaving::nameHolders(WriteSteps& steps) const {
    return steps.queryIgnoringCase(QStringLiteral("ID"), QStringLiteral("GS"),
                                   QStringLiteral("ID<>%1").arg(group_.id), QStringLiteral("Nam"), change_.name);
}

void GroupEditSaving::refuseName(qsizetype holders) {
    for (qsizetype i = 0; i < holders; ++i) {
        ctx_.boxes.show(QStringLiteral("Выбранное имя зарезервировано. Используйте другое "),
                        QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        highlightDelay_.start();
        ctx_.shared.mesO = texts_.nameTaken;
    }
}

void GroupEditSaving::nameQuery() {
    // A name kept as it was is never taken.
    QueryResult found;
    found.error = groupConnection_.isConnected() ? DbCode::NoData : Database::NotConnected;
    if (renamed()) {
        WriteSteps steps(groupConnection_);
        found = nameHolders(steps);
    }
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
    refuseName(found.rows.size());
}

bool GroupEditSaving::askAboutMembers() {
    const bool kept = !renamed();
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
    // Only what the user changed: a definition another instance changed
    // meanwhile and this user left as shown keeps that change.
    QStringList columns;
    if (renamed()) columns << fillSql(QStringLiteral("Nam='%1'"), {change_.name});
    for (int k = 1; k <= 10; ++k)
        if (change_.changed[k - 1])
            columns << fillSql(QStringLiteral("Par%1='%2'"), {QString::number(k), change_.definitions[k - 1]});
    update_ = columns.isEmpty() ? QString()
                                : fillText(kGroupUpdate, {columns.join(QLatin1Char(',')), QString::number(group_.id),
                                                          sqlQuoted(d_.table), sqlQuoted(group_.name)});
    openReported(groupConnection_);
    executeDelay_.start();
}

void GroupEditSaving::executeUpdate() {
    // Whatever parts name the group now go with it, those added since the
    // question included; a name kept needs no move unless the user archives.
    const QString target = move_ == MemberMove::Archive ? kArchiveGroup
                           : renamed()                  ? change_.name
                                                        : QString();
    long long moved = 0;
    const WriteResult done = runWriteTransaction(groupConnection_, [&](WriteSteps& steps) {
        if (steps.query(fillSql(kGroupThere, {QString::number(group_.id), d_.table, group_.name})).error ==
            DbCode::NoData)
            return int(GroupGone);
        if (renamed() && nameHolders(steps).ok()) return int(NameInUse);
        if (!update_.isEmpty() && steps.execute(update_).affected == 0 && !steps.failed()) return int(GroupGone);
        if (!target.isEmpty()) moved = steps.execute(fillSql(kMoveMembers, {d_.table, group_.name, target})).affected;
        return 0;
    });
    finish();
    if (done.notConnected()) return;
    if (done.error != DbCode::Ok) return reportError(done.error);
    if (done.refusal == NameInUse) return refuseName(1);
    // A group removed, renamed or renumbered meanwhile is not saved.
    if (done.refusal == GroupGone) {
        ctx_.shared.mesO = texts_.notFound;
        return;
    }
    if (move_ != MemberMove::None || moved > 0) {
        // Seen in the status line before the success text replaces it.
        ctx_.shared.mesO = texts_.membersMoved;
        savedTextDelay_.start();
    } else {
        ctx_.shared.mesO = texts_.saved;
    }
    emit saved();
}

}  // namespace velmora

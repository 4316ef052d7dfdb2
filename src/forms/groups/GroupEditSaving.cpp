#include "forms/groups/GroupEditSaving.h"

#include "database/ReadSteps.h"
#include "database/StatementMask.h"
#include "database/WriteTransaction.h"
#include "model/AppContext.h"
#include "model/Category.h"
#include "platform/FileTools.h"
#include "platform/MessageBoxes.h"

namespace velmora {

namespace {

// Carries the parts over to the new name or moves them to the archive group.
const QString kMoveMembers = QStringLiteral("UPDATE %1 SET UGR='%2' WHERE %3");
// %1 the changed columns only; the row checked right before, by its ID and key.
const QString kGroupUpdate = QStringLiteral("UPDATE GS SET %1 WHERE %2");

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
      endDelay_(ctx.clock, kStatusShownMs, [this] { complete(); }) {}

bool GroupEditSaving::start(const GroupSnapshot& group, const GroupChange& change) {
    if (running_) return false;
    running_ = true;
    // The last save's name box highlight is not this one's.
    highlightDelay_.stop();
    group_ = ShownGroup{group.id, group.name, d_.table};
    change_ = change;
    openReported(groupConnection_);
    nameQueryDelay_.start();
    return true;
}

void GroupEditSaving::cancel() {
    for (Delay* d : {&nameQueryDelay_, &highlightDelay_, &memberQueryDelay_, &composeDelay_, &executeDelay_})
        d->stop();
    if (endDelay_.isPending()) {
        endDelay_.stop();
        return complete();
    }
    // A step waiting for its box goes no further once it is closed.
    if (boxesOpen_ > 0) {
        dropped_ = true;
        return;
    }
    finish();
}

void GroupEditSaving::stop() {
    running_ = false;
    dropped_ = false;
}

void GroupEditSaving::finish() {
    stop();
    emit ended();
}

void GroupEditSaving::complete() {
    stop();
    ctx_.shared.mesO = texts_.saved;
    // The form hides with the success before it could take input again.
    emit saved();
    emit ended();
}

BoxAnswer GroupEditSaving::showBox(const BoxRequest& request) {
    ++boxesOpen_;
    const BoxAnswer answer = ctx_.boxes.show(request);
    --boxesOpen_;
    return answer;
}

void GroupEditSaving::reportError(int code) { ctx_.shared.mesO = fillText(texts_.error, {QString::number(code)}); }

// A failed open is reported; the statement that follows then does nothing.
void GroupEditSaving::openReported(Database& db) {
    if (db.open() == DbCode::Ok) return;
    for (int code : db.openErrors()) reportError(code);
}

// Any category counts. Only this group is left out: a case twin of its name
// that another group bears is taken like any other name, also one at the
// same ID in a file that holds an ID twice.
QueryResult GroupEditSaving::nameHolders(ReadSteps& steps) const {
    return steps.queryIgnoringCase(QStringLiteral("ID"), QStringLiteral("GS"), group_.otherRows(steps.database()),
                                   QStringLiteral("Nam"), change_.name);
}

// The save ends after its boxes: a press while they are open is ignored.
void GroupEditSaving::refuseName(qsizetype holders) {
    for (qsizetype i = 0; i < holders && !dropped_; ++i) {
        showBox({QStringLiteral("Выбранное имя зарезервировано. Используйте другое "), QStringLiteral("Ошибка"),
                 BoxButtons::Ok, BoxIcon::Warning});
        if (dropped_) break;
        highlightDelay_.start();
        ctx_.shared.mesO = texts_.nameTaken;
    }
    finish();
}

void GroupEditSaving::nameQuery() {
    // A name kept as it was is never taken.
    QueryResult found;
    found.error = groupConnection_.isConnected() ? DbCode::NoData : Database::NotConnected;
    if (renamed()) {
        ReadSteps steps(groupConnection_);
        group_.stateIn(steps);
        found = nameHolders(steps);
    }
    if (found.error == DbCode::NoData) {
        ctx_.shared.mesO = texts_.nameFree;
        openReported(memberConnection_);
        memberQueryDelay_.start();
        return;
    }
    if (found.ok()) return refuseName(found.rows.size());
    finish();
    if (found.error != Database::NotConnected) reportError(found.error);
}

bool GroupEditSaving::askAboutMembers() {
    const bool kept = !renamed();
    const BoxAnswer answer = showBox(
        {kept ? warnKept_ : warnRenamed_, QStringLiteral("Внимание"), BoxButtons::YesNoCancel, BoxIcon::Warning, 0});
    if (answer == BoxAnswer::Yes)
        move_ = kept ? MemberMove::None : MemberMove::CarryOver;
    else if (answer == BoxAnswer::No)
        move_ = MemberMove::Archive;
    else
        return false;
    return true;
}

void GroupEditSaving::memberQuery() {
    const QueryResult rows = memberConnection_.query(group_.partsQuery(memberConnection_));
    if (!rows.ok() && rows.error != DbCode::NoData) {
        finish();
        if (rows.error != Database::NotConnected) reportError(rows.error);
        return;
    }
    // Only the parts of the group as opened: none when another group holds its ID now.
    const qsizetype members = rows.ok() ? group_.partsIn(rows) : 0;
    if (members == 0) {
        ctx_.shared.mesO = texts_.noMembers;
        move_ = MemberMove::None;
        composeDelay_.start();
        return;
    }
    ctx_.shared.mesO = texts_.membersFound;
    const bool goOn = askAboutMembers();
    if (dropped_) return finish();
    // The text again for the further parts.
    if (members > 1) ctx_.shared.mesO.setAgainAfterBox(texts_.membersFound);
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
    update_ = columns.join(QLatin1Char(','));
    openReported(groupConnection_);
    executeDelay_.start();
}

void GroupEditSaving::endUnchanged() {
    // Nothing the user changed: nothing is written, not even a transaction,
    // and the save ends as one that wrote; but only for a group still there
    // as the form shows it.
    ReadSteps steps(groupConnection_);
    const ShownGroup::State state = group_.stateIn(steps);
    if (!steps.failed() && state == ShownGroup::StillShown) return complete();
    finish();
    if (steps.error() == Database::NotConnected) return;
    if (steps.failed()) return reportError(steps.error());
    if (state == ShownGroup::Ambiguous) return reportError(DbCode::ExecuteFailed);
    ctx_.shared.mesO = texts_.notFound;
}

void GroupEditSaving::executeUpdate() {
    // Whatever parts name the group now go with it, those added since the
    // question included; a name kept needs no move unless the user archives.
    const QString target = move_ == MemberMove::Archive ? kArchiveGroup
                           : renamed()                  ? change_.name
                                                        : QString();
    if (update_.isEmpty() && target.isEmpty()) return endUnchanged();
    long long moved = 0;
    const WriteResult done = runWriteTransaction(groupConnection_, [&](WriteSteps& steps) {
        switch (group_.stateIn(steps)) {
        case ShownGroup::StillShown: break;
        case ShownGroup::Gone: return int(GroupGone);
        case ShownGroup::Ambiguous: return int(IdNotUnique);
        }
        if (renamed() && nameHolders(steps).ok()) return int(NameInUse);
        // The parts first: they are found by the name the group's row holds until it changes.
        if (!target.isEmpty())
            moved = steps.execute(fillText(kMoveMembers, {d_.table, sqlQuoted(target), group_.partsCondition()}))
                        .affected;
        if (!update_.isEmpty()) steps.executeAddressed(fillText(kGroupUpdate, {update_, group_.rowCondition()}));
        return 0;
    });
    if (done.refusal == NameInUse) return refuseName(1);
    if (!done.committed()) {
        finish();
        if (done.notConnected()) return;
        if (done.error != DbCode::Ok) return reportError(done.error);
        // An ID the file holds twice addresses no one group: the update would fail.
        if (done.refusal == IdNotUnique) return reportError(DbCode::ExecuteFailed);
        // A group removed, renamed or renumbered meanwhile is not saved.
        ctx_.shared.mesO = texts_.notFound;
        return;
    }
    if (move_ != MemberMove::None || moved > 0) {
        // Seen in the status line before the save ends with its success text.
        ctx_.shared.mesO = texts_.membersMoved;
        endDelay_.start();
        emit outcomeStanding();
        return;
    }
    complete();
}

}  // namespace velmora

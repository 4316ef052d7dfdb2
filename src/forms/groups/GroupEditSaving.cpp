#include "forms/groups/GroupEditSaving.h"

#include "database/ReadSteps.h"
#include "database/StatementMask.h"
#include "database/WriteTransaction.h"
#include "model/AppContext.h"
#include "model/Category.h"
#include "platform/FileTools.h"
#include "platform/MessageBoxes.h"
#include "platform/RequestLine.h"

namespace velmora {

namespace {

// Carries the parts over to the new name or moves them to the archive group.
const QString kMoveMembers = QStringLiteral("UPDATE %1 SET UGR='%2' WHERE %3");
// %1 the changed columns only; the row checked right before, by its ID and key.
const QString kGroupUpdate = QStringLiteral("UPDATE GS SET %1 WHERE %2");

}  // namespace

GroupEditSaving::GroupEditSaving(AppContext& ctx, const CategoryDescriptor& d, const GroupEditTexts& texts,
                                 RequestLine& requests)
    : ctx_(ctx),
      d_(d),
      texts_(texts),
      warnKept_(stringResource(d.strWarnKept)),
      warnRenamed_(stringResource(d.strWarnRenamed)),
      groupConnection_(ctx.shared.driverSql),
      memberConnection_(ctx.shared.driverSql),
      requests_(requests) {}

void GroupEditSaving::start(const GroupSnapshot& group, const GroupChange& change) {
    group_ = ShownGroup{group.id, group.name, d_.table};
    change_ = change;
    move_ = MemberMove::None;
    update_.clear();
    holding_ = false;
    openReported(groupConnection_);
    requests_.after(kStepMs, [this] { nameQuery(); });
}

void GroupEditSaving::complete() {
    requests_.carriedOut();
    holding_ = false;
    ctx_.shared.mesO = texts_.saved;
    // The form hides with the success before it could take input again.
    emit saved();
}

void GroupEditSaving::holdMembersMoved() {
    // Written: only its text stands a moment longer.
    requests_.carriedOut();
    ctx_.shared.mesO = texts_.membersMoved;
    // Opened again meanwhile: the new opening follows the success at once.
    if (requests_.waiting() > 0) return complete();
    holding_ = true;
    emit outcomeStanding();
    requests_.after(kStatusShownMs, [this] { complete(); });
}

void GroupEditSaving::endHold() {
    if (!holding_) return;
    complete();
    requests_.cancel();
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

// One box for each group that has the name; the save ends after the last.
void GroupEditSaving::refuseName(qsizetype holders) {
    for (qsizetype i = 0; i < holders; ++i) {
        ctx_.boxes.show(QStringLiteral("Выбранное имя зарезервировано. Используйте другое "), QStringLiteral("Ошибка"),
                        BoxButtons::Ok, BoxIcon::Warning);
        emit nameRefused();
        ctx_.shared.mesO = texts_.nameTaken;
    }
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
        requests_.after(kMemberStepMs, [this] { memberQuery(); });
        return;
    }
    if (found.ok()) return refuseName(found.rows.size());
    if (found.error != Database::NotConnected) reportError(found.error);
}

bool GroupEditSaving::askAboutMembers() {
    const bool kept = !renamed();
    const BoxAnswer answer = ctx_.boxes.show(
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
        if (rows.error != Database::NotConnected) reportError(rows.error);
        return;
    }
    // Only the parts of the group as opened: none when another group holds its ID now.
    const qsizetype members = rows.ok() ? group_.partsIn(rows) : 0;
    if (members == 0) {
        ctx_.shared.mesO = texts_.noMembers;
        move_ = MemberMove::None;
        requests_.after(kStepMs, [this] { composeUpdate(); });
        return;
    }
    ctx_.shared.mesO = texts_.membersFound;
    const bool goOn = askAboutMembers();
    // The text again for the further parts.
    if (members > 1) ctx_.shared.mesO.setAgainAfterBox(texts_.membersFound);
    // Cancelled, the save ends here with nothing written, as the user chose.
    if (goOn)
        requests_.after(kStepMs, [this] { composeUpdate(); });
    else
        requests_.carriedOut();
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
    requests_.after(kStepMs, [this] { executeUpdate(); });
}

void GroupEditSaving::endUnchanged() {
    // Nothing the user changed: nothing is written, not even a transaction,
    // and the save ends as one that wrote; but only for a group still there
    // as the form shows it.
    ReadSteps steps(groupConnection_);
    const ShownGroup::State state = group_.stateIn(steps);
    if (!steps.failed() && state == ShownGroup::StillShown) return complete();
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
        if (done.notConnected()) return;
        if (done.error != DbCode::Ok) return reportError(done.error);
        // An ID the file holds twice addresses no one group: the update would fail.
        if (done.refusal == IdNotUnique) return reportError(DbCode::ExecuteFailed);
        // A group removed, renamed or renumbered meanwhile is not saved.
        ctx_.shared.mesO = texts_.notFound;
        return;
    }
    if (!update_.isEmpty()) emit written(group_.id, group_.name, change_);
    // Seen in the status line before the save ends with its success text.
    if (move_ != MemberMove::None || moved > 0) return holdMembersMoved();
    complete();
}

}  // namespace velmora

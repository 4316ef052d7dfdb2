#include "stock/GroupRemoval.h"

#include "database/StatementMask.h"
#include "database/WriteTransaction.h"
#include "model/AppContext.h"
#include "model/Category.h"
#include "platform/MessageBoxes.h"

#include <algorithm>

namespace velmora {

GroupRemoval::GroupRemoval(AppContext& ctx, const CategoryDescriptor& category, QObject* parent)
    : QObject(parent),
      ctx_(ctx),
      category_(category),
      db_(ctx.shared.driverSql),
      requests_(ctx.clock, RequestLine::Order::Queue, &ctx.shared.requests) {
    requests_.setOnEnd([this] { group_ = {}; });
}

// Status texts name the category: %1 plural, %2 genitive plural, %3 a code.
QString GroupRemoval::text(const char* mask) const {
    return fillText(QString::fromUtf8(mask), {category_.nounPlural, category_.nounGenitivePlural});
}

void GroupRemoval::remove(const QString& id, const QString& groupName) {
    // Every step of a removal addresses the group it was asked for.
    const ShownGroup group{id, groupName, category_.table};
    requests_.submit([this, group] { start(group); }, id + QLatin1Char('\n') + groupName);
}

void GroupRemoval::start(const ShownGroup& group) {
    if (group.name == kArchiveGroup) {
        ctx_.boxes.show(QStringLiteral("Удаление группы \"Архивные\" запрещено."), QStringLiteral("Запрещено"),
                        BoxButtons::Ok, BoxIcon::Error);
        return;
    }
    group_ = group;
    if (db_.open() != DbCode::Ok) {
        for (int code : db_.openErrors()) reportError(code);
        return;
    }
    requests_.after(kQueryDelayMs, [this] { queryMembers(); });
}

void GroupRemoval::queryMembers() {
    const QueryResult r = db_.query(group_.partsQuery(db_));
    if (r.error == Database::NotConnected) return;
    if (!r.ok() && r.error != DbCode::NoData) return reportError(r.error);
    // Only the parts of the group as listed: none when another group holds its ID now.
    const qsizetype members = r.ok() ? group_.partsIn(r) : 0;
    if (members == 0) {
        ctx_.shared.mesO = text("Связанных %2 не обнаружено (удаление)");
        requests_.after(kDeleteDelayMs, [this] { removeGroup(); });
        return;
    }
    const QString found = text("Найдены связанные с группой %1 (удаление группы,%1)");
    ctx_.shared.mesO = found;
    const BoxAnswer answer = ctx_.boxes.show(
        text("Внимание! Обнаружены %1,принадлежащие к удаляемой\r\nгруппе. Удаление группы означает,что %1 будут\r\n"
             "перемещены в группу \"Архивные\"."),
        QStringLiteral("Подтвердите удаление"), BoxButtons::OkCancel, BoxIcon::Warning, 0);
    // The text again for the further parts.
    if (members > 1) ctx_.shared.mesO.setAgainAfterBox(found);
    // Cancelled, the group stays, as the user chose.
    if (answer != BoxAnswer::Ok) return requests_.carriedOut();
    // The parts move in the delete's transaction, after both waits.
    requests_.after(kMoveDelayMs + kDeleteDelayMs, [this] { removeGroup(); });
}

// The group and its parts go together at the delete's moment: archiving
// whatever parts name the group then, and deleting the group, in one write
// transaction, so a part never keeps the name of a group that is gone.
void GroupRemoval::removeGroup() {
    const WriteResult r = runWriteTransaction(db_, [&](WriteSteps& steps) {
        switch (group_.stateIn(steps)) {
        case ShownGroup::StillShown: break;
        case ShownGroup::Gone: return int(GroupGone);
        case ShownGroup::Ambiguous: return int(IdNotUnique);
        }
        steps.execute(fillText(QStringLiteral("UPDATE %1 SET UGR='Архивные' WHERE %2"),
                               {category_.table, group_.partsCondition()}));
        steps.executeAddressed(QStringLiteral("DELETE FROM GS WHERE ") + group_.rowCondition());
        return 0;
    });
    failureText_.clear();
    lockedOut_ = r.lockedOut;
    if (!r.notConnected()) {
        if (r.error != DbCode::Ok) reportError(r.error);
        // An ID the file holds twice addresses no one group: the statement would fail.
        else if (r.refusal == IdNotUnique) reportError(DbCode::ExecuteFailed);
        else if (r.refusal == GroupGone) ctx_.shared.mesO = text("Группа не найдена (%1,удаление)");
        else {
            ctx_.shared.mesO = text("Группа (%1) удалена успешно");
            requests_.carriedOut();
        }
        if (!r.committed()) failureText_ = ctx_.shared.mesO;
    }
    emit groupRemoved();
}

void GroupRemoval::reportError(int code) {
    ctx_.shared.mesO = fillText(QStringLiteral("Ошибка %1 (%2,группа,правка)"), {QString::number(code), category_.nounPlural});
}

}  // namespace velmora

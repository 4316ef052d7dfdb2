#include "stock/GroupRemoval.h"

#include "model/AppContext.h"
#include "model/Category.h"
#include "platform/MessageBoxes.h"
#include "platform/Text.h"
#include "platform/WriteTransaction.h"

namespace velmora {

GroupRemoval::GroupRemoval(AppContext& ctx, const CategoryDescriptor& category, QObject* parent)
    : QObject(parent),
      ctx_(ctx),
      category_(category),
      db_(ctx.shared.driverSql),
      queryDelay_(ctx.clock, kQueryDelayMs, [this] { queryMembers(); }),
      // The parts move in the delete's transaction, after both waits.
      moveDelay_(ctx.clock, kMoveDelayMs, [this] { deleteDelay_.start(); }),
      deleteDelay_(ctx.clock, kDeleteDelayMs, [this] { removeGroup(); }) {}

// Status texts name the category: %1 plural, %2 genitive plural, %3 a code.
QString GroupRemoval::text(const char* mask) const {
    return fillText(QString::fromUtf8(mask), {category_.nounPlural, category_.nounGenitivePlural});
}

void GroupRemoval::remove(const QString& groupName) {
    // One removal at a time: its statements all name the group it started with.
    if (running_) return;
    if (groupName == kArchiveGroup) {
        ctx_.boxes.show(QStringLiteral("Удаление группы \"Архивные\" запрещено."), QStringLiteral("Запрещено"),
                        BoxButtons::Ok, BoxIcon::Error);
        return;
    }
    running_ = true;
    groupName_ = groupName;
    if (db_.open() != DbCode::Ok) {
        for (int code : db_.openErrors()) reportError(code);
        finish();
        return;
    }
    queryDelay_.start();
}

void GroupRemoval::queryMembers() {
    const QueryResult r =
        db_.query(fillSql(QStringLiteral("SELECT ID FROM %1 WHERE UGR='%2'"), {category_.table, groupName_}));
    if (r.error == Database::NotConnected) return finish();
    if (r.error == DbCode::NoData || (r.ok() && r.rows.isEmpty())) {
        ctx_.shared.mesO = text("Связанных %2 не обнаружено (удаление)");
        deleteDelay_.start();
        return;
    }
    if (!r.ok()) {
        reportError(r.error);
        return finish();
    }
    const QString found = text("Найдены связанные с группой %1 (удаление группы,%1)");
    ctx_.shared.mesO = found;
    const BoxAnswer answer = ctx_.boxes.show(
        text("Внимание! Обнаружены %1,принадлежащие к удаляемой\r\nгруппе. Удаление группы означает,что %1 будут\r\n"
             "перемещены в группу \"Архивные\"."),
        QStringLiteral("Подтвердите удаление"), BoxButtons::OkCancel, BoxIcon::Warning, 0);
    for (qsizetype i = 1; i < r.rows.size(); ++i) ctx_.shared.mesO = found;
    if (answer != BoxAnswer::Ok) return finish();
    moveDelay_.start();
}

// The group and its parts go together at the delete's moment: archiving
// whatever parts name the group then, and deleting the group, in one write
// transaction, so a part never keeps the name of a group that is gone.
void GroupRemoval::removeGroup() {
    const QString table = category_.table;
    const WriteResult r = runWriteTransaction(db_, [&](WriteSteps& steps) {
        if (steps.query(fillSql(QStringLiteral("SELECT ID FROM GS WHERE Nam='%1' AND UGR='%2'"), {groupName_, table}))
                .error == DbCode::NoData)
            return int(GroupGone);
        steps.execute(fillSql(QStringLiteral("UPDATE %1 SET UGR='Архивные' WHERE UGR='%2'"), {table, groupName_}));
        steps.execute(fillSql(QStringLiteral("DELETE FROM GS WHERE Nam='%1' AND UGR='%2'"), {groupName_, table}));
        return 0;
    });
    failureText_.clear();
    lockedOut_ = r.lockedOut;
    if (!r.notConnected()) {
        if (r.error != DbCode::Ok) reportError(r.error);
        else if (r.refusal == GroupGone) ctx_.shared.mesO = text("Группа не найдена (%1,удаление)");
        else ctx_.shared.mesO = text("Группа (%1) удалена успешно");
        if (!r.committed()) failureText_ = ctx_.shared.mesO;
    }
    finish();
    emit groupRemoved();
}

void GroupRemoval::reportError(int code) {
    ctx_.shared.mesO = fillText(QStringLiteral("Ошибка %1 (%2,группа,правка)"), {QString::number(code), category_.nounPlural});
}

void GroupRemoval::finish() {
    running_ = false;
    groupName_.clear();
}

}  // namespace velmora

#include "forms/groups/GroupInsertion.h"

#include "database/StatementMask.h"
#include "database/TableIds.h"
#include "database/WriteTransaction.h"
#include "model/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/RequestLine.h"

namespace velmora {

namespace {

// IDs are compared and counted as numbers, whatever the file declares: a
// file made by another tool may hold them as text, where '9' > '10'.
const QString kLowIdCheck = QStringLiteral("SELECT ID FROM GS WHERE CAST(ID AS INTEGER) IN (0,1)");
const QString kColumns =
    QStringLiteral("INSERT INTO GS (ID,Nam,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,UGR) ");
const QString kRowValues =
    QStringLiteral("'%1','%2','%3','%4','%5','%6','%7','%8','%9','%10','%11','%12'");
// %13 the next ID, through the key's index where ID is the integer key.
const QString kNextIdInsert = kColumns + QStringLiteral("VALUES (%13,") + kRowValues + QStringLiteral(")");
// With no row at ID 0 or 1 the new group takes ID 2, or, when 2 is taken, the
// next ID that no row holds.
const QString kFixedIdInsert =
    kColumns + QStringLiteral("SELECT MIN(t.ID)+1,") + kRowValues +
    QStringLiteral(" FROM (SELECT 1 AS ID UNION SELECT CAST(ID AS INTEGER) FROM GS WHERE CAST(ID AS INTEGER)>=2) AS t"
                   " WHERE t.ID+1 NOT IN (SELECT CAST(ID AS INTEGER) FROM GS WHERE ID IS NOT NULL)");
const QString kDuplicateText = QStringLiteral(
    "В базе данных уже есть группа с именем %1.\r\nЧтобы её отредактировать,нажмите \"все группы\",\r\n"
    "выделите нужную строку и вызовите меню правой \r\nкнопкой мыши.");

}  // namespace

GroupInsertion::GroupInsertion(AppContext& ctx, QString ugr, QString successText, RequestLine& requests)
    : ctx_(ctx),
      ugr_(std::move(ugr)),
      successText_(std::move(successText)),
      db_(ctx.shared.driverSql),
      requests_(requests) {}

void GroupInsertion::start(const QString& name, const std::array<QString, 10>& definitions) {
    name_ = name;
    definitions_ = definitions;
    // A database that cannot be reached ends the conversation with one box.
    if (!openReported()) return;
    requests_.after(kStepMs, [this] { lowIdCheck(); });
}

void GroupInsertion::report(const QString& text) {
    ctx_.shared.mesO = text;
    ctx_.boxes.show(text, QStringLiteral("Результат"), BoxButtons::Ok, BoxIcon::Information);
}

void GroupInsertion::reportError(int code) { report(QStringLiteral("Ошибка %1").arg(code)); }

bool GroupInsertion::openReported() {
    if (db_.open() == DbCode::Ok) return true;
    // One box for one failed action: the failing step's code.
    reportError(db_.openErrors().value(0, DbCode::ConnectFailed));
    return false;
}

std::optional<bool> GroupInsertion::check(const QString& sql) {
    if (!openReported()) return std::nullopt;
    const QueryResult answer = db_.query(sql);
    if (answer.error == DbCode::Ok || answer.error == DbCode::NoData) return answer.error == DbCode::Ok;
    if (answer.error != Database::NotConnected) reportError(answer.error);
    return std::nullopt;
}

// Decides nothing any more: the insert decides the ID rule again inside its
// transaction. A failure still ends the conversation here.
void GroupInsertion::lowIdCheck() {
    if (check(kLowIdCheck).has_value()) requests_.after(kStepMs, [this] { nameCheck(); });
}

// A name the category has already, letter case aside, is taken.
QueryResult GroupInsertion::nameHolders(ReadSteps& steps) const {
    return steps.queryIgnoringCase(QStringLiteral("ID"), QStringLiteral("GS"), fillSql(QStringLiteral("UGR='%1'"), {ugr_}),
                                   QStringLiteral("Nam"), name_);
}

void GroupInsertion::nameCheck() {
    if (!openReported()) return;
    ReadSteps steps(db_);
    const QueryResult found = nameHolders(steps);
    if (found.error == DbCode::NoData) return requests_.after(kStepMs, [this] { insert(); });
    if (found.ok()) return refuseName();
    if (found.error != Database::NotConnected) reportError(found.error);
}

void GroupInsertion::refuseName() {
    ctx_.boxes.show(fillText(kDuplicateText, {name_}), QStringLiteral("Совпадение найдено"), BoxButtons::Ok,
                    BoxIcon::Question);
    emit nameRefused();
}

void GroupInsertion::insert() {
    if (!openReported()) return;
    QStringList values{name_};
    for (const auto& d : definitions_) values << d;
    values << ugr_;
    // The name and the ID rule are decided again right before the insert, so
    // another instance that stored the name meanwhile is not stored twice.
    const WriteResult done = runWriteTransaction(db_, [&](WriteSteps& steps) {
        if (nameHolders(steps).ok()) return int(NameTaken);
        const bool lowIdHeld = steps.query(kLowIdCheck).ok();
        QStringList row = values;
        if (lowIdHeld) row << nextIdExpression(steps.database(), QStringLiteral("GS"));
        steps.execute(fillSql(lowIdHeld ? kNextIdInsert : kFixedIdInsert, row));
        return 0;
    });
    if (done.refusal == NameTaken) return refuseName();
    if (done.committed()) {
        report(successText_);
        requests_.carriedOut();
    } else if (!done.notConnected())
        reportError(done.error);
}

}  // namespace velmora

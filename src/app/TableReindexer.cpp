#include "app/TableReindexer.h"

#include "app/IndexProgressWindow.h"
#include "model/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/Text.h"
#include "platform/WriteTransaction.h"

namespace velmora {

namespace {
constexpr int kRowLimit = 1400000000;
// The body's refusal: the table's IDs changed since the table pass read them.
constexpr int kIdentifiersChanged = 1;
const QString kErrorText = QStringLiteral("Ошибка %1 (индексирование)");
}  // namespace

const QStringList& TableReindexer::tables() {
    static const QStringList list{QStringLiteral("Resistors"), QStringLiteral("Capacitors"), QStringLiteral("Diodes"),
                                  QStringLiteral("Transistors"), QStringLiteral("Chips"), QStringLiteral("Others"),
                                  QStringLiteral("GS")};
    return list;
}

TableReindexer::TableReindexer(AppContext& ctx, IndexProgressWindow& window, std::function<void()> finalClose)
    : ctx_(ctx),
      window_(window),
      finalClose_(std::move(finalClose)),
      db_(ctx.shared.driverSql),
      startDelay_(ctx.clock, 100, [this] { tableStep(); }),
      identifierDelay_(ctx.clock, 200, [this] { readIdentifiers(); }),
      tableDelay_{Delay(ctx.clock, 500), Delay(ctx.clock, 500)},
      updateDelay_(ctx.clock, 200, [this] { moveStatement(); }),
      moveDelayA_(ctx.clock, 50, [this] { moveDelayB_.start(); }),
      moveDelayB_(ctx.clock, 50, [this] { moveStatement(); }),
      firstRunDelay_(ctx.clock, 50, [this] { runStatement(); }),
      runDelayA_(ctx.clock, 50, [this] { runDelayB_.start(); }),
      runDelayB_(ctx.clock, 200, [this] { runStatement(); }),
      boxDelay_(ctx.clock, 200, [this] { closingBox(); }) {
    for (int i = 0; i < 2; ++i) {
        tableDelay_[i].setHandler([this, i] {
            tableDelayTicking_ = i;
            tableStep();
            tableDelayTicking_ = -1;
        });
    }
}

QString TableReindexer::currentTable() const {
    return table_ >= 1 && table_ <= tables().size() ? tables().at(table_ - 1) : QString();
}

void TableReindexer::start() {
    startDelay_.start();
    window_.setShown(1);
    if (started_)
        return;
    started_ = true;
    if (db_.open() == DbCode::Ok)
        return;
    for (int code : db_.openErrors())
        ctx_.shared.mesO = fillText(kErrorText, {QString::number(code)});
    showErrorBox();
    finalClose_();
}

void TableReindexer::showErrorBox() {
    ctx_.boxes.show(QStringLiteral("Индесирование БД не выполнено.\r\nВозможно отсутствует файл БД."),
                    QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
}

void TableReindexer::startTableDelay() {
    if (tableDelay_[0].isPending() || tableDelay_[1].isPending())
        return;
    tableDelay_[tableDelayTicking_ == 0 ? 1 : 0].start();
}

void TableReindexer::reportError(int code) {
    failed_ = true;
    ctx_.shared.mesO = fillText(kErrorText, {QString::number(code)});
}

void TableReindexer::afterFailure(bool lockedOut) {
    // The renumbering is one action: after one step waited out another
    // program's lock, the steps that follow fail at once while it lasts.
    if (lockedOut)
        db_.setLockWaits(false);
}

void TableReindexer::tableStep() {
    if (tablePassEnded_)
        return;
    table_ = table_ >= tables().size() ? 0 : table_ + 1;
    if (table_ == 0) {
        tablePassEnded_ = true;
        updateDelay_.start();
        window_.setOperation(QStringLiteral("Правка индексов....."));
        window_.setPosition(80);
        return;
    }
    const QueryResult max = db_.query(fillText(QStringLiteral("SELECT MAX(ID) FROM %1"), {currentTable()}));
    window_.setOperation(fillText(QStringLiteral("Таблица %1 из 7"), {QString::number(table_)}));
    window_.setPosition(table_ * 10);
    if (max.error == Database::NotConnected)
        return;
    if (!max.ok() || max.rows.isEmpty() || max.rows.first().fields.isEmpty()) {
        if (max.error == DbCode::NoData || max.ok()) {
            ctx_.shared.mesO = QStringLiteral("Таблица пуста (индексирование)");
        } else {
            reportError(max.error);
            afterFailure(max.lockedOut);
        }
        startTableDelay();
        return;
    }
    maximum_ = max.rows.first().fields.first();
    identifierDelay_.start();
    ctx_.shared.mesO = fillText(QStringLiteral("Получен индекс %1 таблицы %2"), {maximum_, currentTable()});
}

void TableReindexer::readIdentifiers() {
    // After the table pass there is no table left to read.
    if (table_ == 0)
        return;
    const QString table = currentTable();
    const QueryResult ids = db_.query(fillText(QStringLiteral("SELECT ID FROM %1 ORDER BY ID"), {table}));
    if (ids.error == Database::NotConnected)
        return;
    if (ids.error == DbCode::NoData) {
        ctx_.shared.mesO = QStringLiteral("Таблица пуста (индексирование)");
        startTableDelay();
        return;
    }
    if (!ids.ok()) {
        reportError(ids.error);
        afterFailure(ids.lockedOut);
        startTableDelay();
        return;
    }
    // Renumbering in ascending order is only safe when every ID is a distinct
    // whole number of at least 1; any other table is left as it is.
    Plan plan;
    plan.table = table;
    plan.ids.reserve(size_t(ids.rows.size()));
    bool broken = false;
    int row = 0;
    int previous = 0;
    for (const DbRow& r : ids.rows) {
        const QString text = r.fields.value(0);
        const std::optional<int> id = integerValue(text);
        if (row >= kRowLimit || !id || *id < 1 || (row > 0 && *id == previous)) {
            broken = true;
            break;
        }
        ++row;
        previous = *id;
        plan.ids.push_back(*id);
        if (*id != row)
            plan.statements.push_back(fillText(QStringLiteral("UPDATE %1 SET ID=%2 WHERE ID=%3"),
                                               {table, QString::number(row), text}));
    }
    startTableDelay();
    if (broken) {
        failed_ = true;
        ctx_.shared.mesO = fillText(QStringLiteral("Таблица %1 не проиндексирована: недопустимые индексы"), {table});
        return;
    }
    if (plan.statements.empty())
        return;
    const int index = int(plans_.size());
    collectStack_.insert(collectStack_.end(), plan.statements.size(), index);
    plans_.push_back(std::move(plan));
}

void TableReindexer::moveStatement() {
    if (collectStack_.empty()) {
        firstRunDelay_.start();
        return;
    }
    runStack_.push_back(collectStack_.back());
    collectStack_.pop_back();
    moveDelayA_.start();
}

void TableReindexer::runStatement() {
    if (runStack_.empty()) {
        window_.setPosition(100);
        boxDelay_.start();
        return;
    }
    const int plan = runStack_.back();
    runStack_.pop_back();
    // A table's first statement writes the whole table; its later steps
    // keep the pace and count what was written.
    if (plans_[size_t(plan)].outcome == Plan::Pending)
        renumber(plan);
    if (plans_[size_t(plan)].outcome == Plan::Done) {
        ++executed_;
        ctx_.shared.mesO = fillText(QStringLiteral("%1 шт индексов исправлено"), {QString::number(executed_)});
    }
    runDelayA_.start();
}

void TableReindexer::renumber(int index) {
    Plan& plan = plans_[size_t(index)];
    // Another instance may have added, removed or renumbered rows since the
    // table pass: the statements are sound only for the IDs read then.
    const WriteResult result = runWriteTransaction(db_, [&](WriteSteps& steps) {
        const QueryResult now =
            steps.query(fillText(QStringLiteral("SELECT ID FROM %1 ORDER BY ID"), {plan.table}));
        if (steps.failed())
            return 0;
        if (now.rows.size() != qsizetype(plan.ids.size()))
            return kIdentifiersChanged;
        for (qsizetype i = 0; i < now.rows.size(); ++i)
            if (integerValue(now.rows.at(i).fields.value(0)) != plan.ids[size_t(i)])
                return kIdentifiersChanged;
        for (const QString& sql : plan.statements)
            steps.execute(sql);
        return 0;
    });
    plan.outcome = result.committed() ? Plan::Done : Plan::Failed;
    if (result.notConnected())
        return;
    if (result.error != DbCode::Ok) {
        reportError(result.error);
        afterFailure(result.lockedOut);
    } else if (result.refusal == kIdentifiersChanged) {
        failed_ = true;
        ctx_.shared.mesO =
            fillText(QStringLiteral("Таблица %1 не проиндексирована: индексы изменились"), {plan.table});
    }
}

void TableReindexer::closingBox() {
    db_.setLockWaits(true);
    if (failed_)
        showErrorBox();
    else
        ctx_.boxes.show(QStringLiteral("Таблицы успешно проиндексированы!"), QStringLiteral("Завершено"), BoxButtons::Ok,
                        BoxIcon::Information);
    finalClose_();
}

void TableReindexer::stop() {
    startDelay_.stop();
    identifierDelay_.stop();
    tableDelay_[0].stop();
    tableDelay_[1].stop();
    updateDelay_.stop();
    moveDelayA_.stop();
    moveDelayB_.stop();
    firstRunDelay_.stop();
    runDelayA_.stop();
    runDelayB_.stop();
    boxDelay_.stop();
}

}  // namespace velmora

#include "app/TableReindexer.h"

#include "app/IndexProgressWindow.h"
#include "app/StartupCheck.h"
#include "database/StatementMask.h"
#include "database/WriteTransaction.h"
#include "model/AppContext.h"
#include "platform/FileTools.h"
#include "platform/MessageBoxes.h"

#include <QDir>

#include <algorithm>
#include <optional>

namespace velmora {

namespace {
constexpr int kRowLimit = 1400000000;
// The body's refusals: the table's IDs changed since the table pass read
// them; a statement did not change exactly its one row.
constexpr int kIdentifiersChanged = 1;
constexpr int kNotAddressed = 2;
const QString kErrorText = QStringLiteral("Ошибка %1 (индексирование)");
const QString kUnsafeText = QStringLiteral("Таблица %1 не проиндексирована: недопустимые индексы");

struct StoredId {
    qint64 value;
    QString text;  // as the database delivered it
};

// A whole number written in decimal digits, as an ID is stored.
std::optional<qint64> idValue(const QString& text) {
    const qsizetype from = text.startsWith('-') ? 1 : 0;
    if (text.size() <= from || text.size() - from > 18) return std::nullopt;
    for (qsizetype i = from; i < text.size(); ++i)
        if (text.at(i) < '0' || text.at(i) > '9') return std::nullopt;
    return text.toLongLong();
}

// The IDs of `rows` in ascending order of their numbers, whatever order the
// file's declared type sorted them in ("10" before "9" as text); nothing
// when one is not a whole number.
std::optional<std::vector<StoredId>> numericIds(const QList<DbRow>& rows) {
    std::vector<StoredId> ids;
    ids.reserve(size_t(rows.size()));
    for (const DbRow& r : rows) {
        const QString text = r.fields.value(0);
        const std::optional<qint64> value = idValue(text);
        if (!value) return std::nullopt;
        ids.push_back({*value, text});
    }
    std::stable_sort(ids.begin(), ids.end(), [](const StoredId& a, const StoredId& b) { return a.value < b.value; });
    return ids;
}
}  // namespace

const QStringList& TableReindexer::tables() {
    static const QStringList list{QStringLiteral("Resistors"), QStringLiteral("Capacitors"), QStringLiteral("Diodes"),
                                  QStringLiteral("Transistors"), QStringLiteral("Chips"), QStringLiteral("Others"),
                                  QStringLiteral("GS")};
    return list;
}

TableReindexer::TableReindexer(AppContext& ctx, IndexProgressWindow& window, std::function<void()> finalClose,
                               std::function<void()> showStatusNow)
    : ctx_(ctx),
      window_(window),
      finalClose_(std::move(finalClose)),
      showStatusNow_(std::move(showStatusNow)),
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
    window_.setShown(1);
    // One pass: starting again would pass over the tables not read yet.
    if (started_)
        return;
    started_ = true;
    // No step is due before the connection is there: none runs behind the box.
    if (db_.open() == DbCode::Ok) {
        startDelay_.start();
        return;
    }
    // The file Driver_SQL names, or with none (the start-up check found no
    // file it could use) the one the settings name: at a path too long to
    // open, that is the cause, not a missing file.
    const QString& driverSql = ctx_.shared.driverSql;
    IniFile::Value basePath;
    const QString path =
        driverSql.isEmpty() ? StartupCheck::databasePathIn(ctx_.programFolder, &basePath) : databasePathOf(driverSql);
    // Settings that cannot be read name no file: that is the cause.
    if (basePath.unreadable()) {
        const QString settings = FileTools::join(ctx_.programFolder, QStringLiteral("Settings.ini"));
        showErrorBox(fillText(kUnreadableText, {QDir::toNativeSeparators(settings), basePath.reason}));
        finalClose_();
        return;
    }
    if (databasePathTooLong(path)) {
        reportFailure(kTooLongStatus);
        showErrorBox(fillText(kTooLongText, {QDir::toNativeSeparators(databaseFullPath(path))}));
        finalClose_();
        return;
    }
    for (int code : db_.openErrors())
        reportFailure(fillText(kErrorText, {QString::number(code)}));
    showErrorBox();
    finalClose_();
}

void TableReindexer::showErrorBox(const QString& text) {
    // The status tells what went wrong: it is on screen before the box. With
    // no failure of its own to tell (the settings could not be read), it
    // keeps what it said.
    if (failed_) ctx_.shared.mesO = failure_;
    showStatusNow_();
    ctx_.boxes.show(text.isEmpty() ? QStringLiteral("Индесирование БД не выполнено.\r\nВозможно отсутствует файл БД.")
                                   : text,
                    QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
}

void TableReindexer::startTableDelay() {
    if (tableDelay_[0].isPending() || tableDelay_[1].isPending())
        return;
    tableDelay_[tableDelayTicking_ == 0 ? 1 : 0].start();
}

void TableReindexer::reportError(int code) { reportFailure(fillText(kErrorText, {QString::number(code)})); }

void TableReindexer::reportFailure(const QString& text) {
    failed_ = true;
    failure_ = text;
    ctx_.shared.mesO = text;
}

void TableReindexer::lostConnection() {
    // The file went away and its connection with it: the pass goes on to its
    // error box and the close, whatever step first found it gone.
    if (!failed_)
        reportError(DbCode::ConnectFailed);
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
    if (max.error == Database::NotConnected) {
        lostConnection();
        startTableDelay();
        return;
    }
    if (!max.ok() || max.rows.isEmpty() || max.rows.first().fields.isEmpty()) {
        if (max.error == DbCode::NoData || max.ok()) {
            ctx_.shared.mesO.setProgress(QStringLiteral("Таблица пуста (индексирование)"));
        } else {
            reportError(max.error);
            afterFailure(max.lockedOut);
        }
        startTableDelay();
        return;
    }
    maximum_ = max.rows.first().fields.first();
    identifierDelay_.start();
    ctx_.shared.mesO.setProgress(fillText(QStringLiteral("Получен индекс %1 таблицы %2"), {maximum_, currentTable()}));
}

void TableReindexer::readIdentifiers() {
    // After the table pass there is no table left to read.
    if (table_ == 0)
        return;
    const QString table = currentTable();
    const QueryResult ids = db_.query(fillText(QStringLiteral("SELECT ID FROM %1 ORDER BY ID"), {table}));
    if (ids.error == Database::NotConnected) {
        lostConnection();
        startTableDelay();
        return;
    }
    if (ids.error == DbCode::NoData) {
        ctx_.shared.mesO.setProgress(QStringLiteral("Таблица пуста (индексирование)"));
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
    const std::optional<std::vector<StoredId>> sorted = numericIds(ids.rows);
    bool broken = !sorted || qint64(sorted->size()) > kRowLimit;
    for (size_t i = 0; !broken && i < sorted->size(); ++i) {
        const StoredId& id = (*sorted)[i];
        const qint64 row = qint64(i) + 1;
        if (id.value < 1 || (i > 0 && id.value == (*sorted)[i - 1].value)) {
            broken = true;
            break;
        }
        plan.ids.push_back(id.value);
        if (id.value != row)
            plan.statements.push_back(fillText(QStringLiteral("UPDATE %1 SET ID=%2 WHERE ID=%3"),
                                               {table, QString::number(row), id.text}));
    }
    startTableDelay();
    if (broken) {
        reportFailure(fillText(kUnsafeText, {table}));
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
        const QString count = fillText(QStringLiteral("%1 шт индексов исправлено"), {QString::number(executed_)});
        // The count is a run of its own: its first is told as the renumbering
        // begins, not lost among the tables read before.
        if (executed_ == 1)
            ctx_.shared.mesO.beginProgress(count);
        else
            ctx_.shared.mesO.setProgress(count);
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
        const std::optional<std::vector<StoredId>> ids = numericIds(now.rows);
        if (!ids || ids->size() != plan.ids.size())
            return kIdentifiersChanged;
        for (size_t i = 0; i < ids->size(); ++i)
            if ((*ids)[i].value != plan.ids[i])
                return kIdentifiersChanged;
        // Each statement must change its one row: an ID stored in a form the
        // statement does not match ("09" as text) would be passed over.
        for (const QString& sql : plan.statements) {
            const ExecResult r = steps.executeAddressed(sql);
            if (steps.failed())
                return 0;
            if (r.affected != 1)
                return kNotAddressed;
        }
        return 0;
    });
    plan.outcome = result.committed() ? Plan::Done : Plan::Failed;
    if (result.notConnected())
        lostConnection();
    else if (result.error != DbCode::Ok) {
        reportError(result.error);
        afterFailure(result.lockedOut);
    } else if (result.refusal == kIdentifiersChanged) {
        reportFailure(fillText(QStringLiteral("Таблица %1 не проиндексирована: индексы изменились"), {plan.table}));
    } else if (result.refusal == kNotAddressed) {
        reportFailure(fillText(kUnsafeText, {plan.table}));
    }
}

void TableReindexer::closingBox() {
    db_.setLockWaits(true);
    // The last count is told before the box that says how the pass ended; a
    // count told behind it would cut it.
    ctx_.shared.mesO.endProgress();
    if (failed_) {
        showErrorBox();
    } else {
        showStatusNow_();
        ctx_.boxes.show(QStringLiteral("Таблицы успешно проиндексированы!"), QStringLiteral("Завершено"), BoxButtons::Ok,
                        BoxIcon::Information);
    }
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

#include "database/WriteTransaction.h"

#include <optional>

namespace velmora {

ExecResult WriteSteps::execute(const QString& sql) {
    if (failed()) return failedBefore<ExecResult>();
    ExecResult r = db_.execute(sql);
    if (!r.ok()) fail(r.error, r.lockedOut);
    else affected_ += r.affected;
    return r;
}

ExecResult WriteSteps::executeAddressed(const QString& sql, long long meant) {
    Q_ASSERT(meant >= 1);
    ExecResult r = execute(sql);
    if (r.ok() && r.affected > meant) {
        fail(DbCode::ExecuteFailed, false);
        r.error = DbCode::ExecuteFailed;
    }
    return r;
}

// The one place that begins, commits and rolls back a change.
class WriteTransactionRun {
public:
    static WriteResult run(Database& db, std::optional<std::uint64_t> scheduledOn,
                           const std::function<int(WriteSteps&)>& body) {
        WriteResult result;
        if (db.generation() == 0) {
            result.error = Database::NotConnected;
            return result;
        }
        // Nothing goes into a file that is no longer the one at the path
        // (moved aside, replaced, an import of this program's), nor through
        // a connection made after the step was scheduled: its rows were
        // listed from another. The connection is made again for what
        // follows (a refresh lists the file at the path).
        if (!db.current()) {
            db.reconnect();
            result.error = DbCode::ConnectFailed;
            return result;
        }
        if (scheduledOn && *scheduledOn != db.generation()) {
            result.error = DbCode::ConnectFailed;
            return result;
        }
        // A read left open on this connection would make BEGIN fail.
        db.endRead();
        db.startLockBudget();
        db.markWrite(true);
        WriteSteps steps(db);
        steps.execute(QStringLiteral("BEGIN IMMEDIATE"));
        const bool begun = !steps.failed();
        const std::uint64_t connection = db.generation();
        if (begun) result.refusal = body(steps);
        // A connection made again meanwhile (a read's end the driver
        // refused) took the transaction with it: nothing is to commit.
        const bool open = begun && db.generation() == connection;
        if (begun && !open) steps.fail(DbCode::ExecuteFailed, false);
        if (open && !steps.failed() && result.refusal == 0) {
            // The COMMIT changes no row of its own.
            const long long changed = steps.affected_;
            steps.execute(QStringLiteral("COMMIT"));
            steps.affected_ = changed;
        }
        // A failed COMMIT leaves the transaction open, and with it the lock;
        // a failed ROLLBACK too, and the connection is then made again.
        if (open && (steps.failed() || result.refusal != 0)) db.endTransaction(QStringLiteral("ROLLBACK"));
        db.markWrite(false);
        db.endLockBudget();
        result.error = steps.error();
        result.lockedOut = steps.lockedOut();
        result.affected = steps.failed() || result.refusal != 0 ? 0 : steps.affected();
        if (steps.failed()) result.refusal = 0;
        return result;
    }
};

WriteResult runWriteTransaction(Database& db, const std::function<int(WriteSteps&)>& body) {
    return WriteTransactionRun::run(db, std::nullopt, body);
}

WriteResult runWriteTransaction(Database& db, std::uint64_t generation, const std::function<int(WriteSteps&)>& body) {
    return WriteTransactionRun::run(db, generation, body);
}

}  // namespace velmora

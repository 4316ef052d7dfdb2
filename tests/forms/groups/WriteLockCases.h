#pragma once

#include "database/Database.h"
#include "support/FileLocker.h"
#include "support/LockWaits.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace velmora::test {

// Another program's lock, taken right before one statement of a write.
struct WriteLockCase {
    Hold hold;
    QString before;  // pattern of the statement it is taken before
    // Whether the other program can take it there: a write lock or a reserved
    // lock only before our BEGIN IMMEDIATE, a reader's anywhere.
    bool taken() const { return hold == Hold::Read || before.startsWith(QStringLiteral("^BEGIN")); }
};

inline void PrintTo(const WriteLockCase& c, std::ostream* os) {
    *os << (c.hold == Hold::Read ? "Read" : c.hold == Hold::Reserved ? "Reserved" : "Exclusive") << " before "
        << c.before.toStdString();
}

// Every hold before every statement of a write: its BEGIN, its checks and
// statements (patterns, in their order) and its COMMIT.
inline std::vector<WriteLockCase> writeLockCases(const QStringList& checksAndStatements) {
    QStringList before{QStringLiteral("^BEGIN IMMEDIATE")};
    before << checksAndStatements << QStringLiteral("^COMMIT");
    std::vector<WriteLockCase> cases;
    for (const Hold hold : {Hold::Read, Hold::Reserved, Hold::Exclusive})
        for (const QString& b : before) cases.push_back({hold, b});
    return cases;
}

// Takes the case's lock right before the first statement, from now on, that
// matches its pattern, and keeps it until release().
class LockBeforeStatement {
public:
    LockBeforeStatement(const QString& dbPath, const WriteLockCase& c) {
        const QRegularExpression pattern(c.before);
        Database::setStatementHook([this, dbPath, pattern, hold = c.hold](const QString& sql) {
            if (!tried_ && pattern.match(sql).hasMatch()) {
                tried_ = true;
                locker_ = std::make_unique<FileLocker>(dbPath, hold);
            }
        });
    }
    ~LockBeforeStatement() { Database::setStatementHook(nullptr); }
    LockBeforeStatement(const LockBeforeStatement&) = delete;
    LockBeforeStatement& operator=(const LockBeforeStatement&) = delete;

    bool tried() const { return tried_; }
    bool locked() const { return locker_ && locker_->locked(); }
    void release() {
        Database::setStatementHook(nullptr);
        locker_.reset();
    }

private:
    bool tried_ = false;
    std::unique_ptr<FileLocker> locker_;
};

// Runs `write` (the step that writes) under the case's lock and checks what
// every such write must leave: the lock met once at most, the file free at
// once afterwards. Returns whether the other program held its lock.
inline bool runUnderLock(const QString& dbPath, const WriteLockCase& c, const std::function<void()>& write) {
    LockBeforeStatement lock(dbPath, c);
    const LockWaitsSince waited;
    write();
    EXPECT_TRUE(lock.tried()) << "no statement matched " << c.before.toStdString();
    EXPECT_EQ(lock.locked(), c.taken());
    // One wait for the whole write, never one per statement.
    EXPECT_LE(waited.count(), 1) << "statements of the write that waited for the lock";
    const bool held = lock.locked();
    lock.release();
    // Nothing of the write is left open on the file: another program gets
    // its write lock at once (the shell does not wait).
    FileLocker after(dbPath, Hold::Exclusive);
    EXPECT_TRUE(after.locked()) << "the file is still locked after the write";
    return held;
}

}  // namespace velmora::test

#pragma once

#include "database/Database.h"
#include "support/FileLocker.h"

#include <QStringList>

#include <memory>

namespace velmora::test {

// Another program takes a lock on the database file (a write lock unless
// told otherwise) right before the first statement that begins with `prefix`; every statement after that one
// is recorded. The hook is gone with the object (or at unhook()).
class LockOnStatement {
public:
    LockOnStatement(const QString& dbPath, const QString& prefix, Hold hold = Hold::Exclusive) {
        Database::setStatementHook([this, dbPath, prefix, hold](const QString& sql) {
            if (locker_)
                after_ << sql;
            else if (sql.startsWith(prefix))
                locker_ = std::make_unique<FileLocker>(dbPath, hold);
        });
    }
    ~LockOnStatement() { unhook(); }
    LockOnStatement(const LockOnStatement&) = delete;
    LockOnStatement& operator=(const LockOnStatement&) = delete;

    void unhook() { Database::setStatementHook(nullptr); }
    bool locked() const { return locker_ && locker_->locked(); }
    void release() { locker_.reset(); }
    // The statements run after the one that met the lock.
    const QStringList& after() const { return after_; }

private:
    std::unique_ptr<FileLocker> locker_;
    QStringList after_;
};

}  // namespace velmora::test

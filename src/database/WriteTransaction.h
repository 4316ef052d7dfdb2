#pragma once

#include "database/Database.h"
#include "database/ReadSteps.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace velmora {

// The checks and statements of one write transaction. As with the checks,
// after the first step that fails every further step does nothing and
// reports that failure, so a body may run its steps one after the other and
// look once at the end.
class WriteSteps : public ReadSteps {
public:
    using ReadSteps::ReadSteps;

    // A statement; its affected rows are added up.
    ExecResult execute(const QString& sql);
    // A statement addressed by ID and key to the rows it is meant for (one,
    // for a page command or a save). Should it still reach more (a file made
    // by another tool holding the same row twice, ID and key alike), that
    // fails the transaction with ExecuteFailed, so it is all rolled back.
    // Fewer is the body's to judge (the row is gone).
    ExecResult executeAddressed(const QString& sql, long long meant = 1);

    long long affected() const { return affected_; }

private:
    friend class WriteTransactionRun;

    long long affected_ = 0;
};

// What one write transaction came to.
struct WriteResult {
    // Ok once committed or refused by the body; else the failing step's
    // code (the COMMIT's included), or Database::NotConnected.
    int error = DbCode::Ok;
    // The body's own reason for writing nothing (it returned non-zero).
    int refusal = 0;
    long long affected = 0;  // rows the statements changed, in all
    bool lockedOut = false;  // failed on another program's lock

    bool committed() const { return error == DbCode::Ok && refusal == 0; }
    bool notConnected() const { return error == Database::NotConnected; }
};

// Runs `body` as one checked write transaction on `db` (connected by the
// caller; a connection whose file is no longer the one at its path is made
// again and the change fails with ConnectFailed, nothing written):
// BEGIN IMMEDIATE, then the body's checks and statements through
// the steps, then COMMIT, whose result is checked. The body returns 0 to
// commit, or a reason of its own (row gone, name taken) to write nothing. A
// failed step, a refusal or a failed COMMIT rolls all of it back, so the
// file holds either the whole change or none of it, and is free again
// afterwards. All its statements together wait for another program's lock
// at most one connection Timeout. Never holds the transaction across a
// box: the body only talks to the database.
WriteResult runWriteTransaction(Database& db, const std::function<int(WriteSteps&)>& body);
// The same for a step scheduled on the connection `generation` names
// (Database::generation() when the step was scheduled): once the connection
// has been made again since, nothing is written and it fails with
// ConnectFailed, as any change does that finds the file at the path no
// longer the one its connection opened.
WriteResult runWriteTransaction(Database& db, std::uint64_t generation, const std::function<int(WriteSteps&)>& body);

}  // namespace velmora

#pragma once

#include "database/Database.h"

#include <QString>

namespace velmora {

// The checks that decide a change: a name taken, the row still as the user
// saw it. Reads only. A change runs them once before its boxes and delays,
// outside any transaction, through ReadSteps of their own, and again inside
// its write transaction through that transaction's WriteSteps. After the
// first check that fails, every further one does nothing and reports that
// failure, so a caller may run them one after the other and look once at the
// end.
class ReadSteps {
public:
    explicit ReadSteps(Database& db) : db_(db) {}

    // A check. No row (NoData) is an answer, not a failure.
    QueryResult query(const QString& sql);
    // The same for a check that addresses a row or a few (by an ID, say):
    // they are read one at a time (Database::queryAddressed).
    QueryResult queryAddressed(const QString& sql);
    // The rows of "SELECT <columns> FROM <table> WHERE <condition> AND
    // <column> LIKE <text as literal> ESCAPE '\'": those whose `column`
    // equals `text` ignoring letter case, in Cyrillic as in Latin. Without
    // the LIKE module on the connection the rows of `condition` are read
    // and compared folded here, so the answer is the same. `condition` may
    // be empty. The rows found (a name or marking taken: a few at most) are
    // read one at a time.
    QueryResult queryIgnoringCase(const QString& columns, const QString& table, const QString& condition,
                                  const QString& column, const QString& text);

    bool failed() const { return error_ != DbCode::Ok; }
    int error() const { return error_; }
    bool lockedOut() const { return lockedOut_; }

    Database& database() { return db_; }

protected:
    void fail(int error, bool lockedOut);
    // What a step reports once an earlier one has failed.
    template <typename Result>
    Result failedBefore() const {
        Result r;
        r.error = error_;
        r.lockedOut = lockedOut_;
        return r;
    }

    Database& db_;

private:
    QueryResult read(const QString& sql, bool addressed);

    int error_ = DbCode::Ok;
    bool lockedOut_ = false;
};

// Whether `a` and `b` are equal ignoring letter case, folded as the LIKE
// module folds (one code point at a time).
bool equalIgnoringCase(const QString& a, const QString& b);
// "<column> LIKE <text as literal> ESCAPE '\'": true where `column` equals
// `text` ignoring letter case, on a connection with the LIKE module.
QString likeCondition(const QString& column, const QString& text);

}  // namespace velmora

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

// Error codes of the database component.
namespace DbCode {
constexpr int Ok = 0;
constexpr int NoEnvironment = 1000;
constexpr int NoOdbcVersion = 1001;
constexpr int NoConnection = 1002;
constexpr int ConnectFailed = 1003;
constexpr int NoStatement = 1004;
constexpr int ExecuteFailed = 1005;
constexpr int FieldFailed = 1006;
constexpr int NoData = 1018;
}  // namespace DbCode

// Mask of the connection string; %1 is the full path of the database file.
inline constexpr const char* kConnectionMask = "Driver=SQLite3;Database=%1;NoCreat=1;Timeout=2000;";

struct DbRow {
    QStringList fields;   // exactly one per column: text, "<NULL>", "<Binary>" or "Error"
    QList<bool> hasData;  // per field: neither NULL nor an empty text
};

struct QueryResult {
    int error = DbCode::Ok;  // Ok, NoData (no row), or a failure code
    QList<DbRow> rows;
    int fieldErrors = 0;     // fields that could not be read (each delivered as "Error")
    bool lockedOut = false;  // failed because another program held a lock on the file
    // What the driver said about a failure: its SQLSTATE and message.
    QString sqlState;
    QString message;
    bool ok() const { return error == DbCode::Ok; }
    // The fields of row `r` (convenience for tests and simple readers).
    const QStringList& fields(int r) const { return rows.at(r).fields; }
};

struct ExecResult {
    int error = DbCode::Ok;
    long long affected = 0;  // rows changed; an UPDATE that matched nothing is 0
    bool lockedOut = false;  // failed because another program held a lock on the file
    // What the driver said about a failure: its SQLSTATE and message.
    QString sqlState;
    QString message;
    bool ok() const { return error == DbCode::Ok; }
};

// One row of a read in progress, as the driver hands it over. Each field is
// its stored bytes (for a field without text, the bytes of the component's
// word for it, "<NULL>", "<Binary>" or "Error"); field() decodes them all the
// first time it is asked, into one buffer that the next row reuses. A reader
// that copes with the bytes itself (compares them, decodes them straight to
// where they go) spares the decoding. Valid only inside the call it is handed
// to.
class DbRowView {
public:
    int size() const { return int(hasData_.size()); }
    // Text, "<NULL>", "<Binary>" or "Error", as DbRow::fields holds it.
    QStringView field(int column) const {
        Q_ASSERT(column >= 0 && column < size());
        if (!decoded_) decode();
        const qsizetype from = column == 0 ? 0 : ends_[size_t(column - 1)];
        return QStringView(text_).mid(from, ends_[size_t(column)] - from);
    }
    // The bytes field() decodes: equal bytes give an equal field.
    QByteArrayView stored(int column) const {
        Q_ASSERT(column >= 0 && column < size());
        return stored_[size_t(column)];
    }
    // Neither NULL nor an empty text.
    bool hasData(int column) const {
        Q_ASSERT(column >= 0 && column < size());
        return hasData_[size_t(column)] != 0;
    }

private:
    friend class RowStream;
    void decode() const;

    std::vector<QByteArrayView> stored_;
    std::vector<char> hasData_;
    mutable QString text_;
    mutable std::vector<qsizetype> ends_;
    mutable bool decoded_ = false;
};

// Called with each row of a streamed read (Database::queryRows).
using RowHandler = std::function<void(const DbRowView& row)>;

class Database;

// A statement prepared once and run with one text parameter ("?") per call.
// It lives no longer than the connection it was prepared on: after a
// reconnect or close it reports NotConnected.
class PreparedQuery {
public:
    PreparedQuery() = default;
    ~PreparedQuery();
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;

    // Ok, or the code of the failed preparation.
    int error() const { return error_; }
    bool ok() const { return error_ == 0 && handle_ != nullptr; }
    // The rows by the component's rules, as Database::query gives them.
    QueryResult run(const QString& parameter);

private:
    friend class Database;
    // Lets go of the statement; runs report `error` from then on.
    void forget(int error);
    Database* db_ = nullptr;
    void* handle_ = nullptr;
    int error_ = -1;
    QString sql_;
};

// The database component: one ODBC connection, opened on request with the
// connection string that the shared value Driver_SQL holds at that moment.
// Calls are synchronous; failures are codes, never a box.
class Database {
public:
    // `driverSql` is the shared Driver_SQL value, read at every open(); it must
    // outlive the component, so a temporary is refused at compile time.
    explicit Database(const QString& driverSql);
    explicit Database(QString&&) = delete;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Connects unless already connected with the current Driver_SQL (a changed
    // value makes it reconnect) to the file that is at its path now: a file
    // replaced or moved aside since the connection was made is let go, and
    // the file at the path connected to, or reported missing. Returns Ok or
    // ConnectFailed; openErrors() then holds the failing step's code
    // followed by 1003 (so 1003, 1003 when the driver connection itself
    // failed, a missing file among others).
    int open();
    // Connected, and not made stale since by reconnectAll() or a changed
    // Driver_SQL.
    bool isConnected() const;
    // Which connection this is: another number after every connect, 0 while
    // not connected. A step scheduled on one connection checks at its run
    // that it still has the same one (see runWriteTransaction).
    std::uint64_t generation() const;
    // Makes every component connect afresh at its next open(), even to an
    // unchanged Driver_SQL (a file imported onto the same path).
    static void reconnectAll();
    // The same, and every component outside a write transaction lets its file
    // go now (a file about to be put aside): nothing of the program holds it
    // open until a component's next statement or open() connects again, as
    // for a stale connection; a step scheduled on a connection let go finds
    // it replaced, as after a reconnect.
    static void disconnectAll();
    const QList<int>& openErrors() const { return openErrors_; }
    void close();

    // Both do nothing and report NotConnected while not connected. Outside
    // a transaction, a connection gone stale (reconnectAll(), a changed
    // Driver_SQL) or whose file is no longer the one at its path is made
    // afresh first, as open() does; when that fails the statement reports
    // ConnectFailed.
    QueryResult query(const QString& sql);
    ExecResult execute(const QString& sql);
    // The rows of `sql` handed to `handler` one by one as the driver delivers
    // them, none kept: the result's rows stay empty, its error and fieldErrors
    // are those query() would give. With the connection option StepAPI=1 the
    // driver does not gather the whole result first either. With a `limit`,
    // only that many rows are read.
    QueryResult queryRows(const QString& sql, const RowHandler& handler, long long limit = -1);
    // The first row of `sql` alone, as query() would give it; the rest of
    // the result is never read (whether anything matches, say).
    QueryResult queryFirstRow(const QString& sql);
    // Every row of `sql`, as query() gives them, read one at a time: for a
    // statement that addresses a row or a few (by an ID, say), which would
    // not fill a block of rows but pay for binding one.
    QueryResult queryAddressed(const QString& sql);

    // Whether column ID of `table` is the table's integer key, SQLite's
    // rowid: an integer in every row, each row's own, and found through the
    // key's index. Anything else (ID as text, a real, untyped, without a key,
    // a key of another type) is not, nor is a table that cannot be read.
    // Asked of the file once per table and schema version: another program
    // may declare the table anew while the connection lasts. The version is
    // read at each call, once per transaction inside one, so an answer asked
    // inside a transaction holds until it ends.
    bool idIsIntegerKey(const QString& table);

    // Prepares `sql` (one "?" for the text parameter) on the open connection.
    // The result must not outlive this component.
    std::unique_ptr<PreparedQuery> prepare(const QString& sql);

    // A read transaction: the reads between begin and end see one state of
    // the file, and a lock taken by another program meanwhile cannot stall
    // them row by row. begin returns Ok or a code; end is harmless without
    // begin. An end that the driver refuses would leave the connection
    // inside the transaction, the file locked for every writer: the
    // connection is closed and made again then.
    int beginRead();
    void endRead();

    // Lock waits. A statement that meets another program's lock waits for it
    // up to the connection's Timeout, then fails with lockedOut set. One user
    // action waits at most that once: when a step has failed on a lock, its
    // owner turns the waits off for the steps of the same action that follow
    // (a refresh, a second statement), which then fail at once while the lock
    // lasts, and turns them on again when the action is over. On by default;
    // kept across reconnects.
    void setLockWaits(bool on);
    bool lockWaits() const;
    // One wait for a run of statements (a write transaction): from
    // startLockBudget() until endLockBudget() the statements wait for
    // another program's locks at most one Timeout in all, counted from the
    // start, instead of one Timeout each.
    void startLockBudget();
    void endLockBudget();

    // How the last statement went with another program's lock: how often it
    // was tried (once: it met no lock, or was not to wait), the wait it was
    // allowed (the Timeout, what a running budget had left, or 0 with lock
    // waits off) and what it waited. Counts for tests, not timings.
    struct LockWait {
        int tries = 0;
        int allowedMs = 0;
        int waitedMs = 0;
    };
    const LockWait& lastLockWait() const;
    // Statements of every component so far that met another program's lock
    // and waited for it (were tried again).
    static long long lockWaitCount();

    // Whether this connection's LIKE ignores letter case beyond ASCII (the
    // LIKE module is loaded). Asked of the file once per connection; false
    // while not connected.
    bool likeFoldsCase();

    // Test seam: called with the statement's text right before every
    // statement or prepared run of every component (the savepoint that
    // holds a read's lock and its release included). A hook that throws
    // breaks the statement: it is not run, and fails with SQLSTATE "HY000"
    // and the exception's text, as a statement the driver refused. Pass
    // nullptr to clear.
    using StatementHook = std::function<void(const QString& sql)>;
    static void setStatementHook(StatementHook hook);
    // Test seam: called each time a statement that met another program's
    // lock is about to be tried again, with its tries so far, so a test can
    // let the lock go at a counted try instead of after a time. Pass nullptr
    // to clear.
    using LockRetryHook = std::function<void(int tries)>;
    static void setLockRetryHook(LockRetryHook hook);
    // Test seam: the clock, in milliseconds, on which a statement's wait for
    // another program's lock (and a running budget) is measured; a steady
    // clock by default. A test gives one that moves by counted steps, so how
    // often a statement is tried within its Timeout does not depend on how
    // busy the machine is. Pass nullptr for the default.
    using LockWaitClock = std::function<qint64()>;
    static void setLockWaitClock(LockWaitClock clock);

    // Reported by query/execute when called while not connected: the caller
    // reports nothing then.
    static constexpr int NotConnected = -1;

private:
    friend class PreparedQuery;
    friend class WriteTransactionRun;
    // The rows of queryRows (`limit` as there), kept; `inBlocks`: a whole
    // SELECT may be read in blocks of rows.
    QueryResult queryKept(const QString& sql, long long limit, bool inBlocks = true);
    QueryResult streamRows(const QString& sql, const RowHandler& handler, long long limit, bool inBlocks);
    // Whether the connection is still the one open() would keep: not stale,
    // its file still the one at its path.
    bool current() const;
    // Before a statement outside a transaction: Ok when connected to the
    // file at the path (made afresh if need be), ConnectFailed when that
    // failed, NotConnected when there is no connection to renew.
    int renewed();
    // Closes the connection and connects again with the current Driver_SQL;
    // it stays closed (for the next open()) when that fails.
    void reconnect();
    // Ends a transaction or savepoint with `sql` (ROLLBACK, RELEASE). One the
    // driver refuses leaves the connection inside it, holding the file's lock
    // for everyone: the connection is then made again. The result says how
    // the statement went; with `hookHears`, the statement hook is told of it.
    ExecResult endTransaction(const QString& sql, bool hookHears = true);
    // Lets go of the savepoint that held a read's lock; a release that
    // fails fails the read (`hookHears`: told to the statement hook).
    void releaseReadLock(QueryResult& result, bool hookHears);
    // Whether a write transaction is running on the connection: it is not
    // made afresh under it.
    void markWrite(bool inside);

    struct Impl;
    std::unique_ptr<Impl> d;
    const QString* driverSql_;
    QList<int> openErrors_;
};

// The longest full path (absolute, links followed) of a database file that
// SQLite opens, in bytes of UTF-8: its path buffer less the room it keeps
// for the "-journal" beside the file.
inline constexpr int kMaxDatabasePathBytes = 504;
// The driver keeps this many bytes of the Database option and drops the
// rest, so that a longer one would name another file.
inline constexpr int kMaxDatabaseNameBytes = 511;

// Full connection string for the database file at `path`, named as
// databaseNameFor() names it: NoCreat and the options after the name are
// never cut off, and Cyrillic letters, blanks and ";" reach the driver intact.
QString connectionStringFor(const QString& path);
// How a connection string names the file at `path`: its own UTF-8 bytes
// where it is absolute and holds no ";", which would end the option, and no
// byte that is not UTF-8 (pathFromBytes); its file URI otherwise. A path whose name would be longer than the driver
// keeps is named by its full path (databaseFullPath) instead.
QString databaseNameFor(const QString& path);
// The file URI of `path` as the driver takes it ("file:/..."), also for
// connection strings of one's own (options may follow after "?"). Only "%",
// "?", "#", ";" and the bytes that are not UTF-8 are escaped; every other
// byte goes as it is.
QString databaseUri(const QString& path);
// The file a connection string names: its Database option, a file URI
// (options after "?" left out, its bytes kept as pathFromBytes keeps them)
// or a plain path.
QString databasePathOf(const QString& connection);
// The full path SQLite makes of `path`: absolute, every link followed where
// it stands, then the ".." after it (resolvedPath); past a missing folder the
// names stay as written.
QString databaseFullPath(const QString& path);
// Whether the file at `path` cannot be opened for the length of its path
// alone: its full path is longer than SQLite takes, or its name in a
// connection string longer than the driver keeps. The full path is what is
// too long, and what a text that says so names.
bool databasePathTooLong(const QString& path);

// Text to and from the bytes stored in the file: valid UTF-8 only, so every
// reader of the file sees the same text. Every valid text keeps its exact
// bytes; a NUL and a lone surrogate, which UTF-8 cannot hold, are written as
// U+FFFD (as the edit boxes take them, see TypedTextRule). Bytes that are not
// UTF-8 (older files held C0 80 and ED A0 80 for those) read as U+FFFD.
QByteArray storedBytes(const QString& text);
QString textFromStored(const QByteArray& bytes);
// Stored bytes that are well-formed UTF-8 written to `out` (room for one unit
// per byte) as textFromStored decodes them; returns the units written, or -1
// for any other bytes, which are textFromStored's to decode.
qsizetype decodeWellFormedStored(QByteArrayView bytes, char16_t* out);
// Stored bytes appended to `out` as textFromStored decodes them, without a
// text of their own on the way.
void appendStored(QString& out, QByteArrayView bytes);

}  // namespace velmora

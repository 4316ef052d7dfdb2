#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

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
constexpr int LoadFailed = 1017;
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
    bool ok() const { return error == DbCode::Ok; }
    // The fields of row `r` (convenience for tests and simple readers).
    const QStringList& fields(int r) const { return rows.at(r).fields; }
};

struct ExecResult {
    int error = DbCode::Ok;
    long long affected = 0;  // rows changed; an UPDATE that matched nothing is 0
    bool ok() const { return error == DbCode::Ok; }
};

// The database component: one ODBC connection, opened on request with the
// connection string that the shared value Driver_SQL holds at that moment.
// Calls are synchronous; failures are codes, never a box.
class Database {
public:
    // `driverSql` is the shared Driver_SQL value; it is read at every open().
    explicit Database(const QString& driverSql);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Connects unless already connected with the current Driver_SQL (a changed
    // value makes it reconnect). Returns Ok or ConnectFailed; openErrors() then
    // holds the failing step's code followed by 1003 (so 1003, 1003 when the
    // driver connection itself failed).
    int open();
    bool isConnected() const;
    // Makes every component connect afresh at its next open(), even to an
    // unchanged Driver_SQL (a file imported onto the same path).
    static void reconnectAll();
    const QList<int>& openErrors() const { return openErrors_; }
    void close();

    // Both do nothing and report NotConnected while not connected.
    QueryResult query(const QString& sql);
    ExecResult execute(const QString& sql);

    // Reported by query/execute when called while not connected: the caller
    // reports nothing then.
    static constexpr int NotConnected = -1;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    const QString& driverSql_;
    QList<int> openErrors_;
};

// Full connection string for the database file at `path`.
QString connectionStringFor(const QString& path);

}  // namespace velmora

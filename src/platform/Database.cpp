/*
 * Talks to a database through ODBC and turns result sets into rows of text. open() builds the
 * environment and connection handles step by step and keeps an existing connection while its
 * connection string and epoch still match. query() and execute() need that connection and return
 * NotConnected without it; they do not open one themselves. Each runs its SQL on a statement
 * handle of its own, which is freed on every return path, and reports failure as a code in the
 * result.
 */
#include "platform/Database.h"

#include "platform/LikeExtension.h"
#include "platform/Text.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <vector>

namespace velmora {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16");

// The vector is one element longer than the text and filled with zeros, so it ends in the
// terminator that SQL_NTS relies on. The caller must keep it alive during the ODBC call that gets
// its data().
std::vector<SQLWCHAR> wide(const QString& text) {
    std::vector<SQLWCHAR> out(text.size() + 1, 0);
    for (qsizetype i = 0; i < text.size(); ++i) out[i] = text.at(i).unicode();
    return out;
}

// SQL_SUCCESS_WITH_INFO counts as success: field() gets it for a truncated piece and reads on.
bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

bool isBinary(SQLSMALLINT type) {
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// A statement handle that is always freed, so no cursor stays open.
struct Statement {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~Statement() {
        if (h != SQL_NULL_HSTMT) {
            SQLFreeStmt(h, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, h);
        }
    }
};

// Bumped by reconnectAll(); a connection made under an older epoch is stale.
std::uint64_t connectionEpoch = 0;

}  // namespace

// The handles, plus what the connection was made with: open() compares connectedWith and epoch to
// decide whether it can be kept.
struct Database::Impl {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    QString connectedWith;
    std::uint64_t epoch = 0;
    std::vector<SQLWCHAR> buf = std::vector<SQLWCHAR>(1024);  // reused for every field

    // ODBC wants the connection freed before its environment. Each handle is tested on its own, so
    // this also cleans up after an open() that stopped halfway, and a second call does nothing.
    void disconnect() {
        if (dbc != SQL_NULL_HDBC) {
            if (connected) SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
        }
        if (env != SQL_NULL_HENV) {
            SQLFreeHandle(SQL_HANDLE_ENV, env);
            env = SQL_NULL_HENV;
        }
        connected = false;
        connectedWith.clear();
    }

    // Reads one field as text by the component's rules.
    QString field(SQLHSTMT st, SQLUSMALLINT column, bool binary, bool& hasData, bool& failed) {
        hasData = false;
        failed = false;
        if (binary) {
            char probe[1];
            SQLLEN ind = 0;
            // A buffer length of 0 fetches no bytes and only asks for the size. The content is
            // never read: a value with bytes shows as <Binary>, an empty one as Error with hasData
            // false, though it is not counted as failed.
            const SQLRETURN rc = SQLGetData(st, column, SQL_C_BINARY, probe, 0, &ind);
            if (!succeeded(rc) && rc != SQL_NO_DATA) { failed = true; return QStringLiteral("Error"); }
            if (ind == SQL_NULL_DATA) return QStringLiteral("<NULL>");
            hasData = ind != 0;
            return hasData ? QStringLiteral("<Binary>") : QStringLiteral("Error");
        }
        QString text;
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(st, column, SQL_C_WCHAR, buf.data(),
                                            SQLLEN(buf.size() * sizeof(SQLWCHAR)), &ind);
            if (rc == SQL_NO_DATA) break;
            if (!succeeded(rc)) { failed = true; return QStringLiteral("Error"); }
            if (ind == SQL_NULL_DATA) return QStringLiteral("<NULL>");
            qsizetype chars = 0;
            // On truncation ind holds the bytes that were left before this call, or SQL_NO_TOTAL,
            // so the piece is the full buffer less its terminator. With 1024 elements, a text of
            // 2500 characters gives ind 5000, then 2954, then 908 bytes, read as 1023 + 1023 + 454
            // characters.
            if (ind == SQL_NO_TOTAL || ind >= SQLLEN((buf.size() - 1) * sizeof(SQLWCHAR)))
                chars = qsizetype(buf.size()) - 1;
            else
                chars = qsizetype(ind / sizeof(SQLWCHAR));
            text.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(buf.data()), chars));
            if (rc == SQL_SUCCESS) break;  // SUCCESS_WITH_INFO: truncated, read on
        }
        // An empty string also comes back as Error with hasData false, but failed stays false, so
        // fieldErrors does not count it.
        if (text.isEmpty()) return QStringLiteral("Error");
        hasData = true;
        return text;
    }
};

Database::Database(const QString& driverSql) : d(std::make_unique<Impl>()), driverSql_(driverSql) {}

Database::~Database() { d->disconnect(); }

int Database::open() {
    if (d->connected && d->connectedWith == driverSql_ && d->epoch == connectionEpoch) return DbCode::Ok;
    d->disconnect();
    openErrors_.clear();
    // Every failing step ends here: the caller gets ConnectFailed whichever step it was, while
    // openErrors_ keeps the step's own code first. The handles made so far are freed, so the next
    // open() starts afresh.
    auto fail = [this](int step) {
        // The failing step's code, then the connection's own 1003.
        openErrors_ = {step, DbCode::ConnectFailed};
        d->disconnect();
        return int(DbCode::ConnectFailed);
    };
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d->env))) return fail(DbCode::NoEnvironment);
    // The ODBC version has to be set before a connection handle can be allocated from the
    // environment.
    if (!succeeded(SQLSetEnvAttr(d->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        return fail(DbCode::NoOdbcVersion);
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, d->env, &d->dbc))) return fail(DbCode::NoConnection);
    if (driverSql_.isEmpty()) return fail(DbCode::ConnectFailed);
    auto conn = wide(driverSql_);
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnectW(d->dbc, nullptr, conn.data(), SQL_NTS, out, 1024, &outLen,
                                           SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc)) return fail(DbCode::ConnectFailed);
    d->connected = true;
    d->connectedWith = driverSql_;
    d->epoch = connectionEpoch;
    return DbCode::Ok;
}

bool Database::isConnected() const { return d->connected; }

// Closes nothing itself. A connection made under epoch 0 stays in use after the count goes to 1,
// until its Database is asked to open() again, sees 0 against 1 and connects anew.
void Database::reconnectAll() { ++connectionEpoch; }

void Database::close() { d->disconnect(); }

QueryResult Database::query(const QString& sql) {
    QueryResult result;
    if (!d->connected) { result.error = NotConnected; return result; }
    Statement st;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, d->dbc, &st.h))) { result.error = DbCode::NoStatement; return result; }
    auto text = wide(sql);
    const SQLRETURN rc = SQLExecDirectW(st.h, text.data(), SQL_NTS);
    if (rc == SQL_NO_DATA) { result.error = DbCode::NoData; return result; }
    if (!succeeded(rc)) { result.error = DbCode::ExecuteFailed; return result; }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(st.h, &columns);
    // A statement without a result set, such as an UPDATE, has 0 columns and is reported as NoData
    // although it has run.
    if (columns <= 0) { result.error = DbCode::NoData; return result; }
    std::vector<bool> binary(columns, false);
    // ODBC numbers columns from 1, the vector from 0. The types hold for the whole result set, so
    // they are asked once, before the first fetch.
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
        SQLSMALLINT type = 0;
        SQLDescribeColW(st.h, c, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr);
        binary[c - 1] = isBinary(type);
    }
    for (;;) {
        const SQLRETURN f = SQLFetch(st.h);
        if (f == SQL_NO_DATA) break;
        // Rows fetched before the failure stay in the result, so a caller can meet an error
        // together with rows.
        if (!succeeded(f)) { result.error = DbCode::ExecuteFailed; break; }
        DbRow row;
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
            bool hasData = false, failed = false;
            row.fields.append(d->field(st.h, c, binary[c - 1], hasData, failed));
            row.hasData.append(hasData);
            // A field that cannot be read does not end the query: its text is Error and the row is
            // kept.
            if (failed) ++result.fieldErrors;
        }
        result.rows.append(std::move(row));
    }
    if (result.error == DbCode::Ok && result.rows.isEmpty()) result.error = DbCode::NoData;
    return result;
}

ExecResult Database::execute(const QString& sql) {
    ExecResult result;
    if (!d->connected) { result.error = NotConnected; return result; }
    Statement st;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, d->dbc, &st.h))) { result.error = DbCode::NoStatement; return result; }
    auto text = wide(sql);
    const SQLRETURN rc = SQLExecDirectW(st.h, text.data(), SQL_NTS);
    if (rc == SQL_NO_DATA) return result;  // an UPDATE or DELETE that matched nothing
    if (!succeeded(rc)) { result.error = DbCode::ExecuteFailed; return result; }
    SQLLEN count = 0;
    // A driver may report -1 when it does not know the count; affected then keeps its initial
    // value.
    if (succeeded(SQLRowCount(st.h, &count)) && count > 0) result.affected = count;
    return result;
}

// When there is no extension path, LoadExt is left out altogether and the text stays as the filled
// mask gives it.
QString connectionStringFor(const QString& path) {
    QString text = fillText(QString::fromUtf8(kConnectionMask), {path});
    // LIKE that ignores letter case for Cyrillic too.
    if (const QString ext = likeExtensionPath(); !ext.isEmpty()) text += QStringLiteral("LoadExt=%1;").arg(ext);
    return text;
}

}  // namespace velmora

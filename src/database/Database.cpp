#include "database/Database.h"

#include "database/LikeExtension.h"
#include "database/StatementMask.h"
#include "paths/ResolvedPath.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <sql.h>
#include <sqlext.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

namespace velmora {

namespace {

// A streamed row kept whole.
DbRow rowOf(const DbRowView& view) {
    DbRow row;
    row.fields.reserve(view.size());
    row.hasData.reserve(view.size());
    for (int c = 0; c < view.size(); ++c) {
        row.fields.append(view.field(c).toString());
        row.hasData.append(view.hasData(c));
    }
    return row;
}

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

// The program talks to the database from its one GUI thread, but a copy of
// the file (the backup, the import) may be made from another thread: what
// every component shares is safe to touch from any of them.
// Bumped by reconnectAll(); a connection made under an older epoch is stale.
std::atomic<std::uint64_t> connectionEpoch = 0;
// Connections made so far, which number them (Database::generation()).
std::atomic<std::uint64_t> connectionsMade = 0;
// Every component there is, for disconnectAll().
std::set<Database*>& components() {
    static std::set<Database*> all;
    return all;
}
std::mutex& componentsLock() {
    static std::mutex lock;
    return lock;
}
// Statements that waited for another program's lock (Database::lockWaitCount()).
std::atomic<long long> lockWaitsSoFar = 0;

// Small on purpose: the driver pads every chunk it fills to its full size, so a
// large buffer costs its whole size for every short field read.
constexpr SQLLEN kChunk = 512;

// The Timeout the driver is connected with: the least it takes.
constexpr int kDriverTimeoutMs = 1;
// Pause between two tries of a statement that met a lock.
constexpr int kLockRetryMs = 5;

Database::StatementHook& statementHook() {
    static Database::StatementHook hook;
    return hook;
}

void beforeStatement(const QString& sql) {
    if (statementHook()) statementHook()(sql);
}

Database::LockRetryHook& lockRetryHook() {
    static Database::LockRetryHook hook;
    return hook;
}

Database::LockWaitClock& lockWaitClock() {
    static Database::LockWaitClock clock;
    return clock;
}

// Milliseconds on the clock lock waits are measured on.
qint64 lockWaitNow() {
    if (lockWaitClock()) return lockWaitClock()();
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return steady.elapsed();
}


// The value of option `name` in a connection string, null when it has none.
QString optionOf(const QString& connection, const QString& name) {
    for (const QString& option : connection.split(QLatin1Char(';'))) {
        const QString key = option.section(QLatin1Char('='), 0, 0).trimmed();
        if (key.compare(name, Qt::CaseInsensitive) == 0) return option.section(QLatin1Char('='), 1).trimmed();
    }
    return {};
}

// The Database option of a connection string as the driver takes it: the
// text after the first "Database=" up to the next ";", blanks and all.
QString databaseOptionOf(const QString& connection) {
    for (const QString& option : connection.split(QLatin1Char(';'))) {
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        if (equals >= 0 && option.left(equals).compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0)
            return option.mid(equals + 1);
    }
    return {};
}

// The Timeout option of a connection string in ms, -1 when it has none.
int lockTimeoutOf(const QString& connection) {
    const QString value = optionOf(connection, QStringLiteral("Timeout"));
    if (value.isNull()) return -1;
    bool ok = false;
    const int ms = value.toInt(&ok);
    return ok && ms >= 0 ? ms : -1;
}

// `connection` with its Timeout option set to `ms`.
QString withTimeout(const QString& connection, int ms) {
    QStringList options = connection.split(QLatin1Char(';'));
    for (QString& option : options) {
        const QString key = option.section(QLatin1Char('='), 0, 0).trimmed();
        if (key.compare(QLatin1String("Timeout"), Qt::CaseInsensitive) == 0)
            option = key + QLatin1Char('=') + QString::number(ms);
    }
    return options.join(QLatin1Char(';'));
}

// What the driver said about a handle's last call: the first record's
// SQLSTATE and message, and whether any record tells that the file was
// locked (SQLITE_BUSY or SQLITE_LOCKED, extended codes included).
struct Diagnostic {
    QString state;
    QString message;
    bool lockedOut = false;
};

Diagnostic diagnosticOf(SQLSMALLINT type, SQLHANDLE handle) {
    Diagnostic d;
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT i = 1;
         succeeded(SQLGetDiagRec(type, handle, i, state, &native, text, SQLSMALLINT(sizeof text), &length)); ++i) {
        if (i == 1) {
            d.state = QString::fromLatin1(reinterpret_cast<const char*>(state));
            d.message = QString::fromUtf8(reinterpret_cast<const char*>(text),
                                          qBound(qsizetype(0), qsizetype(length), qsizetype(sizeof text) - 1));
        }
        if ((native & 0xFF) == 5 || (native & 0xFF) == 6) d.lockedOut = true;
    }
    return d;
}

// A statement's failure with what the driver said; a lock is told only where
// the caller may still try it again.
template <typename Result>
void noteFailure(Result& result, const Diagnostic& d, bool lockCounts = true) {
    result.error = DbCode::ExecuteFailed;
    result.sqlState = d.state;
    result.message = d.message;
    if (lockCounts && d.lockedOut) result.lockedOut = true;
}

// Which file a path names now: the same device and inode is the same file,
// whatever was written into it; a file put in its place is another.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(pathBytes(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {true, st.st_dev, st.st_ino};
}

// Whether `sql` is a plain SELECT, which changes nothing.
bool isSelect(const QString& sql) {
    return QStringView(sql).trimmed().startsWith(QLatin1StringView("SELECT"), Qt::CaseInsensitive);
}

// What a statement reports that could not be run: not connected, or the
// connection could not be made afresh.
template <typename Result>
Result withError(int error) {
    Result result;
    result.error = error;
    return result;
}


enum class FieldKind { Text, Null, Binary, Empty, Failed };

// One field's stored bytes as the driver gives them: `bytes` points into
// `buf` when the field fits one chunk, else into `spill`, where the chunks are
// gathered whole so that no character is cut at a chunk border.
FieldKind fetchField(SQLHSTMT st, SQLUSMALLINT column, bool binary, std::vector<char>& buf, QByteArray& spill,
                     QByteArrayView& bytes) {
    if (binary) {
        char probe[1];
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st, column, SQL_C_BINARY, probe, 0, &ind);
        if (!succeeded(rc) && rc != SQL_NO_DATA) return FieldKind::Failed;
        if (ind == SQL_NULL_DATA) return FieldKind::Null;
        return ind != 0 ? FieldKind::Binary : FieldKind::Empty;
    }
    // Room for at least one byte and the zero byte the driver ends a chunk with.
    Q_ASSERT(buf.size() >= 2);
    spill.clear();
    bool spilled = false;
    SQLLEN got = 0;
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st, column, SQL_C_CHAR, buf.data(), SQLLEN(buf.size()), &ind);
        if (rc == SQL_NO_DATA) break;
        if (!succeeded(rc)) return FieldKind::Failed;
        if (ind == SQL_NULL_DATA) return FieldKind::Null;
        if (ind == SQL_NO_TOTAL || ind >= SQLLEN(buf.size()))
            got = SQLLEN(buf.size()) - 1;  // the driver ends every chunk with a zero byte
        else
            got = ind;
        if (rc == SQL_SUCCESS && !spilled) break;  // the whole field in one chunk
        spill.append(buf.data(), got);
        spilled = true;
        if (rc == SQL_SUCCESS) break;  // SUCCESS_WITH_INFO: truncated, read on
    }
    bytes = spilled ? QByteArrayView(spill) : QByteArrayView(buf.data(), got);
    return bytes.isEmpty() ? FieldKind::Empty : FieldKind::Text;
}

// Well-formed UTF-8 written as UTF-16 to `out` (room for one unit per byte);
// false at anything else (zero as C0 80, a surrogate, a stray byte), which
// is textFromStored's to decode.
bool decodeWellFormed(const unsigned char* b, qsizetype n, char16_t* out, qsizetype& written) {
    char16_t* o = out;
    qsizetype i = 0;
    while (i < n) {
        // Eight plain Latin bytes at a time: digits, numbers and the Latin
        // parts of markings are most of a list's bytes.
        if (n - i >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, b + i, 8);
            if ((eight & 0x8080808080808080ULL) == 0) {
                for (int k = 0; k < 8; ++k) o[k] = char16_t(b[i + k]);
                o += 8;
                i += 8;
                continue;
            }
        }
        const unsigned c0 = b[i];
        if (c0 < 0x80) {
            *o++ = char16_t(c0);
            ++i;
            continue;
        }
        int len = 0;
        char32_t c = 0;
        if (c0 >= 0xC2 && c0 < 0xE0) { len = 2; c = c0 & 0x1F; }
        else if (c0 >= 0xE0 && c0 < 0xF0) { len = 3; c = c0 & 0x0F; }
        else if (c0 >= 0xF0 && c0 < 0xF5) { len = 4; c = c0 & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            const unsigned ck = b[i + k];
            if ((ck & 0xC0) != 0x80) return false;
            c = c << 6 | (ck & 0x3F);
        }
        if (len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) return false;
        if (len == 4 && (c < 0x10000 || c > 0x10FFFF)) return false;
        if (c >= 0x10000) {
            *o++ = QChar::highSurrogate(c);
            *o++ = QChar::lowSurrogate(c);
        } else {
            *o++ = char16_t(c);
        }
        i += len;
    }
    written = o - out;
    return true;
}


// The component's word for a field without text.
QByteArrayView wordFor(FieldKind kind) {
    switch (kind) {
    case FieldKind::Null: return "<NULL>";
    case FieldKind::Binary: return "<Binary>";
    case FieldKind::Text:
    case FieldKind::Empty:
    case FieldKind::Failed: break;
    }
    return "Error";
}

}  // namespace

qsizetype decodeWellFormedStored(QByteArrayView bytes, char16_t* out) {
    qsizetype written = 0;
    return decodeWellFormed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out, written) ? written
                                                                                                            : -1;
}

void appendStored(QString& out, QByteArrayView bytes) {
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    const qsizetype written = decodeWellFormedStored(bytes, reinterpret_cast<char16_t*>(out.data()) + at);
    out.resize(at + qMax<qsizetype>(written, 0));
    if (written < 0) out.append(textFromStored(QByteArray::fromRawData(bytes.data(), bytes.size())));
}

void DbRowView::decode() const {
    Q_ASSERT(hasData_.size() == stored_.size());
    text_.resize(0);
    ends_.resize(stored_.size());
    for (size_t c = 0; c < stored_.size(); ++c) {
        appendStored(text_, stored_[c]);
        ends_[c] = text_.size();
    }
    decoded_ = true;
}

// Reads the rows of an executed statement into its row view, one at a time
// for the handler. Every field is bound. Row by row, one call a row brings
// all of them and a field longer than its bound buffer is read again whole by
// SQLGetData (which the driver allows on bound columns and starts from the
// field's beginning). In blocks, one call brings many rows; the driver cannot
// go back to a row within a block, so a field longer than its buffer makes
// the read start over with the statement run again, its rows up to there
// skipped, and go on row by row. The skipped rows must be those handed over:
// should the file have changed between the two runs, the read fails rather
// than hand over rows of two states.
//
// The buffers, lengths and rows-fetched count handed to the driver are the
// stream's own; before a read returns it takes every one of them back. Where
// the driver refuses that (spoiled()), the read has failed and the
// statement's owner frees the statement before the stream goes, so the
// driver never writes where nothing is any more.
class RowStream {
public:
    explicit RowStream(std::vector<char>& buf) : buf_(buf) {}
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // Hands every row to `handler` (the first `limit` rows, when one is
    // given), then lets the caller close the statement. Returns how many rows
    // were handed over.
    long long run(SQLHSTMT st, QueryResult& result, const RowHandler& handler, long long limit = -1) {
        long long rows = 0;
        if (describe(st, result)) rows = rowByRow(st, result, handler, limit, 0);
        releaseOrFail(result);
        return rows;
    }

    // The same in blocks of rows. `again` closes the statement's cursor and
    // runs it once more; `sameRows` tells that the file cannot change between
    // the two runs, so the skipped rows need no check.
    long long runInBlocks(SQLHSTMT st, QueryResult& result, const RowHandler& handler,
                          const std::function<bool()>& again, bool sameRows) {
        const long long rows = readInBlocks(st, result, handler, again, sameRows);
        releaseOrFail(result);
        return rows;
    }

    // The statement still holds pointers into this stream: it must be freed
    // before the stream goes.
    bool spoiled() const { return bound_ != SQL_NULL_HSTMT; }

private:
    long long readInBlocks(SQLHSTMT st, QueryResult& result, const RowHandler& handler,
                           const std::function<bool()>& again, bool sameRows) {
        checkRows_ = !sameRows;
        if (!describe(st, result)) return 0;
        if (!bindBlock(st)) {
            if (!release()) return failed(result, st, false);
            return rowByRow(st, result, handler, -1, 0);
        }
        long long rows = 0;
        for (;;) {
            const SQLRETURN f = SQLFetch(st);
            if (f == SQL_NO_DATA) break;
            if (!succeeded(f)) {
                failed(result, st, rows == 0);
                break;
            }
            // The driver fills a block at most, in the buffers bindBlock() sized for one.
            Q_ASSERT(fetched_ <= kBlockRows);
            Q_ASSERT(lengths_.size() == columns_ * kBlockRows);
            Q_ASSERT(fieldsSize_ >= columns_ * kBlockRows * size_t(kBoundWidth));
            for (SQLULEN r = 0; r < fetched_; ++r) {
                if (!blockRowFits(r)) return rows + startOver(st, result, handler, again, rows);
                row_.decoded_ = false;
                for (size_t c = 0; c < columns_; ++c) {
                    const SQLLEN length = lengths_[c * kBlockRows + r];
                    const char* at = fields_.get() + (c * kBlockRows + r) * size_t(kBoundWidth);
                    if (checkRows_) handedOver_ = mixField(handedOver_, length, at);
                    QByteArrayView bytes;
                    FieldKind kind = FieldKind::Text;
                    if (length == SQL_NULL_DATA) kind = FieldKind::Null;
                    else if (length < 0) kind = FieldKind::Failed;
                    else if (binary_[c]) kind = length != 0 ? FieldKind::Binary : FieldKind::Empty;
                    else if (length == 0) kind = FieldKind::Empty;
                    else bytes = QByteArrayView(at, length);
                    put(c, kind, bytes, result, false);
                }
                ++rows;
                handler(row_);
            }
        }
        if (result.error == DbCode::Ok && rows == 0) result.error = DbCode::NoData;
        return rows;
    }

    // Bound buffer of one field: the driver pads what it copies to the full
    // size, so it is only as wide as the fields of a list mostly are.
    static constexpr SQLLEN kBoundWidth = 128;
    // Rows of one block fetch: few enough that a block, padded as the driver
    // writes it, stays in the processor's cache while its rows are handed on.
    static constexpr SQLULEN kBlockRows = 64;

    // The statement's last call failed: the read fails with what the driver
    // said. Returns 0, the rows a failed step hands over.
    static long long failed(QueryResult& result, SQLHSTMT st, bool lockCounts) {
        noteFailure(result, diagnosticOf(SQL_HANDLE_STMT, st), lockCounts);
        return 0;
    }

    // Takes back from the driver the bound buffers and the rows-fetched
    // count, leaving the statement for one row at a time; false where the
    // driver refused (the statement is spoiled then).
    bool release() {
        if (bound_ == SQL_NULL_HSTMT) return true;
        if (columnsBound_) {
            if (!succeeded(SQLFreeStmt(bound_, SQL_UNBIND))) return false;
            columnsBound_ = false;
        }
        if (inBlocks_) {
            if (!succeeded(SQLSetStmtAttr(bound_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0)) ||
                !succeeded(SQLSetStmtAttr(bound_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0)))
                return false;
            inBlocks_ = false;
        }
        bound_ = SQL_NULL_HSTMT;
        return true;
    }
    void releaseOrFail(QueryResult& result) {
        const SQLHSTMT st = bound_;
        if (release()) return;
        // A statement the driver will not let go of fails the read; its
        // owner frees it.
        if (result.error == DbCode::Ok || result.error == DbCode::NoData) failed(result, st, false);
    }

    // The result's columns and which of them are binary; false (NoData set)
    // for a statement without a result, or the read failed.
    bool describe(SQLHSTMT st, QueryResult& result) {
        SQLSMALLINT columns = 0;
        if (!succeeded(SQLNumResultCols(st, &columns))) {
            failed(result, st, false);
            return false;
        }
        if (columns <= 0) { result.error = DbCode::NoData; return false; }
        columns_ = size_t(columns);
        binary_.assign(columns_, false);
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
            SQLSMALLINT type = 0;
            if (!succeeded(SQLDescribeCol(st, c, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr))) {
                failed(result, st, false);
                return false;
            }
            binary_[c - 1] = isBinary(type);
        }
        row_.stored_.resize(columns_);
        row_.hasData_.resize(columns_);
        keptAt_.resize(columns_);
        return true;
    }

    // Field `c` of the row in the making, by the component's rules. Bytes
    // that a later read may overwrite (row by row, a long field's chunks
    // share one buffer) are `kept` in the row's own buffer; keptRow() then
    // points the row at them.
    void put(size_t c, FieldKind kind, QByteArrayView bytes, QueryResult& result, bool kept) {
        Q_ASSERT(c < columns_);
        keptAt_[c] = -1;
        if (kind != FieldKind::Text) {
            row_.stored_[c] = wordFor(kind);
        } else if (kept) {
            keptAt_[c] = rowBytes_.size();
            rowBytes_.append(bytes);
            row_.stored_[c] = QByteArrayView(rowBytes_.constData(), bytes.size());  // pointed right by keptRow()
        } else {
            row_.stored_[c] = bytes;
        }
        if (kind == FieldKind::Failed) ++result.fieldErrors;
        row_.hasData_[c] = kind == FieldKind::Text || kind == FieldKind::Binary;
    }
    void keptRow() {
        for (size_t c = 0; c < columns_; ++c) {
            if (keptAt_[c] < 0) continue;
            Q_ASSERT(keptAt_[c] + row_.stored_[c].size() <= rowBytes_.size());
            row_.stored_[c] = QByteArrayView(rowBytes_.constData() + keptAt_[c], row_.stored_[c].size());
        }
    }

    // Hands over the rows that follow the `done` ones already handed over.
    long long rowByRow(SQLHSTMT st, QueryResult& result, const RowHandler& handler, long long limit, long long done) {
        // Unbound, every field is read by SQLGetData.
        const bool bound = bind(st);
        if (!bound && !release()) return failed(result, st, false);
        long long rows = 0;
        while (rows != limit) {
            const SQLRETURN f = SQLFetch(st);
            if (f == SQL_NO_DATA) break;
            if (!succeeded(f)) {
                // Told now: unbinding the columns clears what the driver said.
                failed(result, st, rows + done == 0);
                break;
            }
            row_.decoded_ = false;
            rowBytes_.resize(0);
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns_); ++c) {
                QByteArrayView bytes;
                const FieldKind kind = bound ? boundField(st, c, binary_[c - 1], bytes)
                                             : fetchField(st, c, binary_[c - 1], buf_, spill_, bytes);
                put(c - 1, kind, bytes, result, true);
            }
            keptRow();
            ++rows;
            handler(row_);
        }
        if (result.error == DbCode::Ok && rows + done == 0) result.error = DbCode::NoData;
        return rows;
    }

    // Whether every text field of row `r` of the block is whole in its buffer.
    bool blockRowFits(SQLULEN r) const {
        Q_ASSERT(r < fetched_);
        for (size_t c = 0; c < columns_; ++c) {
            if (binary_[c]) continue;
            const SQLLEN length = lengths_[c * kBlockRows + r];
            if (length == SQL_NO_TOTAL || length >= kBoundWidth) return false;
        }
        return true;
    }

    // The statement run again, its first `done` rows skipped, the rest row by row.
    long long startOver(SQLHSTMT st, QueryResult& result, const RowHandler& handler,
                        const std::function<bool()>& again, long long done) {
        // Nothing of the block stays with the driver once its buffers change.
        if (!release() || !again()) return failed(result, st, false);
        std::uint64_t skipped = 0;
        const bool bound = bind(st);
        Q_ASSERT(!bound || lengths_.size() == columns_);
        long long r = 0;
        for (; bound && r < done; ++r) {
            if (!succeeded(SQLFetch(st))) return failed(result, st, false);
            for (size_t c = 0; checkRows_ && c < columns_; ++c)
                skipped = mixField(skipped, lengths_[c], fields_.get() + c * size_t(kBoundWidth));
        }
        if (!bound || skipped != handedOver_) {
            // Another state of the file: no second set of rows after the first.
            result.error = DbCode::ExecuteFailed;
            return 0;
        }
        return rowByRow(st, result, handler, -1, done);
    }

    // One field as bound, its indicator and what its buffer holds, mixed into `h`.
    static std::uint64_t mixField(std::uint64_t h, SQLLEN length, const char* bytes) {
        constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
        const auto mix = [&h](std::uint64_t w) {
            h = (h ^ w) * k;
            h ^= h >> 29;
        };
        mix(std::uint64_t(length));
        const size_t n = length > 0 ? std::min(size_t(length), size_t(kBoundWidth - 1)) : 0;
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, bytes + i, 8);
            mix(w);
        }
        if (i < n) {
            std::uint64_t w = 0;
            std::memcpy(&w, bytes + i, n - i);
            mix(w);
        }
        return h;
    }

    // Binds every column for one row; false where the driver refuses (what
    // was bound is then for release() to take back). The buffers may move
    // only while nothing is bound: they never shrink, and binding a row again
    // after the same row or after a block asks no more room.
    bool bind(SQLHSTMT st) {
        fieldBuffer(columns_ * size_t(kBoundWidth));
        lengths_.assign(columns_, 0);
        bound_ = st;
        columnsBound_ = true;
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns_); ++c) {
            const SQLRETURN rc = SQLBindCol(st, c, binary_[c - 1] ? SQL_C_BINARY : SQL_C_CHAR,
                                            fields_.get() + size_t(c - 1) * size_t(kBoundWidth), kBoundWidth,
                                            &lengths_[c - 1]);
            if (!succeeded(rc)) return false;
        }
        return true;
    }

    // Binds every column column-wise for a block of rows, and the count of
    // rows fetched; false where the driver refuses (release() then takes
    // back what was handed over, leaving the statement for one row).
    bool bindBlock(SQLHSTMT st) {
        fieldBuffer(columns_ * kBlockRows * size_t(kBoundWidth));
        lengths_.assign(columns_ * kBlockRows, 0);
        bound_ = st;
        inBlocks_ = true;
        columnsBound_ = true;
        bool ok = succeeded(SQLSetStmtAttr(st, SQL_ATTR_ROW_BIND_TYPE,
                                           reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)), 0)) &&
                  succeeded(SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlockRows), 0)) &&
                  succeeded(SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0));
        for (SQLUSMALLINT c = 1; ok && c <= SQLUSMALLINT(columns_); ++c)
            ok = succeeded(SQLBindCol(st, c, binary_[c - 1] ? SQL_C_BINARY : SQL_C_CHAR,
                                      fields_.get() + size_t(c - 1) * kBlockRows * size_t(kBoundWidth), kBoundWidth,
                                      &lengths_[size_t(c - 1) * kBlockRows]));
        return ok;
    }

    // One field of the row just fetched, from its bound buffer.
    FieldKind boundField(SQLHSTMT st, SQLUSMALLINT column, bool binary, QByteArrayView& bytes) {
        // Bound for one row by bind(): a length and a buffer of kBoundWidth per column.
        Q_ASSERT(column >= 1 && column <= columns_ && lengths_.size() == columns_);
        Q_ASSERT(fieldsSize_ >= columns_ * size_t(kBoundWidth));
        const SQLLEN length = lengths_[column - 1];
        if (length == SQL_NULL_DATA) return FieldKind::Null;
        if (binary) return length != 0 ? FieldKind::Binary : FieldKind::Empty;
        // Longer than the buffer: read whole, never cut inside a character.
        if (length == SQL_NO_TOTAL || length >= kBoundWidth) return fetchField(st, column, false, buf_, spill_, bytes);
        if (length < 0) return FieldKind::Failed;
        bytes = QByteArrayView(fields_.get() + size_t(column - 1) * size_t(kBoundWidth), length);
        return length == 0 ? FieldKind::Empty : FieldKind::Text;
    }

    // Room for `size` bytes of bound fields, left as it is: the driver
    // writes every byte that is read.
    void fieldBuffer(size_t size) {
        // A buffer the driver holds a pointer into never moves.
        Q_ASSERT(size <= fieldsSize_ || bound_ == SQL_NULL_HSTMT);
        if (size > fieldsSize_) {
            fields_.reset(new char[size]);
            fieldsSize_ = size;
        }
    }

    std::vector<char>& buf_;
    QByteArray spill_;
    DbRowView row_;
    QByteArray rowBytes_;         // the kept fields of a row read row by row
    std::vector<qsizetype> keptAt_;  // where field c stands there, or -1
    size_t columns_ = 0;
    std::vector<bool> binary_;
    std::unique_ptr<char[]> fields_;
    size_t fieldsSize_ = 0;
    std::vector<SQLLEN> lengths_;
    SQLULEN fetched_ = 0;
    bool checkRows_ = false;
    std::uint64_t handedOver_ = 0;  // the fields of the rows handed over in blocks, mixed
    // The statement that holds pointers of the stream's: its columns bound,
    // and in blocks its rows-fetched count and block size.
    SQLHSTMT bound_ = SQL_NULL_HSTMT;
    bool columnsBound_ = false;
    bool inBlocks_ = false;
};

QByteArray storedBytes(const QString& text) {
    // At most three bytes for each UTF-16 unit; written in place, then cut.
    QByteArray out(text.size() * 3, Qt::Uninitialized);
    char* to = out.data();
    const auto put = [&to](char32_t c) {
        // No valid UTF-8 holds them (and the driver cuts a text at a zero byte).
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            *to++ = char(c);
        } else if (c < 0x800) {
            *to++ = char(0xC0 | (c >> 6));
            *to++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *to++ = char(0xE0 | (c >> 12));
            *to++ = char(0x80 | ((c >> 6) & 0x3F));
            *to++ = char(0x80 | (c & 0x3F));
        } else {
            *to++ = char(0xF0 | (c >> 18));
            *to++ = char(0x80 | ((c >> 12) & 0x3F));
            *to++ = char(0x80 | ((c >> 6) & 0x3F));
            *to++ = char(0x80 | (c & 0x3F));
        }
    };
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = units[i];
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            put(QChar::surrogateToUcs4(u, units[i + 1]));
            ++i;
        } else {
            put(u);
        }
    }
    out.truncate(to - out.constData());
    return out;
}

QString textFromStored(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    const auto cont = [&](qsizetype k) { return k < n && (p[k] & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned char b = p[i];
        char32_t c = 0xFFFD;
        qsizetype len = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b < 0xE0 && cont(i + 1)) {
            c = char32_t(b & 0x1F) << 6 | (p[i + 1] & 0x3F);
            len = 2;
        } else if (b >= 0xE0 && b < 0xF0 && cont(i + 1) && cont(i + 2)) {
            c = char32_t(b & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
            len = 3;
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) { c = 0xFFFD; len = 1; }
        } else if (b >= 0xF0 && b < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            c = char32_t(b & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 | char32_t(p[i + 2] & 0x3F) << 6 |
                (p[i + 3] & 0x3F);
            len = 4;
            if (c < 0x10000 || c > 0x10FFFF) { c = 0xFFFD; len = 1; }
        }
        if (c >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(c))).append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
        i += len;
    }
    return out;
}

struct Database::Impl {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    QString connectedWith;
    std::uint64_t epoch = 0;
    std::uint64_t generation = 0;
    // The file the connection opened, watched at its path (none: not watched).
    QString path;
    FileIdentity file;
    bool inRead = false;
    bool inWrite = false;  // inside a write transaction of runWriteTransaction
    // Let go by disconnectAll(): as a stale connection, made again at the
    // next statement, and a step scheduled on it still sees its number.
    bool released = false;
    std::uint64_t releasedGeneration = 0;
    bool stepping = false;  // connected with StepAPI=1
    bool readLockHeld = false;
    // The connection's own lock timeout (the connection string's Timeout),
    // -1 when it names none; and the wait SQLite's busy handler has now.
    int lockTimeoutMs = -1;
    int busyNow = -1;
    bool lockWaits = true;
    // A running lock budget: every wait is counted from its start.
    bool budgeted = false;
    qint64 budgetStart = 0;
    LockWait lastWait;
    // Whether LIKE folds Cyrillic case on this connection: -1 not asked yet.
    int likeFolds = -1;
    // Per table, whether its ID is the integer key (idIsIntegerKey), as the
    // schema of the version it was asked at declares it.
    struct KeyAnswer {
        bool integerKey = false;
        qint64 schema = -1;
    };
    QHash<QString, KeyAnswer> integerKeys;
    // The schema version read inside the running transaction, -1 before: no
    // other program can change the schema until the transaction ends.
    qint64 transactionSchema = -1;
    // PRAGMA schema_version, prepared at its first use (schemaVersion).
    SQLHSTMT schemaStatement = SQL_NULL_HSTMT;
    std::vector<char> buf = std::vector<char>(kChunk);  // reused for every field
    std::set<PreparedQuery*> prepared;
    // What the statement the hook broke last reports.
    std::optional<Diagnostic> broken;

    void disconnect() {
        // Prepared statements die with their connection.
        for (PreparedQuery* q : prepared) {
            SQLFreeHandle(SQL_HANDLE_STMT, q->handle_);
            q->handle_ = nullptr;
            q->db_ = nullptr;
            q->error_ = NotConnected;
        }
        prepared.clear();
        dropSchemaStatement();
        inRead = false;
        readLockHeld = false;
        if (dbc != SQL_NULL_HDBC) {
            if (connected && !succeeded(SQLDisconnect(dbc))) {
                // Refused inside a transaction the driver knows of: rolled
                // back, so nothing of it stays and the file is let go.
                SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
                SQLDisconnect(dbc);
            }
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
        }
        if (env != SQL_NULL_HENV) {
            SQLFreeHandle(SQL_HANDLE_ENV, env);
            env = SQL_NULL_HENV;
        }
        connected = false;
        released = false;
        connectedWith.clear();
        generation = 0;
        path.clear();
        file = {};
        busyNow = -1;
        likeFolds = -1;
        integerKeys.clear();
        transactionSchema = -1;
    }

    // The file's schema version (SQLite's schema_version, which every change
    // of a table's declaration raises), -1 when it cannot be read. Inside a
    // transaction it is read once. Not a statement of the program's, so the
    // statement hook does not hear of it.
    qint64 schemaVersion() {
        const bool held = inRead || inWrite;
        if (held && transactionSchema >= 0) return transactionSchema;
        // Asked before most statements of a save: prepared once per
        // connection, as making a statement costs several times running it.
        if (schemaStatement == SQL_NULL_HSTMT) {
            QByteArray text("PRAGMA schema_version");
            if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &schemaStatement))) {
                schemaStatement = SQL_NULL_HSTMT;
                return -1;
            }
            if (!succeeded(SQLPrepare(schemaStatement, reinterpret_cast<SQLCHAR*>(text.data()),
                                      SQLINTEGER(text.size())))) {
                dropSchemaStatement();
                return -1;
            }
        }
        SQLBIGINT version = 0;
        SQLLEN ind = 0;
        const bool read = succeeded(SQLExecute(schemaStatement)) && succeeded(SQLFetch(schemaStatement)) &&
                          succeeded(SQLGetData(schemaStatement, 1, SQL_C_SBIGINT, &version, 0, &ind)) &&
                          ind != SQL_NULL_DATA;
        // Read to its end, so that the kept statement holds no lock on the file.
        while (succeeded(SQLFetch(schemaStatement))) {
        }
        SQLFreeStmt(schemaStatement, SQL_CLOSE);
        if (!read) return -1;
        if (held) transactionSchema = version;
        return version;
    }
    void dropSchemaStatement() {
        if (schemaStatement == SQL_NULL_HSTMT) return;
        SQLFreeStmt(schemaStatement, SQL_CLOSE);
        SQLFreeHandle(SQL_HANDLE_STMT, schemaStatement);
        schemaStatement = SQL_NULL_HSTMT;
    }

    // The driver is connected with the shortest Timeout and SQLite's busy
    // wait is off, so a statement that meets a lock fails within a few ms.
    // The component then tries it again itself until the connection's own
    // timeout has passed (riding out another program's commit), or not at
    // all while lock waits are off. The driver's own waits could not be
    // turned off: it tries a change again after SQLite's wait, doubling it.
    void waitOnLocks() {
        if (lockTimeoutMs < 0 || busyNow == 0) return;
        Statement st;
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.h))) return;
        QByteArray text("PRAGMA busy_timeout=0");
        if (succeeded(SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()))))
            busyNow = 0;
    }

    // Runs `attempt` (given whether it is the first) until it does not fail
    // on a lock or its wait is spent: the connection's Timeout, what is left
    // of a running budget, nothing while lock waits are off.
    template <typename Attempt>
    auto untilUnlocked(Attempt attempt) {
        waitOnLocks();
        const qint64 start = lockWaitNow();
        qint64 allowed = 0;
        if (lockWaits && lockTimeoutMs > 0)
            allowed = budgeted ? qMax<qint64>(0, lockTimeoutMs - (start - budgetStart)) : lockTimeoutMs;
        LockWait wait{0, int(allowed), 0};
        for (bool first = true;; first = false) {
            auto result = attempt(first);
            ++wait.tries;
            const qint64 waited = lockWaitNow() - start;
            if (!result.lockedOut || waited >= allowed) {
                wait.waitedMs = int(waited);
                if (wait.tries > 1) ++lockWaitsSoFar;
                lastWait = wait;
                return result;
            }
            if (lockRetryHook()) lockRetryHook()(wait.tries);
            QThread::msleep(kLockRetryMs);
        }
    }

    // While rows are stepped out of the file as they are fetched (StepAPI=1)
    // a read row by row held the file's read lock until its last row was
    // handed over; a read in blocks keeps it so with a savepoint of its own,
    // held until its statement is closed; inside a transaction of the
    // caller's (a read's, a write's) the transaction holds it. Its
    // statement's second run then sees the same rows too.
    // Database::releaseReadLock() lets it go.
    void holdReadLock(bool hookHears) {
        if (!stepping || inRead || inWrite) return;
        Statement st;
        readLockHeld = succeeded(run(st, QStringLiteral("SAVEPOINT velmora_read"), hookHears));
    }

    // Tells the statement hook of `sql`; false when the hook broke the statement.
    bool tellStatementHook(const QString& sql) {
        try {
            beforeStatement(sql);
            return true;
        } catch (const std::exception& e) {
            broken = Diagnostic{QStringLiteral("HY000"), QString::fromUtf8(e.what()), false};
            return false;
        }
    }

    // Runs `sql` directly on a fresh statement handle; with `hookHears`, the
    // statement hook is told of it first.
    SQLRETURN run(Statement& st, const QString& sql, bool hookHears = true) {
        broken.reset();
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.h))) return SQL_INVALID_HANDLE;
        if (hookHears && !tellStatementHook(sql)) return SQL_ERROR;
        QByteArray text = storedBytes(sql);
        return SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()));
    }

    // What the last statement run came to, when it failed: the hook's break,
    // or what the driver said of it (of the connection, where no statement
    // could be made).
    Diagnostic failure(SQLHSTMT st) const {
        if (broken) return *broken;
        return st == SQL_NULL_HSTMT ? diagnosticOf(SQL_HANDLE_DBC, dbc) : diagnosticOf(SQL_HANDLE_STMT, st);
    }

    // The result of a statement run by run() that did not succeed.
    template <typename Result>
    void ranInto(Result& result, const Statement& st, SQLRETURN rc) const {
        if (rc == SQL_NO_DATA) return;
        noteFailure(result, failure(st.h));
        if (rc == SQL_INVALID_HANDLE && st.h == SQL_NULL_HSTMT) result.error = DbCode::NoStatement;
    }
};

// The component reads the shared value at every open; a temporary would dangle.
static_assert(!std::is_constructible_v<Database, QString&&>);
static_assert(std::is_constructible_v<Database, const QString&>);

Database::Database(const QString& driverSql) : d(std::make_unique<Impl>()), driverSql_(&driverSql) {
    const std::lock_guard<std::mutex> held(componentsLock());
    components().insert(this);
}

Database::~Database() {
    {
        const std::lock_guard<std::mutex> held(componentsLock());
        components().erase(this);
    }
    d->disconnect();
}

int Database::open() {
    if (d->connected && current()) return DbCode::Ok;
    const QString& driverSql = *driverSql_;
    d->disconnect();
    openErrors_.clear();
    auto fail = [this](int step) {
        // The failing step's code, then the connection's own 1003.
        openErrors_ = {step, DbCode::ConnectFailed};
        d->disconnect();
        return int(DbCode::ConnectFailed);
    };
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d->env))) return fail(DbCode::NoEnvironment);
    if (!succeeded(SQLSetEnvAttr(d->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        return fail(DbCode::NoOdbcVersion);
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, d->env, &d->dbc))) return fail(DbCode::NoConnection);
    if (driverSql.isEmpty()) return fail(DbCode::ConnectFailed);
    // The driver keeps only the start of a longer name: it would open
    // another file, or one without the options after the name.
    if (databaseOptionOf(driverSql).toUtf8().size() > kMaxDatabaseNameBytes) return fail(DbCode::ConnectFailed);
    const int lockTimeoutMs = lockTimeoutOf(driverSql);
    // Taken before the driver opens it: a file put in its place meanwhile
    // is told at the next check, never taken for the one opened.
    const QString path = databasePathOf(driverSql);
    FileIdentity file = identityOf(path);
    // The driver has narrow entry points only: the string goes in as UTF-8.
    QByteArray conn = (lockTimeoutMs < 0 ? driverSql : withTimeout(driverSql, kDriverTimeoutMs)).toUtf8();
    SQLCHAR out[2048];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnect(d->dbc, nullptr, reinterpret_cast<SQLCHAR*>(conn.data()),
                                          SQLSMALLINT(conn.size()), out, SQLSMALLINT(sizeof out), &outLen,
                                          SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc)) return fail(DbCode::ConnectFailed);
    d->connected = true;
    d->lockTimeoutMs = lockTimeoutMs;
    d->stepping = optionOf(driverSql, QStringLiteral("StepAPI")) == QLatin1String("1");
    d->connectedWith = driverSql;
    d->epoch = connectionEpoch;
    d->generation = ++connectionsMade;
    // A file that came only while the driver opened it, or none that can be
    // watched (an in-memory database): what there is now.
    if (!file.exists) file = identityOf(path);
    d->path = file.exists ? path : QString();
    d->file = file;
    return DbCode::Ok;
}

bool Database::isConnected() const {
    return d->connected && d->epoch == connectionEpoch && d->connectedWith == *driverSql_;
}

bool Database::current() const { return isConnected() && (d->path.isEmpty() || identityOf(d->path) == d->file); }

std::uint64_t Database::generation() const {
    return d->connected ? d->generation : d->released ? d->releasedGeneration : 0;
}

int Database::renewed() {
    if (!d->connected) return d->released ? open() : NotConnected;
    // Inside a transaction the connection is the transaction's.
    if (d->inRead || d->inWrite || current()) return DbCode::Ok;
    return open();
}

void Database::reconnect() {
    d->disconnect();
    open();
}

void Database::markWrite(bool inside) {
    d->inWrite = inside;
    d->transactionSchema = -1;
}

ExecResult Database::endTransaction(const QString& sql, bool hookHears) {
    ExecResult result;
    if (!d->connected) {
        result.error = NotConnected;
        return result;
    }
    {
        Statement st;
        const SQLRETURN rc = d->run(st, sql, hookHears);
        if (succeeded(rc) || rc == SQL_NO_DATA) return result;
        d->ranInto(result, st, rc);
    }  // the statement goes before its connection
    reconnect();
    return result;
}

void Database::reconnectAll() { ++connectionEpoch; }

void Database::disconnectAll() {
    ++connectionEpoch;
    const std::lock_guard<std::mutex> held(componentsLock());
    for (Database* db : components()) {
        Impl& c = *db->d;
        if (!c.connected || c.inWrite) continue;
        const std::uint64_t was = c.generation;
        c.disconnect();
        c.released = true;
        c.releasedGeneration = was;
    }
}

void Database::setStatementHook(StatementHook hook) { statementHook() = std::move(hook); }

void Database::setLockRetryHook(LockRetryHook hook) { lockRetryHook() = std::move(hook); }

void Database::setLockWaitClock(LockWaitClock clock) { lockWaitClock() = std::move(clock); }

void Database::close() { d->disconnect(); }

void Database::setLockWaits(bool on) { d->lockWaits = on; }

bool Database::lockWaits() const { return d->lockWaits; }

void Database::startLockBudget() {
    d->budgeted = true;
    d->budgetStart = lockWaitNow();
}

void Database::endLockBudget() { d->budgeted = false; }

const Database::LockWait& Database::lastLockWait() const { return d->lastWait; }

long long Database::lockWaitCount() { return lockWaitsSoFar; }

bool Database::likeFoldsCase() {
    if (!d->connected) return false;
    if (d->likeFolds < 0) {
        // SQLite's own LIKE folds ASCII only. Not a statement of the
        // program's, so the statement hook does not hear of it.
        Statement st;
        SQLINTEGER folds = 0;
        SQLLEN ind = 0;
        if (!succeeded(d->run(st, QStringLiteral("SELECT 'Ё' LIKE 'ё'"), false)) || !succeeded(SQLFetch(st.h)) ||
            !succeeded(SQLGetData(st.h, 1, SQL_C_SLONG, &folds, 0, &ind)))
            return false;  // asked again next time
        d->likeFolds = folds == 1 ? 1 : 0;
    }
    return d->likeFolds == 1;
}

bool Database::idIsIntegerKey(const QString& table) {
    if (!d->connected) return false;
    // Another program may declare the table anew while this connection
    // lasts: an answer holds for the schema version it was asked at. Where
    // the version cannot be read, ID is not taken for the key: the
    // statements for any other ID find the rows all the same.
    const qint64 schema = d->schemaVersion();
    if (schema < 0) return false;
    if (const auto known = d->integerKeys.constFind(table);
        known != d->integerKeys.constEnd() && known->schema == schema)
        return known->integerKey;
    // SQLite makes an INTEGER PRIMARY KEY the rowid itself; any other
    // primary key (another type, DESC in the column, WITHOUT ROWID) gets an
    // index of its own. Not a statement of the program's, so the statement
    // hook does not hear of it.
    const QString sql = fillSql(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM pragma_table_info('%1') WHERE pk>0)=1 AND "
                       "(SELECT COUNT(*) FROM pragma_table_info('%1') WHERE pk=1 AND name='ID' COLLATE NOCASE)=1 "
                       "AND (SELECT COUNT(*) FROM pragma_index_list('%1') WHERE origin='pk')=0"),
        {table});
    Statement st;
    SQLINTEGER key = 0;
    SQLLEN ind = 0;
    if (!succeeded(d->run(st, sql, false)) || !succeeded(SQLFetch(st.h)) ||
        !succeeded(SQLGetData(st.h, 1, SQL_C_SLONG, &key, 0, &ind)) || ind == SQL_NULL_DATA)
        return false;  // asked again next time
    d->integerKeys.insert(table, {key == 1, schema});
    return key == 1;
}

QueryResult Database::query(const QString& sql) { return queryKept(sql, -1); }

QueryResult Database::queryFirstRow(const QString& sql) { return queryKept(sql, 1); }

QueryResult Database::queryAddressed(const QString& sql) { return queryKept(sql, -1, false); }

QueryResult Database::queryKept(const QString& sql, long long limit, bool inBlocks) {
    QList<DbRow> rows;
    QueryResult result =
        streamRows(sql, [&rows](const DbRowView& row) { rows.append(rowOf(row)); }, limit, inBlocks);
    result.rows = std::move(rows);
    return result;
}

QueryResult Database::queryRows(const QString& sql, const RowHandler& handler, long long limit) {
    return streamRows(sql, handler, limit, true);
}

QueryResult Database::streamRows(const QString& sql, const RowHandler& handler, long long limit, bool blocks) {
    if (const int renewal = renewed(); renewal != DbCode::Ok) return withError<QueryResult>(renewal);
    return d->untilUnlocked([&](bool first) {
        QueryResult result;
        // A whole read goes in blocks, which may have to run the statement
        // again: only a SELECT, which changes nothing.
        const bool inBlocks = blocks && limit < 0 && isSelect(sql);
        if (inBlocks) d->holdReadLock(first);
        {
            // Declared first, so it outlives the statement that may hold
            // pointers into it.
            RowStream stream(d->buf);
            Statement st;
            const SQLRETURN rc = d->run(st, sql, first);
            if (!succeeded(rc)) {
                d->ranInto(result, st, rc);
                if (rc == SQL_NO_DATA) result.error = DbCode::NoData;
            } else if (inBlocks) {
                const auto again = [&] {
                    if (!succeeded(SQLFreeStmt(st.h, SQL_CLOSE))) return false;
                    QByteArray text = storedBytes(sql);
                    return succeeded(SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size())));
                };
                const bool sameRows = d->inRead || d->inWrite || d->readLockHeld;
                stream.runInBlocks(st.h, result, handler, again, sameRows);
            } else {
                stream.run(st.h, result, handler, limit);
            }
        }
        releaseReadLock(result, first);
        return result;
    });
}

void Database::releaseReadLock(QueryResult& result, bool hookHears) {
    if (!d->readLockHeld) return;
    d->readLockHeld = false;
    // A retry's is not told to the hook: it heard of it the first time.
    const ExecResult released = endTransaction(QStringLiteral("RELEASE velmora_read"), hookHears);
    if (released.ok() || (result.error != DbCode::Ok && result.error != DbCode::NoData)) return;
    // The rows were read, but a read whose end failed is no success: the
    // connection has been made again, and a write transaction it was part
    // of is gone with the old one.
    result.error = DbCode::ExecuteFailed;
    result.sqlState = released.sqlState;
    result.message = released.message;
}

ExecResult Database::execute(const QString& sql) {
    if (const int renewal = renewed(); renewal != DbCode::Ok) return withError<ExecResult>(renewal);
    return d->untilUnlocked([&](bool first) {
        ExecResult result;
        Statement st;
        const SQLRETURN rc = d->run(st, sql, first);
        if (!succeeded(rc)) {
            d->ranInto(result, st, rc);  // no data: an UPDATE or DELETE that matched nothing
            return result;
        }
        SQLLEN count = 0;
        if (!succeeded(SQLRowCount(st.h, &count)))
            noteFailure(result, diagnosticOf(SQL_HANDLE_STMT, st.h), false);  // what it changed is not known
        else if (count > 0)
            result.affected = count;
        return result;
    });
}

std::unique_ptr<PreparedQuery> Database::prepare(const QString& sql) {
    auto q = std::make_unique<PreparedQuery>();
    if (const int renewal = renewed(); renewal != DbCode::Ok) {
        q->error_ = renewal;
        return q;
    }
    SQLHSTMT h = SQL_NULL_HSTMT;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, d->dbc, &h))) { q->error_ = DbCode::NoStatement; return q; }
    QByteArray text = storedBytes(sql);
    if (!succeeded(SQLPrepare(h, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size())))) {
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        q->error_ = DbCode::ExecuteFailed;
        return q;
    }
    q->handle_ = h;
    q->db_ = this;
    q->sql_ = sql;
    q->error_ = DbCode::Ok;
    d->prepared.insert(q.get());
    return q;
}

PreparedQuery::~PreparedQuery() { forget(DbCode::Ok); }

void PreparedQuery::forget(int error) {
    if (db_ && handle_) {
        db_->d->prepared.erase(this);
        SQLFreeHandle(SQL_HANDLE_STMT, handle_);
    }
    handle_ = nullptr;
    db_ = nullptr;
    error_ = error;
}

QueryResult PreparedQuery::run(const QString& parameter) {
    QueryResult result;
    if (!db_ || !handle_) { result.error = error_ == DbCode::Ok ? Database::NotConnected : error_; return result; }
    Database::Impl& d = *db_->d;
    const SQLHSTMT h = handle_;
    QByteArray value = storedBytes(parameter);
    SQLLEN length = SQLLEN(value.size());
    // An empty text still needs a buffer to point at.
    if (value.isEmpty()) value.reserve(1);
    if (!succeeded(SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, SQLULEN(qMax<SQLLEN>(length, 1)),
                                    0, value.data(), length, &length))) {
        noteFailure(result, diagnosticOf(SQL_HANDLE_STMT, h), false);
    } else {
        d.broken.reset();
        if (!d.tellStatementHook(sql_)) {
            noteFailure(result, *d.broken, false);
        } else {
            result = d.untilUnlocked([&](bool) {
                QueryResult tried;
                // Declared first, so it outlives the statement if that has to go.
                RowStream stream(d.buf);
                const SQLRETURN rc = SQLExecute(h);
                if (rc == SQL_NO_DATA) {
                    tried.error = DbCode::NoData;
                } else if (!succeeded(rc)) {
                    noteFailure(tried, diagnosticOf(SQL_HANDLE_STMT, h));
                } else {
                    stream.run(h, tried, [&tried](const DbRowView& row) { tried.rows.append(rowOf(row)); });
                }
                if (stream.spoiled() || !succeeded(SQLFreeStmt(h, SQL_CLOSE))) {
                    // Not to be made ready for the next run: it goes now,
                    // before the stream it may still point into.
                    if (tried.ok() || tried.error == DbCode::NoData)
                        noteFailure(tried, diagnosticOf(SQL_HANDLE_STMT, h), false);
                    tried.lockedOut = false;
                    forget(DbCode::ExecuteFailed);
                }
                return tried;
            });
        }
    }
    // The parameter's buffer and length are this call's: the driver lets go of them.
    if (handle_ && !succeeded(SQLFreeStmt(h, SQL_RESET_PARAMS))) {
        if (result.ok() || result.error == DbCode::NoData) noteFailure(result, diagnosticOf(SQL_HANDLE_STMT, h), false);
        forget(DbCode::ExecuteFailed);
    }
    return result;
}

int Database::beginRead() {
    if (!d->connected && !d->released) return NotConnected;
    if (d->inRead) return DbCode::Ok;
    if (const int renewal = renewed(); renewal != DbCode::Ok) return renewal;
    Statement st;
    const SQLRETURN rc = d->run(st, QStringLiteral("BEGIN"));
    if (!succeeded(rc) && rc != SQL_NO_DATA) return DbCode::ExecuteFailed;
    d->inRead = true;
    d->transactionSchema = -1;
    return DbCode::Ok;
}

void Database::endRead() {
    if (!d->connected || !d->inRead) return;
    d->inRead = false;
    d->transactionSchema = -1;
    // A read changed nothing; rolling back also ends a transaction whose
    // first read failed on a lock.
    endTransaction(QStringLiteral("ROLLBACK"));
}

QString databasePathOf(const QString& connection) {
    QString value = databaseOptionOf(connection);
    if (!value.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return value;
    value = value.mid(5);
    const qsizetype end = value.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (end >= 0) value.truncate(end);
    if (value.startsWith(QLatin1String("//"))) {
        // An authority ("file://localhost/...") before the path.
        const qsizetype slash = value.indexOf(QLatin1Char('/'), 2);
        value = slash < 0 ? QString() : value.mid(slash);
    }
    return pathFromBytes(QByteArray::fromPercentEncoding(value.toUtf8()));
}

QString databaseUri(const QString& path) {
    // Only what has a meaning there is escaped: "%", "?" and "#" in a URI,
    // ";" in the connection string, and each byte that is not UTF-8, which
    // the connection string could not carry. Every other byte (a Cyrillic
    // letter, a blank, a brace) goes as it is, one byte for one.
    QByteArray out = "file:";
    // A path beginning "//" would read as an authority: an empty one goes first.
    if (path.startsWith(QLatin1String("//"))) out.append("//");
    static const char* hex = "0123456789ABCDEF";
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QStringView one = QStringView(path).mid(i, path.at(i).isHighSurrogate() ? 2 : 1);
        i += one.size() - 1;
        const bool undecoded = holdsUndecodedBytes(one);
        for (const char ch : pathBytes(one)) {
            if (undecoded || ch == '%' || ch == '?' || ch == '#' || ch == ';') {
                const auto c = static_cast<unsigned char>(ch);
                out.append('%').append(hex[c >> 4]).append(hex[c & 0xF]);
            } else {
                out.append(ch);
            }
        }
    }
    return QString::fromUtf8(out);
}

namespace {
QString nameOfPath(const QString& path) {
    // An absolute path is never read as a URI, and without a ";" nothing in
    // it ends the option: its own bytes, the shortest name there is.
    if (path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1Char(';')) && !holdsUndecodedBytes(path))
        return path;
    return databaseUri(path);
}
}  // namespace

QString databaseNameFor(const QString& path) {
    const QString given = nameOfPath(path);
    if (given.toUtf8().size() <= kMaxDatabaseNameBytes) return given;
    // Longer than the driver keeps: the same file by the path SQLite makes
    // of it, which a "..", a "." or a link may make much shorter.
    return nameOfPath(databaseFullPath(path));
}

QString databaseFullPath(const QString& path) {
    // As SQLite and the kernel make it: absolute, every link followed where
    // it stands, before the ".." after it.
    return resolvedPath(path);
}

bool databasePathTooLong(const QString& path) {
    return pathBytes(databaseFullPath(path)).size() > kMaxDatabasePathBytes ||
           databaseNameFor(path).toUtf8().size() > kMaxDatabaseNameBytes;
}

QString connectionStringFor(const QString& path) {
    QString text = fillText(QString::fromUtf8(kConnectionMask), {databaseNameFor(path)});
    // Rows are stepped out of the file as they are fetched, not gathered whole
    // by the driver first: a long list costs its table, not a second copy.
    text += QStringLiteral("StepAPI=1;");
    // LIKE that ignores letter case for Cyrillic too. The driver takes the
    // option's value up to the next ";" and splits it at ","; the extension's
    // path never holds either, and if it did the connection would rather keep
    // SQLite's own LIKE than take a cut path.
    const QString ext = likeExtensionPath();
    if (!ext.isEmpty() && !ext.contains(QLatin1Char(';')) && !ext.contains(QLatin1Char(',')))
        text += QStringLiteral("LoadExt=%1;").arg(ext);
    return text;
}

}  // namespace velmora

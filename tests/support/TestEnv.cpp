/*
 * Builds and tears down the surroundings of a test: a temporary folder, a database made from the
 * schema, and a source for the window system's clock. Living environments stand in a shared list,
 * and the newest one answers for that clock. Rows are arranged and checked over a connection made
 * at the first statement, apart from `shared.driverSql`, which only useDatabase() sets here. The
 * destructor turns what the scripted boxes and dialogs recorded into test failures.
 */
#include "support/TestEnv.h"

#include "database/LikeExtension.h"

#include <QDir>
#include <QFile>

#include <vector>

#include <gtest/gtest.h>

namespace velmora::test {

QString creatingConnection(const QString& path) {
    return QStringLiteral("Driver=SQLite3;Database=%1;").arg(databaseUri(path));
}

QList<ForeignFile> foreignFiles() {
    // The content is captured by value, since the returned function outlives this call.
    const auto bytes = [](QByteArray content) {
        return [content](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
        };
    };
    // The header's length of 16 takes in the literal's closing NUL: 15 characters and the NUL make
    // up SQLite's opening bytes.
    return {
        {"junk", bytes(QByteArray("Это не база данных 😀 ").repeated(200))},
        {"zero bytes", bytes(QByteArray())},
        {"sqlite header only", bytes(QByteArray("SQLite format 3", 16))},
        {"sqlite without the tables",
         [](const QString& path) {
             const QString creating = creatingConnection(path);
             Database db(creating);
             return db.open() == DbCode::Ok &&
                    db.execute(QStringLiteral("CREATE TABLE Resistors (ID INTEGER PRIMARY KEY)")).ok();
         }},
    };
}

QString builtLikeModule() { return QStringLiteral(VELMORA_BUILT_LIKE_MODULE); }

void useBuiltLikeModule() { setLikeExtensionPath(QDir::toNativeSeparators(builtLikeModule())); }

bool makeDatabase(const QString& path) {
    if (QFile::exists(path)) return false;
    QFile schema(QStringLiteral(VELMORA_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly)) return false;
    const QString creating = creatingConnection(path);
    Database db(creating);
    if (db.open() != DbCode::Ok) return false;
    QString text;
    // Comment lines go first, since a ';' in one would cut a statement in two below.
    for (const QString& line : QString::fromUtf8(schema.readAll()).split('\n'))
        if (!line.trimmed().startsWith(QStringLiteral("--"))) text += line + '\n';
    // One transaction: a fresh file per test stays cheap.
    if (!db.execute(QStringLiteral("BEGIN")).ok()) return false;
    // Splits at each ';' wherever it stands, so the schema must hold none inside a text literal or
    // a trigger body.
    for (const QString& statement : text.split(';')) {
        if (statement.trimmed().isEmpty()) continue;
        if (!db.execute(statement).ok()) return false;
    }
    return db.execute(QStringLiteral("COMMIT")).ok();
}

namespace {
// The environments alive, the newest last: the window system's clock is the newest one's.
std::vector<const TestEnv*>& liveEnvs() {
    static std::vector<const TestEnv*> envs;
    return envs;
}
}  // namespace

TestEnv::TestEnv(bool withDatabase)
    // Users keep their files in folders like these; every test runs in one.
    : ctx{clock, boxes, dialogs, shared, QString()},
      dir_(QDir::tempPath() + QStringLiteral("/Склад Ивана; тест-XXXXXX")) {
    // Members are built in the order they are declared, `ctx` before `dir_`, so the folder can be
    // filled in only here.
    ctx.programFolder = folder();
    direct_ = connectionStringFor(dbPath());
    if (withDatabase && !makeDatabase(dbPath())) ADD_FAILURE() << "could not make " << dbPath().toStdString();
    // Set once, by the first environment: the lambda looks up the newest at each reading, so a
    // later one takes over just by joining the list.
    if (liveEnvs().empty()) InputTime::setSource([] { return liveEnvs().back()->inputReading(); });
    liveEnvs().push_back(this);
}

// Far from 0, which the window system gives for no time at all.
InputTime::Stamp TestEnv::inputNow() const {
    // With the clock at 250, `busyMs` 40 and `serverShiftMs` 1000, the stamp is 101290, while the
    // steady part of inputReading() is 290.
    return InputTime::Stamp(100000 + clock.elapsed() + busyMs + serverShiftMs);
}

InputTime::Reading TestEnv::inputReading() const { return {inputNow(), clock.elapsed() + busyMs, ++sequence_}; }

TestEnv::~TestEnv() {
    // Erased by pointer, not popped, so environments may end in any order.
    std::erase(liveEnvs(), this);
    if (liveEnvs().empty()) InputTime::setSource(nullptr);
    // Closed before `dir_` removes the folder that holds the database file.
    delete db_;
    for (const auto& f : boxes.failures()) ADD_FAILURE() << f.toStdString();
    for (const auto& f : dialogs.failures()) ADD_FAILURE() << f.toStdString();
    if (boxes.pendingExpectations() != 0)
        ADD_FAILURE() << boxes.pendingExpectations() << " expected message box(es) never shown";
}

QString TestEnv::folder() const { return QDir(dir_.path()).absolutePath() + '/'; }
QString TestEnv::dbPath() const { return folder() + QStringLiteral("Korvane.mdb"); }

void TestEnv::useDatabase() { shared.driverSql = connectionStringFor(dbPath()); }

void TestEnv::exec(const QString& sql) {
    if (!db_) db_ = new Database(direct_);
    if (db_->open() != DbCode::Ok) { ADD_FAILURE() << "cannot open the test database"; return; }
    const ExecResult r = db_->execute(sql);
    if (!r.ok()) ADD_FAILURE() << "statement failed (" << r.error << "): " << sql.toStdString();
}

QList<QStringList> TestEnv::rows(const QString& sql) {
    if (!db_) db_ = new Database(direct_);
    if (db_->open() != DbCode::Ok) { ADD_FAILURE() << "cannot open the test database"; return {}; }
    const QueryResult r = db_->query(sql);
    // NoData is no failure: the caller gets an empty list.
    if (r.error != DbCode::Ok && r.error != DbCode::NoData)
        ADD_FAILURE() << "query failed (" << r.error << "): " << sql.toStdString();
    QList<QStringList> out;
    for (const auto& row : r.rows) out.append(row.fields);
    return out;
}

QString TestEnv::scalar(const QString& sql) {
    const auto r = rows(sql);
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

void TestEnv::writeFile(const QString& name, const QString& text) {
    QFile f(folder() + name);
    if (!f.open(QIODevice::WriteOnly)) { ADD_FAILURE() << "cannot write " << name.toStdString(); return; }
    f.write(text.toUtf8());
}

QString TestEnv::readFile(const QString& name) const {
    QFile f(folder() + name);
    // A file that cannot be opened reads as empty text, without failing the test.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace velmora::test

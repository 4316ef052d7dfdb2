#pragma once

#include "database/Database.h"
#include "model/AppContext.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/InputTime.h"
#include "platform/MessageBoxes.h"
#include "support/ManualClock.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessageBoxes.h"

#include <QStringList>

#include <functional>
#include <ostream>
#include <QTemporaryDir>

namespace velmora::test {

// A temporary program folder with a fresh Korvane.mdb made from db/schema.sql,
// a manual clock, scripted boxes and dialogs, and the shared values.
// On destruction it fails the test on an unexpected box or dialog, or on an
// expected box that never came.
class TestEnv {
public:
    explicit TestEnv(bool withDatabase = true);
    ~TestEnv();

    QString folder() const;       // program folder, ending with "/"
    QString dbPath() const;       // <folder>Korvane.mdb
    // Sets Driver_SQL to the database file (what the start-up check does).
    void useDatabase();

    // Direct access to the database file, for arranging and checking rows.
    void exec(const QString& sql);
    QList<QStringList> rows(const QString& sql);
    QString scalar(const QString& sql);  // first field of the first row, "" for no row

    // Writes a whole text file into the program folder.
    void writeFile(const QString& name, const QString& text);
    QString readFile(const QString& name) const;

    ManualClock clock;
    // The window system's clock (InputTime) reads the manual clock, plus the
    // time the program spent busy that the manual clock does not count (a
    // write that waited for another program's lock): a test adds that here.
    std::int64_t busyMs = 0;
    // How far the window system's clock alone was moved on (as faketime moves
    // an X server's): the program's steady clock does not see it.
    std::int64_t serverShiftMs = 0;
    // Now on the window system's clock.
    InputTime::Stamp inputNow() const;
    // A reading of the window system's clock, as the program takes one: its
    // stamp, the program's steady clock, and the request's sequence, one
    // more than the reading before.
    InputTime::Reading inputReading() const;
    // The sequence of the last reading: an event that reached the program
    // before it carries a smaller one.
    InputTime::Sequence lastSequence() const { return sequence_; }
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    SharedValues shared;
    AppContext ctx;

private:
    QTemporaryDir dir_;
    mutable InputTime::Sequence sequence_ = 1000;
    QString direct_;  // connection string of the checking connection
    Database* db_ = nullptr;
};

// A connection string to `path` that lets the driver create the file.
QString creatingConnection(const QString& path);

// Files that are not the program's database: junk, zero bytes, a bare SQLite
// header and an SQLite file without the program's tables.
struct ForeignFile {
    const char* label;
    std::function<bool(const QString& path)> make;
};
QList<ForeignFile> foreignFiles();

// Makes a database file at `path` from the schema (replacing nothing: fails if it exists).
bool makeDatabase(const QString& path);

// The LIKE module where the build put it. The test and benchmark programs are
// not beside it, so they hand it to the program's library (useBuiltLikeModule)
// before anything connects.
QString builtLikeModule();
void useBuiltLikeModule();

}  // namespace velmora::test

namespace velmora {

// The status text as its text in test failure messages.
inline void PrintTo(const StatusText& status, std::ostream* os) { *os << '"' << status.text().toStdString() << '"'; }

}  // namespace velmora

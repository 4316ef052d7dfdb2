#pragma once

#include "platform/Clock.h"

#include <QString>

namespace velmora {

struct AppContext;
class PageContainer;

// Decides where the database file is, publishes Driver_SQL when it exists and
// tells every page whether it does (entry 2), one page every 10 ms.
class StartupCheck {
public:
    static inline const QString kDatabaseFileName = QStringLiteral("Korvane.mdb");

    StartupCheck(AppContext& ctx, PageContainer& pages);

    // True when `path` is a file the driver opens as an SQLite database that
    // holds the program's seven tables. A zero-byte or junk file is not.
    static bool isProgramDatabase(const QString& path);

    // One pass; the part up to the page visit runs at once (the missing-file
    // box included), the rest follows by timers.
    void run();
    // Stops the timed steps for good (the window has closed).
    void stop();

    const QString& databasePath() const { return databasePath_; }
    // The database path less the file name; empty before the first pass.
    const QString& databaseFolder() const { return databaseFolder_; }
    // 0 file present, 1 missing; -1 before the first pass.
    int lastResult() const { return lastResult_; }

private:
    void visitNextPage(int result);

    AppContext& ctx_;
    PageContainer& pages_;
    QString databasePath_;
    QString databaseFolder_;
    int lastResult_ = -1;
    // Page-visit counters over 0..7: the present file's counts down from 7,
    // the missing file's up from 0.
    int presentCounter_ = 8;
    int missingCounter_ = -1;
    Delay presentStatus_;
    Delay missingStatus_;
    Ticker presentVisit_;
    Ticker missingVisit_;
};

}  // namespace velmora

#pragma once

#include <QString>

namespace velmora {

struct AppContext;

// Puts a chosen database file in the place named by "Setup.ini"; a file
// already there is first moved into "moved_bases" under a date stamp.
class DatabaseImport {
public:
    explicit DatabaseImport(AppContext& ctx) : ctx_(ctx) {}

    // Runs the whole import; true when the chosen file is in place (the
    // start-up check then runs again). Failures are reported in Mes_O.
    bool run();

    // Where the import puts the file: Base_Path of "Setup.ini" or the program folder.
    QString targetPath() const;

private:
    bool importFile();
    QString setupValue(const QString& key) const;
    AppContext& ctx_;
};

}  // namespace velmora

#pragma once

#include "platform/StatusText.h"
#include "platform/UserRequests.h"

#include <QString>

#include <cstdint>

namespace velmora {

class Clock;
class MessageBoxes;
class FileDialogs;

// The two program-wide values shared by name, the count that orders what
// happened in the program, and the user's requests not carried out yet.
struct SharedValues {
    StatusText mesO = QStringLiteral("Строка состояния");  // Mes_O: current status text
    QString driverSql;                                   // Driver_SQL: connection string
    // Every request of the user's that holds the close until it has ended:
    // the lines of the forms and dialogs hold theirs here, and so do the
    // pages, the settings save and the import.
    UserRequests requests;

    // A moment later than every one handed out before: tells whether a row
    // was listed before or after a save wrote its part or group.
    std::uint64_t nextMoment() { return ++moments_; }

private:
    std::uint64_t moments_ = 0;
};

// What every schema object is handed when it is built, instead of globals.
struct AppContext {
    Clock& clock;
    MessageBoxes& boxes;
    FileDialogs& dialogs;
    SharedValues& shared;
    QString programFolder;  // ends with the separator
};

}  // namespace velmora

#pragma once

#include "platform/StatusText.h"

#include <QString>

namespace velmora {

class Clock;
class MessageBoxes;
class FileDialogs;

// The two program-wide values shared by name.
struct SharedValues {
    StatusText mesO = QStringLiteral("Строка состояния");  // Mes_O: current status text
    QString driverSql;                                   // Driver_SQL: connection string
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

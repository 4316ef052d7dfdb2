#pragma once

#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QString>

#include <cstdint>

namespace velmora {

struct AppContext;
class MessageBoxes;
class PageContainer;
class SettingsPage;

// Decides where the database file is, publishes Driver_SQL when it exists and
// tells every page whether it does (entry 2), one page every 10 ms.
class StartupCheck {
public:
    static inline const QString kDatabaseFileName = QStringLiteral("Korvane.mdb");
    static inline const QString kBusyText = QStringLiteral(
        "Файл базы данных занят другой программой!!!\r\nНажмите \"ОК\",чтобы проверить его снова.");
    static inline const QString kBusyCaption = QStringLiteral("БД занята");
    // Said after the connected text when the connection's LIKE cannot fold
    // Cyrillic letter case (the module beside the program is missing).
    static inline const QString kNoFoldingStatus = QStringLiteral(
        "Не загружен модуль сравнения букв: поиск различает заглавные и строчные русские буквы");
    static inline const QString kBusyStatus =
        QStringLiteral("БД занята другой программой. Повторите действие,когда она освободится");
    static inline const QString kMissingText =
        QStringLiteral(" Отсутствует файл базы данных!!!\r\nУкажите путь к папке,содержащей БД.");
    static inline const QString kMissingStatus = QStringLiteral("БД не найдена. Укажите путь к БД");
    // A path longer than the database engine takes: the file may well be
    // there, but cannot be opened where it is (%1 the path).
    static inline const QString kTooLongText =
        QStringLiteral("Путь к файлу базы данных слишком длинный!!!\r\n%1\r\nУкажите путь к папке покороче.");
    static inline const QString kTooLongStatus = QStringLiteral("Путь к БД слишком длинный. Укажите путь покороче");

    // "Settings.ini" cannot be read (%1 the file, %2 the system's reason):
    // no folder is known, and the program's own is not taken for it. The
    // database may well be there: it is the file the user can put right.
    static inline const QString kUnreadableText = QStringLiteral(
        "Не удалось прочитать файл настроек %1:\r\n%2\r\nПапка БД неизвестна, БД не подключена.\r\n"
        "Дайте программе право читать этот файл либо замените или удалите его (без него используются "
        "настройки по умолчанию), затем перезапустите программу.");
    static inline const QString kUnreadableStatus =
        QStringLiteral("Файл настроек не прочитан, БД не подключена. Исправьте файл настроек и перезапустите программу");

    StartupCheck(AppContext& ctx, PageContainer& pages);

    // The database file that "Settings.ini" in `programFolder` names: its
    // Base_Path, or the program folder, and the file name. "" where the
    // file cannot be read: `read` (where given) tells what was read.
    static QString databasePathIn(const QString& programFolder, IniFile::Value* read = nullptr);

    // What a check of a database file finds: a file the driver opens as an
    // SQLite database holding the program's seven tables; one that another
    // program holds locked beyond the connection's timeout, so its tables
    // cannot be read now; or anything else (missing, a folder, zero bytes,
    // junk, a path too long to open: see databasePathTooLong).
    enum class FileState { Usable, Busy, Unusable };
    static FileState databaseState(const QString& path);
    // The same for the file as it lies on the disk, read without its journal
    // or WAL and without a lock, writing nothing beside it: whether a file
    // SQLite cannot open where it lies is the program's database all the same.
    static FileState storedState(const QString& path);

    // The state of `path`, asking the user whether to check again while it
    // is busy. Busy when the user gave up waiting.
    static FileState stateAskingWhileBusy(MessageBoxes& boxes, const QString& path);

    // One pass; the part up to the page visit runs at once (the missing-file
    // box included), the rest follows by timers.
    void run();
    // Stops the timed steps for good (the window has closed).
    void stop();

    const QString& databasePath() const { return databasePath_; }
    // The database path less the file name; empty before the first pass.
    const QString& databaseFolder() const { return databaseFolder_; }
    // 0 file present, 1 missing (the user was told so); -1 before the first pass.
    int lastResult() const { return lastResult_; }

private:
    void visitNextPage(int result);
    // A status text of this pass, set when its delay ends; `settingsRead`
    // where the pass read Settings.ini. Where the Settings page could not
    // read the file after this pass did, its text stays: the pass's own
    // ("БД успешно подключена") would hide that failure.
    void tell(const QString& text, bool settingsRead = true);

    AppContext& ctx_;
    PageContainer& pages_;
    QString databasePath_;
    QString databaseFolder_;
    int lastResult_ = -1;
    // What the last pass read of Base_Path: handed to the Settings page,
    // which shows the folder it decided and keeps this as what the file held.
    IniFile::Value storedBasePath_;
    SettingsPage* settingsPage_ = nullptr;
    // The count of status texts set as the last pass began, and whether it
    // read the file.
    std::uint64_t passBegan_ = 0;
    bool settingsRead_ = true;
    // Counts the passes: a pass started while a box of an earlier one was
    // open (new settings saved meanwhile) has the last word.
    int pass_ = 0;
    // Page-visit counters over 0..7: the present file's counts down from 7,
    // the missing file's up from 0.
    int presentCounter_ = 8;
    int missingCounter_ = -1;
    Delay presentStatus_;
    Delay noFoldingStatus_;
    Delay busyStatus_;
    Delay missingStatus_;
    QString missingStatusText_;
    Ticker presentVisit_;
    Ticker missingVisit_;
};

}  // namespace velmora

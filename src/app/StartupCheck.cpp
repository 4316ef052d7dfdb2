#include "app/StartupCheck.h"

#include "app/PageContainer.h"
#include "app/SettingsPage.h"
#include "database/Database.h"
#include "database/StatementMask.h"
#include "model/AppContext.h"
#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"

#include <QDir>

namespace velmora {

namespace {
constexpr int kVisitTicks = 8;
constexpr int kVisitIndexes = 8;  // seven pages and the index with no page

bool isFile(const QString& path) { return FileTools::exists(path); }

// Whether `schema` of `db` holds the program's seven tables.
StartupCheck::FileState tablesState(Database& db, const QString& schema = QStringLiteral("main")) {
    const QueryResult r = db.query(fillText(
        QStringLiteral("SELECT COUNT(*) FROM \"%1\".sqlite_master WHERE type='table' AND name IN "
                       "('Resistors','Capacitors','Diodes','Transistors','Chips','Others','GS')"),
        {schema}));
    if (r.lockedOut) return StartupCheck::FileState::Busy;
    return r.ok() && r.fields(0).value(0) == QStringLiteral("7") ? StartupCheck::FileState::Usable
                                                                 : StartupCheck::FileState::Unusable;
}
}  // namespace

namespace {
QString databasePathFor(const QString& programFolder, const QString& basePath) {
    // Base_Path ends with the separator; the file name is appended directly.
    return (basePath.isEmpty() ? programFolder : basePath) + StartupCheck::kDatabaseFileName;
}
}  // namespace

QString StartupCheck::databasePathIn(const QString& programFolder, IniFile::Value* read) {
    const IniFile::Value basePath = IniFile(FileTools::join(programFolder, QStringLiteral("Settings.ini")))
                                        .read(QStringLiteral("Main"), QStringLiteral("Base_Path"));
    if (read) *read = basePath;
    return basePath.unreadable() ? QString() : databasePathFor(programFolder, basePath.text);
}

StartupCheck::FileState StartupCheck::databaseState(const QString& path) {
    if (!isFile(path) || databasePathTooLong(path)) return FileState::Unusable;
    // Only through SQLite, never a descriptor of our own: closing one would
    // drop every lock the program's connections hold on the file. An empty
    // file reads as a database without tables, junk fails the read; both are
    // only read, so nothing is written into them.
    const QString connection = connectionStringFor(path);
    Database db(connection);
    if (db.open() != DbCode::Ok) return FileState::Unusable;
    return tablesState(db);
}

StartupCheck::FileState StartupCheck::storedState(const QString& path) {
    if (!isFile(path)) return FileState::Unusable;
    // Attached by a statement, which takes the URI and its options at any
    // length SQLite takes the path: a connection string would have to fit
    // them into the driver's name.
    const QString connection = fillText(QString::fromUtf8(kConnectionMask), {QStringLiteral(":memory:")});
    Database db(connection);
    if (db.open() != DbCode::Ok) return FileState::Unusable;
    const QString uri = databaseUri(path) + QStringLiteral("?mode=ro&immutable=1");
    if (!db.execute(fillSql(QStringLiteral("ATTACH DATABASE '%1' AS stored"), {uri})).ok())
        return FileState::Unusable;
    return tablesState(db, QStringLiteral("stored"));
}

StartupCheck::FileState StartupCheck::stateAskingWhileBusy(MessageBoxes& boxes, const QString& path) {
    FileState state = databaseState(path);
    while (state == FileState::Busy &&
           boxes.show(kBusyText, kBusyCaption, BoxButtons::OkCancel, BoxIcon::Warning) == BoxAnswer::Ok)
        state = databaseState(path);
    return state;
}

StartupCheck::StartupCheck(AppContext& ctx, PageContainer& pages)
    : ctx_(ctx),
      pages_(pages),
      presentStatus_(ctx.clock, 500, [this] { tell(QStringLiteral("БД успешно подключена")); }),
      noFoldingStatus_(ctx.clock, 1500, [this] { tell(kNoFoldingStatus); }),
      busyStatus_(ctx.clock, 500, [this] { tell(kBusyStatus); }),
      missingStatus_(ctx.clock, 500, [this] { tell(missingStatusText_, settingsRead_); }),
      presentVisit_(ctx.clock, 10, [this] { visitNextPage(0); }),
      missingVisit_(ctx.clock, 10, [this] { visitNextPage(1); }) {}

void StartupCheck::run() {
    const int pass = ++pass_;
    passBegan_ = ctx_.shared.mesO.sets();
    const QString settingsPath = FileTools::join(ctx_.programFolder, QStringLiteral("Settings.ini"));
    storedBasePath_ = IniFile(settingsPath).read(QStringLiteral("Main"), QStringLiteral("Base_Path"));
    for (int i = 0; i < pages_.pageCount(); ++i) {
        if (auto* settingsPage = qobject_cast<SettingsPage*>(pages_.page(i))) {
            settingsPage_ = settingsPage;
            settingsPage->takeStoredBasePath(storedBasePath_);
        }
    }
    // A file that cannot be read is no missing file: the folder it names is
    // unknown, and the program's own folder is not taken in its stead.
    const bool unreadable = storedBasePath_.unreadable();
    settingsRead_ = !unreadable;
    QString fallback;
    if (!unreadable && !storedBasePath_.fileThere)
        fallback = QStringLiteral("Не найден  файл настроек. Используются настройки по умолчанию");
    else if (!unreadable && storedBasePath_.text.isEmpty())
        fallback = QStringLiteral("Не найден путь к БД. Используется путь по умолчанию");
    if (!unreadable) databasePath_ = databasePathFor(ctx_.programFolder, storedBasePath_.text);

    // A pass started while an earlier visit is still going starts the visit afresh.
    presentVisit_.stop();
    missingVisit_.stop();
    presentCounter_ = kVisitIndexes;
    missingCounter_ = -1;
    // A file the driver cannot use counts as missing. A file another program
    // holds locked is there: once the lock is gone every page can use it.
    // One at a path too long to open counts as missing too, but the user is
    // told why: the file may well be there.
    const QString path = databasePath_;  // a pass run from the box replaces the member
    const bool tooLong = !unreadable && databasePathTooLong(path);
    const FileState state =
        tooLong || unreadable ? FileState::Unusable : stateAskingWhileBusy(ctx_.boxes, path);
    if (pass != pass_)
        return;
    if (state != FileState::Unusable) {
        lastResult_ = 0;
        presentVisit_.start(kVisitTicks);
        ctx_.shared.driverSql = connectionStringFor(databasePath_);
        if (state == FileState::Busy) {
            busyStatus_.start();
        } else {
            presentStatus_.start();
            // Duplicate tests still ignore letter case then (they fold in the
            // program), but searches by marking do not: the user should know.
            Database db(ctx_.shared.driverSql);
            if (db.open() == DbCode::Ok && !db.likeFoldsCase()) noFoldingStatus_.start();
        }
    } else {
        lastResult_ = 1;
        const QString text =
            unreadable ? fillText(kUnreadableText, {QDir::toNativeSeparators(settingsPath), storedBasePath_.reason})
            : tooLong  ? fillText(kTooLongText, {QDir::toNativeSeparators(databaseFullPath(path))})
                       : kMissingText;
        ctx_.boxes.show(text,
                        QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
        if (pass != pass_)
            return;
        missingStatusText_ = unreadable ? kUnreadableStatus : tooLong ? kTooLongStatus : kMissingStatus;
        missingStatus_.start();
        missingVisit_.start(kVisitTicks);
    }
    // Where the file could not be read, the folder stays the one found last.
    if (!unreadable) databaseFolder_ = databasePath_.chopped(kDatabaseFileName.size());
    if (!fallback.isEmpty())
        ctx_.shared.mesO = fallback;
}

void StartupCheck::tell(const QString& text, bool settingsRead) {
    if (settingsRead && settingsPage_ && settingsPage_->tellsUnreadable(passBegan_))
        return;
    ctx_.shared.mesO = text;
}

void StartupCheck::visitNextPage(int result) {
    int index;
    if (result == 0) {
        presentCounter_ = presentCounter_ <= 0 ? kVisitIndexes - 1 : presentCounter_ - 1;
        index = presentCounter_;
    } else {
        missingCounter_ = missingCounter_ >= kVisitIndexes - 1 ? 0 : missingCounter_ + 1;
        index = missingCounter_;
    }
    pages_.selectPage(index);
    pages_.sendToPages(PageContainer::StartupResultEntry, result);
}

void StartupCheck::stop() {
    presentStatus_.stop();
    noFoldingStatus_.stop();
    busyStatus_.stop();
    missingStatus_.stop();
    presentVisit_.stop();
    missingVisit_.stop();
}

}  // namespace velmora

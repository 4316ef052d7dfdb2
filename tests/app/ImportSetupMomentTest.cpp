#include "ImportTestSupport.h"

#include "platform/IniFile.h"
#include "platform/NotIniFiles.h"
#include "support/AsUnprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace velmora::test {
namespace {

// What happens to Setup.ini while the import's file dialog is open: it is
// put right (another folder, or no Base_Path at all), or made a file that
// cannot be read (the causes of unreadableIniFiles, by their index).
struct WhileOpen {
    const char* label;
    // Base_Path written in its place: "B" the corrected folder, "" none.
    const char* corrected;
    int unreadable;  // -1: readable
};
void PrintTo(const WhileOpen& c, std::ostream* os) { *os << c.label; }

// What one import did, in words: the status, the dialogs opened, the Chips
// marking in each folder's database, and each folder's moved_bases.
QStringList importWithSetupChangedMeanwhile(const WhileOpen& c) {
    ImportShell s;
    s.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\n").arg(s.env.folder()));
    s.start();
    const QString a = s.env.folder() + QStringLiteral("Папка «прежняя» БД/");
    const QString b = s.env.folder() + QStringLiteral("Папка исправленная 'БД' 📦/");
    for (const QString& folder : {a, b}) {
        if (!QDir().mkpath(folder) || !makeDatabase(folder + QStringLiteral("Korvane.mdb"))) return {"not made"};
    }
    s.env.exec(QStringLiteral("UPDATE Chips SET Nam='программы' WHERE ID=1"));
    const auto mark = [](const QString& folder, const QString& marking) {
        const QString connection = connectionStringFor(folder + QStringLiteral("Korvane.mdb"));
        Database db(connection);
        return db.open() == DbCode::Ok &&
               db.execute(QStringLiteral("UPDATE Chips SET Nam='%1' WHERE ID=1").arg(marking)).ok();
    };
    if (!mark(a, QStringLiteral("прежняя")) || !mark(b, QStringLiteral("исправленная"))) return {"not marked"};
    const QString source = makeSource(s.env, QStringLiteral("Копия «склада» 😀.mdb"), QStringLiteral("К155ЛА3 «новая»"));
    const QString setup = s.env.folder() + QStringLiteral("Setup.ini");
    s.env.writeFile(QStringLiteral("Setup.ini"), QStringLiteral("[Main]\r\nBase_Path=%1\r\n").arg(a));
    const QString corrected = QStringLiteral("[Main]\r\nBackup_Path=%1\r\n%2")
                                  .arg(s.env.folder(), QString::fromUtf8(c.corrected) == QLatin1String("B")
                                                           ? QStringLiteral("Base_Path=%1\r\n").arg(b)
                                                           : QString());
    QString reason;
    bool made = true;
    s.env.clock.setLocalTime(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 5)));
    s.env.dialogs.queueFile(source, [&] {
        if (c.unreadable < 0) {
            s.env.writeFile(QStringLiteral("Setup.ini"), corrected);
            return;
        }
        // What the file would name if it were read: the corrected folder.
        const UnreadableIniFile cause = unreadableIniFiles(corrected.toUtf8()).at(c.unreadable);
        reason = cause.reason;
        made = QFile::remove(setup) && cause.make(setup);
    });
    s.requestImport();
    IniFile::setFaultSeam(nullptr);
    if (!made) return {"not made unreadable"};
    const QString status = s.env.shared.mesO;
    const QString unread = QStringLiteral("Импорт не выполнен: не удалось прочитать файл %1: %2")
                               .arg(QDir::toNativeSeparators(setup), reason);
    const auto moved = [](const QString& folder) {
        QStringList names;
        for (const QString& name : QDir(folder + QStringLiteral("moved_bases")).entryList(QDir::Files))
            names << name + QStringLiteral("=") +
                         chipsMarking(folder + QStringLiteral("moved_bases/") + name);
        return names.join(QLatin1Char(','));
    };
    return {status == kImported ? QStringLiteral("imported") : status == unread ? QStringLiteral("unread") : status,
            QString::number(s.env.dialogs.fileRequests().size()),
            QStringLiteral("A ") + chipsMarking(a + QStringLiteral("Korvane.mdb")),
            QStringLiteral("A moved ") + moved(a),
            QStringLiteral("B ") + chipsMarking(b + QStringLiteral("Korvane.mdb")),
            QStringLiteral("B moved ") + moved(b),
            QStringLiteral("program ") + chipsMarking(s.env.dbPath()),
            QStringLiteral("program moved ") + moved(s.env.folder())};
}

// Setup.ini names the folder A when "Восстановить базу данных" is pressed and
// is changed while the file dialog is open. The file goes where Setup.ini
// says once the user has chosen: a folder put right takes it (its own
// database put aside in its moved_bases), no Base_Path the program folder,
// and A's database is never touched. A Setup.ini that cannot be read by then
// stops the import with its reason in the status line, and nothing anywhere
// is moved.
TEST(DatabaseImport, setupIniIsReadForTheTargetOnlyOnceTheUserHasChosen) {
    const QString stamp = QStringLiteral("20240517-09-30-05_moved_base.mdb=");
    const QStringList intoB = {"imported", "1", "A прежняя", "A moved ", "B К155ЛА3 «новая»",
                               "B moved " + stamp + "исправленная", "program программы", "program moved "};
    const QStringList intoProgram = {"imported", "1", "A прежняя", "A moved ", "B исправленная", "B moved ",
                                     "program К155ЛА3 «новая»", "program moved " + stamp + "программы"};
    const QStringList stopped = {"unread", "1", "A прежняя", "A moved ", "B исправленная", "B moved ",
                                 "program программы", "program moved "};
    QList<std::pair<WhileOpen, QStringList>> cases = {
        {{"put right to another folder", "B", -1}, intoB},
        {{"put right to no Base_Path", "", -1}, intoProgram},
    };
    const QList<UnreadableIniFile> causes = unreadableIniFiles({});
    for (int i = 0; i < causes.size(); ++i) cases.append({{causes.at(i).label, "B", i}, stopped});
    for (const auto& entry : cases) {
        const WhileOpen& c = entry.first;
        const QStringList& expected = entry.second;
        SCOPED_TRACE(c.label);
        const bool unprivileged = c.unreadable >= 0 && causes.at(c.unreadable).unprivileged;
        const std::optional<QStringList> said =
            unprivileged ? asUnprivileged([&c] { return importWithSetupChangedMeanwhile(c); })
                         : std::optional<QStringList>(importWithSetupChangedMeanwhile(c));
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, expected);
    }
}

}  // namespace
}  // namespace velmora::test

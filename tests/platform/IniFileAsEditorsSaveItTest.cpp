#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "paths/ResolvedPath.h"
#include "support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

#define BOM "\xEF\xBB\xBF"
// "Данные/Склад №1" and "копии" in Windows-1251, as an old Windows disk names them.
#define CP1251_FOLDER "/\xc4\xe0\xed\xed\xfb\xe5/\xd1\xea\xeb\xe0\xe4 \xb9" "1/"
#define CP1251_COPIES "/\xea\xee\xef\xe8\xe8/"

const char* const kKeys[] = {"Base_Path", "Backup_Path", "BUP", "IND"};
constexpr char kNone[] = "<нет>";

// An ini file as an editor saved it, what a read of each of kKeys in [Main]
// gives (the value, or kNone where the file lacks it), and the file after
// IND=0 and a new Backup_Path are written into it.
struct Saved {
    const char* label;
    QByteArray bytes;
    QList<QByteArray> read;  // the bytes of each value: a cp1251 folder is read by its bytes
    QByteArray written;
    // Where c2e982f's reader gave other values: what it gave, and why that was wrong.
    const char* c2e982f = nullptr;
};

const QByteArray kCopies = "/копии «новые» 📦/";

QList<Saved> savedFiles() {
    const QByteArray user = "/данные/Склад «Иван» 😀/";
    const QByteArray crlf = "[Main]\r\nBase_Path=" + user + "\r\nBackup_Path=/копии/\r\nBUP=1\r\nIND=1\r\n";
    const QByteArray lf = QByteArray(crlf).replace("\r\n", "\n");
    const QByteArray crlfWritten = "[Main]\r\nBase_Path=" + user + "\r\nBackup_Path=" + kCopies + "\r\nBUP=1\r\nIND=0\r\n";
    const QByteArray lfWritten = QByteArray(crlfWritten).replace("\r\n", "\n");
    const QList<QByteArray> all = {user, "/копии/", "1", "1"};
    return {
        {"UTF-8, CRLF", crlf, all, crlfWritten},
        {"UTF-8 with a BOM, CRLF (Notepad)", BOM + crlf, all, BOM + crlfWritten},
        {"UTF-8, LF", lf, all, lfWritten},
        {"UTF-8 with a BOM, LF", BOM + lf, all, BOM + lfWritten},
        {"cp1251 values, CRLF", "[Main]\r\nBase_Path=" CP1251_FOLDER "\r\nBUP=1\r\n",
         {CP1251_FOLDER, kNone, "1", kNone},
         "[Main]\r\nBase_Path=" CP1251_FOLDER "\r\nBUP=1\r\nIND=0\r\nBackup_Path=" + kCopies + "\r\n",
         "U+FFFD for each cp1251 byte: a folder that is not the one the file names"},
        {"cp1251 values with a BOM, LF", BOM "[Main]\nBase_Path=" CP1251_FOLDER "\nBackup_Path=" CP1251_COPIES "\nIND=1\n",
         {CP1251_FOLDER, CP1251_COPIES, kNone, "1"},
         BOM "[Main]\nBase_Path=" CP1251_FOLDER "\nBackup_Path=" + kCopies + "\nIND=0\n",
         "U+FFFD for each cp1251 byte: a folder that is not the one the file names"},
        {"blank lines and comments",
         "; Настройки «склада» 😀\r\n\r\n[Main]\r\n; BUP=0\r\n\r\nBase_Path=/данные/\r\n\r\n\tBUP\t=\t1\r\n# IND=0\r\n",
         {"/данные/", kNone, "1", kNone},
         "; Настройки «склада» 😀\r\n\r\n[Main]\r\n; BUP=0\r\n\r\nBase_Path=/данные/\r\n\r\n\tBUP\t=\t1\r\n# IND=0\r\n"
         "IND=0\r\nBackup_Path=" + kCopies + "\r\n"},
        {"a BOM, then a blank line and a comment", BOM "\r\n; комментарий 😀\r\n[Main]\r\nBUP=1\r\n",
         {kNone, kNone, "1", kNone},
         BOM "\r\n; комментарий 😀\r\n[Main]\r\nBUP=1\r\nIND=0\r\nBackup_Path=" + kCopies + "\r\n"},
        {"keys given twice: the first holds",
         "[Main]\r\nBUP=1\r\nBUP=0\r\nbup=5\r\nBase_Path=/первый/\r\nBase_Path=/второй/\r\n",
         {"/первый/", kNone, "1", kNone},
         "[Main]\r\nBUP=1\r\nBUP=0\r\nbup=5\r\nBase_Path=/первый/\r\nBase_Path=/второй/\r\nIND=0\r\nBackup_Path=" +
             kCopies + "\r\n"},
        {"a section given twice: the first holds", "[Main]\r\nBUP=1\r\n[Прочее]\r\nIND=0\r\n[Main]\r\nIND=1\r\n",
         {kNone, kNone, "1", kNone},
         "[Main]\r\nBUP=1\r\nIND=0\r\nBackup_Path=" + kCopies + "\r\n[Прочее]\r\nIND=0\r\n[Main]\r\nIND=1\r\n"},
        {"keys and section in other letters",
         "[MAIN]\r\nbase_path=/данные/\r\nbUp=1\r\nInd=1\r\nBACKUP_PATH=/копии/\r\n",
         {"/данные/", "/копии/", "1", "1"},
         "[MAIN]\r\nbase_path=/данные/\r\nbUp=1\r\nIND=0\r\nBackup_Path=" + kCopies + "\r\n"},
        {"a BOM, blanks round names and values, quotes",
         BOM "  [ main ]  \r\n  BUP = 1  \r\nBackup_Path = \"/копии «склада» \" \r\nBase_Path='/данные/'\r\n",
         {"/данные/", "/копии «склада» ", "1", kNone},
         BOM "  [ main ]  \r\n  BUP = 1  \r\nBackup_Path=" + kCopies + "\r\nBase_Path='/данные/'\r\nIND=0\r\n"},
        // Written back with the file's CRLF throughout, as c2e982f wrote it.
        {"CRLF and LF mixed, no line break at the end", "[Main]\r\nBUP=1\nIND=1\r\nBase_Path=/данные/",
         {"/данные/", kNone, "1", "1"},
         "[Main]\r\nBUP=1\r\nIND=0\r\nBase_Path=/данные/\r\nBackup_Path=" + kCopies},
        {"a BOM and nothing else", BOM, {kNone, kNone, kNone, kNone},
         BOM "[Main]\nIND=0\nBackup_Path=" + kCopies + "\n"},
        {"a BOM and a key before any section", BOM "BUP=1\r\n[Main]\r\nIND=1\r\n", {kNone, kNone, kNone, "1"},
         BOM "BUP=1\r\n[Main]\r\nIND=0\r\nBackup_Path=" + kCopies + "\r\n"},
        {"an empty file", "", {kNone, kNone, kNone, kNone}, "[Main]\nIND=0\nBackup_Path=" + kCopies + "\n"},
    };
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unread>");
}

QList<QByteArray> readAll(const IniFile& ini) {
    QList<QByteArray> values;
    for (const char* key : kKeys) {
        const IniFile::Value v = ini.read(QStringLiteral("Main"), QLatin1String(key));
        values << (v.unreadable() ? "<unreadable>" : v.found() ? pathBytes(v.text) : QByteArray(kNone));
    }
    return values;
}

// Ini files as editors save them: UTF-8 with a byte-order mark (Notepad's
// "UTF-8 with BOM") or without, cp1251 values, CRLF, LF, blank lines,
// comments, keys given twice, names in other letters. Each reads as
// c2e982f's reader read it (the expected column), but for cp1251 values,
// which it read as U+FFFD and are read by their bytes. A write keeps the
// mark where it is, one [Main], and every line it does not write as it was;
// writing the same again leaves the file the very file it is.
TEST(IniFileAsEditorsSaveIt, eachIsReadAsItsEditorMeantAndWrittenBackAsItWas) {
    for (const Saved& saved : savedFiles()) {
        SCOPED_TRACE(saved.label);
        TestEnv env(false);
        const QString path = env.folder() + QStringLiteral("Настройки «склада» 📦.ini");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(saved.bytes), saved.bytes.size());
        }
        const IniFile ini(path);
        EXPECT_TRUE(ini.readable());
        EXPECT_EQ(readAll(ini), saved.read) << (saved.c2e982f ? saved.c2e982f : "");
        const IniFile::Entries entries = {{QStringLiteral("IND"), QStringLiteral("0")},
                                          {QStringLiteral("Backup_Path"), QString::fromUtf8(kCopies)}};
        QString reason;
        EXPECT_TRUE(ini.wouldTake(QStringLiteral("Main"), entries, IniFile::Bases{}, &reason)) << reason.toStdString();
        ASSERT_TRUE(ini.writeStrings(QStringLiteral("Main"), entries, IniFile::Bases{}, &reason)) << reason.toStdString();
        EXPECT_EQ(readBytes(path), saved.written) << readBytes(path).toHex(' ').toStdString();
        QList<QByteArray> after = saved.read;
        after[1] = kCopies;
        after[3] = "0";
        EXPECT_EQ(readAll(ini), after);
        const FileTools::FileId file = FileTools::fileId(path);
        ASSERT_TRUE(ini.writeStrings(QStringLiteral("Main"), entries, IniFile::Bases{}, &reason)) << reason.toStdString();
        EXPECT_EQ(FileTools::fileId(path), file);
        EXPECT_EQ(readBytes(path), saved.written);
    }
}

}  // namespace
}  // namespace velmora::test

#include "paths/SystemReason.h"
#include "platform/IniFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <string>

namespace velmora::test {
namespace {

// Every cause a file step of the program can meet.
const int kCauses[] = {EACCES, EPERM,  EROFS,  ENOSPC,    EDQUOT, EFBIG,     EIO,          EREMOTEIO,  EISDIR,
                       ENOTDIR, ELOOP, ENAMETOOLONG, ENOENT, EEXIST, ENOTEMPTY, EBUSY,  ETXTBSY,   EAGAIN,
                       EINVAL, ENOSYS, EOPNOTSUPP, ENOLCK, EDEADLK, EXDEV,   EMLINK,    EMFILE,       ENFILE,
                       ENOMEM, EINTR,  ESTALE, ENXIO,  ENODEV,    ENOMEDIUM, ENOTCONN,  ETIMEDOUT,    EHOSTDOWN,
                       EHOSTUNREACH, ENETDOWN, ENETUNREACH, ECONNREFUSED, ECONNRESET, EOVERFLOW, EBADF};

bool russian(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0410 && c.unicode() <= 0x044F) return true;
    return false;
}

// One wording per cause, in Russian, never the fallback that names the
// number; a cause it has no words for is named by its number.
TEST(SystemReason, eachCauseHasWordsOfItsOwnInRussian) {
    QSet<QString> words;
    for (const int cause : kCauses) {
        SCOPED_TRACE(cause);
        const QString said = systemReason(cause);
        EXPECT_TRUE(russian(said)) << said.toStdString();
        EXPECT_FALSE(said.contains(QString::number(cause))) << said.toStdString();
        words.insert(said);
    }
    EXPECT_EQ(words.size(), qsizetype(std::size(kCauses)));
    EXPECT_EQ(systemReason(EHWPOISON), QStringLiteral("Системная ошибка номер %1").arg(EHWPOISON));
    EXPECT_EQ(systemReason(EISDIR), QStringLiteral("Это папка, а не файл"));
}

// Whatever the locale (the program run under C.UTF-8, as a service starts
// it): a folder at the ini file's name and one at its lock file's name give
// the same words, in Russian.
TEST(SystemReason, theProgramsReasonsAreRussianWhateverTheLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    TestEnv env(false);
    const QString folder = env.folder() + QStringLiteral("склад «Иван» 📦/");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Settings.ini")));
    QString atFile;
    const bool fileWritten = IniFile(folder + QStringLiteral("Settings.ini"))
                                 .writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &atFile);
    ASSERT_TRUE(QDir().mkpath(env.folder() + QStringLiteral(".Settings.ini-lock")));
    env.writeFile(QStringLiteral("Settings.ini"), QStringLiteral("[Main]\r\nIND=0\r\n"));
    QString atLock;
    const bool lockTaken = IniFile(env.folder() + QStringLiteral("Settings.ini"))
                               .writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &atLock);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_FALSE(fileWritten);
    EXPECT_FALSE(lockTaken);
    EXPECT_EQ(atFile, QStringLiteral("Это папка, а не файл"));
    EXPECT_EQ(atLock, QStringLiteral("Не удалось взять блокировку файла %1.Settings.ini-lock: Это папка, а не файл")
                          .arg(env.folder()));
}

}  // namespace
}  // namespace velmora::test

#include "platform/Database.h"
#include "platform/LikeExtension.h"
#include "platform/Text.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// LIKE through the program's own connection: the driver loads the extension.
class UnicodeLike : public ::testing::Test {
protected:
    void SetUp() override {
        env.useDatabase();
        ASSERT_EQ(db.open(), DbCode::Ok);
    }
    // 1 or 0 for "text LIKE pattern", -1 for a failed statement.
    int like(const QString& text, const QString& pattern, const QString& escape = {}) {
        QString sql = fillSql(QStringLiteral("SELECT '%1' LIKE '%2'"), {text, pattern});
        if (!escape.isNull()) sql += fillSql(QStringLiteral(" ESCAPE '%1'"), {escape});
        const QueryResult r = db.query(sql);
        if (!r.ok()) return -1;
        return r.fields(0).value(0).toInt();
    }

    TestEnv env;
    Database db{env.shared.driverSql};
};

TEST_F(UnicodeLike, TheExtensionIsBuiltAndNamedInTheConnectionString) {
    ASSERT_FALSE(likeExtensionPath().isEmpty());
    EXPECT_TRUE(env.shared.driverSql.endsWith(QStringLiteral("LoadExt=%1;").arg(likeExtensionPath())));
}

TEST_F(UnicodeLike, IsLoadedFromAProgramFolderWithCyrillicLettersAndBlanks) {
    // The program carries the extension beside itself, wherever it is installed.
    // The folder goes under the one the program itself loads the extension
    // from, which never holds a ";" or "," (the temporary folder may).
    const QString base = QFileInfo(likeExtensionPath()).absolutePath();
    QTemporaryDir installed(base + QStringLiteral("/Программа учёта «Вельмора» XXXXXX"));
    ASSERT_TRUE(installed.isValid());
    ASSERT_FALSE(installed.path().contains(QLatin1Char(';')) || installed.path().contains(QLatin1Char(',')))
        << installed.path().toStdString();
    const QString folder = installed.path() + QStringLiteral("/");
    const QString copy = folder + QFileInfo(likeExtensionPath()).fileName();
    ASSERT_TRUE(QFile::copy(likeExtensionPath(), copy));
    QString connection = env.shared.driverSql;
    connection.replace(likeExtensionPath(), QDir::toNativeSeparators(copy));
    ASSERT_TRUE(connection.contains(copy));
    Database other(connection);
    ASSERT_EQ(other.open(), DbCode::Ok);
    const QueryResult r = other.query(QStringLiteral("SELECT 'КТ315Б' LIKE '%кт315%', 'ёмкость' LIKE 'ЁМК%'"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.fields(0), (QStringList{"1", "1"}));
}

struct LikeCase {
    const char* text;
    const char* pattern;
    int expected;
};

TEST_F(UnicodeLike, IgnoresLetterCaseInEveryScript) {
    const LikeCase cases[] = {
        {"КТ315", "%кт315%", 1},
        {"кт315б", "%КТ315%", 1},
        {"Ёмкость «Э»", "%ёмк%", 1},
        {"ёлка", "ЁЛКА", 1},
        {"BC547", "%bc5%", 1},
        {"Ω резистор", "%ω%", 1},
        {"Straße", "%STRASSE%", 0},  // one character against two: folding keeps lengths
        {"ÄÖÜ", "%äöü%", 1},
        {"КТ315", "%кт316%", 0},
        {"Е", "ё", 0},  // Е and Ё are different letters
    };
    for (const LikeCase& c : cases)
        EXPECT_EQ(like(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.expected)
            << c.text << " LIKE " << c.pattern;
}

TEST_F(UnicodeLike, KeepsTheWildcardsAndTheEscapeForm) {
    const LikeCase cases[] = {
        {"Резистор 10%", "%10%%", 1},
        {"abc", "a_c", 1},
        {"аБв", "А_В", 1},
        {"ab", "a_c", 0},
        {"", "%", 1},
        {"", "_", 0},
        {"кварц 32768", "%32768", 1},
        {"кварц 32768", "32768%", 0},
        {"a%b", "a%b", 1},
        {"aXXb", "a%%%b", 1},
    };
    for (const LikeCase& c : cases)
        EXPECT_EQ(like(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.expected)
            << c.text << " LIKE " << c.pattern;

    EXPECT_EQ(like(QStringLiteral("10%"), QStringLiteral("10!%"), QStringLiteral("!")), 1);
    EXPECT_EQ(like(QStringLiteral("105"), QStringLiteral("10!%"), QStringLiteral("!")), 0);
    EXPECT_EQ(like(QStringLiteral("А_Б"), QStringLiteral("а№_б"), QStringLiteral("№")), 1);
    EXPECT_EQ(like(QStringLiteral("АxБ"), QStringLiteral("а№_б"), QStringLiteral("№")), 0);
    EXPECT_EQ(like(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("ab")), -1);  // escape of two characters
}

TEST_F(UnicodeLike, NullStaysNullAndQuotesAreOrdinaryCharacters) {
    const QueryResult r = db.query(QStringLiteral("SELECT NULL LIKE 'a', 'a' LIKE NULL"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.fields(0), (QStringList{"<NULL>", "<NULL>"}));
    EXPECT_EQ(like(QStringLiteral("Конденсатор 'К50-35'"), QStringLiteral("%'к50%")), 1);
}

TEST_F(UnicodeLike, AManyWildcardPatternOnALongTextEndsQuickly) {
    // Backtracking over every "%" would never end here; the match is bounded.
    const QString text = QString(5000, QChar(u'я'));
    const QString pattern = QStringLiteral("%я").repeated(200) + QStringLiteral("Ж");
    EXPECT_EQ(like(text, pattern), 0);
}

}  // namespace
}  // namespace velmora::test

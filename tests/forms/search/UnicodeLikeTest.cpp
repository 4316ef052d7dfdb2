#include "database/Database.h"
#include "database/LikeExtension.h"
#include "database/StatementMask.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

// The module's matching as it first stood, compiled and folded afresh for
// every pair: what the module must keep answering, however it gets there.
// Bytes that start no valid UTF-8 sequence stand for themselves.
namespace reference {

std::vector<char32_t> codePoints(const QByteArray& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int n = int(bytes.size());
    std::vector<char32_t> out;
    int i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        int len = 0;
        char32_t cp = 0;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) { cp = c; len = 1; }
        out.push_back(cp);
        i += len;
    }
    return out;
}

struct Token {
    enum Kind { Literal, One, Any } kind;
    char32_t ch;
};

// 1 or 0; -1 where the statement fails (an escape that is not one character).
int like(const QByteArray& textBytes, const QByteArray& patternBytes, const QByteArray* escapeBytes = nullptr) {
    char32_t escape = 0;
    if (escapeBytes) {
        const auto esc = codePoints(*escapeBytes);
        if (esc.size() != 1) return -1;
        escape = esc.front();
    }
    const auto raw = codePoints(patternBytes);
    std::vector<Token> pattern;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char32_t c = raw[i];
        if (escapeBytes && c == escape) {
            if (++i == raw.size()) return 0;
            pattern.push_back({Token::Literal, QChar::toCaseFolded(raw[i])});
        } else if (c == U'%') {
            if (pattern.empty() || pattern.back().kind != Token::Any) pattern.push_back({Token::Any, 0});
        } else if (c == U'_') {
            pattern.push_back({Token::One, 0});
        } else {
            pattern.push_back({Token::Literal, QChar::toCaseFolded(c)});
        }
    }
    auto text = codePoints(textBytes);
    for (char32_t& c : text) c = QChar::toCaseFolded(c);
    std::size_t t = 0, p = 0;
    std::size_t starP = SIZE_MAX, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p].kind == Token::Any) {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && (pattern[p].kind == Token::One || pattern[p].ch == text[t])) {
            ++p;
            ++t;
        } else if (starP != SIZE_MAX) {
            p = starP;
            t = ++starT;
        } else {
            return 0;
        }
    }
    while (p < pattern.size() && pattern[p].kind == Token::Any) ++p;
    return p == pattern.size() ? 1 : 0;
}

}  // namespace reference

// Bytes as an SQL text literal, whatever they hold.
QString sqlBytes(const QByteArray& bytes) {
    return QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(bytes.toHex()));
}

const std::vector<QByteArray>& likeTexts() {
    static const std::vector<QByteArray> texts = {
        "", "a", "A", "abc", "ABC", "a%b", "a_b", "a\\b", "10%", "105", "100%",
        "Элемент 00012", "ЭЛЕМЕНТ 00012", "элемент 00012", "Элемент 000123", "Элемент 0001", "элемент 12",
        "КТ315Б", "кт315б", "Ёмкость «Э»", "ёмкость", "ЕМКОСТЬ", "Straße", "STRASSE", "strasse", "ẞ",
        "ΣΊΣΥΦΟΣ", "σίσυφος", "ΣΊΣΥΦΟς", "Ω резистор", "ω", "Ω", "KELVIN \xe2\x84\xaa", "kelvin k",
        "эмодзи 😀 внутри", "😀", "😀😀", "Деталь 'К50-35' \"new\"", "ааааааааааааааааааааб",
        "a\xc3", "\xc3\xa9\xff", "\xf0\x9f\x98", "\xc0\x80", "\xe2\x84", "\xd0", "\xc3\x89"};
    return texts;
}

const std::vector<QByteArray>& likePatterns() {
    static const std::vector<QByteArray> patterns = {
        "", "%", "%%", "_", "__", "a", "A", "a%", "%a", "%b%", "a_c", "a%c", "a\\%b", "a\\_b", "a\\\\b",
        "10\\%", "10%", "%0%%", "элемент 00012", "ЭЛЕМЕНТ 00012", "%элемент 12%", "%ЭЛЕМЕНТ 0001_", "элемент%",
        "%ёмк%", "ЁМКОСТЬ", "%емк%", "straße", "%SS%", "%ẞ%", "σίσυφος", "%Σ", "%ς", "%ω%", "ω", "%k%",
        "%😀%", "_", "😀_", "%😀", "%'к50%", "%\"NEW\"", "%а%б", "%ааб", "\\", "a\\", "%\\",
        "\xc3", "%\xc3%", "\xc3\xa9%", "%\xff", "\xf0\x9f\x98", "\xd0%", "%\xe2\x84"};
    return patterns;
}

// Every text against every pattern, once with the pattern constant over the
// rows of one statement and once with a pattern that changes from row to
// row, without and with an escape, as the reference answers them.
TEST_F(UnicodeLike, AnswersEveryCaseAsTheReferenceMatcherDoes) {
    const auto& texts = likeTexts();
    const auto& patterns = likePatterns();
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TEMP TABLE T (I INTEGER, X TEXT)")).ok());
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TEMP TABLE P (J INTEGER, Y TEXT)")).ok());
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO T VALUES (%1, %2)").arg(i).arg(sqlBytes(texts[i]))).ok());
    for (std::size_t j = 0; j < patterns.size(); ++j)
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO P VALUES (%1, %2)").arg(j).arg(sqlBytes(patterns[j]))).ok());
    const QByteArray backslash("\\"), exclamation("!"), yo("ё");
    const std::vector<const QByteArray*> escapes = {nullptr, &backslash, &exclamation, &yo};
    int compared = 0;
    for (const QByteArray* escape : escapes) {
        const QString escapeClause = escape ? QStringLiteral(" ESCAPE ") + sqlBytes(*escape) : QString();
        const auto expected = [&](const QStringList& row, int textField, int patternField) {
            return reference::like(texts[row.at(textField).toUInt()], patterns[row.at(patternField).toUInt()], escape);
        };
        // The pattern varies from row to row.
        const QueryResult all = db.query(QStringLiteral("SELECT I, J, X LIKE Y%1 FROM T, P ORDER BY I, J").arg(escapeClause));
        ASSERT_TRUE(all.ok());
        ASSERT_EQ(all.rows.size(), qsizetype(texts.size() * patterns.size()));
        for (const DbRow& row : all.rows) {
            EXPECT_EQ(row.fields.at(2).toInt(), expected(row.fields, 0, 1))
                << texts[row.fields.at(0).toUInt()].toHex().constData() << " LIKE "
                << patterns[row.fields.at(1).toUInt()].toHex().constData();
            ++compared;
        }
        // One constant pattern over all the rows of a statement.
        for (std::size_t j = 0; j < patterns.size(); ++j) {
            const QueryResult r = db.query(
                QStringLiteral("SELECT I, %1, X LIKE %2%3 FROM T ORDER BY I").arg(j).arg(sqlBytes(patterns[j]), escapeClause));
            ASSERT_TRUE(r.ok());
            for (const DbRow& row : r.rows) {
                EXPECT_EQ(row.fields.at(2).toInt(), expected(row.fields, 0, 1))
                    << texts[row.fields.at(0).toUInt()].toHex().constData() << " LIKE "
                    << patterns[j].toHex().constData();
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, int(texts.size() * patterns.size() * escapes.size() * 2));
    // An escape that changes from row to row, with the pattern kept.
    const QueryResult mixed = db.query(QStringLiteral(
        "SELECT X LIKE 'a!%' ESCAPE E FROM (SELECT 'a%' AS X, '!' AS E UNION ALL SELECT 'a!', 'x' "
        "UNION ALL SELECT 'a%', '!')"));
    ASSERT_TRUE(mixed.ok());
    ASSERT_EQ(mixed.rows.size(), 3);
    EXPECT_EQ(mixed.fields(0).value(0), "1");
    const QByteArray x("x");
    EXPECT_EQ(mixed.fields(1).value(0), QString::number(reference::like("a!", "a!%", &x)));
    EXPECT_EQ(mixed.fields(2).value(0), "1");
}

TEST_F(UnicodeLike, TheExtensionIsBuiltAndNamedInTheConnectionString) {
    ASSERT_FALSE(likeExtensionPath().isEmpty());
    EXPECT_TRUE(env.shared.driverSql.endsWith(QStringLiteral("LoadExt=%1;").arg(likeExtensionPath())));
}

// In a process of its own, the probe of the program's library: a second copy
// of the module beside this process's own would be two in one process.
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
    const QString program = folder + QStringLiteral("velmora");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_LIKE_PROBE), program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(QStringLiteral(VELMORA_LIKE_PROBE))));
    QProcess p;
    p.start(program, {env.dbPath(), QStringLiteral("SELECT 'КТ315Б' LIKE '%кт315%', 'ёмкость' LIKE 'ЁМК%'")});
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList said = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(said.size(), 5);
    EXPECT_EQ(said.at(0), copy);
    EXPECT_EQ(said.mid(3, 2), (QStringList{"1", "1"}));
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

#pragma once

#include <QList>
#include <QString>

namespace velmora::test {

// Texts that break a careless database path: characters outside the Basic
// Multilingual Plane, byte-order marks at read-chunk borders, the replacement
// character a typed NUL becomes, and a very long text. Each has a short label
// for failure messages. (A NUL or a lone surrogate never reaches a stored
// text: see unstorableTexts.)
struct HostileText {
    const char* label;
    QString text;
};

inline QString atBorder(int units, const QString& mark) {
    // `mark` sits where a reader that takes `units` UTF-16 units or bytes at a
    // time would cut; the ASCII filler makes units and bytes coincide.
    return QString(units - 1, QLatin1Char('x')) + mark + QStringLiteral("конец");
}

inline QList<HostileText> hostileTexts() {
    return {
        {"emoji", QStringLiteral("Резистор 😀 «Д'Артаньян» 🔥")},
        {"cjk-ext-b", QString::fromUcs4(U"\U00020000 иероглиф \U0002A6D6")},
        {"math-letters", QString::fromUcs4(U"\U0001D518\U0001D52B \U0001D4AA")},
        {"emoji-at-511", atBorder(511, QString::fromUcs4(U"\U0001F600"))},
        {"cyrillic-at-511", atBorder(511, QStringLiteral("ЖЖ"))},
        {"feff-at-1023", atBorder(1023, QString(QChar(0xFEFF)))},
        {"fffe-at-1023", atBorder(1023, QString(QChar(0xFFFE)) + QStringLiteral("хвост"))},
        {"feff-at-65535", atBorder(65535, QString(QChar(0xFEFF)))},
        {"emoji-at-65535", atBorder(65535, QString::fromUcs4(U"\U0001F600"))},
        {"replacement-inside", QStringLiteral("до") + QChar(0xFFFD) + QStringLiteral("после")},
        {"replacement-at-511", atBorder(511, QString(QChar(0xFFFD)))},
        {"100KB", QString(100 * 1024 / 2, QChar(0x0416))},
    };
}

// Characters no valid UTF-8 holds, as typed or pasted, and the text the
// program keeps of them: each becomes U+FFFD, everything else stays.
struct UnstorableText {
    const char* label;
    QString typed;
    QString kept;
};

inline QList<UnstorableText> unstorableTexts() {
    const QChar r(0xFFFD);
    return {
        {"nul-inside", QStringLiteral("до") + QChar(0) + QStringLiteral("после"),
         QStringLiteral("до") + r + QStringLiteral("после")},
        {"nul-first", QString(QChar(0)) + QStringLiteral("Реле"), QString(r) + QStringLiteral("Реле")},
        {"lone-high", QStringLiteral("край") + QChar(0xD800) + QStringLiteral("!"), QStringLiteral("край") + r + "!"},
        {"lone-low-last", QStringLiteral("Жук") + QChar(0xDC00), QStringLiteral("Жук") + r},
        {"pair-reversed", QString(QChar(0xDE00)) + QChar(0xD83D) + QStringLiteral("😀"),
         QString(r) + r + QStringLiteral("😀")},
    };
}

}  // namespace velmora::test

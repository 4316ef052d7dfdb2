/*
 * Checks which families loadUiFonts reports for a folder, and that the application and tooltip
 * fonts are set even when that folder is empty.
 */
#include "platform/Widgets.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QToolTip>

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QString kWine = QString::fromLatin1(kWineFontFolder);

TEST(UiFonts, loadsBothFamiliesFromTheirFilesWhereverTheyLie) {
    if (!QFile::exists(kWine + QStringLiteral("/ms_sans_serif.ttf")))
        GTEST_SKIP() << "fonts-wine is not installed";
    // Blanks, quotes and Cyrillic in the folder name show that loading does not depend on a plain
    // ASCII path.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/Шрифты «Вельморы» XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"ms_sans_serif.ttf", "tahoma.ttf", "tahomabd.ttf"})
        ASSERT_TRUE(QFile::copy(kWine + QLatin1Char('/') + QLatin1String(name), dir.filePath(QLatin1String(name))));
    // Three files give two names because tahomabd.ttf is the bold face of Tahoma.
    EXPECT_EQ(loadUiFonts(dir.path()), (QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma")}));
    EXPECT_EQ(QFontInfo(uiFont()).family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(QFontInfo(tooltipFont()).family(), QStringLiteral("Tahoma"));
}

TEST(UiFonts, withoutTheFilesTheProgramStillSetsItsOwnFonts) {
    QTemporaryDir empty(QDir::tempPath() + QStringLiteral("/Пусто XXXXXX"));
    // Starting from a different family and size means the checks below pass only if loadUiFonts
    // replaced the font.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    EXPECT_TRUE(loadUiFonts(empty.path()).isEmpty());
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(QApplication::font().pointSize(), 8);
    EXPECT_EQ(QToolTip::font().family(), QStringLiteral("Tahoma"));
    // QFont::family() returns the name asked for even if no such font is installed; QFontInfo
    // reports the one really used.
    EXPECT_NE(QFontInfo(QApplication::font()).family(), QStringLiteral("DejaVu Sans"));
}

}  // namespace
}  // namespace velmora

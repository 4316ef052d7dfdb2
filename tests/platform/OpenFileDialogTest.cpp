/*
 * Checks how prepareOpenFileDialog sets up a QFileDialog from a title, a filter, a preset name, a
 * folder and a flag for whether the file must exist. The first test reads the settings back for
 * both values of the flag. The second accepts the preset name of a missing file, as a user would,
 * and looks at what filesSelected delivers.
 */
#include "platform/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(OpenFileDialog, takesTheRequestAndAsksForAnExistingFileOnlyWhenTold) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/Папка с базой XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    struct Case {
        bool mustExist;
        QFileDialog::FileMode mode;
        bool ownDialog;  // the desktop's native open dialog refuses a missing file
    };
    for (const Case c : {Case{true, QFileDialog::ExistingFile, false}, Case{false, QFileDialog::AnyFile, true}}) {
        QFileDialog dialog;
        prepareOpenFileDialog(dialog, {QStringLiteral("Выбор файла БД"), QStringLiteral("Tumrik files|Korvane.mdb"),
                                       QStringLiteral("Korvane.mdb"), dir.path(), c.mustExist});
        EXPECT_EQ(dialog.fileMode(), c.mode) << c.mustExist;
        EXPECT_EQ(dialog.testOption(QFileDialog::DontUseNativeDialog), c.ownDialog) << c.mustExist;
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор файла БД"));
        // The request parts label and pattern with "|"; the dialog holds them in Qt's form, the
        // pattern in brackets.
        EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Tumrik files (Korvane.mdb)")});
        // Canonical paths compare equal even where the temporary folder is reached through a link.
        EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    }
}

// The database folder may not hold the file yet: the dialog takes a name that
// is not there, as the user confirms it.
TEST(OpenFileDialog, acceptsAFileThatDoesNotExistWhenTold) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/Новая база «склад» XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("Korvane.mdb"));
    ASSERT_FALSE(QFileInfo::exists(missing));
    QFileDialog dialog;
    prepareOpenFileDialog(dialog, {QStringLiteral("Выбор файла БД"), QStringLiteral("Tumrik files|Korvane.mdb"),
                                   QStringLiteral("Korvane.mdb"), dir.path(), false});
    ASSERT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QStringList chosen;
    QObject::connect(&dialog, &QFileDialog::filesSelected, [&chosen](const QStringList& files) { chosen = files; });
    dialog.show();
    // accept() is protected in QFileDialog, so it is called by name; it emits filesSelected before
    // it returns, so `chosen` is filled without an event loop.
    QMetaObject::invokeMethod(&dialog, "accept");  // the user confirms the preset name
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(QFileInfo(chosen.front()).absoluteFilePath(), QFileInfo(missing).absoluteFilePath());
    // Confirming the name must not create the file.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

}  // namespace
}  // namespace velmora

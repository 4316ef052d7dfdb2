#include "platform/FileDialogs.h"

#include <QFileDialog>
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
    };
    for (const Case c : {Case{true, QFileDialog::ExistingFile}, Case{false, QFileDialog::AnyFile}}) {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        prepareOpenFileDialog(dialog, {QStringLiteral("Выбор файла БД"), QStringLiteral("Tumrik files|Korvane.mdb"),
                                       QStringLiteral("Korvane.mdb"), dir.path(), c.mustExist});
        EXPECT_EQ(dialog.fileMode(), c.mode) << c.mustExist;
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор файла БД"));
        EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Tumrik files (Korvane.mdb)")});
        EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    }
}

}  // namespace
}  // namespace velmora

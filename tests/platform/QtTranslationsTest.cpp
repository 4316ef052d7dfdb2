/*
 * Loads Qt's translations, then reads the button and label texts of Qt's own dialog, once for
 * choosing a file and once for a folder, and expects Russian in each.
 */
#include "platform/Widgets.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One Cyrillic letter is enough, so a half-translated text passes here; an empty text does not.
bool hasCyrillic(const QString& text) {
    for (const QChar c : text)
        if (c.script() == QChar::Script_Cyrillic) return true;
    return false;
}

// Qt's own file and folder dialogs speak Russian, like the rest of the program.
TEST(QtTranslations, fileAndFolderDialogsSpeakRussian) {
    ASSERT_TRUE(loadQtTranslations());
    EXPECT_TRUE(loadQtTranslations());  // a second call changes nothing
    for (QFileDialog::FileMode mode : {QFileDialog::ExistingFile, QFileDialog::Directory}) {
        SCOPED_TRACE(int(mode));
        QFileDialog dialog;
        // A native dialog would not show its texts through the child widgets searched below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(mode);
        QStringList texts;
        for (QPushButton* b : dialog.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
            texts << b->text();
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            texts << dialog.findChild<QLabel*>(QString::fromLatin1(name))->text();
        // Two buttons and three labels: a missing button would otherwise go unnoticed by the loop.
        ASSERT_EQ(texts.size(), 5);
        for (const QString& text : texts) {
            EXPECT_TRUE(hasCyrillic(text)) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String("Look in")) || text.contains(QLatin1String("Cancel")) ||
                         text.contains(QLatin1String("Open")));
        }
    }
}

}  // namespace
}  // namespace velmora

#include "platform/FileDialogs.h"
#include "platform/FocusReturn.h"
#include "platform/MessageBoxes.h"
#include "platform/Widgets.h"
#include "support/PatientFocusReturn.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A window with an edit box and two buttons; the focus is on `Second`, the
// control that opens the box or dialog.
struct Desk {
    Desk() {
        window.setObjectName(QStringLiteral("Окно"));
        field = new QLineEdit(QStringLiteral("«Поле» 😀"), &window);
        first = new QPushButton(QStringLiteral("Первая"), &window);
        second = new QPushButton(QStringLiteral("Вторая"), &window);
        first->move(0, 30);
        second->move(0, 60);
        window.show();
        window.activateWindow();
        QCoreApplication::processEvents();
        second->setFocus();
    }
    // Where the keyboard is once everything the closing set going has run.
    QWidget* focused() {
        QCoreApplication::processEvents();
        return QApplication::activeWindow() == &window ? QApplication::focusWidget() : nullptr;
    }
    QWidget window;
    QLineEdit* field;
    QPushButton* first;
    QPushButton* second;
};

// Runs `keys` on the modal box or dialog as soon as it is open.
void whenOpen(std::function<void(QWidget*)> keys) {
    QTimer::singleShot(0, [keys] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        keys(modal);
    });
}

// Every real box and dialog gives the keyboard back to the control it was
// opened from, whatever closed it. A typed path and Enter close the file
// dialogs in a way the window system may answer late: its focus back on the
// window, no activation reaches the program, which has no active window at
// all. The window is made active all the same.
TEST(FocusReturn, realBoxesAndDialogsGiveTheFocusBackHoweverClosed) {
    const test::PatientFocusReturn patient;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/Папка копий «БД» XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        std::function<void(QWidget*)> keys;
        std::function<void()> open;
        bool activationLost = false;
    };
    const auto typePath = [](const QString& path) {
        return [path](QWidget* m) {
            auto* name = m->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        };
    };
    QtMessageBoxes boxes;
    QtFileDialogs dialogs;
    const auto box = [&] { boxes.show(QStringLiteral("Текст «окна»"), QStringLiteral("Ошибка"), BoxButtons::OkCancel); };
    const std::vector<Case> cases = {
        {"box, Enter", [](QWidget* m) { QTest::keyClick(m->focusWidget(), Qt::Key_Return); }, box},
        {"box, Escape", [](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); }, box},
        {"box, a button", [](QWidget* m) { m->findChildren<QPushButton*>().last()->click(); }, box},
        {"folder chooser, a typed path and Enter",
         [&](QWidget* m) {
             auto* name = m->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             ASSERT_NE(name, nullptr);
             // The folder typed (its Cyrillic name pasted, the separator typed), then Enter.
             name->setText(dir.path());
             QTest::keyClicks(name, QStringLiteral("/"));
             QTest::keyClick(name, Qt::Key_Return);
         },
         [&] { EXPECT_TRUE(dialogs.chooseFolder(QStringLiteral("Выберите папку для хранения копий БД"))); }},
        {"folder chooser, Escape", [](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); },
         [&] { EXPECT_FALSE(dialogs.chooseFolder(QStringLiteral("Выберите папку для хранения копий БД"))); }},
        {"open-file dialog, Escape", [](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); },
         [&] {
             EXPECT_FALSE(dialogs.openFile({QStringLiteral("Выбор файла БД"), QStringLiteral("Tumrik files|Korvane.mdb"),
                                            QStringLiteral("Korvane.mdb"), dir.path(), false}));
         }},
        {"open-file dialog, a typed path and Enter, no activation comes",
         typePath(dir.filePath(QStringLiteral("Korvane.mdb"))),
         [&] {
             EXPECT_TRUE(dialogs.openFile({QStringLiteral("Выбор файла БД"), QStringLiteral("Tumrik files|Korvane.mdb"),
                                           QStringLiteral("Korvane.mdb"), dir.path(), false}));
         },
         true},
        {"folder chooser, a typed path and Enter, no activation comes", typePath(dir.path() + QStringLiteral("/")),
         [&] { EXPECT_TRUE(dialogs.chooseFolder(QStringLiteral("Выберите папку для хранения копий БД"))); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        ASSERT_EQ(desk.focused(), desk.second);
        whenOpen(c.keys);
        c.open();
        if (c.activationLost) {
            // The window system gives the activation back and takes it away
            // again at once; nothing more comes.
            QCoreApplication::processEvents();
            QApplication::setActiveWindow(nullptr);
        }
        EXPECT_EQ(desk.focused(), desk.second);
        EXPECT_EQ(QApplication::activeWindow(), &desk.window);
    }
}

// The keyboard given back to a window while the window system has not yet
// activated a dialog shown after it (a menu's choice opens one from the event
// loop while the closed menu is still the active window): when the program
// is then told that no window is active, the dialog keeps its turn; the
// window is not made active over it.
TEST(FocusReturn, aDialogShownSinceTheKeyboardWasGivenBackKeepsItsTurn) {
    const test::PatientFocusReturn patient;
    for (const bool dialogShown : {true, false}) {
        SCOPED_TRACE(dialogShown ? "a dialog shown since" : "no dialog");
        Desk desk;
        ASSERT_EQ(desk.focused(), desk.second);
        QWidget dialog(&desk.window, Qt::Dialog);
        dialog.setWindowTitle(QStringLiteral("Добавить «элементы» 😀"));
        new QLineEdit(&dialog);
        giveFocusBack(&desk.window, desk.first);
        if (dialogShown) dialog.show();
        // The window system: no window active for a moment.
        QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (dialogShown) {
            EXPECT_NE(QApplication::activeWindow(), &desk.window);
        } else {
            EXPECT_EQ(QApplication::activeWindow(), &desk.window);
            EXPECT_EQ(QApplication::focusWidget(), desk.first);
        }
    }
}

// A box about a field, one painted invalid just before or just after it,
// leaves the focus on that field with its text selected, with the real boxes
// and the scripted ones alike; a field painted before the user's next key
// belongs to no later box.
TEST(FocusReturn, aBoxAboutAFieldLeavesTheFocusOnThatField) {
    const test::PatientFocusReturn patient;
    QtMessageBoxes real;
    ScriptedMessageBoxes scripted;
    struct Case {
        const char* name;
        MessageBoxes* boxes;
        bool paintedBefore;
    };
    for (const Case& c : {Case{"real box, painted before", &real, true}, Case{"real box, painted after", &real, false},
                          Case{"scripted box, painted before", &scripted, true},
                          Case{"scripted box, painted after", &scripted, false}}) {
        SCOPED_TRACE(c.name);
        Desk desk;
        if (c.boxes == &real) whenOpen([](QWidget* m) { QTest::keyClick(m->focusWidget(), Qt::Key_Return); });
        scripted.expect(BoxAnswer::Ok);
        if (c.paintedBefore) paintField(desk.field, kInvalidFieldColour);
        c.boxes->show(QStringLiteral("Введите название"), QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        if (!c.paintedBefore) paintField(desk.field, kInvalidFieldColour);
        EXPECT_EQ(desk.focused(), desk.field);
        EXPECT_EQ(desk.field->selectedText(), desk.field->text());

        // Next the user presses the other button: a box about nothing leaves the focus there.
        QTest::keyClick(desk.first, Qt::Key_Tab);
        desk.first->setFocus();
        if (c.boxes == &real) whenOpen([](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); });
        scripted.expect(BoxAnswer::Ok);
        c.boxes->show(QStringLiteral("Готово"), QStringLiteral("Результат"), BoxButtons::Ok, BoxIcon::Information);
        EXPECT_EQ(desk.focused(), desk.first);
        paintField(desk.field, kValidFieldColour);
        EXPECT_EQ(desk.focused(), desk.first);
    }
    EXPECT_TRUE(scripted.failures().empty());
}

}  // namespace
}  // namespace velmora

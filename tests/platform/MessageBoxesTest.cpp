#include "platform/MessageBoxes.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace velmora::test {
namespace {

// A Yes/No box asks the user something: Escape and the close box leave it
// open, and only its buttons answer. Other boxes keep Escape.
TEST(QtMessageBoxes, aYesNoBoxIsAnsweredOnlyByItsButtons) {
    QtMessageBoxes boxes;
    const QString question = QStringLiteral("Включено резервное копирование. Хотите сохранить копию «БД» 💾?");
    for (const QString& pressed : {QStringLiteral("Да"), QStringLiteral("Нет")}) {
        SCOPED_TRACE(pressed.toStdString());
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            stayedOpen = box->isVisible();
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == pressed) b->click();
        });
        const BoxAnswer answer = boxes.show(question, QStringLiteral("Копия БД"), BoxButtons::YesNo, BoxIcon::Question);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(answer, pressed == QStringLiteral("Да") ? BoxAnswer::Yes : BoxAnswer::No);
    }
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(boxes.show(QStringLiteral("Удалить «все»?"), QStringLiteral("Вопрос"), BoxButtons::OkCancel),
              BoxAnswer::Cancel);
}

// A real box tells the user something only once it is on the screen: it
// counts as shown from then (after its first paint), not from when it was
// asked for, so a close made while it was still being built and mapped was
// made before it.
TEST(QtMessageBoxes, aBoxCountsAsShownFromWhenItIsOnTheScreen) {
    // Each look at the window system's clock finds it 50 ms on: building,
    // mapping and painting the box take time.
    qint64 serverMs = 100000;
    InputTime::Sequence sequence = 10;
    QList<qint64> readings;
    InputTime::setSource([&] {
        serverMs += 50;
        readings << serverMs;
        return InputTime::Reading{InputTime::Stamp(serverMs), serverMs, ++sequence};
    });
    const FailureShown::Turn asked = FailureShown::turnNow();
    QtMessageBoxes boxes;
    // The user answers once the box shows.
    QTimer::singleShot(200, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    boxes.show(QStringLiteral("Вы не можете взять больше, чем есть «на складе» 📦"), QStringLiteral("Ошибка"),
               BoxButtons::Ok, BoxIcon::Warning);
    const std::optional<InputTime::Moment> shown = FailureShown::shownByBoxes(asked);
    InputTime::setSource(nullptr);
    ASSERT_TRUE(shown);
    // Asked for at the first look; shown at a later one, once painted.
    ASSERT_GE(readings.size(), 2);
    EXPECT_EQ(shown->at, readings.last());
    EXPECT_GT(shown->at, readings.first());
}

// A long run without a blank (a folder name) may wrap anywhere in a box, so
// no screen cuts it; a screen reader and a copy of it still get the text as written.
TEST(QtMessageBoxes, aLongFolderNameWrapsButReadsAndCopiesAsWritten) {
    QtMessageBoxes boxes;
    const QString text = QStringLiteral(
        "Невозможно сохранить путь к резервной копии!\r\nВ нём есть перевод строки или символ NUL:\r\n"
        "\"/home/мастерская/Склад 2026/Копии_«Вельмора»_💾_за_декабрь_и_январь_ящик_№3⏎Base_Path=/nowhere/\"");
    QString shown, heard, copied;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        shown = label->text();
        heard = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        // The text selected with the mouse and copied.
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseMove(label, QPoint(label->width() - 1, label->height() - 1));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() - 1, label->height() - 1));
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        box->close();
    });
    boxes.show(text, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
    // Breakable between any two characters of the long run, and nowhere in the short words.
    EXPECT_EQ(QString(shown).remove(QChar(0x200B)), text);
    EXPECT_TRUE(shown.contains(QStringLiteral("К\u200Bо\u200Bп\u200Bи\u200Bи")));
    EXPECT_TRUE(shown.contains(QStringLiteral("💾")));  // not split in two halves
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Невозможно сохранить путь")));
    EXPECT_EQ(heard, text);
    EXPECT_TRUE(copied.contains(QStringLiteral("Копии_«Вельмора»_💾_за_декабрь"))) << copied.toStdString();
    EXPECT_FALSE(copied.contains(QChar(0x200B)));
}

// A long path breaks only after its "/": each name in it stays whole, a
// backup's name with its date stamp too, and only a name longer than a line
// may hold breaks anywhere.
TEST(QtMessageBoxes, aLongPathBreaksBetweenItsNamesOnly) {
    QtMessageBoxes boxes;
    const QString name = QStringLiteral("20261214-09-05-07_Tumrik_Backup.mdb");
    const QString longName = QStringLiteral("Резервные_копии_«Вельмора»_за_декабрь_и_январь_ящик_№3");
    const QString path = QStringLiteral("/home/мастерская/Документы/Склад_2026/Копии_🗄️/") + longName +
                         QStringLiteral("/полка_верхняя/") + name;
    const QString text = QStringLiteral("Резервное копирование БД не выполнено.\r\nПуть к файлу слишком длинный:\r\n") +
                         path + QStringLiteral("\r\nУкажите путь к папке покороче.");
    QString shown;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        shown = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        box->close();
    });
    boxes.show(text, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
    EXPECT_EQ(QString(shown).remove(QChar(0x200B)), text);
    for (const QString& whole : {name, QStringLiteral("мастерская"), QStringLiteral("Копии_🗄️"),
                                 QStringLiteral("полка_верхняя")}) {
        const QString after = QStringLiteral("/\u200B") + whole;
        EXPECT_TRUE(shown.contains(after + QLatin1Char('/')) || shown.contains(after + QStringLiteral("\r\n")))
            << whole.toStdString();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Р\u200Bе\u200Bз\u200Bе\u200Bр\u200Bв")));
}

}  // namespace
}  // namespace velmora::test

#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velmora::test

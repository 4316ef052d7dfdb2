#include "platform/Widgets.h"
#include "support/TextFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora {
namespace {

using test::popupTextRoom;
using test::ScopedStyle;

// Window activation arrives as a window-system event: let it through.
QWidget* activeAfterEvents() {
    QCoreApplication::processEvents();
    return QApplication::activeWindow();
}

std::unique_ptr<QWidget> window(const QString& name, int left) {
    auto w = std::make_unique<QWidget>();
    w->setObjectName(name);
    w->setGeometry(left, 40, 200, 100);
    return w;
}

void activate(QWidget* w) {
    w->show();
    w->activateWindow();
    ASSERT_EQ(activeAfterEvents(), w) << w->objectName().toStdString();
}

// Hiding a form goes back to the window that was active at the latest request
// to show it: a request while it is already shown takes the window the user
// came from this time; a request from the form itself changes nothing.
TEST(FormWindow, hidingReactivatesTheWindowOfTheLatestOpeningRequest) {
    struct Case {
        const char* name;
        std::function<void(FormWindow&)> hide;
    };
    const Case hides[] = {
        {"setShown(0)", [](FormWindow& f) { f.setShown(0); }},
        {"close box", [](FormWindow& f) { f.close(); }},
    };
    for (const Case& c : hides) {
        SCOPED_TRACE(c.name);
        auto page = window(QStringLiteral("Главное окно"), 10);
        auto other = window(QStringLiteral("Другая форма"), 300);
        FormWindow form(QStringLiteral("PartAddForm"), QStringLiteral("Добавление «детали»"), QRect(50, 50, 300, 200));

        // Opened from the main window, then opened again from another window while still shown.
        activate(page.get());
        form.setShown(1);
        ASSERT_EQ(activeAfterEvents(), &form);
        activate(other.get());
        form.setShown(1);
        ASSERT_EQ(activeAfterEvents(), &form);
        // Asked again while it is the active window itself.
        form.setShown(1);
        c.hide(form);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(activeAfterEvents(), other.get());

        // Shown and hidden once more from the main window: the older window is forgotten.
        activate(page.get());
        form.setShown(1);
        ASSERT_EQ(activeAfterEvents(), &form);
        c.hide(form);
        EXPECT_EQ(activeAfterEvents(), page.get());
    }
}

// A greyed form draws every box as disabled, whatever colour a check painted
// it, and each box shows its colour again once the form takes input; so does
// a colour painted while the form was greyed.
TEST(FormWindow, aGreyedFormDrawsEveryBoxDisabledAndGivesThePaintedColoursBack) {
    struct Case {
        const char* name;
        std::function<void(FormWindow&)> grey, back;
    };
    const Case cases[] = {
        {"its save runs", [](FormWindow& f) { f.takeNoInput(); }, [](FormWindow& f) { f.takeInputAgain(); }},
        {"its outcome stands", [](FormWindow& f) { f.standUntilHidden(); }, [](FormWindow& f) { f.setShown(1); }},
    };
    // The colour a box is drawn with now (the palette's group follows its state).
    const auto drawn = [](const QLineEdit& box) { return box.palette().color(QPalette::Base); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormWindow form(QStringLiteral("PartAddForm"), QStringLiteral("Добавление «детали» ⚡"), QRect(50, 50, 300, 200));
        QLineEdit invalid(QStringLiteral("КТ315«Б»"), &form), valid(QStringLiteral("12"), &form),
            later(QStringLiteral("🔇"), &form), untouched(QStringLiteral("-"), &form);
        paintField(&invalid, kInvalidFieldColour);
        paintField(&valid, kValidFieldColour);
        form.setShown(1);
        const QColor enabledBase = drawn(untouched);

        c.grey(form);
        ASSERT_FALSE(untouched.isEnabled());
        const QColor greyed = drawn(untouched);
        ASSERT_NE(greyed, enabledBase) << "the style draws a disabled box apart";
        paintField(&later, kInvalidFieldColour);
        for (const QLineEdit* box : {&invalid, &valid, &later}) {
            SCOPED_TRACE(box->text().toStdString());
            EXPECT_EQ(drawn(*box), greyed);
            EXPECT_EQ(box->palette().color(QPalette::Disabled, QPalette::Base),
                      untouched.palette().color(QPalette::Disabled, QPalette::Base));
        }

        c.back(form);
        ASSERT_TRUE(untouched.isEnabled());
        EXPECT_EQ(drawn(invalid), kInvalidFieldColour);
        EXPECT_EQ(drawn(valid), kValidFieldColour);
        EXPECT_EQ(drawn(later), kInvalidFieldColour);
        EXPECT_EQ(drawn(untouched), enabledBase);
        form.setShown(0);
    }
}

// In a style that opens the list at the box's own width and in the default one.
TEST(FitPopupToItems, theOpenListShowsItsLongestItemWholeAndTheClosedBoxKeepsItsSize) {
    const QString longName = QStringLiteral("Разъёмы «Вилка» ⚡ 2,54 мм ДБ-9М");
    struct Case {
        const char* name;
        QString style;
        int others;  // short items besides the long one; past 20 the list scrolls
    };
    const Case cases[] = {
        {"one item, Windows", QStringLiteral("Windows"), 0},
        {"a scrolled list, Windows", QStringLiteral("Windows"), 30},
        {"one item, Fusion", QStringLiteral("Fusion"), 0},
        {"a scrolled list, Fusion", QStringLiteral("Fusion"), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedStyle style(c.style);
        QWidget form;
        form.setFont(uiFont());
        form.resize(400, 300);
        QComboBox list(&form);
        list.setGeometry(150, 35, 145, 21);
        list.setMaxVisibleItems(20);
        for (int i = 0; i < c.others; ++i) list.addItem(QStringLiteral("Группа %1").arg(i));
        list.addItem(longName);
        fitPopupToItems(&list);
        form.show();

        EXPECT_EQ(list.view()->font(), list.font());
        EXPECT_GE(popupTextRoom(&list), QFontMetrics(list.font()).horizontalAdvance(longName));
        EXPECT_EQ(list.geometry(), QRect(150, 35, 145, 21));

        // Refilled with short names only, the open list is no wider than the box again.
        list.clear();
        list.addItems({QStringLiteral("ОУ"), QStringLiteral("Реле")});
        fitPopupToItems(&list);
        list.showPopup();
        EXPECT_LE(list.view()->parentWidget()->width(), list.width());
        list.hidePopup();
    }
}

}  // namespace
}  // namespace velmora

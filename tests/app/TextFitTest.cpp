#include "AppTestSupport.h"

#include "platform/Widgets.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Every window of the program: the main window with all its pages, and every
// form and dialog the pages own (they are built with the main window).
std::vector<ClippedText> clippedInWholeProgram(Shell& s, int* checked = nullptr) {
    // Shown as the user sees them, so that styles and layouts are applied.
    s.window->show();
    for (QWidget* w : s.window->findChildren<QWidget*>())
        if (w->isWindow() && !qobject_cast<QMenu*>(w)) w->show();
    std::vector<ClippedText> all = clippedTexts(s.window.get(), checked);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == s.window.get() || s.window->isAncestorOf(top)) continue;
        for (ClippedText& c : clippedTexts(top, checked)) all.push_back(std::move(c));
    }
    return all;
}

int windowsWalked(Shell& s) {
    int count = 1;
    for (QWidget* w : s.window->findChildren<QWidget*>())
        if (w->isWindow()) ++count;
    return count;
}

TEST(TextFit, everyTextOfEveryWindowFitsItsControl) {
    Shell s(true, false);
    s.start();
    // The main window, the indexing window, twelve menus and, per category,
    // at least the group creation form and the two quantity dialogs.
    EXPECT_GE(windowsWalked(s), 1 + 1 + 12 + 6 * 3);
    int checked = 0;
    const std::vector<ClippedText> clipped = clippedInWholeProgram(s, &checked);
    // At least the page buttons and column headers, the tabs, the menu items
    // and the Settings page's texts were measured.
    EXPECT_GE(checked, 6 * (5 + 14) + 7 + 6 * (6 + 2) + 8);
    EXPECT_TRUE(clipped.empty()) << describe(clipped).toStdString();
}

TEST(TextFit, aWideDesktopFontChangesNothing) {
    // A desktop whose default font is wide: the program's own fonts replace it.
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    loadUiFonts(testFontFolder());
    {
        Shell s(false, false);
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
        s.start();
        const std::vector<ClippedText> clipped = clippedInWholeProgram(s);
        EXPECT_TRUE(clipped.empty()) << describe(clipped).toStdString();
    }
    QApplication::setFont(before);
}

TEST(TextFit, theGeometryFontsAreTheMetricCompatibleOnes) {
    const QString family = QFontInfo(uiFont()).family();
    if (QFileInfo::exists(testFontFolder() + QStringLiteral("/ms_sans_serif.ttf")))
        EXPECT_EQ(family, QStringLiteral("MS Sans Serif"));
    else
        EXPECT_EQ(family, QStringLiteral("Liberation Sans"));
    // Never the wide default the geometry was not drawn for.
    EXPECT_NE(family, QStringLiteral("DejaVu Sans"));
    EXPECT_NE(QFontInfo(tooltipFont()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), family);
}

// The walk itself: each kind of control, once too small and once roomy enough.
TEST(TextFit, reportsEachKindOfControlThatCutsItsText) {
    const QString text = QStringLiteral("Ёмкость «конденсатора» ⚡ очень длинная подпись");
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*, int width)> make;
    };
    const Case cases[] = {
        {"label", [&](QWidget* p, int w) { auto* l = new QLabel(text, p); l->setGeometry(5, 5, w, 20); return l; }},
        {"button", [&](QWidget* p, int w) { auto* b = new QPushButton(text, p); b->setGeometry(5, 5, w, 30); return b; }},
        {"check box", [&](QWidget* p, int w) { auto* b = new QCheckBox(text, p); b->setGeometry(5, 5, w, 20); return b; }},
        {"group box", [&](QWidget* p, int w) { auto* g = new QGroupBox(text, p); g->setGeometry(5, 5, w, 60); return g; }},
        {"combo item", [&](QWidget* p, int w) {
             auto* c = new QComboBox(p);
             c->addItems({QStringLiteral("пФ"), text});
             c->setGeometry(5, 5, w, 22);
             return c;
         }},
        {"column header", [&](QWidget* p, int w) {
             auto* t = new QTableWidget(0, 2, p);
             t->setHorizontalHeaderLabels({QStringLiteral("ID"), text});
             t->setGeometry(5, 5, 700, 200);
             t->setColumnWidth(1, w);
             return t;
         }},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.setObjectName(QStringLiteral("Окно"));
        window.setFont(uiFont());
        window.resize(720, 300);
        QWidget* narrow = c.make(&window, 60);
        narrow->setObjectName(QStringLiteral("Узкий"));
        const std::vector<ClippedText> clipped = clippedTexts(&window);
        ASSERT_EQ(clipped.size(), 1u) << c.name << "\n" << describe(clipped).toStdString();
        EXPECT_EQ(clipped[0].window, QStringLiteral("Окно")) << c.name;
        EXPECT_TRUE(clipped[0].control.startsWith(QStringLiteral("Узкий"))) << c.name;
        EXPECT_EQ(clipped[0].text, text) << c.name;
        EXPECT_GT(clipped[0].needed, clipped[0].room) << c.name;
        delete narrow;
        c.make(&window, 650);
        EXPECT_TRUE(clippedTexts(&window).empty()) << c.name << "\n" << describe(clippedTexts(&window)).toStdString();
    }
}

TEST(TextFit, aTextUnderAnotherControlIsReported) {
    // Sized to its text, but running under the edit box beside it.
    QWidget page;
    page.setObjectName(QStringLiteral("Страница"));
    page.resize(400, 100);
    page.setFont(uiFont());
    auto* label = new QLabel(QStringLiteral("Путь к резервной копии:"), &page);
    label->setObjectName(QStringLiteral("Подпись"));
    label->move(20, 25);
    label->adjustSize();
    auto* box = new QLineEdit(&page);
    box->setGeometry(label->geometry().right() - 10, 20, 200, 20);
    const std::vector<ClippedText> clipped = clippedTexts(&page);
    ASSERT_EQ(clipped.size(), 1u) << describe(clipped).toStdString();
    EXPECT_EQ(clipped[0].control, QStringLiteral("Подпись"));
    EXPECT_LT(clipped[0].room, clipped[0].needed);

    // Beside it, or under a panel that covers it whole, it is not cut off.
    box->move(label->geometry().right() + 5, 20);
    auto* cover = new QWidget(&page);
    cover->setGeometry(0, 0, 400, 100);
    EXPECT_TRUE(clippedTexts(&page).empty()) << describe(clippedTexts(&page)).toStdString();
}

TEST(TextFit, aControlCutByTheEdgeOfItsWindowIsReported) {
    // Sized to its text, but running past the dialog's edge.
    QWidget dialog;
    dialog.setObjectName(QStringLiteral("Диалог"));
    dialog.resize(120, 60);
    auto* label = new QLabel(QStringLiteral("Введите нужное вам количество конденсаторов"), &dialog);
    label->setObjectName(QStringLiteral("Подсказка"));
    label->setFont(uiFont());
    label->move(25, 15);
    label->adjustSize();
    const std::vector<ClippedText> clipped = clippedTexts(&dialog);
    ASSERT_EQ(clipped.size(), 1u) << describe(clipped).toStdString();
    EXPECT_EQ(clipped[0].control, QStringLiteral("Подсказка"));
    EXPECT_EQ(clipped[0].room, 120 - 25);
}

}  // namespace
}  // namespace velmora::test

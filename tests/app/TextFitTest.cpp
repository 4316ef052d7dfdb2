#include "AppTestSupport.h"

#include "app/IndexProgressWindow.h"
#include "app/SettingsPage.h"
#include "app/ShutdownSequence.h"
#include "app/StartupCheck.h"
#include "app/TableReindexer.h"
#include "database/Database.h"
#include "database/StatementMask.h"
#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartEditForm.h"
#include "forms/search/SearchForm.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "platform/MessageBoxes.h"
#include "platform/Widgets.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"
#include "support/StockRows.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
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

// The windows again in every state that shows other texts: the search form's
// three criterion panels with a chosen group and every comparison its buttons
// show, the adding form with a chosen group, a part and a group opened for
// editing, the quantity dialogs and the indexing window's operations. The
// groups hold the longest names and realistic symbols and units.
class StateWalk {
public:
    explicit StateWalk(Shell& s) : s_(s) {}

    void check(QWidget* window, const QString& state) {
        int checked = 0;
        for (ClippedText& c : clippedTexts(window, &checked)) {
            c.window = state + QStringLiteral(": ") + c.window;
            clipped.push_back(std::move(c));
        }
        measured += checked;
        ++states;
    }
    void settle() { s_.env.clock.advance(2000); }

    std::vector<ClippedText> clipped;
    int measured = 0;
    int states = 0;

private:
    Shell& s_;
};

TEST(TextFit, everyFormInEveryStateFits) {
    Shell s(true, false);
    const QStringList definitions = {QStringLiteral("Uобр;В"),   QStringLiteral("Iпр;мА"),
                                     QStringLiteral("fгр;МГц"),  QStringLiteral("h21э;-"),
                                     QStringLiteral("Pрас;мВт"), QStringLiteral("Cвх;пФ"),
                                     QStringLiteral("Iобр;мкА"), QStringLiteral("tвос;нс"),
                                     QStringLiteral("Uст;В"),    QStringLiteral("Rдиф;Ом")};
    // A group name is the user's data: one of the length every category allows.
    const QString groupName = QStringLiteral("Стабилитроны-15");
    int id = 100;  // after the placeholder rows
    for (int c = 0; c < 6; ++c) {
        const CategoryDescriptor& d = descriptor(static_cast<Category>(c));
        QStringList defs = definitions;
        if (d.isValueVariant()) {
            defs[0] = d.fixedDefinition1Create;
            defs[1] = d.fixedDefinition2Create;
        }
        insertGroup(s.env, id, groupName, d.table, defs);
        insertPart(s.env, d.table, id, d.isValueVariant() ? QStringLiteral("-") : QStringLiteral("КР1533ЛА3"),
                   groupName, 12345, QStringLiteral("Комментарий «склад» ⚡"),
                   {QStringLiteral("4700"), QStringLiteral("0.25"), QStringLiteral("123.456"),
                    QStringLiteral("-0.001"), QStringLiteral("99999.999")});
        ++id;
    }
    s.start();
    s.window->show();
    StateWalk walk(s);

    for (int c = 0; c < 6; ++c) {
        const auto category = static_cast<Category>(c);
        auto* page = static_cast<CategoryPage*>(s.window->categoryPage(category));
        const QString name = page->descriptor().table;
        s.window->pageContainer().setCurrentIndex(c);

        // The page with a parts list and with a groups list.
        page->partsListButton()->click();
        walk.settle();
        ASSERT_GE(page->table()->rowCount(), 1) << name.toStdString();
        walk.check(s.window.get(), name + QStringLiteral(" parts list"));

        // A menu command on the first listed row, then the window it opened.
        const auto command = [&](int number) {
            page->clickTableRow(0, 0);
            page->clickTableRow(1, 0);
            page->pageCommand(number);
            walk.settle();
        };
        const auto walkOpened = [&](QWidget* form, const QString& state) {
            ASSERT_TRUE(form->isVisible()) << (name + QLatin1Char(' ') + state).toStdString();
            walk.check(form, name + QLatin1Char(' ') + state);
            form->hide();
        };

        // The quantity dialogs and the part editing form, opened on the listed part.
        command(0);
        walkOpened(page->takeDialog(), QStringLiteral("taking"));
        command(1);
        walkOpened(page->putDialog(), QStringLiteral("putting"));
        command(2);
        walkOpened(page->partEditForm(), QStringLiteral("part editing"));

        // A group opened for editing.
        page->groupsListButton()->click();
        walk.settle();
        walk.check(s.window.get(), name + QStringLiteral(" groups list"));
        command(0);
        walkOpened(page->groupEditForm(), QStringLiteral("group editing"));

        // Group creation as it opens.
        page->createGroupButton()->click();
        walk.settle();
        walkOpened(page->groupCreateForm(), QStringLiteral("group creation"));

        // Part adding with the group chosen.
        PartAddForm* add = page->partAddForm();
        page->putButton()->click();
        walk.settle();
        ASSERT_TRUE(add->isVisible()) << name.toStdString();
        auto* addGroups = add->findChild<QComboBox*>(QStringLiteral("GroupList"));
        ASSERT_TRUE(addGroups && addGroups->count() > 0) << name.toStdString();
        addGroups->setCurrentIndex(0);
        emit addGroups->activated(0);
        walk.settle();
        ASSERT_TRUE(add->groupChosen()) << name.toStdString();
        walk.check(add, name + QStringLiteral(" part adding"));
        add->hide();

        // Search: the choice, then each criterion's panel.
        SearchForm* search = page->searchForm();
        const auto radios = search->findChildren<QRadioButton*>();
        ASSERT_GE(radios.size(), 2) << name.toStdString();
        for (QRadioButton* radio : radios) {
            page->searchButton()->click();
            walk.settle();
            ASSERT_TRUE(search->isVisible()) << name.toStdString();
            walk.check(search, name + QStringLiteral(" search choice"));
            radio->click();
            search->findChild<QPushButton*>(QStringLiteral("ChoiceFindButton"))->click();
            walk.settle();
            const QString state = name + QStringLiteral(" search, ") + radio->objectName();
            walk.check(search, state);
            auto* groups = search->findChild<QComboBox*>(QStringLiteral("GroupList"));
            if (groups && groups->isVisible()) {
                ASSERT_GT(groups->count(), 0) << name.toStdString();
                groups->setCurrentIndex(0);
                emit groups->activated(0);
                walk.settle();
                ASSERT_TRUE(search->groupChosen()) << name.toStdString();
                // Every comparison a condition button can show.
                for (int press = 0; press < 3; ++press) {
                    walk.check(search, state + QStringLiteral(" with a group, press %1").arg(press));
                    for (int k = 1; k <= 10; ++k) {
                        auto* b = search->findChild<QPushButton*>(QStringLiteral("ConditionButton%1").arg(k));
                        if (b && b->isVisible() && b->isEnabled()) b->click();
                    }
                }
            }
            search->hide();
        }
    }

    // The indexing window with each of its operation texts.
    IndexProgressWindow& progress = s.window->indexProgressWindow();
    progress.show();
    for (const QString& text : {QStringLiteral("Правка индексов....."), QStringLiteral("Таблица 7 из 7")}) {
        progress.setOperation(text);
        walk.check(&progress, QStringLiteral("indexing, ") + text);
    }
    progress.hide();

    // Per category at least the page twice, two dialogs, four forms and four search states.
    EXPECT_GE(walk.states, 6 * (2 + 2 + 4 + 4) + 2);
    EXPECT_GE(walk.measured, 6 * 200);
    EXPECT_TRUE(walk.clipped.empty()) << describe(walk.clipped).toStdString();

    // The same walk catches a caption of the program that has grown too long.
    auto* page = static_cast<CategoryPage*>(s.window->categoryPage(Category::Chips));
    s.window->pageContainer().setCurrentIndex(int(Category::Chips));
    const std::vector<QAbstractButton*> grown = {page->putButton(),
                                                 s.window->findChild<QCheckBox*>(QStringLiteral("BupBox"))};
    for (QAbstractButton* control : grown) {
        ASSERT_NE(control, nullptr);
        const QString text = control->text();
        control->setText(text + QLatin1Char(' ') + text);
        StateWalk again(s);
        again.check(s.window.get(), QStringLiteral("grown"));
        control->setText(text);
        ASSERT_EQ(again.clipped.size(), 1u) << describe(again.clipped).toStdString();
        EXPECT_EQ(again.clipped[0].control, control->objectName());
        EXPECT_GT(again.clipped[0].needed, again.clipped[0].room);
    }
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

// Three setups run these: fonts-wine's bitmap "MS Sans Serif", the stand-in
// alone (no fonts-wine files), and a screen scaled by 1.5.
bool bitmapSetup() {
    return QFileInfo::exists(testFontFolder() + QStringLiteral("/ms_sans_serif.ttf")) &&
           qApp->devicePixelRatio() == 1.0;
}

TEST(TextFit, theGeometryFontsAreTheMetricCompatibleOnes) {
    const QString family = QFontInfo(uiFont()).family();
    if (bitmapSetup()) {
        EXPECT_EQ(family, QStringLiteral("MS Sans Serif"));
        EXPECT_TRUE(uiFont().stretch() == QFont::AnyStretch || uiFont().stretch() == QFont::Unstretched);
    } else {
        // Without the files, or on a scaled screen where the bitmap would
        // only spread its pixels apart.
        EXPECT_EQ(family, QStringLiteral("Liberation Sans"));
        EXPECT_EQ(QApplication::font().stretch(), uiFont().stretch());
    }
    // The larger captions have no strike of the bitmap family in any setup.
    for (int size : {11, 12}) {
        EXPECT_EQ(QFontInfo(uiFont(size)).family(), QStringLiteral("Liberation Sans")) << size;
        // The outline stand-in grows with the size where the bitmap family does
        // not: it is drawn a little narrower, never much.
        EXPECT_LT(uiFont(size).stretch(), int(QFont::Unstretched)) << size;
        EXPECT_GE(uiFont(size).stretch(), 95) << size;
        EXPECT_GT(QFontMetrics(uiFont(size)).height(), QFontMetrics(uiFont(8)).height()) << size;
    }
    // Never the wide default the geometry was not drawn for.
    EXPECT_NE(family, QStringLiteral("DejaVu Sans"));
    EXPECT_NE(QFontInfo(tooltipFont()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), family);
}

// Every text of every window shows at the size its control asks: the bitmap
// family only where its strike is that size, on an unscaled screen.
TEST(TextFit, everyTextShowsAtItsOwnSize) {
    Shell s(true, false);
    s.start();
    s.window->show();
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    int measured = 0, larger = 0;
    std::vector<QWidget*> widgets = {s.window.get()};
    for (QWidget* w : s.window->findChildren<QWidget*>()) widgets.push_back(w);
    QStringList wrong;
    for (QWidget* w : widgets) {
        const QFont f = w->font();
        if (f.pointSize() <= 0) continue;
        const QFontInfo shown(f);
        const qreal asked = f.pointSizeF() * dpi / 72.0;
        ++measured;
        if (f.pointSize() > 8) ++larger;
        if (shown.family() == QStringLiteral("MS Sans Serif") && !QFontDatabase::isScalable(shown.family())) {
            // The one strike: 13 pixels high, an em of 11, the 8-pt size.
            if (qApp->devicePixelRatio() != 1.0 || std::abs(QFontMetricsF(f).ascent() - asked) > 1.0)
                wrong << QStringLiteral("%1 / %2: %3 pt shown by the bitmap strike")
                             .arg(w->window()->objectName(), w->objectName())
                             .arg(f.pointSize());
        } else if (std::abs(shown.pixelSize() - asked) > 1.0) {
            wrong << QStringLiteral("%1 / %2: %3 pt shown at %4 px")
                         .arg(w->window()->objectName(), w->objectName())
                         .arg(f.pointSize())
                         .arg(shown.pixelSize());
        }
    }
    // Per category at least the 11 and 12 pt captions of the forms.
    EXPECT_GE(larger, 6 * 4);
    EXPECT_GE(measured, 1000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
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

// The next box to show, once it shows: its cut texts and how many texts of it
// were looked at, then it closes.
void closeNextBoxCheckingIt(std::vector<ClippedText>& clipped, int& checked) {
    QTimer::singleShot(0, [cut = &clipped, looked = &checked] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        *cut = clippedTexts(box, looked);
        box->close();
    });
}

// The box that refuses a folder the settings file cannot hold shows the
// folder whole, a long one without a blank to wrap at included.
TEST(TextFit, theFolderRefusalBoxShowsALongFolderWhole) {
    Shell s;
    QtMessageBoxes boxes;
    const QString folder = QStringLiteral(
        "/home/мастерская/Документы/Склад 2026/"
        "Резервные_копии_«Вельмора»_за_декабрь_и_январь_ящик_№3_полка_верхняя_левая_секция_Б\nBase_Path=/nowhere/");
    std::vector<ClippedText> clipped;
    int checked = 0;
    closeNextBoxCheckingIt(clipped, checked);
    EXPECT_TRUE(SettingsPage::refusesFolder(boxes, SettingsPage::kBackupFolderField, folder));
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(clipped.empty()) << describe(clipped).toStdString();
}

// The boxes that name a database path too long to open show the longest
// such path whole.
TEST(TextFit, theBoxesOfAPathTooLongShowThePathWhole) {
    Shell s;
    QString path = QStringLiteral("/home/мастерская/Документы");
    while (path.toUtf8().size() <= kMaxDatabasePathBytes)
        path += QStringLiteral("/Резервные_копии_мастерской_за_декабрь_ящик_№3");
    path += QStringLiteral("/Korvane.mdb");
    for (const QString& mask : {StartupCheck::kTooLongText, ShutdownSequence::kTooLongText, TableReindexer::kTooLongText}) {
        SCOPED_TRACE(mask.toStdString());
        QtMessageBoxes boxes;
        std::vector<ClippedText> clipped;
        int checked = 0;
        closeNextBoxCheckingIt(clipped, checked);
        boxes.show(fillText(mask, {path}), QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
        EXPECT_GT(checked, 0);
        EXPECT_TRUE(clipped.empty()) << describe(clipped).toStdString();
    }
}

}  // namespace
}  // namespace velmora::test

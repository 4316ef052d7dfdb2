#include "AppTestSupport.h"

#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartEditForm.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "platform/NumberBox.h"
#include "support/FormProbes.h"
#include "support/NamedChildren.h"
#include "support/StockRows.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

const QString kGroup = QStringLiteral("Логика «ТТЛ» d'Arc 😀");
constexpr int kEditItem = 2;  // "Править параметры ..." in the parts menu

// One running copy of the program on the shared database folder: its own
// program folder and Settings.ini, clock, boxes and main window.
struct Program {
    explicit Program(const QString& databaseFolder)
        : env(false), watched(env.boxes), ctx{env.clock, watched, env.dialogs, env.shared, env.folder()} {
        env.writeFile(QStringLiteral("Settings.ini"),
                      QStringLiteral("[Main]\r\nBase_Path=%1\r\nBUP=0\r\nIND=0\r\n").arg(databaseFolder));
        window = std::make_unique<MainWindow>(ctx);
        window->setMenuRunner([this](QMenu&, const QPoint&) { return menuAnswer; });
        window->runStartupActions();
        env.clock.advance(1100);
    }
    CategoryPage& page(Category c) const { return *static_cast<CategoryPage*>(window->categoryPage(c)); }

    void listParts(Category c) {
        page(c).partsListButton()->click();
        env.clock.advance(CategoryPage::kListDelayMs + CategoryPage::kSecondRunDelayMs);
    }
    // Right-clicks the listed row of `id` and picks the parts menu's item `item`.
    void command(Category c, int id, int item) {
        StockTable* t = page(c).table();
        const int idCell = descriptor(c).isValueVariant() ? 13 : 14;
        int row = -1;
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->rowCells(r).value(idCell) == QString::number(id)) row = r;
        ASSERT_GE(row, 0) << "no listed row with ID " << id;
        menuAnswer = item;
        page(c).clickTableRow(0, row);
        page(c).clickTableRow(1, row);
        env.clock.advance(0);
    }
    // The editing form opened on the part at `id`, its values in their boxes.
    PartEditForm* edit(Category c, int id) {
        listParts(c);
        command(c, id, kEditItem);
        PartEditForm* form = page(c).partEditForm();
        env.clock.advance(1300);
        EXPECT_TRUE(form->isPreset());
        return form;
    }
    // The adding form with the group chosen and the part typed, not yet pressed.
    PartAddForm* typeNewPart(Category c, const QString& marking, const QString& quantity) {
        page(c).putButton()->click();
        PartAddForm* form = page(c).partAddForm();
        env.clock.advance(PartAddForm::kStepMs);
        auto* groups = form->findChild<QComboBox*>(QStringLiteral("GroupList"));
        const int g = groups->findText(kGroup);
        EXPECT_GE(g, 0);
        groups->setCurrentIndex(g);
        emit groups->activated(g);
        env.clock.advance(PartAddForm::kStepMs);
        form->findChild<QLineEdit*>(QStringLiteral("MarkingBox"))->setText(marking);
        form->findChild<NumberBox*>(QStringLiteral("ParameterBox1"))->setText(QStringLiteral("5"));
        form->findChild<NumberBox*>(QStringLiteral("QuantityBox"))->setText(quantity);
        return form;
    }

    TestEnv env;
    WatchedBoxes watched;
    AppContext ctx;
    std::unique_ptr<MainWindow> window;
    int menuAnswer = -1;
};

// The shared Korvane.mdb with one group of chips and the chip at ID 4.
struct SharedChips {
    SharedChips() {
        insertGroup(file, 2, kGroup, QStringLiteral("Chips"), {"U;В", "I;мА", "P;Вт"});
        insertPart(file, QStringLiteral("Chips"), 4, QStringLiteral("К155ЛА3"), kGroup, 40,
                   QStringLiteral("ящик «верх»"), {"5", "22", "0.5"});
    }
    QList<QStringList> rows() {
        return file.rows(QStringLiteral("SELECT ID,Nam,UGR,Val,Comment,Par1,Par2,Par3 FROM Chips WHERE ID>1 ORDER BY ID"));
    }
    TestEnv file;
};

// A opens "Править параметры" on a chip; B changes its comment and saves; A
// changes only a parameter and saves: both changes are in the file.
TEST(TwoInstancesParts, AnEditKeepsWhatTheOtherInstanceChangedMeanwhile) {
    SharedChips shared;
    Program a(shared.file.folder());
    Program b(shared.file.folder());
    PartEditForm* formA = a.edit(Category::Chips, 4);
    PartEditForm* formB = b.edit(Category::Chips, 4);

    namedChild<QLineEdit>(formB, "CommentBox")->setText(QStringLiteral("от Б «ёж» 😀"));
    namedChild<QPushButton>(formB, "SaveButton")->click();
    b.env.clock.advance(400);
    EXPECT_FALSE(formB->isVisible());

    namedChild<QLineEdit>(formA, "ValueBox2")->setText(QStringLiteral("24.5"));
    namedChild<QPushButton>(formA, "SaveButton")->click();
    a.env.clock.advance(400);
    EXPECT_FALSE(formA->isVisible());

    EXPECT_EQ(shared.rows(), (QList<QStringList>{{"4", "К155ЛА3", kGroup, "40", "от Б «ёж» 😀", "5.0", "24.5", "0.5"}}));
    for (Program* p : {&a, &b}) {
        p->env.clock.advance(1000);
        EXPECT_EQ(p->window->statusLine()->text(), QStringLiteral("Параметры микросхемы успешно исправлены"));
        EXPECT_TRUE(p->env.boxes.shown().empty());
    }
}

// A and B add "К155ЛА3А" and "к155ла3а" within one step of each other: the
// part is stored once; the later one is asked, as for a part found at its
// press, and adds its quantity to it.
TEST(TwoInstancesParts, TwoInstancesAddingOneChipStoreItOnce) {
    SharedChips shared;
    Program a(shared.file.folder());
    Program b(shared.file.folder());
    PartAddForm* formA = a.typeNewPart(Category::Chips, QStringLiteral("К155ЛА3А"), QStringLiteral("3"));
    PartAddForm* formB = b.typeNewPart(Category::Chips, QStringLiteral("к155ла3а"), QStringLiteral("8"));
    a.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно"));
    b.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
    b.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно"));
    namedChild<QPushButton>(formA, "AddButton")->click();
    b.env.clock.advance(PartAddForm::kStepMs / 2);
    namedChild<QPushButton>(formB, "AddButton")->click();
    // A's look-up, then B's, then A's insert, then B's.
    a.env.clock.advance(PartAddForm::kStepMs);
    b.env.clock.advance(PartAddForm::kStepMs);
    a.env.clock.advance(5 * PartAddForm::kStepMs);
    b.env.clock.advance(5 * PartAddForm::kStepMs);
    EXPECT_FALSE(formA->isStoring());
    EXPECT_FALSE(formB->isStoring());
    const QList<QStringList> rows = shared.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].mid(1, 4), (QStringList{"К155ЛА3А", kGroup, "11", "-"}));
    ASSERT_EQ(b.env.boxes.shown().size(), 2u);
    EXPECT_EQ(b.env.boxes.shown().front().caption, QStringLiteral("Совпадение найдено"));
}

}  // namespace
}  // namespace velmora::test

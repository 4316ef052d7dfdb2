#include "TwoInstances.h"

#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/groups/GroupEditSaving.h"
#include "forms/groups/OtherToolFiles.h"
#include "forms/parts/PartAddForm.h"
#include "platform/NumberBox.h"
#include "support/NamedChildren.h"
#include "support/StockRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace velmora::test {
namespace {

// Two programs' windows on one Korvane.mdb, and a plain connection of the
// test's own to arrange and read rows.
struct TwoOnOneFile {
    TwoOnOneFile() : a(file.folder(), false), b(file.folder(), false) {}
    QString gsNames(const QString& category) {
        return file.scalar(fillSql(QStringLiteral("SELECT group_concat(Nam,'|') FROM (SELECT Nam FROM GS "
                                                  "WHERE UGR='%1' AND Nam<>'-' ORDER BY ID)"),
                                   {category}));
    }
    QStringList gsRow(int id) {
        const auto rows = file.rows(
            QStringLiteral("SELECT Nam,UGR,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10 FROM GS WHERE ID=%1").arg(id));
        return rows.isEmpty() ? QStringList() : rows.front();
    }

    TestEnv file;
    Instance a, b;
};

QLineEdit* definitionField(QWidget* form, int k, const char* which) {
    return namedChild<QWidget>(form, QStringLiteral("ParameterDefinitionBox%1").arg(k))
        ->findChild<QLineEdit*>(QString::fromUtf8(which));
}

const QString kDiodesCreated = QStringLiteral("Группа (диоды) успешно создана");

QString duplicateText(const QString& name) {
    return QStringLiteral("В базе данных уже есть группа с именем ") + name +
           QStringLiteral(".\r\nЧтобы её отредактировать,нажмите \"все группы\",\r\n"
                          "выделите нужную строку и вызовите меню правой \r\nкнопкой мыши.");
}

// A and B create "Шоттки" and "шоттки" within 100 ms of each other: both
// name checks pass before either stores, and only the first insert is
// stored; the second gets the duplicate box, whichever comes first.
TEST(TwoInstancesGroups, TwoCreationsOfOneNameInTwoCasesStoreItOnce) {
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst);
        TwoOnOneFile t;
        const auto typeAndPress = [](Instance& i, const QString& name) {
            i.page(Category::Diodes).createGroupButton()->click();
            GroupCreateForm* form = i.page(Category::Diodes).groupCreateForm();
            ASSERT_TRUE(form->isVisible());
            namedChild<QLineEdit>(form, QStringLiteral("GroupNameBox"))->setText(name);
            namedChild<QPushButton>(form, QStringLiteral("AddButton"))->click();
        };
        Instance& first = aFirst ? t.a : t.b;
        Instance& second = aFirst ? t.b : t.a;
        typeAndPress(first, QStringLiteral("Шоттки"));
        first.env.clock.advance(50);
        typeAndPress(second, QStringLiteral("шоттки"));
        first.env.clock.advance(150);   // the first one's name check passes
        second.env.clock.advance(200);  // and the second one's
        EXPECT_TRUE(first.env.boxes.shown().empty());
        EXPECT_TRUE(second.env.boxes.shown().empty());
        first.env.boxes.expect(BoxAnswer::Ok, kDiodesCreated);
        first.env.clock.advance(100);
        second.env.boxes.expect(BoxAnswer::Ok, duplicateText(QStringLiteral("шоттки")));
        second.env.clock.advance(200);
        EXPECT_EQ(t.gsNames(QStringLiteral("Diodes")), QStringLiteral("Шоттки"));
        EXPECT_EQ(second.env.boxes.shown().size(), 1u);
        EXPECT_FALSE(second.page(Category::Diodes).groupCreateForm()->isInserting());
    }
}

// A and B open the editing form on one group. B changes a definition and
// applies; A then renames the group and applies: the file holds A's name and
// B's definition, not the ten definitions A was shown.
TEST(TwoInstancesGroups, ARenameKeepsTheDefinitionTheOtherInstanceChanged) {
    TwoOnOneFile t;
    const Category c = Category::Chips;
    insertGroup(t.file, 2, QStringLiteral("Логика «ТТЛ»"), QStringLiteral("Chips"),
                {QStringLiteral("U;В"), QStringLiteral("I;мА"), QStringLiteral("t;нс")});
    for (Instance* i : {&t.a, &t.b}) {
        i->listGroups(c);
        i->command(c, 2, 0);
        ASSERT_TRUE(i->page(c).groupEditForm()->isVisible());
    }
    GroupEditForm* formB = t.b.page(c).groupEditForm();
    definitionField(formB, 2, "UnitBox")->setText(QStringLiteral("А"));
    namedChild<QPushButton>(formB, QStringLiteral("ApplyButton"))->click();
    t.b.env.clock.advance(2000);
    EXPECT_FALSE(formB->isVisible());
    EXPECT_EQ(t.gsRow(2).value(3), QStringLiteral("I;А"));

    GroupEditForm* formA = t.a.page(c).groupEditForm();
    EXPECT_EQ(definitionField(formA, 2, "UnitBox")->text(), QStringLiteral("мА"));  // as A was shown
    namedChild<QLineEdit>(formA, QStringLiteral("GroupNameBox"))->setText(QStringLiteral("ТТЛ 😀"));
    namedChild<QPushButton>(formA, QStringLiteral("ApplyButton"))->click();
    t.a.env.clock.advance(2000);
    EXPECT_FALSE(formA->isVisible());
    EXPECT_EQ(t.gsRow(2), QStringList({"ТТЛ 😀", "Chips", "U;В", "I;А", "t;нс", "-", "-", "-", "-", "-", "-", "-"}));
}

// A renames a group that has no parts; after A's member query found none, B
// adds a part to the group. A's rename carries it over with the group, so no
// part is left under a name no group has.
TEST(TwoInstancesGroups, APartAddedDuringARenameGoesWithTheGroup) {
    TwoOnOneFile t;
    const Category c = Category::Chips;
    const QString group = QStringLiteral("Логика «ТТЛ»");
    insertGroup(t.file, 2, group, QStringLiteral("Chips"), {QStringLiteral("U;В")});
    t.a.listGroups(c);
    t.a.command(c, 2, 0);
    GroupEditForm* formA = t.a.page(c).groupEditForm();
    ASSERT_TRUE(formA->isVisible());
    namedChild<QLineEdit>(formA, QStringLiteral("GroupNameBox"))->setText(QStringLiteral("ТТЛ 😀"));
    namedChild<QPushButton>(formA, QStringLiteral("ApplyButton"))->click();
    t.a.env.clock.advance(GroupEditSaving::kStepMs + GroupEditSaving::kMemberStepMs);  // no parts yet

    CategoryPage& pageB = t.b.page(c);
    pageB.putButton()->click();
    PartAddForm* add = pageB.partAddForm();
    ASSERT_TRUE(add->isVisible());
    t.b.env.clock.advance(PartAddForm::kStepMs);
    auto* groups = namedChild<QComboBox>(add, QStringLiteral("GroupList"));
    const int g = groups->findText(group);
    ASSERT_GE(g, 0);
    groups->setCurrentIndex(g);
    emit groups->activated(g);
    t.b.env.clock.advance(PartAddForm::kStepMs);
    namedChild<QLineEdit>(add, QStringLiteral("MarkingBox"))->setText(QStringLiteral("К155ЛА3"));
    namedChild<NumberBox>(add, QStringLiteral("ParameterBox1"))->setText(QStringLiteral("5"));
    namedChild<NumberBox>(add, QStringLiteral("QuantityBox"))->setText(QStringLiteral("3"));
    t.b.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно"));
    namedChild<QPushButton>(add, QStringLiteral("AddButton"))->click();
    t.b.env.clock.advance(10 * PartAddForm::kStepMs);
    ASSERT_EQ(t.file.scalar(QStringLiteral("SELECT UGR FROM Chips WHERE Nam='К155ЛА3'")), group);

    t.a.env.clock.advance(2 * GroupEditSaving::kStepMs);
    EXPECT_EQ(t.gsRow(2).value(0), QStringLiteral("ТТЛ 😀"));
    EXPECT_EQ(t.file.scalar(QStringLiteral("SELECT UGR FROM Chips WHERE Nam='К155ЛА3'")), QStringLiteral("ТТЛ 😀"));
    EXPECT_EQ(t.file.scalar(fillSql(QStringLiteral("SELECT COUNT(*) FROM Chips WHERE UGR='%1'"), {group})), "0");
}

// A lists the groups: "Реле" at ID 2, "Кварцы" at ID 3 with its part. B
// removes "Реле", then renames "Кварцы" to "Реле". A's "Удалить группу" on
// the row it still lists removes nothing: the group is not found.
TEST(TwoInstancesGroups, ARemovalOnAStaleListRemovesNoOtherGroup) {
    TwoOnOneFile t;
    const Category c = Category::Others;
    insertGroup(t.file, 2, QStringLiteral("Реле"), QStringLiteral("Others"), {QStringLiteral("U;В")});
    insertGroup(t.file, 3, QStringLiteral("Кварцы"), QStringLiteral("Others"), {QStringLiteral("f;МГц")});
    insertPart(t.file, QStringLiteral("Others"), 10, QStringLiteral("РЭС-9"), QStringLiteral("Реле"), 1, "-", {});
    insertPart(t.file, QStringLiteral("Others"), 11, QStringLiteral("HC-49 «32 кГц» 😀"), QStringLiteral("Кварцы"), 4,
               "-", {});
    t.a.listGroups(c);
    ASSERT_GE(t.a.rowOf(c, 2), 0);

    t.b.listGroups(c);
    t.b.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Обнаружены элементы"));
    t.b.command(c, 2, 1);
    t.b.env.clock.advance(3000);
    t.b.command(c, 3, 0);
    GroupEditForm* formB = t.b.page(c).groupEditForm();
    ASSERT_TRUE(formB->isVisible());
    namedChild<QLineEdit>(formB, QStringLiteral("GroupNameBox"))->setText(QStringLiteral("Реле"));
    t.b.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
    namedChild<QPushButton>(formB, QStringLiteral("ApplyButton"))->click();
    t.b.env.clock.advance(3000);
    ASSERT_EQ(t.gsRow(3).value(0), QStringLiteral("Реле"));
    ASSERT_EQ(t.file.scalar(QStringLiteral("SELECT UGR FROM Others WHERE ID=11")), QStringLiteral("Реле"));

    const QList<QStringList> before = fileRows(t.file, QStringLiteral("Others"));
    t.a.command(c, 2, 1);  // the row A still lists
    t.a.env.clock.advance(3000);
    EXPECT_EQ(fileRows(t.file, QStringLiteral("Others")), before);
    EXPECT_TRUE(t.a.env.boxes.shown().empty());
    EXPECT_EQ(t.a.env.shared.mesO, QStringLiteral("Группа не найдена (элементы,удаление)"));
    EXPECT_EQ(t.a.statusLine(), QStringLiteral("Группа не найдена (элементы,удаление)"));
    EXPECT_EQ(t.a.cellsOf(c, 3).value(1), QStringLiteral("Реле"));  // the refreshed list
}

}  // namespace
}  // namespace velmora::test

#include "TwoInstances.h"

#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartEditForm.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "platform/NumberBox.h"
#include "stock/TakeQuantityDialog.h"
#include "support/FormProbes.h"
#include "support/StockRows.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <array>

namespace velmora::test {
namespace {

const QString kBackupQuestion = QStringLiteral("Хотите сохранить\r\nкопию базы данных перед выходом?");
const QString kReindexed = QStringLiteral("Таблицы успешно проиндексированы!");

// What a category's rows are and what its texts say.
struct Kind {
    Category category;
    QString group;
    QStringList defs;
    // The parts at the IDs 2, 3, 4 and 10: marking ("-" on value pages), stock, comment, parameters.
    struct Part { QString nam; int val; QString comment; QStringList pars; };
    std::array<Part, 4> parts;
    QStringList shown;  // the first cell of each listed part: the nominal or the marking
    QString editItem, takeItem;
    QString editNotFound, editSuccess, listNotFound, changeDone;
};

const Kind kResistors{
    Category::Resistors,
    QStringLiteral("МЛТ «d'Arc»"),
    {"R;Ом", "P;Вт", "Класс;%"},
    {{{"-", 12, QStringLiteral("ящик №1 «верх»"), {"220", "0.25", "5"}},
      {"-", 7, QStringLiteral("полка 'Б' 😀"), {"1000", "0.25", "5"}},
      {"-", 40, QStringLiteral("для «усилителя» 😀"), {"4700", "0.25", "10"}},
      {"-", 9, QStringLiteral("резерв ~ \"запас\""), {"10000", "0.25", "20"}}}},
    {"220 Ом", "1 кОм", "4.7 кОм", "10 кОм"},
    QStringLiteral("Править параметры резистора"),
    QStringLiteral("Взять резистор"),
    QStringLiteral("Запись не найдена, изменения не внесены (резисторы:правка)"),
    QStringLiteral("Параметры резистора успешно исправлены"),
    QStringLiteral("Групп или резисторов не не найдено"),
    QStringLiteral("Изменения успешно внесены (резисторы)"),
};

const Kind kChips{
    Category::Chips,
    QStringLiteral("Логика «ТТЛ» d'Arc 😀"),
    {"U;В", "I;мА"},
    {{{QStringLiteral("К155ЛА3"), 12, QStringLiteral("ящик №1 «верх»"), {"5", "22"}},
      {QStringLiteral("КР580ВМ80А"), 7, QStringLiteral("полка 'Б' 😀"), {"5", "120"}},
      {QStringLiteral("NE555 «Т»"), 40, QStringLiteral("для «усилителя» 😀"), {"15", "10"}},
      {QStringLiteral("AT'm'8 \"A\""), 9, QStringLiteral("резерв ~ \"запас\""), {"5", "8"}}}},
    {"К155ЛА3", "КР580ВМ80А", "NE555 «Т»", "AT'm'8 \"A\""},
    QStringLiteral("Править параметры микросхемы"),
    QStringLiteral("Взять микросхему"),
    QStringLiteral("Запись не найдена, изменения не внесены (микросхемы:правка)"),
    QStringLiteral("Параметры микросхемы успешно исправлены"),
    QStringLiteral("Групп или микросхем не не найдено"),
    QStringLiteral("Изменения успешно внесены (микросхемы)"),
};

const int kIds[] = {2, 3, 4, 10};

// The shared Korvane.mdb and a plain connection of its own to arrange and read rows.
struct SharedFile {
    explicit SharedFile(const Kind& k) : kind(k), table(descriptor(k.category).table) {
        insertGroup(file, 2, k.group, table, k.defs);
        for (int i = 0; i < 4; ++i) {
            const Kind::Part& p = k.parts[std::size_t(i)];
            insertPart(file, table, kIds[i], p.nam, k.group, p.val, p.comment, p.pars);
        }
    }
    QString folder() const { return file.folder(); }
    // Every column of every part row, by ID.
    QList<QStringList> rows() {
        return file.rows(fillText(QStringLiteral("SELECT ID,Nam,UGR,Val,Comment,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,"
                                                 "Par9,Par10 FROM %1 ORDER BY ID"),
                                  {table}));
    }
    QStringList row(int id) {
        for (const QStringList& r : rows())
            if (r.value(0) == QString::number(id)) return r;
        return {};
    }

    TestEnv file;
    const Kind& kind;
    QString table;
};

// The row of `id` with another comment.
QStringList withComment(QStringList row, const QString& comment) {
    row[4] = comment;
    return row;
}

// B removes the part at ID 3 from its page, then closes; with its renumbering
// at the exit the part at 4 moves to 3 and the one at 10 to 4.
void otherInstanceRemovesAndCloses(SharedFile& shared, bool renumber) {
    const Category c = shared.kind.category;
    Instance b(shared.folder(), renumber);
    b.listParts(c);
    b.command(c, 3, 5);
    EXPECT_EQ(b.chosen, QStringList{QStringLiteral("Удалить")});
    b.env.clock.advance(CategoryPage::kStatementDelayMs);
    ASSERT_TRUE(shared.row(3).isEmpty()) << "B did not remove the part at ID 3";
    b.env.boxes.expect(BoxAnswer::No, kBackupQuestion);
    if (renumber) b.env.boxes.expect(BoxAnswer::Ok, kReindexed);
    b.closeAndRun();
    QStringList ids;
    for (const QStringList& r : shared.rows()) ids << r.value(0);
    EXPECT_EQ(ids, renumber ? QStringList({"1", "2", "3", "4"}) : QStringList({"1", "2", "4", "10"}));
}

// The shared file with the four parts, and A, which has listed them.
struct AListed {
    explicit AListed(const Kind& k) : c(k.category), shared(k), a(shared.folder(), false) {
        EXPECT_EQ(a.statusLine(), QStringLiteral("БД успешно подключена"));
        a.listParts(c);
        EXPECT_EQ(a.page(c).table()->rowCount(), 4);
        EXPECT_EQ(a.firstCells(c, {2, 3, 4, 10}), k.shown);
        shownAt4 = a.cellsOf(c, 4);
        shownAt10 = a.cellsOf(c, 10);
    }
    // A's list, run again, shows the parts at their new IDs as they were shown.
    void expectRenumberedList() const {
        const int id = a.idCell(c);
        EXPECT_EQ(a.page(c).table()->rowCount(), 3);
        EXPECT_EQ(a.cellsOf(c, 3).mid(0, id), shownAt4.mid(0, id));
        EXPECT_EQ(a.cellsOf(c, 4).mid(0, id), shownAt10.mid(0, id));
    }

    const Category c;
    SharedFile shared;
    Instance a;
    QStringList shownAt4, shownAt10;
};

struct EditCase {
    const char* name;
    const Kind* kind;
    bool renumbered;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class TwoInstancesEdit : public ::testing::TestWithParam<EditCase> {};

// A opens the editing form on the part at ID 4; meanwhile B removes the part
// at 3 and closes. Renumbered, the row at ID 4 is now another part: A's save
// writes nothing, says not-found and keeps the form. Not renumbered, the
// part A was shown is still at 4 and the save changes it alone.
TEST_P(TwoInstancesEdit, ASaveReachesOnlyThePartTheUserWasShown) {
    const EditCase& k = GetParam();
    AListed t(*k.kind);
    const Category c = t.c;
    Instance& a = t.a;
    SharedFile& shared = t.shared;
    a.command(c, 4, 2);
    EXPECT_EQ(a.chosen, QStringList{k.kind->editItem});
    PartEditForm* form = a.page(c).partEditForm();
    ASSERT_TRUE(form->isVisible());
    a.env.clock.advance(1300);
    ASSERT_TRUE(form->isPreset());
    auto* comment = form->findChild<QLineEdit*>(QStringLiteral("CommentBox"));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->text(), k.kind->parts[2].comment);

    otherInstanceRemovesAndCloses(shared, k.renumbered);
    const QList<QStringList> before = shared.rows();

    const QString typed = QStringLiteral("Исправлено «ёж» 'x' 😀");
    comment->setText(typed);
    form->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
    a.env.clock.advance(PartEditForm::kStatementDelayMs + PartEditForm::kHideDelayMs);
    a.seeStatus();

    if (k.renumbered) {
        EXPECT_EQ(shared.rows(), before) << "a row was written";
        EXPECT_EQ(a.statusLine(), k.kind->editNotFound);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(comment->text(), typed);
        a.listParts(c);
        t.expectRenumberedList();
    } else {
        EXPECT_EQ(shared.rows(), QList<QStringList>({before[0], before[1], withComment(before[2], typed), before[3]}));
        EXPECT_EQ(a.statusLine(), k.kind->editSuccess);
        EXPECT_FALSE(form->isVisible());
        a.env.clock.advance(CategoryPage::kRefreshDelayMs);
        const QStringList cells = a.cellsOf(c, 4);
        EXPECT_EQ(cells.value(0), k.kind->shown[2]);
        EXPECT_TRUE(cells.contains(typed)) << cells.join(QStringLiteral(" | ")).toStdString();
    }
    // Every box either program showed was expected: in particular no
    // "already exists" for the part itself.
    EXPECT_TRUE(a.env.boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoInstancesEdit,
                         ::testing::Values(EditCase{"ResistorRenumbered", &kResistors, true},
                                           EditCase{"ResistorNotRenumbered", &kResistors, false},
                                           EditCase{"ChipRenumbered", &kChips, true},
                                           EditCase{"ChipNotRenumbered", &kChips, false}),
                         [](const auto& info) { return std::string(info.param.name); });


struct CommandCase {
    const char* name;
    const Kind* kind;
    int item;              // of the parts menu
    const char* itemText;
    const char* quantity;  // typed into the take dialog; nullptr: no dialog
    bool renumbered;
    int column;            // not renumbered: the column of the part at 4 the command changes
    const char* after;     // and what it holds then; nullptr: the row is gone
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class TwoInstancesCommand : public ::testing::TestWithParam<CommandCase> {};

// A lists the parts; B removes the part at 3 and closes; A then right-clicks
// the row it still lists with ID 4 and picks a command. Renumbered, that ID
// now holds another part: nothing is written, A says not-found (also after
// its refresh) and its refreshed list shows the parts at their new IDs.
TEST_P(TwoInstancesCommand, ACommandOnAStaleRowReachesOnlyThePartItShowed) {
    const CommandCase& k = GetParam();
    AListed t(*k.kind);
    const Category c = t.c;
    Instance& a = t.a;
    SharedFile& shared = t.shared;
    const int stockCell = descriptor(c).isValueVariant() ? 3 : 2;
    ASSERT_EQ(t.shownAt4.value(stockCell), QStringLiteral("40"));

    otherInstanceRemovesAndCloses(shared, k.renumbered);
    const QList<QStringList> before = shared.rows();

    a.command(c, 4, k.item);
    EXPECT_EQ(a.chosen, QStringList{QString::fromUtf8(k.itemText)});
    if (k.quantity) {
        TakeQuantityDialog* dialog = a.page(c).takeDialog();
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->currentQuantity(), QStringLiteral("40"));
        dialog->quantityBox()->setText(QString::fromUtf8(k.quantity));
        dialog->confirmButton()->click();
        EXPECT_FALSE(dialog->isVisible());
    }
    a.env.clock.advance(CategoryPage::kStatementDelayMs);
    a.seeStatus();
    if (k.renumbered) {
        EXPECT_EQ(shared.rows(), before) << "a row was written";
        EXPECT_EQ(a.statusLine(), k.kind->listNotFound);
    } else {
        QList<QStringList> expected = before;
        if (k.after)
            expected[2][k.column] = QString::fromUtf8(k.after);
        else
            expected.removeAt(2);
        EXPECT_EQ(shared.rows(), expected);
        EXPECT_EQ(a.statusLine(), k.kind->changeDone);
    }
    a.env.clock.advance(CategoryPage::kRefreshDelayMs + CategoryPage::kSecondRunDelayMs);
    a.seeStatus();
    if (k.renumbered) {
        EXPECT_EQ(a.statusLine(), k.kind->listNotFound) << "the refresh hid the failure";
        t.expectRenumberedList();
    } else {
        EXPECT_EQ(a.page(c).table()->rowCount(), k.after ? 3 : 2);
        if (k.after) EXPECT_EQ(a.cellsOf(c, 4).value(stockCell), k.column == 3 ? QString::fromUtf8(k.after) : "40");
    }
    EXPECT_TRUE(a.env.boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoInstancesCommand,
    ::testing::Values(
        CommandCase{"ResistorTake", &kResistors, 0, "Взять резистор", "3", true, 0, nullptr},
        CommandCase{"ResistorZero", &kResistors, 3, "Обнулить кол-во", nullptr, true, 0, nullptr},
        CommandCase{"ResistorClearComment", &kResistors, 4, "Убрать комментарий", nullptr, true, 0, nullptr},
        CommandCase{"ResistorDelete", &kResistors, 5, "Удалить", nullptr, true, 0, nullptr},
        CommandCase{"ChipTake", &kChips, 0, "Взять микросхему", "3", true, 0, nullptr},
        CommandCase{"ChipZero", &kChips, 3, "Обнулить кол-во", nullptr, true, 0, nullptr},
        CommandCase{"ChipClearComment", &kChips, 4, "Убрать комментарий", nullptr, true, 0, nullptr},
        CommandCase{"ChipDelete", &kChips, 5, "Удалить", nullptr, true, 0, nullptr},
        // Without the renumbering the listed row is still the part: the command reaches it.
        CommandCase{"ResistorTakeNotRenumbered", &kResistors, 0, "Взять резистор", "3", false, 3, "37"},
        CommandCase{"ChipZeroNotRenumbered", &kChips, 3, "Обнулить кол-во", nullptr, false, 3, "0"},
        CommandCase{"ChipClearCommentNotRenumbered", &kChips, 4, "Убрать комментарий", nullptr, false, 4, "-"},
        CommandCase{"ResistorDeleteNotRenumbered", &kResistors, 5, "Удалить", nullptr, false, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class TwoInstancesMerge : public ::testing::TestWithParam<const Kind*> {};

// A's adding form finds the part at ID 4 (stock 40) and asks "Совпадение
// найдено"; while the question is open B takes 10 of it; A answers OK and
// adds 5: both changes are in the stored stock.
TEST_P(TwoInstancesMerge, AMergeKeepsWhatTheOtherInstanceTookMeanwhile) {
    const Kind& kind = *GetParam();
    const Category c = kind.category;
    SharedFile shared(kind);
    Instance a(shared.folder(), false);
    Instance b(shared.folder(), false);
    b.listParts(c);

    CategoryPage& page = a.page(c);
    page.putButton()->click();
    PartAddForm* form = page.partAddForm();
    ASSERT_TRUE(form->isVisible());
    a.env.clock.advance(PartAddForm::kStepMs);
    auto* groups = form->findChild<QComboBox*>(QStringLiteral("GroupList"));
    const int g = groups->findText(kind.group);
    ASSERT_GE(g, 0);
    groups->setCurrentIndex(g);
    emit groups->activated(g);
    a.env.clock.advance(PartAddForm::kStepMs);
    const bool value = descriptor(c).isValueVariant();
    if (value) {
        form->findChild<NumberBox*>(QStringLiteral("NominalBox"))->setText(QStringLiteral("4.7"));
        auto* units = form->findChild<QComboBox*>(QStringLiteral("NominalUnitList"));
        units->setCurrentIndex(units->findText(QStringLiteral("кОм")));
        form->findChild<NumberBox*>(QStringLiteral("RatingBox"))->setText(QStringLiteral("0.25"));
        form->findChild<NumberBox*>(QStringLiteral("ParameterBox3"))->setText(QStringLiteral("10"));
    } else {
        form->findChild<QLineEdit*>(QStringLiteral("MarkingBox"))->setText(kind.parts[2].nam);
        form->findChild<NumberBox*>(QStringLiteral("ParameterBox1"))->setText(QStringLiteral("15"));
        form->findChild<NumberBox*>(QStringLiteral("ParameterBox2"))->setText(QStringLiteral("10"));
    }
    form->findChild<NumberBox*>(QStringLiteral("QuantityBox"))->setText(QStringLiteral("5"));
    form->findChild<QLineEdit*>(QStringLiteral("CommentBox"))->setText(QStringLiteral("с «рынка» 😀"));

    bool tookMeanwhile = false;
    a.watched.onShow = [&](const BoxRequest& box) {
        if (box.caption != QStringLiteral("Совпадение найдено") || tookMeanwhile) return;
        tookMeanwhile = true;
        b.command(c, 4, 0);
        TakeQuantityDialog* dialog = b.page(c).takeDialog();
        ASSERT_TRUE(dialog->isVisible());
        dialog->quantityBox()->setText(QStringLiteral("10"));
        dialog->confirmButton()->click();
        b.env.clock.advance(CategoryPage::kStatementDelayMs);
        EXPECT_EQ(shared.row(4).value(3), QStringLiteral("30"));
    };
    a.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
    a.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно"));
    form->findChild<QPushButton*>(QStringLiteral("AddButton"))->click();
    a.env.clock.advance(10 * PartAddForm::kStepMs);
    EXPECT_TRUE(tookMeanwhile);
    ASSERT_EQ(a.env.boxes.shown().size(), 2u);
    EXPECT_EQ(a.env.boxes.shown().at(0).caption, QStringLiteral("Совпадение найдено"));
    EXPECT_TRUE(a.env.boxes.shown().at(0).text.contains(QStringLiteral("40"))) << a.env.boxes.shown().at(0).text.toStdString();

    const QStringList stored = shared.row(4);
    EXPECT_EQ(stored.value(3), QStringLiteral("35"));
    EXPECT_EQ(stored.value(4), kind.parts[2].comment);  // a merge adds stock only
    EXPECT_EQ(shared.rows().size(), 5);
    b.seeStatus();
    EXPECT_EQ(b.statusLine(), kind.changeDone);
    a.listParts(c);
    EXPECT_EQ(a.cellsOf(c, 4).value(value ? 3 : 2), QStringLiteral("35"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TwoInstancesMerge, ::testing::Values(&kResistors, &kChips),
                         [](const auto& info) { return info.param == &kResistors ? "Resistors" : "Chips"; });

}  // namespace
}  // namespace velmora::test

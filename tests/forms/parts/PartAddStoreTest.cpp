/*
 * Takes the part adding form through whole saves: the field checks, the look-up of an identical
 * part, the merge question, the insert or update and the result box. Ready stores a group, opens
 * the form and chooses that group. A test then types the fields, announces the boxes with their
 * answers, presses and moves the manual clock, either to the end or step by step to look in
 * between. EveryNamedForm repeats its tests for the four categories with a marking, using the
 * texts and limits in kNamed, and the other tests use the categories their case needs. Results are
 * read back from the database as well as from the boxes, the status line and the field colours.
 */
#include "PartAddHarness.h"

#include "forms/groups/OtherToolFiles.h"
#include "platform/FileTools.h"
#include "platform/Text.h"

namespace velmora::test {
namespace {

const QString kError = QStringLiteral("Ошибка");

// What differs between the four named forms when storing.
struct NamedCase {
    Category category;
    // Counted in characters and not in bytes: the tests fill it with Cyrillic letters.
    int markingMax;
    // Expected twice after a save, in the result box and in the status line.
    QString success;
    QString question;     // the merge question as shown for 5 more to 12 stored
    QString noGroupStart; // how the no-group box begins
};

// Compared character by character, so the uneven spaces and line breaks belong to the text. This
// question and the one for chips name both amounts, here 5 and 12; those for diodes and
// transistors name none.
const QString kOthersQuestion = QStringLiteral(
    "В БД такой элемент в выбранной подгруппе уже существует\r\nчтобы добавить 5 элемент(ов) к 12 шт,имеющихся в БД, "
    "\r\nнажмите \"ОК\". \r\nЧтобы редактировать параметры элемента на панели \"элементы\"\r\nвыберите этот элемент "
    "и нажмите правую кнопку мыши для\r\n редактирования параметров и комментария");
const QString kChipsQuestion = QStringLiteral(
    "В БД такая микросхема в выбранной подгруппе уже существует\r\nчтобы добавить 5 микросхем(у) к 12 шт,имеющихся в "
    "БД, \r\nнажмите \"ОК\". \r\nЧтобы редактировать параметры микросхемы на панели \"микросхемы\"\r\nвыберите эту "
    "микросхему и нажмите правую кнопку мыши для\r\n редактирования параметров и комментария");
const QString kDiodesQuestion = QStringLiteral(
    "В БД такой диод в выбранной подгруппе уже существует\r\nчтобы добавить диоды к уже существующему количеству "
    "\r\nнажмите \"ОК\". Чтобы редактировать параметры диода  \r\nна панели \"диоды\" выберите этот диод и нажмите "
    "правую \r\nкнопку мыши для редактирования параметров и комментария ");
const QString kTransistorsQuestion = QStringLiteral(
    "В БД такой транзистор в выбранной подгруппе уже существует\r\nчтобы добавить транзисторы к уже существующему "
    "количеству \r\nнажмите \"ОК\". Чтобы редактировать параметры транзистора  \r\nна панели \"транзисторы\" выберите "
    "этот транзистор и нажмите правую \r\nкнопку мыши для редактирования параметров и комментария ");

const std::vector<NamedCase> kNamed = {
    {Category::Diodes, 10, "Диод(ы) успешно добавлен(ы) в БД", kDiodesQuestion,
     "Не выбрана группа (тип диода).Добавление диодов без\r\n"},
    {Category::Transistors, 10, "транзистор(ы) успешно добавлен(ы) в БД", kTransistorsQuestion,
     "Не выбрана группа (тип транзистора).Добавление транзисторов без\r\n"},
    {Category::Chips, 10, "микросхема(ы) успешно добавлена(ы) в БД", kChipsQuestion,
     "Не выбрана группа (тип микросхемы).Добавление микросхем без\r\n"},
    {Category::Others, 30, "элемент(ы) успешно добавлен(ы) в БД", kOthersQuestion,
     "Не выбрана группа (тип элемента).Добавление элементов без\r\n"},
};

// A form with the group "Кварцы" (two parameters) chosen.
struct Ready : PartAddHarness {
    // On a value form the first two definitions fall on the nominal and the rating, so only "C;пФ"
    // at Par3 is a free parameter in use.
    explicit Ready(Category c) : PartAddHarness(c) {
        addGroup(2, QStringLiteral("Кварцы"), {QStringLiteral("f;МГц"), QStringLiteral("-"), QStringLiteral("C;пФ")});
        open();
        choose(QStringLiteral("Кварцы"));
    }
};

class EveryNamedForm : public ::testing::TestWithParam<NamedCase> {};

TEST_P(EveryNamedForm, RefusesEachBadFieldWithItsBoxAndHighlight) {
    const NamedCase& c = GetParam();
    Ready h(c.category);
    struct Refusal {
        QString marking, quantity, comment;
        QWidget* field;
        QString text;
        bool paintedFirst;  // the field turns before its box comes up
    };
    // Exactly the longest marking allowed. The rows below that use it unchanged get as far as the
    // quantity check, which shows that it passes.
    const QString longest(c.markingMax, QChar(0x0416));  // "Ж"
    // The rows follow the order of the checks: marking, quantity, comment. Each row is valid up to
    // the field it is about, since the first bad field ends the press. A quantity of 0 is
    // accepted, 100000001 is one too many, and 99999999999 does not even fit 32 bits. Thirty
    // letters and an emoji make 31 characters, one over the limit for a comment.
    const std::vector<Refusal> refusals = {
        {"", "1", "-", h.markingBox(), PartAddForm::kEmptyMarkingText, true},
        {longest + "ё", "1", "-", h.markingBox(),
         QStringLiteral("Допустимая длина маркировки-%1 символов.Исправьте ").arg(c.markingMax), false},
        {longest, "-1", "-", h.quantityBox(), PartAddForm::kQuantityText, false},
        {longest, "100000001", "-", h.quantityBox(), PartAddForm::kQuantityText, false},
        {longest, "-", "-", h.quantityBox(), PartAddForm::kQuantityText, false},
        {longest, "99999999999", "-", h.quantityBox(), PartAddForm::kQuantityText, false},
        {"КТ315", "0", "", h.commentBox(), PartAddForm::kEmptyCommentText, true},
        {"КТ315", "0", QString(30, QChar('x')) + "😀", h.commentBox(), PartAddForm::kLongCommentText, false},
    };
    for (const Refusal& r : refusals) {
        h.type(r.marking, r.quantity, r.comment);
        // Back to the valid colour, so that the colour seen in the hook tells whether the field
        // turned before the box or after it.
        paintField(r.field, kValidFieldColour);
        QColor atBox;
        h.watched.onShow = [&](const BoxRequest&) { atBox = fieldColour(r.field); };
        h.env.boxes.expect(BoxAnswer::Ok);
        // These refusals come within the press itself, so the box can be examined without moving
        // the clock.
        h.press();
        ASSERT_NE(h.lastBox(), nullptr);
        EXPECT_EQ(h.lastBox()->text, r.text) << r.marking.toStdString() << " " << r.quantity.toStdString();
        EXPECT_EQ(h.lastBox()->caption, kError);
        EXPECT_EQ(h.lastBox()->icon, BoxIcon::Warning);
        EXPECT_EQ(h.lastBox()->buttons, BoxButtons::Ok);
        // An empty marking or comment is coloured before its box; a too long text or a bad
        // quantity is coloured only once the box has closed.
        EXPECT_EQ(atBox, r.paintedFirst ? kInvalidFieldColour : kValidFieldColour) << r.text.toStdString();
        EXPECT_EQ(fieldColour(r.field), kInvalidFieldColour) << r.text.toStdString();
        EXPECT_FALSE(h.form->isStoring());
    }
    // The last hook refers to variables of the loop body that no longer exist, so it must be gone
    // before anything else can show a box.
    h.watched.onShow = nullptr;
    // Runs whatever might still be waiting, to show that a refused press left no later step
    // behind.
    h.env.clock.runAll();
    // The one row is the row the table starts with, at ID 1.
    EXPECT_EQ(h.partCount(), 1);
    EXPECT_EQ(h.status(), QStringLiteral("Строка состояния"));
}

TEST_P(EveryNamedForm, RefusesWithoutAChosenGroupAndWhitensTheFieldsBeforeInReverse) {
    const NamedCase& c = GetParam();
    PartAddHarness h(c.category);
    h.addGroup(2, QStringLiteral("Кварцы"), {});
    // The form is opened but no group is chosen, which is the only thing wrong with this press.
    h.open();
    h.type(QStringLiteral("Q1"), QStringLiteral("3"), QStringLiteral("-"));
    std::vector<QWidget*> whitened;
    // The casts give the list one element type; three different widget pointers would not deduce
    // one.
    for (QWidget* w : {static_cast<QWidget*>(h.markingBox()), static_cast<QWidget*>(h.quantityBox()),
                       static_cast<QWidget*>(h.commentBox())})
        paintField(w, kInvalidFieldColour);
    h.watched.onShow = [&](const BoxRequest&) {
        // While the box is up, the fields that passed still show their old colour.
        EXPECT_EQ(fieldColour(h.markingBox()), kInvalidFieldColour);
        EXPECT_EQ(fieldColour(h.commentBox()), kInvalidFieldColour);
    };
    h.env.boxes.expect(BoxAnswer::Ok);
    h.press();
    ASSERT_NE(h.lastBox(), nullptr);
    EXPECT_TRUE(h.lastBox()->text.startsWith(c.noGroupStart)) << h.lastBox()->text.toStdString();
    EXPECT_TRUE(h.lastBox()->text.endsWith(QStringLiteral("\r\nдля добавления новой группы в список доступных ")));
    // The group is refused after the three fields have passed. Their colours are put right only
    // when the box has closed, and the list keeps the failed colour.
    EXPECT_EQ(fieldColour(h.groupList()), kInvalidFieldColour);
    EXPECT_EQ(fieldColour(h.markingBox()), kValidFieldColour);
    EXPECT_EQ(fieldColour(h.commentBox()), kValidFieldColour);
    EXPECT_EQ(fieldColour(h.quantityBox()), kValidFieldColour);
    h.env.clock.runAll();
    EXPECT_EQ(h.partCount(), 1);
}

TEST_P(EveryNamedForm, StoresANewPartWithEveryColumn) {
    const NamedCase& c = GetParam();
    Ready h(c.category);
    // One letter fewer than the limit and a star: the longest marking that is still accepted.
    const QString marking = QString(c.markingMax - 1, QChar(0x041A)) + QStringLiteral("★");
    // The largest quantity a new part may have. The limit of 10000000 for a merged total does not
    // apply to an insert.
    h.type(marking, QStringLiteral("100000000"), QStringLiteral("Коробка «А» ★, 30 знаков ровно"));
    // Guards the test's own data: the comment must be exactly at its limit for the case to mean
    // anything.
    ASSERT_EQ(characterCount(h.commentBox()->text()), 30);
    h.parameterBox(1)->setText(QStringLiteral("32.7685"));
    h.parameterBox(2)->setText(QStringLiteral("99"));  // greyed: the group does not use it
    h.parameterBox(3)->setText(QStringLiteral("-12.3456"));
    h.store(c.success);
    const auto rows = h.parts();
    ASSERT_EQ(rows.size(), 1);
    // The ID is one above the row at ID 1. Par1 and Par3 are stored rounded to three decimals, and
    // the unused Par2 is stored as 0.0 although its box says 99.
    EXPECT_EQ(rows[0], (QStringList{"2", marking, "Кварцы", "100000000", "Коробка «А» ★, 30 знаков ровно",
                                    "32.769", "0.0", "-12.346", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"}));
    // The rounded value is written back into the box of a row in use, while the box of an unused
    // row keeps its text.
    EXPECT_EQ(h.parameterBox(1)->text(), QStringLiteral("32.769"));
    EXPECT_EQ(h.parameterBox(2)->text(), QStringLiteral("99"));
    EXPECT_EQ(h.status(), c.success);
    EXPECT_EQ(h.lastBox()->caption, QStringLiteral("Результат"));
    EXPECT_EQ(h.lastBox()->icon, BoxIcon::Information);
    EXPECT_EQ(h.storedCount(), 1);
    // The form stays open with everything typed, and the same press now finds the part.
    EXPECT_EQ(h.markingBox()->text(), marking);
    EXPECT_TRUE(h.form->groupChosen());
    EXPECT_FALSE(h.form->isStoring());
    EXPECT_EQ(fieldColour(h.markingBox()), kValidFieldColour);
    EXPECT_EQ(fieldColour(h.parameterBox(1)), kValidFieldColour);
}

TEST_P(EveryNamedForm, AddsToTheStoredPartAfterTheQuestion) {
    const NamedCase& c = GetParam();
    Ready h(c.category);
    h.addPart(5, QStringLiteral("ZQ-32"), QStringLiteral("Кварцы"), "12", QStringLiteral("старый"),
              {"1.5", "2", "3"});
    h.type(QStringLiteral("ZQ-32"), QStringLiteral("5"), QStringLiteral("новый комментарий"));
    h.parameterBox(1)->setText(QStringLiteral("-"));  // neither checked nor stored on a merge
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("в выбранной подгруппе уже существует"));
    h.press();
    // One step after the press the look-up has found the part, and the question has been shown and
    // answered. The update comes later, so the question can be examined as the last box here.
    h.env.clock.advance(PartAddForm::kStepMs);
    ASSERT_NE(h.lastBox(), nullptr);
    EXPECT_EQ(h.lastBox()->text, c.question);
    EXPECT_EQ(h.lastBox()->caption, QStringLiteral("Совпадение найдено"));
    EXPECT_EQ(h.lastBox()->buttons, BoxButtons::OkCancel);
    EXPECT_EQ(h.lastBox()->icon, BoxIcon::Information);
    EXPECT_EQ(h.lastBox()->defaultButton, 0);
    h.env.boxes.expect(BoxAnswer::Ok, c.success);
    h.env.clock.runAll();
    // Only the stock changes, 12 + 5 = 17. The old comment and the parameters stay, whatever was
    // typed.
    EXPECT_EQ(h.parts(), (QList<QStringList>{{"5", "ZQ-32", "Кварцы", "17", "старый", "1.5", "2.0", "3.0", "0.0",
                                              "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"}}));
    EXPECT_EQ(h.status(), c.success);
    EXPECT_EQ(h.storedCount(), 1);
    EXPECT_EQ(h.parameterBox(1)->text(), QStringLiteral("-"));
}

// The table name becomes part of the test name, so it has to be unique among the cases and made of
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Categories, EveryNamedForm, ::testing::ValuesIn(kNamed),
                         [](const auto& info) { return descriptor(info.param.category).table.toStdString(); });

// A save reads the chosen group where it reads the group's parts: a new
// part and a merge each run one look-up, then one change of one check and
// one write, and no statement of their own for the group or a read's lock.
TEST(PartAddStore, TheGroupIsCheckedInTheStatementsThatReadItsParts) {
    for (const Category c : {Category::Others, Category::Capacitors}) {
        Ready h(c);
        SCOPED_TRACE(h.d.table.toStdString());
        // Serves both kinds of form: Others finds it by the marking, Capacitors by 4700 and 0.25,
        // which typePart() enters as 4.7 in the middle unit.
        h.addPart(5, QStringLiteral("ZQ «32»"), QStringLiteral("Кварцы"), "12", QStringLiteral("старый"),
                  {"4700", "0.25"});
        // The new part goes first, then the merge into ID 5, both on the same open form.
        for (const bool merge : {false, true}) {
            h.typePart(merge ? QStringLiteral("zq «32»") : QStringLiteral("Новый «ёж» 😀"), QStringLiteral("5"),
                       QStringLiteral("-"), merge ? QStringLiteral("4.7") : QStringLiteral("3.3"));
            if (merge) h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
            QStringList ran;
            // The hook is static and so not tied to one connection. It is set around the save
            // only, to keep the test's own queries out of the list, and cleared before `ran` goes
            // out of scope.
            Database::setStatementHook([&ran](const QString& sql) { ran << sql; });
            h.store(QStringLiteral("успешно"));
            Database::setStatementHook(nullptr);
            // In order: the look-up after the press, BEGIN IMMEDIATE, the same check once more,
            // the INSERT or UPDATE, and COMMIT.
            ASSERT_EQ(ran.size(), 5) << ran.join(QLatin1Char('\n')).toStdString();
            // BEGIN IMMEDIATE takes SQLite's write lock at once, so no other connection can write
            // between the check in ran[2] and the write in ran[3]. With a plain BEGIN the lock
            // would come only at the write.
            EXPECT_EQ(ran.mid(1, 1), QStringList{QStringLiteral("BEGIN IMMEDIATE")});
            EXPECT_TRUE(ran[3].startsWith(merge ? QStringLiteral("UPDATE") : QStringLiteral("INSERT")));
            EXPECT_EQ(ran[4], QStringLiteral("COMMIT"));
            for (const QString& lookUp : {ran[0], ran[2]})
                EXPECT_TRUE(lookUp.contains(QStringLiteral(" FROM GS ")) && lookUp.contains(h.d.table))
                    << lookUp.toStdString();
        }
        // 12 + 5: the merge added once, and the new part stored before it left this row alone.
        EXPECT_EQ(h.env.scalar(fillText(QStringLiteral("SELECT Val FROM %1 WHERE ID=5"), {h.d.table})),
                  QStringLiteral("17"));
    }
}

TEST(PartAddMerge, CancelWritesNothing) {
    Ready h(Category::Others);
    h.addPart(5, QStringLiteral("ZQ"), QStringLiteral("Кварцы"), "12", QStringLiteral("-"), {});
    h.type(QStringLiteral("ZQ"), QStringLiteral("5"), QStringLiteral("-"));
    // Cancel at the question ends the conversation without a result box, so the status line keeps
    // its first text.
    h.env.boxes.expect(BoxAnswer::Cancel, QStringLiteral("уже существует"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.parts().front().value(3), QStringLiteral("12"));
    EXPECT_EQ(h.status(), QStringLiteral("Строка состояния"));
    EXPECT_FALSE(h.form->isStoring());
    EXPECT_EQ(h.storedCount(), 0);
}

TEST(PartAddMerge, KeepsTheTotalWithinTenMillion) {
    Ready h(Category::Chips);
    h.addPart(5, QStringLiteral("К155ЛА3"), QStringLiteral("Кварцы"), "9999990", QStringLiteral("-"), {});
    // 9 999 990 + 10 is the limit itself.
    h.type(QStringLiteral("К155ЛА3"), QStringLiteral("10"), QStringLiteral("-"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
    h.store(QStringLiteral("микросхема(ы) успешно добавлена(ы) в БД"));
    EXPECT_EQ(h.parts().front().value(3), QStringLiteral("10000000"));
    // One more is refused with the warning when the merge statement finds the
    // limit reached, 200 ms after the answer; the quantity box turns 100 ms after it.
    h.env.exec(QStringLiteral("UPDATE Chips SET Val=9999990 WHERE ID=5"));
    h.quantityBox()->setText(QStringLiteral("11"));
    // 9999990 + 11 is 10000001, one over the limit. The question still comes first, because the
    // total is judged only by the merge itself.
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
    h.env.boxes.expect(BoxAnswer::Cancel, QStringLiteral("вагонными"));
    h.press();
    h.env.clock.advance(PartAddForm::kStepMs);
    EXPECT_EQ(h.lastBox()->caption, QStringLiteral("Совпадение найдено"));
    EXPECT_NE(h.lastBox()->text, PartAddForm::kMergeLimitText);
    // Two more steps bring the warning. The quantity box must still have its old colour then and
    // turn one step later, so the colours are checked on both sides of the last advance.
    h.env.clock.advance(2 * PartAddForm::kStepMs);
    EXPECT_EQ(h.lastBox()->text, PartAddForm::kMergeLimitText);
    EXPECT_EQ(h.lastBox()->caption, QStringLiteral("Совпадение найдено"));
    EXPECT_EQ(h.lastBox()->buttons, BoxButtons::OkCancel);
    EXPECT_EQ(fieldColour(h.quantityBox()), kValidFieldColour);
    h.env.clock.advance(PartAddForm::kStepMs);
    EXPECT_EQ(fieldColour(h.quantityBox()), kInvalidFieldColour);
    h.env.clock.runAll();
    EXPECT_EQ(h.parts().front().value(3), QStringLiteral("9999990"));
    EXPECT_FALSE(h.form->isStoring());
}

TEST(PartAddMerge, OnlyTheFirstOfTwoEqualPartsGrows) {
    Ready h(Category::Transistors);
    // ID 8 is stored before ID 6, so the test tells the lowest ID apart from the part stored
    // first: the one at 6 must grow.
    h.addPart(8, QStringLiteral("КТ315Б"), QStringLiteral("Кварцы"), "4", QStringLiteral("второй"), {});
    h.addPart(6, QStringLiteral("КТ315Б"), QStringLiteral("Кварцы"), "NULL", QStringLiteral("первый"), {});
    h.type(QStringLiteral("КТ315Б"), QStringLiteral("7"), QStringLiteral("-"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
    h.store(QStringLiteral("транзистор(ы) успешно добавлен(ы) в БД"));
    // One question only; the stock that was NULL counts as 0.
    EXPECT_EQ(h.env.boxes.shown().size(), 2u);
    const auto rows = h.parts();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].mid(0, 5), (QStringList{"6", "КТ315Б", "Кварцы", "7", "первый"}));
    EXPECT_EQ(rows[1].mid(0, 5), (QStringList{"8", "КТ315Б", "Кварцы", "4", "второй"}));
}

TEST(PartAddMerge, ValueFormMergesOnlyTheFirstOfTwoEqualParts) {
    Ready h(Category::Resistors);
    // The two parts differ in Par3, comment and stock only. A value form compares the nominal and
    // the rating, so both match and the lower ID is taken.
    h.addPart(8, "-", QStringLiteral("Кварцы"), "4", QStringLiteral("второй"), {"4700", "0.25", "1"});
    h.addPart(6, "-", QStringLiteral("Кварцы"), "NULL", QStringLiteral("первый"), {"4700", "0.25", "2"});
    // The marking is left empty because type() does not use it on a value form. The typed comment
    // is lost, since a merge keeps the stored one.
    h.type({}, QStringLiteral("7"), QStringLiteral("не сохранится"));
    h.typeNominal(QStringLiteral("4.7"), 1, QStringLiteral("0.25"));
    // The stock that was NULL counts as 0, in the question too.
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("чтобы добавить 7 резистор(ов) к 0 шт,"));
    h.store(QStringLiteral("резистор(ы) успешно добавлен(ы) в БД"));
    EXPECT_EQ(h.env.boxes.shown().size(), 2u);
    const auto rows = h.parts();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].mid(0, 8), (QStringList{"6", "-", "Кварцы", "7", "первый", "4700.0", "0.25", "2.0"}));
    EXPECT_EQ(rows[1].mid(0, 8), (QStringList{"8", "-", "Кварцы", "4", "второй", "4700.0", "0.25", "1.0"}));
}

TEST(PartAddMerge, AStockStoredBeyondEveryLimitIsRefusedNotMerged) {
    Ready h(Category::Others);
    h.addPart(5, QStringLiteral("ZQ"), QStringLiteral("Кварцы"), "1e20", QStringLiteral("-"), {});
    // Read back as the database writes it, so that the comparison at the end does not depend on
    // how such a number is formatted.
    const QString before = h.env.scalar(QStringLiteral("SELECT Val FROM Others WHERE ID=5"));
    h.type(QStringLiteral("ZQ"), QStringLiteral("1"), QStringLiteral("-"));
    // The question writes the stock out in full digits and not with an exponent.
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("добавить 1 элемент(ов) к 100000000000000000000 шт"));
    // Ok on the warning does not force the merge: the stock stays as it was and the quantity box
    // turns invalid.
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("вагонными"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.env.scalar(QStringLiteral("SELECT Val FROM Others WHERE ID=5")), before);
    EXPECT_EQ(fieldColour(h.quantityBox()), kInvalidFieldColour);
    EXPECT_EQ(h.storedCount(), 0);
    EXPECT_FALSE(h.form->isStoring());
}

TEST(PartAddMerge, APartGoneBeforeTheUpdateIsNotReportedAsAdded) {
    Ready h(Category::Others);
    h.addPart(5, QStringLiteral("ZQ"), QStringLiteral("Кварцы"), "12", QStringLiteral("-"), {});
    h.type(QStringLiteral("ZQ"), QStringLiteral("5"), QStringLiteral("-"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
    h.press();
    // Stops between the answer and the update, so the part vanishes later than in
    // PartAddMergeRace, where it goes while the question is still open.
    h.env.clock.advance(PartAddForm::kStepMs);  // the question was answered
    h.env.exec(QStringLiteral("DELETE FROM Others WHERE ID=5"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("не найдено"));
    h.env.clock.runAll();
    EXPECT_EQ(h.status(), QStringLiteral("Изменения не внесены: совпадение не найдено (элементы)"));
    // Only the starting row is left: a part that has gone is not stored anew in place of the
    // merge.
    EXPECT_EQ(h.partCount(), 1);
    EXPECT_EQ(h.storedCount(), 0);
}

TEST(PartAddStore, HostileTextsAreStoredAndFoundAsTyped) {
    Ready h(Category::Others);
    // The "%1" in the name would be replaced if a statement were filled in several passes, and the
    // apostrophe would end an unquoted literal. With no definitions no parameter is in use, so the
    // check of the first one for 0 does not apply.
    h.addGroup(3, QStringLiteral("Д'ругие %1"), {});
    h.open();
    h.choose(QStringLiteral("Д'ругие %1"));
    // With 18 characters this marking fits the 30 that Others allows; the other named forms stop
    // at 10.
    const QString marking = QStringLiteral("O'Neil %3 ~ -- «Ё»");
    const QString comment = QStringLiteral("'; DROP TABLE Others;--%14~%%");
    h.type(marking, QStringLiteral("2"), comment);
    h.store(QStringLiteral("элемент(ы) успешно добавлен(ы) в БД"));
    const auto rows = h.parts();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].mid(1, 4), (QStringList{marking, "Д'ругие %1", "2", comment}));
    // The second press finds the same part by those very texts.
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("добавить 2 элемент(ов) к 2 шт"));
    h.store(QStringLiteral("элемент(ы) успешно добавлен(ы) в БД"));
    EXPECT_EQ(h.parts().front().value(3), QStringLiteral("4"));
    EXPECT_EQ(h.partCount(), 2);
}

TEST(PartAddStore, ASecondPressDuringTheConversationIsIgnored) {
    Ready h(Category::Diodes);
    h.type(QStringLiteral("1N4007"), QStringLiteral("3"), QStringLiteral("-"));
    h.parameterBox(1)->setText(QStringLiteral("1"));
    h.press();
    EXPECT_TRUE(h.form->isStoring());
    // Even a press that would fail its checks shows nothing now.
    h.markingBox()->clear();
    h.press();
    h.env.clock.advance(PartAddForm::kStepMs);
    h.press();
    EXPECT_TRUE(h.env.boxes.shown().empty());
    // Typed again so that the press after the conversation looks for the part that was stored.
    h.markingBox()->setText(QStringLiteral("1N4007"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Диод(ы) успешно добавлен(ы) в БД"));
    h.env.clock.runAll();
    EXPECT_EQ(h.partCount(), 2);
    EXPECT_FALSE(h.form->isStoring());
    // Once it has ended, a press is heard again.
    h.env.boxes.expect(BoxAnswer::Cancel, QStringLiteral("уже существует"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.partCount(), 2);
}

TEST(PartAddStore, ValueFormStoresAHostileCommentAsTyped) {
    PartAddHarness h(Category::Capacitors);
    // The first two definitions belong to the nominal and the rating. Par3 is in use and keeps its
    // "0.000", which a value form accepts there.
    h.addGroup(3, QStringLiteral("Д'ругие %1"), {QStringLiteral("C;pF"), QStringLiteral("U;V"), QStringLiteral("x;y")});
    h.open();
    h.choose(QStringLiteral("Д'ругие %1"));
    const QString comment = QStringLiteral("'; %3 ~ --%14 %% «Ё»'--");
    h.type({}, QStringLiteral("2"), comment);
    h.typeNominal(QStringLiteral("10"), 1, QStringLiteral("50"));
    h.store(QStringLiteral("конденсатор(ы) успешно добавлен(ы) в БД"));
    auto rows = h.parts();
    ASSERT_EQ(rows.size(), 1);
    // 10 in the middle unit is stored as 10000.0 and the rating as 50.0, with the comment
    // unchanged.
    EXPECT_EQ(rows[0].mid(2, 5), (QStringList{"Д'ругие %1", "2", comment, "10000.0", "50.0"}));
    // The second press finds the same part under that group.
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("добавить 2 конденсатор(ов) к 2 шт"));
    h.store(QStringLiteral("конденсатор(ы) успешно добавлен(ы) в БД"));
    rows = h.parts();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(3), QStringLiteral("4"));
    EXPECT_EQ(rows[0].value(4), comment);
}

TEST(PartAddStore, ValueFormIgnoresASecondPressDuringTheConversation) {
    Ready h(Category::Resistors);
    h.type({}, QStringLiteral("3"), QStringLiteral("-"));
    h.typeNominal(QStringLiteral("1"), 0, QStringLiteral("2"));
    h.press();
    EXPECT_TRUE(h.form->isStoring());
    // Neither a nominal that would fail nor another unit is looked at now.
    h.typeNominal(QStringLiteral("0"), 2, QStringLiteral("0"));
    h.press();
    h.env.clock.advance(PartAddForm::kStepMs);
    h.press();
    EXPECT_TRUE(h.env.boxes.shown().empty());
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("резистор(ы) успешно добавлен(ы) в БД"));
    h.env.clock.runAll();
    EXPECT_FALSE(h.form->isStoring());
    const auto rows = h.parts();
    ASSERT_EQ(rows.size(), 1);
    // What passed the checks of the first press is stored: 1 Ом at 2 W.
    EXPECT_EQ(rows[0].mid(3, 4), (QStringList{"3", "-", "1.0", "2.0"}));
    EXPECT_EQ(h.storedCount(), 1);
}

TEST(PartAddStore, AFailingParameterStopsTheInsert) {
    Ready h(Category::Chips);
    h.addGroup(3, QStringLiteral("Все три"), {QStringLiteral("a;b"), QStringLiteral("c;d"), QStringLiteral("e;f")});
    h.open();
    h.choose(QStringLiteral("Все три"));
    h.type(QStringLiteral("КР580"), QStringLiteral("1"), QStringLiteral("-"));
    // Par1 passes and is rounded, Par2 may be 0, and Par3 is just over the upper bound, so the
    // third check has to stop a save in which two rows have already passed.
    h.parameterBox(1)->setText(QStringLiteral("1.23456"));
    h.parameterBox(2)->setText(QStringLiteral("0"));
    h.parameterBox(3)->setText(QStringLiteral("10000000.0004"));
    // Coloured as failed beforehand, to see when a row that passed gets its valid colour back.
    paintField(h.parameterBox(1), kInvalidFieldColour);
    h.watched.onShow = [&](const BoxRequest&) {
        // By the time the box for Par3 is up, Par1 has been checked and its text rewritten. Its
        // colour follows only after the box has closed.
        EXPECT_EQ(h.parameterBox(1)->text(), QStringLiteral("1.235"));
        EXPECT_EQ(fieldColour(h.parameterBox(1)), kInvalidFieldColour);  // not white before the box closes
    };
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Недопустимые данные"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.lastBox()->text, h.form->parameterRow(3)->errorText());
    EXPECT_EQ(fieldColour(h.parameterBox(3)), kInvalidFieldColour);
    EXPECT_EQ(fieldColour(h.parameterBox(2)), kValidFieldColour);
    EXPECT_EQ(fieldColour(h.parameterBox(1)), kValidFieldColour);
    // The parameters are checked before anything is inserted, so a failing one leaves no
    // half-filled row.
    EXPECT_EQ(h.partCount(), 1);
    EXPECT_FALSE(h.form->isStoring());
    // The first parameter may not be 0, also the untouched "0.000".
    h.watched.onShow = nullptr;
    // Choosing the group again puts "0.000" into the parameter boxes, while marking, quantity and
    // comment stay typed.
    h.choose(QStringLiteral("Все три"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Значение не может быть равно 0"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(fieldColour(h.parameterBox(1)), kInvalidFieldColour);
    EXPECT_EQ(h.partCount(), 1);
}

TEST(PartAddStore, TheFirstPartOfAnEmptyTableGetsIdOne) {
    Ready h(Category::Transistors);
    // Takes away the starting row too, so there is no highest ID to count from and numbering must
    // begin at 1.
    h.env.exec(QStringLiteral("DELETE FROM Transistors"));
    h.type(QStringLiteral("П416"), QStringLiteral("1"), QStringLiteral("-"));
    h.parameterBox(1)->setText(QStringLiteral("2"));
    h.store(QStringLiteral("успешно"));
    EXPECT_EQ(h.env.scalar(QStringLiteral("SELECT ID FROM Transistors WHERE Nam='П416'")), QStringLiteral("1"));
}

// Another program declares the table anew while the form's connection
// lasts (a table editor's "modify table": ID TEXT, the rows kept) and stores
// parts at '9' and '10': the next parts get 11 and 12, each an ID of its
// own, never a second 10 beside the other program's.
TEST(PartAddStore, ATableDeclaredAnewMeanwhileStillGivesEachPartAnIdOfItsOwn) {
    Ready h(Category::Others);
    h.typePart(QStringLiteral("КТ315Б «ёж»"), QStringLiteral("1"), QStringLiteral("первый"));
    h.store(QStringLiteral("успешно"));
    // The starting point: 2 follows the row at ID 1 while the column is still declared as the form
    // first met it.
    ASSERT_EQ(h.env.scalar(QStringLiteral("SELECT ID FROM Others WHERE Nam='КТ315Б «ёж»'")), QStringLiteral("2"));

    declareId(h.env, QStringLiteral("Others"), QStringLiteral("ID TEXT"));
    // As texts '9' is greater than '10', so a highest ID taken by text order would be 9 and the
    // next part would get a second 10. The IDs must be compared as numbers to reach 11.
    h.env.exec(QStringLiteral("INSERT INTO Others (ID,Nam,UGR,Val) VALUES ('9','Чужой 9','Кварцы',1),"
                              "('10','Чужой «10» 😀','Кварцы',1)"));
    for (const QString& marking : {QStringLiteral("КТ361Г"), QStringLiteral("Д'Арк 😀")}) {
        h.open();
        h.choose(QStringLiteral("Кварцы"));
        h.typePart(marking, QStringLiteral("1"), QStringLiteral("-"));
        h.store(QStringLiteral("успешно"));
    }
    // Sorted as numbers, since by text '10' would come before '2'.
    EXPECT_EQ(h.env.rows(QStringLiteral("SELECT ID,Nam FROM Others ORDER BY CAST(ID AS INTEGER)")),
              (QList<QStringList>{{"1", "-"},
                                  {"2", "КТ315Б «ёж»"},
                                  {"9", "Чужой 9"},
                                  {"10", "Чужой «10» 😀"},
                                  {"11", "КТ361Г"},
                                  {"12", "Д'Арк 😀"}}));
}

TEST(PartAddStore, AMissingDatabaseIsReportedAtThePress) {
    Ready h(Category::Others);
    // Points to a folder that does not exist, and only after Ready has opened the form and read
    // the group, so the failure belongs to the save and not to the opening.
    h.env.shared.driverSql = connectionStringFor(h.env.folder() + QStringLiteral("Нет такой/Korvane.mdb"));
    // The form's connections are made only when asked: the storing one fails now.
    h.type(QStringLiteral("Z"), QStringLiteral("1"), QStringLiteral("-"));
    h.parameterBox(1)->setText(QStringLiteral("1"));
    // One failed connection, one box.
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Ошибка 1003 (элементы)"));
    h.press();
    h.env.clock.runAll();
    // The failure ends the conversation with its one box: no question and no second report follow,
    // and the form is ready for another press.
    ASSERT_EQ(h.env.boxes.shown().size(), 1u);
    EXPECT_EQ(h.lastBox()->caption, QStringLiteral("Результат"));
    EXPECT_EQ(h.status(), QStringLiteral("Ошибка 1003 (элементы)"));
    EXPECT_FALSE(h.form->isStoring());
    // Read through the test's own environment, which still reaches the real database: it holds
    // only its starting row.
    EXPECT_EQ(h.partCount(), 1);
}

}  // namespace
}  // namespace velmora::test

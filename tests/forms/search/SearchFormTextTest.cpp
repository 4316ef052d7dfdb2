/*
 * Checks the form's text search, by marking or by comment. Pressing the find button validates the
 * text and colours the field; after a delay on the test clock the search counts the matches and
 * hands on a SELECT statement. The tests therefore enter a criterion, set the field, press, and
 * only then advance the clock. Message boxes are announced with expect() before the call that
 * raises them. The transistor fixture covers the details, a parameterized suite repeats the rules
 * that vary between the named pages, and the resistor test covers a page that can search by
 * comment only.
 */
#include "SearchFormHarness.h"

#include "platform/Text.h"

namespace velmora::test {
namespace {

const QString kNoMarking = QStringLiteral("А кто маркировку вводить будет?\r\nЕё длина-не менее 1 символа ");
const QString kNoComment = QStringLiteral("Введите комментарий. Не менее 1 символа ");
const QString kCommentTooLong = QStringLiteral("Допустимая длина комментария-не более 30 символов.\r\nИсправьте ");
// Fifteen columns in a fixed order. The value variant's statement puts '-' where Nam stands here,
// so UGR, Val, Comment, the parameters and ID keep the same positions in both.
const QString kNamedColumns =
    QStringLiteral("Nam,UGR,Val,Comment,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID");

// ---- named variant, on the Transistors page

class NamedTextSearch : public ::testing::Test {
protected:
    // The rows are chosen as near misses of each other: 315 against 3102, "10%" against "105", and
    // upper against lower case. None of these comments holds a hyphen, which the test of the
    // untouched comment relies on.
    void SetUp() override {
        h.addGroup(2, "Биполярные", {"U;В"});
        h.addPart(2, "КТ315Б", "Биполярные", "в ленте «Тайвань»", {});
        h.addPart(3, "кт3102е", "Биполярные", "Д'Арк: допуск 10%", {});
        h.addPart(4, "BC547", "Архивные", "допуск 105", {});
        h.addPart(5, "КТ315-Г", "-", "скрыт", {});  // a placeholder row is never found
    }
    // Goes through the criterion choice each time, so it also works after a successful search has
    // hidden the form. It does not wait for the result: what follows the call sees the state
    // between the press and the count.
    void searchMarking(const QString& text) {
        h.enter("MarkingRadio");
        h.markingBox()->setText(text);
        h.pressTextFind();
    }
    void searchComment(const QString& text) {
        h.enter("CommentRadio");
        h.commentBox()->setText(text);
        h.pressTextFind();
    }
    // GoogleTest builds a new fixture for each test, so rows and handed statements do not carry
    // over from one test to the next.
    SearchFormHarness h{Category::Transistors};
};

TEST_F(NamedTextSearch, AMarkingIsFoundWhateverItsLetterCase) {
    searchMarking("кт315");
    EXPECT_EQ(fieldColour(h.markingBox()), kValidFieldColour);
    // One millisecond short of the delay nothing may be handed over; the next millisecond must do
    // it.
    h.env.clock.advance(SearchForm::kTextSearchDelayMs - 1);
    EXPECT_TRUE(h.handed.isEmpty());
    h.env.clock.advance(1);
    ASSERT_EQ(h.handed.size(), 1);
    // The text goes into the pattern as typed, in lower case, and still finds "КТ315Б": LIKE
    // ignores the case, not the statement. The condition on UGR keeps out row 5, whose marking
    // also contains КТ315.
    EXPECT_EQ(h.handed[0], QStringLiteral("SELECT ") + kNamedColumns +
                               QStringLiteral(" FROM Transistors WHERE Nam LIKE '%кт315%' AND UGR<>'-'"));
    EXPECT_EQ(h.handedIds(), QStringList({"2"}));
    EXPECT_EQ(h.status(), QStringLiteral("транзисторы найдены"));
    EXPECT_FALSE(h.form->isVisible());

    searchMarking("КТ310");
    h.waitTextSearch();
    EXPECT_EQ(h.handedIds(), QStringList({"3"}));
    searchMarking("bc5");
    h.waitTextSearch();
    EXPECT_EQ(h.handedIds(), QStringList({"4"}));
}

TEST_F(NamedTextSearch, ACommentWithAQuoteIsFoundAndAPercentStaysAWildcard) {
    searchComment("д'арк");
    h.waitTextSearch();
    EXPECT_EQ(h.handedIds(), QStringList({"3"}));
    // The quote is doubled inside the SQL literal; a single one would end the literal after "д".
    EXPECT_EQ(h.handed.back(), QStringLiteral("SELECT ") + kNamedColumns +
                                   QStringLiteral(" FROM Transistors WHERE Comment LIKE '%д''арк%' AND UGR<>'-'"));
    searchComment("допуск 10%");
    h.waitTextSearch();
    // The typed "%" is not escaped, so the pattern becomes '%допуск 10%%' and matches "допуск 105"
    // as well as "допуск 10%".
    EXPECT_EQ(h.handedIds(), QStringList({"3", "4"}));
    searchComment("ЛЕНТЕ «ТАЙ");
    h.waitTextSearch();
    EXPECT_EQ(h.handedIds(), QStringList({"2"}));
    searchComment("в_ленте");
    h.waitTextSearch();
    EXPECT_EQ(h.handedIds(), QStringList({"2"})) << "\"_\" stands for any one character";
}

TEST_F(NamedTextSearch, NothingFoundIsToldAndTheFormStays) {
    // The box is raised while the clock is being advanced, so its answer has to be ready before
    // the search starts.
    h.env.boxes.expect(BoxAnswer::Ok,
                       "транзисторов,удовлетворяющих условиям поиска не найдено.\r\nПопробуйте задать другие условия ");
    searchComment("скрыт");  // the placeholder row's comment
    h.waitTextSearch();
    ASSERT_EQ(h.env.boxes.shown().size(), 1u);
    EXPECT_EQ(h.env.boxes.shown()[0].caption, QStringLiteral("Совпадений нет"));
    EXPECT_EQ(h.status(), QStringLiteral("транзисторы не найдены"));
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_EQ(h.commentBox()->text(), QStringLiteral("скрыт"));
    // The statement is handed over even when it matches no row; the receiver then gets an empty
    // result.
    ASSERT_EQ(h.handed.size(), 1);
    EXPECT_TRUE(h.handedIds().isEmpty());
}

TEST_F(NamedTextSearch, TheMarkingsChecksComeInOrder) {
    struct Case {
        QString text;
        QString box;        // empty: searched
        // A refusal does not imply highlighting: the "-" box leaves the field's colour as it was.
        bool highlighted;
    };
    const QString dash =
        QStringLiteral("У Вас есть транзистор с маркировкой \"-\" ???\r\nТогда считайте,что у Вас его нет-\r\n"
                       "издержки бесплатной программы. ");
    // The limit is inclusive: ten characters are searched, eleven are refused. Only the exact text
    // "-" raises the joke box; " -" and three blanks count as ordinary texts and are searched
    // untrimmed.
    const Case cases[] = {
        {"", kNoMarking, true},
        {"КТ3102ЕМ-1", {}, false},  // ten characters
        {"КТ3102ЕМ-12", "Допустимая длина маркировки-10 символов.Исправьте ", true},
        {"-", dash, false},
        {" -", {}, false},
        {"   ", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto before = h.handed.size();
        // Gray is neither the valid nor the invalid colour, so a field that nobody repainted can
        // be told from both.
        paintField(h.markingBox(), QColor(Qt::gray));
        if (!c.box.isEmpty()) h.env.boxes.expect(BoxAnswer::Ok, c.box);
        searchMarking(c.text);
        // Announced only after the press, because a text that passes the checks raises its box at
        // the count, not at the press. None of the searched texts matches a row.
        if (c.box.isEmpty()) h.env.boxes.expect(BoxAnswer::Ok, kNothingMatches);
        h.waitTextSearch();
        EXPECT_EQ(h.handed.size(), before + (c.box.isEmpty() ? 1 : 0));
        EXPECT_EQ(fieldColour(h.markingBox()), c.highlighted        ? kInvalidFieldColour
                                               : c.box.isEmpty()     ? kValidFieldColour
                                                                     : QColor(Qt::gray));
    }
}

TEST_F(NamedTextSearch, TheCommentsChecksComeInOrder) {
    const QString thirty = QStringLiteral("Ёмкость «К73-17» – плёнка, 63В");
    ASSERT_EQ(characterCount(thirty), 30);
    h.env.boxes.expect(BoxAnswer::Ok, kNothingMatches);
    searchComment(thirty);
    h.waitTextSearch();
    EXPECT_EQ(h.handed.size(), 1);
    // Thirty characters passed above; the added "!" makes 31 and must be refused at the press.
    h.env.boxes.expect(BoxAnswer::Ok, kCommentTooLong);
    searchComment(thirty + QStringLiteral("!"));
    EXPECT_EQ(fieldColour(h.commentBox()), kInvalidFieldColour);
    h.env.boxes.expect(BoxAnswer::Ok, kNoComment);
    searchComment({});
    // Well past the delay, the count of statements is still the one from the accepted text, so
    // neither refusal left a search pending.
    h.env.clock.advance(1000);
    EXPECT_EQ(h.handed.size(), 1);
    EXPECT_EQ(h.env.boxes.shown().back().text, kNoComment) << "only the box asking for a text";
}

TEST_F(NamedTextSearch, TheUntouchedCommentFindsEveryCommentWithAHyphen) {
    h.addPart(6, "КТ361", "Биполярные", "-", {});
    h.enter("CommentRadio");
    EXPECT_EQ(h.commentBox()->text(), QStringLiteral("-"));
    h.pressTextFind();
    h.waitTextSearch();
    // The preset "-" becomes '%-%' and is searched like any comment, whereas a marking of "-" is
    // refused. Only row 6 has a hyphen in its comment.
    EXPECT_EQ(h.handedIds(), QStringList({"6"}));
}

TEST_F(NamedTextSearch, BackBetweenThePressAndTheCountStillCountsAndHandsOver) {
    searchMarking("315");
    // Going back changes the view but does not cancel the pending search, which still hands over
    // and hides the form.
    h.button("TextBackButton")->click();
    EXPECT_EQ(h.form->height(), 165);
    h.waitTextSearch();
    ASSERT_EQ(h.handed.size(), 1);
    EXPECT_EQ(h.handedIds(), QStringList({"2"}));
    EXPECT_FALSE(h.form->isVisible());
}

TEST_F(NamedTextSearch, ASecondPressWithinTheDelaySearchesTheLastText) {
    searchMarking("315");
    h.env.clock.advance(60);
    h.markingBox()->setText("3102");
    h.pressTextFind();
    // 60 + 40 = 100 ms after the first press the search runs. The second press does not start the
    // delay anew, yet the statement carries the text set last, and the further 1000 ms bring no
    // second one.
    h.env.clock.advance(40);
    ASSERT_EQ(h.handed.size(), 1);
    EXPECT_EQ(h.handedIds(), QStringList({"3"}));
    h.env.clock.advance(1000);
    EXPECT_EQ(h.handed.size(), 1);
}

TEST_F(NamedTextSearch, AMissingDatabaseIsToldAndTheStatementStillGoesOut) {
    h.env.shared.driverSql = connectionStringFor(h.env.folder() + QStringLiteral("Нет базы.mdb"));
    searchComment("лента");
    // The error is in the status line before the delay has run out. The statement is handed over
    // all the same, but the form stays open and no "nothing found" box is expected.
    EXPECT_EQ(h.status(), QStringLiteral("Ошибка 1003 (транзисторы)"));
    h.waitTextSearch();
    EXPECT_EQ(h.handed.size(), 1);
    EXPECT_TRUE(h.form->isVisible());
}

// ---- what the other named pages differ in

struct TextCase {
    Category category;
    int longest;
    // Only the beginning of the box text; expect() accepts a part, as the full transistor text in
    // the test above shows.
    QString dashBox;
};

const std::vector<TextCase> kTextCases = {
    {Category::Diodes, 10, "У Вас есть диод с маркировкой"},
    {Category::Transistors, 10, "У Вас есть транзистор с маркировкой"},
    {Category::Chips, 10, "У Вас есть микросхемы с маркировкой"},
    {Category::Others, 30, "У Вас есть элемент с маркировкой"},
};

class NamedTextPages : public ::testing::TestWithParam<TextCase> {};

TEST_P(NamedTextPages, LimitTheMarkingAndSearchTheirOwnTable) {
    const TextCase& c = GetParam();
    SearchFormHarness h(c.category);
    // A marking of exactly the longest length, stored in capitals and searched in small letters,
    // tests the limit and the case folding together. The comment has no hyphen, so the later
    // search for "-" cannot find this row.
    h.addPart(2, QString(c.longest, QChar(u'Ж')), "Группа", "ж", {});
    h.enter("MarkingRadio");
    h.markingBox()->setText(QString(c.longest, QChar(u'ж')));
    h.pressTextFind();
    h.waitTextSearch();
    EXPECT_EQ(h.handedIds(), QStringList({"2"}));
    EXPECT_TRUE(h.handed.back().startsWith(QStringLiteral("SELECT ") + kNamedColumns + QStringLiteral(" FROM ") +
                                           h.d.table + QStringLiteral(" WHERE Nam LIKE ")));

    // The hand-over hid the form. Opened again, it still has the marking criterion checked, so the
    // find button alone leads back to the panel.
    h.open();
    h.button("ChoiceFindButton")->click();
    h.markingBox()->setText(QString(c.longest + 1, QChar(u'ж')));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Допустимая длина маркировки-%1 символов.Исправьте ").arg(c.longest));
    // A refused press leaves the panel open, so the next text can be set without entering again.
    h.pressTextFind();
    h.markingBox()->setText("-");
    h.env.boxes.expect(BoxAnswer::Ok, c.dashBox);
    h.pressTextFind();

    // The placeholder row of the table is no part, whatever matches it.
    h.radio("CommentRadio")->click();
    // Changing the criterion does not switch the panel by itself; going back and in again makes
    // the new choice take effect.
    h.button("TextBackButton")->click();
    h.button("ChoiceFindButton")->click();
    h.env.boxes.expect(BoxAnswer::Ok, kNothingMatches);
    h.pressTextFind();  // the comment "-"
    h.waitTextSearch();
    EXPECT_EQ(h.handedIds(), QStringList());
    h.radio("MarkingRadio")->click();
    h.button("TextBackButton")->click();
    h.button("ChoiceFindButton")->click();
    h.markingBox()->setText("_");
    h.pressTextFind();
    h.waitTextSearch();
    // '%_%' matches any marking of at least one character, so only the condition on UGR can keep
    // the placeholder row out.
    EXPECT_EQ(h.handedIds(), QStringList({"2"}));
}

// The table name becomes the test's suffix, which must be unique within the suite and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(SearchForm, NamedTextPages, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return descriptor(info.param.category).table.toStdString(); });

// ---- value variant: the comment only

TEST(ValueTextSearch, ACommentIsFoundWhateverItsLetterCaseInTheListsOrder) {
    SearchFormHarness h(Category::Resistors);
    // The rows are inserted against the expected order: row 3 comes first in the result because
    // "Архивные" sorts before "Выводные". Value parts carry "-" as marking, yet are found, since
    // the placeholder condition looks at UGR.
    h.addPart(2, "-", "Выводные", "Прецизионный С2-29В", {"1000", "0.25"});
    h.addPart(3, "-", "Архивные", "прецизионный, ТКС 50", {"100", "0.125"});
    h.addPart(4, "-", "Выводные", "обычный", {"10", "0.125"});
    h.enter("CommentRadio");
    EXPECT_EQ(h.form->height(), 123);
    h.commentBox()->setText("ПРЕЦИЗИОННЫЙ");
    h.pressTextFind();
    h.waitTextSearch();
    ASSERT_EQ(h.handed.size(), 1);
    // Dividing by 10.0 instead of 10 keeps the fraction: an integer 47 gives 4.7, not 4. The order
    // is by the stored Par1, not by the divided value.
    EXPECT_EQ(h.handed[0],
              QStringLiteral("SELECT '-',UGR,Val,Comment,(Par1/10.0),Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID "
                             "FROM Resistors WHERE Comment LIKE '%ПРЕЦИЗИОННЫЙ%' AND UGR<>'-' ORDER BY UGR,Par1"));
    EXPECT_EQ(h.handedIds(), QStringList({"3", "2"})) << "by group, then nominal";
    EXPECT_EQ(h.status(), QStringLiteral("резисторы найдены"));

    h.open();
    h.button("ChoiceFindButton")->click();
    h.commentBox()->setText("проволочный");
    h.env.boxes.expect(BoxAnswer::Ok,
                       "резисторов,удовлетворяющих условиям поиска не найдено.\r\nПопробуйте задать другие условия ");
    h.pressTextFind();
    h.waitTextSearch();
    EXPECT_EQ(h.status(), QStringLiteral("резисторы не найдены"));
    EXPECT_EQ(h.handed.size(), 2);
}

}  // namespace
}  // namespace velmora::test

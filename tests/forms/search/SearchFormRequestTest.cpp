#include "SearchFormHarness.h"

#include <array>

// Each press of a search's "Найти" is one request, and the last press
// decides: one the checks refuse leaves nothing of an earlier press to run,
// an accepted one replaces the search still waiting for its count, and one
// made while the count's box is open runs after that box.

namespace velmora::test {
namespace {

constexpr int kLongWhile = 2000;

// What the user has typed before a press.
enum class Typed {
    Finds,    // finds КТ3102Е (ID 3) only
    Other,    // finds КТ315Б (ID 2) only
    Nothing,  // matches no part
    Refused,  // refused by the press's checks
};

const QStringList kFinds{QStringLiteral("3")};
const QStringList kOther{QStringLiteral("2")};

struct Kind {
    const char* name;
    const char* radio;
    int delayMs;
    QString refusalBox;  // a part of the box of a refused press
    // The box the search's text is typed into, and what is typed there, by Typed.
    std::function<QLineEdit*(SearchFormHarness&)> field;
    std::array<QString, 4> typed;
};

// Parameters compare Par1 by "=": КТ315Б holds 30, КТ3102Е 20.
const Kind kKinds[] = {
    {"parameters", "ParametersRadio", SearchForm::kParameterSearchDelayMs, QStringLiteral("Недопустимые данные!"),
     [](SearchFormHarness& h) -> QLineEdit* { return h.valueBox(1); },
     {QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("9999"), QStringLiteral("-")}},
    {"the marking", "MarkingRadio", SearchForm::kTextSearchDelayMs, QStringLiteral("Допустимая длина маркировки"),
     [](SearchFormHarness& h) { return h.markingBox(); },
     {QStringLiteral("3102"), QStringLiteral("315"), QStringLiteral("Д'Арк"), QStringLiteral("КТ3102Е «Ω» 🔇")}},
    {"the comment", "CommentRadio", SearchForm::kTextSearchDelayMs, QStringLiteral("Допустимая длина комментария"),
     [](SearchFormHarness& h) { return h.commentBox(); },
     {QStringLiteral("малошумящий"), QStringLiteral("ленте"), QStringLiteral("нет «такого»"),
      QStringLiteral("малошумящий 🔇 «Э», в ленте «Тайвань»")}},
};

// The form of the Transistors page at the panel of `kind`, ready for a press.
struct Search {
    explicit Search(const Kind& k) : kind(k) {
        h.addGroup(2, "Биполярные n-p-n", {"Uкэ;В", "Iк;мА", "h21э;раз"});
        h.addPart(2, "КТ315Б", "Биполярные n-p-n", "в ленте «Тайвань»", {"30", "100", "50"});
        h.addPart(3, "КТ3102Е", "Биполярные n-p-n", "малошумящий 🔇 «Э»", {"20", "100", "400"});
        h.enter(QString::fromLatin1(kind.radio));
        h.env.clock.advance(SearchForm::kGroupListDelayMs);
        if (!isParameters()) return;
        h.chooseGroup("Биполярные n-p-n");
        h.setCondition(1, "=");
    }
    bool isParameters() const { return QLatin1String(kind.radio) == QLatin1String("ParametersRadio"); }
    void press() {
        if (isParameters())
            h.pressParameterFind();
        else
            h.pressTextFind();
    }
    void type(Typed t) { kind.field(h)->setText(kind.typed[std::size_t(t)]); }
    void typeAndPress(Typed t) {
        type(t);
        if (t == Typed::Refused) h.env.boxes.expect(BoxAnswer::Ok, kind.refusalBox);
        press();
    }
    // Nothing matches: the count's box is open while `behind` runs.
    void pressFindingNothing(std::function<void()> behind) {
        type(Typed::Nothing);
        h.env.boxes.expect(BoxAnswer::Ok, kNothingMatches, std::move(behind));
        press();
    }

    const Kind& kind;
    SearchFormHarness h{Category::Transistors};
};

struct Path {
    const char* name;
    std::function<void(Search&)> run;
    // The IDs the one statement handed to the page lists; nullptr: none handed.
    const QStringList* listed;
    bool refusalShown;     // the refusal box of the press's checks
    bool nothingBoxShown;  // the count's box "Совпадений нет"
};

const Path kPaths[] = {
    {"carried out alone",
     [](Search& s) {
         s.typeAndPress(Typed::Finds);
         s.h.env.clock.advance(s.kind.delayMs - 1);
         EXPECT_TRUE(s.h.handed.isEmpty()) << "counted after the delay";
     },
     &kFinds, false, false},
    {"refused within the delay: nothing of the earlier press runs",
     [](Search& s) {
         s.typeAndPress(Typed::Finds);
         s.h.env.clock.advance(s.kind.delayMs / 2);
         s.typeAndPress(Typed::Refused);
     },
     nullptr, true, false},
    {"replaced within the delay by an accepted press: only its search runs, when the first would have",
     [](Search& s) {
         s.typeAndPress(Typed::Finds);
         s.h.env.clock.advance(s.kind.delayMs / 2);
         s.typeAndPress(Typed::Other);
         s.h.env.clock.advance(s.kind.delayMs - s.kind.delayMs / 2 - 1);
         EXPECT_TRUE(s.h.handed.isEmpty());
         s.h.env.clock.advance(1);
         EXPECT_EQ(s.h.handed.size(), 1) << "the second press does not put the count off";
     },
     &kOther, false, false},
    {"pressed twice behind the count's box: the latest runs after the box",
     [](Search& s) {
         s.pressFindingNothing([&s] {
             s.typeAndPress(Typed::Other);
             s.typeAndPress(Typed::Finds);
             s.h.env.clock.advance(kLongWhile);
             EXPECT_TRUE(s.h.handed.isEmpty()) << "nothing runs while the box is open";
         });
     },
     &kFinds, false, true},
    {"pressed behind the count's box and the form opened again: the press runs after the box",
     [](Search& s) {
         s.pressFindingNothing([&s] {
             s.typeAndPress(Typed::Finds);
             s.h.open();
         });
     },
     &kFinds, false, true},
    {"refused behind the count's box: refused after it, and the page gets nothing",
     [](Search& s) { s.pressFindingNothing([&s] { s.typeAndPress(Typed::Refused); }); }, nullptr, true, true},
};

// One path of one kind of search, from its presses to what the user is left with.
void walk(const Kind& kind, const Path& path) {
    Search s(kind);
    path.run(s);
    // A box's own wait may have moved the clock on: run what is left.
    s.h.env.clock.runAll();
    SearchFormHarness& h = s.h;

    // The count's box first, then a refusal's.
    QStringList boxes;
    if (path.nothingBoxShown) boxes << kNothingMatches;
    if (path.refusalShown) boxes << kind.refusalBox;
    const auto& shown = h.env.boxes.shown();
    ASSERT_EQ(shown.size(), std::size_t(boxes.size()));
    for (qsizetype i = 0; i < boxes.size(); ++i)
        EXPECT_TRUE(shown[std::size_t(i)].text.contains(boxes[i])) << shown[std::size_t(i)].text.toStdString();

    if (path.listed) {
        ASSERT_EQ(h.handed.size(), 1) << "one statement reaches the page";
        EXPECT_EQ(h.handedIds(), *path.listed) << h.handed[0].toStdString();
        EXPECT_EQ(h.status(), QStringLiteral("транзисторы найдены"));
        EXPECT_FALSE(h.form->isVisible()) << "found: the form hides";
        return;
    }
    EXPECT_TRUE(h.handed.isEmpty()) << h.handed.value(0).toStdString();
    EXPECT_EQ(h.status(), path.nothingBoxShown ? QStringLiteral("транзисторы не найдены")
                                               : QStringLiteral("Строка состояния"));
    EXPECT_TRUE(h.form->isVisible());
    QLineEdit* field = kind.field(h);
    EXPECT_EQ(field->text(), kind.typed[std::size_t(Typed::Refused)]) << "the form keeps what the user typed";
    EXPECT_EQ(fieldColour(field), kInvalidFieldColour);
}

TEST(SearchRequests, TheLastPressDecides) {
    for (const Kind& kind : kKinds) {
        for (const Path& path : kPaths) {
            SCOPED_TRACE(std::string(kind.name) + ": " + path.name);
            walk(kind, path);
        }
    }
}

// One line for every search of the form: a search by the marking pressed
// while one by parameters waits for its count replaces it.
TEST(SearchRequests, APressOfAnotherSearchReplacesTheWaitingOne) {
    Search s(kKinds[0]);
    s.typeAndPress(Typed::Finds);
    s.h.env.clock.advance(SearchForm::kParameterSearchDelayMs / 2);
    s.h.button(QStringLiteral("ParameterBackButton"))->click();
    s.h.radio(QStringLiteral("MarkingRadio"))->click();
    s.h.button(QStringLiteral("ChoiceFindButton"))->click();
    s.h.markingBox()->setText(QStringLiteral("315"));
    s.h.pressTextFind();
    s.h.env.clock.runAll();
    ASSERT_EQ(s.h.handed.size(), 1);
    EXPECT_TRUE(s.h.handed[0].contains(QStringLiteral("Nam LIKE '%315%'"))) << s.h.handed[0].toStdString();
    EXPECT_EQ(s.h.handedIds(), kOther);
}

}  // namespace
}  // namespace velmora::test

#include "SearchFormHarness.h"

#include <QKeyEvent>

#include <functional>

namespace velmora::test {
namespace {

// The value boxes of the search take keys by one of two rules: a refused key
// goes back to the last text that was a number (Diodes, Transistors), or to
// the last text that passed, the beginning of a number ("-", "1e") included
// (the other four categories).
bool undoesToANumber(Category c) { return c == Category::Diodes || c == Category::Transistors; }

// What the keys do in a value box of the search form, in every category.
struct KeysCase {
    const char* what;
    std::function<void(QLineEdit*)> keys;
    // The text and caret after the keys: back at the last number, or at the last text that passed.
    const char* text;
    int caret;
    const char* textKeepingBeginnings;
    int caretKeepingBeginnings;
};

// Types `keys` over the whole text.
void replaceAll(QLineEdit* b, const char* keys) {
    b->selectAll();
    QTest::keyClicks(b, keys);
}

const std::vector<KeysCase>& keysCases() {
    static const std::vector<KeysCase> cases{
        {"a refused key leaves the text and the caret where they were",
         [](QLineEdit* b) {
             b->setText(QStringLiteral("12"));
             b->setCursorPosition(1);
             QTest::keyClicks(b, "a");
         },
         "12", 1, "12", 1},
        {"so do refused keys one after another",
         [](QLineEdit* b) {
             b->setText(QStringLiteral("-42"));
             b->setCursorPosition(1);
             QTest::keyClicks(b, "x,");
         },
         "-42", 1, "-42", 1},
        {"the caret the user moved stays where he moved it",
         [](QLineEdit* b) {
             replaceAll(b, "250");
             QTest::keyClick(b, Qt::Key_Home);
             QTest::keyClicks(b, "q");
         },
         "250", 0, "250", 0},
        {"an emptied box keeps its 0 when a key is refused",
         [](QLineEdit* b) {
             b->selectAll();
             QTest::keyClick(b, Qt::Key_Backspace);
             QTest::keyClicks(b, "x");
         },
         "0", 1, "0", 1},
        {"and when a sign cannot follow the 0",
         [](QLineEdit* b) {
             b->selectAll();
             QTest::keyClick(b, Qt::Key_Delete);
             QTest::keyClicks(b, "-");
         },
         "0", 1, "0", 1},
        {"a beginning of a number stays while it is typed",
         [](QLineEdit* b) { replaceAll(b, "-"); },
         "-", 1, "-", 1},
        {"a refused key after a lone sign", [](QLineEdit* b) { replaceAll(b, "-x"); }, "0.000", 5, "-", 1},
        {"a refused key after a mantissa and its e", [](QLineEdit* b) { replaceAll(b, "12.5ex"); }, "12.5", 4, "12.5e",
         5},
        {"a refused key after the exponent's sign", [](QLineEdit* b) { replaceAll(b, "7E-,"); }, "7", 1, "7E-", 3},
        {"a refused key with the caret moved back into a beginning",
         [](QLineEdit* b) {
             replaceAll(b, "3e");
             QTest::keyClick(b, Qt::Key_Home);
             // A Russian letter, as typed on a Russian layout.
             QTest::sendKeyEvent(QTest::Click, b, Qt::Key_unknown, QStringLiteral("й"), Qt::NoModifier);
         },
         "3", 1, "3e", 0},
        {"Enter writes the number back, the caret kept",
         [](QLineEdit* b) {
             b->setText(QStringLiteral("1.50"));
             b->setCursorPosition(1);
             QTest::keyClick(b, Qt::Key_Return);
         },
         "1.5", 1, "1.5", 1},
    };
    return cases;
}

// Counts the Enter keys that reach the form itself.
class EnterCount : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST(ValueBox, KeysChangeOnlyWhatTheyMayInEveryCategory) {
    for (const CategoryDescriptor& d : categories()) {
        SearchFormHarness h(d.category, false);
        for (const KeysCase& c : keysCases()) {
            SCOPED_TRACE(d.table.toStdString() + ": " + c.what);
            auto* box = h.child<QLineEdit>(QStringLiteral("ValueBox3"));
            box->setEnabled(true);
            box->setText(QStringLiteral("0.000"));
            c.keys(box);
            const bool toNumber = undoesToANumber(d.category);
            EXPECT_EQ(box->text(), QString::fromUtf8(toNumber ? c.text : c.textKeepingBeginnings));
            EXPECT_EQ(box->cursorPosition(), toNumber ? c.caret : c.caretKeepingBeginnings);
        }
    }
}

// A search writes a used row's value back rounded to 0.001: in the Chips and
// Others forms the caret keeps its place (as far as the new text reaches), in
// the others it goes to the end.
TEST(ValueBox, ARoundedValueWrittenBackPutsTheCaretByTheCategorysRule) {
    struct Case {
        const char* typed;
        int caret;
        const char* shown;
        int caretKept;
    };
    const Case cases[] = {
        {"12.3456", 2, "12.346", 2},
        {"-2.50", 0, "-2.5", 0},
        {"1e3", 1, "1000", 1},
        {"0.0004", 5, "0", 1},
        {"1E-2", 4, "0.01", 4},
    };
    for (const CategoryDescriptor& d : categories()) {
        const bool keepsCaret = d.category == Category::Chips || d.category == Category::Others;
        SearchFormHarness h(d.category);
        h.addGroup(2, QStringLiteral("Выводные «Ж'ёлтые» 😀"), {"R;Ом", "P;Вт", "U;В"});
        h.enterParameters();
        h.chooseGroup(QStringLiteral("Выводные «Ж'ёлтые» 😀"));
        if (isValueVariant(d.category)) {
            // A nominal and a rating in range, so the check reaches the third row.
            h.valueBox(1)->setText(QStringLiteral("1"));
            h.valueBox(2)->setText(QStringLiteral("1"));
        }
        NumberBox* box = h.valueBox(3);
        ASSERT_TRUE(box->isEnabled());
        for (const Case& c : cases) {
            SCOPED_TRACE(d.table.toStdString() + ": " + c.typed);
            box->setText(QString::fromUtf8(c.typed));
            box->setCursorPosition(c.caret);
            h.env.boxes.expect(BoxAnswer::Ok, kNothingMatches);
            h.pressParameterFind();
            EXPECT_EQ(box->text(), QString::fromUtf8(c.shown));
            EXPECT_EQ(box->cursorPosition(), keepsCaret ? c.caretKept : int(box->text().size()));
            h.waitParameterSearch();
            // Nothing found: the form stays as it is for the next case.
            ASSERT_EQ(h.env.boxes.pendingExpectations(), 0u);
        }
    }
}

TEST(ValueBox, EnterGoesNoFurtherThanTheBox) {
    SearchFormHarness h(Category::Chips, false);
    EnterCount reached;
    h.form->installEventFilter(&reached);
    auto* box = h.child<QLineEdit>(QStringLiteral("ValueBox1"));
    box->setEnabled(true);
    for (const char* text : {"2.50", "-"}) {
        box->setText(QString::fromUtf8(text));
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    }
    EXPECT_EQ(box->text(), QStringLiteral("-"));
    EXPECT_EQ(reached.count, 0);
}

}  // namespace
}  // namespace velmora::test

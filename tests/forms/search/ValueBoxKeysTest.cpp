#include "SearchFormHarness.h"

#include <QKeyEvent>

#include <functional>

namespace velmora::test {
namespace {

// What the keys do in a value box of the search form, in every category.
struct KeysCase {
    const char* what;
    std::function<void(QLineEdit*)> keys;
    const char* text;
    int caret;
};

const std::vector<KeysCase>& keysCases() {
    static const std::vector<KeysCase> cases{
        {"a refused key leaves the text and the caret where they were",
         [](QLineEdit* b) {
             b->setText(QStringLiteral("12"));
             b->setCursorPosition(1);
             QTest::keyClicks(b, "a");
         },
         "12", 1},
        {"so do refused keys one after another",
         [](QLineEdit* b) {
             b->setText(QStringLiteral("-42"));
             b->setCursorPosition(1);
             QTest::keyClicks(b, "x,");
         },
         "-42", 1},
        {"the caret the user moved stays where he moved it",
         [](QLineEdit* b) {
             b->selectAll();
             QTest::keyClicks(b, "250");
             QTest::keyClick(b, Qt::Key_Home);
             QTest::keyClicks(b, "q");
         },
         "250", 0},
        {"an emptied box keeps its 0 when a key is refused",
         [](QLineEdit* b) {
             b->selectAll();
             QTest::keyClick(b, Qt::Key_Backspace);
             QTest::keyClicks(b, "x");
         },
         "0", 1},
        {"and when a sign cannot follow the 0",
         [](QLineEdit* b) {
             b->selectAll();
             QTest::keyClick(b, Qt::Key_Delete);
             QTest::keyClicks(b, "-");
         },
         "0", 1},
        {"a refused key goes back to the beginning of a number typed before it",
         [](QLineEdit* b) {
             b->selectAll();
             QTest::keyClicks(b, "-x");
         },
         "-", 1},
        {"Enter writes the number back, the caret kept",
         [](QLineEdit* b) {
             b->setText(QStringLiteral("1.50"));
             b->setCursorPosition(1);
             QTest::keyClick(b, Qt::Key_Return);
         },
         "1.5", 1},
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
            EXPECT_EQ(box->text(), QString::fromUtf8(c.text));
            EXPECT_EQ(box->cursorPosition(), c.caret);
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

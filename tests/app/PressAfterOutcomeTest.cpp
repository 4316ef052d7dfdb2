#include "RowMenuSteps.h"

#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartAddValues.h"
#include "forms/parts/PartEditForm.h"
#include "forms/parts/PartEditValues.h"
#include "stock/TestInput.h"
#include "support/FormProbes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::test {
namespace {

// Typed and pressed as the user does: keys into the box, a click on the button.
void typeAndPress(QLineEdit* box, const QString& text, QPushButton* button) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    typeKeys(box, text);
    QTest::mouseClick(button, Qt::LeftButton);
}

// ---- a form that still shows its outcome takes no input

// A save that is written stands for a moment before its form hides (the
// group editing form lets "members moved" be read for a second, the part
// editing form hides 100 ms after its success). A correction typed and
// pressed in that moment could no longer be saved: the form takes no input
// then, so nothing the user does there is lost without a word. Opened again,
// it takes input as before.
struct Standing {
    const char* form;
    Category category;
    const char* box;     // where the correction is typed
    const char* button;  // what saves it
    // Opens the form from the page, changes `box` to `first` and saves.
    std::function<FormWindow*(Desk&, const QString& first)> save;
    // The text that stands while the form still shows, and the one it hides with.
    std::function<QString(FormWindow*)> standing, saved;
    // What the file holds now of what `box` changes.
    std::function<QString(Desk&)> stored;
};

FormWindow* saveGroupName(Desk& desk, Category c, const QString& first) {
    if (!chooseFromRowMenu(desk, c, true, kGroup, 0)) return nullptr;
    GroupEditForm* form = desk.page(c)->groupEditForm();
    form->findChild<QLineEdit*>(QStringLiteral("GroupNameBox"))->setText(first);
    // Both parts of the group go with the new name.
    desk.shell.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
    form->findChild<QPushButton*>(QStringLiteral("ApplyButton"))->click();
    return form;
}

FormWindow* saveComment(Desk& desk, Category c, const QString& first) {
    if (!chooseFromRowMenu(desk, c, false, kShortComment, 2, 2000)) return nullptr;
    PartEditForm* form = desk.page(c)->partEditForm();
    form->findChild<QLineEdit*>(QStringLiteral("CommentBox"))->setText(first);
    form->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
    return form;
}

std::vector<Standing> standingCases() {
    std::vector<Standing> cases;
    for (const Category c : {Category::Resistors, Category::Others}) {
        cases.push_back({"group editing", c, "GroupNameBox", "ApplyButton",
                         [c](Desk& d, const QString& first) { return saveGroupName(d, c, first); },
                         [](FormWindow* f) { return static_cast<GroupEditForm*>(f)->texts().membersMoved; },
                         [](FormWindow* f) { return static_cast<GroupEditForm*>(f)->texts().saved; },
                         [c](Desk& d) {
                             return d.shell.env.scalar(QStringLiteral("SELECT Nam FROM GS WHERE ID=%1")
                                                           .arg(10 + descriptor(c).pageIndex));
                         }});
        cases.push_back({"part editing", c, "CommentBox", "SaveButton",
                         [c](Desk& d, const QString& first) { return saveComment(d, c, first); },
                         [c](FormWindow*) { return partEditValues(c).success; },
                         [c](FormWindow*) { return partEditValues(c).success; },
                         [c](Desk& d) { return d.partField(c, 3, QStringLiteral("Comment")); }});
    }
    return cases;
}

TEST(PressAfterOutcome, aFormWhoseSavedOutcomeStillShowsTakesNoInputUntilItHides) {
    const QString first = QStringLiteral("Реле «Омрон»");
    const QString correction = QStringLiteral("Реле «РЭС-9»");
    for (const Standing& c : standingCases()) {
        SCOPED_TRACE(caseName(c.category, c.form));
        const bool groupForm = c.form == std::string("group editing");
        Desk desk;
        ManualClock& clock = desk.shell.env.clock;
        FormWindow* form = c.save(desk, first);
        ASSERT_NE(form, nullptr);
        auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(c.box));
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(box && button);

        // Up to the moment the save is written and its outcome stands.
        const auto status = [&desk] { return QString(desk.shell.env.shared.mesO); };
        for (int t = 0; t < 3000 && status() != c.standing(form); t += 10) clock.advance(10);
        ASSERT_EQ(status(), c.standing(form));
        ASSERT_TRUE(form->isVisible());
        EXPECT_EQ(c.stored(desk), first);

        typeAndPress(box, correction, button);
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(box->text(), first);

        // It hides with the success of what was written, and nothing else follows.
        for (int t = 0; t < 3000 && form->isVisible(); t += 10) clock.advance(10);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(status(), c.saved(form));
        clock.advance(3000);
        EXPECT_EQ(c.stored(desk), first);
        EXPECT_EQ(desk.shell.env.boxes.shown().size(), groupForm ? 1u : 0u);

        // Opened again, the form takes input as before.
        ASSERT_TRUE(chooseFromRowMenu(desk, c.category, groupForm, first, groupForm ? 0 : 2, 2000));
        ASSERT_TRUE(form->isVisible());
        EXPECT_TRUE(box->isEnabled());
        EXPECT_TRUE(button->isEnabled());
        form->hide();
    }
}

// The same correction, typed and pressed while the first save still talks to
// the database, before its outcome stands (the group form after "Да" to the
// members question, the part form right after its press): it is carried out,
// refused with a box, or not taken at all (the form greyed); never dropped
// while the form hides with the success of the first value.
TEST(PressAfterOutcome, aCorrectionPressedWhileTheFirstSaveRunsIsNotDroppedWithoutAWord) {
    const QString first = QStringLiteral("Реле «Омрон»");
    const QString correction = QStringLiteral("Реле «РЭС-9»");
    for (const Standing& c : standingCases()) {
        SCOPED_TRACE(caseName(c.category, c.form));
        const bool groupForm = c.form == std::string("group editing");
        Desk desk;
        ManualClock& clock = desk.shell.env.clock;
        FormWindow* form = c.save(desk, first);
        ASSERT_NE(form, nullptr);
        auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(c.box));
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(box && button);

        // Group form: past the members question ("Да"), before the write;
        // part form: before its duplicate test.
        clock.advance(groupForm ? 300 : 50);
        ASSERT_TRUE(form->isVisible());
        ASSERT_EQ(desk.shell.env.boxes.shown().size(), groupForm ? 1u : 0u);
        ASSERT_NE(c.stored(desk), first);  // not written yet
        const std::size_t boxesBefore = desk.shell.env.boxes.shown().size();
        typeAndPress(box, correction, button);
        const bool taken = box->text() == correction;

        for (int t = 0; t < 5000 && form->isVisible(); t += 10) clock.advance(10);
        clock.advance(3000);
        if (taken) {
            // Carried out, or a box about it.
            const bool said = desk.shell.env.boxes.shown().size() > boxesBefore;
            EXPECT_TRUE(c.stored(desk) == correction || said)
                << "typed and pressed \"" << correction.toStdString() << "\", the file holds \""
                << c.stored(desk).toStdString() << "\", the form " << (form->isVisible() ? "shows" : "hid")
                << ", no box said why";
        }
    }
}

// ---- a press right after a box is carried out

// A refusal box leaves its form a highlight to paint 100 ms later: the
// adding form's quantity after the stock limit, the group creation form's
// name after "Совпадение найдено". A correction typed and pressed in those
// 100 ms is carried out, not dropped without a word: the field is
// highlighted first, then the press runs as any other.
struct Aftermath {
    const char* form;
    Category category;
    const char* box;
    const char* button;
    // Opens the form and presses with what the box refuses, `refused` the
    // text of that refusal box; `asked` come before it, answered "ОК".
    std::function<FormWindow*(Desk&)> open;
    QStringList asked;
    QString refused;
    QString correction;
    // The boxes the corrected press shows, in order (text parts).
    QStringList thenBoxes;
    std::function<bool(Desk&)> done;
};

std::vector<Aftermath> aftermathCases() {
    const QString newGroup = QStringLiteral("Новая «Ё'ж»");
    return {
        {"part adding", Category::Others, "QuantityBox", "AddButton",
         [](Desk& desk) -> FormWindow* {
             desk.shell.env.exec(QStringLiteral("UPDATE Others SET Val=9999999 WHERE ID=3"));
             CategoryPage* page = desk.show(Category::Others);
             page->putButton()->click();
             desk.shell.env.clock.advance(1000);
             PartAddForm* form = page->partAddForm();
             auto* groups = form->findChild<QComboBox*>(QStringLiteral("GroupList"));
             groups->setCurrentIndex(groups->findText(kGroup));
             emit groups->activated(groups->currentIndex());
             desk.shell.env.clock.advance(1000);
             form->findChild<QLineEdit*>(QStringLiteral("MarkingBox"))->setText(QStringLiteral("Простой"));
             form->findChild<QLineEdit*>(QStringLiteral("QuantityBox"))->setText(QStringLiteral("5"));
             form->findChild<QPushButton*>(QStringLiteral("AddButton"))->click();
             return form;
         },
         // The merge is asked for, then refused by the limit.
         {QStringLiteral("уже существует")}, PartAddForm::kMergeLimitText, QStringLiteral("1"),
         {QStringLiteral("уже существует"), partAddValues(Category::Others).successText},
         [](Desk& d) { return d.partField(Category::Others, 3, QStringLiteral("Val")) == "10000000"; }},
        {"group creation", Category::Resistors, "GroupNameBox", "AddButton",
         [](Desk& desk) -> FormWindow* {
             CategoryPage* page = desk.show(Category::Resistors);
             page->createGroupButton()->click();
             GroupCreateForm* form = page->groupCreateForm();
             form->findChild<QLineEdit*>(QStringLiteral("GroupNameBox"))->setText(kGroup);
             form->findChild<QPushButton*>(QStringLiteral("AddButton"))->click();
             return form;
         },
         {}, QStringLiteral("В базе данных уже есть группа"), newGroup,
         {QStringLiteral("Группа (резисторы) успешно создана")},
         [newGroup](Desk& d) {
             return d.shell.env.scalar(QStringLiteral("SELECT COUNT(*) FROM GS WHERE UGR='Resistors' AND Nam='%1'")
                                           .arg(QString(newGroup).replace(QLatin1Char('\''), QStringLiteral("''")))) == "1";
         }},
    };
}

TEST(PressAfterOutcome, aCorrectionPressedRightAfterARefusalBoxIsCarriedOut) {
    for (const Aftermath& c : aftermathCases()) {
        SCOPED_TRACE(caseName(c.category, c.form));
        Desk desk;
        ScriptedMessageBoxes& boxes = desk.shell.env.boxes;
        bool refusedShown = false;
        for (const QString& question : c.asked) boxes.expect(BoxAnswer::Ok, question);
        boxes.expect(BoxAnswer::Ok, c.refused, [&refusedShown] { refusedShown = true; });
        FormWindow* form = c.open(desk);
        auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(c.box));
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(box && button);
        for (int t = 0; t < 3000 && !refusedShown; t += 10) desk.shell.env.clock.advance(10);
        ASSERT_TRUE(refusedShown);
        const std::size_t before = boxes.shown().size();

        // Right after the box, before its highlight.
        for (const QString& next : c.thenBoxes) boxes.expect(BoxAnswer::Ok, next);
        typeAndPress(box, c.correction, button);
        desk.shell.env.clock.advance(3000);

        EXPECT_EQ(boxes.shown().size(), before + std::size_t(c.thenBoxes.size()));
        EXPECT_TRUE(c.done(desk));
        EXPECT_EQ(fieldColour(box), kValidFieldColour);
        EXPECT_TRUE(form->isVisible());
    }
}

}  // namespace
}  // namespace velmora::test

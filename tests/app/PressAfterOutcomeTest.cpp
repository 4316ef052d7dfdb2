#include "HeardEvents.h"
#include "RowMenuSteps.h"

#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupCreateValues.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartAddValues.h"
#include "forms/parts/PartEditForm.h"
#include "forms/parts/PartEditValues.h"
#include "stock/TestInput.h"
#include "support/FormProbes.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::test {
namespace {

// Typed as the user does: the box's text selected and typed over.
void typeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    typeKeys(box, text);
}

// Typed and pressed as the user does: keys into the box, a click on the button.
void typeAndPress(QLineEdit* box, const QString& text, QPushButton* button) {
    typeInto(box, text);
    QTest::mouseClick(button, Qt::LeftButton);
}

const QString kFirst = QStringLiteral("Реле «Омрон»");
const QString kCorrection = QStringLiteral("Реле «РЭС-9»");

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

// Runs `body` once per standing case, on its form pressed to save kFirst.
void forEachStanding(const std::function<void(const Standing&, Desk&, FormWindow*, QLineEdit*, QPushButton*)>& body) {
    for (const Standing& c : standingCases()) {
        SCOPED_TRACE(caseName(c.category, c.form));
        Desk desk;
        FormWindow* form = c.save(desk, kFirst);
        ASSERT_NE(form, nullptr);
        auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(c.box));
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(box && button);
        body(c, desk, form, box, button);
    }
}

TEST(PressAfterOutcome, aFormWhoseSavedOutcomeStillShowsTakesNoInputUntilItHides) {
    forEachStanding([](const Standing& c, Desk& desk, FormWindow* form, QLineEdit* box, QPushButton* button) {
        const bool groupForm = c.form == std::string("group editing");
        ManualClock& clock = desk.shell.env.clock;

        // Up to the moment the save is written and its outcome stands.
        const auto status = [&desk] { return QString(desk.shell.env.shared.mesO); };
        for (int t = 0; t < 3000 && status() != c.standing(form); t += 10) clock.advance(10);
        ASSERT_EQ(status(), c.standing(form));
        ASSERT_TRUE(form->isVisible());
        EXPECT_EQ(c.stored(desk), kFirst);

        typeAndPress(box, kCorrection, button);
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(box->text(), kFirst);

        // It hides with the success of what was written, and nothing else follows.
        for (int t = 0; t < 3000 && form->isVisible(); t += 10) clock.advance(10);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(status(), c.saved(form));
        clock.advance(3000);
        EXPECT_EQ(c.stored(desk), kFirst);
        EXPECT_EQ(desk.shell.env.boxes.shown().size(), groupForm ? 1u : 0u);

        // Opened again, the form takes input as before.
        ASSERT_TRUE(chooseFromRowMenu(desk, c.category, groupForm, kFirst, groupForm ? 0 : 2, 2000));
        ASSERT_TRUE(form->isVisible());
        EXPECT_TRUE(box->isEnabled());
        EXPECT_TRUE(button->isEnabled());
        form->hide();
    });
}

// The same correction, typed and pressed while the first save still talks to
// the database, before its outcome stands (the group form after "Да" to the
// members question, the part form right after its press): the form is greyed
// and takes none of it, the first save is carried out and ends as it would
// alone, and the correction is typed and saved at the next opening. Nothing
// the user typed and pressed is dropped without a word: it was never taken.
TEST(PressAfterOutcome, aCorrectionPressedWhileTheFirstSaveRunsIsNotDroppedWithoutAWord) {
    forEachStanding([](const Standing& c, Desk& desk, FormWindow* form, QLineEdit* box, QPushButton* button) {
        const bool groupForm = c.form == std::string("group editing");
        ManualClock& clock = desk.shell.env.clock;
        ScriptedMessageBoxes& boxes = desk.shell.env.boxes;
        const auto status = [&desk] { return QString(desk.shell.env.shared.mesO); };
        // The group form asks what becomes of the group's parts: "Да", they go with the name.
        const std::size_t asked = groupForm ? 1u : 0u;

        // Group form: past the members question ("Да"), before the write;
        // part form: before its duplicate test.
        clock.advance(groupForm ? 300 : 50);
        ASSERT_TRUE(form->isVisible());
        ASSERT_EQ(boxes.shown().size(), asked);
        ASSERT_NE(c.stored(desk), kFirst);  // not written yet
        typeAndPress(box, kCorrection, button);
        EXPECT_EQ(box->text(), kFirst);
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(button->isEnabled());

        // The first save ends as it would alone: written, its success told,
        // the form hidden; nothing of the correction follows.
        for (int t = 0; t < 5000 && form->isVisible(); t += 10) clock.advance(10);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(status(), c.saved(form));
        clock.advance(3000);
        EXPECT_EQ(c.stored(desk), kFirst);
        EXPECT_EQ(boxes.shown().size(), asked);

        // Opened again, the correction is typed and saved.
        ASSERT_TRUE(chooseFromRowMenu(desk, c.category, groupForm, kFirst, groupForm ? 0 : 2, 2000));
        ASSERT_TRUE(form->isVisible());
        ASSERT_TRUE(box->isEnabled());
        if (groupForm) boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
        typeAndPress(box, kCorrection, button);
        EXPECT_EQ(box->text(), kCorrection);
        for (int t = 0; t < 5000 && form->isVisible(); t += 10) clock.advance(10);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(status(), c.saved(form));
        EXPECT_EQ(c.stored(desk), kCorrection);
        EXPECT_EQ(boxes.shown().size(), 2 * asked);
        EXPECT_EQ(boxes.pendingExpectations(), 0u);
    });
}

// ---- a form takes no input while its save talks to the database

QString quoted(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// From the press that starts a save's database conversation until the
// conversation ends, the form takes no input: a correction typed and pressed
// meanwhile, or the page asking for the form again, changes nothing, and the
// save ends as it would have alone. A form that stays open then takes input
// again with the focus back on the button that was pressed, and a screen
// reader hears that focus and nothing else of the form; one that hides gives
// the focus back to the main window.
struct Conversation {
    const char* form;
    Category category;
    const char* box;     // where the correction is typed
    const char* button;  // what starts the save
    int tryAtMs;         // when, after the press, the user tries again
    // Opens the form from the page, ready to save `kFirst` in `box`, and
    // expects the boxes the save shows.
    std::function<FormWindow*(Desk&)> open;
    // Another program's change right after the press, or nothing.
    std::function<void(Desk&)> meanwhile;
    // The page asks for the form again meanwhile, or nothing.
    std::function<void(Desk&)> reopen;
    // The status text the save ends with.
    std::function<QString(FormWindow*)> outcome;
    // What the file holds where the save writes what `box` holds, and what it
    // holds after the save.
    std::function<QString(Desk&)> stored;
    QString expected;
    bool hides;
};

// The adding form opened from the page, the group chosen and its definitions in.
PartAddForm* openAddFormOnGroup(Desk& desk, Category c) {
    CategoryPage* page = desk.show(c);
    page->putButton()->click();
    desk.shell.env.clock.advance(1000);
    PartAddForm* form = page->partAddForm();
    auto* groups = form->findChild<QComboBox*>(QStringLiteral("GroupList"));
    groups->setCurrentIndex(groups->findText(kGroup));
    emit groups->activated(groups->currentIndex());
    desk.shell.env.clock.advance(1000);
    return form;
}

PartAddForm* openAddForm(Desk& desk, Category c) {
    PartAddForm* form = openAddFormOnGroup(desk, c);
    const auto fill = [form](const char* name, const QString& text) {
        form->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
    };
    if (descriptor(c).isValueVariant()) {
        fill("NominalBox", QStringLiteral("2.2"));
        form->findChild<QComboBox*>(QStringLiteral("NominalUnitList"))->setCurrentIndex(1);
        fill("RatingBox", QStringLiteral("0.5"));
    } else {
        fill("MarkingBox", QStringLiteral("КТ3102"));
        fill("ParameterBox1", QStringLiteral("1"));
    }
    fill("QuantityBox", QStringLiteral("5"));
    fill("CommentBox", kFirst);
    desk.shell.env.boxes.expect(BoxAnswer::Ok, partAddValues(c).successText);
    return form;
}

std::vector<Conversation> conversationCases() {
    std::vector<Conversation> cases;
    for (const Category c : {Category::Others, Category::Resistors}) {
        const QString table = descriptor(c).table;
        const QString groupId = QString::number(10 + descriptor(c).pageIndex);
        const auto groupName = [groupId](Desk& d) {
            return d.shell.env.scalar(QStringLiteral("SELECT Nam FROM GS WHERE ID=%1").arg(groupId));
        };
        const auto openGroupEdit = [c](Desk& d) -> FormWindow* {
            if (!chooseFromRowMenu(d, c, true, kGroup, 0)) return nullptr;
            GroupEditForm* form = d.page(c)->groupEditForm();
            form->findChild<QLineEdit*>(QStringLiteral("GroupNameBox"))->setText(kFirst);
            return form;
        };
        const auto openPartEdit = [c](Desk& d) -> FormWindow* {
            if (!chooseFromRowMenu(d, c, false, kShortComment, 2, 2000)) return nullptr;
            PartEditForm* form = d.page(c)->partEditForm();
            form->findChild<QLineEdit*>(QStringLiteral("CommentBox"))->setText(kFirst);
            return form;
        };
        const auto groupTexts = [](FormWindow* f) { return static_cast<GroupEditForm*>(f)->texts(); };

        // The adding form is ready for the next part once its result box is closed.
        cases.push_back({"part adding", c, "CommentBox", "AddButton", 150,
                         [c](Desk& d) { return openAddForm(d, c); }, {},
                         [c](Desk& d) { d.page(c)->putButton()->click(); },
                         [c](FormWindow*) { return partAddValues(c).successText; },
                         [table](Desk& d) {
                             return d.shell.env.scalar(QStringLiteral("SELECT group_concat(Comment,'|') FROM %1 WHERE Comment IN (%2,%3)")
                                                           .arg(table, quoted(kFirst), quoted(kCorrection)));
                         },
                         kFirst, false});
        // The creation form stays open after its result box.
        cases.push_back({"group creation", c, "GroupNameBox", "AddButton", 150,
                         [c](Desk& d) -> FormWindow* {
                             CategoryPage* page = d.show(c);
                             page->createGroupButton()->click();
                             GroupCreateForm* form = page->groupCreateForm();
                             form->findChild<QLineEdit*>(QStringLiteral("GroupNameBox"))->setText(kFirst);
                             d.shell.env.boxes.expect(BoxAnswer::Ok, groupCreateValues(c).successText);
                             return form;
                         },
                         {}, [c](Desk& d) { d.page(c)->createGroupButton()->click(); },
                         [c](FormWindow*) { return groupCreateValues(c).successText; },
                         [](Desk& d) {
                             return d.shell.env.scalar(QStringLiteral("SELECT group_concat(Nam,'|') FROM GS WHERE Nam IN (%1,%2)")
                                                           .arg(quoted(kFirst), quoted(kCorrection)));
                         },
                         kFirst, false});
        // Another program renumbers the part meanwhile: not found, the form stays open.
        cases.push_back({"part editing, the part gone", c, "CommentBox", "SaveButton", 50, openPartEdit,
                         [table](Desk& d) { d.shell.env.exec(QStringLiteral("UPDATE %1 SET ID=30 WHERE ID=3").arg(table)); },
                         {}, [c](FormWindow*) { return partEditValues(c).notFound; },
                         [c](Desk& d) { return d.partField(c, 30, QStringLiteral("Comment")); }, kShortComment, false});
        cases.push_back({"part editing, written", c, "CommentBox", "SaveButton", 50, openPartEdit, {}, {},
                         [c](FormWindow*) { return partEditValues(c).success; },
                         [c](Desk& d) { return d.partField(c, 3, QStringLiteral("Comment")); }, kFirst, true});
        // Another program renames the group meanwhile: not found, the form stays open.
        cases.push_back({"group editing, the group gone", c, "GroupNameBox", "ApplyButton", 300, openGroupEdit,
                         [groupId](Desk& d) {
                             d.shell.env.exec(QStringLiteral("UPDATE GS SET Nam='Чужая «группа»' WHERE ID=%1").arg(groupId));
                         },
                         {}, [groupTexts](FormWindow* f) { return groupTexts(f).notFound; }, groupName,
                         QStringLiteral("Чужая «группа»"), false});
        // Both parts go with the new name; "members moved" stands, then the form hides.
        cases.push_back({"group editing, written", c, "GroupNameBox", "ApplyButton", 300,
                         [openGroupEdit](Desk& d) {
                             d.shell.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
                             return openGroupEdit(d);
                         },
                         {}, {}, [groupTexts](FormWindow* f) { return groupTexts(f).saved; }, groupName, kFirst, true});
    }
    return cases;
}

TEST(PressAfterOutcome, aFormTakesNoInputWhileItsSaveTalksToTheDatabase) {
    for (const Conversation& c : conversationCases()) {
        SCOPED_TRACE(caseName(c.category, c.form));
        Desk desk;
        ManualClock& clock = desk.shell.env.clock;
        QWidget* table = desk.show(c.category)->table();
        desk.window().activateWindow();
        QCoreApplication::processEvents();
        table->setFocus();
        FormWindow* form = c.open(desk);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->isVisible());
        auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(c.box));
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(box && button);
        form->activateWindow();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), form);

        // Pressed from the keyboard.
        button->setFocus();
        Listener listener;
        QTest::keyClick(button, Qt::Key_Space);
        if (c.meanwhile) c.meanwhile(desk);
        EXPECT_FALSE(form->isEnabled());

        clock.advance(c.tryAtMs);
        ASSERT_TRUE(form->isVisible());
        ASSERT_FALSE(form->isEnabled()) << "the conversation has ended before the user tries again";
        typeAndPress(box, kCorrection, button);
        if (c.reopen) c.reopen(desk);
        EXPECT_EQ(box->text(), kFirst);
        EXPECT_FALSE(form->isEnabled());
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(button->isEnabled());

        // The save ends as it would alone.
        for (int t = 0; t < 3000 && form->isVisible() && !form->isEnabled(); t += 10) clock.advance(10);
        EXPECT_EQ(QString(desk.shell.env.shared.mesO), c.outcome(form));
        clock.advance(3000);
        EXPECT_EQ(c.stored(desk), c.expected);
        QCoreApplication::processEvents();
        if (c.hides) {
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), table);
            continue;
        }
        // Open, it takes input again, the focus on the button pressed; a
        // screen reader hears the focus come back there, and no other focus.
        ASSERT_TRUE(form->isVisible());
        EXPECT_TRUE(form->isEnabled());
        EXPECT_TRUE(box->isEnabled());
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), button);
        const std::vector<HeardEvent> focus = listener.focusEvents();
        ASSERT_EQ(focus.size(), 1u);
        EXPECT_EQ(focus.front().object, button);
        for (const HeardEvent& e : listener.events)
            if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification)
                EXPECT_EQ(e.object, desk.window().statusLine()) << e.name.toStdString();
        typeInto(box, kCorrection);
        EXPECT_EQ(box->text(), kCorrection);
        form->hide();
    }
}

// Escape hides a form as its close box does, also while its save talks to
// the database: the form hides at once and the save goes on to its end, as
// when the form is closed by its close box.
TEST(PressAfterOutcome, escapeHidesAFormWhoseSaveRunsAsItsCloseBoxDoes) {
    const std::vector<std::pair<const char*, std::function<void(FormWindow*)>>> ways = {
        {"close box", [](FormWindow* form) { form->windowHandle()->close(); }},
        {"Escape", [](FormWindow* form) { QTest::keyClick(form->windowHandle(), Qt::Key_Escape); }},
    };
    for (const Conversation& c : conversationCases()) {
        for (const auto& [way, hide] : ways) {
            SCOPED_TRACE(caseName(c.category, c.form) + ", " + way);
            Desk desk;
            FormWindow* form = c.open(desk);
            ASSERT_NE(form, nullptr);
            auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
            ASSERT_TRUE(button);
            form->activateWindow();
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::activeWindow(), form);
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
            if (c.meanwhile) c.meanwhile(desk);
            desk.shell.env.clock.advance(10);
            ASSERT_FALSE(form->isEnabled()) << "the save has ended already";

            hide(form);
            QCoreApplication::processEvents();
            EXPECT_FALSE(form->isVisible());

            // The save goes on to its end all the same.
            desk.shell.env.clock.advance(5000);
            EXPECT_EQ(desk.shell.env.boxes.pendingExpectations(), 0u);
            EXPECT_EQ(c.stored(desk), c.expected);
            form->hide();
        }
    }
}

// A box of the conversation that leaves the form open is about a field: that
// field has the focus afterwards, as after any field's box, though the form
// took no input when the box closed (a parameter refused while the save runs)
// or paints the field a moment later (a name taken, the stock limit).
TEST(PressAfterOutcome, afterABoxOfTheConversationTheFieldItNamesHasTheFocus) {
    struct Case {
        const char* form;
        const char* field;
        const char* button;
        // Opens the form, ready for a press that its conversation refuses
        // with a box about `field`, and expects that box.
        std::function<FormWindow*(Desk&)> open;
    };
    const Category c = Category::Others;
    const auto fill = [](FormWindow* form, const char* name, const QString& text) {
        form->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
    };
    const std::vector<Case> cases = {
        {"part adding: a parameter out of range", "ParameterBox1", "AddButton",
         [&](Desk& d) -> FormWindow* {
             FormWindow* form = openAddForm(d, c);
             d.shell.env.boxes.clear();
             fill(form, "ParameterBox1", QStringLiteral("20000000"));
             d.shell.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Недопустим"));
             return form;
         }},
        {"part adding: the stock limit", "QuantityBox", "AddButton",
         [&](Desk& d) -> FormWindow* {
             d.shell.env.exec(QStringLiteral("UPDATE Others SET Val=9999999 WHERE ID=3"));
             FormWindow* form = openAddForm(d, c);
             d.shell.env.boxes.clear();
             fill(form, "MarkingBox", QStringLiteral("Простой"));
             d.shell.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
             d.shell.env.boxes.expect(BoxAnswer::Ok, PartAddForm::kMergeLimitText);
             return form;
         }},
        {"part editing: a parameter out of range", "ValueBox1", "SaveButton",
         [&](Desk& d) -> FormWindow* {
             if (!chooseFromRowMenu(d, c, false, kShortComment, 2, 2000)) return nullptr;
             FormWindow* form = d.page(c)->partEditForm();
             fill(form, "ValueBox1", QStringLiteral("20000000"));
             d.shell.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Недопустим"));
             return form;
         }},
        {"group editing: the name taken", "GroupNameBox", "ApplyButton",
         [&](Desk& d) -> FormWindow* {
             d.shell.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (40,'Занятое «имя»','Chips')"));
             if (!chooseFromRowMenu(d, c, true, kGroup, 0)) return nullptr;
             FormWindow* form = d.page(c)->groupEditForm();
             fill(form, "GroupNameBox", QStringLiteral("занятое «ИМЯ»"));
             d.shell.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("зарезервировано"));
             return form;
         }},
        {"group creation: the name taken", "GroupNameBox", "AddButton",
         [&](Desk& d) -> FormWindow* {
             CategoryPage* page = d.show(c);
             page->createGroupButton()->click();
             FormWindow* form = page->groupCreateForm();
             fill(form, "GroupNameBox", kGroup);
             d.shell.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("В базе данных уже есть группа"));
             return form;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.form);
        Desk desk;
        desk.window().activateWindow();
        QCoreApplication::processEvents();
        FormWindow* form = k.open(desk);
        ASSERT_NE(form, nullptr);
        auto* field = form->findChild<QWidget*>(QString::fromLatin1(k.field));
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(k.button));
        ASSERT_TRUE(field && button);
        form->activateWindow();
        QCoreApplication::processEvents();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_FALSE(form->isEnabled());
        desk.shell.env.clock.advance(1000);
        QCoreApplication::processEvents();
        EXPECT_EQ(desk.shell.env.boxes.pendingExpectations(), 0u);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->isEnabled());
        EXPECT_EQ(fieldColour(field), kInvalidFieldColour);
        EXPECT_EQ(QApplication::focusWidget(), field)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        form->hide();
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
             PartAddForm* form = openAddFormOnGroup(desk, Category::Others);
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

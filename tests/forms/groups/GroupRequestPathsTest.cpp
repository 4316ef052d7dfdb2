#include "GroupEditHarness.h"

#include "database/StatementMask.h"
#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupCreateValues.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/groups/GroupInsertion.h"
#include "model/Category.h"
#include "support/FileLocker.h"
#include "support/LockOnStatement.h"
#include "support/StockRows.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace velmora::test {
namespace {

// Every way a press of a group form can end, in one table: refused by each
// of its checks, cancelled at the members question, not found, failed,
// carried out, and the form opened again, hidden or pressed again while the
// press runs. Each ends once: the file holds what the press wrote or nothing,
// the user has a word for it, the form takes input again, and the next press
// is carried out.

const QString kRelay = QStringLiteral("Реле «Омрон» 😀");
const QString kQuartz = QStringLiteral("Кварцы");
const QString kTaken = QStringLiteral("Д'Арк «Б»");
const QString kTakenOtherCase = QStringLiteral("д'арк «б»");
const QString kRenamed = QStringLiteral("Реле «G5V» 😀");
const QString kRenamedAgain = QStringLiteral("Реле d'G6K «Ё»😀");
const QString kRenamedTwice = QStringLiteral("Реле «G2» 😀");
const QString kOther = QStringLiteral("Чужое «имя»");
const QString kNewGroup = QStringLiteral("Новая «Ё'ж» 😀");
const QString kQuestion = QStringLiteral("Изменено имя группы");

enum class Form { Create, Edit };

// Both group forms of one category on one file, as its page holds them, with
// groups 2 (two parts), 3 (one part) and 4 of the category.
class GroupForms {
public:
    GroupForms(Category category, bool connected) : d(descriptor(category)) {
        if (connected) env.useDatabase();
        insertGroup(env, 2, kRelay, d.table, {QStringLiteral("U;В")});
        insertGroup(env, 3, kQuartz, d.table, {QStringLiteral("f;МГц")});
        insertGroup(env, 4, kTaken, d.table, {});
        for (const auto& [id, group] : {std::pair{10, kRelay}, std::pair{11, kRelay}, std::pair{12, kQuartz}})
            insertPart(env, d.table, id, d.isValueVariant() ? QStringLiteral("-") : QStringLiteral("К%1").arg(id), group,
                       1, QStringLiteral("-"), {QStringLiteral("1")});
        for (int id = 2; id <= 4; ++id) listed.push_back(storedGroup(env, id));
        create = std::make_unique<GroupCreateForm>(env.ctx, d);
        edit = std::make_unique<GroupEditForm>(env.ctx, d);
        QObject::connect(edit.get(), &GroupEditForm::groupUpdated, [this] { ++updates; });
    }
    // The forms go before the environment that holds their clock.
    ~GroupForms() {
        lock.reset();
        edit.reset();
        create.reset();
    }

    FormWindow* form(Form f) const {
        return f == Form::Create ? static_cast<FormWindow*>(create.get()) : static_cast<FormWindow*>(edit.get());
    }
    QLineEdit* nameBox(Form f) const { return namedChild<QLineEdit>(form(f), QStringLiteral("GroupNameBox")); }
    QPushButton* button(Form f) const {
        return namedChild<QPushButton>(form(f), f == Form::Create ? QStringLiteral("AddButton") : QStringLiteral("ApplyButton"));
    }
    bool running(Form f) const { return f == Form::Create ? create->isInserting() : edit->isSaving(); }

    void type(Form f, const QString& name) const { nameBox(f)->setText(name); }
    void press(Form f) const { button(f)->click(); }
    // As the user does it, with the keyboard and the mouse: a form that takes
    // no input gets neither.
    void typeAndClick(Form f, const QString& name) const {
        for (const QChar c : name) {
            QKeyEvent key(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(nameBox(f), &key);
        }
        QTest::mouseClick(button(f), Qt::LeftButton);
    }
    // The second parameter the form lets the user define, ticked, its symbol missing.
    void defineWithoutSymbol(Form f) const {
        namedChild<QCheckBox>(form(f), QStringLiteral("ParameterCheckBox%1").arg(secondTyped()))->click();
        definitionBox(f, "UnitBox")->setText(QStringLiteral("В"));
    }
    // ... and its symbol typed.
    void giveSymbol(Form f) const { definitionBox(f, "SymbolBox")->setText(QStringLiteral("Uобр")); }
    // What the editing form shows of that parameter: whether it is used, its symbol and unit.
    bool secondUsed() const {
        return namedChild<QCheckBox>(form(Form::Edit), QStringLiteral("ParameterCheckBox%1").arg(secondTyped()))
            ->isChecked();
    }
    QString secondSymbol() const { return definitionBox(Form::Edit, "SymbolBox")->text(); }
    QString secondUnit() const { return definitionBox(Form::Edit, "UnitBox")->text(); }
    // Its definition as group `id` stores it.
    QString secondStored(int id) {
        return env.scalar(QStringLiteral("SELECT Par%1 FROM GS WHERE ID=%2").arg(secondTyped()).arg(id));
    }

    // Opens the editing form on group `id` as the page does, from the row as stored now.
    void openEdit(int id) { edit->open(storedGroup(env, id)); }
    // ... from the row as the page listed it when the test began.
    void openListed(int id) { edit->open(listed.at(std::size_t(id - 2))); }
    // ... that row, its list read now, before what the test does next.
    GroupSnapshot listedNow(int id) {
        GroupSnapshot row = listed.at(std::size_t(id - 2));
        row.listedAt = env.shared.nextMoment();
        return row;
    }
    // The time the page takes after a save before it reads its list again, and that read.
    void listAgain() {
        env.clock.advance(1300);
        env.shared.nextMoment();
    }

    // Another program holds the file from the next statement that begins with `prefix` on.
    void lockBefore(const QString& prefix) {
        env.shared.driverSql = connectionWithTimeout(databaseUri(env.dbPath()), 300);
        lock = std::make_unique<LockOnStatement>(env.dbPath(), prefix);
    }

    // The category's groups and parts as the file holds them: "ID:name | ...".
    QString groups() {
        return env.scalar(fillSql(QStringLiteral("SELECT group_concat(ID||':'||Nam,' | ') FROM "
                                                 "(SELECT ID,Nam FROM GS WHERE UGR='%1' ORDER BY ID)"),
                                  {d.table}));
    }
    QString parts() {
        return env.scalar(fillText(QStringLiteral("SELECT group_concat(ID||':'||UGR,' | ') FROM "
                                                  "(SELECT ID,UGR FROM %1 WHERE ID>=10 ORDER BY ID)"),
                                   {d.table}));
    }

    const CategoryDescriptor& d;
    TestEnv env;
    std::unique_ptr<GroupCreateForm> create;
    std::unique_ptr<GroupEditForm> edit;
    std::unique_ptr<LockOnStatement> lock;
    int updates = 0;
    // Groups 2 to 4 as the page listed them at the start.
    std::vector<GroupSnapshot> listed;

private:
    int secondTyped() const { return (d.isValueVariant() ? kFixedParameters + 1 : 1) + 1; }
    QLineEdit* definitionBox(Form f, const char* edit) const {
        return namedChild<QWidget>(form(f), QStringLiteral("ParameterDefinitionBox%1").arg(secondTyped()))
            ->findChild<QLineEdit*>(QString::fromLatin1(edit));
    }
};

// The status text a path ends with.
enum class Said { Nothing, NameTaken, MembersFound, NotFound, Saved, Error1005, Error1003, Created, CreateError1005,
                  CreateError1003 };

QString textOf(Said said, const GroupForms& f) {
    const GroupEditTexts& t = f.edit->texts();
    switch (said) {
    case Said::Nothing: return QStringLiteral("Строка состояния");
    case Said::NameTaken: return t.nameTaken;
    case Said::MembersFound: return t.membersFound;
    case Said::NotFound: return t.notFound;
    case Said::Saved: return t.saved;
    case Said::Error1005: return fillText(t.error, {QStringLiteral("1005")});
    case Said::Error1003: return fillText(t.error, {QStringLiteral("1003")});
    case Said::Created: return groupCreateValues(f.d.category).successText;
    case Said::CreateError1005: return QStringLiteral("Ошибка 1005");
    case Said::CreateError1003: return QStringLiteral("Ошибка 1003");
    }
    return {};
}

// The file before any path, and after the save of a rename of group 2 with
// its parts carried over.
const QString kGroupsBefore = "2:" + kRelay + " | 3:" + kQuartz + " | 4:" + kTaken;
const QString kPartsBefore = "10:" + kRelay + " | 11:" + kRelay + " | 12:" + kQuartz;
const QString kGroupsRenamed = "2:" + kRenamed + " | 3:" + kQuartz + " | 4:" + kTaken;
const QString kPartsRenamed = "10:" + kRenamed + " | 11:" + kRenamed + " | 12:" + kQuartz;
const QString kGroupsCreated = kGroupsBefore + " | 5:" + kNewGroup;

struct RequestPath {
    const char* name;
    Form form;
    // From the form opened (the editing form on group 2): what the user and
    // others do, with the boxes' answers; checks of its own on the way.
    std::function<void(GroupForms&)> act;
    QString groups, parts;  // what the file holds afterwards
    Said status;
    QStringList boxes;      // a part of each box's text, in the order shown
    bool shows;
    QString nameShown;      // what the name box shows afterwards
    bool highlighted = false;
    int updates = 0;        // the editing form's exits
    bool connected = true;
    // Afterwards, on the form as it stands: what it shows, and its next press.
    std::function<void(GroupForms&)> then = {};
};

void PrintTo(const RequestPath& p, std::ostream* os) { *os << p.name; }

constexpr Form E = Form::Edit;
constexpr Form C = Form::Create;

// The editing form pressed to rename group 2, "Да" to the members question.
void pressRename(GroupForms& f, std::function<void()> whileAsked = {}) {
    f.type(E, kRenamed);
    f.env.boxes.expect(BoxAnswer::Yes, kQuestion, std::move(whileAsked));
    f.press(E);
}

// The editing form pressed to rename group 2 and to define its second free
// parameter, "Да" to the members question.
void pressRenameAndDefine(GroupForms& f, std::function<void()> whileAsked = {}) {
    f.defineWithoutSymbol(E);
    f.giveSymbol(E);
    pressRename(f, std::move(whileAsked));
}

// Opened again on group 2, the group being saved, while the save runs: as on
// another group, the form comes to the front at once, greyed, still showing
// what the save was pressed with.
void reopenOnRelay(GroupForms& f) {
    f.openListed(2);
    EXPECT_TRUE(f.edit->isVisible());
    EXPECT_FALSE(f.edit->isEnabled());
    EXPECT_EQ(f.nameBox(E)->text(), kRenamed);
}

// The editing form, opened on group 2, shows it named `name`, its second
// free parameter defined or not; its next press, a rename with the parts
// carried over, is carried out on that group, whose definitions stay as
// they are stored.
void showsAndSavesAgain(GroupForms& f, const QString& name, bool defined) {
    EXPECT_EQ(f.nameBox(E)->text(), name);
    EXPECT_EQ(f.secondUsed(), defined);
    if (defined) {
        EXPECT_EQ(f.secondSymbol(), QStringLiteral("Uобр"));
        EXPECT_EQ(f.secondUnit(), QStringLiteral("В"));
    }
    const QString stored = f.secondStored(2);
    const int updates = f.updates;
    f.env.boxes.clear();
    f.type(E, kRenamedAgain);
    f.env.boxes.expect(BoxAnswer::Yes, kQuestion);
    f.press(E);
    f.env.clock.runAll();
    EXPECT_EQ(f.groups().toStdString(), ("2:" + kRenamedAgain + " | 3:" + kQuartz + " | 4:" + kTaken).toStdString());
    EXPECT_EQ(f.parts().toStdString(),
              ("10:" + kRenamedAgain + " | 11:" + kRenamedAgain + " | 12:" + kQuartz).toStdString());
    EXPECT_EQ(f.secondStored(2).toStdString(), stored.toStdString());
    EXPECT_EQ(f.env.shared.mesO.text().toStdString(), f.edit->texts().saved.toStdString());
    // The members question, and no other box.
    EXPECT_EQ(f.env.boxes.shown().size(), 1u);
    EXPECT_EQ(f.env.boxes.pendingExpectations(), 0u);
    EXPECT_EQ(f.updates, updates + 1);
    EXPECT_FALSE(f.edit->isVisible());
}

// The form then shows group 2 as the save left it, and as it was listed.
void showsTheSavedGroup(GroupForms& f) { showsAndSavesAgain(f, kRenamed, true); }
void showsTheListedGroup(GroupForms& f) { showsAndSavesAgain(f, kRelay, false); }

// The editing form's save run until its request has ended, the "members
// moved" second included: the form hid with its success.
void saveToTheEnd(GroupForms& f) {
    f.env.clock.advance(GroupEditSaving::kStepMs + GroupEditSaving::kMemberStepMs + 2 * GroupEditSaving::kStepMs +
                        GroupEditSaving::kStatusShownMs);
    EXPECT_FALSE(f.edit->isSaving());
    EXPECT_FALSE(f.edit->isVisible());
}

// The row menu of group 2 asked for while its save runs (the row as listed
// before the save), its item chosen once the save's request has ended, right
// then or once the page has listed its groups again: the form loads the
// group as the save left it, so that its next press finds it.
RequestPath chosenAfterTheSave(const char* name, bool listedAgain) {
    return {name, E,
            [listedAgain](GroupForms& f) {
                const GroupSnapshot row = f.listedNow(2);
                pressRenameAndDefine(f);
                saveToTheEnd(f);
                if (listedAgain) f.listAgain();
                f.edit->open(row);
            },
            kGroupsRenamed, kPartsRenamed, Said::Saved, {kQuestion}, true, kRenamed, false, 1, true,
            showsTheSavedGroup};
}

// Opened again on group 3 while the save runs: the form comes to the front
// at once, greyed, still showing what the save was pressed with.
void reopenOnQuartz(GroupForms& f) {
    f.openEdit(3);
    EXPECT_TRUE(f.edit->isVisible());
    EXPECT_FALSE(f.edit->isEnabled());
    EXPECT_EQ(f.nameBox(E)->text(), kRenamed);
}

const std::vector<RequestPath> kPaths = {
    // ---- the editing form
    {"Edit_RefusedNameTooShort", E,
     [](GroupForms& f) {
         f.type(E, QStringLiteral("Ре"));
         f.env.boxes.expect(BoxAnswer::Ok, kTooShort);
         f.press(E);
     },
     kGroupsBefore, kPartsBefore, Said::Nothing, {kTooShort}, true, QStringLiteral("Ре"), true},
    {"Edit_RefusedNameTooLong", E,
     [](GroupForms& f) {
         f.type(E, QString(f.d.groupNameMax + 1, QChar(u'Ж')));
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Допустимая длина имени"));
         f.press(E);
     },
     kGroupsBefore, kPartsBefore, Said::Nothing, {QStringLiteral("Допустимая длина имени")}, true, {}, true},
    {"Edit_RefusedDefinition", E,
     [](GroupForms& f) {
         f.type(E, kRenamed);
         f.defineWithoutSymbol(E);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Введите символьое обозначение"));
         f.press(E);
     },
     kGroupsBefore, kPartsBefore, Said::Nothing, {QStringLiteral("Введите символьое обозначение")}, true, kRenamed},
    {"Edit_RefusedArchiveGroup", E,
     [](GroupForms& f) {
         f.type(E, QStringLiteral("Архивные"));
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Эту группу править нельзя"));
         f.press(E);
     },
     kGroupsBefore, kPartsBefore, Said::Nothing, {QStringLiteral("Эту группу править нельзя")}, false,
     QStringLiteral("Архивные")},
    {"Edit_RefusedNameTaken", E,
     [](GroupForms& f) {
         f.type(E, kTakenOtherCase);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("зарезервировано"));
         f.press(E);
     },
     kGroupsBefore, kPartsBefore, Said::NameTaken, {QStringLiteral("зарезервировано")}, true, kTakenOtherCase, true},
    {"Edit_CancelledAtTheMembersQuestion", E,
     [](GroupForms& f) {
         f.type(E, kRenamed);
         f.env.boxes.expect(BoxAnswer::Cancel, kQuestion);
         f.press(E);
     },
     kGroupsBefore, kPartsBefore, Said::MembersFound, {kQuestion}, true, kRenamed},
    {"Edit_NotFoundRenamedMeanwhile", E,
     [](GroupForms& f) {
         f.type(E, kRenamed);
         f.press(E);
         f.env.exec(fillSql(QStringLiteral("UPDATE GS SET Nam='%1' WHERE ID=2"), {kOther}));
     },
     "2:" + kOther + " | 3:" + kQuartz + " | 4:" + kTaken, kPartsBefore, Said::NotFound, {}, true, kRenamed},
    {"Edit_NotFoundRemovedMeanwhile", E,
     [](GroupForms& f) {
         f.type(E, kRenamed);
         f.press(E);
         f.env.exec(QStringLiteral("DELETE FROM GS WHERE ID=2"));
     },
     "3:" + kQuartz + " | 4:" + kTaken, kPartsBefore, Said::NotFound, {}, true, kRenamed},
    {"Edit_FailedOnALock", E,
     [](GroupForms& f) {
         f.lockBefore(QStringLiteral("BEGIN IMMEDIATE"));
         pressRename(f);
     },
     kGroupsBefore, kPartsBefore, Said::Error1005, {kQuestion}, true, kRenamed},
    {"Edit_NotConnected", E,
     [](GroupForms& f) {
         f.type(E, kRenamed);
         f.press(E);
     },
     kGroupsBefore, kPartsBefore, Said::Error1003, {}, true, kRenamed, false, 0, false},
    {"Edit_CarriedOut", E, [](GroupForms& f) { pressRename(f); }, kGroupsRenamed, kPartsRenamed, Said::Saved,
     {kQuestion}, false, kRenamed, false, 1},
    // Opened again while its save runs, on another group: the save is carried
    // out as pressed, its success told and the page told, and the form shows
    // the new group, not hidden by that success, its name box untouched.
    {"Edit_ReopenedBeforeTheNameCheck", E,
     [](GroupForms& f) {
         pressRename(f);
         f.env.clock.advance(50);
         reopenOnQuartz(f);
     },
     kGroupsRenamed, kPartsRenamed, Said::Saved, {kQuestion}, true, kQuartz, false, 1},
    {"Edit_ReopenedWhileTheMembersQuestionIsOpen", E,
     [](GroupForms& f) {
         pressRename(f, [&f] {
             reopenOnQuartz(f);
             f.env.clock.advance(1000);
         });
     },
     kGroupsRenamed, kPartsRenamed, Said::Saved, {kQuestion}, true, kQuartz, false, 1},
    {"Edit_ReopenedRightBeforeTheWrite", E,
     [](GroupForms& f) {
         pressRename(f);
         f.env.clock.advance(GroupEditSaving::kStepMs + GroupEditSaving::kMemberStepMs + 2 * GroupEditSaving::kStepMs - 1);
         EXPECT_EQ(f.groups(), kGroupsBefore);
         reopenOnQuartz(f);
     },
     kGroupsRenamed, kPartsRenamed, Said::Saved, {kQuestion}, true, kQuartz, false, 1},
    {"Edit_ReopenedWhileMembersMovedStands", E,
     [](GroupForms& f) {
         pressRename(f);
         f.env.clock.advance(GroupEditSaving::kStepMs + GroupEditSaving::kMemberStepMs + 2 * GroupEditSaving::kStepMs + 10);
         EXPECT_EQ(QString(f.env.shared.mesO), f.edit->texts().membersMoved);
         f.openEdit(3);
         // Written, the save ends at once with its success.
         EXPECT_EQ(QString(f.env.shared.mesO), f.edit->texts().saved);
         EXPECT_EQ(f.updates, 1);
         EXPECT_EQ(f.nameBox(E)->text(), kQuartz);
     },
     kGroupsRenamed, kPartsRenamed, Said::Saved, {kQuestion}, true, kQuartz, false, 1},
    // Opened again on the group it saves, at each step of the save: the save
    // is carried out as pressed, and the form then shows the group as the
    // save left it (its new name, the parameter defined), by which its next
    // press finds it.
    {"Edit_ReopenedOnItsGroupBeforeTheNameCheck", E,
     [](GroupForms& f) {
         pressRenameAndDefine(f);
         f.env.clock.advance(50);
         reopenOnRelay(f);
     },
     kGroupsRenamed, kPartsRenamed, Said::Saved, {kQuestion}, true, kRenamed, false, 1, true, showsTheSavedGroup},
    {"Edit_ReopenedOnItsGroupWhileTheMembersQuestionIsOpen", E,
     [](GroupForms& f) {
         pressRenameAndDefine(f, [&f] {
             reopenOnRelay(f);
             f.env.clock.advance(1000);
         });
     },
     kGroupsRenamed, kPartsRenamed, Said::Saved, {kQuestion}, true, kRenamed, false, 1, true, showsTheSavedGroup},
    {"Edit_ReopenedOnItsGroupRightBeforeTheWrite", E,
     [](GroupForms& f) {
         pressRenameAndDefine(f);
         f.env.clock.advance(GroupEditSaving::kStepMs + GroupEditSaving::kMemberStepMs + 2 * GroupEditSaving::kStepMs - 1);
         EXPECT_EQ(f.groups(), kGroupsBefore);
         reopenOnRelay(f);
     },
     kGroupsRenamed, kPartsRenamed, Said::Saved, {kQuestion}, true, kRenamed, false, 1, true, showsTheSavedGroup},
    {"Edit_ReopenedOnItsGroupWhileMembersMovedStands", E,
     [](GroupForms& f) {
         pressRenameAndDefine(f);
         f.env.clock.advance(GroupEditSaving::kStepMs + GroupEditSaving::kMemberStepMs + 2 * GroupEditSaving::kStepMs + 10);
         EXPECT_EQ(QString(f.env.shared.mesO), f.edit->texts().membersMoved);
         EXPECT_EQ(f.groups(), kGroupsRenamed);
         f.openListed(2);
     },
     kGroupsRenamed, kPartsRenamed, Said::Saved, {kQuestion}, true, kRenamed, false, 1, true, showsTheSavedGroup},
    chosenAfterTheSave("Edit_MenuAskedForDuringTheSaveChosenRightAfterIt", false),
    chosenAfterTheSave("Edit_MenuAskedForDuringTheSaveChosenAfterTheListIsReadAgain", true),
    // Two saves, the second pressed in the form chosen from that row after
    // the first: chosen from it again, the form shows what both wrote.
    {"Edit_RenamedTwiceMenuAskedForBeforeBothChosenAfter", E,
     [](GroupForms& f) {
         const GroupSnapshot row = f.listedNow(2);
         pressRenameAndDefine(f);
         saveToTheEnd(f);
         f.edit->open(row);
         EXPECT_EQ(f.nameBox(E)->text(), kRenamed);
         f.type(E, kRenamedTwice);
         f.env.boxes.expect(BoxAnswer::Yes, kQuestion);
         f.press(E);
         saveToTheEnd(f);
         f.edit->open(row);
     },
     "2:" + kRenamedTwice + " | 3:" + kQuartz + " | 4:" + kTaken,
     "10:" + kRenamedTwice + " | 11:" + kRenamedTwice + " | 12:" + kQuartz, Said::Saved, {kQuestion, kQuestion}, true,
     kRenamedTwice, false, 2, true, [](GroupForms& f) { showsAndSavesAgain(f, kRenamedTwice, true); }},
    // A row listed after the write shows the group as it is then: renamed
    // back with its parts by another program, though "members moved" still
    // stands.
    {"Edit_RowListedAfterTheWriteLoadsAsListed", E,
     [](GroupForms& f) {
         pressRenameAndDefine(f);
         f.env.clock.advance(GroupEditSaving::kStepMs + GroupEditSaving::kMemberStepMs + 2 * GroupEditSaving::kStepMs + 10);
         EXPECT_EQ(QString(f.env.shared.mesO), f.edit->texts().membersMoved);
         f.env.exec(fillSql(QStringLiteral("UPDATE GS SET Nam='%1' WHERE ID=2"), {kRelay}));
         f.env.exec(fillSql(QStringLiteral("UPDATE %1 SET UGR='%2' WHERE UGR='%3'"), {f.d.table, kRelay, kRenamed}));
         GroupSnapshot row = storedGroup(f.env, 2);
         row.listedAt = f.env.shared.nextMoment();
         f.edit->open(row);
     },
     kGroupsBefore, kPartsBefore, Said::Saved, {kQuestion}, true, kRelay, false, 1, true,
     [](GroupForms& f) { showsAndSavesAgain(f, kRelay, true); }},
    // A save that writes nothing leaves the group as it was listed: the form
    // opened on it meanwhile shows that, and its next press is carried out.
    {"Edit_ReopenedOnItsGroupWhileTheNameTakenBoxIsOpen", E,
     [](GroupForms& f) {
         f.defineWithoutSymbol(E);
         f.giveSymbol(E);
         f.type(E, kTakenOtherCase);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("зарезервировано"), [&f] {
             f.openListed(2);
             f.env.clock.advance(1000);
         });
         f.press(E);
     },
     kGroupsBefore, kPartsBefore, Said::NameTaken, {QStringLiteral("зарезервировано")}, true, kRelay, false, 0, true,
     showsTheListedGroup},
    {"Edit_ReopenedOnItsGroupAndCancelledAtTheMembersQuestion", E,
     [](GroupForms& f) {
         f.defineWithoutSymbol(E);
         f.giveSymbol(E);
         f.type(E, kRenamed);
         f.env.boxes.expect(BoxAnswer::Cancel, kQuestion, [&f] { reopenOnRelay(f); });
         f.press(E);
     },
     kGroupsBefore, kPartsBefore, Said::MembersFound, {kQuestion}, true, kRelay, false, 0, true, showsTheListedGroup},
    {"Edit_ReopenedOnItsGroupAndFailedOnALock", E,
     [](GroupForms& f) {
         f.lockBefore(QStringLiteral("BEGIN IMMEDIATE"));
         pressRenameAndDefine(f);
         f.env.clock.advance(50);
         reopenOnRelay(f);
     },
     kGroupsBefore, kPartsBefore, Said::Error1005, {kQuestion}, true, kRelay, false, 0, true,
     showsTheListedGroup},
    // The name taken: its box and text are the word; its highlight does not
    // reach the new opening's name.
    {"Edit_ReopenedWhileTheNameTakenBoxIsOpen", E,
     [](GroupForms& f) {
         f.type(E, kTakenOtherCase);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("зарезервировано"), [&f] {
             f.openEdit(3);
             f.env.clock.advance(1000);
         });
         f.press(E);
     },
     kGroupsBefore, kPartsBefore, Said::NameTaken, {QStringLiteral("зарезервировано")}, true, kQuartz},
    {"Edit_HiddenWhileItsSaveRuns", E,
     [](GroupForms& f) {
         pressRename(f);
         f.env.clock.advance(50);
         f.edit->close();
         EXPECT_FALSE(f.edit->isVisible());
     },
     kGroupsRenamed, kPartsRenamed, Said::Saved, {kQuestion}, false, kRenamed, false, 1},
    // Typed and pressed behind a running save: the form takes none of it.
    {"Edit_PressedBehindItsRunningSave", E,
     [](GroupForms& f) {
         pressRename(f);
         f.env.clock.advance(50);
         f.typeAndClick(E, QStringLiteral(" v2"));
         EXPECT_EQ(f.nameBox(E)->text(), kRenamed);
     },
     kGroupsRenamed, kPartsRenamed, Said::Saved, {kQuestion}, false, kRenamed, false, 1},
    // Pressed again behind its own refusal box: carried out once the box is closed.
    {"Edit_PressedAgainBehindItsRefusalBox", E,
     [](GroupForms& f) {
         f.type(E, QStringLiteral("Ре"));
         f.env.boxes.expect(BoxAnswer::Ok, kTooShort, [&f] { pressRename(f); });
         f.press(E);
     },
     kGroupsRenamed, kPartsRenamed, Said::Saved, {kTooShort, kQuestion}, false, kRenamed, false, 1},

    // ---- the creation form
    {"Create_RefusedNameTooShort", C,
     [](GroupForms& f) {
         f.type(C, QStringLiteral("Ре"));
         f.env.boxes.expect(BoxAnswer::Ok, kTooShort);
         f.press(C);
     },
     kGroupsBefore, kPartsBefore, Said::Nothing, {kTooShort}, true, QStringLiteral("Ре"), true},
    {"Create_RefusedDefinition", C,
     [](GroupForms& f) {
         f.type(C, kNewGroup);
         f.defineWithoutSymbol(C);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Введите символьое обозначение"));
         f.press(C);
     },
     kGroupsBefore, kPartsBefore, Said::Nothing, {QStringLiteral("Введите символьое обозначение")}, true, kNewGroup},
    {"Create_RefusedNameTaken", C,
     [](GroupForms& f) {
         f.type(C, kTakenOtherCase);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже есть группа"));
         f.press(C);
     },
     kGroupsBefore, kPartsBefore, Said::Nothing, {QStringLiteral("уже есть группа")}, true, kTakenOtherCase, true},
    {"Create_FailedOnALock", C,
     [](GroupForms& f) {
         f.lockBefore(QStringLiteral("BEGIN IMMEDIATE"));
         f.type(C, kNewGroup);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Ошибка 1005"));
         f.press(C);
     },
     kGroupsBefore, kPartsBefore, Said::CreateError1005, {QStringLiteral("Ошибка 1005")}, true, kNewGroup},
    {"Create_NotConnected", C,
     [](GroupForms& f) {
         f.type(C, kNewGroup);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Ошибка 1003"));
         f.press(C);
     },
     kGroupsBefore, kPartsBefore, Said::CreateError1003, {QStringLiteral("Ошибка 1003")}, true, kNewGroup, false, 0,
     false},
    {"Create_CarriedOut", C,
     [](GroupForms& f) {
         f.type(C, kNewGroup);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно создана"));
         f.press(C);
     },
     kGroupsCreated, kPartsBefore, Said::Created, {QStringLiteral("успешно создана")}, true, kNewGroup},
    // Opened again, or hidden and shown, while it stores the group: the
    // insertion goes on with what it was pressed with, and the form shows
    // greyed until it has ended.
    {"Create_OpenedAgainWhileItStores", C,
     [](GroupForms& f) {
         f.type(C, kNewGroup);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно создана"));
         f.press(C);
         f.env.clock.advance(150);
         f.create->open(1);
         EXPECT_FALSE(f.create->isEnabled());
     },
     kGroupsCreated, kPartsBefore, Said::Created, {QStringLiteral("успешно создана")}, true, kNewGroup},
    {"Create_HiddenAndShownWhileItStores", C,
     [](GroupForms& f) {
         f.type(C, kNewGroup);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно создана"));
         f.press(C);
         f.env.clock.advance(150);
         f.create->open(0);
         EXPECT_FALSE(f.create->isVisible());
         f.env.clock.advance(100);
         f.create->open(1);
         EXPECT_TRUE(f.create->isVisible());
         EXPECT_FALSE(f.create->isEnabled());
     },
     kGroupsCreated, kPartsBefore, Said::Created, {QStringLiteral("успешно создана")}, true, kNewGroup},
    {"Create_PressedBehindItsRunningInsertion", C,
     [](GroupForms& f) {
         f.type(C, kNewGroup);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно создана"));
         f.press(C);
         f.env.clock.advance(150);
         f.typeAndClick(C, QStringLiteral(" 2"));
         EXPECT_EQ(f.nameBox(C)->text(), kNewGroup);
     },
     kGroupsCreated, kPartsBefore, Said::Created, {QStringLiteral("успешно создана")}, true, kNewGroup},
    // Pressed again right after the name taken box: its highlight is painted
    // at once, and the press is carried out.
    {"Create_PressedRightAfterTheNameTakenBox", C,
     [](GroupForms& f) {
         f.type(C, kTakenOtherCase);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже есть группа"));
         f.press(C);
         f.env.clock.advance(2 * GroupInsertion::kStepMs);
         ASSERT_EQ(f.env.boxes.shown().size(), 1u);
         EXPECT_TRUE(f.create->isEnabled());
         EXPECT_NE(fieldColour(f.nameBox(C)), kInvalidFieldColour);
         f.type(C, kNewGroup);
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно создана"));
         f.press(C);
     },
     kGroupsCreated, kPartsBefore, Said::Created, {QStringLiteral("уже есть группа"), QStringLiteral("успешно создана")},
     true, kNewGroup},
    {"Create_PressedAgainBehindItsRefusalBox", C,
     [](GroupForms& f) {
         f.type(C, QStringLiteral("Ре"));
         f.env.boxes.expect(BoxAnswer::Ok, kTooShort, [&f] {
             f.type(C, kNewGroup);
             f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно создана"));
             f.press(C);
         });
         f.press(C);
     },
     kGroupsCreated, kPartsBefore, Said::Created, {kTooShort, QStringLiteral("успешно создана")}, true, kNewGroup},
};

class GroupRequestPaths : public ::testing::TestWithParam<std::tuple<Category, RequestPath>> {};

TEST_P(GroupRequestPaths, EndOnceWithAWordAndTheNextPressIsCarriedOut) {
    const auto& [category, p] = GetParam();
    GroupForms f(category, p.connected);
    if (p.form == E)
        f.openEdit(2);
    else
        f.create->open(1);
    FormWindow* form = f.form(p.form);
    p.act(f);
    f.env.clock.runAll();
    // The other program lets the file go: the file can be read again.
    if (f.lock) f.lock->release();
    f.lock.reset();

    EXPECT_EQ(f.groups(), p.groups);
    EXPECT_EQ(f.parts(), p.parts);
    EXPECT_EQ(QString(f.env.shared.mesO), textOf(p.status, f));
    ASSERT_EQ(f.env.boxes.shown().size(), std::size_t(p.boxes.size()));
    for (int i = 0; i < p.boxes.size(); ++i)
        EXPECT_TRUE(f.env.boxes.shown()[i].text.contains(p.boxes[i])) << f.env.boxes.shown()[i].text.toStdString();
    EXPECT_EQ(f.env.boxes.pendingExpectations(), 0u);
    EXPECT_EQ(form->isVisible(), p.shows);
    // Ended: the form takes input again.
    EXPECT_FALSE(f.running(p.form));
    EXPECT_TRUE(form->isEnabled());
    if (!p.nameShown.isEmpty()) EXPECT_EQ(f.nameBox(p.form)->text(), p.nameShown);
    EXPECT_EQ(fieldColour(f.nameBox(p.form)) == kInvalidFieldColour, p.highlighted);
    EXPECT_EQ(f.updates, p.updates);
    if (p.then) p.then(f);

    // The next press is carried out.
    if (!p.connected) f.env.useDatabase();
    f.env.boxes.clear();
    const int updates = f.updates;
    if (p.form == E) {
        const QString quartzNew = QStringLiteral("Кварцы «HC» 😀");
        f.openEdit(3);
        f.type(E, quartzNew);
        f.env.boxes.expect(BoxAnswer::Yes, kQuestion);
        f.press(E);
        f.env.clock.runAll();
        EXPECT_EQ(f.env.scalar(QStringLiteral("SELECT Nam FROM GS WHERE ID=3")), quartzNew);
        EXPECT_EQ(f.env.scalar(fillText(QStringLiteral("SELECT UGR FROM %1 WHERE ID=12"), {f.d.table})), quartzNew);
        EXPECT_EQ(QString(f.env.shared.mesO), f.edit->texts().saved);
        EXPECT_EQ(f.updates, updates + 1);
        EXPECT_FALSE(f.edit->isVisible());
    } else {
        const QString another = QStringLiteral("Ещё «одна» 😀");
        f.create->open(1);
        f.giveSymbol(C);
        f.type(C, another);
        f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно создана"));
        f.press(C);
        f.env.clock.runAll();
        EXPECT_EQ(f.env.scalar(fillSql(QStringLiteral("SELECT COUNT(*) FROM GS WHERE Nam='%1' AND UGR='%2'"),
                                       {another, f.d.table})),
                  "1");
        EXPECT_EQ(fieldColour(f.nameBox(C)), kValidFieldColour);
        EXPECT_TRUE(f.create->isVisible());
    }
    EXPECT_FALSE(f.running(p.form));
    EXPECT_TRUE(form->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(GroupForms, GroupRequestPaths,
                         ::testing::Combine(::testing::Values(Category::Others, Category::Capacitors),
                                            ::testing::ValuesIn(kPaths)),
                         [](const auto& info) {
                             return descriptor(std::get<0>(info.param)).table.toStdString() + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace velmora::test

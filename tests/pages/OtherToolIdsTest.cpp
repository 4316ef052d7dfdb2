// Files made by another tool, whose ID is not the program's unique integer
// key, against every command that changes a part or a group: the command
// reaches the row the user chose, by the ID it was listed with, whatever the
// file declares or stores, and no other row, also where the file holds one
// ID twice; it ends with its own success text.

#include "PageHarness.h"

#include "forms/groups/GroupEditForm.h"
#include "forms/groups/OtherToolFiles.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartAddValues.h"
#include "forms/parts/PartEditForm.h"
#include "forms/parts/PartEditValues.h"
#include "platform/NumberBox.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::test {
namespace {

const QString kQuartz = QStringLiteral("Кварцы «HC-49»");
const QString kRelays = QStringLiteral("Реле");
const QString kRenamed = QStringLiteral("Реле «Омрон» 😀");

// How the file declares ID (in the parts table and in GS alike) and the
// literals it stores the two parts' and the two groups' IDs as.
struct Schema {
    const char* name;
    const char* declaration;
    const char* partIds[2];   // "КТ315Б" in kQuartz, "КТ361Г" in kRelays
    const char* groupIds[2];  // kQuartz, kRelays
    const char* nextId;       // a new part's ID as the file then holds it
};

const Schema kSchemas[] = {
    {"the program's own", "ID INTEGER PRIMARY KEY", {"9", "10"}, {"2", "3"}, "11"},
    {"ID REAL, listed 9.0", "ID REAL", {"9.0", "10.0"}, {"2.0", "3.0"}, "11.0"},
    {"ID without a type, stored as text", "ID", {"'9'", "'10'"}, {"'2'", "'3'"}, "11"},
    {"no key, both parts at ID 10 and both groups at ID 2", "ID INTEGER", {"10", "10"}, {"2", "2"}, "11"},
};

// A page of category `c` on a file of `schema`: the groups kQuartz and
// kRelays, the part "КТ315Б" (value pages: 4.7 кОм, 0.25) in kQuartz with 40
// in stock and the comment "первый", the part "КТ361Г" (1 кОм, 0.5) in
// kRelays with 5 and "второй".
struct OddFile : PageHarness {
    OddFile(Category c, const Schema& schema) : PageHarness(c) { lay(schema); }

    // Lays the program's file out as `schema` says, as another tool would
    // while the program runs: the rows are taken out, the tables declared
    // anew with the rows left (the placeholders), the groups and parts stored.
    void lay(const Schema& schema) {
        const QString declaration = QString::fromUtf8(schema.declaration);
        for (const QString& table : {QStringLiteral("GS"), d.table}) {
            env.exec(fillText(QStringLiteral("DELETE FROM %1 WHERE UGR<>'-'"), {table}));
            if (declaration != QString::fromUtf8(kSchemas[0].declaration)) declareId(env, table, declaration);
        }
        const QString groups[] = {kQuartz, kRelays};
        const char* const parts[][5] = {{"КТ315Б", "40", "первый", "4700", "0.25"},
                                        {"КТ361Г", "5", "второй", "1000", "0.5"}};
        for (int i = 0; i < 2; ++i) {
            env.exec(fillText(QStringLiteral("INSERT INTO GS VALUES (%1,%2,%3,'U;В'%4)"),
                              {QString::fromUtf8(schema.groupIds[i]), sqlText(groups[i]), sqlText(d.table),
                               QStringLiteral(",'-'").repeated(9)}));
            env.exec(fillText(QStringLiteral("INSERT INTO %1 VALUES (%2,%3,%4,%5,%6,%7,%8,5,0,0,0,0,0,0,0)"),
                              {d.table, QString::fromUtf8(schema.partIds[i]), sqlText(QString::fromUtf8(parts[i][0])),
                               sqlText(groups[i]), QString::fromUtf8(parts[i][1]),
                               sqlText(QString::fromUtf8(parts[i][2])), QString::fromUtf8(parts[i][3]),
                               QString::fromUtf8(parts[i][4])}));
        }
    }

    // The parts and the groups as stored (placeholder rows left out).
    QList<QStringList> partRows() {
        return env.rows(fillText(QStringLiteral("SELECT * FROM %1 WHERE UGR<>'-' ORDER BY rowid"), {d.table}));
    }
    QList<QStringList> groupRows() { return env.rows(QStringLiteral("SELECT * FROM GS WHERE UGR<>'-' ORDER BY rowid")); }

    // Right-clicks the listed part "КТ315Б" and chooses menu item `command`.
    void partCommand(int command) {
        listParts();
        ASSERT_EQ(rowCount(), 2);
        openMenuOn(rowWithCell(d.isValueVariant() ? 4 : 3, QStringLiteral("первый")));
        page->pageCommand(command);
    }
    // Right-clicks the listed group kRelays and chooses menu item `command`.
    void groupCommand(int command) {
        listGroups();
        ASSERT_EQ(rowCount(), 2);
        openMenuOn(rowWithCell(d.isValueVariant() ? 2 : 1, kRelays));
        page->pageCommand(command);
    }
    // Take (0) or put (1) `quantity` on "КТ315Б".
    void quantityCommand(int command, const QString& quantity) {
        partCommand(command);
        QuantityDialog* dialog = command == 0 ? static_cast<QuantityDialog*>(page->takeDialog())
                                              : static_cast<QuantityDialog*>(page->putDialog());
        ASSERT_TRUE(dialog->isVisible());
        dialog->quantityBox()->setText(quantity);
        dialog->confirmButton()->click();
    }
    // Adds 5 of "КТ315Б" (4.7 кОм, 0.25) to `group` with the adding form.
    void add(const QString& group) {
        PartAddForm* form = page->partAddForm();
        page->putButton()->click();
        env.clock.advance(PartAddForm::kStepMs);
        auto* groups = form->findChild<QComboBox*>(QStringLiteral("GroupList"));
        const int i = groups->findText(group);
        ASSERT_GE(i, 0);
        groups->setCurrentIndex(i);
        emit groups->activated(i);
        env.clock.advance(PartAddForm::kStepMs);
        if (d.isValueVariant()) {
            form->findChild<NumberBox*>(QStringLiteral("NominalBox"))->setText(QStringLiteral("4.7"));
            form->findChild<QComboBox*>(QStringLiteral("NominalUnitList"))->setCurrentIndex(1);
            form->findChild<NumberBox*>(QStringLiteral("RatingBox"))->setText(QStringLiteral("0.25"));
        } else {
            form->findChild<QLineEdit*>(QStringLiteral("MarkingBox"))->setText(QStringLiteral("КТ315Б"));
            form->findChild<NumberBox*>(QStringLiteral("ParameterBox1"))->setText(QStringLiteral("1"));
        }
        form->findChild<NumberBox*>(QStringLiteral("QuantityBox"))->setText(QStringLiteral("5"));
        form->findChild<QLineEdit*>(QStringLiteral("CommentBox"))->setText(QStringLiteral("приход «ёж»"));
        form->findChild<QPushButton*>(QStringLiteral("AddButton"))->click();
    }
};

// What a command leaves: the parts and groups rows as stored, from what
// they were.
using Rows = QList<QStringList>;
enum Column { Id, Nam, Ugr, Val, Comment };

struct Command {
    const char* name;
    std::function<void(OddFile&)> run;  // from the list to the end, boxes scripted
    std::function<void(OddFile&, Rows& parts, Rows& groups)> expect;
    std::function<QString(OddFile&)> status;  // the outcome's text; none for a box alone
};

QString changeDone(OddFile& f) { return f.page->texts().changeDone; }
QString added(OddFile& f) { return partAddValues(f.d.category).successText; }

const Command kCommands[] = {
    {"take 3",
     [](OddFile& f) { f.quantityCommand(0, QStringLiteral("3")); },
     [](OddFile&, Rows& parts, Rows&) { parts[0][Val] = QStringLiteral("37"); }, changeDone},
    {"put 5",
     [](OddFile& f) { f.quantityCommand(1, QStringLiteral("5")); },
     [](OddFile&, Rows& parts, Rows&) { parts[0][Val] = QStringLiteral("45"); }, changeDone},
    {"zero the stock",
     [](OddFile& f) { f.partCommand(3); },
     [](OddFile&, Rows& parts, Rows&) { parts[0][Val] = QStringLiteral("0"); }, changeDone},
    {"clear the comment",
     [](OddFile& f) { f.partCommand(4); },
     [](OddFile&, Rows& parts, Rows&) { parts[0][Comment] = QStringLiteral("-"); }, changeDone},
    {"delete",
     [](OddFile& f) { f.partCommand(5); },
     [](OddFile&, Rows& parts, Rows&) { parts.removeFirst(); }, changeDone},
    {"edit the comment",
     [](OddFile& f) {
         f.partCommand(2);
         PartEditForm* form = f.page->partEditForm();
         ASSERT_TRUE(form->isVisible());
         f.env.clock.advance(1300);
         ASSERT_TRUE(form->isPreset());
         form->findChild<QLineEdit*>(QStringLiteral("CommentBox"))->setText(QStringLiteral("правка «ёж» 😀"));
         form->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
     },
     [](OddFile&, Rows& parts, Rows&) { parts[0][Comment] = QStringLiteral("правка «ёж» 😀"); },
     [](OddFile& f) { return partEditValues(f.d.category).success; }},
    {"add to the stored part",
     [](OddFile& f) {
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
         f.env.boxes.expect(BoxAnswer::Ok, added(f));
         f.add(kQuartz);
     },
     [](OddFile&, Rows& parts, Rows&) { parts[0][Val] = QStringLiteral("45"); }, added},
    {"add to the stored part beyond the limit",
     [](OddFile& f) {
         f.env.exec(fillText(QStringLiteral("UPDATE %1 SET Val=9999999 WHERE Comment='первый'"), {f.d.table}));
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("вагонными"));
         f.add(kQuartz);
     },
     [](OddFile&, Rows& parts, Rows&) { parts[0][Val] = QStringLiteral("9999999"); },
     [](OddFile&) { return QString(); }},
    {"add it to the other group at its ID as a new part",
     [](OddFile& f) {
         f.env.boxes.expect(BoxAnswer::Ok, added(f));
         f.add(kRelays);
     },
     [](OddFile& f, Rows& parts, Rows&) {
         // Checked here, then compared as expected.
         ASSERT_EQ(f.partRows().size(), 3);
         const QStringList stored = f.partRows().last();
         EXPECT_EQ(stored.mid(Ugr, 3), QStringList({kRelays, "5", "приход «ёж»"}));
         parts << stored;
     },
     added},
    {"rename the group",
     [](OddFile& f) {
         f.groupCommand(0);
         GroupEditForm* form = f.page->groupEditForm();
         ASSERT_TRUE(form->isVisible());
         form->findChild<QLineEdit*>(QStringLiteral("GroupNameBox"))->setText(kRenamed);
         f.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
         form->findChild<QPushButton*>(QStringLiteral("ApplyButton"))->click();
     },
     [](OddFile& f, Rows& parts, Rows& groups) {
         groups[1][Nam] = kRenamed;
         // A value page's group gets its fixed definitions with any change (GS: ID, Nam, UGR, Par1, Par2).
         if (f.d.isValueVariant()) {
             groups[1][3] = f.d.fixedDefinition1Edit;
             groups[1][4] = f.d.fixedDefinition2Edit;
         }
         parts[1][Ugr] = kRenamed;
     },
     [](OddFile& f) { return QStringLiteral("Параметры группы (%1) успешно изменены").arg(f.d.nounPlural); }},
    {"remove the group",
     [](OddFile& f) {
         f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Внимание! Обнаружены"));
         f.groupCommand(1);
     },
     [](OddFile&, Rows& parts, Rows& groups) {
         groups.removeLast();
         parts[1][Ugr] = QStringLiteral("Архивные");
     },
     [](OddFile& f) { return QStringLiteral("Группа (%1) удалена успешно").arg(f.d.nounPlural); }},
};

// Carries out `command` on `f`, laid out as `schema`, and checks what it left.
void checkCommand(OddFile& f, const Schema& schema, const Command& command) {
    Rows parts = f.partRows();
    Rows groups = f.groupRows();
    ASSERT_EQ(parts.size(), 2);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(parts[0][Id], QString::fromUtf8(schema.partIds[0]).remove(QLatin1Char('\'')));
    f.env.shared.mesO.takeNews();
    command.run(f);
    f.env.clock.runAll();
    command.expect(f, parts, groups);
    EXPECT_EQ(f.partRows(), parts);
    EXPECT_EQ(f.groupRows(), groups);
    // Told in the status line, whatever the list's refresh tells after it.
    const QString outcome = command.status(f);
    if (!outcome.isEmpty()) EXPECT_TRUE(f.env.shared.mesO.takeNews().contains(outcome));
    EXPECT_EQ(f.env.boxes.pendingExpectations(), 0u);
    if (QLatin1String(command.name).startsWith(QLatin1String("add it to the other")))
        EXPECT_EQ(f.partRows().last().value(Id), QString::fromUtf8(schema.nextId));
}

TEST(OtherToolIds, EveryCommandReachesTheRowListedAndNoOther) {
    for (const Category c : {Category::Others, Category::Resistors}) {
        for (const Schema& schema : kSchemas) {
            for (const Command& command : kCommands) {
                OddFile f(c, schema);
                SCOPED_TRACE(f.d.table.toStdString() + ", " + schema.name + ": " + command.name);
                checkCommand(f, schema, command);
            }
        }
    }
}

// Another tool declares the tables anew while the program runs (a table
// editor's "modify table"): a command carried out on the program's own file
// and then again on the file of the other tool's making, on the same
// connections, reaches the row listed and no other the second time too, and
// a new part gets an ID of its own.
TEST(OtherToolIds, EveryCommandStillReachesTheRowListedOnceAnotherToolDeclaredTheTablesAnew) {
    for (const Schema& schema : kSchemas) {
        if (&schema == &kSchemas[0]) continue;
        for (const Command& command : kCommands) {
            OddFile f(Category::Others, kSchemas[0]);
            SCOPED_TRACE(std::string(schema.name) + ": " + command.name);
            {
                SCOPED_TRACE("on the program's own file");
                checkCommand(f, kSchemas[0], command);
            }
            f.lay(schema);
            checkCommand(f, schema, command);
        }
    }
}

}  // namespace
}  // namespace velmora::test

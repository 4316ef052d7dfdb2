#include "PartAddHarness.h"
#include "PartEditHarness.h"

#include "forms/parts/PartAddValues.h"
#include "forms/parts/PartEditValues.h"
#include "support/FileLocker.h"

#include <memory>

namespace velmora::test {
namespace {

const QString kGroup = QStringLiteral("Кварцы «HC-49» d'Arc 😀");
const QString kMatchFound = QStringLiteral("Совпадение найдено");

const Category kNamed[] = {Category::Diodes, Category::Transistors, Category::Chips, Category::Others};

// The connections a form may have: with the LIKE module that folds letter
// case, or without it (the program copied away from its module file).
enum class Like { Module, Fallback };
const Like kLikes[] = {Like::Module, Like::Fallback};
const char* likeName(Like l) { return l == Like::Module ? "with the LIKE module" : "without the LIKE module"; }
QString connectionOf(TestEnv& env, Like l) {
    return l == Like::Module ? connectionStringFor(env.dbPath())
                             : connectionWithTimeout(databaseUri(env.dbPath()), 2000);
}

// ---- adding

// Two adding forms of one category on one file: two instances of the
// program. The group is chosen in both; the part "КТ315Б" is not stored yet.
struct TwoAddForms {
    TwoAddForms(Category c, Like like) : a(c), b(c, false) {
        a.env.shared.driverSql = connectionOf(a.env, like);
        b.env.shared.driverSql = a.env.shared.driverSql;
        a.addGroup(2, kGroup, {"f;МГц", "-", "C;пФ"});
        for (PartAddHarness* h : {&a, &b}) {
            h->open();
            h->choose(kGroup);
        }
    }
    void type(PartAddHarness& h, const QString& marking, const QString& quantity) {
        h.type(marking, quantity, QStringLiteral("от ") + (&h == &a ? QStringLiteral("А") : QStringLiteral("Б")));
        if (h.valueVariant())
            h.typeNominal(QStringLiteral("4.7"), 1, QStringLiteral("0.25"));
        else
            h.parameterBox(1)->setText(QStringLiteral("1"));
    }
    QList<QStringList> parts() { return a.parts(); }

    PartAddHarness a, b;
};

// Both instances add the same part within one step of each other, its
// marking typed in another letter case: both look-ups find nothing, the
// first stores it, and the second's write finds it and asks, as for a part
// found at the press, whether to add to it. One part, both quantities.
TEST(PartTwoForms, TwoInstancesAddingOnePartStoreItOnce) {
    const Category cases[] = {Category::Transistors, Category::Others, Category::Resistors};
    for (const Category c : cases) {
        for (const Like like : kLikes) {
            TwoAddForms t(c, like);
            SCOPED_TRACE(t.a.d.table.toStdString() + " " + likeName(like));
            t.type(t.a, QStringLiteral("КТ315Б"), QStringLiteral("5"));
            t.type(t.b, QStringLiteral("кт315б"), QStringLiteral("7"));
            t.a.env.boxes.expect(BoxAnswer::Ok, partAddValues(c).successText);
            t.b.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
            t.b.env.boxes.expect(BoxAnswer::Ok, partAddValues(c).successText);
            t.a.press();
            t.b.press();
            // Both look-ups run before either insert.
            t.a.env.clock.advance(PartAddForm::kStepMs);
            t.b.env.clock.advance(PartAddForm::kStepMs);
            t.a.env.clock.runAll();
            t.b.env.clock.runAll();
            const QList<QStringList> rows = t.parts();
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows[0].value(3), QStringLiteral("12"));
            EXPECT_EQ(rows[0].value(4), QStringLiteral("от А"));
            if (!t.a.valueVariant()) EXPECT_EQ(rows[0].value(1), QStringLiteral("КТ315Б"));
            ASSERT_EQ(t.b.env.boxes.shown().size(), 2u);
            EXPECT_EQ(t.b.env.boxes.shown().front().caption, kMatchFound);
            EXPECT_FALSE(t.b.form->isStoring());
        }
    }
}

// The chosen group is renamed or removed by another instance after the
// look-up: nothing is stored under a name no group has. The form says the
// group is gone, reads its group list afresh and waits for a group to be chosen.
TEST(PartTwoForms, APartIsStoredOnlyIntoAGroupThatExistsThen) {
    struct Meanwhile {
        const char* what;
        const char* sql;  // on GS
        QStringList groupsAfter;
    };
    const Meanwhile cases[] = {
        {"removed", "DELETE FROM GS WHERE ID=2", {QStringLiteral("Резонаторы")}},
        {"renamed", "UPDATE GS SET Nam='Кварцы 2' WHERE ID=2", {QStringLiteral("Кварцы 2"), QStringLiteral("Резонаторы")}},
        {"renamed in another letter case", "UPDATE GS SET Nam='КВАРЦЫ «HC-49» D''ARC 😀' WHERE ID=2",
         {QStringLiteral("КВАРЦЫ «HC-49» D'ARC 😀"), QStringLiteral("Резонаторы")}},
    };
    for (const Category c : {Category::Chips, Category::Capacitors}) {
        for (const Meanwhile& m : cases) {
            TwoAddForms t(c, Like::Module);
            SCOPED_TRACE(t.a.d.table.toStdString() + ": group " + m.what);
            t.a.addGroup(3, QStringLiteral("Резонаторы"), {"f;МГц"});
            t.type(t.a, QStringLiteral("КТ315Б"), QStringLiteral("5"));
            t.a.press();
            t.a.env.clock.advance(PartAddForm::kStepMs);
            t.a.env.exec(QString::fromUtf8(m.sql));
            t.a.env.boxes.expect(BoxAnswer::Ok, t.a.form->definitionsMissingText());
            t.a.env.clock.runAll();
            EXPECT_TRUE(t.parts().isEmpty());
            EXPECT_EQ(t.a.status(), t.a.form->definitionsMissingText());
            EXPECT_EQ(t.a.lastBox()->caption, QStringLiteral("Результат"));
            EXPECT_FALSE(t.a.form->isStoring());
            EXPECT_FALSE(t.a.form->groupChosen());
            EXPECT_EQ(t.a.groupItems(), m.groupsAfter);
            // What was typed stays; with a group chosen anew the part is stored.
            t.a.choose(m.groupsAfter.front());
            t.type(t.a, QStringLiteral("КТ315Б"), QStringLiteral("5"));
            t.a.store(partAddValues(c).successText);
            ASSERT_EQ(t.parts().size(), 1);
            EXPECT_EQ(t.parts()[0].value(2), m.groupsAfter.front());
        }
    }
}

// ---- editing

// Two editing forms on one file, both opened on the part at ID 4.
struct TwoEditForms {
    TwoEditForms(Category c, Like like) : a(c), b(c, false) {
        a.env.shared.driverSql = connectionOf(a.env, like);
        b.env.shared.driverSql = a.env.shared.driverSql;
        value = descriptor(c).isValueVariant();
        a.addGroup(2, kGroup, {"U;В", "I;мА", "h;", "F;МГц"});
        a.addGroup(3, QStringLiteral("Другая «Д»"), {"U;В", "I;мА", "h;", "F;МГц"});
        a.addPart(4, value ? QStringLiteral("-") : QStringLiteral("КТ315Б"), kGroup, 40, QStringLiteral("второй"),
                  {value ? "4700" : "3", "0.25", "5", "6"});
        a.addPart(10, value ? QStringLiteral("-") : QStringLiteral("КТ3102"), kGroup, 9, QStringLiteral("третий"),
                  {value ? "100000" : "7", "0.25", "8", "9"});
    }
    PartEditSelection shown() const {
        return shownPart(value, QStringLiteral("4"), kGroup, QStringLiteral("второй"), {"3", "0.25", "5", "6"});
    }

    bool value = false;
    PartEditHarness a, b;
};

// A field is changed in one instance, another field in the other.
struct Edit {
    const char* field;  // "comment", "marking", "group", "nominal", "Par<k>"
    const char* typed;
};

void apply(PartEditHarness& h, const Edit& e) {
    const QString field = QString::fromUtf8(e.field);
    const QString typed = QString::fromUtf8(e.typed);
    if (field == QStringLiteral("comment"))
        h.commentBox()->setText(typed);
    else if (field == QStringLiteral("marking"))
        h.markingBox()->setText(typed);
    else if (field == QStringLiteral("group"))
        h.chooseGroup(typed);
    else if (field == QStringLiteral("nominal"))
        h.nominalBox()->setText(typed);
    else
        h.valueBox(field.mid(3).toInt())->setText(typed);
}

// A opens the form, B opens it too, changes one field and saves; A then
// changes another field and saves. A writes only its own field: B's stays.
TEST(PartTwoForms, ASaveWritesOnlyTheFieldsTheUserChanged) {
    struct Case {
        Edit byB, byA;
        bool named, value;
        // Columns of the row (ID, Nam, UGR, Val, Comment, Par1..Par10) both saves leave.
        QList<std::pair<int, const char*>> expected;
    };
    const Case cases[] = {
        {{"comment", "от Б «ёж» 😀"}, {"Par3", "12.5"}, true, true, {{4, "от Б «ёж» 😀"}, {7, "12.5"}}},
        {{"Par4", "-7"}, {"comment", "от А"}, true, true, {{4, "от А"}, {8, "-7.0"}, {7, "5.0"}}},
        {{"Par3", "1"}, {"Par4", "2"}, true, true, {{7, "1.0"}, {8, "2.0"}}},
        {{"comment", "от Б"}, {"marking", "КТ315В"}, true, false, {{1, "КТ315В"}, {4, "от Б"}}},
        {{"comment", "от Б"}, {"group", "Другая «Д»"}, true, true, {{2, "Другая «Д»"}, {4, "от Б"}}},
        {{"Par3", "1"}, {"nominal", "5.6"}, false, true, {{5, "5600.0"}, {7, "1.0"}, {6, "0.25"}}},
    };
    for (const Category c : {Category::Chips, Category::Resistors}) {
        for (const Case& k : cases) {
            TwoEditForms t(c, Like::Module);
            if (t.value ? !k.value : !k.named) continue;
            SCOPED_TRACE(t.a.d.table.toStdString() + ": B " + k.byB.field + ", A " + k.byA.field);
            t.a.openAndLoad(t.shown());
            t.b.openAndLoad(t.shown());
            apply(t.b, k.byB);
            t.b.save();
            ASSERT_EQ(t.b.status(), partEditValues(c).success);
            apply(t.a, k.byA);
            t.a.save();
            EXPECT_EQ(t.a.status(), partEditValues(c).success);
            EXPECT_FALSE(t.a.form->isVisible());
            const QStringList row = t.a.partRow(4);
            for (const auto& [column, text] : k.expected)
                EXPECT_EQ(row.value(column), QString::fromUtf8(text)) << "column " << column;
            EXPECT_EQ(row.value(3), QStringLiteral("40"));
        }
    }
}

// Nothing changed: a save writes nothing, whatever another instance wrote
// meanwhile, and ends as a save that wrote does: its success text, the
// page's refresh, the form closed.
TEST(PartTwoForms, ASaveWithNothingChangedWritesNothing) {
    for (const Category c : {Category::Transistors, Category::Capacitors}) {
        for (const bool typedBack : {false, true}) {
            TwoEditForms t(c, Like::Module);
            SCOPED_TRACE(t.a.d.table.toStdString() + (typedBack ? ": values typed as shown" : ""));
            t.a.openAndLoad(t.shown());
            t.a.env.exec(fillText(QStringLiteral("UPDATE %1 SET Comment='от Б',Par3=77,Par10=1 WHERE ID=4"),
                                  {t.a.d.table}));
            const QList<QStringList> before = t.a.allParts();
            if (typedBack) {
                t.a.commentBox()->setText(QStringLiteral("второй"));
                t.a.valueBox(3)->setText(QStringLiteral("5.000"));
            }
            t.a.save();
            EXPECT_EQ(t.a.allParts(), before);
            EXPECT_FALSE(t.a.form->isVisible());
            EXPECT_FALSE(t.a.form->isSaving());
            EXPECT_EQ(t.a.status(), partEditValues(c).success);
            EXPECT_EQ(t.a.updates, QStringList{partEditValues(c).success});
            EXPECT_TRUE(t.a.env.boxes.shown().empty());
        }
    }
}

// The duplicate test runs again with the file held: a marking that another
// instance took between the test at +100 ms and the write is refused with the
// duplicate box, letter case aside, and nothing is written.
TEST(PartTwoForms, AMarkingTakenAfterTheDuplicateTestIsRefusedAtTheWrite) {
    for (const Category c : kNamed) {
        for (const Like like : kLikes) {
            TwoEditForms t(c, like);
            SCOPED_TRACE(t.a.d.table.toStdString() + " " + likeName(like));
            t.a.openAndLoad(t.shown());
            t.a.markingBox()->setText(QStringLiteral("КТ817Г"));
            t.a.commentBox()->setText(QStringLiteral("от А"));
            t.a.press();
            t.a.env.clock.advance(PartEditForm::kStatementDelayMs);
            ASSERT_TRUE(t.a.form->isSaving());
            t.a.addPart(11, QStringLiteral("кт817г"), kGroup, 1, QStringLiteral("от Б"), {"1"});
            const QList<QStringList> before = t.a.allParts();
            t.a.expectBox(partEditValues(c).duplicateFound);
            t.a.env.clock.advance(PartEditForm::kStatementDelayMs + PartEditForm::kHideDelayMs);
            EXPECT_EQ(t.a.allParts(), before);
            EXPECT_EQ(t.a.lastBox().caption, kMatchFound);
            EXPECT_EQ(t.a.status(), partEditValues(c).duplicateStatus);
            EXPECT_TRUE(t.a.form->isVisible());
            EXPECT_FALSE(t.a.form->isSaving());
            EXPECT_TRUE(t.a.updates.isEmpty());
        }
    }
}

// The same re-check on the value variant: another instance stores a part of
// the typed nominal and rating in the group meanwhile.
TEST(PartTwoForms, ANominalTakenAfterTheDuplicateTestIsRefusedAtTheWrite) {
    for (const Category c : {Category::Resistors, Category::Capacitors}) {
        TwoEditForms t(c, Like::Module);
        SCOPED_TRACE(t.a.d.table.toStdString());
        t.a.openAndLoad(t.shown());
        t.a.nominalBox()->setText(QStringLiteral("5.6"));
        t.a.press();
        t.a.env.clock.advance(PartEditForm::kStatementDelayMs);
        t.a.addPart(11, "-", kGroup, 1, QStringLiteral("от Б"), {"5600", "0.25"});
        const QList<QStringList> before = t.a.allParts();
        t.a.expectBox(partEditValues(c).duplicateFound);
        t.a.env.clock.advance(PartEditForm::kStatementDelayMs + PartEditForm::kHideDelayMs);
        EXPECT_EQ(t.a.allParts(), before);
        EXPECT_TRUE(t.a.form->isVisible());
        EXPECT_TRUE(t.a.updates.isEmpty());
    }
}

// A stored marking that is no valid UTF-8 (written by another tool) is
// listed as the driver reads it; the part is found by its ID once the row
// there still shows what was listed, and can be changed like any other.
TEST(PartTwoForms, APartWhoseStoredMarkingIsNotUtf8CanBeEdited) {
    for (const Category c : {Category::Others, Category::Diodes}) {
        PartEditHarness h(c);
        SCOPED_TRACE(h.d.table.toStdString());
        h.addGroup(2, kGroup, {"U;В", "I;мА", "h;"});
        // "Кварц" followed by a lone byte that starts no UTF-8 sequence.
        h.env.exec(fillSql(QStringLiteral("INSERT INTO %1 VALUES (4,CAST(X'D09AD0B2D0B0D180D186FF' AS TEXT),'%2',40,"
                                          "'второй',3,0.25,5,0,0,0,0,0,0,0)"),
                           {h.d.table, kGroup}));
        const QString listed = h.env.scalar(fillText(QStringLiteral("SELECT Nam FROM %1 WHERE ID=4"), {h.d.table}));
        PartEditSelection p;
        p.id = QStringLiteral("4");
        p.group = kGroup;
        p.comment = QStringLiteral("второй");
        p.marking = listed;
        p.values[0] = QStringLiteral("3");
        p.values[1] = QStringLiteral("0.25");
        p.values[2] = QStringLiteral("5");
        h.openAndLoad(p);
        h.commentBox()->setText(QStringLiteral("исправлен «ёж»"));
        h.save();
        EXPECT_EQ(h.status(), partEditValues(c).success);
        EXPECT_EQ(h.partRow(4).value(4), QStringLiteral("исправлен «ёж»"));
        // The marking the user left as shown keeps its stored bytes.
        EXPECT_EQ(h.env.scalar(fillText(QStringLiteral("SELECT hex(Nam) FROM %1 WHERE ID=4"), {h.d.table})),
                  QStringLiteral("D09AD0B2D0B0D180D186FF"));
        // A row that now shows another marking is another part: not found.
        h.env.exec(fillText(QStringLiteral("UPDATE %1 SET Nam=CAST(X'D09AD0B2D0B0D180FF' AS TEXT) WHERE ID=4"),
                            {h.d.table}));
        h.openAndLoad(p);
        h.commentBox()->setText(QStringLiteral("поздно"));
        h.save();
        EXPECT_EQ(h.status(), partEditValues(c).notFound);
        EXPECT_EQ(h.partRow(4).value(4), QStringLiteral("исправлен «ёж»"));
    }
}

}  // namespace
}  // namespace velmora::test

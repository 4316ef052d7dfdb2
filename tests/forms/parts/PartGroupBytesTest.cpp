#include "PartAddHarness.h"
#include "PartEditHarness.h"

#include "forms/parts/PartAddValues.h"
#include "forms/parts/PartEditValues.h"

namespace velmora::test {
namespace {

// A group name stored by another program: "Кварц" and a lone byte that
// starts no UTF-8 sequence. It shows with a replacement character, which no
// quoted condition on the shown text could ever match.
const char* const kStoredName = "D09AD0B2D0B0D180D186FF";
// Another stored name that shows the same: the lone byte differs.
const char* const kTwinName = "D09AD0B2D0B0D180D186FE";
const QString kPlainGroup = QStringLiteral("Обычные «А»");

const Category kCategories[] = {Category::Others, Category::Transistors, Category::Resistors};

QString storedText(const char* hex) { return QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(hex)); }

// GS row `id` of `table` named by the stored bytes `hex`, with the parameters f, -, C.
void addStoredGroup(TestEnv& env, int id, const QString& table, const char* hex) {
    env.exec(fillText(QStringLiteral("INSERT INTO GS VALUES (%1,%2,'%3','f;МГц','-','C;пФ','-','-','-','-','-','-','-')"),
                      {QString::number(id), storedText(hex), table}));
}

// Part `id` of `table` in the group named by `hex` ("КТ315Б", 4.7 кОм 0.25 on a value page).
void addPartOfStoredGroup(TestEnv& env, int id, const QString& table, const char* hex) {
    env.exec(fillText(QStringLiteral("INSERT INTO %1 VALUES (%2,'КТ315Б',%3,40,'второй',4700,0.25,5,0,0,0,0,0,0,0)"),
                      {table, QString::number(id), storedText(hex)}));
}

QString groupBytesOf(TestEnv& env, const QString& table, int id) {
    return env.scalar(fillText(QStringLiteral("SELECT hex(UGR) FROM %1 WHERE ID=%2"), {table, QString::number(id)}));
}

// ---- editing

// The part's group is found by its listed ID, its name compared as shown:
// the form chooses it, loads its parameters and saves the part, which keeps
// naming its group by the stored bytes.
TEST(PartGroupBytes, APartOfSuchAGroupIsEdited) {
    for (const Category c : kCategories) {
        PartEditHarness h(c);
        SCOPED_TRACE(h.d.table.toStdString());
        addStoredGroup(h.env, 2, h.d.table, kStoredName);
        addPartOfStoredGroup(h.env, 4, h.d.table, kStoredName);
        const QString shown = h.env.scalar(QStringLiteral("SELECT Nam FROM GS WHERE ID=2"));
        ASSERT_TRUE(shown.contains(QChar(QChar::ReplacementCharacter)));
        h.openAndLoad(shownPart(h.d.isValueVariant(), QStringLiteral("4"), shown, QStringLiteral("второй"),
                                {"4700", "0.25", "5"}));
        EXPECT_TRUE(h.form->groupChosen());
        EXPECT_EQ(h.groupList()->currentText(), shown);
        EXPECT_TRUE(h.valueBox(3)->isEnabled());
        EXPECT_EQ(h.symbolLabel(3)->text(), QStringLiteral("C="));
        EXPECT_NE(h.status(), partEditValues(c).noDefinitions);
        h.commentBox()->setText(QStringLiteral("исправлен «ёж»"));
        h.save();
        EXPECT_EQ(h.status(), partEditValues(c).success);
        EXPECT_EQ(h.partRow(4).value(4), QStringLiteral("исправлен «ёж»"));
        EXPECT_EQ(groupBytesOf(h.env, h.d.table, 4), QString::fromLatin1(kStoredName));
        EXPECT_EQ(h.updates.size(), 1);
    }
}

// Moved into such a group, a part names it by its stored bytes; of two
// groups that show alike, the one chosen.
TEST(PartGroupBytes, APartMovedIntoSuchAGroupNamesItByItsStoredBytes) {
    for (const Category c : kCategories) {
        for (const int chosen : {0, 1}) {
            PartEditHarness h(c);
            SCOPED_TRACE(h.d.table.toStdString() + (chosen ? ": the second of two" : ""));
            h.addGroup(2, kPlainGroup, {"f;МГц", "-", "C;пФ"});
            addStoredGroup(h.env, 3, h.d.table, kStoredName);
            addStoredGroup(h.env, 5, h.d.table, kTwinName);
            h.addPart(4, QStringLiteral("КТ315Б"), kPlainGroup, 40, QStringLiteral("второй"), {"4700", "0.25", "5"});
            h.openAndLoad(shownPart(h.d.isValueVariant(), QStringLiteral("4"), kPlainGroup, QStringLiteral("второй"),
                                    {"4700", "0.25", "5"}));
            const QString shown = h.env.scalar(QStringLiteral("SELECT Nam FROM GS WHERE ID=3"));
            ASSERT_EQ(h.groupList()->itemText(1 + chosen), shown);
            h.groupList()->setCurrentIndex(1 + chosen);
            emit h.groupList()->activated(1 + chosen);
            h.env.clock.advance(PartEditForm::kDefinitionsDelayMs);
            EXPECT_TRUE(h.form->groupChosen());
            h.save();
            EXPECT_EQ(h.status(), partEditValues(c).success);
            EXPECT_EQ(groupBytesOf(h.env, h.d.table, 4), QString::fromLatin1(chosen ? kTwinName : kStoredName));
        }
    }
}

// The chosen group is checked again with the file held: renamed by another
// instance since it was listed (its bytes changed, so it shows otherwise),
// it is gone; nothing is written and the form says so.
TEST(PartGroupBytes, AGroupRenamedSinceItWasListedIsGoneForTheEdit) {
    for (const Category c : kCategories) {
        PartEditHarness h(c);
        SCOPED_TRACE(h.d.table.toStdString());
        h.addGroup(2, kPlainGroup, {"f;МГц", "-", "C;пФ"});
        addStoredGroup(h.env, 3, h.d.table, kStoredName);
        h.addPart(4, QStringLiteral("КТ315Б"), kPlainGroup, 40, QStringLiteral("второй"), {"4700", "0.25", "5"});
        h.openAndLoad(shownPart(h.d.isValueVariant(), QStringLiteral("4"), kPlainGroup, QStringLiteral("второй"),
                                {"4700", "0.25", "5"}));
        h.chooseGroup(h.env.scalar(QStringLiteral("SELECT Nam FROM GS WHERE ID=3")));
        h.env.exec(QStringLiteral("UPDATE GS SET Nam=CAST(X'D09AD0B2D0B0D180FF' AS TEXT) WHERE ID=3"));
        const QStringList before = h.partRow(4);
        h.save();
        EXPECT_EQ(h.partRow(4), before);
        EXPECT_EQ(h.status(), partEditValues(c).noDefinitions);
        EXPECT_TRUE(h.form->isVisible());
        EXPECT_TRUE(h.updates.isEmpty());
        EXPECT_FALSE(h.form->isSaving());
    }
}

// ---- adding

// Chosen in the adding form, such a group loads its parameters; the new part
// names it by its stored bytes, and adding the part again finds it there.
TEST(PartGroupBytes, APartIsAddedToSuchAGroup) {
    for (const Category c : kCategories) {
        PartAddHarness h(c);
        SCOPED_TRACE(h.d.table.toStdString());
        addStoredGroup(h.env, 2, h.d.table, kStoredName);
        addStoredGroup(h.env, 3, h.d.table, kTwinName);
        h.open();
        const QString shown = h.env.scalar(QStringLiteral("SELECT Nam FROM GS WHERE ID=2"));
        ASSERT_EQ(h.groupItems(), QStringList({shown, shown}));
        h.groupList()->setCurrentIndex(1);
        emit h.groupList()->activated(1);
        h.env.clock.advance(PartAddForm::kStepMs);
        EXPECT_TRUE(h.form->groupChosen());
        EXPECT_NE(h.status(), h.form->definitionsMissingText());
        h.typePart(QStringLiteral("КТ315Б"), QStringLiteral("5"), QStringLiteral("новый"));
        h.store(partAddValues(c).successText);
        const QList<QStringList> stored = h.parts();
        ASSERT_EQ(stored.size(), 1);
        const int id = stored[0].value(0).toInt();
        EXPECT_EQ(groupBytesOf(h.env, h.d.table, id), QString::fromLatin1(kTwinName));

        // The same part again: found in its group, and added to.
        h.typePart(QStringLiteral("КТ315Б"), QStringLiteral("7"), QStringLiteral("новый"));
        h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
        h.store(partAddValues(c).successText);
        ASSERT_EQ(h.parts().size(), 1);
        EXPECT_EQ(h.parts()[0].value(3), QStringLiteral("12"));
    }
}

// Changed by another instance after it was chosen, the row at the group's
// ID is no longer the group: no part is stored under it.
TEST(PartGroupBytes, AGroupChangedSinceItWasChosenTakesNoPart) {
    const std::pair<const char*, const char*> meanwhile[] = {
        {"renamed: its bytes changed", "UPDATE GS SET Nam=CAST(X'D09AD0B2D0B0D180FF' AS TEXT) WHERE ID=2"},
        {"its ID now another category's group of that name", "UPDATE GS SET UGR='Diodes' WHERE ID=2"},
        {"removed", "DELETE FROM GS WHERE ID=2"},
    };
    for (const Category c : kCategories) {
        for (const auto& [what, sql] : meanwhile) {
            PartAddHarness h(c);
            SCOPED_TRACE(h.d.table.toStdString() + ": " + what);
            addStoredGroup(h.env, 2, h.d.table, kStoredName);
            h.open();
            h.groupList()->setCurrentIndex(0);
            emit h.groupList()->activated(0);
            h.env.clock.advance(PartAddForm::kStepMs);
            ASSERT_TRUE(h.form->groupChosen());
            h.env.exec(QString::fromUtf8(sql));
            h.typePart(QStringLiteral("КТ315Б"), QStringLiteral("5"), QStringLiteral("новый"));
            h.store(h.form->definitionsMissingText());
            EXPECT_TRUE(h.parts().isEmpty());
            EXPECT_FALSE(h.form->groupChosen());
        }
    }
}

}  // namespace
}  // namespace velmora::test

#include "PartAddHarness.h"
#include "PartEditHarness.h"

#include "forms/parts/PartAddValues.h"
#include "forms/parts/PartEditValues.h"
#include "support/LooseIdTable.h"

namespace velmora::test {
namespace {

const QString kGroup = QStringLiteral("Кварцы «HC-49» d'Arc 😀");

// Every row of the table in the order it was stored: ID, Nam, UGR, Val, Comment, Par1..
QList<QStringList> rowsAsStored(TestEnv& env, const QString& table) {
    return env.rows(fillText(QStringLiteral("SELECT * FROM %1 ORDER BY rowid"), {table}));
}

// The stored part "КТ315Б" (value variant: 4.7 кОм, 0.25) at `id`, and
// beside it another part, "КТ361Г" (1 кОм, 0.5), at `otherId`.
void storeTwo(TestEnv& env, const QString& table, int id, int otherId) {
    insertPart(env, table, id, QStringLiteral("КТ315Б"), kGroup, 12, QStringLiteral("первый"), {"4700", "0.25", "5"});
    insertPart(env, table, otherId, QStringLiteral("КТ361Г"), kGroup, 7, QStringLiteral("второй"), {"1000", "0.5", "6"});
}

// A form of category `c` on a file whose table declares its ID as `id`
// says, with the group kGroup; `Harness` is the adding or the editing form's.
template <class Harness>
struct OnLooseIds : Harness {
    OnLooseIds(Category c, const LooseId& id) : Harness(c) {
        rebuildWithLooseId(this->env, this->d.table, id);
        insertGroup(this->env, 2, kGroup, this->d.table, {"f;МГц", "-", "C;пФ"});
    }
    QList<QStringList> stored() { return rowsAsStored(this->env, this->d.table); }
};

// A new part gets the numeric maximum plus one, whatever the column
// declares: after "9" and "10" comes 11, never a second 10 (the text "9"
// sorts after the text "10").
TEST(PartLooseId, ANewPartGetsTheNextNumberAsItsId) {
    for (const Category c : {Category::Diodes, Category::Capacitors}) {
        for (const LooseId& id : kLooseIds) {
            OnLooseIds<PartAddHarness> h(c, id);
            SCOPED_TRACE(h.d.table.toStdString() + ", " + id.label);
            insertPart(h.env, h.d.table, 9, QStringLiteral("КТ361Г"), kGroup, 7, QStringLiteral("-"), {"1000", "0.5"});
            insertPart(h.env, h.d.table, 10, QStringLiteral("КТ3102"), kGroup, 7, QStringLiteral("-"), {"2000", "0.5"});
            h.open();
            h.choose(kGroup);
            h.typePart(QStringLiteral("КТ315Б"), QStringLiteral("5"), QStringLiteral("новый «ёж»"));
            h.store(partAddValues(c).successText);
            EXPECT_EQ(h.status(), partAddValues(c).successText);
            EXPECT_EQ(h.env.scalar(fillText(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID=10"), {h.d.table})),
                      QStringLiteral("1"));
            EXPECT_EQ(h.env.scalar(fillText(QStringLiteral("SELECT Comment FROM %1 WHERE ID=11"), {h.d.table})),
                      QStringLiteral("новый «ёж»"));
        }
    }
}

// Adding to a stored part whose ID another part shares adds to that part
// alone: the merge holds the ID and the key it was found by.
TEST(PartLooseId, AddingToAPartWhoseIdIsSharedAddsToItAlone) {
    for (const Category c : {Category::Others, Category::Resistors}) {
        for (const LooseId& id : kLooseIds) {
            if (id.keepsItUnique) continue;
            OnLooseIds<PartAddHarness> h(c, id);
            SCOPED_TRACE(h.d.table.toStdString() + ", " + id.label);
            storeTwo(h.env, h.d.table, 10, 10);
            const QList<QStringList> before = h.stored();
            h.open();
            h.choose(kGroup);
            h.typePart(QStringLiteral("КТ315Б"), QStringLiteral("5"), QStringLiteral("новый «ёж»"));
            h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
            h.store(partAddValues(c).successText);
            QList<QStringList> after = before;
            after[1][3] = QStringLiteral("17");
            EXPECT_EQ(h.stored(), after);
            EXPECT_EQ(h.status(), partAddValues(c).successText);
            EXPECT_FALSE(h.form->isStoring());
        }
    }
}

// Saving a part whose ID another part shares writes that part alone: the
// statement holds the ID and the part's key; with an ID of its own, the same.
TEST(PartLooseId, SavingAPartWhoseIdIsSharedWritesItAlone) {
    for (const Category c : {Category::Transistors, Category::Resistors}) {
        for (const LooseId& id : kLooseIds) {
            if (id.keepsItUnique) continue;
            OnLooseIds<PartEditHarness> h(c, id);
            SCOPED_TRACE(h.d.table.toStdString() + ", " + id.label);
            storeTwo(h.env, h.d.table, 10, 10);
            const QList<QStringList> before = h.stored();
            h.openAndLoad(shownPart(h.d.isValueVariant(), QStringLiteral("10"), kGroup, QStringLiteral("первый"),
                                    {"4700", "0.25", "5"}));
            ASSERT_TRUE(h.form->isPreset());
            h.commentBox()->setText(QStringLiteral("исправлен"));
            h.save();
            QList<QStringList> after = before;
            after[1][4] = QStringLiteral("исправлен");
            EXPECT_EQ(h.stored(), after);
            EXPECT_EQ(h.status(), partEditValues(c).success);
            EXPECT_EQ(h.updates.size(), 1);
            EXPECT_FALSE(h.form->isSaving());

            // With an ID of its own the same part is saved, the text "10" found by the number.
            h.env.exec(fillText(QStringLiteral("UPDATE %1 SET ID=11 WHERE Comment='второй'"), {h.d.table}));
            h.openAndLoad(shownPart(h.d.isValueVariant(), QStringLiteral("10"), kGroup, QStringLiteral("исправлен"),
                                    {"4700", "0.25", "5"}));
            h.commentBox()->setText(QStringLiteral("исправлен «снова»"));
            h.save();
            EXPECT_EQ(h.status(), partEditValues(c).success);
            EXPECT_EQ(h.env.scalar(fillText(QStringLiteral("SELECT Comment FROM %1 WHERE ID=10"), {h.d.table})),
                      QStringLiteral("исправлен «снова»"));
            EXPECT_EQ(h.env.scalar(fillText(QStringLiteral("SELECT Comment FROM %1 WHERE ID=11"), {h.d.table})),
                      QStringLiteral("второй"));
        }
    }
}

}  // namespace
}  // namespace velmora::test

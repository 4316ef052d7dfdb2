#include "PartEditHarness.h"
#include "support/FileLocker.h"
#include "support/LooseIdTable.h"

#include "forms/parts/PartEditValues.h"

namespace velmora::test {
namespace {

const QString kGroup = QStringLiteral("Выводные «МЛТ» d'Arc");
const QString kSaved = QStringLiteral("Исправлено 😀 «ёж» 'x' %1");
const QString kEmptyMarking = QStringLiteral("А кто маркировку вводить будет?\r\nЕё длина-не менее 1 символа ");

// Three parts of one group at the IDs 3, 4 and 10: 1 кОм, 4.7 кОм and 10 кОм
// resistors (100 pF, 470 pF, 10 nF capacitors), or three markings. The form
// is always opened on the one at ID 4.
struct ThreeParts : PartEditHarness {
    explicit ThreeParts(Category c) : PartEditHarness(c) {
        if (d.isValueVariant()) {
            addGroup(2, kGroup, {"R;Ом", "P;Вт", "Класс;%"});
            addPart(3, "-", kGroup, 7, "первый", {"1000", "0.25", "5"});
            addPart(4, "-", kGroup, 40, "второй", {"4700", "0.25", "10"});
            addPart(10, "-", kGroup, 9, "третий", {"100000", "0.25", "20"});
        } else {
            addGroup(2, kGroup, {"U;В", "I;мА"});
            addPart(3, QStringLiteral("КТ361А"), kGroup, 7, "первый", {"1", "2"});
            addPart(4, QStringLiteral("КТ315Б"), kGroup, 40, "второй", {"3", "4"});
            addPart(10, QStringLiteral("КТ3102"), kGroup, 9, "третий", {"5", "6"});
        }
    }
    // The row at `id` as the page hands it over.
    PartEditSelection shown(int id) const {
        PartEditSelection p;
        p.group = kGroup;
        p.id = QString::number(id);
        const int at = id == 3 ? 0 : id == 4 ? 1 : 2;
        if (d.isValueVariant()) {
            p.comment = QStringList{"первый", "второй", "третий"}[at];
            p.nominal = std::vector<double>{100, 470, 10000}[std::size_t(at)];
            p.rating = QStringLiteral("0.25");
            p.values[2] = QStringList{"5", "10", "20"}[at];
        } else {
            p.marking = QStringList{"КТ361А", "КТ315Б", "КТ3102"}[at];
            p.comment = QStringList{"первый", "второй", "третий"}[at];
            p.values[0] = QString::number(2 * at + 1);
            p.values[1] = QString::number(2 * at + 2);
        }
        return p;
    }
    int firstBox() const { return d.isValueVariant() ? 3 : 1; }
    const PartEditValues& v() const { return partEditValues(d.category); }
};

const Category kAll[] = {Category::Resistors, Category::Capacitors, Category::Diodes,
                         Category::Transistors, Category::Chips, Category::Others};

// What another instance does to the file while the form is open on ID 4.
struct Meanwhile {
    const char* what;
    QString sql;      // %1 the table
    bool valueOnly;
    bool stillShown;  // the part at ID 4 still shows what the user saw
};

const std::vector<Meanwhile> kMeanwhile = {
    {"nothing", "", false, true},
    {"stock taken", "UPDATE %1 SET Val=Val-10 WHERE ID=4", false, true},
    {"nominal and rating changed within what is shown", "UPDATE %1 SET Par1=4700.004,Par2=0.2500004 WHERE ID=4",
     true, true},
    {"renumbered at its exit: 4 -> 3, 10 -> 4",
     "DELETE FROM %1 WHERE ID=3; UPDATE %1 SET ID=3 WHERE ID=4; UPDATE %1 SET ID=4 WHERE ID=10", false, false},
    {"deleted, and another part of the group added at MAX(ID)+1",
     "DELETE FROM %1 WHERE ID=10; DELETE FROM %1 WHERE ID=4; INSERT INTO %1 SELECT MAX(ID)+1,'КТ817Г',UGR,5,'новый',"
     "100000,0.25,3,4,0,0,0,0,0,0 FROM %1 WHERE ID=3",
     false, false},
    {"deleted", "DELETE FROM %1 WHERE ID=4", false, false},
    {"rating changed", "UPDATE %1 SET Par2=0.5 WHERE ID=4", true, false},
    {"nominal changed", "UPDATE %1 SET Par1=4710 WHERE ID=4", true, false},
    {"moved to another group", "UPDATE %1 SET UGR='Другая' WHERE ID=4", false, false},
};

// The rows of `rows` but the one with the given ID.
QList<QStringList> without(QList<QStringList> rows, const QString& id) {
    rows.removeIf([&id](const QStringList& row) { return row.value(0) == id; });
    return rows;
}
QStringList rowOf(const QList<QStringList>& rows, const QString& id) {
    for (const QStringList& row : rows)
        if (row.value(0) == id) return row;
    return {};
}

void runOther(TestEnv& env, const QString& sqls, const QString& table) {
    for (const QString& sql : fillText(sqls, {table}).split(QStringLiteral("; "), Qt::SkipEmptyParts)) env.exec(sql);
}

// The save reaches the part only while the row at its ID is still the one the
// user was shown; otherwise nothing is written, the not-found text shows and
// the form stays open, whether the comment alone or the nominal too changed.
TEST(PartEditShownPart, ASaveChangesOnlyThePartTheUserWasShown) {
    for (const Category c : kAll) {
        for (const Meanwhile& m : kMeanwhile) {
            for (const bool typedNominal : {false, true}) {
                ThreeParts h(c);
                if ((m.valueOnly || typedNominal) && !h.d.isValueVariant()) continue;
                SCOPED_TRACE(h.d.table.toStdString() + ": " + m.what + (typedNominal ? ", nominal typed" : ""));
                h.openAndLoad(h.shown(4));
                ASSERT_TRUE(h.form->isPreset());
                runOther(h.env, m.sql, h.d.table);
                const QList<QStringList> before = h.allParts();
                h.commentBox()->setText(kSaved);
                if (typedNominal) h.nominalBox()->setText(QStringLiteral("5.6"));
                h.save();
                if (m.stillShown) {
                    EXPECT_EQ(h.status(), h.v().success);
                    EXPECT_EQ(h.partRow(4).value(4), kSaved);
                    EXPECT_EQ(h.updates.size(), 1);
                    EXPECT_TRUE(without(h.allParts(), "4") == without(before, "4")) << "another row changed";
                    continue;
                }
                EXPECT_EQ(h.status(), h.v().notFound);
                EXPECT_EQ(h.allParts(), before);
                EXPECT_TRUE(h.updates.isEmpty());
                EXPECT_TRUE(h.form->isVisible());
                EXPECT_FALSE(h.form->isSaving());
                // No box: in particular not "already exists" for the part itself.
                EXPECT_TRUE(h.env.boxes.shown().empty());
            }
        }
    }
}

// Reopened on another part before the first opening's preset came: that
// preset is dropped, the form is ready only with the second part's values,
// and what the user typed then is what the save stores.
TEST(PartEditShownPart, AReopeningNeverPresetsOverWhatTheUserTyped) {
    for (const Category c : kAll) {
        ThreeParts h(c);
        SCOPED_TRACE(h.d.table.toStdString());
        const QList<QStringList> before = h.allParts();
        h.form->open(h.shown(4));
        h.env.clock.advance(900);
        h.form->setShown(0);
        h.form->open(h.shown(10));
        int waited = 0;
        while (!h.form->isPreset() && waited < 3000) {
            h.env.clock.advance(1);
            ++waited;
        }
        ASSERT_TRUE(h.form->isPreset());
        EXPECT_EQ(h.valueBox(h.firstBox())->text(), h.shown(10).values[std::size_t(h.firstBox() - 1)]);
        h.valueBox(h.firstBox())->setText(QStringLiteral("42"));
        h.commentBox()->setText(kSaved);
        h.env.clock.advance(2000);
        EXPECT_EQ(h.valueBox(h.firstBox())->text(), QStringLiteral("42"));
        h.save();
        EXPECT_EQ(h.status(), h.v().success);
        const QStringList saved = h.partRow(10);
        EXPECT_EQ(saved.value(4), kSaved);
        EXPECT_EQ(saved.value(4 + h.firstBox()).toDouble(), 42.0);
        EXPECT_EQ(h.partRow(4), rowOf(before, "4"));
        EXPECT_EQ(h.partRow(3), rowOf(before, "3"));
    }
}

// A save under way when the form is opened again ends with its own part and
// leaves the new opening alone: it is neither hidden nor filled by it.
TEST(PartEditShownPart, ASaveUnderWayLeavesTheNextOpeningAlone) {
    for (const Category c : {Category::Resistors, Category::Chips}) {
        for (const int reopenAfter : {PartEditForm::kStatementDelayMs, 2 * PartEditForm::kStatementDelayMs + 50}) {
            ThreeParts h(c);
            SCOPED_TRACE(h.d.table.toStdString() + " reopened after " + std::to_string(reopenAfter) + " ms");
            const QList<QStringList> before = h.allParts();
            h.openAndLoad(h.shown(4));
            h.commentBox()->setText(kSaved);
            h.press();
            h.env.clock.advance(reopenAfter);
            h.form->open(h.shown(10));
            h.env.clock.advance(3000);
            EXPECT_EQ(h.partRow(4).value(4), kSaved);
            EXPECT_EQ(h.updates.size(), 1);
            EXPECT_TRUE(h.form->isVisible());
            EXPECT_TRUE(h.form->isPreset());
            EXPECT_EQ(h.commentBox()->text(), QStringLiteral("третий"));
            // The new opening saves its own part.
            h.commentBox()->setText(QStringLiteral("новое"));
            h.save();
            EXPECT_EQ(h.partRow(10).value(4), QStringLiteral("новое"));
            EXPECT_EQ(h.partRow(3), rowOf(before, "3"));
            EXPECT_FALSE(h.form->isVisible());
        }
    }
}

// "-" is the mark of the rows lists hide: refused as a marking, like an empty one.
TEST(PartEditShownPart, TheHiddenRowMarkIsRefusedAsAMarking) {
    for (const Category c : {Category::Diodes, Category::Transistors, Category::Chips, Category::Others}) {
        ThreeParts h(c);
        SCOPED_TRACE(h.d.table.toStdString());
        const QList<QStringList> before = h.allParts();
        h.openAndLoad(h.shown(4));
        h.markingBox()->setText(QStringLiteral("-"));
        h.boxes.onShow = [&h](const BoxRequest&) { EXPECT_EQ(fieldColour(h.markingBox()), kInvalidFieldColour); };
        h.expectBox(kEmptyMarking);
        h.save();
        ASSERT_EQ(h.env.boxes.shown().size(), 1u);
        EXPECT_EQ(h.lastBox().caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(fieldColour(h.markingBox()), kInvalidFieldColour);
        EXPECT_EQ(h.allParts(), before);
        // "-" within a marking is a marking like any other.
        h.boxes.onShow = nullptr;
        h.markingBox()->setText(QStringLiteral("-КТ-"));
        h.save();
        EXPECT_EQ(h.partRow(4).value(1), QStringLiteral("-КТ-"));
    }
}

// A marking that differs from another part's only in letter case is that
// part's marking; the part's own marking may change its case. Wildcards of
// LIKE in a marking are letters.
TEST(PartEditShownPart, TheDuplicateMarkingTestIgnoresLetterCase) {
    struct Case {
        const char* typed;
        bool duplicate;
    };
    const Case cases[] = {{"кт3102", true},  {"Кт361а", true},   {"КТ315б", false}, {"кт315Б", false},
                          {"КТ3_02", false}, {"КТ%", false},     {"кт3102 ", false}, {"КТ3102Ё", false}};
    for (const Category c : {Category::Diodes, Category::Transistors, Category::Chips, Category::Others}) {
        for (const Case& k : cases) {
          // Without the LIKE module the letter case is ignored all the same.
          for (const bool module : {true, false}) {
            ThreeParts h(c);
            SCOPED_TRACE(h.d.table.toStdString() + ": " + k.typed + (module ? "" : ", without the LIKE module"));
            if (!module) h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), 2000);
            const QList<QStringList> before = h.allParts();
            h.openAndLoad(h.shown(4));
            h.markingBox()->setText(QString::fromUtf8(k.typed));
            if (k.duplicate) h.expectBox(QStringLiteral("уже существует"));
            h.save();
            if (k.duplicate) {
                EXPECT_EQ(h.allParts(), before);
                EXPECT_TRUE(h.updates.isEmpty());
            } else {
                EXPECT_EQ(h.status(), h.v().success);
                EXPECT_EQ(h.partRow(4).value(1), QString::fromUtf8(k.typed));
            }
          }
        }
    }
    // Latin and Ё fold too.
    ThreeParts h(Category::Others);
    h.addPart(11, QStringLiteral("BC547B Ёлка"), kGroup, 1, "-", {"1"});
    h.openAndLoad(h.shown(4));
    h.markingBox()->setText(QStringLiteral("bc547b ёЛКА"));
    h.expectBox(QStringLiteral("уже существует"));
    h.save();
    EXPECT_EQ(h.partRow(4).value(1), QStringLiteral("КТ315Б"));
}

// A file of another tool may hold parts without an ID (listed as "<NULL>"):
// the duplicate test leaves out the part being saved, and only it; another
// part without an ID, or one at an ID, is a duplicate like any other.
TEST(PartEditShownPart, ThePartBeingSavedIsNoDuplicateOfItselfAlsoWithoutAnId) {
    struct Case {
        const char* typed;
        bool duplicate;
    };
    const Case cases[] = {{"кт361а", true}, {"Кт3102", true}, {"КТ315б", false}, {"КТ315Б «ёж»", false}};
    for (const Case& k : cases) {
        PartEditHarness h(Category::Others);
        SCOPED_TRACE(k.typed);
        rebuildWithLooseId(h.env, h.d.table, kLooseIds[2]);
        h.addGroup(2, kGroup, {"U;В", "I;мА"});
        const char* const parts[][3] = {{"NULL", "КТ315Б", "второй"}, {"NULL", "КТ361А", "первый"},
                                        {"3", "КТ3102", "третий"}};
        for (const auto& part : parts)
            h.env.exec(fillText(QStringLiteral("INSERT INTO %1 (ID,Nam,UGR,Val,Comment,Par1,Par2) "
                                               "VALUES (%2,%3,%4,5,%5,3,4)"),
                                {h.d.table, QString::fromUtf8(part[0]), sqlText(QString::fromUtf8(part[1])),
                                 sqlText(kGroup), sqlText(QString::fromUtf8(part[2]))}));
        const QList<QStringList> before = h.allParts();
        h.openAndLoad(shownPart(false, QStringLiteral("<NULL>"), kGroup, QStringLiteral("второй"), {"3", "4"}));
        ASSERT_TRUE(h.form->isPreset());
        h.markingBox()->setText(QString::fromUtf8(k.typed));
        if (k.duplicate) h.expectBox(QStringLiteral("уже существует"));
        h.save();
        QList<QStringList> after = before;
        if (!k.duplicate) {
            EXPECT_EQ(h.status(), partEditValues(Category::Others).success);
            for (QStringList& row : after)
                if (row.value(4) == QStringLiteral("второй")) row[1] = QString::fromUtf8(k.typed);
        }
        EXPECT_EQ(h.allParts(), after);
        EXPECT_EQ(h.env.boxes.pendingExpectations(), 0u);
    }
}

}  // namespace
}  // namespace velmora::test

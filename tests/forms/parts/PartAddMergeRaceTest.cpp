/*
 * Checks how the part adding form stores a part when something changes between the press and the
 * write, and which typed values and markings it takes as zero, as empty or as an existing part.
 * OnePart prepares a form with a chosen group and one stored part at ID 5. A test then fills the
 * fields, says which boxes it expects and how they are answered, presses the button and runs the
 * manual clock to the end. The onShow hook acts while a box is up, which is how a test plays
 * another instance writing to the same database. Stock, row count, status line and field colours
 * are compared afterwards.
 */
#include "PartAddHarness.h"
#include "support/FileLocker.h"

#include "forms/parts/PartAddValues.h"

#include <ostream>

// Stands in the global namespace beside QString, because gtest finds PrintTo by argument-dependent
// look-up. Inside velmora::test it would not be found, and a failed comparison would print the
// single characters instead of the text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace velmora::test {
namespace {

// The apostrophe would end an SQL literal early, so each look-up by this group also depends on
// correct quoting.
const QString kGroup = QStringLiteral("Кварцы «HC-49» d'Arc");
// Caption of the merge question and also of the box that refuses a total over the limit, so the
// caption alone does not tell the two apart.
const QString kMatchFound = QStringLiteral("Совпадение найдено");
const QString kNotFound = QStringLiteral("не найдено");

const Category kAll[] = {Category::Resistors, Category::Capacitors, Category::Diodes,
                         Category::Transistors, Category::Chips, Category::Others};
// The forms with a marking box. Resistors and capacitors are left out because they identify a part
// by nominal and rating.
const Category kNamed[] = {Category::Diodes, Category::Transistors, Category::Chips, Category::Others};

// A form of one category with a group chosen whose first and third free
// parameters are in use, and the part "КТ315Б" (or 4.7 кОм, 0.25 Вт; 470 pF,
// 0.25 V) stored at ID 5 with the given stock.
struct OnePart : PartAddHarness {
    // `stock` goes into the INSERT unquoted, so "NULL" stores a real NULL and not a text.
    explicit OnePart(Category c, const QString& stock = QStringLiteral("40")) : PartAddHarness(c) {
        if (valueVariant()) {
            // On a value form Par1 and Par2 hold the nominal and the rating, so the free
            // parameters begin at Par3. Here Par3 and Par5 are in use and Par4 is not, the same
            // used, unused, used pattern that the named forms get at Par1 to Par3.
            addGroup(2, kGroup, {"R;Ом", "P;Вт", "C;пФ", "-", "L;мм"});
            addPart(5, "-", kGroup, stock, QStringLiteral("хранится"), {"4700", "0.25", "1", "0", "2"});
        } else {
            addGroup(2, kGroup, {"f;МГц", "-", "C;пФ"});
            addPart(5, QStringLiteral("КТ315Б"), kGroup, stock, QStringLiteral("хранится"), {"1", "0", "2"});
        }
        // The group row has to be stored before this, since opening fills the group list that
        // choose() searches. A test that adds a group later must open the form again.
        open();
        choose(kGroup);
    }
    // The fields for the stored part (or, with another marking, a new one).
    void typeThePart(const QString& quantity, const QString& marking = QStringLiteral("КТ315Б")) {
        // On a value form type() skips the marking, so `marking` changes nothing there. A test
        // that wants a new part on such a form must also change the nominal.
        type(marking, quantity, QStringLiteral("комментарий"));
        // 4.7 in the middle unit is 4700, which together with 0.25 equals Par1 and Par2 of the
        // part at ID 5.
        if (valueVariant())
            typeNominal(QStringLiteral("4.7"), 1, QStringLiteral("0.25"));
        else
            parameterBox(1)->setText(QStringLiteral("1"));  // the one that may not be 0
    }
    // A row that is not there reads as an empty text, which the deleted and renumbered cases
    // compare with.
    QString stockOf(int id) {
        return env.scalar(fillText(QStringLiteral("SELECT Val FROM %1 WHERE ID=%2"), {d.table, QString::number(id)}));
    }
    QString success() const { return partAddValues(d.category).successText; }
};

// What another instance does while the merge question is open.
struct Meanwhile {
    // One case: the stock before, the change made by the other instance, and what the merge of 5
    // more must then do.
    const char* what;
    const char* stock;  // the stock stored before
    // May be empty, and then nothing runs. Several statements would be parted by "; ".
    QString sql;        // %1 the table
    // Decides which box must follow the question: the success, the "not found" report or the limit
    // warning.
    enum Outcome { Merged, NotFound, Limit } outcome;
    const char* stockAfter;  // at ID 5
    // Set where the case turns on the marking, which a value form does not compare.
    bool namedOnly;
};

// Each case adds 5. From 9999995 the total is 10000000, the limit itself, and passes; from 9999996
// it would be 10000001 and is refused. A stock of 9999999 would not fit when the question comes
// up, but after the change to 9999000 it does, so the limit must be judged at the merge. The
// replaced part changes both Nam and Par1, so that it stops matching on named and on value forms
// alike.
const std::vector<Meanwhile> kMeanwhile = {
    {"nothing", "40", "", Meanwhile::Merged, "45", false},
    {"10 taken", "40", "UPDATE %1 SET Val=Val-10 WHERE ID=5", Meanwhile::Merged, "35", false},
    {"stock written where there was none", "NULL", "UPDATE %1 SET Val=100 WHERE ID=5", Meanwhile::Merged, "105",
     false},
    {"stock cleared to NULL", "40", "UPDATE %1 SET Val=NULL WHERE ID=5", Meanwhile::Merged, "5", false},
    {"put up to the limit but one", "40", "UPDATE %1 SET Val=9999995 WHERE ID=5", Meanwhile::Merged, "10000000",
     false},
    {"put beyond what the limit allows", "40", "UPDATE %1 SET Val=9999996 WHERE ID=5", Meanwhile::Limit, "9999996",
     false},
    {"taken from the limit, so it fits again", "9999999", "UPDATE %1 SET Val=9999000 WHERE ID=5", Meanwhile::Merged,
     "9999005", false},
    {"deleted", "40", "DELETE FROM %1 WHERE ID=5", Meanwhile::NotFound, "", false},
    {"renumbered", "40", "UPDATE %1 SET ID=3 WHERE ID=5", Meanwhile::NotFound, "", false},
    {"replaced at its ID by another part",
     "40", "UPDATE %1 SET Nam='КТ817Г',Par1=100000,Val=7 WHERE ID=5", Meanwhile::NotFound, "7", false},
    {"moved to another group", "40", "UPDATE %1 SET UGR='Другая' WHERE ID=5", Meanwhile::NotFound, "40", false},
    {"marking rewritten in lower case", "40", "UPDATE %1 SET Nam='кт315б' WHERE ID=5", Meanwhile::Merged, "45", true},
};

// The merge adds to the stock stored when it runs, within the limit, and only
// to the part found: a change made while the question was open is kept.
TEST(PartAddMergeRace, TheMergeAddsToWhatIsStoredThen) {
    for (const Category c : kAll) {
        for (const Meanwhile& m : kMeanwhile) {
            OnePart h(c, QString::fromUtf8(m.stock));
            if (m.namedOnly && h.valueVariant()) continue;
            SCOPED_TRACE(h.d.table.toStdString() + ": " + m.what);
            h.typeThePart(QStringLiteral("5"));
            bool done = false;
            // Runs while the question is still up, so the change lands after the look-up that
            // found the part and before the merge that writes to it.
            h.watched.onShow = [&](const BoxRequest& box) {
                // The limit box has the same caption and would run the change a second time
                // without `done`. The flag also proves at the end that the question came up at
                // all.
                if (box.caption != kMatchFound || done) return;
                done = true;
                // For an empty `sql` the split gives no parts, so the "nothing" case executes no
                // statement.
                for (const QString& sql : fillText(m.sql, {h.d.table}).split(QStringLiteral("; "), Qt::SkipEmptyParts))
                    h.env.exec(sql);
            };
            h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
            switch (m.outcome) {
            case Meanwhile::Merged: h.env.boxes.expect(BoxAnswer::Ok, h.success()); break;
            case Meanwhile::NotFound: h.env.boxes.expect(BoxAnswer::Ok, kNotFound); break;
            // The answer given here does not decide anything:
            // AStockStoredBeyondEveryLimitIsRefusedNotMerged answers the same warning with Ok, and
            // nothing is written there either.
            case Meanwhile::Limit: h.env.boxes.expect(BoxAnswer::Cancel, QStringLiteral("вагонными")); break;
            }
            const int count = h.partCount();
            h.press();
            h.env.clock.runAll();
            EXPECT_TRUE(done);
            EXPECT_EQ(h.stockOf(5), QString::fromUtf8(m.stockAfter));
            // Only the DELETE may lower the count. A part that is no longer found must not be
            // inserted as a new one instead.
            EXPECT_EQ(h.partCount(), count - (m.sql.startsWith(QStringLiteral("DELETE")) ? 1 : 0));
            EXPECT_FALSE(h.form->isStoring());
            if (m.outcome == Meanwhile::NotFound) {
                EXPECT_EQ(h.status(), h.form->notFoundText());
                // In the renumbered case the same part now stands at ID 3 and must keep its 40:
                // the merge does not follow it to another ID. In the other cases there is no row
                // 3, hence the empty text.
                EXPECT_EQ(h.stockOf(3), m.sql.contains(QStringLiteral("ID=3")) ? QStringLiteral("40") : QString());
            }
            if (m.outcome == Meanwhile::Limit) {
                EXPECT_EQ(h.lastBox()->caption, kMatchFound);
                EXPECT_EQ(fieldColour(h.quantityBox()), kInvalidFieldColour);
            }
        }
    }
}

// Opened again right after a press: the press stores what passed its checks,
// not the greyed rows of the new opening.
TEST(PartAddMergeRace, AReopeningAfterAPressKeepsThePressValues) {
    for (const Category c : kAll) {
        OnePart h(c);
        SCOPED_TRACE(h.d.table.toStdString());
        // Another marking, or on a value form another nominal, keeps the look-up from finding ID
        // 5. The press then goes on to the insert without a merge question.
        h.typeThePart(QStringLiteral("3"), QStringLiteral("КТ3102"));
        if (h.valueVariant()) h.nominalBox()->setText(QStringLiteral("1.5"));
        const int first = h.firstParameter();
        // The boxes at `first` and first + 2 are in use and the one between them is not: Par1 and
        // Par3 on a named form, Par3 and Par5 on a value form.
        h.parameterBox(first)->setText(QStringLiteral("12.5"));
        h.parameterBox(first + 2)->setText(QStringLiteral("-7.0004"));
        h.env.boxes.expect(BoxAnswer::Ok, h.success());
        h.press();
        // Half a step leaves the conversation begun but not finished, so the reopening greys the
        // rows while the values of the press still wait to be stored.
        h.env.clock.advance(PartAddForm::kStepMs / 2);
        h.form->open(1);
        h.env.clock.runAll();
        ASSERT_EQ(h.storedCount(), 1);
        const QStringList row = h.parts(QStringLiteral("ID=6")).value(0);
        EXPECT_EQ(row.value(3), QStringLiteral("3"));
        EXPECT_EQ(row.value(4), QStringLiteral("комментарий"));
        // The columns before the parameters are ID, Nam, UGR, Val and Comment, so Par k is at
        // index 4 + k. With first = 3, the 12.5 is read from index 7, which is Par3.
        EXPECT_EQ(row.value(4 + first).toDouble(), 12.5);
        EXPECT_EQ(row.value(5 + first).toDouble(), 0.0);  // unused
        EXPECT_EQ(row.value(6 + first).toDouble(), -7.0);
        EXPECT_EQ(h.parameterBox(first + 2)->text(), QStringLiteral("-7"));
    }
}

// A group picked just before the form is opened again does not fill the new
// opening's rows or report anything into it.
TEST(PartAddMergeRace, AReopeningDropsTheGroupPickedBefore) {
    for (const Category c : {Category::Capacitors, Category::Transistors}) {
        PartAddHarness h(c);
        SCOPED_TRACE(h.d.table.toStdString());
        // On the capacitor form the first two definitions fall on the nominal and the rating, but
        // Par3 would still be enabled. Both forms therefore have a row that shows if the old group
        // gets through.
        h.addGroup(2, kGroup, {"f;МГц", "-", "C;пФ"});
        h.open();
        const QString status = h.status();
        // Done by hand and not with choose(), which would advance the clock and let the
        // definitions arrive before the reopening.
        const int i = h.groupList()->findText(kGroup);
        h.groupList()->setCurrentIndex(i);
        emit h.groupList()->activated(i);
        h.form->open(1);
        h.env.clock.runAll();
        EXPECT_FALSE(h.form->groupChosen());
        EXPECT_EQ(h.status(), status);
        for (int k = h.firstParameter(); k <= 10; ++k) EXPECT_FALSE(h.parameterBox(k)->isEnabled()) << k;
    }
}

// A value that only rounds to 0 is refused where 0 is, as a typed 0 is.
TEST(PartAddMergeRace, AValueRoundingToZeroIsRefusedWhereZeroIs) {
    struct Case {
        Category category;
        const char* field;  // "Par<k>", "nominal" or "rating"
        const char* typed;
        bool refused;
        // Compared for the "Par" fields only; for a nominal or a rating the test checks just that
        // a row was added.
        double stored;  // the parameter stored when it passes
    };
    // 0.0006 rounds to 0.001 and passes, while 0.0004 becomes 0. A resistor's nominal of 0.004
    // already counts as 0, so it is rounded more coarsely than a parameter. Par3 and a capacitor's
    // rating may be 0, so small values pass there.
    const Case cases[] = {
        {Category::Diodes, "Par1", "0.0004", true, 0},     {Category::Transistors, "Par1", "-0.0004", true, 0},
        {Category::Chips, "Par1", "0", true, 0},           {Category::Others, "Par1", "0.0006", false, 0.001},
        {Category::Others, "Par3", "0.0004", false, 0},    {Category::Chips, "Par3", "-0.0004", false, 0},
        {Category::Resistors, "nominal", "0.004", true, 0}, {Category::Capacitors, "nominal", "0.0004", true, 0},
        {Category::Resistors, "rating", "0.0004", true, 0}, {Category::Capacitors, "rating", "0.0009", false, 0},
        {Category::Resistors, "Par3", "0.0004", false, 0},
    };
    for (const Case& k : cases) {
        OnePart h(k.category);
        SCOPED_TRACE(h.d.table.toStdString() + ": " + k.field + " " + k.typed);
        h.typeThePart(QStringLiteral("1"), QStringLiteral("КТ3102"));
        if (h.valueVariant()) h.nominalBox()->setText(QStringLiteral("1.5"));
        const QString field = QString::fromLatin1(k.field);
        NumberBox* box = field == QLatin1String("nominal") ? h.nominalBox()
                         : field == QLatin1String("rating") ? h.ratingBox()
                                                            : h.parameterBox(field.mid(3).toInt());
        // The smallest unit keeps the typed number as it is. In the middle unit 0.004 would become
        // 4 and would not round to 0.
        if (field == QLatin1String("nominal")) h.unitList()->setCurrentIndex(0);
        box->setText(QString::fromLatin1(k.typed));
        const int count = h.partCount();
        if (k.refused) {
            h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Недопустимые данные"));
            h.press();
            h.env.clock.runAll();
            EXPECT_EQ(h.partCount(), count);
            EXPECT_EQ(fieldColour(box), kInvalidFieldColour);
            EXPECT_EQ(h.lastBox()->caption, QStringLiteral("Ошибка"));
            continue;
        }
        h.store(h.success());
        ASSERT_EQ(h.partCount(), count + 1);
        if (field.startsWith(QLatin1String("Par")))
            EXPECT_EQ(h.parts(QStringLiteral("ID=6")).value(0).value(4 + field.mid(3).toInt()).toDouble(), k.stored);
    }
}

// "-" marks the rows lists hide: refused as a marking, like an empty one.
TEST(PartAddMergeRace, TheHiddenRowMarkIsRefusedAsAMarking) {
    for (const Category c : kNamed) {
        OnePart h(c);
        SCOPED_TRACE(h.d.table.toStdString());
        // A stored row that the typed "-" would match. If the marking got past its check, the
        // merge would raise this stock from 1 to 2.
        h.addPart(6, QStringLiteral("-"), kGroup, QStringLiteral("1"), QStringLiteral("-"), {"1"});
        h.typeThePart(QStringLiteral("1"), QStringLiteral("-"));
        h.watched.onShow = [&h](const BoxRequest&) {
            EXPECT_EQ(fieldColour(h.markingBox()), kInvalidFieldColour);
        };
        h.env.boxes.expect(BoxAnswer::Ok, PartAddForm::kEmptyMarkingText);
        h.press();
        h.env.clock.runAll();
        ASSERT_EQ(h.env.boxes.shown().size(), 1u);
        EXPECT_EQ(h.lastBox()->caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(fieldColour(h.markingBox()), kInvalidFieldColour);
        EXPECT_EQ(h.stockOf(6), QStringLiteral("1"));
        // The row the table starts with, the part at ID 5 and the "-" row just added.
        EXPECT_EQ(h.partCount(), 3);
        EXPECT_FALSE(h.form->isStoring());
    }
}

// The look-up of an identical part ignores letter case, Cyrillic as Latin;
// the LIKE wildcards in a marking are letters; the group stays exact.
TEST(PartAddMergeRace, TheLookUpIgnoresLetterCaseOnly) {
    struct Case {
        const char* stored;
        const char* typed;
        bool merges;
    };
    // "КТ3_5Б" and "КТ%" would match "КТ315Б" if "_" and "%" worked as wildcards. A trailing space
    // or a doubled backslash makes another marking, so neither is trimmed or taken as an escape.
    const Case cases[] = {
        {"КТ315Б", "кт315б", true},          {"BC547B", "bc547b", true},     {"Ёлка-Ж", "ёЛКА-ж", true},
        {"O'Neil Щ", "o'neil щ", true},      {"A\\b_%", "a\\B_%", true},     {"КТ315Б", "КТ3_5Б", false},
        {"КТ315Б", "КТ%", false},            {"КТ315Б", "кт315б ", false},   {"A\\b", "A\\\\b", false},
        {"КТ315Б", "КТ315", false},
    };
    for (const Category c : kNamed) {
        for (const Case& k : cases) {
          // Without the LIKE module the letter case is ignored all the same.
          for (const bool module : {true, false}) {
            OnePart h(c);
            SCOPED_TRACE(h.d.table.toStdString() + ": " + k.typed + (module ? "" : ", without the LIKE module"));
            // Changed after the group was read and before the press. The form makes its storing
            // connection only when it needs one, so the look-up runs on this connection string.
            if (!module) h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), 2000);
            h.env.exec(fillSql(QStringLiteral("UPDATE %1 SET Nam='%2' WHERE ID=5"),
                               {h.d.table, QString::fromUtf8(k.stored)}));
            h.typeThePart(QStringLiteral("5"), QString::fromUtf8(k.typed));
            if (k.merges) h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
            h.store(h.success());
            if (k.merges) {
                EXPECT_EQ(h.partCount(), 2);
                EXPECT_EQ(h.stockOf(5), QStringLiteral("45"));
                // A merge changes the stock alone, so the marking keeps its stored spelling and
                // not the typed one.
                EXPECT_EQ(h.parts(QStringLiteral("ID=5")).value(0).value(1), QString::fromUtf8(k.stored));
            } else {
                EXPECT_EQ(h.partCount(), 3);
                EXPECT_EQ(h.stockOf(5), QStringLiteral("40"));
                EXPECT_EQ(h.parts(QStringLiteral("ID=6")).value(0).value(1), QString::fromUtf8(k.typed));
            }
          }
        }
    }
    // A group whose name differs only in letter case is another group.
    OnePart h(Category::Chips);
    h.addGroup(3, kGroup.toLower(), {"f;МГц"});
    // The list was filled before this group existed, so the form must be opened again for choose()
    // to find it.
    h.open();
    h.choose(kGroup.toLower());
    h.typeThePart(QStringLiteral("5"));
    h.store(h.success());
    // The same marking under the other group is a new part, which makes three rows, and ID 5 keeps
    // its 40.
    EXPECT_EQ(h.partCount(), 3);
    EXPECT_EQ(h.stockOf(5), QStringLiteral("40"));
}

}  // namespace
}  // namespace velmora::test

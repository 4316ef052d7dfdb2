#include "TestInput.h"
#include "database/StatementMask.h"
#include "forms/groups/OtherToolFiles.h"
#include "forms/groups/WriteLockCases.h"
#include "model/Category.h"
#include "stock/GroupRemoval.h"
#include "support/FileLocker.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using test::TestEnv;

const QString kStatusAtStart = QStringLiteral("Строка состояния");
const QString kArchive = QStringLiteral("Архивные");

// The Others texts; the other categories put their nouns in place of "элементы"/"элементов".
struct Texts {
    QString found, confirm, noMembers, success, notFound;
    QString error(int code) const { return errorMask.arg(code); }
    QString errorMask;
};

Texts textsFor(const QString& plural, const QString& genitivePlural) {
    const auto noun = [&](QString s) {
        return s.replace(QStringLiteral("элементов"), genitivePlural).replace(QStringLiteral("элементы"), plural);
    };
    return Texts{
        noun(QStringLiteral("Найдены связанные с группой элементы (удаление группы,элементы)")),
        noun(QStringLiteral("Внимание! Обнаружены элементы,принадлежащие к удаляемой\r\nгруппе. Удаление группы "
                            "означает,что элементы будут\r\nперемещены в группу \"Архивные\".")),
        noun(QStringLiteral("Связанных элементов не обнаружено (удаление)")),
        noun(QStringLiteral("Группа (элементы) удалена успешно")),
        noun(QStringLiteral("Группа не найдена (элементы,удаление)")),
        noun(QStringLiteral("Ошибка %1 (элементы,группа,правка)")),
    };
}

class RemovalFixture {
public:
    explicit RemovalFixture(Category c = Category::Others)
        : category(descriptor(c)), removal(env.ctx, category), removed(&removal, &GroupRemoval::groupRemoved) {
        env.useDatabase();
    }

    void addGroup(const QString& name, const QString& table) {
        env.exec(fillSql(QStringLiteral("INSERT INTO GS (Nam,UGR,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10) "
                                        "VALUES ('%1','%2','-','-','-','-','-','-','-','-','-','-')"),
                         {name, table}));
    }
    void addGroup(const QString& name) { addGroup(name, category.table); }
    void addParts(const QString& group, int count, const QString& table) {
        for (int i = 0; i < count; ++i)
            env.exec(fillSql(QStringLiteral("INSERT INTO %1 (Nam,UGR,Val,Comment) VALUES ('%2','%3',5,'-')"),
                             {table, QStringLiteral("P%1").arg(i), group}));
    }
    void addParts(const QString& group, int count) { addParts(group, count, category.table); }

    // The ID of the group as the groups list shows it; a group not stored is
    // listed at an ID no row holds.
    QString idOf(const QString& name) {
        const QString id = env.scalar(
            fillSql(QStringLiteral("SELECT ID FROM GS WHERE Nam='%1' AND UGR='%2'"), {name, category.table}));
        return id.isEmpty() ? QStringLiteral("999") : id;
    }
    // "Удалить группу" on the listed row of `name`.
    void remove(const QString& name) { removal.remove(idOf(name), name); }

    bool groupExists(const QString& name, const QString& table) {
        return env.scalar(fillSql(QStringLiteral("SELECT COUNT(*) FROM GS WHERE Nam='%1' AND UGR='%2'"),
                                  {name, table})) == "1";
    }
    bool groupExists(const QString& name) { return groupExists(name, category.table); }
    int partsIn(const QString& group, const QString& table) {
        return env.scalar(fillSql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UGR='%2'"), {table, group})).toInt();
    }
    int partsIn(const QString& group) { return partsIn(group, category.table); }

    TestEnv env;
    const CategoryDescriptor& category;
    GroupRemoval removal;
    test::SignalCount removed;
};

struct CategoryNouns {
    Category category;
    const char* plural;
    const char* genitivePlural;
};

class GroupRemovalCategories : public ::testing::TestWithParam<CategoryNouns> {};

TEST_P(GroupRemovalCategories, MovesPartsToArchiveThenDeletesTheGroup) {
    const CategoryNouns& c = GetParam();
    const Texts texts = textsFor(QString::fromUtf8(c.plural), QString::fromUtf8(c.genitivePlural));
    RemovalFixture f(c.category);
    const QString table = f.category.table;
    const QString elsewhere = c.category == Category::Others ? QStringLiteral("Chips") : QStringLiteral("Others");
    f.addGroup("Мощные");
    f.addGroup("Прочая");
    f.addGroup("Мощные", elsewhere);
    f.addParts("Мощные", 3);
    f.addParts("Прочая", 2);
    f.addParts(kArchive, 1);
    f.addParts("Мощные", 2, elsewhere);

    f.remove("Мощные");
    f.env.clock.advance(149);
    EXPECT_EQ(f.env.shared.mesO, kStatusAtStart);
    EXPECT_TRUE(f.env.boxes.shown().empty());

    f.env.boxes.expect(BoxAnswer::Ok);
    f.env.clock.advance(1);
    ASSERT_EQ(f.env.boxes.shown().size(), 1u);
    const BoxRequest& box = f.env.boxes.shown().front();
    EXPECT_EQ(box.text, texts.confirm);
    EXPECT_EQ(box.caption, "Подтвердите удаление");
    EXPECT_EQ(box.buttons, BoxButtons::OkCancel);
    EXPECT_EQ(box.icon, BoxIcon::Warning);
    EXPECT_EQ(box.defaultButton, 0);
    EXPECT_EQ(f.env.shared.mesO, texts.found);
    EXPECT_EQ(f.partsIn("Мощные"), 3);

    // The parts and the group go together, 250 ms after the answer.
    f.env.clock.advance(249);
    EXPECT_EQ(f.partsIn("Мощные"), 3);
    EXPECT_TRUE(f.groupExists("Мощные"));
    EXPECT_EQ(f.env.shared.mesO, texts.found);
    EXPECT_EQ(f.removed.count(), 0);
    f.env.clock.advance(1);
    EXPECT_EQ(f.partsIn("Мощные"), 0);
    EXPECT_EQ(f.partsIn(kArchive), 4);
    EXPECT_FALSE(f.groupExists("Мощные"));
    EXPECT_EQ(f.env.shared.mesO, texts.success);
    EXPECT_EQ(f.removed.count(), 1);
    EXPECT_EQ(f.env.clock.pending(), 0u);

    // Nothing of another group or of another category is touched.
    EXPECT_TRUE(f.groupExists("Прочая"));
    EXPECT_EQ(f.partsIn("Прочая"), 2);
    EXPECT_TRUE(f.groupExists("Мощные", elsewhere));
    EXPECT_EQ(f.partsIn("Мощные", elsewhere), 2);
}

TEST_P(GroupRemovalCategories, GroupWithoutPartsGoesWithoutAQuestion) {
    const CategoryNouns& c = GetParam();
    const Texts texts = textsFor(QString::fromUtf8(c.plural), QString::fromUtf8(c.genitivePlural));
    RemovalFixture f(c.category);
    f.addGroup("Пустая");
    f.remove("Пустая");
    f.env.clock.advance(150);
    EXPECT_EQ(f.env.shared.mesO, texts.noMembers);
    EXPECT_TRUE(f.groupExists("Пустая"));
    f.env.clock.advance(100);
    EXPECT_FALSE(f.groupExists("Пустая"));
    EXPECT_EQ(f.env.shared.mesO, texts.success);
    EXPECT_EQ(f.removed.count(), 1);
    EXPECT_TRUE(f.env.boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(All, GroupRemovalCategories,
                         ::testing::Values(CategoryNouns{Category::Resistors, "резисторы", "резисторов"},
                                           CategoryNouns{Category::Capacitors, "конденсаторы", "конденсаторов"},
                                           CategoryNouns{Category::Diodes, "диоды", "диодов"},
                                           CategoryNouns{Category::Transistors, "транзисторы", "транзисторов"},
                                           CategoryNouns{Category::Chips, "микросхемы", "микросхем"},
                                           CategoryNouns{Category::Others, "элементы", "элементов"}));

const Texts kOthers = textsFor(QStringLiteral("элементы"), QStringLiteral("элементов"));

TEST(GroupRemoval, ArchiveGroupIsRefused) {
    RemovalFixture f;
    f.addGroup(kArchive);
    f.addParts(kArchive, 2);
    f.env.boxes.expect(BoxAnswer::Ok);
    f.remove(kArchive);
    ASSERT_EQ(f.env.boxes.shown().size(), 1u);
    const BoxRequest& box = f.env.boxes.shown().front();
    EXPECT_EQ(box.text, "Удаление группы \"Архивные\" запрещено.");
    EXPECT_EQ(box.caption, "Запрещено");
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_EQ(box.icon, BoxIcon::Error);
    f.env.clock.runAll();
    EXPECT_EQ(f.env.clock.elapsed(), 0);
    EXPECT_EQ(f.env.shared.mesO, kStatusAtStart);
    EXPECT_TRUE(f.groupExists(kArchive));
    EXPECT_EQ(f.partsIn(kArchive), 2);
    EXPECT_EQ(f.removed.count(), 0);
}

TEST(GroupRemoval, NamesCloseToTheArchiveAreRemovedLikeAnyOther) {
    for (const QString name : {QStringLiteral("архивные"), QStringLiteral("Архивные ")}) {
        RemovalFixture f;
        f.addGroup(name);
        f.remove(name);
        f.env.clock.runAll();
        EXPECT_FALSE(f.groupExists(name)) << name.toStdString();
        EXPECT_EQ(f.env.shared.mesO, kOthers.success);
        EXPECT_EQ(f.removed.count(), 1);
    }
}

TEST(GroupRemoval, CancelChangesNothingAndTheNextRemovalAsksAgain) {
    RemovalFixture f;
    f.addGroup("Реле");
    f.addParts("Реле", 2);
    f.env.boxes.expect(BoxAnswer::Cancel, kOthers.confirm);
    f.remove("Реле");
    f.env.clock.runAll();
    EXPECT_EQ(f.env.shared.mesO, kOthers.found);
    EXPECT_EQ(f.partsIn("Реле"), 2);
    EXPECT_TRUE(f.groupExists("Реле"));
    EXPECT_EQ(f.removed.count(), 0);

    f.env.boxes.expect(BoxAnswer::Ok, kOthers.confirm);
    f.remove("Реле");
    f.env.clock.runAll();
    EXPECT_EQ(f.env.boxes.shown().size(), 2u);
    EXPECT_EQ(f.partsIn(kArchive), 2);
    EXPECT_FALSE(f.groupExists("Реле"));
    EXPECT_EQ(f.removed.count(), 1);
}

// A removal asked for while one runs (in its first delay, after its box,
// before its delete) is neither dropped nor mixed into the running one: the
// first ends with its own group alone, then the second runs, asks its own
// question and removes its group. Asked three times, it runs once.
TEST(GroupRemoval, RequestWhileRunningRunsAfterItAndTheFirstGroupKeepsItsName) {
    RemovalFixture f;
    f.addGroup("Первая");
    f.addParts("Первая", 2);
    f.addGroup("Вторая");
    f.addParts("Вторая", 1);

    f.remove("Первая");
    f.env.clock.advance(100);
    f.remove("Вторая");  // during the query delay
    f.env.boxes.expect(BoxAnswer::Ok, kOthers.confirm);
    f.env.boxes.expect(BoxAnswer::Ok, kOthers.confirm, [&f] {
        EXPECT_FALSE(f.groupExists("Первая"));  // asked only once the first has ended
        EXPECT_EQ(f.removed.count(), 1);
    });
    f.env.clock.advance(50);
    EXPECT_EQ(f.env.boxes.shown().size(), 1u);
    f.env.clock.advance(100);
    f.remove("Вторая");  // during the move delay
    f.env.clock.advance(100);
    f.remove("Вторая");  // during the delete delay
    f.remove("Первая");  // the group being removed: joins its removal
    f.env.clock.runAll();

    EXPECT_FALSE(f.groupExists("Первая"));
    EXPECT_FALSE(f.groupExists("Вторая"));
    EXPECT_EQ(f.partsIn(kArchive), 3);
    EXPECT_EQ(f.removed.count(), 2);
    EXPECT_EQ(f.env.boxes.shown().size(), 2u);
    EXPECT_EQ(f.env.shared.mesO, kOthers.success);
    EXPECT_FALSE(f.removal.isRunning());
}

TEST(GroupRemoval, GroupNameWithQuotesIsRemovedLikeAnyOther) {
    RemovalFixture f;
    const QString name = QStringLiteral("Д'Арк ''x'");
    f.addGroup(name);
    f.addGroup("Д");
    f.addParts(name, 2);
    f.addParts("Д", 1);
    f.env.boxes.expect(BoxAnswer::Ok);
    f.remove(name);
    f.env.clock.runAll();
    EXPECT_FALSE(f.groupExists(name));
    EXPECT_EQ(f.partsIn(name), 0);
    EXPECT_EQ(f.partsIn(kArchive), 2);
    EXPECT_TRUE(f.groupExists("Д"));
    EXPECT_EQ(f.partsIn("Д"), 1);
    EXPECT_EQ(f.env.shared.mesO, kOthers.success);
}

TEST(GroupRemoval, DeleteThatMatchesNoRowIsReportedAsNotFound) {
    RemovalFixture f;
    f.remove("Пропавшая");
    f.env.clock.advance(150);
    EXPECT_EQ(f.env.shared.mesO, kOthers.noMembers);
    f.env.clock.advance(100);
    EXPECT_EQ(f.env.shared.mesO, kOthers.notFound);
    EXPECT_EQ(f.removed.count(), 1);  // the page still refreshes its list
}

TEST(GroupRemoval, WithoutAConnectionOnlyTheErrorIsWritten) {
    RemovalFixture f;
    f.env.shared.driverSql.clear();
    f.addGroup("Реле");
    f.remove("Реле");
    EXPECT_EQ(f.env.shared.mesO, kOthers.error(1003));
    f.env.clock.runAll();
    EXPECT_EQ(f.env.clock.elapsed(), 0);
    EXPECT_EQ(f.env.shared.mesO, kOthers.error(1003));
    EXPECT_TRUE(f.groupExists("Реле"));
    EXPECT_EQ(f.removed.count(), 0);

    // A missing file fails the same way; once the database is there, the next removal connects.
    f.env.shared.driverSql = connectionStringFor(f.env.folder() + "Нет.mdb");
    f.remove("Реле");
    EXPECT_EQ(f.env.shared.mesO, kOthers.error(1003));
    f.env.useDatabase();
    f.remove("Реле");
    f.env.clock.runAll();
    EXPECT_FALSE(f.groupExists("Реле"));
    EXPECT_EQ(f.removed.count(), 1);
}

// Whatever parts name the group when it goes are archived with it: not those
// that left it after the question, and those added since (by another
// instance) too.
TEST(GroupRemoval, ArchivesThePartsThatNameTheGroupWhenItGoes) {
    for (const bool withQuestion : {true, false}) {
        SCOPED_TRACE(withQuestion);
        RemovalFixture f;
        f.addGroup("Реле «Омрон» 😀");
        if (withQuestion) {
            f.addParts("Реле «Омрон» 😀", 1);
            f.env.boxes.expect(BoxAnswer::Ok);
        }
        f.remove("Реле «Омрон» 😀");
        f.env.clock.advance(150);
        EXPECT_EQ(f.env.shared.mesO, withQuestion ? kOthers.found : kOthers.noMembers);
        f.env.exec("UPDATE Others SET UGR='Другая' WHERE UGR='Реле «Омрон» 😀'");
        f.addParts("Реле «Омрон» 😀", 2);
        f.env.clock.advance(withQuestion ? 249 : 99);
        EXPECT_EQ(f.partsIn("Реле «Омрон» 😀"), 2);
        f.env.clock.advance(1);
        EXPECT_FALSE(f.groupExists("Реле «Омрон» 😀"));
        EXPECT_EQ(f.partsIn("Реле «Омрон» 😀"), 0);
        EXPECT_EQ(f.partsIn(kArchive), 2);
        EXPECT_EQ(f.partsIn("Другая"), withQuestion ? 1 : 0);
        EXPECT_EQ(f.env.shared.mesO, kOthers.success);
        EXPECT_EQ(f.removed.count(), 1);
    }
}

// After the question the removal cannot be done whole: its last statement
// fails, or another instance renamed the group away. Nothing of it stays:
// the parts are still in their group, and no success is reported.
TEST(GroupRemoval, ARemovalThatCannotBeDoneWholeChangesNothing) {
    const struct {
        const char* what;
        const char* meanwhile;
        QString status;
        const char* groupAfter;
    } cases[] = {
        {"delete fails", "CREATE TRIGGER no_delete BEFORE DELETE ON GS BEGIN SELECT RAISE(ABORT, 'занято'); END",
         kOthers.error(DbCode::ExecuteFailed), "Реле"},
        {"group renamed", "UPDATE GS SET Nam='Реле старые' WHERE Nam='Реле'", kOthers.notFound, "Реле старые"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemovalFixture f;
        f.addGroup("Реле");
        f.addParts("Реле", 2);
        f.env.boxes.expect(BoxAnswer::Ok, kOthers.confirm);
        f.remove("Реле");
        f.env.clock.advance(GroupRemoval::kQueryDelayMs);
        f.env.exec(QString::fromUtf8(c.meanwhile));
        f.env.clock.runAll();
        EXPECT_EQ(f.env.shared.mesO, c.status);
        EXPECT_EQ(f.removal.failureText(), c.status);
        EXPECT_TRUE(f.groupExists(QString::fromUtf8(c.groupAfter)));
        EXPECT_EQ(f.partsIn("Реле"), 2);
        EXPECT_EQ(f.partsIn(kArchive), 0);
        EXPECT_EQ(f.removed.count(), 1);
    }
}

// While one of the removal's boxes is open, time runs and the user asks to
// remove another group: a removal under way ends with its own group alone
// and the request runs after it, as one between its steps does; a refused
// one has ended, so the request runs at once. Each removal tells the page once.
// However a removal ends (refused, answered Cancel, its group gone, carried
// out), the removals asked behind it run in their turn, each as if asked
// alone, and none is left over to run unasked at the next removal.
TEST(GroupRemoval, EveryWayARemovalEndsStartsTheNextInItsTurn) {
    struct Case {
        const char* how;
        QString asked;  // asked second, while "Первая" is removed
        std::function<void(RemovalFixture&)> meanwhile;
        bool askedRemains;
    };
    const Case cases[] = {
        {"refused", kArchive, {}, true},
        {"answered Cancel", QStringLiteral("Реле «Омрон» 😀"),
         [](RemovalFixture& f) { f.env.boxes.expect(BoxAnswer::Cancel, kOthers.confirm); }, true},
        {"its group gone meanwhile", QStringLiteral("Кварцы \"HC-49\""),
         [](RemovalFixture& f) { f.env.exec("DELETE FROM GS WHERE Nam='Кварцы \"HC-49\"'"); }, false},
        {"carried out", QStringLiteral("Кварцы \"HC-49\""), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        RemovalFixture f;
        for (const char* name : {"Архивные", "Первая", "Вторая", "Кварцы \"HC-49\""}) f.addGroup(name);
        f.addGroup("Реле «Омрон» 😀");
        f.addParts("Реле «Омрон» 😀", 1);
        if (c.asked == kArchive) f.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("запрещено"));
        f.remove("Первая");
        f.env.clock.advance(100);
        f.remove(c.asked);
        f.remove("Вторая");
        if (c.meanwhile) c.meanwhile(f);
        f.env.clock.runAll();

        EXPECT_FALSE(f.groupExists("Первая"));
        EXPECT_EQ(f.groupExists(c.asked), c.askedRemains);
        EXPECT_FALSE(f.groupExists("Вторая"));
        EXPECT_EQ(f.env.shared.mesO, kOthers.success);
        EXPECT_FALSE(f.removal.isRunning());

        // A removal asked days later removes its own group, and nothing else.
        f.addGroup("Поздняя");
        const int removedBefore = f.removed.count();
        f.remove("Поздняя");
        f.env.clock.runAll();
        EXPECT_FALSE(f.groupExists("Поздняя"));
        EXPECT_EQ(f.removed.count(), removedBefore + 1);
        EXPECT_TRUE(f.groupExists(kArchive));
        EXPECT_TRUE(f.groupExists("Реле «Омрон» 😀"));
    }
}

TEST(GroupRemoval, ARequestWhileABoxIsOpenRemovesNoGroupTwiceOrInstead) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        RemovalFixture f;
        f.addGroup(kArchive);
        f.addGroup("Реле «Омрон» 😀");
        f.addParts("Реле «Омрон» 😀", 2);
        f.addGroup("Кварцы");
        const auto another = [&f] {
            f.remove("Кварцы");
            f.env.clock.advance(1000);
        };
        f.env.boxes.expect(BoxAnswer::Ok, refused ? QStringLiteral("запрещено") : kOthers.confirm, another);
        f.remove(refused ? kArchive : QStringLiteral("Реле «Омрон» 😀"));
        f.env.clock.runAll();
        EXPECT_EQ(f.groupExists("Реле «Омрон» 😀"), refused);
        EXPECT_EQ(f.partsIn(kArchive), refused ? 0 : 2);
        EXPECT_FALSE(f.groupExists("Кварцы"));
        EXPECT_TRUE(f.groupExists(kArchive));
        EXPECT_EQ(f.removed.count(), refused ? 1 : 2);
        EXPECT_EQ(f.env.shared.mesO, kOthers.success);
        EXPECT_FALSE(f.removal.isRunning());
    }
}

// ---- the group as the list showed it

// Another instance changed GS after the list showed "Реле" at ID 2, before
// the removal or while its question is open: nothing is removed, whatever
// now bears the name, and the removal says the group is not found.
struct StaleCase {
    const char* what;
    QStringList meanwhile;
    bool whileAsked;
};

void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.what; }

class RemovalOfAStaleRow : public ::testing::TestWithParam<StaleCase> {};

TEST_P(RemovalOfAStaleRow, RemovesNothingAndSaysNotFound) {
    const StaleCase& c = GetParam();
    RemovalFixture f;
    f.env.exec("INSERT INTO GS (ID,Nam,UGR) VALUES (2,'Реле','Others')");
    f.env.exec("INSERT INTO GS (ID,Nam,UGR) VALUES (3,'Кварцы','Others')");
    f.addParts("Реле", 1);
    f.addParts("Кварцы", 2);
    const auto file = [&f] { return test::fileRows(f.env, QStringLiteral("Others")); };
    QList<QStringList> after;
    const auto otherInstance = [&] {
        for (const QString& sql : c.meanwhile) f.env.exec(sql);
        after = file();
    };
    if (c.whileAsked)
        f.env.boxes.expect(BoxAnswer::Ok, kOthers.confirm, otherInstance);
    else
        otherInstance();
    f.removal.remove(QStringLiteral("2"), QStringLiteral("Реле"));
    f.env.clock.runAll();
    EXPECT_EQ(f.env.shared.mesO, kOthers.notFound);
    EXPECT_EQ(file(), after);
    EXPECT_EQ(f.env.boxes.shown().size(), c.whileAsked ? 1u : 0u);
    EXPECT_EQ(f.removed.count(), 1);  // the page still refreshes its list
}

const QStringList kRemovedAndAnotherRenamedToItsName = {
    "UPDATE Others SET UGR='Архивные' WHERE UGR='Реле'", "DELETE FROM GS WHERE ID=2",
    "UPDATE GS SET Nam='Реле' WHERE ID=3", "UPDATE Others SET UGR='Реле' WHERE UGR='Кварцы'"};

INSTANTIATE_TEST_SUITE_P(
    GroupRemoval, RemovalOfAStaleRow,
    ::testing::Values(StaleCase{"RemovedAndAnotherRenamedToItsName", kRemovedAndAnotherRenamedToItsName, false},
                      StaleCase{"TheSameWhileAsked", kRemovedAndAnotherRenamedToItsName, true},
                      StaleCase{"AnotherGroupMadeAtItsId",
                                {"DELETE FROM GS WHERE ID=2", "INSERT INTO GS (ID,Nam,UGR) VALUES (2,'Дроссели','Others')",
                                 "UPDATE Others SET UGR='Дроссели' WHERE UGR='Реле'"},
                                true},
                      StaleCase{"MovedToAnotherCategory", {"UPDATE GS SET UGR='Chips' WHERE ID=2"}, true}),
    [](const auto& info) { return std::string(info.param.what); });

// A name stored in bytes that are not UTF-8 (a file written by another tool)
// shows with U+FFFD; the group is found by its ID and the name as shown, and
// its parts by the bytes it holds, so a twin that shows the same is untouched.
TEST(GroupRemoval, AGroupWhoseStoredNameIsNoUtf8IsRemovedByItsId) {
    RemovalFixture f;
    const QString stored = QStringLiteral("CAST(X'D0A0D0B5D0BBD0B5FF' AS TEXT)");  // "Реле" and 0xFF
    const QString twin = QStringLiteral("CAST(X'D0A0D0B5D0BBD0B5FE' AS TEXT)");
    f.env.exec("INSERT INTO GS (ID,Nam,UGR) VALUES (2," + stored + ",'Others')");
    f.env.exec("INSERT INTO GS (ID,Nam,UGR) VALUES (3," + twin + ",'Others')");
    for (const auto& [id, group] : {std::pair{10, stored}, std::pair{11, stored}, std::pair{12, twin}})
        f.env.exec(QStringLiteral("INSERT INTO Others (ID,Nam,UGR,Val) VALUES (%1,'P%1',%2,1)").arg(id).arg(group));
    const QString listed = f.env.scalar("SELECT Nam FROM GS WHERE ID=2");
    ASSERT_EQ(listed, QStringLiteral("Реле") + QChar(0xFFFD));
    ASSERT_EQ(f.env.scalar("SELECT Nam FROM GS WHERE ID=3"), listed);
    f.env.boxes.expect(BoxAnswer::Ok, kOthers.confirm);
    f.removal.remove(QStringLiteral("2"), listed);
    f.env.clock.runAll();
    EXPECT_EQ(f.env.shared.mesO, kOthers.success);
    EXPECT_EQ(f.env.scalar("SELECT group_concat(ID) FROM GS WHERE ID IN (2,3)"), "3");
    EXPECT_EQ(f.env.scalar("SELECT group_concat(UGR) FROM Others WHERE ID IN (10,11)"), "Архивные,Архивные");
    EXPECT_EQ(f.env.scalar("SELECT hex(UGR) FROM Others WHERE ID=12"), "D0A0D0B5D0BBD0B5FE");
}

// A file made by another tool: ID as text, or without a key. The group at
// an ID is removed like any other; where the file holds the ID twice, only
// the group listed ("Кварцы") goes, and only its part is archived.
class RemovalInAnotherToolsFile : public ::testing::TestWithParam<test::OtherToolFile> {};

TEST_P(RemovalInAnotherToolsFile, RemovesTheGroupAtItsIdAndNoOther) {
    const bool idTwice = GetParam().idTwice;
    RemovalFixture f;
    test::makeOtherToolFile(f.env, QStringLiteral("Others"), GetParam());
    f.env.boxes.expect(BoxAnswer::Ok, kOthers.confirm);
    f.removal.remove(QStringLiteral("10"), QStringLiteral("Кварцы"));
    f.env.clock.runAll();
    EXPECT_EQ(f.env.shared.mesO, kOthers.success);
    EXPECT_EQ(f.env.scalar("SELECT group_concat(Nam,'|') FROM (SELECT Nam FROM GS WHERE UGR='Others' ORDER BY Nam)"),
              idTwice ? "Дроссели|Реле «Омрон»" : "Реле «Омрон»");
    EXPECT_EQ(f.env.scalar("SELECT group_concat(UGR,'|') FROM (SELECT UGR FROM Others WHERE Nam LIKE 'К_' ORDER BY Nam)"),
              idTwice ? "Реле «Омрон»|Архивные|Дроссели" : "Реле «Омрон»|Архивные");
}

INSTANTIATE_TEST_SUITE_P(GroupRemoval, RemovalInAnotherToolsFile, ::testing::ValuesIn(test::otherToolFiles()),
                         [](const auto& info) { return test::otherToolFileName(info.param); });

// A statement fails when its table has been renamed away since the removal started.
struct FailureCase {
    const char* step;
    int failAfterMs;      // when the table goes aside
    const char* table;    // "Others" or "GS"
    int partsInGroup;     // afterwards, wherever the parts table is
    bool groupKept;
    int exits;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.step; }

class GroupRemovalFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GroupRemovalFailures, AreReportedAndStopWhatFollows) {
    const FailureCase& c = GetParam();
    RemovalFixture f;
    f.addGroup("Реле");
    f.addParts("Реле", 2);
    if (c.failAfterMs > 0) f.env.boxes.expect(BoxAnswer::Ok);
    f.remove("Реле");
    f.env.clock.advance(c.failAfterMs);
    const QString aside = QString::fromUtf8(c.table) + "Aside";
    f.env.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QString::fromUtf8(c.table), aside));
    f.env.clock.runAll();

    const bool partsAside = aside == "OthersAside";
    EXPECT_EQ(f.env.shared.mesO, kOthers.error(DbCode::ExecuteFailed));
    EXPECT_EQ(f.partsIn("Реле", partsAside ? aside : "Others"), c.partsInGroup);
    EXPECT_EQ(f.env.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Nam='Реле'").arg(partsAside ? "GS" : aside)),
              c.groupKept ? "1" : "0");
    EXPECT_EQ(f.removed.count(), c.exits);
    EXPECT_FALSE(f.removal.lockedOut());  // a broken statement is no lock
    EXPECT_EQ(f.env.clock.pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Steps, GroupRemovalFailures,
                         ::testing::Values(FailureCase{"member query", 0, "Others", 2, true, 0},
                                           // the write fails whole; the page still refreshes
                                           FailureCase{"archive move", 150, "Others", 2, true, 1},
                                           FailureCase{"group delete", 300, "GS", 2, true, 1}));

class RemovalUnderLock : public ::testing::TestWithParam<test::WriteLockCase> {};

// A lock before any step of the removal's transaction: the error text, the
// group and its parts as they were, one wait, and the lock reported to the
// page's refresh; a lock the other program cannot take while the removal
// holds the file leaves the removal whole.
TEST_P(RemovalUnderLock, RemovesWholeOrNothingWithTheErrorText) {
    constexpr int timeoutMs = 300;
    RemovalFixture f;
    f.env.shared.driverSql = test::connectionWithTimeout(databaseUri(f.env.dbPath()), timeoutMs);
    f.addGroup("Реле «Омрон» 😀");
    f.addParts("Реле «Омрон» 😀", 2);
    const auto file = [&f] {
        return f.env.rows(QStringLiteral("SELECT * FROM GS ORDER BY ID")) +
               f.env.rows(QStringLiteral("SELECT * FROM Others ORDER BY ID"));
    };
    const QList<QStringList> before = file();
    f.env.boxes.expect(BoxAnswer::Ok, kOthers.confirm);
    f.remove("Реле «Омрон» 😀");
    f.env.clock.advance(GroupRemoval::kQueryDelayMs + GroupRemoval::kMoveDelayMs + GroupRemoval::kDeleteDelayMs - 1);
    EXPECT_EQ(f.env.shared.mesO, kOthers.found);
    const bool held =
        test::runUnderLock(f.env.dbPath(), GetParam(), [&f] { f.env.clock.advance(1); });
    EXPECT_EQ(f.removed.count(), 1);
    if (held) {
        EXPECT_EQ(f.env.shared.mesO, kOthers.error(DbCode::ExecuteFailed));
        EXPECT_EQ(f.removal.failureText(), f.env.shared.mesO);
        EXPECT_TRUE(f.removal.lockedOut());
        EXPECT_EQ(file(), before);
    } else {
        EXPECT_EQ(f.env.shared.mesO, kOthers.success);
        EXPECT_FALSE(f.removal.lockedOut());
        EXPECT_FALSE(f.groupExists("Реле «Омрон» 😀"));
        EXPECT_EQ(f.partsIn(kArchive), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(GroupRemoval, RemovalUnderLock,
                         ::testing::ValuesIn(test::writeLockCases({QStringLiteral("^SELECT Nam,UGR,CASE .* FROM GS WHERE ID="),
                                                                   QStringLiteral("^UPDATE Others "),
                                                                   QStringLiteral("^DELETE FROM GS ")})));

}  // namespace
}  // namespace velmora

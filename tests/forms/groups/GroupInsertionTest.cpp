#include "GroupFormHarness.h"
#include "OtherToolFiles.h"
#include "WriteLockCases.h"

#include "support/HostileTexts.h"

namespace velmora::test {
namespace {

const QString kSuccessDiodes = QStringLiteral("Группа (диоды) успешно создана");

QString duplicateText(const QString& name) {
    return QStringLiteral("В базе данных уже есть группа с именем ") + name +
           QStringLiteral(".\r\nЧтобы её отредактировать,нажмите \"все группы\",\r\n"
                          "выделите нужную строку и вызовите меню правой \r\nкнопкой мыши.");
}

QStringList dashes(int n) { return QStringList(n, QStringLiteral("-")); }

// The definitions typed, and the Par1..Par10 stored, for one category of each
// variant with every parameter defined and with few of them.
struct RowCase {
    const char* label;
    Category category;
    QList<int> defined;    // parameters ticked, each typed as "S<k>" / "u<k>"
    QStringList expected;  // Par1..Par10
};

QStringList typedDefinitions(int from, int to) {
    QStringList out;
    for (int k = from; k <= to; ++k) out << QStringLiteral("S%1;u%1").arg(k);
    return out;
}

const std::vector<RowCase> kRowCases = {
    {"ResistorsFull", Category::Resistors, {3, 4, 5, 6, 7, 8, 9, 10},
     QStringList{"R;Ом,кОм,МОм", "P;Вт"} + typedDefinitions(3, 10)},
    {"ResistorsSparse", Category::Resistors, {}, QStringList{"R;Ом,кОм,МОм", "P;Вт"} + dashes(8)},
    // What the capacitor boxes show is Cyrillic; what is stored is the Latin constant.
    {"CapacitorsSparse", Category::Capacitors, {7},
     QStringList{"C;pF", "U;V"} + dashes(4) + QStringList{"S7;u7"} + dashes(3)},
    {"DiodesFull", Category::Diodes, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, typedDefinitions(1, 10)},
    {"DiodesSparse", Category::Diodes, {4}, dashes(3) + QStringList{"S4;u4"} + dashes(6)},
    {"OthersNone", Category::Others, {}, dashes(10)},
};

class StoredRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(StoredRow, HoldsTheNameTheDefinitionsAndTheCategory) {
    const RowCase& c = GetParam();
    GroupFormHarness h(c.category);
    for (int k : c.defined) h.define(k, QStringLiteral("S%1").arg(k), QStringLiteral("u%1").arg(k));
    h.create(QStringLiteral("Новая"), QStringLiteral("успешно создана"));
    const QStringList row = h.gsRow(QStringLiteral("Новая"));
    EXPECT_EQ(row.mid(2), c.expected);
    EXPECT_EQ(h.env.scalar(QStringLiteral("SELECT UGR FROM GS WHERE Nam='Новая'")), h.table());
}

INSTANTIATE_TEST_SUITE_P(GroupInsertion, StoredRow, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The new group's ID for the IDs GS holds before.
struct IdCase {
    const char* label;
    QList<int> ids;
    QString expected;
};

const std::vector<IdCase> kIdCases = {
    {"EmptyGS", {}, "2"},
    {"Renumbered", {1, 2, 3, 4, 5, 6, 7}, "8"},
    {"ZeroAndOne", {0, 1, 5}, "6"},
    {"GroupOneDeleted", {2, 3, 5}, "4"},  // 2 is taken: the next free one
    {"NoLowIdTwoFree", {3, 4}, "2"},
};

class NewGroupId : public ::testing::TestWithParam<IdCase> {};

TEST_P(NewGroupId, FollowsTheLowIdRuleAndNeverReusesAnId) {
    const IdCase& c = GetParam();
    GroupFormHarness h(Category::Chips);
    h.env.exec(QStringLiteral("DELETE FROM GS"));
    for (int id : c.ids)
        h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (%1,'g%1','Chips')").arg(id));
    h.create(QStringLiteral("К155"), QStringLiteral("Группа (микросхемы) успешно создана"));
    EXPECT_EQ(h.env.boxes.shown().size(), 1u);
    EXPECT_EQ(h.gsRow(QStringLiteral("К155")).value(0), c.expected);
    EXPECT_EQ(h.gsCount(), c.ids.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(GroupInsertion, NewGroupId, ::testing::ValuesIn(kIdCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A file made by another tool holds ID as text, or without a key: the new
// group's ID is a number all the same, one past the largest or, under the
// low-ID rule, the next one free, and never one a row holds.
struct OtherToolIdCase {
    const char* label;
    QStringList ids;  // as SQL literals
    QString expected;
};

const std::vector<OtherToolIdCase> kOtherToolIdCases = {
    {"PastTheLargest", {"'1'", "'9'", "'10'"}, "11"},
    {"NextFree", {"'2'", "'3'", "'10'"}, "4"},
    {"NextFreeBesideAMissingId", {"NULL", "'2'"}, "3"},
};

void PrintTo(const OtherToolIdCase& c, std::ostream* os) { *os << c.label; }

class NewGroupIdInAnotherToolsFile
    : public ::testing::TestWithParam<std::tuple<IdDeclaration, OtherToolIdCase>> {};

TEST_P(NewGroupIdInAnotherToolsFile, IsANumberNoRowHolds) {
    const auto& [declaration, c] = GetParam();
    GroupFormHarness h(Category::Others);
    declareId(h.env, QStringLiteral("GS"), QString::fromUtf8(declaration.sql));
    h.env.exec(QStringLiteral("DELETE FROM GS"));
    for (const QString& id : c.ids)
        h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (%1,'g'||%1,'Others')").arg(id));
    h.create(QStringLiteral("Кварцы «HC-49» 😀"), QStringLiteral("Группа (элементы) успешно создана"));
    EXPECT_EQ(h.gsRow(QStringLiteral("Кварцы «HC-49» 😀")).value(0), c.expected);
    EXPECT_EQ(h.env.scalar(QStringLiteral("SELECT COUNT(*) FROM GS WHERE CAST(ID AS INTEGER)=%1").arg(c.expected)),
              "1");
    EXPECT_EQ(h.gsCount(), c.ids.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(GroupInsertion, NewGroupIdInAnotherToolsFile,
                         ::testing::Combine(::testing::ValuesIn(otherToolIds()), ::testing::ValuesIn(kOtherToolIdCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
                         });

TEST(GroupInsertion, StepsRunOneHundredMillisecondsApart) {
    GroupFormHarness h(Category::Diodes);
    h.nameBox()->setText(QStringLiteral("Стабилитрон"));
    h.press();
    EXPECT_TRUE(h.form->isInserting());
    h.env.clock.advance(299);
    EXPECT_EQ(h.gsCount(), 1);
    h.env.boxes.expect(BoxAnswer::Ok, kSuccessDiodes);
    h.env.clock.advance(1);
    EXPECT_EQ(h.gsCount(), 2);
    EXPECT_EQ(h.env.shared.mesO, kSuccessDiodes);
    EXPECT_FALSE(h.form->isInserting());
}

TEST(GroupInsertion, DuplicateNameIsRefusedAndHighlightedAfterTheBox) {
    GroupFormHarness h(Category::Transistors);
    h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (5,'КТ315','Transistors')"));
    h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (6,'КТ315','Transistors')"));
    h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (7,'Д814','Diodes')"));
    h.nameBox()->setText(QStringLiteral("КТ315"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("КТ315"));
    h.press();
    h.env.clock.advance(200);
    ASSERT_EQ(h.env.boxes.shown().size(), 1u);  // one box for two rows of that name
    const BoxRequest& box = h.env.boxes.shown().front();
    EXPECT_EQ(box.text, duplicateText(QStringLiteral("КТ315")));
    EXPECT_EQ(box.caption, QStringLiteral("Совпадение найдено"));
    EXPECT_EQ(box.icon, BoxIcon::Question);
    EXPECT_EQ(fieldColour(h.nameBox()), kValidFieldColour);
    h.env.clock.advance(100);
    EXPECT_EQ(fieldColour(h.nameBox()), kInvalidFieldColour);
    h.env.clock.runAll();
    EXPECT_EQ(h.gsCount(), 4);
    EXPECT_EQ(h.env.shared.mesO, QStringLiteral("Строка состояния"));

    // A name only another category has is not a duplicate.
    h.create(QStringLiteral("Д814"), QStringLiteral("Группа (транзисторы) успешно создана"));
    EXPECT_EQ(h.gsRow(QStringLiteral("Д814")).value(0), QStringLiteral("8"));
    // Pressing again with the same name meets the duplicate box.
    h.create(QStringLiteral("Д814"), duplicateText(QStringLiteral("Д814")));
    EXPECT_EQ(h.gsCount(), 5);
}

// A name the category has in another letter case, Cyrillic or Latin, is a
// duplicate; "%" and "_" in a name are no wildcards.
TEST(GroupInsertion, ANameTheCategoryHasInAnotherLetterCaseIsADuplicate) {
    const struct {
        const char* name;
        const char* storedAs;  // empty: not a duplicate
    } cases[] = {
        {"шоттки", "Шоттки"}, {"ШОТТКИ", "Шоттки"}, {"bat54 smd", "BAT54 Smd"}, {"ёмкие", "Ёмкие"},
        {"a_b%", "A_B%"},     {"AxBy", ""},         {"A_B", ""},               {"Шоттки 2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupFormHarness h(Category::Diodes);
        for (const char* stored : {"Шоттки", "BAT54 Smd", "Ёмкие", "A_B%"})
            h.env.exec(fillSql(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES ((SELECT MAX(ID)+1 FROM GS),'%1','Diodes')"),
                               {QString::fromUtf8(stored)}));
        // Another category's group does not count.
        h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (20,'Шоттки 2','Transistors')"));
        const QString name = QString::fromUtf8(c.name);
        const bool duplicate = *c.storedAs != 0;
        h.create(name, duplicate ? duplicateText(name) : kSuccessDiodes);
        EXPECT_EQ(h.env.boxes.shown().back().text, duplicate ? duplicateText(name) : kSuccessDiodes);
        EXPECT_EQ(h.env.scalar(fillSql(QStringLiteral("SELECT COUNT(*) FROM GS WHERE Nam='%1' AND UGR='Diodes'"), {name})),
                  duplicate ? "0" : "1");
    }
}

// Quotes and placeholders typed by the user are stored and found as typed.
class TypedText : public ::testing::TestWithParam<Category> {};

TEST_P(TypedText, QuotesAndPercentSignsAreStoredUnchanged) {
    GroupFormHarness h(GetParam());
    const int k = h.form->findChild<QWidget*>(QStringLiteral("ParameterDefinitionBox1")) ? 1 : 3;
    const QString name = QStringLiteral("Д'Арт %3 %1%%");
    h.define(k, QStringLiteral("U'%2"), QStringLiteral("%1'"));
    h.create(name, QStringLiteral("успешно создана"));
    const QStringList row = h.gsRow(name);
    EXPECT_EQ(row.value(1), name);
    EXPECT_EQ(row.value(1 + k), QStringLiteral("U'%2;%1'"));
    h.create(name, duplicateText(name));
    EXPECT_EQ(h.env.boxes.shown().back().text, duplicateText(name));
}

INSTANTIATE_TEST_SUITE_P(GroupInsertion, TypedText, ::testing::Values(Category::Capacitors, Category::Others),
                         [](const auto& info) { return descriptor(info.param).table.toStdString(); });

TEST(GroupInsertion, APressDuringTheInsertionIsIgnoredAndTheNameIsTakenAtTheStart) {
    GroupFormHarness h(Category::Diodes);
    h.define(1, QStringLiteral("Uобр"), QStringLiteral("В"));
    h.nameBox()->setText(QStringLiteral("Шоттки"));
    h.press();
    h.env.clock.advance(50);
    // Edits during the run reach neither this run nor a second one.
    h.nameBox()->setText(QStringLiteral("Варикап"));
    h.symbolBox(1)->setText(QStringLiteral("C"));
    h.press();
    h.env.clock.advance(150);
    h.press();
    h.env.boxes.expect(BoxAnswer::Ok, kSuccessDiodes);
    h.env.clock.runAll();
    EXPECT_EQ(h.env.boxes.shown().size(), 1u);
    EXPECT_EQ(h.gsCount(), 2);
    EXPECT_EQ(h.gsRow(QStringLiteral("Шоттки")).value(2), QStringLiteral("Uобр;В"));
    // Once the run is over the next press is taken.
    h.create(QStringLiteral("Варикап"), kSuccessDiodes);
    EXPECT_EQ(h.gsRow(QStringLiteral("Варикап")).value(2), QStringLiteral("C;В"));
}

// One press, one box: a database that cannot be reached ends the run at once.
TEST(GroupInsertion, WithoutADatabaseOnePressShowsOneBoxAndNothingRuns) {
    for (const bool missingFile : {false, true}) {
        SCOPED_TRACE(missingFile ? "file missing" : "no connection string");
        GroupFormHarness h(Category::Resistors, /*useDatabase=*/false);
        if (missingFile) h.env.shared.driverSql = connectionStringFor(h.env.folder() + QStringLiteral("нет.mdb"));
        h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Ошибка 1003"));
        h.nameBox()->setText(QStringLiteral("Обычный"));
        h.press();
        EXPECT_FALSE(h.form->isInserting());
        h.env.clock.runAll();
        ASSERT_EQ(h.env.boxes.shown().size(), std::size_t(1));
        EXPECT_EQ(h.env.boxes.shown().front().text, QStringLiteral("Ошибка 1003"));
        EXPECT_EQ(h.env.boxes.shown().front().caption, QStringLiteral("Результат"));
        EXPECT_EQ(h.env.boxes.shown().front().icon, BoxIcon::Information);
        EXPECT_EQ(h.env.shared.mesO, QStringLiteral("Ошибка 1003"));
        // Once the database is there the next press stores the group.
        h.env.useDatabase();
        h.create(QStringLiteral("Обычный"), QStringLiteral("Группа (резисторы) успешно создана"));
        EXPECT_EQ(h.gsRow(QStringLiteral("Обычный")).value(0), QStringLiteral("2"));
        EXPECT_EQ(h.env.boxes.shown().size(), std::size_t(2));
    }
}

TEST(GroupInsertion, AFailedStatementIsReportedAndEndsTheRun) {
    GroupFormHarness h(Category::Others);
    h.env.exec(QStringLiteral("ALTER TABLE GS RENAME TO GS_away"));
    h.create(QStringLiteral("Кварцы"), QStringLiteral("Ошибка 1005"));
    EXPECT_EQ(h.env.shared.mesO, QStringLiteral("Ошибка 1005"));
    EXPECT_EQ(h.env.boxes.shown().back().caption, QStringLiteral("Результат"));
    EXPECT_FALSE(h.form->isInserting());
    h.env.exec(QStringLiteral("ALTER TABLE GS_away RENAME TO GS"));
    h.create(QStringLiteral("Кварцы"), QStringLiteral("Группа (элементы) успешно создана"));
    EXPECT_EQ(h.gsRow(QStringLiteral("Кварцы")).value(0), QStringLiteral("2"));
}

// Names with characters outside the Basic Multilingual Plane or byte-order
// marks are stored exactly, framed by definitions holding the same, and the
// duplicate check finds them again. A NUL or a lone surrogate pasted into the
// name box shows and is stored as U+FFFD, and is found again as that.
TEST(GroupInsertion, AnyUnicodeNameIsStoredExactlyAndFoundAsADuplicate) {
    QList<std::pair<QString, QString>> names{  // as pasted, as kept
        {QStringLiteral("Реле 😀🔥"), QStringLiteral("Реле 😀🔥")},
        {QString::fromUcs4(U"\U00020000\U0002A6D6 узлы"), QString::fromUcs4(U"\U00020000\U0002A6D6 узлы")},
        {QString::fromUcs4(U"\U0001D518\U0001D52B буквы"), QString::fromUcs4(U"\U0001D518\U0001D52B буквы")},
        {QString(QChar(0xFEFF)) + QStringLiteral("метка") + QChar(0xFFFE),
         QString(QChar(0xFEFF)) + QStringLiteral("метка") + QChar(0xFFFE)},
    };
    for (const auto& [label, typed, kept] : unstorableTexts()) names.append({typed, kept});
    for (const auto& [typed, name] : names) {
        GroupFormHarness h(Category::Chips);
        h.form->open(1);
        h.define(1, QStringLiteral("U😀"), QStringLiteral("В𝔘"));
        h.nameBox()->clear();
        h.nameBox()->insert(typed);
        EXPECT_TRUE(h.nameBox()->text() == name);
        h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Группа (микросхемы) успешно создана"));
        h.press();
        h.env.clock.runAll();
        const QStringList row = h.gsRow(name);
        ASSERT_EQ(row.size(), 12);
        EXPECT_TRUE(row.value(1) == name);
        EXPECT_TRUE(row.value(2) == QStringLiteral("U😀;В𝔘"));
        // The same name again meets the duplicate box and stores nothing.
        const int count = h.gsCount();
        h.create(name, duplicateText(name));
        h.env.clock.runAll();
        EXPECT_EQ(h.gsCount(), count);
        // A name differing only in its last character is a new group.
        h.create(name + QStringLiteral("2"), QStringLiteral("Группа (микросхемы) успешно создана"));
        EXPECT_EQ(h.gsCount(), count + 1);
    }
}

// Another instance stores the name, in another letter case, after this one's
// name check passed: the insert checks again right before it writes, so the
// category never holds the name twice. Without the LIKE module too.
TEST(GroupInsertion, ANameTakenAfterItsCheckIsRefusedAtTheInsert) {
    for (const bool likeModule : {true, false}) {
        SCOPED_TRACE(likeModule);
        GroupFormHarness h(Category::Diodes);
        if (!likeModule) h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), 2000);
        h.nameBox()->setText(QStringLiteral("Шоттки"));
        h.press();
        h.env.clock.advance(200);  // the name check has passed
        EXPECT_TRUE(h.env.boxes.shown().empty());
        h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (7,'шоттки','Diodes')"));
        // Another category's group of the name does not count.
        h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (8,'ШОТТКИ','Transistors')"));
        h.env.boxes.expect(BoxAnswer::Ok, duplicateText(QStringLiteral("Шоттки")));
        h.env.clock.advance(100);
        ASSERT_EQ(h.env.boxes.shown().size(), 1u);
        EXPECT_EQ(h.env.boxes.shown().front().caption, QStringLiteral("Совпадение найдено"));
        EXPECT_EQ(h.env.scalar(QStringLiteral("SELECT group_concat(Nam) FROM GS WHERE UGR='Diodes'")),
                  QStringLiteral("шоттки"));
        EXPECT_EQ(fieldColour(h.nameBox()), kValidFieldColour);
        h.env.clock.advance(100);
        EXPECT_EQ(fieldColour(h.nameBox()), kInvalidFieldColour);
        EXPECT_FALSE(h.form->isInserting());
        EXPECT_EQ(h.env.shared.mesO, QStringLiteral("Строка состояния"));
    }
}

// Between the low-ID check and the insert another instance fills the low
// IDs: the new group still gets an ID no row holds.
TEST(GroupInsertion, TheIdRuleIsDecidedAgainAtTheInsert) {
    GroupFormHarness h(Category::Others);
    h.env.exec(QStringLiteral("DELETE FROM GS"));
    h.nameBox()->setText(QStringLiteral("Кварцы"));
    h.press();
    h.env.clock.advance(100);  // no row at ID 0 or 1: the rule of the fixed ID 2
    h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (1,'Первая','Others')"));
    h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (2,'Вторая','Others')"));
    h.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (7,'Седьмая','Others')"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Группа (элементы) успешно создана"));
    h.env.clock.runAll();
    EXPECT_EQ(h.gsRow(QStringLiteral("Кварцы")).value(0), QStringLiteral("8"));
    EXPECT_EQ(h.gsCount(), 4);
}

class InsertionUnderLock : public ::testing::TestWithParam<WriteLockCase> {};

// A lock before any statement of the insert's transaction: the error box,
// no group, the file free; a lock the other program cannot take while the
// insert holds the file leaves the insert whole.
TEST_P(InsertionUnderLock, WritesWholeOrNothingWithTheErrorText) {
    constexpr int timeoutMs = 300;
    GroupFormHarness h(Category::Chips);
    h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), timeoutMs);
    const auto gs = [&h] { return h.env.rows(QStringLiteral("SELECT * FROM GS ORDER BY ID")); };
    const QList<QStringList> before = gs();
    h.nameBox()->setText(QStringLiteral("Логика «ТТЛ» 😀"));
    h.press();
    h.env.clock.advance(299);  // the low-ID and name checks have run; the insert is 1 ms away
    const QString success = QStringLiteral("Группа (микросхемы) успешно создана");
    const QString error = QStringLiteral("Ошибка %1").arg(DbCode::ExecuteFailed);
    h.env.boxes.expect(BoxAnswer::Ok, GetParam().taken() ? error : success);
    const bool held = runUnderLock(h.env.dbPath(), GetParam(), [&h] { h.env.clock.advance(1); });
    EXPECT_FALSE(h.form->isInserting());
    if (held) {
        EXPECT_EQ(h.env.shared.mesO, error);
        EXPECT_EQ(gs(), before);
    } else {
        EXPECT_EQ(h.env.shared.mesO, success);
        EXPECT_EQ(h.gsRow(QStringLiteral("Логика «ТТЛ» 😀")).value(1), QStringLiteral("Логика «ТТЛ» 😀"));
    }
    // The next press stores the group.
    if (held) h.create(QStringLiteral("Логика «ТТЛ» 😀"), success);
    EXPECT_EQ(h.gsCount(), int(before.size()) + 1);
}

INSTANTIATE_TEST_SUITE_P(GroupInsertion, InsertionUnderLock,
                         ::testing::ValuesIn(writeLockCases({QStringLiteral("^SELECT ID(,Nam)? FROM GS WHERE UGR="),
                                                             QStringLiteral("^SELECT ID FROM GS WHERE CAST\\(ID AS INTEGER\\) IN \\(0,1\\)"),
                                                             QStringLiteral("^INSERT INTO GS")})));

}  // namespace
}  // namespace velmora::test

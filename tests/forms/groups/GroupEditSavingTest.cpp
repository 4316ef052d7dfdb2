#include "GroupEditHarness.h"
#include "OtherToolFiles.h"
#include "WriteLockCases.h"

#include "platform/FileTools.h"
#include "support/LockOnStatement.h"
#include "support/LockWaits.h"

#include <functional>

namespace velmora::test {
namespace {

using H = GroupEditHarness;

const QString kTaken = QStringLiteral("Выбранное имя зарезервировано. Используйте другое ");

// The status texts of one category, as the user reads them.
struct Statuses {
    QString nameFree, nameTaken, membersFound, noMembers, membersMoved, saved, notFound, error;
};

// The words each category uses for its parts in the status texts and questions.
struct Nouns {
    Category category;
    QString plural, genitive, dative;
};

const std::vector<Nouns> kNouns = {
    {Category::Resistors, "резисторы", "резисторов", "резисторам"},
    {Category::Capacitors, "конденсаторы", "конденсаторов", "конденсаторам"},
    {Category::Diodes, "диоды", "диодов", "диодам"},
    {Category::Transistors, "транзисторы", "транзисторов", "транзисторам"},
    {Category::Chips, "микросхемы", "микросхем", "микросхемам"},
    {Category::Others, "элементы", "элементов", "элементам"},
};

const Nouns& nounsOf(const CategoryDescriptor& d) {
    for (const Nouns& n : kNouns)
        if (n.category == d.category) return n;
    ADD_FAILURE() << "no nouns for " << d.table.toStdString();
    return kNouns.front();
}

Statuses statusesOf(const CategoryDescriptor& d) {
    const Nouns& n = nounsOf(d);
    return {"Выбранное имя группы допустимо (" + n.plural + ",группа,правка)",
            "Имя группы зарезервировано (" + n.plural + ",группы,правка)",
            "Найдены связанные с группой " + n.plural + " (правка)",
            "Связанных " + n.genitive + " не обнаружено (правка)",
            "Внесены изменения в члены группы (" + n.plural + ",группа,правка)",
            "Параметры группы (" + n.plural + ") успешно изменены",
            "Группа не найдена (" + n.plural + ",группа,правка)",
            "Ошибка %1 (" + n.plural + ",группа,правка)"};
}

// The question about the member parts, in the category's own words.
QString questionKept(const Nouns& n) {
    return "Внимание! При изменении параметров группы возможно\r\nнекорректное отображение значений параметров её "
           "\r\nчленов.\r\n\r\nНажмите \"Да\",чтобы применить параметры группы\r\nко всем связанным " +
           n.dative + ".\r\nНажмите \"Нет\",чтобы поместить связанные " + n.plural +
           " в\r\nгруппу \"Архивные\".\r\nНажмите \"Отмена\",чтобы продолжить редактирование ";
}
QString questionRenamed(const Nouns& n) {
    return "Внимание! Изменено имя группы. Связанные с ней " + n.plural +
           "\r\nнеобходимо либо определить в группу с новым именем\r\n(при этом,в зависимости от внесённых в "
           "параметры группы\r\nизменений,могут некорректно отображаться названия \r\nпараметров и их единицы "
           "измерения),либо поместить в группу\r\n\"Архивные\".\r\n\r\nНажмите \"Да\",чтобы изменить группу у "
           "всех связанных \r\n" +
           n.genitive + " на новую\r\nНажмите \"Нет\",чтобы поместить связанные " + n.plural +
           " в группу\r\n\"Архивные\"\r\nНажмите \"Отмена\",чтобы продолжить редактирование\r\n ";
}

class EditSaving : public ::testing::TestWithParam<Category> {};

TEST_P(EditSaving, GroupWithoutPartsIsSavedStepByStepAndTheFormHides) {
    H h(GetParam());
    const Statuses s = statusesOf(h.d);
    h.addGroup(2, QStringLiteral("Старая"), {});
    // A group of the same name in another category does not matter while the name stays.
    h.addGroup(3, QStringLiteral("Старая"), {}, h.d.table == "Chips" ? "Others" : "Chips");
    h.open(2);
    h.define(5, QStringLiteral("Uобр"), QStringLiteral("В"));
    h.press();
    h.env.clock.advance(H::kNameQueryAt);
    EXPECT_EQ(h.env.shared.mesO, s.nameFree);
    h.env.clock.advance(GroupEditSaving::kMemberStepMs);
    EXPECT_EQ(h.env.shared.mesO, s.noMembers);
    h.env.clock.advance(H::kUpdateAfterAnswer - 1);
    EXPECT_EQ(h.gsRow(2).value(1 + 5), QStringLiteral("-"));
    EXPECT_TRUE(h.form->isVisible());
    h.env.clock.advance(1);
    EXPECT_EQ(h.gsRow(2).value(1 + 5), QStringLiteral("Uобр;В"));
    EXPECT_EQ(h.env.shared.mesO, s.saved);
    EXPECT_EQ(h.updates, 1);
    EXPECT_FALSE(h.form->isVisible());
    h.env.clock.runAll();
    EXPECT_EQ(h.updates, 1);
    EXPECT_TRUE(h.env.boxes.shown().empty());
    EXPECT_EQ(h.gsRow(3).value(1 + 5), QStringLiteral("-"));
}

TEST_P(EditSaving, AsksAboutTheMembersOnceInItsOwnWords) {
    H h(GetParam());
    const Statuses s = statusesOf(h.d);
    const Nouns& n = nounsOf(h.d);
    h.addGroup(2, QStringLiteral("Старая"), {});
    h.addPart(10, QStringLiteral("Старая"));
    h.addPart(11, QStringLiteral("Старая"));
    h.open(2);
    // Only the very same text keeps the name: letter case and a trailing blank count.
    const std::vector<std::pair<QString, bool>> names = {
        {"Старая", false}, {"СТАРАЯ", true}, {"Старая ", true}, {"Новая", true}};
    for (const auto& [name, rename] : names) {
        SCOPED_TRACE(name.toStdString());
        h.env.boxes.clear();
        h.nameBox()->setText(name);
        h.env.boxes.expect(BoxAnswer::Cancel);
        h.press();
        h.env.clock.runAll();
        ASSERT_EQ(h.env.boxes.shown().size(), 1u);
        EXPECT_EQ(h.env.boxes.shown().front().text, rename ? questionRenamed(n) : questionKept(n));
        EXPECT_EQ(h.env.shared.mesO, s.membersFound);
        EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Старая"));
        EXPECT_EQ(h.ugrOf(10), QStringLiteral("Старая"));
        EXPECT_TRUE(h.form->isVisible());
        EXPECT_FALSE(h.form->isSaving());
    }
}

TEST_P(EditSaving, ANameThatAnyOtherGroupHasIsRefusedOncePerGroup) {
    H h(GetParam());
    const Statuses s = statusesOf(h.d);
    h.addGroup(2, QStringLiteral("Старая"), {});
    h.addGroup(3, QStringLiteral("Занятая"), {}, "Diodes");
    h.addGroup(4, QStringLiteral("Занятая"), {}, "Others");
    h.addPart(5, QStringLiteral("Старая"));
    h.open(2);
    h.nameBox()->setText(QStringLiteral("Занятая"));
    h.env.boxes.expect(BoxAnswer::Ok, kTaken);
    h.env.boxes.expect(BoxAnswer::Ok, kTaken);
    h.press();
    EXPECT_EQ(fieldColour(h.nameBox()), kValidFieldColour);
    h.env.clock.advance(H::kNameQueryAt);
    ASSERT_EQ(h.env.boxes.shown().size(), 2u);
    EXPECT_EQ(h.env.boxes.shown().front().caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(h.env.boxes.shown().front().icon, BoxIcon::Warning);
    EXPECT_EQ(h.env.shared.mesO, s.nameTaken);
    EXPECT_EQ(fieldColour(h.nameBox()), kValidFieldColour);
    h.env.clock.advance(GroupEditSaving::kStepMs);
    EXPECT_EQ(fieldColour(h.nameBox()), kInvalidFieldColour);
    h.env.clock.runAll();
    EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Старая"));
    EXPECT_EQ(h.ugrOf(5), QStringLiteral("Старая"));
    EXPECT_EQ(h.updates, 0);
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_FALSE(h.form->isSaving());
}

// What becomes of the member parts, by the answer to the question.
struct MemberCase {
    const char* name;
    bool rename;
    BoxAnswer answer;
    const char* partsEndIn;  // "new", "old" or "archive"
};

void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.name; }

class EditMembers : public ::testing::TestWithParam<std::tuple<Category, MemberCase>> {};

TEST_P(EditMembers, PartsFollowTheAnswerAfterTheGroupRowAndNoOtherPartMoves) {
    const auto& [category, c] = GetParam();
    H h(category);
    const Statuses s = statusesOf(h.d);
    const QString oldName = QStringLiteral("«Сборка» №1");
    const QString newName = c.rename ? QStringLiteral("Новая «сборка»") : oldName;
    const QString other = h.d.table == "Others" ? QStringLiteral("Chips") : QStringLiteral("Others");
    h.addGroup(2, oldName, {QStringLiteral("Uсм;В"), QStringLiteral("Iк;мА"), QStringLiteral("Pк;Вт")});
    h.addGroup(3, QStringLiteral("Соседи"), {});
    h.addPart(10, oldName);
    h.addPart(11, oldName);
    h.addPart(12, oldName);
    h.addPart(13, QStringLiteral("Соседи"));
    h.addPart(other, 14, oldName);  // same group name in another category
    h.open(2);
    h.nameBox()->setText(newName);
    h.define(8, QStringLiteral("f"), QStringLiteral("МГц"));
    h.env.boxes.expect(c.answer, c.rename ? QStringLiteral("Изменено имя группы") : QStringLiteral("При изменении"));
    h.press();
    h.env.clock.advance(H::kMemberQueryAt);
    ASSERT_EQ(h.env.boxes.shown().size(), 1u);  // asked once for three parts
    const BoxRequest& question = h.env.boxes.shown().front();
    EXPECT_EQ(question.text, c.rename ? questionRenamed(nounsOf(h.d)) : questionKept(nounsOf(h.d)));
    EXPECT_EQ(question.caption, QStringLiteral("Внимание"));
    EXPECT_EQ(question.buttons, BoxButtons::YesNoCancel);
    EXPECT_EQ(question.icon, BoxIcon::Warning);
    EXPECT_EQ(question.defaultButton, 0);
    EXPECT_EQ(h.env.shared.mesO, s.membersFound);
    const QString partsUgr = QString::fromUtf8(c.partsEndIn) == "new"   ? newName
                             : QString::fromUtf8(c.partsEndIn) == "old" ? oldName
                                                                         : QStringLiteral("Архивные");
    // The group's row and its parts change in one step, never the parts alone.
    h.env.clock.advance(H::kUpdateAfterAnswer - 1);
    EXPECT_EQ(h.gsRow(2).value(0), oldName);
    for (int id : {10, 11, 12}) EXPECT_EQ(h.ugrOf(id), oldName) << id;
    h.env.clock.advance(1);
    if (c.answer != BoxAnswer::Cancel) {
        EXPECT_EQ(h.gsRow(2).value(0), newName);
        for (int id : {10, 11, 12}) EXPECT_EQ(h.ugrOf(id), partsUgr) << id;
    }
    if (partsUgr != oldName) {
        // The parts' status stays for a whole period of the status line; then
        // the save ends as one without a move: its success text, the form
        // hidden with it, the page told.
        EXPECT_EQ(h.env.shared.mesO, s.membersMoved);
        EXPECT_EQ(h.updates, 0);
        EXPECT_TRUE(h.form->isVisible());
        EXPECT_TRUE(h.form->isSaving());
        h.env.clock.advance(GroupEditSaving::kStatusShownMs - 1);
        EXPECT_EQ(h.env.shared.mesO, s.membersMoved);
        EXPECT_TRUE(h.form->isVisible());
        h.env.clock.advance(1);
        EXPECT_EQ(h.env.shared.mesO, s.saved);
        EXPECT_EQ(h.updates, 1);
        EXPECT_FALSE(h.form->isVisible());
        EXPECT_FALSE(h.form->isSaving());
    }
    h.env.clock.runAll();

    if (c.answer == BoxAnswer::Cancel) {
        EXPECT_EQ(h.gsRow(2).value(0), oldName);
        EXPECT_EQ(h.gsRow(2).value(1 + 8), QStringLiteral("-"));
        EXPECT_EQ(h.env.shared.mesO, s.membersFound);
        EXPECT_EQ(h.updates, 0);
        EXPECT_TRUE(h.form->isVisible());
        EXPECT_EQ(h.nameBox()->text(), newName);
    } else {
        EXPECT_EQ(h.gsRow(2).value(0), newName);
        EXPECT_EQ(h.gsRow(2).value(1 + 8), QStringLiteral("f;МГц"));
        EXPECT_EQ(h.env.shared.mesO, s.saved);
        EXPECT_EQ(h.updates, 1);
        EXPECT_FALSE(h.form->isVisible());
    }
    for (int id : {10, 11, 12}) EXPECT_EQ(h.ugrOf(id), partsUgr) << id;
    EXPECT_EQ(h.ugrOf(13), QStringLiteral("Соседи"));
    EXPECT_EQ(h.ugrOf(other, 14), oldName);
    EXPECT_EQ(h.gsRow(3).value(0), QStringLiteral("Соседи"));
}

const std::vector<MemberCase> kMemberCases = {
    {"RenamedCarriedOver", true, BoxAnswer::Yes, "new"},
    {"RenamedArchived", true, BoxAnswer::No, "archive"},
    {"RenamedCancelled", true, BoxAnswer::Cancel, "old"},
    {"KeptStay", false, BoxAnswer::Yes, "old"},
    {"KeptArchived", false, BoxAnswer::No, "archive"},
    {"KeptCancelled", false, BoxAnswer::Cancel, "old"},
};

INSTANTIATE_TEST_SUITE_P(GroupEditForm, EditMembers,
                         ::testing::Combine(::testing::Values(Category::Others, Category::Transistors,
                                                              Category::Resistors),
                                            ::testing::ValuesIn(kMemberCases)),
                         [](const auto& info) {
                             return descriptor(std::get<0>(info.param)).table.toStdString() + "_" +
                                    std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(GroupEditForm, EditSaving,
                         ::testing::Values(Category::Resistors, Category::Capacitors, Category::Diodes,
                                           Category::Transistors, Category::Chips, Category::Others),
                         [](const auto& info) { return descriptor(info.param).table.toStdString(); });

// A trigger that makes every change of `table` fail, as a locked or broken file would.
void breakUpdates(H& h, const QString& table) {
    h.env.exec(QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'занято'); END")
                   .arg(table));
}

TEST(GroupEditSaving, FailingGroupUpdateLeavesThePartsWhereTheyWere) {
    H h(Category::Chips);
    const Statuses s = statusesOf(h.d);
    h.addGroup(2, QStringLiteral("Логика"), {});
    h.addPart(10, QStringLiteral("Логика"));
    breakUpdates(h, "GS");
    h.open(2);
    h.nameBox()->setText(QStringLiteral("ТТЛ"));
    h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.env.shared.mesO, fillText(s.error, {"1005"}));
    EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Логика"));
    EXPECT_EQ(h.ugrOf(10), QStringLiteral("Логика"));
    EXPECT_EQ(h.updates, 0);
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_FALSE(h.form->isSaving());
}

TEST(GroupEditSaving, AFailingMoveUndoesTheRenameAndPressingAgainCompletesIt) {
    H h(Category::Diodes);
    const Statuses s = statusesOf(h.d);
    h.addGroup(2, QStringLiteral("Шоттки"), {});
    h.addPart(10, QStringLiteral("Шоттки"));
    breakUpdates(h, "Diodes");
    h.open(2);
    h.nameBox()->setText(QStringLiteral("Шоттки быстрые"));
    h.define(2, QStringLiteral("Uобр"), QStringLiteral("В"));
    h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.env.shared.mesO, fillText(s.error, {"1005"}));
    // The group and its parts still agree: neither changed.
    EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Шоттки"));
    EXPECT_EQ(h.gsRow(2).value(1 + 2), QStringLiteral("-"));
    EXPECT_EQ(h.ugrOf(10), QStringLiteral("Шоттки"));
    EXPECT_EQ(h.updates, 0);
    EXPECT_TRUE(h.form->isVisible());

    h.env.exec(QStringLiteral("DROP TRIGGER no_update"));
    h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Шоттки быстрые"));
    EXPECT_EQ(h.gsRow(2).value(1 + 2), QStringLiteral("Uобр;В"));
    EXPECT_EQ(h.ugrOf(10), QStringLiteral("Шоттки быстрые"));
    EXPECT_EQ(h.env.shared.mesO, s.saved);
    EXPECT_EQ(h.updates, 1);
}

// What another instance does to the group between the opening and the save.
struct ChangedMeanwhile {
    const char* name;
    std::function<void(H&)> change;
    QStringList gsAfter;  // Nam of ID 2 and ID 3 as the other instance left them
    QString partsAfter;   // the UGR of the old group's parts as it left them
};

void PrintTo(const ChangedMeanwhile& c, std::ostream* os) { *os << c.name; }

const std::vector<ChangedMeanwhile> kChangedMeanwhile = {
    {"DeletedAndAnotherMadeAtItsId",
     [](H& h) {
         h.env.exec(QStringLiteral("DELETE FROM GS WHERE ID=3"));
         h.addGroup(3, QStringLiteral("Новенькая 😀"), {QStringLiteral("f;Гц")});
     },
     {"Соседка", "Новенькая 😀"}, "Старая «А»"},
    {"Renumbered",
     [](H& h) {
         // The row at ID 2 was removed and the others moved up by one.
         h.env.exec(QStringLiteral("DELETE FROM GS WHERE ID=2"));
         h.env.exec(QStringLiteral("UPDATE GS SET ID=ID-1 WHERE ID>2"));
     },
     {"Старая «А»", "Четвёртая"}, "Старая «А»"},
    {"RenamedWithItsParts",
     [](H& h) {
         h.env.exec(QStringLiteral("UPDATE GS SET Nam='Чужое имя' WHERE ID=3"));
         h.env.exec(fillText(QStringLiteral("UPDATE %1 SET UGR='Чужое имя' WHERE UGR='Старая «А»'"), {h.d.table}));
     },
     {"Соседка", "Чужое имя"}, "Чужое имя"},
};

class EditChangedMeanwhile
    : public ::testing::TestWithParam<std::tuple<Category, ChangedMeanwhile, BoxAnswer>> {};

// The save writes nothing, says the group is not found and stays open.
TEST_P(EditChangedMeanwhile, NothingIsWrittenAndTheGroupIsNotFound) {
    const auto& [category, c, answer] = GetParam();
    H h(category);
    const Statuses s = statusesOf(h.d);
    h.addGroup(2, QStringLiteral("Соседка"), {QStringLiteral("Iк;мА")});
    h.addGroup(3, QStringLiteral("Старая «А»"), {QStringLiteral("Uсм;В")});
    h.addGroup(4, QStringLiteral("Четвёртая"), {});
    h.addPart(10, QStringLiteral("Старая «А»"));
    h.addPart(11, QStringLiteral("Соседка"));
    h.open(3);
    h.nameBox()->setText(QStringLiteral("Переименована"));
    h.define(h.firstTyped() + 1, QStringLiteral("P"), QStringLiteral("Вт"));
    // The other instance acts while the question about the parts is open;
    // the answer then changes nothing.
    QList<QStringList> gsBefore;
    h.env.boxes.expect(answer, QStringLiteral("Изменено имя"), [&h, &c = c, &gsBefore] {
        c.change(h);
        gsBefore = h.env.rows(QStringLiteral("SELECT * FROM GS ORDER BY ID"));
    });
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.env.shared.mesO, s.notFound);
    EXPECT_EQ(h.env.rows(QStringLiteral("SELECT * FROM GS ORDER BY ID")), gsBefore);
    EXPECT_EQ(h.gsRow(2).value(0), c.gsAfter.value(0));
    EXPECT_EQ(h.gsRow(3).value(0), c.gsAfter.value(1));
    EXPECT_EQ(h.ugrOf(10), c.partsAfter);
    EXPECT_EQ(h.ugrOf(11), QStringLiteral("Соседка"));
    EXPECT_EQ(h.updates, 0);
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_FALSE(h.form->isSaving());
}

INSTANTIATE_TEST_SUITE_P(
    GroupEditForm, EditChangedMeanwhile,
    ::testing::Combine(::testing::Values(Category::Resistors, Category::Capacitors, Category::Diodes,
                                         Category::Transistors, Category::Chips, Category::Others),
                       ::testing::ValuesIn(kChangedMeanwhile), ::testing::Values(BoxAnswer::Yes, BoxAnswer::No)),
    [](const auto& info) {
        return descriptor(std::get<0>(info.param)).table.toStdString() + "_" + std::get<1>(info.param).name +
               (std::get<2>(info.param) == BoxAnswer::Yes ? "_CarryOver" : "_Archive");
    });

// Nothing changed, on a group another instance changed meanwhile: the save
// says the group is not found, not that it was changed, and stays open.
TEST(GroupEditSaving, NothingChangedOnAGroupChangedMeanwhileIsReportedNotFound) {
    for (const ChangedMeanwhile& c : kChangedMeanwhile) {
        SCOPED_TRACE(c.name);
        H h(Category::Others);
        const Statuses s = statusesOf(h.d);
        h.addGroup(2, QStringLiteral("Соседка"), {QStringLiteral("Iк;мА")});
        h.addGroup(3, QStringLiteral("Старая «А»"), {QStringLiteral("Uсм;В")});
        h.addGroup(4, QStringLiteral("Четвёртая"), {});
        h.open(3);
        c.change(h);
        const QList<QStringList> gsBefore = h.env.rows(QStringLiteral("SELECT * FROM GS ORDER BY ID"));
        h.press();
        h.env.clock.runAll();
        EXPECT_EQ(h.env.shared.mesO, s.notFound);
        EXPECT_EQ(h.env.rows(QStringLiteral("SELECT * FROM GS ORDER BY ID")), gsBefore);
        EXPECT_EQ(h.updates, 0);
        EXPECT_TRUE(h.form->isVisible());
        EXPECT_FALSE(h.form->isSaving());
    }
}

// Whether a new name is taken is decided ignoring letter case, in Cyrillic as
// in Latin. Only the group itself is left out: its own name in another case
// is free unless another group, of any category, bears that name.
TEST(GroupEditSaving, ANameTakenInAnotherLetterCaseIsRefused) {
    const struct {
        const char* newName;
        bool taken;
    } cases[] = {
        {"шоттки", true},      {"ШОТТКИ", true},     {"bat54 Smd", true}, {"БЫСТРЫЕ", true},
        {"быстрые", true},     {"A_B%", true},       {"AxBy", false},     {"Свободная", false},
        {"БыСтРыЕ 2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newName);
        H h(Category::Diodes);
        const Statuses s = statusesOf(h.d);
        h.addGroup(2, QStringLiteral("Быстрые"), {});
        h.addGroup(3, QStringLiteral("Шоттки"), {});
        h.addGroup(4, QStringLiteral("BAT54 SMD"), {}, "Others");
        h.addGroup(5, QStringLiteral("a_b%"), {}, "Chips");
        // Another category's group of the old name in another case has it.
        h.addGroup(6, QStringLiteral("быстрые"), {}, "Transistors");
        h.open(2);
        h.nameBox()->setText(QString::fromUtf8(c.newName));
        if (c.taken) h.env.boxes.expect(BoxAnswer::Ok, kTaken);
        h.press();
        h.env.clock.runAll();
        EXPECT_EQ(h.env.boxes.shown().size(), c.taken ? 1u : 0u);
        EXPECT_EQ(h.env.shared.mesO, c.taken ? s.nameTaken : s.saved);
        EXPECT_EQ(h.gsRow(2).value(0), c.taken ? QStringLiteral("Быстрые") : QString::fromUtf8(c.newName));
    }
}

// Its parts are no longer the group's: nothing asks about them.
TEST(GroupEditSaving, AGroupRemovedMeanwhileIsReportedNotFoundAndItsPartsStay) {
    H h(Category::Capacitors);
    const Statuses s = statusesOf(h.d);
    h.addGroup(2, QStringLiteral("Керамика"), {});
    h.addPart(10, QStringLiteral("Керамика"));
    h.open(2);
    h.env.exec(QStringLiteral("DELETE FROM GS WHERE ID=2"));
    h.nameBox()->setText(QStringLiteral("Керамика X7R"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.env.shared.mesO, s.notFound);
    EXPECT_EQ(h.ugrOf(10), QStringLiteral("Керамика"));
    EXPECT_EQ(h.updates, 0);
    EXPECT_TRUE(h.form->isVisible());
}

TEST(GroupEditSaving, TheArchiveGroupIsNeverRenamedAwayAndNoGroupTakesItsName) {
    for (const bool storedAsArchive : {false, true}) {
        H h(Category::Others);
        h.addGroup(2, storedAsArchive ? QStringLiteral("Архивные") : QStringLiteral("Кварцы"), {});
        h.addPart(10, QStringLiteral("Архивные"));
        h.open(2);
        h.nameBox()->setText(storedAsArchive ? QStringLiteral("Старьё") : QStringLiteral("Архивные"));
        paintField(h.nameBox(), kInvalidFieldColour);
        h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Эту группу править нельзя"));
        h.press();
        ASSERT_EQ(h.env.boxes.shown().size(), 1u);
        EXPECT_EQ(h.env.boxes.shown().front().caption, QStringLiteral("Запрещено"));
        EXPECT_EQ(h.env.boxes.shown().front().icon, BoxIcon::Error);
        EXPECT_FALSE(h.form->isVisible());
        EXPECT_EQ(fieldColour(h.nameBox()), kValidFieldColour);
        h.env.clock.runAll();
        EXPECT_EQ(h.gsRow(2).value(0), storedAsArchive ? QStringLiteral("Архивные") : QStringLiteral("Кварцы"));
        EXPECT_EQ(h.ugrOf(10), QStringLiteral("Архивные"));
        EXPECT_EQ(h.env.shared.mesO, QStringLiteral("Строка состояния"));
    }
    // Only the exact name is reserved.
    H h(Category::Others);
    h.addGroup(2, QStringLiteral("Кварцы"), {});
    h.open(2);
    h.nameBox()->setText(QStringLiteral("архивные"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("архивные"));
}

TEST(GroupEditSaving, QuotesAndPlaceholdersAreStoredAsTyped) {
    H h(Category::Others);
    const QString oldName = QStringLiteral("Д'Арк %1");
    const QString newName = QStringLiteral("Реле \"О'Нил\" %3 %% №2");
    h.addGroup(2, oldName, {QStringLiteral("I'%2;%1'")});
    h.addPart(10, oldName);
    h.addPart(11, QStringLiteral("Д'Арк %3"));
    h.open(2);
    EXPECT_EQ(h.symbolBox(1)->text(), QStringLiteral("I'%2"));
    EXPECT_EQ(h.unitBox(1)->text(), QStringLiteral("%1'"));
    h.nameBox()->setText(newName);
    h.define(2, QStringLiteral("%3'"), QStringLiteral("'%%"));
    h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
    h.press();
    h.env.clock.runAll();
    const QStringList row = h.gsRow(2);
    EXPECT_EQ(row.value(0), newName);
    EXPECT_EQ(row.value(2), QStringLiteral("I'%2;%1'"));
    EXPECT_EQ(row.value(3), QStringLiteral("%3';'%%"));
    EXPECT_EQ(h.ugrOf(10), newName);
    EXPECT_EQ(h.ugrOf(11), QStringLiteral("Д'Арк %3"));
    EXPECT_EQ(h.updates, 1);
}

// A NUL or a lone surrogate pasted into the form's boxes shows and is stored
// as U+FFFD: the file holds valid UTF-8 and what the user saw.
TEST(GroupEditSaving, PastedCharactersNoFileCanHoldAreStoredAsTheyShow) {
    H h(Category::Chips);
    h.addGroup(2, QStringLiteral("Логика"), {});
    h.open(2);
    const QString nul(QChar(0)), lone(QChar(0xDC00)), r(QChar(0xFFFD));
    h.nameBox()->setText(QStringLiteral("ТТЛ"));
    h.nameBox()->setCursorPosition(3);
    h.nameBox()->insert(nul + QStringLiteral("К155") + lone);
    EXPECT_TRUE(h.nameBox()->text() == QStringLiteral("ТТЛ") + r + QStringLiteral("К155") + r);
    h.define(1, QStringLiteral("U"), QString());
    h.unitBox(1)->insert(QStringLiteral("В") + nul);
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.updates, 1);
    EXPECT_EQ(h.env.scalar(QStringLiteral("SELECT hex(Nam) FROM GS WHERE ID=2")),
              (QStringLiteral("ТТЛ") + r + QStringLiteral("К155") + r).toUtf8().toHex().toUpper());
    EXPECT_TRUE(h.gsRow(2).value(2) == QStringLiteral("U;В") + r);
}

// Another program locks the file as the group is about to be written: the
// save waits it out once, writes nothing, and a press once the lock is gone
// saves the group with its parts.
TEST(GroupEditSaving, ALockAtTheUpdateCostsOneWaitAndChangesNothing) {
    constexpr int timeoutMs = 400;
    H h(Category::Transistors);
    const Statuses s = statusesOf(h.d);
    h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), timeoutMs);
    h.addGroup(2, QStringLiteral("Полевые"), {});
    h.addPart(10, QStringLiteral("Полевые"));
    h.open(2);
    h.nameBox()->setText(QStringLiteral("МОП «N»"));
    LockOnStatement lock(h.env.dbPath(), QStringLiteral("BEGIN IMMEDIATE"));
    h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
    const LockWaitsSince waited;
    h.press();
    h.env.clock.runAll();
    lock.unhook();
    ASSERT_TRUE(lock.locked());
    EXPECT_LE(waited.count(), 1) << "statements of the save that waited for the lock";
    EXPECT_EQ(h.env.shared.mesO, fillText(s.error, {"1005"}));
    EXPECT_FALSE(h.form->isSaving());
    EXPECT_TRUE(h.form->isVisible());
    lock.release();
    EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Полевые"));
    EXPECT_EQ(h.ugrOf(10), QStringLiteral("Полевые"));

    h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("МОП «N»"));
    EXPECT_EQ(h.ugrOf(10), QStringLiteral("МОП «N»"));
    EXPECT_EQ(h.updates, 1);
}

TEST(GroupEditSaving, APressWhileASaveRunsIsIgnored) {
    H h(Category::Transistors);
    h.addGroup(2, QStringLiteral("Биполярные"), {});
    h.open(2);
    h.nameBox()->setText(QStringLiteral("Первое"));
    h.press();
    h.env.clock.advance(H::kNameQueryAt + 10);
    h.nameBox()->setText(QStringLiteral("Второе"));
    h.press();
    EXPECT_TRUE(h.form->isSaving());
    h.env.clock.runAll();
    EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Первое"));
    EXPECT_EQ(h.updates, 1);
    EXPECT_TRUE(h.env.boxes.shown().empty());
}

// Opening the form again while its save runs leaves that save to its end:
// it writes the group and name it was pressed with, says so and tells the
// page; the form, brought to the front at once, shows the new group once the
// save has ended, and is not hidden by its success. Its own save then runs.
TEST(GroupEditSaving, ReopeningCarriesOutTheSaveOfTheLastOpeningFirst) {
    // Before the name check, before the member query, right before the write.
    for (const int reopenAt : {H::kNameQueryAt - 1, H::kNameQueryAt, H::kMemberQueryAt + H::kUpdateAfterAnswer - 1}) {
        SCOPED_TRACE(reopenAt);
        H h(Category::Resistors);
        const Statuses s = statusesOf(h.d);
        h.addGroup(2, QStringLiteral("Подстроечные"), {});
        h.addGroup(3, QStringLiteral("Переменные"), {});
        h.open(2);
        h.nameBox()->setText(QStringLiteral("Многооборотные"));
        h.press();
        h.env.clock.advance(reopenAt);
        h.open(3);  // the user opens another group meanwhile
        EXPECT_TRUE(h.form->isVisible());
        EXPECT_FALSE(h.form->isEnabled());
        EXPECT_EQ(h.nameBox()->text(), QStringLiteral("Многооборотные"));
        h.env.clock.runAll();
        EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Многооборотные"));
        EXPECT_EQ(h.gsRow(3).value(0), QStringLiteral("Переменные"));
        EXPECT_EQ(h.env.shared.mesO, s.saved);
        EXPECT_TRUE(h.env.boxes.shown().empty());
        EXPECT_EQ(h.updates, 1);
        EXPECT_TRUE(h.form->isVisible());
        EXPECT_TRUE(h.form->isEnabled());
        EXPECT_FALSE(h.form->isSaving());
        EXPECT_EQ(h.nameBox()->text(), QStringLiteral("Переменные"));

        h.nameBox()->setText(QStringLiteral("Ползунковые"));
        h.press();
        h.env.clock.runAll();
        EXPECT_EQ(h.gsRow(3).value(0), QStringLiteral("Ползунковые"));
        EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Многооборотные"));
        EXPECT_EQ(h.updates, 2);
        EXPECT_FALSE(h.form->isVisible());
    }
}

TEST(GroupEditSaving, NoDatabaseEndsTheSaveWithTheConnectionError) {
    H h(Category::Others, false);
    const Statuses s = statusesOf(h.d);
    GroupSnapshot group;
    group.id = QStringLiteral("2");
    group.name = QStringLiteral("Кварцы");
    group.definitions.fill(QStringLiteral("-"));
    h.form->open(group);
    h.press();
    EXPECT_EQ(h.env.shared.mesO, fillText(s.error, {"1003"}));
    h.env.clock.runAll();
    EXPECT_EQ(h.env.shared.mesO, fillText(s.error, {"1003"}));
    EXPECT_FALSE(h.form->isSaving());
    EXPECT_EQ(h.updates, 0);
    EXPECT_TRUE(h.form->isVisible());
    // Once the database is there, the next press connects.
    h.env.useDatabase();
    h.addGroup(2, QStringLiteral("Кварцы"), {});
    h.nameBox()->setText(QStringLiteral("Резонаторы"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Резонаторы"));
}

// ---- what a save writes, and when another instance changed the group meanwhile

// What this user does in the form, and what another instance changed in the
// file after the form was opened. Parameters count from the first one the
// user defines (`f`).
struct OnlyChangedCase {
    const char* name;
    std::function<void(H&, int f)> userDoes;
    std::function<void(H&, int f)> otherDid;
    QString newName;                 // empty: the name is left as shown
    QList<std::pair<int, QString>> userWrites;  // offset from f, definition
};

void PrintTo(const OnlyChangedCase& c, std::ostream* os) { *os << c.name; }

void setPar(H& h, int k, const QString& definition) {
    h.env.exec(fillSql(QStringLiteral("UPDATE GS SET Par%1='%2' WHERE ID=2"), {QString::number(k), definition}));
}

const std::vector<OnlyChangedCase> kOnlyChanged = {
    {"RenameOnly", [](H& h, int) { h.nameBox()->setText(QStringLiteral("МОП «N» 😀")); },
     [](H& h, int f) { setPar(h, f, QStringLiteral("Uси;кВ")); }, QStringLiteral("МОП «N» 😀"), {}},
    {"OneDefinition", [](H& h, int f) { h.define(f + 1, QStringLiteral("Iс"), QStringLiteral("А")); },
     [](H& h, int f) {
         setPar(h, f, QStringLiteral("Uси;кВ"));
         setPar(h, f + 2, QStringLiteral("h21;-"));
     },
     {}, {{1, QStringLiteral("Iс;А")}}},
    {"OneUnchecked", [](H& h, int f) { h.checkBox(f + 1)->click(); },
     [](H& h, int f) { setPar(h, f, QStringLiteral("Uси;кВ")); }, {}, {{1, QStringLiteral("-")}}},
    {"OneEnabled", [](H& h, int f) { h.define(f + 3, QStringLiteral("f'"), QStringLiteral("МГц")); },
     [](H& h, int f) { setPar(h, f + 1, QStringLiteral("Iб;мкА")); }, {}, {{3, QStringLiteral("f';МГц")}}},
    {"NothingChanged", [](H&, int) {}, [](H& h, int f) { setPar(h, f, QStringLiteral("Uси;кВ")); }, {}, {}},
    {"TypedBackAsShown",
     [](H& h, int f) {
         h.define(f, QStringLiteral("X"), QStringLiteral("Y"));
         h.define(f, QStringLiteral("Uсм"), QStringLiteral("В"));
     },
     [](H& h, int f) { setPar(h, f + 1, QStringLiteral("Iб;мкА")); }, {}, {}},
};

class EditOnlyChanged : public ::testing::TestWithParam<std::tuple<Category, OnlyChangedCase>> {};

// A save writes the name and the definitions the user changed, nothing else:
// what another instance changed meanwhile in a field this user left as shown
// stays. Nothing changed: nothing written.
TEST_P(EditOnlyChanged, WritesOnlyWhatTheUserChanged) {
    const auto& [category, c] = GetParam();
    H h(category);
    const Statuses s = statusesOf(h.d);
    const int f = h.firstTyped();
    const QString original = QStringLiteral("Полевые «N»");
    QStringList defs;
    if (h.d.isValueVariant()) defs << h.d.fixedDefinition1Create << h.d.fixedDefinition2Create;
    defs << QStringLiteral("Uсм;В") << QStringLiteral("Iк;мА");
    h.addGroup(2, original, defs);
    h.open(2);
    c.otherDid(h, f);
    QStringList expected = h.gsRow(2);  // Nam, UGR, Par1..Par10 as the other instance left them
    c.userDoes(h, f);
    if (!c.newName.isEmpty()) expected[0] = c.newName;
    for (const auto& [offset, definition] : c.userWrites) expected[1 + f + offset] = definition;
    const bool writes = !c.newName.isEmpty() || !c.userWrites.isEmpty();
    // The value variant's own fixed definitions go with any change of the row.
    if (writes && h.d.isValueVariant()) {
        expected[2] = h.d.fixedDefinition1Edit;
        expected[3] = h.d.fixedDefinition2Edit;
    }
    QStringList updates;
    Database::setStatementHook([&updates](const QString& sql) {
        if (sql.startsWith(QStringLiteral("UPDATE GS"))) updates << sql;
    });
    h.press();
    h.env.clock.runAll();
    Database::setStatementHook(nullptr);
    EXPECT_EQ(h.gsRow(2), expected);
    EXPECT_EQ(updates.size(), writes ? 1 : 0) << updates.join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(h.env.shared.mesO, s.saved);
    EXPECT_EQ(h.updates, 1);
    EXPECT_FALSE(h.form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(GroupEditForm, EditOnlyChanged,
                         ::testing::Combine(::testing::Values(Category::Transistors, Category::Resistors),
                                            ::testing::ValuesIn(kOnlyChanged)),
                         [](const auto& info) {
                             return descriptor(std::get<0>(info.param)).table.toStdString() + "_" +
                                    std::get<1>(info.param).name;
                         });

// Older files hold groups whose names differ only in letter case. Renaming
// one onto the other's name is refused, whoever is left out; a name kept as
// it is, or changed in case only where no other group has it, is free.
TEST(GroupEditSaving, ARenameOntoACaseTwinIsRefused) {
    H h(Category::Others);
    const Statuses s = statusesOf(h.d);
    h.addGroup(2, QStringLiteral("Реле"), {QStringLiteral("U;В")});
    h.addGroup(3, QStringLiteral("реле"), {QStringLiteral("I;А")});
    h.addGroup(4, QStringLiteral("Кварцы"), {});
    h.addPart(10, QStringLiteral("реле"));
    for (const int id : {3, 2}) {
        SCOPED_TRACE(id);
        h.open(id);
        h.nameBox()->setText(id == 3 ? QStringLiteral("Реле") : QStringLiteral("РЕЛЕ"));
        h.env.boxes.expect(BoxAnswer::Ok, kTaken);
        h.press();
        h.env.clock.runAll();
        EXPECT_EQ(h.env.shared.mesO, s.nameTaken);
        EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Реле"));
        EXPECT_EQ(h.gsRow(3).value(0), QStringLiteral("реле"));
        EXPECT_EQ(h.ugrOf(10), QStringLiteral("реле"));
        EXPECT_TRUE(h.form->isVisible());
    }
    // The twin keeps its own name while its definitions change.
    h.open(3);
    h.define(1, QStringLiteral("I"), QStringLiteral("мА"));
    h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("При изменении"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.gsRow(3).mid(0, 3), QStringList({"реле", "Others", "I;мА"}));
    // A change of case alone, with no twin, is a rename like any other.
    h.open(4);
    h.nameBox()->setText(QStringLiteral("КВАРЦЫ"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.gsRow(4).value(0), QStringLiteral("КВАРЦЫ"));
    EXPECT_EQ(h.updates, 2);
}

// Another instance takes the new name, in another letter case and in another
// category, after this save's name check: the write checks again and
// refuses it as the check would have. Without the LIKE module too.
TEST(GroupEditSaving, ANameTakenAfterItsCheckIsRefusedAtTheWrite) {
    for (const bool likeModule : {true, false}) {
        SCOPED_TRACE(likeModule);
        H h(Category::Diodes);
        const Statuses s = statusesOf(h.d);
        if (!likeModule) h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), 2000);
        h.addGroup(2, QStringLiteral("Быстрые"), {QStringLiteral("Uобр;В")});
        h.addPart(10, QStringLiteral("Быстрые"));
        h.open(2);
        h.nameBox()->setText(QStringLiteral("Шоттки"));
        h.define(2, QStringLiteral("Iпр"), QStringLiteral("А"));
        h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
        h.press();
        h.env.clock.advance(H::kMemberQueryAt);
        EXPECT_EQ(h.env.boxes.shown().size(), 1u);
        h.addGroup(3, QStringLiteral("шоттки"), {}, QStringLiteral("Transistors"));
        h.env.boxes.expect(BoxAnswer::Ok, kTaken);
        h.env.clock.advance(H::kUpdateAfterAnswer);
        ASSERT_EQ(h.env.boxes.shown().size(), 2u);
        EXPECT_EQ(h.env.shared.mesO, s.nameTaken);
        EXPECT_EQ(h.gsRow(2).mid(0, 4), QStringList({"Быстрые", "Diodes", "Uобр;В", "-"}));
        EXPECT_EQ(h.ugrOf(10), QStringLiteral("Быстрые"));
        EXPECT_FALSE(h.form->isSaving());
        h.env.clock.advance(GroupEditSaving::kStepMs);
        EXPECT_EQ(fieldColour(h.nameBox()), kInvalidFieldColour);
        h.env.clock.runAll();
        EXPECT_EQ(h.updates, 0);
        EXPECT_TRUE(h.form->isVisible());
    }
}

// What becomes of a part that another instance adds to the group after the
// member question (or after the member query found none).
struct LatePartCase {
    const char* name;
    bool membersAtStart;
    bool rename;
    BoxAnswer answer;
    const char* lateEndsIn;  // "new" or "archive"
};

void PrintTo(const LatePartCase& c, std::ostream* os) { *os << c.name; }

class EditLatePart : public ::testing::TestWithParam<LatePartCase> {};

// No part is left under a name no group has: the write moves whatever parts
// name the group at that moment, with the group's row.
TEST_P(EditLatePart, GoesWithTheGroup) {
    const LatePartCase& c = GetParam();
    H h(Category::Chips);
    const Statuses s = statusesOf(h.d);
    const QString oldName = QStringLiteral("Логика 'ТТЛ'");
    const QString newName = c.rename ? QStringLiteral("ТТЛШ «серия»") : oldName;
    h.addGroup(2, oldName, {});
    if (c.membersAtStart) {
        h.addPart(10, oldName);
        h.env.boxes.expect(c.answer);
    }
    h.open(2);
    h.nameBox()->setText(newName);
    h.define(3, QStringLiteral("f"), QStringLiteral("МГц"));
    h.press();
    h.env.clock.advance(H::kMemberQueryAt);
    h.addPart(11, oldName);  // by another instance, after the question
    h.env.clock.advance(H::kUpdateAfterAnswer);
    EXPECT_EQ(h.env.shared.mesO, s.membersMoved);
    const QString target = QString::fromUtf8(c.lateEndsIn) == "new" ? newName : QStringLiteral("Архивные");
    EXPECT_EQ(h.ugrOf(11), target);
    if (c.membersAtStart) EXPECT_EQ(h.ugrOf(10), target);
    EXPECT_EQ(h.gsRow(2).value(0), newName);
    EXPECT_EQ(h.env.scalar(fillSql(QStringLiteral("SELECT COUNT(*) FROM Chips WHERE UGR='%1'"), {oldName})),
              c.rename ? "0" : QString::number(int(target == oldName) * (c.membersAtStart ? 2 : 1)));
    h.env.clock.advance(GroupEditSaving::kStatusShownMs);
    EXPECT_EQ(h.env.shared.mesO, s.saved);
    EXPECT_EQ(h.updates, 1);
}

INSTANTIATE_TEST_SUITE_P(GroupEditForm, EditLatePart,
                         ::testing::Values(LatePartCase{"RenamedNoMembersAtFirst", false, true, BoxAnswer::Yes, "new"},
                                           LatePartCase{"RenamedCarriedOver", true, true, BoxAnswer::Yes, "new"},
                                           LatePartCase{"RenamedArchived", true, true, BoxAnswer::No, "archive"},
                                           LatePartCase{"KeptArchived", true, false, BoxAnswer::No, "archive"}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a members move the save keeps the parts' status for a whole period
// of the status line, then ends with its success text and hides. Opened
// again meanwhile, the form ends that save at once (its success text, the
// page told) and stays open on the new group, taking its presses.
TEST(GroupEditSaving, TheStatusHoldAfterAMembersMoveSwallowsNoInput) {
    for (const bool pressAfterReopening : {false, true}) {
        SCOPED_TRACE(pressAfterReopening);
        H h(Category::Others);
        const Statuses s = statusesOf(h.d);
        h.addGroup(2, QStringLiteral("Кварцы"), {});
        h.addGroup(3, QStringLiteral("Дроссели"), {});
        h.addPart(10, QStringLiteral("Кварцы"));
        h.open(2);
        h.nameBox()->setText(QStringLiteral("Резонаторы «Б»"));
        h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
        h.press();
        h.env.clock.advance(H::kMemberQueryAt + H::kUpdateAfterAnswer);
        EXPECT_EQ(h.ugrOf(10), QStringLiteral("Резонаторы «Б»"));
        EXPECT_EQ(h.env.shared.mesO, s.membersMoved);
        EXPECT_TRUE(h.form->isVisible());
        EXPECT_TRUE(h.form->isSaving());
        EXPECT_EQ(h.updates, 0);

        h.env.clock.advance(10);
        h.open(3);  // while the status is held
        EXPECT_EQ(h.env.shared.mesO, s.saved);
        EXPECT_EQ(h.updates, 1);
        EXPECT_TRUE(h.form->isVisible());
        EXPECT_FALSE(h.form->isSaving());
        h.nameBox()->setText(QStringLiteral("Катушки"));
        if (pressAfterReopening) {
            h.press();
            EXPECT_TRUE(h.form->isSaving());
            h.env.clock.advance(H::kMemberQueryAt + H::kUpdateAfterAnswer - 1);
            EXPECT_TRUE(h.form->isVisible());
            h.env.clock.advance(1);
            EXPECT_EQ(h.gsRow(3).value(0), QStringLiteral("Катушки"));
            EXPECT_FALSE(h.form->isVisible());
            EXPECT_EQ(h.updates, 2);
        } else {
            h.env.clock.runAll();
            EXPECT_TRUE(h.form->isVisible());
            EXPECT_EQ(h.nameBox()->text(), QStringLiteral("Катушки"));
            EXPECT_EQ(h.updates, 1);
        }
        h.env.clock.runAll();
        EXPECT_EQ(h.env.shared.mesO, s.saved);
        EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Резонаторы «Б»"));
    }
}

// ---- the group as the list showed it, in files made by other tools

// A name stored in bytes that are not UTF-8 shows with U+FFFD. The group is
// reached by its ID once the row there shows that name, and its parts by the
// bytes it stores: a twin that shows the same name keeps its own.
struct NotUtf8Case {
    const char* name;
    bool rename;
    BoxAnswer answer;
    const char* partsEndIn;  // "new", "stored" or "archive"
};

void PrintTo(const NotUtf8Case& c, std::ostream* os) { *os << c.name; }

class EditNotUtf8 : public ::testing::TestWithParam<NotUtf8Case> {};

TEST_P(EditNotUtf8, ReachesTheGroupByItsIdAndItsPartsByItsBytes) {
    const NotUtf8Case& c = GetParam();
    H h(Category::Others);
    const Statuses s = statusesOf(h.d);
    const QString stored = QStringLiteral("X'D09AD0B2D0B0D180D186FF'");  // "Кварц" and 0xFF
    const QString twin = QStringLiteral("X'D09AD0B2D0B0D180D186FE'");
    const QString unused = QStringLiteral(",'-'").repeated(9);
    h.env.exec("INSERT INTO GS VALUES (2,CAST(" + stored + " AS TEXT),'Others','f;МГц'" + unused + ")");
    h.env.exec("INSERT INTO GS VALUES (3,CAST(" + twin + " AS TEXT),'Others','f;МГц'" + unused + ")");
    for (const auto& [id, group] : {std::pair{10, stored}, std::pair{11, stored}, std::pair{12, twin}})
        h.env.exec(QStringLiteral("INSERT INTO Others (ID,Nam,UGR,Val) VALUES (%1,'К%1',CAST(%2 AS TEXT),1)")
                       .arg(id)
                       .arg(group));
    h.open(2);
    ASSERT_EQ(h.nameBox()->text(), QStringLiteral("Кварц") + QChar(0xFFFD));
    const QString newName = QStringLiteral("Кварцы «HC-49» 😀");
    if (c.rename) h.nameBox()->setText(newName);
    h.define(2, QStringLiteral("C"), QStringLiteral("пФ"));
    h.env.boxes.expect(c.answer, c.rename ? QStringLiteral("Изменено имя группы") : QStringLiteral("При изменении"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.env.shared.mesO, s.saved);
    EXPECT_EQ(h.updates, 1);
    EXPECT_EQ(h.env.scalar("SELECT hex(Nam) FROM GS WHERE ID=2"),
              c.rename ? QString::fromLatin1(newName.toUtf8().toHex().toUpper()) : stored.mid(2, 22));
    EXPECT_EQ(h.gsRow(2).mid(2, 2), QStringList({"f;МГц", "C;пФ"}));
    const QString parts = h.env.scalar("SELECT group_concat(hex(UGR),'|') FROM (SELECT UGR FROM Others WHERE ID IN (10,11))");
    const QString endIn = QString::fromUtf8(c.partsEndIn);
    const QString expected = endIn == "new"      ? QString::fromLatin1(newName.toUtf8().toHex().toUpper())
                             : endIn == "stored" ? stored.mid(2, 22)
                                                 : QString::fromLatin1(QStringLiteral("Архивные").toUtf8().toHex().toUpper());
    EXPECT_EQ(parts, expected + "|" + expected);
    EXPECT_EQ(h.env.scalar("SELECT hex(Nam) FROM GS WHERE ID=3"), twin.mid(2, 22));
    EXPECT_EQ(h.env.scalar("SELECT hex(UGR) FROM Others WHERE ID=12"), twin.mid(2, 22));
}

INSTANTIATE_TEST_SUITE_P(GroupEditForm, EditNotUtf8,
                         ::testing::Values(NotUtf8Case{"RenamedCarriedOver", true, BoxAnswer::Yes, "new"},
                                           NotUtf8Case{"RenamedArchived", true, BoxAnswer::No, "archive"},
                                           NotUtf8Case{"KeptStay", false, BoxAnswer::Yes, "stored"},
                                           NotUtf8Case{"KeptArchived", false, BoxAnswer::No, "archive"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file made by another tool: ID as text, or without a key. The group at
// an ID is saved like any other; where the file holds the ID twice, only the
// group listed ("Кварцы") is renamed, and only its part follows.
class EditInAnotherToolsFile : public ::testing::TestWithParam<OtherToolFile> {};

TEST_P(EditInAnotherToolsFile, SavesTheGroupAtItsIdAndNoOther) {
    const OtherToolFile& c = GetParam();
    H h(Category::Chips);
    const Statuses s = statusesOf(h.d);
    makeOtherToolFile(h.env, QStringLiteral("Chips"), c);
    GroupSnapshot listed;
    listed.id = QStringLiteral("10");
    listed.name = QStringLiteral("Кварцы");
    listed.definitions.fill(QStringLiteral("-"));
    listed.definitions[0] = QStringLiteral("U;В");
    h.form->open(listed);
    h.nameBox()->setText(QStringLiteral("ПЗУ «УФ» 😀"));
    h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.env.shared.mesO, s.saved);
    EXPECT_EQ(h.env.scalar("SELECT group_concat(Nam,'|') FROM (SELECT Nam FROM GS WHERE UGR='Chips' ORDER BY Nam)"),
              c.idTwice ? QStringLiteral("Дроссели|ПЗУ «УФ» 😀|Реле «Омрон»") : QStringLiteral("ПЗУ «УФ» 😀|Реле «Омрон»"));
    EXPECT_EQ(h.env.scalar("SELECT UGR FROM Chips WHERE Nam='К2'"), QStringLiteral("ПЗУ «УФ» 😀"));
    EXPECT_EQ(h.env.scalar("SELECT UGR FROM Chips WHERE Nam='К1'"), QStringLiteral("Реле «Омрон»"));
    if (c.idTwice) EXPECT_EQ(h.env.scalar("SELECT UGR FROM Chips WHERE Nam='К3'"), QStringLiteral("Дроссели"));
    EXPECT_EQ(h.updates, 1);
}

INSTANTIATE_TEST_SUITE_P(GroupEditForm, EditInAnotherToolsFile, ::testing::ValuesIn(otherToolFiles()),
                         [](const auto& info) { return otherToolFileName(info.param); });

// A save with nothing changed writes nothing: not even a transaction, so
// another program's hold on the file does not turn it into an error. It ends
// as a save does: the success text, the form hidden, the page told.
TEST(GroupEditSaving, NothingChangedWritesNothingWhileAnotherProgramHoldsTheFile) {
    for (const bool withParts : {false, true}) {
        SCOPED_TRACE(withParts);
        H h(Category::Transistors);
        const Statuses s = statusesOf(h.d);
        h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), 300);
        h.addGroup(2, QStringLiteral("Полевые «N» 😀"), {QStringLiteral("Uси;В")});
        if (withParts) {
            h.addPart(10, QStringLiteral("Полевые «N» 😀"));
            h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("При изменении"));
        }
        h.open(2);
        const QList<QStringList> before = h.env.rows(QStringLiteral("SELECT * FROM GS ORDER BY ID"));
        FileLocker other(h.env.dbPath(), Hold::Reserved);
        ASSERT_TRUE(other.locked());
        QStringList statements;
        Database::setStatementHook([&statements](const QString& sql) { statements << sql; });
        h.press();
        h.env.clock.runAll();
        Database::setStatementHook(nullptr);
        for (const QString& sql : statements) EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT"))) << sql.toStdString();
        EXPECT_EQ(h.env.shared.mesO, s.saved);
        EXPECT_EQ(h.updates, 1);
        EXPECT_FALSE(h.form->isVisible());
        EXPECT_FALSE(h.form->isSaving());
        EXPECT_EQ(h.env.rows(QStringLiteral("SELECT * FROM GS ORDER BY ID")), before);
    }
}

class EditUnderLock : public ::testing::TestWithParam<WriteLockCase> {};

// A lock before any step of the save's transaction: the error text, the
// group and its parts as they were, the form open; a lock the other program
// cannot take while the save holds the file leaves the save whole.
TEST_P(EditUnderLock, WritesWholeOrNothingWithTheErrorText) {
    constexpr int timeoutMs = 300;
    H h(Category::Chips);
    const Statuses s = statusesOf(h.d);
    h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), timeoutMs);
    h.addGroup(2, QStringLiteral("Логика «ТТЛ»"), {QStringLiteral("U;В")});
    h.addPart(10, QStringLiteral("Логика «ТТЛ»"));
    const auto file = [&h] {
        return h.env.rows(QStringLiteral("SELECT * FROM GS ORDER BY ID")) +
               h.env.rows(QStringLiteral("SELECT * FROM Chips ORDER BY ID"));
    };
    const QList<QStringList> before = file();
    h.open(2);
    h.nameBox()->setText(QStringLiteral("ТТЛ 😀"));
    h.define(2, QStringLiteral("I"), QStringLiteral("мА"));
    h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
    h.press();
    h.env.clock.advance(H::kMemberQueryAt + H::kUpdateAfterAnswer - 1);
    const bool held = runUnderLock(h.env.dbPath(), GetParam(), [&h] { h.env.clock.advance(1); });
    // Written, the save keeps its parts' status a while before it ends.
    EXPECT_EQ(h.form->isSaving(), !held);
    if (held) {
        EXPECT_EQ(h.env.shared.mesO, fillText(s.error, {QString::number(DbCode::ExecuteFailed)}));
        EXPECT_EQ(file(), before);
        EXPECT_TRUE(h.form->isVisible());
        EXPECT_EQ(h.updates, 0);
        // Pressed again once the lock is gone, the save goes through.
        h.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
        h.press();
    }
    h.env.clock.runAll();
    EXPECT_FALSE(h.form->isSaving());
    EXPECT_EQ(h.gsRow(2).mid(0, 4), QStringList({"ТТЛ 😀", "Chips", "U;В", "I;мА"}));
    EXPECT_EQ(h.ugrOf(10), QStringLiteral("ТТЛ 😀"));
    EXPECT_EQ(h.updates, 1);
}

INSTANTIATE_TEST_SUITE_P(GroupEditForm, EditUnderLock,
                         ::testing::ValuesIn(writeLockCases({QStringLiteral("^SELECT Nam,UGR,CASE .* FROM GS WHERE ID="),
                                                             QStringLiteral("^SELECT ID(,Nam)? FROM GS WHERE \\(ID="),
                                                             QStringLiteral("^UPDATE Chips "),
                                                             QStringLiteral("^UPDATE GS ")})));

}  // namespace
}  // namespace velmora::test

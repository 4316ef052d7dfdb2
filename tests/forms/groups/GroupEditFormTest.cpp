/*
 * Drives the form that edits an existing group: a GS row is stored, the form is opened on it,
 * fields are changed, the button is pressed and the test clock runs so that the delayed save can
 * finish. The row is then read back, and colours, messages and the count of groupUpdated signals
 * are checked. DefinitionLoader, which turns ten stored definitions into signals, is also tested
 * alone. Between openings the form keeps field colours and the texts of unused parameters, and
 * several tests depend on that.
 */
#include "GroupEditHarness.h"

#include "forms/groups/DefinitionLoader.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace velmora::test {
namespace {

// What differs between the six forms, as the user sees it.
struct CategoryCase {
    Category category;
    QString caption;
    QString nameLabel;
    QPoint nameLabelPlace;
    QString nameTip;
    int longestName;
    int icon;  // number of the window icon
};

// Lets GoogleTest print a case by its table name rather than as raw bytes.
void PrintTo(const CategoryCase& c, std::ostream* os) { *os << descriptor(c.category).table.toStdString(); }

const std::vector<CategoryCase> kCategories = {
    {Category::Resistors, "Правка группы резисторов", "Тип резистора (название группы)", {40, 20},
     "Обычный,подстроечный,переменный и т.д", 15, 6},
    {Category::Capacitors, "Правка группы конденсаторов", "Тип конденсатора (название группы)", {40, 20},
     "Обычный,подстроечный,переменный и т.д", 15, 13},
    {Category::Diodes, "Правка группы диодов", "Тип диода (название группы)", {60, 20},
     "Выпрямительный,импульсный,стабилитрон и т.д", 15, 19},
    {Category::Transistors, "Правка группы транзисторов", "Тип транзистора (название группы)", {60, 20},
     "Полевой N,P-N-P и т.д", 15, 26},
    {Category::Chips, "Правка группы микросхем", "Тип микросхемы (название группы)", {60, 20},
     "ТТЛ,микроконтроллеры,стабилизаторы и т.д", 15, 33},
    {Category::Others, "Правка группы элементов", "Тип элемента (название группы)", {60, 20},
     "Трансформаторы,кварцы,предохранители и т.д", 30, 41},
};

class EditFormEveryCategory : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(EditFormEveryCategory, ShowsItsOwnWindowAndControls) {
    const CategoryCase& c = GetParam();
    GroupEditHarness h(c.category);
    auto* label = h.expectWindow(c.caption, c.nameLabel, c.nameTip);
    EXPECT_EQ(label->pos(), c.nameLabelPlace);
    EXPECT_EQ(label->height(), 17);
    // The category's own icon: the same picture as icon number `c.icon`, not another one's.
    const QImage icon = h.form->windowIcon().pixmap(32).toImage();
    EXPECT_EQ(icon, windowIcon(c.icon).pixmap(32).toImage());
    // Without this, a lookup that gave every number the same image would pass the comparison
    // before it.
    EXPECT_NE(icon, windowIcon(c.icon + 1).pixmap(32).toImage());
    // A fixed frame with minimise and close boxes, no maximise box.
    const Qt::WindowFlags flags = h.form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(h.form->minimumSize(), h.form->maximumSize());
    EXPECT_EQ(h.form->font().pointSize(), 8);
    EXPECT_EQ(h.form->font().family(), uiFont(8).family());
    EXPECT_EQ(h.child<QPushButton>(QStringLiteral("ApplyButton"))->font().family(), uiFont(12).family());
    // The whole caption is readable.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(c.nameLabel));

    // The grid starts at the first parameter the user can type: 3 with fixed definitions, 1
    // without.
    h.expectParameterGrid(h.firstTyped());
    h.expectActionButton(QStringLiteral("ApplyButton"), QStringLiteral("Внести изменения"),
                         QStringLiteral("Внести изменения в параметры группы"));
}

TEST_P(EditFormEveryCategory, RefusesNamesOutsideItsLengthLimitsAndHighlightsUntilANameFits) {
    const CategoryCase& c = GetParam();
    GroupEditHarness h(c.category);
    // No definitions are given, so all ten are stored as "-".
    h.addGroup(2, QStringLiteral("Старая"), {});
    h.open(2);
    // Blanks count, an emoji counts once; "-", which lists hide, is refused too.
    for (const QString& name : {QString(c.longestName + 1, QChar(u'Ж')),
                                QString(c.longestName, QChar('x')) + QChar(' '), QStringLiteral("😀😀"),
                                QStringLiteral("ab"), QStringLiteral("-"), QString()}) {
        // The two emoji are four UTF-16 units but two characters, below the minimum of three;
        // counting units would accept them.
        h.expectNameRefused(h.env.boxes, name, c.longestName);
        EXPECT_FALSE(h.form->isSaving());
    }
    // Another opening keeps the highlight; only a name that fits clears it.
    h.open(2);
    EXPECT_EQ(fieldColour(h.nameBox()), kInvalidFieldColour);
    h.env.clock.runAll();
    EXPECT_EQ(h.gsRow(2).value(0), QStringLiteral("Старая"));
    EXPECT_EQ(h.env.shared.mesO, QStringLiteral("Строка состояния"));

    for (const QString& name : {QString(c.longestName, QChar(u'Я')), QStringLiteral("   ")}) {
        h.nameBox()->setText(name);
        h.press();
        EXPECT_EQ(fieldColour(h.nameBox()), kValidFieldColour);
        // Checked before the clock runs, as the write itself is delayed.
        EXPECT_TRUE(h.form->isSaving());
        h.env.clock.runAll();
        EXPECT_EQ(h.gsRow(2).value(0), name);
        // A finished save hides the form, so it is opened again for the next name.
        h.open(2);
    }
}

TEST_P(EditFormEveryCategory, LoadsFullAndSparseDefinitionsAndKeepsTextsOfUnusedOnes) {
    const CategoryCase& c = GetParam();
    GroupEditHarness h(c.category);
    QStringList full;
    // Parameter k gets texts with its own number, so a definition that landed in the wrong box
    // would be noticed.
    for (int k = 1; k <= 10; ++k) full << QStringLiteral("С%1;Ед%1").arg(k);
    h.addGroup(2, QStringLiteral("Полная"), full);
    QStringList sparse(10, QStringLiteral("-"));
    sparse[4] = QStringLiteral("Uобр;В");  // parameter 5
    h.addGroup(3, QStringLiteral("Редкая"), sparse);

    h.open(2);
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_EQ(h.nameBox()->text(), QStringLiteral("Полная"));
    // For resistors and capacitors this begins at 3, because parameters 1 and 2 have fixed boxes.
    for (int k = h.firstTyped(); k <= 10; ++k) {
        EXPECT_TRUE(h.checkBox(k)->isChecked()) << k;
        EXPECT_TRUE(h.box(k)->isEnabled()) << k;
        EXPECT_EQ(h.symbolBox(k)->text(), QStringLiteral("С%1").arg(k));
        EXPECT_EQ(h.unitBox(k)->text(), QStringLiteral("Ед%1").arg(k));
    }
    // This text is not saved. It differs from the stored "С7", so the checks after the next
    // opening can tell text left in the box from text loaded again.
    h.symbolBox(7)->setText(QStringLiteral("набрано"));

    // Opening another group replaces what was typed; unused parameters keep
    // their texts, disabled.
    h.open(3);
    EXPECT_EQ(h.nameBox()->text(), QStringLiteral("Редкая"));
    for (int k = h.firstTyped(); k <= 10; ++k) {
        const bool used = k == 5;
        EXPECT_EQ(h.checkBox(k)->isChecked(), used) << k;
        EXPECT_EQ(h.box(k)->isEnabled(), used) << k;
        // Parameter 5 shows the new group's text, 7 the typed one, and the rest what group 2
        // loaded.
        EXPECT_EQ(h.symbolBox(k)->text(), used ? QStringLiteral("Uобр") : k == 7 ? QStringLiteral("набрано")
                                                                                : QStringLiteral("С%1").arg(k));
    }
    // Ticking a parameter again enables its box with the texts it kept, and a
    // save stores them for this group.
    h.checkBox(9)->click();
    EXPECT_TRUE(h.box(9)->isEnabled());
    // Parameter 5 goes the other way: its text stays in the box, yet the save below writes "-" for
    // it.
    h.checkBox(5)->click();
    EXPECT_FALSE(h.box(5)->isEnabled());
    EXPECT_EQ(h.symbolBox(5)->text(), QStringLiteral("Uобр"));
    h.press();
    h.env.clock.runAll();
    const QStringList row = h.gsRow(3);
    // Nam and UGR come first in the row, so parameter k is at 1 + k. The texts of parameter 9 come
    // from group 2 and end up in group 3.
    EXPECT_EQ(row.value(1 + 9), QStringLiteral("С9;Ед9"));
    EXPECT_EQ(row.value(1 + 5), QStringLiteral("-"));
    EXPECT_EQ(h.updates, 1);
    EXPECT_FALSE(h.form->isVisible());
}

TEST_P(EditFormEveryCategory, SavesTheFixedDefinitionsOfTheValueVariantAndTheTypedOnesOfTheNamed) {
    const CategoryCase& c = GetParam();
    GroupEditHarness h(c.category);
    const CategoryDescriptor& d = h.d;
    // For the value variant parameter 2 holds "Pmax;мВт", which the save must replace; for the
    // others "h21;-" tests that "-" as a unit is ordinary text.
    h.addGroup(2, QStringLiteral("Группа"),
               {d.isValueVariant() ? d.fixedDefinition1Create : QStringLiteral("h21;-"),
                d.isValueVariant() ? QStringLiteral("Pmax;мВт") : QStringLiteral("-"), QStringLiteral("Uкэ;В")});
    h.open(2);
    // The fixed definitions go with a change of the row: here its name.
    h.nameBox()->setText(QStringLiteral("Группа 2"));
    h.press();
    h.env.clock.runAll();
    const QStringList row = h.gsRow(2);
    EXPECT_EQ(row.value(0), QStringLiteral("Группа 2"));
    if (d.isValueVariant()) {
        // The form's own definitions in Latin letters, whatever the group held.
        const bool resistors = c.category == Category::Resistors;
        EXPECT_EQ(row.value(2), resistors ? QStringLiteral("R;Ohm") : QStringLiteral("C;pF"));
        EXPECT_EQ(row.value(3), resistors ? QStringLiteral("P;W") : QStringLiteral("U;V"));
        // Latin C and Cyrillic С look alike on screen, so the code unit itself is compared.
        EXPECT_EQ(row.value(2).at(0).unicode(), resistors ? u'R' : u'C');
    } else {
        EXPECT_EQ(row.value(2), QStringLiteral("h21;-"));
        EXPECT_EQ(row.value(3), QStringLiteral("-"));
    }
    EXPECT_EQ(row.value(4), QStringLiteral("Uкэ;В"));
    EXPECT_EQ(row.value(1), d.table);
    EXPECT_EQ(row.value(11), QStringLiteral("-"));
}

INSTANTIATE_TEST_SUITE_P(GroupEditForm, EditFormEveryCategory, ::testing::ValuesIn(kCategories),
                         [](const auto& info) { return descriptor(info.param.category).table.toStdString(); });

// ---- the value variant's fixed boxes

struct FixedCase {
    Category category;
    int parameter;
    QString symbol, symbolTip, unit, unitTip;
};

TEST(GroupEditFormFixedBoxes, ShowTheirOwnTextsWhateverTheGroupStores) {
    const std::vector<FixedCase> cases = {
        {Category::Resistors, 1, "R", "Сопротивление", "Ом,кОм,МОм", "Ом,кОм,МОм"},
        {Category::Resistors, 2, "P", "Мощность", "Вт", "Ватт"},
        {Category::Capacitors, 1, "С", "Ёмкость", "пФ,нФ,мкФ", "пФ,нФ,мкФ"},
        {Category::Capacitors, 2, "U", "Рабочее напряжение", "В", "Вольты"},
    };
    for (const FixedCase& c : cases) {
        GroupEditHarness h(c.category);
        // Stored texts that match no expected one, so a box filled from the row would fail.
        h.addGroup(2, QStringLiteral("Группа"), {QStringLiteral("X;Y"), QStringLiteral("Z;W")});
        h.open(2);
        auto* fixed = h.child<FixedDefinitionBox>(QStringLiteral("FixedDefinitionBox%1").arg(c.parameter));
        // Parameter 2 sits 120 pixels below parameter 1, at 200 instead of 80.
        EXPECT_EQ(fixed->geometry(), QRect(40, c.parameter == 1 ? 80 : 200, 210, 100));
        EXPECT_EQ(fixed->title(), QStringLiteral("Параметр %1").arg(c.parameter));
        EXPECT_EQ(fixed->symbolBox()->text(), c.symbol);
        EXPECT_EQ(fixed->symbolBox()->toolTip(), c.symbolTip);
        EXPECT_EQ(fixed->unitBox()->text(), c.unit);
        EXPECT_EQ(fixed->unitBox()->toolTip(), c.unitTip);
        EXPECT_TRUE(fixed->symbolBox()->isReadOnly());
        EXPECT_TRUE(fixed->unitBox()->isReadOnly());
        EXPECT_TRUE(fixed->isEnabled());
        // Key events go through the read-only rule, which setText() would bypass.
        QTest::keyClicks(fixed->unitBox(), QStringLiteral("zq"));
        EXPECT_EQ(fixed->unitBox()->text(), c.unit);
        // The capacitors' symbol is the Cyrillic letter Es, not the Latin C.
        if (c.category == Category::Capacitors && c.parameter == 1)
            EXPECT_EQ(fixed->symbolBox()->text(), QString(QChar(0x0421)));
    }
}

// ---- the loader

TEST(DefinitionLoader, SplitsAtTheFirstAndSecondSeparator) {
    // Text after a second semicolon is dropped, as "S;U;W" gives "S" and "U"; without a semicolon
    // the unit is empty. Blanks and "<NULL>" pass through unchanged.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"Uкэ;В", "Uкэ", "В"}, {"S", "S", ""},         {"S;U;W", "S", "U"}, {";U", "", "U"},
        {"S;", "S", ""},       {"", "", ""},           {";", "", ""},       {" -", " -", ""},
        {"-;", "-", ""},       {"<NULL>", "<NULL>", ""}, {"🔋 ;mАч", "🔋 ", "mАч"},
    };
    for (const auto& [definition, symbol, unit] : cases) {
        const auto [s, u] = DefinitionLoader::split(definition);
        EXPECT_EQ(s, symbol) << definition.toStdString();
        EXPECT_EQ(u, unit) << definition.toStdString();
    }
}

TEST(DefinitionLoader, SetsEveryFlagFirstThenTheTextsFromParameterTenDown) {
    DefinitionLoader loader;
    // One list for all three signals, because the order between them is what the test is about.
    // The connections are direct, so entries appear in the order of emission.
    QStringList order;
    QObject::connect(&loader, &DefinitionLoader::parameterUsed,
                     [&](int k, bool used) { order << QStringLiteral("u%1=%2").arg(k).arg(used ? 1 : 0); });
    QObject::connect(&loader, &DefinitionLoader::parameterSymbol,
                     [&](int k, const QString& s) { order << QStringLiteral("s%1=").arg(k) + s; });
    QObject::connect(&loader, &DefinitionLoader::parameterUnit,
                     [&](int k, const QString& u) { order << QStringLiteral("e%1=").arg(k) + u; });
    std::array<QString, 10> defs;
    defs.fill(QStringLiteral("-"));
    defs[0] = QStringLiteral("a;b");
    defs[2] = QString();  // in use, both texts empty
    // Just the exact text "-" means unused; with an extra dash and a blank this counts as a
    // symbol.
    defs[9] = QStringLiteral("-- ");
    loader.load(defs);
    // All ten flags come first, upwards from 1. Then each used parameter, downwards from 10, sends
    // its symbol and its unit: 10, 3 and 1 here.
    EXPECT_EQ(order, QStringList({"u1=1", "u2=0", "u3=1", "u4=0", "u5=0", "u6=0", "u7=0", "u8=0", "u9=0", "u10=1",
                                  "s10=-- ", "e10=", "s3=", "e3=", "s1=a", "e1=b"}));
    order.clear();
    defs.fill(QStringLiteral("-"));
    loader.load(defs);
    // Ten flags and no text signals, so a listener hears nothing that would clear the texts of an
    // unused parameter.
    EXPECT_EQ(order.size(), 10);
}

// ---- the definition boxes at saving

class EditFormBoxChecks : public ::testing::TestWithParam<std::tuple<Category, BoxCase>> {};

TEST_P(EditFormBoxChecks, RefuseAndHighlightOrStoreAsTyped) {
    const auto& [category, c] = GetParam();
    GroupEditHarness h(category);
    // Capacitors give 4 and diodes 2, so the box before k is a typed one too, not the edge of the
    // grid.
    const int k = h.firstTyped() + 1;
    h.addGroup(2, QStringLiteral("Группа"), {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("x;y")});
    h.open(2);
    h.define(k, c.symbol, c.unit);
    // A later checked box with texts it would refuse: checked only after k passed.
    h.define(9, QString(), QString());
    // When k passes, box 9 with its empty symbol is the one that complains, so exactly one message
    // comes up in both cases.
    h.env.boxes.expect(BoxAnswer::Ok, c.message.isEmpty() ? QStringLiteral("Введите символьое") : c.message);
    h.press();
    h.env.clock.runAll();
    ASSERT_EQ(h.env.boxes.shown().size(), 1u);
    // Box k was collected before box 9 refused, so its text is held although the save never
    // starts.
    if (c.message.isEmpty()) EXPECT_EQ(h.form->heldDefinitions()[k - 1], c.symbol + ';' + c.unit);
    // Nothing is written either way: box 9 or box k refused.
    EXPECT_EQ(h.gsRow(2).value(1 + k), QStringLiteral("-"));
    EXPECT_EQ(h.updates, 0);
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_EQ(h.env.shared.mesO, QStringLiteral("Строка состояния"));
    expectBoxCheckOutcome(h, h.env.boxes.shown(), k, c, h.untouched);
}

INSTANTIATE_TEST_SUITE_P(GroupEditForm, EditFormBoxChecks,
                         ::testing::Combine(::testing::Values(Category::Capacitors, Category::Diodes),
                                            ::testing::ValuesIn(kBoxCases)),
                         [](const auto& info) {
                             return descriptor(std::get<0>(info.param)).table.toStdString() + "_" +
                                    std::to_string(info.index);
                         });

TEST(GroupEditForm, DefinitionTextsAreCountedInCharacters) {
    GroupEditHarness h(Category::Resistors);
    h.addGroup(2, QStringLiteral("Мощные"), {});
    h.open(2);
    // Five emoji are five characters (ten UTF-16 units) and pass; six do not.
    h.define(3, QStringLiteral("💡💡💡💡💡"), QStringLiteral("🔋🔋"));
    // The one-letter symbol is valid, which leaves the unit of six characters as the only reason
    // to refuse.
    h.define(4, QStringLiteral("Ж"), QStringLiteral("🔋🔋🔋🔋🔋🔋"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Допустимая длина единицы измерения"));
    h.press();
    // Index 2 is parameter 3, held because it passed before parameter 4 failed.
    EXPECT_EQ(h.form->heldDefinitions()[2], QStringLiteral("💡💡💡💡💡;🔋🔋"));
    EXPECT_EQ(fieldColour(h.unitBox(4)), kInvalidFieldColour);
    EXPECT_FALSE(h.form->isSaving());
}

TEST(GroupEditForm, AnUncheckedBoxIsStoredAsUnusedWithoutItsCheck) {
    GroupEditHarness h(Category::Transistors);
    h.addGroup(2, QStringLiteral("Полевые"), {QStringLiteral("Uси;В"), QStringLiteral("Iс;мА")});
    h.open(2);
    // 15 characters, well over the limit of five, so this would be refused if the box were still
    // ticked.
    h.symbolBox(2)->setText(QStringLiteral("слишком длинный"));
    h.checkBox(2)->click();
    h.press();
    h.env.clock.runAll();
    EXPECT_TRUE(h.env.boxes.shown().empty());
    // mid(2, 3) picks parameters 1 to 3. Parameter 2 was "Iс;мА" before and is now "-", with no
    // box shown.
    EXPECT_EQ(h.gsRow(2).mid(2, 3), QStringList({"Uси;В", "-", "-"}));
}

TEST(GroupEditForm, LoadedTextsKeepTheirColourAndAreCheckedOnlyAtSaving) {
    GroupEditHarness h(Category::Chips);
    // "Длинный" has seven characters, more than a press accepts, yet the row can hold it and
    // opening must show it.
    h.addGroup(2, QStringLiteral("Логика"), {QStringLiteral("Длинный;В")});
    h.addGroup(3, QStringLiteral("Память"), {QStringLiteral("V;В")});
    h.open(2);
    EXPECT_EQ(h.symbolBox(1)->text(), QStringLiteral("Длинный"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Допустимая длина символьного"));
    h.press();
    EXPECT_EQ(fieldColour(h.symbolBox(1)), kInvalidFieldColour);
    // Hidden after the refusal, so group 2 stays as stored.
    h.form->setShown(0);
    h.open(3);
    EXPECT_EQ(h.symbolBox(1)->text(), QStringLiteral("V"));
    // Left from the refused press: a new text from opening does not repaint the field.
    EXPECT_EQ(fieldColour(h.symbolBox(1)), kInvalidFieldColour);
    h.press();
    EXPECT_EQ(fieldColour(h.symbolBox(1)), kValidFieldColour);
    h.env.clock.runAll();
    EXPECT_EQ(h.updates, 1);
}

TEST(GroupEditForm, APressBeforeTheFirstOpeningIsIgnored) {
    GroupEditHarness h(Category::Diodes);
    h.addGroup(2, QStringLiteral("Шоттки"), {});
    // A name the form would accept, so nothing but the missing opening can explain why no save
    // starts.
    h.nameBox()->setText(QStringLiteral("Шоттки"));
    h.press();
    EXPECT_FALSE(h.form->isSaving());
    h.env.clock.runAll();
    EXPECT_TRUE(h.env.boxes.shown().empty());
    EXPECT_EQ(h.env.shared.mesO, QStringLiteral("Строка состояния"));
    // The original colour shows that the name was not even checked, as a check paints the field
    // either way.
    EXPECT_EQ(fieldColour(h.nameBox()), h.untouched);
    EXPECT_EQ(h.updates, 0);
}

TEST(GroupEditForm, EnterInTheNameBoxDoesNothing) {
    GroupEditHarness h(Category::Others);
    h.addGroup(2, QStringLiteral("Кварцы"), {});
    h.open(2);
    // In a dialog Return can press the default button; here that would start a save of the open
    // group.
    QTest::keyClick(h.nameBox(), Qt::Key_Return);
    h.env.clock.runAll();
    EXPECT_EQ(h.nameBox()->text(), QStringLiteral("Кварцы"));
    EXPECT_TRUE(h.env.boxes.shown().empty());
    EXPECT_EQ(h.updates, 0);
}

}  // namespace
}  // namespace velmora::test

/*
 * Drives the form that creates groups through its widgets and checks the windows, messages, field
 * colours and GS rows that result. Most tests set a name and definitions, press the button and let
 * the test clock run, so that delayed work is done before the database is read. Tests over
 * kCategories cover what differs by category, and DefinitionBoxChecks runs the shared kBoxCases on
 * two categories. The remaining tests follow single behaviours: the order of collection, the check
 * boxes, and showing and hiding.
 */
#include "GroupFormHarness.h"

#include "forms/groups/FixedDefinitionBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace velmora::test {
namespace {

// What differs between the six forms, as the user sees it.
struct CategoryCase {
    Category category;
    QString caption;
    QString nameLabel;
    QRect nameLabelGeometry;
    QString nameTip;
    // In characters, not UTF-16 units; the lower limit is three for every category.
    int longestName;
    QString success;
};

const std::vector<CategoryCase> kCategories = {
    {Category::Resistors, "Создание группы резисторов", "Тип резистора (название группы)", {45, 20, 182, 17},
     "Обычный,подстроечный,переменный и т.д", 15,
     "Группа (резисторы) успешно создана"},
    {Category::Capacitors, "Создание группы конденсаторов", "Тип конденсатора (название группы)",
     {40, 20, 212, 17}, "Обычный,подстроечный,электролитический и т.д", 15,
     "Группа (конденсаторы) успешно создана"},
    {Category::Diodes, "Создание группы диодов", "Тип диода (название группы)", {60, 20, 152, 17},
     "Выпрямительный,импульсный,стабилитрон и т.д", 15,
     "Группа (диоды) успешно создана"},
    {Category::Transistors, "Создание группы транзисторов", "Тип транзистора (название группы)",
     {60, 20, 152, 17}, "Полевой N,P-N-P и т.п", 15,
     "Группа (транзисторы) успешно создана"},
    {Category::Chips, "Создание группы микросхем", "Тип микросхемы (название группы)", {60, 20, 152, 17},
     "ТТЛ,Микроконтроллеры,стабилизаторы и т.д", 15,
     "Группа (микросхемы) успешно создана"},
    {Category::Others, "Создание группы элементов", "Тип элемента (название группы)", {60, 20, 152, 17},
     "Трансформаторы,кварцы,предохранители и т.д", 30,
     "Группа (элементы) успешно создана"},
};

// For these two the boxes the user can fill in start at parameter 3; for the others they start at
// 1.
bool isValueVariant(Category c) { return c == Category::Resistors || c == Category::Capacitors; }

class EveryCategory : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(EveryCategory, ShowsItsOwnWindowAndControls) {
    const CategoryCase& c = GetParam();
    GroupFormHarness h(c.category);
    auto* label = h.expectWindow(c.caption, c.nameLabel, c.nameTip);
    // Laid out at its place, then sized to its text.
    EXPECT_EQ(label->pos(), c.nameLabelGeometry.topLeft());
    // Only the position is compared with the table, as the size depends on the font in use.
    EXPECT_EQ(label->size(), label->sizeHint());
    EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(c.nameLabel));

    h.expectParameterGrid(isValueVariant(c.category) ? 3 : 1);
    h.expectActionButton(QStringLiteral("AddButton"), QStringLiteral("Добавить группу"),
                         QStringLiteral("Создать группу с нужными параметрами"));
}

TEST_P(EveryCategory, RefusesNamesOutsideItsLengthLimits) {
    const CategoryCase& c = GetParam();
    GroupFormHarness h(c.category);
    const int before = h.gsCount();
    // "-" marks the placeholder rows that lists hide: a group of that name could never be seen.
    for (const QString& name : {QString(c.longestName + 1, QChar('x')),
                                QString(c.longestName, QChar('x')) + QChar(' '), QStringLiteral("ab"),
                                QStringLiteral("-"), QString()}) {
        // At limit 15 the names include 16 letters, and 15 letters with a trailing blank, so a
        // form that trimmed the name would let the second through.
        h.expectNameRefused(h.env.boxes, name, c.longestName);
        EXPECT_FALSE(h.form->isInserting());
    }
    // Gives any insert that was wrongly started the time to finish before the rows are counted.
    h.env.clock.runAll();
    EXPECT_EQ(h.gsCount(), before);
    EXPECT_EQ(h.env.shared.mesO, QStringLiteral("Строка состояния"));
}

TEST_P(EveryCategory, StoresANameAtEitherLimitAsTypedWithItsSuccessText) {
    const CategoryCase& c = GetParam();
    GroupFormHarness h(c.category);
    // Blanks count and are kept.
    const QString longest = QStringLiteral(" ") + QString(c.longestName - 2, QChar(u'Ж')) + QStringLiteral(" ");
    for (const QString& name : {longest, QStringLiteral("   ")}) {
        h.create(name, c.success);
        EXPECT_EQ(fieldColour(h.nameBox()), kValidFieldColour);
        const BoxRequest& box = h.env.boxes.shown().back();
        EXPECT_EQ(box.text, c.success);
        EXPECT_EQ(box.caption, QStringLiteral("Результат"));
        EXPECT_EQ(box.icon, BoxIcon::Information);
        EXPECT_EQ(h.env.shared.mesO, c.success);
        // In this row the name is at index 1 and parameter k at 1 + k.
        EXPECT_EQ(h.gsRow(name).value(1), name);
    }
    // Nothing was reset: the form keeps the name for the next press.
    EXPECT_EQ(h.nameBox()->text(), QStringLiteral("   "));
}

// Lengths are counted in characters: an emoji or U+1D518 is one, not two.
TEST_P(EveryCategory, CountsCharactersNotUtf16Units) {
    const CategoryCase& c = GetParam();
    GroupFormHarness h(c.category);
    const QString wide = QString::fromUcs4(U"\U0001F600");
    // At limit 15 this is 1 + 14 = 15 characters but 30 UTF-16 units, as each lies outside the
    // basic plane and takes a surrogate pair.
    const QString longest = QString::fromUcs4(U"\U0001D518") + wide.repeated(c.longestName - 1);
    h.expectNameRefused(h.env.boxes, longest + wide, c.longestName);
    h.env.clock.runAll();
    const int k = isValueVariant(c.category) ? 3 : 1;
    // Symbol and unit follow the same count: five characters each, ten units each.
    h.define(k, wide.repeated(5), QString::fromUcs4(U"\U00020000").repeated(5));
    h.create(longest, c.success);
    EXPECT_TRUE(h.gsRow(longest).value(1) == longest);
    EXPECT_TRUE(h.gsRow(longest).value(1 + k) == wide.repeated(5) + ';' + QString::fromUcs4(U"\U00020000").repeated(5));
}

INSTANTIATE_TEST_SUITE_P(GroupCreateForm, EveryCategory, ::testing::ValuesIn(kCategories),
                         [](const auto& info) { return descriptor(info.param.category).table.toStdString(); });

// Pairs every shared box case with a category whose first typed parameter is 3 and with one where
// it is 1.
class DefinitionBoxChecks : public ::testing::TestWithParam<std::tuple<Category, BoxCase>> {};

TEST_P(DefinitionBoxChecks, RefuseAndHighlightOrStoreAsTyped) {
    const auto& [category, c] = GetParam();
    const int k = isValueVariant(category) ? 3 : 1;
    GroupFormHarness h(category);
    h.define(k, c.symbol, c.unit);
    // A valid name, so the definition alone decides the outcome.
    h.nameBox()->setText(QStringLiteral("Группа"));
    // One box appears either way, so the expected text tells success from refusal.
    if (c.message.isEmpty()) {
        h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно создана"));
    } else {
        h.env.boxes.expect(BoxAnswer::Ok, c.message);
    }
    h.press();
    h.env.clock.runAll();
    ASSERT_EQ(h.env.boxes.shown().size(), 1u);
    // A refusal must leave no row at all; a success stores symbol and unit exactly as typed,
    // joined by a semicolon.
    if (!c.message.isEmpty())
        EXPECT_TRUE(h.env.rows(QStringLiteral("SELECT ID FROM GS WHERE Nam='Группа'")).isEmpty());
    else
        EXPECT_EQ(h.gsRow(QStringLiteral("Группа")).value(1 + k), c.symbol + ';' + c.unit);
    expectBoxCheckOutcome(h, h.env.boxes.shown(), k, c, h.untouched);
}

INSTANTIATE_TEST_SUITE_P(GroupCreateForm, DefinitionBoxChecks,
                         ::testing::Combine(::testing::Values(Category::Resistors, Category::Diodes),
                                            ::testing::ValuesIn(kBoxCases)),
                         [](const auto& info) {
                             // The index counts through all combinations, which keeps the names
                             // unique within the suite.
                             return descriptor(std::get<0>(info.param)).table.toStdString() + "_" +
                                    std::to_string(info.index);
                         });

// Boxes that record what a field looked like while each box was open.
class ProbingBoxes : public MessageBoxes {
public:
    // Keeps a reference to the inner boxes and does not own them, so they must outlive this
    // object.
    ProbingBoxes(MessageBoxes& inner, std::function<void()> probe) : inner_(inner), probe_(std::move(probe)) {}
    // The probe runs before the inner call, while the form is still waiting for its answer; that
    // is the moment whose colours matter.
    BoxAnswer show(const BoxRequest& r) override {
        probe_();
        return inner_.show(r);
    }
    using MessageBoxes::show;

private:
    MessageBoxes& inner_;
    std::function<void()> probe_;
};

TEST(GroupCreateForm, CollectionStopsAtTheFirstFailingBoxAndPassedFieldsTurnWhiteAfterIt) {
    TestEnv env;
    env.useDatabase();
    QList<QColor> seen;
    QLineEdit* firstSymbol = nullptr;
    QLineEdit* nameBox = nullptr;
    // Captures the two pointers by reference, since the form and its fields do not exist yet. Both
    // must be set before a box is shown, or the probe would read a null field.
    ProbingBoxes probing(env.boxes, [&] { seen << fieldColour(firstSymbol) << fieldColour(nameBox); });
    AppContext ctx{env.clock, probing, env.dialogs, env.shared, env.folder()};
    GroupCreateForm form(ctx, descriptor(Category::Others));
    nameBox = form.findChild<QLineEdit*>(QStringLiteral("GroupNameBox"));
    const auto edit = [&](int k, const char* which) {
        return form.findChild<QWidget*>(QStringLiteral("ParameterDefinitionBox%1").arg(k))
            ->findChild<QLineEdit*>(QString::fromLatin1(which));
    };
    const auto define = [&](int k, const QString& s, const QString& u) {
        form.findChild<QCheckBox*>(QStringLiteral("ParameterCheckBox%1").arg(k))->click();
        edit(k, "SymbolBox")->setText(s);
        edit(k, "UnitBox")->setText(u);
    };
    firstSymbol = edit(1, "SymbolBox");
    const QColor untouched = fieldColour(firstSymbol);
    // Box 2 stays unchecked between them, and passes as "-".
    define(1, "a", "b");
    define(3, "", "c");          // fails: the collection ends here
    define(4, "1234567", "");    // never looked at
    nameBox->setText(QStringLiteral("Трансформаторы"));
    paintField(nameBox, kInvalidFieldColour);  // left over from an earlier press
    env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Введите символьое обозначение"));
    form.findChild<QPushButton*>(QStringLiteral("AddButton"))->click();

    ASSERT_EQ(env.boxes.shown().size(), 1u);
    // The probe adds two colours per box, so two entries mean a single box was shown.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], untouched);            // box 1 still unpainted while box 3 reports
    EXPECT_EQ(seen[1], kInvalidFieldColour);  // and so is the name box
    EXPECT_EQ(fieldColour(firstSymbol), kValidFieldColour);
    EXPECT_EQ(fieldColour(nameBox), kValidFieldColour);
    // Index k - 1 holds parameter k. Parameters 1 and 2 were collected before box 3 failed, while
    // parameter 4 was never reached and stays empty.
    const auto& held = form.heldDefinitions();
    EXPECT_EQ(held[0], QStringLiteral("a;b"));
    EXPECT_EQ(held[1], QStringLiteral("-"));
    EXPECT_TRUE(held[3].isEmpty());
    EXPECT_EQ(fieldColour(edit(4, "SymbolBox")), untouched);
    EXPECT_FALSE(form.isInserting());
    env.clock.runAll();
    // The test adds no row itself, so 1 is the row the database starts with.
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM GS")), QStringLiteral("1"));
}

TEST(GroupCreateForm, CheckBoxSwitchesItsBoxAndAnUncheckedBoxGivesADash) {
    GroupFormHarness h(Category::Transistors);
    h.define(2, QStringLiteral("Uкэ"), QStringLiteral("В"));
    EXPECT_TRUE(h.box(2)->isEnabled());
    // This click clears the tick that define() set.
    h.checkBox(2)->click();
    EXPECT_FALSE(h.box(2)->isEnabled());
    EXPECT_EQ(h.symbolBox(2)->text(), QStringLiteral("Uкэ"));  // texts are kept while off
    h.create(QStringLiteral("КТ315"), QStringLiteral("успешно создана"));
    EXPECT_EQ(h.gsRow(QStringLiteral("КТ315")).value(3), QStringLiteral("-"));
    h.checkBox(2)->click();
    EXPECT_TRUE(h.box(2)->isEnabled());
    // The same form, ticked again, stores the texts it kept while the box was off.
    h.create(QStringLiteral("КТ361"), QStringLiteral("успешно создана"));
    EXPECT_EQ(h.gsRow(QStringLiteral("КТ361")).value(3), QStringLiteral("Uкэ;В"));
}

TEST(GroupCreateForm, OpenShowsAndHidesKeepingWhatWasTyped) {
    GroupFormHarness h(Category::Chips);
    h.form->open(1);
    EXPECT_TRUE(h.form->isVisible());
    h.nameBox()->setText(QStringLiteral("ТТЛ"));
    h.define(5, QStringLiteral("Uп"), QStringLiteral("В"));
    // Enter in the name box neither presses the button nor changes the text.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(h.nameBox(), &enter);
    EXPECT_EQ(h.nameBox()->text(), QStringLiteral("ТТЛ"));
    EXPECT_FALSE(h.form->isInserting());
    // A mark that opening would wipe out if it reset the fields.
    paintField(h.nameBox(), kInvalidFieldColour);
    h.form->close();  // the close box only hides it
    EXPECT_FALSE(h.form->isVisible());
    h.form->open(1);
    // Opening twice shows that 1 means visible and does not toggle.
    h.form->open(1);
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_EQ(h.nameBox()->text(), QStringLiteral("ТТЛ"));
    EXPECT_EQ(fieldColour(h.nameBox()), kInvalidFieldColour);
    EXPECT_TRUE(h.checkBox(5)->isChecked());
    EXPECT_EQ(h.unitBox(5)->text(), QStringLiteral("В"));
    h.form->open(0);
    EXPECT_FALSE(h.form->isVisible());
}

}  // namespace
}  // namespace velmora::test

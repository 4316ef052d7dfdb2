/*
 * Checks how the part editing form is built, before it is opened and without a database. Each row
 * of kCases drives two tests: one compares the window, captions, places and starting states, the
 * other walks the Tab order. Most of the layout is shared; isValue() separates the forms with
 * nominal, unit and rating controls from those with a marking box. Texts are also measured in the
 * control's real font, so a caption can have the right wording and still fail for being cut off.
 */
#include "PartEditHarness.h"

#include <QFontMetrics>

namespace velmora::test {
namespace {

// Holds only what differs between categories; coordinates common to all of them stand in the test
// body. Fields of the variant a category does not use are left empty and are not compared.
struct LayoutCase {
    Category category;
    QString caption;
    QPoint place;
    QString groupLabel;
    QRect groupLabelAt;  // left, top and least size
    QRect groupListAt;
    QString markingTip;  // named
    QString nominalSymbol, nominalTip, ratingSymbol, ratingUnit, ratingTip;  // value
    QStringList units;
    // Index passed to windowIcon() to obtain the expected picture.
    int icon;
};

// The order of the rows matters for test names, because the suite below numbers its cases by
// position: 0 is the resistors and 5 the other parts.
const std::vector<LayoutCase> kCases = {
    {Category::Resistors, "Правка параметров резистора", {150, 200}, "Тип резистора (группа)", {165, 15, 99, 17},
     {135, 35, 145, 21}, {}, "R=", "Сопротивление", "P=", "Вт", "Мощность", {"Ом", "кОм", "МОм"}, 5},
    {Category::Capacitors, "Правка параметров конденсатора", {150, 200}, "Тип конденсатора (группа)",
     {160, 15, 99, 17}, {135, 35, 145, 21}, {}, "С=", "Ёмкость", "U=", "В", "Рабочее напряжение",
     {"пФ", "нФ", "мкФ"}, 12},
    {Category::Diodes, "Правка параметров диода", {150, 200}, "Тип диода (группа)", {240, 15, 99, 17},
     {220, 35, 145, 21}, "1N4007,КД921 и т.п", {}, {}, {}, {}, {}, {}, 18},
    {Category::Transistors, "Правка параметров транзистора", {150, 200}, "Тип транзистора (группа)",
     {240, 15, 99, 17}, {220, 35, 145, 21}, "КТ3102,BC547,МП42 и т.д", {}, {}, {}, {}, {}, {}, 25},
    {Category::Chips, "Правка параметров микросхемы", {35, 105}, "Тип микросхемы (группа)", {240, 15, 99, 17},
     {220, 35, 145, 21}, "PIC16F84,КР1533ЛА3,К115ТМ2 и т.д", {}, {}, {}, {}, {}, {}, 32},
    {Category::Others, "Правка параметров элемента", {150, 200}, "Тип элемента (группа)", {240, 15, 99, 17},
     {220, 35, 145, 21}, "Кварц 32768,ТМ-2,М1-М и пр.", {}, {}, {}, {}, {}, {}, 40},
};

// States the expected variant independently of the form's own descriptor, so a wrong variant there
// makes the tests fail instead of shifting the expectations along with it.
bool isValue(Category c) { return c == Category::Resistors || c == Category::Capacitors; }

// A caption is readable when its text fits the label or, on a button, within its frame.
void expectReadable(QWidget* control, const QString& text, int frame = 0) {
    // The frame is counted on both sides. A 145 pixel button with a frame of 4 leaves 137 pixels
    // for its text.
    EXPECT_LE(QFontMetrics(control->font()).horizontalAdvance(text) + 2 * frame, control->width())
        << control->objectName().toStdString() << ": " << text.toStdString();
}
void expectReadable(QLabel* label) { expectReadable(label, label->text()); }
void expectReadable(QPushButton* button) { expectReadable(button, button->text(), 4); }

class EveryCategory : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EveryCategory, BuildsItsWindowAndControls) {
    const LayoutCase& c = GetParam();
    // Passing false skips the database set-up, so everything checked here must come from the
    // constructor alone.
    PartEditHarness h(c.category, false);
    PartEditForm& f = *h.form;
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.objectName(), QStringLiteral("PartEditForm"));
    EXPECT_EQ(f.windowTitle(), c.caption);
    // QIcon has no equality operator, so both icons are rendered at 32 pixels and compared as
    // images.
    EXPECT_EQ(f.windowIcon().pixmap(32).toImage(), windowIcon(c.icon).pixmap(32).toImage());
    EXPECT_EQ(f.geometry(), QRect(c.place, QSize(423, 358)));
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);

    auto* groupLabel = h.child<QLabel>(QStringLiteral("GroupLabel"));
    EXPECT_EQ(groupLabel->text(), c.groupLabel);
    EXPECT_EQ(groupLabel->pos(), c.groupLabelAt.topLeft());
    // The width is a lower limit because a longer caption may need more than 99 pixels. The height
    // in groupLabelAt is not compared.
    EXPECT_GE(groupLabel->width(), c.groupLabelAt.width());
    expectReadable(groupLabel);
    EXPECT_EQ(h.groupList()->geometry(), c.groupListAt);
    EXPECT_EQ(h.groupList()->toolTip(), QStringLiteral("Выберите группу"));
    EXPECT_FALSE(h.groupList()->isEditable());
    EXPECT_EQ(h.groupList()->count(), 0);
    // The dotted placeholder belongs to the value forms only; the named forms leave it empty.
    EXPECT_EQ(h.groupList()->placeholderText(), isValue(c.category) ? QStringLiteral(".....") : QString());

    auto* commentLabel = h.child<QLabel>(QStringLiteral("CommentLabel"));
    EXPECT_EQ(commentLabel->text(), QStringLiteral("Комментарий"));
    EXPECT_EQ(commentLabel->pos(), QPoint(170, 65));
    expectReadable(commentLabel);
    EXPECT_EQ(h.commentBox()->geometry(), QRect(15, 85, 380, 20));
    EXPECT_EQ(h.commentBox()->text(), QStringLiteral("-"));
    EXPECT_EQ(h.commentBox()->toolTip(), QStringLiteral("Текстовый комментарий"));

    auto* save = h.saveButton();
    EXPECT_EQ(save->text(), QStringLiteral("Внести изменения"));
    EXPECT_EQ(save->geometry(), QRect(65, 280, 145, 25));
    EXPECT_EQ(save->font().pointSize(), 11);
    auto* cancel = h.child<QPushButton>(QStringLiteral("CancelButton"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(cancel->geometry(), QRect(255, 280, 85, 25));
    EXPECT_EQ(cancel->font().pointSize(), 11);
    expectReadable(save);
    expectReadable(cancel);
    EXPECT_EQ(h.commentBox()->font().pointSize(), 8);

    const bool value = isValue(c.category);
    // Comparing presence with the variant checks both directions at once: the control exists where
    // it belongs and is absent elsewhere. NominalBox is found as a QLineEdit because findChild
    // also matches derived classes.
    EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("MarkingBox")) != nullptr, !value);
    EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("NominalBox")) != nullptr, value);
    if (value) {
        auto* symbol = h.child<QLabel>(QStringLiteral("NominalSymbolLabel"));
        EXPECT_EQ(symbol->text(), c.nominalSymbol);
        EXPECT_EQ(symbol->geometry(), QRect(15, 125, 58, 17));
        EXPECT_TRUE(symbol->alignment() & Qt::AlignRight);
        EXPECT_EQ(h.nominalBox()->geometry(), QRect(75, 120, 70, 20));
        EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("0.000"));
        EXPECT_EQ(h.nominalBox()->toolTip(), c.nominalTip);
        EXPECT_EQ(h.unitList()->geometry(), QRect(150, 120, 55, 21));
        QStringList units;
        for (int i = 0; i < h.unitList()->count(); ++i) units << h.unitList()->itemText(i);
        EXPECT_EQ(units, c.units);
        // The units are filled in from the start, but none is selected until a part is loaded.
        EXPECT_EQ(h.unitList()->currentIndex(), -1);
        EXPECT_FALSE(h.unitList()->isEditable());
        EXPECT_EQ(h.child<QLabel>(QStringLiteral("RatingSymbolLabel"))->text(), c.ratingSymbol);
        EXPECT_EQ(h.child<QLabel>(QStringLiteral("RatingSymbolLabel"))->geometry(), QRect(15, 155, 58, 17));
        EXPECT_EQ(h.ratingBox()->geometry(), QRect(75, 150, 70, 20));
        EXPECT_EQ(h.ratingBox()->toolTip(), c.ratingTip);
        EXPECT_EQ(h.ratingBox()->text(), QStringLiteral("0.000"));
        auto* ratingUnit = h.child<QLabel>(QStringLiteral("RatingUnitLabel"));
        EXPECT_EQ(ratingUnit->text(), c.ratingUnit);
        EXPECT_EQ(ratingUnit->geometry(), QRect(150, 155, 56, 17));
        expectReadable(symbol);
        expectReadable(ratingUnit);
        // The longest unit has to fit too, not just the current one. With 12 pixels taken off each
        // side, the 55 pixel list leaves 31 for the text.
        for (int i = 0; i < h.unitList()->count(); ++i)
            expectReadable(h.unitList(), h.unitList()->itemText(i), 12);
    } else {
        auto* marking = h.child<QLabel>(QStringLiteral("MarkingLabel"));
        EXPECT_EQ(marking->text(), QStringLiteral("Маркировка"));
        EXPECT_EQ(marking->pos(), QPoint(55, 15));
        expectReadable(marking);
        EXPECT_EQ(h.markingBox()->geometry(), QRect(30, 35, 120, 20));
        EXPECT_EQ(h.markingBox()->toolTip(), c.markingTip);
        EXPECT_TRUE(h.markingBox()->text().isEmpty());
    }

    // On value forms the nominal and rating boxes stand at (75, 120) and (75, 150), exactly where
    // rows 1 and 2 would be, so numbered rows begin at 3.
    const int first = value ? 3 : 1;
    for (int k = 1; k <= 10; ++k) {
        const bool built = k >= first;
        EXPECT_EQ(f.findChild<NumberBox*>(QStringLiteral("ValueBox%1").arg(k)) != nullptr, built) << k;
        if (!built) continue;
        // Rows keep the same place in both variants, five to a column. Row 3 is at (75, 180), row
        // 6 starts the second column at (270, 120) and row 10 ends it at (270, 240).
        const int left = k <= 5 ? 75 : 270;
        const int top = 120 + 30 * ((k - 1) % 5);
        EXPECT_EQ(h.valueBox(k)->geometry(), QRect(left, top, 70, 20)) << k;
        EXPECT_EQ(h.valueBox(k)->text(), QStringLiteral("0.000"));
        EXPECT_EQ(h.valueBox(k)->toolTip(), QStringLiteral("Параметр %1").arg(k));
        // A row is disabled as a whole, box and both labels, until a group's definitions put it to
        // use.
        EXPECT_FALSE(h.valueBox(k)->isEnabled());
        EXPECT_EQ(h.symbolLabel(k)->geometry(), QRect(left - 60, top + 5, 58, 17)) << k;
        EXPECT_EQ(h.symbolLabel(k)->text(), QStringLiteral("Par%1=").arg(k));
        EXPECT_TRUE(h.symbolLabel(k)->alignment() & Qt::AlignRight);
        EXPECT_FALSE(h.symbolLabel(k)->isEnabled());
        expectReadable(h.symbolLabel(k));
        EXPECT_EQ(h.unitLabel(k)->geometry(), QRect(left + 75, top + 5, 56, 17)) << k;
        EXPECT_EQ(h.unitLabel(k)->text(), QStringLiteral("inc"));
        EXPECT_FALSE(h.unitLabel(k)->isEnabled());
    }
}

// The order is part of the form's behaviour and does not follow the screen: the save button comes
// before the value boxes, and the comment box comes last.
TEST_P(EveryCategory, TabVisitsTheControlsInTheirOrder) {
    const LayoutCase& c = GetParam();
    PartEditHarness h(c.category, false);
    QStringList order;
    // The focus chain is a ring, so the walk ends when it is back at the group list, which
    // therefore appears in neither list. Disabled widgets remain in the chain, which is why the
    // greyed value boxes are still expected.
    for (QWidget* w = h.groupList()->nextInFocusChain(); w != h.groupList(); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus && !w->objectName().isEmpty()) order << w->objectName();
    QStringList expected;
    if (!isValue(c.category)) expected << "MarkingBox";
    expected << "SaveButton";
    if (isValue(c.category)) expected << "NominalBox" << "NominalUnitList" << "RatingBox";
    for (int k = isValue(c.category) ? 3 : 1; k <= 10; ++k) expected << QStringLiteral("ValueBox%1").arg(k);
    expected << "CancelButton" << "CommentBox";
    EXPECT_EQ(order, expected);
}

INSTANTIATE_TEST_SUITE_P(PartEdit, EveryCategory, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace velmora::test

#include "PartAddHarness.h"

// While its save talks to the database the adding form is greyed: the boxes
// its checks have just painted are drawn as every other disabled box, and
// take their check colour back when the form takes input again.

namespace velmora::test {
namespace {

// The colour a box is drawn with now: its palette's group follows its state.
QColor drawn(QWidget* box) { return box->palette().color(QPalette::Base); }
QColor disabledBase(QWidget* box) { return box->palette().color(QPalette::Disabled, QPalette::Base); }

struct Ready : PartAddHarness {
    Ready() : PartAddHarness(Category::Others) {
        addGroup(2, QStringLiteral("Кварцы «ВЧ» ⚡"), {QStringLiteral("f;МГц"), QStringLiteral("-"), QStringLiteral("C;пФ")});
        open();
        choose(QStringLiteral("Кварцы «ВЧ» ⚡"));
    }
};

TEST(PartAddGreyed, ThePaintedBoxesLookDisabledDuringTheSaveAndTakeTheirColourBackAfterIt) {
    Ready h;
    // A first press refused: the marking takes the refusal's colour.
    h.typePart({}, QStringLiteral("5"), QStringLiteral("в ленте «Тайвань» 🔇"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("маркировку"));
    h.press();
    ASSERT_EQ(fieldColour(h.markingBox()), kInvalidFieldColour);

    h.markingBox()->setText(QStringLiteral("ZQ-«Ω» 🔇"));
    h.press();
    ASSERT_FALSE(h.form->isEnabled()) << "greyed while the save runs";
    // Out of use in this group, never painted.
    QWidget* unpainted = h.parameterBox(2);
    ASSERT_FALSE(unpainted->testAttribute(Qt::WA_SetPalette));
    ASSERT_NE(drawn(unpainted), kValidFieldColour) << "the style draws a disabled box apart";
    const std::vector<QWidget*> checked = {h.markingBox(), h.quantityBox(), h.commentBox()};
    for (QWidget* box : checked) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(fieldColour(box), kValidFieldColour) << "the checks passed";
        EXPECT_EQ(drawn(box), drawn(unpainted));
        EXPECT_EQ(disabledBase(box), disabledBase(unpainted));
    }

    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно"));
    h.env.clock.runAll();
    ASSERT_TRUE(h.form->isEnabled());
    for (QWidget* box : checked) EXPECT_EQ(drawn(box), kValidFieldColour) << box->objectName().toStdString();
    EXPECT_EQ(h.parts().size(), 1);
}

// A parameter is checked inside the save, against what it held at the press:
// refused there, its box is painted while the form is greyed, and shows the
// refusal's colour once the form takes input again.
TEST(PartAddGreyed, ARefusalPaintedDuringTheSaveShowsWhenTheFormTakesInputAgain) {
    Ready h;
    h.typePart(QStringLiteral("ZQ-«Ω»"), QStringLiteral("5"), QStringLiteral("-"));
    h.parameterBox(1)->setText(QStringLiteral("1e999"));
    h.press();
    ASSERT_FALSE(h.form->isEnabled());
    h.env.boxes.expect(BoxAnswer::Ok);
    h.env.clock.runAll();
    ASSERT_EQ(h.env.boxes.shown().size(), 1u);
    EXPECT_EQ(h.env.boxes.shown().back().caption, QStringLiteral("Ошибка"));
    ASSERT_TRUE(h.form->isEnabled());
    EXPECT_EQ(drawn(h.parameterBox(1)), kInvalidFieldColour);
    EXPECT_EQ(drawn(h.markingBox()), kValidFieldColour);
    EXPECT_TRUE(h.parts().isEmpty());
}

}  // namespace
}  // namespace velmora::test

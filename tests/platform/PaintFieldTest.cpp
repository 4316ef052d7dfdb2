#include "platform/MessageBoxes.h"
#include "platform/Widgets.h"
#include "support/FormProbes.h"
#include "support/PatientFocusReturn.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Counts the palette changes a widget gets: each one styles and repaints it.
struct PaletteChanges : QObject {
    explicit PaletteChanges(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::PaletteChange) ++count;
        return false;
    }
    int count = 0;
};

// A press paints every field it passes: a field painted again in the colour
// it shows already gets no new palette, another colour repaints it, and a
// palette set anew elsewhere is painted again. A field that shows the
// refusal's colour from an earlier press and is refused again after a box
// still takes the focus when the box has closed.
TEST(PaintField, aFieldPaintedAgainInItsColourIsLeftAloneAndStillTakesTheFocusAfterABox) {
    const PatientFocusReturn patient;
    QWidget window;
    auto* field = new QLineEdit(QStringLiteral("Реле «Омрон» 'x' 😀"), &window);
    auto* button = new QPushButton(QStringLiteral("Добавить"), &window);
    button->move(0, 30);
    window.show();
    window.activateWindow();
    QCoreApplication::processEvents();
    PaletteChanges changes(field);

    const struct {
        QColor colour;
        int changes;
    } steps[] = {
        {kValidFieldColour, 1}, {kValidFieldColour, 1}, {kInvalidFieldColour, 2},
        {kInvalidFieldColour, 2}, {kValidFieldColour, 3},
    };
    for (const auto& s : steps) {
        paintField(field, s.colour);
        EXPECT_EQ(fieldColour(field), s.colour);
        EXPECT_EQ(changes.count, s.changes);
    }
    field->setPalette(QPalette());
    const int reset = changes.count;
    paintField(field, kValidFieldColour);
    EXPECT_EQ(fieldColour(field), kValidFieldColour);
    EXPECT_EQ(changes.count, reset + 1);

    // Refused at an earlier press, refused again after this press's box.
    paintField(field, kInvalidFieldColour);
    button->setFocus();
    ScriptedMessageBoxes boxes;
    boxes.expect(BoxAnswer::Ok);
    const int before = changes.count;
    boxes.show(QStringLiteral("Введите значение «от 0»"), QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
    paintField(field, kInvalidFieldColour);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count, before);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(boxes.failures().empty());
}

}  // namespace
}  // namespace velmora::test

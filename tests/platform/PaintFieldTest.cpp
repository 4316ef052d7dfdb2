#include "platform/MessageBoxes.h"
#include "platform/Widgets.h"
#include "support/FormProbes.h"
#include "support/PatientFocusReturn.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <string>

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

// How many pixels of the place where the list shows its item are dark: those
// of a text that reads on a light colour.
int darkPixels(QComboBox* list) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    const QImage image = list->grab().toImage();
    int count = 0;
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = field.left(); x <= field.right(); ++x)
            count += image.pixelColor(QPoint(x, y) * image.devicePixelRatio()).lightness() < 128;
    return count;
}

// A drop-down list that cannot be typed into (the group list of the search
// and part forms) shows its check colour in every style the program runs
// with, although Fusion, the style Qt gives it where the desktop names none,
// draws such a list as a button, whose face no box colour reaches. White
// again once a check passes; greyed, it is drawn as any disabled list is,
// and shows its colour again once enabled.
TEST(PaintField, aListThatCannotBeTypedIntoShowsItsColour) {
    for (const QString& styleName : {QApplication::style()->name(), QStringLiteral("Fusion"), QStringLiteral("Windows")}) {
        SCOPED_TRACE(styleName.toStdString());
        const ScopedStyle style(styleName);
        QWidget window;
        window.resize(260, 100);
        const auto makeList = [&window](int y) {
            auto* list = new QComboBox(&window);
            list->addItems({QStringLiteral("Реле «Омрон» 'G5V'"), QStringLiteral("Биполярные n-p-n 😀")});
            list->setGeometry(10, y, 220, 21);
            return list;
        };
        QComboBox* list = makeList(10);
        QComboBox* untouched = makeList(50);
        window.show();
        QCoreApplication::processEvents();
        ASSERT_FALSE(list->isEditable());

        paintField(list, kInvalidFieldColour);
        EXPECT_EQ(shownColour(list), kInvalidFieldColour.name().toStdString());
        paintField(list, kValidFieldColour);
        EXPECT_EQ(shownColour(list), kValidFieldColour.name().toStdString());
        paintField(list, kInvalidFieldColour);
        list->setCurrentIndex(1);
        EXPECT_EQ(shownColour(list), kInvalidFieldColour.name().toStdString());

        list->setEnabled(false);
        untouched->setEnabled(false);
        EXPECT_EQ(shownColour(list), shownColour(untouched));
        paintField(list, kValidFieldColour);
        paintField(list, kInvalidFieldColour);
        EXPECT_EQ(shownColour(list), shownColour(untouched));
        list->setEnabled(true);
        EXPECT_EQ(shownColour(list), kInvalidFieldColour.name().toStdString());

        // On the colour the chosen item reads, also while the list has the
        // focus (the Windows style shows it in the highlight's colours),
        // and the placeholder of the part forms' list while none is chosen.
        EXPECT_GT(darkPixels(list), 20);
        window.activateWindow();
        list->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(list->hasFocus());
        EXPECT_EQ(shownColour(list), kInvalidFieldColour.name().toStdString());
        EXPECT_GT(darkPixels(list), 20);
        list->setPlaceholderText(QStringLiteral("Группа «не выбрана»"));
        list->setCurrentIndex(-1);
        EXPECT_EQ(shownColour(list), kInvalidFieldColour.name().toStdString());
        EXPECT_GT(darkPixels(list), 20);
    }
}

}  // namespace
}  // namespace velmora::test

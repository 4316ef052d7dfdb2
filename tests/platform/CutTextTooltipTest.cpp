/*
 * Follows the tooltips of a line edit and a combo box through changes of their text, once with a
 * hint and once without. Each widget is handed to tipWholeTextWhenCut a single time, after its
 * size and hint are set; from then on the test changes just the text and reads the tooltip back.
 */
#include "platform/Widgets.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Must be too wide for both widgets in uiFont, while kShort must fit both; keep that when changing
// widths or font.
const QString kLong = QStringLiteral("Кварцевый резонатор «32768» ⚡ SMD");
const QString kShort = QStringLiteral("ТМ-2");

// A box and a list of fixed narrow widths, each with its own hint or none.
TEST(CutTextTooltip, theWholeTextJoinsTheHintWhileTheWidthCutsIt) {
    for (const QString& hint : {QStringLiteral("Выберите группу"), QString()}) {
        QWidget window;
        window.setFont(uiFont());
        auto* box = new QLineEdit(&window);
        box->setGeometry(15, 35, 120, 20);
        box->setToolTip(hint);
        tipWholeTextWhenCut(box);
        auto* list = new QComboBox(&window);
        list->setGeometry(150, 35, 145, 21);
        list->setToolTip(hint);
        tipWholeTextWhenCut(list);
        const QString whole = hint.isEmpty() ? kLong : hint + QLatin1Char('\n') + kLong;

        EXPECT_EQ(box->toolTip(), hint);
        box->setText(kLong);
        EXPECT_EQ(box->toolTip(), whole);
        box->setText(kShort);
        EXPECT_EQ(box->toolTip(), hint);
        // Typed as well as set.
        box->clear();
        // The text outgrows the box partway through, so the tooltip has to follow edits, not just
        // setText.
        for (const QChar ch : kLong) box->insert(ch);
        EXPECT_EQ(box->toolTip(), whole);
        EXPECT_EQ(box->width(), 120);

        EXPECT_EQ(list->toolTip(), hint);
        // The first item added to an empty combo box becomes current, so the long one is present
        // but not displayed.
        list->addItems({kShort, kLong});
        EXPECT_EQ(list->toolTip(), hint);
        list->setCurrentIndex(1);
        EXPECT_EQ(list->toolTip(), whole);
        list->setCurrentIndex(0);
        EXPECT_EQ(list->toolTip(), hint);
        list->setCurrentIndex(1);
        list->clear();
        EXPECT_EQ(list->toolTip(), hint);
        EXPECT_EQ(list->width(), 145);
    }
}

}  // namespace
}  // namespace velmora

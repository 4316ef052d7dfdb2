#include "app/HeardEvents.h"

#include "platform/MessageBoxes.h"
#include "platform/StatusLine.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

QString boxText(int i) { return QStringLiteral("В БД такой «элемент» %1 уже существует 😀\r\nнажмите \"ОК\". ").arg(i); }

// A status text that a box has just shown is not announced again: the box
// has said it. Boxes that follow one another with no key or click between (a
// long session of scripted clicks) do not make that memory grow: it keeps the
// texts of the boxes still open, however many close meanwhile, and of the
// last few closed; a text of a box closed long before is news again.
TEST(StatusLine, aTextOfABoxOpenOrJustClosedIsNotAnnouncedAgainAndOnlyTheLastFewClosedAreKept) {
    StatusLine line(QStringLiteral("Строка состояния"));
    const QString outer = QStringLiteral("Внимание! Обнаружены «элементы», 'архив' 😀");
    Listener listener;
    {
        const OpenBox open(outer);
        for (int i = 0; i < 2000; ++i) const OpenBox box(boxText(i));
        // Still open: never announced.
        line.showText(outer);
        // The last closed, and the one before it, as a status line shows them.
        line.showText(boxText(1999).simplified());
        line.showText(boxText(1998));
        // Closed two thousand boxes ago.
        line.showText(boxText(0));
    }
    line.showText(outer);
    EXPECT_EQ(listener.announced(&line), (QStringList{boxText(0)}));
    EXPECT_EQ(line.text(), outer);
}

}  // namespace
}  // namespace velmora::test

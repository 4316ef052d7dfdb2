#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "support/ManualClock.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

using namespace velmora;

// While a scripted box or dialog is open, time runs and a step that comes due
// may show a box of its own, as the message loop of a real one lets it.
TEST(ScriptedBoxes, TimeRunsWhileABoxIsOpenAndABoxOverItTakesTheNextAnswer) {
    ManualClock clock;
    ScriptedMessageBoxes boxes;
    std::vector<QString> order;
    Delay late(clock, 500, [&] {
        order.push_back("step");
        order.push_back(boxes.show("Ошибка «второго» окна 😀", "Ошибка") == BoxAnswer::Ok ? "ОК" : "?");
    });
    late.start();
    boxes.expect(BoxAnswer::Yes, "Копия", [&] { clock.advance(600); });
    boxes.expect(BoxAnswer::Ok, "второго");
    int everyBox = 0;
    boxes.setWhileOpen([&](const BoxRequest&) { ++everyBox; });

    EXPECT_EQ(boxes.show("Копия БД?", "Копия БД", BoxButtons::YesNo), BoxAnswer::Yes);
    EXPECT_EQ(order, (std::vector<QString>{"step", "ОК"}));
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(everyBox, 2);
    EXPECT_TRUE(boxes.failures().empty());
    EXPECT_EQ(boxes.pendingExpectations(), 0u);

    ScriptedFileDialogs dialogs;
    Delay behind(clock, 100, [&] { order.push_back("behind the dialog"); });
    behind.start();
    dialogs.queueFolder(QStringLiteral("/склад/копии 2026"), [&] { clock.advance(100); });
    EXPECT_EQ(dialogs.chooseFolder("Папка"), QStringLiteral("/склад/копии 2026"));
    EXPECT_EQ(order.back(), "behind the dialog");
}

#include "platform/StatusText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;

// What the status line takes to tell, tick by tick, of outcomes and progress
// texts set in between: every outcome once, in order; of a run of progress
// texts its first at once and its last before the outcome that ends the run;
// none of the progress still queued once a box ends the pass. The text read
// is always the one set last.
TEST(StatusText, tellsOutcomesAndOnlyTheFirstAndLastOfAProgressRun) {
    // "=x" an outcome, "+x" a progress text, "drop" the pass ends with a box,
    // "take" a tick of the status line.
    struct Case {
        const char* name;
        std::vector<const char*> steps;
        std::vector<QStringList> taken;
    };
    const std::vector<Case> cases = {
        {"outcomes, one set twice in a row",
         {"=Список «ёлок» 😀", "=Найдено 2", "=Найдено 2", "=Список «ёлок» 😀", "take"},
         {{"Список «ёлок» 😀", "Найдено 2", "Список «ёлок» 😀"}}},
        {"a run ended by an outcome",
         {"+1 шт", "+2 шт", "+3 шт", "=Ошибка 5", "take"},
         {{"1 шт", "3 шт", "Ошибка 5"}}},
        {"a run over several ticks",
         {"+1 шт", "take", "+2 шт", "+3 шт", "take", "+4 шт", "take", "=Готово", "take"},
         {{"1 шт"}, {}, {}, {"4 шт", "Готово"}}},
        {"a run that sets its first text again",
         {"+Таблица пуста", "+Таблица пуста", "=Готово", "take"},
         {{"Таблица пуста", "Готово"}}},
        {"a box ends the pass: no progress told after it, outcomes kept",
         {"=Начато", "+1 шт", "+2 шт", "drop", "take", "take"},
         {{"Начато"}, {}}},
        {"a box after the run's first was told and its last queued",
         {"+1 шт", "take", "+2 шт", "=Ошибка 5", "drop", "take"},
         {{"1 шт"}, {"Ошибка 5"}}},
        {"a new run after a box",
         {"+1 шт", "take", "+2 шт", "drop", "+Получен индекс 3", "+Получен индекс 4", "take"},
         {{"1 шт"}, {"Получен индекс 3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusText status(QStringLiteral("Строка состояния"));
        status.takeNews();
        std::vector<QStringList> taken;
        QString last = status;
        for (const char* step : c.steps) {
            const QString s = QString::fromUtf8(step);
            if (s == QLatin1String("take")) {
                taken.push_back(status.takeNews());
            } else if (s == QLatin1String("drop")) {
                status.dropProgress();
            } else if (s.startsWith('+')) {
                last = s.mid(1);
                status.setProgress(last);
            } else {
                last = s.mid(1);
                status = last;
            }
            EXPECT_EQ(QString(status), last);
        }
        EXPECT_EQ(taken, c.taken);
    }
}

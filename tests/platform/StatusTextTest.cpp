#include "platform/StatusText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;

// What the status line takes to tell, tick by tick, of outcomes and progress
// texts set in between: every outcome once, in order; of a run of progress
// texts its first at once and its last before the outcome or the end of the
// pass that ends the run; of a run ended by the next run begun, only its
// first. The text read is always the one set last.
TEST(StatusText, tellsOutcomesAndOnlyTheFirstAndLastOfAProgressRun) {
    // "=x" an outcome, "+x" a progress text, "*x" a progress text beginning a
    // run of its own, "end" the pass ends, "take" a tick of the status line.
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
        {"the end of the pass: the run's last is told at once, nothing after it",
         {"=Начато", "+1 шт", "+2 шт", "+3 шт", "end", "take", "take"},
         {{"Начато", "1 шт", "3 шт"}, {}}},
        {"the end of the pass after an outcome ended the run",
         {"+1 шт", "take", "+2 шт", "=Ошибка 5", "end", "take"},
         {{"1 шт"}, {"2 шт", "Ошибка 5"}}},
        {"the end of a pass with no run going on",
         {"=Готово", "take", "end", "take"},
         {{"Готово"}, {}}},
        {"the end of a run of one text",
         {"*1 шт", "take", "end", "take"},
         {{"1 шт"}, {}}},
        {"a run begun anew: the one before ends untold",
         {"+Получен индекс 3", "+Получен индекс 4", "take", "*1 шт", "+2 шт", "+3 шт", "take", "end", "take"},
         {{"Получен индекс 3"}, {"1 шт"}, {"3 шт"}}},
        {"a run begun anew after an outcome",
         {"+Получен индекс 3", "+Получен индекс 4", "=Ошибка 5", "*1 шт", "+2 шт", "end", "take"},
         {{"Получен индекс 3", "Получен индекс 4", "Ошибка 5", "1 шт", "2 шт"}}},
        {"a new run after the end of a pass",
         {"+1 шт", "take", "+2 шт", "end", "+Получен индекс 3", "+Получен индекс 4", "take"},
         {{"1 шт"}, {"2 шт", "Получен индекс 3"}}},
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
            } else if (s == QLatin1String("end")) {
                status.endProgress();
            } else if (s.startsWith('+')) {
                last = s.mid(1);
                status.setProgress(last);
            } else if (s.startsWith('*')) {
                last = s.mid(1);
                status.beginProgress(last);
            } else {
                last = s.mid(1);
                status = last;
            }
            EXPECT_EQ(QString(status), last);
        }
        EXPECT_EQ(taken, c.taken);
    }
}

// Listing all parts of one category: from the press of the list button until
// the table is filled. The page's own delays are taken out by the manual
// clock; what remains is the list query, one definitions query per row, the
// row formatting and the filling of the table (the first of the two runs is
// included, as the button makes both).

#include "model/Category.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "platform/Text.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace velmora;

constexpr int kGroups = 50;

// Peak resident memory of the process so far, in MB.
double peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void fill(test::TestEnv& env, const CategoryDescriptor& d, int parts) {
    env.exec(QStringLiteral("BEGIN"));
    for (int g = 0; g < kGroups; ++g)
        env.exec(fillText(QStringLiteral("INSERT INTO GS VALUES (%1, 'Группа %2', '%3', 'R;Ом', 'P;Вт', 'U;В', "
                                         "'I;мА', 'F;МГц', '-', 'h;раз', 'C;пФ', '-', 'T;°C')"),
                          {QString::number(g + 2), QString::number(g), d.table}));
    env.exec(fillText(QStringLiteral("INSERT INTO %1 WITH RECURSIVE c(x) AS (SELECT 2 UNION ALL SELECT x+1 FROM c "
                                     "WHERE x<%2) SELECT x, 'Элемент '||x, 'Группа '||(x%%%3), x%%100, "
                                     "'комментарий '||x, 10+x*1.5, 0.25, x*0.001, 3.3, 12.5, 0, 7, 100, 0.5, 25 "
                                     "FROM c"),
                      {d.table, QString::number(parts + 1), QString::number(kGroups)}));
    env.exec(QStringLiteral("COMMIT"));
}

void BM_ListParts(benchmark::State& state) {
    const int parts = int(state.range(0));
    const CategoryDescriptor& d = descriptor(Category(state.range(1)));
    test::TestEnv env;
    env.useDatabase();
    fill(env, d, parts);
    auto page = std::make_unique<CategoryPage>(env.ctx, d);
    for (auto _ : state) {
        page->partsListButton()->click();
        env.clock.advance(CategoryPage::kListDelayMs + CategoryPage::kSecondRunDelayMs);
        if (page->table()->rowCount() != parts) state.SkipWithError("table not filled");
    }
    state.counters["rows"] = page->table()->rowCount();
    state.counters["peak_MB"] = peakMegabytes();
    state.SetLabel(d.table.toStdString());
}

BENCHMARK(BM_ListParts)
    ->ArgsProduct({{1000, 10000}, {int(Category::Others), int(Category::Resistors)}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

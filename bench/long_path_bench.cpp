// Start-up with a Base_Path far longer than the database engine takes (a
// Settings.ini written by hand or by another tool, or the settings page's
// line filled to its 32,767 characters): from the main window's construction
// to the box that says the path is too long. The folders are real, named
// "папка" each, so every name is one to look at on the way.

#include "app/MainWindow.h"
#include "app/StartupCheck.h"
#include "support/LongPaths.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace velmora;

void BM_StartupToPathTooLongBox(benchmark::State& state) {
    test::TestEnv env;
    const test::DeepFolders deep(env.folder() + QStringLiteral("глубоко"), int(state.range(0)) - 1);
    env.writeFile(QStringLiteral("Settings.ini"), QStringLiteral("[Main]\r\nBase_Path=%1/\r\n").arg(deep.path()));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double toBox = -1;
        env.boxes.expect(BoxAnswer::Ok, StartupCheck::kTooLongText.section(QLatin1Char('\r'), 0, 0),
                         [&] { toBox = double(t.nsecsElapsed()) / 1e9; });
        MainWindow window(env.ctx);
        window.runStartupActions();
        state.SetIterationTime(toBox);
        state.counters["to_box_s"] = toBox;
    }
    state.counters["depth"] = deep.depth();
}
BENCHMARK(BM_StartupToPathTooLongBox)
    ->Arg(32 * 1024)
    ->Arg(128 * 1024)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

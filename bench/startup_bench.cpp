// Start-up of the program: constructing the main window with every page,
// form and sub-part, then its start-up actions (the start-up check, showing
// the window) and the page visit that tells every page the result. Timers run
// on the manual clock, so the delays themselves are not counted.

#include "app/MainWindow.h"
#include "app/PageContainer.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace velmora;

// Peak resident memory of the process so far, in MB.
double peakResidentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The first window of the process also pays for fonts, styles and the
// platform plugin: measured once, apart from the steady state.
double firstStartMilliseconds = -1;

void startOnce(test::TestEnv& env) {
    MainWindow window(env.ctx);
    window.runStartupActions();
    env.clock.advance(80);  // the page visit
    QApplication::processEvents();
    benchmark::DoNotOptimize(window.pageContainer().currentPageIndex());
}

void BM_StartupShell(benchmark::State& state) {
    test::TestEnv env;
    if (firstStartMilliseconds < 0) {
        QElapsedTimer t;
        t.start();
        startOnce(env);
        firstStartMilliseconds = double(t.nsecsElapsed()) / 1e6;
    }
    for (auto _ : state)
        startOnce(env);
    state.counters["first_start_ms"] = firstStartMilliseconds;
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_StartupShell)->Unit(benchmark::kMillisecond);

}  // namespace

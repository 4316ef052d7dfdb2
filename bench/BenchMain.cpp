#include "platform/Widgets.h"
#include "support/TestEnv.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// Benchmarks drive real widgets offscreen; one QApplication for all of them.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The LIKE module where the build put it: searches are measured as users run them.
    velmora::test::useBuiltLikeModule();
    velmora::loadUiFonts();
    benchmark::Initialize(&argc, argv);
#ifdef QT_FORCE_ASSERTS
    // Built by the test command: the contracts' checks are in every figure.
    benchmark::AddCustomContext("velmora_asserts", "on: build with -DVELMORA_ASSERTS=OFF for the program's figures");
#endif
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The number rules on their own, per number: rounding to 0.001, reading a
// field the long way, writing a shown value, a plain field's thousandths.

#include "numbers/NumberText.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace velmora;

constexpr int kCount = 4096;

// Values as lists and forms round them: stored decimals, their neighbours, halves.
std::vector<double> values() {
    std::mt19937_64 random(7);
    std::vector<double> v;
    for (int i = 0; i < kCount; ++i) {
        const double n = double(static_cast<long long>(random() % 20'000'000'000ULL) - 10'000'000'000LL);
        switch (i % 4) {
        case 0: v.push_back(n * 0.001); break;
        case 1: v.push_back(n * 0.0005); break;
        case 2: v.push_back(n * 0.0001234567); break;
        default: v.push_back(n / 7); break;
        }
    }
    return v;
}

// Field texts that are not plain decimals of at most three places.
QStringList longWayTexts() {
    const char* shapes[] = {"1.2345", "0.30000000000000004", "1.5e-3", "4.7 кОм", "12.3456789", "1,5",
                            "2.0e+15", "-0.0005", "123456.78901", "1.0e-05", "999999.9995", "3.3E2"};
    QStringList texts;
    for (int i = 0; i < kCount; ++i) texts << QString::fromUtf8(shapes[i % std::size(shapes)]);
    return texts;
}

void BM_RoundToStep(benchmark::State& state) {
    const std::vector<double> v = values();
    for (auto _ : state)
        for (double x : v) benchmark::DoNotOptimize(roundToStep(x, 0.001));
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_NumberFromTextLongWay(benchmark::State& state) {
    const QStringList texts = longWayTexts();
    for (auto _ : state)
        for (const QString& t : texts) benchmark::DoNotOptimize(numberFromText(t));
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

// What a list does with a field that takes the long way: read, round, write.
void BM_ShownTextLongWay(benchmark::State& state) {
    const QStringList texts = longWayTexts();
    char out[kNumberTextMax];
    for (auto _ : state)
        for (const QString& t : texts) benchmark::DoNotOptimize(writeNumberText(roundToStep(numberFromText(t)), out));
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_NumberOfThousandths(benchmark::State& state) {
    std::mt19937_64 random(9);
    std::vector<long long> t;
    for (int i = 0; i < kCount; ++i) t.push_back(static_cast<long long>(random() % 2'000'000'000'000ULL) - 1'000'000'000'000LL);
    for (auto _ : state)
        for (long long x : t) benchmark::DoNotOptimize(numberOfThousandths(x));
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

// Values with more than fifteen shortest digits take the scaling.
void BM_WriteStepwise(benchmark::State& state) {
    const std::vector<double> v = values();
    for (auto _ : state)
        for (double x : v) benchmark::DoNotOptimize(textFromNumberStepwise(x));
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

}  // namespace

BENCHMARK(BM_RoundToStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NumberFromTextLongWay)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShownTextLongWay)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NumberOfThousandths)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteStepwise)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

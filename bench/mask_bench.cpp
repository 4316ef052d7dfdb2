// The text mask test on 100 KB cells that almost match: the time must grow
// with the text, never with the number of ways a "*" could be placed.

#include "platform/Text.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

using velmora::matchesMask;

// "=" then digits, no blank: every "=" and every digit is a candidate place.
QString cellWithoutBlank(int length) {
    return QString(length / 2, QLatin1Char('=')) + QString(length - length / 2, QLatin1Char('7'));
}
// One letter repeated, the required last letter missing.
QString lettersWithoutEnd(int length) { return QString(length, QChar(u'ж')); }
// A shown value that keeps nearly matching "#* Ом" all the way.
QString valuesWithoutUnit(int length) {
    QString s;
    while (s.size() < length) s += QStringLiteral("4 О");
    return s;
}

void BM_MaskNearMiss(benchmark::State& state, const char* mask, QString (*makeText)(int)) {
    const int length = int(state.range(0));
    const QString text = makeText(length);
    const QString maskText = QString::fromUtf8(mask);
    for (auto _ : state) {
        bool matched = matchesMask(text, maskText);
        benchmark::DoNotOptimize(matched);
        if (matched) state.SkipWithError("a near miss matched");
    }
    state.SetComplexityN(length);
    state.SetBytesProcessed(int64_t(state.iterations()) * length * int64_t(sizeof(QChar)));
}

}  // namespace

// Up to 100 KB of text (51200 UTF-16 characters); the fitted growth must be linear.
#define MASK_NEAR_MISS(name, mask, text)                                                   \
    BENCHMARK_CAPTURE(BM_MaskNearMiss, name, mask, text)                                  \
        ->RangeMultiplier(2)->Range(6400, 51200)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond)

MASK_NEAR_MISS(cell_without_blank, "*=*#* *", cellWithoutBlank);
MASK_NEAR_MISS(many_stars, "*ж*ж*ж*ж*ж*ж*ж*ю", lettersWithoutEnd);
MASK_NEAR_MISS(value_without_unit, "#* Ом", valuesWithoutUnit);
MASK_NEAR_MISS(any_and_digits, "*?*?*?*#*#* *", lettersWithoutEnd);

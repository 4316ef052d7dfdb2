#pragma once

// Helpers shared by the benchmarks that weigh a case against its floor.
// A case and its floor run in turns inside one benchmark run, so a busy
// machine weighs on both alike: each iteration times one run of the case
// (the iteration's own time) and one of the floor, and the medians of both
// and their ratio are reported as counters.

#include "model/Category.h"
#include "platform/Text.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace velmora::bench {

inline constexpr int kGroups = 50;

// `parts` parts of category `d` in kGroups groups "Группа <n>", part ID x
// (from 2) in group x % kGroups, marked by the SQL expression `marking` of x.
inline void fillParts(test::TestEnv& env, const CategoryDescriptor& d, int parts,
                      const QString& marking = QStringLiteral("'Элемент '||x")) {
    env.exec(QStringLiteral("BEGIN"));
    for (int g = 0; g < kGroups; ++g)
        env.exec(fillText(QStringLiteral("INSERT INTO GS VALUES (%1, 'Группа %2', '%3', 'R;Ом', 'P;Вт', 'U;В', "
                                         "'I;мА', 'F;МГц', '-', 'h;раз', 'C;пФ', '-', 'T;°C')"),
                          {QString::number(g + 2), QString::number(g), d.table}));
    env.exec(fillText(QStringLiteral("INSERT INTO %1 WITH RECURSIVE c(x) AS (SELECT 2 UNION ALL SELECT x+1 FROM c "
                                     "WHERE x<%2) SELECT x, %4, 'Группа '||(x%%%3), x%%100, "
                                     "'комментарий '||x, 10+x*1.5, 0.25, x*0.001, 3.3, 12.5, 0, 7, 100, 0.5, 25 "
                                     "FROM c"),
                      {d.table, QString::number(parts + 1), QString::number(kGroups), marking}));
    env.exec(QStringLiteral("COMMIT"));
}

// Milliseconds of a case and its floor, one of each per iteration.
class Turns {
public:
    explicit Turns(benchmark::State& state) : state_(state) {}

    // Times `run` as the iteration's case.
    template <typename Run>
    void caseRun(Run&& run) {
        caseMs_.push_back(timed(run));
        state_.SetIterationTime(caseMs_.back() / 1000.0);
    }
    // Times `run` as the floor, `name` naming it in the counters.
    template <typename Run>
    void floorRun(const char* name, Run&& run) {
        floors_[name].push_back(timed(run));
    }

    // The medians and the case's ratio to each floor.
    void report() {
        const double c = median(caseMs_);
        state_.counters["case_ms"] = c;
        for (auto& [name, ms] : floors_) {
            const double f = median(ms);
            state_.counters[name + "_ms"] = f;
            state_.counters["x_" + name] = f > 0 ? c / f : 0;
        }
    }

private:
    template <typename Run>
    static double timed(Run& run) {
        QElapsedTimer t;
        t.start();
        run();
        return double(t.nsecsElapsed()) / 1e6;
    }
    static double median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    benchmark::State& state_;
    std::vector<double> caseMs_;
    std::map<std::string, std::vector<double>> floors_;
};

}  // namespace velmora::bench

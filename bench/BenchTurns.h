#pragma once

// Helpers shared by the benchmarks that weigh a case against its floor.
// A case and its floor run in turns inside one benchmark run, so a busy
// machine weighs on both alike: each iteration times one run of the case
// (the iteration's own time) and one of the floor, and the medians of both
// and their ratio are reported as counters; the same for the processor time
// of the thread (cpu_ counters), which other programs on the machine weigh
// on less.

#include "database/StatementMask.h"
#include "model/Category.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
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
        timed(run, times_["case"]);
        state_.SetIterationTime(times_["case"].wall.back() / 1000.0);
    }
    // Times `run` as the floor, `name` naming it in the counters.
    template <typename Run>
    void floorRun(const char* name, Run&& run) {
        timed(run, times_[name]);
    }

    // The medians and the case's ratio to each floor.
    void report() {
        const Times& c = times_["case"];
        const double wall = median(c.wall), cpu = median(c.cpu);
        state_.counters["case_ms"] = wall;
        state_.counters["cpu_case_ms"] = cpu;
        for (auto& [name, t] : times_) {
            if (name == "case") continue;
            const double fw = median(t.wall), fc = median(t.cpu);
            state_.counters[name + "_ms"] = fw;
            state_.counters["x_" + name] = fw > 0 ? wall / fw : 0;
            state_.counters["cpu_x_" + name] = fc > 0 ? cpu / fc : 0;
        }
    }

private:
    struct Times {
        std::vector<double> wall, cpu;
    };
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    template <typename Run>
    static void timed(Run& run, Times& into) {
        QElapsedTimer t;
        const double cpu = threadCpuMs();
        t.start();
        run();
        into.wall.push_back(double(t.nsecsElapsed()) / 1e6);
        into.cpu.push_back(threadCpuMs() - cpu);
    }
    static double median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    benchmark::State& state_;
    std::map<std::string, Times> times_;
};

}  // namespace velmora::bench

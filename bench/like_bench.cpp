// The LIKE extension against SQLite's own comparisons, among 100,000 parts
// with Cyrillic markings ("Элемент 00012"), through the ODBC driver:
// BM_LikeSearch, a marking search "Nam LIKE '%элемент 12%'", against SQLite's
// own LIKE on the same table (a connection without the extension; it ignores
// letter case for ASCII alone, so it finds nothing here, which costs no less
// to scan); BM_LikeLookup, a duplicate look-up "Nam LIKE 'элемент 00012'
// ESCAPE '\'", against the exact "Nam='Элемент 00012'". Each counts its rows,
// so the scan is all there is; each case runs in turns with its floor
// (counters floor_ms and x_floor).

#include "BenchTurns.h"

#include "database/Database.h"

#include <QRegularExpression>

namespace {

using namespace velmora;

struct Marked {
    test::TestEnv env;
    QString ownLike;  // the same file without the extension
    Marked() {
        env.useDatabase();
        bench::fillParts(env, descriptor(Category::Others), 100000, QStringLiteral("printf('Элемент %05d', x)"));
        ownLike = env.ctx.shared.driverSql;
        ownLike.remove(QRegularExpression(QStringLiteral("LoadExt=[^;]*;")));
    }
};

int count(Database& db, const QString& sql) { return db.query(sql).fields(0).value(0).toInt(); }

void likeCase(benchmark::State& state, const QString& caseSql, const QString& floorSql, bool floorOnOwnLike) {
    Marked m;
    Database ours(m.env.ctx.shared.driverSql);
    Database own(m.ownLike);
    if (ours.open() != DbCode::Ok || own.open() != DbCode::Ok) state.SkipWithError("no connection");
    // Without the module both sides would be SQLite's own LIKE.
    if (!ours.likeFoldsCase()) state.SkipWithError("the LIKE module is not loaded");
    Database& floorDb = floorOnOwnLike ? own : ours;
    bench::Turns turns(state);
    int found = 0;
    for (auto _ : state) {
        turns.caseRun([&] { found = count(ours, caseSql); });
        turns.floorRun("floor", [&] { benchmark::DoNotOptimize(count(floorDb, floorSql)); });
    }
    turns.report();
    state.counters["found"] = found;
}

void BM_LikeSearch(benchmark::State& state) {
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM Others WHERE Nam LIKE '%элемент 12%'");
    likeCase(state, sql, sql, true);
}

void BM_LikeLookup(benchmark::State& state) {
    likeCase(state, QStringLiteral("SELECT COUNT(*) FROM Others WHERE Nam LIKE 'элемент 00012' ESCAPE '\\'"),
             QStringLiteral("SELECT COUNT(*) FROM Others WHERE Nam='Элемент 00012'"), false);
}

BENCHMARK(BM_LikeSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_LikeLookup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace

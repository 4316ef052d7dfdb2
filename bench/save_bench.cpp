// Saving one part with the real forms, from the press until the form's
// conversation has ended (its delays taken out by the manual clock): adding
// to a stored part (merge), adding a new part (new), and saving a changed
// comment in the editing form (edit), among 10,000 and 100,000 parts with
// Cyrillic markings. The duplicate tests compare markings ignoring letter
// case, through the LIKE extension.
//
// BM_SaveFloor is the cheapest statements that do the same job on the
// program's own schema (ID INTEGER PRIMARY KEY, no other index), written
// here, not taken from the program: each look-up the save makes before its
// write, then one write transaction with its checks again and its change.
// A row is read by its key, one row bound; a new ID is the key's maximum
// plus one, through the key's index; a look-up by marking and group reads
// the table (nothing else can), with an exact comparison in place of the
// program's LIKE. So a statement of the program's dearer than the job needs
// shows as a ratio above the floor. BM_Save runs its floor in turns with the
// case (counters floor_ms and x_floor).
// With VELMORA_BENCH_SHOW set, the statements each save ran are printed.

#include "BenchTurns.h"

#include "database/Database.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartEditForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

using namespace velmora;
using bench::Turns;

enum SaveKind { Merge = 0, New = 1, Edit = 2 };

const QString kMarking = QStringLiteral("printf('Элемент %05d', x)");
// The part at ID 14 is "Элемент 00014" in "Группа 14"; the forms type it in other letter case.
constexpr int kPartId = 14;
const QString kGroup = QStringLiteral("Группа 14");
const QString kTyped = QStringLiteral("элемент 00014");
const QString kNewMarking = QStringLiteral("Новый элемент «Ё»");

// The statements one save ran, as the form ran them.
struct Recorded {
    QStringList statements;
    void start() {
        statements.clear();
        Database::setStatementHook([this](const QString& sql) { statements << sql; });
    }
    void stop() { Database::setStatementHook(nullptr); }
};

// Part 14's group "Группа 14" has ID 16 (groups from ID 2, see fillParts).
const QString kGroupId = QStringLiteral("16");

// One statement of a floor: a read of rows, a read of the first row alone
// (a row by its key, or whether any row matches), or a change.
struct FloorStatement {
    enum Kind { Rows, FirstRow, Change } kind;
    QString sql;
};

// The floor of one save of `kind`; `comment` is what an edit writes.
std::vector<FloorStatement> floorOf(SaveKind kind, const QString& comment) {
    const QString part = fillSql(QStringLiteral("UGR='%1' AND Nam='%2'"),
                                 {kGroup, kind == New ? kNewMarking : QStringLiteral("Элемент 00014")});
    const QString id = QString::number(kPartId);
    using F = FloorStatement;
    switch (kind) {
    case New:
        return {
            {F::FirstRow, QStringLiteral("SELECT ID FROM Others WHERE ") + part},
            {F::Change, QStringLiteral("BEGIN IMMEDIATE")},
            {F::FirstRow, QStringLiteral("SELECT Nam FROM GS WHERE ID=") + kGroupId},
            {F::FirstRow, QStringLiteral("SELECT ID FROM Others WHERE ") + part},
            {F::Change,
             fillSql(QStringLiteral("INSERT INTO Others (ID,Nam,UGR,Val,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,"
                                    "Par10,Comment) VALUES ((SELECT COALESCE(MAX(ID),0)+1 FROM Others),'%1','%2',1,"
                                    "1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,1.5,'приход')"),
                     {kNewMarking, kGroup})},
            {F::Change, QStringLiteral("COMMIT")},
        };
    case Merge:
        return {
            {F::Rows, QStringLiteral("SELECT Val,ID FROM Others WHERE ") + part},
            {F::Change, QStringLiteral("BEGIN IMMEDIATE")},
            {F::FirstRow, QStringLiteral("SELECT Nam FROM GS WHERE ID=") + kGroupId},
            {F::FirstRow, QStringLiteral("SELECT ID FROM Others WHERE ID=") + id + QStringLiteral(" AND ") + part},
            {F::Change, QStringLiteral("UPDATE Others SET Val=COALESCE(Val,0)+1 WHERE ID=") + id +
                            QStringLiteral(" AND ") + part + QStringLiteral(" AND COALESCE(Val,0)+1<=10000000")},
            {F::Change, QStringLiteral("COMMIT")},
        };
    case Edit:
        break;
    }
    const QString shown = QStringLiteral("SELECT Nam,UGR FROM Others WHERE ID=") + id;
    const QString duplicate = QStringLiteral("SELECT Val FROM Others WHERE ") + part + QStringLiteral(" AND ID<>") + id;
    return {
        {F::FirstRow, shown},
        {F::FirstRow, duplicate},
        {F::Change, QStringLiteral("BEGIN IMMEDIATE")},
        {F::FirstRow, shown},
        {F::FirstRow, duplicate},
        {F::Change,
         fillText(QStringLiteral("UPDATE Others SET Comment='%1' WHERE ID=%2 AND %3"), {sqlQuoted(comment), id, part})},
        {F::Change, QStringLiteral("COMMIT")},
    };
}

// Runs a floor through the database component.
void runFloor(Database& db, const std::vector<FloorStatement>& floor) {
    for (const FloorStatement& f : floor) {
        switch (f.kind) {
        case FloorStatement::Rows: benchmark::DoNotOptimize(db.query(f.sql).rows.size()); break;
        case FloorStatement::FirstRow: benchmark::DoNotOptimize(db.queryFirstRow(f.sql).rows.size()); break;
        case FloorStatement::Change:
            if (const ExecResult r = db.execute(f.sql); !r.ok()) qFatal("floor statement failed: %s", qPrintable(f.sql));
            break;
        }
    }
}

struct Saving {
    test::TestEnv env;
    const CategoryDescriptor& d = descriptor(Category::Others);
    std::unique_ptr<PartAddForm> addForm;
    std::unique_ptr<PartEditForm> editForm;
    int comment = 0;

    explicit Saving(int parts) {
        env.useDatabase();
        bench::fillParts(env, d, parts, kMarking);
        addForm = std::make_unique<PartAddForm>(env.ctx, d);
        editForm = std::make_unique<PartEditForm>(env.ctx, d);
    }
    ~Saving() { env.boxes.clear(); }

    template <class T>
    T* child(QWidget* form, const char* name) {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    // Opens the adding form with the group chosen (not timed).
    void openAdd() {
        addForm->open(1);
        env.clock.advance(PartAddForm::kStepMs);
        auto* groups = child<QComboBox>(addForm.get(), "GroupList");
        const int i = groups->findText(kGroup);
        groups->setCurrentIndex(i);
        emit groups->activated(i);
        env.clock.advance(PartAddForm::kStepMs);
    }
    // Opens the editing form on the part and lets it preset (not timed).
    void openEdit() {
        PartEditSelection part;
        part.marking = QStringLiteral("Элемент 00014");
        part.group = kGroup;
        part.comment = QStringLiteral("комментарий 14");
        part.id = QString::number(kPartId);
        for (QString& value : part.values) value = QStringLiteral("1.5");
        editForm->open(part);
        env.clock.runAll();
    }

    // What the user types before the press (not timed: no part of the save).
    void type(SaveKind kind) {
        env.boxes.clear();
        if (kind == Edit) {
            child<QLineEdit>(editForm.get(), "CommentBox")->setText(nextComment());
            return;
        }
        child<QLineEdit>(addForm.get(), "MarkingBox")->setText(kind == Merge ? kTyped : kNewMarking);
        child<QLineEdit>(addForm.get(), "QuantityBox")->setText(QStringLiteral("1"));
        child<QLineEdit>(addForm.get(), "CommentBox")->setText(QStringLiteral("приход"));
        for (int k = 1; k <= 10; ++k)
            child<QLineEdit>(addForm.get(), qPrintable(QStringLiteral("ParameterBox%1").arg(k)))
                ->setText(QStringLiteral("1.5"));
        env.boxes.expect(BoxAnswer::Ok);  // the merge question, or the success box
        env.boxes.expect(BoxAnswer::Ok);
    }
    // One save of `kind`, from the press on. Kept out of line so that a
    // profiler can count it alone (valgrind --toggle-collect='*Saving::press*').
    [[gnu::noinline]] void press(SaveKind kind) {
        if (kind == Edit)
            child<QPushButton>(editForm.get(), "SaveButton")->click();
        else
            child<QPushButton>(addForm.get(), "AddButton")->click();
        env.clock.runAll();
    }
    // What a new part's save added goes again (not timed).
    void undo(SaveKind kind) {
        dropNew(kind);
        env.boxes.clear();
    }
    void dropNew(SaveKind kind) {
        if (kind == New) env.exec(fillSql(QStringLiteral("DELETE FROM Others WHERE Nam='%1'"), {kNewMarking}));
    }
    void open(SaveKind kind) {
        if (kind == Edit) openEdit();
        else openAdd();
    }
    int stored() { return env.scalar(QStringLiteral("SELECT COUNT(*) FROM Others")).toInt(); }
    // Each edit writes a comment of its own.
    QString nextComment() { return QStringLiteral("правка «%1» 😀").arg(++comment); }
};

// How many statements one save of `kind` runs, recorded at a first save.
int recordSave(Saving& s, SaveKind kind) {
    Recorded recorded;
    s.open(kind);
    s.type(kind);
    recorded.start();
    s.press(kind);
    recorded.stop();
    s.undo(kind);
    if (qEnvironmentVariableIsSet("VELMORA_BENCH_SHOW")) {
        for (const QString& sql : recorded.statements) qInfo("%s", qPrintable(sql));
        for (const BoxRequest& b : s.env.boxes.shown()) qInfo("box: %s", qPrintable(b.text));
        qInfo("status: %s", qPrintable(s.env.shared.mesO));
    }
    return int(recorded.statements.size());
}

// The save of `kind` in turns with its floor.
void saveCase(benchmark::State& state, SaveKind kind, int parts) {
    Saving s(parts);
    const int statements = recordSave(s, kind);
    Database db(s.env.ctx.shared.driverSql);
    db.open();
    const int before = s.stored();
    Turns turns(state);
    int turn = 0;
    for (auto _ : state) {
        s.open(kind);
        s.type(kind);
        const std::vector<FloorStatement> floor = floorOf(kind, s.nextComment());
        const auto caseTurn = [&] {
            turns.caseRun([&] { s.press(kind); });
            s.undo(kind);
        };
        const auto floorTurn = [&] {
            turns.floorRun("floor", [&] { runFloor(db, floor); });
            s.dropNew(kind);
        };
        // Whichever runs second finds the table's pages warm in the processor's
        // caches from the first, so the two take turns at going first.
        if (turn++ % 2 == 0) {
            caseTurn();
            floorTurn();
        } else {
            floorTurn();
            caseTurn();
        }
    }
    if (s.stored() != before) state.SkipWithError("a save left a part behind");
    turns.report();
    state.counters["statements"] = double(statements);
}

// The floor alone.
void saveFloor(benchmark::State& state, SaveKind kind, int parts) {
    Saving s(parts);
    Database db(s.env.ctx.shared.driverSql);
    db.open();
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<FloorStatement> floor = floorOf(kind, s.nextComment());
        state.ResumeTiming();
        runFloor(db, floor);
        state.PauseTiming();
        s.undo(kind);
        state.ResumeTiming();
    }
    state.counters["statements"] = double(floorOf(kind, {}).size());
}

// BM_Save/<merge|new|edit>/<parts> and BM_SaveFloor/<merge|new|edit>/<parts>.
const bool registered = [] {
    const std::pair<SaveKind, const char*> kinds[] = {{Merge, "merge"}, {New, "new"}, {Edit, "edit"}};
    for (const auto& [kind, name] : kinds)
        for (const int parts : {10000, 100000}) {
            const std::string suffix = std::string("/") + name + "/" + std::to_string(parts);
            benchmark::RegisterBenchmark(("BM_Save" + suffix).c_str(),
                                         [kind = kind, parts](benchmark::State& st) { saveCase(st, kind, parts); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(8);
            benchmark::RegisterBenchmark(("BM_SaveFloor" + suffix).c_str(),
                                         [kind = kind, parts](benchmark::State& st) { saveFloor(st, kind, parts); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(7);
        }
    return true;
}();

}  // namespace

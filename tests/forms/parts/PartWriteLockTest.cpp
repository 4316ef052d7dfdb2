#include "PartAddHarness.h"
#include "PartEditHarness.h"

#include "forms/parts/PartAddValues.h"
#include "forms/parts/PartEditValues.h"
#include "support/FileLocker.h"
#include "support/LockWaits.h"

#include <memory>

namespace velmora::test {
namespace {

constexpr int kTimeoutMs = 300;
const QString kGroup = QStringLiteral("Кварцы «HC-49» d'Arc 😀");
const QString kTyped = QStringLiteral("Исправлено «ёж» 'x' 😀");

// Another program takes its lock right before one statement of the form's
// write transaction: its BEGIN, or the first statement after the BEGIN that
// begins with `prefix`. The statements after that one are recorded.
class LockInTransaction {
public:
    LockInTransaction(const QString& path, const QString& prefix, Hold hold) {
        Database::setStatementHook([this, path, prefix, hold](const QString& sql) {
            if (locker_) {
                after_ << sql;
                return;
            }
            const bool begin = sql.startsWith(QStringLiteral("BEGIN"));
            if (begin) begun_ = true;
            if (begin ? prefix == QStringLiteral("BEGIN") : begun_ && sql.startsWith(prefix))
                locker_ = std::make_unique<FileLocker>(path, hold);
        });
    }
    ~LockInTransaction() { unhook(); }
    LockInTransaction(const LockInTransaction&) = delete;
    LockInTransaction& operator=(const LockInTransaction&) = delete;

    void unhook() { Database::setStatementHook(nullptr); }
    bool reached() const { return locker_ != nullptr; }
    bool locked() const { return locker_ && locker_->locked(); }
    void release() { locker_.reset(); }
    const QStringList& after() const { return after_; }

private:
    bool begun_ = false;
    std::unique_ptr<FileLocker> locker_;
    QStringList after_;
};

enum class Path { AddNew, AddMerge, EditNamed, EditValue };

struct PathCase {
    const char* name;
    Path path;
    Category category;
    const char* write;  // how its change statement begins
};

const PathCase kPaths[] = {
    {"adding a new chip", Path::AddNew, Category::Chips, "INSERT"},
    {"adding a new resistor", Path::AddNew, Category::Resistors, "INSERT"},
    {"adding to a stored diode", Path::AddMerge, Category::Diodes, "UPDATE"},
    {"adding to a stored capacitor", Path::AddMerge, Category::Capacitors, "UPDATE"},
    {"editing a transistor", Path::EditNamed, Category::Transistors, "UPDATE"},
    {"editing a resistor", Path::EditValue, Category::Resistors, "UPDATE"},
};

// What one press came to: the status line, and whether it said success.
struct Outcome {
    QString status;
    bool success = false;
};

// A form of the path's category on a file whose timeout is short, with a
// group and one stored part at ID 5; press() runs one whole press.
class PathRun {
public:
    explicit PathRun(const PathCase& k) : k_(k) {
        if (k.path == Path::AddNew || k.path == Path::AddMerge) {
            add_ = std::make_unique<PartAddHarness>(k.category);
            env_ = &add_->env;
        } else {
            edit_ = std::make_unique<PartEditHarness>(k.category);
            env_ = &edit_->env;
        }
        const bool value = descriptor(k.category).isValueVariant();
        const QString table = descriptor(k.category).table;
        env_->shared.driverSql = connectionWithTimeout(databaseUri(env_->dbPath()), kTimeoutMs);
        insertGroup(*env_, 2, kGroup, table, {"f;МГц", "-", "C;пФ"});
        insertPart(*env_, table, 5, value ? QStringLiteral("-") : QStringLiteral("КТ315Б"), kGroup, 40,
                   QStringLiteral("хранится"), {value ? "4700" : "1", "0.25", "2"});
        if (add_) {
            add_->open();
            add_->choose(kGroup);
            add_->type(k.path == Path::AddMerge ? QStringLiteral("кт315б") : QStringLiteral("КТ3102"),
                       QStringLiteral("5"), kTyped);
            if (value)
                add_->typeNominal(k.path == Path::AddMerge ? QStringLiteral("4.7") : QStringLiteral("5.6"), 1,
                                  QStringLiteral("0.25"));
            else
                add_->parameterBox(1)->setText(QStringLiteral("3"));
        } else {
            edit_->openAndLoad(
                shownPart(value, QStringLiteral("5"), kGroup, QStringLiteral("хранится"), {"1", "0.25", "2"}));
            edit_->commentBox()->setText(kTyped);
            edit_->valueBox(3)->setText(QStringLiteral("7.5"));
        }
    }

    TestEnv& env() { return *env_; }
    QList<QStringList> file() {
        return env_->rows(QStringLiteral("SELECT * FROM ") + descriptor(k_.category).table + QStringLiteral(" ORDER BY ID")) +
               env_->rows(QStringLiteral("SELECT * FROM GS ORDER BY ID"));
    }

    // One press and everything it starts; `locked` tells which result box to answer.
    Outcome press(bool locked) {
        if (add_) {
            if (k_.path == Path::AddMerge) env_->boxes.expect(BoxAnswer::Ok, QStringLiteral("уже существует"));
            env_->boxes.expect(BoxAnswer::Ok, locked ? QStringLiteral("Ошибка 10")
                                                     : partAddValues(k_.category).successText);
            add_->press();
            env_->clock.runAll();
            EXPECT_FALSE(add_->form->isStoring());
            EXPECT_EQ(add_->lastBox()->caption, QStringLiteral("Результат"));
            return {add_->status(), add_->status() == partAddValues(k_.category).successText};
        }
        edit_->save();
        EXPECT_FALSE(edit_->form->isSaving());
        EXPECT_EQ(edit_->form->isVisible(), locked);
        return {edit_->status(), edit_->status() == partEditValues(k_.category).success};
    }

    // The part the press stores or changes, as the file holds it.
    QStringList changed() {
        const QString table = descriptor(k_.category).table;
        return env_->rows(QStringLiteral("SELECT Val,Comment,Par3 FROM ") + table + QStringLiteral(" WHERE ID=") +
                          (k_.path == Path::AddNew ? QStringLiteral("6") : QStringLiteral("5")))
            .value(0);
    }
    QStringList expectedChange() const {
        switch (k_.path) {
        case Path::AddNew: return {QStringLiteral("5"), kTyped, QStringLiteral("0.0")};
        case Path::AddMerge: return {QStringLiteral("45"), QStringLiteral("хранится"), QStringLiteral("2.0")};
        default: return {QStringLiteral("40"), kTyped, QStringLiteral("7.5")};
        }
    }

private:
    const PathCase& k_;
    std::unique_ptr<PartAddHarness> add_;
    std::unique_ptr<PartEditHarness> edit_;
    TestEnv* env_ = nullptr;
};

// Another program's read transaction, reserved lock or write lock, taken
// right before each statement of each write of the part forms. Whatever
// fails (the BEGIN on a lock, the COMMIT on a reader) is reported with the
// form's error text, never as success; the file is unchanged and free
// afterwards, and the press waits for the lock once at most. Once the form
// holds its own write lock nobody else can take one: the change goes through.
TEST(PartWriteLock, EveryWriteFailsWholeUnderAnotherProgramsLock) {
    const char* steps[] = {"BEGIN", "SELECT", nullptr, "COMMIT"};
    const Hold holds[] = {Hold::Read, Hold::Reserved, Hold::Exclusive};
    const char* holdNames[] = {"read", "reserved", "exclusive"};
    for (const PathCase& k : kPaths) {
        for (const char* stepName : steps) {
            for (int h = 0; h < 3; ++h) {
                const QString step = QString::fromLatin1(stepName ? stepName : k.write);
                SCOPED_TRACE(std::string(k.name) + ", " + holdNames[h] + " lock before " + step.toStdString());
                PathRun run(k);
                const QList<QStringList> before = run.file();
                const bool expectLocked = step == QStringLiteral("BEGIN") || holds[h] == Hold::Read;
                LockInTransaction lock(run.env().dbPath(), step, holds[h]);
                const LockWaitsSince waited;
                const Outcome out = run.press(expectLocked);
                lock.unhook();
                ASSERT_TRUE(lock.reached());
                ASSERT_EQ(lock.locked(), expectLocked);
                EXPECT_LE(waited.count(), 1) << "statements of the press that waited for the lock";
                // Nothing runs after the failure but the rollback: no retry, no second wait.
                EXPECT_TRUE(lock.after().filter(QStringLiteral("BEGIN")).isEmpty())
                    << lock.after().join(QStringLiteral(" | ")).toStdString();
                if (expectLocked) {
                    EXPECT_FALSE(out.success);
                    EXPECT_TRUE(out.status.startsWith(QStringLiteral("Ошибка 10"))) << out.status.toStdString();
                }
                lock.release();
                // Free: another program gets the file's write lock at once.
                EXPECT_TRUE(FileLocker(run.env().dbPath(), Hold::Exclusive).locked());
                if (expectLocked) {
                    EXPECT_EQ(run.file(), before);
                } else {
                    EXPECT_TRUE(out.success) << out.status.toStdString();
                    EXPECT_EQ(run.changed(), run.expectedChange());
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora::test

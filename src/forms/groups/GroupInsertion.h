#pragma once

#include "database/Database.h"
#include "platform/Clock.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace velmora {

struct AppContext;
class ReadSteps;

// The database conversation that stores a new group in GS: open, the low-ID
// check, the name check in the category, then the insert, each step 100 ms
// after the previous one. The insert is one write transaction that checks
// the name and the ID rule again right before it. The outcome goes to Mes_O
// and a "Результат" box; a name the category already has gets the duplicate
// box and, 100 ms after it, nameRefused().
class GroupInsertion : public QObject {
    Q_OBJECT
public:
    static constexpr int kStepMs = 100;

    // `ugr` is the category's table name, stored as the group's UGR.
    GroupInsertion(AppContext& ctx, QString ugr, QString successText);

    // Starts a run with the name and definitions taken now; they are not read
    // again. Refused (false) while a run is under way.
    bool start(const QString& name, const std::array<QString, 10>& definitions);
    bool isRunning() const { return running_; }
    // After the box that refused the name, the run only has its highlight to
    // give: it is given now, and the run ends, so a press can be carried out.
    void highlightNow();

signals:
    void nameRefused();
    // The run's database conversation has ended: after its result box, or
    // after the box that refused the name (its highlight may still come).
    void ended();

private:
    enum Refusal { NameTaken = 1 };

    // Opens the connection; reports each failure code. True when connected.
    bool openReported();
    void report(const QString& text);
    void reportError(int code);
    void finish();

    // Runs a check query: whether a row was found, or nothing when the run
    // ended (failure reported).
    std::optional<bool> check(const QString& sql);
    void lowIdCheck();
    QueryResult nameHolders(ReadSteps& steps) const;
    void nameCheck();
    // The duplicate box; the name box is highlighted 100 ms after it.
    void refuseName();
    void insert();
    void highlight();

    AppContext& ctx_;
    QString ugr_;
    QString successText_;
    Database db_;
    Delay startDelay_;
    Delay nameCheckDelay_;
    Delay insertDelay_;
    Delay highlightDelay_;

    bool running_ = false;
    QString name_;
    std::array<QString, 10> definitions_;
};

}  // namespace velmora

#pragma once

#include "database/Database.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace velmora {

struct AppContext;
class ReadSteps;
class RequestLine;

// The database conversation that stores a new group in GS: open, the low-ID
// check, the name check in the category, then the insert, each step 100 ms
// after the previous one. The insert is one write transaction that checks
// the name and the ID rule again right before it. The outcome goes to Mes_O
// and a "Результат" box; a name the category already has gets the duplicate
// box and nameRefused().
//
// Its steps are steps of the creation form's running request: the
// conversation ends where a step returns with no step to come, and the
// request with it, whatever the outcome.
class GroupInsertion : public QObject {
    Q_OBJECT
public:
    static constexpr int kStepMs = 100;

    // `ugr` is the category's table name, stored as the group's UGR.
    GroupInsertion(AppContext& ctx, QString ugr, QString successText, RequestLine& requests);

    // Inside a step of the form's running request: stores a group with the
    // name and definitions taken now; they are not read again.
    void start(const QString& name, const std::array<QString, 10>& definitions);

signals:
    // The duplicate box has been closed: the name box is to be highlighted.
    void nameRefused();

private:
    enum Refusal { NameTaken = 1 };

    // Opens the connection; reports each failure code. True when connected.
    bool openReported();
    void report(const QString& text);
    void reportError(int code);

    // Runs a check query: whether a row was found, or nothing when the
    // conversation ends there (failure reported).
    std::optional<bool> check(const QString& sql);
    void lowIdCheck();
    QueryResult nameHolders(ReadSteps& steps) const;
    void nameCheck();
    void refuseName();
    void insert();

    AppContext& ctx_;
    QString ugr_;
    QString successText_;
    Database db_;
    RequestLine& requests_;
    // The name and definitions of the running insertion.
    QString name_;
    std::array<QString, 10> definitions_;
};

}  // namespace velmora

#pragma once

#include "database/Database.h"
#include "platform/Clock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace velmora {

struct AppContext;
class IndexProgressWindow;

// Renumbers the ID of the seven tables to 1, 2, 3 ... in ascending order of
// the old ID, table by table from the event loop, and then closes the program.
class TableReindexer {
public:
    static const QStringList& tables();

    // The database at a path too long to open: the status, and the box that
    // names the path (%1).
    static inline const QString kTooLongStatus = QStringLiteral("Путь к БД слишком длинный (индексирование)");
    static inline const QString kTooLongText =
        QStringLiteral("Индесирование БД не выполнено.\r\nПуть к файлу БД слишком длинный:\r\n%1\r\n"
                       "Укажите путь к папке покороче.");
    // "Settings.ini" cannot be read, so the file to renumber is unknown (%1
    // the file, %2 the system's reason).
    static inline const QString kUnreadableText =
        QStringLiteral("Не удалось прочитать файл настроек %1:\r\n%2\r\nИндексирование БД не выполнено.");

    // `finalClose` closes the main window for good; `showStatusNow` puts
    // the current status text on screen and tells its news at once (before a
    // box that the status explains, so nothing of it is told behind the box).
    TableReindexer(AppContext& ctx, IndexProgressWindow& window, std::function<void()> finalClose,
                   std::function<void()> showStatusNow);

    // Shows the progress window and goes through the tables; a further start
    // only shows the window again.
    void start();
    // True once the table pass has gone through all seven tables.
    bool tablePassEnded() const { return tablePassEnded_; }
    // Stops every pending step (the window has closed).
    void stop();

    int executedCount() const { return executed_; }

private:
    void tableStep();
    void readIdentifiers();
    void moveStatement();
    void runStatement();
    void renumber(int plan);
    void lostConnection();
    void afterFailure(bool lockedOut);
    void closingBox();
    // The error box: the text of a failure of unknown cause, or `text`.
    void showErrorBox(const QString& text = {});
    void reportError(int code);
    void reportFailure(const QString& text);
    void startTableDelay();
    QString currentTable() const;

    AppContext& ctx_;
    IndexProgressWindow& window_;
    std::function<void()> finalClose_;
    std::function<void()> showStatusNow_;
    Database db_;

    bool started_ = false;
    bool tablePassEnded_ = false;
    bool failed_ = false;
    QString failure_;      // the status text of the last failure
    int table_ = 0;        // 1..7 while a table is worked on, 0 for none
    QString maximum_;      // the last MAX(ID) exactly as delivered
    // What the table pass read of a table, and its renumbering statements in
    // the order they run. The update phase writes a table's statements in one
    // transaction, after checking that its IDs are still those read.
    struct Plan {
        QString table;
        std::vector<qint64> ids;  // ascending
        std::vector<QString> statements;
        enum { Pending, Done, Failed } outcome = Pending;
    };
    std::vector<Plan> plans_;
    // One entry per statement, naming its table's plan: the stacks keep the
    // pace of the statements.
    std::vector<int> collectStack_;
    std::vector<int> runStack_;
    int executed_ = 0;

    // A delay cannot be restarted from its own tick, so the steps that repeat
    // themselves go through two delays in turn.
    Delay startDelay_;
    Delay identifierDelay_;
    Delay tableDelay_[2];
    int tableDelayTicking_ = -1;
    Delay updateDelay_;
    Delay moveDelayA_;
    Delay moveDelayB_;
    Delay firstRunDelay_;
    Delay runDelayA_;
    Delay runDelayB_;
    Delay boxDelay_;
};

}  // namespace velmora

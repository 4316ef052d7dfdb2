#pragma once

#include "app/CategoryPages.h"
#include "model/Category.h"
#include "model/MenuCommand.h"
#include "platform/Clock.h"
#include "platform/FailureShown.h"
#include "platform/InputTime.h"
#include "platform/StatusLine.h"
#include "platform/UserClose.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QMenu;

namespace velmora {

struct AppContext;
class CloseBehindBox;
class DatabaseImport;
class IndexProgressWindow;
class PageBase;
class PageContainer;
class SettingsPage;
class ShutdownSequence;
class StartupCheck;
class TableReindexer;
class UserRequest;

// The program's main window: the page container with the seven pages, the
// status line, the twelve popup menus and the start-up, import and shut-down
// work that belongs to the window.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    using MenuKind = PageMenu;
    // On the status line at once while a close waits for a request of the
    // user's under way.
    static inline const QString& kClosingText = UserClose::kClosingText;
    // Shows a popup menu at a screen position and returns the index of the
    // chosen item, or -1 when it was dismissed. The default is runMenu().
    using MenuRunner = std::function<int(QMenu& menu, const QPoint& position)>;
    // Runs `menu` at `position` (QMenu::exec), opened on its first item.
    static int runMenu(QMenu& menu, const QPoint& position);

    // Builds the whole tree; nothing acts until runStartupActions().
    explicit MainWindow(AppContext& ctx, CategoryPageFactory categoryPages = makeCategoryPage,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start event (the start-up check, its missing-file box included), then show.
    void runStartupActions();

    // Page events of the container: menu requests, SettingsSaved, DatabaseImportRequest.
    // The item chosen in a row's menu reaches the owning page from the event
    // loop, after the chain that opened the menu has ended, with that row;
    // the choices reach their pages in the order their menus were opened.
    void pageEvent(int number, const QVariant& value);

    // The program's own close: no close query, no shut-down sequence.
    void finalClose();
    // The window system's close made while a modal box blocks the window
    // (CloseBehindBox), at the moment `made`: it comes once the box is
    // answered and what the user asked before it is carried out; during the
    // exit sequence it does nothing.
    void closeBehindBox(const InputTime::Moment& made);
    // A close waits for the user's requests.
    bool isCloseWaiting() const { return close_->isWaiting(); }
    const UserClose& userClose() const { return *close_; }
    // When the user was shown the failures of their requests.
    const FailureShown& failureShown() const { return failures_; }
    bool isClosedForGood() const { return closed_; }
    int closeAnswer() const { return closeAnswer_; }

    void setMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }
    QMenu* menu(Category category, MenuKind kind) const;

    PageContainer& pageContainer() const { return *container_; }
    PageBase* categoryPage(Category category) const;
    SettingsPage& settingsPage() const { return *settings_; }
    StatusLine* statusLine() const { return statusLine_; }
    StartupCheck& startupCheck() const { return *startupCheck_; }
    TableReindexer& tableReindexer() const { return *reindexer_; }
    ShutdownSequence& shutdownSequence() const { return *shutdown_; }
    IndexProgressWindow& indexProgressWindow() const { return *progress_; }

signals:
    // The window has closed for good; the event loop should end.
    void closedForGood();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct PendingChoice {
        Category category;
        MenuChoice choice;     // its index is -1 while its menu is open
        std::uint64_t opened;  // its menu's number in the order the menus were opened
        int tabInFront;        // the container's tab in front as its menu opened
    };
    void buildMenus();
    QMenu* makeMenu(const CategoryDescriptor& d, MenuKind kind);
    void popUp(Category category, MenuKind kind, const RowMenuRequest& row);
    QPoint menuPosition(Category category) const;
    void deliverChoices();
    // The program's windows on screen, menus and tooltips left out.
    static QWidgetList shownWindows();
    // Whether a choice made, a request of the user's (UserRequests), or a
    // box has not been carried out or answered yet.
    bool choicesUnfinished() const;
    // A request of the user's is under way: a choice not yet carried out,
    // or a request not yet ended.
    bool requestUnderWay() const;
    // The shared status text on the status line now; a failure told by its
    // text is shown to the user from then, where the window is on the screen.
    void showStatus();
    // Once the window system's event has been handled (the window painted),
    // a failure whose text waits for the window to be on the screen is shown.
    void mayHaveComeOnScreen();
    // Brings the window on the screen where it is not: restored, shown, raised.
    void comeOnScreen();
    // The start-up check after new settings or an import: a database it
    // finds missing, which its box tells, fails the request that led to it.
    void checkDatabase(UserRequest& request);
    void closedNow();
    // The import as a request of the user's.
    void runImport();

    AppContext& ctx_;
    PageContainer* container_ = nullptr;
    std::array<PageBase*, 6> categoryPages_{};
    SettingsPage* settings_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    Ticker statusTicker_;
    std::array<std::array<QMenu*, 2>, 6> menus_{};
    MenuRunner menuRunner_;
    // The menus whose run has not returned yet.
    std::set<QMenu*> runningMenus_;
    // In the order their menus were opened.
    std::deque<PendingChoice> pendingChoices_;
    std::uint64_t menusOpened_ = 0;
    Delay choiceDelay_;
    FailureShown failures_;
    // The user's close, from the moment it reaches the window until it
    // comes or is stopped.
    std::unique_ptr<UserClose> close_;
    std::unique_ptr<CloseBehindBox> closeBehindBox_;
    // The widget a press that reached a closed menu was handed to.
    QPointer<QWidget> pressedPastMenu_;
    IndexProgressWindow* progress_ = nullptr;
    std::unique_ptr<StartupCheck> startupCheck_;
    // What the import asks the user goes through `importAnswers_`, which
    // notes whether the user gave it up.
    class ImportAnswers;
    std::unique_ptr<ImportAnswers> importAnswers_;
    std::unique_ptr<AppContext> importContext_;
    std::unique_ptr<DatabaseImport> import_;
    std::unique_ptr<TableReindexer> reindexer_;
    std::unique_ptr<ShutdownSequence> shutdown_;

    int closeAnswer_ = 0;
    bool finalClosing_ = false;
    bool inCloseQuery_ = false;
    bool closed_ = false;
};

}  // namespace velmora

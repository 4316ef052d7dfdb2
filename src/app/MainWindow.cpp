#include "app/MainWindow.h"

#include "app/DatabaseImport.h"
#include "app/IndexProgressWindow.h"
#include "app/PageContainer.h"
#include "app/SettingsPage.h"
#include "app/ShutdownSequence.h"
#include "app/StartupCheck.h"
#include "app/TableReindexer.h"
#include "database/Database.h"
#include "model/AppContext.h"
#include "pages/StockTable.h"
#include "platform/Accessibility.h"
#include "platform/Application.h"
#include "platform/CloseBehindBox.h"
#include "platform/FileDialogs.h"
#include "platform/FocusReturn.h"
#include "platform/MessageBoxes.h"
#include "platform/StatusLine.h"
#include "platform/UserRequests.h"
#include "platform/Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {
// The items of a category's parts menu that name the part.
struct PartsMenuTexts {
    const char* take;
    const char* add;
    const char* edit;
};

PartsMenuTexts partsMenuTexts(Category c) {
    switch (c) {
    case Category::Resistors: return {"Взять резистор", "Добавить резистор(ы)", "Править параметры резистора"};
    case Category::Capacitors:
        return {"Взять конденсатор", "Добавить конденсатор(ы)", "Править параметры конденсатора"};
    case Category::Diodes: return {"Взять диод", "Добавить диод(ы)", "Править параметры диода"};
    case Category::Transistors:
        return {"Взять транзистор", "Добавить транзистор(ы)", "Править параметры транзистора"};
    case Category::Chips: return {"Взять микросхему", "Добавить миросхему(ы)", "Править параметры микросхемы"};
    case Category::Others: return {"Взять элемент", "Добавить элемент(ы)", "Править параметры элемента"};
    }
    return {"", "", ""};
}

QString menuItemText(Category c, MenuCommand command) {
    const PartsMenuTexts part = partsMenuTexts(c);
    switch (command) {
    case MenuCommand::TakePart: return QString::fromUtf8(part.take);
    case MenuCommand::PutPart: return QString::fromUtf8(part.add);
    case MenuCommand::EditPart: return QString::fromUtf8(part.edit);
    case MenuCommand::ZeroStock: return QStringLiteral("Обнулить кол-во");
    case MenuCommand::ClearComment: return QStringLiteral("Убрать комментарий");
    case MenuCommand::DeletePart: return QStringLiteral("Удалить");
    case MenuCommand::EditGroup: return QStringLiteral("Править группу");
    case MenuCommand::RemoveGroup: return QStringLiteral("Удалить группу");
    }
    return {};
}

}  // namespace

// What the import asks of the user goes on to the program's boxes and
// dialogs; a file dialog cancelled, or a busy box's Cancel, is the user
// giving the import up.
class MainWindow::ImportAnswers : public MessageBoxes, public FileDialogs {
public:
    explicit ImportAnswers(AppContext& ctx) : boxes_(ctx.boxes), dialogs_(ctx.dialogs) {}

    BoxAnswer show(const BoxRequest& request) override {
        const BoxAnswer answer = boxes_.show(request);
        if (answer == BoxAnswer::Cancel) gaveUp = true;
        return answer;
    }
    using MessageBoxes::show;
    std::optional<QString> openFile(const OpenFileRequest& request) override {
        std::optional<QString> chosen = dialogs_.openFile(request);
        if (!chosen) gaveUp = true;
        return chosen;
    }
    std::optional<QString> chooseFolder(const QString& title) override { return dialogs_.chooseFolder(title); }

    bool gaveUp = false;

private:
    MessageBoxes& boxes_;
    FileDialogs& dialogs_;
};

int MainWindow::runMenu(QMenu& menu, const QPoint& position) {
    // The menu opens on its first item, so a screen reader speaks it at once
    // and Enter chooses it, as in a menu opened from a menu bar.
    const QMetaObject::Connection highlight = QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu] {
        if (!menu.actions().isEmpty()) menu.setActiveAction(menu.actions().first());
    });
    QAction* chosen = menu.exec(position);
    QObject::disconnect(highlight);
    return chosen ? int(menu.actions().indexOf(chosen)) : -1;
}

MainWindow::MainWindow(AppContext& ctx, CategoryPageFactory categoryPages, QWidget* parent)
    : QWidget(parent),
      ctx_(ctx),
      statusTicker_(ctx.clock, 1000),
      menuRunner_(runMenu),
      choiceDelay_(ctx.clock, 0, [this] { deliverChoices(); }),
      failures_(FailureShown::Screen{[this] { return FailureShown::onScreen(*this); },
                                     [this] { statusLine_->repaint(); }}),
      close_(std::make_unique<UserClose>(
          ctx.clock, ctx.shared.mesO, failures_,
          UserClose::Window{this, [this] { return requestUnderWay(); }, [this] { return choicesUnfinished(); },
                            [this] { showStatus(); }, [this] { close(); }, [this] { comeOnScreen(); }})) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Вельмора 1.0"));
    setWindowIcon(velmora::windowIcon(0));
    setFont(uiFont(8));
    move(80, 100);
    setFixedSize(883, 600);
    installAccessibility();

    container_ = new PageContainer(this);
    for (const CategoryDescriptor& d : categories()) {
        PageBase* page = categoryPages ? categoryPages(ctx, d, container_) : makeCategoryPage(ctx, d, container_);
        categoryPages_[std::size_t(d.category)] = page;
        container_->addPage(page);
    }
    connect(&ctx.shared.requests, &UserRequests::ended, close_.get(), &UserClose::requestEnded);
    settings_ = new SettingsPage(ctx, container_);
    container_->addPage(settings_);

    statusLine_ = new StatusLine(QStringLiteral("Строка состояния"), this);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusLine_->setGeometry(5, 550, 716, 27);
    statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusLine_->setFont(uiFont(8));
    statusLine_->setToolTip(QStringLiteral("Здесь отображаются сообщения о ходе выполнения программы"));
    statusTicker_.setHandler([this] {
        InputTime::keepUp();
        showStatus();
    });
    statusTicker_.start();

    ctx.shared.mesO = QStringLiteral("Строка состояния");
    ctx.shared.driverSql.clear();

    buildMenus();
    connect(container_, &PageContainer::pageEvent, this, &MainWindow::pageEvent);
    if (Application* app = Application::instance())
        connect(app, &Application::inputCaughtUp, close_.get(), &UserClose::check);

    progress_ = new IndexProgressWindow(this);
    startupCheck_ = std::make_unique<StartupCheck>(ctx, *container_);
    container_->setDatabaseFolderSource([this] { return startupCheck_->databaseFolder(); });
    importAnswers_ = std::make_unique<ImportAnswers>(ctx);
    importContext_ = std::make_unique<AppContext>(
        AppContext{ctx.clock, *importAnswers_, *importAnswers_, ctx.shared, ctx.programFolder});
    import_ = std::make_unique<DatabaseImport>(*importContext_);
    reindexer_ = std::make_unique<TableReindexer>(ctx, *progress_, [this] { finalClose(); }, [this] { showStatus(); });
    shutdown_ = std::make_unique<ShutdownSequence>(ctx, *reindexer_, [this] { finalClose(); });
    closeBehindBox_ =
        std::make_unique<CloseBehindBox>(*this, [this](const InputTime::Moment& made) { closeBehindBox(made); });
}

MainWindow::~MainWindow() {
    // The pages go with the widget tree, after the members: nothing they do
    // on the way out may reach this window any more.
    closed_ = true;
    disconnect(container_, nullptr, this, nullptr);
    disconnect(&ctx_.shared.requests, nullptr, close_.get(), nullptr);
}

void MainWindow::buildMenus() {
    for (const CategoryDescriptor& d : categories()) {
        for (MenuKind kind : {MenuKind::Parts, MenuKind::Group})
            menus_[std::size_t(d.category)][std::size_t(kind)] = makeMenu(d, kind);
    }
}

QMenu* MainWindow::makeMenu(const CategoryDescriptor& d, MenuKind kind) {
    auto* menu = new QMenu(this);
    menu->setObjectName(d.table + QLatin1String(kind == MenuKind::Parts ? "PartsMenu" : "GroupMenu"));
    menu->installEventFilter(this);
    for (MenuCommand command : menuCommands(kind)) menu->addAction(menuItemText(d.category, command));
    return menu;
}

QMenu* MainWindow::menu(Category category, MenuKind kind) const {
    return menus_[std::size_t(category)][std::size_t(kind)];
}

PageBase* MainWindow::categoryPage(Category category) const { return categoryPages_[std::size_t(category)]; }

void MainWindow::runStartupActions() {
    startupCheck_->run();
    closeAnswer_ = 1;
    show();
}

void MainWindow::pageEvent(int number, const QVariant& value) {
    if (closed_)
        return;
    // After new settings or an imported file every component connects afresh,
    // even where the path stayed the same.
    if (number == SettingsPage::kSettingsSaved) {
        Database::reconnectAll();
        UserRequest checking(ctx_.shared.requests);
        checkDatabase(checking);
        return;
    }
    if (number == SettingsPage::kDatabaseImportRequest) {
        runImport();
        return;
    }
    // The row the menu is opened for goes with whatever is chosen in it.
    const RowMenuRequest row = value.metaType() == QMetaType::fromType<RowMenuRequest>()
                                   ? value.value<RowMenuRequest>()
                                   : RowMenuRequest{};
    for (const CategoryDescriptor& d : categories()) {
        if (number == d.partsMenuRequest)
            popUp(d.category, MenuKind::Parts, row);
        else if (number == d.groupMenuRequest)
            popUp(d.category, MenuKind::Group, row);
    }
}

void MainWindow::runImport() {
    // It holds a close made behind its boxes until it has ended. Not done for
    // a cause it told, it stops that close; given up by the user, it does not.
    UserRequest importing(ctx_.shared.requests);
    importAnswers_->gaveUp = false;
    if (import_->run()) {
        Database::reconnectAll();
        checkDatabase(importing);
    } else if (!importAnswers_->gaveUp) {
        importing.failed();
    }
}

void MainWindow::checkDatabase(UserRequest& request) {
    // Its box tells the user that what they asked for did not give them a
    // database: a close made before that box is stopped by it.
    startupCheck_->run();
    if (startupCheck_->lastResult() == 1) request.failed();
}

void MainWindow::popUp(Category category, MenuKind kind, const RowMenuRequest& row) {
    activateWindow();
    raise();
    // Keys typed ahead of a busy program can ask for the next row's menu
    // before the run of the first has returned (its choice made, its loop
    // not yet left). A menu run again inside its own run would hand the
    // outer run's choice to the inner one, so that one runs a menu of its own.
    QMenu* shown = menu(category, kind);
    std::unique_ptr<QMenu> spare;
    if (runningMenus_.count(shown)) {
        spare.reset(makeMenu(descriptor(category), kind));
        shown = spare.get();
    }
    // The choice is put in line as its menu opens: the run of a menu
    // opened inside this one's returns first, though its choice was made later.
    const std::uint64_t opened = ++menusOpened_;
    pendingChoices_.push_back(
        {category, MenuChoice{kind, -1, row.cells, row.listedAt}, opened, container_->currentIndex()});
    runningMenus_.insert(shown);
    const int index = menuRunner_(*shown, menuPosition(category));
    runningMenus_.erase(shown);
    const auto pending = std::find_if(pendingChoices_.begin(), pendingChoices_.end(),
                                      [opened](const PendingChoice& p) { return p.opened == opened; });
    // None: the window has closed meanwhile.
    if (pending == pendingChoices_.end())
        return;
    if (index >= 0 && index < shown->actions().size())
        pending->choice.index = index;
    else
        pendingChoices_.erase(pending);
    choiceDelay_.start();
}

QPoint MainWindow::menuPosition(Category category) const {
    // At the pointer after a click, at the row when the keyboard asked.
    const auto* table = categoryPage(category)->findChild<StockTable*>();
    return table ? table->menuPosition() : QCursor::pos();
}

void MainWindow::deliverChoices() {
    // One at a time from the front, so a choice made in a box or form that a
    // command opens still comes after those made before it; a menu still open
    // holds back the choices made after it was opened.
    while (!closed_ && !pendingChoices_.empty() && pendingChoices_.front().choice.index >= 0) {
        const PendingChoice next = pendingChoices_.front();
        pendingChoices_.pop_front();
        // Select first, so the command reaches the menu's own page whatever tab is in front.
        const int own = descriptor(next.category).pageIndex;
        const int inFront = container_->currentIndex();
        container_->selectPage(own);
        const QWidgetList shownBefore = shownWindows();
        container_->sendToPages(PageContainer::PageCommandEntry, QVariant::fromValue(next.choice));
        // A choice that opened no dialog of its own (a command on the row, a
        // box already answered): the keyboard is back on the table, also where
        // the window system has not yet told that the menu has gone. One that
        // did leaves the keyboard to it: taking the window back now would race
        // the dialog's own activation.
        if (shownWindows() == shownBefore)
            if (auto* table = categoryPage(next.category)->findChild<StockTable*>()) giveFocusBackAfterMenu(table);
        // A tab clicked after the menu was opened stays in front, as the
        // click left it.
        if (inFront != next.tabInFront && container_->currentIndex() == own)
            container_->setCurrentIndex(inFront);
    }
    close_->check();
}

QWidgetList MainWindow::shownWindows() {
    QWidgetList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) shown.append(w);
    return shown;
}

bool MainWindow::choicesUnfinished() const {
    // Keys typed before the close that a screen reader's bridge still holds
    // may make choices; a box still open is a question not answered.
    const Application* app = Application::instance();
    const QWidget* box = QApplication::activeModalWidget();
    return requestUnderWay() || (app && app->waitingInput() > 0) || (box && box != this);
}

bool MainWindow::requestUnderWay() const {
    return !pendingChoices_.empty() || ctx_.shared.requests.anyUnfinished();
}

void MainWindow::showStatus() {
    statusLine_->showText(ctx_.shared.mesO);
    // A failure's text counts as shown once it is painted on the screen, not
    // when it is set.
    failures_.textOnLine();
}

void MainWindow::mayHaveComeOnScreen() {
    QMetaObject::invokeMethod(this, [this] { failures_.windowMayShow(); }, Qt::QueuedConnection);
}

void MainWindow::comeOnScreen() {
    if (closed_) return;
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible()) show();
    raise();
    activateWindow();
}

void MainWindow::closeBehindBox(const InputTime::Moment& made) {
    // One exit sequence per close: its own boxes take no other.
    if (closed_ || finalClosing_ || shutdown_->isRunning()) return;
    if (close_->made(made)) close_->wait();
}

void MainWindow::finalClose() {
    if (closed_)
        return;
    closeAnswer_ = 0;
    finalClosing_ = true;
    // Inside the close query the query itself lets the close through.
    if (!inCloseQuery_)
        close();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose && watched == windowHandle()) {
        mayHaveComeOnScreen();
        return QWidget::eventFilter(watched, event);
    }
    auto* closedMenu = qobject_cast<QMenu*>(watched);
    if (!closedMenu || closedMenu->isVisible() ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick))
        return QWidget::eventFilter(watched, event);
    // A click made while the menu held the pointer and the program was busy
    // reaches the menu after its item was chosen: the window system sent it
    // to the menu, though it was aimed at what lies under the pointer. It
    // goes there (unless a box now stands in its way); the menu would take it
    // for a dismissal and forget the item chosen in it.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* target = type == QEvent::MouseButtonPress ? QApplication::widgetAt(mouse->globalPosition().toPoint())
                                                       : pressedPastMenu_.data();
    if (type != QEvent::MouseButtonDblClick)
        pressedPastMenu_ = type == QEvent::MouseButtonPress ? target : nullptr;
    const QWidget* modal = QApplication::activeModalWidget();
    if (target && target->window() != closedMenu && (!modal || target->window() == modal)) {
        QMouseEvent aimed(type, target->mapFromGlobal(mouse->globalPosition()),
                          target->window()->mapFromGlobal(mouse->globalPosition()), mouse->globalPosition(),
                          mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        QCoreApplication::sendEvent(target, &aimed);
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    if (!finalClosing_ && !shutdown_->isRunning()) {
        // A close of the user's, unless it is the one that waited coming
        // now: made when the window system stamped it, or now.
        if (!close_->isComing()) {
            const std::optional<InputTime::Moment> stamped =
                event->spontaneous() ? closeBehindBox_->takeMoment() : std::nullopt;
            if (!close_->made(stamped ? *stamped : InputTime::now())) {
                event->ignore();
                return;
            }
        }
        if (choicesUnfinished()) {
            // Choices typed ahead of the close, and every request of the
            // user's, are carried out first; the close comes after them.
            close_->wait();
            event->ignore();
            return;
        }
    }
    close_->settle();
    if (!finalClosing_) {
        // A close asked for while a box of the sequence is open comes here
        // inside the first query.
        const bool outerQuery = inCloseQuery_;
        inCloseQuery_ = true;
        shutdown_->closeRequest();
        inCloseQuery_ = outerQuery;
        if (closeAnswer_ != 0) {
            event->ignore();
            return;
        }
    }
    event->accept();
    closedNow();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The focus mark shows on the tab from the start, not only after the first Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    // Exposed again (restored, back from another workspace), it may show a
    // failure's text for the first time.
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    mayHaveComeOnScreen();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) mayHaveComeOnScreen();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (!pressFocusedButton(this, event)) QWidget::keyPressEvent(event);
}

void MainWindow::closedNow() {
    closed_ = true;
    statusTicker_.stop();
    choiceDelay_.stop();
    close_->settle();
    pendingChoices_.clear();
    startupCheck_->stop();
    shutdown_->stop();
    reindexer_->stop();
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->isWindow() && child->isVisible())
            child->hide();
    }
    emit closedForGood();
}

}  // namespace velmora

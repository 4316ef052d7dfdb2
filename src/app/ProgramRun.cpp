#include "app/ProgramRun.h"

#include "app/MainWindow.h"
#include "platform/MessageBoxes.h"

namespace velmora {

const QString ProgramRun::kNoFolderText =
    QStringLiteral("Не удалось определить папку программы, в которой хранятся её настройки и база данных. Работа "
                   "программы будет завершена.");

ProgramRun::ProgramRun(Clock& clock, MessageBoxes& boxes, FileDialogs& dialogs, const QString& programFolder)
    : ctx_{clock, boxes, dialogs, shared_, programFolder} {}

ProgramRun::~ProgramRun() = default;

bool ProgramRun::start() {
    // Without its folder the program would find no settings and no
    // database of its own; it never takes the working folder's instead.
    if (ctx_.programFolder.isEmpty()) {
        ctx_.boxes.show(kNoFolderText, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
        return false;
    }
    window_ = std::make_unique<MainWindow>(ctx_);
    connect(window_.get(), &MainWindow::closedForGood, this, &ProgramRun::closedForGood);
    window_->runStartupActions();
    return true;
}

}  // namespace velmora

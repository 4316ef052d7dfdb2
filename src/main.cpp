#include "app/MainWindow.h"
#include "model/AppContext.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/Application.h"
#include "platform/FileTools.h"
#include "platform/MessageBoxes.h"
#include "platform/Widgets.h"
#include "paths/ResolvedPath.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Qt looks for its plugins and its qt.conf in the program's folder as it
// names it; a folder it cannot name (its name's bytes are not UTF-8) it takes
// as "", the working folder, and a library lying there would run inside the
// program. While Qt starts, the working folder is the program's own, where Qt
// then looks by a name that leads nowhere, or to the program's folder; right
// after, it is the user's again.
class StartingInProgramFolder {
public:
    explicit StartingInProgramFolder(const QString& folder) {
        // Only where the way back is sure: a working folder the user may not
        // search could not be gone back to.
        if (folder.isEmpty() || ::access(".", X_OK) != 0) return;
        back_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (back_ >= 0 && ::chdir(velmora::pathBytes(folder).constData()) != 0) close();
    }
    ~StartingInProgramFolder() { leave(); }
    StartingInProgramFolder(const StartingInProgramFolder&) = delete;
    StartingInProgramFolder& operator=(const StartingInProgramFolder&) = delete;
    void leave() {
        if (back_ < 0) return;
        if (::fchdir(back_) != 0) std::abort();  // never on in another folder than the user's
        close();
    }

private:
    void close() {
        ::close(back_);
        back_ = -1;
    }
    int back_ = -1;
};

}  // namespace

int main(int argc, char* argv[]) {
    // Every file kept beside the program is found in the folder the kernel
    // names, by its bytes.
    const QString programFolder = velmora::FileTools::programFolder();
    StartingInProgramFolder starting(programFolder);
    // Keys, clicks and closes take effect in the order the user made them.
    velmora::Application app(argc, argv);
    starting.leave();
    // The window geometry was drawn for these two families' metrics.
    velmora::loadUiFonts();
    // Qt's own dialogs (the file and folder choosers) speak Russian too.
    velmora::loadQtTranslations();
    // The loop ends when the main window has closed for good, not when the
    // last visible window goes away.
    QApplication::setQuitOnLastWindowClosed(false);

    velmora::QtClock clock;
    app.setClock(&clock);
    velmora::QtMessageBoxes boxes;
    // Without its folder the program would find no settings and no
    // database of its own; it never takes the working folder's instead.
    if (programFolder.isEmpty()) {
        boxes.show(QStringLiteral("Не удалось определить папку программы, в которой хранятся её настройки и база "
                                  "данных. Работа программы будет завершена."),
                   QStringLiteral("Ошибка"), velmora::BoxButtons::Ok, velmora::BoxIcon::Error);
        app.setClock(nullptr);
        return 1;
    }
    velmora::QtFileDialogs dialogs;
    velmora::SharedValues shared;
    velmora::AppContext ctx{clock, boxes, dialogs, shared, programFolder};

    velmora::MainWindow window(ctx);
    QObject::connect(&window, &velmora::MainWindow::closedForGood, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The desktop session is ending: leave at once, without the shut-down
    // sequence and without tearing the tree down.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [](QSessionManager&) { std::_Exit(0); });
    window.runStartupActions();
    const int result = QApplication::exec();
    app.setClock(nullptr);
    return result;
}

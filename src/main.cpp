#include "app/ProgramRun.h"
#include "paths/ProgramFolder.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/QtPlaces.h"
#include "platform/Widgets.h"

#include <QApplication>
#include <QSessionManager>
#include <QtGlobal>

#include <cstdlib>

int main(int argc, char* argv[]) {
    // Every file kept beside the program is found in the folder of the file
    // that runs as the program, read here once for the whole process.
    const QString programFolder = velmora::kernelProgramFolder();
    // Qt takes plugins and qt.conf only from its own install, and from the
    // program's folder only where it names that folder rightly.
    velmora::QtPlaces places(programFolder, argc > 0 ? argv[0] : nullptr);
    if (places.namesProgramFolder()) Q_CLEANUP_RESOURCE(qt_conf);
    places.keepOffPluginFolders();
    // Keys, clicks and closes take effect in the order the user made them.
    velmora::Application app(argc, argv);
    places.settle();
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
    velmora::QtFileDialogs dialogs;
    velmora::ProgramRun run(clock, boxes, dialogs, programFolder);
    QObject::connect(&run, &velmora::ProgramRun::closedForGood, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The desktop session is ending: leave at once, without the shut-down
    // sequence and without tearing the tree down.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [](QSessionManager&) { std::_Exit(0); });
    if (!run.start()) {
        app.setClock(nullptr);
        return 1;
    }
    const int result = QApplication::exec();
    app.setClock(nullptr);
    return result;
}

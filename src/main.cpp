#include "app/MainWindow.h"
#include "model/AppContext.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/Application.h"
#include "platform/FileTools.h"
#include "platform/MessageBoxes.h"
#include "platform/Widgets.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdlib>

int main(int argc, char* argv[]) {
    // Keys, clicks and closes take effect in the order the user made them.
    velmora::Application app(argc, argv);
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
    velmora::SharedValues shared;
    velmora::AppContext ctx{clock, boxes, dialogs, shared, velmora::FileTools::programFolder()};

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

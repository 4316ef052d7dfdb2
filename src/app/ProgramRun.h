#pragma once

#include "model/AppContext.h"

#include <QObject>
#include <QString>

#include <memory>

namespace velmora {

class Clock;
class FileDialogs;
class MainWindow;
class MessageBoxes;

// What main runs once Qt has started, in the program's folder as main read
// it: the main window, its start-up actions run, until it has closed for
// good. Where the kernel named no folder, only the box that says so: the
// program has no settings and no database of its own then, and never takes
// the working folder's instead.
class ProgramRun : public QObject {
    Q_OBJECT
public:
    static const QString kNoFolderText;

    ProgramRun(Clock& clock, MessageBoxes& boxes, FileDialogs& dialogs, const QString& programFolder);
    ~ProgramRun() override;

    // Opens the main window and runs its start-up actions; false where there
    // is no folder: the box has been shown, and the program ends.
    bool start();

    MainWindow* window() const { return window_.get(); }
    const AppContext& context() const { return ctx_; }

signals:
    // The main window has closed for good: the program ends.
    void closedForGood();

private:
    SharedValues shared_;
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace velmora

#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// Where Qt takes its plugins and its qt.conf from: its own install, the
// folders QT_PLUGIN_PATH names, and the program's folder only where Qt names
// it rightly. Qt reads the program file's name from the kernel itself and
// decodes it as UTF-8, each byte that is not UTF-8 a U+FFFD: for a folder
// named in cp1251 that is the name of another folder (a look-alike beside
// it, which anyone who may write there can make); where its reading leads
// nowhere (such a name, a program file removed since the start) it takes
// the working folder; started through the dynamic loader, the loader's
// folder. It looks for qt.conf there, and adds that folder to its plugin
// folders while the application object is made, in time for the platform
// and theme plugins, which load then. main therefore:
//  - keeps the qt.conf compiled into the program (":/qt/etc/qt.conf", which
//    Qt reads before any other, and which leaves Qt its own paths) unless Qt
//    names the program's folder rightly (namesProgramFolder);
//  - before the application object is made, keeps every folder Qt could
//    take for the program's, other than the program's own, off the plugin
//    folders (keepOffPluginFolders);
//  - after, takes off whatever came on all the same (settle).
// The working folder is never changed for any of it.
class QtPlaces {
public:
    // Before the application object: `programFolder` as main read it, and
    // the name the program was started by (argv[0]), which Qt goes by where
    // there is no /proc.
    QtPlaces(const QString& programFolder, const char* startedAs);

    // Whether Qt's own reading leads to the program's folder, under a name
    // that is UTF-8 and gives its bytes back: a qt.conf and the plugins there
    // are then Qt's to take, as they always were.
    bool namesProgramFolder() const { return names_; }

    // Before the application object is made, once the compiled-in qt.conf is
    // kept or let go: the folders Qt could take for the program's (its own
    // reading of the program's file, the working folder), where they are not
    // the program's folder rightly named, Qt's install, or named by
    // QT_PLUGIN_PATH, kept off the plugin folders. Qt replays a list set
    // before it starts as the change made to the list it had then, so a
    // folder on that list and not on the one set stays off the new list too:
    // each is put on the list Qt has then (through QT_PLUGIN_PATH, given back
    // as it was right after) and left out of the one set.
    void keepOffPluginFolders();
    // After the application object is made: any of those folders on the
    // list all the same (the program file moved meanwhile) taken off, for
    // every plugin loaded from now on.
    void settle() const;

    // The folders kept off, as Qt names them.
    const QStringList& keptOff() const { return keptOff_; }

private:
    QStringList allowed() const;

    QString folder_;  // the program's folder as Qt names it, where it does: no separator at the end
    QStringList candidates_;
    QStringList keptOff_;
    bool names_ = false;
};

}  // namespace velmora

/*
 * Works out which folders Qt could take for the program's own and keeps them out of its plugin
 * search list. The constructor gathers the candidates and compares Qt's reading with the folder
 * the caller gives, byte for byte. keepOffPluginFolders() then sets a list without the candidates
 * that are not allowed and remembers them; settle() goes over that record again once the
 * application object exists. Both work out the allowed folders anew, from QT_PLUGIN_PATH and Qt's
 * install path as they stand at the call.
 */
#include "platform/QtPlaces.h"

#include "paths/Descriptor.h"
#include "paths/ResolvedPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

// The folder Qt takes a file's for: all before its last "/" as it stands
// (none: the working folder), where it leads.
QString canonicalFolderOf(QString file) {
    file.truncate(file.lastIndexOf(QLatin1Char('/')));
    return QDir(file).canonicalPath();
}

// The program's file as Qt names it (QCoreApplication::applicationFilePath):
// the link /proc/self/exe by Qt's own decoding and resolving, else the name
// the program was started by. "" where that leads nowhere.
QString qtsProgramFile(const char* startedAs) {
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    if (exe.exists() && exe.isSymLink()) return exe.canonicalFilePath();
    if (!startedAs) return {};
    const QString name = QFile::decodeName(startedAs);
    QString path;
    if (name.startsWith(QLatin1Char('/'))) path = name;
    else if (name.contains(QLatin1Char('/'))) path = QDir::current().absoluteFilePath(name);
    else path = QStandardPaths::findExecutable(name);
    const QFileInfo file(QDir::cleanPath(path));
    return file.exists() ? file.canonicalFilePath() : QString();
}

QStringList pluginPathsNamed() {
    QStringList folders;
    // Empty parts must be skipped: QDir of an empty name is the working folder, which would then
    // count as named by the user.
    for (const QString& named : qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
        if (const QString folder = QDir(named).canonicalPath(); !folder.isEmpty()) folders.append(folder);
    return folders;
}

}  // namespace

QtPlaces::QtPlaces(const QString& programFolder, const char* startedAs) {
    const QString qts = canonicalFolderOf(qtsProgramFile(startedAs));
    const QString working = QDir(QString()).canonicalPath();
    for (const QString& folder : {qts, working})
        if (!folder.isEmpty() && !candidates_.contains(folder)) candidates_.append(folder);
    if (!qts.isEmpty() && !programFolder.isEmpty() && !holdsUndecodedBytes(programFolder)) {
        QString own = programFolder;
        // canonicalPath() ends in no separator except for the root, so "/opt/app/" is cut to
        // "/opt/app" while "/" stays.
        if (own.size() > 1 && own.endsWith(QLatin1Char('/'))) own.chop(1);
        // A byte Qt read as U+FFFD comes back as the three bytes EF BF BD, so such a name does not
        // match.
        names_ = qts.toUtf8() == pathBytes(own);
        if (names_) folder_ = qts;
    }
}

QStringList QtPlaces::allowed() const {
    QStringList folders = pluginPathsNamed();
    if (const QString installed = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).canonicalPath();
        !installed.isEmpty())
        folders.append(installed);
    if (names_) folders.append(folder_);
    return folders;
}

void QtPlaces::keepOffPluginFolders() {
    const QStringList kept = allowed();
    keptOff_.clear();
    for (const QString& folder : candidates_)
        if (!kept.contains(folder)) keptOff_.append(folder);
    if (keptOff_.isEmpty()) return;
    // A folder whose name holds the list's separator goes by a name of
    // its descriptor, which leads to it all the same.
    std::vector<Descriptor> held;
    QByteArrayList named;
    for (const QString& folder : keptOff_) {
        if (!folder.contains(QDir::listSeparator())) {
            named.append(QFile::encodeName(folder));
            continue;
        }
        // The descriptor stays in `held` until the function returns, because its /proc name leads
        // to the folder only while it is open and libraryPaths() follows it below. A folder that
        // cannot be opened is left unnamed here.
        held.emplace_back(::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (held.back().open()) named.append("/proc/self/fd/" + QByteArray::number(held.back().get()));
    }
    const bool wasSet = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    const QByteArray was = qgetenv("QT_PLUGIN_PATH");
    if (!was.isEmpty()) named.append(was);
    qputenv("QT_PLUGIN_PATH", named.join(QDir::listSeparator().toLatin1()));
    // Has to be read between the two changes of the variable: the added folders get on Qt's list
    // only while it names them.
    QStringList paths = QCoreApplication::libraryPaths();
    if (wasSet) qputenv("QT_PLUGIN_PATH", was);
    else qunsetenv("QT_PLUGIN_PATH");
    for (const QString& folder : keptOff_) paths.removeAll(folder);
    QCoreApplication::setLibraryPaths(paths);
}

void QtPlaces::settle() const {
    const QStringList kept = allowed();
    QStringList off = keptOff_;
    off.append(QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    off.append(QDir(QString()).canonicalPath());
    QStringList paths = QCoreApplication::libraryPaths();
    bool changed = false;
    // removeAll() stands left of the ||, so it runs for later folders too once `changed` is true;
    // swapped, the first hit would end the removing.
    for (const QString& folder : off)
        if (!folder.isEmpty() && !kept.contains(folder)) changed = paths.removeAll(folder) > 0 || changed;
    if (changed) QCoreApplication::setLibraryPaths(paths);
}

}  // namespace velmora

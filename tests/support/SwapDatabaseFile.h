#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>

namespace velmora::test {

// What another program does to the database file while this one has it open.
enum class Swap {
    Replaced,    // a backup copied over it: a new file at the path
    MovedAside,  // another instance's import: moved into "moved_bases", a copy put in its place
    Gone,        // moved aside with nothing in its place
};

inline const char* swapName(Swap how) {
    switch (how) {
    case Swap::Replaced: return "replaced";
    case Swap::MovedAside: return "moved aside";
    case Swap::Gone: return "gone";
    }
    return "";
}

// Does `how` to the file at `path`, with `replacement` (a database file) as
// the copy put in its place. Returns where the old file went: empty when it
// was replaced, its path in "moved_bases" when it was moved aside.
inline QString swapDatabaseFile(const QString& path, Swap how, const QString& replacement) {
    const QString folder = QFileInfo(path).absolutePath() + QStringLiteral("/");
    QString aside;
    if (how == Swap::Replaced) {
        // Copied beside it first, then put in its place at once, as a file
        // manager's copy over it does.
        const QString copy = folder + QStringLiteral("копия «восстановленная».tmp");
        if (!QFile::copy(replacement, copy)) return {};
        if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) != 0) return {};
        return {};
    }
    QDir().mkpath(folder + QStringLiteral("moved_bases"));
    aside = folder + QStringLiteral("moved_bases/20240517-09-30-05_moved_base.mdb");
    if (!QFile::rename(path, aside)) return {};
    if (how == Swap::MovedAside && !QFile::copy(replacement, path)) return {};
    return aside;
}

}  // namespace velmora::test

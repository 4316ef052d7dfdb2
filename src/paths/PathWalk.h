#pragma once

#include "paths/Descriptor.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

#include <sys/types.h>

namespace velmora {

// A walk along a path's names as the kernel takes them when it opens a file
// there: from the root, or from the working folder for a relative path; each
// name looked at once, in the folder the names before it lead to, held open,
// so no path longer than one name is handed to the system and a path of any
// length is walked in time that grows with its length; a link followed where
// it stands, its target's names walked in its place (from the root for an
// absolute one), at most kMaxLinks links in the whole walk; ".." taken from
// the folder reached, never by the letters; "." and an empty name (of "//",
// or a separator at the end) only in a folder. The names keep their bytes.
class PathWalk {
public:
    // The kernel follows at most this many links in one path, all counted.
    static constexpr int kMaxLinks = 40;

    // Stands where `path` starts: at the root for an absolute path, else in
    // the working folder. One that has no name (removed, or outside this
    // process's root) has failed at once.
    explicit PathWalk(QByteArrayView path);

    // The walk along `path` into the folder its last name lies in, that
    // name's chain of links followed (see reachLast): where a file of that
    // name is opened, or made.
    static PathWalk toLastNameOf(QByteArrayView path);

    // Takes one name of the path. False where it leads nowhere (a missing
    // name, a link that leads nowhere or round, one link too many, a name
    // past a file): the walk has then failed, with error(), and stands where
    // it stood before that name.
    bool enter(const QByteArray& name);
    // Takes the last name of the path, as where a file is opened or made:
    // its chain of links followed to the name it ends in, which is looked at
    // but not entered (lastName, lastExists, lastMode); a missing one is
    // where the file would be made. "." or ".." (or a link's target that
    // ends so, or in a separator) ends it in a folder: lastName() "". False
    // as for enter() where the chain leads nowhere on the way.
    bool reachLast(const QByteArray& name);

    bool ok() const { return error_ == 0; }
    // Why the walk failed, an errno value; 0 while it has not.
    int error() const { return error_; }
    // Whether it stands in a folder, not on a file.
    bool inFolder() const { return folder_.open(); }
    // The folder it stands in, open only to look into it (O_PATH): no right
    // on the folder itself was needed to reach it.
    int folder() const { return folder_.get(); }
    Descriptor takeFolder() { return std::move(folder_); }
    // Where it stands, by the names that lead there from the root, which
    // hold no link, no "." and no "..": "/" for the root.
    QByteArray path() const;

    // What reachLast() found: the name, "" where the path ends in a folder.
    const QByteArray& lastName() const { return last_; }
    bool lastExists() const { return lastExists_; }
    mode_t lastMode() const { return lastMode_; }

private:
    bool take(const QByteArray& name, bool last);

    Descriptor folder_;
    std::vector<QByteArray> names_;
    int links_ = 0;
    int error_ = 0;
    QByteArray last_;
    bool lastExists_ = false;
    mode_t lastMode_ = 0;
};

}  // namespace velmora

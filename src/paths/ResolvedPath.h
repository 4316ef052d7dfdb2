#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace velmora {

// A file name's bytes as the file system gives them, in a QString that gives
// them back whole: what is UTF-8 is read as UTF-8, and each byte that is not
// (a folder named in cp1251 on an old Windows disk) stands as a lone
// surrogate, U+DC80..U+DCFF, which no UTF-8 text can hold. Qt's file classes
// would turn such a name into U+FFFD, the name of another file: a path that
// may hold one goes to the system by pathBytes() alone.
QString pathFromBytes(QByteArrayView bytes);
// The bytes a path names: UTF-8, and the bytes pathFromBytes() kept.
QByteArray pathBytes(QStringView path);
// Whether the path holds a byte that is not UTF-8 (see pathFromBytes).
bool holdsUndecodedBytes(QStringView path);

// Where a path leads, as the kernel resolves it when a file there is opened,
// renamed or made (PathWalk): absolute (from the working folder); its names
// taken in order, each link followed where it stands, so a ".." after a
// linked folder leads to the parent of the folder the link points to, not
// back to the link's own folder. Where a name leads nowhere (missing, a link
// that leads nowhere or round, one link past the kernel's 40, a name or "."
// past a file), that name and every one after it stay as written: nothing
// past a missing folder can be resolved, and a ".." there leads nowhere, as
// for the kernel. No separator at the end, except for the root and a file's
// name written with one, which leads nowhere. A relative path in a working
// folder that has no name (removed meanwhile) stays as written: no name
// from the root leads where it does. One look at each name, each in the
// folder the names before it lead to, so a path of any length resolves
// (none is handed to the system whole), in time that grows with its length;
// the names keep their bytes.
QString resolvedPath(const QString& path);

// The folder a file's path leads into: resolvedPath() of all but its last
// name (of the current folder for a bare name). The last name itself, which
// may be a link, is not followed: this is the folder in which a file of that
// name lies, is made, or is put beside.
QString resolvedFolderOf(const QString& filePath);

// The file's last name, as written ("" for a path that ends with a separator).
QString lastNameOf(const QString& filePath);

// The file's path in the folder its path leads into: resolvedFolderOf() and
// the last name, so every spelling of one place gives the same path.
QString resolvedFilePath(const QString& filePath);

}  // namespace velmora

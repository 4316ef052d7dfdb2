#pragma once

#include <QString>

namespace velmora {

// Where a path leads, as the kernel resolves it when a file there is opened,
// renamed or made: absolute (from the current folder); its names taken in
// order, each link followed where it stands, so a ".." after a linked folder
// leads to the parent of the folder the link points to, not back to the
// link's own folder. Where a name is missing, that name and every one after
// it stay as written: nothing past a missing folder can be resolved, and a
// ".." there leads nowhere, as for the kernel. No separator at the end,
// except for the root.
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

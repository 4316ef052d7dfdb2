#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The SQLite extension that gives every connection a LIKE which ignores
// letter case for Cyrillic as for Latin. It is loaded only by its full path
// beside the program, in the folder the kernel named when main read it
// (kernelProgramFolder); tests and benchmarks hand over the one the build
// made through the seam below. A folder whose path the driver could not name
// (it holds ";" or ",", or bytes that are not UTF-8, or is too long) is
// served by a private copy that no folder holds, named by the program's
// descriptor of it. Empty when it is missing, or the kernel named no program
// folder (the connection then keeps SQLite's own LIKE). Found once: one copy
// of the module for every connection of the program.
QString likeExtensionPath();
// Test seam: the path likeExtensionPath() gives from now on (empty: no
// module, as in a program copied away from it); nullopt: the one beside the
// program again.
void setLikeExtensionPath(const std::optional<QString>& path);

}  // namespace velmora

namespace velmora {

// `text` as a LIKE pattern that matches only itself, letter case aside:
// "\", "%" and "_" escaped by "\". Use it with ESCAPE '\'; quotes are
// left for the statement mask to double.
QString likeLiteral(const QString& text);

}  // namespace velmora

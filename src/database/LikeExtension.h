#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The SQLite extension that gives every connection a LIKE which ignores
// letter case for Cyrillic as for Latin. It is loaded only from beside the
// program; tests and benchmarks hand over the one the build made through the
// seam below. A folder whose path holds ";" or "," is served by a private copy
// elsewhere, as the driver could not name it. Empty when it is missing (the
// connection then keeps SQLite's own LIKE).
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

#pragma once

#include <QString>

namespace velmora {

// The SQLite extension that gives every connection a LIKE which ignores
// letter case for Cyrillic as for Latin. It lies beside the program; tests
// and benchmarks find it where the build put it. Empty when it is missing
// (the connection then keeps SQLite's own LIKE).
QString likeExtensionPath();

}  // namespace velmora

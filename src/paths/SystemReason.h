#pragma once

#include <QString>

namespace velmora {

// The system's reason for a failure (an errno value) in the program's own
// Russian words, whatever the locale: one wording per cause, the same where
// the program finds that cause itself ("Это папка, а не файл" for EISDIR as
// for a folder found at a file's name). A cause without words of its own is
// named by its number.
QString systemReason(int error);

}  // namespace velmora

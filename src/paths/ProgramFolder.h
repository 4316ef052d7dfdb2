#pragma once

#include <QString>

namespace velmora {

// The folder of the program file as the kernel names it (the link
// /proc/self/exe), with its trailing "/": absolute, its names' bytes kept
// (see pathFromBytes), whatever the working folder and however the program
// was started (a link to it, a relative name, a folder named in cp1251).
// "" where the kernel names none (no /proc, a program file outside this
// process's root): never a name relative to the working folder.
QString kernelProgramFolder();

}  // namespace velmora

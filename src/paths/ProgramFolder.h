#pragma once

#include <QByteArrayView>
#include <QString>

namespace velmora {

// The folder of the file that holds the running program, with its trailing
// "/": absolute, its names' bytes kept (see pathFromBytes), whatever the
// working folder and however the program was started (a link to it, a
// relative name, a folder named in cp1251, or through the dynamic loader, as
// a program on a noexec mount or one without its x bit is started, where
// /proc/self/exe names the loader). Read from the kernel once per process, at
// the first call, which main makes before anything else: every later call,
// the LIKE module's loader's too, gives that reading, wherever the file has
// been moved since. "" where the kernel names none (no /proc, a program file
// outside this process's root): never the loader's folder, nor a name
// relative to the working folder.
QString kernelProgramFolder();

// The folder of the program file the kernel names `file` (the target of its
// link in /proc): all up to its last "/", so the " (deleted)" the kernel
// puts after the last name of a file removed since the start is left off;
// "" for a name that is not absolute (outside this process's root).
QString programFolderOf(QByteArrayView file);

// The program file's name as the kernel gives it now: the target of the
// link /proc/self/map_files/<range> of the mapping that holds this
// function's code (a process may read the links of its own mappings); on a
// kernel that lets only a privileged process read them, /proc/self/exe where
// that names the same file. Empty where neither tells it.
QByteArray programFileName();

}  // namespace velmora

#include "paths/ProgramFolder.h"

#include "paths/ResolvedPath.h"

#include <QByteArray>

#include <unistd.h>

namespace velmora {

QString kernelProgramFolder() {
    // The kernel cuts the name to the buffer without saying so: a name that
    // fills it may have been cut, and is read again into a larger one.
    QByteArray file(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::readlink("/proc/self/exe", file.data(), size_t(file.size()));
        if (got < 0) return {};
        if (got < file.size()) {
            file.truncate(got);
            break;
        }
        if (file.size() >= (1 << 20)) return {};
        file.resize(file.size() * 2);
    }
    // Outside this process's root the kernel gives no absolute name. A file
    // removed since the start is named with " (deleted)" after its last
    // name, which the folder leaves off.
    const qsizetype cut = file.lastIndexOf('/');
    if (!file.startsWith('/') || cut < 0) return {};
    return pathFromBytes(QByteArrayView(file).first(cut + 1));
}

}  // namespace velmora

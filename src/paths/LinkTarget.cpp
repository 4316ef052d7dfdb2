#include "paths/LinkTarget.h"

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace velmora {

QByteArray linkTarget(int folder, const char* name, off_t size) {
    // No file system names a link's target at this length: a buffer still
    // filled there is not a target growing meanwhile but a fault.
    constexpr qsizetype kMost = qsizetype(1) << 20;
    QByteArray target(qsizetype(size > 0 && size < kMost ? size + 1 : 256), Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::readlinkat(folder, name, target.data(), std::size_t(target.size()));
        if (got < 0) return {};
        if (got < target.size()) return target.left(got);
        if (target.size() >= kMost) {
            errno = ENAMETOOLONG;
            return {};
        }
        target.resize(target.size() * 2);  // grown meanwhile, or a size the system does not tell
    }
}

}  // namespace velmora

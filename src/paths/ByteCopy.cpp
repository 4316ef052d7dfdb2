/*
 * Moves bytes between descriptors by plain read and write calls: copyAll() hands each block it
 * reads to writeAll(), which loops until the whole block is out.
 */
#include "paths/ByteCopy.h"

#include <cerrno>
#include <cstddef>
#include <vector>

#include <unistd.h>

namespace velmora {

bool writeAll(int to, QByteArrayView bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(to, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is put here for the caller to read.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool copyAll(int from, int to) {
    std::vector<char> block(std::size_t(1) << 20);
    for (;;) {
        const ssize_t got = ::read(from, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writeAll(to, QByteArrayView(block.data(), got))) return false;
    }
}

}  // namespace velmora

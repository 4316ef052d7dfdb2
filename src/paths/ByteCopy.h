#pragma once

#include <QByteArrayView>

namespace velmora {

// Writes all of `bytes` to the descriptor `to`, going on after a signal and
// after a write that took only a part. False, with errno, where a write
// fails (ENOSPC where the system took nothing).
bool writeAll(int to, QByteArrayView bytes);

// Copies what is left to read of the descriptor `from` to `to`, up to its
// end, by writeAll(), a read stopped by a signal made again. False, with
// errno, where a read or a write fails: `to` then holds a part only.
bool copyAll(int from, int to);

}  // namespace velmora

#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace velmora {

// The whole target of the link `name` in the folder `folder` (AT_FDCWD: an
// absolute name, or one from the working folder), by its bytes, at any
// length: the kernel cuts a target to the buffer it is given without saying
// so, so a read that fills the buffer is made again into a larger one.
// `size`, the link's size where it is known (lstat), makes one read enough.
// Empty, with errno, where it cannot be read (no link there, or none this
// process may read): a link's target is never empty.
QByteArray linkTarget(int folder, const char* name, off_t size = 0);

}  // namespace velmora

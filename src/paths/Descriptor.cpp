/*
 * Closes the held descriptor, unless release() or a move left -1.
 */
#include "paths/Descriptor.h"

#include <unistd.h>

namespace velmora {

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace velmora

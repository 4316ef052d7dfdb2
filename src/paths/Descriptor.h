#pragma once

#include <utility>

namespace velmora {

// A file descriptor (of a file, or of a folder held open to work inside
// it), closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor();
    int get() const { return fd_; }
    // Hands the descriptor over, to be closed by whoever takes it.
    int release() { return std::exchange(fd_, -1); }
    bool open() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace velmora

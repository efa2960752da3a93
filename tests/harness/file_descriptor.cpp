/*
 * Closes an owned descriptor and marks it -1 so a second reset does nothing, and reads descriptors
 * until end or failure.
 */
#include "harness/file_descriptor.h"

#include <unistd.h>

#include <array>

void FileDescriptor::reset()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

std::string drain(int fd)
{
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text;
}

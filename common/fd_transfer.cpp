// common/fd_transfer.cpp — the retry loops of whole descriptor transfers.
#include "common/fd_transfer.h"

#include <cerrno>
#include <cstddef>
#include <unistd.h>

// Moves a block through repeated read or write calls, adding each partial result to done until the
// block is complete.
std::int64_t handle_read_bytes(int handle, void *buffer, std::int64_t bytes)
{
    auto *p = static_cast<unsigned char *>(buffer);
    std::int64_t done = 0;
    while (done < bytes) {
        ssize_t r = ::read(handle, p + done, static_cast<std::size_t>(bytes - done));
        if (r < 0 && errno == EINTR)
            continue;
        // A result of 0 is the end of the file and must leave the loop, or it would spin forever.
        if (r <= 0)
            break;
        done += r;
    }
    return done;
}

std::int64_t handle_write_bytes(int handle, const void *buffer, std::int64_t bytes)
{
    const auto *p = static_cast<const unsigned char *>(buffer);
    std::int64_t done = 0;
    while (done < bytes) {
        ssize_t w = ::write(handle, p + done, static_cast<std::size_t>(bytes - done));
        // An interrupted call moved nothing, so the same range is tried again.
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += w;
    }
    return done;
}

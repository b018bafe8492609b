// common/memory.cpp — heap blocks (malloc/calloc/realloc), the largest-block
// probe and private_unbuff_prealloc.
//
// Every size is formed in 64 bits from the caller's count and element size;
// a product that does not fit is reported with the allocation message rather
// than wrapping to a small block.
#include "common/memory.h"

#include "common/error_routine.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Decimal text of a non-negative 128-bit size (the product of two int64).
static std::string size_text(unsigned __int128 v)
{
    if (v == 0)
        return "0";
    std::string s;
    while (v > 0) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return s;
}

// The byte count of count x size, or -1 when either is negative or the
// product exceeds what a block can hold; bytes_text receives the product.
static std::int64_t block_bytes(std::int64_t count, std::int64_t size, std::string &bytes_text)
{
    if (count < 0 || size < 0) {
        bytes_text = std::to_string(count < 0 ? count : size);
        return -1;
    }
    unsigned __int128 product = static_cast<unsigned __int128>(count) * static_cast<unsigned __int128>(size);
    bytes_text = size_text(product);
    if (product > static_cast<unsigned __int128>(PTRDIFF_MAX))
        return -1;
    return static_cast<std::int64_t>(product);
}

void *private_calloc(std::int64_t count, std::int64_t size)
{
    std::string text;
    std::int64_t bytes = block_bytes(count, size, text);
    void *p = nullptr;
    if (bytes >= 0)
        p = std::calloc(bytes > 0 ? static_cast<std::size_t>(bytes) : 1, 1);
    if (!p) {
        std::string msg = "Cannot allocate " + text + " bytes !";
        call_error_routine(msg.c_str(), "private_calloc");
        return nullptr;
    }
    return p;
}

// realloc does not say how large the old block was; malloc_usable_size does,
// so the added bytes can be zeroed without a header in front of each block.
#include <malloc.h>

void *private_recalloc(void *block, std::int64_t count, std::int64_t size)
{
    if (!block)
        return private_calloc(count, size);
    std::string text;
    std::int64_t bytes = block_bytes(count, size, text);
    std::size_t old_usable = malloc_usable_size(block);
    void *p = nullptr;
    if (bytes >= 0)
        p = std::realloc(block, bytes > 0 ? static_cast<std::size_t>(bytes) : 1);
    if (!p) {
        char addr[40];
        std::snprintf(addr, sizeof addr, "(p:%llu)",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(block)));
        std::string msg = "Cannot re-allocate " + text + " bytes !" + addr;
        call_error_routine(msg.c_str(), "private_recalloc");
        return nullptr;
    }
    // Bytes past the requested size within the usable block are kept zero:
    // a shrink leaves the old values there, and a later growth must not hand
    // them back as "added" bytes.  [min(old usable, bytes), new usable) is
    // therefore cleared: the added bytes of a growth, the slack of a shrink.
    std::size_t new_usable = malloc_usable_size(p);
    std::size_t from = std::min(old_usable, static_cast<std::size_t>(bytes));
    if (new_usable > from)
        std::memset(static_cast<char *>(p) + from, 0, new_usable - from);
    return p;
}

int private_free(void *block)
{
    std::free(block);
    return 1;
}

std::int64_t check_malloc_size(std::int64_t size)
{
    if (size < 0) {
        call_error_routine("Unexpected error, parameter too big for 'malloc'", "check_malloc_size");
        return -1;
    }
    return size;
}

std::uint64_t probe_largest_block(std::uint64_t requested)
{
    const std::uint64_t step = 100000;
    std::uint64_t limit = requested + 200000;
    std::uint64_t best = 0;
    for (std::uint64_t size = step; size <= limit; size += step) {
        void *p = std::malloc(size);
        if (!p)
            break;
        // Touch nothing: the probe asks the heap only.
        std::free(p);
        best = size;
    }
    return best;
}

int private_unbuff_prealloc(const char *file_name, std::uint64_t n, int memory_mb)
{
    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // -- buffer of half the memory budget, whole pages --
    std::uint64_t budget = static_cast<std::uint64_t>(memory_mb > 0 ? memory_mb : 1) * (1u << 20) / 2;
    std::uint64_t B = (budget + page - 1) / page * page;
    if (B % 8 != 0) {
        call_error_routine("unexpected error 1, 'private_unbuff_prealloc'", nullptr);
        return -1;
    }
    std::uint64_t per_buffer = B / 8;
    std::uint64_t full = n / per_buffer;
    std::uint64_t rest = n % per_buffer;
    std::uint64_t T = (8 * rest + page - 1) / page * page;
    if (T % 8 != 0) {
        call_error_routine("unexpected error 2, 'private_unbuff_prealloc'", nullptr);
        return -1;
    }
    if (T > B) {
        call_error_routine("unexpected error 3, 'private_unbuff_prealloc'", nullptr);
        return -1;
    }
    // The stored image of 0.0 is all zero bytes in either byte order.
    void *buffer = nullptr;
    if (posix_memalign(&buffer, page, B) != 0 || !buffer) {
        call_error_routine("cannot allocate buffer, 'private_unbuff_prealloc'", nullptr);
        return -1;
    }
    std::memset(buffer, 0, B);

    // -- create anew; bypass the cache where the file system allows it --
    bool direct = true;
    int fd = ::open(file_name, O_WRONLY | O_CREAT | O_TRUNC | O_DIRECT, 0644);
    if (fd < 0 && errno == EINVAL) {
        direct = false;
        fd = ::open(file_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (fd < 0) {
        std::free(buffer);
        return -2;
    }
    auto write_all = [&](std::uint64_t bytes) -> bool {
        std::uint64_t done = 0;
        while (done < bytes) {
            ssize_t w = ::write(fd, static_cast<char *>(buffer) + done, bytes - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0 && direct && errno == EINVAL && done == 0) {
                // Unbuffered writes refused by this file system: go on buffered.
                int flags = fcntl(fd, F_GETFL);
                if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_DIRECT) == 0) {
                    direct = false;
                    continue;
                }
            }
            if (w <= 0)
                return false;
            done += static_cast<std::uint64_t>(w);
        }
        return true;
    };
    for (std::uint64_t i = 0; i < full; ++i) {
        if (!write_all(B)) {
            ::close(fd);
            std::free(buffer);
            return -1;
        }
    }
    if (T != 0 && !write_all(T)) {
        ::close(fd);
        std::free(buffer);
        return -1;
    }
    ::close(fd);
    std::free(buffer);

    // -- reopen normally and set the exact length --
    fd = ::open(file_name, O_WRONLY);
    if (fd < 0)
        return -2;
    int rc = ::ftruncate(fd, static_cast<off_t>(8 * n)) == 0 ? 0 : -1;
    ::close(fd);
    return rc;
}

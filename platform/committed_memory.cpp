// platform/committed_memory.cpp — anonymous mmap, touched page by page.
#include "platform/committed_memory.h"

#include "platform/system_info.h"

#include <sys/mman.h>
#include <unistd.h>

void *platform_commit_memory(std::uint64_t bytes)
{
    // A block beyond the machine's memory would only be taken by the kernel's
    // overcommit and end the process while its pages are touched.
    std::uint64_t physical = platform_physical_memory_bytes();
    if (bytes == 0 || (physical != 0 && bytes > physical) || bytes > SIZE_MAX)
        return nullptr;
    void *block = mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    long page = sysconf(_SC_PAGESIZE);
    std::uint64_t step = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
    volatile unsigned char *p = static_cast<unsigned char *>(block);
    for (std::uint64_t off = 0; off < bytes; off += step)
        p[off] = 0;
    return block;
}

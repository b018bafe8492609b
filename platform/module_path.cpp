// platform/module_path.cpp — dladdr1 (link map) and /proc/self/exe.
#include "platform/module_path.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

// Asks the dynamic linker which module holds an address and resolves its file name, or reads the
// link /proc/self/exe for the main program.
std::string platform_executable_path()
{
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return "";
    // readlink adds no terminator; buf has one byte more than the limit passed, so this index is
    // in range.
    buf[n] = '\0';
    return buf;
}

std::string platform_module_path(const void *address)
{
    Dl_info info{};
    struct link_map *map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) == 0 || !map)
        return "";
    // The main program's link map has an empty name.
    if (!map->l_name || !map->l_name[0])
        return platform_executable_path();
    char *real = realpath(map->l_name, nullptr);
    // An unresolved name is used only when absolute, as a relative one depends on the current
    // folder.
    if (!real)
        return map->l_name[0] == '/' ? std::string(map->l_name) : std::string();
    std::string path = real;
    std::free(real);
    return path;
}

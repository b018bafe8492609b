// solver/frame/version_query.cpp — the version table of libsolvix.so and the
// query of it.  The table is defined here, in the object that also holds
// get_dll_version, so that it is linked into the library with the query.
#include "solver/frame/version_query.h"

#include "common/memory.h"
#include "platform/module_path.h"
#include "platform/version_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

PLATFORM_VERSION_TABLE(solvix_version_table,
                       "\\VarFileInfo\\Translation\0"
                       "040704b0\0"
                       "\\StringFileInfo\\040704b0\\FileVersion\0"
                       "17, 0, 0, 13\0"
                       "\\StringFileInfo\\040704b0\\ProductVersion\0"
                       "17, 0, 0, 13\0");

namespace {

constexpr std::size_t kMaxModulePath = 260;

char *heap_copy(const std::string &text)
{
    auto *copy = static_cast<char *>(private_calloc(static_cast<std::int64_t>(text.size()) + 1, 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

char *get_version_string(const char *file_path, const char *key)
{
    VersionTable table;
    if (!file_path || !platform_read_version_table(file_path, table))
        return nullptr;
    // -- first language and code page of the translation list --
    const std::string *translation = nullptr;
    for (const auto &entry : table)
        if (entry.first == "\\VarFileInfo\\Translation") {
            translation = &entry.second;
            break;
        }
    if (!translation || translation->size() < 8)
        return nullptr;
    const std::string hex = translation->substr(0, 8);
    char *end = nullptr;
    unsigned long both = std::strtoul(hex.c_str(), &end, 16);
    if (!end || *end != '\0')
        return nullptr;
    char name[300];
    std::snprintf(name, sizeof name, "\\StringFileInfo\\%04lx%04lx\\%s", (both >> 16) & 0xFFFFu, both & 0xFFFFu,
                  key ? key : "");
    // -- the key's value --
    for (const auto &entry : table)
        if (entry.first == name)
            return heap_copy(entry.second);
    return heap_copy("");
}

int get_dll_version(char *path_out, char *version_out)
{
    std::string path = platform_module_path(reinterpret_cast<const void *>(&get_dll_version));
    char *version = get_version_string(path.c_str(), "FileVersion");
    // The caller's buffer holds 260 characters and the NUL.
    if (path.size() > kMaxModulePath)
        path.resize(kMaxModulePath);
    std::memcpy(path_out, path.c_str(), path.size() + 1);
    std::strcpy(version_out, version ? version : "");
    private_free(version);
    return 0;
}

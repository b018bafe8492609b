// platform/version_table.h — a version string table compiled into a binary
// and read back from the binary's file.
//
// A program or library carries its version strings (such as "FileVersion")
// in an ELF section of its own, ".travo_version", so that they can be read
// from the file without loading it.  The section holds pairs of
// zero-terminated texts, name then value, in the layout of a version
// resource:
//
//   "\VarFileInfo\Translation"       "040904b0"   (language, code page; hex)
//   "\StringFileInfo\040904b0\Key"   "value"      (one pair per string)
//
// Define a table with PLATFORM_VERSION_TABLE in exactly one source file of
// the binary that is sure to be linked.
#pragma once

#include <string>
#include <utility>
#include <vector>

#define PLATFORM_VERSION_SECTION ".travo_version"

// Declares the table name with the given contents (a string literal of
// "name\0value\0" pairs); kept by the linker even when nothing refers to it.
#define PLATFORM_VERSION_TABLE(name, contents) \
    __attribute__((used, section(PLATFORM_VERSION_SECTION))) static const char name[] = contents

using VersionTable = std::vector<std::pair<std::string, std::string>>;

// Reads the pairs of the version section of the ELF file at path, in file
// order.  Returns false when the file cannot be read, is not a 64-bit
// little-endian ELF file or has no version section.
bool platform_read_version_table(const char *path, VersionTable &table);

/*
 * Checks that a code address leads to the file it was loaded from, and that a version table can be
 * read back out of a program file. The macro puts a table into this test program, so the reading
 * test opens the running executable itself. The C library serves both parts, as a separate module
 * and as an ELF file without a table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <gnu/libc-version.h>
#include <unistd.h>

#include "platform/module_path.h"
#include "platform/version_table.h"

// Names and values alternate, each ended by a zero byte. The last value is empty, so a reader must
// not take an empty string for the end of the table.
PLATFORM_VERSION_TABLE(test_version_table,
                       "\\VarFileInfo\\Translation\0"
                       "040704e4\0"
                       "\\StringFileInfo\\040704e4\\FileVersion\0"
                       "1, 2, 3, 4\0"
                       "\\StringFileInfo\\040704e4\\Comments\0"
                       "\0");

static void function_in_this_program() {}

TEST(ModulePath, MainProgramIsTheExecutable)
{
    std::string exe = platform_executable_path();
    // Must hold before the first character is looked at.
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    EXPECT_EQ(platform_module_path(reinterpret_cast<const void *>(&function_in_this_program)), exe);
}

TEST(ModulePath, LibraryCodeNamesTheLibraryFile)
{
    // gnu_get_libc_version lives in the C library, a shared object of its
    // own (and, unlike fputs, is not replaced by the sanitizer runtime).
    std::string libc = platform_module_path(reinterpret_cast<const void *>(&gnu_get_libc_version));
    EXPECT_EQ(libc[0], '/');
    EXPECT_NE(libc.find("libc"), std::string::npos) << libc;
}

TEST(VersionTable, ReadFromTheProgramFile)
{
    VersionTable table;
    ASSERT_TRUE(platform_read_version_table(platform_executable_path().c_str(), table));
    // Six strings make three pairs, in the order written above.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].first, "\\VarFileInfo\\Translation");
    EXPECT_EQ(table[0].second, "040704e4");
    EXPECT_EQ(table[1].second, "1, 2, 3, 4");
    EXPECT_EQ(table[2].first, "\\StringFileInfo\\040704e4\\Comments");
    EXPECT_EQ(table[2].second, "");
    (void)test_version_table;
}

TEST(VersionTable, FilesWithoutTableAreRefused)
{
    VersionTable table;
    EXPECT_FALSE(platform_read_version_table("/nonexistent/file", table));
    std::string text = testing::TempDir() + "not_elf.bin";
    {
        // The inner block closes the stream, so the bytes are on file before they are read.
        std::ofstream out(text, std::ios::binary);
        // The literal is split because "E" would count as a hex digit of the escape. The file
        // starts like ELF but ends before a full header.
        out << "\x7f" "ELF but nothing more";
    }
    EXPECT_FALSE(platform_read_version_table(text.c_str(), table));
    std::remove(text.c_str());
    // The C library is an ELF file without the section.
    std::string libc = platform_module_path(reinterpret_cast<const void *>(&gnu_get_libc_version));
    EXPECT_FALSE(platform_read_version_table(libc.c_str(), table));
    EXPECT_TRUE(table.empty());
}

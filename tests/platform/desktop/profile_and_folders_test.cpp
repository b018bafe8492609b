// The desktop's profile files (no size limit, the line rules of the job
// file) and the documents folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/cadhost/environment.h"
#include "platform/desktop/profile_files.h"
#include "platform/desktop/user_folders.h"

namespace fs = std::filesystem;

namespace {

std::string write_file(const std::string &name, const std::string &bytes)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
}

std::string value(const char *section, const char *key, const std::string &path, std::int32_t size = 256)
{
    std::string out;
    desktop_profile_string(section, key, "<default>", out, size, path);
    return out;
}

} // namespace

TEST(DesktopProfile, ReadsFilesOfAnySizeByTheLineRules)
{
    // A long user list pushes the file past the job file's 2000 bytes.
    std::string text = "; settings\r\n[General]\r\ndefault_jobdir = /data/jobs  ; comment kept\r\n[usernames]\n";
    for (int k = 0; k < 200; ++k)
        text += "user" + std::to_string(k) + "=/home/u" + std::to_string(k) + "/travo.ini\n";
    text += "[user_settings]\nmultiuser=ON\nmultiuser=OFF\nempty=\n[user_settings]\nlocking=ON\n"
            "[last]\nlf_only=a\rb\nno_end=x";
    ASSERT_GT(text.size(), 2000u);
    const std::string path = write_file("desktop_profile.ini", text);
    EXPECT_EQ(value("general", "DEFAULT_JOBDIR", path), "/data/jobs  ; comment kept");
    EXPECT_EQ(value("usernames", "user199", path), "/home/u199/travo.ini");
    EXPECT_EQ(value("user_settings", "multiuser", path), "ON");          // the first of equal keys
    EXPECT_EQ(value("user_settings", "empty", path), "<default>");       // an empty value
    EXPECT_EQ(value("user_settings", "locking", path), "<default>");     // only the first section counts
    EXPECT_EQ(value("last", "lf_only", path), "a\rb");                   // a lone CR stays
    EXPECT_EQ(value("last", "no_end", path), "x");
    EXPECT_EQ(value("missing", "key", path), "<default>");
    EXPECT_EQ(value("general", "default_jobdir", path, 6), "/data");     // cut to size - 1
    EXPECT_EQ(value("general", "default_jobdir", testing::TempDir() + "no_such.ini"), "<default>");
    EXPECT_TRUE(desktop_profile_readable(path));
    EXPECT_FALSE(desktop_profile_readable(testing::TempDir()));
    std::remove(path.c_str());
}

TEST(DesktopProfile, CutsValuesAtCharacterBoundaries)
{
    const std::string path = write_file("desktop_profile_utf8.ini", "[g]\nk=ab\xC3\xBC" "c\n");
    EXPECT_EQ(value("g", "k", path, 4), "ab");   // "ab" and half of "ü" fit: the half goes
    EXPECT_EQ(value("g", "k", path, 5), "ab\xC3\xBC");
    std::remove(path.c_str());
}

TEST(DesktopFolders, DocumentsFolderIsMadeWhenMissing)
{
    const std::string folder = testing::TempDir() + "desktop_docs/deeper/Documents";
    fs::remove_all(testing::TempDir() + "desktop_docs");
    host_environment().documents_folder = folder + "/";
    std::string out;
    ASSERT_EQ(desktop_documents_folder(out), 0);
    EXPECT_EQ(out, folder);
    EXPECT_TRUE(fs::is_directory(folder));
    // A file in the way: no folder.
    fs::remove_all(testing::TempDir() + "desktop_docs");
    fs::create_directories(testing::TempDir() + "desktop_docs");
    std::ofstream(testing::TempDir() + "desktop_docs/file") << "x";
    host_environment().documents_folder = testing::TempDir() + "desktop_docs/file";
    EXPECT_EQ(desktop_documents_folder(out), -1);
    fs::remove_all(testing::TempDir() + "desktop_docs");
    host_environment().documents_folder.clear();
}

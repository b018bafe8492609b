// The desktop's profile files (no size limit, the line rules of the job
// file) and the documents folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/cadhost/environment.h"
#include "platform/desktop/profile_files.h"
#include "platform/desktop/user_folders.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and LF exactly as given. The stream closes on return, so the caller can
// read the file at once.
std::string write_file(const std::string &name, const std::string &bytes)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
}

// The default is a text that none of the files contains, so a missing key cannot be mistaken for a
// stored value. The size counts the terminator: 256 leaves room for 255 bytes.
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
    // Checks the premise of the test: a shorter file would not show that the limit is gone.
    ASSERT_GT(text.size(), 2000u);
    const std::string path = write_file("desktop_profile.ini", text);
    // Section and key match without regard to case. The blanks around the equals sign and the CR
    // before the LF are dropped, while the blanks inside the value and the text after the
    // semicolon stay.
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
    // A folder exists but is not a readable profile.
    EXPECT_FALSE(desktop_profile_readable(testing::TempDir()));
    std::remove(path.c_str());
}

TEST(DesktopProfile, CutsValuesAtCharacterBoundaries)
{
    // The literal is split before "c" because a hex escape would otherwise take that letter as
    // another digit.
    const std::string path = write_file("desktop_profile_utf8.ini", "[g]\nk=ab\xC3\xBC" "c\n");
    // Size 4 leaves three bytes, which end in the first byte of the two-byte character; size 5
    // leaves four and holds it whole.
    EXPECT_EQ(value("g", "k", path, 4), "ab");   // "ab" and half of "ü" fit: the half goes
    EXPECT_EQ(value("g", "k", path, 5), "ab\xC3\xBC");
    std::remove(path.c_str());
}

TEST(DesktopFolders, DocumentsFolderIsMadeWhenMissing)
{
    // Several levels are missing, so creating only the last folder would not be enough.
    const std::string folder = testing::TempDir() + "desktop_docs/deeper/Documents";
    fs::remove_all(testing::TempDir() + "desktop_docs");
    // The slash at the end is accepted but does not come back in the result.
    host_environment().documents_folder = folder + "/";
    std::string out;
    ASSERT_EQ(desktop_documents_folder(out), 0);
    EXPECT_EQ(out, folder);
    EXPECT_TRUE(fs::is_directory(folder));
    // A file in the way: no folder.
    fs::remove_all(testing::TempDir() + "desktop_docs");
    fs::create_directories(testing::TempDir() + "desktop_docs");
    std::ofstream(testing::TempDir() + "desktop_docs/file") << "x";
    // The path exists but names a regular file, so it must not be reported as a folder.
    host_environment().documents_folder = testing::TempDir() + "desktop_docs/file";
    EXPECT_EQ(desktop_documents_folder(out), -1);
    fs::remove_all(testing::TempDir() + "desktop_docs");
    // The environment is shared by the process; clearing the folder keeps later tests from using
    // the removed path.
    host_environment().documents_folder.clear();
}

TEST(DesktopProfile, WritesReplaceInsertAppendAndCreate)
{
    const std::string long_value = "/" + std::string(400, 'j');   // beyond the job file's 259-character lines
    struct Case {
        const char *name;
        const char *before;   // nullptr: no file
        const char *section;
        std::string value;
        std::string after;
    };
    // Every line of the result ends in CR LF, even where the file had LF alone. A new key goes
    // before the empty line that closes its section, so the gap to the next section remains. A new
    // section gets an empty line in front, except in a new file.
    const Case cases[] = {
        {"replace a value and its comment", "[s]\r\nk=old ; note\r\nx=1\r\n", "s", "new", "[s]\r\nk=new\r\nx=1\r\n"},
        {"insert before the section's empty line", "[s]\nx=1\n\n[t]\n", "s", "v", "[s]\r\nx=1\r\nk=v\r\n\r\n[t]\r\n"},
        {"append at the section's end", "[s]\nx=1\n[t]\ny=2\n", "s", "v", "[s]\r\nx=1\r\nk=v\r\n[t]\r\ny=2\r\n"},
        {"append the section", "[t]\ny=2\n", "s", "v", "[t]\r\ny=2\r\n\r\n[s]\r\nk=v\r\n"},
        {"create the file", nullptr, "s", "v", "[s]\r\nk=v\r\n"},
        {"no line limit", "[s]\r\n", "s", long_value, "[s]\r\nk=" + long_value + "\r\n"},
    };
    const std::string name = "desktop_write_" + std::to_string(::getpid()) + ".ini";
    const std::string path = testing::TempDir() + name;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so that "create the file" really starts without one.
        std::remove(path.c_str());
        if (c.before)
            write_file(name, c.before);
        EXPECT_EQ(desktop_write_profile_string(c.section, "k", c.value.c_str(), path), 1);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), c.after);
        // Reads back under the other case. The size is raised to 1000 because the long value has
        // 401 bytes and the default size would cut it.
        EXPECT_EQ(value(c.section, "K", path, 1000), c.value);
    }
    // Beyond the job file's 2000 bytes.
    std::string big = "[s]\r\n";
    // The growing size makes each key different, starting with "key5" after the five bytes of the
    // section line, and none of them is "k".
    while (big.size() < 3000)
        big += "key" + std::to_string(big.size()) + "=value\r\n";
    write_file(name, big);
    EXPECT_EQ(desktop_write_profile_string("s", "k", "v", path), 1);
    EXPECT_EQ(value("s", "k", path), "v");
    // Nothing to write, or nowhere to write it.
    EXPECT_EQ(desktop_write_profile_string(nullptr, "k", "v", path), 0);
    EXPECT_EQ(desktop_write_profile_string("s", nullptr, "v", path), 0);
    // With section, key and value all null there is nothing to change, and this counts as success
    // even with an empty path; a null section or key beside a value is a failure.
    EXPECT_EQ(desktop_write_profile_string(nullptr, nullptr, nullptr, ""), 1);
    EXPECT_EQ(desktop_write_profile_string("s", "k", "v", testing::TempDir() + "no_such_folder/x.ini"), 0);
    std::remove(path.c_str());
    // Writing can leave a lock file beside the profile, so it is removed as well.
    std::remove((path + ".lock").c_str());
}

TEST(DesktopProfile, KeysOfASectionInFileOrder)
{
    // Lines that give no key: the comment, the one without an equals sign, the one with nothing
    // before it, and the second "beta", which is already listed. "Alpha" counts although its value
    // is empty. The second [users] section is ignored, so "delta" is absent.
    const std::string path = write_file("desktop_keys_" + std::to_string(::getpid()) + ".ini", "[other]\nz=1\n[Users]\nbeta = /b.ini\n; alice=/c.ini\n"
                                                            "Alpha=\nno key line\nbeta=/again.ini\n=/nameless\n"
                                                            "gamma=;\n[users]\ndelta=/d.ini\n");
    std::vector<std::string> keys;
    ASSERT_TRUE(desktop_profile_keys("users", path, keys));
    EXPECT_EQ(keys, (std::vector<std::string>{"beta", "Alpha", "gamma"}));
    // The list still holds three keys here, so the next check shows that a failed call empties it.
    EXPECT_FALSE(desktop_profile_keys("users", testing::TempDir() + "no_such.ini", keys));
    EXPECT_TRUE(keys.empty());
    std::remove(path.c_str());
}

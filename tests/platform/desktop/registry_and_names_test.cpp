// The registry file of the current user, and the login and computer names
// with the size of the buffers they are asked into.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/cadhost/environment.h"
#include "platform/desktop/registry.h"
#include "platform/desktop/session_names.h"

namespace fs = std::filesystem;

namespace {

// Binary mode lets the tests compare the CR LF line ends. A file that cannot be opened gives an
// empty string.
std::string text_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder for one test, and the environment restored after it.
struct Scratch {
    // The test's name is available only while a test runs, so a Scratch must be made inside a test
    // body. With the process id it keeps tests and parallel runs apart.
    std::string folder = testing::TempDir() + "desktop_registry_" + std::to_string(::getpid()) + "_" +
                         testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears leftovers but does not create the folder, so the code under test has to make it.
    Scratch() { fs::remove_all(folder); }
    // Runs also when an ASSERT leaves the test early.
    ~Scratch()
    {
        fs::remove_all(folder);
        host_environment() = HostEnvironment{};
    }
};

// Holds the key without its root; the RegistryRoot argument supplies the HKEY_CURRENT_USER part
// seen in the file.
const std::string kKey = "Software\\Belmo\\Travo17s";

} // namespace

TEST(DesktopRegistry, StringValuesRoundTrip)
{
    Scratch s;
    host_environment().config_folder = s.folder + "/cfg";   // made at the first value
    EXPECT_EQ(desktop_registry_file(), s.folder + "/cfg/registry.ini");
    std::string v = "stale";
    EXPECT_EQ(desktop_registry_get_string(RegistryRoot::current_user, kKey, "LastJob", v), -1);
    EXPECT_EQ(v, "");
    EXPECT_EQ(desktop_registry_set_string(RegistryRoot::current_user, kKey, "LastJob", "frame"), 0);
    EXPECT_EQ(desktop_registry_set_string(RegistryRoot::current_user, kKey, "LastJobdir", ""), 0);
    EXPECT_EQ(desktop_registry_set_string(RegistryRoot::current_user, "Software\\Other", "LastJob", "x"), 0);
    // Differs from the first name only in case, so it replaces "frame" in place. The file keeps
    // the spelling of the first write, and the same name under Software\Other is untouched.
    EXPECT_EQ(desktop_registry_set_string(RegistryRoot::current_user, kKey, "lastjob", "beam"), 0);
    EXPECT_EQ(text_of(desktop_registry_file()),
              "[HKEY_CURRENT_USER\\Software\\Belmo\\Travo17s]\r\nLastJob=beam\r\nLastJobdir=\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Other]\r\nLastJob=x\r\n");
    EXPECT_EQ(desktop_registry_get_string(RegistryRoot::current_user, kKey, "LASTJOB", v), 0);
    EXPECT_EQ(v, "beam");
    // An empty value and a missing one both leave v empty; only the return value, 0 or -1, tells
    // them apart.
    EXPECT_EQ(desktop_registry_get_string(RegistryRoot::current_user, kKey, "LastJobdir", v), 0);   // empty, but there
    EXPECT_EQ(v, "");
    EXPECT_EQ(desktop_registry_get_string(RegistryRoot::current_user, "Software\\None", "LastJob", v), -1);
    // A configuration folder that cannot be made.
    std::ofstream(s.folder + "/file") << "x";
    // The parent is a regular file, so no folder can be made under it and the write must fail.
    host_environment().config_folder = s.folder + "/file/cfg";
    EXPECT_EQ(desktop_registry_set_string(RegistryRoot::current_user, kKey, "LastJob", "frame"), -1);
}

TEST(DesktopRegistry, DefaultConfigurationFolder)
{
    Scratch s;
    // The values are copied because setenv may invalidate what getenv returned. Later the pointers
    // serve only to tell an unset variable from an empty one.
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_xdg = xdg ? xdg : "";
    const char *home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    ::setenv("XDG_CONFIG_HOME", (s.folder + "/xdg").c_str(), 1);
    EXPECT_EQ(desktop_registry_file(), s.folder + "/xdg/travo/registry.ini");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);   // only an absolute folder counts
    ::setenv("HOME", (s.folder + "/home").c_str(), 1);
    // The default paths add a "travo" folder, whereas a folder given in the environment is used
    // directly.
    EXPECT_EQ(desktop_registry_file(), s.folder + "/home/.config/travo/registry.ini");
    if (xdg)
        ::setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    if (home)
        ::setenv("HOME", saved_home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(DesktopNames, NamesFitTheirBuffers)
{
    Scratch s;
    std::string out;
    // 19 characters and the terminator just fill a size of 20. With 20 characters the call fails
    // and empties the output instead of cutting the name.
    host_environment().user_name = std::string(19, 'u');
    EXPECT_TRUE(desktop_user_name(out, 20));
    EXPECT_EQ(out, std::string(19, 'u'));
    host_environment().user_name = std::string(20, 'u');
    EXPECT_FALSE(desktop_user_name(out, 20));
    EXPECT_EQ(out, "");
    host_environment().computer_name = "node-15-chars-x";
    // The name has 15 characters, so 16 is the smallest size that holds it.
    EXPECT_TRUE(desktop_computer_name(out, 16));
    EXPECT_EQ(out, "node-15-chars-x");
    EXPECT_FALSE(desktop_computer_name(out, 15));
    // Without names given: the process's own.
    host_environment() = HostEnvironment{};
    EXPECT_TRUE(desktop_user_name(out, 1000));
    EXPECT_FALSE(out.empty());
    EXPECT_TRUE(desktop_computer_name(out, 1000));
    EXPECT_FALSE(out.empty());
}

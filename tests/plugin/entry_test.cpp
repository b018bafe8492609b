// The plug-in's entry in this process: start-up state and folders, the
// messages it ignores, the error routine of the shared routines, the
// install folder; and the symbols libtravo.so exports.
#include "plugin_fixture.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <set>

#include "common/file_layer.h"
#include "common/file_names.h"

// Each row runs start-up afresh through message 1 and compares the whole transcript, so an extra
// or missing alert fails as well as a wrong folder.
TEST_F(PluginHost, StartUpFindsTheDefaultJobFolder)
{
    struct Case {
        const char *name;
        bool ini;                  // travo.ini present
        std::string ini_text;
        std::string alert;         // "" none
        std::string jobdir;
    };
    // The second row ends its lines in CR LF, and the expected folder carries no carriage return.
    const Case cases[] = {
        {"no travo.ini: the home folder", false, "", "alert Cannot open '" + tmp + "/x/travo.ini'", home},
        {"default_jobdir given", true, "[general]\r\ndefault_jobdir=" + tmp + "/jobs\r\n", "", tmp + "/jobs"},
        {"default_jobdir empty: the documents folder", true, "[General]\ndefault_jobdir=\n", "", docs + "/travo"},
        {"no such key: the documents folder", true, "[user_settings]\nmultiuser=OFF\n", "", docs + "/travo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts without an ini file, so one left by an earlier row cannot decide the
        // result.
        std::filesystem::remove(tmp + "/x/travo.ini");
        if (c.ini)
            write_ini(c.ini_text);
        cadhost_clear_transcript();
        EXPECT_EQ(plugin_entry(1, cadhost_application()), 0);
        EXPECT_EQ(plugin_state.default_jobdir, c.jobdir);
        EXPECT_EQ(plugin_state.install_folder, tmp + "/x");
        // Unlock and multi-document registration come first, then start-up.
        std::vector<std::string> expected = {"app unlock", "app mdi-aware"};
        if (!c.alert.empty())
            expected.push_back(c.alert);
        EXPECT_EQ(lines(), expected);
    }
    EXPECT_TRUE(std::filesystem::is_directory(docs));   // made when missing
}

TEST_F(PluginHost, StartUpSetsThePluginState)
{
    // Preset to 1 so that the 0 expected below can only come from start-up.
    plugin_state.job_selected = 1;
    plugin_state.options = {1, 1, 0, 0};
    plugin_entry(1, cadhost_application());
    EXPECT_EQ(plugin_state.job_selected, 0);
    EXPECT_EQ(plugin_state.options.node_numbers_on, 0);
    EXPECT_EQ(plugin_state.options.keep_third_coordinate, 0);
    EXPECT_EQ(plugin_state.options.element_edges_on, 1);
    EXPECT_EQ(plugin_state.options.local_axes_on, 1);
    EXPECT_EQ(plugin_state.settings, nullptr);
    EXPECT_NE(plugin_state.module, 0);   // the module of the application path
    for (const auto &buffer : plugin_state.profile_buffers) {
        ASSERT_NE(buffer, nullptr);
        // The temporary string of kProfileBufferSize zero bytes lives until the comparison ends,
        // so the whole buffer is checked.
        EXPECT_EQ(std::memcmp(buffer.get(), std::string(kProfileBufferSize, '\0').data(), kProfileBufferSize), 0);
    }
}

TEST_F(PluginHost, OtherMessagesDoNothing)
{
    start();
    call(10);
    // Taken after a real command, so an ignored message that resets or overwrites the status shows
    // up in the loop.
    const int status = plugin_last_status();
    cadhost_clear_transcript();
    const std::string jobdir = plugin_state.default_jobdir;
    for (int message : {0, 2, 4, 6, 7, 99, -1}) {
        EXPECT_EQ(plugin_entry(message, cadhost_application()), 0) << message;
        EXPECT_TRUE(lines().empty()) << message;
        EXPECT_EQ(plugin_last_status(), status) << message;
    }
    EXPECT_EQ(plugin_state.default_jobdir, jobdir);
    // The ignored messages have neither added command registrations nor dropped them.
    EXPECT_EQ(cadhost_registrations().size(), 35u);
}

TEST_F(PluginHost, SharedRoutinesAlertTheirMessageAloneAndReturn)
{
    plugin_entry(1, cadhost_application());
    // Drops the lines start-up wrote, leaving only the alert of the call under test.
    cadhost_clear_transcript();
    std::string path = "unchanged";
    // Data version 5 provokes the failure; the preset text shows that the routine itself empties
    // the path.
    make_input_filename(path, tmp + "/job", "GLV", 5);
    EXPECT_EQ(path, "");   // the failure value
    EXPECT_EQ(lines(), std::vector<std::string>{"alert Wrong data-version"});
    cadhost_clear_transcript();
    std::FILE *stream = nullptr;
    fileopen(stream, tmp + "/none/file", "rb");
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(lines(), std::vector<std::string>{"alert can't open " + tmp + "/none/file"});
}

// Two levels come off the path: "/opt/travo/bin/libtravo.so" loses the file name, then "bin",
// leaving "/opt/travo". Paths with fewer levels give an empty folder.
TEST(InstallFolder, IsTheFolderAboveThePluginsFolder)
{
    struct Case {
        const char *path;
        const char *folder;
    };
    const Case cases[] = {
        {"/opt/travo/bin/libtravo.so", "/opt/travo"},
        {"/opt/travo/bin/", "/opt/travo"},   // a folder path: its own parent
        {"x/bin/libtravo.so", "x"},
        {"/bin/libtravo.so", ""},
        {"/libtravo.so", ""},
        {"libtravo.so", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        // The preset text proves that an empty result is really written and not just left over.
        std::string out = "stale";
        get_install_folder(out, c.path);
        EXPECT_EQ(out, c.folder) << c.path;
    }
}

TEST(TravoLibrary, ExportsOnlyTheEntryFunctions)
{
    const std::string path = std::string(TRAVO_BIN_DIR) + "/libtravo.so";
    // RTLD_NOW resolves the library's undefined symbols here, so a missing one fails the load and
    // dlerror names it.
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    EXPECT_NE(dlsym(lib, "plugin_entry"), nullptr);
    EXPECT_NE(dlsym(lib, "plugin_last_status"), nullptr);
    auto version = reinterpret_cast<int (*)()>(dlsym(lib, "plugin_api_version"));
    ASSERT_NE(version, nullptr);
    // Called while the library is still loaded; the pointer is invalid after dlclose.
    EXPECT_EQ(version(), kCadhostApiVersion);
    // The mangled C++ name of register_commands(), which must stay hidden like the plugin_state
    // variable below.
    EXPECT_EQ(dlsym(lib, "_Z17register_commandsv"), nullptr);
    EXPECT_EQ(dlsym(lib, "plugin_state"), nullptr);
    dlclose(lib);

    // The dynamic symbol table defines nothing else.
    std::FILE *nm = ::popen(("nm -D --defined-only " + path).c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[4096];
    while (std::fgets(line, sizeof line, nm)) {
        std::string s = line;
        // The line end has to go first, or it would become part of the symbol name.
        while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
            s.pop_back();
        // The name is the last column of an nm line; without any space, npos + 1 wraps to 0 and
        // the whole line is taken.
        names.insert(s.substr(s.find_last_of(' ') + 1));
    }
    // popen succeeds even if the shell cannot run nm; that failure appears only in this exit
    // status.
    EXPECT_EQ(::pclose(nm), 0);
    EXPECT_EQ(names, (std::set<std::string>{"plugin_api_version", "plugin_entry", "plugin_last_status"}));
}

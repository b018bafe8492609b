// The settings record in this process: long user keys and login names, the
// registry values, and the text-file dialog.
#include "plugin_fixture.h"

#include "plugin/frame/job_selection.h"
#include "plugin/frame/settings.h"

namespace fs = std::filesystem;

namespace {

// Drives the job selection through command 0 with scripted dialog answers, then checks the
// settings record in plugin_state, the transcript and the files left on disk. The selection tests
// write the ini file first and then call select, which starts the plugin and queues the answers in
// the order the dialogs open. Expected values therefore describe the state after a complete
// selection, including what was stored for the next one. The last two tests skip the selection and
// call the registry functions and the text-file dialog directly.
const std::string kVersion3 = "[version]\r\ndataversion=3\r\n";

} // namespace

class Settings : public PluginHost {
protected:
    std::string jobs;

    void SetUp() override
    {
        PluginHost::SetUp();
        jobs = tmp + "/jobs";
        // An ofstream creates a file but not its folder, so without this long.ini would silently
        // not be written.
        fs::create_directories(tmp + "/users");
        make_job("frame", kVersion3, 2);
    }

    // Selects frame with the user answer first when one is given.
    int select(const std::vector<std::string> &user_answer = {})
    {
        start();
        // Left empty where no user dialog is expected; a queued user answer would then still be
        // first in line when the job dialog opens.
        if (!user_answer.empty())
            answer("dlg", user_answer);
        answer("file", {jobs + "/frame.trv"});
        return call(0);
    }
};

TEST_F(Settings, LongUserKeysAreOfferedWholeAndKeptCut)
{
    const std::string ascii = "abcdefghijklmnopqrstuvwxy";                     // 25 bytes
    // 19 letters come first, so the two bytes of the umlaut are bytes 20 and 21. A plain cut at 20
    // bytes would keep half a character.
    const std::string umlaut = "abcdefghijklmnopqrs\xC3\xBC" "xy";              // "ü" across byte 20
    // Only this user gets a file beforehand, with plain line feeds; u.ini stays missing to
    // exercise the other path.
    std::ofstream(tmp + "/users/long.ini", std::ios::binary) << "[last_selections]\njob=old\njobdir=" + jobs + "\n";
    write_ini("[user_settings]\nmultiuser=on\n[usernames]\n" + ascii + "=" + tmp + "/users/long.ini\n" + umlaut +
              "=" + tmp + "/users/u.ini\n");
    struct Case {
        std::string key;
        std::string name;   // the user name kept
        std::string file;
        std::string recalled;   // the job dialog's start: folder and name
    };
    // The ASCII key is cut to 20 bytes, the other to 19 so that no partial character remains. The
    // first user recalls "old" and its folder from long.ini; the second has nothing to recall and
    // starts in the default folder with an empty name.
    const Case cases[] = {
        {ascii, ascii.substr(0, 20), tmp + "/users/long.ini", "folder \"" + jobs + "\" name \"old.trv\""},
        {umlaut, umlaut.substr(0, 19), tmp + "/users/u.ini", "folder \"" + docs + "/travo\" name \"\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(select({"SelectUser", "pick", c.key, "ok"}), RTNORM);
        EXPECT_TRUE(has_line("dialog SelectUser list 102 selected 1: \"" + ascii + "\" \"" + umlaut + "\""));
        const PluginSettings &s = *plugin_state.settings;
        EXPECT_EQ(s.user_name, c.name);
        EXPECT_EQ(s.user_settings_file, c.file);   // read with the full key
        EXPECT_EQ(s.single_user, 0);
        EXPECT_EQ(s.user_count, 2);
        EXPECT_EQ(count_prefix("dialog open \"Auswahl TRAVO job\" owner 1 " + c.recalled), 1u);
    }
    EXPECT_TRUE(has_line("alert Warning: cannot open '" + tmp + "/users/u.ini'"));
    // The selection replaced job "old" with "frame", and the rewritten file has CRLF line ends
    // although it was read with LF.
    EXPECT_EQ(text_file(tmp + "/users/long.ini"), "[last_selections]\r\njob=frame\r\njobdir=" + jobs + "\r\n");
    // Made by the opening for appending, then written like any empty file.
    EXPECT_EQ(text_file(tmp + "/users/u.ini"), "\r\n[last_selections]\r\njob=frame\r\njobdir=" + jobs + "\r\n");
}

TEST_F(Settings, ChoiceByDoubleClickCancelAndTheSingleUser)
{
    // The switch is spelled "On" here, "on" in the test above and "ON" further down: its case must
    // not matter.
    write_ini("[user_settings]\nmultiuser=On\nlocking=on\n[usernames]\na=" + tmp + "/users/a.ini\nempty=\nb=" + tmp +
              "/users/b.ini\n");
    ASSERT_EQ(select({"SelectUser", "pick", "b", "dblclick"}), RTNORM);
    EXPECT_EQ(plugin_state.settings->user_name, "b");
    EXPECT_EQ(plugin_state.settings->locking, 1);
    // A key without a value keeps its place in the list, but its first character becomes a
    // semicolon: "empty" turns into ";mpty".
    EXPECT_EQ(plugin_state.settings->user_keys, (std::vector<std::string>{"a", ";mpty", "b"}));
    // A cancelled choice leaves no user and no file: nothing recalled or stored.
    ASSERT_EQ(select({"SelectUser", "cancel"}), RTNORM);
    // Cancelling the user dialog does not end the command: the job dialog still ran and the result
    // was RTNORM.
    EXPECT_EQ(plugin_state.settings->user_name, "");
    EXPECT_EQ(plugin_state.settings->user_settings_file, "");
    EXPECT_FALSE(fs::exists(tmp + "/users/a.ini"));
    // Without a user file the selection must not fall back to storing its values in the registry.
    EXPECT_FALSE(fs::exists(cfg + "/registry.ini"));
    // One user: taken without a dialog.
    write_ini("[user_settings]\nmultiuser=ON\n[usernames]\nempty=\nb=" + tmp + "/users/b.ini\n");
    // The section has two entries, but the one without a value is no candidate, which leaves b as
    // the only choice.
    ASSERT_EQ(select(), RTNORM);
    EXPECT_EQ(plugin_state.settings->user_name, "b");
    // Zero although the first two selections opened this dialog, so the transcript covers just the
    // latest select.
    EXPECT_EQ(count_prefix("dialog SelectUser"), 0u);
}

TEST_F(Settings, LoginAndComputerNamesInSingleUserMode)
{
    write_ini("[user_settings]\nmultiuser=OFF\n[usernames]\na=" + tmp + "/users/a.ini\nb=" + tmp + "/users/b.ini\n");
    struct Case {
        std::string login, computer;
        std::string user_name, node_name;
    };
    // Each buffer also needs room for the terminating null: 19 and 15 characters fit. One more
    // gives an empty name, not a shortened one, unlike the user keys above.
    const Case cases[] = {
        {std::string(19, 'n'), std::string(15, 'c'), std::string(19, 'n'), std::string(15, 'c')},
        {std::string(20, 'n'), std::string(16, 'c'), "", ""},   // the buffers of 20 and 16 bytes
    };
    for (const Case &c : cases) {
        host_environment().user_name = c.login;
        host_environment().computer_name = c.computer;
        ASSERT_EQ(select(), RTNORM);
        const PluginSettings &s = *plugin_state.settings;
        EXPECT_EQ(s.single_user, 1);
        EXPECT_EQ(s.user_count, 0);   // "usernames" is not read with multiuser off
        EXPECT_EQ(s.user_name, c.user_name);
        EXPECT_EQ(s.node_name, c.node_name);
    }
}

TEST_F(Settings, RegistryValuesAndKeyPath)
{
    std::string key;
    registry_key_path(key);
    EXPECT_EQ(key, "Software\\Belmo\\Travo17s");
    const std::string long_folder = "/" + std::string(300, 'f');   // no 256-character limit
    EXPECT_EQ(store_registry_value(RegistryRoot::current_user, key, "LastJobdir", long_folder), 0);
    std::string out = "stale";
    EXPECT_EQ(load_registry_value(RegistryRoot::current_user, key, "LastJobdir", out), 0);
    EXPECT_EQ(out, long_folder);
    // A value that was never stored returns -1 and also clears the output, so the folder from the
    // previous load cannot be mistaken for a result.
    EXPECT_EQ(load_registry_value(RegistryRoot::current_user, key, "LastJob", out), -1);
    EXPECT_EQ(out, "");
    // A configuration folder that cannot be made: silent failures.
    std::ofstream(tmp + "/blocked", std::ios::binary) << "x";
    // "blocked" is a regular file, so no folder can be created beneath it.
    host_environment().config_folder = tmp + "/blocked/cfg";
    EXPECT_EQ(store_registry_value(RegistryRoot::current_user, key, "LastJob", "frame"), -1);
    EXPECT_EQ(load_registry_value(RegistryRoot::current_user, key, "LastJob", out), -1);
}

TEST_F(Settings, TextFileDialog)
{
    start();
    // Has to exist for both modes: opening accepts it, and saving to it brings up the overwrite
    // question.
    std::ofstream(tmp + "/list.txt") << "1\n";
    struct Case {
        const char *mode;
        std::vector<ScriptAnswer> answers;
        std::string path;
        std::vector<std::string> lines;   // after the dialog's own line
    };
    const std::string shown = "owner 1 folder \"" + tmp + "\" name \"*.txt\" filter \"Textfiles (*.txt)\" \"*.TXT\" "
                              "extension \"txt\"";
    auto file = [](const std::string &p) {
        ScriptAnswer a;
        a.kind = "file";
        a.words = {utf8_to_wide(p)};
        return a;
    };
    ScriptAnswer cancel;
    cancel.kind = "cancel";
    // "missing" gets the default extension, is reported as not existing, and the same dialog then
    // takes the next answer. "new.lst" keeps its own extension, and being new it causes no
    // overwrite line.
    const Case cases[] = {
        {"open", {file("missing"), file("list")}, tmp + "/list.txt",
         {"answer file missing", "note \"" + tmp + "/missing.txt\" does not exist", "answer file list",
          "dialog open chose \"" + tmp + "/list.txt\""}},
        {"save", {file("list")}, tmp + "/list.txt",
         {"answer file list", "dialog save overwrite \"" + tmp + "/list.txt\" yes",
          "dialog save chose \"" + tmp + "/list.txt\""}},
        {"save", {file("new.lst")}, tmp + "/new.lst", {"answer file new.lst", "dialog save chose \"" + tmp + "/new.lst\""}},
        {"save", {cancel}, "", {"answer cancel", "dialog save cancelled"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode + c.path);
        cadhost_clear_transcript();
        for (const ScriptAnswer &a : c.answers)
            cadhost_push_answer(a);
        // A non-empty start value shows that cancelling empties the path instead of leaving it
        // alone.
        std::string path = "stale";
        ask_text_file(path, tmp, "Ausgabedatei f\xC3\xBCr Knotennummern", c.mode);
        EXPECT_EQ(path, c.path);
        ASSERT_FALSE(lines().empty());
        // The mode is a char pointer; without the conversion, == would compare addresses instead
        // of text.
        const std::string flags = std::string(c.mode) == "open" ? " must-exist hide-read-only"
                                                                 : " hide-read-only confirm-overwrite";
        EXPECT_EQ(lines()[0], "dialog " + std::string(c.mode) + " \"Ausgabedatei f\xC3\xBCr Knotennummern\" " + shown +
                                  flags);
        EXPECT_EQ(std::vector<std::string>(lines().begin() + 1, lines().end()), c.lines);
    }
    // No answer may be left over, which also shows that the first case used both of its answers in
    // one dialog.
    EXPECT_EQ(cadhost_answers_left(), 0u);
}

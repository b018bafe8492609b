// plugin/frame/settings.cpp — the settings record, the user choice and the
// last job selection in the user file or the registry.
#include "plugin/frame/settings.h"

#include <climits>
#include <cstdio>
#include <new>

#include "common/strings.h"
#include "plugin/frame/alerts.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/plugin_state.h"
#include "platform/desktop/message_box.h"
#include "platform/desktop/profile_files.h"
#include "platform/desktop/session_names.h"

namespace {

// Builds the one settings record, decides between single-user and multi-user mode, and moves the
// last job selection in and out of storage. The record lives in plugin_state.settings, and the
// load and store functions return at once while it is absent. The mode and the user must be
// settled before the last selection is loaded, since they pick the source: the registry in
// single-user mode, else the chosen user's file. The user dialog hands its result back through a
// string whose address travels in the dialog parameter. Loading fills the last_ fields, while
// storing writes the current_ fields.
constexpr std::int32_t kSwitchLimit = 501;            // "multiuser", "locking": at most 500 characters
constexpr std::int32_t kUnlimited = INT32_MAX;         // paths, job names and folders

// The dialog "SelectUser" (dialog units).
const DialogTemplate kSelectUser = {
    "SelectUser",
    "Select User",
    160,
    120,
    {
        {ControlKind::static_text, -1, "User Name:", 7, 7, 80, 8},
        {ControlKind::list_box, kSelectUserList, "", 7, 18, 146, 72},
        {ControlKind::default_push_button, kDialogOk, "OK", 24, 98, 50, 14},
        {ControlKind::push_button, kDialogCancel, "Cancel", 86, 98, 50, 14},
    },
};

// Where SelectUserDlgProc puts the chosen line.
std::string *chosen_user = nullptr;

std::string profile_value(const char *section, const char *key, const std::string &path, std::int32_t size)
{
    std::string value;
    desktop_profile_string(section, key, "", value, size, path);
    return value;
}

bool switched_on(const char *key, const std::string &ini)
{
    // The value is copied to a terminated buffer because to_upper changes characters in place.
    // Just the whole word counts: "On" switches on, "1" or "yes" does not.
    std::string value = profile_value("user_settings", key, ini, kSwitchLimit);
    std::vector<char> b(value.begin(), value.end());
    b.push_back('\0');
    to_upper(b.data());
    return std::string(b.data()) == "ON";
}

bool marked(const std::string &key)
{
    // Keys stay in the list when their file is missing; this mark is what later loops test to pass
    // over them.
    return !key.empty() && key[0] == ';';
}

// At most limit bytes of s, not ending inside a UTF-8 sequence.
std::string cut_at_character(const std::string &s, std::size_t limit)
{
    if (s.size() <= limit)
        return s;
    std::size_t n = limit;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a lead byte, which
    // is itself dropped. With limit 20 and a two-byte character at bytes 19 and 20, s[20] is a
    // continuation, n becomes 19 and 19 bytes remain.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

// Takes the user of a full key: the name cut to 20 bytes, the file read
// with the full key; an empty file leaves both empty.
void take_user(PluginSettings &s, const std::string &key, const std::string &ini)
{
    const std::string file = key.empty() ? std::string() : profile_value("usernames", key.c_str(), ini, kUnlimited);
    if (file.empty()) {
        s.user_name.clear();
        s.user_settings_file.clear();
        return;
    }
    // Only the stored name is shortened. The file was looked up above with the full key, because a
    // shortened one would no longer match its entry.
    s.user_name = cut_at_character(key, kUserNameLimit);
    s.user_settings_file = file;
}

} // namespace

int set_selected_user(const char *settings_file_name, WindowHandle owner, const std::string &install_folder,
                      ModuleHandle module)
{
    // -- 1: the record, zero-filled --
    PluginSettings *record = new (std::nothrow) PluginSettings();
    if (!record) {
        alert_message("cannot allocate feusers", 0);
        return -1;
    }
    // The state owns the record from here on, and any earlier record is destroyed. The reference s
    // stays valid as long as the state is not reset again.
    plugin_state.settings.reset(record);
    PluginSettings &s = *record;

    // -- 2: the settings file --
    std::string ini;
    join_path(ini, install_folder, settings_file_name ? settings_file_name : "");
    // On this early return single_user is still 0 and the user file name is empty, which is why
    // later loads and stores find nothing to do.
    if (!desktop_profile_readable(ini)) {
        desktop_message_box(0, format_text("Cannot open '%s'", ini.c_str()), "set_selected_user",
                            kMbOk | kMbIconWarning);
        return -1;   // the record stays, empty: no users, nothing recalled or stored
    }

    // -- 3 and 4: the switches and the users --
    s.locking = switched_on("locking", ini) ? 1 : 0;
    s.multiuser = switched_on("multiuser", ini) ? 1 : 0;
    // Users are counted only in multi-user mode; otherwise user_count stays 0 and neither the
    // automatic choice nor the dialog below is reached.
    if (s.multiuser) {
        desktop_profile_keys("usernames", ini, s.user_keys);
        // A key must be looked up before it is marked, since the mark overwrites its first
        // character. Three keys of which one has no file give a user_count of 2 and one marked
        // entry.
        for (std::string &key : s.user_keys) {
            if (!profile_value("usernames", key.c_str(), ini, kUnlimited).empty())
                ++s.user_count;
            else
                key[0] = ';';
        }
    }

    // -- 5 and 6: the mode and the user --
    s.single_user = s.user_count == 0 || !s.multiuser ? 1 : 0;
    // A single usable user is taken without asking. The loop is still needed to find that user, as
    // marked keys may come first in the list.
    if (s.user_count == 1) {
        for (const std::string &key : s.user_keys)
            if (!marked(key)) {
                take_user(s, key, ini);
                break;
            }
    } else if (s.user_count > 1 && s.multiuser) {
        // This string has to outlive the dialog, which writes to it by address. After Cancel
        // nobody is taken: user name and file stay empty, yet the mode remains multi-user, so no
        // last selection is loaded or stored.
        std::string chosen;
        if (desktop_dialog_box(module, kSelectUser, owner, SelectUserDlgProc,
                               reinterpret_cast<std::intptr_t>(&chosen)) == kDialogOk)
            take_user(s, chosen, ini);
    }

    // -- 7: single-user mode goes by the login name --
    if (s.single_user && !desktop_user_name(s.user_name, kLoginNameBuffer))
        s.user_name.clear();

    // -- 8 --
    load_last_selection();
    return 0;
}

std::intptr_t SelectUserDlgProc(DialogHandle dialog, unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    switch (message) {
    case kDialogInit:
        // Only the init message brings the address in lparam, so it is kept in the file-level
        // pointer for the later command messages.
        chosen_user = reinterpret_cast<std::string *>(lparam);
        dialog_list_reset(dialog, kSelectUserList);
        if (plugin_state.settings)
            for (const std::string &key : plugin_state.settings->user_keys)
                if (!marked(key))
                    dialog_list_add(dialog, kSelectUserList, key);
        dialog_set_focus(dialog, kSelectUserList);
        // Selecting the first line means that OK pressed straight away already has a line to
        // return.
        dialog_list_set_selection(dialog, kSelectUserList, 0);
        return 0;   // the focus is set here
    case kDialogCommand: {
        const int id = dialog_command_id(wparam);
        // A double click on a line ends the dialog just as OK does, with the same result code, so
        // the caller need not tell them apart.
        if (id == kDialogOk || (id == kSelectUserList && dialog_command_code(wparam) == kListDoubleClick)) {
            std::string line;
            dialog_list_text(dialog, kSelectUserList, dialog_list_selection(dialog, kSelectUserList), line);
            if (chosen_user)
                *chosen_user = line;
            dialog_end(dialog, kDialogOk);
            return 1;
        }
        if (id == kDialogCancel) {
            dialog_end(dialog, kDialogCancel);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

void load_last_selection()
{
    PluginSettings *s = plugin_state.settings.get();
    if (!s)
        return;
    if (s->single_user) {
        std::string value;
        // The fields are assigned only after a successful call; a failure leaves them as they were
        // in the new record.
        if (desktop_computer_name(value, kComputerNameBuffer))
            s->node_name = value;
        std::string key;
        registry_key_path(key);
        if (load_registry_value(RegistryRoot::current_user, key, "LastJob", value) == 0)
            s->last_job_name = value;
        if (load_registry_value(RegistryRoot::current_user, key, "LastJobdir", value) == 0)
            s->last_job_folder = value;
        return;
    }
    if (s->user_settings_file.empty())
        return;
    if (!desktop_profile_readable(s->user_settings_file)) {
        alert_message(format_text("Warning: cannot open '%s'", s->user_settings_file.c_str()).c_str(), 0);
        return;
    }
    s->node_name = profile_value("nodeinfo", "nodename", s->user_settings_file, kSwitchLimit);
    s->last_job_name = profile_value("last_selections", "job", s->user_settings_file, kUnlimited);
    s->last_job_folder = profile_value("last_selections", "jobdir", s->user_settings_file, kUnlimited);
}

void store_last_selection()
{
    PluginSettings *s = plugin_state.settings.get();
    if (!s)
        return;
    if (s->single_user) {
        std::string key;
        registry_key_path(key);
        store_registry_value(RegistryRoot::current_user, key, "LastJob", s->current_job_name);
        store_registry_value(RegistryRoot::current_user, key, "LastJobdir", s->current_job_folder);
        return;   // registry failures are silent
    }
    if (s->user_settings_file.empty())
        return;
    // Opening for appending creates a missing file and shows whether it can be written.
    std::FILE *f = std::fopen(s->user_settings_file.c_str(), "ab");
    if (!f) {
        // The flag sits in the record, so a file that stays unwritable does not raise an alert at
        // every job selection.
        if (!s->warning_shown) {
            alert_message(format_text("Warning: cannot write '%s'", s->user_settings_file.c_str()).c_str(), 0);
            s->warning_shown = 1;
        }
        return;
    }
    // The handle served only as a test and is closed before the profile functions open the same
    // file themselves.
    std::fclose(f);
    desktop_write_profile_string("last_selections", "job", s->current_job_name.c_str(), s->user_settings_file);
    desktop_write_profile_string("last_selections", "jobdir", s->current_job_folder.c_str(), s->user_settings_file);
    desktop_write_profile_string(nullptr, nullptr, nullptr, std::string());   // flushes the profile cache
}

int store_registry_value(RegistryRoot root, const std::string &key_path, const std::string &value_name,
                         const std::string &text)
{
    return desktop_registry_set_string(root, key_path, value_name, text);
}

int load_registry_value(RegistryRoot root, const std::string &key_path, const std::string &value_name,
                        std::string &out)
{
    // Clearing first keeps the text of an earlier read, for instance that of "LastJob", from
    // surviving in a reused string.
    out.clear();
    return desktop_registry_get_string(root, key_path, value_name, out);
}

void registry_key_path(std::string &out)
{
    out = format_text("Software\\%s\\%s", "Belmo", "Travo17s");
}

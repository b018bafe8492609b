// plugin/frame/settings.h — the plug-in's settings and users: travo.ini in
// the install folder, the per-user settings files it names, and the
// registry key of the current user.
//
// travo.ini:  [general] default_jobdir, [user_settings] multiuser and
//             locking ("ON" in any case switches them on), [usernames] one
//             key per user whose value is that user's settings file.
// user file:  [nodeinfo] nodename, [last_selections] job and jobdir.
// registry:   HKEY_CURRENT_USER "Software\Belmo\Travo17s", LastJob and
//             LastJobdir (single-user mode).
// The record is made at the first job selection and kept while the host
// runs; the settings files are not read again.  Job names and folders have
// no length limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cadhost/data_list.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/registry.h"

// Bytes of a user name; a longer key is cut at a character boundary.
constexpr std::size_t kUserNameLimit = 20;
// The login name is asked into a buffer of 20 bytes with its terminator.
constexpr std::size_t kLoginNameBuffer = 20;
// The computer name: at most 15 characters.
constexpr std::size_t kComputerNameBuffer = 16;
// The list box of the dialog "SelectUser".
constexpr int kSelectUserList = 102;

struct PluginSettings {
    std::int32_t multiuser = 0;       // "multiuser" of [user_settings] is "ON"
    std::int32_t locking = 0;         // "locking" is "ON"; no command acts on it
    std::int32_t reserved = 0;
    std::int32_t warning_shown = 0;   // the "cannot write" warning of this run was shown
    std::int32_t user_count = 0;      // listed users with a non-empty settings file
    // The keys of [usernames] in file order; a key whose value is empty has
    // its first character replaced by ';' and is skipped from then on.
    std::vector<std::string> user_keys;
    std::string user_name;            // the chosen user (at most 20 bytes), or the login name
    std::string user_settings_file;   // the chosen user's settings file, or ""
    std::string current_job_name;     // set by each job selection
    std::string current_job_folder;   // folder of the current job file, no trailing "/"
    std::string last_job_name;        // recalled when the record was made
    std::string last_job_folder;
    std::string node_name;            // computer name, or "nodename" of the user file; not read
    std::string reserved_text;
    std::int32_t single_user = 0;     // no user listed, or multi-user mode off
};

// Makes the settings record (plugin_state.settings), reads the settings
// file of the install folder, chooses the user and recalls the last
// selection.  0, or -1: the record could not be made ("cannot allocate
// feusers"), or the settings file cannot be read (a warning box captioned
// "set_selected_user"; the record stays, empty).
int set_selected_user(const char *settings_file_name, WindowHandle owner, const std::string &install_folder,
                      ModuleHandle module);

// The procedure of the dialog "SelectUser": the unmarked user keys in the
// list box, the first one selected; OK or a double click takes the selected
// line into the std::string the dialog's parameter points to.
std::intptr_t SelectUserDlgProc(DialogHandle dialog, unsigned message, std::uintptr_t wparam, std::intptr_t lparam);

// Stores the current job name and folder: in the registry in single-user
// mode, else in the chosen user's file (warning once per run when it cannot
// be written).
void store_last_selection();

// Recalls the node name and the last job name and folder.
void load_last_selection();

// 0, or -1 when the key cannot be made or the value set (or read).
int store_registry_value(RegistryRoot root, const std::string &key_path, const std::string &value_name,
                         const std::string &text);
int load_registry_value(RegistryRoot root, const std::string &key_path, const std::string &value_name,
                        std::string &out);

// "Software\Belmo\Travo17s".
void registry_key_path(std::string &out);

// platform/desktop/registry.h — the current user's registry: the profile
// file registry.ini in the configuration folder, one section per key
// ("[HKEY_CURRENT_USER\<key path>]") and one line per string value.
//
// The configuration folder is the one the runner names (HostEnvironment),
// else $XDG_CONFIG_HOME/travo, else $HOME/.config/travo; it is made when a
// value is set.  Key and value names compare ignoring case; values are one
// line, trimmed (common/profile.h).
#pragma once

#include <string>

enum class RegistryRoot { current_user };

// <configuration folder>/registry.ini.
std::string desktop_registry_file();

// Creates the key when missing and sets the string value.  0, or -1 when
// the folder or the file cannot be written.
int desktop_registry_set_string(RegistryRoot root, const std::string &key_path, const std::string &name,
                                const std::string &value);

// The string value of the key; 0, or -1 (value empty) when the file, the key
// or the value does not exist.
int desktop_registry_get_string(RegistryRoot root, const std::string &key_path, const std::string &name,
                                std::string &value);

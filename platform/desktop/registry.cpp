// platform/desktop/registry.cpp — string values of the current user's
// registry in registry.ini.
#include "platform/desktop/registry.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/profile.h"
#include "common/strings.h"
#include "platform/cadhost/environment.h"
#include "platform/desktop/profile_files.h"
#include "platform/desktop/user_folders.h"

namespace {

// Maps a registry key to a section of one profile file and a value name to a key line in it.
// Setter and getter both find the file through configuration_folder, which is worked out afresh at
// each call. Setting goes through desktop_write_profile_string; getting scans the lines itself,
// because desktop_profile_string cannot tell an empty value from a missing one.
std::string configuration_folder()
{
    const std::string &named = host_environment().config_folder;
    if (!named.empty())
        return named;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')   // only an absolute folder counts
        return std::string(xdg) + "/travo";
    std::string home = desktop_home_folder();
    // The slash is added only where needed: home "/" gives "/.config/travo", not
    // "//.config/travo".
    if (home.empty() || home.back() != '/')
        home += "/";
    return home + ".config/travo";
}

// RegistryRoot has a single member, so the root does not affect the name.
std::string section_of(RegistryRoot, const std::string &key_path)
{
    return "HKEY_CURRENT_USER\\" + key_path;
}

} // namespace

std::string desktop_registry_file()
{
    return configuration_folder() + "/registry.ini";
}

int desktop_registry_set_string(RegistryRoot root, const std::string &key_path, const std::string &name,
                                const std::string &value)
{
    std::error_code ec;
    // The error code keeps this call from throwing and is not tested: without the folder the write
    // below fails and gives -1.
    std::filesystem::create_directories(configuration_folder(), ec);
    const std::string section = section_of(root, key_path);
    return desktop_write_profile_string(section.c_str(), name.c_str(), value.c_str(), desktop_registry_file()) == 1
               ? 0
               : -1;
}

int desktop_registry_get_string(RegistryRoot root, const std::string &key_path, const std::string &name,
                                std::string &value)
{
    value.clear();
    std::vector<std::string> lines;
    if (!desktop_read_profile(desktop_registry_file(), lines))
        return -1;
    const std::string section = section_of(root, key_path);
    std::size_t i = 0;
    while (i < lines.size() && !is_section(lines[i].c_str(), section.c_str()))
        ++i;
    // The search ends at the next section line, so a later section of the same name is not
    // consulted.
    for (++i; i < lines.size(); ++i) {
        const char *l = lines[i].c_str();
        if (is_section_line(l))
            break;
        if (is_key(l, name.c_str())) {
            // An empty value is a value; only a missing one fails.
            std::string text = lines[i].substr(lines[i].find('=') + 1);
            std::vector<char> b(text.begin(), text.end());
            b.push_back('\0');
            trim_blanks(b.data());
            value = b.data();
            return 0;
        }
    }
    return -1;
}

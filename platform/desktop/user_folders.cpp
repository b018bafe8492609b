// platform/desktop/user_folders.cpp — home and documents folders.
#include "platform/desktop/user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include "platform/cadhost/environment.h"

// Finds the home folder and builds the documents folder on it unless the host environment names
// one. The home folder is never empty, so a path can be built on it.
std::string desktop_home_folder()
{
    const char *home = std::getenv("HOME");
    if (home && *home)
        return home;
    if (const struct passwd *pw = ::getpwuid(::getuid()))
        if (pw->pw_dir && *pw->pw_dir)
            return pw->pw_dir;
    return "/";
}

int desktop_documents_folder(std::string &out)
{
    out.clear();
    std::string folder = host_environment().documents_folder;
    if (folder.empty()) {
        folder = desktop_home_folder();
        if (folder.empty() || folder.back() != '/')
            folder += "/";
        folder += "Documents";
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The folder itself decides, not the error of the creation: a plain file in its place gives
    // -1.
    if (!std::filesystem::is_directory(folder, ec))
        return -1;
    // Trailing slashes are dropped, but "/" alone stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    out = folder;
    return 0;
}

// platform/desktop/session_names.cpp — login and computer names.
#include "platform/desktop/session_names.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/cadhost/environment.h"

namespace {

// Takes each name from the host environment, or from the system when that one is empty, and passes
// it through deliver, which applies one size rule to both. A name is delivered whole or not at
// all, never cut to fit.
std::string process_login_name()
{
    if (const struct passwd *pw = ::getpwuid(::getuid()))
        if (pw->pw_name && *pw->pw_name)
            return pw->pw_name;
    for (const char *variable : {"USER", "LOGNAME"})
        if (const char *v = std::getenv(variable); v && *v)
            return v;
    return std::string();
}

std::string system_host_name()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name) != 0)
        return std::string();
    // gethostname need not terminate a name it had to truncate, so the last byte is set here.
    name[HOST_NAME_MAX] = '\0';
    return name;
}

bool deliver(const std::string &name, std::string &out, std::size_t size)
{
    out.clear();
    // A five-byte name passes with size 6 and fails with size 5.
    if (name.empty() || name.size() + 1 > size)
        return false;
    out = name;
    return true;
}

} // namespace

bool desktop_user_name(std::string &out, std::size_t size)
{
    const std::string &named = host_environment().user_name;
    return deliver(named.empty() ? process_login_name() : named, out, size);
}

bool desktop_computer_name(std::string &out, std::size_t size)
{
    const std::string &named = host_environment().computer_name;
    return deliver(named.empty() ? system_host_name() : named, out, size);
}

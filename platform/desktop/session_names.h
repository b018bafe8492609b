// platform/desktop/session_names.h — the login and computer names of the
// session: the ones the runner names (HostEnvironment), else the process's
// login name (password entry, then $USER, $LOGNAME) and the system's host
// name.
//
// Like the buffers the names were asked into, size counts the terminator:
// a name that needs more than size bytes is not delivered.
#pragma once

#include <cstddef>
#include <string>

// True with the login name; false, out empty, when there is none or it does
// not fit size bytes with its terminator.
bool desktop_user_name(std::string &out, std::size_t size);

// The same for the computer name.
bool desktop_computer_name(std::string &out, std::size_t size);

// platform/cadhost/environment.h — the desktop session around the CAD host:
// the folders the runner was told to use.
//
// The runner and the plug-in are separate modules; both reach the one record
// kept in libcadhost.so.  The desktop stand-ins (platform/desktop/) read it;
// an empty field means the user's own default.
#pragma once

#include <string>

struct HostEnvironment {
    std::string documents_folder;   // "" = $HOME/Documents
};

HostEnvironment &host_environment();

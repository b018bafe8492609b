// platform/cadhost/environment.h — the desktop session around the CAD host:
// the folders and names the runner was told to use.
//
// The runner and the plug-in are separate modules; both reach the one record
// kept in libcadhost.so.  The desktop stand-ins (platform/desktop/) read it;
// an empty field means the user's own default.
#pragma once

#include <string>

struct HostEnvironment {
    std::string documents_folder;   // "" = $HOME/Documents
    std::string config_folder;      // "" = $XDG_CONFIG_HOME/travo, else $HOME/.config/travo
    std::string user_name;          // login name; "" = the process's own
    std::string computer_name;      // "" = the host name of the system
    std::string canvas_svg_folder;  // "" = no SVG of the dialogs' canvases
};

HostEnvironment &host_environment();

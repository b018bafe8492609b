// platform/desktop/user_folders.h — the user's home and documents folders.
//
// The documents folder is the one the runner names (HostEnvironment), else
// $HOME/Documents; it is made, with its parents, when missing.  The home
// folder is $HOME, else the password entry's, else "/"; the plug-in takes
// it as the job folder of last resort.
#pragma once

#include <string>

std::string desktop_home_folder();

// 0 with the documents folder in out, or -1 when it cannot be made.
int desktop_documents_folder(std::string &out);

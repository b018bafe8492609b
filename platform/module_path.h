// platform/module_path.h — the file a piece of loaded code came from.
//
// The library reports its own full path.  dladdr names the module that
// contains an address; the name is made absolute and canonical.  For the
// main program, whose dladdr name may be relative or empty, the path of the
// running executable (/proc/self/exe) is taken.
#pragma once

#include <string>

// The canonical absolute path of the module (executable or shared library)
// that contains address; "" when it cannot be found.
std::string platform_module_path(const void *address);

// The canonical absolute path of the running executable (/proc/self/exe);
// "" when it cannot be read.
std::string platform_executable_path();

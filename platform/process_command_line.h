// platform/process_command_line.h — the command line of the running process.
//
// The iterative solver's report shows the command line the process was
// started with.  It is read from /proc/self/cmdline, where the arguments are
// separated by NUL bytes.
#pragma once

#include <string>

// The process's arguments joined by single blanks; "" when /proc/self/cmdline
// cannot be read.
std::string platform_process_command_line();

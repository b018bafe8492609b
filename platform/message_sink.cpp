// platform/message_sink.cpp — the message box as one line on standard error,
// or through the installed routine.
#include "platform/message_sink.h"

#include <cstdio>
#include <string>

namespace {
MessageBoxRoutine installed_routine = nullptr;
}

void set_message_box_routine(MessageBoxRoutine routine)
{
    installed_routine = routine;
}

void platform_message_box(const char *text)
{
    if (installed_routine) {
        installed_routine(text ? text : "");
        return;
    }
    std::string line = text ? text : "";
    for (char &c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

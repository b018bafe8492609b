// platform/message_sink.cpp — the message box as one line on standard error.
#include "platform/message_sink.h"

#include <cstdio>
#include <string>

void platform_message_box(const char *text)
{
    std::string line = text ? text : "";
    for (char &c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

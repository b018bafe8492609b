// platform/process_command_line.cpp — /proc/self/cmdline as one text.
#include "platform/process_command_line.h"

#include <fstream>
#include <iterator>

std::string platform_process_command_line()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in)
        return "";
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last argument ends with a NUL as well; drop it before joining.
    while (!raw.empty() && raw.back() == '\0')
        raw.pop_back();
    for (char &c : raw)
        if (c == '\0')
            c = ' ';
    return raw;
}

// platform/console_io.cpp — standard output and input as the console.
#include "platform/console_io.h"

std::FILE *platform_console_out()
{
    return stdout;
}

std::FILE *platform_console_in()
{
    return stdin;
}

int platform_request_console()
{
    return 0;
}

void platform_release_console()
{
}

int platform_read_one_character(std::FILE *in)
{
    if (!in)
        return -1;
    int c = std::fgetc(in);
    return c == EOF ? -1 : c;
}

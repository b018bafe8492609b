// platform/code_page.cpp — identity conversion (everything is UTF-8).
#include "platform/code_page.h"

void platform_ansi_to_oem(char * /*text*/)
{
}

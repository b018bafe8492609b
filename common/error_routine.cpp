// common/error_routine.cpp — the installed failure hook and its default.
#include "common/error_routine.h"

#include <cstdio>

// Sends each reported failure through one process-wide function pointer, which starts at the
// default routine and is never set to null, so call_error_routine can call it untested even before
// anything is installed.
static void default_error_routine(const char *text, const char *routine)
{
    if (routine)
        std::fprintf(stderr, "%s '%s'\n", text ? text : "", routine);
    else
        std::fprintf(stderr, "%s\n", text ? text : "");
}

static ErrorRoutine installed_routine = default_error_routine;

void set_error_routine(ErrorRoutine routine)
{
    installed_routine = routine ? routine : default_error_routine;
}

void call_error_routine(const char *text, const char *routine)
{
    installed_routine(text, routine);
}

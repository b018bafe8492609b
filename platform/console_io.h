// platform/console_io.h — the console of a solver run.
//
// No console is ever created here: the console streams are the process's
// standard output and input, and "read one character" reads one byte.  On a
// terminal in line mode that byte arrives when Enter is pressed; the end of
// the input also ends the wait, so a run fed from a closed pipe never hangs.
#pragma once

#include <cstdio>

// The streams the solver writes its console texts to and reads from.
std::FILE *platform_console_out();
std::FILE *platform_console_in();

// Requests a console for the process.  Returns 1 when the request created
// one; here it never does and returns 0.
int platform_request_console();

// Releases a console that platform_request_console created; here there is
// never one, so nothing is done.
void platform_release_console();

// Reads one byte from in and returns it (0 to 255), or -1 at the end of the
// input or on a read error.
int platform_read_one_character(std::FILE *in);

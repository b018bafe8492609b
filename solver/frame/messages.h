// solver/frame/messages.h — the solver's message output and its error exit.
//
// print_message writes to the run log (flushed) and the console.  The error
// exit stop_with_error records the failure in the job file (file jobs),
// switches the message output on and writes the message (also when a
// driver had switched it off), closes the log and unwinds to the entry solvix, which
// returns -1.  It unwinds by throwing SolverStop, a type not derived from
// std::exception, caught only in the entry: no routine in between catches
// it, and worker threads never call the error exit (they hand their failure
// back to the thread that started them).
#pragma once

#include <string>

// The unwinding token of the error exit; carries the message.
struct SolverStop {
    std::string message;
};

// Writes text unchanged to the log (when open, then flushed) and the console
// (when present), when messages_on is 1.  No line end is added.
void print_message(const char *text);
void print_message(const std::string &text);

// printf-style convenience over print_message.
void print_messagef(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The error exit; never returns.  The code is ignored.
[[noreturn]] void stop_with_error(const char *message, int code = 0);
[[noreturn]] void stop_with_error(const std::string &message, int code = 0);

// Formats "%s '%s'" from text and routine name and calls stop_with_error.
[[noreturn]] void stop_with_error_named(const char *text, const char *routine);

// The step of the error exit that marks the job file: state "error", the
// message, the end time and the release of this run's lock.  Installed by
// the job file layer; none until then.
using JobFileErrorMarker = void (*)(const char *message);
void set_job_file_error_marker(JobFileErrorMarker marker);

// The solver's routine for the shared routines of common/: the named or
// unnamed error exit.  Installed by the entry and by tests.
void solver_error_routine(const char *text, const char *routine);

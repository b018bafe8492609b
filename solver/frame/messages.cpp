// solver/frame/messages.cpp — print_message and the error exit.
#include "solver/frame/messages.h"

#include "solver/frame/run_context.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

RunContext run_context;
SolverOptions solver_options;

static JobFileErrorMarker job_file_error_marker = nullptr;

void set_job_file_error_marker(JobFileErrorMarker marker)
{
    job_file_error_marker = marker;
}

void print_message(const char *text)
{
    if (run_context.messages_on != 1 || !text)
        return;
    if (run_context.log_file) {
        std::fputs(text, run_context.log_file);
        std::fflush(run_context.log_file);
    }
    if (run_context.console_out) {
        std::fputs(text, run_context.console_out);
        std::fflush(run_context.console_out);
    }
}

void print_message(const std::string &text)
{
    print_message(text.c_str());
}

void print_messagef(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        return;
    }
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, ap2);
    va_end(ap2);
    print_message(buf.data());
}

void stop_with_error(const char *message, int /*code*/)
{
    const std::string text = message ? message : "";
    // -- job file: state, message, end time, own lock (file jobs only) --
    // A failure while marking the job file comes back here; it is then not
    // marked a second time.
    static bool marking = false;
    if (!marking && run_context.data_version > 1 && run_context.inline_job == 0 && job_file_error_marker) {
        struct Guard {
            Guard() { marking = true; }
            ~Guard() { marking = false; }
        } guard;
        job_file_error_marker(text.c_str());
    }
    // -- log and console, also while a driver has switched messages off --
    run_context.messages_on = 1;
    print_message(text.c_str());
    if (run_context.log_file) {
        std::fclose(run_context.log_file);
        run_context.log_file = nullptr;
    }
    throw SolverStop{text};
}

void stop_with_error(const std::string &message, int code)
{
    stop_with_error(message.c_str(), code);
}

void stop_with_error_named(const char *text, const char *routine)
{
    // The original formats into a 300-byte buffer: messages up to 299 characters.
    char buf[300];
    std::snprintf(buf, sizeof buf, "%s '%s'", text ? text : "", routine ? routine : "");
    stop_with_error(buf, 0);
}

void solver_error_routine(const char *text, const char *routine)
{
    if (routine)
        stop_with_error_named(text, routine);
    stop_with_error(text, 0);
}

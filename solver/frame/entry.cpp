// solver/frame/entry.cpp — the run frame of one solver call.
//
// The order of the steps is fixed: the job file sees the lock, the start
// stamp and, at the end, the state and the end time in a known order, and
// the run log exists from the moment the global variables are read.  The
// error exit may be taken at any step; it leaves the job file marked
// (file jobs), closes the log and unwinds to solvix_entry.
#include "solver/frame/entry.h"

#include "common/bigendian.h"
#include "common/error_routine.h"
#include "platform/code_page.h"
#include "platform/committed_memory.h"
#include "platform/console_io.h"
#include "platform/message_sink.h"
#include "platform/system_info.h"
#include "solver/frame/analysis_types.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/jobfile.h"
#include "solver/frame/messages.h"
#include "solver/frame/options.h"
#include "solver/frame/run_context.h"
#include "solver/frame/units.h"
#include "common/file_names.h"
#include "common/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kMaxJobName = 512;
constexpr std::size_t kProfileBufferSize = 2000;

// A job with a job file: data version read from it and no "-ji".
bool file_job()
{
    return run_context.data_version > 1 && run_context.inline_job == 0;
}

// printf into a std::string.
template <typename... Args>
std::string format(const char *fmt, Args... args)
{
    int n = std::snprintf(nullptr, 0, fmt, args...);
    std::vector<char> buf(static_cast<std::size_t>(n > 0 ? n : 0) + 1);
    std::snprintf(buf.data(), buf.size(), fmt, args...);
    return buf.data();
}

// Writes "ok\n" into the job's check file; false when it cannot be created
// or written.
bool write_check_file(const std::string &job_name, std::string &path, int &error)
{
    make_tmp_dir(job_name);   // the "tmp" folder is missing when "-log" named the run log
    make_tmp_filename(path, job_name, "CHECK.TXT", run_context.data_version);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = errno;
        return false;
    }
    bool ok = std::fwrite("ok\n", 1, 3, f) == 3;
    error = errno;
    if (std::fclose(f) != 0) {
        error = errno;
        ok = false;
    }
    return ok;
}

// What the entry does after the error exit: the unit table, the message
// sink and the console.
std::int32_t failed_run()
{
    // The unit table of a run that failed after the job start is released
    // here; the next call builds its own.
    free_unit_systems();
    if (!solver_options.silentex)
        platform_message_box("Es sind Fehler aufgetreten");
    if (run_context.console_created == 1)
        platform_release_console();
    return -1;
}

}  // namespace

void ask_job_name(std::string &job_name, const std::string &option_value)
{
    if (!option_value.empty()) {
        job_name = option_value;
    } else {
        std::printf("\n\n%s", "Jobname=");
        std::fflush(stdout);
        // One blank-delimited word, read byte by byte so that nothing after
        // it is taken from standard input.
        job_name.clear();
        int c;
        while ((c = std::getchar()) != EOF && std::isspace(c))
            ;
        while (c != EOF && !std::isspace(c)) {
            job_name += static_cast<char>(c);
            c = std::getchar();
        }
    }
    if (job_name.size() > kMaxJobName)
        job_name.resize(kMaxJobName);
}

void commit_nbuff_block()
{
    if (!solver_options.nbuff)
        return;
    // In 64 bits: nbuff_mb may be as large as the int range.
    const std::uint64_t bytes = static_cast<std::uint64_t>(solver_options.nbuff_mb) << 20;
    const std::uint64_t physical = platform_physical_memory_bytes();
    if (physical != 0 && bytes > physical)
        stop_with_error(format("Wrong nbuff option, %d MB exceed the physical memory of %llu MB",
                               static_cast<int>(solver_options.nbuff_mb),
                               static_cast<unsigned long long>(physical >> 20)));
    auto *block = static_cast<double *>(platform_commit_memory(bytes));
    if (!block)
        return;
    const std::uint64_t n = bytes / sizeof(double);
    for (std::uint64_t i = 0; i < n; ++i)
        block[i] = 1.0;
}

void start_job(std::int32_t argc, char **argv, const char *program, const char *revision,
               std::string &job_name)
{
    // -- 1: buffers and record --
    run_context.profile_buffer.assign(kProfileBufferSize, '\0');
    run_context.rewrite_buffer.assign(kProfileBufferSize, '\0');
    run_context.jobfile_state.job_name.clear();
    run_context.jobfile_state.lock_held = 0;
    run_context.eltype_count = 47;
    run_context.log_file = nullptr;
    run_context.data_version = 0;

    // -- 2, 3: options --
    std::string job_value;
    parse_options(argc, argv, job_value);
    if (run_context.inline_job == 1 && !run_context.memjob)
        stop_with_error("memjob not defined");

    // -- 4, 5: job name and greeting (console only) --
    ask_job_name(job_name, job_value);
    if (run_context.console_out) {
        std::string greeting = format("Job %s started\n\n", job_name.c_str());
        platform_ansi_to_oem(greeting.data());
        std::fputs(greeting.c_str(), run_context.console_out);
        std::fflush(run_context.console_out);
    }

    // -- 6: data version --
    if (run_context.inline_job == 1) {
        std::int64_t slot = run_context.memjob[0];
        // The slot is 8 bytes wide; a value that is no int32 is no version.
        if (slot < INT32_MIN || slot > INT32_MAX)
            stop_with_error("Wrong data version in memjob");
        run_context.data_version = static_cast<std::int32_t>(slot);
    } else {
        std::int32_t version = 0;
        get_data_version(job_name, version);
        run_context.data_version = version;
    }

    // -- 7, 8: job file record, lock, run start --
    init_jobfile_state(job_name, "", solver_options.lock ? 1 : 0);
    if (file_job()) {
        test_lock(job_name);
        set_lock(job_name, program, revision);
        stamp_run_start(job_name, program, revision, 1);
    }

    // -- 9: run log --
    if (!solver_options.log.empty()) {
        run_context.log_file = std::fopen(solver_options.log.c_str(), "a");
    } else if (run_context.inline_job == 1) {
        stop_with_error("cannot open logfile");
    } else {
        make_tmp_dir(job_name);
        std::string path;
        make_tmp_filename(path, job_name, "RUNLOG.TXT", run_context.data_version);
        run_context.log_file = std::fopen(path.c_str(), "w");
    }
    if (!run_context.log_file)
        stop_with_error("cannot open logfile");

    // -- 10, 11: global variables and unit table --
    read_global_variables(job_name, run_context.glv, run_context.data_version);
    init_unit_systems();
    select_unit_system();

    // -- 12: first log line --
    std::fprintf(run_context.log_file, "Job %s started\n", job_name.c_str());
    std::fflush(run_context.log_file);
}

void finish_job(const std::string &job_name)
{
    // -- 1: job file state --
    if (file_job()) {
        release_lock(job_name);
        set_profile_string("runcontrol", "state", "finished", jobfile_path(job_name).c_str());
        stamp_run_end(job_name, 1);
    }
    const std::string closing = format("\n\nBerechnung von FE-Job '%s' beendet\n\n", job_name.c_str());

    // -- 2, 3: closing line of an inline job, log closed --
    if (run_context.inline_job == 1)
        print_message(closing);
    if (run_context.log_file) {
        std::fclose(run_context.log_file);
        run_context.log_file = nullptr;
    }

    // -- 4: closing line on the console and check file (file jobs) --
    if (file_job()) {
        std::string converted = closing;
        platform_ansi_to_oem(converted.data());
        print_message(converted);
        // A completed run must never lack its check file: when it cannot be
        // written the run fails (and its state becomes "error").
        std::string path;
        int error = 0;
        if (!write_check_file(job_name, path, error))
            stop_with_error(format("cannot write checkfile '%s' (Error:%d)", path.c_str(), error));
    }

    // -- 5: unit table --
    free_unit_systems();

    // -- 6, 7: wait for Enter, console --
    if (solver_options.wait_for_enter && run_context.console_out && run_context.console_in) {
        std::fputs("\nEingabetaste druecken\n", run_context.console_out);
        std::fflush(run_context.console_out);
        platform_read_one_character(run_context.console_in);
    }
    if (run_context.console_created == 1)
        platform_release_console();
}

std::int32_t solvix_entry(std::int32_t argc, char **argv, void *memjob)
{
    // -- 1: fresh run state (a failed earlier call may have left its table) --
    free_unit_systems();
    if (run_context.log_file)
        std::fclose(run_context.log_file);
    run_context = RunContext{};
    solver_options = SolverOptions{};
    run_context.memjob = static_cast<std::int64_t *>(memjob);
    set_error_routine(solver_error_routine);
    install_job_file_marker();
    set_zero_block_trace(false);

    // -- 2: console decision: "-nocon" anywhere, argv[0] included --
    bool nocon = false;
    for (std::int32_t i = 0; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], "-nocon") == 0)
            nocon = true;
    if (!nocon) {
        run_context.console_created = platform_request_console() == 1 ? 1 : 0;
        run_context.console_out = platform_console_out();
        run_context.console_in = platform_console_in();
    }

    // -- 3: the error exit returns here --
    try {
        start_job(argc, argv, kProgramName, kRevision, solver_options.job_name);
        set_zero_block_trace(solver_options.debug != 0);   // "back6" while vector files are sized
        commit_nbuff_block();
        if (solver_options.debug)
            print_messagef("priority:%d\n", static_cast<int>(solver_options.priority));
        run_context.partition_count = 0;
        run_context.current_partition = 1;
        run_context.stiffness_kind = 0;
        run_context.suppression_mode = 0;
        dispatch_analysis(solver_options.job_name.c_str());
        finish_job(solver_options.job_name);
        return 0;
    } catch (const SolverStop &) {
        return failed_run();
    } catch (const std::exception &e) {
        // A failure of the standard library (an allocation refused inside a
        // container) takes the error exit too, so that the job file is marked
        // and the caller gets -1 rather than a terminated process.
        const char *what = dynamic_cast<const std::bad_alloc *>(&e) ? "Cannot allocate memory" : e.what();
        try {
            stop_with_error(format("unexpected error: %s", what));
        } catch (const SolverStop &) {
        }
        return failed_run();
    }
}

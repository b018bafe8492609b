// solver/analyses/external_programs.cpp — run_init_program,
// run_pre_post_program, run_end_program and run_process.
#include "solver/analyses/external_programs.h"

#include <cstring>

#include "common/file_names.h"
#include "common/strings.h"
#include "platform/message_sink.h"
#include "platform/process_start.h"
#include "solver/frame/messages.h"

namespace {

// The one pattern of the three phases.
int run_job_program(const char *job, std::int32_t data_version, const char *program, std::int32_t lc,
                    std::int32_t second, const char *phase)
{
    // The test comes before the path is built, so a phase without a configured program touches
    // neither the file system nor the message output.
    if (!program || program[0] == '\0')
        return kNoProgram;
    std::string path;
    make_jobprog_filename(path, job, program, 0, data_version);
    if (get_path_type(path) != 0)
        stop_with_error(format_text("Program file '%s' not found", path.c_str()));
    // For INIT of load case 3 the vector reads path, -j, job, -o1, 3, -o2, 0, -o3, INIT, -nw. The
    // path is also element 0, because run_process takes the file to start from there.
    const std::vector<std::string> argv = {
        path, "-j", job, "-o1", std::to_string(lc), "-o2", std::to_string(second), "-o3", phase, "-nw",
    };
    int code = run_process(argv);
    // A failed start, a signal and an unobserved end all arrive as this one code, so each stops
    // the run with the same text. The particular cause has already been reported by run_process.
    if (code == kProgramNotRun)
        stop_with_error(format_text("Program file '%s' could not be started", path.c_str()));
    return code;
}

}  // namespace

int run_init_program(const char *job, std::int32_t data_version, const char *program, std::int32_t lc)
{
    return run_job_program(job, data_version, program, lc, 0, "INIT");
}

int run_pre_post_program(const char *job, std::int32_t data_version, const char *program, std::int32_t lc,
                         std::int32_t step, const char *phase)
{
    return run_job_program(job, data_version, program, lc, step, phase);
}

int run_end_program(const char *job, std::int32_t data_version, const char *program, std::int32_t lc,
                    std::int32_t end_state)
{
    return run_job_program(job, data_version, program, lc, end_state, "END");
}

int run_process(const std::vector<std::string> &argv)
{
    // An empty vector gives an empty file name instead of an access to a missing argv[0].
    const std::string file = argv.empty() ? std::string() : argv[0];
    ProgramEnd end = platform_run_program(file, argv);
    switch (end.kind) {
    case ProgramEnd::exited:
        return end.status;
    case ProgramEnd::not_started:
        // The box is shown as "caption: text".
        platform_message_box(
            format_text("run_process: could not start process, error code %ld", static_cast<long>(end.error))
                .c_str());
        return kProgramNotRun;
    case ProgramEnd::signalled:
        print_messagef("Program file '%s' was ended by signal %d (%s)\n", file.c_str(), end.signal,
                       strsignal(end.signal));
        return kProgramNotRun;
    case ProgramEnd::end_not_observed:
        print_messagef("The end of program file '%s' could not be observed, error code %d\n", file.c_str(),
                       end.error);
        return kProgramNotRun;
    }
    // Reached only if kind holds none of the four listed values; the caller then treats the
    // program as not run.
    return kProgramNotRun;
}

// solver/frame/options.h — the solver's command-line options.
//
// parse_options fills SolverOptions (solver/frame/run_context.h) from the
// entry's argument vector: one pass over the arguments per option, in a
// fixed order of 56 passes, each pass emptying the arguments it consumes.
// Whatever is left at the end is reported as unknown; a malformed value
// stops the run through the error exit.  Numbers are read wide (64 bits)
// and range-checked before they are narrowed to their 32-bit fields.
#pragma once

#include <cstdint>
#include <string>

// Resets SolverOptions (and inline_job, progress_total of RunContext) to
// their defaults, applies the options of argv[1] to argv[argc-1] and writes
// the value of "-j" (or "") into job_value.  argv is not changed: the passes
// work on copies.  Reports left-over arguments with "Unknown option: %s\n"
// through print_message and writes "PhysicalMemoryInMB: %.1f\n\n" to
// standard output.  "-v" ends the process with exit status -1.
void parse_options(int argc, const char *const *argv, std::string &job_value);

// trunc(0.3 x physmb), 5 when that is 0, at most 100 (solver_options.physmb).
std::int32_t default_solver_memory();

// 0 when flag names an equation solver (0, 1, 2, 10, 100, 1000), else -1.
int check_solver_flag(std::int32_t flag);

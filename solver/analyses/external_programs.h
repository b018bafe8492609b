// solver/analyses/external_programs.h — the user's programs of the
// second-order control: INIT before a load case, PRE and POST around every
// iteration step, END at its end.
//
// A program is named by a plain file name of the job's "progs" folder
// (make_jobprog_filename refuses "/", "\" and ".." with "invalid program
// name: %s").  It is started as that file with the argument vector
//   path -j job -o1 lc -o2 n -o3 PHASE -nw
// (n: 0 for INIT, the step for PRE and POST, the end state for END; job as
// the run received it), so every name and the job text reach it as single
// arguments.  The solver waits for its end and returns its exit status, by
// which the program steers the iteration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Returned when no program is configured (empty name; nothing is started).
inline constexpr int kNoProgram = -100;
// run_process: the program could not be started, a signal ended it, or its
// end could not be observed.  No exit status can be 1000 (they are 0 to 255).
inline constexpr int kProgramNotRun = 1000;

// The exit status of the program (0 to 255), or kNoProgram for an empty
// name.  A name that does not name a plain file of "progs" (missing, or a
// folder) stops the run with "Program file '%s' not found" (the path); a
// program that could not be run to its observed end stops it with
// "Program file '%s' could not be started".
int run_init_program(const char *job, std::int32_t data_version, const char *program, std::int32_t lc);
// phase: "PRE" or "POST"; step 1, 2, ...
int run_pre_post_program(const char *job, std::int32_t data_version, const char *program, std::int32_t lc,
                         std::int32_t step, const char *phase);
// end_state: the load case's end state, 0 to 7.
int run_end_program(const char *job, std::int32_t data_version, const char *program, std::int32_t lc,
                    std::int32_t end_state);

// Starts the program file argv[0] with the argument vector argv and waits
// for its end.  Returns its exit status, or kProgramNotRun:
// - the start failed: the message box "could not start process, error code
//   %ld" (the errno) captioned "run_process";
// - a signal ended it: the run log names the signal;
// - its end could not be observed: the run log says so with the errno.
int run_process(const std::vector<std::string> &argv);

// solver/frame/entry.h — one solver call: entry, job start, job finish.
//
// solvix_entry is the body of the exported solvix: it resets the run state,
// decides about the console, starts the job, commits the "-nbuff" block,
// dispatches to the analysis driver and finishes the job, returning 0; any
// failure on the way passes once through the error exit (stop_with_error,
// which throws SolverStop) and is caught only here, which reports it through
// the message sink (unless "-silentex") and returns -1.
#pragma once

#include <cstdint>
#include <string>

// The run of one analysis of one job; see above.  argv is not changed;
// memjob (219 8-byte slots, not owned) is read only with "-ji".
std::int32_t solvix_entry(std::int32_t argc, char **argv, void *memjob);

// First half of a run: buffers and job file record cleared, options parsed,
// job name (from "-j" or asked for), greeting, data version, lock and run
// start stamp (file jobs), run log, global variables, unit table.
void start_job(std::int32_t argc, char **argv, const char *program, const char *revision,
               std::string &job_name);

// Second half of a completed run: lock release, state "finished" and end
// time (file jobs), closing line, log closed, check file "ok\n" (file jobs;
// a check file that cannot be written stops the run through the error
// exit), unit table freed, wait for Enter unless "-nw".
void finish_job(const std::string &job_name);

// Copies a non-empty option value into job_name; otherwise writes
// "\n\nJobname=" to standard output and reads one blank-delimited word from
// standard input ("" at the end of the input).  The name is cut to 512
// characters.
void ask_job_name(std::string &job_name, const std::string &option_value);

// Commits the "-nbuff" block of nbuff_mb MB and stores 1.0 into each of its
// doubles; the block stays until the process ends.  A block larger than the
// machine's physical memory stops the run; one that cannot be committed is
// skipped.
void commit_nbuff_block();

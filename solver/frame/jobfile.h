// solver/frame/jobfile.h — the job file <job>.trv: data version, the run
// lock of option "-lock", and the run stamps.
//
// The job file is a profile text file (common/profile.h) beside the job
// folder.  Sections and keys, in the order they are written:
//   [version]            dataversion (written outside the solver)
//   [locking]            lock ("on"/"off"), lastlock_user, lastlock_prog,
//                        lastlock_node, lastlock_time
//   [runcontrol]         program, starttime, endtime, state, error
//   [extensioncontrol]   program, starttime, endtime
//   [last_modification]  stiffmodify_user/_prog/_node/_time,
//                        resultmodify_user/_prog/_node/_time
// Program texts are "%s (Rev.%s)"; time stamps "%d:%m:%Y::%H:%M:%S" in local
// time.  Every change is one whole rewrite per key.
//
// Concurrency: every read-modify-write of the job file is serialised by an
// exclusive lock on the companion file <job>.trv.lock (ProfileFileLock), an
// object that the atomic rename of the job file does not replace.  set_lock
// tests the lock key again and sets it inside one hold of that lock, so two
// runs with "-lock" can never both pass.  See docs/job-file.md.
//
// These routines run only for file jobs (data version above 1, no "-ji").
// The job name is kept whole (no length limit) in run_context.jobfile_state.
#pragma once

#include <cstdint>
#include <string>

// <job>.trv
std::string jobfile_path(const std::string &job);

// Fills run_context.jobfile_state: lock_mode, lock_held 0, user and job
// name, node name empty.
void init_jobfile_state(const std::string &job, const std::string &user_name, std::int32_t lock_mode);

// The data version of the job file.  Stops (named get_data_version) with
// "Job not found (no '.trv-file')", "Invalid data version" (empty or not an
// integer) or "Wrong data version" (below 2).
void get_data_version(const std::string &job, std::int32_t &version);

// 0 free, 1 locked, 2 no job file, 3 not a readable and writable regular
// file or no valid data version.  version is -1, then the version read.
// Without lock mode the lock key is not looked at (0).
std::int32_t read_lock_state(const std::string &job, std::int32_t &version);

// "is locked by user:%s, node:%s, program:%s" from the lastlock keys (at
// most 99 characters each, "unknown" when empty).
void lock_message(const std::string &job, std::string &text);

// Stops with the lock message named test_lock when another run holds the
// lock; else returns the state of read_lock_state.
std::int32_t test_lock(const std::string &job);

// Without lock mode: clears lock_held, returns 0.  Otherwise, in one hold of
// the job file lock: tests the lock again (held by another run: the lock
// message named test_lock), writes lock "on" and the lastlock keys, sets
// lock_held and returns 0.  When the lock cannot be written the run stops
// with "Cannot set lock in job file '%s'" named set_lock: it never goes on
// unlocked.
std::int32_t set_lock(const std::string &job, const std::string &program, const std::string &revision);

// 0 when nothing was held or the lock was released ("off"); 1 when the lock
// mode is not 1 or the write failed.
std::int32_t release_lock(const std::string &job);

// Kind 1 writes into "runcontrol", kind 2 into "extensioncontrol", other
// kinds write nothing (0).  Start: program, starttime; end: endtime.  Return
// the result of the last profile write (1 written, 0 not).
std::int32_t stamp_run_start(const std::string &job, const std::string &program, const std::string &revision,
                             std::int32_t kind);
std::int32_t stamp_run_end(const std::string &job, std::int32_t kind);

// The four keys user, program, node, time of "last_modification"; return 0.
std::int32_t stamp_stiffness_modification(const std::string &job, const std::string &program,
                                          const std::string &revision);
std::int32_t stamp_result_modification(const std::string &job, const std::string &program,
                                       const std::string &revision);

// Local time by "%d:%m:%Y::%H:%M:%S"; empty when formatting fails.
void make_time_stamp(std::string &out);

// The job file step of the error exit: "state" "error", "error" the message
// (CR and LF as blanks, cut to the line limit), "endtime", then the release
// of this run's lock.  Uses the job name of run_context.jobfile_state; does
// nothing when that job file does not exist.
void mark_job_file_error(const char *message);

// Installs mark_job_file_error as the error exit's job file marker.
void install_job_file_marker();

// solver/analyses/thermal_drivers.h — the drivers of the heat conduction
// analysis types:
//
//   101  run_thermal_steady(job, 1)            renumbering, steady field
//   102  run_thermal_steady(job, 0)            steady field, stored numbering
//   201  run_thermal_transient(job, 1, 1)      new matrix every time step
//   202  run_thermal_transient(job, 1, 2)      one factor for the whole run
//   203  run_thermal_transient_step(job)       one more step on the last factor
//
// Steady runs solve every thermal load case and write TPLOT, QCONV,
// PRD_REAC and the element heat flows (EFLX).  Transient runs step by
// backward Euler with lumped capacity, (K + C/dt) T(n+1) = (C/dt) T(n) + F,
// F the loads of load case 1: the time lives in CTIME of "thincr" ("%.10f"
// text), read back, advanced by dt and written again at every step; TEMPST
// carries the temperatures from step to step (from TEMPS0 of the input
// folder at the start).  Steps run while t < output interval + duration;
// at a step within 0.2 dt of a multiple of the output interval TPLOT is
// copied to TPLOT<n>, n the time truncated after adding 0.00001.  The
// programs of TT_TIMES run before and after every step.  The set-up,
// solution and result routines of the steps print nothing: the message
// output is off during the loop but for "time=%f" and the copy lines.
#pragma once

#include <cstdint>
#include <string>

#include "solver/frame/tt_times.h"

void run_thermal_steady(const char *job, std::int32_t renumber);

// Before anything is written the run stops when a program name is not a
// plain file name of "progs" ("invalid program name: %s"), when a step
// would not advance the time as CTIME stores it, when two output steps
// would give one copy name, or when an output time has no copy number.  A
// missing TEMPS0 is noted in the run log and the run goes on from the
// TEMPST it finds; a TEMPS0 or TPLOT that cannot be copied stops the run.
void run_thermal_transient(const char *job, std::int32_t renumber, std::int32_t mode);

// Stops with "no current factor of a transient heat run: run analysis type
// 201 or 202 first" unless the thermal factor record is of a transient run
// and the thermal files are still those it was made with.
void run_thermal_transient_step(const char *job);

// Starts the program file of the job's "progs" folder with the argument
// vector {"abc", "-j", job} and waits for its end; an empty name does
// nothing.  A missing program, one that cannot be started, one that ends
// with a code other than 0 and one ended by a signal are ignored with a
// line in the run log (also while the message output is off).
void spawn_job_program(const char *job, const std::string &program);

// The steps and output copies a transient run of times makes, stepped as
// the run steps (through the CTIME text); stops as run_thermal_transient
// does for a step that does not advance the time, two output steps of one
// copy name and an output time without a copy number.
struct TransientStepPlan {
    std::int64_t steps = 0;
    std::int64_t copies = 0;
};
TransientStepPlan plan_transient_steps(const TimeTableRecord &times);

// solver/frame/input_check.h — the check of a job's model before an
// analysis builds any matrix.
//
// Every finding is one "ERROR: ..." line through print_message and marks the
// model faulty; warnings are written the same way and mark nothing.  After
// all checks a faulty model stops the run once with
// "Die Eingabedaten sind fehlerhaft !", so one run reports every finding.
// Option "-nc" (solver_options.check_input 0) skips the whole check.
#pragma once

#include <cstdint>

// Runs the checks below in order on the job folder; returns 0 for a model
// without findings and stops the run otherwise.  Rewrites the global
// variables (GLV[28] is recomputed).
int check_input_data(const char *job);

// Each check works on the check's own copy of the global variables, read by
// check_input_data; they write findings and set the fault flag only.
void check_prescribed_displacements(const char *job);
void check_global_counts();
void check_groups(const char *job);
// kind 1: material keywords IDX1 against MP; kind 2: geometric IDX2 / GP.
void check_property_indices(const char *job, std::int32_t kind);

// Number of property values of one keyword entry of the element type: 6 for
// every material (kind 1); by type for geometric values (kind 2).  A type
// without geometric values, or another kind, stops the run with
// "unexpected error" named "GetNumPropsFromEltype".
std::int32_t GetNumPropsFromEltype(const char *eltype, std::int32_t kind);


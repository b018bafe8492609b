// solver/frame/analysis_types.h — the analysis types of option "-a" and
// their drivers.
//
// Thirty analysis types are accepted.  Each row of the AnalysisType table
// names the driver and binds its fixed arguments; the types marked per load
// case run their driver once per load case (the one of "-lc", or 1 to
// GLV[7]).  A row whose driver is not part of this build has no call: a run
// of that type stops through the error exit with a message that names the
// analysis type.
#pragma once

#include <cstdint>

// Calls the row's driver with the job name and, for per-load-case rows, the
// load case (0 otherwise); the row's further arguments are bound inside.
using AnalysisDriverCall = void (*)(const char *job_name, std::int32_t load_case);

struct AnalysisType {
    std::int32_t type;            // the number of "-a"
    const char *driver;           // name of the driver routine
    bool per_load_case;           // true: called per load case
    AnalysisDriverCall call;      // nullptr: the driver is not part of this build
};

// The table row of type, or nullptr when type is not an analysis type.
const AnalysisType *find_analysis_type(std::int32_t type);

// 0 when type is one of the 30 accepted analysis types, else -1.
int check_analysis_type(std::int32_t type);

// Runs the driver of solver_options.analysis_type for job_name.  For the
// per-load-case types it reads the job's global variables into a local copy
// first; with "-lc" n > 0 it calls the driver once with n (not compared
// with GLV[7]), otherwise for load cases 1 to GLV[7] (not at all when
// GLV[7] < 1).  A driver that is not built stops the run with
// "analysis type %d is not implemented yet" when it would be called.
void dispatch_analysis(const char *job_name);

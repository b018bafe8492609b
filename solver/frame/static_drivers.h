// solver/frame/static_drivers.h — the drivers of the linear static analysis
// (types 1 and 3) and of its re-runs (types 2, 51, 52, 53), the report of
// the iterative solver (CG_ITER.TXT) and remove_renumbering.
//
// The drivers do no numerical work: they order the phases (input check,
// set-up, loads, solution, deflections and reactions, stresses, clean-up,
// job file stamps) and pick the set-up and solution of the solver flag.
#pragma once

#include <cstdint>
#include <string>

// renumber 1 for type 1, 0 for type 3.
void run_linear_static(const char *job, std::int32_t renumber);

// mode 1 type 2 (loads, solution with the existing factor, results), 2
// type 51 (loads only), 3 type 52 (solution and results), 4 type 53
// (stresses only); other modes do nothing.  Modes 1 and 3 stop with the
// stale-factor message unless the factor of the solver flag belongs to the
// current set-up.
void run_static_partial(const char *job, std::int32_t mode);

// Deletes the renumbering file REM of the input folder (missing: no error).
void remove_renumbering(const char *job);

// The iterative solver's report in tmp\CG_ITER.TXT, appended.
void write_cg_report_header(const char *job);
void write_cg_report(const char *job, std::int32_t kind, std::int32_t load_case);
void get_processor_info(std::string &clock, double &memory, std::string &name);

// Figures of the iterative solver for write_cg_report, kept by that solver.
struct CgReportFigures {
    std::int32_t dofs = 0;
    std::int64_t nnz_matrix = 0;
    std::int64_t nnz_preconditioner = 0;
    double preconditioner_time = 0.0;
    double factor_s = 0.0;
    std::int32_t shift_attempts = 0;   // incomplete Cholesky attempts (not in the report)
    std::int32_t iterations = 0;
    double solution_time = 0.0;
};
extern CgReportFigures cg_report_figures;

// The progress shares of a linear static run with load_cases load cases
// (run_context.share_factor, share_solve, share_stress; share_loads 5).
void set_static_progress_shares(std::int32_t load_cases);

// solver/frame/analysis_types.cpp — the AnalysisType table and the dispatch
// of a run to its driver.
//
// The table lists the 30 accepted types in the order of their numbers'
// families (static, thermal, eigenvalue, nonlinear, buckling and second
// order, base structure, rotor, response spectrum).  A driver joins the
// build by giving its row a call that binds the row's further arguments,
// for example for type 1002:
//   [](const char *job, std::int32_t lc) { run_nonlinear_loadcase(job, lc, 1, 1, 3); }
#include "solver/frame/analysis_types.h"

#include "solver/analyses/buckling_modes.h"
#include "solver/analyses/eigen_drivers.h"
#include "solver/analyses/thermal_drivers.h"
#include "solver/analyses/response_spectrum.h"
#include "solver/analyses/nonlinear_driver.h"
#include "solver/analyses/rotor_integration.h"
#include "solver/analyses/second_order.h"
#include "solver/analyses/second_order_cooradd.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/static_drivers.h"

#include <cstdio>

namespace {

// Further arguments of each driver, as each row's call must bind them:
//   run_linear_static(job, renumber)            1: 1   3: 0
//   run_static_partial(job, mode)               2: 1   51: 2   52: 3   53: 4
//   run_thermal_steady(job, renumber)           101: 1   102: 0
//   run_thermal_transient(job, 1, reform)       201: 1   202: 2
//   run_thermal_transient_step(job)             203
//   dynamic_newrun(job, sturm, shift, 1)        301: 0,0  302: 0,1  303: 1,0  304: 1,1
//   run_subspace_only(job, 0, 0)                305
//   run_nonlinear_loadcase(job, lc, stab, it, 3) 1001: 0,1  1002: 1,1  1003: 0,2  1004: 1,2
//   run_buckling_modes(job, lc)                 2001
//   run_second_order(job, lc)                   2101
//   LinearStatic2ndOrderCooradd(job, lc, kind)  2102: 1   2103: 2
//   run_eigen_base_structure(job, 0, 0, 1)      2301
//   run_rotor_dynamics(job, 1)                  5001
//   ResponseSpectrum(job, a, b)                 6001: 1,1  6002: 1,2  6011: 2,1  6012: 2,2
const AnalysisType kAnalysisTypes[] = {
    {1, "run_linear_static", false, [](const char *job, std::int32_t) { run_linear_static(job, 1); }},
    {3, "run_linear_static", false, [](const char *job, std::int32_t) { run_linear_static(job, 0); }},
    {2, "run_static_partial", false, [](const char *job, std::int32_t) { run_static_partial(job, 1); }},
    {51, "run_static_partial", false, [](const char *job, std::int32_t) { run_static_partial(job, 2); }},
    {52, "run_static_partial", false, [](const char *job, std::int32_t) { run_static_partial(job, 3); }},
    {53, "run_static_partial", false, [](const char *job, std::int32_t) { run_static_partial(job, 4); }},
    {101, "run_thermal_steady", false, [](const char *job, std::int32_t) { run_thermal_steady(job, 1); }},
    {102, "run_thermal_steady", false, [](const char *job, std::int32_t) { run_thermal_steady(job, 0); }},
    {201, "run_thermal_transient", false, [](const char *job, std::int32_t) { run_thermal_transient(job, 1, 1); }},
    {202, "run_thermal_transient", false, [](const char *job, std::int32_t) { run_thermal_transient(job, 1, 2); }},
    {203, "run_thermal_transient_step", false, [](const char *job, std::int32_t) { run_thermal_transient_step(job); }},
    {301, "dynamic_newrun", false, [](const char *job, std::int32_t) { dynamic_newrun(job, 0, 0, 1); }},
    {302, "dynamic_newrun", false, [](const char *job, std::int32_t) { dynamic_newrun(job, 0, 1, 1); }},
    {303, "dynamic_newrun", false, [](const char *job, std::int32_t) { dynamic_newrun(job, 1, 0, 1); }},
    {304, "dynamic_newrun", false, [](const char *job, std::int32_t) { dynamic_newrun(job, 1, 1, 1); }},
    {305, "run_subspace_only", false, [](const char *job, std::int32_t) { run_subspace_only(job, 0, 0); }},
    {1001, "run_nonlinear_loadcase", true,
     [](const char *job, std::int32_t lc) { run_nonlinear_loadcase(job, lc, 0, 1, 3); }},
    {1002, "run_nonlinear_loadcase", true,
     [](const char *job, std::int32_t lc) { run_nonlinear_loadcase(job, lc, 1, 1, 3); }},
    {1003, "run_nonlinear_loadcase", true,
     [](const char *job, std::int32_t lc) { run_nonlinear_loadcase(job, lc, 0, 2, 3); }},
    {1004, "run_nonlinear_loadcase", true,
     [](const char *job, std::int32_t lc) { run_nonlinear_loadcase(job, lc, 1, 2, 3); }},
    {2001, "run_buckling_modes", true, [](const char *job, std::int32_t lc) { run_buckling_modes(job, lc); }},
    {2101, "run_second_order", true, [](const char *job, std::int32_t lc) { run_second_order(job, lc); }},
    {2102, "LinearStatic2ndOrderCooradd", true,
     [](const char *job, std::int32_t lc) { LinearStatic2ndOrderCooradd(job, lc, 1); }},
    {2103, "LinearStatic2ndOrderCooradd", true,
     [](const char *job, std::int32_t lc) { LinearStatic2ndOrderCooradd(job, lc, 2); }},
    {2301, "run_eigen_base_structure", false,
     [](const char *job, std::int32_t) { run_eigen_base_structure(job, 0, 0, 1); }},
    {5001, "run_rotor_dynamics", false, [](const char *job, std::int32_t) { run_rotor_dynamics(job, 1); }},
    {6001, "ResponseSpectrum", false, [](const char *job, std::int32_t) { ResponseSpectrum(job, 1, 1); }},
    {6002, "ResponseSpectrum", false, [](const char *job, std::int32_t) { ResponseSpectrum(job, 1, 2); }},
    {6011, "ResponseSpectrum", false, [](const char *job, std::int32_t) { ResponseSpectrum(job, 2, 1); }},
    {6012, "ResponseSpectrum", false, [](const char *job, std::int32_t) { ResponseSpectrum(job, 2, 2); }},
};

static_assert(sizeof kAnalysisTypes / sizeof kAnalysisTypes[0] == 30, "30 analysis types");

// Calls the row's driver, or stops when it is not part of this build.
void call_driver(const AnalysisType &row, const char *job_name, std::int32_t load_case)
{
    if (!row.call) {
        char text[100];
        std::snprintf(text, sizeof text, "analysis type %d is not implemented yet",
                      static_cast<int>(row.type));
        stop_with_error(text);
    }
    row.call(job_name, load_case);
}

}  // namespace

const AnalysisType *find_analysis_type(std::int32_t type)
{
    for (const AnalysisType &row : kAnalysisTypes)
        if (row.type == type)
            return &row;
    return nullptr;
}

int check_analysis_type(std::int32_t type)
{
    return find_analysis_type(type) ? 0 : -1;
}

void dispatch_analysis(const char *job_name)
{
    const AnalysisType *row = find_analysis_type(solver_options.analysis_type);
    // The option parser accepts only the table's types.
    if (!row)
        stop_with_error("Wrong analysis type");
    if (!row->per_load_case) {
        call_driver(*row, job_name, 0);
        return;
    }
    // -- per load case: the one of "-lc", or all of the job --
    if (solver_options.lc > 0) {
        call_driver(*row, job_name, solver_options.lc);
        return;
    }
    GLV glv;
    read_global_variables(job_name, glv, run_context.data_version);
    for (std::int32_t lc = 1; lc <= glv[7]; ++lc)
        call_driver(*row, job_name, lc);
}

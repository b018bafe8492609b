// solver/frame/static_drivers.cpp — run_linear_static, run_static_partial
// and the iterative solver's report.
//
// The re-run types solve with the factor an earlier run left in the stiff
// folder (the skyline factor, or with "-s100" the sparse Cholesky factor).
// That factor is trusted only when its record (skyline_solution.h) shows it
// belongs to the current set-up and to the solver the flag names;
// a new linear static run drops the record before its set-up, so that a
// run with another solver cannot leave a stale factor that looks current.
// Every re-run type first checks the set-up record (setup_record.h)
// against the model as it stands, and type 52 solves only a load file that
// type 51 wrote for that set-up.
#include "solver/frame/static_drivers.h"

#include <cstdio>

#include "common/file_names.h"
#include "platform/process_command_line.h"
#include "platform/system_info.h"
#include "solver/equations/bandwidth_optimisation.h"
#include "solver/equations/dense_solvers.h"
#include "solver/equations/iterative_setup.h"
#include "solver/equations/pcg_solution.h"
#include "solver/equations/setup_record.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/sparse_cholesky_factor.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/equations/sparse_cholesky_solve.h"
#include "solver/equations/stiffness_partitions.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/input_check.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/jobfile.h"
#include "solver/frame/messages.h"
#include "solver/frame/progress.h"
#include "solver/frame/run_context.h"
#include "solver/loads/load_assembly.h"
#include "solver/results/deflections.h"
#include "solver/results/stress_recovery.h"

CgReportFigures cg_report_figures;

namespace {

bool file_job()
{
    return run_context.data_version > 1 && !run_context.inline_job;
}

// The substitution of the re-runs with the factor of the solver flag: the
// sparse factor, the iterative solver's matrix and preconditioner, or the
// skyline factor.
void solve_static_loads(const char *job, std::int32_t flag)
{
    if (flag == 100) {
        solve_SparseCholesky(job, 1, 1, 0, 0);
        if (solver_options.cocoeff)
            solve_SparseCholesky(job, 1, 2, 0, 0);
    } else if (flag == 10) {
        solve_iter(job, 1);
    } else {
        solution2(job, solver_options.memory_mb, 1, 0);
    }
}

void results_tail(const char *job)
{
    // nothing is written from a solution that is not finite
    check_displacements(job);
    if (solver_options.displacements)
        disprot(job, 0, 1);
    if (solver_options.stresses)
        make_stresses(job, 0, 0, 0, 1, 0);
    CleanupResults(job, 0, 1);
    if (file_job())
        stamp_result_modification(job, kProgramName, kRevision);
}

} // namespace

void set_static_progress_shares(std::int32_t load_cases)
{
    run_context.share_loads = 5.0;
    double factor = 90.0 - 0.10625 * load_cases;
    if (factor < 5.0)
        factor = 5.0;
    run_context.share_factor = factor;
    const double rest = 100.0 - run_context.share_loads - factor;
    run_context.share_solve = 0.55 * rest;
    run_context.share_stress = 0.45 * rest;
}

void run_linear_static(const char *job, std::int32_t renumber)
{
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    set_static_progress_shares(glv[7]);
    if (solver_options.check_input)
        check_input_data(job);

    const std::int32_t flag = solver_options.solver_flag;
    if (flag == 10) {
        // the iterative set-up renumbers for type 1 and drops the renumbering
        // of an earlier run for type 3; its matrix, scale vector and
        // preconditioner serve the re-run types as the factor of solver 10
        write_cg_report_header(job);
        if (renumber == 1)
            optimize_bandwidth(job);
        else
            remove_renumbering(job);
        setup_iter(job);
        if (file_job())
            write_factor_record(job, 10);
    } else if (flag == 100) {
        // the sparse path renumbers with type 1 and drops REM with type 3
        if (renumber == 1)
            optimize_bandwidth(job);
        else
            remove_renumbering(job);
        setup_SparseCholesky(job, 0, 1, 1, 11);
    } else {
        // type 1 renumbers the nodes by "-optbw" (the set-up then reads the
        // new REM and records it); type 3 keeps a renumbering file of an
        // earlier run
        if (renumber == 1)
            optimize_bandwidth(job);
        if (file_job())
            remove_factor_record(job);
        setup(job, 0, 2 * solver_options.memory_mb, 0, 1);
    }

    make_loads(job, 0, 1, 1, 0);
    start_progress_phase(run_context.share_loads, 1);
    run_context.progress_steps = 1;
    report_progress();

    switch (flag) {
    case 100:
        factorize_SparseCholesky(job, "COMP_K", 1);
        if (file_job())
            write_factor_record(job, 100);
        solve_SparseCholesky(job, 1, 1, 0, 0);
        if (solver_options.cocoeff)
            solve_SparseCholesky(job, 1, 2, 0, 0);
        break;
    case 10: solve_iter(job, 1); break;
    case 1000: test_solution(job, solver_options.memory_mb);
    case 0:
        solution1(job, solver_options.memory_mb, 1, 0);
        // the factor of this set-up serves the re-run types; factors made by
        // other drivers (shifted, tangent) leave no record
        write_factor_record(job, 0);
        solution2(job, solver_options.memory_mb, 1, 0);
        break;
    default: solve_dense(job, solver_options.memory_mb, flag, 14, 15, 0); break;
    }
    if (file_job())
        stamp_stiffness_modification(job, kProgramName, kRevision);
    results_tail(job);
}

void run_static_partial(const char *job, std::int32_t mode)
{
    const std::int32_t flag = solver_options.solver_flag;
    // a job without a factor of this solver stops before anything is read
    if (mode == 1 || mode == 3)
        require_current_factor(job, flag, true);
    // the free list, the penalties and the factor serve only the model they
    // were made from: a changed model stops before any of them is read
    if (mode >= 1 && mode <= 4)
        require_current_setup(job);
    // the iterative solver has no stiffness partitions
    if (flag != 100 && flag != 10)
        read_partition_info(job, 1);
    if (solver_options.check_input)
        check_input_data(job);
    switch (mode) {
    case 1:
        require_current_factor(job, flag);
        remove_loads_record(job);
        make_loads(job, 0, 1, 1, 0);
        solve_static_loads(job, flag);
        results_tail(job);
        break;
    case 2:
        remove_loads_record(job);
        make_loads(job, 0, 1, 1, 0);
        write_loads_record(job);
        break;
    case 3:
        require_current_factor(job, flag);
        require_loads_of_current_setup(job);
        solve_static_loads(job, flag);
        // the load file is solved (and renamed): its record goes with it
        remove_loads_record(job);
        results_tail(job);
        break;
    case 4:
        if (solver_options.stresses)
            make_stresses(job, 0, 0, 0, 1, 0);
        if (file_job())
            stamp_result_modification(job, kProgramName, kRevision);
        break;
    default: break;
    }
}

void remove_renumbering(const char *job)
{
    std::string path;
    make_input_filename(path, job, "REM", run_context.data_version);
    std::remove(path.c_str());
}

void get_processor_info(std::string &clock, double &memory, std::string &name)
{
    clock = platform_processor_mhz();
    name = platform_processor_name();
    // trim surrounding blanks
    const auto first = name.find_first_not_of(" \t");
    const auto last = name.find_last_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    memory = solver_options.physmb;
}

namespace {

std::FILE *open_report(const char *job)
{
    make_tmp_dir(job);
    std::string path;
    make_tmp_filename(path, job, "CG_ITER.TXT", run_context.data_version);
    return std::fopen(path.c_str(), "a");
}

} // namespace

void write_cg_report_header(const char *job)
{
    std::string clock, name;
    double memory = 0.0;
    get_processor_info(clock, memory, name);
    std::FILE *f = open_report(job);
    if (f == nullptr)
        return;
    std::fprintf(f, "\n\n%s\n\n", std::string(77, '-').c_str());
    std::fprintf(f, "Job: %s\n\n", job);
    std::fprintf(f, "Processor: %s (%s MHz)\n", name.c_str(), clock.c_str());
    std::fprintf(f, "RAM: %.1f Mb\n\n", memory);
    std::fprintf(f, "ProgramVersion: solvix.dll %s\n", kRevision);
    std::fprintf(f, "CommandLine: %s\n", platform_process_command_line().c_str());
    std::fprintf(f, "Relevant Parameters:\n");
    std::fprintf(f, "Startpoints (REM): %d\n", solver_options.starting_points);
    std::fprintf(f, "PrecondType:       %d\n", solver_options.PrecondType);
    std::fprintf(f, "MemFactorPrecond:  %e\n", solver_options.MemFactorPrecond);
    std::fprintf(f, "PrecondDistribType:%d\n", solver_options.PrecondDistribType);
    std::fprintf(f, "MatrixScaleType:   %d\n", solver_options.MatrixScaleType);
    std::fprintf(f, "CGtol:             %e\n", solver_options.CGtol);
    std::fprintf(f, "PrecondInitS:      %e\n", solver_options.PrecondInitS);
    std::fprintf(f, "PrecondDroptol:    %e\n", solver_options.PrecondDroptol);
    std::fprintf(f, "PostcondType:      %d\n", solver_options.PostcondType);
    std::fprintf(f, "MemFactorPostcond: %e\n", solver_options.MemFactorPostcond);
    std::fclose(f);
}

void write_cg_report(const char *job, std::int32_t kind, std::int32_t load_case)
{
    std::FILE *f = open_report(job);
    if (f == nullptr)
        return;
    const CgReportFigures &c = cg_report_figures;
    if (kind == 1) {
        std::fprintf(f, "\nNumber of DOFs: %d\n", c.dofs);
        std::fprintf(f, "NNZ System compact Matrix: %lld\n\n", static_cast<long long>(c.nnz_matrix));
        std::fprintf(f, "NNZ Preconditioner compact Matrix: %lld\n", static_cast<long long>(c.nnz_preconditioner));
        std::fprintf(f, "Time for Preconditioner: %e\n", c.preconditioner_time);
        std::fprintf(f, "Selected Factor S: %e\n\n", c.factor_s);
    } else if (kind == 2) {
        std::fprintf(f, "Loadcase: %d\n", load_case);
        std::fprintf(f, "Iterations: %d\n", c.iterations);
        std::fprintf(f, "Time:       %e\n\n", c.solution_time);
    }
    std::fclose(f);
}

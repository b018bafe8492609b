// solver/analyses/nonlinear_driver.cpp — run_nonlinear_loadcase: the start
// of a load case, its increments with their equilibrium iterations, and
// its end.
#include "solver/analyses/nonlinear_driver.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/analyses/deflection_logs.h"
#include "solver/analyses/full_buckling.h"
#include "solver/analyses/increment_files.h"
#include "solver/analyses/load_step_control.h"
#include "solver/analyses/stability_check.h"
#include "solver/equations/bandwidth_optimisation.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/input_check.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"
#include "solver/loads/load_assembly.h"
#include "common/file_names.h"
#include "solver/equations/penalties.h"
#include "solver/results/deflections.h"
#include "solver/results/stress_recovery.h"

NonlinearTimes nonlinear_times;

namespace {

using Clock = std::chrono::steady_clock;

// Adds the seconds since t to sum and restarts t.
void lap(double &sum, Clock::time_point &t)
{
    const Clock::time_point now = Clock::now();
    sum += std::chrono::duration<double>(now - t).count();
    t = now;
}

std::int32_t bound_in_force(std::int32_t value, std::int32_t constant)
{
    return value >= 1 && value < constant ? value : constant;
}

// The line of a bound that ended the load case, on the run log and the
// console.
void report_bound(const char *what, std::int32_t bound, std::int32_t lc, std::int32_t e, double lambda)
{
    print_messagef("\n%s bound of %d reached in loadcase %d, increment %d (load factor=%f): end of the loadcase\n",
                   what, static_cast<int>(bound), static_cast<int>(lc), static_cast<int>(e), lambda);
}

// The tangent of the current state set up and factorised; false at a
// non-positive pivot (the factorisation has reported it).
bool factorise_tangent(const char *job, std::int32_t lc, std::int32_t setup_kind)
{
    Clock::time_point t = Clock::now();
    run_context.setup_part = 3;
    setup(job, lc, 2 * solver_options.memory_mb, 0, setup_kind);
    lap(nonlinear_times.setups, t);
    const bool positive = solution1(job, solver_options.memory_mb, 1, 1) == 0;
    lap(nonlinear_times.factorisations, t);
    return positive;
}

// The residual LOADS of the stiff folder without the reactions at the
// supported equations.  The tangent holds a support by its penalty, while
// the internal forces carry the reaction there: left in, the reaction would
// push every iteration's correction through the penalty by the same amount,
// so the corrections could never shrink below reaction / penalty and the
// state of the supports would drift with the iterations.
void hold_supported_equations(const char *job, const PenaltyList &supports)
{
    const std::int32_t count = penalty_count(supports);
    if (count == 0)
        return;
    const std::int32_t n = equation_count(job);
    std::string path;
    make_stiff_filename(path, job, "LOADS", run_context.data_version);
    std::vector<double> loads = read_vector_file(path, n, "run_nonlinear_loadcase");
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::int32_t eq = supports[static_cast<std::size_t>(i)].equation;
        if (eq >= 1 && eq <= n)
            loads[static_cast<std::size_t>(eq - 1)] = 0.0;
    }
    write_vector_file(path, loads.data(), n, "run_nonlinear_loadcase");
}

} // namespace

int run_nonlinear_loadcase(const char *job, std::int32_t lc, std::int32_t stability, std::int32_t iteration_kind,
                           std::int32_t setup_kind)
{
    // -- refusals before anything of the load case is written --
    if (run_context.inline_job)
        stop_with_error("inline option not yet supported");
    if ((stability != 0 && stability != 1) || (iteration_kind != 1 && iteration_kind != 2))
        stop_with_error_named("unexpected error,", "run_nonlinear_loadcase");
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    if (lc < 1 || lc > glv[7]) {
        char text[120];
        std::snprintf(text, sizeof text, "loadcase %d is not defined (max number possible=%d)", static_cast<int>(lc),
                      static_cast<int>(glv[7]));
        stop_with_error(text);
    }
    // a record holds 1000 eigenvalue slots; record 0 and the first log row use "-nev" of them
    if (solver_options.nev > kIncrementEigenvalues)
        stop_with_error("number of eigenvalues too high");
    // only 1 (initial geometry) and 2 (follower loads) have a load vector
    if (solver_options.prf > 2)
        stop_with_error("Wrong prf option");

    // -- start 2: loads of the load case --
    const std::vector<LoadIndices> indices = read_load_indices(job, glv[7], run_context.data_version);
    const LoadIndices &li = indices[static_cast<std::size_t>(lc)];
    bool loaded = li.flag[9] != 0;
    for (int k = 0; k <= 6; ++k)
        loaded = loaded || li.flag[k] != 0;
    if (!loaded) {
        print_messagef("No external loads defined for Loadcase %d\n", static_cast<int>(lc));
        return 0;
    }

    // -- start 3 to 12 --
    const LambdaInfo info = ReadLambdaInfo(job, lc, run_context.data_version);
    IncrementHistory history = new_increment_history(solver_options.nev);
    if (solver_options.check_input)
        check_input_data(job);
    make_nlresults_dir(job);
    make_nlresults_loadcase_dir(job, lc);
    init_iterinfo(job, lc, run_context.data_version);
    IterInfo iterinfo{};
    read_iterinfo(job, lc, &iterinfo, run_context.data_version);
    iterinfo.level_count = info.level_count;
    write_iterinfo(job, lc, &iterinfo, run_context.data_version);
    make_incr_dir(job);
    write_initial_coort(job, lc);
    write_zero_deflt(job, lc);
    write_logs(job, history[0], lc, 1);
    optimize_bandwidth(job);
    run_context.setup_part = 3;
    setup(job, lc, 2 * solver_options.memory_mb, 0, setup_kind);
    make_loads(job, lc, 1, setup_kind, 0);
    write_zero_iloads(job, lc);
    std::int32_t target_index = info.level_count > 0 ? 1 : -1;
    double target = info.level_count > 0 ? info.levels[1] : 1e20;
    // no critical load factor until the first stability check
    double critical = 1e20;
    run_context.quiet_setup_messages = 1;
    // the supports are the same in every set-up of the load case
    const PenaltyList supports = read_supst(job, equation_count(job));

    // -- increments --
    const std::int32_t iteration_bound = bound_in_force(run_context.iteration_bound, kIterationBound);
    const std::int32_t increment_bound = bound_in_force(run_context.increment_bound, kIncrementBound);
    NonlinearTimes &times = nonlinear_times;
    times = NonlinearTimes{};
    const Clock::time_point increments_start = Clock::now();
    for (std::int32_t e = 1;; ++e) {
        if (e > increment_bound) {
            report_bound("increment", increment_bound, lc, e - 1, history[static_cast<std::size_t>(e) - 1].load_factor);
            break;
        }
        grow_increment_history(e, history);
        IncrementRecord &record = history[static_cast<std::size_t>(e)];
        std::int32_t level_flag = 0;
        next_load_factor(job, lc, info, e == 1 ? 1 : 3, record, target, &level_flag, critical);
        if (solver_options.prf == 2)
            make_loads(job, lc, 3, setup_kind, 0);
        if (increment_control(job, lc, info.final_factor) == 1)
            break;

        bool first_iteration = true, converged = false;
        for (std::int32_t iteration = 1;; ++iteration) {
            if (iteration > iteration_bound) {
                report_bound("iteration", iteration_bound, lc, e, record.load_factor);
                break;
            }
            // a non-positive pivot ends the load case with the state of the last iteration
            if ((iteration_kind == 1 || first_iteration) && !factorise_tangent(job, lc, setup_kind))
                break;
            ++times.iterations;
            make_incremental_loads(job, lc);
            hold_supported_equations(job, supports);
            Clock::time_point t = Clock::now();
            solution2(job, solver_options.memory_mb, 4, 1);
            lap(times.substitutions, t);
            write_delta_u(job, lc);
            // a correction that leaves real coordinates behind ends the load case
            // with the state of the last iteration
            if (add_delta_u_to_coort(job, lc) != 0) {
                print_messagef("\nthe iterations diverge in loadcase %d, increment %d (load factor=%f): end of the "
                               "loadcase\n",
                               static_cast<int>(lc), static_cast<int>(e), record.load_factor);
                break;
            }
            add_delta_u_to_deflt(job, lc);
            t = Clock::now();
            make_loads(job, lc, 2, setup_kind, 0);
            lap(times.internal_forces, t);
            if (first_iteration) {
                convergence_parameter(job, lc, 1);
                first_iteration = false;
            } else if (convergence_parameter(job, lc, 2) == 1) {
                converged = true;
                break;
            }
        }
        if (!converged)
            break;
        ++times.increments;

        factor_determinant(job, &record.det_mantissa, &record.det_exponent);
        determinant_slope(history, e, &record.det_slope);
        update_stiffness_parameter(job, lc, &record.stiffness_parameter);
        if (stability == 1) {
            // the buckling multipliers of the converged state; the lowest
            // positive one caps the next step
            stability_check_step(job, lc, solver_options.nev, record.load_factor, &record.eigenvalue_count,
                                 record.eigenvalues.data(), setup_kind);
            critical = critical_load_factor(record);
            read_iterinfo(job, lc, &iterinfo, run_context.data_version);
            iterinfo.eigenvalue_count = solver_options.nev;
            iterinfo.check_load_factor = record.load_factor;
            write_iterinfo(job, lc, &iterinfo, run_context.data_version);
        }
        write_logs(job, record, lc, 2);
        copy_deflt_to_defltminus(job, lc);
        if (level_flag) {
            write_level_displacements(job, lc, target_index, info.level_count);
            read_iterinfo(job, lc, &iterinfo, run_context.data_version);
            iterinfo.levels_written = target_index;
            write_iterinfo(job, lc, &iterinfo, run_context.data_version);
            if (target_index >= info.level_count) {
                target_index = -1;
                target = 1e20;
            } else {
                ++target_index;
                target = info.levels[static_cast<std::size_t>(target_index)];
            }
        }
    }

    // -- end --
    times.rest = std::chrono::duration<double>(Clock::now() - increments_start).count() - times.setups -
                 times.factorisations - times.substitutions - times.internal_forces;
    run_context.quiet_setup_messages = 0;
    // without a level written there is nothing to recover (and no DISPLS)
    if (iterinfo.levels_written > 0 && (solver_options.stype == 1 || solver_options.stype == 3))
        make_stresses(job, lc, 1, 0, 3, 0);
    if (iterinfo.levels_written > 0 && (solver_options.stype == 2 || solver_options.stype == 3))
        make_stresses(job, lc, 2, 0, 3, 0);
    CleanupResults(job, lc, 6);
    write_logs(job, history[0], lc, 3);
    return 0;
}

// solver/analyses/eigen_drivers.cpp — dynamic_newrun, run_subspace_only,
// run_eigen_base_structure, the user shift and the Sturm check report.
//
// Which factor the stiff folder holds decides what type 305 may do: only a
// factor of the unshifted linear stiffness gives the eigenvalues of K x =
// lambda M x.  The user shift (302, 304) and the Sturm set-up (303, 304)
// rewrite GLOBAL_K, and every set-up drops the factor record, so only an
// unshifted solver-0 factorisation of these drivers (or of the linear static
// driver) leaves a record that type 305 accepts.
#include "solver/analyses/eigen_drivers.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/analyses/buckling_modes.h"
#include "solver/analyses/linear_dynamics.h"
#include "solver/analyses/modal_participation.h"
#include "solver/analyses/subspace_iteration.h"
#include "solver/elements/mass_setup.h"
#include "solver/equations/bandwidth_optimisation.h"
#include "solver/equations/dense_solvers.h"
#include "solver/equations/setup_record.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/sparse_cholesky_factor.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/equations/spectral_shift.h"
#include "solver/equations/stiffness_partitions.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/input_check.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/jobfile.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"
#include "solver/results/deflections.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool file_job()
{
    return run_context.data_version > 1 && !run_context.inline_job;
}

// The eigenvalue run of solver flag 0, 1 or 2 (types 301 to 304 and 2301).
void run_frequencies(const char *job, std::int32_t sturm, std::int32_t shift, std::int32_t renumber)
{
    const std::int32_t flag = solver_options.solver_flag;
    const std::int32_t budget = solver_options.memory_mb;
    EigenPhaseTimes &times = eigen_phase_times;
    times = EigenPhaseTimes{};

    // -- check, numbering, stiffness, mass --
    // rule: the mode inertia forces exist only on the sparse path
    if (solver_options.cmif)
        stop_with_error("option -cmif not supported for this solver type");
    if (solver_options.check_input)
        check_input_data(job);
    if (renumber == 1)
        optimize_bandwidth(job);
    Clock::time_point t0 = Clock::now();
    setup(job, 0, 2 * budget, 0, 1);
    setup_mass(job);
    if (shift == 1)
        helpshift_global_k(job);
    times.setup_and_mass = seconds_since(t0);

    // -- factor and iteration --
    t0 = Clock::now();
    if (flag == 0) {
        solution1(job, budget, 1, 0);
        times.factorisation = seconds_since(t0);
        // the factor of the unshifted stiffness serves type 305
        if (shift != 1 && file_job())
            write_factor_record(job, 0, FactorOrigin::eigenvalue);
        subspace_iterate(job, budget, shift);
    } else {
        solve_dense(job, budget, flag, 11, 16, 0);
        times.factorisation = seconds_since(t0);
        subspace_iterate(job, budget, shift);
        solve_dense(job, budget, flag, 13, 16, 0);
    }

    // -- results --
    if (file_job())
        stamp_stiffness_modification(job, kProgramName, kRevision);
    if (solver_options.displacements)
        disprot(job, 0, 2);
    CleanupResults(job, 0, 2);
    if (file_job())
        stamp_result_modification(job, kProgramName, kRevision);

    // -- Sturm check: K - 1.01 lambda_k M factorised, negative pivots counted --
    if (sturm == 1) {
        setup(job, 0, 2 * budget, 1, 1);
        solution1(job, budget, 3, 0);
        sturm_check_report(job);
        if (file_job())
            stamp_stiffness_modification(job, kProgramName, kRevision);
    }
}

// The iteration on the sparse factor of COMP_K and the mass, then the
// stamps, the mode-shape deflections unless "-ndp" and the clean-up of the
// result vectors by cleanup_type (7 keeps them for the inertia forces).
void sparse_iteration_and_results(const char *job, std::int32_t cleanup_type)
{
    SubspaceIterateLinearDynamic(job, 0);
    if (file_job())
        stamp_stiffness_modification(job, kProgramName, kRevision);
    if (solver_options.displacements)
        disprot(job, 0, 2);
    CleanupResults(job, 0, cleanup_type);
    if (file_job())
        stamp_result_modification(job, kProgramName, kRevision);
}

} // namespace

void run_sparse_frequencies(const char *job, bool build, std::int32_t renumber, std::int32_t result_kind,
                            std::int32_t shift, std::int32_t cleanup_type)
{
    EigenPhaseTimes &times = eigen_phase_times;
    times = EigenPhaseTimes{};
    // rule: the in-memory sets of this iteration live in files
    if (run_context.inline_job)
        stop_with_error("inline job not yet supported for SubspaceIterateLinearDynamic");

    if (build) {
        // -- check, numbering, compact stiffness, mass, factor --
        if (solver_options.check_input)
            check_input_data(job);
        if (renumber == 1)
            optimize_bandwidth(job);
        Clock::time_point t0 = Clock::now();
        setup_SparseCholesky(job, 0, 1, 1, result_kind);
        setup_mass(job);
        times.setup_and_mass = seconds_since(t0);
        if (shift == 1)
            stop_with_error("shifting not yet implemented for solver '-s100'");
        t0 = Clock::now();
        factorize_SparseCholesky(job, "COMP_K", 1);
        times.factorisation = seconds_since(t0);
        // the factor of the linear stiffness with its mass serves type 6002
        if (file_job())
            write_factor_record(job, 100, FactorOrigin::eigenvalue);
    } else {
        // -- the factor and mass of an earlier eigenvalue run of this model --
        const char *no_factor =
            "no current sparse factor of an eigenvalue run: run analysis type 6001 or 6011 (or 301 with -s100) first";
        if (!factor_record_names_solver(job, 100, static_cast<unsigned>(FactorOrigin::eigenvalue)))
            stop_with_error(no_factor);
        require_current_setup(job);
        if (!factor_is_current(job, 100, static_cast<unsigned>(FactorOrigin::eigenvalue)))
            stop_with_error(no_factor);
    }

    sparse_iteration_and_results(job, cleanup_type);
}

void dynamic_newrun(const char *job, std::int32_t sturm, std::int32_t shift, std::int32_t renumber)
{
    switch (solver_options.solver_flag) {
    case 0:
    case 1:
    case 2: run_frequencies(job, sturm, shift, renumber); break;
    case 10: stop_with_error("not implemented");
    case 100:
        // the Sturm check has no sparse counterpart: its flag is not used
        (void)sturm;
        run_sparse_frequencies(job, true, renumber, 21, shift, solver_options.cmif ? 7 : 2);
        if (solver_options.cmif)
            mass_inertia_forces(job, run_context.data_version);
        break;
    default: stop_with_error("wrong solver in 'dynamic_newrun'");
    }
}

void run_subspace_only(const char *job, std::int32_t unused, std::int32_t shift)
{
    (void)unused;
    (void)shift;   // the accepted factors are unshifted
    const std::int32_t budget = solver_options.memory_mb;
    eigen_phase_times = EigenPhaseTimes{};

    // -- the factor of an earlier run: skyline, unshifted, of this model --
    // rule: only the skyline store keeps its factor between runs
    if (solver_options.solver_flag != 0)
        stop_with_error("analysis type 305 needs solver flag 0: only the skyline factor of an earlier run is kept");
    const char *no_factor = "no current factor of the unshifted stiffness matrix for solver 0: run analysis type "
                            "301 (or 1 or 3) with solver 0 first";
    if (!factor_record_names_solver(job, 0, kAnyUnshiftedFactor))
        stop_with_error(no_factor);
    require_current_setup(job);
    read_partition_info(job, 1);
    if (solver_options.check_input)
        check_input_data(job);
    if (!factor_is_current(job, 0, kAnyUnshiftedFactor))
        stop_with_error(no_factor);

    // -- mass, iteration, results --
    setup_mass(job);
    subspace_iterate(job, budget, 0);
    if (file_job())
        stamp_stiffness_modification(job, kProgramName, kRevision);
    disprot(job, 0, 2);
    if (file_job())
        stamp_result_modification(job, kProgramName, kRevision);
    CleanupResults(job, 0, 2);
}

void run_eigen_base_structure(const char *job, std::int32_t unused1, std::int32_t unused2, std::int32_t renumber)
{
    (void)unused1;
    (void)unused2;
    if (solver_options.solver_flag != 100) {
        dynamic_newrun(job, 0, 0, renumber);
        return;
    }
    // -- the structure prestressed by load case 1 of the linear run --
    // the base-stress routines refuse an in-memory job: refused before any
    // set-up, with their message
    if (run_context.inline_job)
        stop_with_error("inline option not yet supported");
    EigenPhaseTimes &times = eigen_phase_times;
    times = EigenPhaseTimes{};
    if (solver_options.check_input)
        check_input_data(job);
    if (renumber == 1)
        optimize_bandwidth(job);
    make_linbresults_loadcase_dir(job, 1);
    CreateLinbDefl(job, 1, 41);
    SecondOrderInfo settings;
    settings.active = 1;
    CreateBaseStr(job, 1, 41, 0, settings);

    // -- K + K_G of the base stresses, mass, factor --
    Clock::time_point t0 = Clock::now();
    setup_SparseCholesky(job, 1, 2, 3, 41);
    setup_mass(job);
    times.setup_and_mass = seconds_since(t0);
    t0 = Clock::now();
    factorize_SparseCholesky(job, "COMP_K", 1);
    times.factorisation = seconds_since(t0);
    // no factor record: this factor is not the one of the linear stiffness
    // that the re-run types and the response spectrum expect
    sparse_iteration_and_results(job, solver_options.cmif ? 7 : 2);
    if (solver_options.cmif)
        mass_inertia_forces(job, run_context.data_version);
}

int helpshift_global_k(const char *job)
{
    std::int32_t n = 0;
    std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_kcols(job, &n));
    const double sigma = read_shift_value(job, "helpshift_global_k");
    shift_global_k(kcols.get(), n, job, sigma);
    return 0;
}

std::vector<double> read_sturm_kdiag(const char *job, std::int32_t n)
{
    const char *read_error = "data read error, subroutine 'read_sturm_kdiag'";
    std::string path;
    make_stiff_filename(path, job, "DIAG_STU", run_context.data_version);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "rb");
    if (stream == nullptr)
        stop_with_error(read_error);   // only after a returning error routine
    StreamGuard guard(stream);
    // rule: the count must lie inside the file before it sizes the array
    long size = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0)
        size = std::ftell(stream);
    if (n < 0 || size < 0 || static_cast<std::int64_t>(size) / 8 < n || std::fseek(stream, 0, SEEK_SET) != 0)
        stop_with_error(read_error);
    std::vector<double> pivots(static_cast<std::size_t>(n) + 1, 0.0);
    if (read_doubles(pivots.data() + 1, n, stream) != n)
        stop_with_error(read_error);
    return pivots;
}

int sturm_check_report(const char *job)
{
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    const std::int32_t n = glv[2];
    if (n == 0)
        stop_with_error("No freedoms found for this job !!");
    const std::vector<double> pivots = read_sturm_kdiag(job, n);
    long negative = 0;
    for (std::int32_t i = 1; i <= n; ++i)
        if (pivots[static_cast<std::size_t>(i)] < 0.0)
            ++negative;
    const long checked = glv[12];
    if (negative == checked)
        print_messagef("\n\n%s%ld%s\n\n", "No eigenvalue is missing up to the first ", negative, ".");
    else
        print_messagef("\n\n%ld%s%ld%s\n\n", negative - checked, " eigenvalues are missing, the lowest  ", negative,
                       " values have been checked");
    return 0;
}

// bench/iterative_bench.cpp — timed runs of the iterative solver ("-s10")
// on generated models: square plates of 3DSH4 shells and cubes of 3DSOL8
// solids of about 10^5 and 10^6 freedoms, written by the job writer.
//
// Per model: the set-up phases (structure, assembly with penalties,
// scaling with the files), the entries of COMP_K, the seconds of one
// product with A; per preconditioner (9, 7, 2, 10 by default): its build
// time (with the shift attempts of the incomplete factorisations), the
// entries of COMP_P, the seconds of one application, the iterations to
// "-cgtol" 1e-7, seconds per iteration and of the solution.  For models up
// to the skyline limit given, the skyline's set-up, factorisation and
// substitution of the same job follow.
//
// Usage: bench_iterative <scratch folder> [largest freedoms, default
// 1100000] [iteration cap, default 20000; 0: no solution, the costs of
// one iteration only] [skyline up to, default 150000] [preconditioners,
// default "9,7,2,10"].  The cost of one iteration is given in products
// measured next to it, both the best of seven interleaved rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/error_routine.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/equations/compact_matrix.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/iterative_setup.h"
#include "solver/equations/pcg_solution.h"
#include "solver/equations/penalties.h"
#include "solver/equations/preconditioners.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/vector_slots.h"
#include "solver/loads/load_assembly.h"
#include "support/static_models.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct ModelCase {
    std::string name;
    StaticJob job;
};

// The set-up steps of setup_iter, timed one by one (the preconditioner is
// built separately for every kind).
struct SetupTimes {
    double structure = 0, assembly = 0, scaling = 0;
    std::int32_t n = 0;
    std::int64_t nnz = 0;
};

SetupTimes timed_setup(const char *job)
{
    SetupTimes t;
    GLV &glv = run_context.glv;
    read_global_variables(job, glv, 3);
    make_tmp_dir(job);
    make_stiff_dir(job);
    auto t0 = Clock::now();
    reset_setup_context();
    SetupContext &c = setup_context;
    c.coordinates_per_node = 3;
    const std::int32_t n = build_freedom_tables(job, glv[1], glv[52]);
    CompactMatrix a = build_compact_matrix(n, c.element_count);
    t.structure = seconds_since(t0);
    t0 = Clock::now();
    c.node_coordinates = read_renum_coors(c.renumbered_nodes, glv[1], 3, job, 3);
    c.material_index = read_prop_index(job, "IDX1", glv[71], 3);
    c.geometric_index = read_prop_index(job, "IDX2", glv[72], 3);
    c.material_values = read_properties(job, "MP", glv[30], 3);
    c.geometric_values = read_properties(job, "GP", glv[31], 3);
    publish_setup_tables();
    PenaltyList suppressed = collect_suppressed_dofs(glv[27], job, 0);
    SetCompactMatrixStiffvals(a, c.element_count, 1, 0);
    std::vector<double> d = GetCompactMatrixDiag(a);
    if (!suppressed.empty())
        apply_suppressions_compact(suppressed, d);
    SetCompactMatrixDiag(a, d);
    write_freelist(job, c.freelist.data(), glv[1], 1, 3);
    if (!suppressed.empty())
        write_supst(job, suppressed);
    glv[2] = n;
    write_global_variables(job, glv, 3);
    reset_setup_context();
    t.assembly = seconds_since(t0);
    t0 = Clock::now();
    const std::vector<double> s = make_scale_vector(a, 2);
    scale_compact_matrix(a, s);
    WriteCompactMatrix(job, "COMP_K", a, 3);
    WriteScaleVector(job, "SCALE", s, n, 3);
    WriteCompactBand(job, "BAND_COMP_K", a, 3);
    t.scaling = seconds_since(t0);
    t.n = n;
    t.nnz = a.nnz;
    return t;
}

void run_case(const std::string &folder, const ModelCase &c, std::int32_t cap, long skyline_limit,
              const std::vector<int> &kinds)
{
    const std::string job = folder + "/" + c.name;
    std::filesystem::remove_all(job);
    write_static_job(job, c.job);
    run_context = RunContext{};
    solver_options = SolverOptions{};
    run_context.data_version = 3;
    solver_options.diag_report = 0;
    solver_options.solver_flag = 10;
    std::FILE *log = std::tmpfile();
    run_context.console_out = log;

    const SetupTimes st = timed_setup(job.c_str());
    make_loads(job.c_str(), 0, 1, 1, 0);
    CompactMatrix a;
    ReadCompactMatrix(job.c_str(), "COMP_K", a, 3);
    const std::vector<double> s = ReadScaleVector(job.c_str(), "SCALE", 3);
    std::vector<double> f(static_cast<std::size_t>(st.n) + 1, 0.0), x(f.size(), 0.0), y(f.size(), 0.0),
        scratch(f.size(), 0.0);
    {
        std::string loads;
        make_stiff_filename(loads, job, "LOADS", 3);
        HandleGuard h(HandleOpenFile(loads, FileAccess::read_write, FileCreation::open_existing));
        read_load_slot(h.fd, 1, st.n, f.data());
    }
    // one product with A: the best of three means of several, after a few
    // that warm the caches (the machine is shared: the best is the figure
    // least disturbed by other work)
    const int products = st.n > 500000 ? 5 : 20;
    for (std::int32_t i = 1; i <= st.n; ++i)
        x[static_cast<std::size_t>(i)] = 1.0 / i;
    for (int k = 0; k < 3; ++k)
        CompactMatrixMultiplyVector(a, x.data(), y.data());
    double t_product = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
        const auto t0 = Clock::now();
        for (int k = 0; k < products; ++k)
            CompactMatrixMultiplyVector(a, x.data(), y.data());
        t_product = std::min(t_product, seconds_since(t0) / products);
    }
    std::printf("%-10s n %8d  nnz(COMP_K) %10lld  structure %6.2f s  assembly %6.2f s  scaling+files %6.2f s  "
                "product %.4f s (%.2f ns/entry)\n",
                c.name.c_str(), st.n, static_cast<long long>(st.nnz), st.structure, st.assembly, st.scaling,
                t_product, 1e9 * t_product / static_cast<double>(st.nnz));
    std::fflush(stdout);

    auto t0 = Clock::now();
    for (int kind : kinds) {
        solver_options.PrecondType = kind;
        PreconditionerResult built;
        double t_build = 0.0;
        std::fflush(stdout);
        std::FILE *keep = std::fopen("/dev/null", "w");
        const int saved = dup(fileno(stdout));
        dup2(fileno(keep), fileno(stdout));
        try {
            t0 = Clock::now();
            built = make_preconditioner(job.c_str(), "COMP_K", "COMP_P", kind, 1.0, 0.0, 0.1, 1, 0.0, 1, 3);
            t_build = seconds_since(t0);
        } catch (const SolverStop &stop) {
            std::fflush(stdout);
            dup2(saved, fileno(stdout));
            close(saved);
            std::fclose(keep);
            std::printf("  precond %2d  stopped: %s\n", kind, stop.message.c_str());
            continue;
        }
        CompactFloatMatrix p;
        ReadPreconditioner(job.c_str(), "COMP_P", p, 3);
        // per kind, in interleaved rounds (the machine is shared: the best
        // of seven is the figure least disturbed by other work): one
        // product, one application, and one iteration as the difference of
        // runs of 10 and 50 iterations that never converge (tolerance 0),
        // which leaves out the start of the solution
        for (int k = 0; k < 3; ++k)
            SolveFromPreconditioner(a, p, x.data(), y.data(), kind, scratch.data());
        const int applications = st.n > 500000 ? 5 : 20;
        double t_apply = 1e30, t_product_here = 1e30, t_runs[2] = {1e30, 1e30};
        std::vector<double> u(f.size(), 0.0);
        PcgOutcome outcome;
        for (int round = 0; round < 7; ++round) {
            auto t1 = Clock::now();
            for (int k = 0; k < products; ++k)
                CompactMatrixMultiplyVector(a, x.data(), y.data());
            t_product_here = std::min(t_product_here, seconds_since(t1) / products);
            t1 = Clock::now();
            for (int k = 0; k < applications; ++k)
                SolveFromPreconditioner(a, p, x.data(), y.data(), kind, scratch.data());
            t_apply = std::min(t_apply, seconds_since(t1) / applications);
            for (int run = 0; run < 2; ++run) {
                pcg_iteration_limit = run == 0 ? 10 : 50;
                std::fill(u.begin(), u.end(), 0.0);
                t1 = Clock::now();
                pcg_solve(f.data(), u.data(), a, p, s.data(), kind, 0.0, 1, &outcome);
                t_runs[run] = std::min(t_runs[run], seconds_since(t1));
            }
        }
        const double t_iteration = (t_runs[1] - t_runs[0]) / 40.0;
        // the solution to -cgtol 1e-7 (not with a cap of 0)
        double t_solve = 0.0;
        outcome = PcgOutcome{};
        if (cap > 0) {
            pcg_iteration_limit = cap;
            std::fill(u.begin(), u.end(), 0.0);
            t0 = Clock::now();
            pcg_solve(f.data(), u.data(), a, p, s.data(), kind, 1e-7, 1, &outcome);
            t_solve = seconds_since(t0);
        }
        std::fflush(stdout);
        dup2(saved, fileno(stdout));
        close(saved);
        std::fclose(keep);
        const double per_iteration = outcome.iterations > 0 ? t_solve / outcome.iterations : 0.0;
        std::printf("  precond %2d  build %8.2f s (%d attempts, %.2f us/equation)  nnz(COMP_P) %10lld  apply %.4f s  "
                    "iteration %.4f s (%.2f products of %.4f s)  iterations %6d%s  solve %8.2f s (%.4f s/iteration)\n",
                    kind, t_build, built.attempts, 1e6 * t_build / st.n, static_cast<long long>(built.entries),
                    t_apply, t_iteration, t_iteration / t_product_here, t_product_here, outcome.iterations,
                    outcome.iterations >= cap ? " (cap)" : "", t_solve, per_iteration);
        std::fflush(stdout);
        FreeCompactMatrix(p);
    }
    FreeCompactMatrix(a);
    pcg_iteration_limit = 1000000;

    if (st.n <= skyline_limit) {
        solver_options = SolverOptions{};
        solver_options.diag_report = 0;
        solver_options.memory_mb = 2000;
        // a store beyond one 2000 MB file runs over partition files
        std::string stfpart;
        make_input_filename(stfpart, job, "STFPART", 3);
        {
            std::FILE *part = std::fopen(stfpart.c_str(), "w");
            std::fprintf(part, "2000\n");
            for (int k = 2; k <= 8; ++k)
                std::fprintf(part, "%s_part%d 2000\n", job.c_str(), k);
            std::fclose(part);
        }
        solver_options.partition_input = 1;
        t0 = Clock::now();
        setup(job.c_str(), 0, 4000, 0, 1);
        const double t_setup = seconds_since(t0);
        make_loads(job.c_str(), 0, 1, 1, 0);
        std::fflush(stdout);
        std::FILE *keep = std::fopen("/dev/null", "w");
        const int saved = dup(fileno(stdout));
        dup2(fileno(keep), fileno(stdout));
        t0 = Clock::now();
        solution1(job.c_str(), 2000, 1, 0);
        const double t_factor = seconds_since(t0);
        t0 = Clock::now();
        solution2(job.c_str(), 2000, 1, 0);
        const double t_subst = seconds_since(t0);
        std::fflush(stdout);
        dup2(saved, fileno(stdout));
        close(saved);
        std::fclose(keep);
        std::printf("  skyline     set-up %6.2f s  factorisation %8.2f s  substitution %6.2f s\n", t_setup, t_factor,
                    t_subst);
        std::printf("  sparse Cholesky (-s100): not part of this build\n");
        std::fflush(stdout);
    }
    run_context.console_out = nullptr;
    std::fclose(log);
    std::filesystem::remove_all(job);
    for (int k = 2; k <= 8; ++k)
        std::filesystem::remove(job + "_part" + std::to_string(k));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_iterative <scratch folder> [largest freedoms] [iteration cap] [skyline up to] "
                             "[preconditioners]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long largest = argc > 2 ? std::atol(argv[2]) : 1100000;
    const std::int32_t cap = argc > 3 ? std::atoi(argv[3]) : 20000;
    const long skyline_limit = argc > 4 ? std::atol(argv[4]) : 150000;
    std::vector<int> kinds = {9, 7, 2, 10};
    if (argc > 5) {
        kinds.clear();
        std::stringstream list(argv[5]);
        std::string item;
        while (std::getline(list, item, ','))
            kinds.push_back(std::atoi(item.c_str()));
    }
    std::filesystem::create_directories(folder);
    set_error_routine(solver_error_routine);

    std::vector<ModelCase> cases;
    for (int nx : {128, 407})
        if (6L * (nx + 1) * (nx + 1) <= largest)
            cases.push_back({"plate" + std::to_string(nx), plate_3DSH4_job(nx)});
    for (int k : {31, 68})
        if (3L * (k + 1) * (k + 1) * (k + 1) <= largest)
            cases.push_back({"solid" + std::to_string(k), solid_3DSOL8_job(k, k, k)});
    std::printf("-cgtol 1e-7, -scale 2, single thread, iteration cap %d\n", cap);
    for (const ModelCase &c : cases) {
        try {
            run_case(folder, c, cap, skyline_limit, kinds);
        } catch (const SolverStop &stop) {
            std::printf("%-10s stopped: %s\n", c.name.c_str(), stop.message.c_str());
        }
    }
    return 0;
}

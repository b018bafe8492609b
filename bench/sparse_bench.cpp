// bench/sparse_bench.cpp — timed runs of the sparse Cholesky solver against
// the skyline solver on compact solids: cubes of k x k x k hexahedra clamped
// at their base, nodes numbered layer by layer, one load case of forces on
// the top face.  Each solid (3DSOL8) is written once and run, in this
// process and with the same node numbers, by the skyline solver ("-s0"),
// by the sparse solver on one thread ("-s100 -singlep") and by the sparse
// solver with all workers; the table gives the seconds of set-up, loads,
// factorisation and substitution, the envelope A(n + 1), the multiply-adds
// of the factorisation (the length of the sum of every entry and pivot) and
// their rate, and the ratios of the targets.  Then the design run: the
// cube of 40^3 3DSOL8T hexahedra through set-up, loads, factorisation,
// substitution and deflections with all workers.  The last lines size
// larger cubes with "-ss" only, where the skyline store ends.
//
// Usage: bench_sparse <scratch folder> [edge k ...] [--no-skyline]
// [--no-design] [--no-sizes] [--workers T] [--panel P] [--memory MB]
// [--physmb MB].
// Default edges 31 and 40 (about 10^5 and 2 x 10^5 freedoms); "-m" of the
// skyline runs 2000 MB, "-physmb" of the sparse runs the machine's memory.
// The skyline run of k = 40 takes about 20 minutes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/error_routine.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "platform/system_info.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/sparse_cholesky_factor.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/equations/sparse_cholesky_solve.h"
#include "solver/equations/worker_pool.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"
#include "solver/loads/load_assembly.h"
#include "solver/results/deflections.h"
#include "support/static_models.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A cube of k^3 hexahedra of unit size, nodes (i, j, l) numbered with i
// fastest and the layers l last, held in x, y and z on the base l = 0,
// with a force in x at every node of the top.
StaticJob cube_job(int k, const char *type)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 3;
    m.idx1 = {KeywordEntry{}, frame_keyword(type, "M1", 0)};
    m.idx2 = {KeywordEntry{}};
    m.mp = {2.1e11, 0.3, 0.0, 0.0, 0.0, 0.0};
    const int p = k + 1;
    auto node = [p](int i, int jj, int l) { return (l * p + jj) * p + i + 1; };
    m.coords.assign(static_cast<std::size_t>(p) * p * p + 1, NodeTriple{0.0, 0.0, 0.0});
    for (int l = 0; l < p; ++l)
        for (int jj = 0; jj < p; ++jj)
            for (int i = 0; i < p; ++i)
                m.coords[static_cast<std::size_t>(node(i, jj, l))] = {static_cast<double>(i), static_cast<double>(jj),
                                                                      static_cast<double>(l)};
    ModelGroup g;
    g.eltype = type;
    g.values_per_element = 10;
    g.layout = 8001;
    for (int l = 0; l < k; ++l)
        for (int jj = 0; jj < k; ++jj)
            for (int i = 0; i < k; ++i)
                g.elements.push_back({1, 0, node(i, jj, l), node(i + 1, jj, l), node(i + 1, jj + 1, l),
                                      node(i, jj + 1, l), node(i, jj, l + 1), node(i + 1, jj, l + 1),
                                      node(i + 1, jj + 1, l + 1), node(i, jj + 1, l + 1)});
    m.groups.push_back(g);
    m.sup = {SuppressionRecord{}};
    for (int jj = 0; jj < p; ++jj)
        for (int i = 0; i < p; ++i)
            m.sup.push_back(support(node(i, jj, 0), {0, 1, 2}));
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}};
    for (int jj = 0; jj < p; ++jj)
        for (int i = 0; i < p; ++i)
            m.f[1].push_back(node_values(node(i, jj, k), {1000.0}));
    j.glv = static_glv(m, 1, 3);
    j.glv[72] = 0;
    return j;
}

double physmb_override = 0.0;   // "--physmb": the sparse runs' "-physmb" (default: the machine's memory)

void fresh_run(const StaticJob &j)
{
    run_context = RunContext{};
    solver_options = SolverOptions{};
    run_context.data_version = 3;
    run_context.glv = j.glv;
    solver_options.diag_report = 0;
    solver_options.physmb = physmb_override > 0.0 ? physmb_override
                                                  : static_cast<double>(platform_physical_memory_bytes()) / 1048576.0;
}

struct Timing {
    double setup = 0, loads = 0, factor = 0, solve = 0;
    bool ok = false;
    std::string stop;
};

Timing run_skyline(const std::string &job, const StaticJob &j, std::int32_t memory_mb)
{
    fresh_run(j);
    solver_options.memory_mb = memory_mb;
    Timing t;
    try {
        // a store beyond one 2000 MB file runs over partition files
        std::string stfpart;
        make_input_filename(stfpart, job, "STFPART", 3);
        std::ofstream out(stfpart);
        out << "2000\n";
        for (int p = 2; p <= 12; ++p)
            out << job << "_part" << p << " 2000\n";
        out.close();
        solver_options.partition_input = 1;
        auto t0 = std::chrono::steady_clock::now();
        setup(job.c_str(), 0, 2 * memory_mb, 0, 1);
        t.setup = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        make_loads(job.c_str(), 0, 1, 1, 0);
        t.loads = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        solution1(job.c_str(), memory_mb, 1, 0);
        t.factor = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        solution2(job.c_str(), memory_mb, 1, 0);
        t.solve = seconds_since(t0);
        t.ok = true;
    } catch (const SolverStop &stop) {
        t.stop = stop.message;
    }
    for (int p = 2; p <= 12; ++p)
        std::filesystem::remove(job + "_part" + std::to_string(p));
    std::filesystem::remove_all(job + "/stiff");
    return t;
}

Timing run_sparse(const std::string &job, const StaticJob &j, int workers, bool singlep)
{
    fresh_run(j);
    solver_options.solver_flag = 100;
    solver_options.threads = singlep ? 0 : 1;
    sparse_worker_count_hook = workers;
    Timing t;
    try {
        auto t0 = std::chrono::steady_clock::now();
        setup_SparseCholesky(job.c_str(), 0, 1, 1, 11);
        t.setup = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        make_loads(job.c_str(), 0, 1, 1, 0);
        t.loads = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        factorize_SparseCholesky(job.c_str(), "COMP_K", 1);
        t.factor = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        solve_SparseCholesky(job.c_str(), 1, 1, 0, 0);
        t.solve = seconds_since(t0);
        t.ok = true;
    } catch (const SolverStop &stop) {
        t.stop = stop.message;
    }
    sparse_worker_count_hook = 0;
    return t;
}

void print_row(const char *model, const char *solver, std::int32_t n, const Timing &t, double entries, double madds)
{
    if (!t.ok) {
        std::printf("%-9s %-16s %8d stopped: %s\n", model, solver, n, t.stop.c_str());
        std::fflush(stdout);
        return;
    }
    std::printf("%-9s %-16s %8d %14.0f %10.3e %8.2f %7.2f %9.2f %8.2f %10.3e\n", model, solver, n, entries, madds,
                t.setup, t.loads, t.factor, t.solve, madds / t.factor);
    std::fflush(stdout);
}

// The sparse set-up's size line with "-ss", beside the skyline set-up's.
void size_cube(const std::string &folder, int k)
{
    const std::string name = "cube" + std::to_string(k);
    const std::string job = folder + "/" + name;
    std::filesystem::remove_all(job);
    const StaticJob j = cube_job(k, "3DSOL8T");
    write_static_job(job, j);
    for (int solver : {0, 100}) {
        fresh_run(j);
        solver_options.stop_after_size = 1;
        solver_options.solver_flag = solver;
        std::FILE *out = std::tmpfile();
        run_context.console_out = out;
        std::string message;
        try {
            if (solver == 0)
                setup(job.c_str(), 0, 2000, 0, 1);
            else
                setup_SparseCholesky(job.c_str(), 0, 1, 1, 11);
        } catch (const SolverStop &stop) {
            message = stop.message;
        }
        run_context.console_out = nullptr;
        std::rewind(out);
        char line[512];
        std::string size = "-";
        while (std::fgets(line, sizeof line, out))
            if (std::strncmp(line, "size of global stiffness matrix = ", 34) == 0)
                size = std::string(line + 34, std::strcspn(line + 34, " "));
        std::fclose(out);
        std::printf("%-9s %-16s %8d size %s bytes (%s)\n", name.c_str(), solver == 0 ? "-s0 -ss" : "-s100 -ss",
                    3 * (k + 1) * (k + 1) * (k + 1), size.c_str(), message.c_str());
        std::fflush(stdout);
    }
    std::filesystem::remove_all(job);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_sparse <scratch folder> [edge ...] [--no-skyline] [--no-design] "
                             "[--no-sizes] [--workers T] [--panel P] [--memory MB] [--physmb MB]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<int> edges;
    bool skyline = true, design = true, sizes = true;
    int workers = 0;
    std::int32_t memory_mb = 2000;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-skyline") == 0)
            skyline = false;
        else if (std::strcmp(argv[i], "--no-design") == 0)
            design = false;
        else if (std::strcmp(argv[i], "--no-sizes") == 0)
            sizes = false;
        else if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            workers = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--panel") == 0 && i + 1 < argc)
            sparse_factor_panel_rows_hook = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--physmb") == 0 && i + 1 < argc)
            physmb_override = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--memory") == 0 && i + 1 < argc)
            memory_mb = std::atoi(argv[++i]);
        else
            edges.push_back(std::atoi(argv[i]));
    }
    if (edges.empty())
        edges = {31, 40};
    std::filesystem::create_directories(folder);
    set_error_routine(solver_error_routine);
    solver_options = SolverOptions{};
    std::printf("processors %d, sparse workers %d, skyline -m %d MB\n", platform_processor_count(),
                workers > 0 ? workers : sparse_worker_count(), memory_mb);
    std::printf("%-9s %-16s %8s %14s %10s %8s %7s %9s %8s %10s\n", "model", "solver", "freedoms", "A(n+1)", "madds",
                "setup s", "loads s", "factor s", "solve s", "madds/s");
    for (int k : edges) {
        const std::string name = "cube" + std::to_string(k);
        const std::string job = folder + "/" + name;
        std::filesystem::remove_all(job);
        const StaticJob j = cube_job(k, "3DSOL8");
        write_static_job(job, j);
        const std::int32_t n = 3 * (k + 1) * (k + 1) * (k + 1);
        const Timing one = run_sparse(job, j, 1, true);
        const SparseEnvelope env = read_sparse_envelope(job.c_str(), {}, "bench_sparse");
        const double entries = static_cast<double>(env.addresses[static_cast<std::size_t>(env.n) + 1]);
        const double madds = factor_multiply_adds(env);
        print_row(name.c_str(), "-s100 -singlep", n, one, entries, madds);
        const Timing all = run_sparse(job, j, workers, false);
        print_row(name.c_str(), "-s100", n, all, entries, madds);
        if (one.ok && all.ok)
            std::printf("%-9s factorisation: all workers %.2f times -singlep\n", name.c_str(), one.factor / all.factor);
        if (skyline) {
            const Timing sky = run_skyline(job, j, memory_mb);
            // the skyline profile has the envelope's column heights: the
            // same multiply-adds
            print_row(name.c_str(), "-s0", n, sky, entries, madds);
            if (sky.ok && all.ok)
                std::printf("%-9s rate per multiply-add: -s100 %.2f, -s100 -singlep %.2f times -s0\n", name.c_str(),
                            sky.factor / all.factor, sky.factor / one.factor);
        }
        std::fflush(stdout);
        std::filesystem::remove_all(job);
    }
    if (design) {
        // the whole run of the design goal: set-up, loads, factorisation,
        // substitution, deflections and reactions
        const std::string job = folder + "/design40";
        std::filesystem::remove_all(job);
        const StaticJob j = cube_job(40, "3DSOL8T");
        write_static_job(job, j);
        const auto t0 = std::chrono::steady_clock::now();
        Timing t = run_sparse(job, j, workers, false);
        if (t.ok) {
            const auto t1 = std::chrono::steady_clock::now();
            disprot(job.c_str(), 0, 1);
            const double results = seconds_since(t1);
            std::printf("design40  3DSOL8T, all workers: set-up %.2f s, loads %.2f s, factorisation %.2f s, "
                        "substitution %.2f s, deflections %.2f s: %.1f s in all\n",
                        t.setup, t.loads, t.factor, t.solve, results, seconds_since(t0));
        } else {
            std::printf("design40  stopped: %s\n", t.stop.c_str());
        }
        std::fflush(stdout);
        std::filesystem::remove_all(job);
    }
    if (sizes)
        for (int k : {60, 70})
            size_cube(folder, k);
    return 0;
}

// bench/renumber_bench.cpp — timed node renumberings on generated models:
// the plates of 3DSH4 shells and blocks of 3DSOL8 solids of the model
// benchmark, each in its own row-by-row numbering and with its node numbers
// shuffled, and solids of about 10^6 nodes.  For each model and numbering:
// reverse Cuthill-McKee ("-b 100": total seconds, and seconds per start
// point from the difference to "-b 1"), Gibbs-Poole-Stockmeyer, the node
// bandwidth and profile before and after, the profile of the skyline store
// (the set-up's "-ss" size line, or counted from the numbering where the
// int32 addresses of the store cannot hold it), and the seconds of the
// whole skyline set-up of the renumbered model (the set-up a type 1 run
// does next) where its store fits the scratch folder.
//
// Usage: bench_renumber <scratch folder> [largest freedoms of a full
// set-up, default 310000] [nodes of the largest solid, default 1000000].
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/error_routine.h"
#include "common/file_names.h"
#include "solver/equations/bandwidth_optimisation.h"
#include "solver/equations/renumber_gps.h"
#include "solver/equations/renumber_rcm.h"
#include "solver/equations/skyline_setup.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "support/static_models.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Standard output to /dev/null while the renumbering prints its lines.
struct QuietStdout {
    int saved = -1;
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(1);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        close(null_fd);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

struct Graph {
    std::int32_t highest = 0;
    std::vector<std::int32_t> nodes;                 // graph index -> node
    std::vector<std::vector<std::int32_t>> nb;       // graph index -> graph indices
};

Graph node_graph(const std::string &job)
{
    Graph g;
    std::int32_t n = 0, n_all = 0;
    std::vector<std::int32_t> degrees;
    build_node_graph(job.c_str(), n, n_all, g.highest, g.nodes, degrees, g.nb);
    return g;
}

struct Measures {
    long long bandwidth = 0, profile = 0;   // node level (profile with the diagonal)
    double skyline = 0.0;                   // doubles of the store, counted
};

// The measures of a numbering (new number of each input node), with f
// freedoms at every node: column j of node a reaches up to the first
// freedom of its lowest-numbered neighbour.
Measures measures(const Graph &g, const std::vector<std::int32_t> &number, int f)
{
    Measures m;
    for (std::size_t k = 1; k < g.nb.size(); ++k) {
        const long long pk = number[static_cast<std::size_t>(g.nodes[k])];
        long long lo = pk;
        for (std::int32_t x : g.nb[k]) {
            const long long px = number[static_cast<std::size_t>(g.nodes[static_cast<std::size_t>(x)])];
            lo = std::min(lo, px);
            m.bandwidth = std::max(m.bandwidth, std::llabs(pk - px));
        }
        m.profile += pk - lo + 1;
        m.skyline += static_cast<double>(f) * f * static_cast<double>(pk - lo) + f * (f + 1) / 2.0;
    }
    return m;
}

// The size line of the set-up ("-ss"): doubles of the store, or -1 when the
// set-up stops on the int32 addresses first.
double sized_profile(const std::string &job, const GLV &glv)
{
    run_context = RunContext{};
    solver_options = SolverOptions{};
    run_context.data_version = 3;
    run_context.glv = glv;
    solver_options.stop_after_size = 1;
    std::FILE *out = std::tmpfile();
    run_context.console_out = out;
    try {
        setup(job.c_str(), 0, 2000, 0, 1);
    } catch (const SolverStop &) {
    }
    run_context.console_out = nullptr;
    std::rewind(out);
    char line[512];
    double bytes = -8.0;
    while (std::fgets(line, sizeof line, out))
        std::sscanf(line, "size of global stiffness matrix = %lf bytes", &bytes);
    std::fclose(out);
    return bytes / 8.0;
}

// The whole skyline set-up (the store in partitions of 2000 MB).
double setup_seconds(const std::string &job, const GLV &glv)
{
    run_context = RunContext{};
    solver_options = SolverOptions{};
    run_context.data_version = 3;
    run_context.glv = glv;
    solver_options.memory_mb = 2000;
    solver_options.diag_report = 0;
    std::string stfpart;
    make_input_filename(stfpart, job, "STFPART", 3);
    std::ofstream(stfpart) << "2000\n" << job << "_part2 2000\n" << job << "_part3 2000\n" << job << "_part4 2000\n";
    solver_options.partition_input = 1;
    std::FILE *out = std::tmpfile();
    run_context.console_out = out;
    const auto t0 = std::chrono::steady_clock::now();
    double seconds = -1.0;
    try {
        setup(job.c_str(), 0, 4000, 0, 1);
        seconds = seconds_since(t0);
    } catch (const SolverStop &stop) {
        std::fprintf(stderr, "set-up stopped: %s\n", stop.message.c_str());
    }
    run_context.console_out = nullptr;
    std::fclose(out);
    std::error_code ignored;
    for (const char *key : {"GLOBAL_K", "DIAG"}) {
        std::string path;
        make_stiff_filename(path, job, key, 3);
        std::filesystem::remove(path, ignored);
    }
    for (int p = 2; p <= 4; ++p)
        std::filesystem::remove(job + "_part" + std::to_string(p), ignored);
    std::filesystem::remove(stfpart, ignored);
    return seconds;
}

void fresh_run(const GLV &glv)
{
    run_context = RunContext{};
    solver_options = SolverOptions{};
    run_context.data_version = 3;
    run_context.glv = glv;
}

std::vector<std::int32_t> stored_rem(const std::string &job, std::int32_t nodes)
{
    return read_renumbered_nodes(job.c_str(), nodes, 3);
}

void print_row(const char *model, const char *numbering, long freedoms, const char *method, const Measures &m,
               double sized, double seconds, double per_start, double setup, const char *note)
{
    char sky[32];
    if (sized > 0)
        std::snprintf(sky, sizeof sky, "%.0f", sized);
    else
        std::snprintf(sky, sizeof sky, "(%.3g)", m.skyline);
    char per[32] = "";
    if (per_start >= 0)
        std::snprintf(per, sizeof per, "%.4f", per_start);
    char set[32] = "";
    if (setup >= 0)
        std::snprintf(set, sizeof set, "%.2f", setup);
    char share[32] = "";
    if (setup > 0 && seconds >= 0)
        std::snprintf(share, sizeof share, "%.1f %%", 100.0 * seconds / setup);
    std::printf("| %s | %s | %ld | %s | %lld | %lld | %s | %s | %s | %s | %s |%s\n", model, numbering, freedoms, method,
                m.bandwidth, m.profile, sky, seconds >= 0 ? (std::to_string(seconds).substr(0, 6)).c_str() : "",
                per, set, share, note);
    std::fflush(stdout);
}

void run_model(const std::string &folder, const std::string &name, const StaticJob &model, int freedoms_per_node,
               long largest_setup)
{
    const std::int32_t nodes = model.glv[1];
    const long freedoms = static_cast<long>(nodes) * freedoms_per_node;
    for (const bool shuffled : {false, true}) {
        const std::string job = folder + "/" + name + (shuffled ? "_shuffled" : "");
        std::filesystem::remove_all(job);
        const StaticJob j = shuffled ? renamed_nodes(model, random_node_numbers(nodes, 1234)) : model;
        write_static_job(job, j);
        const char *numbering = shuffled ? "shuffled" : "own";
        fresh_run(j.glv);
        const Graph g = node_graph(job);
        std::vector<std::int32_t> identity(static_cast<std::size_t>(nodes) + 1, 0);
        for (std::int32_t k = 1; k <= nodes; ++k)
            identity[static_cast<std::size_t>(k)] = k;
        const Measures before = measures(g, identity, freedoms_per_node);
        print_row(name.c_str(), numbering, freedoms, "none", before, sized_profile(job, j.glv), -1, -1, -1, "");

        double rcm1 = 0.0, rcm100 = 0.0;
        for (int starts : {1, 100}) {
            fresh_run(j.glv);
            const auto t0 = std::chrono::steady_clock::now();
            {
                QuietStdout quiet;
                renumber_rcm(job.c_str(), starts);
            }
            (starts == 1 ? rcm1 : rcm100) = seconds_since(t0);
        }
        const Measures rcm = measures(g, stored_rem(job, nodes), freedoms_per_node);
        const double rcm_sized = sized_profile(job, j.glv);
        const double setup = rcm_sized > 0 && freedoms <= largest_setup ? setup_seconds(job, j.glv) : -1.0;
        print_row(name.c_str(), numbering, freedoms, "RCM -b 100", rcm, rcm_sized, rcm100, (rcm100 - rcm1) / 99.0,
                  setup, "");

        fresh_run(j.glv);
        auto t0 = std::chrono::steady_clock::now();
        {
            QuietStdout quiet;
            std::FILE *out = std::tmpfile();
            run_context.console_out = out;
            renumber_gps(job.c_str());
            run_context.console_out = nullptr;
            std::fclose(out);
        }
        const double gps_seconds = seconds_since(t0);
        const Measures gps = measures(g, stored_rem(job, nodes), freedoms_per_node);
        print_row(name.c_str(), numbering, freedoms, "GPS", gps, sized_profile(job, j.glv), gps_seconds, -1, setup, "");
        std::filesystem::remove_all(job);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_renumber <scratch folder> [largest freedoms of a set-up] [largest solid nodes]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long largest_setup = argc > 2 ? std::atol(argv[2]) : 310000;
    const long largest_solid = argc > 3 ? std::atol(argv[3]) : 1000000;
    std::filesystem::create_directories(folder);
    set_error_routine(solver_error_routine);

    std::printf("| model | numbering | freedoms | renumbering | node bandwidth | node profile | skyline profile "
                "(doubles) | seconds | s per start point | set-up s | share of set-up |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (int nx : {40, 90, 130, 180, 223})
        run_model(folder, "plate" + std::to_string(nx), plate_3DSH4_job(nx), 6, largest_setup);
    for (int k : {14, 22, 31, 46})
        run_model(folder, "solid" + std::to_string(k), solid_3DSOL8_job(k, k, k), 3, largest_setup);
    for (int k : {79, 99})
        if (static_cast<long>(k + 1) * (k + 1) * (k + 1) <= largest_solid)
            run_model(folder, "solid" + std::to_string(k), solid_3DSOL8_job(k, k, k), 3, 0);
    return 0;
}

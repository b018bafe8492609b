// bench/models_bench.cpp — timed runs of the linear static skyline path on
// generated models: square plates of 3DSH4 shells and compact blocks of
// 3DSOL8 solids, written by the job writer, from 10^4 to 3 x 10^5
// freedoms.  Each model runs set-up, load vectors (two load cases),
// factorisation, substitution and the stress recovery in this process;
// the table gives freedoms, profile size, the seconds of each phase, the
// factorisation's rate in multiply-adds per second (counted from KCOLS:
// every reduced entry costs the length of its sum, every pivot the height
// of its column) and the recovery's seconds of its first block (with the
// run's reads and the empty result files) and of its second.  Two further
// tables: the solids with temperatures in both load cases (each 3DSOL8
// forms its stiffness, temperature load and thermal solve in every block),
// and the plates with ten load cases and shell element forces ("-gef"),
// without and with the stiffness cache ("-tses").  The recovery's block
// times are taken from its "Loadcase ... finished" lines.
//
// Usage: bench_models <scratch folder> [memory MB, default 2000] [largest
// freedoms, default 300000] [one model to run alone, by name].  Models whose
// store exceeds one file run with stiffness partitions ("-sp"); the
// largest compact solids are only sized (the set-up's "-ss" stop) to show
// where the int32 addresses of KCOLS end.  Only this benchmark reads
// TRAVO_BENCH_PATH ("avx512", "avx2" or "portable") and TRAVO_BENCH_TILE
// (1, 2, 4 or 8): they force the kernel path and the tile width of the
// factorisation, so that the paths and widths can be compared on one
// processor.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/memory.h"
#include "common/error_routine.h"
#include "common/file_names.h"
#include "solver/equations/extended_sums.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"
#include "solver/loads/load_assembly.h"
#include "solver/results/stress_recovery.h"
#include "support/static_models.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct ModelCase {
    std::string name;
    StaticJob job;
};

// The model with load cases 2 .. n: the node forces of load case 1 times
// the load case number.
StaticJob with_load_cases(StaticJob j, int n)
{
    TestModel &m = j.model;
    for (int lc = 2; lc <= n; ++lc) {
        m.li.push_back(m.li[1]);
        m.f[lc] = m.f[1];
        for (std::size_t i = 1; i < m.f[lc].size(); ++i)
            for (double &v : m.f[lc][i].value)
                v *= lc;
    }
    j.glv[7] = n;
    return j;
}

// The model with a thermal expansion and a temperature field 20 + 10 x - 5
// z in every load case.
StaticJob with_temperatures(StaticJob j)
{
    TestModel &m = j.model;
    m.mp[3] = 1.2e-5;
    for (std::size_t lc = 1; lc < m.li.size(); ++lc) {
        m.li[lc].flag[6] = 1;
        std::vector<double> &T = m.temp[static_cast<int>(lc)];
        T.assign(m.coords.size(), 0.0);
        for (std::size_t n = 1; n < m.coords.size(); ++n)
            T[n] = 20.0 + 10.0 * m.coords[n][0] - 5.0 * m.coords[n][2];
    }
    return j;
}

// The moments of the recovery's "Loadcase ... finished" lines, caught from
// the console stream.
struct BlockClock {
    std::vector<double> at;   // seconds since start
    std::chrono::steady_clock::time_point start;
};

ssize_t clock_write(void *cookie, const char *buf, std::size_t size)
{
    auto *clock = static_cast<BlockClock *>(cookie);
    if (memmem(buf, size, "finished", 8))
        clock->at.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - clock->start).count());
    return static_cast<ssize_t>(size);
}

// make_stresses of type 1 with the given "-gef" and "-tses"; the seconds of
// each block (the first from the call).
std::vector<double> recovery_blocks(const std::string &job, bool gef, bool tses)
{
    BlockClock clock;
    cookie_io_functions_t io{};
    io.write = clock_write;
    std::FILE *console = fopencookie(&clock, "w", io);
    run_context.console_out = console;
    solver_options.gef = gef ? 1 : 0;
    solver_options.tses = tses ? 1 : 0;
    clock.start = std::chrono::steady_clock::now();
    make_stresses(job.c_str(), 0, 0, 0, 1, 0);
    run_context.console_out = nullptr;
    std::fclose(console);
    solver_options.gef = solver_options.tses = 0;
    std::vector<double> blocks;
    for (std::size_t k = 0; k < clock.at.size(); ++k)
        blocks.push_back(clock.at[k] - (k == 0 ? 0.0 : clock.at[k - 1]));
    return blocks;
}

double mean_after_first(const std::vector<double> &blocks)
{
    double sum = 0.0;
    for (std::size_t k = 1; k < blocks.size(); ++k)
        sum += blocks[k];
    return blocks.size() > 1 ? sum / static_cast<double>(blocks.size() - 1) : 0.0;
}

// What a case reports after its solution.
enum class Report { phases, thermal, shell_forces };

// Multiply-adds of the LDL^T of the KCOLS profile.
double factor_madds(const std::int32_t *kcols, std::int32_t n)
{
    double total = 0.0;
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t topj = kcols[j] - kcols[j + 1] + j + 1;
        for (std::int32_t r = topj + 1; r < j; ++r) {
            const std::int32_t topr = kcols[r] - kcols[r + 1] + r + 1;
            total += r - std::max(topr, topj);
        }
        total += j - topj;
    }
    return total;
}

void run_case(const std::string &folder, const ModelCase &c, std::int32_t memory_mb, Report report = Report::phases)
{
    const std::string job = folder + "/" + c.name;
    std::filesystem::remove_all(job);
    write_static_job(job, c.job);
    run_context = RunContext{};
    solver_options = SolverOptions{};
    run_context.data_version = 3;
    run_context.glv = c.job.glv;
    solver_options.memory_mb = memory_mb;
    solver_options.diag_report = 0;

    // the store's size decides between one file and partitions
    std::int32_t dofs = 0;
    double profile = 0.0;
    auto t0 = std::chrono::steady_clock::now();
    try {
        solver_options.stop_after_size = 0;
        // a store beyond one 2000 MB file runs over partition files
        std::string stfpart;
        make_input_filename(stfpart, job, "STFPART", 3);
        std::ofstream(stfpart) << "2000\n" << job << "_part2 2000\n" << job << "_part3 2000\n"
                               << job << "_part4 2000\n" << job << "_part5 2000\n" << job << "_part6 2000\n"
                               << job << "_part7 2000\n" << job << "_part8 2000\n";
        solver_options.partition_input = 1;
        setup(job.c_str(), 0, 2 * memory_mb, 0, 1);
    } catch (const SolverStop &stop) {
        std::printf("%-14s %s\n", c.name.c_str(), stop.message.c_str());
        std::fflush(stdout);
        std::filesystem::remove_all(job);
        return;
    }
    const double t_setup = seconds_since(t0);
    {
        std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_kcols(job.c_str(), &dofs));
        profile = static_cast<double>(kcols[dofs + 1]) - kcols[1];
        const double madds = factor_madds(kcols.get(), dofs);
        t0 = std::chrono::steady_clock::now();
        make_loads(job.c_str(), 0, 1, 1, 0);
        const double t_loads = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        solution1(job.c_str(), memory_mb, 1, 0);
        const double t_factor = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        solution2(job.c_str(), memory_mb, 1, 0);
        const double t_solve = seconds_since(t0);
        if (report == Report::phases) {
            const std::vector<double> b = recovery_blocks(job, false, false);
            std::printf("%-14s %9d %14.0f %9.2f %8.2f %9.2f %8.2f %12.3e %8.2f %8.2f\n", c.name.c_str(), dofs,
                        profile, t_setup, t_loads, t_factor, t_solve, madds / t_factor, b.at(0), b.at(1));
        } else if (report == Report::thermal) {
            const std::vector<double> b = recovery_blocks(job, false, false);
            std::printf("%-14s %9d %9.2f %8.2f %8.2f %8.2f\n", c.name.c_str(), dofs, t_setup, t_loads, b.at(0),
                        b.at(1));
        } else {
            const std::vector<double> plain = recovery_blocks(job, false, false);
            const std::vector<double> forces = recovery_blocks(job, true, false);
            const std::vector<double> cached = recovery_blocks(job, true, true);
            const double elements = static_cast<double>(c.job.model.groups[0].elements.size());
            std::printf("%-14s %9d %9.2f %8.2f %8.2f %8.2f %8.2f %10.1f\n", c.name.c_str(), dofs, t_setup,
                        mean_after_first(plain), mean_after_first(forces), cached.at(0), mean_after_first(cached),
                        elements * 301 * 8 / 1048576.0);
        }
        std::fflush(stdout);
    }
    std::filesystem::remove_all(job);
    for (int p = 2; p <= 8; ++p)
        std::filesystem::remove(job + "_part" + std::to_string(p));
}

// The set-up's size line only ("-ss"): the profile of a model too large to
// solve here, and whether KCOLS can still address it (int32).
void size_case(const std::string &folder, const ModelCase &c)
{
    const std::string job = folder + "/" + c.name;
    std::filesystem::remove_all(job);
    write_static_job(job, c.job);
    run_context = RunContext{};
    solver_options = SolverOptions{};
    run_context.data_version = 3;
    run_context.glv = c.job.glv;
    solver_options.stop_after_size = 1;
    std::FILE *out = std::tmpfile();
    run_context.console_out = out;
    std::string message;
    try {
        setup(job.c_str(), 0, 2000, 0, 1);
    } catch (const SolverStop &stop) {
        message = stop.message;
    }
    run_context.console_out = nullptr;
    std::rewind(out);
    char line[512];
    double bytes = 0.0;
    while (std::fgets(line, sizeof line, out))
        std::sscanf(line, "size of global stiffness matrix = %lf bytes", &bytes);
    std::fclose(out);
    std::printf("%-14s %9d %14.0f   (sized only: %s; int32 addresses end at %.0f)\n", c.name.c_str(),
                c.job.glv[1] * 3, bytes / 8.0, message.c_str(), 2147483647.0);
    std::fflush(stdout);
    std::filesystem::remove_all(job);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_models <scratch folder> [memory MB] [largest freedoms] [model]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::int32_t memory_mb = argc > 2 ? std::atoi(argv[2]) : 2000;
    const long largest = argc > 3 ? std::atol(argv[3]) : 300000;
    const std::string only = argc > 4 ? argv[4] : "";
    std::filesystem::create_directories(folder);
    set_error_routine(solver_error_routine);
    if (const char *path = std::getenv("TRAVO_BENCH_PATH")) {
        const std::string p = path;
        const XdotPath forced = p == "avx512" ? XdotPath::avx512
                                : p == "avx2" ? XdotPath::avx2
                                : p == "portable" ? XdotPath::portable
                                                  : XdotPath::automatic;
        if (forced == XdotPath::automatic || !xdot_force_path(forced)) {
            std::fprintf(stderr, "TRAVO_BENCH_PATH=%s: no such path on this processor\n", path);
            return 2;
        }
    }
    if (const char *tile = std::getenv("TRAVO_BENCH_TILE")) {
        if (!xdot_force_tile_width(std::atoi(tile))) {
            std::fprintf(stderr, "TRAVO_BENCH_TILE=%s: the widths are 1, 2, 4 and 8\n", tile);
            return 2;
        }
    }

    std::vector<ModelCase> cases, thermal, shells;
    for (int nx : {40, 90, 130, 180, 223})
        if (6L * (nx + 1) * (nx + 1) <= largest) {
            cases.push_back({"plate" + std::to_string(nx), with_load_cases(plate_3DSH4_job(nx), 2)});
            shells.push_back({"plate" + std::to_string(nx), with_load_cases(plate_3DSH4_job(nx), 10)});
        }
    for (int k : {14, 22, 31, 46})
        if (3L * (k + 1) * (k + 1) * (k + 1) <= largest) {
            cases.push_back({"solid" + std::to_string(k), with_load_cases(solid_3DSOL8_job(k, k, k), 2)});
            thermal.push_back(
                {"solid" + std::to_string(k), with_temperatures(with_load_cases(solid_3DSOL8_job(k, k, k), 2))});
        }

    std::printf("memory budget -m %d MB, single thread, kernel path %s, tile width %d\n", memory_mb,
                xdot_kernel_name(), xdot_tile_width());
    std::printf("%-14s %9s %14s %9s %8s %9s %8s %12s %8s %8s\n", "model", "freedoms", "profile", "setup s", "loads s",
                "factor s", "solve s", "madds/s", "str 1 s", "str 2 s");
    for (const ModelCase &c : cases)
        if (only.empty() || c.name == only)
            run_case(folder, c, memory_mb);
    std::printf("\nsolids with temperatures in both load cases\n%-14s %9s %9s %8s %8s %8s\n", "model", "freedoms",
                "setup s", "loads s", "str 1 s", "str 2 s");
    for (const ModelCase &c : thermal)
        if (only.empty() || c.name == only)
            run_case(folder, c, memory_mb, Report::thermal);
    std::printf("\nplates with 10 load cases: seconds per later block without -gef, with -gef, with -gef -tses "
                "(its first block and the later ones), cache MB\n%-14s %9s %9s %8s %8s %8s %8s %10s\n",
                "model", "freedoms", "setup s", "str s", "gef s", "tses 1 s", "tses s", "cache MB");
    for (const ModelCase &c : shells)
        if (only.empty() || c.name == only)
            run_case(folder, c, memory_mb, Report::shell_forces);
    if (!only.empty())
        return 0;
    // compact solids towards the end of the skyline store
    for (int k : {46, 60, 66})
        size_case(folder, {"solid" + std::to_string(k), solid_3DSOL8_job(k, k, k)});
    return 0;
}

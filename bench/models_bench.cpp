// bench/models_bench.cpp — timed runs of the linear static skyline path on
// generated models: square plates of 3DSH4 shells and compact blocks of
// 3DSOL8 solids, written by the job writer, from 10^4 to 3 x 10^5
// freedoms.  Each model runs set-up, load vector, factorisation and
// substitution in this process; the table gives freedoms, profile size,
// the seconds of each phase and the factorisation's rate in multiply-adds
// per second (counted from KCOLS: every reduced entry costs the length of
// its sum, every pivot the height of its column).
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

void run_case(const std::string &folder, const ModelCase &c, std::int32_t memory_mb)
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
        std::printf("%-14s %9d %14.0f %9.2f %8.2f %9.2f %8.2f %12.3e\n", c.name.c_str(), dofs, profile, t_setup,
                    t_loads, t_factor, t_solve, madds / t_factor);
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

    std::vector<ModelCase> cases;
    for (int nx : {40, 90, 130, 180, 223})
        if (6L * (nx + 1) * (nx + 1) <= largest)
            cases.push_back({"plate" + std::to_string(nx), plate_3DSH4_job(nx)});
    for (int k : {14, 22, 31, 46})
        if (3L * (k + 1) * (k + 1) * (k + 1) <= largest)
            cases.push_back({"solid" + std::to_string(k), solid_3DSOL8_job(k, k, k)});

    std::printf("memory budget -m %d MB, single thread, kernel path %s, tile width %d\n", memory_mb,
                xdot_kernel_name(), xdot_tile_width());
    std::printf("%-14s %9s %14s %9s %8s %9s %8s %12s\n", "model", "freedoms", "profile", "setup s", "loads s",
                "factor s", "solve s", "madds/s");
    for (const ModelCase &c : cases)
        if (only.empty() || c.name == only)
            run_case(folder, c, memory_mb);
    if (!only.empty())
        return 0;
    // compact solids towards the end of the skyline store
    for (int k : {46, 60, 66})
        size_case(folder, {"solid" + std::to_string(k), solid_3DSOL8_job(k, k, k)});
    return 0;
}

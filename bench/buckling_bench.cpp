// bench/buckling_bench.cpp — timed buckling runs near 10^5 freedoms.
//
//  - Type 2001 ("-nev" 10) on a square plate of 3DSH4 shells clamped along
//    one edge and compressed in its plane at the opposite edge, after the
//    type-1 run of the sparse solver: per subspace step the substitution
//    of the q vectors with the sparse factor and the vector work (the K_G
//    product, projections, expansions).
//  - Type 1002 for one increment on a clamped 2DPS8 strip under an axial
//    tip load: the same increment without and with its stability check,
//    and per step of the full buckling iteration the skyline substitution
//    of the q vectors, the GLOBAL_KNL block product and the vector-file
//    work.
// Each case runs in a process of its own; the peak resident memory is the
// case's.
//
// Usage: bench_buckling <scratch folder> [memory MB, default 1000]
//        [largest freedoms, default 110000] [physical memory MB, default 8000].
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "analyses/nonlinear_models.h"
#include "bench_run.h"
#include "common/error_routine.h"
#include "common/file_names.h"
#include "solver/analyses/buckling_modes.h"
#include "solver/analyses/full_buckling.h"
#include "solver/analyses/linear_buckling.h"
#include "solver/analyses/nonlinear_driver.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/static_drivers.h"
#include "support/static_models.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Settings {
    std::int32_t memory_mb = 1000;
    long largest = 110000;
    double physmb = 8000.0;
};

void fresh_run(const Settings &s, std::int32_t solver_flag)
{
    run_context = RunContext{};
    solver_options = SolverOptions{};
    run_context.data_version = 3;
    solver_options.memory_mb = s.memory_mb;
    solver_options.physmb = s.physmb;
    solver_options.solver_flag = solver_flag;
    solver_options.diag_report = 0;
}

// -- type 2001 on the shell plate --

void run_plate(const std::string &folder, const Settings &s, int nx)
{
    StaticJob j = plate_3DSH4_job(nx);
    // the far edge compressed in x instead of pushed across
    for (std::size_t r = 1; r < j.model.f[1].size(); ++r)
        j.model.f[1][r] = node_values(j.model.f[1][r].node, {-1.0, 0.0, 0.0});
    const std::string job = folder + "/plate" + std::to_string(nx);
    std::filesystem::remove_all(job);
    write_static_job(job, j);
    std::string info;
    make_input_filename(info, job, "SECONDORDERINFO.TXT", 3);
    std::ofstream(info) << "LOADCASES=1\nIMPERFECTIONFILE=\nIMPERFECTIONFACTOR=1\nMAXSTEPS=5\nEPSILON=1e-4\n"
                           "PROGRAM_INIT=NULL\nPROGRAM_PRE=NULL\nPROGRAM_POST=NULL\nPROGRAM_END=NULL\n"
                           "EXCEPTIONGROUPS=\nADDINFO=\n";
    std::string failure;
    double t_static = 0.0, t_buckling = 0.0;
    LinearBucklingTimes times;
    std::int32_t n = 0;
    {
        QuietStdout quiet;
        try {
            fresh_run(s, 100);
            auto t0 = Clock::now();
            run_linear_static(job.c_str(), 1);
            t_static = seconds_since(t0);
            fresh_run(s, 100);
            solver_options.nev = 10;
            t0 = Clock::now();
            run_buckling_modes(job.c_str(), 1);
            t_buckling = seconds_since(t0);
            times = linear_buckling_times;
            n = run_context.glv[2];
        } catch (const SolverStop &stop) {
            failure = stop.message;
        }
    }
    if (!failure.empty()) {
        std::printf("2001 plate%-4d %s\n", nx, failure.c_str());
    } else {
        const int steps = times.steps;
        std::printf("2001 plate%-4d %9d %5d %10.3f %10.3f %6.2f %8.2f %8.2f %8.0f\n", nx, n, steps,
                    times.solves / steps, times.vector_work / steps, times.vector_work / times.solves, t_buckling,
                    t_static, peak_resident_mb());
    }
    std::filesystem::remove_all(job);
}

// -- one increment of type 1002 on the strip --

void run_strip(const std::string &folder, const Settings &s, int nx, int ny)
{
    // square cells of 10 mm: slender (L / h = 2.5 nx / ny), yet the
    // tangent keeps its pivots well above round-off
    const double L = 10.0 * nx, h = 10.0 * ny, t = 1.0;
    const double euler = 3.141592653589793 * 3.141592653589793 * nonlinear::kE * t * h * h * h / 12.0 / (4 * L * L);
    // the critical factor near 2: the first increment stays well below it
    const nonlinear::Strip strip = nonlinear::strip_job(nx, ny, L, h, t, -euler / 2.0, 0.0);
    const std::string job = folder + "/strip" + std::to_string(nx);
    std::filesystem::remove_all(job);
    write_static_job(job, strip.job);
    nonlinear::write_lambda(job, 1, nonlinear::lambda_text(0.1, 0.1, 0.2, 0.01, {}));
    std::string failure;
    double t_plain = 0.0, t_checked = 0.0;
    FullBucklingTimes times;
    std::int32_t n = 0;
    {
        QuietStdout quiet;
        try {
            fresh_run(s, 0);
            solver_options.stype = 0;
            auto t0 = Clock::now();
            run_nonlinear_loadcase(job.c_str(), 1, 0, 1, 3);
            t_plain = seconds_since(t0);
            fresh_run(s, 0);
            solver_options.stype = 0;
            t0 = Clock::now();
            run_nonlinear_loadcase(job.c_str(), 1, 1, 1, 3);
            t_checked = seconds_since(t0);
            times = full_buckling_times;
            n = run_context.glv[2];
        } catch (const SolverStop &stop) {
            failure = stop.message;
        }
    }
    if (!failure.empty()) {
        std::printf("1002 strip%-4d %s\n", nx, failure.c_str());
    } else if (times.steps == 0) {
        std::printf("1002 strip%-4d no converged increment, no check\n", nx);
    } else {
        const int steps = times.steps;
        std::printf("1002 strip%-4d %9d %5d %10.3f %10.3f %10.3f %6.2f %8.2f %8.2f %6.2f %8.0f\n", nx, n, steps,
                    times.solves / steps, times.products / steps, times.vector_work / steps,
                    times.products / times.solves, t_plain, t_checked, (t_checked - t_plain) / t_checked,
                    peak_resident_mb());
    }
    std::filesystem::remove_all(job);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_buckling <scratch folder> [memory MB] [largest freedoms] [physical MB]\n");
        return 2;
    }
    const std::string folder = argv[1];
    Settings s;
    if (argc > 2)
        s.memory_mb = std::atoi(argv[2]);
    if (argc > 3)
        s.largest = std::atol(argv[3]);
    if (argc > 4)
        s.physmb = std::atof(argv[4]);
    std::filesystem::create_directories(folder);
    set_error_routine(solver_error_routine);

    std::printf("type 2001, -nev 10, -s100, -physmb %.0f (seconds; vector work = K_G product, projections, "
                "expansions)\n",
                s.physmb);
    std::printf("%-14s %9s %5s %10s %10s %6s %8s %8s %8s\n", "model", "freedoms", "steps", "solve/step",
                "vector/st", "ratio", "2001 s", "1 s", "peak MB");
    for (int nx : {40, 90, 130})
        if (6L * (nx + 1) * (nx + 1) <= s.largest)
            in_child([&] { run_plate(folder, s, nx); });

    std::printf("\ntype 1002, one increment, -nev 3 (q = 6), -s0, -m %d MB (seconds)\n", s.memory_mb);
    std::printf("%-14s %9s %5s %10s %10s %10s %6s %8s %8s %6s %8s\n", "model", "freedoms", "steps", "solve/step",
                "K_NL/step", "files/st", "ratio", "1001 s", "1002 s", "check", "peak MB");
    // 2DPS8 strip of nx x 4 cells: 14 nx + 9 nodes, two freedoms each
    for (int nx : {350, 1600, 3570})
        if (2L * (14L * nx + 9) <= s.largest)
            in_child([&] { run_strip(folder, s, nx, 4); });
    return 0;
}

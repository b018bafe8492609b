// bench/nonlinear_bench.cpp — one increment of the nonlinear types 1001
// (full Newton-Raphson) and 1003 (modified Newton-Raphson) on tip-loaded
// 2DPS8 plates of about 10^4 and 10^5 freedoms.
//
// The plate of 4n x n square cells of 10 mm (L = 4 h, t = 1) is clamped
// along x = 0 and loaded across at its tip by P = EI / L^2; the increment
// runs at the load factor 0.1 ("-m" budget, "-stype" 0, "-s0"); at 0.3
// modified Newton-Raphson diverges, since the membrane forces of the
// rotated first solution (about 3 theta (L/h)^2 times the load) pull across
// in the turned geometry, which the initial tangent does not know.  Per
// iteration the seconds of the tangent's set-up, its factorisation, the
// substitution, the internal forces and the rest (residuals, increment
// files, norms, determinant, logs), as the driver sums them; "other" is
// the share of internal forces and rest in the iteration.  Each case runs
// in a process of its own; the peak resident memory is the case's.
//
// Usage: bench_nonlinear <scratch folder> [memory MB, default 1000]
//        [largest freedoms, default 110000].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analyses/nonlinear_models.h"
#include "bench_run.h"
#include "common/error_routine.h"
#include "solver/analyses/nonlinear_driver.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {

struct Settings {
    std::int32_t memory_mb = 1000;
    long largest = 110000;
};

void run_plate(const std::string &folder, const Settings &s, int ny, std::int32_t iteration_kind)
{
    const int nx = 4 * ny;
    const double L = 10.0 * nx, h = 10.0 * ny, t = 1.0, EI = nonlinear::kE * t * h * h * h / 12.0;
    const nonlinear::Strip plate = nonlinear::strip_job(nx, ny, L, h, t, 0.0, EI / (L * L));
    const std::string job = folder + "/plate" + std::to_string(ny) + "_" + std::to_string(iteration_kind);
    std::filesystem::remove_all(job);
    write_static_job(job, plate.job);
    // one increment: the second factor (0.2) lies beyond the final one
    nonlinear::write_lambda(job, 1, nonlinear::lambda_text(0.1, 0.1, 0.1, 0.01, {}));
    std::string failure;
    double total = 0.0;
    std::int32_t n = 0;
    {
        QuietStdout quiet;
        try {
            run_context = RunContext{};
            solver_options = SolverOptions{};
            run_context.data_version = 3;
            solver_options.memory_mb = s.memory_mb;
            solver_options.solver_flag = 0;
            solver_options.diag_report = 0;
            solver_options.stype = 0;
            const auto t0 = std::chrono::steady_clock::now();
            run_nonlinear_loadcase(job.c_str(), 1, 0, iteration_kind, 3);
            total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            n = run_context.glv[2];
        } catch (const SolverStop &stop) {
            failure = stop.message;
        }
    }
    const char *type = iteration_kind == 1 ? "1001" : "1003";
    const NonlinearTimes &times = nonlinear_times;
    if (!failure.empty()) {
        std::printf("%s plate%-4d %s\n", type, ny, failure.c_str());
    } else if (times.increments != 1) {
        std::printf("%s plate%-4d the increment did not converge\n", type, ny);
    } else {
        const double k = times.iterations;
        const double per = (times.setups + times.factorisations + times.substitutions + times.internal_forces +
                            times.rest) /
                           k;
        std::printf("%s plate%-4d %9d %4d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %6.3f %8.2f %8.0f\n", type, ny, n,
                    times.iterations, times.setups / k, times.factorisations / k, times.substitutions / k,
                    times.internal_forces / k, times.rest / k, per, (times.internal_forces + times.rest) / k / per,
                    total, peak_resident_mb());
    }
    std::filesystem::remove_all(job);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_nonlinear <scratch folder> [memory MB] [largest freedoms]\n");
        return 2;
    }
    const std::string folder = argv[1];
    Settings s;
    if (argc > 2)
        s.memory_mb = std::atoi(argv[2]);
    if (argc > 3)
        s.largest = std::atol(argv[3]);
    std::filesystem::create_directories(folder);
    set_error_routine(solver_error_routine);

    std::printf("one increment at 0.1 of P = EI / L^2, -m %d MB, -s0 (seconds per iteration; the run's seconds)\n",
                s.memory_mb);
    std::printf("%-14s %9s %4s %8s %8s %8s %8s %8s %8s %6s %8s %8s\n", "model", "freedoms", "its", "setup",
                "factor", "subst", "intern", "rest", "iter", "other", "run s", "peak MB");
    // 2DPS8 plate of 4n x n cells: (8n + 1)(2n + 1) - 4n^2 nodes, two freedoms each
    for (int ny : {20, 65})
        if (2L * ((8L * ny + 1) * (2L * ny + 1) - 4L * ny * ny) <= s.largest)
            for (std::int32_t kind : {1, 2})
                in_child([&] { run_plate(folder, s, ny, kind); });
    return 0;
}

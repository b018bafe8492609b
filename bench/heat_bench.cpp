// bench/heat_bench.cpp — timed transient heat runs on a plane model of
// about 10^5 heat freedoms: a square plate of 2DPS4 elements, held at 100
// along one edge, written by the job writer.  It times, in this process:
//   - type 202 with 1 step and with steps + 1 steps (no programs): the cost
//     of one step after the first is the difference over the steps;
//   - the parts of such a step on the stored factor: the load vector, one
//     substitution of the factor (solution2) and the results, each the
//     median of five calls;
//   - type 201 with one step (set-up, factorisation and step).
// The target: a type-202 step costs at most 1.5 substitutions.
//
// Usage: bench_heat <scratch folder> [memory MB, default 1000] [nodes per
// side, default 317] [steps, default 100].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyses/heat_models.h"
#include "common/error_routine.h"
#include "common/memory.h"
#include "solver/analyses/thermal_load_vectors.h"
#include "solver/analyses/thermal_results.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/stiffness_partitions.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"

using namespace heat_models;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string tt_times(int steps)
{
    // dt 1, output interval steps + 1 (one copy, at the end), start 0
    return "1\n" + std::to_string(steps) + "\n0\n0\nNULL\nNULL\n";
}

double timed_run(const std::string &job, const std::vector<std::string> &options)
{
    const Clock::time_point t0 = Clock::now();
    if (run_solver(job, options) != 0) {
        std::fprintf(stderr, "run %s failed: %s\n", options[0].c_str(), job_error(job).c_str());
        std::exit(1);
    }
    return seconds_since(t0);
}

template <class F>
double median_of_five(F f)
{
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) {
        const Clock::time_point t0 = Clock::now();
        f();
        t.push_back(seconds_since(t0));
    }
    std::sort(t.begin(), t.end());
    return t[2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_heat <scratch folder> [memory MB] [nodes per side] [steps]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int memory_mb = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int side = argc > 3 ? std::atoi(argv[3]) : 317;
    const int steps = argc > 4 ? std::atoi(argv[4]) : 100;
    const std::string job = folder + "/heat_plate";
    std::filesystem::remove_all(job);
    std::filesystem::remove(job + ".trv");
    std::filesystem::create_directories(folder);

    Wall w = wall("2DPS4", side - 1, side - 1, side - 1.0, side - 1.0, 1.0, 1.0, 1.0);
    w.job.model.thli = {LoadIndices{}, thermal_flags(true, false, false)};
    prescribe(w.job.model, 1, w.hot, 100.0);
    write_heat_job(job, w.job);
    write_node_doubles(input_path(job, "TEMPS0"), std::vector<double>(static_cast<std::size_t>(w.job.glv[1]) + 1, 0.0));
    const std::string memory = "-m" + std::to_string(memory_mb);

    // -- whole runs --
    write_text(input_path(job, "TT_TIMES"), tt_times(1));
    const double one_step = timed_run(job, {"-a202", memory});
    write_text(input_path(job, "TT_TIMES"), tt_times(steps + 1));
    const double many_steps = timed_run(job, {"-a202", memory});
    const double per_step = (many_steps - one_step) / steps;

    // -- the parts of a step on the stored factor --
    run_context = RunContext{};
    solver_options = SolverOptions{};
    set_error_routine(solver_error_routine);
    run_context.data_version = 3;
    read_global_variables(job, run_context.glv, 3);
    solver_options.memory_mb = memory_mb;
    read_partition_info(job.c_str(), 2);
    std::int32_t n = 0;
    std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_thermal_kcols(job.c_str(), &n));
    const double profile = static_cast<double>(kcols[n + 1] - kcols[1]);
    const double loads = median_of_five([&] { transient_load_vectors(job.c_str()); });
    std::vector<double> solves;
    for (int i = 0; i < 5; ++i) {
        transient_load_vectors(job.c_str());
        const Clock::time_point t0 = Clock::now();
        solution2(job.c_str(), memory_mb, 2, 1);
        solves.push_back(seconds_since(t0));
    }
    std::sort(solves.begin(), solves.end());
    const double substitution = solves[2];
    const double results = median_of_five([&] { thermal_results(job.c_str(), 1); });

    write_text(input_path(job, "TT_TIMES"), tt_times(1));
    const double step_201 = timed_run(job, {"-a201", memory});

    std::printf("\nheat plate %d x %d nodes: %d heat freedoms, profile %.0f doubles (%.0f MB), -m %d\n", side, side,
                n, profile, profile * 8.0 / 1048576.0, memory_mb);
    std::printf("%-44s %10.3f s\n", "202, one step (set-up, factor, step)", one_step);
    std::printf("%-44s %10.3f s\n", ("202, " + std::to_string(steps + 1) + " steps").c_str(), many_steps);
    std::printf("%-44s %10.3f s\n", "202, one later step", per_step);
    std::printf("%-44s %10.3f s\n", "  load vector (transient_load_vectors)", loads);
    std::printf("%-44s %10.3f s\n", "  substitution (solution2)", substitution);
    std::printf("%-44s %10.3f s\n", "  results (thermal_results)", results);
    std::printf("%-44s %10.2f\n", "202 step / substitution", per_step / substitution);
    std::printf("%-44s %10.3f s\n", "201, one step", step_201);
    std::filesystem::remove_all(job);
    std::filesystem::remove(job + ".trv");
    return 0;
}

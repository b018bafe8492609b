// bench/eigen_bench.cpp — timed eigenvalue runs (type 301, p = 10, so
// q = 18, skyline solver "-s 0") on the plates of 3DSH4 shells and the
// blocks of 3DSOL8 solids of the model benchmark, given mass, from 10^4 to
// 10^5 freedoms.  Per model: the steps of the iteration, the seconds of
// set-up with mass, of the factorisation, per step of the substitution of
// the q vectors and of the vector work (projections, expansion, copies),
// of the final solve with expansion and normalisation, and the ratio of
// the whole type-301 run to a type-1 run of the same model in the same
// process; the peak resident memory of the model's run (each model runs in
// a process of its own).  Stores beyond one 2000 MB file run over
// partition files ("-sp"), as in the model benchmark.
//
// Usage: bench_eigen <scratch folder> [memory MB, default 1000] [largest
// freedoms, default 110000].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/error_routine.h"
#include "common/file_names.h"
#include "solver/analyses/eigen_drivers.h"
#include "solver/analyses/subspace_iteration.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/static_drivers.h"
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

// The model with steel's density and ten eigenvalues wanted (the stiffness
// diagonal written by the set-up).
ModelCase with_mass(std::string name, StaticJob j)
{
    j.model.mp[2] = 7850.0;
    j.glv[8] = 10;
    j.glv[9] = 4;
    return {std::move(name), std::move(j)};
}

// A fresh run state as the entry makes it, for job in data version 3.
void fresh_run(std::int32_t memory_mb)
{
    run_context = RunContext{};
    solver_options = SolverOptions{};
    run_context.data_version = 3;
    solver_options.memory_mb = memory_mb;
    solver_options.diag_report = 0;
    solver_options.stresses = 0;
    solver_options.partition_input = 1;
}

// Standard output of the solver's timing lines goes to /dev/null while a
// run lasts, so that the table stays readable.
struct QuietStdout {
    int saved = -1;
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

double peak_resident_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void run_case(const std::string &folder, const ModelCase &c, std::int32_t memory_mb)
{
    const std::string job = folder + "/" + c.name;
    std::filesystem::remove_all(job);
    write_static_job(job, c.job);
    // a store beyond one 2000 MB file runs over partition files
    std::string stfpart;
    make_input_filename(stfpart, job, "STFPART", 3);
    {
        std::ofstream out(stfpart);
        out << "2000\n";
        for (int p = 2; p <= 8; ++p)
            out << job << "_part" << p << " 2000\n";
    }
    double t_static = 0.0, t_eigen = 0.0;
    std::string failure;
    EigenPhaseTimes times;
    {
        QuietStdout quiet;
        try {
            fresh_run(memory_mb);
            auto t0 = std::chrono::steady_clock::now();
            run_linear_static(job.c_str(), 1);
            t_static = seconds_since(t0);
            fresh_run(memory_mb);
            t0 = std::chrono::steady_clock::now();
            dynamic_newrun(job.c_str(), 0, 0, 1);
            t_eigen = seconds_since(t0);
            times = eigen_phase_times;
        } catch (const SolverStop &stop) {
            failure = stop.message;
        }
    }
    if (!failure.empty()) {
        std::printf("%-10s %s\n", c.name.c_str(), failure.c_str());
    } else {
        const int steps = times.steps;
        std::printf("%-10s %9d %5d %8.2f %8.2f %10.3f %10.3f %8.2f %8.2f %8.2f %6.2f %8.0f\n", c.name.c_str(),
                    run_context.glv[2], steps, times.setup_and_mass, times.factorisation,
                    times.step_solves / steps, times.step_vector_work / steps, times.final_solve_and_normalise,
                    t_eigen, t_static, t_eigen / t_static, peak_resident_mb());
    }
    std::fflush(stdout);
    std::filesystem::remove_all(job);
    for (int p = 2; p <= 8; ++p)
        std::filesystem::remove(job + "_part" + std::to_string(p));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_eigen <scratch folder> [memory MB] [largest freedoms]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::int32_t memory_mb = argc > 2 ? std::atoi(argv[2]) : 1000;
    const long largest = argc > 3 ? std::atol(argv[3]) : 110000;
    std::filesystem::create_directories(folder);
    set_error_routine(solver_error_routine);

    std::vector<ModelCase> cases;
    for (int nx : {40, 90, 130})
        if (6L * (nx + 1) * (nx + 1) <= largest)
            cases.push_back(with_mass("plate" + std::to_string(nx), plate_3DSH4_job(nx)));
    for (int k : {14, 22, 31})
        if (3L * (k + 1) * (k + 1) * (k + 1) <= largest)
            cases.push_back(with_mass("solid" + std::to_string(k), solid_3DSOL8_job(k, k, k)));

    std::printf("type 301, p = 10 (q = 18), -s 0, memory budget -m %d MB, single thread\n", memory_mb);
    std::printf("%-10s %9s %5s %8s %8s %10s %10s %8s %8s %8s %6s %8s\n", "model", "freedoms", "steps", "setup s",
                "factor s", "solve/step", "vector/st", "final s", "301 s", "1 s", "ratio", "peak MB");
    // each model in a process of its own, so that the peak memory is the model's
    for (const ModelCase &c : cases) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            run_case(folder, c, memory_mb);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    return 0;
}

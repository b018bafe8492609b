// bench/eigen_bench.cpp — timed eigenvalue runs (type 301) on the plates
// of 3DSH4 shells and the blocks of 3DSOL8 solids of the model benchmark,
// given mass, each model in a process of its own (so that the peak
// resident memory is the model's).  Stores beyond one 2000 MB file run over
// partition files ("-sp"), as in the model benchmark.
//
// Default mode: p = 10 (q = 18) on the skyline solver ("-s 0"), single
// thread, from 10^4 to 10^5 freedoms.  Per model: the steps of the
// iteration, the seconds of set-up with mass, of the factorisation, per
// step of the substitution of the q vectors and of the vector work
// (projections, expansion, copies), of the final solve with expansion and
// normalisation, and the ratio of the whole type-301 run to a type-1 run of
// the same model in the same process.
//
// "-s100" mode: p = 20 (q = 28) on the sparse Cholesky factor with the
// vector sets in memory and DynRespData1.txt for the three axes.  Per
// model the same phases, the vector work against the substitution, the
// final expansion (Expand2_LinD) and the report alone, and the ratio of the
// "-s100" run to a "-s 0" run of type 301 with the same p on the same job
// (left out above --s0-largest freedoms).
//
// Usage: bench_eigen <scratch folder> [memory MB, default 1000] [largest
// freedoms, default 110000] [-s100] [--workers T] [--physmb MB]
// [--s0-largest N] [--model NAME].  The memory is the skyline's "-m";
// "-physmb" of the sparse runs defaults to the machine's memory; T = 1
// runs "-singlep"; "--model" runs the one model of that name.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "platform/system_info.h"
#include "solver/analyses/eigen_drivers.h"
#include "solver/analyses/subspace_iteration.h"
#include "solver/equations/worker_pool.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/static_drivers.h"
#include "solver/frame/units.h"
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

// The model with steel's density and p eigenvalues wanted (the stiffness
// diagonal written by the set-up).
ModelCase with_mass(std::string name, StaticJob j, std::int32_t p)
{
    j.model.mp[2] = 7850.0;
    j.glv[8] = p;
    j.glv[9] = 4;
    return {std::move(name), std::move(j)};
}

// Options of the "-s100" mode.
struct SparseMode {
    bool on = false;
    int workers = 0;            // 0: all the solver would take; 1: "-singlep"
    double physmb = 0.0;        // 0: the machine's memory
    long s0_largest = 110000;   // the "-s 0" comparison up to these freedoms
};

// A fresh run state as the entry makes it, for job in data version 3, on
// the skyline solver (solver flag 0) or the sparse factor (100).
void fresh_run(std::int32_t memory_mb, std::int32_t solver_flag = 0, const SparseMode &mode = SparseMode{})
{
    run_context = RunContext{};
    solver_options = SolverOptions{};
    run_context.data_version = 3;
    solver_options.memory_mb = memory_mb;
    solver_options.diag_report = 0;
    solver_options.stresses = 0;
    solver_options.partition_input = 1;
    solver_options.solver_flag = solver_flag;
    if (solver_flag == 100) {
        solver_options.physmb =
            mode.physmb > 0.0 ? mode.physmb : static_cast<double>(platform_physical_memory_bytes()) / 1048576.0;
        solver_options.threads = mode.workers == 1 ? 0 : 1;
        sparse_worker_count_hook = mode.workers > 1 ? mode.workers : 0;
    }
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

// Writes the job of the case (with its partition list) into folder.
std::string write_case(const std::string &folder, const ModelCase &c)
{
    const std::string job = folder + "/" + c.name;
    std::filesystem::remove_all(job);
    write_static_job(job, c.job);
    // a store beyond one 2000 MB file runs over partition files
    std::string stfpart;
    make_input_filename(stfpart, job, "STFPART", 3);
    std::ofstream out(stfpart);
    out << "2000\n";
    for (int p = 2; p <= 8; ++p)
        out << job << "_part" << p << " 2000\n";
    return job;
}

void remove_case(const std::string &job)
{
    std::filesystem::remove_all(job);
    for (int p = 2; p <= 8; ++p)
        std::filesystem::remove(job + "_part" + std::to_string(p));
}

void run_case(const std::string &folder, const ModelCase &c, std::int32_t memory_mb)
{
    const std::string job = write_case(folder, c);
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
    remove_case(job);
}

// The control file of the participation report: the three axes (the
// spectra and the load-case line are read but not used by type 301).
void write_directions(const std::string &job)
{
    std::string path;
    make_input_filename(path, job, "DYNRESPINFO.TXT", 3);
    std::ofstream out(path);
    out << "RICHTUNG1 = 1,0,0\nRICHTUNG2 = 0,1,0\nRICHTUNG3 = 0,0,1\n";
    for (int d = 1; d <= 3; ++d)
        out << "SPEKTRUM_R" << d << "_NAME=Spektrum " << d << "\nSPEKTRUM_R" << d << "_TYP=1\nSPEKTRUM_R" << d
            << "_NUMWERTE=2\n0,1\n1,3\n";
    out << "L1=R1,MODE1\nEND_L\n";
}

void run_sparse_case(const std::string &folder, const ModelCase &c, std::int32_t memory_mb, const SparseMode &mode)
{
    const std::string job = write_case(folder, c);
    write_directions(job);
    double t_sparse = 0.0, t_skyline = 0.0;
    std::int32_t n = 0, skyline_steps = 0;
    std::string failure;
    EigenPhaseTimes times;
    {
        QuietStdout quiet;
        try {
            fresh_run(memory_mb, 100, mode);
            // the report names its units, as the entry provides them
            read_global_variables(job.c_str(), run_context.glv, run_context.data_version);
            init_unit_systems();
            select_unit_system();
            auto t0 = std::chrono::steady_clock::now();
            dynamic_newrun(job.c_str(), 0, 0, 1);
            t_sparse = seconds_since(t0);
            times = eigen_phase_times;
            n = run_context.glv[2];
            free_unit_systems();
            sparse_worker_count_hook = 0;
            if (n <= mode.s0_largest) {
                fresh_run(memory_mb);
                t0 = std::chrono::steady_clock::now();
                dynamic_newrun(job.c_str(), 0, 0, 1);
                t_skyline = seconds_since(t0);
                skyline_steps = eigen_phase_times.steps;
            }
        } catch (const SolverStop &stop) {
            failure = stop.message;
        }
    }
    if (!failure.empty()) {
        std::printf("%-10s %s\n", c.name.c_str(), failure.c_str());
    } else {
        const int steps = times.steps;
        const double solve = times.step_solves / steps, vector = times.step_vector_work / steps;
        std::printf("%-10s %9d %5d %8.2f %8.2f %10.3f %10.3f %6.2f %8.3f %8.3f %8.2f", c.name.c_str(), n, steps,
                    times.setup_and_mass, times.factorisation, solve, vector, vector / solve, times.final_expansion,
                    times.participation_report, t_sparse);
        if (t_skyline > 0.0)
            std::printf(" %5d %8.2f %6.3f", skyline_steps, t_skyline, t_sparse / t_skyline);
        else
            std::printf(" %5s %8s %6s", "-", "-", "-");
        std::printf(" %8.0f\n", peak_resident_mb());
    }
    std::fflush(stdout);
    remove_case(job);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> positional;
    SparseMode mode;
    std::string only;   // "--model": this model alone
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-s100") == 0)
            mode.on = true;
        else if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            mode.workers = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--physmb") == 0 && i + 1 < argc)
            mode.physmb = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--s0-largest") == 0 && i + 1 < argc)
            mode.s0_largest = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc)
            only = argv[++i];
        else
            positional.emplace_back(argv[i]);
    }
    if (positional.empty() || positional.size() > 3) {
        std::fprintf(stderr, "usage: bench_eigen <scratch folder> [memory MB] [largest freedoms] [-s100] "
                             "[--workers T] [--physmb MB] [--s0-largest N] [--model NAME]\n");
        return 2;
    }
    const std::string folder = positional[0];
    const std::int32_t memory_mb = positional.size() > 1 ? std::atoi(positional[1].c_str()) : 1000;
    const long largest = positional.size() > 2 ? std::atol(positional[2].c_str()) : 110000;
    std::filesystem::create_directories(folder);
    set_error_routine(solver_error_routine);

    const std::int32_t p = mode.on ? 20 : 10;
    std::vector<ModelCase> cases;
    for (int nx : {40, 90, 130, 223})
        if (6L * (nx + 1) * (nx + 1) <= largest)
            cases.push_back(with_mass("plate" + std::to_string(nx), plate_3DSH4_job(nx), p));
    for (int k : {14, 22, 31, 46})
        if (3L * (k + 1) * (k + 1) * (k + 1) <= largest)
            cases.push_back(with_mass("solid" + std::to_string(k), solid_3DSOL8_job(k, k, k), p));

    if (mode.on) {
        fresh_run(memory_mb, 100, mode);
        std::printf("type 301, p = 20 (q = 28), -s100 with %d worker(s), -physmb %.0f, DynRespData1 for three "
                    "directions; against -s 0 with -m %d MB, single thread, up to %ld freedoms\n",
                    sparse_worker_count(), solver_options.physmb, memory_mb, mode.s0_largest);
        std::printf("%-10s %9s %5s %8s %8s %10s %10s %6s %8s %8s %8s %5s %8s %6s %8s\n", "model", "freedoms", "steps",
                    "setup s", "factor s", "solve/step", "vector/st", "v/s", "expand s", "resp1 s", "s100 s",
                    "steps", "s0 s", "ratio", "peak MB");
    } else {
        std::printf("type 301, p = 10 (q = 18), -s 0, memory budget -m %d MB, single thread\n", memory_mb);
        std::printf("%-10s %9s %5s %8s %8s %10s %10s %8s %8s %8s %6s %8s\n", "model", "freedoms", "steps", "setup s",
                    "factor s", "solve/step", "vector/st", "final s", "301 s", "1 s", "ratio", "peak MB");
    }
    // each model in a process of its own, so that the peak memory is the model's
    for (const ModelCase &c : cases) {
        if (!only.empty() && c.name != only)
            continue;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            if (mode.on)
                run_sparse_case(folder, c, memory_mb, mode);
            else
                run_case(folder, c, memory_mb);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("%-10s the run ended abnormally (status %d)\n", c.name.c_str(), status);
    }
    return 0;
}

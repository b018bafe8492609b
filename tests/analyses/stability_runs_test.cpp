// Nonlinear runs with a stability check after every converged increment
// (types 1002 and 1004): a clamped 2DPS8 strut under an axial tip load
// buckles at the Euler load of the cantilever, pi^2 EI / (4 L^2 P); the
// determinant falls towards it, the checks cap the steps near it and the
// load case ends at the first increment beyond it.  In tension no step is
// capped.  Also the files of the first check, and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/nonlinear_models.h"
#include "launcher/run_program.h"
#include "solver/analyses/load_step_control.h"
#include "solver/analyses/nonlinear_driver.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/work_files.h"
#include "support/solver_scope.h"

namespace {

using namespace nonlinear;

constexpr double kL = 500, kH = 10, kT = 1, kP = 100;

double euler_factor()
{
    const double EI = kE * kT * kH * kH * kH / 12;
    return 3.141592653589793 * 3.141592653589793 * EI / (4 * kL * kL * kP);
}

ProgramRun solvixcon(const std::string &job, const std::vector<std::string> &options)
{
    ProgramStart start;
    start.program = bin_dir() + "/solvixcon";
    start.args = {"-j", job, "-nw"};
    start.args.insert(start.args.end(), options.begin(), options.end());
    return run_program(start);
}

std::string tail(const ProgramRun &r)
{
    return r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0) + r.err;
}

std::vector<double> numbers(const std::string &text)
{
    std::vector<double> v;
    std::istringstream in(text);
    for (double x; in >> x;)
        v.push_back(x);
    return v;
}

// A row of the deflection log: load factor, deflection, stiffness
// parameter, determinant mantissa and power, slope, then the critical
// factors lambda mu_j.
struct LogRow {
    double lambda = 0, mantissa = 0, power = 0;
    std::vector<double> critical;
    double log100_det() const { return std::log10(mantissa) / 2 + power; }
    // the critical load factor of the increment: the first positive one
    double first_positive() const
    {
        for (double c : critical)
            if (c > 0.0)
                return c;
        return 1e20;
    }
};

// The increment rows of the log (the row of record 0 left out).
std::vector<LogRow> log_rows(const std::string &job, int lc, int node)
{
    std::string path;
    make_logfiles_filename(path, job, lc, "x" + std::to_string(node) + ".txt", 0, 3);
    std::istringstream in(read_file_text(path));
    std::vector<LogRow> rows;
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
        if (i < 4)
            continue;
        const std::vector<double> v = numbers(line);
        if (v.size() < 6)
            continue;
        LogRow r;
        r.lambda = v[0];
        r.mantissa = v[3];
        r.power = v[4];
        r.critical.assign(v.begin() + 6, v.end());
        rows.push_back(r);
    }
    return rows;
}

// LAMBDA_SP: the converged pairs (lambda, S) [1 .. n] and the load factor
// of the increment that was started last without converging (0 if none).
struct StepHistoryFile {
    std::vector<LoadStep> pairs;   // [0] unused
    double running = 0.0;
};

StepHistoryFile step_history(const std::string &job, int lc)
{
    const std::vector<double> v = numbers(read_file_text(incr_file(job, lc, "LAMBDA_SP")));
    StepHistoryFile h;
    h.pairs.assign(1, LoadStep{});
    std::size_t i = 3;   // increments started, displacement scale, reference norm
    for (; i + 1 < v.size(); i += 2)
        h.pairs.push_back({v[i], v[i + 1]});
    if (i < v.size())
        h.running = v[i];
    return h;
}

LambdaInfo lambda_info()
{
    LambdaInfo info;
    info.first_factor = 0.1;
    info.final_factor = 3.0;
    info.largest_step = 0.2;
    info.smallest_step = 0.01;
    info.levels.assign(1, 0.0);
    return info;
}

// Every step the run took equals the adaptive step recomputed from the step
// history and the increment's critical factor; returns how many of them the
// critical factor capped.
int expect_steps_of_the_checks(const StepHistoryFile &h, const std::vector<LogRow> &rows)
{
    const LambdaInfo info = lambda_info();
    const std::size_t converged = h.pairs.size() - 1;
    EXPECT_EQ(rows.size(), converged);
    int capped = 0;
    for (std::size_t n = 1; n <= converged && n <= rows.size(); ++n) {
        const double next = n < converged ? h.pairs[n + 1].lambda : h.running;
        if (next == 0.0)
            break;
        const double critical = rows[n - 1].first_positive();
        std::vector<LoadStep> pairs(h.pairs.begin(), h.pairs.begin() + static_cast<std::ptrdiff_t>(n) + 1);
        adapt_load_step(info, pairs, static_cast<std::int32_t>(n), critical);
        EXPECT_NEAR(next, pairs[n + 1].lambda, 1e-6) << "increment " << n + 1;
        const double cap = std::fmax(std::fmin(info.largest_step, 0.1 * (critical - h.pairs[n].lambda)),
                                     info.smallest_step);
        if (n > 1 && critical < 1e19 && cap < info.largest_step &&
            std::fabs(next - h.pairs[n].lambda - cap) < 1e-6)
            ++capped;
    }
    return capped;
}

struct StabilityRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
    Strip strip = strip_job(100, 2, kL, kH, kT, -kP, 0.0);
    std::string tip = std::to_string(strip.tip_mid);

    // Load case 1 the compression, 2 the same load in tension.
    void write_strut(const char *lambda = "0.1\n3.0\n0.2\n0.01\n")
    {
        StaticJob j = strip.job;
        j.model.li.push_back(load_flags({0}));
        j.model.f[2] = strip_job(100, 2, kL, kH, kT, kP, 0.0).job.model.f[1];
        j.glv[7] = 2;
        write_static_job(job, j);
        write_lambda(job, 1, lambda);
        write_lambda(job, 2, lambda);
    }
    std::vector<double> nl_values(int lc, const char *key) const { return be_file(nl_file(job, lc, key)); }
};

TEST_F(StabilityRun, StrutCompressedAndStretched)
{
    const double euler = euler_factor();
    // the first check alone: one increment of 0.1
    write_strut("0.1\n0.1\n0.2\n0.01\n");
    ProgramRun r = solvixcon(job, {"-a1002", "-lc", "1", "-stype", "0"});
    ASSERT_EQ(r.status, 0) << tail(r);
    const std::vector<unsigned char> first_factors = read_file_bytes(nl_file(job, 1, "LAMBDA_KRIT_I"));
    const std::vector<unsigned char> first_modes = read_file_bytes(nl_file(job, 1, "DEFPLOTB_I"));
    EXPECT_TRUE(read_file_bytes(nl_file(job, 1, "LAMBDA_KRIT")) == first_factors);

    write_strut();
    r = solvixcon(job, {"-a1002", "-deflog", "x" + tip, "-stype", "0"});
    ASSERT_EQ(r.status, 0) << tail(r);
    EXPECT_NE(r.out.find("stiffness matrix not positive definite"), std::string::npos) << tail(r);
    GLV glv;
    {
        SolverScope scope;
        read_global_variables(job.c_str(), glv, 3);
    }
    EXPECT_EQ(glv[18], 3);

    // -- compression: every check finds the Euler load --
    const std::vector<LogRow> rows = log_rows(job, 1, strip.tip_mid);
    ASSERT_GE(rows.size(), 5u);
    const std::vector<double> first = nl_values(1, "LAMBDA_KRIT_I"), last = nl_values(1, "LAMBDA_KRIT");
    ASSERT_EQ(first.size(), 6u);   // q = p + 3
    ASSERT_EQ(last.size(), 6u);
    EXPECT_NEAR(first[0], euler, 0.02 * euler);
    EXPECT_NEAR(last[0], euler, 0.02 * euler);
    double previous = 1e300;
    for (const LogRow &row : rows) {
        SCOPED_TRACE(row.lambda);
        ASSERT_EQ(row.critical.size(), 3u);
        EXPECT_NEAR(row.first_positive(), euler, 0.02 * euler);
        EXPECT_LT(row.log100_det(), previous);
        previous = row.log100_det();
    }
    // the later checks left the first check's files as they were
    EXPECT_TRUE(read_file_bytes(nl_file(job, 1, "LAMBDA_KRIT_I")) == first_factors);
    EXPECT_TRUE(read_file_bytes(nl_file(job, 1, "DEFPLOTB_I")) == first_modes);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(last[static_cast<std::size_t>(k)], rows.back().critical[static_cast<std::size_t>(k)], 1e-5);
    // the steps follow the checks; the load case ends at the first
    // increment beyond the critical factor
    const StepHistoryFile h = step_history(job, 1);
    EXPECT_GT(expect_steps_of_the_checks(h, rows), 0);
    EXPECT_LT(rows.back().lambda, rows.back().first_positive());
    EXPECT_GT(h.running, rows.back().first_positive());
    IterInfo info{};
    {
        SolverScope scope;
        read_iterinfo(job.c_str(), 1, &info, 3);
    }
    EXPECT_EQ(info.eigenvalue_count, 3);
    EXPECT_NEAR(info.check_load_factor, rows.back().lambda, 1e-6);

    // -- tension: every multiplier negative, no step capped, up to 3.0 --
    const std::vector<LogRow> stretched = log_rows(job, 2, strip.tip_mid);
    ASSERT_GE(stretched.size(), 5u);
    for (const LogRow &row : stretched) {
        for (double c : row.critical)
            EXPECT_LT(c, 0.0) << row.lambda;
    }
    EXPECT_EQ(expect_steps_of_the_checks(step_history(job, 2), stretched), 0);
    EXPECT_NEAR(stretched.back().lambda, 3.0, 1e-9);
    // its own files of the first check
    const std::vector<double> own = nl_values(2, "LAMBDA_KRIT_I");
    ASSERT_EQ(own.size(), 6u);
    EXPECT_NEAR(own[0], stretched.front().critical[0], 1e-5);
    EXPECT_TRUE(std::filesystem::exists(nl_file(job, 2, "DEFPLOTB_I")));
    for (int lc : {1, 2})
        for (const char *key : {"VECTORSB_I", "VECTORSB"})
            EXPECT_FALSE(std::filesystem::exists(nl_file(job, lc, key))) << lc << key;

    // -- modified Newton-Raphson finds the same critical factor --
    const std::vector<double> full = last;
    r = solvixcon(job, {"-a1004", "-lc", "1", "-stype", "0"});
    ASSERT_EQ(r.status, 0) << tail(r);
    EXPECT_NEAR(nl_values(1, "LAMBDA_KRIT_I")[0], first[0], 0.01 * first[0]);
    EXPECT_NEAR(nl_values(1, "LAMBDA_KRIT")[0], full[0], 0.01 * full[0]);
}

struct StabilityStops : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
    // 4 x 1 eight-node cells: 23 nodes, 46 equations
    Strip strip = strip_job(4, 1, 40, 4, 1, -10.0, 0.0);
    void SetUp() override
    {
        write_static_job(job, strip.job);
        write_lambda(job, 1, lambda_text(0.1, 1.0, 0.2, 0.01, {}));
    }
    bool incr_written() const { return std::filesystem::exists(incr_file(job, 1, "COORT")); }
};

TEST_F(StabilityStops, StopTheRun)
{
    // before any file of the load case
    ProgramRun r = solvixcon(job, {"-a1002", "-nev", "1001"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("number of eigenvalues too high"), std::string::npos) << tail(r);
    EXPECT_FALSE(incr_written());
    // more vectors than equations: after the first increment, before the
    // first check's iteration
    r = solvixcon(job, {"-a1004", "-nev", "44"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("full buckling: -nev 44 needs 47 iteration vectors but the model has 46 equations"),
              std::string::npos)
        << tail(r);
    EXPECT_TRUE(incr_written());
    EXPECT_FALSE(std::filesystem::exists(nl_file(job, 1, "LAMBDA_KRIT_I")));

    // the checks leave no factor record: the re-run types refuse what the
    // stiff folder holds after them
    ASSERT_EQ(solvixcon(job, {"-a1", "-s0"}).status, 0);
    r = solvixcon(job, {"-a1002", "-stype", "0"});
    ASSERT_EQ(r.status, 0) << tail(r);
    EXPECT_TRUE(std::filesystem::exists(nl_file(job, 1, "LAMBDA_KRIT")));
    r = solvixcon(job, {"-a2", "-s0"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("no current factorised stiffness matrix for solver 0"), std::string::npos) << tail(r);

    // the subspace step bound stops the run; it does not end the load case
    SolverScope scope;
    run_context.data_version = 3;
    solver_options.memory_mb = 10;
    solver_options.stype = 0;
    run_context.subspace_step_bound = 1;
    EXPECT_EQ(STOP_MESSAGE(run_nonlinear_loadcase(job.c_str(), 1, 1, 1, 3)).rfind(
                  "subspace iteration: no convergence after 1 steps", 0),
              0u);
}

} // namespace

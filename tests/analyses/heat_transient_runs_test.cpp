// Transient heat conduction as whole runs (types 201, 202, 203) against
// closed forms: the 1-D slab against its series solution, NAFEMS T3 with a
// boundary program, Newton cooling of a square; the time stepping and its
// copies, the user's programs, the refusals before the first step, the
// stops inside the loop while the messages are off, and the factor that
// type 203 accepts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "analyses/heat_models.h"
#include "solver/analyses/thermal_drivers.h"
#include "support/solver_scope.h"

using namespace heat_models;

namespace {

const std::string kProbe = std::string(TRAVO_BIN_DIR) + "/program_probe";
const std::string kBoundary = std::string(TRAVO_BIN_DIR) + "/heat_boundary_program";

struct TransientRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/slab";
    void TearDown() override
    {
        for (const char *name : {"PROBE_RECORD", "PROBE_EXIT"})
            unsetenv(name);
    }
};

std::string tt_times(double dt, double interval, double start, double duration, const std::string &pre = "NULL",
                     const std::string &post = "NULL")
{
    char text[600];
    std::snprintf(text, sizeof text, "# time step, output interval, start, duration\n%.17g\n%.17g\n%.17g\n%.17g\n%s\n%s\n",
                  dt, interval, start, duration, pre.c_str(), post.c_str());
    return text;
}

TimeTableRecord times_of(double dt, double interval, double start, double duration)
{
    TimeTableRecord t;
    t.time_step = dt;
    t.output_interval = interval;
    t.start_time = start;
    t.run_length = duration;
    return t;
}

// The slab of 100 x 1 mm 2DPS4 elements (k = rho = c = 1), T = 100 held at
// x = 0 from t = 0, the far end insulated, initially 0.
Wall slab(int elements = 100, double rho = 1.0)
{
    Wall w = wall("2DPS4", elements, 1, 100.0, 1.0, 1.0, rho, 1.0);
    w.job.model.thli = {LoadIndices{}, thermal_flags(true, false, false)};
    prescribe(w.job.model, 1, w.hot, 100.0);
    return w;
}

void write_transient_job(const std::string &job, const Wall &w, const std::string &times, double initial = 0.0)
{
    write_heat_job(job, w.job);
    write_text(input_path(job, "TT_TIMES"), times);
    write_node_doubles(input_path(job, "TEMPS0"),
                       std::vector<double>(static_cast<std::size_t>(w.job.glv[1]) + 1, initial));
}

// The series solution of the slab: T / 100 = 1 - sum 4 / ((2n+1) pi)
// sin((2n+1) pi x / 2L) exp(-((2n+1) pi / 2L)^2 t).
double slab_series(double x, double t, double L = 100.0)
{
    double s = 0.0;
    for (int n = 0; n < 200; ++n) {
        const double m = (2 * n + 1) * kPi / (2 * L);
        s += 4.0 / ((2 * n + 1) * kPi) * std::sin(m * x) * std::exp(-m * m * t);
    }
    return 100.0 * (1.0 - s);
}

// The node of the slab's lower edge at column i.
std::int32_t slab_node(int i)
{
    return i + 1;
}

std::string executable_script(const std::string &path, const std::string &body)
{
    write_text(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace

// The series values of the issue at x = L/2 and L, and 201 and 202 giving
// the same copies.
TEST_F(TransientRun, SlabAgainstItsSeriesSolution)
{
    EXPECT_NEAR(slab_series(50, 1000), 26.435, 1e-3);
    EXPECT_NEAR(slab_series(100, 10000), 89.202, 1e-3);
    std::vector<std::vector<unsigned char>> copies[2];
    const char *types[2] = {"-a202", "-a201"};
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(types[r]);
        const Wall w = slab();
        write_transient_job(job, w, tt_times(10, 1000, 0, 9000));
        ASSERT_EQ(run_solver(job, {types[r]}), 0) << job_error(job);
        const struct {
            int t, copy;
            double half, end;
        } expected[] = {{1000, 1000, 26.435, 5.069}, {5000, 5000, 73.781, 62.922}, {10000, 10000, 92.365, 89.202}};
        for (const auto &e : expected) {
            const std::vector<double> T =
                node_block(thres_path(job, "TPLOT" + std::to_string(e.copy)), w.job.glv[1]);
            EXPECT_NEAR(T[static_cast<std::size_t>(slab_node(50))], e.half, 0.2) << "t = " << e.t;
            EXPECT_NEAR(T[static_cast<std::size_t>(slab_node(100))], e.end, 0.2) << "t = " << e.t;
            copies[r].push_back(read_file_bytes(thres_path(job, "TPLOT" + std::to_string(e.copy))));
        }
        EXPECT_EQ(read_file_text(thincr_path(job, "CTIME")), "10000.0000000000\n");
        std::filesystem::remove_all(job);
    }
    EXPECT_EQ(copies[0], copies[1]);
}

// NAFEMS T3: a bar of 0.1 m, k = 35, rho = 7200, c = 440.5, T(0) = 0 and
// T(0.1 m) = 100 sin(pi t / 40) from the pre-program.  Lumped backward
// Euler approaches 36.6 at (0.08 m, 32 s) from below (36.51 with dt 0.1,
// left out here: each start of the program waits for its end).
TEST_F(TransientRun, NafemsT3WithABoundaryProgram)
{
    for (const double dt : {0.25}) {
        Wall w = wall("2DPS4", 40, 1, 0.1, 0.01, 35.0, 7200.0, 440.5);
        w.job.model.thli = {LoadIndices{}, thermal_flags(true, false, false)};
        prescribe(w.job.model, 1, w.hot, 0.0);
        prescribe(w.job.model, 1, w.cold, 0.0);
        write_transient_job(job, w, tt_times(dt, 32, 0, 0, "boundary"));
        ASSERT_EQ(symlink(kBoundary.c_str(), (job + "/progs/boundary").c_str()), 0);
        std::string control = std::to_string(dt) + "\n";
        for (std::int32_t n : w.hot)
            control += std::to_string(n) + " 0 0\n";
        for (std::int32_t n : w.cold)
            control += std::to_string(n) + " 100 40\n";
        write_text(job + "/progs/boundary.txt", control);
        ASSERT_EQ(run_solver(job, {"-a202"}), 0) << job_error(job);
        const std::vector<double> T = node_block(thres_path(job, "TPLOT32"), w.job.glv[1]);
        const double at = T[static_cast<std::size_t>(slab_node(32))];   // x = 0.08 m
        EXPECT_NEAR(at, 36.6, 0.3);
        EXPECT_LT(at, 36.6);
        EXPECT_NEAR(at, 36.43, 0.02);
        std::filesystem::remove_all(job);
    }
}

namespace {

// One 2DPS4 of 1 x 1 mm (rho = c = k = 1, thickness 1) with films h = 1 on
// its four edges (thickness 1), fluid at 0, TEMPS0 = 100.
Wall cooling_square()
{
    Wall w = wall("2DPS4", 1, 1, 1.0, 1.0, 1.0, 1.0, 1.0);
    TestModel &m = w.job.model;
    m.groups.push_back(heat_group("BOUND2", 4, 2001, {{1, 2}, {2, 4}, {4, 3}, {3, 1}}, 0, 2));
    m.idx2.push_back(frame_keyword("BOUND2", "G2", 4));
    for (double v : {1.0, 1.0, 1.0, 1.0})
        m.gp.push_back(v);
    m.thli = {LoadIndices{}, thermal_flags(false, true, false)};
    m.tfluid[1] = {NodeScalarRecord{}, node_value(1, 0.0), node_value(2, 0.0), node_value(3, 0.0),
                   node_value(4, 0.0)};
    w.job.glv = heat_glv(m, 1, 2);
    return w;
}

} // namespace

// Every step divides the uniform field by 1 + h P dt / (rho c A) = 1.4
// (1.2 with dt 0.05); type 203 makes one more step on the factor and
// capacity of the run before.
TEST_F(TransientRun, NewtonCoolingAndOneMoreStep)
{
    for (const double dt : {0.1, 0.05}) {
        SCOPED_TRACE(dt);
        const Wall w = cooling_square();
        write_transient_job(job, w, tt_times(dt, 1, 0, 1), 100.0);
        ASSERT_EQ(run_solver(job, {"-a202"}), 0) << job_error(job);
        const std::int64_t steps = plan_transient_steps(times_of(dt, 1, 0, 1)).steps;
        EXPECT_EQ(steps, dt == 0.1 ? 20 : 40);
        const double factor = dt == 0.1 ? 1.4 : 1.2;
        std::vector<double> T = node_block(thincr_path(job, "TEMPST"), 4);
        for (int n = 1; n <= 4; ++n)
            EXPECT_NEAR(T[static_cast<std::size_t>(n)] / (100.0 / std::pow(factor, steps)), 1.0, 1e-9);
        const std::vector<double> at_one = node_block(thres_path(job, "TPLOT1"), 4);
        EXPECT_NEAR(at_one[1] / (100.0 / std::pow(factor, steps / 2)), 1.0, 1e-9);

        const std::string ctime = read_file_text(thincr_path(job, "CTIME"));
        ASSERT_EQ(run_solver(job, {"-a203"}), 0) << job_error(job);
        EXPECT_EQ(read_file_text(thincr_path(job, "CTIME")), ctime);   // 203 leaves the time alone
        T = node_block(thincr_path(job, "TEMPST"), 4);
        for (int n = 1; n <= 4; ++n)
            EXPECT_NEAR(T[static_cast<std::size_t>(n)] / (100.0 / std::pow(factor, steps + 1)), 1.0, 1e-9);
        EXPECT_EQ(read_file_bytes(thres_path(job, "TPLOT")), read_file_bytes(thincr_path(job, "TEMPST")));
        std::filesystem::remove_all(job);
    }
}

// 203 refuses a factor that is not the current one of a transient run: none
// at all, a steady run's, or a transient factor whose capacity has changed.
TEST_F(TransientRun, OneMoreStepNeedsTheCurrentTransientFactor)
{
    const char *refusal = "no current factor of a transient heat run: run analysis type 201 or 202 first";
    const Wall w = cooling_square();
    write_transient_job(job, w, tt_times(0.1, 1, 0, 1), 100.0);
    EXPECT_EQ(run_solver(job, {"-a203"}), -1);
    EXPECT_EQ(job_error(job), refusal);

    // (the reactions of an earlier model go with the steady run)
    std::filesystem::create_directories(job + "/thres");
    write_text(thres_path(job, "PRD_REAC"), "old");
    ASSERT_EQ(run_solver(job, {"-a101"}), 0) << job_error(job);
    EXPECT_FALSE(std::filesystem::exists(thres_path(job, "PRD_REAC")));
    EXPECT_EQ(run_solver(job, {"-a203"}), -1);
    EXPECT_EQ(job_error(job), refusal);

    ASSERT_EQ(run_solver(job, {"-a201"}), 0) << job_error(job);
    ASSERT_EQ(run_solver(job, {"-a203"}), 0) << job_error(job);
    // the same capacity file written again: its stamp is no longer the record's
    const std::vector<double> capacity = be_doubles(thstiff_path(job, "CAPACITY"));
    std::vector<double> doubled = {0.0};
    for (double c : capacity)
        doubled.push_back(2.0 * c);
    write_node_doubles(thstiff_path(job, "CAPACITY"), doubled);
    EXPECT_EQ(run_solver(job, {"-a203"}), -1);
    EXPECT_EQ(job_error(job), refusal);
}

// Dt 10, interval 100, start 0, duration 1000: 110 steps (t = 10 .. 1100)
// and the copies of 100, 200, ... 1100; the programs run around every step
// with {"abc", "-j", job}.
TEST_F(TransientRun, StepsCopiesAndProgramsOfARun)
{
    const Wall w = slab(10);
    write_transient_job(job, w, tt_times(10, 100, 0, 1000, "pre", "post.sh"));
    ASSERT_EQ(symlink(kProbe.c_str(), (job + "/progs/pre").c_str()), 0);
    const std::string record = folder.path + "/record", post_record = folder.path + "/post";
    setenv("PROBE_RECORD", record.c_str(), 1);
    executable_script(job + "/progs/post.sh", "echo \"post $1 $2 $(cat \"$2/thincr/ctime\")\" >> '" + post_record + "'\n");
    ASSERT_EQ(run_solver(job, {"-a202"}), 0) << job_error(job);

    const std::string pre = read_file_text(record), post = read_file_text(post_record);
    EXPECT_EQ(count_of(pre, "end\n"), 110);
    // three arguments, and nothing open beyond descriptors 0 to 2
    EXPECT_EQ(count_of(pre, "arg abc\narg -j\narg " + job + "\nnice "), 110);
    EXPECT_EQ(count_of(post, "post -j " + job + " "), 110);
    // the post-program sees the time of the step just made
    EXPECT_NE(post.find("post -j " + job + " 10.0000000000\n"), std::string::npos);
    EXPECT_NE(post.find("post -j " + job + " 1100.0000000000\n"), std::string::npos);
    int copies = 0;
    for (const auto &entry : std::filesystem::directory_iterator(job + "/thres"))
        copies += entry.path().filename().string().rfind("tplot", 0) == 0 &&
                  entry.path().filename().string() != "tplot";
    EXPECT_EQ(copies, 11);
    for (int t = 100; t <= 1100; t += 100)
        EXPECT_TRUE(std::filesystem::exists(thres_path(job, "TPLOT" + std::to_string(t)))) << t;
    const std::string log = run_log(job);
    EXPECT_EQ(count_of(log, "time="), 110);
    EXPECT_NE(log.find("file TPLOT1100 for time:1100.000000\n"), std::string::npos);
    // the set-up and solution of the steps print nothing
    EXPECT_EQ(log.find("Erstellung der Waermeleitmatrix"), std::string::npos);
    EXPECT_EQ(count_of(log, "Warning"), 0);
}

// Programs that are missing, fail or are ended by a signal are noted in
// the run log and ignored.
TEST_F(TransientRun, FailingProgramsAreNotedAndIgnored)
{
    const Wall w = slab(10);
    write_transient_job(job, w, tt_times(10, 100, 0, 0, "missing", "fails.sh"));
    executable_script(job + "/progs/fails.sh", "exit 3\n");
    ASSERT_EQ(run_solver(job, {"-a202"}), 0) << job_error(job);
    std::string log = run_log(job);
    EXPECT_EQ(count_of(log, "progs/missing' not found -- ignored\n"), 10);
    EXPECT_EQ(count_of(log, "progs/fails.sh' ended with exit code 3 -- ignored\n"), 10);

    write_text(input_path(job, "TT_TIMES"), tt_times(10, 100, 0, 0, "killed.sh", "plain"));
    executable_script(job + "/progs/killed.sh", "kill -9 $$\n");
    write_text(job + "/progs/plain", "not a program\n");   // not executable
    ASSERT_EQ(run_solver(job, {"-a202"}), 0) << job_error(job);
    log = run_log(job);
    EXPECT_EQ(count_of(log, "progs/killed.sh' was ended by signal 9"), 10);
    EXPECT_EQ(count_of(log, "progs/plain' could not be started (error code 13) -- ignored\n"), 10) << log;
}

// A start at or beyond interval + duration makes no step but writes CTIME
// and TEMPST; an interval of 0.5 with dt 0.1 would copy several steps to
// one name and is refused before anything is written; with dt 10 every
// step is an output step of its own.
TEST_F(TransientRun, StartsAndIntervals)
{
    const Wall w = slab(10);
    write_transient_job(job, w, tt_times(10, 100, 1100, 1000), 7.0);
    ASSERT_EQ(run_solver(job, {"-a202"}), 0) << job_error(job);
    EXPECT_EQ(read_file_text(thincr_path(job, "CTIME")), "1100.0000000000\n");
    EXPECT_EQ(read_file_bytes(thincr_path(job, "TEMPST")), read_file_bytes(input_path(job, "TEMPS0")));
    EXPECT_FALSE(std::filesystem::exists(thres_path(job, "TPLOT")));
    std::filesystem::remove_all(job);

    write_transient_job(job, w, tt_times(0.1, 0.5, 0, 10));
    EXPECT_EQ(run_solver(job, {"-a202"}), -1);
    EXPECT_EQ(job_error(job), "output times 1.000000 and 1.500000 both give the copy TPLOT1: the output interval of "
                              "TT_TIMES is too small for its time step");
    EXPECT_FALSE(std::filesystem::exists(thincr_path(job, "CTIME")));
    std::filesystem::remove_all(job);

    write_transient_job(job, w, tt_times(10, 0.5, 0, 10));
    ASSERT_EQ(run_solver(job, {"-a202"}), 0) << job_error(job);
    EXPECT_TRUE(std::filesystem::exists(thres_path(job, "TPLOT10")));
    EXPECT_TRUE(std::filesystem::exists(thres_path(job, "TPLOT20")));
    EXPECT_EQ(read_file_text(thincr_path(job, "CTIME")), "20.0000000000\n");
    std::filesystem::remove_all(job);

    // a program outside "progs" is refused before anything is written
    write_transient_job(job, w, tt_times(10, 100, 0, 0, "NULL", "../bin/post"));
    EXPECT_EQ(run_solver(job, {"-a202"}), -1);
    EXPECT_EQ(job_error(job), "invalid program name: ../bin/post 'make_jobprog_filename'");
    EXPECT_FALSE(std::filesystem::exists(thincr_path(job, "CTIME")));
}

// The plan of the steps as the run makes them, through the CTIME text.
TEST(TransientPlan, StepsCopiesAndRefusals)
{
    SolverScope scope;
    struct Case {
        double dt, interval, start, duration;
        std::int64_t steps, copies;
        const char *stop;
    } cases[] = {
        {10, 100, 0, 1000, 110, 11, nullptr},
        {10, 100, 1100, 1000, 0, 0, nullptr},
        {10, 0.5, 0, 10, 2, 2, nullptr},
        {10, 100, -0.5, 0, 11, 1, nullptr},   // t = 99.5 lies within 2 of 100: copy 99
        {0.25, 32, 0, 0, 128, 1, nullptr},
        {0.1, 0.5, 0, 10, 0, 0, "output times 1.000000 and 1.500000 both give the copy TPLOT1"},
        {1e-12, 1, 0, 1, 0, 0, "does not advance the time 0.0000000000"},
        {10, 100, -111.5, 0, 0, 0, "output time -101.500000 of TT_TIMES gives no copy number of TPLOT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.dt) + " " + std::to_string(c.interval) + " " + std::to_string(c.start));
        TransientStepPlan plan;
        const std::string stop = STOP_MESSAGE(plan = plan_transient_steps(times_of(c.dt, c.interval, c.start, c.duration)));
        if (c.stop) {
            EXPECT_NE(stop.find(c.stop), std::string::npos) << stop;
            continue;
        }
        EXPECT_EQ(stop, "");
        EXPECT_EQ(plan.steps, c.steps);
        EXPECT_EQ(plan.copies, c.copies);
    }
}

// Every memory budget gives the same bits (with "-m 1" the set-up of a
// 61 x 61 node plate needs several blocks), and "-nc" on a job whose
// prescribed nodes were never counted reproduces the checked run.
TEST_F(TransientRun, BudgetsAndTheCheckSwitchGiveTheSameBits)
{
    Wall w = wall("2DPS4", 60, 60, 60.0, 60.0, 1.0, 1.0, 1.0);
    w.job.model.thli = {LoadIndices{}, thermal_flags(true, false, false)};
    prescribe(w.job.model, 1, w.hot, 100.0);
    const struct {
        std::vector<std::string> options;
    } runs[] = {{{"-a201", "-m1"}}, {{"-a201", "-m100"}}, {{"-a201", "-nc"}}};
    std::vector<unsigned char> reference;
    for (const auto &run : runs) {
        write_transient_job(job, w, tt_times(1, 3, 0, 0));
        ASSERT_EQ(run_solver(job, run.options), 0) << job_error(job);
        const std::vector<unsigned char> tplot = read_file_bytes(thres_path(job, "TPLOT3"));
        ASSERT_EQ(tplot.size(), 8u * 61 * 61);
        if (reference.empty())
            reference = tplot;
        EXPECT_EQ(tplot, reference);
        std::filesystem::remove_all(job);
    }
    // the steady set-up of the same plate shows its blocks
    write_transient_job(job, w, tt_times(1, 3, 0, 0));
    ASSERT_EQ(run_solver(job, {"-a101", "-m1"}), 0) << job_error(job);
    EXPECT_GE(count_of(run_log(job), " (of 3721)\n"), 2);
}

// Without density every step gives the steady field.
TEST_F(TransientRun, ZeroDensityGivesTheSteadyField)
{
    Wall w = slab(10, 0.0);
    prescribe(w.job.model, 1, w.cold, 0.0);
    write_transient_job(job, w, tt_times(10, 10, 0, 20), 55.0);
    ASSERT_EQ(run_solver(job, {"-a202"}), 0) << job_error(job);
    for (const char *copy : {"TPLOT10", "TPLOT20", "TPLOT30"}) {
        const std::vector<double> T = node_block(thres_path(job, copy), w.job.glv[1]);
        for (std::size_t n = 1; n < T.size(); ++n)
            EXPECT_NEAR(T[n], 100.0 - 10.0 * w.nodes_at_x[n], 1e-2) << copy << " node " << n;
    }
}

// A transient run of a job with two thermal load cases solves the one
// vector of load case 1, after the warning.
TEST_F(TransientRun, SeveralLoadCasesSolveOneVector)
{
    Wall w = slab(10);
    w.job.model.thli.push_back(thermal_flags(true, false, false));
    prescribe(w.job.model, 2, w.hot, -40.0);
    w.job.glv[6] = 2;
    write_transient_job(job, w, tt_times(10, 10, 0, 0));
    ASSERT_EQ(run_solver(job, {"-a202"}), 0) << job_error(job);
    EXPECT_NE(run_log(job).find("Warning: only the first loadcase is used for thermal transient analysis.\n"),
              std::string::npos);
    const std::vector<double> T = node_block(thres_path(job, "TPLOT10"), w.job.glv[1]);
    EXPECT_EQ(read_file_bytes(thres_path(job, "TPLOT10")).size(), 8u * static_cast<std::size_t>(w.job.glv[1]));
    EXPECT_NEAR(T[1], 100.0, 1e-2);
    EXPECT_GT(T[2], 0.0);
}

// A TPRESD1 that the pre-program damages stops the run inside the loop,
// where the messages are off: the message reaches the job file and the log.
TEST_F(TransientRun, DamagedInputFromThePreProgram)
{
    const Wall w = slab(10);
    write_transient_job(job, w, tt_times(10, 100, 0, 0, "boundary"));
    ASSERT_EQ(symlink(kBoundary.c_str(), (job + "/progs/boundary").c_str()), 0);
    write_text(job + "/progs/boundary.txt", "10\n1 100 0\n12 100 0\ndamage\n");
    EXPECT_EQ(run_solver(job, {"-a202"}), -1);
    const std::string stop = job_error(job);
    EXPECT_NE(stop.find(input_path(job, "TPRESD1")), std::string::npos) << stop;
    EXPECT_NE(run_log(job).find(stop), std::string::npos) << run_log(job);
}

// The time in CTIME, rewritten by a program between two steps: a text that
// is no number stops the run, a time that went back would overwrite a copy.
TEST_F(TransientRun, TimeRewrittenByAProgram)
{
    const Wall w = slab(10);
    write_transient_job(job, w, tt_times(10, 10, 0, 100, "NULL", "clock.sh"));
    executable_script(job + "/progs/clock.sh", "echo 'ten past' > \"$2/thincr/ctime\"\n");
    EXPECT_EQ(run_solver(job, {"-a202"}), -1);
    EXPECT_EQ(job_error(job), "the time file '" + thincr_path(job, "CTIME") + "' does not hold a time");
    EXPECT_TRUE(std::filesystem::exists(thres_path(job, "TPLOT10")));

    executable_script(job + "/progs/clock.sh", "echo 0 > \"$2/thincr/ctime\"\n");
    EXPECT_EQ(run_solver(job, {"-a202"}), -1);
    EXPECT_EQ(job_error(job), "the copy TPLOT10 for time 10.000000 was made before in this run: the time in CTIME "
                              "has gone back");
}

// The start files and the copies: a missing TEMPS0 is noted and the run
// starts from the TEMPST it finds; a short one, or one of an element node
// beyond the model, stops with its message; a copy that cannot be written
// stops the run.
TEST_F(TransientRun, StartFilesCopiesAndElementNodes)
{
    const Wall w = slab(10);
    write_transient_job(job, w, tt_times(10, 10, 0, 0));
    std::filesystem::remove(input_path(job, "TEMPS0"));
    std::filesystem::create_directories(job + "/thincr");
    write_node_doubles(thincr_path(job, "TEMPST"), std::vector<double>(static_cast<std::size_t>(w.job.glv[1]) + 1, 100.0));
    ASSERT_EQ(run_solver(job, {"-a202"}), 0) << job_error(job);
    EXPECT_NE(run_log(job).find("no initial temperatures '" + input_path(job, "TEMPS0") + "': the run starts from '" +
                                thincr_path(job, "TEMPST") + "'\n"),
              std::string::npos);
    // from 100 everywhere the slab stays at 100
    const std::vector<double> T = node_block(thres_path(job, "TPLOT10"), w.job.glv[1]);
    for (std::size_t n = 1; n < T.size(); ++n)
        EXPECT_NEAR(T[n], 100.0, 1e-2) << n;

    std::filesystem::create_directories(input_path(job, "TEMPS0"));
    EXPECT_EQ(run_solver(job, {"-a202"}), -1);
    EXPECT_EQ(job_error(job), "can't open " + input_path(job, "TEMPS0") + " 'fileopen'");
    std::filesystem::remove(input_path(job, "TEMPS0"));

    write_node_doubles(input_path(job, "TEMPS0"), std::vector<double>(5, 0.0));
    EXPECT_EQ(run_solver(job, {"-a202"}), -1);
    EXPECT_EQ(job_error(job), "Error reading file '" + thincr_path(job, "TEMPST") + "' 'read_tempst'");
    std::filesystem::remove_all(job);

    write_transient_job(job, w, tt_times(10, 10, 0, 0));
    std::filesystem::create_directories(thres_path(job, "TPLOT10"));
    EXPECT_EQ(run_solver(job, {"-a202"}), -1);
    EXPECT_EQ(job_error(job), "can't open " + thres_path(job, "TPLOT10") + " 'fileopen'");
    std::filesystem::remove_all(job);

    Wall broken = slab(10);
    broken.job.model.groups[0].elements[4][3] = 23;
    write_transient_job(job, broken, tt_times(10, 10, 0, 0));
    EXPECT_EQ(run_solver(job, {"-a201", "-optbw", "0"}), -1);
    EXPECT_EQ(job_error(job), "Element 5 of group 1 refers to undefined node 23");
}

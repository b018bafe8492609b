// The parts of the nonlinear load case as tables: the adaptive load step,
// the scaled norm, the determinant of the pivots, LAMBDA<lc> and its
// refusals, the "-deflog" lists; and the driver's stops and skips, with the
// iteration and increment bounds lowered.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "analyses/nonlinear_models.h"
#include "launcher/run_program.h"
#include "solver/analyses/deflection_logs.h"
#include "solver/analyses/increment_files.h"
#include "solver/analyses/load_step_control.h"
#include "solver/analyses/nonlinear_driver.h"
#include "solver/analyses/stability_check.h"
#include "solver/frame/work_files.h"
#include "support/solver_scope.h"
#include "support/text_block.h"

namespace {

using namespace nonlinear;

TEST(LoadStep, AdaptiveStepCases)
{
    // The expected value is the new load factor itself, not the step: with the last factor 4.0 and
    // a step of 0.1 it is 4.1. A critical factor of 1e20 means that none is known, the value
    // critical_load_factor gives for a record without eigenvalues.
    struct Case {
        const char *name;
        double largest, smallest, critical;
        std::vector<LoadStep> pairs;   // 1-based
        double expected;
    };
    // The snap row stands at 0.95 after a step of 0.1, so tripling would lead to 1.25; since that
    // passes 1.0, the factor lands on 1.0 first. Starting from exactly 1.0 the same tripling is
    // kept and gives 1.3. With a single earlier pair there is no previous step to scale, so 0.3
    // becomes 0.6 even though the largest step is 0.01.
    const Case cases[] = {
        // cap 0.1 (5 - 4) = 0.1; the stiffness change gives no smaller step
        {"cap near critical", 0.5, 0.05, 5.0, {{}, {3.8, 1.0}, {4.0, 1.0}}, 4.1},
        {"cap not below smallest", 0.5, 0.2, 5.0, {{}, {3.8, 1.0}, {4.0, 1.0}}, 4.2},
        {"snap to 1.0", 0.5, 0.01, 1e20, {{}, {0.85, 1.0}, {0.95, 1.0}}, 1.0},
        {"no snap from 1.0", 0.5, 0.01, 1e20, {{}, {0.9, 1.0}, {1.0, 1.0}}, 1.3},
        {"second doubles", 0.01, 0.001, 1e20, {{}, {0.3, 1.0}}, 0.6},
        // 0.1 S d / dS = 0.1 x 0.5 x 0.1 / 0.5 = 0.01 < d / 3: d / 3 wins
        {"d/3 bound", 0.5, 0.001, 1e20, {{}, {0.2, 1.0}, {0.3, 0.5}}, 0.3 + 0.1 / 3},
        // largest step 1, no stiffness change: 3 d wins
        {"3d bound", 1.0, 0.001, 1e20, {{}, {0.1, 1.0}, {0.2, 1.0}}, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LambdaInfo info;
        info.largest_step = c.largest;
        info.smallest_step = c.smallest;
        std::vector<LoadStep> pairs = c.pairs;
        // Entry 0 is padding, so the last filled pair is at size - 1. The result is read one place
        // beyond it, which means that adapt_load_step has to leave the vector at least one entry
        // longer.
        const std::int32_t n = static_cast<std::int32_t>(pairs.size()) - 1;
        adapt_load_step(info, pairs, n, c.critical);
        EXPECT_NEAR(pairs[static_cast<std::size_t>(n) + 1].lambda, c.expected, 1e-14);
    }
}

TEST(LoadStep, ScaledNormAndCriticalFactor)
{
    SolverScope scope;
    // The squares of 1e200 would overflow a double, so the big vector only gives a finite norm if
    // its entries are scaled down before they are squared and summed.
    const double a[2] = {3, -3}, big[3] = {1e200, -1e200, 1e-10}, negative[2] = {-1, -2}, zero[3] = {0, 0, 0};
    EXPECT_NEAR(scaled_norm(a, 2, "x").norm, 4.2426407, 1e-7);
    const ScaledNorm b = scaled_norm(big, 3, "x");
    EXPECT_TRUE(std::isfinite(b.norm));
    EXPECT_NEAR(b.norm / 1e200, std::sqrt(2.0), 1e-12);
    // A scale taken from the signed maximum would be -1 here; it has to come from magnitudes to be
    // positive.
    EXPECT_GT(scaled_norm(negative, 2, "x").scale, 0.0);
    // A zero vector has no usable scale, so the call stops, and the text is the caller's third
    // argument.
    EXPECT_EQ(STOP_MESSAGE(scaled_norm(zero, 3, "All deflections are zero !")), "All deflections are zero !");
    IncrementRecord r;
    r.load_factor = 2.0;
    EXPECT_EQ(critical_load_factor(r), 1e20);
    // The critical factor is the load factor times an eigenvalue: 2.0 x 1.5 = 3.0. The negative
    // eigenvalue, which would give -8, is passed over although it comes first.
    r.eigenvalue_count = 3;
    r.eigenvalues[1] = -4.0;
    r.eigenvalues[2] = 1.5;
    EXPECT_EQ(critical_load_factor(r), 3.0);
    // The value is log100 of m x 100^k: 1.25 x 100 = 125, and half of log10(125) is its logarithm
    // to base 100.
    EXPECT_NEAR(log100_value(1.25, 1), std::log10(125.0) / 2, 1e-15);
}

TEST(LoadStep, PivotDeterminant)
{
    SolverScope scope;
    double m = 0;
    std::int32_t k = 0;
    // Pivots start at index 1; the leading 0 is padding and would make the product zero if it were
    // counted. The product 250 x 0.5 = 125 is returned as m = 1.25 and k = 1, meaning m x 100^k,
    // which keeps long products within the range of a double.
    const double p1[3] = {0, 250, 0.5};
    pivot_determinant(p1, 2, &m, &k);
    EXPECT_NEAR(m, 1.25, 1e-15);
    EXPECT_EQ(k, 1);
    // m and k still hold the previous result, so this also shows that each call starts afresh:
    // 0.001 = 0.1 x 100^-1.
    const double p2[2] = {0, 0.001};
    pivot_determinant(p2, 1, &m, &k);
    EXPECT_NEAR(m, 0.1, 1e-15);
    EXPECT_EQ(k, -1);
    const double p3[3] = {0, 2.0, 0.0};
    EXPECT_EQ(STOP_MESSAGE(pivot_determinant(p3, 2, &m, &k)), "unexpected error, d[2]=0.0");
    // An infinite pivot ends in the same stop as a zero one, with the same wording and its own
    // index.
    const double p4[2] = {0, std::numeric_limits<double>::infinity()};
    EXPECT_EQ(STOP_MESSAGE(pivot_determinant(p4, 1, &m, &k)), "unexpected error, d[1]=0.0");
}

TEST(LoadStep, LambdaFileAndItsRefusals)
{
    SolverScope scope;
    auto parse = [](const std::string &text) {
        TextBlock tb(text);
        return parse_lambda_info(tb.block, tb.used);
    };
    // The four leading values are read by position: first factor, final factor, largest step,
    // smallest step. Numbered output levels follow. A comment may fill a line or come after a
    // value, and levels keep their 1-based numbers, so levels[2] is 1.0.
    const LambdaInfo ok = parse("# steps\n0.1\n1.0\t# final\n0.2\n0.01\n1 0.25\n2 1.0\n");
    EXPECT_EQ(ok.first_factor, 0.1);
    EXPECT_EQ(ok.final_factor, 1.0);
    EXPECT_EQ(ok.largest_step, 0.2);
    EXPECT_EQ(ok.smallest_step, 0.01);
    ASSERT_EQ(ok.level_count, 2);
    EXPECT_EQ(ok.levels[2], 1.0);
    // The output levels are optional; the four leading values are not, as the refusal with only
    // three of them shows.
    EXPECT_EQ(parse("0.1\n1\n0.2\n0.01\n").level_count, 0);
    const std::string bad = "Unexpected error in LAMBDA0 'ReadLambdaInfo'";
    const struct {
        const char *text, *message;
    } refusals[] = {
        {"0.1\n1\n0.2\n0.01\n1 0.2\n3 0.5\n", bad.c_str()},
        {"0.1\n1\n0.2\n0.01\n1 0.5\n2 0.2\n",
         "error in LAMBDA0, load levels for output must be in ascending order 'ReadLambdaInfo'"},
        {"0.1\n1\n0.2\n0.01\n1 0\n", "error in LAMBDA0, load levels <=0.0 for output not allowed 'ReadLambdaInfo'"},
        {"0\n1\n0.2\n0.01\n", bad.c_str()},
        {"-0.1\n1\n0.2\n0.01\n", bad.c_str()},
        {"0,5\n1\n0.2\n0.01\n", bad.c_str()},
        {"nan\n1\n0.2\n0.01\n", bad.c_str()},
        {"0.1\n1\n0.2\n", bad.c_str()},
        {"0.1\n1\n0.2\n0.01\n1 0.5 x\n", bad.c_str()},
        {"0.1\n2e19\n0.2\n0.01\n", bad.c_str()},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(STOP_MESSAGE(parse(r.text)), r.message);
    }
}

TEST(DeflectionLogs, Specs)
{
    SolverScope scope;
    run_context.data_version = 3;
    // Letters are accepted in either case and entries follow each other without a separator. RX5
    // is freedom 4 at node 5, y5 is freedom 2, and the file names use lower case.
    solver_options.deflog = "RX5y5";
    const std::vector<DeflogEntry> e = get_deflogs("/tmp/job", count_deflogs(), 1);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].freedom, 4);
    EXPECT_EQ(e[0].node, 5);
    EXPECT_NE(e[0].path.find("logfiles/loadcase1/rx5.txt"), std::string::npos) << e[0].path;
    EXPECT_EQ(e[1].freedom, 2);
    EXPECT_NE(e[1].path.find("y5.txt"), std::string::npos);
    // These lists cover node 0, a rotation without its axis, two letters before one number, the
    // number first, a blank between entries, a node number beyond 32 bits, unknown letters and a
    // missing number. The count of 10 exceeds the entries in each list, so the count check tested
    // below cannot be what stops them.
    for (const char *list : {"x0", "r5", "xy5", "5x", "x5 y6", "x99999999999", "q5", "rw5", "x"}) {
        SCOPED_TRACE(list);
        solver_options.deflog = list;
        EXPECT_EQ(STOP_MESSAGE(get_deflogs("/tmp/job", 10, 1)), "wrong format for 'deflog' option");
    }
    // The list is valid but holds two entries against a count of 1, so the mismatch is refused
    // with a different message.
    solver_options.deflog = "x1y2";
    EXPECT_EQ(STOP_MESSAGE(get_deflogs("/tmp/job", 1, 1)), "unexpected error, 'get_deflogs'");
    IncrementRecord r;
    // Only the last argument differs between these two calls, and each value reaches its own stop.
    EXPECT_EQ(STOP_MESSAGE(write_logs("/tmp/job", r, 1, 2)), "unexpected error 3 in 'write_logs'");
    EXPECT_EQ(STOP_MESSAGE(write_logs("/tmp/job", r, 1, 3)), "unexpected error 2 in 'write_logs'");
}

// COORT keeps two coordinates per node for an axisymmetric (GLV[24] 1) and
// a plane job (2), the input values unchanged.
TEST(IncrementFiles, InitialCoordinatesOfPlaneAndAxisymmetricJobs)
{
    TempFolder folder;
    const std::string job = folder.path + "/job";
    for (std::int32_t dimension : {1, 2}) {
        SCOPED_TRACE(dimension);
        Strip s = strip_job(2, 1, 20, 4, 1, 0.0, 1.0);
        s.job.glv[24] = dimension;
        write_static_job(job, s.job);
        SolverScope scope;
        run_context.data_version = 3;
        write_initial_coort(job.c_str(), 1);
        const std::vector<double> coort = be_file(incr_file(job, 1, "COORT"));
        // Model coordinates are 1-based with a padding entry, while COORT is a plain run of
        // doubles from 0: node 3 is at positions 4 and 5. The size check rules out a stored third
        // coordinate.
        const std::size_t nodes = s.job.model.coords.size() - 1;
        ASSERT_EQ(coort.size(), 2 * nodes);
        for (std::size_t k = 1; k <= nodes; ++k) {
            EXPECT_EQ(coort[2 * (k - 1)], s.job.model.coords[k][0]) << k;
            EXPECT_EQ(coort[2 * (k - 1) + 1], s.job.model.coords[k][1]) << k;
        }
    }
}

ProgramRun solvixcon(const std::string &job, const std::vector<std::string> &options)
{
    ProgramStart start;
    start.program = bin_dir() + "/solvixcon";
    start.args = {"-j", job, "-nw"};
    start.args.insert(start.args.end(), options.begin(), options.end());
    return run_program(start);
}

// Members are initialised in the order they are declared, so folder must stay ahead of job, which
// uses its path. SetUp writes a complete, runnable job, and each test then spoils or replaces just
// the part it is about.
struct NonlinearStops : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
    Strip strip = strip_job(4, 1, 40, 4, 1, 0.0, 10.0);
    void SetUp() override
    {
        write_static_job(job, strip.job);
        write_lambda(job, 1, lambda_text(0.25, 1.0, 0.5, 0.1, {0.5, 1.0}));
    }
    // COORT holds the initial coordinates of the load case, so its presence serves as the sign
    // that the load case has begun writing.
    bool incr_written() const { return std::filesystem::exists(incr_file(job, 1, "COORT")); }
};

// Each refusal stops the run before any file of the load case is written.
TEST_F(NonlinearStops, RefusalsBeforeAnyFile)
{
    const struct {
        std::vector<std::string> options;
        const char *message;
    } cases[] = {
        {{"-a1001", "-nev", "1001"}, "number of eigenvalues too high"},
        {{"-a1001", "-prf", "3"}, "Wrong prf option"},
        {{"-a1001", "-lc", "2"}, "loadcase 2 is not defined (max number possible=1)"},
        {{"-a1003", "-ji"}, nullptr},
    };
    for (const auto &c : cases) {
        // The trace reads the second option, so each row needs at least two.
        SCOPED_TRACE(c.options[1]);
        const ProgramRun r = solvixcon(job, c.options);
        EXPECT_EQ(r.status, 255) << r.out;
        if (c.message) {
            EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        }
        EXPECT_FALSE(incr_written());
    }
    // The removal comes after the loop because the rows above rely on an intact LAMBDA file; here
    // its absence alone must cause the stop.
    std::filesystem::remove(job + "/input/lambda1");
    const ProgramRun r = solvixcon(job, {"-a1001"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("'ReadLambdaInfo'"), std::string::npos) << r.out;
    EXPECT_FALSE(incr_written());
}

// Contact forces alone skip the load case; other element types stop in the
// first set-up.
TEST_F(NonlinearStops, SkipAndElementType)
{
    StaticJob two = strip.job;
    // The flag list and the load case count in glv[7] must agree, so both are changed. Load case 2
    // gets no LAMBDA file, yet the run ends with status 0, so the skip must not depend on one.
    two.model.li.push_back(load_flags({7}));
    two.glv[7] = 2;
    write_static_job(job, two);
    write_lambda(job, 1, lambda_text(0.5, 1.0, 0.5, 0.1, {1.0}));
    ProgramRun r = solvixcon(job, {"-a1001", "-stype", "0"});
    // load case 2 (contact forces only) skipped, load case 1 ran
    EXPECT_NE(r.out.find("No external loads defined for Loadcase 2\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() - 2000);
    EXPECT_FALSE(std::filesystem::exists(incr_file(job, 2, "COORT")));

    // The solid job is written over the same folder, and its load steps are valid, so the element
    // type is what stops the run.
    write_static_job(job, solid_3DSOL8_job(2, 1, 1));
    write_lambda(job, 1, lambda_text(0.5, 1.0, 0.5, 0.1, {}));
    r = solvixcon(job, {"-a1001"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("not implemented element type found for nonlinear analysis"), std::string::npos) << r.out;
}

// The bounds, lowered: "-nrtol 0" never converges, steps of largest and
// smallest 0 shrink by thirds; both end the load case softly with their
// line and keep the levels reached.
TEST_F(NonlinearStops, BoundsEndTheLoadCase)
{
    SolverScope scope;
    run_context.data_version = 3;
    solver_options.memory_mb = 10;
    solver_options.stype = 0;
    run_context.iteration_bound = 5;
    // A convergence parameter cannot fall below zero, so the first increment uses up its 5
    // iterations at the first factor, 0.25.
    solver_options.nrtol = 0.0;
    std::FILE *console = std::tmpfile();
    run_context.console_out = console;
    EXPECT_EQ(run_nonlinear_loadcase(job.c_str(), 1, 0, 1, 3), 0);
    // Rewinding makes the switch from writing to reading valid and returns the whole text so far.
    // Reading to the end leaves the position there, so the second run appends, and its check sees
    // the output of both runs.
    auto printed = [&]() {
        std::string text;
        std::rewind(console);
        char b[4096];
        std::size_t got = 0;
        while ((got = std::fread(b, 1, sizeof b, console)) > 0)
            text.append(b, got);
        return text;
    };
    EXPECT_NE(printed().find("iteration bound of 5 reached in loadcase 1, increment 1 (load factor=0.250000)"),
              std::string::npos);
    // The soft end must also close the deflection logs, or the next load case would start with
    // some still counted as open.
    EXPECT_EQ(run_context.deflogs_open, 0);

    solver_options.nrtol = 0.001;
    // Zero does not mean that no iteration is allowed: the increments of the next run have to
    // converge for the level at 0.2 to be written.
    run_context.iteration_bound = 0;
    run_context.increment_bound = 6;
    // The second factor doubles the first, 0.1 to 0.2, and meets the output level. After that each
    // step is a third of the one before: 0.2333, 0.2444, 0.2481, 0.2494 at increment 6. The sum
    // tends to 0.25, so the final factor 1.0 is out of reach and only the increment bound can end
    // the run.
    write_lambda(job, 1, lambda_text(0.1, 1.0, 0.0, 0.0, {0.2}));
    EXPECT_EQ(run_nonlinear_loadcase(job.c_str(), 1, 0, 2, 3), 0);
    EXPECT_NE(printed().find("increment bound of 6 reached in loadcase 1, increment 6"), std::string::npos);
    // The count is read back from the file, which shows that the level at 0.2 stays recorded after
    // the early end.
    IterInfo info{};
    read_iterinfo(job.c_str(), 1, &info, 3);
    EXPECT_EQ(info.levels_written, 1);
    std::fclose(console);
}

} // namespace

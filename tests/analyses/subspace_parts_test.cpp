// The building blocks of the subspace iterations on their own: the
// subspace size rule, the start-vector generator, the SHIFT value, the
// Sturm report and the step bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analyses/eigen_models.h"
#include "analyses/eigen_results.h"
#include "common/bigendian.h"
#include "solver/analyses/eigen_drivers.h"
#include "solver/analyses/start_random.h"
#include "solver/analyses/subspace_iteration.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "support/solver_scope.h"

using namespace eigen_models;
using namespace eigen_results;

namespace {

// Members are built in declaration order, and job takes its path from folder, so folder has to
// stand above it. console is a temporary stream that collects the printed text, which lets a test
// compare it exactly.
struct SubspaceParts : ::testing::Test {
    SolverScope scope;
    TempFolder folder;
    std::string job = folder.path + "/job";
    std::FILE *console = std::tmpfile();

    void SetUp() override
    {
        JobWriter w(job, 3);
        w.write_job_file();
        run_context.data_version = 3;
        run_context.console_out = console;
        make_stiff_dir(job);
    }
    void TearDown() override
    {
        // The pointer in run_context is cleared before the stream is closed, so nothing can print
        // through it to a closed stream.
        run_context.console_out = nullptr;
        std::fclose(console);
    }
    // Reads the stream from its start each time, so a second call returns the earlier text again.
    // A test that wants only the output of its next step puts a new stream in console first.
    std::string printed()
    {
        std::fflush(console);
        std::rewind(console);
        std::string s;
        int c;
        while ((c = std::fgetc(console)) != EOF)
            s.push_back(static_cast<char>(c));
        return s;
    }
    // A stiff-folder vector of n big-endian doubles.
    void write_stiff_vector(const char *key, const std::vector<double> &values)
    {
        std::FILE *f = std::fopen(stiff_path(job, key).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        write_doubles(values.data(), static_cast<std::int64_t>(values.size()), f);
        std::fclose(f);
    }
};

TEST_F(SubspaceParts, SubspaceSizeRule)
{
    struct Case {
        std::int32_t p, masses;   // masses among 40 equations
        std::int32_t q, lowered_p;
        const char *warning;      // "" none
    };
    // The expected q fits min(2p, p + 8, masses): p = 10 with 40 masses gives min(20, 18, 40) =
    // 18. Where the masses limit q, p may be at most the larger of q/2 and q - 8, and at least 1:
    // 30 masses give max(15, 22) = 22, 10 masses give max(5, 2) = 5.
    const Case cases[] = {
        {3, 22, 6, 3, ""},
        {10, 40, 18, 10, ""},
        {6, 10, 10, 5, "Warning: number of required eigenvalues set to 5 instead of 6\n"
                       "because not enough mass freedoms.\n"},
        {25, 30, 30, 22, "Warning: number of required eigenvalues set to 22 instead of 25\n"
                         "because not enough mass freedoms.\n"},
        {1, 1, 1, 1, ""},
        {4, 1, 1, 1, "Warning: number of required eigenvalues set to 1 instead of 4\n"
                     "because not enough mass freedoms.\n"},
        {2, 2, 2, 1, "Warning: number of required eigenvalues set to 1 instead of 2\n"
                     "because not enough mass freedoms.\n"},
        // p near 2^31: q formed in 64 bits, p lowered by the mass count
        {2147483647, 20, 20, 12, "Warning: number of required eigenvalues set to 12 instead of 2147483647\n"
                                 "because not enough mass freedoms.\n"},
    };
    const std::int32_t n = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.p);
        SCOPED_TRACE(c.masses);
        // the masses at distinct equations spread over the 40 (7 and 40 coprime)
        std::vector<double> mass(n, 0.0);
        // The values start at 1.0 and grow, so each placed mass is above zero and the count below
        // finds it. For example, k = 6 goes to equation index 42 % 40 = 2.
        for (std::int32_t k = 0; k < c.masses; ++k)
            mass[static_cast<std::size_t>((k * 7) % n)] = 1.0 + k;
        std::int32_t placed = 0;
        for (double v : mass)
            placed += v > 0.0 ? 1 : 0;
        ASSERT_EQ(placed, c.masses);
        write_stiff_vector("MASS", mass);
        // A new stream for each case keeps the warnings of earlier cases out of printed().
        // run_context must be given the new pointer too, and TearDown closes the last stream.
        std::fclose(console);
        console = std::tmpfile();
        run_context.console_out = console;
        // The call may lower p through the pointer, so it gets a copy and the table keeps the
        // requested number.
        std::int32_t p = c.p;
        EXPECT_EQ(check_required_eigenvalues(&p, job.c_str(), n), c.q);
        EXPECT_EQ(p, c.lowered_p);
        EXPECT_EQ(printed(), c.warning);
    }
}

TEST_F(SubspaceParts, SubspaceSizeStops)
{
    write_stiff_vector("MASS", std::vector<double>(5, 0.0));
    std::int32_t p = 3;
    // With no mass at all there is no smaller p to fall back to, so the run stops instead of
    // warning.
    EXPECT_EQ(STOP_MESSAGE(check_required_eigenvalues(&p, job.c_str(), 5)),
              "Less mass freedoms than required eigenvalues");
    write_stiff_vector("MASS", std::vector<double>(5, 1.0));
    // All five masses are present now, so the stop can only come from p itself. p is set again for
    // each value because the call takes it by pointer.
    for (std::int32_t bad : {0, -3}) {
        p = bad;
        EXPECT_EQ(STOP_MESSAGE(check_required_eigenvalues(&p, job.c_str(), 5)),
                  "number of required eigenvalues (GLV[8]) is " + std::to_string(bad) + ": at least 1 is needed");
    }
}

TEST_F(SubspaceParts, StartRandomSequenceIsFixedPerRun)
{
    // the first values of the generator from its seed
    const std::int32_t first[4] = {16838, 5758, 10113, 17515};
    // Each call moves the sequence on, so these four draws have to come before the range loop.
    for (std::int32_t v : first)
        EXPECT_EQ(next_start_random(), v);
    for (int i = 0; i < 100000; ++i) {
        const std::int32_t v = next_start_random();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kStartRandomMax);
    }
    // a new run starts the sequence again
    run_context = RunContext{};
    // A fresh run_context brings back the first value, so the generator's state lives there and
    // not in a static of its own. The assignment also replaces console_out, but TearDown closes
    // the stream through the fixture's own pointer.
    EXPECT_EQ(next_start_random(), first[0]);
}

TEST_F(SubspaceParts, ShiftValue)
{
    struct Case {
        const char *text;
        bool valid;
        double value;
    };
    // Leading blanks and line ends are skipped, and text after the number is ignored if a blank
    // separates it. Text joined to the number makes it invalid, as in "1,5e3" and "12abc 3". 1e400
    // overflows a double, while 2e19 fits in one and is still refused, so the accepted size has a
    // limit of its own.
    const Case cases[] = {
        {"-1.0e6\n", true, -1.0e6},   {"  \n\t 1000.0  junk\n", true, 1000.0}, {"+25", true, 25.0},
        {"abc\n", false, 0},          {"1,5e3\n", false, 0},                 {"", false, 0},
        {"\n\n", false, 0},           {"1e400\n", false, 0},                 {"nan\n", false, 0},
        {"2e19\n", false, 0},         {"12abc 3\n", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        write_text(input_path(job, "SHIFT"), c.text);
        if (c.valid)
            EXPECT_EQ(read_shift_value(job.c_str(), "helpshift_global_k"), c.value);
        else
            EXPECT_EQ(STOP_MESSAGE(read_shift_value(job.c_str(), "helpshift_global_k")), "invalid shift value");
    }
    // The loop leaves a SHIFT file behind, so it has to go before the missing-file stop can be
    // tested. The second argument of read_shift_value comes back in the message as the name of the
    // caller.
    std::remove(input_path(job, "SHIFT").c_str());
    const std::string missing = STOP_MESSAGE(read_shift_value(job.c_str(), "subspace_iterate"));
    EXPECT_NE(missing.find("Cannot open file"), std::string::npos) << missing;
    EXPECT_NE(missing.find("'subspace_iterate'"), std::string::npos) << missing;
}

TEST_F(SubspaceParts, SturmReport)
{
    GLV glv;
    glv[2] = 6;
    glv[12] = 3;
    write_global_variables(job, glv, 3);
    // Negative pivots are counted, however small: -1, -1e-16 and -3 make three, which equals
    // glv[12], so nothing is missing. In the next vector five are negative, and 5 - 3 = 2 are
    // reported missing.
    write_stiff_vector("DIAG_STU", {5.0, -1.0, 2.0, -1e-16, -3.0, 1.0, 0.0});
    EXPECT_EQ(sturm_check_report(job.c_str()), 0);
    EXPECT_EQ(printed(), "\n\nNo eigenvalue is missing up to the first 3.\n\n");

    std::fclose(console);
    console = std::tmpfile();
    run_context.console_out = console;
    write_stiff_vector("DIAG_STU", {-5.0, -1.0, 2.0, -1e-16, -3.0, -1.0, 0.0});
    EXPECT_EQ(sturm_check_report(job.c_str()), 0);
    EXPECT_EQ(printed(), "\n\n2 eigenvalues are missing, the lowest  5 values have been checked\n\n");

    // Two values are fewer than the six freedoms in glv[2], so the read comes up short and stops.
    write_stiff_vector("DIAG_STU", {-5.0, -1.0});
    EXPECT_EQ(STOP_MESSAGE(sturm_check_report(job.c_str())), "data read error, subroutine 'read_sturm_kdiag'");
    glv[2] = 0;
    write_global_variables(job, glv, 3);
    EXPECT_EQ(STOP_MESSAGE(sturm_check_report(job.c_str())), "No freedoms found for this job !!");
}

// A case that does not converge within the bound stops naming the steps and
// the last convergence parameter, and stores no eigenvalue.
TEST_F(SubspaceParts, StepBoundStopsTheIteration)
{
    write_static_job(job, chain_job(true, 3));
    run_context.glv = chain_job(true, 3).glv;
    // The bound has to be set before the run starts. Two steps are too few for this chain model to
    // converge.
    run_context.subspace_step_bound = 2;
    const std::string message = STOP_MESSAGE(dynamic_newrun(job.c_str(), 0, 0, 1));
    // rfind with position 0 tests for a prefix only, because the convergence parameter that
    // follows is a computed number.
    EXPECT_EQ(message.rfind("subspace iteration: no convergence after 2 steps (convergence parameter ", 0), 0u)
        << message;
    EXPECT_FALSE(exists(result_path(job, "EIGVAL")));
    EXPECT_NE(printed().find("Iteration Number:   2"), std::string::npos);
    EXPECT_EQ(subspace_step_limit(), 2);
    // A bound of 0 means that none is set, and the built-in limit applies again.
    run_context.subspace_step_bound = 0;
    EXPECT_EQ(subspace_step_limit(), kSubspaceStepLimit);
    EXPECT_EQ(kSubspaceStepLimit, 300);
}

} // namespace

// Outside runs of solvixcon on the sparse factor ("-s100"): frequencies and
// mode shapes of the chain and the cantilever against the skyline run and
// closed forms, bitwise repeatability, the participation report, the mode
// inertia forces and the memory rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/sparse_modes_models.h"
#include "solver/analyses/linear_dynamics.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "support/solver_scope.h"

using namespace sparse_modes;

namespace {

// Each case writes its model under the shared job path, starts the solver as a separate program
// and reads back the files and console text it left. It then deletes the job tree, so no result of
// one run can be taken for that of the next. Cases that need a response report also write the
// control file, after the model and before the start. The budget test at the end starts no
// program: it sets the options in its own process and calls the memory checks directly.
struct SparseModes : ::testing::Test {
    // Members are initialised in the order of declaration, and job is built from folder.path, so
    // folder has to stay above it.
    TempFolder folder;
    std::string job = folder.path + "/job";
};

// The two-mass chain: lambda = (k / m)(3 -+ sqrt 5) / 2.
constexpr double kSpring = 1000.0;

// Each model is solved twice from a newly written job, first with -s0 for the reference
// eigenvalues, then with -s100. The three lowest are compared with both the reference and the
// closed form.
TEST_F(SparseModes, ChainAndCantileverAgainstSkylineAndClosedForms)
{
    struct Case {
        const char *name;
        StaticJob j;
        double tolerance;   // against the closed form
    };
    // Both tolerances are relative: 1e-4 for the chain, 1.5 % for the cantilever.
    const Case cases[] = {{"chain", chain_job(true, 3), 1e-4}, {"cantilever", beam_job(true, 3), 0.015}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_static_job(job, c.j);
        ProgramRun r = solvixcon(job, {"-a301", "-s0"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<double> skyline = eigenvalues(job);
        // Without this the sparse run could leave the skyline eigenvalues in place and the
        // comparison would pass on the old file.
        std::filesystem::remove_all(job);
        write_static_job(job, c.j);
        r = solvixcon(job, {"-a301", "-s100", "-cmif"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<double> sparse = eigenvalues(job);
        // Three modes are compared, but the run stores the whole subspace of six; the loop below
        // relies on this size when it indexes.
        ASSERT_EQ(sparse.size(), 6u);
        for (int i = 1; i <= 3; ++i) {
            const double l = sparse[static_cast<std::size_t>(i - 1)];
            EXPECT_NEAR(l, skyline[static_cast<std::size_t>(i - 1)], 1e-3 * l) << i;
            // The chain is compared in eigenvalues, the cantilever in Hz. An eigenvalue grows with
            // the square of the frequency, so 1.5 % in Hz allows about 3 % in the eigenvalue.
            if (std::string(c.name) == "chain")
                EXPECT_NEAR(l, chain_fixed_free(i), c.tolerance * chain_fixed_free(i)) << i;
            else
                EXPECT_NEAR(hz(l), cantilever_hz(i), c.tolerance * cantilever_hz(i)) << i;
        }
        // -cmif keeps the modes: largest component +, x^T M x = 1
        const std::vector<double> mass = be_doubles(stiff_path(job, "MASS"));
        // The modes lie one after another, each as long as the MASS file, so mode k starts at k *
        // n.
        const std::vector<double> modes = be_doubles(result_path(job, "VECTORS"));
        const std::size_t n = mass.size();
        ASSERT_EQ(modes.size(), 6 * n);
        for (std::size_t k = 0; k < 6; ++k) {
            const double *x = modes.data() + k * n;
            double largest = 0.0, s = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                // Magnitudes are compared but the signed value is kept: components 0.2, -0.9, 0.5
                // leave -0.9, which fails the sign check below.
                if (std::fabs(x[i]) > std::fabs(largest))
                    largest = x[i];
                // MASS holds one value per equation, a diagonal matrix, so x^T M x is a plain
                // weighted sum.
                s += x[i] * x[i] * mass[i];
            }
            EXPECT_GT(largest, 0.0) << k;
            EXPECT_NEAR(s, 1.0, 1e-12) << k;
        }
        // Force files exist for the three requested modes only, although VECTORS holds six.
        for (int k = 1; k <= 3; ++k)
            EXPECT_TRUE(exists(result_path(job, ("MIF" + std::to_string(k)).c_str()))) << k;
        EXPECT_FALSE(exists(result_path(job, "MIF4")));
        EXPECT_NE(r.out.find("Iteration Number:   1\n"), std::string::npos);
        std::filesystem::remove_all(job);
    }
}

// Two masses of 1 t in series on springs of 1000 N/mm: f = 3.1105 and
// 8.1434 Hz, Gamma^2 = 1.8944 and 0.1056 t of TotalMass 2 t.
TEST_F(SparseModes, ParticipationReportOfTwoMasses)
{
    // The second direction is twice as long, yet the same numbers are expected from both: the
    // length may show in the report's heading but not in the participation or the effective mass.
    for (const char *direction : {"1,0,0", "2,0,0"}) {
        SCOPED_TRACE(direction);
        write_static_job(job, spring_chain_job(2, kSpring, 2));
        write_text(input_path(job, "DYNRESPINFO.TXT"), dynresp_text({direction}, "0,1\n1,3\n", {"L1=R1,MODE1"}));
        const ProgramRun r = solvixcon(job, {"-a301", "-s100", "-cmif"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string t = read_file_text(result_path(job, "DYNRESPDATA1.TXT"));
        // The header block is compared as a whole, up to and including the first two blank lines.
        EXPECT_EQ(t.substr(0, t.find("\n\n\n") + 3), "Fulljob:\t" + job + "\nTotalMass:\t2.000000\t[1E3kg]\n"
                                                      "NumOfModes:\t2\nSizeSubspace:\t4\nNumOfDirections:\t1\n\n\n");
        const std::string head = std::string(direction) == "1,0,0" ? "Direction:\t1\t(x=1.000000  y=0.000000  z=0.000000)\n"
                                                                     : "Direction:\t1\t(x=2.000000  y=0.000000  z=0.000000)\n";
        EXPECT_NE(t.find(head + "Mode\tFreq.\tPeriod\tParticipation\tEffModMass\tEffModMass Percent\n"
                                "\t[Hz]\t[s]\t[]\t[1E3kg]\t[%]\n1\t"),
                  std::string::npos)
            << t;
        // With k / m = 1000, lambda is 381.97 and 2618.03, and sqrt(lambda) / (2 pi) gives the
        // frequencies. The first shape is (1, 1.618), so its effective mass is 2.618^2 / (1 +
        // 1.618^2) = 1.8944 t, or 94.72 % of 2 t. The two masses add up to the total because the
        // chain has only two modes along x.
        const double f[2] = {3.1105, 8.1434}, meff[2] = {1.8944, 0.1056}, percent[2] = {94.72, 5.28};
        for (int k = 1; k <= 2; ++k) {
            const std::vector<std::string> row = report_row(t, std::to_string(k) + "\t");
            ASSERT_EQ(row.size(), 6u) << t;
            EXPECT_NEAR(std::stod(row[1]), f[k - 1], 1e-4) << k;
            EXPECT_NEAR(std::stod(row[2]), 1.0 / f[k - 1], 1e-4) << k;
            // For modes with x^T M x = 1 the squared participation is the effective mass; squaring
            // also leaves the sign of the factor open.
            EXPECT_NEAR(std::stod(row[3]) * std::stod(row[3]), meff[k - 1], 1e-4) << k;
            EXPECT_NEAR(std::stod(row[4]), meff[k - 1], 1e-4) << k;
            EXPECT_NEAR(std::stod(row[5]), percent[k - 1], 1e-2) << k;
        }
        // p rows only, although the subspace held four modes
        EXPECT_TRUE(report_row(t, "3\t").empty());

        // MIF<k> = omega^2 m phi with phi scaled to its largest component +1
        const std::vector<double> lambda = eigenvalues(job);
        const std::vector<double> modes = be_doubles(result_path(job, "VECTORS"));
        const std::vector<double> mass = be_doubles(stiff_path(job, "MASS"));
        const std::size_t n = mass.size();
        for (int k = 1; k <= 2; ++k) {
            const auto forces = node_forces(result_path(job, ("MIF" + std::to_string(k)).c_str()));
            const double *x = modes.data() + static_cast<std::size_t>(k - 1) * n;
            // The comparison by magnitude returns the signed component, so the check after it can
            // still catch a flipped mode.
            const double c = *std::max_element(x, x + n, [](double a, double b) { return std::fabs(a) < std::fabs(b); });
            EXPECT_GT(c, 0.0);
            double largest = 0.0;
            for (const auto &[node, v] : forces)
                largest = std::max(largest, std::fabs(v[0]));
            // The largest component is 1 and the nodal mass 1 t, so the largest x force equals
            // lambda: about 381.97 N for mode 1. The run's own eigenvalue is the reference, which
            // permits the tight 1e-9.
            EXPECT_NEAR(largest, lambda[static_cast<std::size_t>(k - 1)] * 1.0, 1e-9 * lambda[static_cast<std::size_t>(k - 1)]);
        }
        EXPECT_FALSE(exists(result_path(job, "MIF3")));
        std::filesystem::remove_all(job);
    }
}

TEST_F(SparseModes, RunsWithoutReportAndStops)
{
    // no control file: no report, a normal end
    write_static_job(job, spring_chain_job(2, kSpring, 2));
    ProgramRun r = solvixcon(job, {"-a303", "-s100"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(exists(result_path(job, "DYNRESPDATA1.TXT")));
    EXPECT_FALSE(exists(result_path(job, "VECTORS")));   // no -cmif: the modes go
    EXPECT_EQ(r.out.find("No eigenvalue is missing"), std::string::npos);
    std::filesystem::remove_all(job);

    struct Case {
        const char *name;
        StaticJob j;
        std::vector<std::string> options;
        const char *control;   // DynRespInfo.txt direction, nullptr: none
        const char *stop;
    };
    // The first case has a control file whose direction points out of the model's plane; the
    // second needs none, since the analysis type itself is refused with this solver.
    const Case cases[] = {
        {"z in a plane model", chain_job(true, 3), {"-a301", "-s100"}, "0,0,1",
         "Nullvektoren in input-Datei 'directions' nicht zulässig"},
        {"302", spring_chain_job(2, kSpring, 2), {"-a302", "-s100"}, nullptr,
         "shifting not yet implemented for solver '-s100'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_static_job(job, c.j);
        if (c.control != nullptr)
            write_text(input_path(job, "DYNRESPINFO.TXT"), dynresp_text({c.control}, "0,1\n1,3\n", {"L1=R1,MODE1"}));
        r = solvixcon(job, c.options);
        EXPECT_NE(r.status, 0);
        // rfind from position 0 finds the text only at the very start, so the message must begin
        // with it but may go on.
        EXPECT_EQ(stop_of(job).rfind(c.stop, 0), 0u) << stop_of(job) << r.out;
        // 302 stops before the factorisation
        if (std::string(c.name) == "302") {
            EXPECT_FALSE(exists(stiff_path(job, "GLOBAL_K_SPCHOL")));
        }
        std::filesystem::remove_all(job);
    }
}

// EIGVAL, VECTORS and DynRespData1.txt are the same bits on one thread and
// on all, and for two budgets that both fit.
TEST_F(SparseModes, BitwiseForThreadsAndBudgets)
{
    std::vector<std::vector<unsigned char>> first;
    const std::vector<std::vector<std::string>> variants = {
        {}, {"-singlep"}, {"-physmb", "200"}, {"-physmb", "8000"}};
    for (const auto &extra : variants) {
        // The report contains the job path, so all variants must run under the same one for their
        // bytes to agree.
        write_static_job(job, massive_plate_job(8, 6));
        write_text(input_path(job, "DYNRESPINFO.TXT"), dynresp_text({"1,0,0", "0,0,1"}, "0,1\n1,3\n", {"L1=R1,MODE1"}));
        std::vector<std::string> options = {"-a301", "-s100", "-cmif"};
        options.insert(options.end(), extra.begin(), extra.end());
        const ProgramRun r = solvixcon(job, options);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::vector<unsigned char>> files;
        for (const char *key : {"EIGVAL", "VECTORS", "DYNRESPDATA1.TXT"})
            files.push_back(read_file_bytes(result_path(job, key)));
        // The run without extra options comes first and sets the reference; the later ones are
        // compared with it byte by byte, so even a difference in the last bit fails.
        if (first.empty())
            first = files;
        else
            for (std::size_t i = 0; i < files.size(); ++i)
                EXPECT_TRUE(files[i] == first[i]) << i << (extra.empty() ? "" : extra[0]);
        std::filesystem::remove_all(job);
    }
}

// The budget: 75 % of "-physmb", at most 4095.9999532699585 MB; the sets of
// a step need q n 16 bytes (the mass projection q n 8).
TEST(SparseModesBudget, GetPossibleBytesAndTheMemoryChecks)
{
    SolverScope scope;
    solver_options.physmb = 8000.0;
    // 75 % of 8000 MB is 6000 MB, above the cap, so the cap counts: 4294967247 bytes, just below
    // 2^32.
    EXPECT_EQ(GetPossibleBytes(75), 4294967247u);
    solver_options.physmb = 1000.0;
    // Below the cap the share applies directly: 750 * 1048576 = 786432000.
    EXPECT_EQ(GetPossibleBytes(75), 786432000u);
    // 786432000 bytes hold q n 16 for q = 28 up to n = 1755428
    auto stop = [](const char *routine, std::int32_t n, std::int32_t bytes) {
        try {
            require_subspace_memory(routine, 28, n, bytes);
        } catch (const SolverStop &s) {
            return s.message;
        }
        return std::string("(no stop)");
    };
    // 28 * 16 = 448 bytes per equation: 1755428 equations need 786431744 bytes, and one more gives
    // 786432192, just over the budget.
    EXPECT_EQ(stop("ReadVectors_LinD", 1755428, 16), "(no stop)");
    EXPECT_EQ(stop("ReadVectors_LinD", 1755429, 16),
              "Not enough memory for function 'ReadVectors_LinD'. Try to reduce number of Eigenvalues");
    // At 8 bytes the same n needs only half as much, so the size that stopped above passes here.
    EXPECT_EQ(stop("ReduceM_LinD", 1755429, 8), "(no stop)");
    // q n 16 beyond 32 bits is formed in 64
    solver_options.physmb = 8000.0;
    // The need is 44800000000 bytes. Cut to 32 bits it would be 1850327040, which fits the budget,
    // and the stop would not come.
    EXPECT_EQ(stop("Expand1_LinB", 100000000, 16),
              "Not enough memory for function 'Expand1_LinB'. Try to reduce number of Eigenvalues");
}

} // namespace

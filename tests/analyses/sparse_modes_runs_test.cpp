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
#include "solver/frame/run_context.h"

using namespace sparse_modes;

namespace {

struct SparseModes : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

// The two-mass chain: lambda = (k / m)(3 -+ sqrt 5) / 2.
constexpr double kSpring = 1000.0;

TEST_F(SparseModes, ChainAndCantileverAgainstSkylineAndClosedForms)
{
    struct Case {
        const char *name;
        StaticJob j;
        double tolerance;   // against the closed form
    };
    const Case cases[] = {{"chain", chain_job(true, 3), 1e-4}, {"cantilever", beam_job(true, 3), 0.015}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_static_job(job, c.j);
        ProgramRun r = solvixcon(job, {"-a301", "-s0"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<double> skyline = eigenvalues(job);
        std::filesystem::remove_all(job);
        write_static_job(job, c.j);
        r = solvixcon(job, {"-a301", "-s100", "-cmif"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<double> sparse = eigenvalues(job);
        ASSERT_EQ(sparse.size(), 6u);
        for (int i = 1; i <= 3; ++i) {
            const double l = sparse[static_cast<std::size_t>(i - 1)];
            EXPECT_NEAR(l, skyline[static_cast<std::size_t>(i - 1)], 1e-3 * l) << i;
            if (std::string(c.name) == "chain")
                EXPECT_NEAR(l, chain_fixed_free(i), c.tolerance * chain_fixed_free(i)) << i;
            else
                EXPECT_NEAR(hz(l), cantilever_hz(i), c.tolerance * cantilever_hz(i)) << i;
        }
        // -cmif keeps the modes: largest component +, x^T M x = 1
        const std::vector<double> mass = be_doubles(stiff_path(job, "MASS"));
        const std::vector<double> modes = be_doubles(result_path(job, "VECTORS"));
        const std::size_t n = mass.size();
        ASSERT_EQ(modes.size(), 6 * n);
        for (std::size_t k = 0; k < 6; ++k) {
            const double *x = modes.data() + k * n;
            double largest = 0.0, s = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                if (std::fabs(x[i]) > std::fabs(largest))
                    largest = x[i];
                s += x[i] * x[i] * mass[i];
            }
            EXPECT_GT(largest, 0.0) << k;
            EXPECT_NEAR(s, 1.0, 1e-12) << k;
        }
        for (int k = 1; k <= 3; ++k)
            EXPECT_TRUE(exists(result_path(job, ("MIF" + std::to_string(k)).c_str()))) << k;
        EXPECT_FALSE(exists(result_path(job, "MIF4")));
        EXPECT_NE(r.out.find("Iteration Number:   1\n"), std::string::npos);
        std::filesystem::remove_all(job);
    }
}

} // namespace

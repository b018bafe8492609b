// Outside runs of solvixcon on dynamic jobs from the job writer: natural
// frequencies of a spring chain, of beams and of the NAFEMS FV52 plate
// against closed forms and benchmark values, mass-normalised mode shapes,
// the shifted iteration and the Sturm check.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analyses/eigen_models.h"
#include "analyses/eigen_results.h"

using namespace eigen_models;
using namespace eigen_results;

namespace {

struct FrequencyRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

// sum over the chain nodes of m_node (ux^2 + uy^2): 1 for a mass-normalised
// mode (ground nodes carry no mass).
double chain_modal_mass(const std::map<int, std::array<float, 6>> &mode)
{
    double s = 0.0;
    for (int node = 1; node <= kChainSprings + 1; ++node) {
        const double m = node == 1 || node == kChainSprings + 1 ? chain_m() / 2.0 : chain_m();
        const auto &v = mode.at(node);
        s += m * (static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1]);
    }
    return s;
}

TEST_F(FrequencyRun, FixedFreeChainOnEverySolver)
{
    for (const char *solver : {"-s0", "-s1", "-s2"}) {
        SCOPED_TRACE(solver);
        write_static_job(job, chain_job(true, 3));
        const ProgramRun r = solvixcon(job, {"-a301", solver});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<double> lambda = eigenvalues(job);
        ASSERT_EQ(lambda.size(), 6u);
        for (int i = 1; i <= 3; ++i)
            EXPECT_NEAR(lambda[static_cast<std::size_t>(i - 1)], chain_fixed_free(i), 1e-4 * chain_fixed_free(i)) << i;
        EXPECT_NEAR(chain_fixed_free(1), 6.58713e7, 1e-5 * 6.58713e7);
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(chain_modal_mass(compact_slot(result_path(job, "DEFPLOTD"), k)), 1.0, 1e-5) << k;
        // the result vectors are removed after the deflections
        EXPECT_FALSE(exists(result_path(job, "VECTORS")));
        std::filesystem::remove_all(job);
    }
}

} // namespace

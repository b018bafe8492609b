// Outside runs of solvixcon on dynamic jobs from the job writer: natural
// frequencies of a spring chain, of beams and of the NAFEMS FV52 plate
// against closed forms and benchmark values, mass-normalised mode shapes,
// the shifted iteration, the Sturm check and the subspace size rule.
#include <gtest/gtest.h>

#include <algorithm>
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
    EXPECT_NEAR(chain_fixed_free(1), 6.58713e7, 1e-5 * 6.58713e7);
    EXPECT_NEAR(chain_fixed_free(2), 5.83150e8, 1e-5 * 5.83150e8);
    EXPECT_NEAR(chain_fixed_free(3), 1.56707e9, 1e-5 * 1.56707e9);
    for (const char *solver : {"-s0", "-s1", "-s2"}) {
        SCOPED_TRACE(solver);
        write_static_job(job, chain_job(true, 3));
        const ProgramRun r = solvixcon(job, {"-a301", solver});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<double> lambda = eigenvalues(job);
        ASSERT_EQ(lambda.size(), 6u);   // q = min(2p, p + 8)
        for (int i = 1; i <= 3; ++i)
            EXPECT_NEAR(lambda[static_cast<std::size_t>(i - 1)], chain_fixed_free(i), 1e-4 * chain_fixed_free(i)) << i;
        EXPECT_TRUE(std::is_sorted(lambda.begin(), lambda.end()));
        // p mode shapes, each with x^T M x = 1
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(chain_modal_mass(compact_slot(result_path(job, "DEFPLOTD"), k)), 1.0, 1e-5) << k;
        EXPECT_TRUE(compact_slot(result_path(job, "DEFPLOTD"), 4).empty());
        // the mode vectors are removed after the deflections
        EXPECT_FALSE(exists(result_path(job, "VECTORS")));
        EXPECT_FALSE(exists(stiff_path(job, "VECTORSY")));
        EXPECT_EQ(stored_glv(job, 8), 3);
        EXPECT_GE(stored_glv(job, 11), 3);
        EXPECT_NE(r.out.find("\nEigenvalues:\n"), std::string::npos);
        // the job file carries the run's stamps
        const std::string jobfile = job_file_text(job);
        EXPECT_NE(jobfile.find("TRAVO solvix"), std::string::npos) << jobfile;
        EXPECT_NE(jobfile.find("15.02b"), std::string::npos) << jobfile;
        std::filesystem::remove_all(job);
    }
}

TEST_F(FrequencyRun, FreeFreeChainAboutANegativeShift)
{
    write_static_job(job, chain_job(false, 3));
    const double sigma = -1.0e6;
    write_text(input_path(job, "SHIFT"), "-1.0e6\n");
    const ProgramRun r = solvixcon(job, {"-a302"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<double> lambda = eigenvalues(job);
    ASSERT_EQ(lambda.size(), 6u);
    // the rigid motion, then the first elastic modes
    EXPECT_LT(std::fabs(lambda[0]), 1e-6 * std::fabs(sigma));
    EXPECT_NEAR(lambda[1], 2.61863e8, 1e-4 * 2.61863e8);
    EXPECT_NEAR(lambda[2], 1.02182e9, 1e-4 * 1.02182e9);
    EXPECT_NEAR(lambda[1], chain_free_free(1), 1e-4 * chain_free_free(1));
    EXPECT_NEAR(lambda[2], chain_free_free(2), 1e-4 * chain_free_free(2));
    // printed as the eigenvalues of K x = lambda M x
    const std::size_t heading = r.out.find("\nEigenvalues (after backshift):\n");
    ASSERT_NE(heading, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n   Current Approximations for Eigenvalues (after backshift):\n"), std::string::npos);
    char line[64];
    std::snprintf(line, sizeof line, "  2: %f\n", lambda[1]);
    EXPECT_NE(r.out.find(line, heading), std::string::npos) << line;
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(chain_modal_mass(compact_slot(result_path(job, "DEFPLOTD"), k)), 1.0, 1e-5) << k;
}

TEST_F(FrequencyRun, BeamFrequenciesWithLumpedMass)
{
    for (bool cantilever : {true, false}) {
        SCOPED_TRACE(cantilever ? "cantilever" : "simply supported");
        write_static_job(job, beam_job(cantilever, 3));
        const ProgramRun r = solvixcon(job, {"-a301"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<double> lambda = eigenvalues(job);
        ASSERT_EQ(lambda.size(), 6u);
        const double expected_hz[2][3] = {{8.3552, 52.361, 146.61}, {23.453, 93.81, 211.1}};
        for (int i = 1; i <= 3; ++i) {
            const double closed = cantilever ? cantilever_hz(i) : simply_supported_hz(i);
            EXPECT_NEAR(closed, expected_hz[cantilever ? 0 : 1][i - 1], 1e-3 * closed);
            EXPECT_NEAR(hz(lambda[static_cast<std::size_t>(i - 1)]), closed, 0.015 * closed) << i;
        }
        std::filesystem::remove_all(job);
    }
}

// NAFEMS FV52 with its supports on the lower edges (in-plane free, type 302
// about a negative shift): three rigid in-plane modes, then the plate's
// modes.  The bending frequencies of that line support fall slowly as the
// mesh is refined (the line support is singular in the solid): they lie
// 3 to 7 % below the benchmark values, while the in-plane mode at 193.59 Hz
// is met.  With the edge faces held in the normal and tangential directions
// (the simple support of the solid plate) the bending modes converge to the
// benchmark values: closer on 16 x 16 x 6 than on 8 x 8 x 4, within 2 % on
// the finer mesh.
TEST_F(FrequencyRun, Fv52SolidPlate)
{
    const double sigma = -1000.0;
    {
        write_static_job(job, fv52_job(16, 6, 10));
        write_text(input_path(job, "SHIFT"), "-1000\n");
        const ProgramRun r = solvixcon(job, {"-a302"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<double> lambda = eigenvalues(job);
        ASSERT_EQ(lambda.size(), 18u);
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(std::fabs(lambda[static_cast<std::size_t>(i)]), 1e-6 * std::fabs(sigma)) << i;
        for (int i = 0; i < 7; ++i) {
            const double f = hz(lambda[static_cast<std::size_t>(i) + 3]), reference = kFv52Hz[static_cast<std::size_t>(i)];
            EXPECT_LT(f, reference * 1.001) << i;
            EXPECT_GT(f, reference * 0.93) << i;
        }
        EXPECT_NEAR(hz(lambda[7]), 193.59, 0.001 * 193.59);
        // the repeated pair of the square plate
        EXPECT_NEAR(lambda[4], lambda[5], 1e-6 * lambda[4]);
        std::filesystem::remove_all(job);
    }
    // bending modes 1, 2, 3, 6, 7, 8 of the simply supported solid plate
    // against 45.897, 109.44, 109.44, 167.89, 206.19, 206.19 Hz
    const int modes[6] = {0, 1, 2, 5, 6, 7};
    const int references[6] = {0, 1, 2, 3, 5, 6};
    double worst[2] = {0.0, 0.0};
    const int meshes[2][2] = {{8, 4}, {16, 6}};
    for (int mesh = 0; mesh < 2; ++mesh) {
        SCOPED_TRACE(meshes[mesh][0]);
        write_static_job(job, fv52_job(meshes[mesh][0], meshes[mesh][1], 10, Fv52Support::edge_faces));
        const ProgramRun r = solvixcon(job, {"-a301"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<double> lambda = eigenvalues(job);
        ASSERT_EQ(lambda.size(), 18u);
        for (int k = 0; k < 6; ++k) {
            const double reference = kFv52Hz[static_cast<std::size_t>(references[k])];
            const double deviation = std::fabs(hz(lambda[static_cast<std::size_t>(modes[k])]) - reference) / reference;
            worst[mesh] = std::max(worst[mesh], deviation);
        }
        std::filesystem::remove_all(job);
    }
    EXPECT_LT(worst[1], worst[0]);
    EXPECT_LT(worst[1], 0.02);
}

TEST_F(FrequencyRun, SturmCheckFindsNoMissingEigenvalue)
{
    struct Case {
        const char *type;
        bool fixed;
    };
    for (const Case c : {Case{"-a303", true}, Case{"-a304", false}}) {
        SCOPED_TRACE(c.type);
        write_static_job(job, chain_job(c.fixed, 3));
        write_text(input_path(job, "SHIFT"), "-1.0e6\n");
        const ProgramRun r = solvixcon(job, {c.type});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("\n\nNo eigenvalue is missing up to the first 3.\n\n"), std::string::npos) << r.out;
        EXPECT_EQ(stored_glv(job, 12), 3);
        // the Sturm factor is indefinite: no factor record is left
        EXPECT_FALSE(exists(job + "/stiff/FACTORINFO"));
        EXPECT_TRUE(exists(stiff_path(job, "DIAG_STU")));
        std::filesystem::remove_all(job);
    }
}

// The subspace size rule in whole runs: ten mass freedoms lower p = 6 to 5
// (q = 10), one mass freedom gives its single eigenpair, none or a GLV[8]
// below 1 stop the run.
TEST_F(FrequencyRun, SubspaceSizeInRuns)
{
    {
        // a massless chain with nodal masses at five nodes: ux and uy each
        StaticJob j = chain_job(true, 6);
        j.model.mp[2] = 0.0;
        j.model.nmass = {NodalMassRecord{}};
        for (int node : {3, 5, 7, 9, 11})
            j.model.nmass.push_back(NodalMassRecord{node, 1e-4, {0.0, 0.0, 0.0}});
        j.glv = dynamic_glv(j.model, 6);
        write_static_job(job, j);
        const ProgramRun r = solvixcon(job, {"-a301"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("Warning: number of required eigenvalues set to 5 instead of 6\n"
                             "because not enough mass freedoms.\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(stored_glv(job, 8), 5);
        EXPECT_EQ(eigenvalues(job).size(), 10u);
        std::filesystem::remove_all(job);
    }
    {
        // a massless cantilever with a rotary inertia J at its tip: lambda = k / J
        // with the tip's rotational stiffness k = EI / L
        StaticJob j = beam_job(true, 3);
        j.model.mp[2] = 0.0;
        const double J = 2.0;
        j.model.nmass = {NodalMassRecord{}, NodalMassRecord{kBeamElements + 1, 0.0, {0.0, 0.0, J}}};
        j.glv = dynamic_glv(j.model, 3);
        write_static_job(job, j);
        const ProgramRun r = solvixcon(job, {"-a301"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(stored_glv(job, 8), 1);
        const std::vector<double> lambda = eigenvalues(job);
        ASSERT_EQ(lambda.size(), 1u);
        // to the accuracy of the penalty clamp (1e5 times the diagonal)
        const double k = kE * beam_I() / kBeamL;
        EXPECT_NEAR(lambda[0], k / J, 1e-6 * k / J);
        std::filesystem::remove_all(job);
    }
    {
        StaticJob j = chain_job(true, 3);
        j.model.mp[2] = 0.0;
        write_static_job(job, j);
        const ProgramRun r = solvixcon(job, {"-a301"});
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(job_file_text(job).find("error=Less mass freedoms than required eigenvalues"), std::string::npos)
            << r.out;
        std::filesystem::remove_all(job);
    }
    {
        StaticJob j = chain_job(true, 0);
        write_static_job(job, j);
        const ProgramRun r = solvixcon(job, {"-a301", "-nc"});
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(job_file_text(job).find("error=number of required eigenvalues (GLV[8]) is 0: at least 1 is needed"),
                  std::string::npos)
            << r.out;
    }
}

} // namespace

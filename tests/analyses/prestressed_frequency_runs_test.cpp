// Natural frequencies of a structure prestressed by load case 1 of a
// preceding linear static run (type 2301 with -s100): the pinned 3DBEAM
// column of the buckling tests with lumped masses, in compression and in
// tension, against f0 sqrt(1 -+ P / Pcr) and a dense reference of the same
// Hermite model; the files the run leaves and does not leave, "-cmif", and
// the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analyses/buckling_models.h"
#include "analyses/eigen_results.h"

using namespace buckling_models;
using namespace eigen_results;

namespace {

constexpr double kRho = 7.85e-9;   // t/mm^3: frequencies in Hz with N, mm
constexpr int kElements = 10;

struct PrestressedRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

// The pinned column with mass, three frequencies wanted.
StaticJob massive_column(bool tension)
{
    StaticJob j = column_job(kElements, Ends::pinned, tension);
    j.model.mp[2] = kRho;
    j.glv[8] = 3;
    return j;
}

double hz(double omega2)
{
    return std::sqrt(omega2) / (2.0 * kPi);
}

TEST_F(PrestressedRun, ColumnUnderAxialLoad)
{
    const double EI = kE * inertia();
    const double f0 = kPi / (2.0 * kL * kL) * std::sqrt(EI / (kRho * area()));
    const double ratio = kP / (kPi * kPi * EI / (kL * kL));   // P / Pcr
    // the closed forms themselves: 23.453 Hz unloaded, 0.64886 of it
    ASSERT_NEAR(f0, 23.453, 1e-3);
    ASSERT_NEAR(std::sqrt(1.0 - ratio), 0.64886, 1e-5);
    for (const bool tension : {false, true}) {
        SCOPED_TRACE(tension ? "tension" : "compression");
        write_static_job(job, massive_column(tension));
        ProgramRun r = solvixcon(job, {"-a1", "-s100"});
        ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
        r = solvixcon(job, {"-a2301", "-s100"});
        ASSERT_EQ(r.status, 0) << r.out << stop_of(job);

        const std::vector<double> lambda = eigenvalues(job);
        ASSERT_GE(lambda.size(), 3u);
        const double f = hz(lambda[0]);
        const double closed = f0 * std::sqrt(tension ? 1.0 + ratio : 1.0 - ratio);
        EXPECT_NEAR(f, tension ? 29.471 : 15.218, 2e-3 * closed) << f;
        EXPECT_NEAR(f, closed, 2e-3 * closed) << f;
        const std::vector<double> dense = hermite_prestressed_hz(kElements, Ends::pinned, tension, kRho);
        ASSERT_GE(dense.size(), 2u);
        EXPECT_NEAR(f, dense[0], 1e-5 * dense[0]);
        // the second bending mode: f0 4 sqrt(1 -+ P / (4 Pcr)) in the continuum
        EXPECT_NEAR(hz(lambda[1]), dense[1], 1e-4 * dense[1]);

        // the base structure's files; the mode vectors removed
        EXPECT_TRUE(exists(linb_path(job, 1, "DEFLLINSTRUCT")));
        EXPECT_TRUE(exists(linb_path(job, 1, "BASESTRLINSTRUCT")));
        EXPECT_FALSE(exists(result_path(job, "VECTORS")));
        EXPECT_FALSE(exists(result_path(job, "MIF1")));
        std::filesystem::remove_all(job);
    }
}

// The factor of K + K_G is no factor of the linear stiffness: it is not
// recorded, so the re-run types and the response spectrum refuse it.
TEST_F(PrestressedRun, LeavesNoFactorRecord)
{
    write_static_job(job, massive_column(false));
    ASSERT_EQ(solvixcon(job, {"-a1", "-s100"}).status, 0) << stop_of(job);
    ASSERT_EQ(solvixcon(job, {"-a2301", "-s100"}).status, 0) << stop_of(job);
    for (const char *type : {"-a2", "-a52"}) {
        SCOPED_TRACE(type);
        EXPECT_NE(solvixcon(job, {type, "-s100"}).status, 0);
        EXPECT_EQ(stop_of(job).rfind("no current factorised stiffness matrix for solver 100", 0), 0u) << stop_of(job);
    }
    write_text(input_path(job, "DYNRESPINFO.TXT"), "RICHTUNG1 = 0,1,0\nRICHTUNG2 = \nRICHTUNG3 = \n");
    EXPECT_NE(solvixcon(job, {"-a6002"}).status, 0);
    EXPECT_EQ(stop_of(job).rfind("no current sparse factor of an eigenvalue run", 0), 0u) << stop_of(job);
}

TEST_F(PrestressedRun, InertiaForcesAndStops)
{
    write_static_job(job, massive_column(false));
    // without the linear run there are no deflections of load case 1
    ProgramRun r = solvixcon(job, {"-a2301", "-s100"});
    EXPECT_EQ(r.status, 255);
    EXPECT_FALSE(exists(result_path(job, "EIGVAL")));

    ASSERT_EQ(solvixcon(job, {"-a1", "-s100"}).status, 0) << stop_of(job);
    const std::vector<unsigned char> static_defplot = read_file_bytes(result_path(job, "DEFPLOT"));
    r = solvixcon(job, {"-a2301", "-s100", "-cmif", "-ndp"});
    ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(exists(result_path(job, ("MIF" + std::to_string(k)).c_str())), k <= 3) << k;
    // "-ndp": the static run's deflections stay, no mode shapes over them
    EXPECT_TRUE(read_file_bytes(result_path(job, "DEFPLOT")) == static_defplot);

    // the other solvers take the path of type 301
    const struct {
        const char *flag;
        const char *stop;
    } stops[] = {{"-s10", "not implemented"}, {"-s1000", "wrong solver in 'dynamic_newrun'"}};
    for (const auto &c : stops) {
        SCOPED_TRACE(c.flag);
        EXPECT_EQ(solvixcon(job, {"-a2301", c.flag}).status, 255);
        EXPECT_EQ(stop_of(job), c.stop);
    }
    r = solvixcon(job, {"-a2301", "-s0", "-cmif"});
    EXPECT_EQ(stop_of(job), "option -cmif not supported for this solver type");
}

} // namespace

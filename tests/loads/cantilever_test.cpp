// A cantilever through set-up, load file and skyline solution: the tip
// deflection under a tip force against P L^3 / (3 E I), and a prescribed
// tip displacement reproduced by its penalty load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file_names.h"
#include "equations/setup_fixture.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/loads/load_assembly.h"

namespace {

struct Cantilever : SetupJob {};

} // namespace

TEST_F(Cantilever, TipForceAndPrescribedTipDisplacement)
{
    // four beams along x, clamped at node 1; tip node 5 at x = 4
    TestModel m;
    frame_properties(m);
    m.coords.assign(6, NodeTriple{});
    for (int k = 1; k <= 5; ++k)
        m.coords[static_cast<std::size_t>(k)] = {static_cast<double>(k - 1), 0.0, 0.0};
    m.groups.push_back(beam_group({{1, 2}, {2, 3}, {3, 4}, {4, 5}}));
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 5})};
    m.li = {LoadIndices{}, load_flags({0, 1}), load_flags({1})};
    m.f[1] = {NodeValueRecord{}, node_values(5, {0.0, -1.0})};
    // load case 1 decides the prescribed freedoms: the tip's uy, held at 0
    m.presd[1] = {NodeValueRecord{}, prescribed(5, 1, 0.0)};
    m.presd[2] = {NodeValueRecord{}, prescribed(5, 1, -0.01)};
    write_job(m, 2);

    setup(job.c_str(), 0, 0, 0, 1);
    make_loads(job.c_str(), 0, 1, 1, 0);
    ASSERT_EQ(solution1(job.c_str(), solver_options.memory_mb, 1, 0), 0);
    solution2(job.c_str(), solver_options.memory_mb, 1, 2);
    std::string displs;
    make_result_filename(displs, job, "DISPLS", 3);
    const std::vector<double> u = be_doubles(displs);
    ASSERT_EQ(u.size(), 2u * 15);
    // load case 1: the tip uy is prescribed 0, so the force only meets the
    // penalty; load case 2: the penalty load reproduces -0.01 and the beam
    // follows with the cubic of a tip-loaded cantilever
    EXPECT_NEAR(u[13], 0.0, 1e-6);
    EXPECT_NEAR(u[15 + 13], -0.01, 1e-7);
    const double L = 4.0, EI = kFrameE * kBeamI;
    const double P = -0.01 * 3.0 * EI / (L * L * L);   // the tip force that gives -0.01
    for (int k = 2; k <= 4; ++k) {
        const double x = k - 1.0;
        const double v = P * x * x * (3.0 * L - x) / (6.0 * EI);
        EXPECT_NEAR(u[15 + 3 * (k - 1) + 1], v, 1e-6) << "node " << k;
    }
}

TEST_F(Cantilever, TipDeflectionUnderTipForce)
{
    TestModel m;
    frame_properties(m);
    m.coords.assign(6, NodeTriple{});
    for (int k = 1; k <= 5; ++k)
        m.coords[static_cast<std::size_t>(k)] = {static_cast<double>(k - 1), 0.0, 0.0};
    m.groups.push_back(beam_group({{1, 2}, {2, 3}, {3, 4}, {4, 5}}));
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 5})};
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(5, {0.5, -1.0})};
    write_job(m, 1);
    setup(job.c_str(), 0, 0, 0, 1);
    make_loads(job.c_str(), 0, 1, 1, 0);
    ASSERT_EQ(solution1(job.c_str(), solver_options.memory_mb, 1, 0), 0);
    solution2(job.c_str(), solver_options.memory_mb, 1, 1);
    std::string displs;
    make_result_filename(displs, job, "DISPLS", 3);
    const std::vector<double> u = be_doubles(displs);
    ASSERT_EQ(u.size(), 15u);
    const double L = 4.0, EI = kFrameE * kBeamI, EA = kFrameE * kBeamA;
    EXPECT_NEAR(u[13], -1.0 * L * L * L / (3.0 * EI), 1e-6);    // uy of the tip
    EXPECT_NEAR(u[14], -1.0 * L * L / (2.0 * EI), 1e-6);        // rotation of the tip
    EXPECT_NEAR(u[12], 0.5 * L / EA, 1e-8);   // ux of the tip (the clamp is a penalty spring)
}

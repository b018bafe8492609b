// The second-order step by direct calls on a spatial folder written here:
// a 3DBEAM, a 3DTRUSS and a 3DSH4 group with base stresses.  Kind 12 gives
// the beam's shears and moments raised by its normal force (6 N / (5 L)
// and N / 10 of the unit geometric matrix), the bar's axial forces
// unchanged, the shell's linear stresses and, with "-gef", its element
// forces raised by the geometric part of its membrane stress; an exception
// group gets the linear values of kind 11.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "solver/frame/base_stress_files.h"
#include "solver/frame/node_coordinates.h"
#include "solver/results/stress_recovery.h"
#include "support/base_stress_model.h"
#include "support/stress_results.h"

#include "recovery_fixture.h"

namespace {

constexpr double E = 2.1e5, nu = 0.3, A = 0.01, Iz = 2e-4, L = 2.0, t = 0.1;
constexpr double delta = 1e-3, Delta = 2e-3, w0 = 1e-3, N = 500.0, s0 = 40.0;

// Beam 1-2 along x (orientation node 3), bar 2-4 along z (length 1.5), a
// shell 2 x 1 in the plane z = 3 (nodes 5..8, node 1 of it at (2, 1)).
TestModel spatial_model()
{
    TestModel m;
    m.dim = 3;
    m.coords = {NodeTriple{}, {0, 0, 0}, {L, 0, 0}, {0, 1, 0}, {L, 0, 1.5},
                {L, 1, 3}, {0, 1, 3}, {0, 0, 3}, {L, 0, 3}};
    m.idx1 = {KeywordEntry{}, frame_keyword("3DBEAM", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DBEAM", "G1", 0), frame_keyword("3DTRUSS", "G2", 6),
              frame_keyword("3DSH4", "G3", 7)};
    m.mp = {E, nu, 0.0, 0.0, 0.0, 0.0};
    m.gp = {A, Iz, Iz, 2 * Iz, 0.0, 0.0, A, t, t, t, t};
    ModelGroup beam;
    beam.eltype = "3DBEAM";
    beam.values_per_element = 7;
    beam.layout = 2002;
    beam.elements.push_back({1, 1, 1, 0, 2, 0, 3});
    ModelGroup bar;
    bar.eltype = "3DTRUSS";
    bar.values_per_element = 4;
    bar.layout = 2001;
    bar.elements.push_back({1, 2, 2, 4});
    ModelGroup shell;
    shell.eltype = "3DSH4";
    shell.values_per_element = 6;
    shell.layout = 4001;
    shell.elements.push_back({1, 3, 5, 6, 7, 8});
    m.groups = {beam, bar, shell};
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}};
    return m;
}

struct SecondOrderStep : Recovery {
    void SetUp() override
    {
        Recovery::SetUp();
        try {
            prepare_step();
        } catch (const SolverStop &stop) {
            FAIL() << stop.message;
        }
    }
    void prepare_step()
    {
        prepare(spatial_model(), 1, 3);
        // node 2 moves delta across the beam, node 4 Delta along the bar,
        // node 5 (the shell's node 1) w0 out of its plane
        write_given(linb(1, "DISPLS"), {nodal_vector([](int n) {
                        std::array<double, 6> v{};
                        if (n == 2)
                            v[1] = delta;
                        if (n == 4)
                            v[2] = Delta;
                        if (n == 5)
                            v[2] = w0;
                        return v;
                    })});
        std::vector<NodeTriple> triples = read_orig_coor_vector(8, 3, job.c_str(), 3);
        WriteOrigCoorVectorEx(job.c_str(), 3, 3, 8, triples, 1, "COORT", 31);
    }
    void base(int beam_exception)
    {
        BaseStressModel b(3);
        b.set_forces(1, 1, static_cast<float>(N), static_cast<float>(N), beam_exception);
        b.set_forces(2, 1, static_cast<float>(N), static_cast<float>(N));
        const float f = static_cast<float>(s0);
        b.set(3, 1, 4, 3, {f, 0, 0, f, 0, 0, f, 0, 0, f, 0, 0});
        WriteBaseStr(job.c_str(), 3, 1, 31, b.get(), 3);
    }
    std::vector<float> block(const char *key) const { return read_stress_file(linb(1, key)).block(1); }
};

} // namespace

TEST_F(SecondOrderStep, KindTwelveAgainstClosedForms)
{
    solver_options.gef = 1;
    base(0);
    ASSERT_EQ(make_stresses(job.c_str(), 1, 11, 0, 2, 31), 0);
    const std::vector<float> beam1 = block("STR1"), bar1 = block("STR2"), shell1 = block("STR3"), gef1 = block("GEF3");
    ASSERT_EQ(beam1.size(), 18u);
    ASSERT_EQ(gef1.size(), 24u);
    ASSERT_EQ(make_stresses(job.c_str(), 1, 12, 0, 2, 31), 0);
    EXPECT_NE(messages().find("\nBerechnung der Spannungen und Elementkraefte 2.Ordnung:\n"), std::string::npos);
    const std::vector<float> beam2 = block("STR1"), bar2 = block("STR2"), shell2 = block("STR3"), gef2 = block("GEF3");

    // the beam: linear 12 E I delta / L^3 and 6 E I delta / L^2, raised by N
    const double V = 12 * E * Iz * delta / (L * L * L), M = 6 * E * Iz * delta / (L * L);
    EXPECT_NEAR(std::fabs(beam1[1]), V, 1e-5 * V);
    EXPECT_NEAR(std::fabs(beam1[5]), M, 1e-5 * M);
    EXPECT_NEAR(std::fabs(beam2[1]), V + 6 * N * delta / (5 * L), 1e-5 * V);
    EXPECT_NEAR(std::fabs(beam2[7]), V + 6 * N * delta / (5 * L), 1e-5 * V);
    EXPECT_NEAR(std::fabs(beam2[5]), M + 0.1 * N * delta, 1e-5 * M);
    EXPECT_GT(beam2[1] * beam1[1], 0.0f);
    // the bar: E A Delta / 1.5 at both ends, the geometric part across it
    const double Nbar = E * A * Delta / 1.5;
    EXPECT_NEAR(bar2[0], Nbar, 1e-6 * Nbar);
    EXPECT_NEAR(bar2[1], Nbar, 1e-6 * Nbar);
    // the shell: its linear stresses; its forces with t s0 b / (3 a) w0 at
    // its node 1 and the opposite at node 2
    EXPECT_EQ(shell2, shell1);
    const double g = t * s0 * 1.0 / (3 * L) * w0;
    EXPECT_NEAR(gef2[2] - gef1[2], g, 1e-3 * g);
    EXPECT_NEAR(gef2[8] - gef1[8], -g, 1e-3 * g);

    // the beam as an exception group: the linear record
    base(1);
    ASSERT_EQ(make_stresses(job.c_str(), 1, 12, 0, 2, 31), 0);
    EXPECT_EQ(block("STR1"), beam1);
    EXPECT_EQ(block("STR2"), bar2);
}

// The plane and axisymmetric stresses through the linear dispatch: patch
// tests on distorted elements of all seven types (a linear displacement
// field gives its uniform stress at every node and the centre), restrained
// heating, the "-thav" rule, the axis rule of the axisymmetric types, the
// float32 conversion and the dispatch's stop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "solver/elements/element_frame.h"
#include "solver/frame/stress_files.h"
#include "solver/results/plane_stresses.h"
#include "solver/results/stress_dispatch.h"
#include "support/solver_scope.h"

namespace {

constexpr double E = 1000.0, nu = 0.25, alpha = 1e-3;

struct PlaneElement : ::testing::Test {
    SolverScope scope;
    std::vector<double> coords{0.0};   // node k at 2k - 1, 2k
    BeamLoadTable none;

    void TearDown() override { reset_element_model(); }

    // The element's nodes 1..n at the given points; returns the node list.
    std::vector<std::int32_t> place(const std::vector<std::pair<double, double>> &points)
    {
        coords.assign(1, 0.0);
        std::vector<std::int32_t> nodes{0};
        for (const auto &[x, y] : points) {
            coords.push_back(x);
            coords.push_back(y);
            nodes.push_back(static_cast<std::int32_t>(nodes.size()));
        }
        element_model.node_coordinates = coords.data();
        element_model.nnode = static_cast<std::int64_t>(points.size());
        element_model.coordinates_per_node = 2;
        return nodes;
    }

    // The stored values of one element (index 1 .. count).
    std::vector<float> stresses(const char *type, const std::vector<std::int32_t> &nodes, const double *u,
                                const double *temperatures = nullptr)
    {
        const double MP[6] = {E, nu, 0.0, alpha, 0.0, 0.0};
        std::vector<float> out(static_cast<std::size_t>(GetStressSizeNum(type)) + 1, 0.0f);
        make_element_stresses(out.data(), nodes.data(), MP, nullptr, type, u, nodes.data(), 1, 1, 1, none, none,
                              temperatures, nullptr, 0.0);
        return out;
    }
};

// The node positions of each type on a distorted outline (2DPS8: the
// mid-side nodes off the chords); for the axisymmetric types x is the radius.
std::vector<std::pair<double, double>> outline(const std::string &type)
{
    if (type == "2DPS3" || type == "2DPN3" || type == "AXSOL3")
        return {{1.0, 0.2}, {2.7, 0.5}, {1.4, 1.9}};
    if (type == "2DPS8")
        return {{2.6, 2.1}, {0.9, 1.7}, {1.1, 0.3}, {2.2, 0.1}, {1.8, 2.0}, {1.05, 1.0}, {1.7, 0.15}, {2.5, 1.2}};
    return {{2.6, 2.1}, {0.9, 1.7}, {1.1, 0.3}, {2.2, 0.1}};
}

} // namespace

// u = (a0 + a1 x + a2 y, b0 + b1 x + b2 y): the plane law's stresses of
// (a1, b2, a2 + b1) at every point.
TEST_F(PlaneElement, PatchTestsOfThePlaneTypes)
{
    const double a0 = 0.01, a1 = 2e-3, a2 = -1e-3, b0 = -0.02, b1 = 3e-3, b2 = -4e-3;
    const double ex = a1, ey = b2, g = a2 + b1, G = E / (2 * (1 + nu));
    const double ps[3] = {E / (1 - nu * nu) * (ex + nu * ey), E / (1 - nu * nu) * (nu * ex + ey), G * g};
    const double c = (1 - nu) * E / ((1 + nu) * (1 - 2 * nu)), a = nu / (1 - nu);
    const double pn[4] = {c * (ex + a * ey), c * (a * ex + ey), nu * (c * (ex + a * ey) + c * (a * ex + ey)), G * g};
    struct Case {
        const char *type;
        int points, per_point;
    };
    for (const Case &t : {Case{"2DPS3", 4, 3}, Case{"2DPN3", 4, 4}, Case{"2DPS4", 5, 3}, Case{"2DPN4", 5, 4},
                          Case{"2DPS8", 9, 3}}) {
        SCOPED_TRACE(t.type);
        const auto points = outline(t.type);
        const std::vector<std::int32_t> nodes = place(points);
        std::vector<double> u{0.0};
        for (const auto &[x, y] : points) {
            u.push_back(a0 + a1 * x + a2 * y);
            u.push_back(b0 + b1 * x + b2 * y);
        }
        const std::vector<float> s = stresses(t.type, nodes, u.data());
        ASSERT_EQ(static_cast<int>(s.size()) - 1, t.points * t.per_point);
        const double *expected = t.per_point == 3 ? ps : pn;
        for (int p = 0; p < t.points; ++p)
            for (int k = 0; k < t.per_point; ++k)
                EXPECT_NEAR(s[static_cast<std::size_t>(p * t.per_point + k + 1)], expected[k],
                            2e-6 * std::fabs(expected[k]) + 1e-9)
                    << "point " << p << " value " << k;
    }
}

// A uniform radial and axial state u_r = a r, u_z = b z + e r: eps_r =
// eps_theta = a, eps_z = b, gamma = e, at every point of both types.
TEST_F(PlaneElement, PatchTestsOfTheAxisymmetricTypes)
{
    const double a = 2e-3, b = -1e-3, e = 5e-4;
    const double c = (1 - nu) * E / ((1 + nu) * (1 - 2 * nu)), k = nu / (1 - nu);
    const double expected[4] = {c * (a + k * a + k * b), c * (k * a + k * a + b), c * (0.5 - nu) / (1 - nu) * e,
                                c * (k * a + a + k * b)};
    for (const char *type : {"AXSOL3", "AXSOL4"}) {
        SCOPED_TRACE(type);
        const auto points = outline(type);
        const std::vector<std::int32_t> nodes = place(points);
        std::vector<double> u{0.0};
        for (const auto &[r, z] : points) {
            u.push_back(a * r);
            u.push_back(b * z + e * r);
        }
        const std::vector<float> s = stresses(type, nodes, u.data());
        for (std::size_t i = 1; i < s.size(); ++i)
            EXPECT_NEAR(s[i], expected[(i - 1) % 4], 2e-6 * std::fabs(expected[(i - 1) % 4])) << i;
    }
}

// Restrained heating (u = 0): plane stress -E alpha T / (1 - nu) in x and
// y, plane strain and axial symmetry -E alpha T / (1 - 2 nu) in all three
// normal directions, no shear; without temperatures nothing.
TEST_F(PlaneElement, RestrainedHeating)
{
    const double T = 30.0, T4[5] = {0, T, T, T, T};
    const double u[17] = {};
    const double ps = -E * alpha * T / (1 - nu), pn = -E * alpha * T / (1 - 2 * nu);
    struct Case {
        const char *type;
        int per_point;
        std::vector<double> point;
    };
    for (const Case &t : {Case{"2DPS3", 3, {ps, ps, 0}}, Case{"2DPS4", 3, {ps, ps, 0}}, Case{"2DPN3", 4, {pn, pn, pn, 0}},
                          Case{"2DPN4", 4, {pn, pn, pn, 0}}, Case{"AXSOL3", 4, {pn, pn, 0, pn}},
                          Case{"AXSOL4", 4, {pn, pn, 0, pn}}}) {
        SCOPED_TRACE(t.type);
        const std::vector<std::int32_t> nodes = place(outline(t.type));
        const std::vector<float> s = stresses(t.type, nodes, u, T4);
        for (std::size_t i = 1; i < s.size(); ++i)
            EXPECT_NEAR(s[i], t.point[(i - 1) % static_cast<std::size_t>(t.per_point)], 1e-5) << i;
        for (float v : stresses(t.type, nodes, u))
            EXPECT_EQ(v, 0.0f);
    }
}

// "-thav": a 2DPS4 takes the mean of its four nodal temperatures at every
// point, a 2DPN4 still interpolates them.
TEST_F(PlaneElement, MeanTemperatureOption)
{
    const std::vector<std::int32_t> nodes = place({{1, 1}, {-1, 1}, {-1, -1}, {1, -1}});
    const double T[5] = {0, 40.0, 0.0, 0.0, 0.0}, u[9] = {};
    const double plane = -E * alpha / (1 - nu);
    std::vector<float> interpolated = stresses("2DPS4", nodes, u, T);
    EXPECT_NEAR(interpolated[1], plane * 40.0, 1e-4);   // node 1
    EXPECT_NEAR(interpolated[4], 0.0, 1e-6);            // node 2
    solver_options.thav = 1;
    const std::vector<float> mean = stresses("2DPS4", nodes, u, T);
    for (int p = 0; p < 5; ++p)
        EXPECT_NEAR(mean[static_cast<std::size_t>(3 * p + 1)], plane * 10.0, 1e-4) << p;
    const std::vector<float> strain = stresses("2DPN4", nodes, u, T);
    const double pn = -E * alpha / (1 - 2 * nu);
    EXPECT_NEAR(strain[1], pn * 40.0, 1e-4);
    EXPECT_NEAR(strain[5], 0.0, 1e-6);
    EXPECT_NEAR(strain[17], pn * 10.0, 1e-4);   // centre: the mean of the bilinear field
}

// On the axis (r <= 1e-6, and a slightly negative radius) eps_theta is taken
// as eps_r: a rigid radial shift c gives no hoop stress there and c / r
// elsewhere.
TEST_F(PlaneElement, AxisRule)
{
    const double shift = 1e-3;
    const double c = (1 - nu) * E / ((1 + nu) * (1 - 2 * nu));
    for (double r0 : {0.0, -1e-9}) {
        const std::vector<std::int32_t> nodes = place({{r0, 0.0}, {1.0, 0.0}, {r0, 1.0}});
        const double u[7] = {0, shift, 0, shift, 0, shift, 0};
        const std::vector<float> s = stresses("AXSOL3", nodes, u);
        EXPECT_NEAR(s[4], 0.0, 1e-9) << r0;          // node 1: on the axis
        EXPECT_NEAR(s[8], c * shift, 1e-6) << r0;    // node 2: r = 1
        EXPECT_NEAR(s[12], 0.0, 1e-9) << r0;         // node 3: on the axis
    }
    const std::vector<std::int32_t> quad = place({{1.0, 1.0}, {0.0, 1.0}, {0.0, 0.0}, {1.0, 0.0}});
    const double u[9] = {0, shift, 0, shift, 0, shift, 0, shift, 0};
    const std::vector<float> s = stresses("AXSOL4", quad, u);
    EXPECT_NEAR(s[4], c * shift, 1e-6);   // node 1 at r = 1
    EXPECT_NEAR(s[8], 0.0, 1e-9);         // node 2 on the axis
    EXPECT_NEAR(s[20], 2 * c * shift, 1e-5);   // centre r = 0.5
}

// The float32 values: beyond the float range +-infinity, NaN stays NaN; a
// type outside the linear dispatch stops.
TEST_F(PlaneElement, FloatConversionAndUnknownType)
{
    EXPECT_EQ(result_float(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(result_float(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(result_float(std::nan(""))));
    EXPECT_EQ(result_float(0.1), 0.1f);
    EXPECT_EQ(result_float(3.4028234663852886e38), std::numeric_limits<float>::max());
    const std::vector<std::int32_t> nodes = place(outline("2DPS4"));
    const double u[9] = {};
    EXPECT_EQ(STOP_MESSAGE(stresses("3DSOL8", nodes, u)), "not implemented element type found");
}

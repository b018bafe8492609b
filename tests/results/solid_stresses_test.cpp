// The solid stresses through the linear dispatch: patch tests of every
// solid type on distorted elements (the incompatible-mode hexahedron on a
// parallelepiped), rigid motions, the mode amplitudes of a homogeneous
// strain, restrained heating, the free thermal expansion of the hexahedra
// taken off u, "-thav" on the wedge, the distortion rule at 60 degrees and
// "-nd", nu = 0 against a tiny nu, and the stops of the thermal solve and
// of the point kernel.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "solver/elements/element_frame.h"
#include "solver/elements/hexa_solids.h"
#include "solver/elements/solid_kernels.h"
#include "solver/frame/stress_files.h"
#include "solver/results/solid_stresses.h"
#include "solver/results/stress_dispatch.h"
#include "support/solver_scope.h"

namespace {

constexpr double E = 1000.0, kNu = 0.25, alpha = 1e-3;

using P3 = std::array<double, 3>;
using Map = std::function<P3(const P3 &)>;

// Natural node positions of each solid type (the tetrahedron and the
// wedges over volume and triangle coordinates).
std::vector<P3> natural_nodes(const std::string &type)
{
    if (type == "3DSOL4")
        return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (type == "3DSOL6")
        return {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    std::vector<P3> p;
    if (type == "3DSOL15") {
        for (int k = 0; k < 15; ++k)
            p.push_back({kSolid15Points[k][0], kSolid15Points[k][1], kSolid15Points[k][2]});
        return p;
    }
    const int n = type == "3DSOL20" ? 20 : 8;
    for (int k = 0; k < n; ++k)
        p.push_back({kSolid20Points[k][0], kSolid20Points[k][1], kSolid20Points[k][2]});
    return p;
}

// An affine map (a parallelepiped from the cube) and a curved one.
P3 affine(const P3 &p)
{
    return {1.0 + 0.8 * p[0] + 0.15 * p[1] + 0.05 * p[2], 2.0 + 0.1 * p[0] + 0.9 * p[1] + 0.1 * p[2],
            -1.0 + 0.05 * p[0] + 0.1 * p[1] + 0.7 * p[2]};
}
P3 curved(const P3 &p)
{
    P3 q = affine(p);
    q[0] += 0.06 * p[0] * p[1] + 0.03 * p[2] * p[2];
    q[1] += 0.05 * p[1] * p[2] - 0.04 * p[0] * p[0];
    q[2] += 0.04 * p[0] * p[2] + 0.02 * p[1] * p[1];
    return q;
}

struct SolidElement : ::testing::Test {
    SolverScope scope;
    std::vector<double> coords{0.0};   // node k at 3k - 2 .. 3k
    std::vector<P3> xyz;
    BeamLoadTable none;

    void TearDown() override { reset_element_model(); }

    std::vector<std::int32_t> place(const std::vector<P3> &points)
    {
        coords.assign(1, 0.0);
        xyz = points;
        std::vector<std::int32_t> nodes{0};
        for (const P3 &p : points) {
            coords.insert(coords.end(), p.begin(), p.end());
            nodes.push_back(static_cast<std::int32_t>(nodes.size()));
        }
        element_model.node_coordinates = coords.data();
        element_model.nnode = static_cast<std::int64_t>(points.size());
        element_model.coordinates_per_node = 3;
        return nodes;
    }
    std::vector<std::int32_t> place(const std::string &type, const Map &map)
    {
        std::vector<P3> points;
        for (const P3 &p : natural_nodes(type))
            points.push_back(map(p));
        return place(points);
    }
    // u [1..3n] of a field at the placed nodes.
    std::vector<double> field(const std::function<P3(const P3 &)> &f) const
    {
        std::vector<double> u{0.0};
        for (const P3 &p : xyz) {
            const P3 v = f(p);
            u.insert(u.end(), v.begin(), v.end());
        }
        return u;
    }
    std::vector<float> stresses(const char *type, const std::vector<std::int32_t> &nodes, const std::vector<double> &u,
                                const double *temperatures = nullptr, double nu = kNu)
    {
        const double MP[6] = {E, nu, 0.0, alpha, 0.0, 0.0};
        std::vector<float> out(static_cast<std::size_t>(GetStressSizeNum(type)) + 1, 0.0f);
        make_element_stresses(out.data(), nodes.data(), MP, nullptr, type, u.data(), nodes.data(), 1, 1, 1, none, none,
                              temperatures, nullptr, 0.0);
        return out;
    }
};

// The isotropic law of a strain (engineering shears).
std::array<double, 6> law(const std::array<double, 6> &e, double nu = kNu)
{
    const double lambda = E * nu / ((1 + nu) * (1 - 2 * nu)), mu = E / (2 * (1 + nu));
    const double tr = e[0] + e[1] + e[2];
    return {lambda * tr + 2 * mu * e[0], lambda * tr + 2 * mu * e[1], lambda * tr + 2 * mu * e[2],
            mu * e[3], mu * e[4], mu * e[5]};
}

// u = a + G x: its strains.
constexpr double G[3][3] = {{2e-3, -1e-3, 5e-4}, {3e-3, -4e-3, 1e-3}, {-2e-3, 6e-4, 1.5e-3}};
constexpr double a0[3] = {0.01, -0.02, 0.005};
P3 linear_field(const P3 &x)
{
    P3 u;
    for (int i = 0; i < 3; ++i)
        u[i] = a0[i] + G[i][0] * x[0] + G[i][1] * x[1] + G[i][2] * x[2];
    return u;
}
const std::array<double, 6> kLinearStrain = {G[0][0], G[1][1], G[2][2], G[0][1] + G[1][0], G[1][2] + G[2][1],
                                             G[0][2] + G[2][0]};

void expect_every_point(const std::vector<float> &s, const std::array<double, 6> &expected, double scale,
                        double tolerance = 2e-6)
{
    for (std::size_t i = 1; i < s.size(); ++i)
        EXPECT_NEAR(s[i], expected[(i - 1) % 6], tolerance * scale) << "point " << (i - 1) / 6 << " value " << (i - 1) % 6;
}

} // namespace

// A linear field gives its uniform stress at every point of every type:
// curved elements for the isoparametric types, a parallelepiped for the
// incompatible-mode hexahedron.
TEST_F(SolidElement, PatchTestsOfEverySolidType)
{
    const std::array<double, 6> expected = law(kLinearStrain);
    struct Case {
        const char *type;
        Map map;
        int points;
    };
    for (const Case &c : {Case{"3DSOL4", curved, 5}, Case{"3DSOL6", curved, 7}, Case{"3DSOL8T", curved, 9},
                          Case{"3DSOL8", affine, 9}, Case{"3DSOL15", curved, 19}, Case{"3DSOL20", curved, 27}}) {
        SCOPED_TRACE(c.type);
        const std::vector<std::int32_t> nodes = place(c.type, c.map);
        const std::vector<float> s = stresses(c.type, nodes, field(linear_field));
        ASSERT_EQ(static_cast<int>(s.size()) - 1, 6 * c.points);
        expect_every_point(s, expected, 10.0);
    }
}

// A rigid translation and an infinitesimal rotation carry no stress.
TEST_F(SolidElement, RigidMotionsGiveNoStress)
{
    const P3 w = {2e-3, -1e-3, 3e-3};
    auto rigid = [&w](const P3 &x) {
        return P3{0.5 + w[1] * x[2] - w[2] * x[1], -0.2 + w[2] * x[0] - w[0] * x[2], 0.1 + w[0] * x[1] - w[1] * x[0]};
    };
    for (const char *type : {"3DSOL4", "3DSOL6", "3DSOL8T", "3DSOL8", "3DSOL15", "3DSOL20"}) {
        SCOPED_TRACE(type);
        const std::vector<std::int32_t> nodes = place(type, std::string(type) == "3DSOL8" ? affine : curved);
        expect_every_point(stresses(type, nodes, field(rigid)), {}, E * 3e-3, 1e-9);
    }
}

// On a box under a homogeneous strain the nine mode amplitudes vanish and
// the nine points agree; a bending field excites the modes.
TEST_F(SolidElement, HomogeneousStrainLeavesTheModesAtRest)
{
    auto box = [](const P3 &p) { return P3{1.5 * p[0] + 3.0, 0.7 * p[1] - 1.0, 0.4 * p[2] + 2.0}; };
    place("3DSOL8", box);
    double x[9], y[9], z[9];
    for (int k = 1; k <= 8; ++k) {
        x[k] = xyz[k - 1][0];
        y[k] = xyz[k - 1][1];
        z[k] = xyz[k - 1][2];
    }
    centre_coordinates(x, y, z, 8);
    double ca, cb, c;
    solid_material_factors(E, kNu, &ca, &cb, &c);
    const std::vector<double> u = field(linear_field);
    double modes[10];
    mode_amplitudes_3DSOL8(modes, u.data(), x, y, z, ca, cb, c);
    for (int k = 1; k <= 9; ++k)
        EXPECT_NEAR(modes[k], 0.0, 1e-15) << k;
    double values[54];
    form_stresses_3DSOL8(values, u.data(), x, y, z, ca, cb, c);
    const std::array<double, 6> expected = law(kLinearStrain);
    for (int i = 0; i < 54; ++i)
        EXPECT_NEAR(values[i], expected[static_cast<std::size_t>(i % 6)], 1e-12) << i;

    // pure bending about y: u = k x z, w = -k x^2 / 2 (the modes take it up)
    const std::vector<double> bend = field([](const P3 &p) { return P3{1e-3 * p[0] * p[2], 0.0, -5e-4 * p[0] * p[0]}; });
    mode_amplitudes_3DSOL8(modes, bend.data(), x, y, z, ca, cb, c);
    double largest = 0.0;
    for (int k = 1; k <= 9; ++k)
        largest = std::fmax(largest, std::fabs(modes[k]));
    EXPECT_GT(largest, 1e-5);
}

// Restrained heating of a tetrahedron (u = 0, uniform T): -E alpha T / (1 -
// 2 nu) in the three normal directions at all five points, no shear; the
// hexahedra restrained the same way carry the same, free they carry none
// once their free thermal expansion is taken off u.
TEST_F(SolidElement, HeatingRestrainedAndFree)
{
    const double T = 30.0, hydro = -E * alpha * T / (1 - 2 * kNu);
    const std::vector<double> T20(21, T);
    {
        const std::vector<std::int32_t> nodes = place("3DSOL4", curved);
        expect_every_point(stresses("3DSOL4", nodes, std::vector<double>(13, 0.0), T20.data()),
                           {hydro, hydro, hydro, 0, 0, 0}, std::fabs(hydro));
    }
    for (const char *type : {"3DSOL8", "3DSOL8T"}) {
        SCOPED_TRACE(type);
        auto box = [](const P3 &p) { return P3{1.5 * p[0] + 3.0, 0.7 * p[1] - 1.0, 0.4 * p[2] + 2.0}; };
        const std::vector<std::int32_t> nodes = place(type, box);
        expect_every_point(stresses(type, nodes, std::vector<double>(25, 0.0), T20.data()),
                           {hydro, hydro, hydro, 0, 0, 0}, std::fabs(hydro), 1e-5);
        // free: alpha T (x - x0) plus a translation
        const std::vector<double> u = field([T](const P3 &p) {
            return P3{alpha * T * (p[0] - 1.0) + 0.01, alpha * T * (p[1] + 2.0), alpha * T * (p[2] - 0.5) - 0.02};
        });
        expect_every_point(stresses(type, nodes, u, T20.data()), {}, std::fabs(hydro), 1e-5);
        // the same free expansion without temperatures is all stress
        expect_every_point(stresses(type, nodes, u), {-hydro, -hydro, -hydro, 0, 0, 0}, std::fabs(hydro), 1e-5);
    }
}

// "-thav": a wedge with unequal node temperatures takes their mean at all
// seven points; without it the node points take their own temperature.
TEST_F(SolidElement, MeanTemperatureOfTheWedge)
{
    const std::vector<std::int32_t> nodes = place("3DSOL6", curved);
    const double T[7] = {0.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0};
    const double factor = -E * alpha / (1 - 2 * kNu);
    const std::vector<double> u(19, 0.0);
    const std::vector<float> plain = stresses("3DSOL6", nodes, u, T);
    for (int p = 0; p < 6; ++p)
        EXPECT_NEAR(plain[static_cast<std::size_t>(6 * p + 1)], factor * T[p + 1], 1e-4) << p;
    EXPECT_NEAR(plain[37], factor * 35.0, 1e-4);
    solver_options.thav = 1;
    const std::vector<float> mean = stresses("3DSOL6", nodes, u, T);
    expect_every_point(mean, {factor * 35.0, factor * 35.0, factor * 35.0, 0, 0, 0}, std::fabs(factor * 35.0));
}

// The distortion rule: a parallelepiped sheared to a weighted angle of at
// most 60 degrees keeps the incompatible modes, one of 61 degrees is
// recovered as a plain trilinear hexahedron, with "-nd" never.
TEST_F(SolidElement, DistortionRuleAtSixtyDegrees)
{
    auto sheared = [](double s) {
        return [s](const P3 &p) { return P3{p[0] + s * p[2], p[1], p[2]}; };
    };
    auto angle_of = [&](double s) {
        const std::vector<std::int32_t> nodes = place("3DSOL8", sheared(s));
        return hexa_distortion_angle(nodes.data(), 0, coords.data());
    };
    // the shear whose angle is 60 (from below) and one of 61
    auto shear_for = [&](double target) {
        double lo = 0.0, hi = 2.0;
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (angle_of(mid) <= target ? lo : hi) = mid;
        }
        return lo;
    };
    const double s60 = shear_for(60.0), s61 = shear_for(61.0);
    ASSERT_NEAR(angle_of(s60), 60.0, 1e-9);
    ASSERT_LE(angle_of(s60), 60.0);
    ASSERT_GT(angle_of(s61 * 1.0001), 60.9);

    double ca, cb, c;
    solid_material_factors(E, kNu, &ca, &cb, &c);
    auto bending = [](const P3 &p) { return P3{1e-3 * p[0] * p[2], 2e-4 * p[1] * p[2], -5e-4 * p[0] * p[0]}; };
    auto kernel = [&](bool modes) {
        double x[9], y[9], z[9], values[54];
        for (int k = 1; k <= 8; ++k) {
            x[k] = xyz[k - 1][0];
            y[k] = xyz[k - 1][1];
            z[k] = xyz[k - 1][2];
        }
        centre_coordinates(x, y, z, 8);
        const std::vector<double> u = field(bending);
        if (modes)
            form_stresses_3DSOL8(values, u.data(), x, y, z, ca, cb, c);
        else
            form_stresses_3DSOL8T(values, u.data(), x, y, z, ca, cb, c);
        std::vector<float> out{0.0f};
        for (double v : values)
            out.push_back(static_cast<float>(v));
        return out;
    };
    struct Case {
        const char *name;
        double shear;
        int rule;
        bool modes;
    };
    for (const Case &k : {Case{"60 degrees", s60, 1, true}, Case{"61 degrees", s61 * 1.0001, 1, false},
                          Case{"61 degrees, -nd", s61 * 1.0001, 0, true}}) {
        SCOPED_TRACE(k.name);
        solver_options.distortion_rule = k.rule;
        const std::vector<std::int32_t> nodes = place("3DSOL8", sheared(k.shear));
        const std::vector<float> got = stresses("3DSOL8", nodes, field(bending));
        EXPECT_EQ(got, kernel(k.modes));
        EXPECT_NE(got, kernel(!k.modes));
    }
}

// nu = 0 gives finite stresses equal to those of nu = 1e-8 to 1e-7, with and
// without the thermal displacements of the hexahedron.
TEST_F(SolidElement, PoissonRatioZero)
{
    const std::vector<double> T20(21, 25.0);
    auto field2 = [](const P3 &p) {
        return P3{1e-3 * p[0] * p[2] + 2e-4 * p[1], -3e-4 * p[1] * p[2] + 1e-4 * p[0], -5e-4 * p[0] * p[0]};
    };
    for (const char *type : {"3DSOL4", "3DSOL6", "3DSOL8", "3DSOL8T", "3DSOL15", "3DSOL20"}) {
        SCOPED_TRACE(type);
        const std::vector<std::int32_t> nodes = place(type, curved);
        const std::vector<double> u = field(field2);
        for (const double *T : {static_cast<const double *>(nullptr), T20.data()}) {
            const std::vector<float> zero = stresses(type, nodes, u, T, 0.0);
            const std::vector<float> tiny = stresses(type, nodes, u, T, 1e-8);
            double scale = 0.0;
            for (float v : tiny)
                scale = std::fmax(scale, std::fabs(v));
            for (std::size_t i = 1; i < zero.size(); ++i) {
                ASSERT_TRUE(std::isfinite(zero[i])) << i;
                EXPECT_NEAR(zero[i], tiny[i], 1e-7 * scale) << i;
            }
        }
    }
}

// The thermal solve refuses an element without supports (all nodes at one
// x); the point kernel more than 20 nodes.
TEST_F(SolidElement, Stops)
{
    const std::vector<double> K(301, 1.0), f(25, 0.0);
    const double x[9] = {0, 1, 1, 1, 1, 1, 1, 1, 1}, y[9] = {0, 0, 1, 1, 0, 0, 1, 1, 0};
    EXPECT_EQ(STOP_MESSAGE(solve_element_equation(K.data(), f.data(), x, y)),
              "Gleichungsloesung nicht moeglich, 'solve_element_equation'");
    const double line_x[9] = {0, 0, 1, 2, 3, 0, 1, 2, 3}, line_y[9] = {0, 0, 1, 2, 3, 0, 1, 2, 3};
    EXPECT_EQ(STOP_MESSAGE(solve_element_equation(K.data(), f.data(), line_x, line_y)),
              "Gleichungsloesung nicht moeglich, 'solve_element_equation'");
    const std::vector<double> d(22, 0.0), u(64, 0.0);
    double out[6];
    double *cursor = out;
    EXPECT_EQ(STOP_MESSAGE(form_C_B_u_3DSOL(21, 1.0, 1.0, 1.0, d.data(), d.data(), d.data(), u.data(), 0.0, cursor)),
              "unexpected error, 'form_C_B_u_3DSOL'");
}

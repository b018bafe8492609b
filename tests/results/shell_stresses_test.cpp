// The shell stresses through the linear dispatch and the shell element
// forces: membrane fields on tilted elements (equal layers, no moments),
// constant curvature and twist (moments, layers, the sign of the stored
// moments), restrained heating with varying thickness, "-thav", the
// invalid axes; the element forces' cache, the geometric part of the
// second-order forces against its closed form on a rectangle and the stop
// for missing base stresses.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "solver/elements/element_frame.h"
#include "solver/frame/stress_files.h"
#include "solver/results/shell_stresses.h"
#include "solver/results/stress_dispatch.h"
#include "support/base_stress_model.h"
#include "support/solver_scope.h"

namespace {

constexpr double E = 2000.0, nu = 0.3, alpha = 1e-3;

using V3 = std::array<double, 3>;

V3 unit(const V3 &v)
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}
V3 cross(const V3 &a, const V3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The plane of the elements: origin o and axes q1, q2, q3, tilted against
// the global axes.  Node 2 lies from node 1 along q1 and the nodes run
// anticlockwise about q3, so q1, q2, q3 are the element's own axes.
const V3 o = {0.4, -0.3, 1.2};
const V3 q1 = unit({1.0, 0.3, 0.2});
const V3 q3 = unit(cross(q1, {0.1, 1.0, 0.4}));
const V3 q2 = cross(q3, q1);

const std::vector<std::array<double, 2>> kQuad = {{0.0, 0.0}, {1.2, 0.0}, {1.1, 0.9}, {-0.1, 1.0}};
const std::vector<std::array<double, 2>> kTri = {{0.0, 0.0}, {1.1, 0.0}, {0.3, 0.9}};

// A state of the plane: translation (U, V, W) and rotation (rx, ry) in the
// plane's axes at a point (X, Y) of it.
struct PlaneState {
    double U, V, W, rx, ry;
};

struct ShellElement : ::testing::Test {
    SolverScope scope;
    std::vector<double> coords{0.0};
    std::vector<std::array<double, 2>> local;
    BeamLoadTable none;

    void TearDown() override { reset_element_model(); }

    std::vector<std::int32_t> place(const std::vector<std::array<double, 2>> &points)
    {
        local = points;
        coords.assign(1, 0.0);
        std::vector<std::int32_t> nodes{0};
        for (const auto &[X, Y] : points) {
            for (int i = 0; i < 3; ++i)
                coords.push_back(o[i] + X * q1[i] + Y * q2[i]);
            nodes.push_back(static_cast<std::int32_t>(nodes.size()));
        }
        element_model.node_coordinates = coords.data();
        element_model.nnode = static_cast<std::int64_t>(points.size());
        element_model.coordinates_per_node = 3;
        return nodes;
    }
    // u [1..6n] in global axes of a state given in the plane's axes.
    template <class F>
    std::vector<double> field(F f) const
    {
        std::vector<double> u{0.0};
        for (const auto &[X, Y] : local) {
            const PlaneState s = f(X, Y);
            for (int i = 0; i < 3; ++i)
                u.push_back(s.U * q1[i] + s.V * q2[i] + s.W * q3[i]);
            for (int i = 0; i < 3; ++i)
                u.push_back(s.rx * q1[i] + s.ry * q2[i]);
        }
        return u;
    }
    std::vector<float> stresses(const char *type, const std::vector<std::int32_t> &nodes, const std::vector<double> &u,
                                const std::vector<double> &t, const double *temperatures = nullptr)
    {
        const double MP[6] = {E, nu, 0.0, alpha, 0.0, 0.0};
        std::vector<float> out(static_cast<std::size_t>(GetStressSizeNum(type)) + 1, 0.0f);
        make_element_stresses(out.data(), nodes.data(), MP, t.data(), type, u.data(), nodes.data(), 1, 1, 1, none, none,
                              temperatures, nullptr, 0.0);
        return out;
    }
};

// The 17 values of a point: layer 0, layer 1, layer 2, n, m, q.
using PointValues = std::array<double, 17>;

void expect_points(const std::vector<float> &s, const std::vector<PointValues> &expected, double scale)
{
    ASSERT_EQ(s.size() - 1, 17 * expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p)
        for (int k = 0; k < 17; ++k)
            EXPECT_NEAR(s[1 + 17 * p + static_cast<std::size_t>(k)], expected[p][static_cast<std::size_t>(k)],
                        2e-6 * scale)
                << "point " << p << " value " << k + 1;
}

// The values of a uniform membrane stress s0 and moment m at thickness t.
PointValues uniform(const std::array<double, 3> &s0, const std::array<double, 3> &m, double t)
{
    PointValues v{};
    for (int k = 0; k < 3; ++k) {
        v[static_cast<std::size_t>(k)] = s0[static_cast<std::size_t>(k)];
        v[static_cast<std::size_t>(3 + k)] = s0[static_cast<std::size_t>(k)] + 6.0 * m[static_cast<std::size_t>(k)] / (t * t);
        v[static_cast<std::size_t>(6 + k)] = s0[static_cast<std::size_t>(k)] - 6.0 * m[static_cast<std::size_t>(k)] / (t * t);
        v[static_cast<std::size_t>(9 + k)] = s0[static_cast<std::size_t>(k)] * t;
        v[static_cast<std::size_t>(12 + k)] = m[static_cast<std::size_t>(k)];
    }
    return v;
}

} // namespace

// A linear in-plane field on a tilted element: the plane-stress law of its
// strains in every layer, normal forces s t, no moments, no shear forces.
TEST_F(ShellElement, MembraneFieldsGiveEqualLayers)
{
    const double a1 = 2e-3, a2 = -1e-3, b1 = 3e-3, b2 = -4e-3, t = 0.1;
    const double e = E / (1 - nu * nu);
    const std::array<double, 3> s0 = {e * (a1 + nu * b2), e * (nu * a1 + b2), e * (1 - nu) / 2 * (a2 + b1)};
    for (const auto *shape : {&kQuad, &kTri}) {
        const char *type = shape->size() == 4 ? "3DSH4" : "3DSH3";
        SCOPED_TRACE(type);
        const std::vector<std::int32_t> nodes = place(*shape);
        const std::vector<double> u = field([&](double X, double Y) {
            return PlaneState{0.01 + a1 * X + a2 * Y, -0.02 + b1 * X + b2 * Y, 0.03, 0.0, 0.0};
        });
        const std::vector<float> s = stresses(type, nodes, u, std::vector<double>(4, t));
        expect_points(s, std::vector<PointValues>(shape->size() + 1, uniform(s0, {}, t)), 10.0);
    }
}

// Constant curvature w = -k X^2 / 2 and twist w = c X Y (rx = dw/dY, ry =
// -dw/dX): the plate moments mxx = D k, myy = nu D k and mxy = -D (1 - nu) c
// of the stored sign (mxx = -Mx of the moment field), layer 1 the face on
// the side of the element normal, no normal forces and shear forces.
TEST_F(ShellElement, ConstantCurvatureAndTwist)
{
    const double t = 0.05, D = E * t * t * t / (12 * (1 - nu * nu)), k = 0.2, c = 0.15;
    for (const auto *shape : {&kQuad, &kTri}) {
        const char *type = shape->size() == 4 ? "3DSH4" : "3DSH3";
        SCOPED_TRACE(type);
        const std::vector<std::int32_t> nodes = place(*shape);
        const std::vector<double> bend = field([&](double X, double Y) {
            return PlaneState{0.0, 0.0, -0.5 * k * X * X + c * X * Y, c * X, k * X - c * Y};
        });
        const std::vector<float> s = stresses(type, nodes, bend, std::vector<double>(4, t));
        const PointValues v = uniform({}, {D * k, nu * D * k, -D * (1 - nu) * c}, t);
        expect_points(s, std::vector<PointValues>(shape->size() + 1, v), D * k / (t * t));
        // the top face (+q3) of the hogging curvature is in tension: its
        // strain -z w,xx = k t / 2
        EXPECT_NEAR(s[4], E / (1 - nu * nu) * k * t / 2, 1e-5 * E * k * t);
    }
}

// u = 0 under a uniform temperature: s0 = -E alpha T / (1 - nu) in x and y
// at every point, normal forces s0 times the thickness at the point (the
// nodes' own, at the centre their interpolation).
TEST_F(ShellElement, RestrainedHeatingWithVaryingThickness)
{
    const double T = 30.0, s = -E * alpha * T / (1 - nu);
    const std::vector<double> T4(5, T);
    for (const auto *shape : {&kQuad, &kTri}) {
        const char *type = shape->size() == 4 ? "3DSH4" : "3DSH3";
        SCOPED_TRACE(type);
        const int n = static_cast<int>(shape->size());
        const std::vector<double> t = {0.10, 0.12, 0.14, 0.11};
        const std::vector<std::int32_t> nodes = place(*shape);
        const std::vector<float> got = stresses(type, nodes, std::vector<double>(6 * n + 1, 0.0), t, T4.data());
        std::vector<PointValues> expected;
        double mean = 0.0;
        for (int p = 0; p < n; ++p) {
            expected.push_back(uniform({s, s, 0.0}, {}, t[static_cast<std::size_t>(p)]));
            mean += t[static_cast<std::size_t>(p)] / n;
        }
        expected.push_back(uniform({s, s, 0.0}, {}, mean));
        expect_points(got, expected, std::fabs(s));
    }
}

// "-thav": every point takes the mean of the node temperatures.
TEST_F(ShellElement, MeanTemperature)
{
    const double T[5] = {0.0, 10.0, 20.0, 30.0, 60.0};
    for (const auto *shape : {&kQuad, &kTri}) {
        const char *type = shape->size() == 4 ? "3DSH4" : "3DSH3";
        SCOPED_TRACE(type);
        const int n = static_cast<int>(shape->size());
        const double mean = n == 4 ? 30.0 : 20.0, s = -E * alpha * mean / (1 - nu);
        const std::vector<std::int32_t> nodes = place(*shape);
        solver_options.thav = 0;
        const std::vector<float> plain = stresses(type, nodes, std::vector<double>(6 * n + 1, 0.0), {0.1, 0.1, 0.1, 0.1}, T);
        EXPECT_NEAR(plain[1], -E * alpha * T[1] / (1 - nu), 1e-4);
        EXPECT_NEAR(plain[18], -E * alpha * T[2] / (1 - nu), 1e-4);
        solver_options.thav = 1;
        const std::vector<float> got = stresses(type, nodes, std::vector<double>(6 * n + 1, 0.0), {0.1, 0.1, 0.1, 0.1}, T);
        expect_points(got, std::vector<PointValues>(static_cast<std::size_t>(n) + 1, uniform({s, s, 0.0}, {}, 0.1)),
                      std::fabs(s));
    }
}

// Node 2 on node 1 has no local axes.
TEST_F(ShellElement, InvalidLocalAxes)
{
    std::vector<std::int32_t> nodes = place(kQuad);
    coords[4] = coords[1];
    coords[5] = coords[2];
    coords[6] = coords[3];
    EXPECT_EQ(STOP_MESSAGE(stresses("3DSH4", nodes, std::vector<double>(25, 0.0), {0.1, 0.1, 0.1, 0.1})),
              "message from 'form_stresses_3DSH4': invalid local axes");
    nodes = place(kTri);
    coords[4] = coords[1];
    coords[5] = coords[2];
    coords[6] = coords[3];
    EXPECT_EQ(STOP_MESSAGE(stresses("3DSH3", nodes, std::vector<double>(19, 0.0), {0.1, 0.1, 0.1})),
              "message from 'form_stresses_3DSH3': invalid local axes");
}

// The element forces of a rectangle a x b in the x-y plane: a rigid motion
// gives none; with the cache a second call takes the stored matrix (another
// modulus changes nothing); the second-order forces add the geometric part
// t s0 b / (3 a) (and -t s0 b / (3 a) at the neighbour along x) of a
// uniform base stress sx = s0 to the linear forces of a deflection of one
// node; an element beyond the base stresses stops.
TEST_F(ShellElement, ElementForces)
{
    const double a = 2.0, b = 1.0, t = 0.1, s0 = 50.0;
    coords = {0.0, a, b, 0.0, 0.0, b, 0.0, 0.0, 0.0, 0.0, a, 0.0, 0.0};   // nodes (+1, +1), (-1, +1), ...
    element_model.node_coordinates = coords.data();
    element_model.nnode = 4;
    element_model.coordinates_per_node = 3;
    const std::int32_t nodes[5] = {0, 1, 2, 3, 4};
    const double MP[6] = {E, nu, 0.0, 0.0, 0.0, 0.0}, stiffer[6] = {2 * E, nu, 0.0, 0.0, 0.0, 0.0};
    const double GP[4] = {t, t, t, t};

    std::vector<double> rigid(25, 0.0);
    for (int k = 0; k < 4; ++k) {
        rigid[static_cast<std::size_t>(6 * k + 1)] = 0.3;
        rigid[static_cast<std::size_t>(6 * k + 3)] = -0.2;
    }
    double F[24];
    form_geforces_3DSH4(F, nodes, rigid.data(), MP, GP, 1, 1, nullptr);
    for (double f : F)
        EXPECT_NEAR(f, 0.0, 1e-9);

    std::vector<double> u(25, 0.0);
    u[3] = 1e-3;   // w of node 1
    double linear[24], cached[24], again[24];
    form_geforces_3DSH4(linear, nodes, u.data(), MP, GP, 1, 1, nullptr);
    ShellStiffnessCache cache;
    cache.groups.resize(2);
    cache.groups[1].resize(2);
    form_geforces_3DSH4(cached, nodes, u.data(), MP, GP, 1, 1, &cache);
    ASSERT_TRUE(cache.slot(1, 1)->a);
    form_geforces_3DSH4(again, nodes, u.data(), stiffer, GP, 1, 1, &cache);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(cached[i], linear[i]) << i;
        EXPECT_EQ(again[i], linear[i]) << i;
    }

    BaseStressModel base(1);
    const float f0 = static_cast<float>(s0);
    base.set(1, 1, 4, 3, {f0, 0.0f, 0.0f, f0, 0.0f, 0.0f, f0, 0.0f, 0.0f, f0, 0.0f, 0.0f});
    double second[24];
    form_2nd_geforces_3DSH4(second, nodes, u.data(), MP, GP, 1, 1, base.get(), nullptr);
    const double g = t * s0 * b / (3 * a) * 1e-3;
    EXPECT_NEAR(second[2] - linear[2], g, 1e-9 * g);     // Fz of node 1
    EXPECT_NEAR(second[8] - linear[8], -g, 1e-9 * g);    // node 2, along x from node 1
    for (int i : {0, 1, 6, 7, 12, 13, 18, 19})
        EXPECT_NEAR(second[i], linear[i], 1e-12) << i;
    EXPECT_EQ(STOP_MESSAGE(form_2nd_geforces_3DSH4(second, nodes, u.data(), MP, GP, 1, 2, base.get(), nullptr)),
              "unexpected error Gr 1, Element 2 in 'form_2nd_geforces_3DSH4'");
    EXPECT_EQ(STOP_MESSAGE(form_2nd_geforces_3DSH3(second, nodes, u.data(), MP, GP, 1, 0, base.get(), nullptr)),
              "unexpected error Gr 1, Element 0 in 'form_2nd_geforces_3DSH3'");
}

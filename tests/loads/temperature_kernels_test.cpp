// Temperature kernels and th_element: bars and beams against E A alpha T,
// the node order of plane and axisymmetric elements, the mean temperature
// of "-thav", the rule on the axis of axisymmetric elements, the 3DSOL8
// with and without its incompatible modes by the distortion rule, a
// Poisson's ratio of 0, collapsed elements, and the stops.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "solver/elements/element_types.h"
#include "solver/elements/hexa_solids.h"
#include "solver/loads/temperature_loads.h"
#include "support/solver_scope.h"

namespace {

constexpr double kE = 2.0e5, kNu = 0.3, kAlpha = 1.2e-5;

struct Temperature : ::testing::Test {
    SolverScope scope;
};

// th_element of one element of the type on the points, internal nodes 1..n
// in that order; MP (E, nu, rho, alpha), GP the thicknesses or A.
std::vector<double> element(const char *type, const std::vector<std::array<double, 3>> &points,
                            const std::vector<double> &T, double nu = kNu, std::vector<double> GP = {0.1, 0.2, 0.3, 0.4},
                            std::int32_t *flag_out = nullptr)
{
    const std::int32_t code = eltype_code_from_name(type);
    const bool plane = code == ET_2DPS4 || code == ET_2DPN4 || code == ET_2DPS3 || code == ET_2DPN3 ||
                       code == ET_AXSOL3 || code == ET_AXSOL4 || code == ET_2DTRUSS || code == ET_2DBEAM ||
                       code == ET_2DPS8 || code == ET_2DPSO4;
    const int d = plane ? 2 : 3;
    std::vector<double> coords(1, 0.0), temps(1, 0.0);
    std::vector<std::int32_t> nodes(1, 0);
    for (std::size_t k = 0; k < points.size(); ++k) {
        for (int c = 0; c < d; ++c)
            coords.push_back(points[k][static_cast<std::size_t>(c)]);
        nodes.push_back(static_cast<std::int32_t>(k + 1));
        temps.push_back(k < T.size() ? T[k] : 0.0);
    }
    const double MP[4] = {kE, nu, 7.85, kAlpha};
    std::vector<double> v(6 * points.size() + 1, -99.0);
    std::int32_t flag = -1;
    th_element(v.data(), &flag, nodes.data(), MP, GP.data(), type, coords.data(), d, temps.data());
    if (flag_out)
        *flag_out = flag;
    else
        EXPECT_EQ(flag, 1) << type;
    return v;
}

void expect_vector(const std::vector<double> &got, const std::vector<double> &want, std::size_t n, double tol,
                   const std::string &what)
{
    for (std::size_t i = 1; i <= n; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << ", entry " << i;
}

// A box of the eight nodes of a hexahedron (nodes 1-4 on top, 5-8 below),
// sheared in x by the angle phi (degrees) over its height.
std::vector<std::array<double, 3>> hexa(double hx, double hy, double hz, double phi = 0.0)
{
    const double t = std::tan(phi / 57.29577951308232);
    const double s[8][3] = {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1},
                            {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
    std::vector<std::array<double, 3>> p;
    for (const auto &c : s)
        p.push_back({c[0] * hx + c[2] * hz * t + 3.0, c[1] * hy - 1.0, c[2] * hz + 0.5});
    return p;
}

} // namespace

// Bars and beams carry N = E A alpha (T1 + T2)/2 along their axis, -N e at
// node 1 and +N e at node 2, and no moments.
TEST_F(Temperature, BarsAndBeams)
{
    const double A = 0.02, T1 = 30.0, T2 = 50.0, N = kE * A * kAlpha * (T1 + T2) / 2;
    const std::vector<double> t2 = element("2DTRUSS", {{1, 2, 0}, {4, 6, 0}}, {T1, T2}, kNu, {A});
    expect_vector(t2, {0, -0.6 * N, -0.8 * N, 0.6 * N, 0.8 * N}, 4, 1e-12, "2DTRUSS");
    const std::vector<double> b2 = element("2DBEAM", {{1, 2, 0}, {4, 6, 0}}, {T1, T2}, kNu, {A});
    expect_vector(b2, {0, -0.6 * N, -0.8 * N, 0, 0.6 * N, 0.8 * N, 0}, 6, 1e-12, "2DBEAM");
    const std::vector<double> t3 = element("3DTRUSS", {{0, 0, 0}, {2, 1, 2}}, {T1, T2}, kNu, {A});
    expect_vector(t3, {0, -2 * N / 3, -N / 3, -2 * N / 3, 2 * N / 3, N / 3, 2 * N / 3}, 6, 1e-12, "3DTRUSS");
    // the orientation node (third) takes no part
    const std::vector<double> b3 = element("3DBEAM", {{0, 0, 0}, {2, 1, 2}, {0, 5, 0}}, {T1, T2, 1e6}, kNu, {A});
    expect_vector(b3, {0, -2 * N / 3, -N / 3, -2 * N / 3, 0, 0, 0, 2 * N / 3, N / 3, 2 * N / 3, 0, 0, 0}, 12, 1e-12,
                  "3DBEAM");
}

// Listing a plane or axisymmetric element in the other sense of rotation
// gives every node the same force; a uniform temperature gives nodal forces
// that sum to zero in the plane (radially: the hoop force, not zero).
TEST_F(Temperature, NodeOrderOfPlaneElements)
{
    const std::vector<std::array<double, 3>> q = {{1.0, 0.5, 0}, {3.2, 0.7, 0}, {2.9, 2.1, 0}, {0.8, 1.8, 0}};
    const std::vector<double> Tq = {10.0, 20.0, 35.0, 15.0};
    for (const char *type : {"2DPS4", "2DPN4", "AXSOL4"}) {
        SCOPED_TRACE(type);
        const std::vector<double> one = element(type, q, Tq, kNu, {0.1, 0.2, 0.3, 0.4});
        const std::vector<double> two =
            element(type, {q[0], q[3], q[2], q[1]}, {Tq[0], Tq[3], Tq[2], Tq[1]}, kNu, {0.1, 0.4, 0.3, 0.2});
        const int order[4] = {1, 4, 3, 2};
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR(two[static_cast<std::size_t>(2 * k + 1 + c)],
                            one[static_cast<std::size_t>(2 * order[k] - 1 + c)], 1e-12)
                    << "node " << k + 1;
        const std::vector<double> uniform = element(type, q, {5.0, 5.0, 5.0, 5.0});
        const double sy = uniform[2] + uniform[4] + uniform[6] + uniform[8];
        EXPECT_NEAR(sy, 0.0, 1e-12);
    }
    const std::vector<std::array<double, 3>> t = {{1.0, 0.5, 0}, {3.2, 0.7, 0}, {2.9, 2.1, 0}};
    for (const char *type : {"2DPS3", "2DPN3", "AXSOL3"}) {
        SCOPED_TRACE(type);
        const std::vector<double> one = element(type, t, {10.0, 20.0, 35.0}, kNu, {0.1, 0.2, 0.3});
        const std::vector<double> two = element(type, {t[0], t[2], t[1]}, {10.0, 35.0, 20.0}, kNu, {0.1, 0.3, 0.2});
        for (int c = 0; c < 2; ++c) {
            EXPECT_NEAR(two[static_cast<std::size_t>(1 + c)], one[static_cast<std::size_t>(1 + c)], 1e-12);
            EXPECT_NEAR(two[static_cast<std::size_t>(3 + c)], one[static_cast<std::size_t>(5 + c)], 1e-12);
            EXPECT_NEAR(two[static_cast<std::size_t>(5 + c)], one[static_cast<std::size_t>(3 + c)], 1e-12);
        }
    }
}

// "-thav": a 2DPS4 with the node temperatures (0, 0, 0, 4) gets the vector
// of a uniform temperature 1; a 2DPN4 keeps interpolating, as its stresses
// do; 3DSOL6 and the shells take their means, the other types ignore the
// option.
TEST_F(Temperature, MeanTemperatureOfThav)
{
    const std::vector<std::array<double, 3>> q = {{0, 0, 0}, {2, 0.2, 0}, {2.3, 1.5, 0}, {-0.1, 1.2, 0}};
    const std::vector<double> step = {0, 0, 0, 4}, one = {1, 1, 1, 1};
    const std::vector<double> ps_plain = element("2DPS4", q, step), pn_plain = element("2DPN4", q, step);
    solver_options.thav = 1;
    expect_vector(element("2DPS4", q, step), element("2DPS4", q, one), 8, 1e-12, "2DPS4 under -thav");
    expect_vector(element("2DPN4", q, step), pn_plain, 8, 0.0, "2DPN4 under -thav");
    EXPECT_GT(std::fabs(ps_plain[1] - element("2DPS4", q, one)[1]), 1e-3);
    const std::vector<std::array<double, 3>> w = {{0, 0, 0}, {2, 0, 0}, {0, 1.5, 0.2}, {0, 0, 1}, {2.2, 0, 1}, {0, 1.4, 1.1}};
    expect_vector(element("3DSOL6", w, {0, 0, 0, 0, 0, 6}), element("3DSOL6", w, {1, 1, 1, 1, 1, 1}), 18, 1e-12,
                  "3DSOL6");
    const std::vector<std::array<double, 3>> s = {{0, 0, 0}, {2, 0, 1}, {2, 1.5, 1}, {0, 1.5, 0}};
    expect_vector(element("3DSH4", s, step), element("3DSH4", s, one), 24, 1e-12, "3DSH4");
    expect_vector(element("3DSH3", {s[0], s[1], s[2]}, {0, 0, 3}), element("3DSH3", {s[0], s[1], s[2]}, {1, 1, 1}),
                  18, 1e-12, "3DSH3");
    const std::vector<double> axi = element("AXSOL4", q, step);
    solver_options.thav = 0;
    expect_vector(axi, element("AXSOL4", q, step), 8, 0.0, "AXSOL4 ignores -thav");
}

// Axisymmetric points: at a radius not above 1e-6 the hoop term N/r becomes
// dN/dr (the radial entry 2 dN/dr); points of negative radius add nothing,
// and an element with all nodes on the axis gets a zero vector.
TEST_F(Temperature, AxisymmetricRuleOnTheAxis)
{
    // a rectangle r0 .. r1, 0 .. h; the reference of th_AXSOL4 written out
    auto reference = [](double r0, double r1, double h, double T) {
        std::vector<double> v(9, 0.0);
        const double g = 0.577350269189626, Ep = kE / (1 - 2 * kNu);
        const double ra[5] = {0, r1, r0, r0, r1}, za[5] = {0, h, h, 0, 0};
        const double ak[5] = {0, 1, -1, -1, 1}, bk[5] = {0, 1, 1, -1, -1};
        for (double a : {g, -g})
            for (double b : {g, -g}) {
                const double J = (r1 - r0) / 2 * h / 2;
                double r = 0;
                double N[5];
                for (int k = 1; k <= 4; ++k) {
                    N[k] = (1 + a * ak[k]) * (1 + b * bk[k]) / 4;
                    r += N[k] * ra[k];
                }
                if (r < 0)
                    r = 0;
                for (int k = 1; k <= 4; ++k) {
                    const double dr = ak[k] * (1 + b * bk[k]) / 4 / ((r1 - r0) / 2);
                    const double dz = bk[k] * (1 + a * ak[k]) / 4 / (h / 2);
                    const double radial = r > 1e-6 ? dr + N[k] / r : 2 * dr;
                    const double s = Ep * kAlpha * T * 6.283185307179586 * r * J;
                    v[static_cast<std::size_t>(2 * k - 1)] += s * radial;
                    v[static_cast<std::size_t>(2 * k)] += s * dz;
                }
                (void)za;
            }
        return v;
    };
    for (const auto &r : {std::array<double, 2>{1e-8, 3e-7}, std::array<double, 2>{0.5, 2.0},
                          std::array<double, 2>{-1.0, 1.0}}) {
        SCOPED_TRACE("r from " + std::to_string(r[0]) + " to " + std::to_string(r[1]));
        const double h = 0.7;
        const std::vector<double> v =
            element("AXSOL4", {{r[1], h, 0}, {r[0], h, 0}, {r[0], 0, 0}, {r[1], 0, 0}}, {20, 20, 20, 20});
        const std::vector<double> want = reference(r[0], r[1], h, 20.0);
        double scale = 0;
        for (double x : want)
            scale = std::max(scale, std::fabs(x));
        ASSERT_GT(scale, 0.0);
        expect_vector(v, want, 8, 1e-12 * scale, "AXSOL4");
    }
    const std::vector<double> axis = element("AXSOL3", {{0, 0, 0}, {0, 1, 0}, {0, 0.5, 0}}, {20, 20, 20});
    expect_vector(axis, std::vector<double>(7, 0.0), 6, 0.0, "AXSOL3 on the axis");
    const std::vector<double> negative = element("AXSOL4", {{-1, 1, 0}, {-2, 1, 0}, {-2, 0, 0}, {-1, 0, 0}}, {20, 20, 20, 20});
    expect_vector(negative, std::vector<double>(9, 0.0), 8, 0.0, "AXSOL4 at negative radii");
}

// A cube gives th_3DSOL8 = th_3DSOL8T (its mode loads vanish); a sheared
// hexahedron keeps th_3DSOL8 at a distortion angle of 60 and takes
// th_3DSOL8T at 61, and with "-nd" it never does.
TEST_F(Temperature, DistortionRuleOfThe3DSOL8)
{
    const std::vector<double> T = {10, 20, 30, 40, 15, 25, 35, 45};
    const std::vector<double> uniform(8, 25.0);
    const std::vector<std::array<double, 3>> cube = hexa(1, 1, 1);
    expect_vector(element("3DSOL8", cube, uniform), element("3DSOL8T", cube, uniform), 24, 1e-9, "cube");
    const std::vector<double> mixed8 = element("3DSOL8", hexa(1, 0.5, 2), T);
    const std::vector<double> mixed8T = element("3DSOL8T", hexa(1, 0.5, 2), T);
    double differ = 0;
    for (int i = 1; i <= 24; ++i)
        differ = std::max(differ, std::fabs(mixed8[static_cast<std::size_t>(i)] - mixed8T[static_cast<std::size_t>(i)]));
    EXPECT_GT(differ, 1.0);   // the modes take part for a varying temperature
    for (double phi : {60.0, 61.0}) {
        SCOPED_TRACE(phi);
        const std::vector<std::array<double, 3>> p = hexa(1, 1, 1, phi);
        std::vector<double> xyz(1, 0.0);
        for (const auto &q : p)
            xyz.insert(xyz.end(), q.begin(), q.end());
        const std::int32_t nodes[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_EQ(hexa_distortion_angle(nodes, 0, xyz.data()), phi);
        const std::vector<double> as8T = element("3DSOL8T", p, T);
        solver_options.distortion_rule = 0;
        const std::vector<double> modes = element("3DSOL8", p, T);
        solver_options.distortion_rule = 1;
        expect_vector(element("3DSOL8", p, T), phi > 60 ? as8T : modes, 24, 0.0, "rule on");
        double d = 0;
        for (int i = 1; i <= 24; ++i)
            d = std::max(d, std::fabs(modes[static_cast<std::size_t>(i)] - as8T[static_cast<std::size_t>(i)]));
        EXPECT_GT(d, 1.0);
    }
}

// Poisson's ratio 0 gives finite vectors, within 1e-7 of those of 1e-8,
// for the 3DSOL8 with its modes and the other types.
TEST_F(Temperature, PoissonRatioZero)
{
    const std::vector<double> T = {10, 20, 30, 40, 15, 25, 35, 45};
    struct Case {
        const char *type;
        std::vector<std::array<double, 3>> points;
        std::size_t entries;
    };
    const Case cases[] = {
        {"3DSOL8", hexa(1, 0.5, 2, 20.0), 24},
        {"3DSOL8T", hexa(1, 0.5, 2), 24},
        {"3DSOL4", {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 3}}, 12},
        {"2DPS4", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 8},
        {"2DPN3", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}}, 6},
        {"3DSH4", {{0, 0, 0}, {2, 0, 0}, {2, 1, 1}, {0, 1, 1}}, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const std::vector<double> zero = element(c.type, c.points, T, 0.0);
        const std::vector<double> tiny = element(c.type, c.points, T, 1e-8);
        double scale = 0;
        for (std::size_t i = 1; i <= c.entries; ++i) {
            ASSERT_TRUE(std::isfinite(zero[i])) << i;
            scale = std::max(scale, std::fabs(tiny[i]));
        }
        ASSERT_GT(scale, 0.0);
        for (std::size_t i = 1; i <= c.entries; ++i)
            EXPECT_NEAR(zero[i], tiny[i], 1e-7 * scale) << i;
    }
}

// A flat element (every point with det J = 0) gets a zero vector, not a
// quotient 0/0.
TEST_F(Temperature, CollapsedElementsGiveNothing)
{
    const std::vector<double> T = {10, 20, 30, 40, 15, 25, 35, 45};
    const std::vector<double> q = element("2DPS4", {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, T);
    expect_vector(q, std::vector<double>(9, 0.0), 8, 0.0, "2DPS4 on a line");
    std::vector<std::array<double, 3>> flat = hexa(1, 1, 1);
    for (auto &p : flat)
        p[2] = 0.0;
    const std::vector<double> h = element("3DSOL8T", flat, T);
    expect_vector(h, std::vector<double>(25, 0.0), 24, 0.0, "flat 3DSOL8T");
}

// Elements that get no vector, and the stops of th_element and the kernels.
TEST_F(Temperature, NoVectorsAndStops)
{
    const std::vector<std::array<double, 3>> q = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    std::int32_t flag = -1;
    std::vector<std::int32_t> nodes = {0, 1, 2, 3, 4};
    const double coords[9] = {0, 0, 0, 2, 0, 2, 1, 0, 1}, temps[5] = {0, 1, 1, 1, 1}, GP[4] = {1, 1, 1, 1};
    double v[9];
    const double no_alpha[4] = {kE, kNu, 7.85, 0.0};
    th_element(v, &flag, nodes.data(), no_alpha, GP, "2DPS4", coords, 2, temps);
    EXPECT_EQ(flag, 0);
    th_element(v, &flag, nodes.data(), nullptr, GP, "2DPS4", coords, 2, temps);
    EXPECT_EQ(flag, 0);
    struct Case {
        const char *what;
        std::function<void()> run;
        const char *message;
    };
    const Case cases[] = {
        {"2DPSO4, whose fourth material value is Q66", [&] { element("2DPSO4", q, {1, 1, 1, 1}); },
         "not implemented element type found"},
        {"2DPS8", [&] { element("2DPS8", q, {1, 1, 1, 1}); }, "not implemented element type found"},
        {"3DSOL20", [&] { element("3DSOL20", {{0, 0, 0}}, {1}); }, "not implemented element type found"},
        {"2DTRUSS of zero length", [&] { element("2DTRUSS", {{1, 1, 0}, {1, 1, 0}}, {1, 1}, kNu, {1}); },
         "error in 'th_2DTRUSS': element with ZERO length"},
        {"3DTRUSS of zero length", [&] { element("3DTRUSS", {{1, 1, 1}, {1, 1, 1}}, {1, 1}, kNu, {1}); },
         "error in 'th_3DTRUSS': element with ZERO length"},
        {"2DBEAM of zero length", [&] { element("2DBEAM", {{1, 1, 0}, {1, 1, 0}}, {1, 1}, kNu, {1}); },
         "error in 'th_2DBEAM': element with ZERO length"},
        {"3DBEAM of zero length", [&] { element("3DBEAM", {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}}, {1, 1}, kNu, {1}); },
         "error in 'th_3DBEAM': element with ZERO length"},
        {"3DSH3 with collinear nodes", [&] { element("3DSH3", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {1, 1, 1}); },
         "message from 'th_3DSH3': invalid local axes"},
        {"3DSH4 with coincident nodes 1, 2", [&] { element("3DSH4", {{0, 0, 0}, {0, 0, 0}, {2, 2, 2}, {0, 1, 0}}, {1, 1, 1, 1}); },
         "message from 'th_3DSH4': invalid local axes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(STOP_MESSAGE(c.run()), c.message);
    }
}

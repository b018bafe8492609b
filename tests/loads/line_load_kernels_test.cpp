// Line-load kernels against closed forms: edge loads on bars and plane
// elements (uniform and rising, normal, projected), beam span loads in either
// node order, distributed moments, the static balance of beam vectors with
// shear deformation and releases, the sort of the beam matching, and the
// geometry stops of the kernels and the dispatcher.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "solver/loads/line_load_assembly.h"
#include "solver/loads/line_loads.h"
#include "support/solver_scope.h"

namespace {

constexpr double kE = 2.1e5, kNu = 0.3, kA = 0.02, kIz = 3e-4, kIy = 2e-4, kJ = 4e-4;

struct LineLoads : ::testing::Test {
    SolverScope scope;
    // coordinates by input node (1-based, d per node)
    std::vector<double> coords;
    std::int32_t d = 2;

    void plane(std::initializer_list<std::array<double, 2>> nodes)
    {
        run_context.glv[24] = 2;
        d = 2;
        coords.assign(1, 0.0);
        for (const auto &p : nodes)
            coords.insert(coords.end(), p.begin(), p.end());
    }
    void space(std::initializer_list<std::array<double, 3>> nodes)
    {
        run_context.glv[24] = 3;
        d = 3;
        coords.assign(1, 0.0);
        for (const auto &p : nodes)
            coords.insert(coords.end(), p.begin(), p.end());
    }
    double x(int node, int c) const { return coords[static_cast<std::size_t>((node - 1) * d + 1 + c)]; }

    // ll_element of a face (input nodes), without or with a beam [1..3].
    std::vector<double> element(const char *type, int code, std::vector<std::int32_t> face, std::vector<double> q,
                                const std::int32_t *beam = nullptr, int c1 = 0, int c2 = 0, double fy = 0.0,
                                double fz = 0.0)
    {
        const double MP[2] = {kE, kNu};
        const double GP[6] = {kA, kIz, d == 2 ? fy : kIy, kJ, fy, fz};
        face.insert(face.begin(), 0);
        q.resize(8, 0.0);
        std::vector<double> v(13, -99.0);
        std::int32_t flag = -1;
        const int n = static_cast<int>(face.size()) - 1;
        ll_element(v.data(), &flag, face.data(), n, n, MP, GP, beam, c1, c2, type, code, coords.data(), d, q.data(),
                   1, 1, nullptr);
        EXPECT_EQ(flag, 1);
        return v;
    }
};

void expect_near(const std::vector<double> &got, const std::vector<double> &want, double tol, const char *what)
{
    for (std::size_t i = 1; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << ", entry " << i;
}

} // namespace

// LGY2 on a 2DTRUSS of length 5 gives q L/2 at each node, a load rising
// from 0 to q gives q L/6 and q L/3; LN2 on an edge along +x pushes in -y;
// LGX2P at 45 degrees gives 1/sqrt 2 of LGX2; LT2 acts along the edge.
TEST_F(LineLoads, EdgeLoadsOfBarsAndPlaneElements)
{
    const double q = 3.0, L = 5.0;
    plane({{1.0, 2.0}, {1.0 + 0.6 * L, 2.0 + 0.8 * L}, {0.0, 0.0}, {2.0, 0.0}, {4.0, 2.0}});
    expect_near(element("2DTRUSS", 4, {1, 2}, {q, q}), {0, 0, q * L / 2, 0, q * L / 2}, 1e-13, "LGY2 uniform");
    expect_near(element("2DTRUSS", 4, {1, 2}, {0.0, q}), {0, 0, q * L / 6, 0, q * L / 3}, 1e-13, "LGY2 rising");
    // LN2 along +x (nodes 3 -> 4): -y
    expect_near(element("2DPS4", 1, {3, 4}, {q, q}), {0, 0, -q, 0, -q}, 1e-13, "LN2");
    // LT2 along the edge 1 -> 2: (0.6, 0.8) q L / 2
    expect_near(element("2DPN3", 2, {1, 2}, {q, q}), {0, 0.6 * q * L / 2, 0.8 * q * L / 2, 0.6 * q * L / 2,
                                                      0.8 * q * L / 2},
                1e-13, "LT2");
    // 45 degrees (nodes 4 -> 5)
    const std::vector<double> g = element("2DPS3", 3, {4, 5}, {q, 2 * q});
    const std::vector<double> p = element("2DPS3", 9, {4, 5}, {q, 2 * q});
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(p[static_cast<std::size_t>(i)], g[static_cast<std::size_t>(i)] / std::sqrt(2.0), 1e-13) << i;
    EXPECT_GT(g[1], 0.0);
    // an edge of zero length: 0 for the global codes
    plane({{1.0, 1.0}, {1.0, 1.0}});
    expect_near(element("2DTRUSS", 4, {1, 2}, {q, q}), {0, 0, 0, 0, 0}, 0.0, "LGY2 on a point");
}

// A 3DTRUSS edge: global, projected (LGZ2P on an edge inclined by 60
// degrees to z gives sin 60 of LGZ2) and local loads (LLY2 along the edge
// axis y of the reference node).
TEST_F(LineLoads, EdgeLoadsInSpace)
{
    const double q = 2.0, L = 4.0, a = 3.141592653589793 / 3;
    space({{0, 0, 0}, {L * std::sin(a), 0, L * std::cos(a)}, {0, 5, 0}});
    const std::vector<double> z = element("3DTRUSS", 5, {1, 2}, {q, q});
    expect_near(z, {0, 0, 0, q * L / 2, 0, 0, q * L / 2}, 1e-13, "LGZ2");
    const std::vector<double> zp = element("3DSOL8", 11, {1, 2}, {q, q});
    expect_near(zp, {0, 0, 0, std::sin(a) * q * L / 2, 0, 0, std::sin(a) * q * L / 2}, 1e-13, "LGZ2P");
    // edge axes: ex along the edge, ez along ex x (0, 5, 0), ey = ez x ex
    const double ex[3] = {std::sin(a), 0, std::cos(a)};
    const double ez[3] = {-ex[2], 0, ex[0]};   // ex x e_y
    const double ey[3] = {ez[1] * ex[2] - ez[2] * ex[1], ez[2] * ex[0] - ez[0] * ex[2], ez[0] * ex[1] - ez[1] * ex[0]};
    const std::vector<double> ly = element("3DSH4", 7, {1, 2, 3}, {q, q});
    expect_near(ly, {0, ey[0] * q * L / 2, ey[1] * q * L / 2, ey[2] * q * L / 2, ey[0] * q * L / 2, ey[1] * q * L / 2,
                     ey[2] * q * L / 2},
                1e-13, "LLY2");
    EXPECT_NEAR(ly[2], q * L / 2, 1e-13);   // ey is the global y here
}

// A trapezoid LGY2 on a 2DBEAM listed from the beam's node 2 to its node 1
// with its two values exchanged gives the vector of the load listed the
// other way; so does a load normal to the beam (the face's own normal turns
// with it, so LN2 takes the other sign of its values).
TEST_F(LineLoads, BeamLoadInEitherNodeOrder)
{
    plane({{0.0, 0.0}, {3.0, 4.0}});
    const std::int32_t beam[4] = {0, 1, 2, 0};
    for (double fy : {0.0, 0.8}) {
        SCOPED_TRACE("shear ratio " + std::to_string(fy));
        const std::vector<double> forward = element("2DBEAM", 4, {1, 2}, {2.0, 5.0}, beam, 0, 0, fy);
        const std::vector<double> backward = element("2DBEAM", 4, {2, 1}, {5.0, 2.0}, beam, 0, 0, fy);
        expect_near(backward, forward, 1e-12, "LGY2");
        const std::vector<double> n1 = element("2DBEAM", 1, {1, 2}, {2.0, 5.0}, beam, 0, 0, fy);
        const std::vector<double> n2 = element("2DBEAM", 1, {2, 1}, {-5.0, -2.0}, beam, 0, 0, fy);
        expect_near(n2, n1, 1e-12, "LN2");
        EXPECT_GT(std::fabs(forward[2]), 1.0);
    }
}

// Distributed moments: a uniform LGMZ2 m on a 2DBEAM without shear
// deformation or releases gives V1 = -m, V2 = m and no end moments; LLMX2
// on a 3DBEAM is a uniform torsion of m L/2 at each end.
TEST_F(LineLoads, DistributedMoments)
{
    const double m = 1.5, L = 2.0;
    plane({{0.0, 0.0}, {L, 0.0}});
    const std::int32_t beam2[4] = {0, 1, 2, 0};
    expect_near(element("2DBEAM", 17, {1, 2}, {m, m}, beam2), {0, 0, -m, 0, 0, m, 0}, 1e-13, "LGMZ2");
    space({{0, 0, 0}, {0, L, 0}, {1, 0, 0}});
    const std::int32_t beam3[4] = {0, 1, 2, 3};
    expect_near(element("3DBEAM", 12, {1, 2, 3}, {m, m}, beam3),
                {0, 0, 0, 0, 0, m * L / 2, 0, 0, 0, 0, 0, m * L / 2, 0}, 1e-13, "LLMX2");
}

// With shear deformation and end releases every beam vector is statically
// equivalent to its span load: the forces sum to the load's resultant and
// the moments about the origin to its moment, for force and moment codes,
// in the plane and in space.
TEST_F(LineLoads, BeamVectorsBalanceTheirLoad)
{
    auto cross = [](const double *a, const double *b, double *out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    const double q1 = 2.0, q2 = -3.5;
    // -- plane: beam from (1, 2) along (3, 4) --
    plane({{1.0, 2.0}, {4.0, 6.0}});
    const std::int32_t beam2[4] = {0, 1, 2, 0};
    const double L = 5.0, X1[3] = {1.0, 2.0, 0.0}, t[3] = {0.6, 0.8, 0.0};
    for (int code : {3, 4, 1, 17})
        for (const auto &codes : {std::array<int, 2>{0, 0}, std::array<int, 2>{3, 0}, std::array<int, 2>{0, 7}}) {
            SCOPED_TRACE("2DBEAM code " + std::to_string(code) + " releases " + std::to_string(codes[0]) + "/" +
                         std::to_string(codes[1]));
            const std::vector<double> v = element("2DBEAM", code, {1, 2}, {q1, q2}, beam2, codes[0], codes[1], 0.7);
            // resultant and moment of q(s) = q1 + (q2 - q1) s / L along the beam
            const double Q = L * (q1 + q2) / 2, Qs = L * L * (q1 + 2 * q2) / 6;   // int q, int q s
            double dir[3] = {0, 0, 0}, F[3] = {0, 0, 0}, M = 0.0;
            if (code == 3)
                dir[0] = 1.0;
            else if (code == 4)
                dir[1] = 1.0;
            else if (code == 1)
                dir[0] = t[1], dir[1] = -t[0];
            if (code == 17) {
                M = Q;
            } else {
                for (int i = 0; i < 2; ++i)
                    F[i] = Q * dir[i];
                double r[3];
                cross(X1, dir, r);
                M = Q * r[2];
                cross(t, dir, r);
                M += Qs * r[2];
            }
            EXPECT_NEAR(v[1] + v[4], F[0], 1e-12);
            EXPECT_NEAR(v[2] + v[5], F[1], 1e-12);
            const double moments = v[3] + v[6] + (X1[0] * v[2] - X1[1] * v[1]) +
                                   ((X1[0] + L * t[0]) * v[5] - (X1[1] + L * t[1]) * v[4]);
            EXPECT_NEAR(moments, M, 1e-11);
            if (codes[0] == 3) {
                EXPECT_NEAR(v[3], 0.0, 1e-12);   // a released end carries no moment
            }
        }
    // -- space: beam from (1, 2, 3) to (3, 3, 5), orientation node (0, 0, 9) --
    space({{1, 2, 3}, {3, 3, 5}, {0, 0, 9}, {4, -1, 2}});
    const std::int32_t beam3[4] = {0, 1, 2, 3};
    const double P1[3] = {1, 2, 3}, e[3] = {2.0 / 3, 1.0 / 3, 2.0 / 3}, L3 = 3.0;
    for (int code : {3, 5, 6, 10, 14, 16})
        for (const auto &codes : {std::array<int, 2>{0, 0}, std::array<int, 2>{5, 0}, std::array<int, 2>{2, 3}}) {
            SCOPED_TRACE("3DBEAM code " + std::to_string(code) + " releases " + std::to_string(codes[0]) + "/" +
                         std::to_string(codes[1]));
            std::vector<std::int32_t> face = {1, 2};
            if ((code >= 6 && code <= 8) || (code >= 12 && code <= 14))
                face.push_back(4);   // reference node of the local codes
            const std::vector<double> v =
                element("3DBEAM", code, face, {q1, q2}, beam3, codes[0], codes[1], 0.8, 0.6);
            // the direction of the load (unit, or the projection factor for 10)
            double dir[3] = {0, 0, 0};
            if (code == 3)
                dir[0] = 1;
            else if (code == 5)
                dir[2] = 1;
            else if (code == 16)
                dir[1] = 1;
            else if (code == 10)
                dir[1] = std::sqrt(1 - e[1] * e[1]);
            else {   // local: the edge axes with reference node 4
                const double r[3] = {4 - 1, -1 - 2, 2 - 3};
                double ez[3], ey[3];
                cross(e, r, ez);
                const double n = std::sqrt(ez[0] * ez[0] + ez[1] * ez[1] + ez[2] * ez[2]);
                for (double &c : ez)
                    c /= n;
                cross(ez, e, ey);
                const double *a = code == 6 ? e : code == 14 ? ez : ey;
                for (int i = 0; i < 3; ++i)
                    dir[i] = a[i];
            }
            const bool moment = code >= 12;
            const double Q = L3 * (q1 + q2) / 2, Qs = L3 * L3 * (q1 + 2 * q2) / 6;
            double F[3] = {0, 0, 0}, M[3] = {0, 0, 0}, r[3];
            if (moment) {
                for (int i = 0; i < 3; ++i)
                    M[i] = Q * dir[i];
            } else {
                cross(P1, dir, r);
                double s[3];
                cross(e, dir, s);
                for (int i = 0; i < 3; ++i) {
                    F[i] = Q * dir[i];
                    M[i] = Q * r[i] + Qs * s[i];
                }
            }
            const double P2[3] = {3, 3, 5};
            double m1[3], m2[3];
            cross(P1, &v[1], m1);
            cross(P2, &v[7], m2);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(v[static_cast<std::size_t>(1 + i)] + v[static_cast<std::size_t>(7 + i)], F[i], 1e-11);
                EXPECT_NEAR(v[static_cast<std::size_t>(4 + i)] + v[static_cast<std::size_t>(10 + i)] + m1[i] + m2[i],
                            M[i], 1e-10)
                    << "moment " << i;
            }
        }
}

// The sort of the matching carries every companion along; equal keys keep
// their pairs together.
TEST_F(LineLoads, SortWithCompanions)
{
    std::vector<std::int32_t> keys = {0, 5, 1, 4, 1, 3, 9, 0};
    std::vector<std::int32_t> a = {0, 50, 10, 40, 11, 30, 90, 0}, b = {0, 1, 2, 3, 4, 5, 6, 7};
    std::int32_t *companions[7] = {a.data(), b.data(), nullptr, nullptr, nullptr, nullptr, nullptr};
    sort_with_companions(keys.data(), companions, 7);
    EXPECT_EQ(keys, (std::vector<std::int32_t>{0, 0, 1, 1, 3, 4, 5, 9}));
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(a[static_cast<std::size_t>(i)] / 10, keys[static_cast<std::size_t>(i)]) << i;
        const std::int32_t original = b[static_cast<std::size_t>(i)];
        EXPECT_EQ((std::vector<std::int32_t>{0, 5, 1, 4, 1, 3, 9, 0})[static_cast<std::size_t>(original)],
                  keys[static_cast<std::size_t>(i)]);
    }
    sort_with_companions(keys.data(), nullptr, 7);   // no companions: keys only
    EXPECT_EQ(keys[7], 9);
}

// The stops of the kernels and of the dispatcher, with their messages.
TEST_F(LineLoads, GeometryAndDispatchStops)
{
    struct Case {
        const char *what;
        std::function<void()> run;
        const char *message;
    };
    const std::int32_t beam3[4] = {0, 1, 2, 3};
    const Case cases[] = {
        {"LLX2 on a 3DBEAM with the reference node on the edge line",
         [&] {
             space({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {5, 0, 0}});
             element("3DBEAM", 6, {1, 2, 4}, {1.0, 1.0}, beam3);
         },
         "error in 'load_3D_components': nodes 1,2,3 collinear"},
        {"LLX2 on a 3DTRUSS with the reference node on the edge line",
         [&] {
             space({{0, 0, 0}, {2, 0, 0}, {-1, 0, 0}});
             element("3DTRUSS", 6, {1, 2, 3}, {1.0, 1.0});
         },
         "message from 'll_3DF_2': invalid local axes"},
        {"LGX2 on a 3DSOL20 edge",
         [&] {
             space({{0, 0, 0}, {2, 0, 0}});
             element("3DSOL20", 3, {1, 2}, {1.0, 1.0});
         },
         "Invalid line load face found"},
        {"LN2 in space",
         [&] {
             space({{0, 0, 0}, {2, 0, 0}});
             element("3DTRUSS", 1, {1, 2}, {1.0, 1.0});
         },
         "Invalid line load face found"},
        {"a line load in an axisymmetric model",
         [&] {
             plane({{0, 0}, {2, 0}});
             run_context.glv[24] = 1;
             element("AXSOL4", 3, {1, 2}, {1.0, 1.0});
         },
         "Invalid line load face found"},
        {"LN2 on an edge of zero length",
         [&] {
             plane({{1, 1}, {1, 1}});
             element("2DPS4", 1, {1, 2}, {1.0, 1.0});
         },
         "error in 'll_2DF_2': line load with ZERO length"},
        {"LGY2P on an edge of zero length",
         [&] {
             plane({{1, 1}, {1, 1}});
             element("2DTRUSS", 10, {1, 2}, {1.0, 1.0});
         },
         "error in 'll_2DF_2': line load with ZERO length"},
        {"LGX2P on a spatial edge of zero length",
         [&] {
             space({{1, 1, 1}, {1, 1, 1}});
             element("3DSOL4", 9, {1, 2}, {1.0, 1.0});
         },
         "error in 'll_3DF_2': line load with ZERO length"},
        {"LN2 on a 2DBEAM face of zero length",
         [&] {
             plane({{1, 1}, {1, 1}});
             const std::int32_t beam[4] = {0, 1, 2, 0};
             element("2DBEAM", 1, {1, 2}, {1.0, 1.0}, beam);
         },
         "error in 'load_2D_components': line load with ZERO length"},
        {"a 2DBEAM of zero length",
         [&] {
             plane({{1, 1}, {1, 1}});
             const std::int32_t beam[4] = {0, 1, 2, 0};
             element("2DBEAM", 17, {1, 2}, {1.0, 1.0}, beam);
         },
         "error in 'll_2DBEAM': element with ZERO length"},
        {"a 3DBEAM whose orientation node is on its axis",
         [&] {
             space({{0, 0, 0}, {2, 0, 0}, {3, 0, 0}});
             element("3DBEAM", 15, {1, 2}, {1.0, 1.0}, beam3);
         },
         "error in 'll_3DBEAM': nodes 1,2,3 collinear"},
        {"a face that is not the beam's",
         [&] {
             plane({{0, 0}, {2, 0}, {4, 0}});
             const std::int32_t beam[4] = {0, 1, 2, 0};
             element("2DBEAM", 4, {1, 3}, {1.0, 1.0}, beam);
         },
         "unexpected error in load_2D_components"},
        {"a code without a word",
         [] { linelnumnodes("ERROR"); },
         "unexpected error 'linelnumnodes'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(STOP_MESSAGE(c.run()), c.message);
    }
    // an unmatched beam load gets no vector
    plane({{0, 0}, {2, 0}});
    const double MP[2] = {kE, kNu}, GP[3] = {kA, kIz, 0.0}, q[8] = {1.0, 1.0};
    const std::int32_t face[3] = {0, 1, 2};
    double v[7];
    std::int32_t flag = -1;
    ll_element(v, &flag, face, 2, 2, MP, GP, nullptr, 0, 0, "2DBEAM", 4, coords.data(), 2, q, 0, 0, nullptr);
    EXPECT_EQ(flag, 0);
}

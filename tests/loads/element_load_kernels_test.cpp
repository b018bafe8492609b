// Bar and beam element loads and the end releases against closed forms,
// the tangential accelerations, condense_chol against the Schur complement
// and on released blocks without stiffness, and the geometry and
// base-stress stops of the kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "solver/elements/beam_second_order.h"
#include "solver/elements/beams.h"
#include "solver/loads/beam_releases.h"
#include "solver/loads/centrifugal_loads.h"
#include "solver/loads/rotaccel_loads.h"
#include "solver/loads/selfweight_loads.h"
#include "support/dense_system.h"
#include "support/solver_scope.h"

namespace {

struct ElementLoads : ::testing::Test {
    SolverScope scope;
};

constexpr double kRho = 7.85, kA = 0.02, kE = 2.1e5, kNu = 0.3, kI = 3e-4;

// A named vector and the values it must have.
struct ClosedForm {
    const char *name;
    std::function<std::vector<double>()> got;
    std::vector<double> want;   // [1..n]
};

std::vector<double> one_based(std::initializer_list<double> v)
{
    std::vector<double> out{0.0};
    out.insert(out.end(), v);
    return out;
}

// The clamped fixed-end vector (N, V, M per node) of a uniform transverse
// load w on a 2DBEAM, released by codes c1, c2 with the shear ratio f.
std::vector<double> released_2DBEAM(double w, double L, double f, int c1, int c2)
{
    std::vector<double> v = one_based({0.0, w * L / 2, w * L * L / 12, 0.0, w * L / 2, -w * L * L / 12});
    release_end_forces_2DBEAM(v.data(), L, kE, kNu, kA, kI, f, c1, c2);
    return v;
}

} // namespace

TEST_F(ElementLoads, BarsAndBeamsAgainstClosedForms)
{
    const double L = 2.5, gam = 9.81, w = 3.0;
    const double q = kRho * kA * gam;
    const double g = 12.0 * (1.0 + kNu) * kI / (0.8 * kA);   // the shear parameter with f = 0.8
    // CF of the 2DBEAM from (-L/2, d) to (L/2, d) about the origin
    const double wz = 1.7, dd = 0.8, wc = kRho * kA * wz * wz * dd, pc = kRho * kA * wz * wz * L * L / 12;
    // radial bars from the axis point (1, 2) along (3, 4)/5 at distances r1, r2
    const double r1 = 0.5, r2 = 2.0, Lr = r2 - r1, cx = 0.6, cy = 0.8, az = -0.9;
    const double f1 = Lr * (2 * r1 + r2) / 6, f2 = Lr * (r1 + 2 * r2) / 6;
    const double rx[3] = {0, 1 + r1 * cx, 1 + r2 * cx}, ry[3] = {0, 2 + r1 * cy, 2 + r2 * cy};
    const double ccf = kRho * kA * wz * wz, cra = kRho * kA * az;
    const double V1s = w * L / 2 + w * L * L * L / (4 * (2 * L * L + g));

    const ClosedForm cases[] = {
        {"sw_2DTRUSS under (0, -gamma)",
         [&] {
             std::vector<double> v(5);
             const double x[3] = {0, 1, 1 + L * 0.6}, y[3] = {0, 2, 2 + L * 0.8};
             sw_2DTRUSS(v.data(), x, y, kA, kRho, 0.0, -gam);
             return v;
         },
         one_based({0, -q * L / 2, 0, -q * L / 2})},
        {"sw_2DBEAM along +x",
         [&] {
             std::vector<double> v(7);
             const double x[3] = {0, 1, 1 + L}, y[3] = {0, 2, 2};
             sw_2DBEAM(v.data(), x, y, kA, kRho, 0.0, -gam, kE, kNu, kI, 0.0, 0, 0);
             return v;
         },
         one_based({0, -q * L / 2, -q * L * L / 12, 0, -q * L / 2, q * L * L / 12})},
        {"sw_2DBEAM vertical: axial forces only",
         [&] {
             std::vector<double> v(7);
             const double x[3] = {0, 1, 1}, y[3] = {0, 2, 2 + L};
             sw_2DBEAM(v.data(), x, y, kA, kRho, 0.0, -gam, kE, kNu, kI, 0.8, 0, 0);
             return v;
         },
         one_based({0, -q * L / 2, 0, 0, -q * L / 2, 0})},
        {"2DBEAM released at node 2, f = 0", [&] { return released_2DBEAM(w, L, 0.0, 0, 3); },
         one_based({0, 5 * w * L / 8, w * L * L / 8, 0, 3 * w * L / 8, 0})},
        {"2DBEAM released at node 2 (code 7), g > 0", [&] { return released_2DBEAM(w, L, 0.8, 0, 7); },
         one_based({0, V1s, w * L * L * L * L / (4 * (2 * L * L + g)), 0, w * L - V1s, 0})},
        {"2DBEAM released at both ends", [&] { return released_2DBEAM(w, L, 0.0, 3, 7); },
         one_based({0, w * L / 2, 0, 0, w * L / 2, 0})},
        {"2DBEAM released at both ends, g > 0", [&] { return released_2DBEAM(w, L, 0.8, 7, 3); },
         one_based({0, w * L / 2, 0, 0, w * L / 2, 0})},
        {"2DBEAM codes 1 and 5 release nothing", [&] { return released_2DBEAM(w, L, 0.8, 1, 5); },
         one_based({0, w * L / 2, w * L * L / 12, 0, w * L / 2, -w * L * L / 12})},
        {"sw_2DBEAM released at node 2 through the kernel",
         [&] {
             std::vector<double> v(7);
             const double x[3] = {0, 1, 1 + L}, y[3] = {0, 2, 2};
             sw_2DBEAM(v.data(), x, y, kA, kRho, 0.0, gam, kE, kNu, kI, 0.0, 0, 3);
             return v;
         },
         one_based({0, 5 * q * L / 8, q * L * L / 8, 0, 3 * q * L / 8, 0})},
        {"cf_2DBEAM across the axis",
         [&] {
             std::vector<double> v(7);
             const double x[3] = {0, -L / 2, L / 2}, y[3] = {0, dd, dd};
             cf_2DBEAM(v.data(), x, y, kE, kNu, kA, kI, 0.0, 0, 0, kRho, 0.0, 0.0, wz);
             return v;
         },
         one_based({-pc, wc * L / 2, wc * L * L / 12, pc, wc * L / 2, -wc * L * L / 12})},
        {"cf_2DTRUSS along a radius",
         [&] {
             std::vector<double> v(5);
             cf_2DTRUSS(v.data(), rx, ry, kA, kRho, 1.0, 2.0, wz);
             return v;
         },
         one_based({ccf * f1 * cx, ccf * f1 * cy, ccf * f2 * cx, ccf * f2 * cy})},
        {"ra_2DTRUSS along a radius",
         [&] {
             std::vector<double> v(5);
             ra_2DTRUSS(v.data(), rx, ry, kA, kRho, 1.0, 2.0, az);
             return v;
         },
         one_based({-cra * f1 * cy, cra * f1 * cx, -cra * f2 * cy, cra * f2 * cx})},
    };
    for (const ClosedForm &c : cases) {
        const std::vector<double> v = c.got();
        ASSERT_EQ(v.size(), c.want.size()) << c.name;
        double scale = 0.0;
        for (double x : c.want)
            scale = std::max(scale, std::fabs(x));
        for (std::size_t i = 1; i < v.size(); ++i)
            EXPECT_NEAR(v[i], c.want[i], 1e-13 * scale) << c.name << ", entry " << i;
    }
}

// Releases of rotations about y and z leave the axial and torsion entries
// as they are and make exactly the released entries 0; in the local x-y
// plane the 3DBEAM gives the 2DBEAM's values, in the x-z plane the moments
// take the other sign.
TEST_F(ElementLoads, SpaceBeamReleases)
{
    const double x[4] = {0, 0, 3, 0}, y[4] = {0, 0, 0, 1}, z[4] = {0, 0, 0, 0};
    const double L = 3.0, Iz = 4e-4, Iy = 2e-4, J = 1e-4;
    const std::vector<double> clamped = one_based({1.5, 2.0, -3.0, 0.7, 1.1, -0.9, -2.5, 4.0, 0.5, -0.3, 2.2, 1.4});
    const struct {
        int c1, c2;
        std::vector<int> zero;
    } rows[] = {{3, 0, {6}}, {5, 0, {5, 6}}, {0, 3, {12}}, {0, 5, {11, 12}}, {5, 3, {5, 6, 12}}};
    for (const auto &r : rows) {
        std::vector<double> v = clamped;
        release_end_forces_3DBEAM(v.data(), x, y, z, L, kE, kNu, kA, Iz, Iy, J, 0.8, 0.7, r.c1, r.c2, 1, 1, nullptr);
        for (int i = 1; i <= 12; ++i) {
            const bool released = std::find(r.zero.begin(), r.zero.end(), i) != r.zero.end();
            if (released)
                EXPECT_EQ(v[static_cast<std::size_t>(i)], 0.0) << r.c1 << "/" << r.c2 << " entry " << i;
            else if (i == 1 || i == 4 || i == 7 || i == 10)
                EXPECT_EQ(v[static_cast<std::size_t>(i)], clamped[static_cast<std::size_t>(i)])
                    << r.c1 << "/" << r.c2 << " entry " << i;
            else
                EXPECT_NE(v[static_cast<std::size_t>(i)], 0.0) << r.c1 << "/" << r.c2 << " entry " << i;
        }
    }
    // uniform w in local y with rz released at node 2, and in local z with ry
    const double w = 2.0;
    std::vector<double> vy = one_based({0, w * L / 2, 0, 0, 0, w * L * L / 12, 0, w * L / 2, 0, 0, 0, -w * L * L / 12});
    release_end_forces_3DBEAM(vy.data(), x, y, z, L, kE, kNu, kA, Iz, Iy, J, 0.0, 0.0, 0, 3, 1, 1, nullptr);
    const std::vector<double> wy = one_based({0, 5 * w * L / 8, 0, 0, 0, w * L * L / 8, 0, 3 * w * L / 8, 0, 0, 0, 0});
    std::vector<double> vz = one_based({0, 0, w * L / 2, 0, -w * L * L / 12, 0, 0, 0, w * L / 2, 0, w * L * L / 12, 0});
    release_end_forces_3DBEAM(vz.data(), x, y, z, L, kE, kNu, kA, Iz, Iy, J, 0.0, 0.0, 0, 2, 1, 1, nullptr);
    const std::vector<double> wz = one_based({0, 0, 5 * w * L / 8, 0, -w * L * L / 8, 0, 0, 0, 3 * w * L / 8, 0, 0, 0});
    for (int i = 1; i <= 12; ++i) {
        EXPECT_NEAR(vy[static_cast<std::size_t>(i)], wy[static_cast<std::size_t>(i)], 1e-13) << "y, entry " << i;
        EXPECT_NEAR(vz[static_cast<std::size_t>(i)], wz[static_cast<std::size_t>(i)], 1e-13) << "z, entry " << i;
    }
}

TEST_F(ElementLoads, TangentialAccelerations)
{
    const double P0[3] = {0, 0, 0}, u[3] = {0, 0, 1};
    double a[3];
    tangential_accel_3D(P0, u, 2.0, 1.0, 0.0, 5.0, &a[0], &a[1], &a[2]);
    EXPECT_NEAR(a[0], 0.0, 1e-15);
    EXPECT_NEAR(a[1], 2.0, 1e-15);
    EXPECT_NEAR(a[2], 0.0, 1e-15);
    tangential_accel_3D(P0, u, 2.0, 0.0, 0.0, 5.0, &a[0], &a[1], &a[2]);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(a[1], 0.0);
    EXPECT_EQ(a[2], 0.0);
    // an oblique axis: alpha x (X - P0)
    const double Q0[3] = {1.0, -2.0, 0.5}, n = std::sqrt(1.0 + 4.0 + 4.0), v[3] = {1 / n, -2 / n, 2 / n};
    const double X[3] = {0.3, 1.7, -2.2}, al = 1.3;
    tangential_accel_3D(Q0, v, al, X[0], X[1], X[2], &a[0], &a[1], &a[2]);
    const double r[3] = {X[0] - Q0[0], X[1] - Q0[1], X[2] - Q0[2]};
    const double want[3] = {al * (v[1] * r[2] - v[2] * r[1]), al * (v[2] * r[0] - v[0] * r[2]),
                            al * (v[0] * r[1] - v[1] * r[0])};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], want[i], 1e-14) << i;
    double ax, ay;
    tangential_accel_2D(1.0, 1.0, 2.0, 1.0, 3.0, &ax, &ay);
    EXPECT_EQ(ax, -4.0);
    EXPECT_EQ(ay, 0.0);
}

// condense_chol gives fk - Kkr Krr^-1 fr for a positive definite block and
// leaves Krr, Kkr and fr unchanged.
TEST_F(ElementLoads, CondenseCholIsTheSchurComplementOfTheLoad)
{
    // released block [[4, 1, 0.5], [1, 3, -0.2], [0.5, -0.2, 2]] as a lower triangle row by row
    const double Krr[7] = {0, 4.0, 1.0, 3.0, 0.5, -0.2, 2.0};
    const double Kkr[7] = {0, 0.3, -1.0, 0.8, 2.0, 0.1, -0.6};   // 2 x 3
    const double fr[4] = {0, 1.5, -2.0, 0.25};
    double fk[3] = {0, 10.0, -4.0};
    condense_chol(Krr, Kkr, fk, fr, 3, 2);
    // Krr^-1 fr by Cramer's rule
    const double K[3][3] = {{4.0, 1.0, 0.5}, {1.0, 3.0, -0.2}, {0.5, -0.2, 2.0}};
    auto det = [](const double M[3][3]) {
        return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
               M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
    };
    double y[3];
    for (int c = 0; c < 3; ++c) {
        double M[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                M[i][j] = j == c ? fr[i + 1] : K[i][j];
        y[c] = det(M) / det(K);
    }
    for (int i = 0; i < 2; ++i) {
        const double want = (i == 0 ? 10.0 : -4.0) -
                            (Kkr[3 * i + 1] * y[0] + Kkr[3 * i + 2] * y[1] + Kkr[3 * i + 3] * y[2]);
        EXPECT_NEAR(fk[i + 1], want, 1e-13) << i;
    }
    EXPECT_EQ(fr[2], -2.0);
    // nothing released: nothing changes
    double same[3] = {0, 1.0, 2.0};
    condense_chol(Krr, Kkr, same, fr, 0, 2);
    EXPECT_EQ(same[1], 1.0);
    EXPECT_EQ(same[2], 2.0);
}

// Torsion released at both ends of a 3DBEAM leaves a released block
// without stiffness: its last pivot is 0 up to rounding, positive or
// negative by the values.  Both condensations refuse it for every row.
TEST_F(ElementLoads, TorsionReleasedAtBothEndsStopsBothCondensations)
{
    const double x[4] = {0, 0, 2, 0}, y[4] = {0, 0, 0, 1}, z[4] = {0, 0, 0, 0};
    const double L = 2.0, E = 1e5, nu = 0.25;   // G J / L = 2e4 J
    for (double GJL : {1e4, 8e4, 1e8})
        for (int code : {1, 7}) {
            const double J = GJL * L * 2.0 * (1.0 + nu) / E;
            SCOPED_TRACE("GJ/L " + std::to_string(GJL) + ", codes " + std::to_string(code));
            std::vector<double> v = one_based({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
            const std::string m = STOP_MESSAGE(release_end_forces_3DBEAM(v.data(), x, y, z, L, E, nu, kA, kI, kI,
                                                                        J, 0.8, 0.8, code, code, 1, 1, nullptr));
            EXPECT_TRUE(m == "sqrt error in 'condense_chol'" || m == "division by zero in 'condense_chol'") << m;
            double k[79] = {};
            const std::string b = STOP_MESSAGE(
                form_stiffness_3DBEAM(k, x, y, z, E, nu, kA, kI, kI, J, 0.8, 0.8, code, code, 1, 1, 2));
            EXPECT_TRUE(b == "sqrt error in 'condense_b'" || b == "division by zero in 'condense_b'") << b;
        }
    // I = 0 with the rotation released: no bending stiffness to condense with
    std::vector<double> v = one_based({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(STOP_MESSAGE(release_end_forces_2DBEAM(v.data(), 2.0, E, nu, kA, 0.0, 0.0, 0, 3)),
              "division by zero in 'condense_chol'");
    // a negative released stiffness
    EXPECT_EQ(STOP_MESSAGE(release_end_forces_2DBEAM(v.data(), 2.0, -E, nu, kA, kI, 0.0, 0, 3)),
              "sqrt error in 'condense_chol'");
}

// The geometry stops of the kernels: lengths and cross products compared
// with exactly 0.
TEST_F(ElementLoads, DegenerateGeometryStops)
{
    const double P0[3] = {0, 0, 0}, w[3] = {0, 0, 1}, u[3] = {0, 0, 1}, t[5] = {0, 0.1, 0.1, 0.1, 0.1};
    double v[25];
    // coincident end nodes (the orientation node too), an orientation node on the axis
    const double px[4] = {0, 1, 1, 1}, py[4] = {0, 2, 2, 2}, pz[4] = {0, 3, 3, 3};
    const double cx[4] = {0, 0, 1, 2}, cy[4] = {0, 0, 1, 2}, cz[4] = {0, 0, 1, 2};
    // shells: nodes 1 and 2 coincident; nodes 1, 2, 3 on a line
    const double sx[5] = {0, 1, 1, 2, 0}, sy[5] = {0, 0, 0, 1, 1}, sz[5] = {0, 0, 0, 0, 0};
    const double lx[5] = {0, 0, 1, 2, 0}, ly[5] = {0, 0, 1, 2, 1}, lz[5] = {0, 0, 0, 0, 0};
    const struct {
        const char *want;
        std::function<void()> call;
    } rows[] = {
        {"error in 'sw_2DTRUSS': element with ZERO length", [&] { sw_2DTRUSS(v, px, py, kA, kRho, 0, -1); }},
        {"error in 'sw_3DTRUSS': element with ZERO length", [&] { sw_3DTRUSS(v, px, py, pz, kA, kRho, 0, 0, -1); }},
        {"error in 'sw_2DBEAM': element with ZERO length",
         [&] { sw_2DBEAM(v, px, py, kA, kRho, 0, -1, kE, kNu, kI, 0, 0, 0); }},
        {"error in 'sw_3DBEAM': element with ZERO length",
         [&] { sw_3DBEAM(v, px, py, pz, kA, kRho, 0, 0, -1, kE, kNu, kI, kI, kI, 0, 0, 0, 0, 1, 1, nullptr); }},
        {"error in 'sw_3DBEAM': nodes 1,2,3 collinear",
         [&] { sw_3DBEAM(v, cx, cy, cz, kA, kRho, 0, 0, -1, kE, kNu, kI, kI, kI, 0, 0, 0, 0, 1, 1, nullptr); }},
        {"message from 'sw_3DSH3': invalid local axes", [&] { sw_3DSH3(v, sx, sy, sz, t, kRho, 0, 0, -1); }},
        {"message from 'sw_3DSH4': invalid local axes", [&] { sw_3DSH4(v, lx, ly, lz, t, kRho, 0, 0, -1); }},
        {"error in 'cf_2DBEAM': element with ZERO length",
         [&] { cf_2DBEAM(v, px, py, kE, kNu, kA, kI, 0, 0, 0, kRho, 0, 0, 1); }},
        {"error in 'cf_3DBEAM': element with ZERO length",
         [&] { cf_3DBEAM(v, px, py, pz, kE, kNu, kA, kI, kI, kI, 0, 0, 0, 0, kRho, P0, w, 1, 1, nullptr); }},
        {"error in 'cf_3DBEAM': nodes 1,2,3 collinear",
         [&] { cf_3DBEAM(v, cx, cy, cz, kE, kNu, kA, kI, kI, kI, 0, 0, 0, 0, kRho, P0, w, 1, 1, nullptr); }},
        {"message from 'cf_3DSH3': invalid local axes", [&] { cf_3DSH3(v, lx, ly, lz, t, kRho, P0, w); }},
        {"message from 'cf_3DSH4': invalid local axes", [&] { cf_3DSH4(v, sx, sy, sz, t, kRho, P0, w); }},
        {"error in 'ra_2DBEAM': element with ZERO length",
         [&] { ra_2DBEAM(v, px, py, kE, kNu, kA, kI, 0, 0, 0, kRho, 0, 0, 1); }},
        {"error in 'ra_3DBEAM': element with ZERO length",
         [&] { ra_3DBEAM(v, px, py, pz, kE, kNu, kA, kI, kI, kI, 0, 0, 0, 0, kRho, P0, u, 1, 1, 1, nullptr); }},
        {"error in 'ra_3DBEAM': nodes 1,2,3 collinear",
         [&] { ra_3DBEAM(v, cx, cy, cz, kE, kNu, kA, kI, kI, kI, 0, 0, 0, 0, kRho, P0, u, 1, 1, 1, nullptr); }},
        {"message from 'ra_3DSH3': invalid local axes", [&] { ra_3DSH3(v, sx, sy, sz, t, kRho, P0, u, 1); }},
        {"message from 'ra_3DSH4': invalid local axes", [&] { ra_3DSH4(v, lx, ly, lz, t, kRho, P0, u, 1); }},
    };
    for (const auto &r : rows)
        EXPECT_EQ(STOP_MESSAGE(r.call()), r.want);
    // bars of zero length carry nothing under CF and RA
    double bar[7];
    cf_3DTRUSS(bar, px, py, pz, kA, kRho, P0, w);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(bar[i], 0.0) << i;
}

// With base stresses the release routine of the 3DBEAM looks up the
// element's group: an element outside the group's count, or a block without
// its two normal forces, stops; an exception group condenses as in a linear
// run.  Codes 0 and 0 read nothing.
TEST_F(ElementLoads, SecondOrderReleaseOfTheSpaceBeam)
{
    std::vector<float> values(2 * 2 * 1, 100.0f);
    std::vector<base_stress_table> table(3, base_stress_table{});
    table[1] = {1, 1, 2, 2, 1, values.data()};   // exception group of 2 elements
    table[2] = {1, 0, 2, 2, 1, values.data()};
    const double x[4] = {0, 0, 3, 0}, y[4] = {0, 0, 0, 1}, z[4] = {0, 0, 0, 0};
    auto release = [&](int c1, int c2, int group, int element, const base_stress_table *bs) {
        std::vector<double> v = one_based({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        release_end_forces_3DBEAM(v.data(), x, y, z, 3.0, kE, kNu, kA, kI, kI, kI, 0.8, 0.8, c1, c2, group, element,
                                  bs);
        return v;
    };
    EXPECT_EQ(release(5, 2, 1, 2, table.data()), release(5, 2, 1, 2, nullptr));
    EXPECT_EQ(release(0, 0, 2, 7, table.data()), one_based({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(STOP_MESSAGE(release(3, 0, 1, 0, table.data())),
              "unexpected error Gr 1, Element 0 in 'release_end_forces_3DBEAM'");
    EXPECT_EQ(STOP_MESSAGE(release(0, 2, 1, 3, table.data())),
              "unexpected error Gr 1, Element 3 in 'release_end_forces_3DBEAM'");
    table[1].present = 0;
    EXPECT_EQ(STOP_MESSAGE(release(3, 0, 1, 1, table.data())),
              "unexpected error Gr 1, Element 1 in 'release_end_forces_3DBEAM'");
    table[2].values_per_node = 0;
    table[2].nodes_per_element = 1;
    EXPECT_EQ(STOP_MESSAGE(release(3, 0, 2, 1, table.data())),
              "unexpected error Gr 2, Element 1 in 'release_end_forces_3DBEAM'");
}

// The second-order release condenses the released freedoms out of K_E + N G
// jointly: with N = 0 it is the linear release, with N != 0 the condensation
// f_k - K_kr K_rr^-1 f_r of that sum formed densely here (an oblique beam
// with shear deformation, so that the local axes come from the coordinates
// and both bending planes count); a compression beyond the released
// block's stiffness stops the condensation.
TEST_F(ElementLoads, SecondOrderReleaseIsTheJointCondensation)
{
    const double x[4] = {0, 0.5, 2.1, 0.3}, y[4] = {0, -0.2, 0.9, 1.4}, z[4] = {0, 0.1, 1.3, -0.6};
    const double L = std::sqrt(1.6 * 1.6 + 1.1 * 1.1 + 1.2 * 1.2);
    const double Iz = 4e-4, Iy = 2.5e-4, J = 1.5e-4, fy = 0.8, fz = 0.6;
    const std::vector<double> clamped = one_based({1.5, 2.0, -3.0, 0.7, 1.1, -0.9, -2.5, 4.0, 0.5, -0.3, 2.2, 1.4});
    std::vector<float> values;
    for (float n : {0.0f, 0.0f, -90.0f, -110.0f, 200.0f, 300.0f})
        values.push_back(n);
    std::vector<base_stress_table> table(2, base_stress_table{});
    table[1] = {1, 0, 3, 2, 1, values.data()};   // N = 0, -100 and 250
    auto release = [&](int c1, int c2, int element, const base_stress_table *bs) {
        std::vector<double> v = clamped;
        release_end_forces_3DBEAM(v.data(), x, y, z, L, kE, kNu, kA, Iz, Iy, J, fy, fz, c1, c2, 1, element, bs);
        return v;
    };
    // K_E and the unit G in local axes, without releases
    packed_element_matrix ke = new_packed_element_matrix(12), kg = new_packed_element_matrix(12);
    form_stiffness_3DBEAM(ke.values(), x, y, z, kE, kNu, kA, Iz, Iy, J, fy, fz, 0, 0, 1, 1, 2);
    form_geo_stiffness_3DBEAM(kg.values(), x, y, z, 1.0, 0, 0, 1, 1, 2);
    const struct {
        int c1, c2;
        std::vector<int> released;   // local freedoms
    } rows[] = {{3, 0, {6}}, {5, 2, {5, 6, 11}}, {6, 2, {4, 6, 11}}, {0, 7, {10, 11, 12}}};
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.c1) + "/" + std::to_string(r.c2));
        const std::vector<double> linear = release(r.c1, r.c2, 1, nullptr);
        const std::vector<double> zero = release(r.c1, r.c2, 1, table.data());
        for (int i = 1; i <= 12; ++i)
            EXPECT_NEAR(zero[static_cast<std::size_t>(i)], linear[static_cast<std::size_t>(i)],
                        1e-12 * (1.0 + std::fabs(linear[static_cast<std::size_t>(i)])))
                << "N = 0, entry " << i;
        for (int element : {2, 3}) {
            const double N = element == 2 ? -100.0 : 250.0;
            const std::vector<double> got = release(r.c1, r.c2, element, table.data());
            const int nr = static_cast<int>(r.released.size());
            DenseSystem Krr(nr);
            std::vector<double> fr(static_cast<std::size_t>(nr) + 1);
            for (int a = 1; a <= nr; ++a) {
                const int i = r.released[static_cast<std::size_t>(a - 1)];
                fr[static_cast<std::size_t>(a)] = clamped[static_cast<std::size_t>(i)];
                for (int b = 1; b <= nr; ++b) {
                    const int j = r.released[static_cast<std::size_t>(b - 1)];
                    Krr(a, b) = ke(i, j) + N * kg(i, j);
                }
            }
            const std::vector<double> y_r = dense_solve(Krr, fr);
            for (int i = 1; i <= 12; ++i) {
                const auto at = std::find(r.released.begin(), r.released.end(), i);
                if (at != r.released.end()) {
                    EXPECT_EQ(got[static_cast<std::size_t>(i)], 0.0) << "N " << N << ", entry " << i;
                    continue;
                }
                double want = clamped[static_cast<std::size_t>(i)];
                for (int b = 1; b <= nr; ++b) {
                    const int j = r.released[static_cast<std::size_t>(b - 1)];
                    want -= (ke(i, j) + N * kg(i, j)) * y_r[static_cast<std::size_t>(b)];
                }
                EXPECT_NEAR(got[static_cast<std::size_t>(i)], want, 1e-12 * (1.0 + std::fabs(want)))
                    << "N " << N << ", entry " << i;
            }
            // the geometric part counts: the result differs from the linear one
            double diff = 0.0;
            for (int i = 1; i <= 12; ++i)
                diff = std::fmax(diff, std::fabs(got[static_cast<std::size_t>(i)] - linear[static_cast<std::size_t>(i)]));
            EXPECT_GT(diff, 1e-3) << "N " << N;
        }
    }
    // a compression above the released rotation's own stiffness: 4 E Iz / L
    // + 2 N L / 15 < 0 once -N > 30 E Iz / L^2
    const float crush = static_cast<float>(-31.0 * kE * Iz / (L * L));
    values[2] = values[3] = crush;
    EXPECT_EQ(STOP_MESSAGE(release(3, 0, 2, table.data())), "sqrt error in 'condense_chol'");
}

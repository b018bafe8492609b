// Lumped masses of the flat shells: HRZ-scaled consistent diagonal (sums to
// rho A t, proportional to the consistent diagonal) and the rotational
// masses of "-rotm".
#include <gtest/gtest.h>

#include <cmath>

#include "solver/elements/shells.h"
#include "solver/frame/run_context.h"

namespace {

struct RotmGuard {
    explicit RotmGuard(int on) { solver_options.rotm = on; }
    ~RotmGuard() { solver_options.rotm = 0; }
};

}  // namespace

TEST(ShellMasses, UniformTriangleGivesAThirdOfRhoAtPerNodeInAnyOrientation)
{
    RotmGuard rotm(0);
    // a triangle of area 1.5 in a tilted plane
    const double x[4] = {0, 1, 3, 1}, y[4] = {0, 2, 2, 5}, z[4] = {0, 0.5, 1.5, 2.0};
    const double t[4] = {0, 0.2, 0.2, 0.2}, rho = 7.85;
    const double e1[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]}, e2[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double A = 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double m[19];
    ma_3DSH3(m, x, y, z, t, rho);
    for (int k = 0; k < 3; ++k) {
        for (int c = 1; c <= 3; ++c)
            EXPECT_NEAR(m[6 * k + c], rho * A * 0.2 / 3.0, 1e-12);
        for (int c = 4; c <= 6; ++c)
            EXPECT_EQ(m[6 * k + c], 0.0);
    }
}

TEST(ShellMasses, VaryingThicknessFollowsTheConsistentDiagonalAndSumsToTheElementMass)
{
    RotmGuard rotm(0);
    // triangle, t = 1, 2, 3 at the nodes: the consistent diagonal
    // rho int t N_k^2 dA = rho 2A (t_k/20 + sum_{j != k} t_j/60) is
    // proportional to 2 t_k + sum t
    {
        const double x[4] = {0, 0, 2, 0}, y[4] = {0, 0, 0, 1}, z[4] = {0, 0, 0, 0}, t[4] = {0, 1, 2, 3};
        double m[19];
        ma_3DSH3(m, x, y, z, t, 2.0);
        const double A = 1.0, M = 2.0 * A * (1 + 2 + 3) / 3.0;
        const double w[3] = {2 * 1 + 6.0, 2 * 2 + 6.0, 2 * 3 + 6.0};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m[6 * k + 1], M * w[k] / (w[0] + w[1] + w[2]), 1e-12) << k;
    }
    // 3DSH4 with thickness 2 at node 1: more than a quarter there, sum = M
    {
        const double x[5] = {0, 2, 0, 0, 2}, y[5] = {0, 1, 1, 0, 0}, z[5] = {0, 0, 0, 0, 0};
        const double t[5] = {0, 2, 1, 1, 1};
        double m[25];
        ma_3DSH4(m, x, y, z, t, 3.0);
        const double M = 3.0 * 2.0 * (2 + 1 + 1 + 1) / 4.0;   // rho A t_mean, bilinear t
        EXPECT_GT(m[1], M / 4.0);
        EXPECT_NEAR(m[1] + m[7] + m[13] + m[19], M, 1e-12);
        EXPECT_NEAR(m[7], m[19], 1e-12);   // nodes 2 and 4 lie symmetric to node 1
    }
    // uniform rectangle: M/4 everywhere; trapezoid: unequal but summing to M
    {
        const double x[5] = {0, 3, 0, 0, 3}, y[5] = {0, 2, 2, 0, 0}, z[5] = {0, 1, 1, 1, 1};
        const double t[5] = {0, 0.1, 0.1, 0.1, 0.1};
        double m[25];
        ma_3DSH4(m, x, y, z, t, 5.0);
        for (int k = 0; k < 4; ++k)
            for (int c = 1; c <= 6; ++c)
                EXPECT_NEAR(m[6 * k + c], c <= 3 ? 5.0 * 6.0 * 0.1 / 4.0 : 0.0, 1e-12);
        const double xt[5] = {0, 1, -1, -2, 2}, yt[5] = {0, 1, 1, -1, -1};
        ma_3DSH4(m, xt, yt, z, t, 5.0);
        const double Mt = 5.0 * 0.1 * (2.0 + 4.0) / 2.0 * 2.0;
        EXPECT_NEAR(m[1] + m[7] + m[13] + m[19], Mt, 1e-12);
        EXPECT_GT(m[13], m[1] * 1.01);   // the long side carries more
    }
}

TEST(ShellMasses, RotationalMassesOnlyWithRotm)
{
    // square of side 2, t = 0.1, rho so that M = 1: J = (1 + 0.01)/48
    const double x[5] = {0, 1, -1, -1, 1}, y[5] = {0, 1, 1, -1, -1}, z[5] = {0, 0, 0, 0, 0};
    const double t[5] = {0, 0.1, 0.1, 0.1, 0.1}, rho = 1.0 / 0.4;
    double m[25];
    {
        RotmGuard rotm(1);
        ma_3DSH4(m, x, y, z, t, rho);
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(m[6 * k + 1], 0.25, 1e-12);
        for (int c = 4; c <= 6; ++c)
            EXPECT_NEAR(m[6 * k + c], 1.01 / 48.0, 1e-14);
    }
    // triangle: M (tm^2 + L^2/4)/36 with L^2 = 2A
    const double xt[4] = {0, 0, 2, 0}, yt[4] = {0, 0, 0, 2}, zt[4] = {0, 0, 0, 0}, tt[4] = {0, 0.1, 0.1, 0.1};
    double mt[19];
    {
        RotmGuard rotm(1);
        ma_3DSH3(mt, xt, yt, zt, tt, 3.0);
    }
    const double M = 3.0 * 2.0 * 0.1, L2 = 4.0;
    for (int k = 0; k < 3; ++k)
        for (int c = 4; c <= 6; ++c)
            EXPECT_NEAR(mt[6 * k + c], M * (0.01 + L2 / 4.0) / 36.0, 1e-12);

    // thickness varying over the element: the mean thickness tm enters, and
    // M = rho A tm, so L^2 is 2A (triangle) or A (rectangle) still
    const double tv[5] = {0, 0.1, 0.3, 0.2, 0.6};   // mean 0.3 over four, 0.2 over three
    {
        RotmGuard rotm(1);
        ma_3DSH3(mt, xt, yt, zt, tv, 3.0);
        ma_3DSH4(m, x, y, z, tv, 2.0);
    }
    const double M3 = 3.0 * 2.0 * 0.2, M4 = 2.0 * 4.0 * 0.3;
    EXPECT_NEAR(mt[1] + mt[7] + mt[13], M3, 1e-12);
    EXPECT_NEAR(m[1] + m[7] + m[13] + m[19], M4, 1e-12);
    for (int k = 0; k < 4; ++k)
        for (int c = 4; c <= 6; ++c) {
            EXPECT_NEAR(m[6 * k + c], M4 * (4.0 / 4.0 + 0.09) / 48.0, 1e-12);
            if (k < 3) {
                EXPECT_NEAR(mt[6 * k + c], M3 * (L2 / 4.0 + 0.04) / 36.0, 1e-12);
            }
        }
}

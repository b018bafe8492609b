// The solid point kernels: the matrix kernels against naive products of
// explicitly built B, C, G and T matrices, the Jacobian against a known
// affine map, the stress kernels against rigid rotations and the initial
// strain, the material factors (nu = 0 included) and the kernels' stops.
#include "solver/elements/solid_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "element_test_model.h"

namespace {

// Derivatives of n nodes with a fixed pseudo-random pattern, 1-based.
void sample_derivatives(int n, std::vector<double> &dx, std::vector<double> &dy, std::vector<double> &dz)
{
    dx.assign(n + 1, 0.0);
    dy.assign(n + 1, 0.0);
    dz.assign(n + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        dx[i] = std::sin(1.3 * i + 0.2);
        dy[i] = std::cos(0.7 * i - 0.4);
        dz[i] = std::sin(2.1 * i + 1.0) * 0.8;
    }
}

// Full (3n x 3n) reference products, row-major, 0-based.
std::vector<double> naive_BtCB(int n, double ca, double cb, double c, const std::vector<double> &dx,
                               const std::vector<double> &dy, const std::vector<double> &dz)
{
    const int m = 3 * n;
    std::vector<double> B(6 * m, 0.0);
    for (int i = 1; i <= n; ++i) {
        const int u = 3 * i - 3, v = u + 1, w = u + 2;
        B[0 * m + u] = dx[i];
        B[1 * m + v] = dy[i];
        B[2 * m + w] = dz[i];
        B[3 * m + u] = dy[i];
        B[3 * m + v] = dx[i];
        B[4 * m + v] = dz[i];
        B[4 * m + w] = dy[i];
        B[5 * m + u] = dz[i];
        B[5 * m + w] = dx[i];
    }
    const double C[6][6] = {{ca, c, c, 0, 0, 0}, {c, ca, c, 0, 0, 0}, {c, c, ca, 0, 0, 0},
                            {0, 0, 0, cb, 0, 0}, {0, 0, 0, 0, cb, 0}, {0, 0, 0, 0, 0, cb}};
    std::vector<double> K(m * m, 0.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < 6; ++k)
                for (int l = 0; l < 6; ++l)
                    K[i * m + j] += B[k * m + i] * C[k][l] * B[l * m + j];
    return K;
}

std::vector<double> naive_GtTG(int n, const double s[6], const std::vector<double> &dx, const std::vector<double> &dy,
                               const std::vector<double> &dz)
{
    const int m = 3 * n;
    std::vector<double> G(9 * m, 0.0);
    for (int i = 1; i <= n; ++i)
        for (int a = 0; a < 3; ++a) {
            const int col = 3 * i - 3 + a;
            G[(3 * a + 0) * m + col] = dx[i];
            G[(3 * a + 1) * m + col] = dy[i];
            G[(3 * a + 2) * m + col] = dz[i];
        }
    // s = sxx, syy, szz, txy, tyz, tzx
    const double S[3][3] = {{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}};
    std::vector<double> K(m * m, 0.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            for (int blk = 0; blk < 3; ++blk)
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        K[i * m + j] += G[(3 * blk + k) * m + i] * S[k][l] * G[(3 * blk + l) * m + j];
    return K;
}

void expect_packed_equals(const std::vector<double> &packed, const std::vector<double> &full, int m, double tol)
{
    for (int i = 1; i <= m; ++i)
        for (int j = i; j <= m; ++j)
            ASSERT_NEAR(packed[packed_index(i, j, m)], full[(i - 1) * m + (j - 1)], tol) << i << "," << j;
}

}  // namespace

TEST(SolidKernels, ElasticTermEqualsTheNaiveProductAndAccumulates)
{
    for (int n : {1, 4, 8, 20}) {
        std::vector<double> dx, dy, dz;
        sample_derivatives(n, dx, dy, dz);
        const int m = 3 * n;
        std::vector<double> K(packed_size(m), 0.0);
        form_Bt_C_B__3DSOL(n, 3.0, 1.0, 1.5, dx.data(), dy.data(), dz.data(), 0.25, K.data());
        form_Bt_C_B__3DSOL(n, 3.0, 1.0, 1.5, dx.data(), dy.data(), dz.data(), 0.5, K.data());
        std::vector<double> ref = naive_BtCB(n, 3.0, 1.0, 1.5, dx, dy, dz);
        for (double &v : ref)
            v *= 0.75;
        expect_packed_equals(K, ref, m, 1e-13);
        EXPECT_EQ(K[0], 0.0);
    }
}

TEST(SolidKernels, InitialStressTermEqualsTheNaiveProduct)
{
    const double s[6] = {1.5, -0.7, 0.3, 0.4, -0.25, 0.9};
    for (int n : {2, 15, 20}) {
        std::vector<double> dx, dy, dz;
        sample_derivatives(n, dx, dy, dz);
        const int m = 3 * n;
        std::vector<double> K(packed_size(m), 0.0);
        form_Bt_T_B_3DSOL(n, dx.data(), dy.data(), dz.data(), s[0], s[1], s[2], s[3], s[4], s[5], 2.0, K.data());
        std::vector<double> ref = naive_GtTG(n, s, dx, dy, dz);
        for (double &v : ref)
            v *= 2.0;
        expect_packed_equals(K, ref, m, 1e-13);
    }
}

TEST(SolidKernels, MatrixKernelsStopAbove20Nodes)
{
    std::vector<double> dx, dy, dz;
    sample_derivatives(21, dx, dy, dz);
    std::vector<double> K(packed_size(63), 0.0);
    EXPECT_EQ(stop_message([&] { form_Bt_C_B__3DSOL(21, 3, 1, 1, dx.data(), dy.data(), dz.data(), 1, K.data()); }),
              "unexpected error, 'form_Bt_C_B__3DSOL'");
    EXPECT_EQ(stop_message([&] {
                  form_Bt_T_B_3DSOL(21, dx.data(), dy.data(), dz.data(), 1, 1, 1, 0, 0, 0, 1, K.data());
              }),
              "unexpected error, 'form_Bt_T_B_3DSOL'");
}

// For an affine map x = A xi + x0 of the reference tetrahedron, J = A^T,
// det J = det A and the global derivatives solve A^T dN/dx = dN/dxi.
TEST(SolidKernels, DerivationsOfAnAffineMapAndTheGradient)
{
    const double A[3][3] = {{2.0, 0.5, 0.0}, {0.3, 1.5, -0.2}, {0.1, 0.0, 3.0}};   // column k = image of e_k
    double x[5], y[5], z[5];
    const double ref[5][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 1; i <= 4; ++i) {
        x[i] = 1.0 + A[0][0] * ref[i][0] + A[0][1] * ref[i][1] + A[0][2] * ref[i][2];
        y[i] = -2.0 + A[1][0] * ref[i][0] + A[1][1] * ref[i][1] + A[1][2] * ref[i][2];
        z[i] = 0.5 + A[2][0] * ref[i][0] + A[2][1] * ref[i][1] + A[2][2] * ref[i][2];
    }
    const double dxi[5] = {0, -1, 1, 0, 0}, deta[5] = {0, -1, 0, 1, 0}, dzeta[5] = {0, -1, 0, 0, 1};
    const double detA = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                        A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                        A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
    // -- det J only --
    double det = 0.0;
    derivations_3DSOL(4, x, y, z, nullptr, nullptr, nullptr, dxi, deta, dzeta, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &det);
    EXPECT_NEAR(det, detA, 1e-12);
    // -- derivatives and the gradient of a linear field u = G x --
    const double Gr[3][3] = {{0.1, -0.2, 0.3}, {0.05, 0.4, -0.1}, {-0.3, 0.2, 0.15}};
    double u[5], v[5], w[5];
    for (int i = 1; i <= 4; ++i) {
        u[i] = Gr[0][0] * x[i] + Gr[0][1] * y[i] + Gr[0][2] * z[i];
        v[i] = Gr[1][0] * x[i] + Gr[1][1] * y[i] + Gr[1][2] * z[i];
        w[i] = Gr[2][0] * x[i] + Gr[2][1] * y[i] + Gr[2][2] * z[i];
    }
    double dx[5], dy[5], dz[5], g[9];
    derivations_3DSOL(4, x, y, z, u, v, w, dxi, deta, dzeta, dx, dy, dz, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5],
                      &g[6], &g[7], &g[8], &det);
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(g[3 * r + col], Gr[r][col], 1e-14) << r << col;
    // derivatives of the shape functions reproduce the coordinates: sum dN_i/dx x_i = 1
    double sx = 0.0, sy = 0.0;
    for (int i = 1; i <= 4; ++i) {
        sx += dx[i] * x[i];
        sy += dx[i] * y[i];
    }
    EXPECT_NEAR(sx, 1.0, 1e-14);
    EXPECT_NEAR(sy, 0.0, 1e-14);
    // -- displacements without a gradient output stop --
    EXPECT_EQ(stop_message([&] {
                  derivations_3DSOL(4, x, y, z, u, v, w, dxi, deta, dzeta, dx, dy, dz, &g[0], &g[1], nullptr, &g[3],
                                    &g[4], &g[5], &g[6], &g[7], &g[8], &det);
              }),
              "unexpected error, 'derivations_3DSOL'");
}

TEST(SolidKernels, MaterialFactorsAreLameConstantsAndFiniteAtZeroPoisson)
{
    double ca, cb, c;
    solid_material_factors(2.5, 0.25, &ca, &cb, &c);   // a = 3, b = 1, c = 1
    EXPECT_NEAR(ca, 3.0, 1e-15);
    EXPECT_NEAR(cb, 1.0, 1e-15);
    EXPECT_NEAR(c, 1.0, 1e-15);
    solid_material_factors(200.0, 0.0, &ca, &cb, &c);
    EXPECT_EQ(ca, 200.0);
    EXPECT_EQ(cb, 100.0);
    EXPECT_EQ(c, 0.0);
    // the classic factors (1-nu)/nu, (0.5-nu)/nu, nu E/((1-2nu)(1+nu)) give the same products
    const double nu = 0.3, E = 7.0;
    const double a = (1 - nu) / nu, b = (0.5 - nu) / nu, cc = nu * E / ((1 - 2 * nu) * (1 + nu));
    solid_material_factors(E, nu, &ca, &cb, &c);
    EXPECT_NEAR(ca, cc * a, 1e-14);
    EXPECT_NEAR(cb, cc * b, 1e-14);
    EXPECT_NEAR(c, cc, 1e-14);
}

TEST(SolidKernels, StressesOfZeroGradientInitialStrainAndRigidRotations)
{
    const double ca = 3.0, cb = 1.0, c = 1.0;   // E = 2.5, nu = 0.25
    double s[6];
    form_stresses_green_3DSOL(0, 0, 0, 0, 0, 0, 0, 0, 0, ca, cb, c, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
    for (double v : s)
        EXPECT_EQ(v, 0.0);
    form_stresses_gradient_3DSOL(0, 0, 0, 0, 0, 0, 0, 0, 0, 10.0, ca, cb, c, 1e-5, 0, &s[0], &s[1], &s[2], &s[3],
                                 &s[4], &s[5]);
    for (double v : s)
        EXPECT_EQ(v, 0.0);
    // flag 1, T alpha = t0: normal stresses -c (a + 2) t0 = -5 t0
    const double t0 = 2e-3;
    form_stresses_gradient_3DSOL(0, 0, 0, 0, 0, 0, 0, 0, 0, 200.0, ca, cb, c, 1e-5, 1, &s[0], &s[1], &s[2], &s[3],
                                 &s[4], &s[5]);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(s[k], -5.0 * t0, 1e-15);
    for (int k = 3; k < 6; ++k)
        EXPECT_EQ(s[k], 0.0);
    // a rigid rotation R about an oblique axis: Green with R - I, the gradient
    // form with I - R^T give no stress
    const double n[3] = {0.48, 0.6, 0.64}, th = 0.7;
    const double ct = std::cos(th), st = std::sin(th);
    double R[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R[i][j] = (i == j ? ct : 0.0) + (1 - ct) * n[i] * n[j];
    R[0][1] -= st * n[2];
    R[0][2] += st * n[1];
    R[1][0] += st * n[2];
    R[1][2] -= st * n[0];
    R[2][0] -= st * n[1];
    R[2][1] += st * n[0];
    double g[9], h[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            g[3 * i + j] = R[i][j] - (i == j ? 1.0 : 0.0);
            h[3 * i + j] = (i == j ? 1.0 : 0.0) - R[j][i];
        }
    form_stresses_green_3DSOL(g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], ca, cb, c, &s[0], &s[1], &s[2],
                              &s[3], &s[4], &s[5]);
    for (double v : s)
        EXPECT_NEAR(v, 0.0, 1e-14);
    form_stresses_gradient_3DSOL(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], 0.0, ca, cb, c, 0.0, 0, &s[0],
                                 &s[1], &s[2], &s[3], &s[4], &s[5]);
    for (double v : s)
        EXPECT_NEAR(v, 0.0, 1e-14);
    // a small stretch gives Hooke's law: e_xx = 1e-3 -> s_xx = ca e, s_yy = c e
    form_stresses_gradient_3DSOL(1e-3, 0, 0, 0, 0, 0, 0, 0, 0, 0.0, ca, cb, c, 0.0, 1, &s[0], &s[1], &s[2], &s[3],
                                 &s[4], &s[5]);
    EXPECT_NEAR(s[0], 3e-3, 1e-18);
    EXPECT_NEAR(s[1], 1e-3, 1e-18);
}

// With distinct Lame constants (lambda = 1.5, G = 0.7) both stress forms
// follow from a general gradient H through the strain tensors
// E = (H + H^T + H^T H)/2 (Green) and e = (H + H^T - H^T H)/2 (flag 0):
// S = lambda tr(E) I + 2 G E.
TEST(SolidKernels, StressFormsMatchTheStrainTensorsOfAGeneralGradient)
{
    const double lambda = 1.5, G = 0.7;
    const double ca = lambda + 2 * G, cb = G, c = lambda;
    const double H[3][3] = {{0.12, -0.31, 0.07}, {0.22, -0.05, 0.18}, {-0.14, 0.09, 0.26}};
    for (int sign : {1, -1}) {
        double Es[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double hth = 0.0;
                for (int k = 0; k < 3; ++k)
                    hth += H[k][i] * H[k][j];
                Es[i][j] = (H[i][j] + H[j][i] + sign * hth) / 2;
            }
        const double tr = Es[0][0] + Es[1][1] + Es[2][2];
        const double want[6] = {lambda * tr + 2 * G * Es[0][0], lambda * tr + 2 * G * Es[1][1],
                                lambda * tr + 2 * G * Es[2][2], 2 * G * Es[0][1],
                                2 * G * Es[1][2], 2 * G * Es[2][0]};
        double s[6];
        if (sign == 1)
            form_stresses_green_3DSOL(H[0][0], H[0][1], H[0][2], H[1][0], H[1][1], H[1][2], H[2][0], H[2][1], H[2][2],
                                      ca, cb, c, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
        else
            form_stresses_gradient_3DSOL(H[0][0], H[0][1], H[0][2], H[1][0], H[1][1], H[1][2], H[2][0], H[2][1],
                                         H[2][2], 55.0, ca, cb, c, 1e-3, 0, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(s[k], want[k], 1e-15) << (sign == 1 ? "Green " : "gradient ") << k;
    }
    // flag 1: linear strains less T alpha, shear stresses G times the engineering shears
    double s[6];
    form_stresses_gradient_3DSOL(H[0][0], H[0][1], H[0][2], H[1][0], H[1][1], H[1][2], H[2][0], H[2][1], H[2][2], 20.0,
                                 ca, cb, c, 1e-3, 1, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
    const double e0 = 20.0 * 1e-3;
    const double tr = H[0][0] + H[1][1] + H[2][2] - 3 * e0;
    EXPECT_NEAR(s[0], lambda * tr + 2 * G * (H[0][0] - e0), 1e-15);
    EXPECT_NEAR(s[1], lambda * tr + 2 * G * (H[1][1] - e0), 1e-15);
    EXPECT_NEAR(s[2], lambda * tr + 2 * G * (H[2][2] - e0), 1e-15);
    EXPECT_NEAR(s[3], G * (H[0][1] + H[1][0]), 1e-15);
    EXPECT_NEAR(s[4], G * (H[1][2] + H[2][1]), 1e-15);
    EXPECT_NEAR(s[5], G * (H[2][0] + H[0][2]), 1e-15);
}

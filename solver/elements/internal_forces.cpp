// solver/elements/internal_forces.cpp — il_2DPS4, il_2DPS8, il_3DSOL15 and
// il_3DSOL20 (see internal_forces.h).
//
// Each kernel runs once per element and equilibrium iteration, so it keeps
// everything of a point in registers and fixed local arrays: the natural
// derivatives of its own shape functions (file-local, for the fixed node
// layout), the Jacobian and its inverse, the nine or four gradient sums, the
// strains and stresses, and the node loop into F.
#include "solver/elements/internal_forces.h"

#include <cmath>

#include "solver/elements/continuum_checks.h"
#include "solver/elements/interpolate.h"
#include "solver/elements/plane8_element.h"
#include "solver/elements/quadratic_solids.h"

namespace {

// The rules are the stored ones of the stiffness: kGauss3Point and
// kGauss3Weight, kTriangle7.
const auto &kG3 = kGauss3Point;
// Point and weight at the same index belong together, so the loops below read kG3[i] and kG3w[i]
// with one shared index.
const auto &kG3w = kGauss3Weight;

// Corner positions of the quadrilaterals: node 1 (+1, +1), 2 (-1, +1),
// 3 (-1, -1), 4 (+1, -1).
const double kCx[5] = {0.0, 1.0, -1.0, -1.0, 1.0};
// Entry 0 of both tables is a filler, so that node k is read directly at index k.
const double kCy[5] = {0.0, 1.0, 1.0, -1.0, -1.0};

// Reference positions of the 20-node hexahedron: corners 1..8 (1..4 at
// zeta = +1), mid-edges 9..12 (zeta = +1), 13..16 (zeta = -1), 17..20
// (zeta = 0).
const double kX20[21] = {0, 1, -1, -1, 1, 1, -1, -1, 1, 0, -1, 0, 1, 0, -1, 0, 1, 1, -1, -1, 1};
const double kY20[21] = {0, 1, 1, -1, -1, 1, 1, -1, -1, 1, 0, -1, 0, 1, 0, -1, 0, 1, 1, -1, -1};
// Read across the three tables, a corner has no zero coordinate and a mid-edge node exactly one,
// in the direction its edge runs; serendipity20 picks its formula from that. Node 9 is (0, 1, 1),
// halfway along the xi edge between corners 1 and 2.
const double kZ20[21] = {0, 1, 1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, -1, -1, -1, 0, 0, 0, 0};

// Natural derivatives of the 20 shape functions at one point. The values themselves are not
// formed, because the solid kernel interpolates no nodal field. Corners use (1 + a)(1 + b)(1 +
// c)(a + b + c - 2)/8, an edge along xi uses (1 - xi^2)(1 + b)(1 + c)/4. The output arrays need 21
// entries; entry 0 is not written.
inline void serendipity20(double xi, double eta, double zeta, double *d1, double *d2, double *d3)
{
    for (int i = 1; i <= 20; ++i) {
        const double xs = kX20[i], ys = kY20[i], zs = kZ20[i];
        // Coordinates signed towards the node: 1 + a falls to 0 on the face opposite a node with
        // xs = +1 or -1, which makes its function vanish there.
        const double a = xi * xs, b = eta * ys, c = zeta * zs;
        if (i <= 8) {
            // The product rule merges both xi-dependent factors into 2a + b + c - 1. Corner 1 at
            // its own position (1, 1, 1) gets 1 * 2 * 2 * 3/8 = 1.5.
            d1[i] = xs * (1.0 + b) * (1.0 + c) * (2.0 * a + b + c - 1.0) / 8.0;
            d2[i] = ys * (1.0 + a) * (1.0 + c) * (a + 2.0 * b + c - 1.0) / 8.0;
            d3[i] = zs * (1.0 + a) * (1.0 + b) * (a + b + 2.0 * c - 1.0) / 8.0;
        } else if (xs == 0.0) {
            // Edge along xi. The test against 0.0 is exact because the table holds whole numbers,
            // and the factor -2 xi over 4 leaves -xi/2.
            d1[i] = -xi * (1.0 + b) * (1.0 + c) / 2.0;
            d2[i] = ys * (1.0 - xi * xi) * (1.0 + c) / 4.0;
            d3[i] = zs * (1.0 - xi * xi) * (1.0 + b) / 4.0;
        } else if (ys == 0.0) {
            d1[i] = xs * (1.0 - eta * eta) * (1.0 + c) / 4.0;
            d2[i] = -eta * (1.0 + a) * (1.0 + c) / 2.0;
            d3[i] = zs * (1.0 + a) * (1.0 - eta * eta) / 4.0;
        } else {
            // Reached by nodes 17..20 alone, whose edges run along zeta.
            d1[i] = xs * (1.0 + b) * (1.0 - zeta * zeta) / 4.0;
            d2[i] = ys * (1.0 + a) * (1.0 - zeta * zeta) / 4.0;
            d3[i] = -zeta * (1.0 + a) * (1.0 + b) / 2.0;
        }
    }
}

// Derivatives by p, q, zeta of the 15-node wedge: corners 1..3 at zeta = -1,
// 4..6 at +1; mid-edges 7, 8, 9 (1-2, 2-3, 3-1) at -1, 10, 11, 12 at +1,
// 13, 14, 15 (1-4, 2-5, 3-6) at zeta = 0; L1 = 1 - p - q, L2 = p, L3 = q.
inline void wedge15(double p, double q, double zeta, double *dp, double *dq, double *dz)
{
    const double L[4] = {0.0, 1.0 - p - q, p, q};
    const double lo = 1.0 - zeta, hi = 1.0 + zeta, bub = 1.0 - zeta * zeta;
    // dL[i][k] is the derivative of function i by L_k, taken as if the three area coordinates were
    // independent. The zero fill is needed: a function depends on one or two of them, yet the last
    // loop reads all three columns.
    double dL[16][4] = {};
    for (int k = 1; k <= 3; ++k) {
        const double l = L[k];
        // The lower corner function is l((2l - 1)(1 - zeta) - (1 - zeta^2))/2; the upper one has 1
        // + zeta in place of 1 - zeta. At node 1 itself, l = 1 and zeta = -1, this gives dL = (2 *
        // 3 - 0)/2 = 3 and dz = (-1 - 2)/2 = -1.5.
        dL[k][k] = (lo * (4.0 * l - 1.0) - bub) / 2.0;
        dz[k] = l * (-(2.0 * l - 1.0) + 2.0 * zeta) / 2.0;
        dL[k + 3][k] = (hi * (4.0 * l - 1.0) - bub) / 2.0;
        dz[k + 3] = l * ((2.0 * l - 1.0) + 2.0 * zeta) / 2.0;
    }
    // End corners of the three triangle edges. Edge 3-1 is stored as 1, 3; the order does not
    // matter, since the function 2 La Lb (1 -+ zeta) is symmetric in its two corners.
    const int ea[3] = {1, 2, 1}, eb[3] = {2, 3, 3};
    for (int m = 0; m < 3; ++m) {
        const int a = ea[m], b = eb[m];
        dL[7 + m][a] = 2.0 * L[b] * lo;
        dL[7 + m][b] = 2.0 * L[a] * lo;
        dz[7 + m] = -2.0 * L[a] * L[b];
        dL[10 + m][a] = 2.0 * L[b] * hi;
        dL[10 + m][b] = 2.0 * L[a] * hi;
        dz[10 + m] = 2.0 * L[a] * L[b];
    }
    for (int k = 1; k <= 3; ++k) {
        dL[12 + k][k] = bub;
        dz[12 + k] = -2.0 * zeta * L[k];
    }
    // Chain rule for L1 = 1 - p - q: a step in p or q lowers L1 by the same amount, so column 1 is
    // subtracted in both. Node 1 at its own position gets dp = dq = 0 - 3 = -3.
    for (int i = 1; i <= 15; ++i) {
        dp[i] = dL[i][2] - dL[i][1];
        dq[i] = dL[i][3] - dL[i][1];
    }
}

// One plane point: global derivatives from the Jacobian terms, stresses of
// the Euler-Almansi strains, f B^T sigma into F.
inline void plane_point(double *F, int n, const double *dxi, const double *deta, double J11, double J12,
                        double J21, double J22, double tp, double weight, const double *u, const double *v,
                        double nu, double g, double e, std::int32_t group, std::int32_t element,
                        const char *routine)
{
    // Rows of J are xi and eta, columns x and y. The test has to precede the node loop, which
    // divides by det.
    const double det = J11 * J22 - J12 * J21;
    if (jacobian_vanishes(det))
        stop_zero_jacobian(group, element, routine);
    double dx[9], dy[9];
    double ux = 0.0, uy = 0.0, vx = 0.0, vy = 0.0;
    for (int i = 1; i <= n; ++i) {
        dx[i] = (J22 * dxi[i] - J12 * deta[i]) / det;
        dy[i] = (J11 * deta[i] - J21 * dxi[i]) / det;
        ux += dx[i] * u[i];
        uy += dy[i] * u[i];
        vx += dx[i] * v[i];
        vy += dy[i] * v[i];
    }
    // The quadratic terms remove rigid rotation. A quarter turn, measured on the current
    // coordinates, has ux = 1 and |vx| = 1, so ex = 1 - (1 + 1)/2 = 0, where the linear strain
    // alone would give 1.
    const double ex = ux - (ux * ux + vx * vx) / 2.0;
    const double ey = vy - (uy * uy + vy * vy) / 2.0;
    const double gxy = uy + vx - (ux * uy + vx * vy);
    // e g = E/(2(1 + nu)) is the shear modulus, matched to gxy, which is the full shear angle and
    // not half of it.
    const double sx = e * (ex + nu * ey), sy = e * (nu * ex + ey), txy = e * g * gxy;
    // The derivatives above were divided by the signed det and hold for either node orientation;
    // the area factor must be positive, hence the magnitude.
    const double f = tp * std::fabs(det) * weight;
    for (int i = 1; i <= n; ++i) {
        // Node i owns freedoms 2i - 1 and 2i, so node 3 adds to F[5] and F[6].
        F[2 * i - 1] += f * (dx[i] * sx + dy[i] * txy);
        F[2 * i] += f * (dy[i] * sy + dx[i] * txy);
    }
}

// One solid point from the natural derivatives d1, d2, d3 [1..n].
inline void solid_point(double *F, int n, const double *d1, const double *d2, const double *d3, const double *x,
                        const double *y, const double *z, const double *u, const double *v, const double *w,
                        double ca, double cb, double c, double weight, std::int32_t group, std::int32_t element,
                        const char *routine)
{
    // -- Jacobian (rows xi, eta, zeta; columns x, y, z) and its adjugate --
    double J11 = 0, J12 = 0, J13 = 0, J21 = 0, J22 = 0, J23 = 0, J31 = 0, J32 = 0, J33 = 0;
    for (int i = 1; i <= n; ++i) {
        J11 += d1[i] * x[i];
        J12 += d1[i] * y[i];
        J13 += d1[i] * z[i];
        J21 += d2[i] * x[i];
        J22 += d2[i] * y[i];
        J23 += d2[i] * z[i];
        J31 += d3[i] * x[i];
        J32 += d3[i] * y[i];
        J33 += d3[i] * z[i];
    }
    // Each Cij is the cofactor of Jij with its sign already included.
    const double C11 = J22 * J33 - J23 * J32, C21 = J13 * J32 - J12 * J33, C31 = J12 * J23 - J13 * J22;
    const double C12 = J23 * J31 - J21 * J33, C22 = J11 * J33 - J13 * J31, C32 = J13 * J21 - J11 * J23;
    const double C13 = J21 * J32 - J22 * J31, C23 = J12 * J31 - J11 * J32, C33 = J11 * J22 - J12 * J21;
    // Expansion along the first column, reusing three of the cofactors.
    const double det = J11 * C11 + J21 * C21 + J31 * C31;
    if (jacobian_vanishes(det))
        stop_zero_jacobian(group, element, routine);

    // -- global derivatives and the displacement gradient --
    double dx[21], dy[21], dz[21];
    double ux = 0, uy = 0, uz = 0, vx = 0, vy = 0, vz = 0, wx = 0, wy = 0, wz = 0;
    for (int i = 1; i <= n; ++i) {
        // The inverse is the transposed cofactor matrix over det, so the x derivative combines
        // C11, C21 and C31, not C11, C12 and C13.
        dx[i] = (C11 * d1[i] + C21 * d2[i] + C31 * d3[i]) / det;
        dy[i] = (C12 * d1[i] + C22 * d2[i] + C32 * d3[i]) / det;
        dz[i] = (C13 * d1[i] + C23 * d2[i] + C33 * d3[i]) / det;
        ux += u[i] * dx[i];
        uy += u[i] * dy[i];
        uz += u[i] * dz[i];
        vx += v[i] * dx[i];
        vy += v[i] * dy[i];
        vz += v[i] * dz[i];
        wx += w[i] * dx[i];
        wy += w[i] * dy[i];
        wz += w[i] * dz[i];
    }

    // -- Euler-Almansi strains, stresses with the three products --
    const double exx = ux - (ux * ux + vx * vx + wx * wx) / 2.0;
    const double eyy = vy - (uy * uy + vy * vy + wy * wy) / 2.0;
    const double ezz = wz - (uz * uz + vz * vz + wz * wz) / 2.0;
    const double gxy = uy + vx - (ux * uy + vx * vy + wx * wy);
    const double gyz = vz + wy - (uy * uz + vy * vz + wy * wz);
    const double gzx = uz + wx - (ux * uz + vx * vz + wx * wz);
    // A normal stress takes ca times its own strain plus c times the other two; shear needs only
    // cb, as the shear strains are full angles.
    const double sxx = ca * exx + c * (eyy + ezz);
    const double syy = ca * eyy + c * (exx + ezz);
    const double szz = ca * ezz + c * (exx + eyy);
    const double txy = cb * gxy, tyz = cb * gyz, tzx = cb * gzx;

    // -- B^T sigma into F --
    const double f = std::fabs(det) * weight;
    for (int i = 1; i <= n; ++i) {
        // Each row of the symmetric stress tensor is multiplied by the node's gradient. Node 5
        // adds to F[13], F[14] and F[15].
        F[3 * i - 2] += f * (dx[i] * sxx + dy[i] * txy + dz[i] * tzx);
        F[3 * i - 1] += f * (dx[i] * txy + dy[i] * syy + dz[i] * tyz);
        F[3 * i] += f * (dx[i] * tzx + dy[i] * tyz + dz[i] * szz);
    }
}

} // namespace

void il_2DPS4(double *F, const double *x, const double *y, const double *u, const double *v, const double *t,
              double nu, double g, double e, std::int32_t group, std::int32_t element)
{
    // plane_point only adds to F, so the 4 x 2 values must be cleared before the first point.
    for (int k = 1; k <= 8; ++k)
        F[k] = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double xi = kG3[i], eta = kG3[j];
            double N[5], dxi[5], deta[5];
            for (int k = 1; k <= 4; ++k) {
                // Bilinear functions: each is 1 at its own node and 0 at the other three. N serves
                // only the thickness, the derivatives serve the Jacobian and the strains.
                N[k] = (1.0 + xi * kCx[k]) * (1.0 + eta * kCy[k]) / 4.0;
                dxi[k] = kCx[k] * (1.0 + eta * kCy[k]) / 4.0;
                deta[k] = kCy[k] * (1.0 + xi * kCx[k]) / 4.0;
            }
            const double J11 = interpolate4(dxi[1], dxi[2], dxi[3], dxi[4], x);
            const double J12 = interpolate4(dxi[1], dxi[2], dxi[3], dxi[4], y);
            const double J21 = interpolate4(deta[1], deta[2], deta[3], deta[4], x);
            const double J22 = interpolate4(deta[1], deta[2], deta[3], deta[4], y);
            const double tp = interpolate4(N[1], N[2], N[3], N[4], t);
            plane_point(F, 4, dxi, deta, J11, J12, J21, J22, tp, kG3w[i] * kG3w[j], u, v, nu, g, e, group, element,
                        "il_2DPS4");
        }
}

void il_2DPS8(double *F, const double *x, const double *y, const double *u, const double *v, const double *t,
              double nu, double g, double e, std::int32_t group, std::int32_t element)
{
    for (int k = 1; k <= 16; ++k)
        F[k] = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double N[9], dxi[9], deta[9];
            // One call supplies both the values for the thickness and the derivatives for the
            // Jacobian, which is summed here because plane_point expects it ready made.
            serendipity8(kG3[i], kG3[j], N, dxi, deta);
            double J11 = 0.0, J12 = 0.0, J21 = 0.0, J22 = 0.0, tp = 0.0;
            for (int k = 1; k <= 8; ++k) {
                J11 += dxi[k] * x[k];
                J12 += dxi[k] * y[k];
                J21 += deta[k] * x[k];
                J22 += deta[k] * y[k];
                tp += N[k] * t[k];
            }
            plane_point(F, 8, dxi, deta, J11, J12, J21, J22, tp, kG3w[i] * kG3w[j], u, v, nu, g, e, group, element,
                        "il_2DPS8");
        }
}

void il_3DSOL15(double *F, const double *x, const double *y, const double *z, const double *u, const double *v,
                const double *w, double ca, double cb, double c, std::int32_t group, std::int32_t element)
{
    for (int k = 1; k <= 45; ++k)
        F[k] = 0.0;
    for (int k = 0; k < 3; ++k)
        for (const auto &pt : kTriangle7) {
            double dp[16], dq[16], dz[16];
            // A row of kTriangle7 holds p, q and the triangle weight, which is multiplied by the
            // zeta weight for the point's total.
            wedge15(pt[0], pt[1], kG3[k], dp, dq, dz);
            solid_point(F, 15, dp, dq, dz, x, y, z, u, v, w, ca, cb, c, pt[2] * kG3w[k], group, element,
                        "il_3DSOL15");
        }
}

void il_3DSOL20(double *F, const double *x, const double *y, const double *z, const double *u, const double *v,
                const double *w, double ca, double cb, double c, std::int32_t group, std::int32_t element)
{
    for (int k = 1; k <= 60; ++k)
        F[k] = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) {
                // Sized 21 for 1-based access to 20 nodes; serendipity20 refills entries 1..20 at
                // each of the 27 points.
                double d1[21], d2[21], d3[21];
                serendipity20(kG3[i], kG3[j], kG3[k], d1, d2, d3);
                solid_point(F, 20, d1, d2, d3, x, y, z, u, v, w, ca, cb, c, kG3w[i] * kG3w[j] * kG3w[k], group,
                            element, "il_3DSOL20");
            }
}

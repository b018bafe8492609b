// solver/elements/axisymmetric_elements.cpp — AXSOL3 and AXSOL4 point
// kernels and lumped masses.
//
// The kernels add f·B^T D B node pair by node pair into the packed triangle
// (D is 4 x 4 here, with the hoop strain u/r as third row).  On or within
// 1e-6 of the axis u/r is undefined, and dN/dr takes the place of N/r there,
// which is the limit of u/r for a field with u = 0 on the axis.
#include "solver/elements/axisymmetric_elements.h"

#include <cmath>

#include "solver/elements/continuum_checks.h"
#include "solver/elements/element_frame.h"
#include "solver/elements/plane_elements.h"

namespace {

// Adds f·B^T D B of n nodes to K; N, Nr, Nz [1..n] at the point of radius rp.
void add_axisymmetric_BtDB(double *K, int n, const double *N, const double *Nr, const double *Nz,
                           double rp, double a, double g, double c, double f)
{
    const int nf = 2 * n;
    double H[5];   // hoop row entries
    for (int i = 1; i <= n; ++i)
        H[i] = rp > kAxisRadius ? N[i] / rp : Nr[i];
    const double s = f * c;
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= j; ++i) {
            const int ru = 2 * i - 1, rv = 2 * i, cu = 2 * j - 1, cv = 2 * j;
            K[packed_index(ru, cu, nf)] += s * (Nr[i] * Nr[j] + a * (Nr[i] * H[j] + H[i] * Nr[j]) +
                                                H[i] * H[j] + g * Nz[i] * Nz[j]);
            K[packed_index(ru, cv, nf)] += s * (a * (Nr[i] + H[i]) * Nz[j] + g * Nz[i] * Nr[j]);
            if (i < j)
                K[packed_index(rv, cu, nf)] += s * (a * Nz[i] * (Nr[j] + H[j]) + g * Nr[i] * Nz[j]);
            K[packed_index(rv, cv, nf)] += s * (Nz[i] * Nz[j] + g * Nr[i] * Nr[j]);
        }
    }
}

}  // namespace

void axisymmetric_factors(double E, double nu, double *a, double *g, double *c)
{
    *a = nu / (1.0 - nu);
    *g = (0.5 - nu) / (1.0 - nu);
    *c = E * (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu));
}

double form_ip_stiffness_AXSOL3(double *K, double p, double q, const double *r, const double *z,
                                double a, double g, double c, double w)
{
    double Nr[4], Nz[4];
    const double area2 = triangle_geometry(r, z, Nr, Nz);
    if (jacobian_vanishes(area2))
        return 0.0;
    const double N[4] = {0.0, 1.0 - p - q, p, q};
    double rp = N[1] * r[1] + N[2] * r[2] + N[3] * r[3];
    if (rp < 0.0)
        rp = 0.0;
    const double f = kTwoPi * rp * std::fabs(area2) * w;
    add_axisymmetric_BtDB(K, 3, N, Nr, Nz, rp, a, g, c, f);
    return area2;
}

double form_ip_stiffness_AXSOL4(double *K, double xi, double eta, const double *r, const double *z,
                                double a, double g, double c)
{
    double N[5], Nr[5], Nz[5];
    const double det = plane4_geometry(xi, eta, r, z, N, Nr, Nz);
    if (jacobian_vanishes(det))
        return 0.0;
    double rp = N[1] * r[1] + N[2] * r[2] + N[3] * r[3] + N[4] * r[4];
    if (rp < 0.0)
        rp = 0.0;
    const double f = kTwoPi * rp * std::fabs(det);
    add_axisymmetric_BtDB(K, 4, N, Nr, Nz, rp, a, g, c, f);
    return det;
}

void ma_AXSOL3(double *m, const double *r, const double *z, double rho)
{
    for (int k = 1; k <= 6; ++k)
        m[k] = 0.0;
    double Nr[4], Nz[4];
    const double area2 = std::fabs(triangle_geometry(r, z, Nr, Nz));
    double total = 0.0;
    for (const auto &pt : kTriangle4) {
        const double N[4] = {0.0, 1.0 - pt[0] - pt[1], pt[0], pt[1]};
        const double rp = N[1] * r[1] + N[2] * r[2] + N[3] * r[3];
        const double W = rho * kTwoPi * rp * area2 * pt[2];
        add_plane_mass_point(m, 3, W, N);
        total += W;
    }
    scale_plane_mass(m, 3, total);
}

bool ma_AXSOL4(double *m, const double *r, const double *z, double rho)
{
    for (int k = 1; k <= 8; ++k)
        m[k] = 0.0;
    double total = 0.0;
    JacobianSigns signs;
    const double pts[2] = {kGauss2Point, -kGauss2Point};
    for (double xi : pts)
        for (double eta : pts) {
            double N[5], Nr[5], Nz[5];
            const double det = plane4_geometry(xi, eta, r, z, N, Nr, Nz);
            signs.add(det);
            const double rp = N[1] * r[1] + N[2] * r[2] + N[3] * r[3] + N[4] * r[4];
            const double W = rho * kTwoPi * rp * std::fabs(det);
            add_plane_mass_point(m, 4, W, N);
            total += W;
        }
    scale_plane_mass(m, 4, total);
    return !signs.changed();
}

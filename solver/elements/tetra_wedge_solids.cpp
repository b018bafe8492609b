// solver/elements/tetra_wedge_solids.cpp — 3DSOL4 and 3DSOL6: stiffness,
// point kernels and lumped masses.
//
// Both evaluate the global derivatives with derivations_3DSOL and add the
// node-pair blocks of B^T C B with form_Bt_C_B__3DSOL, so they share one
// formula with the quadratic solids.  The tetrahedron has a constant
// Jacobian (one point, weight 1/6); the wedge runs 2 x 4 points, zeta outer
// (+ first), the four triangle points inner.
#include "solver/elements/tetra_wedge_solids.h"

#include <cmath>

#include "solver/elements/continuum_checks.h"
#include "solver/elements/plane_elements.h"
#include "solver/elements/solid_kernels.h"

namespace {

// Natural derivatives of the tetrahedron (constant).
constexpr double kTetDxi[5] = {0.0, -1.0, 1.0, 0.0, 0.0};
constexpr double kTetDeta[5] = {0.0, -1.0, 0.0, 1.0, 0.0};
constexpr double kTetDzeta[5] = {0.0, -1.0, 0.0, 0.0, 1.0};

// Shape functions and natural derivatives of the wedge at (L1, L2, zeta).
void wedge6_shape(double L1, double L2, double zeta, double *N, double *dL1, double *dL2,
                  double *dz)
{
    const double L3 = 1.0 - L1 - L2;
    const double lo = (1.0 - zeta) / 2.0, hi = (1.0 + zeta) / 2.0;
    N[1] = L3 * lo; dL1[1] = -lo; dL2[1] = -lo; dz[1] = -L3 / 2.0;
    N[2] = L1 * lo; dL1[2] = lo;  dL2[2] = 0.0; dz[2] = -L1 / 2.0;
    N[3] = L2 * lo; dL1[3] = 0.0; dL2[3] = lo;  dz[3] = -L2 / 2.0;
    N[4] = L3 * hi; dL1[4] = -hi; dL2[4] = -hi; dz[4] = L3 / 2.0;
    N[5] = L1 * hi; dL1[5] = hi;  dL2[5] = 0.0; dz[5] = L1 / 2.0;
    N[6] = L2 * hi; dL1[6] = 0.0; dL2[6] = hi;  dz[6] = L2 / 2.0;
}

// det J of the wedge at a point (no derivatives).
double wedge6_det(double L1, double L2, double zeta, const double *x, const double *y,
                  const double *z, double *N)
{
    double d1[7], d2[7], dz[7], det;
    wedge6_shape(L1, L2, zeta, N, d1, d2, dz);
    derivations_3DSOL(6, x, y, z, nullptr, nullptr, nullptr, d1, d2, dz, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, &det);
    return det;
}

}  // namespace

double form_stiffness_3DSOL4(double *K, const double *x, const double *y, const double *z,
                             double ca, double cb, double c)
{
    return add_point_stiffness_3DSOL(K, 4, kTetDxi, kTetDeta, kTetDzeta, x, y, z, ca, cb, c,
                                     kTetraStiffnessWeight, 1.0, 1.0);
}

double form_ip_stiffness_3DSOL6(double *K, double L1, double L2, double zeta, double weight,
                                const double *x, const double *y, const double *z, double ca,
                                double cb, double c)
{
    double N[7], d1[7], d2[7], d3[7];
    wedge6_shape(L1, L2, zeta, N, d1, d2, d3);
    return add_point_stiffness_3DSOL(K, 6, d1, d2, d3, x, y, z, ca, cb, c, weight, 1.0, 1.0);
}

void ma_3DSOL4(double *mass, const double *x, const double *y, const double *z, double rho)
{
    for (int k = 1; k <= 12; ++k)
        mass[k] = 0.0;
    double det;
    derivations_3DSOL(4, x, y, z, nullptr, nullptr, nullptr, kTetDxi, kTetDeta, kTetDzeta, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, &det);
    const double W = rho * kTetraMassWeight * std::fabs(det);
    double total = 0.0;
    for (const auto &pt : kTetraMassPoints) {
        const double N[5] = {0.0, 1.0 - pt[0] - pt[1] - pt[2], pt[0], pt[1], pt[2]};
        add_point_mass_3DSOL(mass, 4, W, N);
        total += W;
    }
    scale_solid_mass(mass, 4, total);
}

bool ma_3DSOL6(double *mass, const double *x, const double *y, const double *z, double rho)
{
    for (int k = 1; k <= 18; ++k)
        mass[k] = 0.0;
    double total = 0.0;
    JacobianSigns signs;
    for (double zeta : {kGauss2Point, -kGauss2Point})
        for (const auto &pt : kTriangle4) {
            double N[7];
            const double det = wedge6_det(pt[0], pt[1], zeta, x, y, z, N);
            signs.add(det);
            const double W = rho * pt[2] * std::fabs(det);
            add_point_mass_3DSOL(mass, 6, W, N);
            total += W;
        }
    scale_solid_mass(mass, 6, total);
    return !signs.changed();
}

packed_element_matrix lin_3DSOL4_stiffness(const element_record &rec, const double *MP)
{
    static const char *const routine = "lin_3DSOL4_stiffness";
    // -- nodes, centring, material --
    double x[5], y[5], z[5];
    gather_solid(rec, 4, x, y, z, routine);
    double ca, cb, c;
    element_solid_factors(rec, MP, routine, &ca, &cb, &c);
    // -- the one exact point --
    packed_element_matrix K = new_packed_element_matrix(12);
    if (jacobian_vanishes(form_stiffness_3DSOL4(K.values(), x, y, z, ca, cb, c)))
        stop_zero_jacobian(rec.group(), rec.element(), routine);
    return K;
}

packed_element_matrix lin_3DSOL6_stiffness(const element_record &rec, const double *MP)
{
    static const char *const routine = "lin_3DSOL6_stiffness";
    // -- nodes, centring, material --
    double x[7], y[7], z[7];
    gather_solid(rec, 6, x, y, z, routine);
    double ca, cb, c;
    element_solid_factors(rec, MP, routine, &ca, &cb, &c);
    // -- zeta outer (+ first), the four triangle points inner --
    packed_element_matrix K = new_packed_element_matrix(18);
    JacobianSigns signs;
    for (double zeta : {kGauss2Point, -kGauss2Point})
        for (const auto &pt : kTriangle4)
            check_point_jacobian(signs,
                                 form_ip_stiffness_3DSOL6(K.values(), pt[0], pt[1], zeta, pt[2], x, y, z, ca, cb, c),
                                 rec, routine);
    return K;
}

// solver/elements/plane_elements.cpp — 2DPS3, 2DPN3, 2DPS4, 2DPN4 and
// 2DPSO4: stiffness gather routines, point kernels and lumped masses.
//
// All five are isoparametric, displacement-based and fully integrated (2 x 2
// Gauss points for four nodes, the four-point rule or the closed form for
// three).  A point kernel forms the global derivatives once and adds f·B^T D B
// node pair by node pair straight into the packed triangle, without B or D
// arrays; the material factors (and the 2DPSO4 rotation) are formed once per
// element in the gather routine, which also checks the material and stops at
// a vanishing Jacobian, so no non-finite matrix leaves this file.
#include "solver/elements/plane_elements.h"

#include <cmath>

#include "common/sorting.h"
#include "solver/elements/axisymmetric_elements.h"
#include "solver/elements/continuum_checks.h"
#include "solver/elements/element_types.h"
#include "solver/elements/interpolate.h"

namespace {

// Node positions of the four-node reference square.
constexpr double kXi4[5] = {0.0, 1.0, -1.0, -1.0, 1.0};
constexpr double kEta4[5] = {0.0, 1.0, 1.0, -1.0, -1.0};

// Consistent-mass diagonal of a four-node element; t null for unit
// thickness.  False when det J changes sign between the points.
bool lump_plane4(double *m, const double *x, const double *y, const double *t, double rho)
{
    for (int k = 1; k <= 8; ++k)
        m[k] = 0.0;
    double total = 0.0;
    JacobianSigns signs;
    const double pts[2] = {kGauss2Point, -kGauss2Point};
    for (double xi : pts)
        for (double eta : pts) {
            double N[5], dx[5], dy[5];
            const double det = plane4_geometry(xi, eta, x, y, N, dx, dy);
            signs.add(det);
            double W = rho * std::fabs(det);
            if (t != nullptr)
                W *= interpolate4(N[1], N[2], N[3], N[4], t);
            add_plane_mass_point(m, 4, W, N);
            total += W;
        }
    scale_plane_mass(m, 4, total);
    return !signs.changed();
}

// Consistent-mass diagonal of a three-node element; t null for unit
// thickness.
void lump_plane3(double *m, const double *x, const double *y, const double *t, double rho)
{
    for (int k = 1; k <= 6; ++k)
        m[k] = 0.0;
    double dx[4], dy[4];
    const double area2 = std::fabs(triangle_geometry(x, y, dx, dy));
    double total = 0.0;
    for (const auto &pt : kTriangle4) {
        const double N[4] = {0.0, 1.0 - pt[0] - pt[1], pt[0], pt[1]};
        double W = rho * area2 * pt[2];
        if (t != nullptr)
            W *= interpolate3(N[1], N[2], N[3], t);
        add_plane_mass_point(m, 3, W, N);
        total += W;
    }
    scale_plane_mass(m, 3, total);
}

}  // namespace

void add_plane_mass_point(double *m, int n, double W, const double *N)
{
    for (int i = 1; i <= n; ++i) {
        m[2 * i - 1] += W * N[i] * N[i];
        m[2 * i] += W * N[i] * N[i];
    }
}

void scale_plane_mass(double *m, int n, double total)
{
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
        sum += m[2 * i - 1];
    // a zero sum (flat element, zero mass) leaves every value 0
    if (sum == 0.0) {
        for (int k = 1; k <= 2 * n; ++k)
            m[k] = 0.0;
        return;
    }
    const double s = total / sum;
    for (int k = 1; k <= 2 * n; ++k)
        m[k] *= s;
}

double plane4_geometry(double xi, double eta, const double *x, const double *y, double *N,
                       double *dNdx, double *dNdy)
{
    double dxi[5], deta[5];
    for (int i = 1; i <= 4; ++i) {
        N[i] = (1.0 + xi * kXi4[i]) * (1.0 + eta * kEta4[i]) / 4.0;
        dxi[i] = kXi4[i] * (1.0 + eta * kEta4[i]) / 4.0;
        deta[i] = kEta4[i] * (1.0 + xi * kXi4[i]) / 4.0;
    }
    return plane_jacobian(4, dxi, deta, x, y, dNdx, dNdy);
}

double plane_jacobian(int n, const double *dNdxi, const double *dNdeta, const double *x, const double *y,
                      double *dNdx, double *dNdy)
{
    double xxi = 0.0, xeta = 0.0, yxi = 0.0, yeta = 0.0;
    for (int i = 1; i <= n; ++i) {
        xxi += dNdxi[i] * x[i];
        xeta += dNdeta[i] * x[i];
        yxi += dNdxi[i] * y[i];
        yeta += dNdeta[i] * y[i];
    }
    const double det = xxi * yeta - xeta * yxi;
    const double inv = det != 0.0 ? 1.0 / det : 0.0;
    for (int i = 1; i <= n; ++i) {
        dNdx[i] = (yeta * dNdxi[i] - yxi * dNdeta[i]) * inv;
        dNdy[i] = (xxi * dNdeta[i] - xeta * dNdxi[i]) * inv;
    }
    return det;
}

double triangle_geometry(const double *x, const double *y, double *dNdx, double *dNdy)
{
    const double area2 = (x[2] - x[1]) * (y[3] - y[1]) - (x[3] - x[1]) * (y[2] - y[1]);
    const double inv = area2 != 0.0 ? 1.0 / area2 : 0.0;
    dNdx[1] = (y[2] - y[3]) * inv;
    dNdx[2] = (y[3] - y[1]) * inv;
    dNdx[3] = (y[1] - y[2]) * inv;
    dNdy[1] = (x[3] - x[2]) * inv;
    dNdy[2] = (x[1] - x[3]) * inv;
    dNdy[3] = (x[2] - x[1]) * inv;
    return area2;
}

void add_plane_BtDB(double *K, int n, const double *dNdx, const double *dNdy, double D11,
                    double D12, double D13, double D22, double D23, double D33, double f)
{
    const int nf = 2 * n;
    for (int j = 1; j <= n; ++j) {
        // D times the two columns of B_j, scaled by the point factor
        const double xj = dNdx[j], yj = dNdy[j];
        const double u1 = f * (D11 * xj + D13 * yj), u2 = f * (D12 * xj + D23 * yj),
                     u3 = f * (D13 * xj + D33 * yj);
        const double v1 = f * (D12 * yj + D13 * xj), v2 = f * (D22 * yj + D23 * xj),
                     v3 = f * (D23 * yj + D33 * xj);
        for (int i = 1; i <= j; ++i) {
            const double xi = dNdx[i], yi = dNdy[i];
            const int ru = 2 * i - 1, rv = 2 * i, cu = 2 * j - 1, cv = 2 * j;
            K[packed_index(ru, cu, nf)] += xi * u1 + yi * u3;
            K[packed_index(ru, cv, nf)] += xi * v1 + yi * v3;
            if (i < j)
                K[packed_index(rv, cu, nf)] += yi * u2 + xi * u3;
            K[packed_index(rv, cv, nf)] += yi * v2 + xi * v3;
        }
    }
}

double form_ip_stiffness_2DPS4(double *K, double xi, double eta, const double *x, const double *y,
                               const double *t, double nu, double g, double e)
{
    double N[5], dx[5], dy[5];
    const double det = plane4_geometry(xi, eta, x, y, N, dx, dy);
    if (jacobian_vanishes(det))
        return 0.0;
    const double f = interpolate4(N[1], N[2], N[3], N[4], t) * std::fabs(det) * e;
    add_plane_BtDB(K, 4, dx, dy, 1.0, nu, 0.0, 1.0, 0.0, g, f);
    return det;
}

double form_ip_stiffness_2DPN4(double *K, double xi, double eta, const double *x, const double *y,
                               double a, double g, double e)
{
    double N[5], dx[5], dy[5];
    const double det = plane4_geometry(xi, eta, x, y, N, dx, dy);
    if (jacobian_vanishes(det))
        return 0.0;
    add_plane_BtDB(K, 4, dx, dy, 1.0, a, 0.0, 1.0, 0.0, g, std::fabs(det) * e);
    return det;
}

double form_ip_stiffness_2DPSO4(double *K, double xi, double eta, const double *x, const double *y,
                                const double *t, double D11, double D12, double D13, double D22,
                                double D23, double D33)
{
    double N[5], dx[5], dy[5];
    const double det = plane4_geometry(xi, eta, x, y, N, dx, dy);
    if (jacobian_vanishes(det))
        return 0.0;
    const double f = interpolate4(N[1], N[2], N[3], N[4], t) * std::fabs(det);
    add_plane_BtDB(K, 4, dx, dy, D11, D12, D13, D22, D23, D33, f);
    return det;
}

double form_ip_stiffness_2DPS3(double *K, double p, double q, const double *x, const double *y,
                               const double *t, double nu, double g, double e, double w)
{
    double dx[4], dy[4];
    const double area2 = triangle_geometry(x, y, dx, dy);
    if (jacobian_vanishes(area2))
        return 0.0;
    const double tp = interpolate3(1.0 - p - q, p, q, t);
    add_plane_BtDB(K, 3, dx, dy, 1.0, nu, 0.0, 1.0, 0.0, g, w * tp * std::fabs(area2) * e);
    return area2;
}

double form_stiffness_2DPN3(double *K, const double *x, const double *y, double a, double g,
                            double e)
{
    double dx[4], dy[4];
    const double area2 = triangle_geometry(x, y, dx, dy);
    if (jacobian_vanishes(area2))
        return 0.0;
    add_plane_BtDB(K, 3, dx, dy, 1.0, a, 0.0, 1.0, 0.0, g, std::fabs(area2) / 2.0 * e);
    return area2;
}

void ma_2DPN3(double *m, const double *x, const double *y, double rho)
{
    lump_plane3(m, x, y, nullptr, rho);
}

bool ma_2DPN4(double *m, const double *x, const double *y, double rho)
{
    return lump_plane4(m, x, y, nullptr, rho);
}

void ma_2DPS3(double *m, const double *x, const double *y, const double *t, double rho)
{
    lump_plane3(m, x, y, t, rho);
}

bool ma_2DPS4(double *m, const double *x, const double *y, const double *t, double rho)
{
    return lump_plane4(m, x, y, t, rho);
}

namespace {

// Gathers the n nodes of a plane record into x, y [1..n] and, when t is
// given, the n thicknesses GP[0..n-1] into t [1..n].
void gather_plane(const element_record &rec, int n, const double *GP, double *x, double *y,
                  double *t, const char *routine)
{
    std::int32_t nodes[5];
    for (int i = 1; i <= n; ++i)
        nodes[i] = rec.node(i);
    gather_node_coordinates(rec, nodes, n, x, y, nullptr, routine);
    if (t != nullptr)
        for (int i = 1; i <= n; ++i)
            t[i] = GP[i - 1];
}

// Plane-stress factors nu, (1 - nu)/2, E/(1 - nu^2) of a checked material.
void plane_stress_factors(const element_record &rec, const double *MP, const char *routine,
                          double *nu, double *g, double *e)
{
    check_elastic_material(ElasticLaw::plane_stress, MP[0], MP[1], rec.group(), rec.material(),
                           routine);
    *nu = MP[1];
    *g = (1.0 - MP[1]) / 2.0;
    *e = MP[0] / (1.0 - MP[1] * MP[1]);
}

// Plane-strain factors nu/(1 - nu), (1 - 2nu)/(2(1 - nu)),
// E(1 - nu)/((1 + nu)(1 - 2nu)) of a checked material.
void plane_strain_factors(const element_record &rec, const double *MP, const char *routine,
                          double *a, double *g, double *e)
{
    const double E = MP[0], nu = MP[1];
    check_elastic_material(ElasticLaw::plane_strain, E, nu, rec.group(), rec.material(), routine);
    *a = nu / (1.0 - nu);
    *g = (1.0 - 2.0 * nu) / (2.0 * (1.0 - nu));
    *e = E * (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu));
}

// The orthotropic 2DPSO4 matrix D = T^T Q T in the element axes, Q11 = MP[0],
// Q22 = MP[1], Q12 = MP[2], Q66 = MP[3], material axis 1 along the edge from
// node 1 to node 2 (direction by 'angle', which stops for coincident nodes).
void orthotropic_D(const double *MP, const double *x, const double *y, double *D)
{
    const double Q11 = MP[0], Q22 = MP[1], Q12 = MP[2], Q66 = MP[3];
    const double alpha = angle(x[2] - x[1], y[2] - y[1]);
    const double c = std::cos(alpha), s = std::sin(alpha);
    const double c2 = c * c, s2 = s * s, cs2 = c2 * s2, c4 = c2 * c2, s4 = s2 * s2;
    D[0] = Q11 * c4 + 2.0 * (Q12 + 2.0 * Q66) * cs2 + Q22 * s4;                            // D11
    D[1] = (Q11 + Q22 - 4.0 * Q66) * cs2 + Q12 * (c4 + s4);                                // D12
    D[2] = (Q11 - Q12 - 2.0 * Q66) * c2 * c * s + (Q12 - Q22 + 2.0 * Q66) * c * s2 * s;    // D13
    D[3] = Q11 * s4 + 2.0 * (Q12 + 2.0 * Q66) * cs2 + Q22 * c4;                            // D22
    D[4] = (Q11 - Q12 - 2.0 * Q66) * c * s2 * s + (Q12 - Q22 + 2.0 * Q66) * c2 * c * s;    // D23
    D[5] = (Q11 + Q22 - 2.0 * Q12 - 2.0 * Q66) * cs2 + Q66 * (c4 + s4);                    // D33
}

}  // namespace

packed_element_matrix lin_2DPS4_stiffness(const element_record &rec, const double *MP,
                                          const double *GP)
{
    static const char *const routine = "lin_2DPS4_stiffness";
    const std::int32_t code = rec.type_code();
    packed_element_matrix K = new_packed_element_matrix(8);
    if (code != ET_2DPN4 && code != ET_2DPS4 && code != ET_2DPSO4 && code != ET_AXSOL4)
        return K;
    // -- nodes, thicknesses, centring (not for the axisymmetric element) --
    double x[5], y[5], t[5];
    const bool thick = code == ET_2DPS4 || code == ET_2DPSO4;
    gather_plane(rec, 4, GP, x, y, thick ? t : nullptr, routine);
    if (thick)
        check_thicknesses(rec.group(), rec.element(), GP, 4, routine);
    if (code != ET_AXSOL4)
        centre_coordinates(x, y, nullptr, 4);
    // -- material factors once, then the 2 x 2 Gauss points --
    double *k = K.values();
    const double pts[2] = {kGauss2Point, -kGauss2Point};
    double f1 = 0.0, f2 = 0.0, f3 = 0.0, D[6] = {};
    JacobianSigns signs;
    switch (code) {
    case ET_2DPS4:
        plane_stress_factors(rec, MP, routine, &f1, &f2, &f3);
        break;
    case ET_2DPN4:
        plane_strain_factors(rec, MP, routine, &f1, &f2, &f3);
        break;
    case ET_2DPSO4:
        orthotropic_D(MP, x, y, D);
        break;
    default:   // ET_AXSOL4
        check_elastic_material(ElasticLaw::plane_strain, MP[0], MP[1], rec.group(), rec.material(),
                               routine);
        axisymmetric_factors(MP[0], MP[1], &f1, &f2, &f3);
        break;
    }
    for (double xi : pts)
        for (double eta : pts) {
            double det;
            if (code == ET_2DPS4)
                det = form_ip_stiffness_2DPS4(k, xi, eta, x, y, t, f1, f2, f3);
            else if (code == ET_2DPN4)
                det = form_ip_stiffness_2DPN4(k, xi, eta, x, y, f1, f2, f3);
            else if (code == ET_2DPSO4)
                det = form_ip_stiffness_2DPSO4(k, xi, eta, x, y, t, D[0], D[1], D[2], D[3], D[4],
                                               D[5]);
            else
                det = form_ip_stiffness_AXSOL4(k, xi, eta, x, y, f1, f2, f3);
            check_point_jacobian(signs, det, rec, routine);
        }
    return K;
}

packed_element_matrix lin_2DPS3_stiffness(const element_record &rec, const double *MP,
                                          const double *GP)
{
    static const char *const routine = "lin_2DPS3_stiffness";
    const std::int32_t code = rec.type_code();
    packed_element_matrix K = new_packed_element_matrix(6);
    if (code != ET_2DPN3 && code != ET_2DPS3 && code != ET_AXSOL3)
        return K;
    // -- nodes, thicknesses, centring (not for the axisymmetric element) --
    double x[4], y[4], t[4];
    gather_plane(rec, 3, GP, x, y, code == ET_2DPS3 ? t : nullptr, routine);
    if (code == ET_2DPS3)
        check_thicknesses(rec.group(), rec.element(), GP, 3, routine);
    if (code != ET_AXSOL3)
        centre_coordinates(x, y, nullptr, 3);
    // -- material factors, then the points or the closed form --
    double *k = K.values();
    double f1, f2, f3;
    if (code == ET_2DPN3) {
        plane_strain_factors(rec, MP, routine, &f1, &f2, &f3);
        if (jacobian_vanishes(form_stiffness_2DPN3(k, x, y, f1, f2, f3)))
            stop_zero_jacobian(rec.group(), rec.element(), routine);
        return K;
    }
    if (code == ET_2DPS3) {
        plane_stress_factors(rec, MP, routine, &f1, &f2, &f3);
    } else {
        check_elastic_material(ElasticLaw::plane_strain, MP[0], MP[1], rec.group(), rec.material(),
                               routine);
        axisymmetric_factors(MP[0], MP[1], &f1, &f2, &f3);
    }
    JacobianSigns signs;
    for (const auto &pt : kTriangle4) {
        const double det =
            code == ET_2DPS3
                ? form_ip_stiffness_2DPS3(k, pt[0], pt[1], x, y, t, f1, f2, f3, pt[2])
                : form_ip_stiffness_AXSOL3(k, pt[0], pt[1], x, y, f1, f2, f3, pt[2]);
        check_point_jacobian(signs, det, rec, routine);
    }
    return K;
}

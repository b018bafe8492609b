// solver/elements/hexa_solids.cpp — 3DSOL8 and 3DSOL8T stiffness, the
// distortion angle and rule, and the hexahedron lumped mass.
//
// The point routine forms the 24 nodal and the 3 mode derivatives with the
// point's Jacobian and adds node-pair blocks (solid_pair_block) into K, K_ua
// and K_aa.  The nine incompatible parameters are removed per element by a
// Cholesky factor of K_aa and 24 forward substitutions; the two small work
// matrices live on the stack, so the result is the only allocation.
#include "solver/elements/hexa_solids.h"

#include <cmath>
#include <cstdio>

#include "solver/elements/continuum_checks.h"
#include "solver/elements/plane_elements.h"
#include "solver/elements/solid_kernels.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {

constexpr double kXi8[9] = {0.0, 1.0, -1.0, -1.0, 1.0, 1.0, -1.0, -1.0, 1.0};
constexpr double kEta8[9] = {0.0, 1.0, 1.0, -1.0, -1.0, 1.0, 1.0, -1.0, -1.0};
constexpr double kZeta8[9] = {0.0, 1.0, 1.0, 1.0, 1.0, -1.0, -1.0, -1.0, -1.0};

constexpr int kNua = 24 * 9;        // K_ua entries
constexpr int kNaa = 9 * 10 / 2;    // K_aa upper-triangle entries

inline int ua_slot(int r, int l) { return (r - 1) * 9 + l; }
inline int aa_slot(int i, int j) { return j * (j - 1) / 2 + i; }   // i <= j

// Shape functions N [1..8] and natural derivatives at (xi, eta, zeta).
void hexa8_shape(double xi, double eta, double zeta, double *N, double *dxi, double *deta,
                 double *dzeta)
{
    for (int i = 1; i <= 8; ++i) {
        const double a = 1.0 + xi * kXi8[i], b = 1.0 + eta * kEta8[i], c = 1.0 + zeta * kZeta8[i];
        N[i] = a * b * c / 8.0;
        dxi[i] = kXi8[i] * b * c / 8.0;
        deta[i] = kEta8[i] * a * c / 8.0;
        dzeta[i] = kZeta8[i] * a * b / 8.0;
    }
}

// Global derivatives of the eight nodes (dx, dy, dz [1..8]) and, when md is
// given, of the three incompatible modes (md[k][0..2], k = 0..2); returns
// det J.  At det J = 0 all derivatives are 0.
double hexa8_derivatives(double xi, double eta, double zeta, const double *x, const double *y,
                         const double *z, double *dx, double *dy, double *dz, double md[3][3])
{
    double N[9], dxi[9], deta[9], dzeta[9], det;
    hexa8_shape(xi, eta, zeta, N, dxi, deta, dzeta);
    if (md == nullptr) {
        derivations_3DSOL(8, x, y, z, nullptr, nullptr, nullptr, dxi, deta, dzeta, dx, dy, dz,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, &det);
        return det;
    }
    // The modes ride along as nodes 9..11 with zero coordinates: they map
    // with the same inverse Jacobian and add nothing to it.
    double xe[12] = {}, ye[12] = {}, ze[12] = {};
    double exi[12] = {}, eeta[12] = {}, ezeta[12] = {};
    double ex[12], ey[12], ez[12];
    for (int i = 1; i <= 8; ++i) {
        xe[i] = x[i];
        ye[i] = y[i];
        ze[i] = z[i];
        exi[i] = dxi[i];
        eeta[i] = deta[i];
        ezeta[i] = dzeta[i];
    }
    exi[9] = -2.0 * xi;
    eeta[10] = -2.0 * eta;
    ezeta[11] = -2.0 * zeta;
    derivations_3DSOL(11, xe, ye, ze, nullptr, nullptr, nullptr, exi, eeta, ezeta, ex, ey, ez,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, &det);
    for (int i = 1; i <= 8; ++i) {
        dx[i] = ex[i];
        dy[i] = ey[i];
        dz[i] = ez[i];
    }
    for (int k = 0; k < 3; ++k) {
        md[k][0] = ex[9 + k];
        md[k][1] = ey[9 + k];
        md[k][2] = ez[9 + k];
    }
    return det;
}

// Corner table of the distortion angle: corner a, edge ends b and c, and the
// three partner angles (1-based angle numbers).
struct HexaCorner {
    int a, b, c;
    int partner[3];
};
constexpr HexaCorner kCorners[25] = {
    {0, 0, 0, {0, 0, 0}},
    {1, 2, 5, {3, 21, 23}},  {2, 6, 1, {4, 22, 24}},  {6, 5, 2, {1, 21, 23}},
    {5, 1, 6, {2, 22, 24}},  {2, 3, 6, {7, 17, 19}},  {3, 7, 2, {8, 18, 20}},
    {7, 6, 3, {5, 17, 19}},  {6, 2, 7, {6, 18, 20}},  {5, 6, 8, {11, 13, 15}},
    {6, 7, 5, {12, 14, 16}}, {7, 8, 6, {9, 13, 15}},  {8, 5, 7, {10, 14, 16}},
    {1, 2, 4, {15, 9, 11}},  {2, 3, 1, {16, 10, 12}}, {3, 4, 2, {13, 9, 11}},
    {4, 1, 3, {14, 10, 12}}, {1, 4, 5, {19, 5, 7}},   {4, 8, 1, {20, 6, 8}},
    {8, 5, 4, {17, 5, 7}},   {5, 1, 8, {18, 6, 8}},   {4, 3, 8, {23, 1, 3}},
    {3, 7, 4, {24, 2, 4}},   {7, 8, 3, {21, 1, 3}},   {8, 4, 7, {22, 2, 4}},
};

}  // namespace

double form_ip_stiffness_3DSOL8(double *K, double *K_ua, double *K_aa, double xi, double eta,
                                double zeta, const double *x, const double *y, const double *z,
                                double ca, double cb, double c)
{
    double dx[9], dy[9], dz[9], md[3][3];
    const double det = hexa8_derivatives(xi, eta, zeta, x, y, z, dx, dy, dz, md);
    if (jacobian_vanishes(det))
        return 0.0;
    const double w = std::fabs(det);
    // -- K_uu --
    form_Bt_C_B__3DSOL(8, ca, cb, c, dx, dy, dz, w, K);
    // -- K_ua: node i against mode k --
    double blk[3][3];
    for (int i = 1; i <= 8; ++i) {
        const double di[3] = {dx[i], dy[i], dz[i]};
        for (int k = 0; k < 3; ++k) {
            solid_pair_block(ca, cb, c, di, md[k], blk);
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    K_ua[ua_slot(3 * i - 2 + a, 3 * k + 1 + b)] += w * blk[a][b];
        }
    }
    // -- K_aa: mode k against mode l, k <= l --
    for (int k = 0; k < 3; ++k)
        for (int l = k; l < 3; ++l) {
            solid_pair_block(ca, cb, c, md[k], md[l], blk);
            for (int a = 0; a < 3; ++a)
                for (int b = (k == l ? a : 0); b < 3; ++b)
                    K_aa[aa_slot(3 * k + 1 + a, 3 * l + 1 + b)] += w * blk[a][b];
        }
    return det;
}

double form_ip_stiffness_3DSOL8T(double *K, double xi, double eta, double zeta, const double *x,
                                 const double *y, const double *z, double ca, double cb, double c)
{
    double dx[9], dy[9], dz[9];
    const double det = hexa8_derivatives(xi, eta, zeta, x, y, z, dx, dy, dz, nullptr);
    if (jacobian_vanishes(det))
        return 0.0;
    form_Bt_C_B__3DSOL(8, ca, cb, c, dx, dy, dz, std::fabs(det), K);
    return det;
}

double hexa_distortion_angle(const std::int32_t *nodes, std::int32_t index,
                             const double *coordinates)
{
    // -- the eight nodes' coordinates --
    double P[9][3];
    for (int i = 1; i <= 8; ++i) {
        const std::int64_t k = nodes[index + i];
        for (int j = 0; j < 3; ++j)
            P[i][j] = coordinates[3 * k - 2 + j];
    }
    // -- the 24 corner angles in degrees --
    double angle[25];
    for (int k = 1; k <= 24; ++k) {
        const HexaCorner &cr = kCorners[k];
        double p[3], q[3];
        for (int j = 0; j < 3; ++j) {
            p[j] = P[cr.b][j] - P[cr.a][j];
            q[j] = P[cr.c][j] - P[cr.a][j];
        }
        const double lp = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const double lq = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        // rule: a zero-length edge has no angle
        if (lp == 0.0 || lq == 0.0)
            return -1.0;
        double cosine = (p[0] * q[0] + p[1] * q[1] + p[2] * q[2]) / (lq * lp);
        // a nearly flat corner may round beyond +-1
        if (cosine > 1.0)
            cosine = 1.0;
        else if (cosine < -1.0)
            cosine = -1.0;
        angle[k] = std::acos(cosine) * 57.29577951308232;
    }
    // -- weighted deviation from the right angle --
    double result = 0.0;
    for (int k = 1; k <= 24; ++k) {
        double amax = angle[k], amin = angle[k];
        for (int p : kCorners[k].partner) {
            if (angle[p] > amax)
                amax = angle[p];
            if (angle[p] < amin)
                amin = angle[p];
        }
        const double e = amax / amin;
        double w;
        if (e <= 1.5)
            w = 2.0 * (e - 1.0) + 1.0;
        else if (e <= 2.0)
            w = 4.0 * (e - 1.5) + 2.0;
        else
            w = 8.0 * (e - 2.0) + 4.0;
        const double d = std::fabs(angle[k] - 90.0) * w;
        if (d > result)
            result = d;
    }
    return result;
}

int hexa_takes_3DSOL8T(const element_record &rec)
{
    if (solver_options.distortion_rule == 0)
        return 0;
    // the angle reads three coordinates of every node; anything less is left
    // to the gather routine's message
    if (element_model.coordinates_per_node != 3 || element_model.node_coordinates == nullptr)
        return 0;
    for (int i = 1; i <= 8; ++i) {
        const std::int32_t k = rec.node(i);
        if (k < 1 || k > element_model.nnode)
            return 0;
        for (int j = 0; j < 3; ++j)
            if (element_model.node_coordinates[3 * static_cast<std::int64_t>(k) - 2 + j] >= 1e19)
                return 0;
    }
    return hexa_distortion_angle(rec.w, 2, element_model.node_coordinates) > kHexaDistortionLimit
               ? 1
               : 0;
}

bool ma_3DSOL8(double *mass, const double *x, const double *y, const double *z, double rho)
{
    for (int k = 1; k <= 24; ++k)
        mass[k] = 0.0;
    double total = 0.0;
    JacobianSigns signs;
    for (double xi : {kGauss2Point, -kGauss2Point})
        for (double eta : {kGauss2Point, -kGauss2Point})
            for (double zeta : {kGauss2Point, -kGauss2Point}) {
                double N[9], dxi[9], deta[9], dzeta[9], det;
                hexa8_shape(xi, eta, zeta, N, dxi, deta, dzeta);
                derivations_3DSOL(8, x, y, z, nullptr, nullptr, nullptr, dxi, deta, dzeta, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, &det);
                signs.add(det);
                const double W = rho * std::fabs(det);
                add_point_mass_3DSOL(mass, 8, W, N);
                total += W;
            }
    scale_solid_mass(mass, 8, total);
    return !signs.changed();
}

packed_element_matrix lin_3DSOL8T_stiffness(const element_record &rec, const double *MP)
{
    static const char *const routine = "lin_3DSOL8T_stiffness";
    // -- nodes, centring, material --
    double x[9], y[9], z[9];
    gather_solid(rec, 8, x, y, z, routine);
    double ca, cb, c;
    element_solid_factors(rec, MP, routine, &ca, &cb, &c);
    // -- Gauss points --
    packed_element_matrix K = new_packed_element_matrix(24);
    JacobianSigns signs;
    for (double xi : {kGauss2Point, -kGauss2Point})
        for (double eta : {kGauss2Point, -kGauss2Point})
            for (double zeta : {kGauss2Point, -kGauss2Point})
                check_point_jacobian(signs, form_ip_stiffness_3DSOL8T(K.values(), xi, eta, zeta, x, y, z, ca, cb, c),
                                     rec, routine);
    return K;
}

packed_element_matrix lin_3DSOL8_stiffness(const element_record &rec, const double *MP)
{
    static const char *const routine = "lin_3DSOL8_stiffness";
    // -- nodes, centring, material --
    double x[9], y[9], z[9];
    gather_solid(rec, 8, x, y, z, routine);
    double ca, cb, c;
    element_solid_factors(rec, MP, routine, &ca, &cb, &c);
    // -- Gauss points --
    packed_element_matrix K = new_packed_element_matrix(24);
    double *k = K.values();
    double K_ua[kNua + 1] = {};
    double K_aa[kNaa + 1] = {};
    JacobianSigns signs;
    for (double xi : {kGauss2Point, -kGauss2Point})
        for (double eta : {kGauss2Point, -kGauss2Point})
            for (double zeta : {kGauss2Point, -kGauss2Point})
                check_point_jacobian(signs,
                                     form_ip_stiffness_3DSOL8(k, K_ua, K_aa, xi, eta, zeta, x, y, z, ca, cb, c),
                                     rec, routine);
    // -- Cholesky factor K_aa = L L^T, row by row (L(j, i) at [j][i]) --
    double L[10][10] = {};
    for (int j = 1; j <= 9; ++j) {
        for (int i = 1; i < j; ++i) {
            double s = K_aa[aa_slot(i, j)];
            for (int m = 1; m < i; ++m)
                s -= L[i][m] * L[j][m];
            L[j][i] = s / L[i][i];
        }
        double d = K_aa[aa_slot(j, j)];
        for (int m = 1; m < j; ++m)
            d -= L[j][m] * L[j][m];
        // rule: K_aa must be positive definite (and finite)
        if (!(d > 0.0) || !std::isfinite(d)) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "incompatible modes cannot be condensed (pivot %g), group %d, element %d",
                          d, static_cast<int>(rec.group()), static_cast<int>(rec.element()));
            stop_with_error_named(text, routine);
        }
        L[j][j] = std::sqrt(d);
    }
    // -- forward substitutions L y_r = row r of K_ua --
    double Y[25][10];
    for (int r = 1; r <= 24; ++r)
        for (int l = 1; l <= 9; ++l) {
            double s = K_ua[ua_slot(r, l)];
            for (int m = 1; m < l; ++m)
                s -= L[l][m] * Y[r][m];
            Y[r][l] = s / L[l][l];
        }
    // -- K = K_uu - Y Y^T on the packed upper triangle --
    for (int i = 1; i <= 24; ++i)
        for (int j = i; j <= 24; ++j) {
            double s = 0.0;
            for (int l = 1; l <= 9; ++l)
                s += Y[i][l] * Y[j][l];
            k[packed_index(i, j, 24)] -= s;
        }
    return K;
}

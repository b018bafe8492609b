// solver/elements/beams.cpp — 2DBEAM and 3DBEAM: stiffness, local axes,
// condensation of end releases and lumped masses.
//
// Both beams build their local matrix in a fixed 12 x 12 work array (1-based),
// condense released rotations out of it when an end carries a release code,
// and turn it to global axes block by block (T = diag(R, R[, R, R]), 3 x 3
// blocks), so that the only allocation is the caller's result matrix.
#include "solver/elements/beams.h"

#include "solver/elements/element_types.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMax = 12;                  // largest beam matrix
using Local = beam_full_matrix;          // 1-based full work matrix

// Coefficients of one bending plane: psi and b = 2 E I / (L (L^2 + 2 psi)).
struct Bending {
    double psi;
    double b;
};

Bending bending(double E, double nu, double A, double I, double kshear, double L)
{
    Bending c;
    c.psi = kshear > 0.0 ? 12.0 * (1.0 + nu) * I / (kshear * A) : 0.0;
    c.b = 2.0 * E * I / (L * (L * L + 2.0 * c.psi));
    return c;
}

// Sets the symmetric pair (i, j), (j, i) of a full work matrix.
void put(Local &K, int i, int j, double v)
{
    K[i][j] = v;
    K[j][i] = v;
}

// Writes R^T K R (nb blocks of 3 freedoms, R the 3 x 3 rows of the local
// axes, 1-based) into the packed result k of n = 3 nb freedoms.
void write_global(double *k, const Local &K, int nb, const double R[4][4])
{
    const int n = 3 * nb;
    for (int a = 0; a < nb; ++a)
        for (int b = a; b < nb; ++b) {
            // G = R^T K_ab R for block (a, b)
            double KR[4][4] = {};
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) {
                    double s = 0.0;
                    for (int m = 1; m <= 3; ++m)
                        s += K[3 * a + i][3 * b + m] * R[m][j];
                    KR[i][j] = s;
                }
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) {
                    const int gi = 3 * a + i, gj = 3 * b + j;
                    if (gi > gj)
                        continue;   // lower part of a diagonal block
                    double s = 0.0;
                    for (int m = 1; m <= 3; ++m)
                        s += R[m][i] * KR[m][j];
                    k[packed_index(gi, gj, n)] = s;
                }
        }
}

// Writes the full work matrix K unchanged as packed upper triangle.
void write_local(double *k, const Local &K, int n)
{
    for (int i = 1; i <= n; ++i)
        for (int j = i; j <= n; ++j)
            k[packed_index(i, j, n)] = K[i][j];
}

} // namespace

void condense_b(const double *krr, const double *krf, double *kff, int r, int f)
{
    assert(r >= 0 && r <= kMax && f >= 0 && f <= kMax);
    if (r == 0)   // nothing released: the free block stays as it is
        return;
    double L[kMax + 1][kMax + 1] = {};
    // -- factor the released block as L L^T, row by row --
    for (int i = 1; i <= r; ++i) {
        for (int j = 1; j < i; ++j) {
            double s = krr[packed_index(j, i, r)];
            for (int m = 1; m < j; ++m)
                s -= L[i][m] * L[j][m];
            if (std::fabs(L[j][j]) < kBeamTolerance)   // singular released block
                stop_with_error_named("division by zero in", "condense_b");
            L[i][j] = s / L[j][j];
        }
        const double kii = krr[packed_index(i, i, r)];
        double d = kii;
        for (int m = 1; m < i; ++m)
            d -= L[i][m] * L[i][m];
        if (d < 0.0)   // released block not positive
            stop_with_error_named("sqrt error in", "condense_b");
        // a released freedom without stiffness of its own (torsion released
        // at both ends, I = 0): refused whatever the rounding of its pivot
        if (d <= kBeamRelativePivot * kii)
            stop_with_error_named("division by zero in", "condense_b");
        L[i][i] = std::sqrt(d);
        if (std::fabs(L[i][i]) < kBeamTolerance)   // singular released block
            stop_with_error_named("division by zero in", "condense_b");
    }
    // -- y_p = L^-1 (couplings of free freedom p) --
    double y[kMax + 1][kMax + 1] = {};
    for (int p = 1; p <= f; ++p)
        for (int i = 1; i <= r; ++i) {
            double s = krf[(p - 1) * r + i];
            for (int m = 1; m < i; ++m)
                s -= L[i][m] * y[p][m];
            if (std::fabs(L[i][i]) < kBeamTolerance)   // singular released block
                stop_with_error_named("division by zero in", "condense_b");
            y[p][i] = s / L[i][i];
        }
    // -- Kff - Y^T Y --
    for (int p = 1; p <= f; ++p)
        for (int q = p; q <= f; ++q) {
            double s = 0.0;
            for (int m = 1; m <= r; ++m)
                s += y[p][m] * y[q][m];
            kff[packed_index(p, q, f)] -= s;
        }
}

void condense_released_freedoms(beam_full_matrix &K, int n, const bool *released)
{
    assert(n >= 0 && n <= kMax);
    int free_idx[kMax + 1], rel_idx[kMax + 1];
    int f = 0, r = 0;
    // -- number the freedoms: free ones first, then the released ones --
    for (int i = 1; i <= n; ++i) {
        if (released[i])
            rel_idx[++r] = i;
        else
            free_idx[++f] = i;
    }
    if (r == 0)
        return;
    // -- split into the packed released block, the coupling rows and the packed free block --
    double krr[kMax * (kMax + 1) / 2 + 1] = {};
    double krf[kMax * kMax + 1] = {};
    double kff[kMax * (kMax + 1) / 2 + 1] = {};
    for (int i = 1; i <= r; ++i)
        for (int j = i; j <= r; ++j)
            krr[packed_index(i, j, r)] = K[rel_idx[i]][rel_idx[j]];
    for (int p = 1; p <= f; ++p)
        for (int j = 1; j <= r; ++j)
            krf[(p - 1) * r + j] = K[free_idx[p]][rel_idx[j]];
    for (int p = 1; p <= f; ++p)
        for (int q = p; q <= f; ++q)
            kff[packed_index(p, q, f)] = K[free_idx[p]][free_idx[q]];
    condense_b(krr, krf, kff, r, f);
    // -- scatter back; released rows and columns stay 0 --
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            K[i][j] = 0.0;
    for (int p = 1; p <= f; ++p)
        for (int q = p; q <= f; ++q)
            put(K, free_idx[p], free_idx[q], kff[packed_index(p, q, f)]);
}

void released_rotations_3DBEAM(int code, bool &rx, bool &ry, bool &rz)
{
    rx = code == 1 || code == 4 || code == 6 || code == 7;
    ry = code == 2 || code == 4 || code == 5 || code == 7;
    rz = code == 3 || code == 5 || code == 6 || code == 7;
}

void form_stiffness_2DBEAM(double *k, const double *x, const double *y, double E, double nu, double A,
                           double I, double kshear, int release1, int release2)
{
    // -- length and direction --
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0.0)   // job data: coincident end nodes
        stop_with_error("error in 'form_stiffness_2DBEAM': element with ZERO length");
    const double c = dx / L, s = dy / L;

    // -- local matrix: u, v, rotation per node --
    const Bending bp = bending(E, nu, A, I, kshear, L);
    const double a = E * A / L, b = bp.b, psi = bp.psi;
    Local K = {};
    put(K, 1, 1, a);
    put(K, 4, 4, a);
    put(K, 1, 4, -a);
    put(K, 2, 2, 6.0 * b);
    put(K, 5, 5, 6.0 * b);
    put(K, 2, 5, -6.0 * b);
    put(K, 2, 3, 3.0 * L * b);
    put(K, 2, 6, 3.0 * L * b);
    put(K, 3, 5, -3.0 * L * b);
    put(K, 5, 6, -3.0 * L * b);
    put(K, 3, 3, (2.0 * L * L + psi) * b);
    put(K, 6, 6, (2.0 * L * L + psi) * b);
    put(K, 3, 6, (L * L - psi) * b);

    // -- end releases: the rotation of an end with code 3 or 7 --
    bool released[kMax + 1] = {};
    released[3] = release1 == 3 || release1 == 7;
    released[6] = release2 == 3 || release2 == 7;
    condense_released_freedoms(K, 6, released);

    // -- to global axes --
    const double R[4][4] = {{0, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}};
    write_global(k, K, 2, R);
}

int beam_local_axes(int group, int element, const double *x, const double *y, const double *z, double *ex,
                    double *ez, double *ey, double *L, const char *routine)
{
    const double d[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double v[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    const double n[3] = {d[1] * v[2] - d[2] * v[1], d[2] * v[0] - d[0] * v[2], d[0] * v[1] - d[1] * v[0]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double nlen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    char text[300];
    if (std::fabs(len) < kBeamTolerance) {   // job data: coincident end nodes
        std::snprintf(text, sizeof text, "Element %d of group %d has ZERO length ('%s')", element, group, routine);
        stop_with_error(text);
    }
    if (nlen < kBeamTolerance) {   // job data: orientation node on the beam axis
        std::snprintf(text, sizeof text, "Element %d of group %d has collinear nodes 1,2,3 ('%s')", element, group,
                      routine);
        stop_with_error(text);
    }
    for (int i = 0; i < 3; ++i) {
        ex[i + 1] = d[i] / len;
        ez[i + 1] = n[i] / nlen;
    }
    ey[1] = ez[2] * ex[3] - ez[3] * ex[2];
    ey[2] = ez[3] * ex[1] - ez[1] * ex[3];
    ey[3] = ez[1] * ex[2] - ez[2] * ex[1];
    *L = len;
    return 0;
}

void form_stiffness_3DBEAM(double *k, const double *x, const double *y, const double *z, double E,
                           double nu, double A, double Iz, double Iy, double It, double ky, double kz,
                           int release1, int release2, int group, int element, int axes)
{
    // -- local axes, length --
    double ex[4], ey[4], ez[4], L;
    beam_local_axes(group, element, x, y, z, ex, ez, ey, &L, "form_stiffness_3DBEAM");

    // -- local matrix: u, v, w, rx, ry, rz per node --
    const Bending by = bending(E, nu, A, Iz, ky, L);   // x-y plane
    const Bending bz = bending(E, nu, A, Iy, kz, L);   // x-z plane
    const double a = E * A / L;
    const double t = E * (It / L) / (2.0 * (nu + 1.0));
    Local K = {};
    put(K, 1, 1, a);
    put(K, 7, 7, a);
    put(K, 1, 7, -a);
    put(K, 2, 2, 6.0 * by.b);
    put(K, 8, 8, 6.0 * by.b);
    put(K, 2, 8, -6.0 * by.b);
    put(K, 2, 6, 3.0 * L * by.b);
    put(K, 2, 12, 3.0 * L * by.b);
    put(K, 6, 8, -3.0 * L * by.b);
    put(K, 8, 12, -3.0 * L * by.b);
    put(K, 6, 6, (2.0 * L * L + by.psi) * by.b);
    put(K, 12, 12, (2.0 * L * L + by.psi) * by.b);
    put(K, 6, 12, (L * L - by.psi) * by.b);
    put(K, 3, 3, 6.0 * bz.b);
    put(K, 9, 9, 6.0 * bz.b);
    put(K, 3, 9, -6.0 * bz.b);
    put(K, 3, 5, -3.0 * L * bz.b);
    put(K, 3, 11, -3.0 * L * bz.b);
    put(K, 5, 9, 3.0 * L * bz.b);
    put(K, 9, 11, 3.0 * L * bz.b);
    put(K, 5, 5, (2.0 * L * L + bz.psi) * bz.b);
    put(K, 11, 11, (2.0 * L * L + bz.psi) * bz.b);
    put(K, 5, 11, (L * L - bz.psi) * bz.b);
    put(K, 4, 4, t);
    put(K, 10, 10, t);
    put(K, 4, 10, -t);

    // -- end releases --
    bool released[kMax + 1] = {};
    released_rotations_3DBEAM(release1, released[4], released[5], released[6]);
    released_rotations_3DBEAM(release2, released[10], released[11], released[12]);
    condense_released_freedoms(K, 12, released);

    // -- to global axes (axes 1) or local --
    if (axes == 1) {
        const double R[4][4] = {{0, 0, 0, 0},
                                {0, ex[1], ex[2], ex[3]},
                                {0, ey[1], ey[2], ey[3]},
                                {0, ez[1], ez[2], ez[3]}};
        write_global(k, K, 4, R);
    } else {
        write_local(k, K, 12);
    }
}

// Stops naming group and element when the beam values gave an entry of the
// n x n packed matrix k that is not finite: the kernels divide by the shear
// area k A and by 1 + nu without a test, and the condensation lets NaN pass.
static void check_finite_beam(const element_record &rec, const double *k, int n)
{
    for (std::int64_t i = 1; i < packed_size(n); ++i)
        if (!std::isfinite(k[i])) {   // job data: shear factor with area 0, nu = -1, ...
            char text[300];
            std::snprintf(text, sizeof text,
                          "Element %d of group %d has beam values without a finite stiffness ('lin_BEAM_stiffness')",
                          rec.element(), rec.group());
            stop_with_error(text);
        }
}

packed_element_matrix lin_BEAM_stiffness(const element_record &rec, const double *MP, const double *GP)
{
    assert(MP && GP);
    if (rec.type_code() == ET_2DBEAM) {
        // -- nodes 1 and 2, two coordinates each --
        const std::int32_t nodes[3] = {0, rec[kRecBeamNode1], rec[kRecBeamNode2]};
        double x[3], y[3];
        gather_node_coordinates(rec, nodes, 2, x, y, nullptr, "lin_BEAM_stiffness");
        centre_coordinates(x, y, nullptr, 2);
        packed_element_matrix ke = new_packed_element_matrix(6);
        form_stiffness_2DBEAM(ke.values(), x, y, MP[0], MP[1], GP[0], GP[1], GP[2], rec[kRecBeamRelease1],
                              rec[kRecBeamRelease2]);
        check_finite_beam(rec, ke.values(), 6);
        return ke;
    }
    assert(rec.type_code() == ET_3DBEAM);
    // -- nodes 1, 2 and the orientation node, three coordinates each --
    const std::int32_t nodes[4] = {0, rec[kRecBeamNode1], rec[kRecBeamNode2], rec[kRecBeamOrientation]};
    double x[4], y[4], z[4];
    gather_node_coordinates(rec, nodes, 3, x, y, z, "lin_BEAM_stiffness");
    centre_coordinates(x, y, z, 3);
    packed_element_matrix ke = new_packed_element_matrix(12);
    form_stiffness_3DBEAM(ke.values(), x, y, z, MP[0], MP[1], GP[0], GP[1], GP[2], GP[3], GP[4], GP[5],
                          rec[kRecBeamRelease1], rec[kRecBeamRelease2], rec.group(), rec.element(), 1);
    check_finite_beam(rec, ke.values(), 12);
    return ke;
}

void ma_2DBEAM(double *m, const double *x, const double *y, double A, double density)
{
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0.0)   // job data: coincident end nodes
        stop_with_error("error in 'ma_2DBEAM': element with ZERO length");
    const double half = L * A * density * 0.5;
    m[1] = m[2] = m[4] = m[5] = half;
    m[3] = m[6] = 0.0;
}

void ma_3DBEAM(double *m, const double *x, const double *y, const double *z, double A, double Iy, double Iz,
               double density)
{
    const double d[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (L == 0.0)   // job data: coincident end nodes
        stop_with_error("error in 'ma_3DBEAM': element with ZERO length");
    const double M = L * A * density;
    for (int i = 1; i <= 12; ++i)
        m[i] = 0.0;
    for (int i : {1, 2, 3, 7, 8, 9})
        m[i] = M * 0.5;
    if (solver_options.rotm == 0)
        return;

    // -- local axes from the orientation node --
    const double v[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    const double n[3] = {d[1] * v[2] - d[2] * v[1], d[2] * v[0] - d[0] * v[2], d[0] * v[1] - d[1] * v[0]};
    const double nlen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (nlen == 0.0)   // job data: orientation node on the beam axis
        stop_with_error("error in 'ma_3DBEAM': nodes 1,2,3 collinear");
    // The equivalent rectangle divides by both moments; without them the
    // rotational masses would not be finite.
    if (!(Iy > 0.0) || !(Iz > 0.0))
        stop_with_error("error in 'ma_3DBEAM': moments of inertia must be positive");
    double ex[3], ey[3], ez[3];
    for (int i = 0; i < 3; ++i) {
        ex[i] = d[i] / L;
        ez[i] = n[i] / nlen;
    }
    ey[0] = ez[1] * ex[2] - ez[2] * ex[1];
    ey[1] = ez[2] * ex[0] - ez[0] * ex[2];
    ey[2] = ez[0] * ex[1] - ez[1] * ex[0];

    // -- rectangle with Iy = s2 s1^3 / 12 and Iz = s1 s2^3 / 12 --
    const double s1 = std::pow(144.0 * Iy * Iy * Iy / Iz, 0.125);
    const double s2 = 12.0 * Iy / (s1 * s1 * s1);
    const double Jx = 0.041666666666666664 * M * (s1 * s1 + s2 * s2);
    const double Jt = 0.010416666666666666 * M * L * L;
    for (int i = 0; i < 3; ++i) {
        const double J = Jx * ex[i] * ex[i] + Jt * (ey[i] * ey[i] + ez[i] * ez[i]);
        m[4 + i] = J;
        m[10 + i] = J;
    }
}

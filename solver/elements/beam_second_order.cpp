// solver/elements/beam_second_order.cpp — 3DBEAM second-order stiffness,
// geometric stiffness, second-order end forces and the recovery of released
// end rotations.
//
// The geometric matrix is built in a fixed 12 x 12 work array, its released
// bending rotations condensed out with condense_b, and turned to global axes
// block by block; the elastic part comes from form_stiffness_3DBEAM.  The
// two parts are condensed separately, each with its own releases, while the
// end forces condense the released displacements out of their sum.
#include "solver/elements/beam_second_order.h"

#include <cmath>

#include "solver/elements/beams.h"
#include "solver/elements/second_order_common.h"
#include "solver/frame/messages.h"
#include "solver/results/beam_loads.h"

namespace {

constexpr int kN = 12;                   // beam freedoms
using Local = beam_full_matrix;          // 1-based full work matrix

void put(Local &K, int i, int j, double v)
{
    K[i][j] = v;
    K[j][i] = v;
}

// K := T^T K T with T the block diagonal of four copies of R (rows ex, ey,
// ez, 1-based).
void to_global(Local &K, const double R[4][4])
{
    Local out = {};
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
            double KR[4][4] = {};
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j)
                    for (int m = 1; m <= 3; ++m)
                        KR[i][j] += K[3 * a + i][3 * b + m] * R[m][j];
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) {
                    double s = 0.0;
                    for (int m = 1; m <= 3; ++m)
                        s += R[m][i] * KR[m][j];
                    out[3 * a + i][3 * b + j] = s;
                }
        }
    for (int i = 1; i <= kN; ++i)
        for (int j = 1; j <= kN; ++j)
            K[i][j] = out[i][j];
}

// The element's base normal force: the mean of its two first-order forces.
double base_normal_force(const float *block)
{
    return (static_cast<double>(block[0]) + static_cast<double>(block[1])) * 0.5;
}

} // namespace

void form_geo_stiffness_3DBEAM(double *result, const double *x, const double *y, const double *z, double N,
                               int release1, int release2, int group, int element, int axes)
{
    // -- local axes, length --
    double ex[4], ey[4], ez[4], L;
    beam_local_axes(group, element, x, y, z, ex, ez, ey, &L, "form_geo_stiffness_3DBEAM");

    // -- unit geometric matrix G (u, v, w, rx, ry, rz per node) --
    Local G = {};
    put(G, 1, 1, 1.0 / L);
    put(G, 7, 7, 1.0 / L);
    put(G, 1, 7, -1.0 / L);
    for (int i : {2, 8, 3, 9})
        put(G, i, i, 6.0 / (5.0 * L));
    put(G, 2, 8, -6.0 / (5.0 * L));
    put(G, 3, 9, -6.0 / (5.0 * L));
    put(G, 2, 6, 0.1);
    put(G, 2, 12, 0.1);
    put(G, 5, 9, 0.1);
    put(G, 9, 11, 0.1);
    put(G, 6, 8, -0.1);
    put(G, 8, 12, -0.1);
    put(G, 3, 5, -0.1);
    put(G, 3, 11, -0.1);
    for (int i : {5, 11, 6, 12})
        put(G, i, i, 0.13333333333333333 * L);
    put(G, 5, 11, -0.03333333333333333 * L);
    put(G, 6, 12, -0.03333333333333333 * L);

    // -- releases of the bending rotations only (rx is never released here) --
    bool released[kN + 1] = {};
    bool rx;
    released_rotations_3DBEAM(release1, rx, released[5], released[6]);
    released_rotations_3DBEAM(release2, rx, released[11], released[12]);
    condense_released_freedoms(G, kN, released);

    // -- global (axes 1) or local axes; result += N G --
    if (axes == 1) {
        const double R[4][4] = {{0, 0, 0, 0},
                                {0, ex[1], ex[2], ex[3]},
                                {0, ey[1], ey[2], ey[3]},
                                {0, ez[1], ez[2], ez[3]}};
        to_global(G, R);
    }
    for (int i = 1; i <= kN; ++i)
        for (int j = i; j <= kN; ++j)
            result[packed_index(i, j, kN)] += N * G[i][j];
}

packed_element_matrix snd_3DBEAM_stiffness(const element_record &rec, const double *coords,
                                           const base_stress_table *table, std::int32_t /*d: not read*/,
                                           const double *MP, const double *GP, int kind)
{
    static const char *const routine = "snd_3DBEAM_stiffness";
    // -- nodes 1, 2 and the orientation node from the current coordinates --
    packed_element_matrix ke = new_packed_element_matrix(kN);
    const std::int32_t nodes[4] = {0, rec[kRecBeamNode1], rec[kRecBeamNode2], rec[kRecBeamOrientation]};
    double x[4], y[4], z[4];
    gather_coordinates_from(coords, rec.group(), rec.element(), nodes, 3, x, y, z, routine);
    centre_coordinates(x, y, z, 3);

    // -- base normal force --
    const int group = rec.group(), element = rec.element();
    const base_stress_table *entry = nullptr;
    const float *block = base_stress_block(table, group, element, 2, &entry);
    if (!block)
        stop_missing_base_stresses(group, element, routine);
    const double N = base_normal_force(block);

    // -- elastic part, then the geometric part --
    const int r1 = rec[kRecBeamRelease1], r2 = rec[kRecBeamRelease2];
    if (kind == 1 || kind == 3)
        form_stiffness_3DBEAM(ke.values(), x, y, z, MP[0], MP[1], GP[0], GP[1], GP[2], GP[3], GP[4], GP[5], r1,
                              r2, group, element, 1);
    if ((kind == 2 || kind == 3) && entry->exception_group == 0)
        form_geo_stiffness_3DBEAM(ke.values(), x, y, z, N, r1, r2, group, element, 1);
    return ke;
}

int condense_chol_2nd(const double *krr, const double *krf, const double *Fr, double *ur, const double *uf,
                      int r, int f)
{
    if (r == 0)
        return 0;
    // -- K_rr = L L^T, with the pivot tests of condense_b --
    double L[kN + 1][kN + 1] = {};
    for (int i = 1; i <= r; ++i) {
        for (int j = 1; j < i; ++j) {
            double s = krr[packed_index(j, i, r)];
            for (int m = 1; m < j; ++m)
                s -= L[i][m] * L[j][m];
            L[i][j] = s / L[j][j];   // L[j][j] passed the test below
        }
        double d = krr[packed_index(i, i, r)];
        for (int m = 1; m < i; ++m)
            d -= L[i][m] * L[i][m];
        if (d < 0.0)   // released block not positive: a compression beyond its buckling load
            stop_with_error_named("sqrt error in", "condense_chol_2nd");
        L[i][i] = std::sqrt(d);
        if (!(std::fabs(L[i][i]) >= kBeamTolerance))   // singular released block (NaN included)
            stop_with_error_named("division by zero in", "condense_chol_2nd");
    }
    // -- inverse of L (lower triangular), then K_rr^-1 = L^-T L^-1 --
    double Li[kN + 1][kN + 1] = {};
    for (int i = 1; i <= r; ++i) {
        Li[i][i] = 1.0 / L[i][i];
        for (int j = i + 1; j <= r; ++j) {
            double s = 0.0;
            for (int m = i; m < j; ++m)
                s += L[j][m] * Li[m][i];
            Li[j][i] = -s / L[j][j];
        }
    }
    double Kinv[kN + 1][kN + 1] = {};
    for (int a = 1; a <= r; ++a)
        for (int b = 1; b <= r; ++b) {
            double s = 0.0;
            for (int m = a > b ? a : b; m <= r; ++m)
                s += Li[m][a] * Li[m][b];
            Kinv[a][b] = s;
        }
    // -- t = F_r - K_rf u_f, u_r = K_rr^-1 t --
    double t[kN + 1];
    for (int j = 1; j <= r; ++j)
        t[j] = Fr[j];
    for (int p = 1; p <= f; ++p)
        for (int j = 1; j <= r; ++j)
            t[j] -= uf[p] * krf[(p - 1) * r + j];
    for (int i = 1; i <= r; ++i) {
        double s = 0.0;
        for (int j = 1; j <= r; ++j)
            s += Kinv[i][j] * t[j];
        ur[i] = s;
    }
    return r;
}

int release_condense_3DBEAM(const double *K, const double *F, double *u, int release1, int release2)
{
    // -- released freedoms; free ones numbered first --
    bool released[kN + 1] = {};
    released_rotations_3DBEAM(release1, released[4], released[5], released[6]);
    released_rotations_3DBEAM(release2, released[10], released[11], released[12]);
    int free_idx[kN + 1], rel_idx[kN + 1];
    int f = 0, r = 0;
    for (int i = 1; i <= kN; ++i) {
        if (released[i])
            rel_idx[++r] = i;
        else
            free_idx[++f] = i;
    }
    if (r == 0)
        return 0;
    // -- permuted blocks, loads and displacements (K from its first value) --
    auto Kij = [K](int i, int j) { return K[packed_index(i, j, kN) - 1]; };
    double krr[kN * (kN + 1) / 2 + 1] = {};
    double krf[kN * kN + 1] = {};
    double Fr[kN + 1] = {}, ur[kN + 1] = {}, uf[kN + 1] = {};
    for (int i = 1; i <= r; ++i) {
        for (int j = i; j <= r; ++j)
            krr[packed_index(i, j, r)] = Kij(rel_idx[i], rel_idx[j]);
        Fr[i] = F ? F[rel_idx[i] - 1] : 0.0;
    }
    for (int p = 1; p <= f; ++p) {
        for (int j = 1; j <= r; ++j)
            krf[(p - 1) * r + j] = Kij(free_idx[p], rel_idx[j]);
        uf[p] = u[free_idx[p] - 1];
    }
    // -- released displacements --
    condense_chol_2nd(krr, krf, Fr, ur, uf, r, f);
    for (int i = 1; i <= r; ++i)
        u[rel_idx[i] - 1] = ur[i];
    return 0;
}

void form_2nd_stresses_3DBEAM(double *out, const double *disp, const double *x, const double *y,
                              const double *z, double E, double nu, double A, double Iz, double Iy, double It,
                              double ky, double kz, int release1, int release2, const double *force_start,
                              const double *force_end, const double *moment_start, const double *moment_end,
                              double alpha, const double *temps, int group, int element,
                              const base_stress_table *table)
{
    static const char *const routine = "form_2nd_stresses_3DBEAM";
    // -- base normal force; an exception group has its forces from the linear routine --
    const float *block = force_base_stress_block(table, group, element, 2, routine);
    const double N = base_normal_force(block);

    // -- local axes, length --
    double ex[4], ey[4], ez[4], L;
    beam_local_axes(group, element, x, y, z, ex, ez, ey, &L, routine);

    // -- fixed-end forces of the element loads, in local axes, unreleased --
    const bool force_pair = force_start != nullptr && force_end != nullptr;
    const bool moment_pair = moment_start != nullptr && moment_end != nullptr;
    const bool loaded = force_pair || moment_pair;
    double F[kN + 1] = {};
    if (loaded)
        forces_3DBEAM(F, x, y, z, E, nu, A, Iz, Iy, It, ky, kz, 0, 0, force_start, force_end, moment_start,
                      moment_end, group, element, table);

    // -- local displacements, local stiffness K_E + N G --
    double u[kN];
    GlobalToLocal(disp + 1, u, ex, ez, ey, kN);
    packed_element_matrix K = new_packed_element_matrix(kN);
    form_stiffness_3DBEAM(K.values(), x, y, z, E, nu, A, Iz, Iy, It, ky, kz, 0, 0, group, element, 2);
    form_geo_stiffness_3DBEAM(K.values(), x, y, z, N, 0, 0, group, element, 2);

    // -- released end rotations --
    if (release1 != 0 || release2 != 0)
        release_condense_3DBEAM(K.values() + 1, loaded ? F + 1 : nullptr, u, release1, release2);

    // -- end forces S = K u --
    double S[kN];
    mult_packed_sym(K.values() + 1, u, S, kN);

    // -- shear across the deformed axis, once per bending plane --
    auto shear_correction = [&](int s1, int s2, double disp1, double rot1, double disp2, double rot2, double I,
                                double k) {
        const double psi = k > 0.0 ? 12.0 * (nu + 1.0) * I / (k * A) : 0.0;
        const double D = 2.0 * psi + L * L;
        const double p = (L * L + psi) / D;
        const double q = -psi / D;
        const double c = (2.0 * psi / L / D) * disp2 + (-2.0 * psi / L / D) * disp1;
        const double slope1 = p * rot1 + q * rot2 + c;
        const double slope2 = q * rot1 + p * rot2 + c;
        S[s1] -= slope1 * S[0];
        S[s2] -= slope2 * S[6];
    };
    shear_correction(1, 7, u[1], u[5], u[7], u[11], Iz, ky);     // plane x-y
    shear_correction(2, 8, u[2], -u[4], u[8], -u[10], Iy, kz);   // plane x-z

    // -- node values, mid-span means, signs of the result record --
    out[0] = -S[0];
    for (int i = 1; i <= 5; ++i)
        out[i] = S[i];
    out[6] = S[6];
    for (int i = 7; i <= 11; ++i)
        out[i] = -S[i];
    if (loaded) {
        // the axial force of node 1 and the shears and moments of node 2 with
        // the sign of the record, then the end values less the loads'
        F[1] = -F[1];
        for (int i = 8; i <= 12; ++i)
            F[i] = -F[i];
        for (int i = 0; i < 12; ++i)
            out[i] -= F[i + 1];
    }
    for (int i = 0; i < 6; ++i)
        out[12 + i] = (out[i] + out[6 + i]) * 0.5;
    if (force_pair) {
        // mid-span: the part of linearly varying loads that the mean misses
        const double *qs = force_start, *qe = force_end;
        out[12] += (qe[0] - qs[0]) / L * L * L * 0.125;
        const double d1 = (qe[1] - qs[1]) / L * L;
        out[17] += (2.0 * qs[1] + d1) * L * L * 0.0625;
        out[13] += d1 * L * -0.125;
        const double d2 = (qe[2] - qs[2]) / L * L;
        out[16] -= (2.0 * qs[2] + d2) * L * L * 0.0625;
        out[14] += d2 * L * -0.125;
    }
    if (moment_pair) {
        const double *ms = moment_start, *me = moment_end;
        out[15] += (me[0] - ms[0]) / L * L * L * -0.125;
        out[17] += (me[2] - ms[2]) / L * L * L * -0.125;
        out[16] += (me[1] - ms[1]) / L * L * L * -0.125;
    }
    for (int i : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17})
        out[i] = -out[i];

    // -- free thermal strain of the mean temperature --
    if (temps) {
        const double t = (temps[2] + temps[1]) * E * A * alpha * 0.5;
        out[0] -= t;
        out[6] -= t;
        out[12] -= t;
    }
}

void snd_3DBEAM_stresses(double *out, const std::int32_t *nodes, const std::int32_t *release_record,
                         const double *disp, const double *MP, const double *GP, int kind, std::int32_t /*lc*/,
                         std::int32_t group, std::int32_t element, const double *force_start,
                         const double *force_end, const double *moment_start, const double *moment_end,
                         const double *temps, const base_stress_table *table)
{
    if (kind != 3)
        return;
    // -- nodes 1, 2 and the orientation node, centred --
    const std::int32_t n3[4] = {0, nodes[1], nodes[2], nodes[3]};
    double x[4], y[4], z[4];
    gather_coordinates_from(element_model.node_coordinates, group, element, n3, 3, x, y, z,
                            "snd_3DBEAM_stresses");
    centre_coordinates(x, y, z, 3);
    // -- temperatures of the two end nodes --
    double T[3] = {0.0, 0.0, 0.0};
    if (temps) {
        T[1] = temps[nodes[1]];
        T[2] = temps[nodes[2]];
    }
    form_2nd_stresses_3DBEAM(out, disp, x, y, z, MP[0], MP[1], GP[0], GP[1], GP[2], GP[3], GP[4], GP[5],
                             release_record[4], release_record[5], force_start, force_end, moment_start,
                             moment_end, MP[3], temps ? T : nullptr, group, element, table);
}

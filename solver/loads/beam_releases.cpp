// solver/loads/beam_releases.cpp — release_end_forces_2DBEAM,
// release_end_forces_3DBEAM and condense_chol.
//
// The local stiffness is built anew in a fixed 12 x 12 work array in every
// call (in a second-order run the 3DBEAM's from the element routines, through
// a packed work array of the call), renumbered kept freedoms first, split
// into the released block, the coupling block and the two parts of the
// vector, condensed and written back in local order.  Nothing is allocated.
#include "solver/loads/beam_releases.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "solver/elements/beam_second_order.h"
#include "solver/elements/beams.h"
#include "solver/elements/second_order_common.h"
#include "solver/frame/messages.h"

namespace {

constexpr int kMax = 12;                      // largest local vector
using Local = double[kMax + 1][kMax + 1];     // 1-based full matrix
constexpr int kMaxReleased = 9;               // work arrays of condense_chol

// Pivot bounds of condense_chol: the absolute one of the element library
// and the relative one that refuses a block without stiffness of its own.
constexpr double kPivotTolerance = 2.220446e-10;
constexpr double kRelativePivot = 1e-12;

constexpr int kLocalAxes = 2;   // axes mode of the element routines: local axes
constexpr const char *kRoutine3D = "release_end_forces_3DBEAM";

void put(Local &K, int i, int j, double v)
{
    K[i][j] = v;
    K[j][i] = v;
}

// One bending plane: transverse freedoms d1, d2, rotations r1, r2; sign +1
// for the x-y plane, -1 for the x-z plane.
void bending_plane(Local &K, int d1, int r1, int d2, int r2, double sign, double L, double E, double nu,
                   double A, double I, double f)
{
    const double g = f > 0.0 ? 12.0 * (1.0 + nu) * I / (A * f) : 0.0;
    const double m = 2.0 * E * I / (L * (L * L + 2.0 * g));
    put(K, d1, d1, 6.0 * m);
    put(K, d2, d2, 6.0 * m);
    put(K, d1, d2, -6.0 * m);
    put(K, r1, r1, (2.0 * L * L + g) * m);
    put(K, r2, r2, (2.0 * L * L + g) * m);
    put(K, r1, r2, (L * L - g) * m);
    const double c = sign * 3.0 * L * m;
    put(K, d1, r1, c);
    put(K, d1, r2, c);
    put(K, d2, r1, -c);
    put(K, d2, r2, -c);
}

void axial(Local &K, int i, int j, double k)
{
    put(K, i, i, k);
    put(K, j, j, k);
    put(K, i, j, -k);
}

void stiffness_2DBEAM(Local &K, double L, double E, double nu, double A, double Iz, double fy)
{
    for (int i = 0; i <= kMax; ++i)
        for (int j = 0; j <= kMax; ++j)
            K[i][j] = 0.0;
    axial(K, 1, 4, E * A / L);
    bending_plane(K, 2, 3, 5, 6, 1.0, L, E, nu, A, Iz, fy);
}

void stiffness_3DBEAM(Local &K, double L, double E, double nu, double A, double Iz, double Iy, double J,
                      double fy, double fz)
{
    for (int i = 0; i <= kMax; ++i)
        for (int j = 0; j <= kMax; ++j)
            K[i][j] = 0.0;
    axial(K, 1, 7, E * A / L);
    axial(K, 4, 10, E / (2.0 * (1.0 + nu)) * J / L);
    bending_plane(K, 2, 6, 8, 12, 1.0, L, E, nu, A, Iz, fy);    // v, rz
    bending_plane(K, 3, 5, 9, 11, -1.0, L, E, nu, A, Iy, fz);   // w, ry
}

// The local second-order stiffness of a 3DBEAM, K_E + N G (beams.h,
// beam_second_order.h), both unreleased in the beam's local axes from its
// coordinates; N is the mean of the element's two base normal forces.  The
// releases are condensed out of the sum afterwards, as the end forces of a
// second-order solution condense them.
void second_order_stiffness_3DBEAM(Local &K, const double *x, const double *y, const double *z, double E, double nu,
                                   double A, double Iz, double Iy, double J, double fy, double fz, int group,
                                   int element, const float *block)
{
    const double N = (static_cast<double>(block[0]) + static_cast<double>(block[1])) * 0.5;
    double k[kMax * (kMax + 1) / 2 + 1] = {};   // packed upper triangle, slot 0 unused
    form_stiffness_3DBEAM(k, x, y, z, E, nu, A, Iz, Iy, J, fy, fz, 0, 0, group, element, kLocalAxes);
    form_geo_stiffness_3DBEAM(k, x, y, z, N, 0, 0, group, element, kLocalAxes);
    for (int i = 1; i <= kMax; ++i)
        for (int j = i; j <= kMax; ++j)
            put(K, i, j, k[packed_index(i, j, kMax)]);
}

bool released_2DBEAM(int code)
{
    return code == 3 || code == 7;
}

void released_3DBEAM(int code, bool &rx, bool &ry, bool &rz)
{
    rx = code == 1 || code == 4 || code == 6 || code == 7;
    ry = code == 2 || code == 4 || code == 5 || code == 7;
    rz = code == 3 || code == 5 || code == 6 || code == 7;
}

// Condenses the released entries of v[1..n] with K (steps 3 to 7): kept
// freedoms first in ascending local order, then the released ones.
void condense_released(double *v, const Local &K, int n, const bool *released)
{
    int kept[kMax + 1], rel[kMax + 1];
    int nk = 0, nr = 0;
    for (int i = 1; i <= n; ++i) {
        if (released[i])
            rel[++nr] = i;
        else
            kept[++nk] = i;
    }
    if (nr == 0)
        return;
    double Krr[kMax * (kMax + 1) / 2 + 1] = {};
    double Kkr[kMax * kMax + 1] = {};
    double fk[kMax + 1] = {}, fr[kMax + 1] = {};
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= i; ++j)
            Krr[i * (i - 1) / 2 + j] = K[rel[i]][rel[j]];
    for (int i = 1; i <= nk; ++i)
        for (int j = 1; j <= nr; ++j)
            Kkr[(i - 1) * nr + j] = K[kept[i]][rel[j]];
    for (int i = 1; i <= nk; ++i)
        fk[i] = v[kept[i]];
    for (int j = 1; j <= nr; ++j)
        fr[j] = v[rel[j]];
    condense_chol(Krr, Kkr, fk, fr, nr, nk);
    for (int i = 1; i <= nk; ++i)
        v[kept[i]] = fk[i];
    for (int j = 1; j <= nr; ++j)
        v[rel[j]] = 0.0;
}

[[noreturn]] void stop_values(int group, int element, const char *routine)
{
    char text[300];
    std::snprintf(text, sizeof text, "Element %d of group %d has beam values without a finite stiffness ('%s')",
                  element, group, routine);
    stop_with_error(text);
}

bool all_finite(const Local &K, int n)
{
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            if (!std::isfinite(K[i][j]))
                return false;
    return true;
}

} // namespace

void condense_chol(const double *Krr, const double *Kkr, double *fk, const double *fr, int nr, int nk)
{
    assert(nr >= 0 && nk >= 0);
    if (nr > kMaxReleased)   // invariant: no caller condenses more than 9 freedoms
        stop_with_error_named("unexpected error,", "condense_chol");
    if (nr == 0)
        return;
    double Lf[kMaxReleased + 1][kMaxReleased + 1] = {};   // L, then L^-1, then Krr^-1
    // -- 1. L L^T row by row, every diagonal tested --
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j < i; ++j) {
            double s = Krr[i * (i - 1) / 2 + j];
            for (int k = 1; k < j; ++k)
                s -= Lf[i][k] * Lf[j][k];
            Lf[i][j] = s / Lf[j][j];
        }
        const double kii = Krr[i * (i - 1) / 2 + i];
        double d = kii;
        for (int k = 1; k < i; ++k)
            d -= Lf[i][k] * Lf[i][k];
        if (d < 0.0)   // released block not positive
            stop_with_error_named("sqrt error in", "condense_chol");
        if (d <= kRelativePivot * kii)   // released block without stiffness of its own
            stop_with_error_named("division by zero in", "condense_chol");
        Lf[i][i] = std::sqrt(d);
        if (std::fabs(Lf[i][i]) < kPivotTolerance)
            stop_with_error_named("division by zero in", "condense_chol");
    }
    // -- 2. invert the lower triangle in place, column by column --
    double inv[kMaxReleased + 1][kMaxReleased + 1] = {};
    for (int i = 1; i <= nr; ++i) {
        inv[i][i] = 1.0 / Lf[i][i];
        for (int j = i + 1; j <= nr; ++j) {
            double s = 0.0;
            for (int k = i; k < j; ++k)
                s += Lf[j][k] * inv[k][i];
            inv[j][i] = -s / Lf[j][j];
        }
    }
    // -- 3. Krr^-1 = L^-T L^-1, both halves --
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= i; ++j) {
            double s = 0.0;
            for (int k = i; k <= nr; ++k)
                s += inv[k][i] * inv[k][j];
            Lf[i][j] = s;
            Lf[j][i] = s;
        }
    // -- 4. fk -= Kkr Krr^-1 fr --
    for (int i = 1; i <= nk; ++i)
        for (int j = 1; j <= nr; ++j) {
            double t = 0.0;
            for (int k = 1; k <= nr; ++k)
                t += Kkr[(i - 1) * nr + k] * Lf[k][j];
            fk[i] -= t * fr[j];
        }
}

bool releases_2DBEAM(int code1, int code2)
{
    return released_2DBEAM(code1) || released_2DBEAM(code2);
}

bool releases_3DBEAM(int code1, int code2)
{
    bool r[6];
    released_3DBEAM(code1, r[0], r[1], r[2]);
    released_3DBEAM(code2, r[3], r[4], r[5]);
    return r[0] || r[1] || r[2] || r[3] || r[4] || r[5];
}

void release_end_forces_2DBEAM(double *v, double L, double E, double nu, double A, double Iz, double fy,
                               int code1, int code2)
{
    // -- 1. nothing to release --
    if (code1 == 0 && code2 == 0)
        return;
    // -- 2. released freedoms: the rotation of an end with code 3 or 7 --
    bool released[kMax + 1] = {};
    released[3] = released_2DBEAM(code1);
    released[6] = released_2DBEAM(code2);
    if (!released[3] && !released[6])
        return;
    // -- 3 to 7. local stiffness, condensation, write-back --
    Local K;
    stiffness_2DBEAM(K, L, E, nu, A, Iz, fy);
    condense_released(v, K, 6, released);
}

void release_end_forces_3DBEAM(double *v, const double *x, const double *y, const double *z, double L, double E,
                               double nu, double A, double Iz, double Iy, double J, double fy, double fz,
                               int code1, int code2, int group, int element,
                               const base_stress_table *base_stresses)
{
    // -- 1. nothing to release --
    if (code1 == 0 && code2 == 0)
        return;
    // -- 2. released freedoms --
    bool released[kMax + 1] = {};
    released_3DBEAM(code1, released[4], released[5], released[6]);
    released_3DBEAM(code2, released[10], released[11], released[12]);
    if (!releases_3DBEAM(code1, code2))
        return;
    // -- second order: the group's base stresses --
    const float *block = nullptr;
    if (base_stresses) {
        const base_stress_table &entry = base_stresses[group];
        // job data: the base stresses must cover the element
        if (entry.present == 0 || element < 1 || element > entry.element_count)
            stop_missing_base_stresses(group, element, kRoutine3D);
        // an exception group keeps the linear stiffness
        if (entry.exception_group == 0) {
            block = base_stress_block(base_stresses, group, element, 2, nullptr);
            // job data: the element's block holds its two normal forces
            if (!block)
                stop_missing_base_stresses(group, element, kRoutine3D);
        }
    }
    // -- 3 to 7. local stiffness, condensation, write-back --
    Local K;
    if (block)
        second_order_stiffness_3DBEAM(K, x, y, z, E, nu, A, Iz, Iy, J, fy, fz, group, element, block);
    else
        stiffness_3DBEAM(K, L, E, nu, A, Iz, Iy, J, fy, fz);
    condense_released(v, K, 12, released);
}

void check_release_values_2DBEAM(int group, int element, const double *x, const double *y, double E, double nu,
                                 double A, double Iz, double fy, int code1, int code2, const char *routine)
{
    if (!releases_2DBEAM(code1, code2))
        return;
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0.0)   // the kernel stops with its own message
        return;
    Local K;
    stiffness_2DBEAM(K, L, E, nu, A, Iz, fy);
    if (!all_finite(K, 6))   // job data: shear ratio with area 0, ...
        stop_values(group, element, routine);
}

void check_release_values_3DBEAM(int group, int element, const double *x, const double *y, const double *z,
                                 double E, double nu, double A, double Iz, double Iy, double J, double fy,
                                 double fz, int code1, int code2, const char *routine)
{
    if (!releases_3DBEAM(code1, code2))
        return;
    const double dx = x[2] - x[1], dy = y[2] - y[1], dz = z[2] - z[1];
    const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (L == 0.0)   // the kernel stops with its own message
        return;
    Local K;
    stiffness_3DBEAM(K, L, E, nu, A, Iz, Iy, J, fy, fz);
    if (!all_finite(K, 12))   // job data: shear ratio with area 0, nu = -1, ...
        stop_values(group, element, routine);
}

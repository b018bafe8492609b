// solver/loads/beam_span_loads.cpp — fixed-end forces of linearly varying
// span loads (closed forms; the fractions are the stored doubles).
#include "solver/loads/beam_span_loads.h"

#include <cmath>
#include <cstdio>

#include "solver/frame/messages.h"
#include "solver/loads/beam_releases.h"

namespace {

// Turns a distributed load that varies linearly between two end intensities into the equivalent
// forces and moments at a beam's nodes. The 2D and 3D entry points resolve the global intensities
// along the local axes, get clamped end forces from the closed forms, let the release routine
// condense them in place, then rotate the result into global axes. That order matters, because the
// release routine works on local vectors. Zero length or a collinear orientation node stops the
// run before any division by it.
constexpr double kSixth = 0.16666666666666666;
constexpr double kThird = 0.3333333333333333;
constexpr double kSixtieth = 0.016666666666666666;

[[noreturn]] void stop_geometry(const char *routine, const char *what)
{
    char text[160];
    std::snprintf(text, sizeof text, "error in '%s': %s", routine, what);
    stop_with_error(text);
}

} // namespace

// With nu 0.25, I 2, A 10 and f 0.5 the result is 12 * 1.25 * 2 / 5 = 6. An f of 0 or less means
// no shear flexibility. bending_plane in the release code uses the same formula, so clamped forces
// and condensation describe one beam.
double beam_shear_parameter(double nu, double I, double A, double f)
{
    return f > 0.0 ? 12.0 * (1.0 + nu) * I / (A * f) : 0.0;
}

// For L 6, p1 0 and p2 3 this gives N1 = 3 and N2 = 6, together the whole load of 9.
void linear_axial_end_forces(double L, double p1, double p2, double *N1, double *N2)
{
    const double dp = p2 - p1;
    *N1 = L * (p1 * 0.5 + dp * kSixth);
    *N2 = L * (p1 * 0.5 + dp * kThird);
}

// Shear flexibility acts only through dt: a uniform load gives the same result for every g, such
// as V = 6 and M = +6, -6 for L 6 and t 2.
void linear_bending_end_forces(double L, double t1, double t2, double g, double *V1, double *M1, double *V2,
                               double *M2)
{
    const double dt = t2 - t1;
    // D + 2 a0 = dt holds for every g and keeps the end moments in equilibrium with V2. At g = 0
    // the limit, 0, is used instead of dividing by g.
    const double a0 = g != 0.0 ? dt / (L * L / g + 2.0) : 0.0;
    const double D = dt * L * L / (2.0 * g + L * L);
    *V1 = L * (10.0 * dt + 30.0 * t1 - D) * kSixtieth;
    *M1 = L * L * (2.0 * dt + 5.0 * t1 + a0) * kSixtieth;
    *V2 = L * (20.0 * dt + 30.0 * t1 + D) * kSixtieth;
    *M2 = L * L * (a0 - 3.0 * dt - 5.0 * t1) * kSixtieth;
}

// The shears form a couple that balances the distributed moment together with M1 and M2. For L 2,
// m1 0, m2 12 and g 0, V is 6 and E3 is 2, so M1 + M2 + V2 L = -2 + 2 + 12 equals the total moment
// of 12.
void linear_moment_end_forces(double L, double m1, double m2, double g, double *V1, double *M1, double *V2,
                              double *M2)
{
    const double dm = m2 - m1;
    const double Q = 1.0 + 2.0 * g / (L * L);
    const double d = g != 0.0 ? 1.0 / (L * L / g + 2.0) : 0.0;
    const double E3 = L * L * L * dm / (12.0 * (L * L + 2.0 * g));
    const double V = (m1 + dm * 0.5) / Q;
    *V1 = -V;
    *M1 = L * d * m1 - E3 + L * d * dm * kThird;
    *V2 = V;
    *M2 = E3 + L * d * (m1 + 2.0 * dm * kThird);
}

void beam_local_axes_3DBEAM(const double *x, const double *y, const double *z, double *L, double ex[3],
                            double ey[3], double ez[3], const char *routine)
{
    const double d12[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double d13[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    const double n[3] = {d12[1] * d13[2] - d12[2] * d13[1], d12[2] * d13[0] - d12[0] * d13[2],
                         d12[0] * d13[1] - d12[1] * d13[0]};
    *L = std::sqrt(d12[0] * d12[0] + d12[1] * d12[1] + d12[2] * d12[2]);
    if (*L == 0.0)   // job data: coincident end nodes
        stop_geometry(routine, "element with ZERO length");
    // n is normal to the plane of the three nodes, so it vanishes when they lie on one line.
    const double nlen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (nlen == 0.0)   // job data: orientation node on the axis
        stop_geometry(routine, "nodes 1,2,3 collinear");
    for (int i = 0; i < 3; ++i) {
        ex[i] = d12[i] / *L;
        ez[i] = n[i] / nlen;
    }
    // ez x ex is already of unit length and points to the side of node 3.
    ey[0] = ez[1] * ex[2] - ez[2] * ex[1];
    ey[1] = ez[2] * ex[0] - ez[0] * ex[2];
    ey[2] = ez[0] * ex[1] - ez[1] * ex[0];
}

void linear_span_load_2DBEAM(double *v, const double *x, const double *y, double E, double nu, double A, double Iz,
                             double fy, int code1, int code2, const double *q1, const double *q2,
                             const char *routine)
{
    // -- length and direction --
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0.0)   // job data: coincident nodes
        stop_geometry(routine, "element with ZERO length");
    const double c = dx / L, s = dy / L;
    // -- axial and transverse intensities, clamped end forces --
    const double p1 = q1[0] * c + q1[1] * s, p2 = q2[0] * c + q2[1] * s;
    const double t1 = -q1[0] * s + q1[1] * c, t2 = -q2[0] * s + q2[1] * c;
    double f[7];
    linear_axial_end_forces(L, p1, p2, &f[1], &f[4]);
    linear_bending_end_forces(L, t1, t2, beam_shear_parameter(nu, Iz, A, fy), &f[2], &f[3], &f[5], &f[6]);
    // -- end releases, global axes --
    release_end_forces_2DBEAM(f, L, E, nu, A, Iz, fy, code1, code2);
    for (int n = 0; n < 2; ++n) {
        const double N = f[3 * n + 1], V = f[3 * n + 2];
        v[3 * n + 1] = N * c - V * s;
        v[3 * n + 2] = N * s + V * c;
        v[3 * n + 3] = f[3 * n + 3];
    }
}

void linear_span_load_3DBEAM(double *v, const double *x, const double *y, const double *z, double E, double nu,
                             double A, double Iz, double Iy, double J, double fy, double fz, int code1, int code2,
                             const double *q1, const double *q2, int group, int element,
                             const base_stress_table *base_stresses, const char *routine)
{
    // -- length, axes from the orientation node --
    double L, ex[3], ey[3], ez[3];
    beam_local_axes_3DBEAM(x, y, z, &L, ex, ey, ez, routine);
    // -- components along the axes, clamped end forces --
    auto dot = [](const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    double f[13] = {};
    linear_axial_end_forces(L, dot(q1, ex), dot(q2, ex), &f[1], &f[7]);
    linear_bending_end_forces(L, dot(q1, ey), dot(q2, ey), beam_shear_parameter(nu, Iz, A, fy), &f[2], &f[6], &f[8],
                              &f[12]);
    double M1, M2;
    linear_bending_end_forces(L, dot(q1, ez), dot(q2, ez), beam_shear_parameter(nu, Iy, A, fz), &f[3], &M1, &f[9],
                              &M2);
    // A positive rotation about ey turns ex towards -ez, the reverse of the x-y plane.
    f[5] = -M1;    // x-z plane: the moments about local y take the other sign
    f[11] = -M2;
    f[4] = f[10] = 0.0;
    // -- end releases, global axes --
    release_end_forces_3DBEAM(f, x, y, z, L, E, nu, A, Iz, Iy, J, fy, fz, code1, code2, group, element,
                              base_stresses);
    for (int k = 0; k < 2; ++k) {
        const double *F = f + 6 * k;
        for (int i = 0; i < 3; ++i) {
            // Forces and moments rotate alike, as separate triples; v[1..12] is overwritten, not
            // added to.
            v[6 * k + 1 + i] = F[1] * ex[i] + F[2] * ey[i] + F[3] * ez[i];
            v[6 * k + 4 + i] = F[4] * ex[i] + F[5] * ey[i] + F[6] * ez[i];
        }
    }
}

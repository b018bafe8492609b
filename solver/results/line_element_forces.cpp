// solver/results/line_element_forces.cpp — the beam, truss and spring force
// kernels of the recovery.
//
// The beams form their local stiffness as a full matrix in a fixed array;
// released freedoms are condensed out with condense_b (retained freedoms
// first, both blocks packed row by row), and the condensed matrix is laid
// back over the full freedom set with zero rows and columns at the released
// ones, so that a released end carries no moment whatever its rotation.
#include "solver/results/line_element_forces.h"

#include <cmath>

#include "solver/analyses/nonlinear_springs.h"
#include "solver/elements/axial_second_order.h"
#include "solver/elements/beams.h"
#include "solver/elements/second_order_common.h"
#include "solver/frame/messages.h"
#include "solver/loads/beam_span_loads.h"

namespace {

using Full = beam_full_matrix;   // 1-based full matrix

void put(Full &K, int i, int j, double v)
{
    K[i][j] = v;
    K[j][i] = v;
}

// Bending of one plane: transverse freedom a and rotation b at node 1, c
// and d at node 2; sign +1 for the x-y plane (v', theta_z), -1 for the x-z
// plane (w', theta_y), whose couplings carry the other sign.
void bending_block(Full &K, int a, int b, int c, int d, double EI, double L, double phi, double sign)
{
    const double k1 = 12.0 * EI / (L * L * L * (1.0 + phi));
    const double k2 = sign * 6.0 * EI / (L * L * (1.0 + phi));
    const double k3 = (4.0 + phi) * EI / (L * (1.0 + phi));
    const double k4 = (2.0 - phi) * EI / (L * (1.0 + phi));
    put(K, a, a, k1);
    put(K, a, b, k2);
    put(K, a, c, -k1);
    put(K, a, d, k2);
    put(K, b, b, k3);
    put(K, b, c, -k2);
    put(K, b, d, k4);
    put(K, c, c, k1);
    put(K, c, d, -k2);
    put(K, d, d, k3);
}

double shear_phi(double nu, double I, double kappa, double A, double L)
{
    return kappa > 0.0 ? 24.0 * (1.0 + nu) * I / (kappa * A * L * L) : 0.0;
}

void multiply(const Full &K, int n, const double *u, double *g)
{
    for (int i = 1; i <= n; ++i) {
        double s = 0.0;
        for (int j = 1; j <= n; ++j)
            s += K[i][j] * u[j];
        g[i] = s;
    }
}

// The end forces of a beam: g = K u less the fixed-end forces f0 (when not
// null), values[0 .. n/2 - 1] = -g at node 1, values[n/2 .. n - 1] = g at
// node 2 and values[n .. 3n/2 - 1] their means.
void end_forces(double *values, const Full &K, int n, const double *ul, const double *f0)
{
    double g[kBeamMaxFreedoms + 1];
    multiply(K, n, ul, g);
    if (f0)
        for (int i = 1; i <= n; ++i)
            g[i] -= f0[i];
    const int h = n / 2;
    for (int i = 0; i < h; ++i) {
        values[i] = -g[i + 1];
        values[h + i] = g[i + h + 1];
        values[n + i] = (values[i] + values[h + i]) / 2.0;
    }
}

// The spring kernels' common body.
void spring_forces(double *values, const double *u, double *x, double *y, double *z, const double *GP, int group,
                   int element, const base_stress_table *table, const char *routine)
{
    constexpr int kRecord = 61;
    // -- history: none without a table --
    int n = 0;
    double k = GP[1];
    const float *block = nullptr;
    if (table) {
        block = force_base_stress_block(table, group, element, kRecord, routine);
        n = spring_step_count(block[0]);
        k = GetNewSpringStiffness(GP, block[1], block[2], block[3], n);
    }
    write_spring_record(values, u, x, y, z, group, element, routine, k, n, block);
}

} // namespace

void form_stresses_2DBEAM(double *values, const double *u, const double *x, const double *y, double E, double nu,
                          double A, double I, double kappa, int release1, int release2, const double *f0,
                          const double *p_start, const double *p_end, const double *m_start, const double *m_end,
                          double alpha, const double *temps)
{
    // -- length and direction --
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0.0)   // job data: coincident end nodes
        stop_with_error("error in 'form_stresses_2DBEAM': element with ZERO length");
    const double c = dx / L, s = dy / L;

    // -- local displacements, local stiffness --
    double ul[7];
    for (int k = 0; k < 2; ++k) {
        const double ux = u[3 * k + 1], uy = u[3 * k + 2];
        ul[3 * k + 1] = c * ux + s * uy;
        ul[3 * k + 2] = c * uy - s * ux;
        ul[3 * k + 3] = u[3 * k + 3];
    }
    Full K = {};
    const double EA = E * A / L;
    put(K, 1, 1, EA);
    put(K, 1, 4, -EA);
    put(K, 4, 4, EA);
    bending_block(K, 2, 3, 5, 6, E * I, L, shear_phi(nu, I, kappa, A, L), 1.0);

    // -- released end rotations --
    bool released[7] = {};
    released[3] = release1 == 3 || release1 == 7;
    released[6] = release2 == 3 || release2 == 7;
    condense_released_freedoms(K, 6, released);

    // -- end forces on the element, less the fixed-end forces --
    end_forces(values, K, 6, ul, f0);
    // -- midpoint: the linearly varying part of the span loads --
    if (f0) {
        if (p_start && p_end) {
            values[6] += (p_end[0] - p_start[0]) * L / 8.0;
            values[7] += (p_end[1] - p_start[1]) * L / 8.0;
            values[8] += -(p_start[1] + p_end[1]) * L * L / 16.0;
        }
        if (m_start && m_end)
            values[8] += (m_end[2] - m_start[2]) * L / 8.0;
    }
    // -- free thermal strain --
    if (temps) {
        const double t = E * A * alpha * (temps[1] + temps[2]) / 2.0;
        values[0] -= t;
        values[3] -= t;
        values[6] -= t;
    }
}

void form_stresses_3DBEAM(double *values, const double *u, const double *x, const double *y, const double *z,
                          double E, double nu, double A, double Iz, double Iy, double It, double kappa_y,
                          double kappa_z, int release1, int release2, const double *f0, const double *p_start,
                          const double *p_end, const double *m_start, const double *m_end, double alpha,
                          const double *temps)
{
    // -- axes and length --
    double L, e1[3], e2[3], e3[3];
    beam_local_axes_3DBEAM(x, y, z, &L, e1, e2, e3, "form_stresses_3DBEAM");

    // -- local displacements: translations and rotations of both nodes --
    double ul[13];
    for (int k = 0; k < 4; ++k) {
        const double *t = u + 3 * k + 1;
        ul[3 * k + 1] = e1[0] * t[0] + e1[1] * t[1] + e1[2] * t[2];
        ul[3 * k + 2] = e2[0] * t[0] + e2[1] * t[1] + e2[2] * t[2];
        ul[3 * k + 3] = e3[0] * t[0] + e3[1] * t[1] + e3[2] * t[2];
    }

    // -- local stiffness: axial, torsion, both bending planes --
    Full K = {};
    const double EA = E * A / L;
    const double GJ = E / (2.0 * (1.0 + nu)) * It / L;
    put(K, 1, 1, EA);
    put(K, 1, 7, -EA);
    put(K, 7, 7, EA);
    put(K, 4, 4, GJ);
    put(K, 4, 10, -GJ);
    put(K, 10, 10, GJ);
    bending_block(K, 2, 6, 8, 12, E * Iz, L, shear_phi(nu, Iz, kappa_y, A, L), 1.0);
    bending_block(K, 3, 5, 9, 11, E * Iy, L, shear_phi(nu, Iy, kappa_z, A, L), -1.0);

    // -- releases --
    bool released[13] = {};
    released_rotations_3DBEAM(release1, released[4], released[5], released[6]);
    released_rotations_3DBEAM(release2, released[10], released[11], released[12]);
    condense_released_freedoms(K, 12, released);

    // -- end forces, means --
    end_forces(values, K, 12, ul, f0);
    // -- midpoint corrections of the linearly varying loads --
    if (f0) {
        if (p_start && p_end) {
            values[12] += (p_end[0] - p_start[0]) * L / 8.0;
            values[13] += (p_end[1] - p_start[1]) * L / 8.0;
            values[14] += (p_end[2] - p_start[2]) * L / 8.0;
            values[16] += (p_start[2] + p_end[2]) * L * L / 16.0;
            values[17] += -(p_start[1] + p_end[1]) * L * L / 16.0;
        }
        if (m_start && m_end) {
            values[15] += (m_end[0] - m_start[0]) * L / 8.0;
            values[16] += (m_end[1] - m_start[1]) * L / 8.0;
            values[17] += (m_end[2] - m_start[2]) * L / 8.0;
        }
    }
    if (temps) {
        const double t = E * A * alpha * (temps[1] + temps[2]) / 2.0;
        values[0] -= t;
        values[6] -= t;
        values[12] -= t;
    }
}

void form_stresses_2DTRUSS(double *values, const double *u, const double *x, const double *y, double E, double A,
                           double alpha, const double *temps, double d)
{
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    double N = E * A / L * (dx / L * (u[3] - u[1]) + dy / L * (u[4] - u[2]));
    if (temps)
        N -= E * A * alpha * (temps[1] + temps[2]) / 2.0;
    if (d != 0.0)
        N -= E * A * d / L;
    values[0] = N;
    values[1] = N;
}

void form_stresses_3DTRUSS(double *values, const double *u, const double *x, const double *y, const double *z,
                           double E, double A, double alpha, const double *temps, double d)
{
    const double dx = x[2] - x[1], dy = y[2] - y[1], dz = z[2] - z[1];
    const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
    double N = E * A / L * (dx / L * (u[4] - u[1]) + dy / L * (u[5] - u[2]) + dz / L * (u[6] - u[3]));
    if (temps)
        N -= E * A * alpha * (temps[1] + temps[2]) / 2.0;
    if (d != 0.0)
        N -= E * A * d / L;
    values[0] = N;
    values[1] = N;
}

void form_stresses_3DSPTRAN(double *values, const double *u, double *x, double *y, double *z, const double *GP,
                            int group, int element, const base_stress_table *base_stresses)
{
    spring_forces(values, u, x, y, z, GP, group, element, base_stresses, "form_stresses_3DSPTRAN");
}

void form_stresses_3DSPROT(double *values, const double *u, double *x, double *y, double *z, const double *GP,
                           int group, int element, const base_stress_table *base_stresses)
{
    spring_forces(values, u, x, y, z, GP, group, element, base_stresses, "form_stresses_3DSPROT");
}

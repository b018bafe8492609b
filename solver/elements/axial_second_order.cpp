// solver/elements/axial_second_order.cpp — second-order stiffness and forces
// of 3DTRUSS, 3DSPTRAN and 3DSPROT, and the axes of a bar.
//
// The geometric stiffness of an axial member acts across it only: g = N / L
// on the two transverse directions, which in global axes is g times the
// projection P = y y^T + z z^T.  The elastic parts are the linear kernels of
// the truss and the springs; a spring's stiffness comes from its law and the
// newest step of its force record.
#include "solver/elements/axial_second_order.h"

#include <cmath>
#include <cstdio>

#include "solver/analyses/nonlinear_springs.h"
#include "solver/elements/second_order_common.h"
#include "solver/elements/trusses_springs.h"
#include "solver/frame/messages.h"

namespace {

constexpr int kSpringRecord = 61;   // values of a spring force record
constexpr int kSpringSteps = 20;    // stored steps at most

// The two nodes of a record (words 3, 4) from coords, centred.
void gather_bar(const element_record &rec, const double *coords, double *x, double *y, double *z,
                const char *routine)
{
    const std::int32_t nodes[3] = {0, rec.node(1), rec.node(2)};
    gather_coordinates_from(coords, rec.group(), rec.element(), nodes, 2, x, y, z, routine);
    centre_coordinates(x, y, z, 2);
}

// The mean of the two base forces of a truss.
double mean_force(const float *block)
{
    return (static_cast<double>(block[0]) + static_cast<double>(block[1])) / 2.0;
}

// Spring stiffness of the step and newest force from the base record.
void spring_state(const float *block, const double *GP, double *k, double *N, int *m)
{
    *m = spring_step_count(block[0]);
    *k = GetNewSpringStiffness(GP, block[1], block[2], block[3], *m);
    *N = *m >= 1 ? static_cast<double>(block[1]) : 0.0;
}

packed_element_matrix snd_spring_stiffness(const element_record &rec, const double *coords,
                                           const base_stress_table *table, const double *GP, int kind,
                                           bool translational, const char *routine)
{
    // -- nodes, base record --
    packed_element_matrix ke = new_packed_element_matrix(6);
    double x[4], y[4], z[4];
    gather_bar(rec, coords, x, y, z, routine);
    const base_stress_table *entry = nullptr;
    const float *block = base_stress_block(table, rec.group(), rec.element(), kSpringRecord, &entry);
    if (!block)
        stop_missing_base_stresses(rec.group(), rec.element(), routine);

    // -- stiffness of the law, newest force --
    double k, N;
    int m;
    spring_state(block, GP, &k, &N, &m);
    if (kind == 1 || kind == 3)
        form_stiffness_3DSPTRAN(ke.values(), x, y, z, k, rec.group(), rec.element(), 1);
    if (translational && (kind == 2 || kind == 3) && entry->exception_group == 0)
        form_geo_stiffness_3DTRUSS(ke.values(), x, y, z, N, rec.group(), rec.element(), 1);
    return ke;
}

void spring_forces(double *out, const double *disp, double *x, double *y, double *z, const double *GP, int group,
                   int element, const base_stress_table *table, const char *routine)
{
    // -- base record; an exception group has its forces from the linear routine --
    const float *block = force_base_stress_block(table, group, element, kSpringRecord, routine);
    double k, N;
    int m;
    spring_state(block, GP, &k, &N, &m);

    write_spring_record(out, disp, x, y, z, group, element, routine, k, m, block);
}

void gather_bar_stresses(const std::int32_t *nodes, std::int32_t group, std::int32_t element, double *x, double *y,
                         double *z, const char *routine)
{
    const std::int32_t n2[3] = {0, nodes[1], nodes[2]};
    gather_coordinates_from(element_model.node_coordinates, group, element, n2, 2, x, y, z, routine);
    centre_coordinates(x, y, z, 2);
}

} // namespace

int bar_local_axes(int group, int element, double *x, double *y, double *z, double *xaxis, double *zaxis,
                   double *yaxis, double *L, const char *routine)
{
    // -- axis and length --
    const double d[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);

    // -- auxiliary point: node 1 moved by L along an axis across the bar --
    double off[3] = {0.0, 0.0, 0.0};
    if (ax > ay && ax > az)
        off[1] = len;
    else if (ay > ax && ay > az)
        off[2] = len;
    else
        off[0] = len;
    x[3] = x[1] + off[0];
    y[3] = y[1] + off[1];
    z[3] = z[1] + off[2];
    const double n[3] = {d[1] * off[2] - d[2] * off[1], d[2] * off[0] - d[0] * off[2],
                         d[0] * off[1] - d[1] * off[0]};
    const double nlen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);

    // -- job data: a bar needs a length (and with it a normal) --
    char text[300];
    if (!(len >= kAxialTolerance)) {
        std::snprintf(text, sizeof text, "Element %d of group %d has ZERO length ('%s')", element, group, routine);
        stop_with_error(text);
    }
    if (!(nlen >= kAxialTolerance)) {
        std::snprintf(text, sizeof text, "Element %d of group %d has collinear nodes 1,2,3 ('%s')", element, group,
                      routine);
        stop_with_error(text);
    }
    for (int i = 0; i < 3; ++i) {
        xaxis[i + 1] = d[i] / len;
        zaxis[i + 1] = n[i] / nlen;
    }
    yaxis[1] = zaxis[2] * xaxis[3] - zaxis[3] * xaxis[2];
    yaxis[2] = zaxis[3] * xaxis[1] - zaxis[1] * xaxis[3];
    yaxis[3] = zaxis[1] * xaxis[2] - zaxis[2] * xaxis[1];
    *L = len;
    return 0;
}

void form_geo_stiffness_3DTRUSS(double *k, double *x, double *y, double *z, double N, int group, int element,
                                int form)
{
    double ex[4], ey[4], ez[4], L;
    bar_local_axes(group, element, x, y, z, ex, ez, ey, &L, "form_geo_stiffness_3DTRUSS");
    const double g = N / L;
    if (form == 1) {
        // -- global axes: g [P, -P; -P, P], P the projection across the bar --
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                const double p = g * (ey[i] * ey[j] + ez[i] * ez[j]);
                if (j >= i) {
                    k[packed_index(i, j, 6)] += p;
                    k[packed_index(3 + i, 3 + j, 6)] += p;
                }
                k[packed_index(i, 3 + j, 6)] -= p;
            }
        return;
    }
    // -- local axes: the two transverse directions --
    for (int i : {2, 3, 5, 6})
        k[packed_index(i, i, 6)] += g;
    k[packed_index(2, 5, 6)] -= g;
    k[packed_index(3, 6, 6)] -= g;
}

packed_element_matrix snd_3DTRUSS_stiffness(const element_record &rec, const double *coords,
                                            const base_stress_table *table, std::int32_t /*d: not read*/,
                                            const double *MP, const double *GP, int kind)
{
    static const char *const routine = "snd_3DTRUSS_stiffness";
    // -- nodes, base forces --
    packed_element_matrix ke = new_packed_element_matrix(6);
    double x[4], y[4], z[4];
    gather_bar(rec, coords, x, y, z, routine);
    const base_stress_table *entry = nullptr;
    const float *block = base_stress_block(table, rec.group(), rec.element(), 2, &entry);
    if (!block)
        stop_missing_base_stresses(rec.group(), rec.element(), routine);
    const double N = mean_force(block);

    // -- elastic part (written), then the geometric part (added) --
    if (kind == 1 || kind == 3)
        form_stiffness_3DTRUSS(ke.values(), x, y, z, MP[0], GP[0], rec.group(), rec.element(), 1);
    if ((kind == 2 || kind == 3) && entry->exception_group == 0)
        form_geo_stiffness_3DTRUSS(ke.values(), x, y, z, N, rec.group(), rec.element(), 1);
    return ke;
}

packed_element_matrix snd_3DSPTRAN_stiffness(const element_record &rec, const double *coords,
                                             const base_stress_table *table, std::int32_t /*d: not read*/,
                                             const double * /*MP: not read*/, const double *GP, int kind)
{
    return snd_spring_stiffness(rec, coords, table, GP, kind, true, "snd_3DSPTRAN_stiffness");
}

packed_element_matrix snd_3DSPROT_stiffness(const element_record &rec, const double *coords,
                                            const base_stress_table *table, std::int32_t /*d: not read*/,
                                            const double * /*MP: not read*/, const double *GP, int kind)
{
    return snd_spring_stiffness(rec, coords, table, GP, kind, false, "snd_3DSPROT_stiffness");
}

void form_2nd_stresses_3DTRUSS(double *out, const double *disp, double *x, double *y, double *z, double E,
                               double A, double alpha, const double *temps, int group, int element,
                               const base_stress_table *table)
{
    static const char *const routine = "form_2nd_stresses_3DTRUSS";
    // -- base forces; an exception group has its forces from the linear routine --
    const float *block = force_base_stress_block(table, group, element, 2, routine);
    const double N0 = mean_force(block);

    // -- local displacements and the local stiffness --
    double ex[4], ey[4], ez[4], L;
    bar_local_axes(group, element, x, y, z, ex, ez, ey, &L, routine);
    double u[6];
    GlobalToLocal(disp + 1, u, ex, ez, ey, 6);
    packed_element_matrix K = new_packed_element_matrix(6);
    form_stiffness_3DTRUSS(K.values(), x, y, z, E, A, group, element, 2);
    form_geo_stiffness_3DTRUSS(K.values(), x, y, z, N0, group, element, 2);
    double f[6];
    mult_packed_sym(K.values() + 1, u, f, 6);

    // -- axial end forces, tension positive --
    out[0] = -f[0];
    out[1] = f[3];
    if (temps) {
        const double t = (temps[1] + temps[2]) * E * A * alpha * 0.5;
        out[0] -= t;
        out[1] -= t;
    }
}

void form_2nd_stresses_3DSPTRAN(double *out, const double *disp, double *x, double *y, double *z,
                                const double *GP, int group, int element, const base_stress_table *table)
{
    spring_forces(out, disp, x, y, z, GP, group, element, table, "form_2nd_stresses_3DSPTRAN");
}

void form_2nd_stresses_3DSPROT(double *out, const double *disp, double *x, double *y, double *z,
                               const double *GP, int group, int element, const base_stress_table *table)
{
    spring_forces(out, disp, x, y, z, GP, group, element, table, "form_2nd_stresses_3DSPROT");
}

void snd_3DTRUSS_stresses(double *out, const std::int32_t *nodes, const void * /*unused*/, const double *disp,
                          const double *MP, const double *GP, std::int32_t d, std::int32_t group,
                          std::int32_t element, const double *temps, const base_stress_table *table)
{
    if (d != 3)   // the space truss is recovered only in a spatial job
        return;
    double x[4], y[4], z[4];
    gather_bar_stresses(nodes, group, element, x, y, z, "snd_3DTRUSS_stresses");
    double T[3] = {0.0, 0.0, 0.0};
    if (temps) {
        T[1] = temps[nodes[1]];
        T[2] = temps[nodes[2]];
    }
    form_2nd_stresses_3DTRUSS(out, disp, x, y, z, MP[0], GP[0], MP[3], temps ? T : nullptr, group, element, table);
}

void snd_3DSPTRAN_stresses(double *out, const std::int32_t *nodes, const void * /*unused*/, const double *disp,
                           const double * /*MP*/, const double *GP, std::int32_t /*d*/, std::int32_t group,
                           std::int32_t element, const double * /*temps*/, const base_stress_table *table)
{
    double x[4], y[4], z[4];
    gather_bar_stresses(nodes, group, element, x, y, z, "snd_3DSPTRAN_stresses");
    form_2nd_stresses_3DSPTRAN(out, disp, x, y, z, GP, group, element, table);
}

void snd_3DSPROT_stresses(double *out, const std::int32_t *nodes, const void * /*unused*/, const double *disp,
                          const double * /*MP*/, const double *GP, std::int32_t /*d*/, std::int32_t group,
                          std::int32_t element, const double * /*temps*/, const base_stress_table *table)
{
    double x[4], y[4], z[4];
    gather_bar_stresses(nodes, group, element, x, y, z, "snd_3DSPROT_stresses");
    form_2nd_stresses_3DSPROT(out, disp, x, y, z, GP, group, element, table);
}

void write_spring_record(double *out, const double *disp, double *x, double *y, double *z, int group, int element,
                         const char *routine, double k, int steps, const float *block)
{
    // -- axial relative displacement of node 2 against node 1 --
    double ex[4], ey[4], ez[4], L;
    bar_local_axes(group, element, x, y, z, ex, ez, ey, &L, routine);
    double u[6];
    GlobalToLocal(disp + 1, u, ex, ez, ey, 6);
    const double delta = u[3] - u[0];

    // -- new record: newest step first, the history moved back by one --
    out[0] = steps + 1 < kSpringSteps ? steps + 1 : kSpringSteps;
    out[1] = k * delta;
    out[2] = delta;
    out[3] = k;
    for (int i = 4; i < kSpringRecord; ++i)
        out[i] = block ? static_cast<double>(block[i - 3]) : 0.0;
}

// solver/elements/trusses_springs.cpp — 2DTRUSS, 3DTRUSS, 3DSPTRAN and
// 3DSPROT stiffness, truss masses and imposed-length loads.
//
// All four types carry force only along the line of their two nodes, so
// each global matrix is s [e e^T, -e e^T; -e e^T, e e^T]; the products are
// formed from g = d sqrt(|s|) / L as sign(s) g_i g_j.
#include "solver/elements/trusses_springs.h"

#include "solver/elements/element_types.h"
#include "solver/frame/messages.h"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace {

// Writes s [e e^T, -e e^T; -e e^T, e e^T] for dim components d[0..dim-1]
// of length L into the packed matrix k of 2 dim freedoms.
void write_axial(double *k, const double *d, int dim, double L, double s)
{
    const int n = 2 * dim;
    const double root = std::sqrt(std::fabs(s)) / L;
    const double sign = s < 0.0 ? -1.0 : 1.0;
    double g[3];
    for (int i = 0; i < dim; ++i)
        g[i] = d[i] * root;
    for (int i = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j) {
            const double v = sign * g[i] * g[j];
            if (j >= i) {
                k[packed_index(i + 1, j + 1, n)] = v;
                k[packed_index(dim + i + 1, dim + j + 1, n)] = v;
            }
            k[packed_index(i + 1, dim + j + 1, n)] = -v;
        }
}

// The axial kernel of the space truss and the springs: length test, then
// global (form 1) or local axial slots.
void axial_3D(double *k, const double *x, const double *y, const double *z, double s_per_length, bool by_length,
              int group, int element, int form, const char *routine)
{
    const double d[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (L < kAxialTolerance) {   // job data: coincident nodes
        char text[300];
        std::snprintf(text, sizeof text, "Element %d of group %d has ZERO length ('%s')", element, group, routine);
        stop_with_error(text);
    }
    const double s = by_length ? s_per_length / L : s_per_length;
    if (form == 1) {
        write_axial(k, d, 3, L, s);
    } else {
        k[packed_index(1, 1, 6)] = s;
        k[packed_index(1, 4, 6)] = -s;
        k[packed_index(4, 4, 6)] = s;
    }
}

// Spring gather routine shared by the two spring types.
packed_element_matrix lin_spring_stiffness(const element_record &rec, const double *GP, const char *routine)
{
    assert(GP);
    const std::int32_t nodes[3] = {0, rec.node(1), rec.node(2)};
    double x[3], y[3], z[3];
    gather_node_coordinates(rec, nodes, 2, x, y, z, routine);
    centre_coordinates(x, y, z, 2);
    packed_element_matrix ke = new_packed_element_matrix(6);
    form_stiffness_3DSPTRAN(ke.values(), x, y, z, GP[1], rec.group(), rec.element(), 1);
    return ke;
}

double length2(const double *x, const double *y)
{
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    return std::sqrt(dx * dx + dy * dy);
}

double length3(const double *x, const double *y, const double *z)
{
    const double dx = x[2] - x[1], dy = y[2] - y[1], dz = z[2] - z[1];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

void form_stiffness_2DTRUSS(double *k, const double *x, const double *y, double E, double A)
{
    const double d[2] = {x[2] - x[1], y[2] - y[1]};
    const double L = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    // The matrix divides by L; a bar without length has no axis.
    if (L < kAxialTolerance)
        stop_with_error("error in 'form_stiffness_2DTRUSS': element with ZERO length");
    write_axial(k, d, 2, L, E * A / L);
}

void form_stiffness_3DTRUSS(double *k, const double *x, const double *y, const double *z, double E, double A,
                            int group, int element, int form)
{
    axial_3D(k, x, y, z, E * A, true, group, element, form, "form_stiffness_ 3DTRUSS");
}

void form_stiffness_3DSPTRAN(double *k, const double *x, const double *y, const double *z, double kspring,
                             int group, int element, int form)
{
    axial_3D(k, x, y, z, kspring, false, group, element, form, "form_stiffness_3DTRUSS");
}

packed_element_matrix lin_TRUSS_stiffness(const element_record &rec, const double *MP, const double *GP)
{
    assert(MP && GP);
    const std::int32_t nodes[3] = {0, rec.node(1), rec.node(2)};
    if (rec.type_code() == ET_2DTRUSS) {
        double x[3], y[3];
        gather_node_coordinates(rec, nodes, 2, x, y, nullptr, "lin_TRUSS_stiffness");
        centre_coordinates(x, y, nullptr, 2);
        packed_element_matrix ke = new_packed_element_matrix(4);
        form_stiffness_2DTRUSS(ke.values(), x, y, MP[0], GP[0]);
        return ke;
    }
    assert(rec.type_code() == ET_3DTRUSS);
    double x[3], y[3], z[3];
    gather_node_coordinates(rec, nodes, 2, x, y, z, "lin_TRUSS_stiffness");
    centre_coordinates(x, y, z, 2);
    packed_element_matrix ke = new_packed_element_matrix(6);
    form_stiffness_3DTRUSS(ke.values(), x, y, z, MP[0], GP[0], rec.group(), rec.element(), 1);
    return ke;
}

packed_element_matrix lin_3DSPTRAN_stiffness(const element_record &rec, const double * /*MP*/, const double *GP)
{
    return lin_spring_stiffness(rec, GP, "lin_3DSPTRAN_stiffness");
}

packed_element_matrix lin_3DSPROT_stiffness(const element_record &rec, const double * /*MP*/, const double *GP)
{
    return lin_spring_stiffness(rec, GP, "lin_3DSPROT_stiffness");
}

void ma_2DTRUSS(double *m, const double *x, const double *y, double A, double density)
{
    const double L = length2(x, y);
    if (L == 0.0)   // job data: coincident nodes
        stop_with_error("error in 'ma_2DTRUSS': element with ZERO length");
    const double half = L * A * density * 0.5;
    for (int i = 1; i <= 4; ++i)
        m[i] = half;
}

void ma_3DTRUSS(double *m, const double *x, const double *y, const double *z, double A, double density)
{
    const double L = length3(x, y, z);
    if (L == 0.0)   // job data: coincident nodes
        stop_with_error("error in 'ma_3DTRUSS': element with ZERO length");
    const double half = L * A * density * 0.5;
    for (int i = 1; i <= 6; ++i)
        m[i] = half;
}

void idl_2DTRUSS(double *f, const double *x, const double *y, double A, double E, double dl)
{
    const double L = length2(x, y);
    if (L == 0.0)   // job data: coincident nodes
        stop_with_error("error in 'idl_2DTRUSS': element with ZERO length");
    const double F = E * A * dl / L;
    const double e[2] = {(x[2] - x[1]) / L, (y[2] - y[1]) / L};
    for (int i = 0; i < 2; ++i) {
        f[1 + i] = -F * e[i];
        f[3 + i] = F * e[i];
    }
}

void idl_3DTRUSS(double *f, const double *x, const double *y, const double *z, double A, double E, double dl)
{
    const double L = length3(x, y, z);
    if (L == 0.0)   // job data: coincident nodes
        stop_with_error("error in 'idl_3DTRUSS': element with ZERO length");
    const double F = E * A * dl / L;
    const double e[3] = {(x[2] - x[1]) / L, (y[2] - y[1]) / L, (z[2] - z[1]) / L};
    for (int i = 0; i < 3; ++i) {
        f[1 + i] = -F * e[i];
        f[4 + i] = F * e[i];
    }
}

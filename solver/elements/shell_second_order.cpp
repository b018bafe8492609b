// solver/elements/shell_second_order.cpp — 3DSH3 and 3DSH4 second-order
// stiffness and geometric stiffness.
//
// The geometric matrix is formed in the element plane as a full local
// matrix (u, v, w of a node pair get the same scalar g_ij) and turned to
// global axes block by block with the shell's axes; the elastic part is the
// linear shell kernel.
#include "solver/elements/shell_second_order.h"

#include <cmath>
#include <vector>

#include "solver/elements/continuum_checks.h"
#include "solver/elements/second_order_common.h"
#include "solver/elements/shells.h"
#include "solver/frame/messages.h"

namespace {

// 7-point triangle rule of the shell (a, b of nodes 2 and 3; weights sum to 0.5).
const double kTriA[7] = {0.1012865073235, 0.7974269853531, 0.1012865073235, 0.4701420641051,
                         0.4701420641051, 0.0597158717898, 0.3333333333333};
const double kTriB[7] = {0.1012865073235, 0.1012865073235, 0.7974269853531, 0.0597158717898,
                         0.4701420641051, 0.4701420641051, 0.3333333333333};
const double kTriW[7] = {0.0629695902724, 0.0629695902724, 0.0629695902724, 0.0661970763943,
                         0.0661970763943, 0.0661970763943, 0.1125};
// 3-point Gauss rule per direction of the quadrilateral.
const double kG3[3] = {-0.774596669241483, 0.0, 0.774596669241483};
const double kG3w[3] = {0.5555555555556, 0.8888888888889, 0.5555555555556};

// A full local matrix of 6 nnode freedoms, 1-based.
struct LocalMatrix {
    int n;
    std::vector<double> a;
    explicit LocalMatrix(int nnode) : n(6 * nnode), a(static_cast<std::size_t>(n) * n + 1, 0.0) {}
    double &operator()(int i, int j) { return a[static_cast<std::size_t>(i - 1) * n + j]; }
};

// Adds g to the u, v and w entries of node pair (i, j).
void add_pair(LocalMatrix &G, int i, int j, double g)
{
    for (int c = 1; c <= 3; ++c)
        G(6 * (i - 1) + c, 6 * (j - 1) + c) += g;
}

// The common gather of both shells: element values, current coordinates
// (centred), thicknesses and the node stresses of the base record.
const base_stress_table *gather_shell(const element_record &rec, const double *coords,
                                      const base_stress_table *table, const double *MP, const double *GP,
                                      int nnode, double *x, double *y, double *z, double *t, double *sx,
                                      double *sy, double *txy, const char *routine)
{
    check_values_3DSH(rec, MP, GP, nnode, routine);
    std::int32_t nodes[5] = {};
    for (int k = 1; k <= nnode; ++k) {
        nodes[k] = rec.node(k);
        t[k] = GP[k - 1];
    }
    gather_coordinates_from(coords, rec.group(), rec.element(), nodes, nnode, x, y, z, routine);
    centre_coordinates(x, y, z, nnode);

    // -- base membrane stresses: the first three values of each node --
    const base_stress_table *entry = nullptr;
    const float *block = base_stress_block(table, rec.group(), rec.element(), 3 * nnode, &entry);
    if (!block || entry->nodes_per_element < nnode || entry->values_per_node < 3)
        stop_missing_base_stresses(rec.group(), rec.element(), routine);
    for (int k = 1; k <= nnode; ++k) {
        const float *v = block + static_cast<std::int64_t>(k - 1) * entry->values_per_node;
        sx[k] = v[0];
        sy[k] = v[1];
        txy[k] = v[2];
    }
    return entry;
}

} // namespace

void form_geo_stiffness_3DSH3(double *K, const double *x, const double *y, const double *z, const double *t,
                              const double *sx, const double *sy, const double *txy)
{
    // -- local axes and local coordinates --
    double R[3][3];
    if (local_axes_3DSH(x, y, z, R) != 0)
        stop_with_error("message from 'form_geo_stiffness_3DSH3': invalid local axes");
    double xl[4] = {}, yl[4] = {};
    local_coordinates_3DSH(x, y, z, R, 3, xl, yl);

    // -- constant gradients b_i / 2A, c_i / 2A --
    const double b[4] = {0.0, yl[2] - yl[3], yl[3] - yl[1], yl[1] - yl[2]};
    const double c[4] = {0.0, xl[3] - xl[2], xl[1] - xl[3], xl[2] - xl[1]};
    const double area2 = std::fabs((yl[3] - yl[1]) * (xl[2] - xl[1]) - (xl[3] - xl[1]) * (yl[2] - yl[1]));

    // -- 7 points: g_ij = f [b_i (sx b_j + txy c_j) + c_i (txy b_j + sy c_j)] --
    LocalMatrix G(3);
    for (int p = 0; p < 7; ++p) {
        const double a = kTriA[p], bb = kTriB[p], N1 = 1.0 - a - bb;
        const double tp = N1 * t[1] + a * t[2] + bb * t[3];
        const double sxp = N1 * sx[1] + a * sx[2] + bb * sx[3];
        const double syp = N1 * sy[1] + a * sy[2] + bb * sy[3];
        const double txyp = N1 * txy[1] + a * txy[2] + bb * txy[3];
        const double f = tp * kTriW[p] / area2;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                add_pair(G, i, j, f * (b[i] * (sxp * b[j] + txyp * c[j]) + c[i] * (txyp * b[j] + syp * c[j])));
    }

    // -- to global axes --
    add_global_3DSH(K, G.a.data() + 1, G.n, R);
}

void form_geo_stiffness_3DSH4(double *K, const double *x, const double *y, const double *z, const double *t,
                              const double *sx, const double *sy, const double *txy)
{
    // -- local axes and local coordinates (node 4 projected) --
    double R[3][3];
    if (local_axes_3DSH(x, y, z, R) != 0)
        stop_with_error("message from 'form_geo_stiffness_3DSH4': invalid local axes");
    double xl[5] = {}, yl[5] = {};
    local_coordinates_3DSH(x, y, z, R, 4, xl, yl);

    // -- 3 x 3 Gauss points on the bilinear map --
    LocalMatrix G(4);
    for (int ix = 0; ix < 3; ++ix)
        for (int ie = 0; ie < 3; ++ie) {
            double N[5], Nxi[5], Neta[5];
            shape_3DSH4(kG3[ix], kG3[ie], N, Nxi, Neta);
            double x_xi = 0.0, x_eta = 0.0, y_xi = 0.0, y_eta = 0.0;
            double tp = 0.0, sxp = 0.0, syp = 0.0, txyp = 0.0;
            for (int k = 1; k <= 4; ++k) {
                x_xi += Nxi[k] * xl[k];
                x_eta += Neta[k] * xl[k];
                y_xi += Nxi[k] * yl[k];
                y_eta += Neta[k] * yl[k];
                tp += N[k] * t[k];
                sxp += N[k] * sx[k];
                syp += N[k] * sy[k];
                txyp += N[k] * txy[k];
            }
            const double det = x_xi * y_eta - x_eta * y_xi;
            if (jacobian_vanishes(det))   // the gradients would not be finite
                stop_zero_jacobian(0, 0, "form_geo_stiffness_3DSH4");
            double dx[5], dy[5];
            for (int k = 1; k <= 4; ++k) {
                dx[k] = (y_eta * Nxi[k] - y_xi * Neta[k]) / det;
                dy[k] = (x_xi * Neta[k] - x_eta * Nxi[k]) / det;
            }
            const double f = tp * kG3w[ix] * kG3w[ie] * std::fabs(det);
            for (int i = 1; i <= 4; ++i)
                for (int j = 1; j <= 4; ++j)
                    add_pair(G, i, j,
                             f * (dx[i] * (sxp * dx[j] + txyp * dy[j]) + dy[i] * (txyp * dx[j] + syp * dy[j])));
        }

    // -- to global axes --
    add_global_3DSH(K, G.a.data() + 1, G.n, R);
}

packed_element_matrix snd_3DSH3_stiffness(const element_record &rec, const double *coords,
                                          const base_stress_table *table, std::int32_t /*d: not read*/,
                                          const double *MP, const double *GP, int flag)
{
    static const char *const routine = "snd_3DSH3_stiffness";
    packed_element_matrix K = new_packed_element_matrix(18);
    double x[4], y[4], z[4], t[4], sx[4], sy[4], txy[4];
    const base_stress_table *entry =
        gather_shell(rec, coords, table, MP, GP, 3, x, y, z, t, sx, sy, txy, routine);
    if (flag == 1 || flag == 3)
        form_stiffness_3DSH3(K.values(), x, y, z, t, MP[0], MP[1]);
    if ((flag == 2 || flag == 3) && entry->exception_group == 0)
        form_geo_stiffness_3DSH3(K.values(), x, y, z, t, sx, sy, txy);
    return K;
}

packed_element_matrix snd_3DSH4_stiffness(const element_record &rec, const double *coords,
                                          const base_stress_table *table, std::int32_t /*d: not read*/,
                                          const double *MP, const double *GP, int flag)
{
    static const char *const routine = "snd_3DSH4_stiffness";
    packed_element_matrix K = new_packed_element_matrix(24);
    double x[5], y[5], z[5], t[5], sx[5], sy[5], txy[5];
    const base_stress_table *entry =
        gather_shell(rec, coords, table, MP, GP, 4, x, y, z, t, sx, sy, txy, routine);
    if (flag == 1 || flag == 3)
        form_stiffness_3DSH4(K.values(), x, y, z, t, MP[0], MP[1]);
    if ((flag == 2 || flag == 3) && entry->exception_group == 0)
        form_geo_stiffness_3DSH4(K.values(), x, y, z, t, sx, sy, txy);
    return K;
}

// solver/results/shell_stresses.cpp — shell stresses (the fitted membrane
// and moment fields at the points) and shell element forces.
//
// The compliance and boundary matrices are summed with the rules of the
// element's stiffness, so that the fields are those the assembled element
// carries; the element forces multiply the element's own stiffness (formed
// by the element library, or kept in the recovery's cache) with its
// displacements.
#include "solver/results/shell_stresses.h"

#include <cmath>

#include "solver/elements/element_types.h"
#include "solver/elements/second_order_common.h"
#include "solver/elements/shell_second_order.h"
#include "solver/elements/shells.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/results/stress_dispatch.h"

namespace {

// 3 x 3 Gauss rule per direction (compliances) and along the plate edges.
constexpr double kG3[3] = {-0.774596669241483, 0.0, 0.774596669241483};
constexpr double kG3w[3] = {0.5555555555556, 0.8888888888889, 0.5555555555556};
// 2-point rule along the membrane edges of the quadrilateral (weight 1).
constexpr double kG2[2] = {-0.577350269189626, 0.577350269189626};
// The triangle's rules: 4 points (membrane compliance), 2 points on [0, 1]
// (membrane edges), 7 points (plate compliance).
constexpr double kTri4[4][3] = {{0.333333333333333, 0.333333333333333, -0.28125},
                                {0.2, 0.2, 0.260416666666666},
                                {0.6, 0.2, 0.260416666666666},
                                {0.2, 0.6, 0.260416666666666}};
constexpr double kEdge2[2] = {0.211324865405187, 0.788675134594813};
constexpr double kTri7[7][3] = {{0.1012865073235, 0.1012865073235, 0.0629695902724},
                                {0.7974269853531, 0.1012865073235, 0.0629695902724},
                                {0.1012865073235, 0.7974269853531, 0.0629695902724},
                                {0.4701420641051, 0.0597158717898, 0.0661970763943},
                                {0.4701420641051, 0.4701420641051, 0.0661970763943},
                                {0.0597158717898, 0.4701420641051, 0.0661970763943},
                                {0.3333333333333, 0.3333333333333, 0.1125}};

// The element's local nodal values: membrane (u', v' per node) and plate
// (w', rx', ry' per node) from the global translations and rotations.
void local_values(const double *u, const double R[3][3], int n, double *um, double *up)
{
    for (int i = 1; i <= n; ++i) {
        const double *tr = u + 6 * (i - 1) + 1, *rot = tr + 3;
        auto dot = [](const double *e, const double *v) { return e[0] * v[0] + e[1] * v[1] + e[2] * v[2]; };
        um[2 * i - 1] = dot(R[0], tr);
        um[2 * i] = dot(R[1], tr);
        up[3 * i - 2] = dot(R[2], tr);
        up[3 * i - 1] = dot(R[0], rot);
        up[3 * i] = dot(R[1], rot);
    }
}

// The 17 values of one point from the field parameters beta (membrane) and
// b (moments) at local (X, Y) with thickness tp and thermal stress th.
double *point_values(double *out, const double *beta, const double *b, double X, double Y, double tp, double th)
{
    const double n0[3] = {beta[1] + beta[2] * Y, beta[3] + beta[4] * X, beta[5]};
    const double m[3] = {-(b[1] + b[2] * X + b[3] * Y + b[4] * X * Y), -(b[5] + b[6] * X + b[7] * Y + b[8] * X * Y),
                         b[9] + b[10] * X + b[11] * Y};
    const double s0[3] = {n0[0] / tp - th, n0[1] / tp - th, n0[2] / tp};
    const double bend = 6.0 / (tp * tp);
    for (int k = 0; k < 3; ++k) {
        out[k] = s0[k];
        out[3 + k] = s0[k] + bend * m[k];
        out[6 + k] = s0[k] - bend * m[k];
        out[9 + k] = s0[k] * tp;
        out[12 + k] = m[k];
    }
    out[15] = -(b[2] + b[4] * Y) + b[11];
    out[16] = -(b[7] + b[8] * X) + b[10];
    return out + 17;
}

// The element's temperature at a point: interpolated, the mean of the
// nodes with "-thav", 0 without temperatures.
double shell_temperature(const double *N, const double *T, int n)
{
    if (!T)
        return 0.0;
    double s = 0.0;
    for (int i = 1; i <= n; ++i)
        s += (solver_options.thav ? 1.0 / n : N[i]) * T[i];
    return s;
}

// K u with the element's stiffness: from the cache slot when it is filled,
// else formed by `form` and kept in the slot when there is one.
template <class Form>
void stiffness_times_u(double *values, const double *u, int nf, packed_element_matrix *slot, Form form)
{
    if (slot && slot->a) {
        mult_packed_sym(slot->values() + 1, u + 1, values, nf);
        return;
    }
    packed_element_matrix K = form();
    mult_packed_sym(K.values() + 1, u + 1, values, nf);
    if (slot)
        *slot = std::move(K);
}

// The base membrane stresses of a shell element must be there (checked also
// when its matrix is cached).
void check_base_stresses(const base_stress_table *base, std::int32_t group, std::int32_t element, int n,
                         const char *routine)
{
    const base_stress_table *entry = nullptr;
    const float *block = base_stress_block(base, group, element, 3 * n, &entry);
    if (!block || entry->nodes_per_element < n || entry->values_per_node < 3)
        stop_missing_base_stresses(group, element, routine);
}

} // namespace

void solve_stress_parameters(const double *H, const double *G, const double *u, int p, int m, double *beta)
{
    // -- H = L L^T, L(i, j) for i >= j --
    double L[12][12] = {}, Li[12][12] = {};
    auto h = [H](int i, int j) { return i <= j ? H[j * (j - 1) / 2 + i] : H[i * (i - 1) / 2 + j]; };
    for (int j = 1; j <= p; ++j)
        for (int i = j; i <= p; ++i) {
            double s = h(i, j);
            for (int k = 1; k < j; ++k)
                s -= L[i][k] * L[j][k];
            L[i][j] = i == j ? std::sqrt(s) : s / L[j][j];
        }
    // -- L^-1 (lower triangular) --
    for (int i = 1; i <= p; ++i) {
        Li[i][i] = 1.0 / L[i][i];
        for (int j = 1; j < i; ++j) {
            double s = 0.0;
            for (int k = j; k < i; ++k)
                s += L[i][k] * Li[k][j];
            Li[i][j] = -s / L[i][i];
        }
    }
    // -- G u, then beta = L^-T L^-1 (G u) --
    double Gu[12] = {};
    for (int j = 1; j <= m; ++j)
        for (int k = 1; k <= p; ++k)
            Gu[k] += G[p * (j - 1) + k] * u[j];
    for (int i = 1; i <= p; ++i) {
        double s = 0.0;
        for (int j = 1; j <= p; ++j) {
            double hij = 0.0;
            for (int k = i > j ? i : j; k <= p; ++k)
                hij += Li[k][i] * Li[k][j];
            s += hij * Gu[j];
        }
        beta[i] = s;
    }
}

void form_stresses_3DSH4(double *values, const double *u, const double *x, const double *y, const double *z,
                         const double *t, double E, double nu, double alpha, const double *T)
{
    double R[3][3];
    if (local_axes_3DSH(x, y, z, R) != 0)
        stop_with_error("message from 'form_stresses_3DSH4': invalid local axes");
    double xl[5] = {}, yl[5] = {}, um[9] = {}, up[13] = {};
    local_coordinates_3DSH(x, y, z, R, 4, xl, yl);
    local_values(u, R, 4, um, up);

    // -- membrane field: Hm (5 x 5), Gm (5 x 8) --
    double Hm[16] = {}, Gm[41] = {}, beta[6] = {};
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
            form_plate_3DSH4(1, Hm, kG3[p], kG3[q], kG3w[p], kG3w[q], -nu, 2.0 * (1.0 + nu), 1.0 / E, 0, 0.0, 0.0,
                             xl, yl, t);
    for (int edge = 1; edge <= 4; ++edge)
        for (double s : kG2)
            form_plate_3DSH4(2, Gm, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, edge, s, 1.0, xl, yl, t);
    solve_stress_parameters(Hm, Gm, um, 5, 8, beta);

    // -- moment field: Hb (11 x 11), Gb (11 x 12) --
    double Hb[67] = {}, Gb[133] = {}, b[12] = {};
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
            form_plate_3DSH4(3, Hb, kG3[p], kG3[q], kG3w[p], kG3w[q], E, nu, 0.0, 0, 0.0, 0.0, xl, yl, t);
    for (int edge = 1; edge <= 4; ++edge)
        for (int p = 0; p < 3; ++p)
            form_plate_3DSH4(4, Gb, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, edge, kG3[p], kG3w[p], xl, yl, t);
    solve_stress_parameters(Hb, Gb, up, 11, 12, b);

    // -- the nodes and the centre --
    const double points[5][2] = {{1.0, 1.0}, {-1.0, 1.0}, {-1.0, -1.0}, {1.0, -1.0}, {0.0, 0.0}};
    const double thermal = E / (1.0 - nu) * alpha;
    double *out = values;
    for (const auto &pt : points) {
        double N[5], Nxi[5], Neta[5];
        shape_3DSH4(pt[0], pt[1], N, Nxi, Neta);
        double X = 0.0, Y = 0.0, tp = 0.0;
        for (int k = 1; k <= 4; ++k) {
            X += N[k] * xl[k];
            Y += N[k] * yl[k];
            tp += N[k] * t[k];
        }
        out = point_values(out, beta, b, X, Y, tp, shell_temperature(N, T, 4) * thermal);
    }
}

void form_stresses_3DSH3(double *values, const double *u, const double *x, const double *y, const double *z,
                         const double *t, double E, double nu, double alpha, const double *T)
{
    double R[3][3];
    if (local_axes_3DSH(x, y, z, R) != 0)
        stop_with_error("message from 'form_stresses_3DSH3': invalid local axes");
    double xl[4] = {}, yl[4] = {}, um[7] = {}, up[10] = {};
    local_coordinates_3DSH(x, y, z, R, 3, xl, yl);
    local_values(u, R, 3, um, up);

    // -- membrane field: Hm (5 x 5), Gm (5 x 6) --
    double Hm[16] = {}, Gm[31] = {}, beta[6] = {};
    for (const auto &p : kTri4)
        form_plate_3DSH3(1, Hm, p[0], p[1], p[2], -nu, 2.0 * (1.0 + nu), 1.0 / E, 0, 0.0, 0.0, xl, yl, t);
    for (int edge = 1; edge <= 3; ++edge)
        for (double s : kEdge2)
            form_plate_3DSH3(2, Gm, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, edge, s, 0.5, xl, yl, t);
    solve_stress_parameters(Hm, Gm, um, 5, 6, beta);

    // -- moment field: Hb (11 x 11), Gb (11 x 9) --
    double Hb[67] = {}, Gb[100] = {}, b[12] = {};
    for (const auto &p : kTri7)
        form_plate_3DSH3(3, Hb, p[0], p[1], p[2], E, nu, 0.0, 0, 0.0, 0.0, xl, yl, t);
    for (int edge = 1; edge <= 3; ++edge)
        for (int p = 0; p < 3; ++p)
            form_plate_3DSH3(4, Gb, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, edge, kG3[p], kG3w[p], xl, yl, t);
    solve_stress_parameters(Hb, Gb, up, 11, 9, b);

    // -- the nodes and the centre, over (L1, L2, L3) --
    const double points[4][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {0.333333333333, 0.333333333333}};
    const double thermal = E / (1.0 - nu) * alpha;
    double *out = values;
    for (const auto &pt : points) {
        const double N[4] = {0.0, 1.0 - pt[0] - pt[1], pt[0], pt[1]};
        double X = 0.0, Y = 0.0, tp = 0.0;
        for (int k = 1; k <= 3; ++k) {
            X += N[k] * xl[k];
            Y += N[k] * yl[k];
            tp += N[k] * t[k];
        }
        out = point_values(out, beta, b, X, Y, tp, shell_temperature(N, T, 3) * thermal);
    }
}

void form_geforces_3DSH4(double *values, const std::int32_t *nodes, const double *u, const double *MP,
                         const double *GP, std::int32_t group, std::int32_t element, ShellStiffnessCache *cache)
{
    std::int32_t words[9];
    const element_record rec = recovery_record(words, ET_3DSH4, nodes, 4, group, element);
    stiffness_times_u(values, u, 24, cache ? cache->slot(group, element) : nullptr,
                      [&] { return lin_3DSH4_stiffness(rec, MP, GP); });
}

void form_geforces_3DSH3(double *values, const std::int32_t *nodes, const double *u, const double *MP,
                         const double *GP, std::int32_t group, std::int32_t element, ShellStiffnessCache *cache)
{
    std::int32_t words[8];
    const element_record rec = recovery_record(words, ET_3DSH3, nodes, 3, group, element);
    stiffness_times_u(values, u, 18, cache ? cache->slot(group, element) : nullptr,
                      [&] { return lin_3DSH3_stiffness(rec, MP, GP); });
}

void form_2nd_geforces_3DSH4(double *values, const std::int32_t *nodes, const double *u, const double *MP,
                             const double *GP, std::int32_t group, std::int32_t element,
                             const base_stress_table *base_stresses, ShellStiffnessCache *cache)
{
    check_base_stresses(base_stresses, group, element, 4, "form_2nd_geforces_3DSH4");
    std::int32_t words[9];
    const element_record rec = recovery_record(words, ET_3DSH4, nodes, 4, group, element);
    // the elastic and the geometric part, both kept by the cache
    stiffness_times_u(values, u, 24, cache ? cache->slot(group, element) : nullptr, [&] {
        return snd_3DSH4_stiffness(rec, element_model.node_coordinates, base_stresses,
                                   element_model.coordinates_per_node, MP, GP, 3);
    });
}

void form_2nd_geforces_3DSH3(double *values, const std::int32_t *nodes, const double *u, const double *MP,
                             const double *GP, std::int32_t group, std::int32_t element,
                             const base_stress_table *base_stresses, ShellStiffnessCache *cache)
{
    check_base_stresses(base_stresses, group, element, 3, "form_2nd_geforces_3DSH3");
    std::int32_t words[8];
    const element_record rec = recovery_record(words, ET_3DSH3, nodes, 3, group, element);
    stiffness_times_u(values, u, 18, cache ? cache->slot(group, element) : nullptr, [&] {
        return snd_3DSH3_stiffness(rec, element_model.node_coordinates, base_stresses,
                                   element_model.coordinates_per_node, MP, GP, 3);
    });
}

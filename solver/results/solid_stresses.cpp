// solver/results/solid_stresses.cpp — the six solid stress kernels and the
// thermal solve of the hexahedra.
//
// Every kernel walks its points, takes the natural derivatives of its shape
// functions there, maps them with the point's Jacobian (derivations_3DSOL:
// adjugate over det J) and forms the stresses of the strains at the point.
// The 3DSOL8 mode amplitudes come from the same point blocks as the
// element's stiffness and temperature load (shape_derivatives_3DSOL8), so
// that the recovered element is the one that was assembled.
#include "solver/results/solid_stresses.h"

#include <cmath>

#include "solver/elements/element_frame.h"
#include "solver/elements/quadratic_solids.h"
#include "solver/elements/solid_kernels.h"
#include "solver/equations/dense_matrix.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/loads/integration_rules.h"
#include "solver/loads/temperature_loads.h"
#include "solver/results/shell_stresses.h"

const double kSolid15Points[19][3] = {
    {0.0, 0.0, -1.0}, {1.0, 0.0, -1.0}, {0.0, 1.0, -1.0},          // corners, zeta = -1
    {0.0, 0.0, 1.0},  {1.0, 0.0, 1.0},  {0.0, 1.0, 1.0},           // corners, zeta = +1
    {0.5, 0.0, -1.0}, {0.5, 0.5, -1.0}, {0.0, 0.5, -1.0},          // mid-edges, zeta = -1
    {0.5, 0.0, 1.0},  {0.5, 0.5, 1.0},  {0.0, 0.5, 1.0},           // mid-edges, zeta = +1
    {0.0, 0.0, 0.0},  {1.0, 0.0, 0.0},  {0.0, 1.0, 0.0},           // corners, zeta = 0
    {0.3333333333, 0.3333333333, 0.0}, {0.5, 0.0, 0.0}, {0.5, 0.5, 0.0}, {0.0, 0.5, 0.0},
};

const double kSolid20Points[27][3] = {
    {1.0, 1.0, 1.0},   {-1.0, 1.0, 1.0},  {-1.0, -1.0, 1.0},  {1.0, -1.0, 1.0},    // corners, zeta = +1
    {1.0, 1.0, -1.0},  {-1.0, 1.0, -1.0}, {-1.0, -1.0, -1.0}, {1.0, -1.0, -1.0},   // corners, zeta = -1
    {0.0, 1.0, 1.0},   {-1.0, 0.0, 1.0},  {0.0, -1.0, 1.0},   {1.0, 0.0, 1.0},     // mid-edges, zeta = +1
    {0.0, 1.0, -1.0},  {-1.0, 0.0, -1.0}, {0.0, -1.0, -1.0},  {1.0, 0.0, -1.0},    // mid-edges, zeta = -1
    {1.0, 1.0, 0.0},   {-1.0, 1.0, 0.0},  {-1.0, -1.0, 0.0},  {1.0, -1.0, 0.0},    // vertical edges
    {0.0, 0.0, 0.0},   {0.0, 0.0, 1.0},   {0.0, 0.0, -1.0},   {0.0, 1.0, 0.0},
    {-1.0, 0.0, 0.0},  {0.0, -1.0, 0.0},  {1.0, 0.0, 0.0},
};

namespace {

// Natural positions of the hexahedron's nodes; the centre is point 9.
constexpr double kHexaXi[10] = {0.0, 1.0, -1.0, -1.0, 1.0, 1.0, -1.0, -1.0, 1.0, 0.0};
constexpr double kHexaEta[10] = {0.0, 1.0, 1.0, -1.0, -1.0, 1.0, 1.0, -1.0, -1.0, 0.0};
constexpr double kHexaZeta[10] = {0.0, 1.0, 1.0, 1.0, 1.0, -1.0, -1.0, -1.0, -1.0, 0.0};

constexpr double kGauss2 = 0.577350269189626;

// Global derivatives dx, dy, dz [1..n] from the natural ones.
void global_derivatives(int n, const double *x, const double *y, const double *z, const double *dxi,
                        const double *deta, const double *dzeta, double *dx, double *dy, double *dz)
{
    double det = 0.0;
    derivations_3DSOL(n, x, y, z, nullptr, nullptr, nullptr, dxi, deta, dzeta, dx, dy, dz, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &det);
}

// sum N_i T_i, 0 without temperatures.
double point_temperature(const double *N, const double *T, int n)
{
    if (!T)
        return 0.0;
    double s = 0.0;
    for (int i = 1; i <= n; ++i)
        s += N[i] * T[i];
    return s;
}

// Stresses of the strains (engineering shears) e[0..5].
void stresses_of(const double *e, double ca, double cb, double c, double th, double *out)
{
    out[0] = ca * e[0] + c * (e[1] + e[2]) - th;
    out[1] = ca * e[1] + c * (e[0] + e[2]) - th;
    out[2] = ca * e[2] + c * (e[0] + e[1]) - th;
    out[3] = cb * e[3];
    out[4] = cb * e[4];
    out[5] = cb * e[5];
}

// Adds the strains of displacement (ux, uy, uz) with derivatives (gx, gy, gz).
void add_strains(double *e, double gx, double gy, double gz, double ux, double uy, double uz)
{
    e[0] += gx * ux;
    e[1] += gy * uy;
    e[2] += gz * uz;
    e[3] += gy * ux + gx * uy;
    e[4] += gz * uy + gy * uz;
    e[5] += gz * ux + gx * uz;
}

} // namespace

void form_C_B_u_3DSOL(std::int32_t n, double ca, double cb, double c, const double *dNdx, const double *dNdy,
                      const double *dNdz, const double *u, double th, double *&cursor)
{
    if (n > kSolidKernelMaxNodes)
        stop_with_error("unexpected error, 'form_C_B_u_3DSOL'");
    double e[6] = {};
    for (int i = 1; i <= n; ++i)
        add_strains(e, dNdx[i], dNdy[i], dNdz[i], u[3 * i - 2], u[3 * i - 1], u[3 * i]);
    stresses_of(e, ca, cb, c, th, cursor);
    cursor += 6;
}

void form_stresses_3DSOL4(double *values, const double *u, const double *x, const double *y, const double *z,
                          double ca, double cb, double c, double d, double alpha, const double *T)
{
    // -- constant derivatives: N = 1 - L2 - L3 - L4, L2, L3, L4 --
    const double dL2[5] = {0.0, -1.0, 1.0, 0.0, 0.0};
    const double dL3[5] = {0.0, -1.0, 0.0, 1.0, 0.0};
    const double dL4[5] = {0.0, -1.0, 0.0, 0.0, 1.0};
    double dx[5], dy[5], dz[5];
    global_derivatives(4, x, y, z, dL2, dL3, dL4, dx, dy, dz);
    // -- the five points differ in their temperature only --
    const double points[5][3] = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0},
                                 {0.25, 0.25, 0.25}};
    double *cursor = values;
    for (const auto &p : points) {
        double N[5];
        shape_tetra4(p[0], p[1], p[2], N);
        form_C_B_u_3DSOL(4, ca, cb, c, dx, dy, dz, u, point_temperature(N, T, 4) * d * alpha, cursor);
    }
}

void form_stresses_3DSOL6(double *values, const double *u, const double *x, const double *y, const double *z,
                          double ca, double cb, double c, double d, double alpha, const double *T)
{
    const double points[7][3] = {{0.0, 0.0, -1.0}, {1.0, 0.0, -1.0}, {0.0, 1.0, -1.0}, {0.0, 0.0, 1.0},
                                 {1.0, 0.0, 1.0},  {0.0, 1.0, 1.0},  {0.3333333333, 0.3333333333, 0.0}};
    double mean = 0.0;
    if (T)
        for (int i = 1; i <= 6; ++i)
            mean += T[i];
    mean *= 0.16666666666666666;   // the mean of the element's temperature load
    double *cursor = values;
    for (const auto &p : points) {
        double N[7], d2[7], d3[7], dc[7], dx[7], dy[7], dz[7];
        shape_wedge6(p[0], p[1], p[2], N, d2, d3, dc);
        global_derivatives(6, x, y, z, d2, d3, dc, dx, dy, dz);
        const double Tp = T && solver_options.thav ? mean : point_temperature(N, T, 6);
        form_C_B_u_3DSOL(6, ca, cb, c, dx, dy, dz, u, Tp * d * alpha, cursor);
    }
}

void form_stresses_3DSOL15(double *values, const double *u, const double *x, const double *y, const double *z,
                           double ca, double cb, double c, double d, double alpha, const double *T)
{
    double *cursor = values;
    for (const auto &p : kSolid15Points) {
        double N[16], dp[16], dq[16], dc[16], dx[16], dy[16], dz[16];
        shapefunctions_3DSOL15(p[0], p[1], p[2], N, dp, dq, dc);
        global_derivatives(15, x, y, z, dp, dq, dc, dx, dy, dz);
        form_C_B_u_3DSOL(15, ca, cb, c, dx, dy, dz, u, point_temperature(N, T, 15) * d * alpha, cursor);
    }
}

void form_stresses_3DSOL20(double *values, const double *u, const double *x, const double *y, const double *z,
                           double ca, double cb, double c, double d, double alpha, const double *T)
{
    double *cursor = values;
    for (const auto &p : kSolid20Points) {
        double N[21], dxi[21], deta[21], dzeta[21], dx[21], dy[21], dz[21];
        shapefunctions_3DSOL20(p[0], p[1], p[2], N, dxi, deta, dzeta);
        global_derivatives(20, x, y, z, dxi, deta, dzeta, dx, dy, dz);
        form_C_B_u_3DSOL(20, ca, cb, c, dx, dy, dz, u, point_temperature(N, T, 20) * d * alpha, cursor);
    }
}

void form_stresses_3DSOL8T(double *values, const double *u, const double *x, const double *y, const double *z,
                           double ca, double cb, double c)
{
    double *cursor = values;
    for (int p = 1; p <= 9; ++p) {
        double N[9], dxi[9], deta[9], dzeta[9], dx[9], dy[9], dz[9];
        shape_hexa8(kHexaXi[p], kHexaEta[p], kHexaZeta[p], N, dxi, deta, dzeta);
        global_derivatives(8, x, y, z, dxi, deta, dzeta, dx, dy, dz);
        form_C_B_u_3DSOL(8, ca, cb, c, dx, dy, dz, u, 0.0, cursor);
    }
}

void mode_amplitudes_3DSOL8(double *amplitudes, const double *u, const double *x, const double *y,
                            const double *z, double ca, double cb, double c)
{
    // -- coupling block (24 x 9 row by row) and mode block (packed) --
    double Kci[24 * 9 + 1] = {}, Kii[9 * 10 / 2 + 1] = {};
    for (double xi : {kGauss2, -kGauss2})
        for (double eta : {kGauss2, -kGauss2})
            for (double zeta : {kGauss2, -kGauss2})
                shape_derivatives_3DSOL8(Kci, Kii, xi, eta, zeta, x, y, z, ca, cb, c);
    // -- amplitudes -Kii^-1 Kui^T u; Kci read as the 9 x 24 coupling by freedom --
    solve_stress_parameters(Kii, Kci, u, 9, 24, amplitudes);
    for (int k = 1; k <= 9; ++k)
        amplitudes[k] = -amplitudes[k];
}

void form_stresses_3DSOL8(double *values, const double *u, const double *x, const double *y, const double *z,
                          double ca, double cb, double c)
{
    double ext[34];
    for (int i = 1; i <= 24; ++i)
        ext[i] = u[i];
    mode_amplitudes_3DSOL8(ext + 24, u, x, y, z, ca, cb, c);
    form_point_stresses_3DSOL8(values, ext, x, y, z, ca, cb, c);
}

void form_point_stresses_3DSOL8(double *values, const double *ext, const double *x, const double *y,
                                const double *z, double ca, double cb, double c)
{
    double *out = values;
    for (int p = 1; p <= 9; ++p) {
        const double xi = kHexaXi[p], eta = kHexaEta[p], zeta = kHexaZeta[p];
        // The modes ride along as nodes 9..11 with zero coordinates: they map
        // with the point's inverse Jacobian and add nothing to it.
        double N[9], xe[12] = {}, ye[12] = {}, ze[12] = {}, dxi[12] = {}, deta[12] = {}, dzeta[12] = {};
        shape_hexa8(xi, eta, zeta, N, dxi, deta, dzeta);
        for (int i = 1; i <= 8; ++i) {
            xe[i] = x[i];
            ye[i] = y[i];
            ze[i] = z[i];
        }
        dxi[9] = -2.0 * xi;
        deta[10] = -2.0 * eta;
        dzeta[11] = -2.0 * zeta;
        double dx[12], dy[12], dz[12];
        global_derivatives(11, xe, ye, ze, dxi, deta, dzeta, dx, dy, dz);
        // -- strains of the nodes and of the modes P1, P2, P3 (x, y, z each) --
        double e[6] = {};
        for (int i = 1; i <= 8; ++i)
            add_strains(e, dx[i], dy[i], dz[i], ext[3 * i - 2], ext[3 * i - 1], ext[3 * i]);
        for (int k = 0; k < 3; ++k)
            add_strains(e, dx[9 + k], dy[9 + k], dz[9 + k], ext[25 + 3 * k], ext[26 + 3 * k], ext[27 + 3 * k]);
        stresses_of(e, ca, cb, c, 0.0, out);
        out += 6;
    }
}

std::vector<double> solve_element_equation(const double *K, const double *f, const double *x, const double *y)
{
    const char *routine = "solve_element_equation";
    // -- the full matrix, row pointers for the LU --
    double A[24][24];
    double *rows[24];
    for (int i = 0; i < 24; ++i) {
        rows[i] = A[i];
        for (int j = 0; j < 24; ++j)
            A[i][j] = K[packed_index(i + 1, j + 1, 24)];
    }
    // -- nodes a and c: the first of smallest and of largest x --
    int a = 1, cn = 1;
    for (int k = 2; k <= 8; ++k) {
        if (x[k] < x[a])
            a = k;
        if (x[k] > x[cn])
            cn = k;
    }
    // -- node o: the first farthest from the line a-c in the x-y plane --
    const double lx = x[cn] - x[a], ly = y[cn] - y[a];
    int o = 0;
    double far = 0.0;
    if (x[cn] > x[a])
        for (int k = 1; k <= 8; ++k) {
            const double dist = std::fabs(lx * (y[k] - y[a]) - ly * (x[k] - x[a]));
            if (dist > far) {
                far = dist;
                o = k;
            }
        }
    // rule: a degenerate element (one x, or every node on the line) has no supports
    if (o == 0)
        stop_with_error_named("Gleichungsloesung nicht moeglich,", routine);
    // -- soft supports of the six rigid-body motions --
    for (int i = 0; i < 3; ++i)
        A[3 * a - 3 + i][3 * a - 3 + i] *= 100000.0;
    A[3 * cn - 2][3 * cn - 2] *= 100000.0;
    A[3 * cn - 1][3 * cn - 1] *= 100000.0;
    A[3 * o - 1][3 * o - 1] *= 100000.0;
    // -- decompose and substitute --
    std::vector<double> v(25, 0.0);
    std::int32_t permutation[24], sign = 0;
    if (dense_lu_solve(0, 24, rows, rows, permutation, f + 1, v.data() + 1, &sign) != 0)
        stop_with_error_named("Gleichungsloesung nicht moeglich,", routine);
    return v;
}

// solver/elements/shell_family.cpp — what the two flat shells 3DSH3 and 3DSH4
// share: the condensation K = G^T H^-1 G of an assumed-stress part, the local
// axes from nodes 1, 2, 3 and the local node coordinates, the outward normal
// of an edge, the bilinear shape functions of 3DSH4, the gathering of an
// element's checked values, coordinates and thicknesses, the placement of the membrane, plate and drilling
// blocks into the element matrix with the turn to global axes, and the check
// of the element values that keeps a singular compliance out of the kernels.
//
// The parts are small (at most 11 stress parameters and 12 freedoms per
// part, 24 element freedoms), so the work areas are fixed-size local arrays.
#include "solver/elements/shells.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/memory.h"
#include "common/vec3.h"
#include "solver/elements/continuum_checks.h"
#include "solver/frame/messages.h"

// Entry (i, j) of a packed symmetric matrix of order n, either triangle.
static inline double packed_get(const double *K, int i, int j, int n)
{
    return K[packed_index(i, j, n)];
}

void condense_3DSH(double *H, double *G, double *K, int nb, int nq)
{
    constexpr int kMaxB = 11;
    constexpr int kMaxQ = 12;
    assert(nb >= 1 && nb <= kMaxB && nq >= 1 && nq <= kMaxQ);   // invariant: capacity

    // -- Cholesky factor H = L L^T, column by column (no pivoting) --
    double L[kMaxB + 1][kMaxB + 1] = {};
    for (int j = 1; j <= nb; ++j) {
        double sum = H[j * (j - 1) / 2 + j];
        for (int k = 1; k < j; ++k)
            sum -= L[j][k] * L[j][k];
        L[j][j] = std::sqrt(sum);
        for (int i = j + 1; i <= nb; ++i) {
            double v = H[i * (i - 1) / 2 + j];   // H(j, i), j < i
            for (int k = 1; k < j; ++k)
                v -= L[i][k] * L[j][k];
            L[i][j] = v / L[j][j];
        }
    }

    // -- Y = L^-1 G, one column of G at a time --
    double Y[kMaxB + 1][kMaxQ + 1] = {};
    for (int c = 1; c <= nq; ++c) {
        for (int i = 1; i <= nb; ++i) {
            double v = G[(c - 1) * nb + i];
            for (int k = 1; k < i; ++k)
                v -= L[i][k] * Y[k][c];
            Y[i][c] = v / L[i][i];
        }
    }

    // -- K += Y^T Y, upper triangle row by row --
    for (int i = 1; i <= nq; ++i)
        for (int j = i; j <= nq; ++j) {
            double v = 0.0;
            for (int k = 1; k <= nb; ++k)
                v += Y[k][i] * Y[k][j];
            K[packed_index(i, j, nq)] += v;
        }

    private_free(H);
    private_free(G);
}

int local_axes_3DSH(const double *x, const double *y, const double *z, double R[3][3])
{
    double d12[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    double d13[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    double n[3];
    cross3(d12, d13, n);
    // rule: node 2 must not lie on node 1, nodes 1, 2, 3 must span a plane
    // (exact comparison; near-degenerate elements pass)
    if (normalize3(d12) == 0.0 || normalize3(n) == 0.0)
        return -1;
    double ey[3];
    cross3(n, d12, ey);
    for (int k = 0; k < 3; ++k) {
        R[0][k] = d12[k];
        R[1][k] = ey[k];
        R[2][k] = n[k];
    }
    return 0;
}

void local_coordinates_3DSH(const double *x, const double *y, const double *z, const double R[3][3], int nnode,
                            double *xl, double *yl)
{
    for (int i = 1; i <= nnode; ++i) {
        const double P[3] = {x[i], y[i], z[i]};
        xl[i] = dot3(R[0], P);
        yl[i] = dot3(R[1], P);
    }
}

void edge_frame_3DSH(const double *xl, const double *yl, int i, int j, double &L, double &nx, double &ny)
{
    const double dx = xl[j] - xl[i], dy = yl[j] - yl[i];
    L = std::sqrt(dx * dx + dy * dy);
    const double tx = dx / L, ty = dy / L;
    nx = ty;
    ny = -tx;
}

void shape_3DSH4(double xi, double eta, double N[5], double Nxi[5], double Neta[5])
{
    N[1] = (1.0 + xi) * (1.0 + eta) / 4.0;
    N[2] = (1.0 - xi) * (1.0 + eta) / 4.0;
    N[3] = (1.0 - xi) * (1.0 - eta) / 4.0;
    N[4] = (1.0 + xi) * (1.0 - eta) / 4.0;
    Nxi[1] = (1.0 + eta) / 4.0;
    Nxi[2] = -(1.0 + eta) / 4.0;
    Nxi[3] = -(1.0 - eta) / 4.0;
    Nxi[4] = (1.0 - eta) / 4.0;
    Neta[1] = (1.0 + xi) / 4.0;
    Neta[2] = (1.0 - xi) / 4.0;
    Neta[3] = -(1.0 - xi) / 4.0;
    Neta[4] = -(1.0 + xi) / 4.0;
}

void gather_element_3DSH(const element_record &rec, const double *MP, const double *GP, int nnode, double *x,
                         double *y, double *z, double *t, const char *routine)
{
    // -- element values: a singular compliance never reaches the kernel --
    check_values_3DSH(rec, MP, GP, nnode, routine);

    // -- node coordinates (centred) and thicknesses --
    std::int32_t nodes[5] = {};
    for (int k = 1; k <= nnode; ++k)
        nodes[k] = rec.node(k);
    gather_node_coordinates(rec, nodes, nnode, x, y, z, routine);
    centre_coordinates(x, y, z, nnode);
    t[0] = 0.0;
    for (int k = 1; k <= nnode; ++k)
        t[k] = GP[k - 1];
}

void place_local_3DSH(double *K, int nnode, const double *Km, const double *Kp, const double *Kd,
                      const double R[3][3])
{
    const int n = 6 * nnode;   // element freedoms
    std::vector<double> Kl(static_cast<std::size_t>(n) * n, 0.0);
    auto at = [&](int i, int j) -> double & {   // 1-based local freedoms
        return Kl[static_cast<std::size_t>(i - 1) * n + (j - 1)];
    };

    // -- membrane (u, v), plate (w, thx, thy) and drilling (thz) blocks --
    for (int a = 1; a <= nnode; ++a)
        for (int b = 1; b <= nnode; ++b) {
            for (int p = 1; p <= 2; ++p)
                for (int q = 1; q <= 2; ++q)
                    at(6 * (a - 1) + p, 6 * (b - 1) + q) =
                        packed_get(Km, 2 * (a - 1) + p, 2 * (b - 1) + q, 2 * nnode);
            for (int p = 1; p <= 3; ++p)
                for (int q = 1; q <= 3; ++q)
                    at(6 * (a - 1) + 2 + p, 6 * (b - 1) + 2 + q) =
                        packed_get(Kp, 3 * (a - 1) + p, 3 * (b - 1) + q, 3 * nnode);
            at(6 * a, 6 * b) = packed_get(Kd, a, b, nnode);
        }

    // -- K_g = T^T K_l T block by block: R^T K_ab R for every 3 x 3 block --
    add_global_3DSH(K, Kl.data(), n, R);
}

void add_global_3DSH(double *K, const double *Kl, int n, const double R[3][3])
{
    const int nblock = n / 3;
    auto at = [&](int i, int j) { return Kl[static_cast<std::size_t>(i - 1) * n + (j - 1)]; };
    for (int A = 0; A < nblock; ++A)
        for (int B = A; B < nblock; ++B) {
            double tmp[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    double v = 0.0;
                    for (int k = 0; k < 3; ++k)
                        v += at(3 * A + i + 1, 3 * B + k + 1) * R[k][j];
                    tmp[i][j] = v;
                }
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    const int gi = 3 * A + i + 1;
                    const int gj = 3 * B + j + 1;
                    if (gi > gj)
                        continue;   // lower part of a diagonal block
                    double v = 0.0;
                    for (int k = 0; k < 3; ++k)
                        v += R[k][i] * tmp[k][j];
                    K[packed_index(gi, gj, n)] += v;
                }
        }
}

// Stops with "Element <e> of group <g> has <what> ('<routine>')".
[[noreturn]] static void stop_element(const element_record &rec, const char *what, const char *routine)
{
    char text[256];
    std::snprintf(text, sizeof text, "Element %d of group %d has %s ('%s')", rec.element(), rec.group(), what,
                  routine);
    stop_with_error(text);
}

void check_values_3DSH(const element_record &rec, const double *MP, const double *GP, int nnode,
                       const char *routine)
{
    assert(MP && GP);   // invariant: resolved by the dispatcher
    // rule: the compliances need 0 < E < inf, -1 < nu < 1 and 0 < t < inf
    // (NaN fails too; an infinite E or t makes a compliance vanish)
    if (!(MP[0] > 0.0))
        stop_element(rec, "a modulus of elasticity not above 0", routine);
    if (!std::isfinite(MP[0]))
        stop_element(rec, "a modulus of elasticity that is not finite", routine);
    if (!(MP[1] > -1.0 && MP[1] < 1.0))
        stop_element(rec, "a Poisson's ratio not between -1 and 1", routine);
    check_thicknesses(rec.group(), rec.element(), GP, nnode, routine);
}

// Place of (i, j), i <= j, in a column-by-column upper triangle.
static inline int compliance_at(int i, int j)
{
    return j * (j - 1) / 2 + i;
}

void add_membrane_compliance_3DSH(double *Hm, double c, double xp, double yp, double d, double e)
{
    Hm[compliance_at(1, 1)] += c;
    Hm[compliance_at(1, 2)] += c * yp;
    Hm[compliance_at(2, 2)] += c * yp * yp;
    Hm[compliance_at(1, 3)] += d * c;
    Hm[compliance_at(2, 3)] += d * c * yp;
    Hm[compliance_at(3, 3)] += c;
    Hm[compliance_at(1, 4)] += d * c * xp;
    Hm[compliance_at(2, 4)] += d * c * xp * yp;
    Hm[compliance_at(3, 4)] += c * xp;
    Hm[compliance_at(4, 4)] += c * xp * xp;
    Hm[compliance_at(5, 5)] += e * c;
}

// The eleven moment and two shear terms of the plate field at (xp, yp),
// indexes 1..11.
struct PlateField {
    double Mx[12] = {}, My[12] = {}, Mxy[12] = {}, Qx[12] = {}, Qy[12] = {};
};

static PlateField plate_field(double xp, double yp)
{
    PlateField f;
    f.Mx[1] = 1.0;  f.Mx[2] = xp;  f.Mx[3] = yp;  f.Mx[4] = xp * yp;
    f.My[5] = 1.0;  f.My[6] = xp;  f.My[7] = yp;  f.My[8] = xp * yp;
    f.Mxy[9] = 1.0; f.Mxy[10] = xp; f.Mxy[11] = yp;
    f.Qx[2] = 1.0;  f.Qx[4] = yp;  f.Qx[11] = -1.0;
    f.Qy[7] = 1.0;  f.Qy[8] = xp;  f.Qy[10] = -1.0;
    return f;
}

void add_plate_compliance_3DSH(double *Hp, double c, double xp, double yp, double tp, double E, double nu)
{
    const PlateField f = plate_field(xp, yp);
    const double cb = c * 12.0 / (E * tp * tp * tp);   // bending compliance factor
    const double cs = 0.2 * (1.0 + nu) * tp * tp;      // shear relative to bending
    const double ct = 2.0 * (1.0 + nu);
    for (int q = 1; q <= 11; ++q)
        for (int p = 1; p <= q; ++p) {
            const double v = f.Mx[p] * f.Mx[q] + f.My[p] * f.My[q] - nu * (f.Mx[p] * f.My[q] + f.My[p] * f.Mx[q]) +
                             ct * f.Mxy[p] * f.Mxy[q] + cs * (f.Qx[p] * f.Qx[q] + f.Qy[p] * f.Qy[q]);
            Hp[compliance_at(p, q)] += cb * v;
        }
}

void add_membrane_boundary_3DSH(double *Gm, int ni, int nj, double Ni, double Nj, double xp, double yp,
                                double nx, double ny, double c)
{
    // membrane terms of parameter beta at the point
    const double Nx[6] = {0.0, 1.0, yp, 0.0, 0.0, 0.0};
    const double Ny[6] = {0.0, 0.0, 0.0, 1.0, xp, 0.0};
    const double Nxy[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 1.0};
    const int node[2] = {ni, nj};
    const double N[2] = {Ni, Nj};
    for (int k = 0; k < 2; ++k) {
        const int qu = 2 * node[k] - 1;   // u freedom of the node
        const int qv = 2 * node[k];       // v freedom
        for (int beta = 1; beta <= 5; ++beta) {
            Gm[(qu - 1) * 5 + beta] += c * (Nx[beta] * nx + Nxy[beta] * ny) * N[k];
            Gm[(qv - 1) * 5 + beta] += c * (Nxy[beta] * nx + Ny[beta] * ny) * N[k];
        }
    }
}

void add_plate_boundary_3DSH(double *Gp, int ni, int nj, double xi, double L, double xp, double yp, double nx,
                             double ny, double c)
{
    const PlateField f = plate_field(xp, yp);
    // -- edge fields: Hermite functions and their xi-derivatives --
    const double xi2 = xi * xi, xi3 = xi2 * xi;
    const double H1 = (2.0 - 3.0 * xi + xi3) / 4.0;
    const double H2 = (L / 8.0) * (1.0 - xi - xi2 + xi3);
    const double H3 = (2.0 + 3.0 * xi - xi3) / 4.0;
    const double H4 = (L / 8.0) * (-1.0 - xi + xi2 + xi3);
    const double dH1 = (-3.0 + 3.0 * xi2) / 4.0;
    const double dH2 = (L / 8.0) * (-1.0 - 2.0 * xi + 3.0 * xi2);
    const double dH3 = (3.0 - 3.0 * xi2) / 4.0;
    const double dH4 = (L / 8.0) * (-1.0 + 2.0 * xi + 3.0 * xi2);
    const double ds = 2.0 / L;   // d xi / d s

    const int node[2] = {ni, nj};
    const double Hw[2] = {H1, H3}, Hs[2] = {H2, H4};
    const double dHw[2] = {dH1, dH3}, dHs[2] = {dH2, dH4};
    const double Nl[2] = {(1.0 - xi) / 2.0, (1.0 + xi) / 2.0};

    for (int k = 0; k < 2; ++k) {
        // unit values of w, thx, thy of the node: (w, dw/ds, dw/dn) on the edge
        const double w[3] = {Hw[k], Hs[k] * nx, Hs[k] * ny};
        const double wsd[3] = {ds * dHw[k], ds * dHs[k] * nx, ds * dHs[k] * ny};
        const double wn[3] = {0.0, Nl[k] * ny, -Nl[k] * nx};
        for (int m = 0; m < 3; ++m) {
            const int q = 3 * (node[k] - 1) + m + 1;
            for (int beta = 1; beta <= 11; ++beta) {
                const double Mn = nx * nx * f.Mx[beta] + ny * ny * f.My[beta] - 2.0 * nx * ny * f.Mxy[beta];
                const double Mns = (f.My[beta] - f.Mx[beta]) * nx * ny + (ny * ny - nx * nx) * f.Mxy[beta];
                const double Qn = nx * f.Qx[beta] + ny * f.Qy[beta];
                Gp[(q - 1) * 11 + beta] += c * (Mn * wn[m] + Mns * wsd[m] - Qn * w[m]);
            }
        }
    }
}

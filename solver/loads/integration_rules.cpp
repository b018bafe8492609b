// solver/loads/integration_rules.cpp — shape functions, Jacobians and the
// shell axes shared by the element-load kernels.
#include "solver/loads/integration_rules.h"

#include <cmath>
#include <cstdio>

#include "solver/elements/interpolate.h"
#include "solver/frame/messages.h"

namespace {

// Natural corner positions of the quadrilateral and of the hexahedron.
constexpr double kQuadA[5] = {0.0, 1.0, -1.0, -1.0, 1.0};
// Read with kQuadA, corners 1 to 4 are (1, 1), (-1, 1), (-1, -1), (1, -1), counterclockwise in the
// a-b plane. Entry 0 is padding, because nodes count from 1.
constexpr double kQuadB[5] = {0.0, 1.0, 1.0, -1.0, -1.0};
// Hexahedron nodes 1 to 4 lie on the face c = 1 and nodes 5 to 8 on c = -1.
constexpr double kHexaC[9] = {0.0, 1.0, 1.0, 1.0, 1.0, -1.0, -1.0, -1.0, -1.0};

} // namespace

// L2 and L3 are the free area coordinates; the first one follows from their sum being 1, so N
// always adds up to 1.
void shape_triangle3(double L2, double L3, double *N)
{
    N[1] = 1.0 - L2 - L3;
    N[2] = L2;
    N[3] = L3;
}

// Bilinear functions, each 1 at its own corner and 0 at the others: at corner 2, (-1, 1), fa = fb
// = 2 gives N[2] = 1. Either derivative array may be null and is then skipped.
void shape_quad4(double a, double b, double *N, double *dNa, double *dNb)
{
    for (int k = 1; k <= 4; ++k) {
        const double fa = 1.0 + a * kQuadA[k], fb = 1.0 + b * kQuadB[k];
        N[k] = fa * fb * 0.25;
        if (dNa)
            dNa[k] = kQuadA[k] * fb * 0.25;
        if (dNb)
            dNb[k] = kQuadB[k] * fa * 0.25;
    }
}

// Quadratic functions with corners 1 to 4 and midside nodes 5 to 8. At the centre each corner
// gives -0.25 and each midside node 0.5, which still adds up to 1.
void shape_quad8(double a, double b, double *N, double *dNa, double *dNb)
{
    // -- corners --
    for (int k = 1; k <= 4; ++k) {
        const double ak = kQuadA[k], bk = kQuadB[k];
        const double fa = 1.0 + a * ak, fb = 1.0 + b * bk;
        // The third factor makes a corner function vanish at the midside nodes too: for corner 1
        // at node 5, (0, 1), it is 0 + 1 - 1 = 0.
        N[k] = fa * fb * (a * ak + b * bk - 1.0) * 0.25;
        if (dNa)
            dNa[k] = ak * fb * (2.0 * a * ak + b * bk) * 0.25;
        if (dNb)
            dNb[k] = bk * fa * (a * ak + 2.0 * b * bk) * 0.25;
    }
    // -- midside nodes 5 (0, 1), 6 (-1, 0), 7 (0, -1), 8 (1, 0) --
    const double mid_b[2] = {1.0, -1.0};   // nodes 5, 7
    // The index 5 + 2 i reaches nodes 5 and 7, whose functions are quadratic in a and linear in b.
    for (int i = 0; i < 2; ++i) {
        const int k = 5 + 2 * i;
        const double bk = mid_b[i];
        N[k] = (1.0 - a * a) * (1.0 + b * bk) * 0.5;
        if (dNa)
            dNa[k] = -a * (1.0 + b * bk);
        if (dNb)
            dNb[k] = bk * (1.0 - a * a) * 0.5;
    }
    const double mid_a[2] = {-1.0, 1.0};   // nodes 6, 8
    // Nodes 6 and 8 swap the roles: quadratic in b, linear in a.
    for (int i = 0; i < 2; ++i) {
        const int k = 6 + 2 * i;
        const double ak = mid_a[i];
        N[k] = (1.0 + a * ak) * (1.0 - b * b) * 0.5;
        if (dNa)
            dNa[k] = ak * (1.0 - b * b) * 0.5;
        if (dNb)
            dNb[k] = -b * (1.0 + a * ak);
    }
}

void shape_tetra4(double L2, double L3, double L4, double *N)
{
    N[1] = 1.0 - L2 - L3 - L4;
    N[2] = L2;
    N[3] = L3;
    N[4] = L4;
}

// Triangle functions times a linear function of c. Nodes 1 to 3 belong to c = -1 and 4 to 6 to c =
// 1, the reverse of the hexahedron's face order.
void shape_wedge6(double L2, double L3, double c, double *N, double *dN2, double *dN3, double *dNc)
{
    const double L[4] = {0.0, 1.0 - L2 - L3, L2, L3};
    // The first area coordinate depends on both L2 and L3, hence the -1 in each derivative table.
    const double d2[4] = {0.0, -1.0, 1.0, 0.0};   // dL_k / dL2
    const double d3[4] = {0.0, -1.0, 0.0, 1.0};   // dL_k / dL3
    const double lower = (1.0 - c) * 0.5, upper = (1.0 + c) * 0.5;
    for (int k = 1; k <= 3; ++k) {
        N[k] = L[k] * lower;
        N[k + 3] = L[k] * upper;
        if (dN2) {
            dN2[k] = d2[k] * lower;
            dN2[k + 3] = d2[k] * upper;
        }
        if (dN3) {
            dN3[k] = d3[k] * lower;
            dN3[k + 3] = d3[k] * upper;
        }
        if (dNc) {
            dNc[k] = -L[k] * 0.5;
            dNc[k + 3] = L[k] * 0.5;
        }
    }
}

void shape_hexa8(double a, double b, double c, double *N, double *dNa, double *dNb, double *dNc)
{
    for (int k = 1; k <= 8; ++k) {
        // Nodes 5 to 8 repeat the a and b positions of nodes 1 to 4; only c differs.
        const int q = k <= 4 ? k : k - 4;
        const double ak = kQuadA[q], bk = kQuadB[q], ck = kHexaC[k];
        const double fa = 1.0 + a * ak, fb = 1.0 + b * bk, fc = 1.0 + c * ck;
        N[k] = fa * fb * fc * 0.125;
        if (dNa)
            dNa[k] = ak * fb * fc * 0.125;
        if (dNb)
            dNb[k] = bk * fa * fc * 0.125;
        if (dNc)
            dNc[k] = ck * fa * fb * 0.125;
    }
}

// Determinant of the map from (a, b) to (x, y) at the point where the derivatives were taken; both
// derivative arrays are required. It is positive for counterclockwise node order, and a square of
// side 2 aligned with the natural axes gives 1.
double plane_jacobian(int n, const double *dNa, const double *dNb, const double *x, const double *y)
{
    double xa = 0.0, ya = 0.0, xb = 0.0, yb = 0.0;
    for (int k = 1; k <= n; ++k) {
        xa += dNa[k] * x[k];
        ya += dNa[k] * y[k];
        xb += dNb[k] * x[k];
        yb += dNb[k] * y[k];
    }
    return xa * yb - ya * xb;
}

namespace {

double det3(const double J[3][3])
{
    return J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) - J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
           J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
}

} // namespace

// Works for any node count n, as long as the three derivative arrays and the coordinates share the
// same 1-based node order.
double solid_jacobian(int n, const double *dNa, const double *dNb, const double *dNc, const double *x,
                      const double *y, const double *z)
{
    const double *d[3] = {dNa, dNb, dNc};
    const double *c[3] = {x, y, z};
    double J[3][3];
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s) {
            double sum = 0.0;
            for (int k = 1; k <= n; ++k)
                sum += d[r][k] * c[s][k];
            // Row r is the natural direction, column s the global axis.
            J[r][s] = sum;
        }
    return det3(J);
}

// Same matrix and determinant as solid_jacobian with n = 8, but the sums go through interpolate8,
// with the derivatives in place of shape function values.
double hexa8_jacobian(const double *dNa, const double *dNb, const double *dNc, const double *x,
                      const double *y, const double *z)
{
    const double *d[3] = {dNa, dNb, dNc};
    const double *c[3] = {x, y, z};
    double J[3][3];
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            J[r][s] = interpolate8(d[r][1], d[r][2], d[r][3], d[r][4], d[r][5], d[r][6], d[r][7], d[r][8], c[s]);
    return det3(J);
}

// Twice the signed area, constant over the element: nodes (0, 0), (1, 0), (0, 1) give 1 for an
// area of 0.5. Clockwise order makes it negative.
double triangle_jacobian(const double *x, const double *y)
{
    return (x[2] - x[1]) * (y[3] - y[1]) - (x[3] - x[1]) * (y[2] - y[1]);
}

// Six times the signed volume, as the triple product of the edges from node 1. It is positive when
// node 4 lies on the side to which the normal of 1-2-3 points by the right-hand rule.
double tetra_jacobian(const double *x, const double *y, const double *z)
{
    const double a[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double b[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    const double c[3] = {x[4] - x[1], y[4] - y[1], z[4] - z[1]};
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// Builds a right-handed unit frame from nodes 1 to 3 only: ex along 1-2, ez normal to their plane.
// Nodes (0, 0, 0), (2, 0, 0), (0, 3, 0) give n = (0, 0, 6) and hence the global axes.
bool shell_local_axes(const double *x, const double *y, const double *z, double ex[3], double ey[3],
                      double ez[3])
{
    const double d[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double v[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    const double n[3] = {d[1] * v[2] - d[2] * v[1], d[2] * v[0] - d[0] * v[2], d[0] * v[1] - d[1] * v[0]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double nlen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Must come before the divisions; on false the three axes are left unwritten.
    if (len == 0.0 || nlen == 0.0)
        return false;
    for (int i = 0; i < 3; ++i) {
        ex[i] = d[i] / len;
        ez[i] = n[i] / nlen;
    }
    // ez x ex is already of unit length, since both are unit vectors at right angles, so ey needs
    // no scaling.
    ey[0] = ez[1] * ex[2] - ez[2] * ex[1];
    ey[1] = ez[2] * ex[0] - ez[0] * ex[2];
    ey[2] = ez[0] * ex[1] - ez[1] * ex[0];
    return true;
}

void shell_plane_frame(int n, const double *x, const double *y, const double *z, const char *routine, double ex[3],
                       double ey[3], double ez[3], double *xl, double *yl)
{
    if (!shell_local_axes(x, y, z, ex, ey, ez)) {   // job data: coincident or collinear nodes 1, 2, 3
        char text[200];
        std::snprintf(text, sizeof text, "message from '%s': invalid local axes", routine);
        stop_with_error(text);
    }
    // Projects the global position vectors without subtracting node 1, so xl and yl carry a
    // constant offset that cancels in coordinate differences. Any distance of a fourth or later
    // node from the plane of 1-2-3 is dropped.
    for (int k = 1; k <= n; ++k) {
        xl[k] = ex[0] * x[k] + ex[1] * y[k] + ex[2] * z[k];
        yl[k] = ey[0] * x[k] + ey[1] * y[k] + ey[2] * z[k];
    }
}

// solver/loads/integration_rules.h — the integration rules and shape
// functions of the element-load kernels that integrate over an element: the
// self-weight kernels (selfweight_loads.cpp) and the face-pressure and
// temperature kernels built on them.  The centrifugal and rotational-
// acceleration kernels keep their own copies of their rules.
//
// Tables hold exactly the stored digits; a kernel that uses them must not
// replace them by "better" values, because the load vectors (and the totals
// tested against them) follow from these digits.
//
// Natural node positions (node k of the element's node list):
// - triangle: area coordinates L1 = 1 - L2 - L3, node k at L_k = 1;
// - quadrilateral: (a_k, b_k) = (1, 1), (-1, 1), (-1, -1), (1, -1) for nodes
//   1 to 4; the 8-node quadrilateral adds the midside nodes 5 to 8 at (0, 1),
//   (-1, 0), (0, -1), (1, 0) (node 4 + k between corners k and k + 1);
// - tetrahedron: volume coordinates L1 = 1 - L2 - L3 - L4;
// - wedge: nodes 1 to 3 at c = -1, 4 to 6 above them at c = +1;
// - hexahedron: nodes 1 to 4 on the face c = +1 in the corner order of the
//   quadrilateral, node k + 4 below node k at c = -1.
// Shape-function arrays are 1-based [1..n]; derivative outputs may be null.
#pragma once

#include "solver/elements/quadratic_solids.h"

namespace load_rules {

// Gauss-Legendre 2 points per direction; the weights are 1 and not stored
// (the kernels multiply by nothing).
inline constexpr double kGauss2[2] = {0.577350269189626, -0.577350269189626};

// Gauss-Legendre 3 points per direction and their weights.
inline constexpr double kGauss3[3] = {-0.774596669241483, 0.0, 0.774596669241483};
inline constexpr double kGauss3Weight[3] = {0.5555555555556, 0.8888888888889, 0.5555555555556};

// Triangle, 4 points (degree 3): L2, L3, weight.  The weights sum to 1/2:
// they multiply |det J|, twice the area.
inline constexpr double kTriangle4[4][3] = {
    {0.333333333333333, 0.333333333333333, -0.28125},
    {0.2, 0.2, 0.260416666666666},
    {0.6, 0.2, 0.260416666666666},
    {0.2, 0.6, 0.260416666666666},
};

// The 7-point triangle rule (degree 5): the elements' own table
// (quadratic_solids.h).
using ::kTriangle7;

// Tetrahedron, 4 points (degree 2): L2, L3, L4, weight.  The weights sum to
// 0.1666666668 (they multiply |det J|, six times the volume), so a total
// comes out 8e-10 above the exact one.
inline constexpr double kTetra4[4][4] = {
    {0.1381966, 0.1381966, 0.1381966, 0.0416666667},
    {0.5854102, 0.1381966, 0.1381966, 0.0416666667},
    {0.1381966, 0.5854102, 0.1381966, 0.0416666667},
    {0.1381966, 0.1381966, 0.5854102, 0.0416666667},
};

// 2 pi for the integrals over the circumference of axisymmetric elements.
inline constexpr double kTwoPi = 6.283185307179586;

} // namespace load_rules

// Linear triangle: N[1..3] = 1 - L2 - L3, L2, L3.
void shape_triangle3(double L2, double L3, double *N);

// Bilinear quadrilateral: N[1..4] = (1 + a a_k)(1 + b b_k) / 4 and the
// derivatives by a and b.
void shape_quad4(double a, double b, double *N, double *dNa, double *dNb);

// The linear triangle and the bilinear quadrilateral as functors of the
// face and plane loops: N, dN/da, dN/db [1..n] at a point (a, b), for the
// triangle a = L2, b = L3 with their constant derivatives.
struct Triangle3Derivatives {
    void operator()(double a, double b, double *N, double *dNa, double *dNb) const
    {
        shape_triangle3(a, b, N);
        dNa[1] = -1.0, dNa[2] = 1.0, dNa[3] = 0.0;
        dNb[1] = -1.0, dNb[2] = 0.0, dNb[3] = 1.0;
    }
};

struct Quad4Derivatives {
    void operator()(double a, double b, double *N, double *dNa, double *dNb) const { shape_quad4(a, b, N, dNa, dNb); }
};

// Serendipity quadrilateral of 8 nodes: corners (1 + a a_k)(1 + b b_k)(a a_k
// + b b_k - 1) / 4, midside nodes (1 - a^2)(1 + b b_k) / 2 or (1 + a a_k)(1 -
// b^2) / 2; N[1..8] and the derivatives by a and b.
void shape_quad8(double a, double b, double *N, double *dNa, double *dNb);

// Linear tetrahedron: N[1..4] = 1 - L2 - L3 - L4, L2, L3, L4.
void shape_tetra4(double L2, double L3, double L4, double *N);

// Six-node wedge: N_k = L_k (1 - c) / 2, N_k+3 = L_k (1 + c) / 2 (k = 1..3,
// L1 = 1 - L2 - L3); N[1..6] and the derivatives by L2, L3 and c.
void shape_wedge6(double L2, double L3, double c, double *N, double *dN2, double *dN3, double *dNc);

// Trilinear hexahedron: N[1..8] = (1 + a a_k)(1 + b b_k)(1 + c c_k) / 8 and
// the derivatives by a, b and c.
void shape_hexa8(double a, double b, double c, double *N, double *dNa, double *dNb, double *dNc);

// Signed det J of the map (a, b) -> (x, y) of an n-node plane element at a
// point, from the natural derivatives dNa, dNb [1..n] and x, y [1..n].
double plane_jacobian(int n, const double *dNa, const double *dNb, const double *x, const double *y);

// Signed det J of the map (a, b, c) -> (x, y, z) of an n-node solid at a
// point (rows a, b, c; columns x, y, z).
double solid_jacobian(int n, const double *dNa, const double *dNb, const double *dNc, const double *x,
                      const double *y, const double *z);

// Signed det J of the map (a, b, c) -> (x, y, z) of an eight-node
// hexahedron at a point: each entry an interpolate8 of the derivatives with
// the node coordinates x, y, z [1..8].
double hexa8_jacobian(const double *dNa, const double *dNb, const double *dNc, const double *x,
                      const double *y, const double *z);

// Twice the signed area of the triangle of nodes 1, 2, 3 of x, y:
// (x2 - x1)(y3 - y1) - (x3 - x1)(y2 - y1).
double triangle_jacobian(const double *x, const double *y);

// Six times the signed volume of the tetrahedron of nodes 1 to 4: the
// triple product of the edges from node 1.
double tetra_jacobian(const double *x, const double *y, const double *z);

// Local axes of a flat shell element from its nodes 1, 2, 3: ex along
// X2 - X1, ez along (X2 - X1) x (X3 - X1), ey = ez x ex, all unit vectors
// (0-based [0..2]).  Returns false, with the axes unset, when |X2 - X1| or
// the cross product is exactly 0.
bool shell_local_axes(const double *x, const double *y, const double *z, double ex[3], double ey[3],
                      double ez[3]);

// The plane of a flat shell element of n (3 or 4) nodes: the axes of
// shell_local_axes and the nodes' in-plane coordinates xl, yl [1..n] along
// ex, ey.  Invalid axes (coincident or collinear nodes 1, 2, 3) stop the run
// with "message from '<routine>': invalid local axes".
void shell_plane_frame(int n, const double *x, const double *y, const double *z, const char *routine, double ex[3],
                       double ey[3], double ez[3], double *xl, double *yl);

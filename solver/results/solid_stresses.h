// solver/results/solid_stresses.h — the six stresses of the solid elements
// at their nodes and a few further points, evaluated directly from the
// strains at each point (nothing extrapolated or averaged), and the small
// supported solve that takes the free thermal displacements out of an
// eight-node hexahedron.
//
// Arrays: values the caller's zero-filled doubles from values[0], six per
// point (sxx, syy, szz, sxy, syz, sxz) in point order; u [1..3n] node by
// node (ux, uy, uz); x, y, z [1..n] (may be centred); T [1..n] the nodal
// temperatures or null (then the thermal term is 0).
//
// Material: the products ca = lambda + 2G, cb = G, c = lambda of
// solid_material_factors (finite for every nu in (-1, 0.5), 0 included),
// d = E/(1 - 2 nu) and alpha; the thermal term th = T d alpha is taken off
// the three normal stresses at a point of temperature T.
//
// Points (natural coordinates), in this order:
//   3DSOL4   nodes 1..4, centroid (0.25, 0.25, 0.25)                5 points
//   3DSOL6   nodes 1..6, centroid (0.3333333333, 0.3333333333, 0)   7
//   3DSOL8   nodes 1..8, centre (0, 0, 0)                           9
//   3DSOL15  nodes 1..15, then kSolid15Points[15..18]               19
//   3DSOL20  nodes 1..20, then kSolid20Points[20..26]               27
#pragma once

#include <cstdint>
#include <vector>

// The evaluation points of the quadratic solids: (p, q, zeta) of 3DSOL15,
// (xi, eta, zeta) of 3DSOL20, nodes first in the element's node order.
extern const double kSolid15Points[19][3];
extern const double kSolid20Points[27][3];

// form_C_B_u_3DSOL: the six stresses C (B u) at one point of an n-node
// solid from the global derivatives dNdx, dNdy, dNdz [1..n], less th on the
// normal ones, written at cursor, which then moves on by six.  n > 20 stops
// with "unexpected error, 'form_C_B_u_3DSOL'".
void form_C_B_u_3DSOL(std::int32_t n, double ca, double cb, double c, const double *dNdx, const double *dNdy,
                      const double *dNdz, const double *u, double th, double *&cursor);

// Tetrahedron (constant strain; T = sum Li Ti at each point) and wedge (T =
// sum Ni Ti, with option "-thav" the mean of the six nodes at every point):
// 30 and 42 values.
void form_stresses_3DSOL4(double *values, const double *u, const double *x, const double *y, const double *z,
                          double ca, double cb, double c, double d, double alpha, const double *T);
void form_stresses_3DSOL6(double *values, const double *u, const double *x, const double *y, const double *z,
                          double ca, double cb, double c, double d, double alpha, const double *T);

// Serendipity wedge and hexahedron (T = sum Ni Ti): 114 and 162 values.
void form_stresses_3DSOL15(double *values, const double *u, const double *x, const double *y, const double *z,
                           double ca, double cb, double c, double d, double alpha, const double *T);
void form_stresses_3DSOL20(double *values, const double *u, const double *x, const double *y, const double *z,
                           double ca, double cb, double c, double d, double alpha, const double *T);

// The plain trilinear hexahedron: 54 values, no thermal term (the caller
// takes the free thermal displacements off u first).
void form_stresses_3DSOL8T(double *values, const double *u, const double *x, const double *y, const double *z,
                           double ca, double cb, double c);

// The hexahedron with its nine incompatible modes 1 - xi^2, 1 - eta^2,
// 1 - zeta^2 (each in x, y, z: P1x, P1y, P1z, P2x, ...): the coupling block
// and the mode block over the 2 x 2 x 2 Gauss points
// (shape_derivatives_3DSOL8), the mode amplitudes -Kii^-1 Kui^T u, then
// form_point_stresses_3DSOL8 on u followed by the amplitudes.  54 values,
// no thermal term.
void form_stresses_3DSOL8(double *values, const double *u, const double *x, const double *y, const double *z,
                          double ca, double cb, double c);

// mode_amplitudes_3DSOL8: the nine amplitudes [1..9] that form_stresses_3DSOL8
// gives the element with displacements u.
void mode_amplitudes_3DSOL8(double *amplitudes, const double *u, const double *x, const double *y,
                            const double *z, double ca, double cb, double c);

// form_point_stresses_3DSOL8: the nine points of the hexahedron from the
// extended vector ext [1..33] (u, then the nine mode amplitudes): strains of
// the trilinear functions and of the mode derivatives (-2 xi, -2 eta,
// -2 zeta mapped with the point's inverse Jacobian).
void form_point_stresses_3DSOL8(double *values, const double *ext, const double *x, const double *y,
                                const double *z, double ca, double cb, double c);

// solve_element_equation: v [1..24] with K v = f for the hexahedron's packed
// 24 x 24 matrix K (values from slot 1) and f [1..24], the six rigid-body
// motions held by soft supports: the diagonal of all three freedoms of node
// a (the first node of smallest x), of the y and z freedoms of node c (the
// first of largest x) and of the z freedom of node o (the first node
// farthest from the line a-c in the x-y plane) times 100000.0; dense LU
// (dense_lu_solve, mode 0).  x, y [1..8] the node coordinates.  A failed
// solve, and an element whose nodes share one x or lie on one line in the
// x-y plane (no supports to be found: a degenerate element), stop with
// "Gleichungsloesung nicht moeglich, 'solve_element_equation'".
std::vector<double> solve_element_equation(const double *K, const double *f, const double *x, const double *y);

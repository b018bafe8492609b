// solver/elements/conduction.h — the integration-point kernels of the heat
// conduction and convection element matrices: one temperature freedom per
// node, the matrix a packed upper triangle of the element's nodes (3 nodes
// 6 values, 4 nodes 10, 6 nodes 21, 8 nodes 36, 2 nodes 3; slot 0 unused).
//
// Conduction: the integral of k grad N_i . grad N_j over the element (times
// the thickness t in plane elements, times max(2 pi r, 0) in axisymmetric
// ones, r the first coordinate); convection: the integral of the film
// coefficient h N_i N_j over the boundary.  Only |det J| scales a point, so
// either node order gives the same matrix.  Each kernel adds the share of
// one point (the whole element for the tetrahedron) and returns K; the
// caller provides the zeroed matrix, the points and weights:
//   triangles (2DPS3, 2DPN3, AXSOL3, SURF3): kTriangle4 (a, b, weight);
//   quadrilaterals, hexahedron, BOUND2: +-kGauss2Point with weight 1, the
//     first coordinate outermost;
//   wedge: zeta outer (2 points) x kTriangle4 inner.
// Node arrays are 1-based in the element's node order.  A point where det J
// (for the surfaces the area vector) vanishes stops the run with a message
// naming the kernel, and the group and element when the caller passes them
// (the trailing arguments; 0 and 0 leave them out): "Jacobian determinant 0
// at an integration point, group <g>, element <e> '<kernel>'", "surface
// area vector 0 at an integration point, group <g>, element <e> '<kernel>'".
#pragma once

#include <cstdint>

// Plane triangle: w k t(a, b) |2A| grad N_i . grad N_j (constant gradients).
double *form_ip_conduction_2DPS3(double *K, double a, double b, const double *x, const double *y, const double *t,
                                 double k, double w, std::int32_t group = 0, std::int32_t element = 0);

// Plane quadrilateral: k t(xi, eta) |det J| grad N_i . grad N_j.
double *form_ip_conduction_2DPS4(double *K, double xi, double eta, const double *x, const double *y,
                                 const double *t, double k, std::int32_t group = 0, std::int32_t element = 0);

// Axisymmetric triangle: w k max(2 pi r(a, b), 0) |2A| grad N_i . grad N_j.
double *form_ip_conduction_AXSOL3(double *K, double a, double b, const double *r, const double *z, double k,
                                  double w, std::int32_t group = 0, std::int32_t element = 0);

// Axisymmetric quadrilateral: k max(2 pi r, 0) |det J| grad N_i . grad N_j.
double *form_ip_conduction_AXSOL4(double *K, double xi, double eta, const double *r, const double *z, double k,
                                  std::int32_t group = 0, std::int32_t element = 0);

// Orthotropic axisymmetric quadrilateral ("-orthoaxi"): max(2 pi r, 0)
// |det J| (kr dN_i/dr dN_j/dr + kz dN_i/dz dN_j/dz).
double *form_ip_conduction_AXSOL4_ortho(double *K, double xi, double eta, const double *r, const double *z,
                                        double kr, double kz, std::int32_t group = 0, std::int32_t element = 0);

// Tetrahedron, whole element: k V grad N_i . grad N_j = k c_i . c_j / (6
// |det J|), c_i the cofactor vectors, det J of the edges from node 1.
double *form_ip_conduction_3DSOL4(double *K, const double *x, const double *y, const double *z, double k,
                                  std::int32_t group = 0, std::int32_t element = 0);

// Wedge: w k |det J| grad N_i . grad N_j at (a, b, zeta); nodes 1..3 at
// zeta = -1, 4..6 at +1.
double *form_ip_conduction_3DSOL6(double *K, double a, double b, double zeta, double w, const double *x,
                                  const double *y, const double *z, double k, std::int32_t group = 0,
                                  std::int32_t element = 0);

// Hexahedron (3DSOL8, 3DSOL8T): k |det J| grad N_i . grad N_j; nodes 1..4 at
// zeta = +1, 5..8 at -1, each face in the order (+1, +1), (-1, +1),
// (-1, -1), (+1, -1).
double *form_ip_conduction_3DSOL8(double *K, double xi, double eta, double zeta, const double *x,
                                  const double *y, const double *z, double k, std::int32_t group = 0,
                                  std::int32_t element = 0);

// Two-node boundary at xi: c N_i N_j with c = s (N1 h1 + N2 h2) L / 2, s the
// interpolated thickness t, or 2 pi r in an axisymmetric job (dimension 1,
// GLV 24; t is then not read).  Coincident nodes stop the run with
// "Boundary element with zero length!!".
double *form_convection_BOUND2(double *K, double xi, const double *x, const double *y, const double *t,
                               const double *h, std::int32_t dimension);

// Three-node surface: w |n| h(a, b) N_i N_j, n = (P2 - P1) x (P3 - P1).
double *form_ip_convection_SURF3(double *K, double a, double b, const double *x, const double *y, const double *z,
                                 const double *h, double w, std::int32_t group = 0, std::int32_t element = 0);

// Four-node surface: |T_xi x T_eta| h(xi, eta) N_i N_j.
double *form_ip_convection_SURF4(double *K, double xi, double eta, const double *x, const double *y,
                                 const double *z, const double *h, std::int32_t group = 0,
                                 std::int32_t element = 0);

// solver/elements/plane8_element.h — the eight-node plane-stress element
// 2DPS8: serendipity shape functions, 3 x 3 Gauss points, isotropic plane
// stress with a thickness per node.  Corners 1 (+1,+1), 2 (-1,+1), 3 (-1,-1),
// 4 (+1,-1); mid-side nodes 5 (edge 1-2), 6 (2-3), 7 (3-4), 8 (4-1).
// Freedoms u_1, v_1, ..., u_8, v_8; strains ex, ey, gxy.
#pragma once

#include "solver/elements/element_frame.h"

// -- integration rule (decimal literals) --
inline constexpr double kGauss3Point[3] = {-0.774596669241483, 0.0, 0.774596669241483};
inline constexpr double kGauss3Weight[3] = {0.5555555555556, 0.8888888888889, 0.5555555555556};

// serendipity8: at (xi, eta), the eight serendipity functions N [1..8] and
// their natural derivatives dxi, deta [1..8]: corners 1 (+1, +1), 2 (-1, +1),
// 3 (-1, -1), 4 (+1, -1), mid-sides 5 (1-2), 6 (2-3), 7 (3-4), 8 (4-1).
void serendipity8(double xi, double eta, double *N, double *dxi, double *deta);

// plane8_geometry: at (xi, eta), the eight shape functions N [1..8] and
// their global derivatives dNdx, dNdy [1..8] (0 when det J is 0) for the
// coordinates x, y [1..8]; returns det J.
double plane8_geometry(double xi, double eta, const double *x, const double *y, double *N,
                       double *dNdx, double *dNdy);

// form_ip_stiffness_2DPS8: adds t(xi, eta) |det J| w_xi w_eta B^T D B of one
// Gauss point to K (16 freedoms), D = e [[1, nu, 0], [nu, 1, 0], [0, 0, g]]
// (nu, g = (1-nu)/2, e = E/(1-nu^2)); x, y, t [1..8].  Returns det J, and
// adds nothing when it is 0.
double form_ip_stiffness_2DPS8(double *K, double xi, double eta, const double *x, const double *y,
                               const double *t, double nu, double g, double e, double wxi,
                               double weta);

// lin_2DPS8_stiffness: the 16 x 16 stiffness of a 2DPS8 element (code 21):
// gathers and centres the eight nodes, thicknesses GP[0..7], checks the
// material, adds the 3 x 3 points.  Another code returns the matrix zero.
// Stops: a thickness not above 0 or not finite, an unusable material,
// det J = 0 at a Gauss point or of both signs among them.
packed_element_matrix lin_2DPS8_stiffness(const element_record &rec, const double *MP,
                                          const double *GP);

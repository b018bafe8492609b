// solver/elements/plane_elements.h — the three- and four-node plane
// elements 2DPS3, 2DPN3, 2DPS4, 2DPN4 and the orthotropic 2DPSO4: linear
// stiffness (gather routines lin_2DPS3_stiffness and lin_2DPS4_stiffness,
// which also serve the axisymmetric AXSOL3 and AXSOL4), point kernels and
// lumped masses, and the plane geometry shared with the eight-node and the
// axisymmetric elements.
//
// Conventions: freedoms u_1, v_1, u_2, v_2, ...; strains ex, ey, gxy
// (engineering shear); 1-based arrays; K a packed upper triangle (row by
// row).  Four-node reference square: node 1 (+1,+1), 2 (-1,+1), 3 (-1,-1),
// 4 (+1,-1), N_i = (1 + xi xi_i)(1 + eta eta_i)/4.  Triangle: N1 = 1-p-q,
// N2 = p, N3 = q.  Only |det J| (|2A|) scales a point and det J enters the
// derivatives squared, so both node orders give the same matrix.
//
// Every point kernel returns the signed det J (2A for the triangles); where
// it is 0 the kernel adds nothing and its caller stops the run
// (stop_zero_jacobian), as it does where the sign differs from the one at
// an earlier point of the element (check_point_jacobian).
#pragma once

#include <cstdint>

#include "solver/elements/element_frame.h"

// -- integration rules (decimal literals) --
inline constexpr double kGauss2Point = 0.577350269189626;   // +/- in each direction, weight 1
// Four-point triangle rule (p, q, w); the weights include the reference area 1/2.
inline constexpr double kTriangle4[4][3] = {
    {0.333333333333333, 0.333333333333333, -0.28125},
    {0.2, 0.2, 0.260416666666666},
    {0.6, 0.2, 0.260416666666666},
    {0.2, 0.6, 0.260416666666666},
};

// -- shared plane geometry --

// plane4_geometry: at (xi, eta) of a four-node element with coordinates x, y
// [1..4]: shape functions N [1..4] and global derivatives dNdx, dNdy [1..4]
// (0 when det J is 0); returns det J = x,xi y,eta - x,eta y,xi.
double plane4_geometry(double xi, double eta, const double *x, const double *y, double *N,
                       double *dNdx, double *dNdy);

// plane_jacobian: from the natural derivatives dNdxi, dNdeta [1..n] of an
// n-node plane element with coordinates x, y [1..n]: det J = x,xi y,eta -
// x,eta y,xi (returned) and the global derivatives dNdx, dNdy [1..n] (0 when
// det J is 0).  Shared by the four- and the eight-node quadrilaterals.
double plane_jacobian(int n, const double *dNdxi, const double *dNdeta, const double *x, const double *y,
                      double *dNdx, double *dNdy);

// triangle_geometry: the constant derivatives of a three-node triangle,
// dNdx [1..3] = b_i / 2A and dNdy [1..3] = c_i / 2A (0 when 2A is 0);
// returns 2A = (x2 - x1)(y3 - y1) - (x3 - x1)(y2 - y1).
double triangle_geometry(const double *x, const double *y, double *dNdx, double *dNdy);

// add_plane_BtDB: adds f x (B^T D B)(i, j) for i <= j to the packed K of 2n
// freedoms, B built from dNdx, dNdy [1..n], D the symmetric 3 x 3 matrix
// [[D11, D12, D13], [D12, D22, D23], [D13, D23, D33]].
void add_plane_BtDB(double *K, int n, const double *dNdx, const double *dNdy, double D11,
                    double D12, double D13, double D22, double D23, double D33, double f);

// add_plane_mass_point: one mass point of an n-node plane or axisymmetric
// element: W N_i^2 added to both values of every node i in m [1..2n].
void add_plane_mass_point(double *m, int n, double W, const double *N);

// scale_plane_mass: lumps the consistent-mass diagonal of n nodes held in m
// [1..2n] to the element mass total: every value times total / (sum of the u
// values); a zero sum leaves all values 0.
void scale_plane_mass(double *m, int n, double total);

// -- point kernels; each adds into K and never clears it --

// One Gauss point of 2DPS4: D = e [[1, nu, 0], [nu, 1, 0], [0, 0, g]]
// (nu, g = (1-nu)/2, e = E/(1-nu^2)), point factor t(xi, eta) |det J|.
double form_ip_stiffness_2DPS4(double *K, double xi, double eta, const double *x, const double *y,
                               const double *t, double nu, double g, double e);

// One Gauss point of 2DPN4: D = e [[1, a, 0], [a, 1, 0], [0, 0, g]] with
// a = nu/(1-nu), g = (1-2nu)/(2(1-nu)), e = E(1-nu)/((1+nu)(1-2nu)); unit
// thickness.
double form_ip_stiffness_2DPN4(double *K, double xi, double eta, const double *x, const double *y,
                               double a, double g, double e);

// One Gauss point of 2DPSO4 with the rotated material matrix D11 .. D33.
double form_ip_stiffness_2DPSO4(double *K, double xi, double eta, const double *x, const double *y,
                                const double *t, double D11, double D12, double D13, double D22,
                                double D23, double D33);

// One point (p, q, weight w) of 2DPS3: adds w t(p, q) |2A| B^T D B, D as for
// 2DPS4; returns 2A.
double form_ip_stiffness_2DPS3(double *K, double p, double q, const double *x, const double *y,
                               const double *t, double nu, double g, double e, double w);

// The whole 2DPN3 matrix (|2A|/2) B^T D B, D as for 2DPN4; returns 2A.
double form_stiffness_2DPN3(double *K, const double *x, const double *y, double a, double g,
                            double e);

// -- lumped masses: the diagonal of the consistent mass scaled to the element
// mass; each zeroes and fills m [1..2n] (u and v of a node alike).  A flat
// element (zero mass) keeps all values 0.  The four-node ones return false
// when det J changes sign between their points (a folded element, see
// JacobianSigns), else true. --
void ma_2DPN3(double *m, const double *x, const double *y, double rho);
bool ma_2DPN4(double *m, const double *x, const double *y, double rho);
void ma_2DPS3(double *m, const double *x, const double *y, const double *t, double rho);
bool ma_2DPS4(double *m, const double *x, const double *y, const double *t, double rho);

// -- gather routines (reached from form_lin_stiffness) --

// lin_2DPS4_stiffness: the 8 x 8 stiffness of a 2DPN4, 2DPS4, 2DPSO4 or
// AXSOL4 element (codes 14, 19, 39, 2): gathers the four nodes, reads the
// thicknesses GP[0..3] (19 and 39), centres the coordinates (not for 2),
// checks the material and forms its factors once (2DPSO4: rotates Q11, Q22,
// Q12, Q66 = MP[0..3] to the axis of edge 1 -> 2), and adds the 2 x 2 Gauss
// points.  Another code leaves the matrix zero.  Stops: a thickness not above
// 0 or not finite, an unusable material, det J = 0 at a Gauss point or of
// both signs among them, coincident 2DPSO4 nodes 1 and 2 (in 'angle').
packed_element_matrix lin_2DPS4_stiffness(const element_record &rec, const double *MP,
                                          const double *GP);

// lin_2DPS3_stiffness: the 6 x 6 stiffness of a 2DPN3, 2DPS3 or AXSOL3
// element (codes 13, 18, 1), the same way (thicknesses GP[0..2] for 18; the
// four-point triangle rule for 18 and 1, the closed form for 13; the 2DPS3
// thicknesses checked).
packed_element_matrix lin_2DPS3_stiffness(const element_record &rec, const double *MP,
                                          const double *GP);

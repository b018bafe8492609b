// solver/elements/shells.h — the flat shell elements 3DSH3 (3 nodes) and
// 3DSH4 (4 nodes): six freedoms per node, stiffness as the sum of an
// assumed-stress membrane part (5 stress-resultant parameters), an
// assumed-stress plate part (11 moment parameters, transverse shear from
// equilibrium in the compliance) and a drilling spring on the rotations about
// the normal, all formed in the element plane and turned to global axes.
//
// Glossary: Hm/Hp membrane/plate compliance, Gm/Gp membrane/plate boundary
// matrix, Km/Kp/Kd membrane/plate/drilling stiffness; x', y' (xl, yl) local
// in-plane node coordinates; |2A| twice the element area.
//
// Storage of the internal matrices (1-based, slot 0 unused, zeroed with
// private_calloc):
//   compliance H (nb x nb, symmetric): upper triangle column by column,
//     entry (i, j), i <= j, at j(j-1)/2 + i;
//   boundary matrix G (nb x nq): column by column, (i, j) at (j-1) nb + i;
//   stiffness K (nq x nq): upper triangle row by row like
//     packed_element_matrix.
#pragma once

#include <cstdint>

#include "solver/elements/element_frame.h"

// -- gather routines (stiffness dispatch, type codes 22 and 23) --

// lin_3DSH3_stiffness: the 3DSH3 stiffness of one element in global axes as
// a packed_element_matrix of 18 freedoms (1 + 171 doubles, zeroed here; the
// caller owns it).  rec: words 3..5 the internal node numbers, 6 group,
// 7 element; MP: material values (E = MP[0], nu = MP[1]), GP: geometric
// values (GP[0..2] the node thicknesses), both resolved and not null.  Reads
// element_model's node coordinates (three per node); centres them unless
// "-elst".  A thickness or modulus not above 0 or not finite, or nu outside
// (-1, 1), stops the run naming group and element (check_values_3DSH).
packed_element_matrix lin_3DSH3_stiffness(const element_record &rec, const double *MP, const double *GP);

// lin_3DSH4_stiffness: the same for 3DSH4 (words 3..6 nodes, 7 group,
// 8 element; GP[0..3] thicknesses): 24 freedoms, 1 + 300 doubles.
packed_element_matrix lin_3DSH4_stiffness(const element_record &rec, const double *MP, const double *GP);

// -- element kernels --

// form_stiffness_3DSH3: adds the 18 x 18 stiffness of the triangle with the
// 1-based node arrays x, y, z, t [1..3] (coordinates, thickness) into K, the
// packed upper triangle of 171 entries in global axes (slot 0 unused).  E and
// nu must make the compliance positive (E > 0, t > 0, -1 < nu < 1): they are
// not checked here.  Node 2 on node 1 or three collinear nodes (tested exactly
// against 0) stop the run with "message from 'form_stiffness_3DSH3': invalid
// local axes".
void form_stiffness_3DSH3(double *K, const double *x, const double *y, const double *z, const double *t,
                          double E, double nu);

// form_stiffness_3DSH4: the same for the quadrilateral, arrays [1..4], K of
// 300 entries.  The element plane is that of nodes 1, 2, 3; node 4 enters by
// its projection.  Degenerate axes print the four received node coordinates
// and stop with "message from 'form_stiffness_3DSH4': invalid local axes".
void form_stiffness_3DSH4(double *K, const double *x, const double *y, const double *z, const double *t,
                          double E, double nu);

// form_plate_3DSH3: adds one integration point into target.
//   mode 1: Hm (5 x 5) at area point (a, b), weight w; d = -nu, e = 2(1+nu),
//           f = 1/E.
//   mode 2: Gm (5 x 6) at point s in [0, 1] of edge 1..3 (node pairs (1,2),
//           (2,3), (3,1)) with weight ws.
//   mode 3: Hp (11 x 11) at area point (a, b), weight w; d = E, e = nu.
//   mode 4: Gp (11 x 9) at point s in [-1, 1] of edge 1..3, weight ws.
// xl, yl, t: local node coordinates and thicknesses [1..3].  Any other mode
// or edge adds nothing.
void form_plate_3DSH3(int mode, double *target, double a, double b, double w, double d, double e, double f,
                      int edge, double s, double ws, const double *xl, const double *yl, const double *t);

// form_plate_3DSH4: the same on the quadrilateral, at (xi, eta) with the two
// one-dimensional weights w_xi, w_eta (modes 1, 3); edges 1..4 = node pairs
// (1,2), (2,3), (3,4), (4,1) with s in [-1, 1]; mode 2 takes weight 1 (ws is
// not read), mode 4 weight ws.  Gm is 5 x 8, Gp 11 x 12; arrays [1..4].
void form_plate_3DSH4(int mode, double *target, double xi, double eta, double w_xi, double w_eta, double d,
                      double e, double f, int edge, double s, double ws, const double *xl, const double *yl,
                      const double *t);

// condense_3DSH: K += G^T H^-1 G by the Cholesky factor of H (no pivoting,
// no pivot test: H must be positive definite).  H nb x nb, G nb x nq, K nq x
// nq in the storage described above.  Frees H and G with private_free.
// Capacity nb <= 11, nq <= 12.
void condense_3DSH(double *H, double *G, double *K, int nb, int nq);

// -- lumped masses --

// ma_3DSH3: the 18 diagonal masses of a triangle (node by node ux uy uz rx ry
// rz) into masses[1..18]: HRZ-scaled consistent diagonal for the
// translations; with "-rotm" the rotational mass M (tm^2 + L^2/4)/36 at every
// rotation, else 0.  x, y, z, t [1..3] as stored; rho the density (not 0).
// Degenerate axes stop with "message from 'ma_3DSH3': invalid local axes".
void ma_3DSH3(double *masses, const double *x, const double *y, const double *z, const double *t, double rho);

// ma_3DSH4: the 24 diagonal masses of a quadrilateral, arrays [1..4]; with
// "-rotm" M (L^2/4 + tm^2)/48 per rotation.  Degenerate axes stop with
// "message from 'ma_3DSH4': invalid local axes".
void ma_3DSH4(double *masses, const double *x, const double *y, const double *z, const double *t, double rho);

// -- shared helpers of the shell family --

// local_axes_3DSH: the element axes from nodes 1, 2, 3 of the 1-based arrays
// x, y, z: R[0] = ex along node 1 -> 2, R[2] = ez along (P2-P1) x (P3-P1),
// R[1] = ey = ez x ex (local = R global).  Returns 0, or -1 when |P2 - P1| or
// the normal is exactly 0 (R then undefined).
int local_axes_3DSH(const double *x, const double *y, const double *z, double R[3][3]);

// local_coordinates_3DSH: the in-plane local coordinates xl, yl [1..nnode]
// of the nodes x, y, z [1..nnode] in the axes R of local_axes_3DSH
// (x' = ex . P, y' = ey . P).
void local_coordinates_3DSH(const double *x, const double *y, const double *z, const double R[3][3], int nnode,
                            double *xl, double *yl);

// edge_frame_3DSH: length L of the edge from local node i to node j and its
// outward normal (nx, ny) = (ty, -tx), (tx, ty) the unit tangent i -> j.
void edge_frame_3DSH(const double *xl, const double *yl, int i, int j, double &L, double &nx, double &ny);

// shape_3DSH4: the bilinear shape functions of 3DSH4 at (xi, eta) and their
// derivatives by xi and eta, [1..4] (node 1 at (+1, +1), 2 at (-1, +1),
// 3 at (-1, -1), 4 at (+1, -1)); slot 0 is not written.
void shape_3DSH4(double xi, double eta, double N[5], double Nxi[5], double Neta[5]);

// gather_element_3DSH: the common start of lin_3DSH3_stiffness and
// lin_3DSH4_stiffness for nnode (3 or 4) nodes: check_values_3DSH, then the
// coordinates of the element's nodes (words 3 ..) into x, y, z [1..nnode],
// centred by centre_coordinates, and the thicknesses GP[0..nnode-1] into
// t[1..nnode] (t[0] = 0).  Stops as those routines do, naming routine.
void gather_element_3DSH(const element_record &rec, const double *MP, const double *GP, int nnode, double *x,
                         double *y, double *z, double *t, const char *routine);

// add_global_3DSH: adds the upper triangle (row by row) of T^T K_l T into
// the packed n x n matrix K; K_l is the full n x n local matrix, row-major
// and 0-based (entry (i, j), 1-based, at Kl[(i - 1) n + j - 1]), T the block
// diagonal of n / 3 copies of R.  n a multiple of 3.
void add_global_3DSH(double *K, const double *Kl, int n, const double R[3][3]);

// place_local_3DSH: builds the local 6n x 6n matrix of n nodes from Km (u, v
// per node, packed 2n), Kp (w, thx, thy per node, packed 3n) and Kd (thz per
// node, packed n), turns it to global axes with R (K_g = T^T K_l T, T the
// block diagonal of 2n copies of R: the translation and the rotation triple
// of each node) and adds its upper triangle row by row into K.
void place_local_3DSH(double *K, int nnode, const double *Km, const double *Kp, const double *Kd,
                      const double R[3][3]);

// check_values_3DSH: stops the run, naming element, group and routine, when
// E = MP[0] is not above 0 or not finite, nu = MP[1] is not inside (-1, 1),
// or a node thickness GP[0..nnode-1] is not above 0 or not finite: each
// makes a compliance singular or indefinite and the element matrix
// non-finite.  MP and GP not null.  Messages: "Element %d of group %d has a
// modulus of elasticity not above 0 ('%s')", "... has a modulus of
// elasticity that is not finite ('%s')", "... has a Poisson's ratio not
// between -1 and 1 ('%s')", "... has a thickness not above 0 ('%s')",
// "... has a thickness that is not finite ('%s')".
void check_values_3DSH(const element_record &rec, const double *MP, const double *GP, int nnode,
                       const char *routine);

// Integrands shared by form_plate_3DSH3 and form_plate_3DSH4.  Membrane
// field Nx = b1 + b2 y', Ny = b3 + b4 x', Nxy = b5; moment field
// Mx = b1 + b2 x' + b3 y' + b4 x'y', My = b5 + b6 x' + b7 y' + b8 x'y',
// Mxy = b9 + b10 x' + b11 y', with Qx = b2 + b4 y' - b11 and
// Qy = b7 + b8 x' - b10 from equilibrium.  (xp, yp) is the point.

// Hm += c P^T S P with S = [[1, d, 0], [d, 1, 0], [0, 0, e]] (d = -nu,
// e = 2(1 + nu)); c = weight x area factor / (E t) at the point.
void add_membrane_compliance_3DSH(double *Hm, double c, double xp, double yp, double d, double e);

// Hp += c 12/(E t^3) [bending + 0.2 (1 + nu) t^2 shear] at the point of
// thickness tp; c = weight x area factor.
void add_plate_compliance_3DSH(double *Hp, double c, double xp, double yp, double tp, double E, double nu);

// Gm (5 rows) += c [(Nx nx + Nxy ny) N_k, (Nxy nx + Ny ny) N_k] at the u and
// v freedoms of the edge's end nodes ni (shape value Ni) and nj (Nj);
// (nx, ny) the outward normal, c = weight x length element.
void add_membrane_boundary_3DSH(double *Gm, int ni, int nj, double Ni, double Nj, double xp, double yp,
                                double nx, double ny, double c);

// Gp (11 rows) += c [Mn dw/dn + Mns dw/ds - Qn w] for the w, thx, thy
// freedoms of the end nodes ni (xi = -1) and nj (xi = +1) of an edge of
// length L: cubic Hermite deflection from nodal w and tangential slope,
// linear normal slope; c = weight x L/2.
void add_plate_boundary_3DSH(double *Gp, int ni, int nj, double xi, double L, double xp, double yp, double nx,
                             double ny, double c);

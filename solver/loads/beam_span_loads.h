// solver/loads/beam_span_loads.h — fixed-end forces of a beam clamped at
// both ends under span loads that vary linearly from node 1 to node 2, with
// shear deformation, as the centrifugal and rotational-acceleration beam
// kernels form them in local axes before the end releases
// (beam_releases.h).
#pragma once

#include "solver/frame/base_stress_files.h"

// g = 12 (1 + nu) I / (A f) for a shear area ratio f > 0, else 0.
double beam_shear_parameter(double nu, double I, double A, double f);

// Axial end forces of an axial load p1 at node 1 to p2 at node 2 over the
// length L: N1 = L (p1/2 + dp/6), N2 = L (p1/2 + dp/3), dp = p2 - p1.
void linear_axial_end_forces(double L, double p1, double p2, double *N1, double *N2);

// Transverse end forces and moments of a transverse load t1 at node 1 to
// t2 at node 2 in the local x-y convention (moments about local z), with
// the shear parameter g: with dt = t2 - t1, a0 = dt / (L^2/g + 2) (0 for g
// = 0) and D = dt L^2 / (2 g + L^2),
//   V1 = L (10 dt + 30 t1 - D) / 60,   M1 = L^2 (2 dt + 5 t1 + a0) / 60,
//   V2 = L (20 dt + 30 t1 + D) / 60,   M2 = L^2 (a0 - 3 dt - 5 t1) / 60.
// In the local x-z plane the moments take the other sign.
void linear_bending_end_forces(double L, double t1, double t2, double g, double *V1, double *M1, double *V2,
                               double *M2);

// Transverse end forces and moments of a distributed moment m1 at node 1 to
// m2 at node 2 about the local z axis (x-y plane), with the shear
// parameter g: dm = m2 - m1, Q = 1 + 2 g / L^2, d = 1 / (L^2/g + 2) (0 for
// g = 0), E3 = L^3 dm / (12 (L^2 + 2 g)),
//   V1 = -(m1 + dm/2) / Q,   M1 = L d m1 - E3 + L d dm / 3,
//   V2 = (m1 + dm/2) / Q,    M2 = E3 + L d (m1 + 2 dm / 3).
// About local y (x-z plane) the transverse forces take the other sign.
void linear_moment_end_forces(double L, double m1, double m2, double g, double *V1, double *M1, double *V2,
                              double *M2);

// beam_local_axes_3DBEAM: L = |X2 - X1| and the axes of a 3DBEAM from x, y,
// z [1..3] (node 3 the orientation node): ex = (X2 - X1)/L, ez along (X2 -
// X1) x (X3 - X1), ey = ez x ex (0-based).  Stops: "error in '<routine>':
// element with ZERO length", then "error in '<routine>': nodes 1,2,3
// collinear".
void beam_local_axes_3DBEAM(const double *x, const double *y, const double *z, double *L, double ex[3],
                            double ey[3], double ez[3], const char *routine);

// linear_span_load_2DBEAM: v[1..6] (ux, uy, rz per node, global) of a
// 2DBEAM under the force per length q1 [0..1] at node 1 to q2 at node 2
// (global x, y): axial and transverse parts in the beam axes, the end
// forces above, release_end_forces_2DBEAM, back to global.  A length of
// exactly 0 stops with "error in '<routine>': element with ZERO length".
void linear_span_load_2DBEAM(double *v, const double *x, const double *y, double E, double nu, double A, double Iz,
                             double fy, int code1, int code2, const double *q1, const double *q2,
                             const char *routine);

// linear_span_load_3DBEAM: v[1..12] of a 3DBEAM (axes from the orientation
// node x[3], y[3], z[3]) under q1 [0..2] to q2 (global x, y, z): the x-y
// plane with (Iz, fy), the x-z plane with (Iy, fz) and the moments of the
// other sign, no torsion, release_end_forces_3DBEAM (group, element, base
// stresses), back to global.  Stops: "error in '<routine>': element with
// ZERO length", then "error in '<routine>': nodes 1,2,3 collinear".
void linear_span_load_3DBEAM(double *v, const double *x, const double *y, const double *z, double E, double nu,
                             double A, double Iz, double Iy, double J, double fy, double fz, int code1, int code2,
                             const double *q1, const double *q2, int group, int element,
                             const base_stress_table *base_stresses, const char *routine);

// solver/results/plane_stresses.h — the stresses of the plane and
// axisymmetric elements at their nodes and centre, evaluated directly from
// the strains at each point (nothing extrapolated or averaged), with the
// thermal part of the load case.
//
// Arrays: values the caller's zero-filled doubles from values[0], point by
// point in point order; u [1..] node by node (ux, uy; for AXSOL the radial
// and the axial displacement); x, y [1..n] (plane types may be centred,
// AXSOL types get the radius in x); T [1..n] the nodal temperatures or
// null (then every thermal term is 0).  Natural node positions of the
// quadrilaterals: 1 (1, 1), 2 (-1, 1), 3 (-1, -1), 4 (1, -1); 2DPS8 mid-side
// nodes 5 (0, 1), 6 (-1, 0), 7 (0, -1), 8 (1, 0); triangles over the area
// coordinates (a, b): N1 = 1 - a - b, N2 = a, N3 = b.
//
// Constant sets c, in this order:
//   plane stress   nu, (1 - nu)/2, E/(1 - nu^2), E/(1 - nu), alpha
//   plane strain   nu/(1 - nu), (1 - 2 nu)/(2 (1 - nu)), (1 - nu) E/((1 + nu)(1 - 2 nu)), nu, E/(1 - 2 nu), alpha
//   axisymmetric   nu/(1 - nu), (0.5 - nu)/(1 - nu), (1 - nu) E/((1 + nu)(1 - 2 nu)), E/(1 - 2 nu), alpha
// Per point: plane stress sxx, syy, sxy; plane strain sxx, syy, szz, sxy;
// axisymmetric srr, szz, srz, shh (hoop).
#pragma once

// Triangles: constant strain; points nodes 1, 2, 3, centre; the thermal
// temperature Tk at node k, (T1 + T2 + T3) / 3 at the centre.  12 and 16
// values.
void form_stresses_2DPS3(double *values, const double *u, const double *x, const double *y, const double *c,
                         const double *T);
void form_stresses_2DPN3(double *values, const double *u, const double *x, const double *y, const double *c,
                         const double *T);

// Bilinear quadrilaterals: points nodes 1 to 4, centre (0, 0); T = sum Ni
// Ti at the point, for 2DPS4 with option "-thav" the mean of the four nodal
// temperatures at every point.  15 and 20 values.
void form_stresses_2DPS4(double *values, const double *u, const double *x, const double *y, const double *c,
                         const double *T);
void form_stresses_2DPN4(double *values, const double *u, const double *x, const double *y, const double *c,
                         const double *T);

// Serendipity quadrilateral: points nodes 1 to 8, centre; 27 values.
void form_stresses_2DPS8(double *values, const double *u, const double *x, const double *y, const double *c,
                         const double *T);

// Axisymmetric: AXSOL3 at (a, b) = (0, 0), (1, 0), (0, 1) and the centre
// (0.33333333333, 0.3333333333), 16 values; AXSOL4 at nodes 1 to 4 and
// (0, 0), 20 values.  r = sum Ni xi (a negative r is 0); eps_theta = sum
// Ni/r uxi, with dNi/dr in place of Ni/r where r <= 1e-6.
void form_stresses_AXSOL3(double *values, const double *u, const double *x, const double *y, const double *c,
                          const double *T);
void form_stresses_AXSOL4(double *values, const double *u, const double *x, const double *y, const double *c,
                          const double *T);

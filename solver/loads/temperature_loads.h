// solver/loads/temperature_loads.h — temperature element loads (TEMP): the
// nodal forces that give a free element its thermal strain alpha T, and
// their dispatcher th_element.
//
// T is the nodal temperature rise itself (no reference temperature); a
// positive T expands the element, so the vector pushes its nodes apart.
// Arrays are 1-based over the element's nodes (axisymmetric: x the radius
// r, y the axial coordinate).  Every kernel writes every entry (beam and
// shell rotations 0).  Rules and shape functions: integration_rules.h.
//
// Bars and beams: N = E A alpha (T1 + T2) / 2 along the axis, -N e at node
// 1, +N e at node 2; end releases and the 3DBEAM orientation node play no
// part.  A length of exactly 0 stops with "error in '<routine>': element
// with ZERO length".
//
// Continuum kernels: the vector is sum_p w |det J| s(p) grad N_k with the
// thermal stress s = E' alpha T(p) t(p) R(p): T interpolated (or the
// element mean under "-thav" where a kernel takes it), t the interpolated
// thickness of plane-stress types (1 otherwise), R = 2 pi r(p) for
// axisymmetric types.  The gradients are cofactors over det J, the factor
// |det J| / det J carries the sign, so the node order (either sense of
// rotation) does not change the forces; a point with det J = 0 adds
// nothing.  E' is the modulus of the thermal stress E' alpha T: E/(1 - nu)
// for plane stress and shells, E/(1 - 2 nu) for plane strain, axisymmetric
// types and solids; the dispatcher forms it.
#pragma once

#include <cstdint>

// -- bars and beams --
void th_2DTRUSS(double *v, const double *x, const double *y, const double *T, double A, double E, double alpha);
void th_3DTRUSS(double *v, const double *x, const double *y, const double *z, const double *T, double A, double E,
                double alpha);
void th_2DBEAM(double *v, const double *x, const double *y, const double *T, double A, double E, double alpha);
void th_3DBEAM(double *v, const double *x, const double *y, const double *z, const double *T, double A, double E,
               double alpha);

// -- plane elements: t [1..n] the node thicknesses (1 for plane strain) --

// Linear triangle, triangle 4-point rule (2DPS3 and 2DPN3).
void th_2DPS3(double *v, const double *x, const double *y, const double *T, const double *t, double alpha,
              double Ep);

// Bilinear quadrilateral, Gauss 2 x 2 (2DPS4 and 2DPN4).  Under "-thav" a
// plane-stress element (plane_stress 1) takes 0.25 times the sum of its node
// temperatures at every point; a plane-strain element always interpolates,
// as its stress recovery does.
void th_2DPS4(double *v, const double *x, const double *y, const double *T, const double *t, double alpha,
              double Ep, int plane_stress);

// -- axisymmetric elements (triangle 4-point, Gauss 2 x 2; x 2 pi r) --
// The radial entry carries the hoop strain, dN/dr + N/r.  The interpolated
// radius is raised to 0 when negative (or not a number); at a radius not
// above 1e-6 N/r becomes its limit dN/dr on the axis, so the radial entry
// is 2 dN/dr; the factor 2 pi r keeps the raised radius.
void th_AXSOL3(double *v, const double *r, const double *z, const double *T, double alpha, double Ep);
void th_AXSOL4(double *v, const double *r, const double *z, const double *T, double alpha, double Ep);

// -- solids --
void th_3DSOL4(double *v, const double *x, const double *y, const double *z, const double *T, double alpha,
               double Ep);   // tetrahedron 4-point
// Triangle 4-point x Gauss 2 along c; "-thav": the mean of the six nodes
// (factor 0.16666666666666666).
void th_3DSOL6(double *v, const double *x, const double *y, const double *z, const double *T, double alpha,
               double Ep);
// Trilinear hexahedron, Gauss 2 x 2 x 2 (3DSOL8T, and a 3DSOL8 that the
// distortion rule treats as one).
void th_3DSOL8T(double *v, const double *x, const double *y, const double *z, const double *T, double alpha,
                double Ep);

// The 3DSOL8 with its nine incompatible modes 1 - a^2, 1 - b^2, 1 - c^2
// (each in x, y, z: P_a x, y, z, P_b ..., P_c ...).  At the eight Gauss
// points the node load f_c and the mode load f_i (mode derivatives mapped
// with the point's own Jacobian), then K_ci and K_ii from
// shape_derivatives_3DSOL8 at the same points, and f = f_c - K_ci K_ii^-1
// f_i (condense_chol).  ca, cb, c are the material products lambda + 2G,
// G, lambda of solid_material_factors, defined also for nu = 0.
void th_3DSOL8(double *v, const double *x, const double *y, const double *z, const double *T, double alpha,
               double Ep, double ca, double cb, double c);

// shape_derivatives_3DSOL8: adds the contributions of the natural point
// (a, b, c) (weight 1) to the coupling block Kci (24 x 9 row by row, (r, l)
// at (r - 1) 9 + l) and the mode block Kii (lower triangle row by row, (i,
// j), j <= i, at i (i - 1)/2 + j), both 1-based, the storage condense_chol
// takes: Kci += |det J| B_c^T D B_i, Kii += |det J| B_i^T D B_i with the
// material products ca, cb, lambda.  A point with det J = 0 adds nothing.
// Returns det J.
double shape_derivatives_3DSOL8(double *Kci, double *Kii, double a, double b, double c, const double *x,
                                const double *y, const double *z, double ca, double cb, double lambda);

// -- shells: in-plane thermal forces only (no bending) --
// Local axes and in-plane coordinates as for the shell self weight; the
// plane-stress kernel in the element plane (interpolated thickness), the
// local forces turned back to global; rotations 0.  "-thav": the mean of
// the nodes (factors 0.3333333333333333 and 0.25).  Invalid axes stop with
// "message from 'th_3DSH3': invalid local axes" ('th_3DSH4').
void th_3DSH3(double *v, const double *x, const double *y, const double *z, const double *T, const double *t,
              double alpha, double Ep);
void th_3DSH4(double *v, const double *x, const double *y, const double *z, const double *T, const double *t,
              double alpha, double Ep);

// th_element: the temperature vector of one element of type type_name.
// nodes: internal node numbers [1..] (3DBEAM: node 3 the orientation node);
// MP, GP the element's values or null; coords the node coordinates in
// internal order, d per node; temperatures by internal node [1..].  *flag
// becomes 1 when v holds the element's vector, 0 when it carries none.  In
// this order:
//   - 2DPSO4 stops with "not implemented element type found" (its fourth
//     material value is no expansion coefficient);
//   - no material values, or alpha = MP[3] of exactly 0: no vector;
//   - a type without a temperature routine (2DPS8, 3DSOL15, 3DSOL20, ...)
//     stops with "not implemented element type found".
// A 3DSOL8 whose distortion angle is greater than 60 takes th_3DSOL8T
// while the distortion rule is on ("-nd" turns it off), as its stiffness
// does.
void th_element(double *v, std::int32_t *flag, const std::int32_t *nodes, const double *MP, const double *GP,
                const char *type_name, const double *coords, std::int32_t d, const double *temperatures);

// solver/elements/large_deformation.h — the tangent stiffness of the
// geometrically nonlinear analysis for 2DPS4, 2DPS8, 3DSOL15 and 3DSOL20:
// by a part flag the linear part (the linear stiffness on the current
// coordinates), the initial-stress part (the geometric stiffness of the
// current stresses), or both.
//
// Updated formulation: both parts are integrated over the current
// configuration; the stresses are the linear-elastic response to the
// Euler-Almansi strains of the total displacements differentiated with
// respect to the current coordinates.  Coordinates are used as stored (no
// centring).  Current coordinates: d values per internal node (COORT);
// current displacements: six per internal node (DEFLT), of which ux, uy
// (, uz) are read.  Part flag: 1 linear part, 2 initial-stress part, 3 both
// (linear part first); any other value gives the zero matrix.
//
// Every point routine returns the signed det J and adds nothing where it is
// 0; the element routines stop the run there with "Jacobian determinant 0
// at an integration point, group <g>, element <e> '<routine>'".  The sign of
// det J is free (a reversed node order gives the same matrix).
#pragma once

#include <cstdint>

#include "solver/elements/element_frame.h"

// -- element routines (reached from form_geoNL_stiffness and form_nl_stiffness) --

// form_stiffness_geoNL_2DPS4: 8 freedoms; MP: E, nu (plane stress,
// checked); GP: the node thicknesses (checked); linear part 2 x 2 points
// +-0.577350269189626 (+ first), initial-stress part the same points with
// weights 1.0.  A null disps stops with "Element %d of group %d has no
// current displacements ('form_stiffness_geoNL_2DPS4')".
packed_element_matrix form_stiffness_geoNL_2DPS4(const element_record &rec, const double *coords,
                                                 const double *disps, std::int32_t d, const double *MP,
                                                 const double *GP, int flag);

// form_stiffness_geoNL_2DPS8: 16 freedoms, GP[0..7]; linear part the 3 x 3
// points of the 2DPS8 stiffness, initial-stress part 4 x 4 Gauss-Legendre
// points.
packed_element_matrix form_stiffness_geoNL_2DPS8(const element_record &rec, const double *coords,
                                                 const double *disps, std::int32_t d, const double *MP,
                                                 const double *GP, int flag);

// form_stiffness_geoNL_3DSOL15 (45 freedoms: 3 zeta points outer x 7
// triangle points) and form_stiffness_geoNL_3DSOL20 (60 freedoms: 3 x 3 x 3
// points), the same rule for both parts.  MP: E, nu (solid law, checked),
// MP[3] alpha; GP is not read; temps: temperatures by internal node number
// [1..] or null (point temperature 0); strain_form as
// form_stresses_gradient_3DSOL (0: Euler-Almansi).  Three coordinates per
// node are needed.
packed_element_matrix form_stiffness_geoNL_3DSOL15(const element_record &rec, const double *coords,
                                                   const double *disps, const double *temps, std::int32_t d,
                                                   const double *MP, const double *GP, int flag,
                                                   int strain_form);
packed_element_matrix form_stiffness_geoNL_3DSOL20(const element_record &rec, const double *coords,
                                                   const double *disps, const double *temps, std::int32_t d,
                                                   const double *MP, const double *GP, int flag,
                                                   int strain_form);

// -- point routines of the initial-stress part; each adds into K --

// Plane: at (xi, eta) with weights w_xi, w_eta; x, y, u, v, t [1..4] or
// [1..8]; nu, g = (1 - nu)/2, e = E/(1 - nu^2).  For every node pair i <= j
// g_ij = t |det J| w_xi w_eta (sx Ni,x Nj,x + sy Ni,y Nj,y + txy (Ni,x Nj,y
// + Ni,y Nj,x)) is added to K(u_i, u_j) and K(v_i, v_j).
double form_ip_stiffness_geoNL_2DPS4(double *K, double xi, double eta, const double *x, const double *y,
                                     const double *u, const double *v, const double *t, double nu, double g,
                                     double e, double w_xi, double w_eta);
double form_ip_stiffness_geoNL_2DPS8(double *K, double xi, double eta, const double *x, const double *y,
                                     const double *u, const double *v, const double *t, double nu, double g,
                                     double e, double w_xi, double w_eta);

// Solid: the stresses of form_stresses_gradient_3DSOL (ca, cb, c the solid
// factors, alpha, strain_form) at the point, the point temperature from
// temps [1..n] or 0, and form_Bt_T_B_3DSOL with |det J| x the weights.
double form_ip_stiffness_geoNL_3DSOL15(double *K, double p, double q, double zeta, const double *x,
                                       const double *y, const double *z, const double *u, const double *v,
                                       const double *w, const double *temps, double ca, double cb, double c,
                                       double alpha, double w_tri, double w_zeta, int strain_form);
double form_ip_stiffness_geoNL_3DSOL20(double *K, double xi, double eta, double zeta, const double *x,
                                       const double *y, const double *z, const double *u, const double *v,
                                       const double *w, const double *temps, double ca, double cb, double c,
                                       double alpha, double w_xi, double w_eta, double w_zeta, int strain_form);

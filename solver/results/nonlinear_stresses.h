// solver/results/nonlinear_stresses.h — the stresses of the
// large-deformation elements 2DPS8, 3DSOL15 and 3DSOL20 at a load level of
// the geometrically nonlinear analysis, from the level's total
// displacements: kind 1 the second Piola-Kirchhoff stresses of the
// Green-Lagrange strains (gradients on the model coordinates), kind 2 the
// Cauchy stresses of the Euler-Almansi strains (gradients on the level's
// current coordinates).  Any other kind is taken as kind 2; the per-type
// routines refuse it first.
//
// Points and value order as the linear kernels of the same types (2DPS8:
// nodes 1..8 and the centre, sxx, syy, sxy; solids: kSolid15Points and
// kSolid20Points, six values each), values from values[0].  u node by node
// (2DPS8 ux, uy; solids ux, uy, uz); x, y (, z) [1..n] as passed, not
// centred.
#pragma once

#include <cstdint>

// Plane stress with nu, g = (1 - nu)/2 and e = E/(1 - nu^2): sxx = e (Exx +
// nu Eyy), syy = e (nu Exx + Eyy), sxy = g e gxy.  27 values.
void form_stresses_geoNL_2DPS8(double *values, const double *u, const double *x, const double *y, double nu,
                               double g, double e, std::int32_t kind);

// The solid law with the products ca = lambda + 2G, cb = G, c = lambda of
// solid_material_factors.  114 and 162 values.
void form_stresses_geoNL_3DSOL15(double *values, const double *u, const double *x, const double *y,
                                 const double *z, double ca, double cb, double c, std::int32_t kind);
void form_stresses_geoNL_3DSOL20(double *values, const double *u, const double *x, const double *y,
                                 const double *z, double ca, double cb, double c, std::int32_t kind);

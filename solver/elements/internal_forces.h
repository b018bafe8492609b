// solver/elements/internal_forces.h — the internal-force vectors of the
// geometrically nonlinear analysis for 2DPS4, 2DPS8, 3DSOL15 and 3DSOL20:
// on the current coordinates, the integral of B^T sigma over the current
// element, sigma the linear-elastic stresses of the Euler-Almansi strains of
// the total displacements (the stresses of the initial-stress part of the
// tangent stiffness).
//
// The kernels are self-contained closed-form loops: shape functions,
// Jacobian, strains and stresses of each point are formed in the kernel and
// the node contributions added straight into F.  All arrays are 1-based
// node arrays in node order; F holds the element freedoms (u_1, v_1, ... or
// u_1, v_1, w_1, ...) and is zeroed first.  A point where det J vanishes
// stops the run with "Jacobian determinant 0 at an integration point, group
// <g>, element <e> '<kernel>'" (without group and element when the caller
// passes 0 for both); the sign of det J is free.
#pragma once

#include <cstdint>

// il_2DPS4: 8 values; 3 x 3 Gauss points; x, y, u, v, t [1..4]; nu,
// g = (1 - nu)/2, e = E/(1 - nu^2).  Jacobian terms and the point thickness
// through interpolate4.
void il_2DPS4(double *F, const double *x, const double *y, const double *u, const double *v, const double *t,
              double nu, double g, double e, std::int32_t group = 0, std::int32_t element = 0);

// il_2DPS8: 16 values; 3 x 3 Gauss points; arrays [1..8].
void il_2DPS8(double *F, const double *x, const double *y, const double *u, const double *v, const double *t,
              double nu, double g, double e, std::int32_t group = 0, std::int32_t element = 0);

// il_3DSOL15: 45 values; 3 zeta points (outer) x the 7-point triangle rule;
// arrays [1..15]; ca = lambda + 2G, cb = G, c = lambda
// (solid_material_factors), valid for nu = 0.
void il_3DSOL15(double *F, const double *x, const double *y, const double *z, const double *u, const double *v,
                const double *w, double ca, double cb, double c, std::int32_t group = 0,
                std::int32_t element = 0);

// il_3DSOL20: 60 values; 3 x 3 x 3 Gauss points; arrays [1..20].
void il_3DSOL20(double *F, const double *x, const double *y, const double *z, const double *u, const double *v,
                const double *w, double ca, double cb, double c, std::int32_t group = 0,
                std::int32_t element = 0);

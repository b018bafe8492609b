// solver/elements/axisymmetric_elements.h — the solids of revolution AXSOL3
// and AXSOL4: point kernels and lumped masses.  Their stiffness is gathered
// by lin_2DPS3_stiffness and lin_2DPS4_stiffness (plane_elements.h) in the
// stored, never centred, coordinates: the matrices depend on the radius.
//
// The element lies in the meridian plane, first coordinate the radius r,
// second the axial z; freedoms u (radial) and v (axial) per node; strains
// er, ez, etheta (= u/r), grz; everything is integrated over the whole
// circumference (2 pi r).  Node order, shape functions and integration
// points are those of the three- and four-node plane elements.
#pragma once

// -- constants --
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kAxisRadius = 1e-6;   // at or below: hoop row takes dN/dr

// axisymmetric_factors: the three factors of D = c [[1, a, a, 0], [a, 1, a,
// 0], [a, a, 1, 0], [0, 0, 0, g]]: a = nu/(1-nu), g = (0.5-nu)/(1-nu),
// c = E(1-nu)/((1+nu)(1-2nu)).  The caller has checked the material.
void axisymmetric_factors(double E, double nu, double *a, double *g, double *c);

// One point (p, q, weight w) of the four-point triangle rule of AXSOL3:
// adds 2 pi r_p |2A| w B^T D B to K (6 freedoms), r_p = sum N_i r_i clipped
// at 0 (a point at negative radius adds nothing); returns 2A, and adds
// nothing when it is 0.
double form_ip_stiffness_AXSOL3(double *K, double p, double q, const double *r, const double *z,
                                double a, double g, double c, double w);

// One 2 x 2 Gauss point of AXSOL4 (weight 1): adds 2 pi r_p |det J| B^T D B
// to K (8 freedoms); returns det J, and adds nothing when it is 0.
double form_ip_stiffness_AXSOL4(double *K, double xi, double eta, const double *r, const double *z,
                                double a, double g, double c);

// Lumped masses: zero and fill m [1..6] / [1..8] with the consistent-mass
// diagonal scaled so that the u values (and the v values) sum to the mass of
// the ring, point mass rho 2 pi r_p |det J| (w); r_p is not clipped here.
// ma_AXSOL4 returns false when det J changes sign between its points (a
// folded element, see JacobianSigns), else true.
void ma_AXSOL3(double *m, const double *r, const double *z, double rho);
bool ma_AXSOL4(double *m, const double *r, const double *z, double rho);

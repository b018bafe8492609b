// solver/elements/tetra_wedge_solids.h — the linear tetrahedron 3DSOL4
// (constant strain) and the linear wedge 3DSOL6 (triangle in L1, L2, linear
// in zeta): stiffness gather routines, point kernels and lumped masses.
//
// Node order: 3DSOL4 nodes 1..4 at (0,0,0), (1,0,0), (0,1,0), (0,0,1),
// N = 1 - xi - eta - zeta, xi, eta, zeta.  3DSOL6 nodes 1..3 the triangle at
// zeta = -1 (N = L3, L1, L2 times (1 - zeta)/2, L3 = 1 - L1 - L2), nodes 4..6
// above them at zeta = +1.  Freedoms u, v, w per node; the solid conventions
// and material factors of solid_kernels.h hold.
#pragma once

#include "solver/elements/element_frame.h"

// -- integration rules (decimal literals) --
inline constexpr double kTetraStiffnessWeight = 0.16666666666666666;   // one exact point
// Four-point tetrahedron mass rule (L2, L3, L4), L1 = 1 - L2 - L3 - L4; its
// weights sum to 0.1666666668, so the masses are rho V (1 + 8e-10).
inline constexpr double kTetraMassPoints[4][3] = {
    {0.1381966, 0.1381966, 0.1381966},
    {0.5854102, 0.1381966, 0.1381966},
    {0.1381966, 0.5854102, 0.1381966},
    {0.1381966, 0.1381966, 0.5854102},
};
inline constexpr double kTetraMassWeight = 0.0416666667;

// form_stiffness_3DSOL4: adds the whole tetrahedron stiffness 0.1666... x
// |det J| x B^T C B to K (12 freedoms); x, y, z [1..4]; ca, cb, c the solid
// factors.  Returns det J, and adds nothing when it is 0.
double form_stiffness_3DSOL4(double *K, const double *x, const double *y, const double *z,
                             double ca, double cb, double c);

// form_ip_stiffness_3DSOL6: adds weight x |det J| x B^T C B of the point
// (L1, L2, zeta) to K (18 freedoms); x, y, z [1..6].  Returns det J, and adds
// nothing when it is 0.
double form_ip_stiffness_3DSOL6(double *K, double L1, double L2, double zeta, double weight,
                                const double *x, const double *y, const double *z, double ca,
                                double cb, double c);

// ma_3DSOL4, ma_3DSOL6: overwrite the 12 / 18 mass values (u, v, w of a node
// alike) with the consistent-mass diagonal scaled to rho x the integrated
// volume.  A flat element keeps all values 0.  ma_3DSOL6 returns false when
// det J changes sign between its points (a folded element, see
// JacobianSigns), else true.
void ma_3DSOL4(double *mass, const double *x, const double *y, const double *z, double rho);
bool ma_3DSOL6(double *mass, const double *x, const double *y, const double *z, double rho);

// lin_3DSOL4_stiffness, lin_3DSOL6_stiffness: a new zeroed packed matrix (12
// / 18 freedoms) filled with the element stiffness; the nodes are gathered
// and centred, the material (MP[0] E, MP[1] nu) checked.  Stops: an unusable
// material, det J = 0 at a point (3DSOL6: or of both signs among them).
packed_element_matrix lin_3DSOL4_stiffness(const element_record &rec, const double *MP);
packed_element_matrix lin_3DSOL6_stiffness(const element_record &rec, const double *MP);

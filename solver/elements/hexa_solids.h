// solver/elements/hexa_solids.h — the eight-node hexahedra 3DSOL8 (with
// Wilson's nine incompatible modes 1 - xi^2, 1 - eta^2, 1 - zeta^2 for each
// of u, v, w, condensed per element) and 3DSOL8T (plain trilinear), the
// weighted distortion angle and the rule that treats a distorted 3DSOL8 as
// 3DSOL8T, and the lumped mass of both.
//
// Nodes 1 (+1,+1,+1), 2 (-1,+1,+1), 3 (-1,-1,+1), 4 (+1,-1,+1) form the face
// zeta = +1, nodes 5..8 the face zeta = -1 below them.  Freedoms u, v, w per
// node; the solid conventions and material factors of solid_kernels.h hold.
// 2 x 2 x 2 Gauss points at +/-0.577350269189626, weight 1, xi outermost,
// zeta innermost, + first.
#pragma once

#include <cstdint>

#include "solver/elements/element_frame.h"

// A 3DSOL8 element whose distortion angle exceeds this (strictly) is formed
// as 3DSOL8T while the distortion rule is on.
inline constexpr double kHexaDistortionLimit = 60.0;

// form_ip_stiffness_3DSOL8: at (xi, eta, zeta) adds |det J| B^T C B to K (24
// freedoms, packed), |det J| B^T C B_a to K_ua (24 x 9, row by row, 1-based:
// (r, l) at (r - 1) 9 + l) and |det J| B_a^T C B_a to K_aa (upper triangle
// of 9 x 9 column by column: (i, j), i <= j, at j (j - 1)/2 + i).  B_a holds
// the incompatible modes in the order u, v, w of P1, of P2, of P3, their
// derivatives mapped with the point's own Jacobian.  Returns det J; adds
// nothing when it is 0.
double form_ip_stiffness_3DSOL8(double *K, double *K_ua, double *K_aa, double xi, double eta,
                                double zeta, const double *x, const double *y, const double *z,
                                double ca, double cb, double c);

// form_ip_stiffness_3DSOL8T: adds |det J| B^T C B at the point to K.
// Returns det J; adds nothing when it is 0.
double form_ip_stiffness_3DSOL8T(double *K, double xi, double eta, double zeta, const double *x,
                                 const double *y, const double *z, double ca, double cb, double c);

// hexa_distortion_angle: the weighted distortion angle in degrees of the
// element whose eight node numbers are nodes[index + 1 .. index + 8], read
// with three coordinates per node from the 1-based coordinates (node k at
// 3k - 2 .. 3k): the largest |corner angle - 90| x weight over the 24 face
// corners, the weight growing piecewise linearly with the ratio of the
// largest to the smallest of the corner's angle and its three partners.
// -1 when an edge has zero length.  The caller guarantees valid node numbers.
double hexa_distortion_angle(const std::int32_t *nodes, std::int32_t index,
                             const double *coordinates);

// hexa_takes_3DSOL8T: the distortion rule for a 3DSOL8 element record: 1
// when the rule is on (solver_options.distortion_rule) and the angle of its
// eight nodes (record index 2, element_model.node_coordinates) is greater
// than 60, else 0.  With the rule off no angle is computed.  An element whose
// nodes have no three coordinates each keeps the incompatible modes (its
// gather routine reports it).
int hexa_takes_3DSOL8T(const element_record &rec);

// ma_3DSOL8: overwrites the 24 mass values (u, v, w of a node alike) of a
// 3DSOL8 or 3DSOL8T element with the consistent-mass diagonal scaled to rho
// x the integrated volume; x, y, z [1..8].  A flat element keeps all 0.
// Returns false when det J changes sign between the points (a folded
// element, see JacobianSigns), else true.
bool ma_3DSOL8(double *mass, const double *x, const double *y, const double *z, double rho);

// lin_3DSOL8_stiffness: a new packed matrix (24 freedoms) with the condensed
// incompatible-mode stiffness K_uu - K_ua K_aa^-1 K_ua^T.
// lin_3DSOL8T_stiffness: the plain trilinear stiffness.
// Both gather and centre the eight nodes and check the material (MP[0] E,
// MP[1] nu).  Stops: an unusable material, det J = 0 at a Gauss point or of
// both signs among them, a non-positive pivot in the factorisation of K_aa.
packed_element_matrix lin_3DSOL8_stiffness(const element_record &rec, const double *MP);
packed_element_matrix lin_3DSOL8T_stiffness(const element_record &rec, const double *MP);

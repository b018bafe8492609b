// solver/elements/beams.h — the beam types 2DBEAM and 3DBEAM: linear
// stiffness with shear deformation and end releases, the local axes of the
// space beam, the condensation of released freedoms and the lumped masses.
//
// Coordinate arrays are 1-based over the element's nodes (x[1], x[2], and
// x[3] the 3DBEAM orientation node); axis vectors are 1-based [1..3];
// matrices are packed upper triangles (element_frame.h).
#pragma once

#include "solver/elements/element_frame.h"

// Pivot tolerance of the local axes and of the condensation: 1.0e6 x 2^-52.
inline constexpr double kBeamTolerance = 2.220446049250313e-10;

// Relative pivot bound of the condensation: a radicand not above this
// times the released freedom's own diagonal entry is no pivot.
inline constexpr double kBeamRelativePivot = 1e-12;

// lin_BEAM_stiffness: gather routine of 2DBEAM (code 11: nodes 1 and 2, two
// coordinates each) and 3DBEAM (code 30: nodes 1, 2 and the orientation
// node, three coordinates each); centres the gathered nodes and returns the
// global matrix (1 + 21 or 1 + 78 slots).  MP: E, nu; GP: 2DBEAM A, I, k;
// 3DBEAM A, Iz, Iy, It, ky, kz.  Neither pointer may be null.  Values that
// leave an entry without a finite value (a shear factor above 0 with the
// area 0, Poisson's ratio -1) stop the run with "Element %d of group %d has
// beam values without a finite stiffness ('lin_BEAM_stiffness')".
packed_element_matrix lin_BEAM_stiffness(const element_record &rec, const double *MP, const double *GP);

// form_stiffness_2DBEAM: the 6 x 6 global stiffness (freedoms ux, uy, rz per
// node) of a Timoshenko beam, psi = 12 (1 + nu) I / (k A) for k > 0, else 0;
// release codes 3 and 7 free the rotation at their end (condensed out, the
// row and column stay 0).  Writes every slot 1..21 of k.  A length of exactly
// 0.0 stops with "error in 'form_stiffness_2DBEAM': element with ZERO length".
void form_stiffness_2DBEAM(double *k, const double *x, const double *y, double E, double nu, double A,
                           double I, double kshear, int release1, int release2);

// form_stiffness_3DBEAM: the 12 x 12 stiffness of a space Timoshenko beam;
// Iz and ky act in the local x-y plane, Iy and kz in the local x-z plane, It
// is the torsion constant.  Release codes (per end, local axes): 1 rx, 2 ry,
// 3 rz, 4 rx ry, 5 ry rz, 6 rx rz, 7 rx ry rz, any other none.  axes 1
// writes global axes, any other value the element's local axes.  Writes
// every slot 1..78 of k.  Geometry failures stop in beam_local_axes (named
// "form_stiffness_3DBEAM"), a singular released block in condense_b.
void form_stiffness_3DBEAM(double *k, const double *x, const double *y, const double *z, double E,
                           double nu, double A, double Iz, double Iy, double It, double ky, double kz,
                           int release1, int release2, int group, int element, int axes);

// beam_local_axes: with d = node 2 - node 1, v = orientation node - node 1,
// n = d x v: ex = d / |d|, ez = n / |n|, ey = ez x ex, L = |d| (the
// orientation node lies in the local x-y plane on the side of positive y).
// |d| below kBeamTolerance stops with "Element %d of group %d has ZERO
// length ('%s')", |n| below it with "Element %d of group %d has collinear
// nodes 1,2,3 ('%s')" (element, group, routine).  Returns 0.
int beam_local_axes(int group, int element, const double *x, const double *y, const double *z, double *ex,
                    double *ez, double *ey, double *L, const char *routine);

// condense_b: kff (packed f x f, 1-based) becomes Kff - Kfr Krr^-1 Krf.
// krr is the packed r x r block of the released freedoms, krf holds per free
// freedom p its r couplings at krf[(p - 1) r + 1 .. p r].  Both packed
// blocks are upper triangles row by row (packed_index); for r <= 2 this is
// the same order as column by column.  Krr is factored as L L^T, every
// factor diagonal tested: a negative square-root argument stops with "sqrt
// error in 'condense_b'"; an argument not above kBeamRelativePivot times
// the row's diagonal entry of Krr, or a pivot |L(j,j)| below
// kBeamTolerance, with "division by zero in 'condense_b'".  r = 0 leaves kff unchanged.  krr and krf are left
// unchanged; r and f at most 12.
void condense_b(const double *krr, const double *krf, double *kff, int r, int f);

// Full 1-based work matrix of a beam kernel: up to 12 freedoms.
inline constexpr int kBeamMaxFreedoms = 12;
using beam_full_matrix = double[kBeamMaxFreedoms + 1][kBeamMaxFreedoms + 1];

// condense_released_freedoms: the flagged freedoms (released[1..n]) of the
// n x n full matrix K condensed out in place with condense_b (free freedoms
// first, both blocks packed row by row); the free block becomes
// Kff - Kfr Krr^-1 Krf, released rows and columns 0.  No flag set leaves K
// unchanged.  n at most kBeamMaxFreedoms.
void condense_released_freedoms(beam_full_matrix &K, int n, const bool *released);

// released_rotations_3DBEAM: the released local rotations rx, ry, rz of a
// 3DBEAM end code (1 rx, 2 ry, 3 rz, 4 rx ry, 5 ry rz, 6 rx rz, 7 all).
void released_rotations_3DBEAM(int code, bool &rx, bool &ry, bool &rz);

// ma_2DBEAM: m[1..6] = L A density / 2 at ux, uy of both nodes, 0 at the
// rotations.  A length of exactly 0.0 stops with "error in 'ma_2DBEAM':
// element with ZERO length".
void ma_2DBEAM(double *m, const double *x, const double *y, double A, double density);

// ma_3DBEAM: m[1..12] = L A density / 2 at the translations of both nodes.
// Rotations: 0, or with option "-rotm" (solver_options.rotm) the rotational
// masses Jx ex_i^2 + Jt (ey_i^2 + ez_i^2) at rotation i of both nodes, with
// Jx = M (s1^2 + s2^2) / 24, Jt = M L^2 / 96, M = L A density and s1, s2 the
// sides of the rectangle with the moments Iy and Iz.  x, y, z over nodes 1,
// 2 and the orientation node (read only with "-rotm").  Stops: "error in
// 'ma_3DBEAM': element with ZERO length", "error in 'ma_3DBEAM': nodes 1,2,3
// collinear", and with "-rotm" "error in 'ma_3DBEAM': moments of inertia
// must be positive" (the equivalent rectangle needs Iy > 0 and Iz > 0).
void ma_3DBEAM(double *m, const double *x, const double *y, const double *z, double A, double Iy, double Iz,
               double density);

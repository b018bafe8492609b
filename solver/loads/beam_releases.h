// solver/loads/beam_releases.h — end releases of beam span loads: the
// clamped fixed-end forces of a 2DBEAM or 3DBEAM, in local axes, become the
// end forces of the beam with its released end rotations free, by static
// condensation of the released freedoms with the beam's own local stiffness.
//
// Local end-force vectors (1-based; forces along the local axes, moments by
// the right-hand rule about them):
//   2DBEAM [1..6]:  N1 V1 M1 | N2 V2 M2
//   3DBEAM [1..12]: N1 V1y V1z M1x M1y M1z | N2 V2y V2z M2x M2y M2z
// Release codes (one per end): 2DBEAM 3 or 7 releases the end rotation,
// any other value nothing; 3DBEAM 1 rx, 2 ry, 3 rz, 4 rx ry, 5 ry rz, 6 rx
// rz, 7 rx ry rz, any other value nothing.
//
// The local stiffness of a bending plane with second moment I and shear
// area ratio f: g = 12 (1 + nu) I / (A f) for f > 0, else 0; m = 2 E I /
// (L (L^2 + 2 g)); 6m on the transverse diagonals, (2 L^2 + g) m on the
// rotational ones, (L^2 - g) m between the rotations, +-3 L m coupling
// (x-y plane: +3 L m between v1 and both rotations; x-z plane: -3 L m);
// E A / L axial, G J / L torsion, G = E / (2 (1 + nu)).
#pragma once

#include <cstdint>

#include "solver/frame/base_stress_files.h"

// release_end_forces_2DBEAM: rewrites v[1..6] of a 2DBEAM of length L for
// the release codes: released entries become 0, kept entries v_k - K_kr
// K_rr^-1 v_r.  Codes that release nothing leave v unchanged.  The caller
// has stopped a zero length and values without a finite stiffness
// (check_release_values_2DBEAM).
void release_end_forces_2DBEAM(double *v, double L, double E, double nu, double A, double Iz, double fy,
                               int code1, int code2);

// release_end_forces_3DBEAM: the same for v[1..12] of a 3DBEAM; (Iz, fy)
// act in the local x-y plane, (Iy, fz) in the x-z plane, J is the torsion
// constant.  x, y, z [1..3] (node 1, node 2, orientation node), group and
// element serve the second-order stiffness, used when base_stresses (entries
// [1..groups]) is given: a group entry without base stresses, or an element
// number outside 1 .. its element count, stops with "unexpected error Gr %d,
// Element %d in 'release_end_forces_3DBEAM'"; an exception group keeps the
// linear stiffness; any other group condenses with K_E + N G in the local
// axes of the coordinates (form_stiffness_3DBEAM and
// form_geo_stiffness_3DBEAM, both without releases), N the mean of the
// element's first two base values (an element block of fewer values stops
// with the message above).  Under a compression that leaves the released
// block without positive stiffness condense_chol stops.  No base-stress
// entry is read when the codes release nothing.
void release_end_forces_3DBEAM(double *v, const double *x, const double *y, const double *z, double L, double E,
                               double nu, double A, double Iz, double Iy, double J, double fy, double fz,
                               int code1, int code2, int group, int element,
                               const base_stress_table *base_stresses);

// condense_chol: fk[1..nk] -= Kkr Krr^-1 fr[1..nr].  Krr is the released
// block as a lower triangle row by row (row i holds columns 1..i at
// i(i-1)/2 + 1 ..), Kkr the nk x nr coupling block row by row
// (Kkr[(i-1) nr + j]); both 1-based and left unchanged; nr 0 to 9.  Krr is
// factored as L L^T with a test of every factor diagonal: a negative
// radicand stops with "sqrt error in 'condense_chol'"; a radicand not above
// 1e-12 K_ii, or a diagonal below 2.220446e-10 in magnitude, with "division
// by zero in 'condense_chol'" (a released block without stiffness of its
// own, such as torsion released at both ends, is refused whatever the
// rounding of its last pivot).
void condense_chol(const double *Krr, const double *Kkr, double *fk, const double *fr, int nr, int nk);

// 1 when the codes release at least one end rotation of a 2DBEAM / 3DBEAM.
bool releases_2DBEAM(int code1, int code2);
bool releases_3DBEAM(int code1, int code2);

// check_release_values_2DBEAM / _3DBEAM: when the codes release something
// and the beam has a length (a zero length is left to the kernel's own
// message), the local stiffness the release routine would build must be
// finite; otherwise the run stops with "Element %d of group %d has beam
// values without a finite stiffness ('%s')" (element, group, routine).  x,
// y (z) [1..2] the end nodes.
void check_release_values_2DBEAM(int group, int element, const double *x, const double *y, double E, double nu,
                                 double A, double Iz, double fy, int code1, int code2, const char *routine);
void check_release_values_3DBEAM(int group, int element, const double *x, const double *y, const double *z,
                                 double E, double nu, double A, double Iz, double Iy, double J, double fy,
                                 double fz, int code1, int code2, const char *routine);

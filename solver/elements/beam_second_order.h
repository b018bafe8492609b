// solver/elements/beam_second_order.h — the 3DBEAM in second-order
// analyses: its second-order element stiffness (elastic part, geometric
// part of the base normal force, or both), the geometric stiffness itself,
// the end and mid-span forces of a second-order solution, and the recovery
// of released end rotations that those forces need.
//
// The normal force N of an element is the mean of its two first-order
// normal forces in the group's base_stress_table entry.  Local freedom
// order: u, v, w, rx, ry, rz at node 1, then at node 2; local axes from
// beam_local_axes (x along node 1 -> 2, the orientation node in the x-y
// plane).  Release codes per end: 1 rx, 2 ry, 3 rz, 4 rx ry, 5 ry rz, 6 rx
// rz, 7 all three, any other value none.
#pragma once

#include <cstdint>

#include "solver/elements/element_frame.h"
#include "solver/frame/base_stress_files.h"

// snd_3DBEAM_stiffness: the second-order stiffness of a 3DBEAM (record:
// words 3, 5 nodes 1 and 2, 4, 6 their release codes, 7 the orientation
// node, 8 group, 9 element) in global axes, 1 + 78 values.  coords: the
// current coordinates (three per internal node, 1-based; d is not read);
// MP: E, nu; GP: A, Iz, Iy, It, ky, kz.  kind 1 elastic part
// (form_stiffness_3DBEAM with the element's releases), 2 geometric part N G
// (form_geo_stiffness_3DBEAM), 3 both; any other kind the zero matrix.  An
// exception group gets no geometric part.  Missing base stresses (table
// null, entry not present, element out of range) stop with "unexpected
// error Gr %d, Element %d in 'snd_3DBEAM_stiffness'" whatever the kind.
packed_element_matrix snd_3DBEAM_stiffness(const element_record &rec, const double *coords,
                                           const base_stress_table *table, std::int32_t d, const double *MP,
                                           const double *GP, int kind);

// form_geo_stiffness_3DBEAM: adds N G into the packed 12 x 12 result (1 + 78
// slots), G the unit geometric matrix of the beam's length with its ry and
// rz releases condensed out (condense_b; codes 1 release nothing here);
// axes 1 in global axes (T^T G T), any other value in local axes.  x, y, z
// over nodes 1, 2 and the orientation node.  Geometry stops in
// beam_local_axes named "form_geo_stiffness_3DBEAM", a singular released
// block in condense_b.
void form_geo_stiffness_3DBEAM(double *result, const double *x, const double *y, const double *z, double N,
                               int release1, int release2, int group, int element, int axes);

// form_2nd_stresses_3DBEAM: the 18 values out[0..17] of a second-order
// result record: N, Vy, Vz, Mx, My, Mz at node 1, at node 2 and at mid-span
// (internal forces at a cut, tension positive).  disp: the 12 global
// displacements of the element [1..12]; x, y, z over nodes 1, 2 and the
// orientation node; E, nu, A, Iz, Iy, It, ky, kz the section; the local
// stiffness includes N G of the base normal force; released end
// rotations are recovered by release_condense_3DBEAM, so that their end
// forces are 0.  The element-load records (force start/end, moment
// start/end: three local components each, null when absent) are used in
// pairs: a pair in use gives the fixed-end forces F of forces_3DBEAM
// (unreleased; with the base stresses), which the released end rotations
// take into account, the end values become F - K u at node 1 and K u - F
// at node 2, and the mid-span values the means corrected for the linearly
// varying part of the loads.  temps: the temperatures
// of node 1 and node 2 [1..2] or null; alpha the thermal expansion.  Stops:
// missing base stresses "unexpected error Gr %d, Element %d in
// 'form_2nd_stresses_3DBEAM'", an exception group the same with ", wrong
// routine" appended, geometry in beam_local_axes, a released block that is
// not positive definite in condense_chol_2nd.
void form_2nd_stresses_3DBEAM(double *out, const double *disp, const double *x, const double *y,
                              const double *z, double E, double nu, double A, double Iz, double Iy, double It,
                              double ky, double kz, int release1, int release2, const double *force_start,
                              const double *force_end, const double *moment_start, const double *moment_end,
                              double alpha, const double *temps, int group, int element,
                              const base_stress_table *table);

// snd_3DBEAM_stresses: gather routine of the second-order 3DBEAM forces.
// Does nothing unless kind is 3.  nodes[1..3]: node 1, node 2, orientation
// node (internal numbers, coordinates from element_model, three per node,
// centred); release_record: words [4] and [5] are the release codes of node
// 1 and node 2; disp[1..12]; MP: E, nu, density, alpha; GP as for the
// stiffness; temps: temperatures by internal node number [1..] or null.
// lc is not read.  Calls form_2nd_stresses_3DBEAM.
void snd_3DBEAM_stresses(double *out, const std::int32_t *nodes, const std::int32_t *release_record,
                         const double *disp, const double *MP, const double *GP, int kind, std::int32_t lc,
                         std::int32_t group, std::int32_t element, const double *force_start,
                         const double *force_end, const double *moment_start, const double *moment_end,
                         const double *temps, const base_stress_table *table);

// release_condense_3DBEAM: with the local 12 x 12 matrix K (packed upper
// triangle from its first value), the local load vector F (12 values from
// index 0, or null for none) and the local displacements u (12 values from
// index 0), replaces the displacements of the released freedoms by
// u_r = K_rr^-1 (F_r - K_rf u_f), so that the released end forces K u - F
// vanish.  K and F are not changed.  Returns 0.
int release_condense_3DBEAM(const double *K, const double *F, double *u, int release1, int release2);

// condense_chol_2nd: u_r[1..r] = K_rr^-1 (F_r - sum_p u_f(p) K_rf(p)).
// krr: packed r x r upper triangle [1..], krf: per free freedom p its r
// couplings at krf[(p - 1) r + 1 .. p r], Fr [1..r], uf [1..f]; r, f at
// most 12.  K_rr is factored as L L^T: a negative radicand stops with "sqrt
// error in 'condense_chol_2nd'", a factor diagonal below 2.220446e-10 in
// magnitude with "division by zero in 'condense_chol_2nd'".  Returns r
// (r = 0 returns at once).
int condense_chol_2nd(const double *krr, const double *krf, const double *Fr, double *ur, const double *uf,
                      int r, int f);

// solver/elements/shell_second_order.h — the shells 3DSH3 and 3DSH4 in
// second-order analyses: the second-order element stiffness (elastic part
// of the linear shell, geometric part of the base membrane stresses, or
// both) and the geometric stiffness itself.
//
// The geometric stiffness is the area integral of t (grad N_i)^T sigma
// (grad N_j) on each translation u, v, w of every node pair, with the
// membrane stresses sigma = [[sx, txy], [txy, sy]] (tension positive) in
// the element's local axes, interpolated from their node values; the
// rotations get nothing.  Base stresses: per node the first three values
// sx, sy, txy of the element's block (3 nodes x 3 values for 3DSH3, 4 x 3
// for 3DSH4).
#pragma once

#include <cstdint>

#include "solver/elements/element_frame.h"
#include "solver/frame/base_stress_files.h"

// snd_3DSH3_stiffness: the second-order stiffness of a 3DSH3 (record words
// 3..5 nodes, 6 group, 7 element) in global axes, 1 + 171 values.  coords:
// the current coordinates, three per internal node (d not read), centred;
// MP: E, nu; GP: the node thicknesses.  flag 1 elastic part
// (form_stiffness_3DSH3), 2 geometric part, 3 both; any other flag the zero
// matrix; an exception group gets no geometric part.  Stops: the element
// values of check_values_3DSH, missing base stresses "unexpected error Gr
// %d, Element %d in 'snd_3DSH3_stiffness'" (whatever the flag), invalid
// axes in the kernels.
packed_element_matrix snd_3DSH3_stiffness(const element_record &rec, const double *coords,
                                          const base_stress_table *table, std::int32_t d, const double *MP,
                                          const double *GP, int flag);

// snd_3DSH4_stiffness: the same for 3DSH4 (words 3..6 nodes, 7 group,
// 8 element), 1 + 300 values, "unexpected error Gr %d, Element %d in
// 'snd_3DSH4_stiffness'".
packed_element_matrix snd_3DSH4_stiffness(const element_record &rec, const double *coords,
                                          const base_stress_table *table, std::int32_t d, const double *MP,
                                          const double *GP, int flag);

// form_geo_stiffness_3DSH3: adds the geometric stiffness of the triangle
// into K (packed, 18 freedoms, global axes): 7-point triangle rule, t, sx,
// sy, txy interpolated linearly from their node values [1..3]; the axes of
// the elastic shell (local_axes_3DSH).  Degenerate axes stop with "message
// from 'form_geo_stiffness_3DSH3': invalid local axes".
void form_geo_stiffness_3DSH3(double *K, const double *x, const double *y, const double *z, const double *t,
                              const double *sx, const double *sy, const double *txy);

// form_geo_stiffness_3DSH4: the same for the quadrilateral (24 freedoms,
// arrays [1..4]): 3 x 3 Gauss points on the bilinear map of the projected
// nodes, gradients from the inverse Jacobian, point factor t w_xi w_eta |J|.
// Degenerate axes stop with "message from 'form_geo_stiffness_3DSH4':
// invalid local axes", a vanishing Jacobian at a point with "Jacobian
// determinant 0 at an integration point 'form_geo_stiffness_3DSH4'".
void form_geo_stiffness_3DSH4(double *K, const double *x, const double *y, const double *z, const double *t,
                              const double *sx, const double *sy, const double *txy);

// solver/elements/axial_second_order.h — the space truss 3DTRUSS and the
// springs 3DSPTRAN and 3DSPROT in second-order analyses: local axes of a
// bar without orientation node, the geometric stiffness of a normal force,
// the second-order element stiffness (elastic, geometric or both), and the
// element forces of a second-order solution; the springs follow their
// nonlinear law (GetNewSpringStiffness) and carry their history in the
// force record.
//
// Spring force record: 61 values, value 1 the number of stored steps (0 to
// 20, read as the integer part of value + 0.01), then up to 20 triples
// (force, deformation, stiffness), newest first (values 2 to 4).  Truss
// base forces: the two first-order normal forces of the element.  In the
// routines below a record is a plain array whose value k lies at index
// k - 1; element displacements are 1-based [1..6].
#pragma once

#include <cstdint>

#include "solver/elements/element_frame.h"
#include "solver/frame/base_stress_files.h"

// bar_local_axes: with d = node 2 - node 1 and L = |d|, an auxiliary point
// p3 = node 1 moved by L along y when |dx| exceeds |dy| and |dz|, along z
// when |dy| exceeds |dx| and |dz|, along x otherwise (ties included); it is
// written into x[3], y[3], z[3].  n = d x (p3 - node 1); xaxis = d / L,
// zaxis = n / |n|, yaxis = zaxis x xaxis (axis vectors [1..3]), *L = L.
// L or |n| below 2.220446049250313e-10 stops with "Element %d of group %d
// has ZERO length ('%s')" or "Element %d of group %d has collinear nodes
// 1,2,3 ('%s')" (element, group, routine).  Returns 0.
int bar_local_axes(int group, int element, double *x, double *y, double *z, double *xaxis, double *zaxis,
                   double *yaxis, double *L, const char *routine);

// form_geo_stiffness_3DTRUSS: adds the geometric stiffness of the normal
// force N (g = N / L) into the packed 6 x 6 matrix k: form 1 in global axes
// g [P, -P; -P, P] with P = y y^T + z z^T (the projection across the bar);
// any other form in local axes g at (2,2), (3,3), (5,5), (6,6) and -g at
// (2,5), (3,6).  x, y, z hold at least 3 entries (bar_local_axes writes the
// auxiliary point, named "form_geo_stiffness_3DTRUSS").
void form_geo_stiffness_3DTRUSS(double *k, double *x, double *y, double *z, double N, int group, int element,
                                int form);

// snd_3DTRUSS_stiffness: the second-order stiffness of a 3DTRUSS (record
// words 3, 4 nodes, 5 group, 6 element) in global axes, 1 + 21 values:
// kind 1 E A / L (MP[0], GP[0]), 2 the geometric stiffness of the mean base
// force, 3 both; any other kind the zero matrix; an exception group gets no
// geometric part.  coords: current coordinates, three per internal node
// (d not read).  Missing base stresses stop with "unexpected error Gr %d,
// Element %d in 'snd_3DTRUSS_stiffness'" whatever the kind.
packed_element_matrix snd_3DTRUSS_stiffness(const element_record &rec, const double *coords,
                                            const base_stress_table *table, std::int32_t d, const double *MP,
                                            const double *GP, int kind);

// snd_3DSPTRAN_stiffness, snd_3DSPROT_stiffness: the same for the springs
// (MP not read): the spring stiffness k = GetNewSpringStiffness(GP, newest
// force, deformation and stiffness of the base record, stored steps) in the
// axial matrix (kind 1, 3); the translational spring adds the geometric
// stiffness of its newest force (kind 2, 3; 0 with no stored step), the
// rotational spring has none.  Messages name the routine.
packed_element_matrix snd_3DSPTRAN_stiffness(const element_record &rec, const double *coords,
                                             const base_stress_table *table, std::int32_t d, const double *MP,
                                             const double *GP, int kind);
packed_element_matrix snd_3DSPROT_stiffness(const element_record &rec, const double *coords,
                                            const base_stress_table *table, std::int32_t d, const double *MP,
                                            const double *GP, int kind);

// form_2nd_stresses_3DTRUSS: the two normal forces (tension positive) into
// out[0..1] from the local stiffness E A / L plus the geometric stiffness of
// the mean base force, applied to the local displacements; temps [1..2] or
// null: (T1 + T2) E A alpha / 2 is subtracted from both.  Stops: missing
// base stresses "unexpected error Gr %d, Element %d in
// 'form_2nd_stresses_3DTRUSS'", an exception group the same with ", wrong
// routine", a bar without axes in bar_local_axes.
void form_2nd_stresses_3DTRUSS(double *out, const double *disp, double *x, double *y, double *z, double E,
                               double A, double alpha, const double *temps, int group, int element,
                               const base_stress_table *table);

// form_2nd_stresses_3DSPTRAN, form_2nd_stresses_3DSPROT: the new 61-value
// force record out[0..60]: steps min(m + 1, 20), the newest step (k delta,
// delta, k) with delta the axial relative displacement (rotation) of node 2
// against node 1 and k the stiffness of the law, then the base record's
// steps moved back by one (the oldest of 20 falls off).  Stops as the truss
// routine, named after the routine.
void form_2nd_stresses_3DSPTRAN(double *out, const double *disp, double *x, double *y, double *z,
                                const double *GP, int group, int element, const base_stress_table *table);
void form_2nd_stresses_3DSPROT(double *out, const double *disp, double *x, double *y, double *z,
                               const double *GP, int group, int element, const base_stress_table *table);

// Gather routines of the second-order forces: the coordinates of the two
// nodes nodes[1..2] from element_model (three values per node), centred,
// then the kernel.  The truss passes E = MP[0], A = GP[0], alpha = MP[3] and
// the temperatures of its nodes from temps (by internal node number, or
// null), and computes only when d is 3 (else out is left untouched); the
// springs read neither MP nor the temperatures.  The third argument is not
// read.
void snd_3DTRUSS_stresses(double *out, const std::int32_t *nodes, const void *unused, const double *disp,
                          const double *MP, const double *GP, std::int32_t d, std::int32_t group,
                          std::int32_t element, const double *temps, const base_stress_table *table);
void snd_3DSPTRAN_stresses(double *out, const std::int32_t *nodes, const void *unused, const double *disp,
                           const double *MP, const double *GP, std::int32_t d, std::int32_t group,
                           std::int32_t element, const double *temps, const base_stress_table *table);
void snd_3DSPROT_stresses(double *out, const std::int32_t *nodes, const void *unused, const double *disp,
                          const double *MP, const double *GP, std::int32_t d, std::int32_t group,
                          std::int32_t element, const double *temps, const base_stress_table *table);

// write_spring_record: the new 61-value force record of a spring with
// stiffness k: out[0] the stored steps (steps + 1, at most 20), out[1] the
// force k d, out[2] the elongation d (node 2 against node 1 along the axis
// of bar_local_axes, from disp[1..6]), out[3] k, out[4..60] the kept
// history block[1..57] (0 without a block).  Geometry stops name routine.
void write_spring_record(double *out, const double *disp, double *x, double *y, double *z, int group, int element,
                         const char *routine, double k, int steps, const float *block);

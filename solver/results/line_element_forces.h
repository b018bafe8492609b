// solver/results/line_element_forces.h — the internal forces of the line
// elements from their nodal displacements: beams 2DBEAM and 3DBEAM (end and
// midpoint forces with the fixed-end forces of their span loads, end
// releases and temperatures), trusses 2DTRUSS and 3DTRUSS (normal force
// with temperature and imposed length change) and the springs 3DSPTRAN
// and 3DSPROT (force, elongation, stiffness and the spring's history).
//
// Conventions of every kernel:
// - values: the caller's zero-filled doubles, written from values[0] in the
//   order of the stress file (2DTRUSS/3DTRUSS N, N; 2DBEAM N, Qy, Mz at
//   node 1, node 2, midpoint; 3DBEAM N, Qy, Qz, Mt, My, Mz at node 1, node
//   2, midpoint; springs 61 values, see below).  N is tension positive; the
//   forces and moments are those at a cut in the element's local axes.
// - u: the element's global displacements [1..], node by node, the type's
//   freedoms in the order ux, uy, uz, rx, ry, rz (2DBEAM ux, uy, rz;
//   3DSPROT the three rotations).
// - x, y, z: node coordinates [1..2] (3DBEAM [1..3], node 3 the
//   orientation node); only differences are used.
// - temps: the temperatures of node 1 and node 2 [1..2], or null.
#pragma once

#include "solver/frame/base_stress_files.h"

// form_stresses_2DBEAM: local displacements u'k = c uxk + s uyk, v'k = c
// uyk - s uxk, rzk; g = K u' with the Timoshenko stiffness (phi = 24 (1 +
// nu) I / (kappa A L^2) for kappa > 0, else 0), the rotation of a released
// end (code 3 or 7) condensed out with condense_b; g -= f0 when f0 [1..6]
// is given; node 1 -g1..-g3, node 2 +g4..+g6; the midpoint the means, and
// with f0 the corrections of the linearly varying loads of the given pairs
// (p: px p[0], py p[1]; m: mz m[2]); with temperatures every N less E A
// alpha (T1 + T2) / 2.  A length of exactly 0 stops with "error in
// 'form_stresses_2DBEAM': element with ZERO length".
void form_stresses_2DBEAM(double *values, const double *u, const double *x, const double *y, double E, double nu,
                          double A, double I, double kappa, int release1, int release2, const double *f0,
                          const double *p_start, const double *p_end, const double *m_start, const double *m_end,
                          double alpha, const double *temps);

// form_stresses_3DBEAM: the same in space, axes e1 = (P2 - P1) / L, e3
// along (P2 - P1) x (P3 - P1), e2 = e3 x e1; torsion G It / L; bending
// with (Iz, kappa_y) in the x-y plane and (Iy, kappa_z) in the x-z plane;
// releases per end 1 rx, 2 ry, 3 rz, 4 rx ry, 5 ry rz, 6 rx rz, 7 all; f0
// [1..12].  Stops: "error in 'form_stresses_3DBEAM': element with ZERO
// length", "error in 'form_stresses_3DBEAM': nodes 1,2,3 collinear"; a
// singular released block in condense_b.
void form_stresses_3DBEAM(double *values, const double *u, const double *x, const double *y, const double *z,
                          double E, double nu, double A, double Iz, double Iy, double It, double kappa_y,
                          double kappa_z, int release1, int release2, const double *f0, const double *p_start,
                          const double *p_end, const double *m_start, const double *m_end, double alpha,
                          const double *temps);

// form_stresses_2DTRUSS / _3DTRUSS: N = (E A / L) e . (u2 - u1), less E A
// alpha (T1 + T2) / 2 with temperatures and less E A d / L for an imposed
// length change d != 0; values[0] = values[1] = N.  No length test.
void form_stresses_2DTRUSS(double *values, const double *u, const double *x, const double *y, double E, double A,
                           double alpha, const double *temps, double d);
void form_stresses_3DTRUSS(double *values, const double *u, const double *x, const double *y, const double *z,
                           double E, double A, double alpha, const double *temps, double d);

// form_stresses_3DSPTRAN / _3DSPROT: the spring's new 61-value record.
// Without a base-stress table the history is empty and the stiffness is
// GP[1]; with it, the group's entry must hold the element ("unexpected
// error Gr %d, Element %d in 'form_stresses_3DSPTRAN'", an exception group
// the same with ", wrong routine"), the stored count is trunc(r1 + 0.01)
// and the stiffness GetNewSpringStiffness of the newest stored step.  The
// elongation d is the axial relative displacement (rotation) of node 2
// against node 1 along the axis of bar_local_axes (x, y, z have room for
// three entries; entry 3 receives its auxiliary point).  values: [0]
// min(n + 1, 20), [1] k d, [2] d, [3] k, [4..60] the stored record's
// values 2 .. 58 (zero without a table).
void form_stresses_3DSPTRAN(double *values, const double *u, double *x, double *y, double *z, const double *GP,
                            int group, int element, const base_stress_table *base_stresses);
void form_stresses_3DSPROT(double *values, const double *u, double *x, double *y, double *z, const double *GP,
                           int group, int element, const base_stress_table *base_stresses);

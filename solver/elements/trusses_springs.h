// solver/elements/trusses_springs.h — the axial two-node types 2DTRUSS,
// 3DTRUSS, 3DSPTRAN and 3DSPROT: linear stiffness, truss lumped masses and
// the truss loads of an imposed length change.
//
// Coordinate arrays are 1-based over the two nodes; matrices are packed
// upper triangles, vectors 1-based (element_frame.h).  The rotational spring
// uses the translational spring's kernel on its rotation freedoms.
#pragma once

#include "solver/elements/element_frame.h"

// Length below which a space truss or a spring has no axis.
inline constexpr double kAxialTolerance = 2.220446049250313e-10;

// lin_TRUSS_stiffness: gather routine of 2DTRUSS (code 12, two coordinates
// per node, 1 + 10 slots) and 3DTRUSS (code 32, three, 1 + 21 slots); nodes
// at record indexes 3 and 4, centred; MP[0] E, GP[0] A.
packed_element_matrix lin_TRUSS_stiffness(const element_record &rec, const double *MP, const double *GP);

// lin_3DSPTRAN_stiffness, lin_3DSPROT_stiffness: gather routines of the two
// springs (1 + 21 slots, spring constant k = GP[1]; MP is not read and may
// be null).
packed_element_matrix lin_3DSPTRAN_stiffness(const element_record &rec, const double *MP, const double *GP);
packed_element_matrix lin_3DSPROT_stiffness(const element_record &rec, const double *MP, const double *GP);

// form_stiffness_2DTRUSS: k[1..10] = s [e e^T, -e e^T; -e e^T, e e^T] with
// s = E A / L, e the unit axis.  A length below kAxialTolerance stops with
// "error in 'form_stiffness_2DTRUSS': element with ZERO length".
void form_stiffness_2DTRUSS(double *k, const double *x, const double *y, double E, double A);

// form_stiffness_3DTRUSS: form 1 writes k[1..21] = s [e e^T, -e e^T; ...]
// (s = E A / L) in global axes; any other form sets only the local axial
// slots (1,1) = s, (1,4) = -s, (4,4) = s and leaves the others.  A length
// below kAxialTolerance stops with "Element %d of group %d has ZERO length
// ('form_stiffness_ 3DTRUSS')".
void form_stiffness_3DTRUSS(double *k, const double *x, const double *y, const double *z, double E, double A,
                            int group, int element, int form);

// form_stiffness_3DSPTRAN: as form_stiffness_3DTRUSS with s = kspring (a
// spring's stiffness does not depend on its length); the zero-length stop
// names "form_stiffness_3DTRUSS".  Serves both spring types.
void form_stiffness_3DSPTRAN(double *k, const double *x, const double *y, const double *z, double kspring,
                             int group, int element, int form);

// ma_2DTRUSS, ma_3DTRUSS: every slot m[1..4] / m[1..6] = L A density / 2.
// A length of exactly 0 stops with "error in 'ma_2DTRUSS': element with ZERO
// length" / "error in 'ma_3DTRUSS': ...".
void ma_2DTRUSS(double *m, const double *x, const double *y, double A, double density);
void ma_3DTRUSS(double *m, const double *x, const double *y, const double *z, double A, double density);

// idl_2DTRUSS, idl_3DTRUSS: with F = E A dl / L the load vector f is -F e at
// node 1 and +F e at node 2 (f[1..4] / f[1..6], written); a positive length
// change dl pushes the nodes apart.  A length of exactly 0 stops with
// "error in 'idl_2DTRUSS': element with ZERO length" / "error in
// 'idl_3DTRUSS': ...".
void idl_2DTRUSS(double *f, const double *x, const double *y, double A, double E, double dl);
void idl_3DTRUSS(double *f, const double *x, const double *y, const double *z, double A, double E, double dl);

// solver/loads/line_loads.h — line loads (LINE): a force or moment per unit
// length along the straight edge between two nodes, varying linearly from
// value 1 at node 1 to value 2 at node 2, as consistent nodal forces of
// the edge's nodes (bars, plane elements, solids, shells) or as the
// fixed-end forces of a loaded beam span with shear deformation and end
// releases (2DBEAM, 3DBEAM).  The assembler and the matching of beam loads
// to beam elements: line_load_assembly.h.
//
// Load codes (lineload_typename, linelnumnodes; a word whose second letter
// is "L" has a reference node as its last node, which carries no load):
//   1 LN2  normal to the edge in the plane, along (dy, -dx)/L
//   2 LT2  tangential, along (dx, dy)/L
//   3-5    LGX2, LGY2, LGZ2    global X, Y, Z per unit length
//   6-8    LLX2, LLY2, LLZ2    edge axes x, y, z per unit length (3 nodes)
//   9-11   LGX2P, LGY2P, LGZ2P global X, Y, Z per unit of projected length:
//                              the value times sqrt(1 - (da/L)^2)
//   12-14  LLMX2, LLMY2, LLMZ2 distributed moment about the edge axes (3 nodes)
//   15-17  LGMX2, LGMY2, LGMZ2 distributed moment about global X, Y, Z
// Edge axes: ex = (X2 - X1)/L, ez along (X2 - X1) x (X3 - X1) (node 3 the
// reference node), ey = ez x ex.  Component vectors are 0-based (X, Y[, Z]);
// in the plane a moment about z sits in the first slot.
#pragma once

#include <cstdint>

#include "solver/frame/base_stress_files.h"

// lineload_typename: the word of code 1 .. 17, "ERROR" for any other code
// (word: at least 8 chars of room).  linelnumnodes: its node count; a word
// outside the table stops with "unexpected error 'linelnumnodes'".
void lineload_typename(std::int32_t code, char *word);
int linelnumnodes(const char *word);

// lineload_dofflags: the freedoms a line load of the type loads at each
// node: in a plane model (GLV[24] 2) ux, uy, and rz for a 2DBEAM; otherwise
// ux, uy, uz, and rx, ry, rz for a 3DBEAM.
void lineload_dofflags(std::uint8_t flags[6], const char *type_name);

// ll_2DF_2: v[1..4] (ux, uy of face node 1, then node 2) of codes 1, 2, 3,
// 4, 9, 10 on the edge x, y [1..2] with the values q [0..1]: two Gauss
// points, node 1 L (2 q1 + q2)/6, node 2 L (q1 + 2 q2)/6 along the code's
// direction.  An edge of zero length stops for the codes that divide by L
// (1, 2, 9, 10) with "error in 'll_2DF_2': line load with ZERO length";
// 3 and 4 give 0.
void ll_2DF_2(double *v, const double *x, const double *y, const double *q, int code);

// ll_3DF_2: v[1..6] of codes 3 to 11 on the edge x, y, z [1..2] (node 3 the
// reference node of codes 6-8).  Stops: codes 9-11 on an edge of zero
// length with "error in 'll_3DF_2': line load with ZERO length"; codes 6-8
// on an edge of zero length or with a reference node on the edge line with
// "message from 'll_3DF_2': invalid local axes".
void ll_3DF_2(double *v, const double *x, const double *y, const double *z, const double *q, int code);

// load_2D_components: the global vectors c1 (beam node 1) and c2 (beam node
// 2) [0..1] of a plane beam load of the code on the face nodes (input
// numbers face[1..2]) with the values q [0..1]: codes 3, 14, 17 X = q; 4 Y
// = q; 9 X = q |s|; 10 Y = q |c|; 1 (X, Y) = q (s, -c); 2 q (c, s), with
// (c, s) = (dx, dy)/L of the face.  The value of face node 1 goes to the
// beam node of the same number (beam[1..2]); a face listed the other way
// exchanges the two vectors, any other pair stops with "unexpected error
// in load_2D_components".  L = 0 for codes 1, 2, 9, 10 stops with "error
// in 'load_2D_components': line load with ZERO length".  x, y: the face
// nodes' coordinates [1..2].
void load_2D_components(const std::int32_t *face, const std::int32_t *beam, const double *q, const double *x,
                        const double *y, double *c1, double *c2, int code);

// load_3D_components: the same for a spatial beam load [0..2]: codes 3 and
// 15 X, 4 and 16 Y, 5 and 17 Z = q; 9, 10, 11 X, Y or Z = q sqrt(1 -
// (da/L)^2); the local codes 6-8 and 12-14 q along ex, ey or ez of the edge
// axes (reference node face[3]) in global components.  Stops: L = 0 for
// the projected and local codes, "error in 'load_3D_components': line load
// with ZERO length"; a reference node on the edge line, "error in
// 'load_3D_components': nodes 1,2,3 collinear"; the node order as in the
// plane ("unexpected error in load_3D_components").  x, y, z: the face
// nodes' coordinates [1..3] (node 3 read by the local codes only).
void load_3D_components(const std::int32_t *face, const std::int32_t *beam, const double *q, const double *x,
                        const double *y, const double *z, double *c1, double *c2, int code);

// ll_2DBEAM: v[1..6] (ux, uy, rz per node, the element's node order) of a
// 2DBEAM x, y [1..2] under the component vectors c1, c2 of its nodes.
// Force codes: axial and transverse parts in the beam axes, the clamped
// end forces of linearly varying loads with the shear parameter g = 12 (1 +
// nu) I / (f A) (f > 0, else 0); moment codes 14 and 17: the end forces of
// the distributed moment (linear_moment_end_forces).  Then the end
// releases (release_end_forces_2DBEAM) and global axes.  L = 0 stops with
// "error in 'll_2DBEAM': element with ZERO length".
void ll_2DBEAM(double *v, const double *x, const double *y, double E, double nu, double A, double I, double f,
               int code1, int code2, const double *c1, const double *c2, int code);

// ll_3DBEAM: v[1..12] of a 3DBEAM x, y, z [1..3] (node 3 the orientation
// node).  Codes 3-11 forces (x-y plane with (Iz, fy), x-z plane with (Iy,
// fz)); codes 12-17 moments: torsion L (m1/2 + dm/6) and L (m1/2 + dm/3),
// about z and y the distributed-moment end forces.  Then
// release_end_forces_3DBEAM (group, element, base stresses) and global
// axes.  Stops: "error in 'll_3DBEAM': element with ZERO length", then
// "error in 'll_3DBEAM': nodes 1,2,3 collinear".
void ll_3DBEAM(double *v, const double *x, const double *y, const double *z, double E, double nu, double A,
               double Iz, double Iy, double J, double fy, double fz, int code1, int code2, const double *c1,
               const double *c2, int code, int group, int element, const base_stress_table *base_stresses);

// ll_element: the vector of one line load by model dimension (GLV[24]),
// record type name and code:
//   2  codes 1-4, 9, 10   2DPS3, 2DPS4, 2DPN3, 2DPN4, 2DTRUSS   ll_2DF_2 (face nodes 1, 2)
//   2  codes 1-4, 9, 10, 14, 17   2DBEAM   load_2D_components, ll_2DBEAM
//   3  codes 3-11   3DTRUSS, 3DSOL8, 3DSOL6, 3DSH4, 3DSOL8T, 3DSOL4, 3DSH3   ll_3DF_2 (all n face nodes)
//   3  codes 3-17   3DBEAM   load_3D_components, ll_3DBEAM
// any other combination (every face of an axisymmetric model among them)
// stops with "Invalid line load face found".  A beam load without a
// matched beam (beam null) gets no vector.  face: input node numbers
// [1..n]; beam: the matched element's input nodes [1..3] (node 3 the
// orientation node in space) with its release codes, group and element;
// MP, GP its values (E, nu; A, I or A, Iz, Iy, J, fy, fz); coords by input
// node, d per node; q the record's values [0..].  *flag becomes 1 with the
// vector.  A beam whose releases would meet values without a finite
// stiffness stops naming group and element ('ll_element').
void ll_element(double *v, std::int32_t *flag, const std::int32_t *face, int n, int m, const double *MP,
                const double *GP, const std::int32_t *beam, int code1, int code2, const char *type_name, int code,
                const double *coords, std::int32_t d, const double *q, std::int32_t group, std::int32_t element,
                const base_stress_table *base_stresses);

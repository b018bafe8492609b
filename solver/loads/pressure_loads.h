// solver/loads/pressure_loads.h — face and edge pressures (P): the
// consistent nodal forces of a traction over a face of a shell or a solid,
// or over an edge of an axisymmetric element, their dispatcher
// pressure_element, the face-code tables and the assembler.
//
// A face record names an element type, a face code and its nodes in a
// chosen order with one intensity per node; the intensity over the face is
// the interpolation of the node values with the face's own shape functions.
// Conventions of the kernels:
//   - normal n = the right-hand rule over the face node order ((X2 - X1) x
//     (X3 - X1) on a flat face); a positive PN intensity pushes along n;
//   - face local axes x' = (X2 - X1)/|X2 - X1|, z' along (X2 - X1) x (X3 -
//     X1), y' = z' x x' (PLZ acts as PN);
//   - per unit of projected area along a global axis e: the intensity
//     times |n . e|;
//   - vectors hold the translations of the face nodes in face order (x, y,
//     z per node; r, z for the axisymmetric edge); every entry is written.
// Rules and shape functions: integration_rules.h (the 6-node triangle:
// corners 1-3, midside nodes 4 (1-2), 5 (2-3), 6 (3-1)).
#pragma once

#include <cstdint>

#include "solver/frame/model_records.h"

// -- shell faces: in the plane of nodes 1 to 3 (node 4 projected onto it) --
// "message from 'sw_3DSH_3': invalid local axes" ('sw_3DSH_4') when |X2 -
// X1| or the cross product is exactly 0.  Codes 2, 8-10, 14-16, 23-25
// (triangle 4-point) and 1, 11-13, 17-22 (Gauss 2 x 2).
void sw_3DSH_3(double *v, const double *x, const double *y, const double *z, const double *p, int code);
void sw_3DSH_4(double *v, const double *x, const double *y, const double *z, const double *p, int code);

// -- solid faces: tangents t_a, t_b of the face map at each point, the area
// factor J = |t_a x t_b| and n = (t_a x t_b)/J; node k receives w J N_k
// times the traction.  They return false, with v unspecified, where the
// face has no normal the code needs: J exactly 0 at a point for normal
// (PN, PLZ) and projected codes, or |X2 - X1| = 0 or nodes 1 to 3 collinear
// for PLX and PLY; global codes are loaded whatever the area factor.
bool sw_3DSOL_3(double *v, const double *x, const double *y, const double *z, const double *p,
                int code);   // linear triangle, triangle 4-point
bool sw_3DSOL_4(double *v, const double *x, const double *y, const double *z, const double *p,
                int code);   // bilinear quadrilateral, Gauss 2 x 2
bool sw_3DSOL_6(double *v, const double *x, const double *y, const double *z, const double *p,
                int code);   // quadratic triangle, triangle 7-point
bool sw_3DSOL_8(double *v, const double *x, const double *y, const double *z, const double *p,
                int code);   // serendipity quadrilateral, Gauss 3 x 3

// -- the axisymmetric edge (codes 3-7): L = |X2 - X1|, normal (dz, -dr)/L;
// at the two Gauss points node k receives pi L r N_k times the components
// (PN2 p (dz, -dr)/L, PGR2 (p, 0), PGZ2 (0, p), PGR2P (p |dz|/L, 0), PGZ2P
// (0, p |dr|/L)).  Returns false when L is exactly 0 for PN2, PGR2P or
// PGZ2P (which divide by it).
bool sw_AXSOL_2(double *v, const double *r, const double *z, const double *p, int code);

// pressure_typename: the word of a face code (at least 8 chars of room):
// in a model of dimension 3 (GLV[24]) the codes 1, 2, 8-25, 101, 102 and
// 108-125, in an axisymmetric model (1) the codes 3-7 and 103-107; any
// other code, and every code of a plane model, gives "ERROR".
void pressure_typename(std::int32_t code, char *word);

// numnodes_press: the node count of a word; a word outside the table
// ("ERROR" included) stops with "unexpected error 'numnodes_press'".
int numnodes_press(const char *word);

// pressure_element: the vector of one face, by face code and the record's
// type name:
//   1, 11-13, 17-22          3DSH4 sw_3DSH_4; 3DSOL8, 3DSOL6, 3DSOL8T, HSURF4 sw_3DSOL_4
//   2, 8-10, 14-16, 23-25    3DSH3, 3DSH4 sw_3DSH_3; 3DSOL8, 3DSOL6, 3DSOL8T, 3DSOL4, HSURF3 sw_3DSOL_3
//   3-7                      AXSOL4, AXSOL3 sw_AXSOL_2
//   101, 111-113, 117-119    3DSOL20, 3DSOL15 sw_3DSOL_8
//   102, 108-110, 114-116    3DSOL15 sw_3DSOL_6
// any other combination stops with "Invalid pressure face found".  nodes:
// internal numbers of the face nodes [1..]; coords in internal order, d per
// node; p [0..] the intensities.  A face without the normal its code needs
// stops with "Pressure face %ld loadcase %ld has no normal ('<kernel>')",
// an axisymmetric edge of zero length with "Pressure face %ld loadcase %ld
// has ZERO length ('sw_AXSOL_2')" (face: the record number).  *flag
// becomes 1 with the vector.
void pressure_element(double *v, std::int32_t *flag, const std::int32_t *nodes, const FaceLoadRecord &record,
                      std::int32_t code, const double *coords, std::int32_t d, const double *p, std::int32_t face,
                      std::int32_t lc);

// assemble_pressure_loads: the faces of P<lc> in order.  formulation 1
// loads the initial coordinates, any other the current ones of the load
// case's increment (COORT of incr/loadcase<lc>).  A face with a node
// outside 1 .. highest_node, without an internal number, or without every
// translation of the face (x, y, and z in a spatial model) is skipped with
// "Node %ld of pressure face %ld loadcase %ld not active, this face ignored
// !!"; the face vector is added through the finite check.
void assemble_pressure_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node,
                             std::int32_t formulation);

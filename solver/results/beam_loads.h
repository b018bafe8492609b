// solver/results/beam_loads.h — the span loads of the beams for the force
// recovery: per load case, element by element, the loads acting along each
// beam of the model's beam type (2DBEAM in a plane model, 3DBEAM in a
// spatial one) as intensities per unit length in the element's local axes,
// varying linearly from node 1 to node 2, and their fixed-end forces.
//
// Local axes: x' from node 1 to node 2; plane: y' is x' turned by +90
// degrees; spatial: z' along (p2 - p1) x (p3 - p1), p3 the orientation
// node, y' = z' x x'.
//
// BeamLoadRecord: [0] [1] [2] at node 1, [3] [4] [5] at node 2.  Force
// record: along x', y' (, z'); moment record: distributed moments about
// x', y', z' (plane: the moment about z in [2] and [5]).  The force table
// collects self weight, the centrifugal and rotational-acceleration loads
// and line loads of kinds 1 to 11, the moment table line loads of kinds 12
// to 17.  A table has one entry per group [0 .. groups]; an entry is empty
// or holds element count + 1 places, each null or the element's record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/frame/base_stress_files.h"
#include "solver/frame/model_records.h"

struct BeamLoadRecord {
    std::array<double, 6> v{};
};

using BeamLoadGroup = std::vector<std::unique_ptr<BeamLoadRecord>>;
using BeamLoadTable = std::vector<BeamLoadGroup>;

// find_beam_groups: table[g] (g = 1 .. GLV[52]) is the element count of
// group g when its type is the model's beam type, else 0; table[0] is 1
// when a group qualifies.  Reads the group headers.
void find_beam_groups(std::vector<std::int32_t> &table, const char *job);

// find_beamloads: clears both tables (GLV[52] + 1 empty entries) and fills
// them for load case lc from its load indices li:
//   - nothing in an axisymmetric model or without beam groups; otherwise a
//     mode other than 1 (linear) or 2 (second order) stops with
//     "find_beamloads not possible at moment for nonlinear analysis";
//   - self weight (SW), centrifugal (CF) and rotational-acceleration (RA)
//     loads of every beam: rho A g, rho A a(X) at each end (RA skipped for
//     |alpha| below 1e-6, a density of 0 adds nothing); a material or
//     geometric number below 1 stops with "unexpected error in
//     'find_beamloads'", one beyond its table or without enough values
//     with "Element %d of group %d has no material values
//     ('find_beamloads')" (geometric);
//   - line loads (LINE) matched to their beams (find_lineload_faces), after
//     the node tests that print and skip a face: a node outside 1 ..
//     GLV[1] "Line load face %ld load case %ld not valid, this face ignored
//     !!"; a loaded node outside the model "Node %ld of line load face %ld
//     load case %ld not active, this face ignored !!"; a reference node
//     whose x or y is 1e19 or more "... not defined, this face ignored !!".
// A beam node outside 1 .. GLV[1] or the model stops with "Element %d of
// group %d refers to undefined node %d", one without coordinates with
// "Element %d of group %d refers to node %d without coordinates
// ('find_beamloads')".  MP, GP, IDX1 and IDX2 as read by the recovery
// (IDX 1-based, values 0-based); REM by input node.  Returns 0.
int find_beamloads(BeamLoadTable &force, BeamLoadTable &moment, std::int32_t lc, const LoadIndices &li,
                   const std::vector<double> &MP, const std::vector<double> &GP, const std::vector<std::int32_t> &IDX1,
                   const std::vector<std::int32_t> &IDX2, const std::vector<std::int32_t> &beam_groups,
                   const char *job, const std::vector<std::int32_t> &REM, std::int32_t mode);

// free_beamloads: releases every record of both tables (the entries stay
// for find_beamloads to clear).
void free_beamloads(BeamLoadTable &force, BeamLoadTable &moment, const std::vector<std::int32_t> &beam_groups);

// sw_add: adds the self weight w = density A times g along the beam x, y,
// z [1..3] (plane: x, y [1..2], z not read) to record: the components along
// the local axes at both nodes.  A zero length stops with "error in
// 'sw_add': element with ZERO length", a spatial beam whose orientation
// node lies on its axis with "error in 'sw_add': nodes 1,2,3 collinear";
// another dimension adds nothing.  Returns record.
BeamLoadRecord *sw_add(BeamLoadRecord *record, const double *x, const double *y, const double *z, double A,
                       double density, double gx, double gy, double gz, std::int32_t dimension);

// ll_add: adds one line load (its two values q[0..1] at its first and
// second face node) to the force or the moment record of its beam: the
// global components at the beam's nodes (load_2D_components /
// load_3D_components, oriented to the beam's node order), then plane
// forces as axial and transverse parts, plane moments (kinds 14 and 17)
// unchanged, spatial values along x', y', z'.  beam [1..3] and face
// [1..3]: input node numbers; bx, by, bz the beam's and fx, fy, fz the
// face's coordinates [1..3].  Kinds other than 1, 2, 3, 4, 9, 10, 14 and
// 17 (plane) or 3 to 17 (spatial) stop with "Invalid line load face
// found", as in the load assembly.  Geometry stops: "error in 'll_add':
// element with ZERO length", "error in 'll_add': nodes 1,2,3 collinear".
// Returns the record written.
BeamLoadRecord *ll_add(BeamLoadRecord *force, BeamLoadRecord *moment, const std::int32_t *beam,
                       const std::int32_t *face, std::int32_t dimension, std::int32_t kind, const double *q,
                       const double *bx, const double *by, const double *bz, const double *fx, const double *fy,
                       const double *fz);

// The beam of a matched line load: its input nodes (orientation 0 in a
// plane model), group and element; group 0 means no match.
struct LineLoadFace {
    std::int32_t node1 = 0, node2 = 0, orientation = 0, group = 0, element = 0;
};

// find_lineload_faces: faces[1..count] of the line-load records[1..count]
// of the model's beam type receive their beams, by the sort and merge of
// the load assembly (match_lineloads_to_beams, which prints "Line load Nr.
// %ld not valid, this face ignored" for a load without its beam).
void find_lineload_faces(const char *job, LineLoadFace *faces, std::int32_t count, const FaceLoadRecord *records);

// forces_2DBEAM: out[1..6] = N1 Q1 M1 N2 Q2 M2, the fixed-end forces in
// local axes of the pairs given (f1, f2: force halves; m1, m2: moment
// halves, the moment in [2]); a pair counts when both halves are given.
// Timoshenko beam with s = 12 (1 + nu) I / (k A) for k > 0, else 0; then
// the end releases (release_end_forces_2DBEAM).  A length of exactly 0
// stops with "error in 'forces_2DBEAM': element with ZERO length".
void forces_2DBEAM(double *out, const double *x, const double *y, double E, double nu, double A, double I, double k,
                   int release1, int release2, const double *f1, const double *f2, const double *m1,
                   const double *m2);

// forces_3DBEAM: out[1..12] in local axes (x, y, z [1..3], node 3 the
// orientation node; A, Iz, Iy, It, ky, kz the six section values); the
// x'-y' plane with (Iz, ky), the x'-z' plane with (Iy, kz), torsion from
// the moment about x'; then release_end_forces_3DBEAM with group, element
// and base stresses.  Stops: "error in 'forces_3DBEAM': element with ZERO
// length", "error in 'forces_3DBEAM': nodes 1,2,3 collinear".
void forces_3DBEAM(double *out, const double *x, const double *y, const double *z, double E, double nu,
                   double A, double Iz, double Iy, double It, double ky, double kz, int release1, int release2,
                   const double *f1, const double *f2, const double *m1, const double *m2, int group, int element,
                   const base_stress_table *base_stresses);

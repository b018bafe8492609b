// plugin/tools/grid_mapping.h — the structured grid of a logical
// quadrilateral: m points along edges 1 and 3, n along edges 2 and 4, m x n
// grid points and (m - 1) x (n - 1) four-node elements.
//
// Grid point (column c, row r) has the index (r - 1) m + c: row 1 is edge
// 1, column m edge 2, row n edge 3 (from column m back to 1), column 1 edge
// 4 (from row n back to 1).  Element (j - 1)(m - 1) + k, row j and column k,
// has the corners (j - 1) m + k, (j - 1) m + k + 1, j m + k + 1, j m + k,
// counter-clockwise in the parameter square and so in the turning sense of
// the outline's run.  Edge points lie exactly on the outline (existing nodes
// at their own coordinates); inner points are the crossings of the lines
// between opposite edge points in the parameter square, mapped into the
// area by a help element whose nodes sit on the edges: the bilinear 4-node
// element for an outline of four straight lines, the cubic 12-node
// serendipity element otherwise.  The mapping's miss on the edges, over the
// finest edge spacing, is the accuracy factor; above 0.2 the grid is
// repaired (improve_generated_grid).
//
// Status values are the host's (RTNORM, RTERROR).  Arrays are 1-based.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/model_files.h"
#include "plugin/frame/node_blocks.h"
#include "plugin/tools/boundary_curves.h"

// Main points of the help element (index 1..12 used).
using MainPoints = std::array<NodeTriple, 13>;

// The grid of the curve's four logical edges (their point_ids become grid
// indices, their states 2).  points[1..m n] (x, y, 0), node numbers (the
// existing node's number, -1 for a point to be made), element rows (values
// 3 to 6 the corner grid indices).  RTNORM; RTERROR after "Derzeit nur
// logische Vierecke möglich", after "Generierung würde höchstmögliche
// Elementnummer pro Gruppe überschreiten" for more than 65000 elements
// (before any array is made), or after the alert of GetAccuracyFactor for
// two coincident edge points.
int CreateHelpelem4NodesIn4Edges(BoundaryCurve &curve, std::vector<NodeTriple> &points,
                                 std::vector<std::int32_t> &node_numbers, std::vector<ElementRow> &elements,
                                 std::int32_t &point_count, std::int32_t &element_count, const NodeCoorTable &table,
                                 double &accuracy_factor);

// The point of logical edge i at position t (0..1) of its length.  RTNORM.
int point_at_edge_length(const BoundaryCurve &curve, NodeTriple &point, int i, double t);

// The main points of the 4- or 12-node help element.  RTNORM, or RTERROR
// after "unexpected error, 'SetMainpoints4Edges'" for another kind.
int SetMainpoints4Edges(const BoundaryCurve &curve, MainPoints &main_points, int kind);

// The help elements' maps of parameter point (xi, eta).
void quad4_map(const MainPoints &main_points, double xi, double eta, NodeTriple &point);
void quad12_map(const MainPoints &main_points, double xi, double eta, NodeTriple &point);

// The largest x-y distance between an edge point's grid and mapped
// coordinates over the smallest distance between consecutive points of an
// edge.  RTNORM, or RTERROR after "unexpected error, 'GetAccuracyFactor'"
// when two consecutive edge points coincide (factor not set).
int GetAccuracyFactor(const BoundaryCurve &curve, const std::vector<NodeTriple> &grid,
                      const std::vector<NodeTriple> &mapped, double &factor);

// The n + 1 positions (1-based) of n divisions of logical edge i that put a
// division point at every joint of its segments, the divisions spread over
// the segments by their lengths (at least one each); empty when n is below
// the number of segments or after "unexpected error, 'FindSegmentSubDivision'"
// or "unexpected error 2, 'FindSegmentSubDivision'".
std::vector<double> FindSegmentSubDivision(const BoundaryCurve &curve, int i, std::int32_t n);

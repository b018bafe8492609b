// plugin/tools/mesh_relaxation.h — the edges and outline of plane meshes of
// three- and four-node elements, the element neighbours of their movable
// nodes, and the relaxation that moves those nodes towards a weighted mean
// of their neighbours.
//
// Mode 1 moves every free node at once, each sweep from the positions of
// the sweep before, with a relaxation factor: adjacent corners weigh 1 per
// element, the opposite corner of a four-node element -factor (0.5 for the
// factor -0.5 run_smoothing uses), and opposite corners take no part at a
// node that touches a triangle.  Mode 2 moves one node at a time to halfway
// towards the mean of its adjacent corners, and keeps the move only when it
// lowers the node's worst corner-angle deviation from a right angle.  Both
// run at most 100 sweeps under the progress bar and stop when the root of
// the sum of the squared moves of a sweep, over the number of free nodes,
// is below 1e-4 of the mean edge length.  Only x and y move; angles are
// taken in the x-y plane.
//
// Arrays are 1-based: node numbers (or grid indices) index the positions,
// the fixed flags, the counts and the neighbour table, all of node count + 1
// entries.  Only groups with rows and 3 or 4 nodes per element take part,
// and an element with a corner outside 1..node count is left out of the
// neighbour search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model_files.h"

// One element group of the search: its rows (1..element count; values 3
// onward are the corner nodes), none for a group that takes no part.
struct ElementGroupRef {
    std::vector<ElementRow> rows;
    std::string type_name;               // at most 19 characters
    std::int32_t element_count = 0;
    std::int32_t nodes_per_element = 0;   // 4 or 3
};

// The element corners at one free node.  Per incidence (1..count): A and B
// the two corners of that element adjacent to the node, C the opposite
// corner of a four-node element (0 for a three-node element).  Corners 1-2-3-4
// of a four-node element give (A, B, C) = (2, 4, 3) at corner 1, (1, 3, 4) at
// 2, (2, 4, 1) at 3 and (1, 3, 2) at 4; a three-node element (2, 3), (1, 3),
// (1, 2).
struct NodeNeighbours {
    std::int32_t count = 0;
    std::int32_t touches_triangle = 0;   // a three-node element has the node as a corner (fixed nodes too)
    std::vector<std::int32_t> A, B, C;
};

// The mesh edges (smaller node, larger node), each once, ascending by the
// smaller and then the larger number, and the outline edges, those of one
// element only, in the same form; new 1-based lists.  0, or -1 after "keine
// verwertbaren Elementgruppen ausgewählt" when the groups 1..group_count
// hold no element corner: the group table is then released (cleared).
int find_boundary_edges(std::vector<ElementGroupRef> &groups, std::int32_t group_count, std::int64_t &edge_count,
                        std::vector<std::int32_t> &smaller, std::vector<std::int32_t> &larger,
                        std::int64_t &outline_count, std::vector<std::int32_t> &outline_smaller,
                        std::vector<std::int32_t> &outline_larger);

// The neighbour table of nodes 1..node_count: lists for every node that is
// not fixed and is a corner of an element; corners gets the element-corner
// count of every node.
std::vector<NodeNeighbours> collect_node_neighbours(const std::vector<ElementGroupRef> &groups,
                                                    std::int32_t group_count, std::int32_t node_count,
                                                    const std::vector<std::uint8_t> &fixed,
                                                    std::vector<std::int32_t> &corners);

// Relaxes with the factor -0.5, mode 1 (smooth_nodes) or any other mode
// (smooth_nodes_checked).  RTNORM, or RTERROR for a non-zero result.
int run_smoothing(const std::vector<NodeNeighbours> &neighbours, const std::vector<std::int32_t> &edge_counts,
                  const std::vector<NodeTriple> &positions, std::vector<NodeTriple> &smoothed,
                  std::int32_t node_count, double mean_edge_length, int mode);

// Mode 1 and mode 2; smoothed holds every input position, x and y of the
// free nodes replaced.  Without free nodes the positions come back at once.
// Mode 2 takes no relaxation factor into account.  0.
int smooth_nodes(const std::vector<NodeNeighbours> &neighbours, const std::vector<std::int32_t> &edge_counts,
                 const std::vector<NodeTriple> &positions, std::vector<NodeTriple> &smoothed, std::int32_t node_count,
                 double mean_edge_length, double relaxation);
int smooth_nodes_checked(const std::vector<NodeNeighbours> &neighbours, const std::vector<std::int32_t> &edge_counts,
                         const std::vector<NodeTriple> &positions, std::vector<NodeTriple> &smoothed,
                         std::int32_t node_count, double mean_edge_length, double relaxation);

// The largest |angle - pi/2| over the corners of the quadrilaterals node - A
// - C - B of the node's four-node elements, with the node at its present
// position (present) and at candidate (at_candidate); each angle at its own
// corner, between the directions to that corner's two neighbours (the
// node: A and B; A: C and the node; C: B and A; B: the node and C).  A
// direction of length 0 counts as perpendicular; 0 without four-node
// elements.
void node_angle_check(std::int32_t node, const NodeNeighbours &neighbours, const std::vector<NodeTriple> &positions,
                      const NodeTriple &candidate, double &present, double &at_candidate);

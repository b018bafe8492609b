// solver/equations/bandwidth_optimisation.h — node renumbering before the
// freedom numbering: the choice of method by "-optbw", the element nodes
// both methods read, and the node graph of the Gibbs-Poole-Stockmeyer
// renumbering.
//
// The result of a renumbering is the renumbered-node list REM (stored by
// write_renumbered_nodes: a file of the input folder, or memjob slots 158
// and 159 of an in-memory job; refused for data version 2): entry k is the
// new number of input node k, 0 for a node in no element.  Every later
// reader of node-ordered data applies it.
//
// Counted groups are all groups but the auxiliary types HLINE2, HSURF3,
// HSURF4, HSURF6, HSURF8 and DUMMY.  The corner nodes of an element are the
// node entries of its group's layout (nodes x 1000 + values per entry,
// from record value 3 on); a 3DBEAM names its orientation node in record
// value 7, which takes part in no edge.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/frame/run_context.h"

// The corner nodes and orientation nodes of every element of the counted
// groups, in group and element order.
struct ElementNodeLists {
    std::int32_t highest_node = 0;        // GLV[1]
    std::vector<std::int64_t> start;      // element e (0-based) has nodes[start[e] .. start[e + 1] - 1]
    std::vector<std::int32_t> nodes;      // corner nodes in record order
    std::vector<std::int32_t> orientation;   // per element: the 3DBEAM orientation node, else 0

    std::int64_t element_count() const { return start.empty() ? 0 : static_cast<std::int64_t>(start.size()) - 1; }
};

// Reads groups 1 .. GLV[52] of the job.  Every node is checked before it
// is stored, because the input check may have been skipped ("-nc"): a node
// above GLV[1] stops with "NodeNr. %ld (element %ld, group %ld) higher than
// max. defined NodeNr. (%ld)", one at or below 0 with "Element %d of group
// %d refers to undefined node %d"; a node layout whose entries do not fit
// the element rows stops with "wrong node layout %d for element type '%s'
// in group %d", a 3DBEAM group of fewer than seven values per element with
// "wrong number of values per element %d for element type '%s' in group
// %d".
ElementNodeLists read_element_nodes(const char *job, const GLV &glv);

// Reads the global variables and bounds GLV[1] by the coordinate file, so
// that a damaged count stops with the reader's message before any node
// table is sized.  A model without nodes stops with "no nodes for
// renumbering".
void read_renumbering_glv(const char *job, GLV &glv, const char *routine);

// By "-optbw" (default 1): 1 renumber_rcm with the "-b" start points when
// they are above 0, 2 renumber_gps, 0 and 3 nothing (a REM of an earlier
// run then stays in force).  Returns the result of the renumbering called,
// else 0.
int optimize_bandwidth(const char *job);

// The node graph of the counted elements: marks (1 corner node, 2 node
// that only 3DBEAM elements name as their orientation node), the node list
// (the N corner nodes ascending, then the N2 orientation-only nodes
// ascending; 1-based), degrees[1 .. N] and neighbours[1 .. N] (graph
// indices, each pair of distinct corner nodes of an element once, in the
// order met; the orientation nodes take part in no edge).  Stops as
// read_element_nodes, and with "unexpected error" when the node list and
// the marks disagree.
void build_node_graph(const char *job, std::int32_t &n, std::int32_t &n_all, std::int32_t &highest_node,
                      std::vector<std::int32_t> &node_list, std::vector<std::int32_t> &degrees,
                      std::vector<std::vector<std::int32_t>> &neighbours);

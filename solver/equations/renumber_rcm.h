// solver/equations/renumber_rcm.h — node renumbering by reverse
// Cuthill-McKee ("-optbw 1", the default).
//
// The node graph of the counted elements (bandwidth_optimisation.h) is held
// as a fixed-width neighbour table of W entries per node; a pass whose
// table is too narrow for the model is abandoned and repeated with the next
// width: 31, 63, 127 and 499.  From the start nodes of smallest degree each
// pass numbers the graph breadth first (the Cuthill-McKee order), measures
// that order and its reverse by their profile, keeps the best order over
// all start points and writes it as REM: counted nodes 1 .. q, nodes that
// only 3DBEAM elements name as orientation node q + 1, ... in increasing
// node number, every other node 0.
//
// All lines of the renumbering go to the standard output only.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/equations/bandwidth_optimisation.h"

// The tables of one pass that the collection step fills.
struct RcmTables {
    std::int32_t highest_node = 0;           // N = GLV[1]
    std::int32_t level_limit = 0;            // levels a sweep may reach: N
    std::int32_t q = 0;                      // counted nodes
    std::int32_t r = 0;                      // start points: min(r0, q)
    ElementNodeLists elements;
    std::vector<std::int32_t> node_list;     // [1 .. q]: counted nodes ascending
    std::vector<std::int32_t> compact;       // [1 .. N]: node -> index in node_list, 0 none
};

// 0 when a pass succeeded and REM was written; -1 when every width failed
// ("Optimierung nicht moeglich !" and its two lines; REM is not written).
// r0 >= 1.
int renumber_rcm(const char *job, std::int32_t r0);

// One pass with W = 31, 63, 127, 499: 0 on success, -1 when abandoned.
int rcm_renumber_w31(const char *job, std::int32_t r0);
int rcm_renumber_w63(const char *job, std::int32_t r0);
int rcm_renumber_w127(const char *job, std::int32_t r0);
int rcm_renumber_w499(const char *job, std::int32_t r0);

// Reads GLV and the element nodes, marks the counted nodes and builds the
// node list and compact index; prints "number of startp.=  %ld\n".  Stops
// with "no nodes for renumbering" for GLV[1] 0 or a model without counted
// nodes, with "no element data existing" for GLV[52] 0, and as
// read_element_nodes for a damaged node.
void collect_renumber_nodes(const char *job, std::int32_t r0, RcmTables &t);

int int_abs(int value);

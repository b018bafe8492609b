// plugin/frame/model_display.h — stored nodes and element edges drawn into
// the drawing in view coordinates: nodes by number, nodes near the display
// plane (the x'y' plane of the view axes; a node's distance from it is its
// absolute third view coordinate), the nodes of element groups, and the
// edges of element groups with or without their nodes.  Nodes are TRAVONODE
// inserts, edges LINEs on TRAVOELEM.
//
// Every command reads the job's coordinates once; a coordinate file that
// cannot be read draws nothing and ends the command with RTERROR after the
// file layer's alert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model_files.h"

// Codes 5, 6, 7, 29 and 30.  RTNORM with no value for LISP, the prologue's
// status, or a later failure's.
int TRAVODLLfecr2acr_nr();
int TRAVODLLfecr2acr_plane();
int TRAVODLLfecr2acr_group();
int TRAVODLLfeelem2aelem_plane();
int TRAVODLLfeelem2aelem_group();

// One edge of the display: two node numbers, first < second.
struct EdgePair {
    std::int32_t first = 0;
    std::int32_t second = 0;
};

// The view coordinates of nodes 1..GLV[1] (1-based, row 0 zero); a node
// without coordinates has x and y 1e20 and z 0.  Empty when the coordinate
// file cannot be read.
std::vector<NodeTriple> read_view_coors(const std::int32_t *glv);

// Edges per element of a type (0 for a type without edges).
std::int32_t eltype_edge_count(const std::string &type_name);
// Appends the edges of one element row (values 3 on its node list) to
// edges (1-based, fill the last place used) while fill is below capacity.
void eltype_edge_nodes(std::vector<EdgePair> &edges, std::int64_t &fill, const ElementRow &row,
                       const std::string &type_name, std::int64_t capacity);

// The nodes of the groups (1-based list of count entries) that have
// coordinates and lie within max_distance of the display plane: a 1-based
// ascending list and its count; no list after an allocation failure.
std::vector<std::int32_t> get_group_activenodes(const std::string &job, const std::vector<std::int32_t> &groups,
                                                std::int32_t group_count, std::int32_t highest,
                                                std::int32_t &count, std::int32_t data_version,
                                                const std::vector<NodeTriple> &view, double max_distance);
// The distinct edges of the groups whose two nodes have coordinates and lie
// within max_distance: 1-based, sorted by first and then second node.
std::vector<EdgePair> get_group_edges(const std::string &job, const std::vector<std::int32_t> &groups,
                                      std::int32_t group_count, std::int32_t highest, std::int64_t &count,
                                      std::int32_t data_version, const std::vector<NodeTriple> &view,
                                      double max_distance);

// The body of the two element commands: layer TRAVOELEM, "Knoten ebenfalls
// darstellen ?", then group lists until "e".  RTNORM, the layer's status,
// or RTERROR when the coordinates cannot be read.
int draw_group_elements(const std::int32_t *glv, double max_distance);

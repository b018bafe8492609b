// plugin/tools/element_drawing.h — elements drawn as plain LINEs: their
// edges on the element layer and a small cross of their local axes on the
// axes layer, final (TRAVOELEM, TRAVOLAXES) or as a preview (TRAVOTMPELEM,
// TRAVOTMPLAXES) that is committed or erased; node pairs with their node
// blocks; the erase and commit of the preview and gray layers; and the
// yes/no prompt many commands share.
//
// Element points are 1-based (index 0 unused), in element node order, as
// picked or generated (the orientation node of a 3DBEAM is point 3).  The
// solids show their two end faces (3DSOL4 its base triangle).  A type
// without a row (DUMMY) draws nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model_files.h"
#include "plugin/frame/node_blocks.h"

// The edges when element_edges_on, then the axes when local_axes_on; their
// failures are not passed on.  RTNORM.
int draw_element(const std::string &type_name, const std::vector<NodeTriple> &points, int temporary);
// The type's edges (temporary 1: the preview layer).  RTNORM, the layer's
// status, the first refused LINE's status, or RTERROR for too few points.
int draw_element_edges(const std::string &type_name, const std::vector<NodeTriple> &points, int temporary);
// The type's axes crosses, in x and y: from A (first node) along A B a
// quarter, the local y axis to the side of the third node (or the left of
// A B), the x axis L / 2 and the y axis L / 4 long.  Two nodes at the same
// x and y (L = 0) have no axes: no cross.  As draw_element_edges.
int draw_element_axes(const std::string &type_name, const std::vector<NodeTriple> &points, int temporary);
// A LINE on layer; z from the points only when keep_third_coordinate is
// set.  The host's status.
int draw_line(const double *start, const double *end, const wchar_t *layer);
// The LINEs of pairs 1..count (first[i], second[i]) between the table's
// points on layer, leaving out pairs with a node outside 1..highest or
// without coordinates; with a block name (nullptr or "" for none) a node
// block at each of their nodes, once per node.  RTNORM, or the layer's
// status.
int draw_edges_and_nodes(const NodeCoorTable &table, std::int32_t highest, const std::vector<std::int32_t> &first,
                         const std::vector<std::int32_t> &second, std::int32_t count, const wchar_t *block_name,
                         const wchar_t *layer);

// "%s  (j/n) <%s>" until the answer is j or n (either case; Enter takes the
// default; ESC alerts "Falsche Eingabe" and asks again): 1 yes, 0 no, and 0
// for a failed prompt.
int ask_yes_no(const std::string &question, const std::string &default_answer);

// Erase the preview or gray layers of elements or nodes; move the preview's
// LINEs to the final layers.  RTNORM whatever the layers hold.
int erase_tmp_element_layers();
int erase_gray_element_layers();
int erase_tmp_node_layers();
int erase_gray_node_layers();
int commit_tmp_elements();

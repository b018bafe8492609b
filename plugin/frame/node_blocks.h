// plugin/frame/node_blocks.h — the drawing's node vocabulary: node blocks,
// the marker block, node and marker inserts, marker circles, the pick of a
// node block, the storing of a digitised node and the reading of all node
// blocks into a coordinate table.
//
// Three node block families exist, each with a symbol and a number layer:
//   TRAVONODE      TRAVONODEPT      TRAVONODENUM      nodes of the model
//   TRAVOTMPNODE   TRAVOTMPNODEPT   TRAVOTMPNODENUM   nodes of a preview
//   TRAVOGRAYNODE  TRAVOGRAYNODEPT  TRAVOGRAYNODENUM  nodes shown as context
// A node block is a plus sign of two LINEs (-5..5 block units) with the
// attribute NODENR at (5, 5); the marker block TRAVOTMPMARKER is the same
// sign on its own layer with an invisible NODENR at (0, 5).  An insert's
// node number is the text of the entity that follows it, a whole number in
// 1..2147483647; any other text makes the node block unreadable.
//
// Every symbol is sized from VIEWSIZE when it is drawn (NodeSymbolScale), so
// that nodes look the same at any zoom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model_files.h"
#include "platform/cadhost/data_list.h"

// Factors of VIEWSIZE.
struct NodeSymbolScale {
    static constexpr double insert_scale = 0.0015;    // s: x, y and z scale of node and marker inserts
    static constexpr double text_height = 10.0;       // attribute height, in units of s
    static constexpr double text_offset = 5.0;        // attribute of a node insert at + (5 s, 5 s), in units of s
    static constexpr double pick_box = 0.015;         // side of the square pick box
    static constexpr double marker_radius = 0.008;    // radius of a marker circle
};

// Node points in drawing coordinates by node number: rows[k] is node k,
// 1e20 in all three values where no node block carries k; rows[0] is zero.
// A table read with room for added nodes takes rows above its highest
// node (add_node_row).
struct NodeCoorTable {
    std::vector<NodeTriple> rows;
    bool room_for_added_nodes = false;
};

// Puts point into row k.  A table read with room for added nodes grows to
// k, the new rows 1e20; false (nothing changed) for k below 1, for a row
// beyond any other table, or when the rows cannot be allocated.
bool add_node_row(NodeCoorTable &table, std::int32_t k, const NodeTriple &point);

// Inserts node block block_name with number node at point (z = 0 unless
// keep_third_coordinate is set).  RTNORM; 0 (nothing drawn) for node 0 or
// an unreadable or zero VIEWSIZE; RTERROR after "unexpected error,
// 'set_travonode'" for another block name; else the host's refusal.
int set_travonode(std::int32_t node, const double *point, const wchar_t *block_name);

// Stores a digitised node: point (drawing, its z the third view coordinate)
// through the view axes into the job's CR with d values per node, and
// GLV[1] raised to node.  RTNORM, or RTERROR after "unexpected
// transformation error 2, write_travonode" (degenerate axes) or "unexpected
// error 3, write_travonode" (GLV[1] unreadable, or the write failed after
// the writer's own alert); GLV[1] stays unless the new value was written.
int write_travonode(std::int32_t node, std::int32_t d, const double *point);

// Asks for a point until it picks exactly one node block of block_name
// (keywords armed, no empty input; a rubber band from base when given):
// RTNORM with its number and insertion point; RTCAN for ESC; RTKWORD with
// the keyword in keyword_out; RTERROR for a failed prompt, a text above 1000
// characters (after "unexpected error in pick_travo_node") or an unreadable
// or zero VIEWSIZE.  Two node blocks in the pick box alert "nicht
// eindeutig"; none, or an unreadable one, asks again.
int pick_travo_node(std::int32_t &node, const double *base, double *insert_point, const std::string &prompt,
                    const std::string &keywords, std::string &keyword_out, const wchar_t *block_name);

// Defines node block block_name with its layers (the number layer made in
// the state of node_numbers_on) unless it exists.  RTNORM or the host's
// refusal; RTERROR after "unexpected error, 'create_nodeblock'" for another
// name.
int create_nodeblock(const wchar_t *block_name);
// Defines the marker block (its layer of the same name, on) unless it
// exists; a refused BLOCK or LINE alerts "error 1", "error 2" or "error 3".
int create_markerblock(const wchar_t *block_name);

// A marker insert of block_name (its layer of the same name) at point, z
// kept.  As set_travonode.
int set_marker(std::int32_t node, const double *point, const wchar_t *block_name);

// Every TRAVONODE insert of the drawing by number (the later of two inserts
// of one number wins), under a progress bar; highest the largest number.
// An unreadable node block, or none at all, gives the empty table (highest
// 0, row 0 only).
NodeCoorTable read_node_blocks(std::int32_t &highest, int room_for_added_nodes);

// A marker circle of radius 0.008 x VIEWSIZE on layer.  The host's status,
// RTERROR for an unreadable or zero VIEWSIZE.
int draw_marker_circle(const double *centre, const wchar_t *layer);
// Every CIRCLE on layer given the marker radius of the current VIEWSIZE,
// with the drawing aids off.  RTNORM, the selection's status, or RTERROR.
int resize_marker_circles(const wchar_t *layer);

// -- reading node blocks --

// The number of node block insert: RTNORM with number when readable, RTNORM
// with number 0 when the text after it is no node number, otherwise the
// status of the failed host call (the entity after it, or its data).
int node_block_number(EntityName insert, std::int32_t &number);
// The insertion point (group 10) of an entity's data; false when missing.
bool insertion_point(const DataList &data, NodeTriple &point);
// VIEWSIZE; false when it cannot be read as a real.
bool read_viewsize(double &viewsize);

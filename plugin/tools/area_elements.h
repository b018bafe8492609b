// plugin/tools/area_elements.h — 3- and 4-node elements entered by clicking
// inside closed areas (codes 31 a new group, 32 an extended one), the
// turning-sense prompt they share with the four-sided mesh generation, and
// the frame of the area and mesh commands.
//
// For every click the host traces the outline around the point (the view's
// boundary set); an outline with as many corners as the type has nodes
// becomes one element.  Its first edge lies on the outline segment nearest
// to the click and its nodes run counter-clockwise (element orientation 1)
// or clockwise (2).  A corner takes the node block standing on it (within
// 0.0075 x VIEWSIZE in the plan); a corner without one gets the next node
// number after GLV[1], drawn and stored at once, before the element is
// written.  The group frame (keywords, group file, GLV[52]) is that of
// element input by nodes.
//
// Status values are the host's (RTNORM, RTERROR, RTCAN).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model_files.h"
#include "plugin/frame/node_blocks.h"
#include "plugin/tools/boundary_curves.h"
#include "plugin/tools/element_digitising.h"

// The frame of the area and mesh commands: the current layer saved, the
// command prologue with the drawing aids off, the node table of the drawing
// read with room for added nodes, and on every end the aids and the layer
// restored and the table released.
struct AreaCommandFrame {
    std::int32_t glv[101] = {};
    NodeCoorTable table;
    std::int32_t highest = 0;
    bool aids_off = false;

    // The prologue; its failure alerts "unexpected error, <name>", restores
    // the layer and gives the prologue's status.
    int start(const char *name);
    void read_nodes();
    // The aids and the layer back, the table released, an empty LISP result
    // when void_result is set; returns status.
    int end(int status, bool void_result);
};

// The group input of an area command (digitise_group_area_elements,
// gen4_group_elements): z is the third coordinate of new nodes, d their
// coordinates per node.
using AreaGroupInput = int (*)(std::int32_t group, const std::string &type_name, std::int32_t existing,
                               std::int32_t values_per_element, std::int32_t topology_code,
                               std::int32_t element_freedoms, std::int32_t reserved, std::int32_t needs_material,
                               std::int32_t needs_geometric, std::int32_t *glv, NodeCoorTable &table,
                               std::int32_t &highest, std::int32_t default_material,
                               std::int32_t default_geometric, double z, std::int32_t d);

// An area command on a new group (codes 31 and 33), named name in its
// alerts: the orientation and the third coordinate asked, the nodes read,
// the type chosen with dialog, then a placeholder group or input.
int run_new_area_group(const char *name, EltypeDialog dialog, AreaGroupInput input);

// An area command on an existing group (codes 32 and 34): the nodes read,
// the group asked and its header read; a group that fits does not take
// alerts refusal and ends; then the orientation and the third coordinate
// asked and the group extended (extend_group) with input.
int run_extend_area_group(const char *name, EltypeDialog dialog, bool (*fits)(const std::string &type,
                                                                             std::int32_t topology),
                          const char *refusal, AreaGroupInput input);

// "\nUmfahrungssinn für Elemente (1..gegen, 2.. im Uhrzeigersinn) <%d>" with
// the last answer as default, until the answer is 1 or 2 (ESC and any other
// answer alert "Falsche Eingabe" and ask again); stores and returns it.
int ask_orientation();

// The group input of the area commands: the keywords as for input by
// nodes, then one element after the other (enter_area_element) until ESC,
// and GLV[52] when a new group got its first element.  z is the third
// coordinate of new nodes, d their coordinates per node.  RTNORM, the status
// of a cancelled keyword prompt, or RTERROR when a keyword table or the
// global variables cannot be read or written.
int digitise_group_area_elements(std::int32_t group, const std::string &type_name, std::int32_t existing,
                                 std::int32_t values_per_element, std::int32_t topology_code,
                                 std::int32_t element_freedoms, std::int32_t reserved, std::int32_t needs_material,
                                 std::int32_t needs_geometric, std::int32_t *glv, NodeCoorTable &table,
                                 std::int32_t &highest, std::int32_t default_material,
                                 std::int32_t default_geometric, double z, std::int32_t d);

// One element: the area clicked, its corner nodes matched or made, the
// element appended as number count + 1 and drawn.  RTNORM while the input
// goes on; RTCAN after ESC; RTERROR at the group limit ("Maximale
// Elementnummer pro Gruppe erreicht") or when the element cannot be written.
int enter_area_element(const std::string &type_name, std::int32_t &count, std::int32_t group,
                       std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                       std::int32_t reserved, std::int32_t material, std::int32_t geometric, NodeCoorTable &table,
                       std::int32_t &highest, double z, std::int32_t d);

// Clicks until an area of m corners whose nodes are all there: the outline
// of a click with another number of corners, ambiguous corner nodes, a
// failed outline search, an unreadable GLV[1] or a node that cannot be
// drawn or stored ask for the click again (nodes made before stay).
// RTNORM with nodes[1..m] and corners[1..m] ((x, y, 0), element order), or
// RTCAN.
int pick_area_element_nodes(const std::string &type_name, std::int32_t count, std::int32_t group, int m,
                            std::vector<std::int32_t> &nodes, std::vector<NodeTriple> &corners,
                            NodeCoorTable &table, std::int32_t &highest, double z, std::int32_t d);

// The outline's vertices from the start of its start segment, in the
// outline's own order for the outline's orientation, with the first two and
// the last two exchanged otherwise: corners[1..count] (z = 0).
void order_area_corners(const BoundaryCurve &curve, int orientation, std::vector<NodeTriple> &corners);

// The node blocks at corners[1..m] (crossed by the open fence through them,
// within 0.0075 x VIEWSIZE in the plan): RTNORM with nodes[1..m] (0 for a
// corner without a node), or RTERROR after "vorhandene Eckknoten nicht
// eindeutig" (two numbers at one corner) or "mindestens einen Knoten kommt
// an mehreren Ecken vor !".
int match_corner_nodes(const std::vector<NodeTriple> &corners, int m, std::vector<std::int32_t> &nodes);

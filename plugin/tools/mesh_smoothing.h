// plugin/tools/mesh_smoothing.h — the smoothing of existing plane meshes
// (code 18): the user names element groups of three- and four-node surface
// types; the nodes on the outline of the selected elements, and any the
// user picks, stay fixed; every other node of them is relaxed towards the
// weighted mean of its element neighbours (all at once, mode 1 of
// mesh_relaxation.h).  The command works in view coordinates, the plane in
// which the mesh is drawn: the present mesh is shown in gray with the
// fixed nodes circled, the smoothed one on the preview layers, and only on
// "Elemente in Ordnung ?, verschobene Knoten speichern ?" answered yes the
// moved nodes' model coordinates are written back (CR rewritten whole).
//
// Status values are the host's (RTNORM, RTERROR, RTCAN, RTKWORD).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model_files.h"

// Nodes per element of the types the smoothing takes ("2DPS4", "2DPN4",
// "3DSH4", "AXSOL4", "SURF4", "HSURF4" 4; "2DPS3", "2DPN3", "3DSH3",
// "AXSOL3", "SURF3", "HSURF3" 3); 0 for any other type.
int smoothing_nodes_per_element(const std::string &type_name);

// Picks TRAVOGRAYNODE inserts ("\nWeitere fixe Knoten auswaehlen
// (e=ende)") until "E", ESC or a failed pick, circling each on TRAVOMARKER
// and fixing it when its number is at most node_count; the keyword
// TRAVODLLsetnodesize re-sizes the symbols and goes on.  RTNORM, or the
// status of a refused marker layer.
int smoothing_fixed_nodes(std::int32_t node_count, std::vector<std::uint8_t> &fixed);

// Circles every fixed node 1..node_count with a position on TRAVOMARKER.
// RTNORM, or the status of a refused marker layer.
int mark_fixed_nodes(const std::vector<NodeTriple> &positions, std::int32_t node_count,
                     const std::vector<std::uint8_t> &fixed);

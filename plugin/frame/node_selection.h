// plugin/frame/node_selection.h — node blocks chosen in the drawing: by the
// user with a confirmation, or as crossed by a fence or a window.
#pragma once

#include <cstdint>
#include <vector>

#include "common/model_files.h"

// One selected node block: its number and insertion point (drawing
// coordinates).
struct NodeBlockRef {
    std::int32_t node = 0;
    NodeTriple point{0.0, 0.0, 0.0};
};

// The user selects inserts of block_name ("Knotenpunkte auswaehlen",
// "Knotenpunkte waehlen fuer Auswahl rueckgaengig") with the drawing aids
// off; marker circles on TRAVOMARKER show the selection until "Auswahl in
// Ordnung ?" is answered, then they are erased.  RTNORM with the 1-based
// list in selection order (count 0 and no list when the answer is no or a
// node block is unreadable); the selection's status when it fails or is
// cancelled; RTERROR for an insert without insertion point; the status of a
// failed host call otherwise.
int select_node_blocks(const wchar_t *block_name, std::int32_t &count, std::vector<NodeBlockRef> &list);

// The node blocks crossed by the open fence through corners 1..corner_count
// (3 or 4; a 1-based array, taken as 2D points), or inside or crossing the
// window between two corners; the drawing aids stay.  RTNORM with the
// list, else as select_node_blocks.
int fence_select_node_blocks(const wchar_t *block_name, std::int32_t &count, std::vector<NodeBlockRef> &list,
                             int corner_count, const std::vector<NodeTriple> &corners);
int window_select_node_blocks(const wchar_t *block_name, std::int32_t &count, std::vector<NodeBlockRef> &list,
                              const NodeTriple &first_corner, const NodeTriple &second_corner);

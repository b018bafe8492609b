// plugin/tools/generated_mesh.h — a generated grid repaired where its map
// missed the outline, previewed on the temporary layers, and stored into
// the drawing and the job's files once the user confirmed it.
//
// The grid is that of grid_mapping.h: m points per row, n rows, point
// (column c, row r) at index (r - 1) m + c, 1-based arrays of points
// (x, y, z), node numbers (-1 for a point to be made) and element rows
// (values 3 to 6 the corner grid indices).  Only inner points (columns
// 2..m - 1, rows 2..n - 1) are ever moved.
//
// Status values are the host's (RTNORM, RTERROR).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model_files.h"
#include "plugin/frame/node_blocks.h"

// The repair, in the x-y plane: first the grid lines next to each side are
// straightened where they bend sharply close to the side (sides with one
// inner line are skipped), then 100 passes over the inner points centre
// them between their neighbours (passes 1-50, and the even ones after),
// or predict them from the parallelograms of their neighbours with the
// lines leaving the sides along the bisector of the side's angle and then
// average them (the odd passes from 51).  A uniform grid stays as it is.
// RTNORM.
int improve_generated_grid(std::vector<NodeTriple> &grid, std::int32_t m, std::int32_t n);

// The grid's edges as LINEs on TRAVOTMPELEM (erased first) and the axes
// cross of element 1 as a 2DPS4's on TRAVOTMPLAXES; with an accuracy factor
// above 1000000 the inner points are first relaxed one at a time with their
// corner angles checked.  RTNORM; RTERROR when the grid has no element or
// after "unexpected error: mindestens 1 Knoten (z.B. %d) nicht definiert"
// for a point never placed.
int preview_generated_mesh(std::vector<NodeTriple> &grid, const std::vector<ElementRow> &elements,
                           std::int32_t point_count, std::int32_t element_count, double accuracy_factor);

// The new nodes (numbered on from GLV[1] in grid order, each drawn as a
// TRAVONODE block, entered into the node table and stored with d values per
// node, GLV[1] raised) and the elements (appended to the group from number
// group_count + 1), each under a progress bar, then the preview moved to
// the final layers.  RTNORM; RTERROR when GLV[1] cannot be read, after
// "Generierung würde höchstmögliche Elementnummer pro Gruppe überschreiten"
// (nothing stored), or when a node or element cannot be stored (what was
// stored before stays).
int store_generated_mesh(const std::vector<NodeTriple> &grid, std::vector<std::int32_t> &node_numbers,
                         const std::vector<ElementRow> &elements, std::int32_t point_count,
                         std::int32_t element_count, const std::string &type_name, std::int32_t &group_count,
                         std::int32_t group, std::int32_t values_per_element, std::int32_t topology_code,
                         std::int32_t element_freedoms, std::int32_t reserved, std::int32_t material,
                         std::int32_t geometric, NodeCoorTable &table, std::int32_t &highest, double z,
                         std::int32_t d);

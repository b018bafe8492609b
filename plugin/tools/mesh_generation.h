// plugin/tools/mesh_generation.h — four-sided areas filled with structured
// meshes of four-node elements (codes 33 a new group, 34 an extended one).
//
// One run meshes any number of areas, one after the other, into one group:
// the user clicks inside an area, the host traces its outline (among the
// whole drawing but node blocks, axes and element lines), the outline is
// run through in the element orientation and taken as a logical
// quadrilateral (four corners picked when it has more vertices), its edges
// are divided (node blocks on them kept as grid points), the grid is mapped
// and repaired, previewed and, on "Generierung ok ?", stored: new nodes
// from GLV[1] + 1 on, elements from the group's last one on.  A region that
// cannot be meshed is dropped after its message and the next point is
// asked for; ESC ends the run and keeps every area stored before it.
//
// Status values are the host's (RTNORM, RTERROR, RTCAN).
#pragma once

#include <cstdint>
#include <string>

#include "plugin/frame/node_blocks.h"

// The keywords of the group (as for input by nodes), then the area loop
// until ESC or until no further area fits the group, and GLV[52] when a new
// group got its first element.  RTNORM, the status of a cancelled keyword
// prompt, or RTERROR when a keyword table or the global variables cannot
// be read or written.
int gen4_group_elements(std::int32_t group, const std::string &type_name, std::int32_t existing,
                        std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                        std::int32_t reserved, std::int32_t needs_material, std::int32_t needs_geometric,
                        std::int32_t *glv, NodeCoorTable &table, std::int32_t &highest,
                        std::int32_t default_material, std::int32_t default_geometric, double z, std::int32_t d);

// One area.  RTERROR without a point prompt when the group is full
// ("Maximale Elementnummer pro Gruppe erreicht") or the type is no
// four-node type; the point prompt's status when it is not RTNORM (RTCAN
// for ESC) or RTERROR when no single outline was found; RTNORM after every
// area whose outline was read, stored, rejected or dropped.
int gen4_one_boundary(const std::string &type_name, std::int32_t &count, std::int32_t group,
                      std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                      std::int32_t reserved, std::int32_t material, std::int32_t geometric, NodeCoorTable &table,
                      std::int32_t &highest, double z, std::int32_t d);

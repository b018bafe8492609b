// plugin/tools/element_digitising.h — element input by nodes: the element
// type table, the keyword prompt, the group input frame (keywords, then one
// element after the other until ESC) and the pick of an element's nodes.
//
// Every element is appended to its group file E<g> as soon as its nodes are
// picked and drawn on the final layers; the keyword tables IDX1 (material)
// and IDX2 (geometric) and their counts GLV[71] and GLV[72] are written
// before the first element, GLV[52] when a new group got its first element.
// Keywords are 1 to 4 ASCII letters, digits or underscores and keep their
// case (st1 and ST1 are two keywords); a geometric keyword belongs to one
// element type, a material keyword may serve several.
//
// Status values are the host's (RTNORM, RTERROR, RTCAN, RTKWORD).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model_files.h"
#include "plugin/frame/node_blocks.h"

// Elements per group: numbers 1 to 65000.
constexpr std::int32_t kMaxGroupElements = 65000;

// One row of the element type table: the group-file header values of the
// type and whether its elements take a material and a geometric keyword.
// Nodes to pick: topology_code / 1000, but 3 for 3DBEAM (its orientation
// node).
struct EltypeLayout {
    const char *type_name;
    std::int32_t values_per_element;   // keyword numbers and node values of one record
    std::int32_t topology_code;        // nodes x 1000 + values per node
    std::int32_t element_freedoms;
    std::int32_t reserved;
    std::int32_t needs_material;
    std::int32_t needs_geometric;
};

constexpr int kEltypeLayoutRows = 26;
extern const EltypeLayout EltypeLayoutTable[kEltypeLayoutRows];

// The row of type_name (exact, case-sensitive): 0 with the six values, or
// -1 with the outputs untouched.  3DSOL15, 3DSOL20, HSURF6 and 2DPS8 have no
// row.
int find_element_type(const std::string &type_name, std::int32_t &values_per_element, std::int32_t &topology_code,
                      std::int32_t &element_freedoms, std::int32_t &reserved, std::int32_t &needs_material,
                      std::int32_t &needs_geometric);

// Asks the "MATERIAL" or "GEOMETRIC" keyword of the elements that follow
// (the keyword of row default_number offered, -1 for none) until the answer
// passes its checks: RTNORM with the keyword's row in keyword_number, a new
// row (type_name, the keyword, position -1) appended to table and count
// raised when it is not there yet; or the status of a cancelled prompt.
// table holds count + 1 rows at least (row 0 unused); it grows when a row
// must be added.
int ask_keyword(const char *kind, std::vector<KeywordEntry> &table, std::int32_t &count, const std::string &type_name,
                std::int32_t &keyword_number, std::int32_t default_number);

// The group input: keywords (when the type takes them), the keyword tables
// and global variables written when they grew, then elements until ESC,
// with the double-click time at 1 ms meanwhile.  existing: the elements
// already in the group; glv: the command's global variables (101 places).
// RTNORM; the status of a cancelled keyword prompt; RTERROR when a keyword
// table cannot be read or the tables or global variables cannot be written.
int digitise_group_elements(std::int32_t group, const std::string &type_name, std::int32_t existing,
                            std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                            std::int32_t reserved, std::int32_t needs_material, std::int32_t needs_geometric,
                            std::int32_t *glv, const NodeCoorTable &table, std::int32_t highest,
                            std::int32_t default_material, std::int32_t default_geometric);

// One element (or, after "G", a generated pattern): RTNORM while the input
// goes on (count raised by what was stored), any other status to end it.
int enter_element(const std::string &type_name, std::int32_t &count, std::int32_t group,
                  std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                  std::int32_t reserved, std::int32_t material, std::int32_t geometric, const NodeCoorTable &table,
                  std::int32_t highest);

// Picks n node blocks (TRAVONODE) into nodes[1..n] and points[1..n], the
// keywords armed at the first node only and a rubber band from each node to
// the next; all n again when a node was picked twice.  keywords "G" gives
// the element-input prompts, any other list the short ones with prefix.
// RTNORM; RTKWORD with the keyword upper-cased; or the pick's status.
int pick_element_nodes(const std::string &type_name, std::int32_t count, std::int32_t group, int n,
                       std::vector<std::int32_t> &nodes, std::vector<NodeTriple> &points, const std::string &keywords,
                       std::string &keyword, const std::string &prefix, const std::string &hint);

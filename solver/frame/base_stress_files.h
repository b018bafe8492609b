// solver/frame/base_stress_files.h — the base stresses of a first-order
// solution, per element group, as read by the second-order element routines.
//
// A base-stress file (content type 2027) lies in "linbresults"
// loadcase<lc>: key BASESTR for result kind 31 (a second-order load case),
// BASESTRLINSTRUCT for result kinds 41 and 51 (the linear base structure).
// Its in-memory image is a base_stress_table: NumOfGroups + 1 entries of
// base_stress_table, entry 0 not used, owning their value arrays.
#pragma once

#include <cstdint>

constexpr std::int32_t kContentBaseStress = 2027;

// One element group of a base_stress_table.  An entry whose present is 0
// has all other fields 0 and values null.
struct base_stress_table {
    std::int32_t present;            // nonzero when the group carries base stresses
    std::int32_t exception_group;    // 1: listed as exception group, gives no geometric stiffness
    std::int32_t element_count;      // elements of the group
    std::int32_t nodes_per_element;  // first count of GetBaseStrSizeNum
    std::int32_t values_per_node;    // second count of GetBaseStrSizeNum
    float *values;                   // element x node x value, owned; null when present is 0 or
                                     // the product of the three counts is 0; element e (from 1)
                                     // starts at (e - 1) x nodes_per_element x values_per_node
};

// Nodes per element and values per node of the type's base stresses:
// 0 with both counts set (0 and 0 for HLINE2, HSURF3/4/6/8, DUMMY), or -1
// with both counts 0 for a type without base stresses.
int GetBaseStrSizeNum(const char *type_name, std::int32_t *nodes_per_element,
                      std::int32_t *values_per_node);

// Writes entries 1..num_groups of table as a new base-stress file of the load
// case; result kind 31, 41 or 51 (another stops with "unexpected error"
// 'WriteBaseStr').  An entry whose present is nonzero and whose counts give
// values must hold them.  Returns 0.
int WriteBaseStr(const char *job, std::int32_t data_version, std::int32_t loadcase,
                 std::int32_t result_kind, const base_stress_table *table, std::int32_t num_groups);

// A new table of num_groups + 1 entries read from the base-stress file; the
// stored group count must equal num_groups (checked before anything is
// allocated).  Release it with FreeBaseStr.
base_stress_table *ReadBaseStr(const char *job, std::int32_t data_version, std::int32_t loadcase,
                               std::int32_t result_kind, std::int32_t num_groups);

// Releases the value arrays of entries 1..num_groups and the table; a null
// table is accepted.  Returns 0.
int FreeBaseStr(base_stress_table *table, std::int32_t num_groups);

// solver/loads/line_load_assembly.h — the assembler of line loads and the
// matching of beam line loads to beam elements by their two nodes.
//
// A line load of the beam type of the model (2DBEAM in a plane model,
// 3DBEAM in a spatial one) must name an existing beam element by its two
// nodes, in either order; the matching sorts node-pair keys of loads and
// elements and merges them.  Where several beams join the same two nodes a
// load goes to one of them only.
#pragma once

#include <cstdint>

#include "solver/frame/base_stress_files.h"
#include "solver/frame/model_records.h"

// The beam element of a matched line load (input node numbers in the
// element's order; orientation 0 in a plane model); group 0 means no match.
struct BeamMatch {
    std::int32_t node1 = 0, node2 = 0, orientation = 0;
    std::int32_t code1 = 0, code2 = 0;          // release codes at node 1 and node 2
    std::int32_t material = 0, geometric = 0;   // IDX1 and IDX2 numbers of the element row
    std::int32_t group = 0, element = 0;
};

// sort_with_companions: sorts keys[1..count] ascending with the index
// quicksort (quicksort_index) and applies the same permutation to each of
// the up to seven companion arrays [1..count] given (null entries, or
// companions null, are skipped).  The order of equal keys is not defined.
void sort_with_companions(std::int32_t *keys, std::int32_t *const *companions, std::int64_t count);

// count_group_elements: the number of elements in groups 1 .. groups whose
// type name is type_name (group headers only).
std::int64_t count_group_elements(const char *job, std::int32_t groups, const char *type_name);

// match_lineloads_to_beams: matches[1..count] receive the beam element of
// every record of the model's beam type whose nodes 1 and 2 are the two
// nodes of a beam of that type (the element's nodes, orientation node,
// release codes, property numbers, group and element), or stay empty.  A
// beam load without its beam prints, in the order of the sorted node
// keys, "Line load Nr. %ld not valid, this face ignored".  records and
// matches are 1-based.
void match_lineloads_to_beams(const FaceLoadRecord *records, const char *job, BeamMatch *matches,
                              std::int32_t count);

// assemble_line_loads: the line loads of LINE<lc>, record by record.
// formulation 2 (follower loads) stops with "LoadFlag 2 for lineloads not
// yet implemented".  Coordinates by input node.  A record is skipped with
// its line when
//   - a node of its n nodes lies outside 1 .. highest_node: "Line load face
//     %ld load case %ld not valid, this face ignored !!";
//   - one of its loaded nodes has no internal number, or (plane and spatial
//     models) lacks a freedom that lineload_dofflags names: "Node %ld of line
//     load face %ld load case %ld not active, this face ignored !!";
//   - its reference node has no coordinates (a value of 1e19 or more):
//     "Node %ld of line load face %ld load case %ld not defined, this face
//     ignored !!".
// A matched beam's values must be there: a material or geometric number
// below 1, above its table, or too few values stops with "Element %d of
// group %d has no material values ('ll_element')" ("... geometric
// values"), an orientation node outside the model with "Element %d of
// group %d refers to undefined node %d", one without coordinates with
// "Element %d of group %d refers to node %d without coordinates
// ('ll_element')".  The vector of ll_element is added through the finite
// check.
void assemble_line_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node,
                         std::int32_t formulation, const base_stress_table *base_stresses);

// solver/loads/element_load_assembly.h — the element-wise load kinds of a
// load case: centrifugal (CF), self weight (SW), rotational acceleration
// (RA), temperatures (TEMP) and imposed length changes (IDL), assembled
// element by element into the load vector of make_loads.
//
// One assembler walks the element groups for every kind: it reads the
// node coordinates (internal order, two per node in plane and axisymmetric
// jobs, three in spatial ones), IDX1/IDX2 and MP/GP once per call, then per
// group the element rows; auxiliary groups are skipped (RA also skips
// AXSOL3 and AXSOL4, IDL visits 2DTRUSS and 3DTRUSS groups only).  Per element it builds the node list the kind's
// dispatcher expects, checks the element's data, asks the dispatcher for
// the element vector and adds it at the element's equation numbers
// (element_equation_numbers; entries 0 are freedoms the node does not
// carry and are skipped).
//
// Element data are checked before a dispatcher sees them, because the
// static re-runs assemble loads without a set-up that would have checked
// them (messages "Element %d of group %d ..." as the set-up's, the routine
// field naming the dispatcher):
//   - an element node (3DBEAM orientation node included) outside 1 ..
//     GLV[1] or without an internal number: "refers to undefined node %d";
//   - a node without coordinates: "refers to node %d without coordinates";
//     a spatial type in a job of two coordinates per node: "needs three
//     coordinates per node";
//   - a material number above GLV[71], a negative position or fewer than
//     the kind's material values left in MP: "has no material values"; a
//     material number below 1 is no error (the dispatcher gives no vector);
//   - for a type that reads geometric values: a geometric number below 1 or
//     above GLV[72], a negative position or too few values left in GP: "has
//     no geometric values".
// An element vector whose sum with the load vector is not finite stops the
// run like a node load ("non-finite load in load case %ld at node %ld
// freedom '%s' from file '%s'", named after the assembler).
//
// Node lists handed to the dispatchers (1-based internal node numbers):
// the element's nodes; for a 2DBEAM then the release codes of both ends; for
// a 3DBEAM the orientation node third, then the two codes (TEMP and IDL:
// no codes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solver/frame/base_stress_files.h"
#include "solver/frame/work_files.h"

// assemble_centrifugal_loads: reads CF<lc> (omega x, y, z, then a point
// x0, y0, z0 of the axis; an inline job stops in read_centrifugal) and adds
// every element's cf_element vector into vector[1..neq].
void assemble_centrifugal_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node,
                                const base_stress_table *base_stresses);

// assemble_selfweight_loads: reads SW<lc> (g1, g2 and, in a spatial job,
// g3) and adds every element's sw_element vector.
void assemble_selfweight_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node,
                               const base_stress_table *base_stresses);

// assemble_rotaccel_loads: reads RA<lc> (alpha x, y, z, then x0, y0, z0).
// With |alpha| below 1e-6 the load case gets no RA load and nothing more is
// read; otherwise the unit axis alpha / |alpha| and |alpha| reach
// ra_element; AXSOL3 and AXSOL4 groups are skipped.
void assemble_rotaccel_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node,
                             const base_stress_table *base_stresses);

// assemble_temperature_loads: reads the temperatures of TEMP<lc> by
// internal node first (a file shorter than GLV[1] nodes prints "WARNING:
// less temperature loads than node numbers -- missing temperatures set to
// ZERO" and the missing ones are 0), then adds every element's th_element
// vector; an element reads MP 1, 2 and 4 (E, nu, alpha).
void assemble_temperature_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node);

// assemble_idl_loads: reads IDL<lc> (group, element, length change) and adds
// the idl_element vector of every element of the 2DTRUSS and 3DTRUSS
// groups.  Per group the later of two records of one element acts; records
// of another group, of an element outside 1 .. the group's count or of a
// group that is not a truss group are ignored.
void assemble_idl_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node);

// -- helpers of the dispatchers --

// x, y (and z when not null) [1..n] of the internal nodes nodes[1..n] from
// coords [1 .. nnode d] (d values per node).  The assembler has checked
// the nodes.
void gather_element_coordinates(const std::int32_t *nodes, int n, const double *coords, std::int32_t d, double *x,
                                double *y, double *z);

// t[1..n] = GP[0 .. n-1], the node thicknesses of plane-stress and shell
// elements.
void node_thicknesses(const double *GP, int n, double *t);

// -- element checks of the element-wise assemblers --
// Each stops the run on job data the kernels cannot use, with
// "Element <element> of group <group> <what> ('<routine>')" where routine
// names the kind's dispatcher.

[[noreturn]] void stop_load_element(std::int32_t element, std::int32_t group, const std::string &what,
                                    const char *routine);

// "Element <element> of group <group> refers to undefined node <node>".
[[noreturn]] void stop_undefined_node(std::int32_t element, std::int32_t group, std::int32_t node);

// The internal number of the element node `node`: node and its entry in
// renumbering must both lie in 1 .. highest_node.
std::int32_t internal_element_node(std::int32_t node, const std::vector<std::int32_t> &renumbering,
                                   std::int32_t highest_node, std::int32_t element, std::int32_t group);

// Every node list[1..n] (input numbers input[1..n]) carries its d
// coordinates: coords [1 .. nnode d], an unset coordinate 1e19 or above.
void check_element_coordinates(const double *coords, std::int32_t d, const std::int32_t *list,
                               const std::int32_t *input, int n, std::int32_t element, std::int32_t group,
                               const char *routine);

// The count values of the element's entry index (1 .. nidx) of a property
// index idx [1..nidx] into values; an entry outside or a block past the
// end of values stops with what ("has no material values" or similar).
const double *element_property_values(const std::vector<std::int32_t> &idx, std::int64_t nidx, std::int32_t index,
                                      const std::vector<double> &values, std::int64_t count,
                                      std::int32_t element, std::int32_t group, const char *what,
                                      const char *routine);

// 1 when the free-list entry of a node owns an equation for every freedom
// flagged in flags (ux .. rz, values above 0), the test a face or line load
// makes of each of its loaded nodes.
bool node_carries_freedoms(const FreelistEntry &entry, const std::uint8_t flags[6]);

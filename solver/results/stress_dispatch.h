// solver/results/stress_dispatch.h — the recovery of one element of one
// block: the routine of the group's element type prepares what its force
// or stress kernel needs (node coordinates, temperatures, elastic
// constants, the thermal displacements of the hexahedra, the fixed-end
// forces of beam span loads, the shell stiffness) and the kernel's doubles
// become the element's float32 values in the group's block.  One dispatch
// per result: linear stresses, linear and second-order shell element
// forces, second-order stresses and the stresses of the nonlinear analysis.
//
// Node coordinates come from element_model.node_coordinates (internal
// order, element_model.coordinates_per_node per node), which the recovery
// driver sets for its run.  Node lists are 1-based: nodes the internal
// numbers (3DBEAM: the orientation node third); model_nodes the input
// numbers in the same order, then for 2DBEAM and 3DBEAM the release codes
// of node 1 and node 2.  temperatures: by internal node, or null.  Every
// dispatch writes output[1 .. count] and stops with "not implemented
// element type found" for a type name outside its table.
#pragma once

#include <cstdint>

#include "solver/elements/element_frame.h"
#include "solver/frame/base_stress_files.h"
#include "solver/results/beam_loads.h"
#include "solver/results/shell_stresses.h"

// The float32 value of a result: a value beyond the float range becomes
// +-infinity, NaN stays NaN.
float result_float(double value);

// recovery_record: an element record of the recovery's element for the
// element library's gather routines: type code, no property numbers, the n
// internal node numbers, group and element.  words holds n + 5 values.
element_record recovery_record(std::int32_t *words, std::int32_t code, const std::int32_t *nodes, int n,
                               std::int32_t group, std::int32_t element);

// make_element_stresses: the linear stresses or end forces of element
// `element` of group `group` into output[1 .. GetStressSizeNum(type)], by
// exact comparison of the type name: 2DTRUSS, 3DTRUSS (E, A, alpha, the
// imposed length change), 3DSPTRAN, 3DSPROT (geometric values, the
// base-stress table), 2DBEAM, 3DBEAM (E, nu, the section, alpha, the
// release codes, the fixed-end forces of the element's records in the two
// tables), 2DPS4, 2DPN4, 2DPS3, 2DPN3, AXSOL4, AXSOL3 and 2DPS8 (their
// constant sets), the solids 3DSOL4, 3DSOL6, 3DSOL15, 3DSOL20 (the products
// lambda + 2G, G, lambda, then E/(1 - 2 nu) and alpha) and the shells 3DSH4,
// 3DSH3 (node thicknesses, E, nu, alpha).  3DSOL8 and 3DSOL8T: with
// temperatures (and alpha not 0) the element's free thermal displacements
// (its stiffness, temperature load and solve_element_equation) are taken off
// u first; a 3DSOL8 whose distortion angle exceeds 60 is recovered as a
// 3DSOL8T while the distortion rule is on (not with "-nd").  The
// coordinates of trusses, springs, plane elements, solids and shells are
// centred (centre_coordinates), those of beams and axisymmetric elements
// are not.  MP, GP: the element's values (null when it has none; the
// driver has stopped an element whose routine needs them).
void make_element_stresses(float *output, const std::int32_t *nodes, const double *MP, const double *GP,
                           const char *type_name, const double *u, const std::int32_t *model_nodes,
                           std::int32_t lc, std::int32_t group, std::int32_t element, const BeamLoadTable &force,
                           const BeamLoadTable &moment, const double *temperatures,
                           const base_stress_table *base_stresses, double delta_length);

// make_element_geforces: the shell element forces K u of a 3DSH4 or 3DSH3
// into output[1 .. 24 or 18]; cache the run's shell stiffness cache or null.
void make_element_geforces(float *output, const std::int32_t *nodes, const double *MP, const double *GP,
                           const char *type_name, const double *u, const std::int32_t *model_nodes,
                           std::int32_t lc, std::int32_t group, std::int32_t element, const double *temperatures,
                           ShellStiffnessCache *cache);

// make_element_geforces_2nd: the same with the geometric stiffness of the
// element's base stresses (a group that is not an exception group).
void make_element_geforces_2nd(float *output, const std::int32_t *nodes, const double *MP, const double *GP,
                               const char *type_name, const double *u, const std::int32_t *model_nodes,
                               std::int32_t lc, std::int32_t group, std::int32_t element,
                               const double *temperatures, ShellStiffnessCache *cache,
                               const base_stress_table *base_stresses);

// make_element_stresses_2nd: the second-order record of an element of a
// group that is not an exception group: 2DTRUSS keeps its values 0;
// 3DTRUSS, 3DSPTRAN, 3DSPROT and 3DBEAM (with the halves of its records in
// the force and moment tables) from their second-order routines with the
// base-stress table; 3DSH4 and 3DSH3 their linear stresses.
void make_element_stresses_2nd(float *output, const std::int32_t *nodes, const double *MP, const double *GP,
                               const char *type_name, const double *u, const std::int32_t *model_nodes,
                               std::int32_t lc, std::int32_t group, std::int32_t element,
                               const BeamLoadTable &force, const BeamLoadTable &moment,
                               const double *temperatures, const base_stress_table *base_stresses);

// make_element_stresses_geoNL: the stresses of a load level of the
// nonlinear analysis (2DPS8, 3DSOL20, 3DSOL15): kind 1 second
// Piola-Kirchhoff on the run's coordinates, kind 2 Cauchy on the level's
// coordinates level_coords (internal order, as the run's), neither centred.
// Another kind stops with "unexpected error 1, 'GeoNL_S_2DP8'"
// ('GeoNL_S_3DSOL15', 'GeoNL_S_3DSOL20').
void make_element_stresses_geoNL(float *output, const std::int32_t *nodes, const double *MP, const double *GP,
                                 const char *type_name, const double *u, const double *level_coords,
                                 std::int32_t lc, std::int32_t level, std::int32_t group, std::int32_t element,
                                 const double *temperatures, std::int32_t kind);

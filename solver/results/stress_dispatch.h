// solver/results/stress_dispatch.h — the recovery of one element of one
// block: the routine of the group's element type prepares what its force
// or stress kernel needs (node coordinates, temperatures, elastic
// constants, the fixed-end forces of beam span loads) and the kernel's
// doubles become the element's float32 values in the group's block.
//
// Node coordinates come from element_model.node_coordinates (internal
// order, element_model.coordinates_per_node per node), which the recovery
// driver sets for its run.  Node lists are 1-based: nodes the internal
// numbers (3DBEAM: the orientation node third); model_nodes the input
// numbers in the same order, then for 2DBEAM and 3DBEAM the release codes
// of node 1 and node 2.  temperatures: by internal node, or null.
#pragma once

#include <cstdint>

#include "solver/frame/base_stress_files.h"
#include "solver/results/beam_loads.h"

// The float32 value of a result: a value beyond the float range becomes
// +-infinity, NaN stays NaN.
float result_float(double value);

// make_element_stresses: the linear stresses or end forces of element
// `element` of group `group` into output[1 .. GetStressSizeNum(type)], by
// exact comparison of the type name: 2DTRUSS, 3DTRUSS (E, A, alpha, the
// imposed length change), 3DSPTRAN, 3DSPROT (geometric values, the
// base-stress table), 2DBEAM, 3DBEAM (E, nu, the section, alpha, the
// release codes, the fixed-end forces of the element's records in the two
// tables), 2DPS4, 2DPN4, 2DPS3, 2DPN3, AXSOL4, AXSOL3 and 2DPS8 (their
// constant sets).  The coordinates of trusses, springs and plane elements
// are centred (centre_coordinates), those of beams and axisymmetric
// elements are not.  Another name stops with "not implemented element type
// found".  MP, GP: the element's values (null when it has none; the
// driver has stopped an element whose routine needs them).
void make_element_stresses(float *output, const std::int32_t *nodes, const double *MP, const double *GP,
                           const char *type_name, const double *u, const std::int32_t *model_nodes,
                           std::int32_t lc, std::int32_t group, std::int32_t element, const BeamLoadTable &force,
                           const BeamLoadTable &moment, const double *temperatures,
                           const base_stress_table *base_stresses, double delta_length);

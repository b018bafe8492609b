// solver/loads/internal_loads.h — the internal-force vector of a load case
// of the incremental-iterative nonlinear analysis: per equation the node
// forces that the elements develop under the current displacements on the
// current geometry (vector kind 2 of make_loads, file ILOADS).
//
// The assembler reads the current coordinates (COORT of the increment
// folder, read_incr_coort, two per node in plane and axisymmetric jobs and
// three in spatial ones) and the total displacements (DEFLT, read_deflt
// with result kind 61, six per node) of the load case, IDX1/IDX2 and MP/GP
// once, then the groups one at a time.  Auxiliary groups are skipped; a type
// name missing from the eltype_table stops with "undefined element type".
// Each element's data are checked before il_element sees them, with the
// messages of the element-wise load assembler ("Element %d of group %d
// refers to undefined node %d", "... refers to node %d without
// coordinates ('il_element')", "... needs three coordinates per node",
// "... has no material values", "... has no geometric values"); the vector
// is added at the element's equation numbers, and a sum that is not finite
// stops with "non-finite internal force in load case %ld at node %ld
// freedom '%s'" ('assemble_internal_loads').
#pragma once

#include <cstdint>

// assemble_internal_loads: adds the internal forces of every element of
// load case lc into vector[1..neq] (neq, free list and renumbering from
// load_model_state; highest_node = GLV[1]).  Only 2DPS4, 2DPS8, 3DSOL20 and
// 3DSOL15 have internal forces: a group of any other type that is not
// auxiliary stops in il_element.
void assemble_internal_loads(double *vector, const char *job, std::int32_t lc, std::int32_t highest_node);

// il_element: the internal-force vector of one element of type type_name
// into ve (element freedom order, u_1, v_1 (, w_1), ...).  nodes[1..n]:
// internal node numbers; MP the element's material values (E, nu) or null;
// GP its geometric values (the node thicknesses of 2DPS4 and 2DPS8);
// coords the current coordinates (d per internal node, 1-based) and disps
// the displacements (six per internal node, 1-based).  group, element and
// material name the element in the messages.  In this order:
//   - a type other than the four stops with "not implemented element type
//     found";
//   - without material values *flag becomes 0 (no vector);
//   - E and nu must suit the law (plane stress for 2DPS4 and 2DPS8, solids
//     -1 < nu < 0.5), the thicknesses must be above 0 and finite (the stops
//     of the element library, named 'il_element');
//   - the kernel (il_2DPS4 ... with nu, (1 - nu)/2, E/(1 - nu^2); the solids
//     with lambda + 2G, G, lambda of solid_material_factors) forms ve and
//     *flag becomes 1.
void il_element(double *ve, std::int32_t *flag, const std::int32_t *nodes, const double *MP, const double *GP,
                const char *type_name, const double *coords, std::int32_t d, const double *disps,
                std::int32_t group, std::int32_t element, std::int32_t material);

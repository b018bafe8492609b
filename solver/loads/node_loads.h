// solver/loads/node_loads.h — the load kinds that act on nodes directly:
// node forces (F), contact forces (CONTF) and prescribed displacements
// (PRESD), added into the load vector of one load case.
//
// They use the free list and the renumbering table of load_model_state.  A
// force on a freedom that does not exist, or a node outside the model, is
// reported and ignored.  A prescribed displacement becomes the load
// penalty x value at its freedom, with the penalty that the stiffness set-up
// put on the diagonal (PRDST), so that the solution reproduces the value.
// A value of 1e19 or more means "not prescribed".  A load that is not
// finite once added stops with "non-finite load in load case %ld at node
// %ld freedom '%s' from file '%s'" (from "inline job" for inline forces),
// named after the assembler.
#pragma once

#include <cstdint>

// Where the values of one assembler call come from, for the non-finite stop.
struct LoadSource {
    const char *job;
    const char *key;       // file key without the load case: "F", "PRESD", "CONTF", "SW", ...
    std::int32_t lc;
    int axisymmetric;      // 1: axisymmetric freedom names
    const char *routine;   // the assembler
    bool inline_values;    // the values came from the inline block, not from the file
};

// add_checked_load: vector[e] += v.  A sum that is not finite stops with
// "non-finite load in load case %ld at node %ld freedom '%s' from file
// '%s'" ("from inline job" for inline values), named after
// source.routine; node is the input node number, direction 0 .. 5.
void add_checked_load(double *vector, std::int32_t e, double v, const LoadSource &source, std::int32_t node,
                      int direction);

void assemble_nodal_forces(double *vector, std::int32_t lc, const char *job, int axisymmetric,
                           std::int32_t highest_node);

void assemble_contact_forces(double *vector, std::int32_t lc, const char *job, int axisymmetric,
                             std::int32_t highest_node);

// Stops with "Unexpected error with prescribed displacements--program
// stopped" when the record count differs from GLV[28], and with "unexpected
// error(s) found with prescribed displacements--program stopped" when a
// prescribed freedom (code 3) has no value below 1e19 in this load case.
void assemble_prescribed_displacements(double *vector, std::int32_t lc, const char *job, std::int32_t neq,
                                       std::int32_t highest_node, int axisymmetric);

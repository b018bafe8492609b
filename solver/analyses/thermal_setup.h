// solver/analyses/thermal_setup.h — the heat set-up: heat freedoms, the
// check of the prescribed temperatures, and the conduction matrix (with
// C/dt of a transient step) in the out-of-core skyline store of "thstiff".
//
// Every node of a heat element carries one freedom, its temperature, in
// the first of the six positions of the free list (1 active, 3 prescribed
// and held by a penalty).  The records of the heat elements live in
// element_model as in the structural set-up (internal node numbers, group
// and element last), sorted by their lowest heat equation, so that each
// block's walk stops at the first element beyond it; every element that
// overlaps a block is formed again for that block, and its capacity as
// well, each (element, freedom) share of the capacity vector going into
// exactly one block.  Files of "thstiff" (big-endian, headerless): KCOLS
// (int32 n, then the n + 1 column addresses), GLOBAL_K (and its
// partitions), FREELIST (kind 3), PRDST (when GLV[38] > 0) and, for a
// transient step, CAPACITY (n float64: C/dt per equation).  GLV[3] := n.
//
// The set-up's routines share their names with those of the structural
// set-up (skyline_setup.h), hence the namespace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "solver/analyses/thermal_capacity.h"
#include "solver/analyses/thermal_load_vectors.h"
#include "solver/elements/element_frame.h"
#include "solver/frame/run_context.h"

namespace thermal {

// Reads the global variables, counts the prescribed nodes into GLV[38]
// (check_prescribed_temp_nodes) and writes them back.  Runs in every heat
// run: the input check switch ("-nc") only silences the consistency
// report.  Returns 0.
int check_prescribed_temps(const char *job, int transient);

// GLV[38] := the number of nodes listed in TPRESD of the load cases looked
// at (load case 1 only in a transient run, after "Warning: only the first
// loadcase is used for thermal transient analysis.\n" when GLV[6] > 1),
// nodes listed without a value (1e19 or more) included; 0 when none of
// them has index byte 0.  With report set, a load case without byte 0
// gets "ERROR: no prescribed displacements for load case <j>", and a node
// that has a value in some load case but none in load case j is listed
// under "ERROR: the following nodes should be prescribed in the listed load
// cases:" as "  node:<n>, load case:<j>".  Nothing stops the run.  Returns 0.
int check_prescribed_temp_nodes(const char *job, GLV &glv, int transient, int report);

// The whole set-up (see above) with the budget memory_mb ("-m"; 600000
// bytes when not positive); transient adds C/dt of the time step of
// TT_TIMES.  Prints "\nErstellung der Waermeleitmatrix:\n", the blocks'
// "freedom %ld (of %ld)\n" and "size of global conduction matrix = <bytes>
// bytes\n" ("-ss" stops after it with "program stopped").  An in-memory job
// stops with "Inline job not possible" 'thsetup'.  Returns 0.
int thsetup(const char *job, std::int32_t memory_mb, int transient);

// The heat element records of groups 1 .. groups (auxiliary groups
// skipped) into element_model, with the heat flags ORed into the free list
// of setup_context; stops with "undefined element type '<name>' for group
// <g>", "wrong node layout ..." and "Element %d of group %d refers to
// undefined node %d".  Returns the number of records.
std::int32_t make_heat_dof_tables(const char *job, std::int32_t groups);

// setup_context.min_freedom / max_freedom of elements 1 .. count (10000000
// and 0 for an element without a heat equation).
void element_dof_bounds(std::int32_t count);

// The heat equations of element: list[0] the count, then per node its
// equation; with mode 1 every number outside first .. last is negated.
void element_heat_dofs(std::int64_t element, std::int32_t *list, int mode, std::int32_t first, std::int32_t last);

// Adds the packed matrix of element into the block of columns first ..
// last (column c's diagonal at block[offsets[c - first + 1]]) and releases
// it.  A matrix whose size differs from the element's list stops the run.
void add_element_to_block(std::int64_t element, packed_element_matrix ke, double *block, const std::int64_t *offsets,
                          std::int32_t first, std::int32_t last);

// capacity[e] += lumped[i] for the element's equations e in first .. last.
void add_capacity_to_vector(std::int64_t element, const LumpedCapacity &lumped, double *capacity, std::int32_t first,
                            std::int32_t last);

// Assembles and writes the whole matrix block by block and closes stream;
// with capacity (n + 1 doubles, zeroed) the capacity over dt is added to
// the matrix after the penalties and collected per equation.
void assemble_conduction_blocks(std::FILE *stream, const std::vector<std::int64_t> &kcols, std::int64_t bytes,
                                std::int32_t n, std::int32_t element_count, ThermalPrescribedList &prescribed,
                                double dt, double *capacity);

// KCOLS and CAPACITY of "thstiff".
void write_th_kcols(const char *job, std::int32_t n, const std::vector<std::int64_t> &kcols);
void write_capacity(const char *job, std::int32_t n, const double *capacity);

} // namespace thermal

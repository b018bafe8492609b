// solver/loads/load_assembly.h — the global load vectors of a job, one per
// load case, written into the slots of a load file.
//
// Load file: no header; count slots of neq float64 each, slot k at byte
// (k - 1) x neq x 8.  The slots are big-endian, except the LOADS file of the
// stiff folder of a file job solved by the sparse Cholesky solver ("-s 100"),
// which its substitution reads little-endian.  The increment files of the
// nonlinear analysis (ELOADS0, ELOADSF0, ILOADS) are big-endian whatever the
// solver, because their readers read them so.
//
// Per load case the assemblers of the load kinds its LoadIndices name add
// into one vector of neq + 1 doubles (1-based); only one vector is in memory
// at a time.  Node forces, prescribed displacements and contact forces act
// on nodes (node_loads.h); centrifugal loads, self weight, rotational
// acceleration, temperatures and imposed length changes are assembled
// element by element (element_load_assembly.h), pressures face by face
// (pressure_loads.h) and line loads record by record (line_load_assembly.h).
// Pressures and line loads act on the initial geometry in modes 1 and 2,
// and on the geometry "-prf" names (1 initial, 2 current) in the increments
// of the nonlinear analysis.
// The internal forces of a nonlinear load case (vector kind 2) replace the
// load kinds: assemble_internal_loads (internal_loads.h) alone fills them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "solver/frame/base_stress_files.h"
#include "solver/frame/work_files.h"

// What make_loads provides to the assemblers for the duration of one call.
struct LoadModelState {
    std::int32_t nodes = 0;                       // GLV[1]
    std::int32_t neq = 0;                         // GLV[2]
    FreelistEntry *freelist = nullptr;            // [1 .. nodes], owned (private_free)
    std::vector<std::int32_t> renumbered_nodes;   // [1 .. nodes]
    base_stress_table *base_stresses = nullptr;   // mode 2 with LoadFlag2ndOrder 2, owned
    std::int32_t groups = 0;                      // entries of base_stresses
};

extern LoadModelState load_model_state;

// True when make_loads of this mode writes LOADS little-endian (the sparse
// Cholesky solver of a file job, modes 1 and 2), so that its other readers
// read it in the order it was written.
bool loads_file_little_endian(std::int32_t mode);

// Releases the free list and the base stresses and clears the state.
void release_load_model_state();

// The load vectors of a job: mode 1 all load cases into LOADS (lc 0), mode 2
// load case lc into a one-slot LOADS, any other mode load case lc into the
// increment file of vector_kind (1 ELOADS0, 3 ELOADSF0, other ILOADS) of
// incr/loadcase<lc>.  vector_kind 1 external, 2 internal forces, 3 external
// follower loads, 4 external loads of load case 1 only.  Returns 0.
int make_loads(const char *job, std::int32_t lc, std::int32_t vector_kind, std::int32_t mode,
               std::int32_t load_flag_2nd_order);

// LOADS of the stiff folder (big-endian) = ELOADST - ILOADS of the increment
// folder of lc.  Returns 0.
int make_incremental_loads(const char *job, std::int32_t lc);

// A new load file of count slots of neq doubles at its full size; inline
// job: memjob slots 193 and 194 are filled and kNoHandle returned.
FileHandle create_load_file(std::int32_t neq, std::int32_t count, const char *job, const std::string &path);

// Writes vector[1 .. neq] little-endian into slot `slot` with one write.
// Returns 0.
int write_load_vector(FileHandle handle, std::int32_t slot, std::int32_t neq, const double *vector);

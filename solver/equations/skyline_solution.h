// solver/equations/skyline_solution.h — the skyline solution of a job:
// solution1 factorises GLOBAL_K (and writes DIAG), solution2 solves the
// vectors of LOADS or VECTORS with that factor, and the renames turn the
// solved load file into the displacement or temperature file.
//
// The factor carries a record (FACTORINFO in the stiff folder) of what it
// is of (the unshifted linear stiffness, and the driver that factorised it)
// and of the set-up it belongs to: the digest of the set-up record SETUPINFO
// (setup_record.h, which holds the digests of the model inputs), and the
// sizes, modification times and digests of KCOLS, FREELIST, DIAG and the
// stiffness files as they stood when the factorisation ended; the
// iterative solver (flag 10) records SCALE, FREELIST, COMP_K and COMP_P
// and the preconditioner kind they were built for.  A later
// set-up rewrites those files, so the re-run types that solve with an
// existing factor can tell a current factor from a stale one
// (require_current_factor).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/file_layer.h"
#include "solver/equations/skyline_factor.h"

// Factorises the stiffness of the kind (1 structural, 2 thermal, 3 Sturm
// check on the structural files) in blocks of the "-m" budget memory_mb.
// Returns 0, or -1 when a pivot is not positive and tolerant is nonzero;
// without tolerant that pivot stops the run with its line as the message.
std::int32_t solution1(const char *job, std::int32_t memory_mb, std::int32_t kind, std::int32_t tolerant);

// The message of a refused pivot: prints "stiffness matrix not positive
// definite, freedom <equation> value: <pivot>" and the freedom and original
// node the equation belongs to, and returns that first line (the stop
// message of the skyline and the dense solvers).
std::string report_pivot_failure(const char *job, const PivotFailure &failure);

// Solves every vector of the kind (1 LOADS, count GLV[7]; 2 thermal LOADS,
// count when above 0, else GLV[6]; 3 VECTORS, count; 4 one vector of a
// nonlinear step) with the factor of solution1, then renames the load file
// (kinds 1, 2, 4).
std::int32_t solution2(const char *job, std::int32_t memory_mb, std::int32_t kind, std::int32_t count);

// The first stiffness partition file (GLOBAL_K of the stiff folder, or the
// thstiff folder for thermal) opened "r+b"; stops when it cannot be opened.
std::FILE *open_stiffness_file(const char *job, std::int32_t kind = 1);

// Diagonal files created anew with n + 1 zero doubles and rewound.
std::FILE *open_new_diagonal(const char *job, std::int32_t n);
std::FILE *open_new_thdiagonal(const char *job, std::int32_t n);
std::FILE *open_new_sturm_diagonal(const char *job, std::int32_t n);

// DIAG of the stiff or thstiff folder, "rb".
std::FILE *open_diagonal(const char *job);
std::FILE *open_thdiagonal(const char *job);

// Read/write handles of existing vector files; an inline job gets none.
FileHandle open_loads_file(const char *job);
FileHandle open_thloads_file(const char *job);
FileHandle open_vectors_file(const char *job);

// stiff\LOADS -> results\DISPLS (inline: memjob slots 193/194 -> 195/196);
// thstiff\LOADS -> thres\TEMPS; stiff\LOADS -> stiff\TMPDISPLS.
void loads_to_displs(const char *job);
void loads_to_temps(const char *job);
void loads_to_tmpdispls(const char *job);

// An inline job keeps its vectors in memory: the load vectors (memjob slots
// 193/194) become the displacements (195/196).  Returns whether the job is
// inline (and so nothing is left to move on disk).
bool loads_to_inline_displs();

// Moves a vector file into place: renamed where possible, else copied and the
// source removed; a move that fails stops the run with its message.
void move_file(const std::string &source, const std::string &target);

// What a recorded factor is of: the unshifted linear stiffness K of the
// set-up, factorised by the linear static driver or by an eigenvalue
// driver.  Shifted (K - sigma M) and Sturm factors are never recorded.  The
// thermal factor of "thstiff" has a record of its own: the conduction
// matrix of a steady run, or K + C/dt of a transient one.
enum class FactorOrigin : unsigned {
    linear_static = 1,       // run_linear_static
    eigenvalue = 2,          // dynamic_newrun, run_eigen_base_structure, ResponseSpectrum
    thermal_steady = 4,      // run_thermal_steady
    thermal_transient = 8,   // run_thermal_transient
};
// A set of origins a caller accepts (bitwise or of FactorOrigin values).
inline constexpr unsigned kStaticFactorOnly = static_cast<unsigned>(FactorOrigin::linear_static);
inline constexpr unsigned kAnyUnshiftedFactor =
    static_cast<unsigned>(FactorOrigin::linear_static) | static_cast<unsigned>(FactorOrigin::eigenvalue);

// The factor record of solver flag (0 skyline, 100 sparse Cholesky) for
// the files as they stand now, with the line of its origin;
// remove_factor_record drops it (every set-up and every factorisation of
// GLOBAL_K or GLOBAL_K_SPCHOL does).  The sparse record covers FREELIST,
// HEIGHTS_SPCHOL, WIDTHS_SPCHOL and ADDRESS_SPCHOL (size, time and digest)
// and GLOBAL_K_SPCHOL (size and time); one of an eigenvalue run also MASS
// (size and time), the mass the response spectrum iterates with.
void write_factor_record(const char *job, std::int32_t solver_flag,
                         FactorOrigin origin = FactorOrigin::linear_static);
void remove_factor_record(const char *job);

// 1 when a factor record of solver_flag with one of the origins exists
// (whatever the files say).
int factor_record_names_solver(const char *job, std::int32_t solver_flag, unsigned origins = kStaticFactorOnly);

// 1 when a factor of solver_flag with one of the origins exists and belongs
// to the current set-up.
int factor_is_current(const char *job, std::int32_t solver_flag, unsigned origins = kStaticFactorOnly);

// Stops with "no current factorised stiffness matrix for solver %d: run
// analysis type 1 or 3 with this solver first" unless factor_is_current
// for the linear static driver's record (only_record: unless
// factor_record_names_solver, for the check before the partition table is
// read).
void require_current_factor(const char *job, std::int32_t solver_flag, bool only_record = false);

// The record of the thermal factor (FACTORINFO of "thstiff"): its origin
// (thermal_steady or thermal_transient), the time step of a transient
// factor, and KCOLS, FREELIST, DIAG, GLOBAL_K (and its partitions), PRDST
// and, for a transient factor, CAPACITY as they stand now.  The heat
// set-up and every thermal factorisation drop it.
void write_thermal_factor_record(const char *job, FactorOrigin origin, double time_step);
void remove_thermal_factor_record(const char *job);

// 1 when a thermal factor record of origin exists (whatever the files say).
int thermal_factor_record_names(const char *job, FactorOrigin origin);

// 1 when the thermal factor record is of origin and the thermal files are
// still those it was made with.
int thermal_factor_is_current(const char *job, FactorOrigin origin);

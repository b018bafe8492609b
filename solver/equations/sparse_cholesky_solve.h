// solver/equations/sparse_cholesky_solve.h — the substitution with the
// sparse Cholesky factor (K = U^T U: U^T y = b forward, U x = y back) in
// place in a vector file, and the contact influence numbers.
//
// The factor is read in blocks of consecutive columns that fit the budget
// of GetPossibleBytes_Solve1_SparseCholesky; per block the vectors are
// taken in groups of 50, and only the rows F .. e that the block's columns
// touch are read and written back.  Worker t of T solves the vectors
// j0 + t, j0 + t + T, ... of a group.  Kinds: 1 the load vectors of LOADS
// (result type 1: results\DISPLS; 4: linbresults\loadcase<n>\DISPLS, one
// vector), written back big-endian before LOADS is moved; 3 the subspace
// vectors of VECTORS, solved in place and left little-endian; 2 the
// contact influence numbers of CONTINFO into CONTDEFL (c rows of 6c
// big-endian float64, row k the displacements at the contact freedoms of
// every contact element under the unit load of contact k).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/frame/work_files.h"

// Result type 1 or 4 (else "Unexpected error, 'solve_SparseCholesky'"),
// kind 1, 2 or 3; vectors is read for kind 3, load_case for result type 4.
// Returns 0.
int solve_SparseCholesky(const char *job, std::int32_t result_type, std::int32_t kind, std::int32_t vectors,
                         std::int32_t load_case);

// The two passes over the c vectors of vector_file (kind 1 and 3) or over
// the unit load vectors of the contacts written into vector_file (kind 2),
// then the final conversion: kind 1 big-endian in place, kind 2 the rows of
// CONTDEFL.  Inline jobs take the factor from memjob slot 218 and the
// vectors from slot 194 (files are not used).  Returns 0.
int solve_SparseCholesky_blocks(const char *job, const SparseEnvelope &env, std::int32_t nodes, std::int32_t c,
                                FileHandle factor_file, FileHandle vector_file, FileHandle contdefl_file,
                                std::int32_t kind, const ContactRecord *contacts);

// The kernels of one vector and one block s .. e: the segment x holds rows
// F .. e (row i at x[i - F]); the factor buffer starts with column s.
void spchol_forward_column(const std::int64_t *addresses, const std::int32_t *heights, double *x,
                           const double *factor, std::int32_t s, std::int32_t e, std::int32_t F);
void spchol_backward_column(const std::int64_t *addresses, const std::int32_t *heights, double *x,
                            const double *factor, std::int32_t s, std::int32_t e, std::int32_t F);

// The budget of the substitution in bytes: U = 0.25 P up to 256 MB, rising
// to 0.5 P at 512 MB, 0.5 P above (P = "-physmb"), at most
// 4095.9999532699585 MB; prints "\nPhysical Mb RAM: %.1f\nUsed     Mb RAM:
// %.1f\n\n".
std::uint64_t GetPossibleBytes_Solve1_SparseCholesky();

// Stops with "contact element %d refers to node %d outside the model (1 ..
// %d), 'SetContactLoadvector'" for the first contact record whose node
// lies at or below 0 or above nodes (CONTINFO comes from outside the
// system).
void check_contact_nodes(std::int32_t count, const ContactRecord *contacts, std::int32_t nodes);

// Per contact element the equations of ux, uy, uz of node 1 and node 2 (0
// where the freedom is not in the system): entries 1 .. 6 count.
std::vector<std::int32_t> contact_dof_table(std::int32_t count, const ContactRecord *contacts,
                                            const FreelistEntry *freelist, const std::int32_t *renumbered);

// Adds the direction values of the record into vector[0 .. n - 1]; a
// nonzero value on a freedom not in the system stops with "unexpected error
// in 'SetContactLoadvector'".
void SetContactLoadvector(double *vector, const ContactRecord &record, const FreelistEntry *freelist,
                          const std::int32_t *renumbered);

// The unit load vector of every contact element into slot k of the new
// load file, with its first nonzero equation (0 for a zero vector) in
// first_nonzero[k].
void write_contact_loadvectors(const char *job, std::int32_t count, const ContactRecord *contacts, std::int32_t n,
                               const FreelistEntry *freelist, const std::int32_t *renumbered,
                               std::vector<std::int32_t> &first_nonzero, FileHandle file);

// Opens path without sharing, with the sequential-access hint; failure
// stops with "can't open %s 'handle_fileopen_sequential'".
void handle_fileopen_sequential(FileHandle &handle, const std::string &path, FileAccess access,
                                FileCreation creation);

// stiff\LOADS -> linbresults\loadcase<lc>\DISPLS (inline: memjob slots
// 193/194 -> 195/196).
void loads_to_linb_displs(const char *job, std::int32_t load_case);

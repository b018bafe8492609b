// solver/analyses/linear_dynamics.h — natural frequencies and mode shapes
// on the sparse Cholesky factor ("-s100"): the subspace iteration of
// subspace_iteration.h with both vector sets held in memory.
//
// Work sets VECTORS and VECTORSY of the stiff folder: q slots of n float64,
// slot i at byte offset (i - 1) n 8, no header, in the machine's own byte
// order (little-endian), moved whole through file handles with 64-bit
// positions in transfers of at most 1 GiB.  At the end VECTORSY holds the
// mode shapes big-endian and becomes the results-folder VECTORS.
//
// In memory the iteration vectors X are one block of q x n float64, vector
// i at element (i - 1) n.  q x q matrices are full, row-major, 0-based;
// eigenvalue arrays 1-based (q + 1).  Projections and expansions are
// compensated extended-precision sums (extended_sums.h) whose terms are
// taken in one fixed order, whatever the tiling, so results are the same
// bits for every "-physmb" that fits and for any number of workers.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/analyses/possible_bytes.h"


// Stops with "Not enough memory for function '<routine>'. Try to reduce
// number of Eigenvalues" unless GetPossibleBytes(75) holds q x n x
// bytes_per_value bytes (formed in 64 bits).
void require_subspace_memory(const char *routine, std::int32_t q, std::int32_t n, std::int32_t bytes_per_value);

// SubspaceIterateLinearDynamic: the eigenpairs of K x = lambda M x with the
// factor of COMP_K that the caller made and the lumped mass MASS.  Writes
// GLV[8] (p, possibly lowered) before the first step and GLV[11] at the
// end; results VECTORS (q modes, each with its largest component positive
// and x^T M x = 1), EIGVAL (q eigenvalues) and DynRespData1.txt (when
// DynRespInfo.txt names directions).  Stops: an in-memory job ("inline job
// not yet supported for SubspaceIterateLinearDynamic"), a nonzero shift
// flag ("shifting not yet supported in 'SubspaceIterateLinearDynamic'"),
// "Reduced Matrix not positive definite", fewer than p converged
// ("gl[11]:%d  required:%d" on standard output, then "unexpected error1,
// program stopped"), the step bound, and the memory checks.  Returns 0.
int SubspaceIterateLinearDynamic(const char *job, std::int32_t shift);

// Start vectors: vector 1 the mass, vectors 2 .. q pseudo-random (the rule
// of subspace_start_vectors), written whole to VECTORS; VECTORSY a copy.
void StartVectors_LinD(std::int32_t q, const char *job, std::int32_t n);

// The q vectors of VECTORS: kind 1 the stiff folder, kind 2 the results
// folder (another kind: "unexpected error2"); byte order 0 the machine's,
// 1 big-endian.  Checks the memory (q n 16 bytes) first; a file shorter
// than q n float64 stops with "unexpected error reading vectors file".
std::vector<double> ReadVectors_LinD(const char *job, std::int32_t n, std::int32_t q, std::int32_t kind,
                                     std::int32_t byte_order);

// K_r(i, j) = X_i . Y_j with Y of VECTORSY.
void ReduceK_LinD(double *K_r, std::int32_t q, const char *job, std::int32_t n, const double *X);
// M_r(i, j) = sum_k X_i[k] (m_k X_j[k]).
void ReduceM_LinD(double *M_r, std::int32_t q, const char *job, std::int32_t n, const double *X);
// Y_i = M sum_j X_j Q(j, i), written whole to VECTORSY and to VECTORS.
void Expand1_LinD(const double *Q, std::int32_t q, const char *job, std::int32_t n, const double *X);
// X_i = sum_j X_j Q(j, i) of VECTORS, each divided by its component of
// largest magnitude (the first of equal ones; below 1e-9 stops with
// "unexpected error, 'Expand2_LinD'") and then by sqrt(x^T M x), written
// big-endian to VECTORSY.
void Expand2_LinD(const double *Q, std::int32_t q, const char *job, std::int32_t n);

// out_i = sum_j X_j Q(j, i) for i = 1 .. q (X and out q x n blocks), each
// component one compensated sum over j = 1 .. q in order.
void expand_block(const double *X, const double *Q, std::int32_t q, std::int32_t n, double *out);
// P(i, j) = X_i . W_j for q x n blocks X and W, each entry one compensated
// sum over the n terms in order.
void project_block(const double *X, const double *W, std::int32_t q, std::int32_t n, double *P);

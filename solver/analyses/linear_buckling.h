// solver/analyses/linear_buckling.h — the buckling factors and modes of one
// load case on the sparse Cholesky factor: K_E x = lambda (-K_G) x with the
// elastic stiffness COMP_KE (factorised by the caller) and the geometric
// stiffness COMP_KG of the load case.
//
// One step with the n x q iteration vectors X: solve K_E Xbar = Y; project
// K_r = Xbar^T Y and A = -(Xbar^T K_G Xbar); the projected problem
// A z = (1 / lambda) K_r z is indefinite, so it is solved about a negative
// shift s (at most -0.1, and low enough that A - s K_r has a diagonal of at
// least K_r's): (A - s K_r) z = mu K_r z, lambda = 1 / (s + mu).  The
// factors are sorted by magnitude with their signs kept; Y = (K_G Xbar) Q is
// the next right side.  A failed projected solve is retried with s x 1.1.
//
// Sizes: n = GLV[2], p = GLV[18] factors wanted, q = min(p + 5, n / 2).
// Work sets in the stiff folder: VECTORS (solved in place by the sparse
// substitution), VECTORSY and VECTORSYQ (K_G times the vectors), each q
// slots of n float64, slot i at byte (i - 1) n 8, little-endian, moved
// whole.  At the end VECTORSY holds the q mode shapes big-endian and is
// copied to linbresults\loadcase<lc>\VECTORSB.  The sets are held whole in
// memory within GetPossibleBytes(75); dot products are compensated
// extended-precision sums.
#pragma once

#include <cstdint>

#include "solver/equations/compact_matrix.h"

// SubspaceIterateLinearBuckling: the factors and modes of load case lc;
// *lambda_1 receives the first factor (signed, smallest magnitude).
// Writes linbresults\loadcase<lc> VECTORSB, LAMBDA_KRIT (WriteLambdaBuck
// kind 2, q factors) and LAMBDA_KRIT.TXT ("mode: %d,  lambda: %.4e" per
// factor).  Stops: an in-memory job with "inline job not yet supported for
// SubspaceIterateLinearBuckling"; n below 2, p below 1 or p above q with
// "linear buckling: %d factors wanted (GLV[18]) but the subspace holds %d
// vectors for %d equations"; "Matrix not positive definite (shift already
// extreme)" once s falls below -10000; the subspace step bound.  Returns 0.
int SubspaceIterateLinearBuckling(const char *job, std::int32_t lc, double *lambda_1);

// StartVectors_LinB: VECTORS := vector 1 all 1.0, vectors 2 .. q the
// pseudo-random vectors of the frequency iteration; VECTORSY := VECTORS.
void StartVectors_LinB(std::int32_t q, const char *job, std::int32_t n);

// ReduceK_LinB: K_r(i, j) = X_i . Y_j (VECTORS, VECTORSY), q x q row-major.
void ReduceK_LinB(double *K_r, std::int32_t q, const char *job, std::int32_t n);

// MultiplyKG_LinB: VECTORSYQ := COMP_KG x VECTORS; vector by vector when
// the budget does not hold the matrix and two sets.
void MultiplyKG_LinB(std::int32_t q, const char *job, std::int32_t n);

// CompactMatrixMultiplyVector0: y = A x for the symmetric compact matrix,
// x and y 0-based (equation i at [i - 1]).
void CompactMatrixMultiplyVector0(const CompactMatrix &a, const double *x, double *y);

// Reduce2M_LinB: G_r(i, j) = X_i . (K_G X)_j (VECTORS, VECTORSYQ).
void Reduce2M_LinB(double *G_r, std::int32_t q, const char *job, std::int32_t n);

// Expand1_LinB: Y_i = sum_j (K_G X)_j Q(j, i) into VECTORSY; VECTORS :=
// VECTORSY.
void Expand1_LinB(const double *Q, std::int32_t q, const char *job, std::int32_t n);

// Expand2_LinB: VECTORSY := X Q (big-endian), from VECTORS.
void Expand2_LinB(const double *Q, std::int32_t q, const char *job, std::int32_t n);

// CopyVectors_LinB: stiff VECTORSY copied to linbresults\loadcase<lc>
// VECTORSB ("cannot copy file %s to %s").
void CopyVectors_LinB(const char *job, std::int32_t lc);

// Phase times of the last SubspaceIterateLinearBuckling in seconds, for the
// benchmark: the steps, the substitutions of the q vectors, and the vector
// work (projections, expansion, K_G product).
struct LinearBucklingTimes {
    std::int32_t steps = 0;
    double solves = 0.0;
    double vector_work = 0.0;
};
extern LinearBucklingTimes linear_buckling_times;

// solver/analyses/full_buckling.h — the buckling factors of a nonlinear
// state on the skyline store, and the stability check of a converged
// increment.
//
// K x = mu (-K_NL) x with the factorised skyline K (GLOBAL_K) and the
// nonlinear part K_NL (GLOBAL_KNL, same KCOLS).  One step with the q = p + 3
// vectors: solve K Xbar = Y (solution2 kind 3); K_r = Xbar^T Y, A =
// -(Xbar^T K_NL Xbar); (A - s K_r) z = nu K_r z about the shift s = min(-0.1,
// min_i (A_ii - K_ii) / K_ii), mu = 1 / (s + nu), sorted by magnitude with
// their signs; Y = (K_NL Xbar) Q.  The vector sets are the big-endian sets
// of the frequency iteration (vector_sets.h) in the stiff folder: VECTORS,
// VECTORSY, VECTORSYQ (K_NL times the vectors) and IVECTORS (the vectors of
// the last converged call, the start of the next call of the same load
// case).  Results in nlresults\loadcase<lc>, headerless big-endian q
// float64 streams: LAMBDA_KRIT (every call) and LAMBDA_KRIT_I (first call of
// the load case), load factor x mu_i; VECTORSB and VECTORSB_I the modes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "solver/equations/skyline_substitution.h"

// subspace_iterate_full_buckling: the factors of load case lc; eigenvalues
// [1 .. p] receives mu_1 .. mu_p (unscaled) after every step.  Stops: an
// in-memory job with "inline job not yet supported for
// subspace_iterate_full"; q = p + 3 above n with "full buckling: -nev %d
// needs %d iteration vectors but the model has %d equations"; a failed
// projected solve with "Matrix not positive definite"; the step bound.
// Returns 0.
int subspace_iterate_full_buckling(const char *job, std::int32_t lc, std::int32_t memory_mb, std::int32_t unused,
                                   double *eigenvalues, double load_factor);

// buckling_start_vectors: VECTORS := vector 1 all 1.0, 2 .. q pseudo-random
// (the generator and rule of the frequency iteration); VECTORSY := VECTORS.
void buckling_start_vectors(std::int32_t q, const char *job, std::int32_t n);

// multiply_k_vectors: VECTORSYQ := K_NL X over the skyline blocks of the
// "-m" budget; every block of GLOBAL_KNL is read once for all vectors.
void multiply_k_vectors(std::int32_t q, const char *job, std::int32_t n, std::int32_t memory_mb);

// Buffers of the block product: the block's values and the row windows of
// one vector of X and of the product.
struct BlockProductBuffers {
    std::int64_t largest_block = 0;    // values
    std::int64_t largest_window = 0;   // rows
    double *values = nullptr;          // largest_block
    double *x = nullptr;               // largest_window
    double *y = nullptr;               // largest_window
};

// BlockMultiplyByMatrix: block b of the table for the q vectors: "Unexpected
// error A, 'BlockMultiplyByMatrix'" for a block longer than the buffer,
// "Unexpected error B, 'BlockMultiplyByMatrix'" for a wider window.
void BlockMultiplyByMatrix(const std::int32_t *kcols, const SolutionBlockTable &blocks, std::int32_t q,
                           std::int32_t b, std::int32_t n, std::FILE *stiffness, const char *job,
                           BlockProductBuffers &buffers);

// skyline_column_product: y += K x for the columns first .. last of the
// block (values from flat index block_start on); x and y hold rows
// first_row .. last at [0 ..].  Both triangles are applied.
void skyline_column_product(const double *block, const double *x, double *y, const std::int32_t *kcols,
                            std::int64_t block_start, std::int32_t first, std::int32_t last, std::int32_t first_row);

// reduce2_fullm: G_r(i, j) = X_i . (K_NL X)_j (VECTORS, VECTORSYQ).
void reduce2_fullm(double *G_r, std::int32_t q, const char *job, std::int32_t n);

// expand_fullm: VECTORSY := (K_NL X) Q, then VECTORS := VECTORSY.
void expand_fullm(const double *Q, std::int32_t q, const char *job, std::int32_t n);

// write_buckling_vectors: stiff VECTORSY copied to nlresults\loadcase<lc>
// VECTORSB_I (kind 1) or VECTORSB (kind 2).
void write_buckling_vectors(const char *job, std::int32_t lc, std::int32_t kind);

// stability_check_step: the buckling analysis of the state of converged
// increment e with factor lambda_e: "-nev" p above 1000 stops with "number
// of eigenvalues too high"; GLV[18] := p (written); the linear part
// (setup_part 1) into GLOBAL_K and the nonlinear part (setup_part 2) into
// GLOBAL_KNL by the skyline set-up of the kind, twice the "-m" budget; K
// factorised (a non-positive pivot stops the run); *eigenvalue_count := p
// and the iteration into eigenvalues[1 .. p]; at the first check of lc in
// the run DEFPLOTB_I (VECTORSB_I removed), after every check DEFPLOTB
// (VECTORSB removed).  Returns 0.
int stability_check_step(const char *job, std::int32_t lc, std::int32_t p, double lambda_e,
                         std::int32_t *eigenvalue_count, double *eigenvalues, std::int32_t setup_kind);

// Phase times of the last subspace_iterate_full_buckling in seconds (for
// the benchmark): steps, the skyline substitutions of the q vectors, the
// K_NL block products, and the projections and expansions.
struct FullBucklingTimes {
    std::int32_t steps = 0;
    double solves = 0.0;
    double products = 0.0;
    double vector_work = 0.0;
};
extern FullBucklingTimes full_buckling_times;

// solver/analyses/subspace_iteration.h — the lowest eigenpairs of
// K x = lambda M x (lumped M) by subspace iteration on a factor that the
// caller made (skyline store, "-s 0", or the dense in-core solver, "-s 1"
// and "-s 2"), and the building blocks every subspace iteration of the
// system shares: the subspace size, the vector-set files, the start
// vectors, projection, expansion, normalisation, the convergence test and
// the step bound.
//
// One step with the n x q iteration vectors: solve K Xbar = Y; project
// K_r = Xbar^T Y and M_r = Xbar^T M Xbar; solve K_r Q = M_r Q Lambda
// (jacobi_generalized) and sort ascending; expand Y = M Xbar Q; test the
// lowest p eigenvalues.  After convergence one more solve and X = Xbar Q
// give the mode shapes, which are mass-normalised.
//
// Sizes: n equations (file job: the first int32 of KCOLS; in-memory job:
// GLV[2]), p = GLV[8] eigenvalues wanted, q the subspace size.  q x q
// matrices are full, row-major, 0-based ((i, j) at (i - 1) q + (j - 1));
// eigenvalue arrays are 1-based (q + 1).  Vector sets: vector_sets.h.
// Dot products are compensated extended-precision sums over whole vectors
// (extended_sums.h), so the results do not depend on the "-m" blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/frame/run_context.h"

// The step bound of every subspace iteration of the system: a case that
// does not meet its tolerance stops after this many steps.
inline constexpr std::int32_t kSubspaceStepLimit = 300;
// The relative eigenvalue tolerance of the frequency iterations.
inline constexpr double kSubspaceTolerance = 0.001;

// The bound in force: run_context.subspace_step_bound when it is between 1
// and kSubspaceStepLimit, else kSubspaceStepLimit.
std::int32_t subspace_step_limit();

// The stop at the bound: "subspace iteration: no convergence after %d steps
// (convergence parameter %e)".
[[noreturn]] void stop_subspace_without_convergence(std::int32_t steps, double parameter);

// The shift sigma: the first field of the input file SHIFT, opened through
// TxtOpenDirTextfile with routine as the caller's name (a missing file stops
// there), read as one whole finite number of the C locale not above 1e19
// (text_numbers.h); anything else stops with "invalid shift value".
double read_shift_value(const char *job, const char *routine);

// subspace_iterate: the eigenpairs of the job with the factor made by the
// caller, for solver flag solver_options.solver_flag (0 solution2 kind 3,
// 1 or 2 solve_dense phase 12; another flag stops with "wrong solver in
// 'subspace_iterate'").  shift 1: the factor is of K - sigma M with sigma
// of SHIFT; the estimates are mu = lambda - sigma, printed and stored as
// sigma + mu.  memory_mb: the "-m" budget.  Writes GLV[8] (p, possibly
// lowered) before the iteration and GLV[11] at the end; file job: results
// VECTORS (q mass-normalised modes) and EIGVAL (q eigenvalues); in-memory
// job: the eigenvalues in memjob slots 187/188 (an array there before is
// freed), the modes in the VECTORSY slots 199/200 and, for the mode-shape
// deflections, also in the VECTORS slots 197/198.  Stops: "Matrix not
// positive definite" (a failed projected problem), "unexpected error,
// program stopped" (fewer than p converged), the step bound (no eigenvalue
// stored).  Returns 0.
int subspace_iterate(const char *job, std::int32_t memory_mb, std::int32_t shift);

// check_required_eigenvalues: q = min(2p, p + 8) for the p = *p of GLV[8],
// formed in 64 bits.  With m equations of positive mass (read_mass) and
// m < q, p becomes max(m / 2, m - 8) and q = min(2p, p + 8) (so q <= m),
// with the warning "Warning: number of required eigenvalues set to <p>
// instead of <old p>" / "because not enough mass freedoms." when p changes;
// a single mass freedom gives p = q = 1.  Stops: p below 1 with "number of
// required eigenvalues (GLV[8]) is %ld: at least 1 is needed"; no mass
// freedom with "Less mass freedoms than required eigenvalues".  The caller
// writes the global variables back.
std::int32_t check_required_eigenvalues(std::int32_t *p, const char *job, std::int32_t n);

// preallocate_vector_file: the stiff-folder file of key created ("w+b") with
// q x n zero float64 in blocks of 1024, returned open and rewound (a short
// write closes and deletes it and stops with "not enough disc space for
// vector file").  In-memory job: allocates the memjob slot pair of key
// (vector_sets.h; a pair there before is freed) and returns nullptr.
std::FILE *preallocate_vector_file(std::int32_t n, std::int32_t q, const char *job, const char *key);

// subspace_start_vectors: VECTORS := vector 1 the mass vector, vectors 2 .. q
// components r2 / 32767, negated when r1 / 32767 >= 0.5, for r1 then r2 of
// next_start_random, vector by vector; VECTORSY := VECTORS.  Stops: a
// stiffness diagonal entry (read_kdiag) not above 0 with "Global stiffness
// matrix not positive definite", fewer than q positive masses with "Less
// mass freedoms than required eigenvalues".
void subspace_start_vectors(std::int32_t q, const char *job, std::int32_t n);

// read_kdiag: the stiffness diagonal [1 .. n] (KDIAG of the stiff folder,
// written by the set-up when GLV[9] is 4; in-memory: slot 190).  A missing
// file stops in fileopen, a short one with "data read error, subroutine
// 'read_kdiag'".
std::vector<double> read_kdiag(const char *job, std::int32_t n);

// reduce_k: K_r(i, j) = X_i . Y_j for X of VECTORS and Y of VECTORSY, all
// q x q entries.
void reduce_k(double *K_r, std::int32_t q, const char *job, std::int32_t n);

// reduce_m: M_r(i, j) = sum_k X_i[k] (m_k X_j[k]) for X of VECTORS, all q x q
// entries.
void reduce_m(double *M_r, std::int32_t q, const char *job, std::int32_t n);

// expand: Y_i = M sum_j X_j Q(j, i) into VECTORSY, then VECTORS := VECTORSY.
void expand(const double *Q, std::int32_t q, const char *job, std::int32_t n);

// expand_nomass: X_i = sum_j X_j Q(j, i) from VECTORS into VECTORSY (VECTORS
// unchanged).  Read and write failures are named 'expand'.
void expand_nomass(const double *Q, std::int32_t q, const char *job, std::int32_t n);

// normalize: every vector of VECTORSY divided by its largest magnitude, then
// by sqrt(x^T M x), so that x^T M x = 1 with its sign kept.  A vector
// without mass (x^T M x not above 0) stops with "unexpected error
// 'normalize'".
void normalize(std::int32_t q, const char *job, std::int32_t n);

// eigen_convergence: *parameter = max over i = 1 .. p of |lambda_i -
// previous_i| / |lambda_i|; glv[11] = the number of leading eigenvalues (of
// all q) whose relative change is not above tolerance; previous := lambda
// (both 1-based, q + 1).
void eigen_convergence(const double *lambda, double *previous, std::int32_t p, std::int32_t q, double *parameter,
                       double tolerance, GLV &glv);

// vectorsy_to_vectors: stiff VECTORSY copied over results VECTORS, then
// VECTORSY deleted.  A failed copy stops with "cannot copy file %s to %s".
void vectorsy_to_vectors(const char *job);

// copy_set_or_stop: the file source copied over target; a failed copy stops
// with "cannot copy file %s to %s".
void copy_set_or_stop(const std::string &source, const std::string &target);

// -- the vector arithmetic the iterations share --

// subspace_dot_row: out[c] = x . y[c] for the ncol vectors y[c] of n
// components, each one compensated sum over the n terms in order (bitwise
// the same whichever group of xdot_sub8 or xdot_sub4 it falls in).
void subspace_dot_row(const double *x, const double *const *y, std::int32_t ncol, std::int32_t n, double *out);

// project_vector_sets: the q x q projection P(i, j) = X_i . W_j over the
// blocks of two vector sets (vectors_per_block of the "-m" budget): X from
// set x_key, W from set w_key, W weighted by the mass when w_mass is given
// (1-based, n + 1).  Transfer failures are named routine.
void project_vector_sets(double *P, std::int32_t q, const char *job, std::int32_t n, const char *x_key,
                         const char *w_key, const std::vector<double> *w_mass, const char *routine);

// accumulate_combination: acc_r += sum_c X_c Q(j0 + c, i0 + r) for the ci
// output vectors r of the block acc (vectors i0 .. i0 + ci - 1) and the cj
// vectors of the block xb (vectors j0 .. j0 + cj - 1), n components each,
// back to back; the sum over c in order, so that a combination over
// consecutive blocks j0 in ascending order is the same bits for every
// block length.
void accumulate_combination(const double *Q, std::int32_t q, std::int32_t n, std::int32_t i0, std::int32_t ci,
                            std::int32_t j0, std::int32_t cj, const double *xb, double *acc);

// -- the projected problem of the buckling iterations --

// buckling_start_shift: negates the q x q G_r in place and returns the shift
// s = min(-0.1, min_i (G_r(i, i) - K_r(i, i)) / K_r(i, i)) of the pencil.
double buckling_start_shift(double *G_r, const double *K_r, std::int32_t q);

// buckling_shifted_pencil: A = G_r - s K_r and B = K_r (q x q).
void buckling_shifted_pencil(const double *G_r, const double *K_r, double s, std::int32_t q, double *A, double *B);

// buckling_factors: lambda_i = 1 / (s + nu_i) for i = 1 .. q (1-based), then
// the pairs sorted by ascending magnitude with the columns of Q.
void buckling_factors(double s, const double *nu, double *lambda, double *Q, std::int32_t q);

// Phase times of the last eigenvalue run in seconds (for the benchmark):
// the driver's set-up with mass and factorisation, and per subspace_iterate
// the steps, the solves of the q vectors, the vector work (projections,
// expansion, copies), the final solve with expansion and normalisation and,
// on the sparse factor, the final expansion alone and the participation
// report.
struct EigenPhaseTimes {
    double setup_and_mass = 0.0;
    double factorisation = 0.0;
    std::int32_t steps = 0;
    double step_solves = 0.0;
    double step_vector_work = 0.0;
    double final_solve_and_normalise = 0.0;
    double final_expansion = 0.0;        // "-s100": Expand2_LinD of the above
    double participation_report = 0.0;   // "-s100": DynRespData1.txt
};
extern EigenPhaseTimes eigen_phase_times;

// solver/analyses/jacobi_generalized.h — the generalized Jacobi method for
// the small projected eigenproblem A x = lambda B x of every subspace
// iteration (q x q, q rarely above a few dozen).
//
// Matrices are full, row-major and 0-based: entry (i, j), i and j 1-based,
// at (i - 1) q + (j - 1).  Every rotation zeroes entry (j, k) of A and of B
// at once; the accumulated rotations are the eigenvectors.
#pragma once

#include <cstdint>

// jacobi_generalized: solves A x = lambda B x for symmetric A and B (B
// positive definite, A positive definite for a solution).
//   A, B         q x q, read and rotated over the upper triangle and the
//                diagonal; on return (almost) diagonal, the upper triangle
//                copied into the lower one.  Callers that need the
//                projected matrices again keep copies.
//   X            q x q, out: column i is eigenvector i, X^T B X = I (for
//                q = 1 X = 1, unscaled).
//   eigenvalues  [1 .. q], out: A(i, i) / B(i, i) of the final matrices,
//                not sorted.
// Sweep s skips the pairs whose two ratios a(j,k)^2 / (a(j,j) a(k,k)) are
// both below (0.01^s)^2; at most 15 sweeps; converged when every eigenvalue
// moved by at most 1e-12 of its previous value and every ratio is below
// 1e-24.  Returns 0 converged, 1 after 15 sweeps without convergence, -1
// when a matrix shows it is not positive definite: a diagonal entry not
// above 0 at the start ("\n", "i:%d  ha:%f  hb:%f", "\n") or after a sweep
// ("\n%ld  %e  %e\nc\n"), or a rotation without a real solution ("\nb\n"),
// each printed through the message output.  It never stops the run: the
// caller decides.
int jacobi_generalized(double *A, double *B, double *X, double *eigenvalues, std::int32_t q);

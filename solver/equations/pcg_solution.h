// solver/equations/pcg_solution.h — the preconditioned conjugate-gradient
// solution of the iterative solver ("-s10"): every load case of LOADS is
// solved in scaled form with the matrix COMP_K, the scale vector SCALE and
// the preconditioner COMP_P that the set-up left, and LOADS becomes
// DISPLS.
//
// With S = diag(SCALE) and A = S K S, the iteration solves A y = S f from
// y = 0 and returns x = S y.  Convergence is tested at every second
// iteration: nu = |r| / sigma below "-cgtol", sigma the residual norm after
// the first iteration.  Dot products and norms run over the equations in
// ascending order in float64.  Exits besides convergence:
//   - a residual that is exactly zero (rho = 0) returns x as converged
//     after i - 1 iterations (a zero load vector: x = 0 after 0; a system
//     solved exactly in the first iteration: after 1);
//   - p^T A p not positive stops with "stiffness matrix not positive
//     definite in the iterative solution of load case %d ...";
//   - a NaN in nu, alpha or beta stops naming the load case;
//   - reaching the iteration limit writes the last iterate, reports the
//     limit as its count and warns through the message output with the
//     load case and the last nu.
// The sign of rho is no error: the diagonal preconditioner is negative by
// construction, and the method does not depend on the sign of M.
//
// The triangular sweeps of SSOR and of the incomplete Cholesky factor run
// row by row (the rows of the upper triangle pushed forward, then pulled
// backward), so that no entry is searched for; every value is the same
// sum in the same order as a sweep over the transposed lists.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/equations/compact_matrix.h"

// The iteration limit (1,000,000); tests lower it.
extern std::int32_t pcg_iteration_limit;

// What pcg_solve did: the iterations done and the last nu computed.
struct PcgOutcome {
    std::int32_t iterations = 0;
    double last_norm = 0.0;
};

// Solves kind 1 (every load case of LOADS, count GLV[7]) and turns LOADS
// into DISPLS.  Stops with "there is no load-vector-file, 'solve_iter'"
// without load cases, and when COMP_K, COMP_P and SCALE are not all of
// GLV[2] equations.  An in-memory job has no load file for it and stops.
// Returns 0.
std::int32_t solve_iter(const char *job, std::int32_t kind);

// Solves A y = s f for x = s y (x holds the start vector on entry, the
// unscaled solution on return); f[1 .. n], s[1 .. n].  Returns 0.
int pcg_solve(const double *f, double *x, const CompactMatrix &a, const CompactFloatMatrix &p, const double *s,
              std::int32_t precond_type, double tolerance, std::int32_t load_case, PcgOutcome *outcome);

// z := M^-1 r by the preconditioner kind (1 identity, 2 diagonal, 3 SSOR
// on A, 7 to 9 incomplete Cholesky, 10 approximate inverse); any other
// kind stops with "unexpected error 'SolveFromPreconditioner'".  scratch
// holds at least n + 1 entries (used by kind 10).
void SolveFromPreconditioner(const CompactMatrix &a, const CompactFloatMatrix &p, const double *r, double *z,
                             std::int32_t precond_type, double *scratch);
void SolveFromIdentity(std::int32_t n, const double *r, double *z);
void SolveFromDiagonal(const CompactFloatMatrix &p, const double *r, double *z);
void SolveFromSSOR(const CompactMatrix &a, const double *r, double *z);
void SolveFromFactoredP(const CompactFloatMatrix &p, const double *r, double *z);
void SolveFromFactoredFloatP(const CompactFloatMatrix &p, const double *r, double *z, double *scratch);

// Stops unless every transposed list of the matrix names only rows that
// hold its column (printing "i:%d\n" for SSOR and "i:%d   j:%d\n" for the
// factor, with the message "unexpected error 1, '<routine>'"): checked once
// per solution, before the sweeps rely on the rows.
void check_transposed_lists(const CompactMatrix &a, const char *routine);
void check_transposed_lists(const CompactFloatMatrix &p, const char *routine);

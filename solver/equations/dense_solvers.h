// solver/equations/dense_solvers.h — the in-core solution of the skyline
// system: the matrix expanded into a full dense copy, factorised by
// Cholesky (solver flag 1) or LDL^T (solver flag 2) and applied to the load
// or iteration vectors; and the conjugate-gradient test solution of solver
// flag 1000.  Meant for small systems and for in-memory jobs.
#pragma once

#include <cstdint>

#include "solver/equations/dense_matrix.h"
#include "solver/equations/skyline_store.h"

// Phases: 11 factorise, 12 solve, 13 release, 14 all three.  load_flag 15
// load vectors (LOADS, GLV[7]), 16 iteration vectors (VECTORS, count).
// Phase 14 with load flag 15 renames LOADS to DISPLS.  Returns 0.  The
// factorisation refuses a pivot of a free motion as the skyline does
// (kSingularPivotRatio; solver flag 1 every pivot not above that share of
// its diagonal, flag 2 one whose magnitude is not) and stops with the pivot
// line of report_pivot_failure.
int solve_dense(const char *job, std::int32_t memory_mb, std::int32_t solver_flag, std::int32_t phase,
                std::int32_t load_flag, std::int32_t count);

// Copies every stored entry (r, j) of the skyline store into (r, j) and
// (j, r) of the n x n matrix, block by block of the budget.
void read_skyline_store_to_dense(SkylineStore &store, DenseMatrix &dense, const std::int32_t *kcols,
                                 std::int32_t n, std::int32_t memory_mb);
int read_skyline_to_dense(const char *job, DenseMatrix &dense, const std::int32_t *kcols, std::int32_t n,
                          std::int32_t memory_mb);

// The equation the test solution prints: first equation of original node
// 200 plus 2 when that node and equation exist, else the last equation n.
std::int32_t test_watched_equation(const char *job, std::int32_t n);

// 100000 conjugate-gradient steps on the dense matrix from x = 0, printing
// every tenth step from step 1 for the watched equation (1-based); b and x
// are 0-based of length n.
void test_solve(const DenseMatrix &a, const DenseVector &b, DenseVector &x, std::int32_t watched,
                std::int32_t iterations = 100000);

// Solver flag 1000: prints the test solution of load case 1 and always
// ends the run with "End Test".
[[noreturn]] void test_solution(const char *job, std::int32_t memory_mb);

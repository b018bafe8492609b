// solver/equations/skyline_factor.h — the out-of-core LDL^T factorisation
// of the skyline stiffness (K = U^T D U, square-root free).
//
// Layout (set-up): column j holds its diagonal at flat index KCOLS[j] - 1
// and row r < j at KCOLS[j] - 1 + (j - r); top(j) = j - height(j) is its
// first row.  The factorisation replaces every off-diagonal g(r, j) by the
// multiplier u(r, j) = g(r, j) / d(r) and every diagonal by the pivot d(j);
// the pivots also go to the diagonal file DIAG (DIAG_STU in the Sturm
// check, DIAG of "thstiff" for the conduction matrix), n + 1 big-endian
// doubles.  Columns are handled in blocks of whole columns that fit half
// the budget; each block is read once, reduced by the earlier blocks it
// couples to, factored and written back once.  The pivots stay in memory.
// All sums are extended-precision (extended_sums.h), so the factors do not
// depend on the budget or the partitioning.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/equations/skyline_store.h"

// One block of the factorisation.
struct SkylineBlock {
    std::int32_t first = 0;              // first column
    std::int32_t last = 0;               // last column
    std::int32_t top = 0;                // smallest first row of its columns
    std::int64_t length = 0;             // KCOLS[last + 1] - KCOLS[first] stored values
    std::int64_t offset = 0;             // KCOLS[first] - 1, flat index of the block
    std::int32_t coupled = 0;            // index of the block holding row top
    std::int64_t partial_length = 0;     // KCOLS[last of coupled + 1] - KCOLS[top]
    std::int64_t partial_offset = 0;     // KCOLS[top] - 1
};

// Block table: entry 0 unused, blocks 1 .. size() - 1.
using SkylineBlockTable = std::vector<SkylineBlock>;

// Blocks of whole columns with KCOLS[last + 1] - KCOLS[first] <= budget
// doubles; a column longer than the budget forms a block by itself.  kcols
// is 1-based with n + 1 entries used.
SkylineBlockTable make_skyline_blocks(const std::int32_t *kcols, std::int64_t budget, std::int32_t n);

// A pivot that kept no more than this share of its equation's diagonal
// entry belongs to a free motion of the structure (a mechanism): solving
// with it would give displacements of any size.  The skyline and the dense
// solvers refuse such pivots alike.
inline constexpr double kSingularPivotRatio = 1e-13;

// The outcome of a factorisation that met a pivot it does not accept.
struct PivotFailure {
    std::int32_t equation = 0;   // 0: none
    double pivot = 0.0;
};

// Rows r of columns first .. last of the block data (flat base block_offset)
// reduced by the factored columns first_coupled .. last_coupled of the
// coupled data (flat base coupled_offset): g(r, j) = a(r, j) - sum_k u(k, r)
// g(k, j), k from max(top(r), top(j)) to r - 1.
void reduce_skyline_block(const double *coupled, double *block, const std::int32_t *kcols,
                          std::int64_t coupled_offset, std::int64_t block_offset, std::int32_t first_coupled,
                          std::int32_t last_coupled, std::int32_t first, std::int32_t last);

// Reduces the in-block rows of columns first .. last and factors them:
// multipliers, pivots d(j) = a(j, j) - sum g(k, j) u(k, j) into the block
// and into pivots[first .. last] (pivots[1 .. first - 1] are the earlier
// ones).  sturm: a pivot exactly 0 becomes -1e-16, every pivot is accepted,
// and a multiplier above 1e7 in magnitude stops the run with the Sturm
// message.  Otherwise returns -1 with *failure at the first pivot not
// greater than 0, else 0.
int factor_skyline_block(double *pivots, double *block, const std::int32_t *kcols, std::int64_t block_offset,
                         std::int32_t first, std::int32_t last, bool sturm, PivotFailure *failure);

// What the factorisation of all blocks needs besides the store.
struct SkylineFactorJob {
    const std::int32_t *kcols = nullptr;   // 1-based, n + 1 entries used; not owned
    std::int32_t n = 0;
    bool sturm = false;
    bool print_blocks = true;              // the "block %ld (of %ld)" lines
};

// Factors all blocks of the table in place in the store; pivots receives
// d(1 .. n) (resized to n + 1, entry 0 unused).  Returns 0, or -1 with
// *failure at the first pivot refused (the store then holds a partly
// factored matrix).
int factor_skyline_blocks(SkylineStore &store, const SkylineFactorJob &job, const SkylineBlockTable &blocks,
                          std::vector<double> &pivots, PivotFailure *failure);

// Budget in doubles of one block of the skyline passes (the factorisation,
// the dense copy and the display matrix): (bytes / 8) / 2 - 1 with
// bytes = memory_mb x 2^20, 600000 when memory_mb is not positive.
std::int64_t factor_block_budget(std::int32_t memory_mb);

// The work arrays of the factorisation: three arrays of equal capacity
// handed out in order and returned by pointer.  Misuse stops the run with
// the messages of 'private_solution_alloc' / 'private_solution_free'.
void private_solution_setup(std::int64_t capacity);
double *private_solution_alloc(std::int64_t count, std::int64_t size);
void private_solution_free(double *pointer);
void private_solution_release_all();

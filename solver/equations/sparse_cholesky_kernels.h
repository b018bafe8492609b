// solver/equations/sparse_cholesky_kernels.h — the sums of the sparse
// Cholesky factorisation and substitution, in summation orders that depend
// on nothing but the rows summed over.
//
// A column of the envelope store holds row k of its column at base[br - k]
// (br its base row: the diagonal of a whole column, the last row of a
// block for a partial one, the last row of a vector segment), so rows
// ascend towards lower addresses.
//
// Two forms of sums:
//   - the factorisation's entries (spchol_panel_sums, spchol_panel_row):
//     one chain of fused multiply-adds per entry in increasing k, the
//     vectors running across entries (eight rows of a panel, or eight
//     columns);
//   - the dot products of the substitution and the lane sums
//     (spchol_accumulate ...): rows 8q + 1 .. 8q + 8 form chunk q, lane j
//     takes row 8q + 8 - j, every lane adds its terms in increasing k by
//     one fused multiply-add each from +0, and the lanes are combined in
//     the fixed order of spchol_reduce.  Lanes outside a range are left
//     untouched (merge masking), never added a zero.
// A sum split at any row, its state kept between the parts, therefore gives
// the very bits of the whole sum: however the rows are grouped into panels,
// blocks or tiles, and whichever thread or instruction set computes it.
//
// The AVX-512 path and the portable path (plain lanes with std::fma)
// perform the same operations per lane; the choice is made once from the
// processor's features.
#pragma once

#include <cstdint>

// One column as the kernels see it.
struct SpcholColumn {
    const double *base;   // position 0 (row br)
    std::int64_t br;      // base row
};

// lanes[0 .. 7] += the terms a(k) b(k) for lo <= k < hi.
void spchol_accumulate(double *lanes, const SpcholColumn &a, const SpcholColumn &b, std::int64_t lo,
                       std::int64_t hi);

// The same with b a vector segment in ascending order: b(k) = x[k - x_row0].
void spchol_accumulate_ascending(double *lanes, const SpcholColumn &a, const double *x, std::int64_t x_row0,
                                 std::int64_t lo, std::int64_t hi);

// A tile of rows x cols sums (1 <= rows <= 4, 1 <= cols <= 6): the lanes
// of entry (i, j) at lanes[i cols + j] receive a_i(k) b_j(k) for
// max(a_lo[i], b_lo[j]) <= k < hi.  a_i must hold its rows from a_lo[i],
// b_j from b_lo[j], both up to hi - 1.
void spchol_accumulate_tile(double *const *lanes, int rows, const SpcholColumn *a, const std::int64_t *a_lo, int cols,
                            const SpcholColumn *b, const std::int64_t *b_lo, std::int64_t hi);

// The sums of a panel of rows against columns, in the form of a matrix
// product: for j < cols and the packed rows i < 8 vectors (vectors <= 4,
// cols <= 6), acc[j acc_ld + i] += the terms packed[(k - kl) packed_ld + i]
// b_j(k) for kl <= k < kh, each entry one chain of fused multiply-adds in
// increasing k; b_j(k) counts as 0 below b_top[j].  Leading zero terms
// leave a sum that starts at +0 unchanged, so an entry's sum is that of
// its own rows whatever rows its neighbours in the panel hold.
void spchol_panel_sums(double *acc, std::int64_t acc_ld, const double *packed, std::int64_t packed_ld, int vectors,
                       const SpcholColumn *b, const std::int64_t *b_top, int cols, std::int64_t kl, std::int64_t kh);

// s[j] += row(k) tri[(k - tri_row0) ld + j] for k0 <= k < hi and j < count,
// each entry one chain in increasing k (the rows of a panel, whose entries
// tri holds densely).
void spchol_panel_row(double *s, int count, const SpcholColumn &row, const double *tri, std::int64_t ld,
                      std::int64_t tri_row0, std::int64_t k0, std::int64_t hi);

// The sum of the eight lanes: (l0 + l4) and (l2 + l6), (l1 + l5) and
// (l3 + l7) pairwise, then the two halves.
double spchol_reduce(const double *lanes);

// y[i] = y[i] - u[i] s for 0 <= i < len, each with one rounding.
void spchol_axpy(double *y, const double *u, double s, std::int64_t len);

// y[i] = y[i] - u[-i] s for 0 <= i < len (u walks towards lower addresses,
// as the rows of a column ascend), each with one rounding.
void spchol_axpy_descending(double *y, const double *u, double s, std::int64_t len);

// The instruction set the kernels run with: "avx512" or "portable".
const char *spchol_kernel_name();

// Forces the portable path (tests compare the paths bit by bit); returns
// the previous setting.
bool spchol_force_portable(bool on);

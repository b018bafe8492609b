// solver/equations/sparse_cholesky_factor.h — the Cholesky factor K = U^T U
// of a compact stiffness inside its envelope, out of core in blocks of
// consecutive columns, with the rows shared by the worker threads.
//
// A block s .. e holds, back to back in one buffer, its own columns whole
// (h(c) values, position 0 the diagonal) and the partial columns
// e + 1 .. e + w(e) - 1 that its rows reach, with their rows up to e
// (position 0 row e).  The partial columns are carried into the next
// block's layout (MoveDataInBlock); the own columns are appended to the
// factor file GLOBAL_K_SPCHOL (A(n + 1) native little-endian float64, no
// header; inline job: memjob slots 217/218) with one transfer.  With more
// than one worker, and when the hard share of the memory also holds a copy
// of the largest block's own columns, that transfer runs on a helper thread
// from the copy while the next block is worked; its result is checked
// before the next block is appended and at the end.
//
// Inside a block the rows are taken in panels of consecutive rows (up to
// 128).  For a panel r0 .. r1 the panel rows above the panel are packed
// once as a matrix; the sums of the panel rows against the columns inside
// the panel over those rows come first; the calling thread then finishes
// the panel's pivots and its own entries row by row (the pivot test stays
// on the calling thread); then one run of the pool finishes the columns
// beyond the panel, each unit a slice of one share's columns (its sums over
// the rows above the panel as matrix-product tiles of 32 rows by 6 columns,
// then the panel rows in order), and in the same run, once the units
// holding the next panel's columns are done, packs the next panel and
// forms its sums inside the panel.  Share t holds the columns c with
// c - r0 = t + 1, t + 1 + T, ... (T shares); the units are taken by
// whichever thread of the pool is free.  Every entry is K(r, c) less one
// chain of fused multiply-adds in increasing row (the zero terms before its
// first common row leave the chain at +0), divided by the pivot, so U is
// the same bit for bit for any number of workers, any panel, any block
// layout and whichever thread computes it.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/equations/compact_matrix.h"
#include "solver/equations/sparse_cholesky_setup.h"

// Factorises the compact matrix of key (COMP_K or COMP_KE) with the
// envelope files of its set-up into GLOBAL_K_SPCHOL.  The mode must be 1
// ("Unexpected error, 'factorize_SparseCholesky'").  Drops the factor
// record first.  A pivot J that is not above 1e-13 K(r, r) (a free motion,
// a negative or zero stiffness, or not a number) stops with "stiffness
// matrix not positive definite, freedom <r> R[ii]: <J> (freedom <i> of <k>
// at original node <node>)" after printing its two lines.  Returns 0.
int factorize_SparseCholesky(const char *job, const char *key, std::int32_t mode);

// The usable memory of the physical memory P ("-physmb", MB) by shares a, b,
// c percent: P a / 100 up to 256 MB, then linear to P b / 100 at 512 MB, to
// P c / 100 at 1024 MB, P c / 100 above; at most 4095.9999532699585 MB.
// Bytes, truncated.
std::uint64_t InterpolatePossibleBytes(double a, double b, double c);

// The block buffer in float64 values for compact matrix bytes M, the
// largest one-column block and `total` factor values: the preferred
// max(5 MaxBlock, 2621440) when the soft share (30 %) holds it, else the
// soft share when it holds 1.05 MaxBlock, else 1.05 MaxBlock when the hard
// share (50 / 65 / 90 %) holds it; at most total.  Stops with "\nNot enough
// memory: necessary block=%.2f Mb, available block=%.2f Mb" or "unexpected
// error".
std::uint64_t get_block_memory(std::uint64_t compact_bytes, std::int64_t max_block, std::int64_t total);

// Per column i of the envelope: block_growth[i] the values column i adds to
// a block that already holds column i - 1 (the columns j = i .. m(i) whose
// top row is at most i), one_column[i] the values of the block of column i
// alone.  Both 1-based.
struct EnvelopeBlockSizes {
    std::vector<std::int64_t> block_growth;
    std::vector<std::int64_t> one_column;
    std::int64_t max_block = 0;   // MaxBlock, the largest one-column block
};
EnvelopeBlockSizes envelope_block_sizes(const SparseEnvelope &env);

// The blocks of a buffer of `available` values: their first columns, and
// n + 1 at the end.  A block that cannot take its second column stops with
// "not enough memory".
std::vector<std::int32_t> plan_blocks(const SparseEnvelope &env, const EnvelopeBlockSizes &sizes,
                                      std::int64_t available);

// The multiply-adds of the factorisation of the envelope: the length of the
// sum of every entry and pivot (for the benchmarks).
double factor_multiply_adds(const SparseEnvelope &env);

// Carries the partial columns of the previous block (start prev_start, end
// prev_end, prev_count local columns) into the layout of the block that
// starts at new_start = prev_end + 1: local column i of the previous block
// (i > prev_end - prev_start + 1) becomes local column i - (prev_end -
// prev_start + 1), its prev_heights[i] values the upper end of the new
// column (positions new_heights - prev_heights .. new_heights - 1).
// Columns are copied directly in increasing order unless a destination
// overlaps its source ("overlap detected and solved: ..."); then the run of
// partial columns goes through a temporary array, or through the scratch
// file TMP_SPCHOL when the heap cannot provide one (probe_largest_block).
// Pointers and heights are 1-based local arrays, pointers in values from
// the start of buffer.  Returns 0.
int MoveDataInBlock(const char *job, std::int32_t version, std::int32_t new_start, std::int32_t prev_end,
                    std::int32_t prev_start, std::int32_t prev_count, const std::int64_t *prev_ptr,
                    const std::int64_t *new_ptr, const std::int64_t *prev_heights, const std::int64_t *new_heights,
                    double *buffer);

// Test and benchmark hooks (not options): the largest heap block the
// carrying of partial columns may find (in place of probe_largest_block,
// when set), and the rows of a panel (when above 0).
extern std::uint64_t (*sparse_factor_probe_hook)(std::uint64_t requested);
extern int sparse_factor_panel_rows_hook;

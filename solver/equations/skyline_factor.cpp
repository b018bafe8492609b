// solver/equations/skyline_factor.cpp — blocked LDL^T of the skyline store.
//
// Cost is the sum over columns of the squared heights, almost all of it in
// the dot products g(r, j) = a(r, j) - sum_k u(k, r) g(k, j).  For a fixed
// row r the columns j of a block are independent, so neighbouring columns
// are reduced together in tiles (xdot_sub2/4/8: each multiplier of column r
// is loaded once for all sums of the tile, which divides the memory traffic
// of the large blocks by the tile width).  The width is the one measured
// best on the instruction set in use (xdot_tile_width: eight columns where
// the lane states fit thirty-two vector registers, fewer where there are
// sixteen).  Each g(r, j) is still one sum over the same terms in the same
// order wherever it is computed — by an earlier block or inside its own
// block, in a tile of any width or alone — so the factors are bitwise the
// same for every block budget, partitioning, tile width and path.
#include "solver/equations/skyline_factor.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <cmath>
#include <cstring>
#include <memory>

#include "solver/equations/extended_sums.h"
#include "solver/frame/messages.h"

void MemorySkylineStore::read(std::int64_t flat, std::int64_t count, double *buffer)
{
    ++reads;
    std::memcpy(buffer, values.data() + flat, static_cast<std::size_t>(count) * sizeof(double));
}

void MemorySkylineStore::write(std::int64_t flat, std::int64_t count, const double *buffer)
{
    ++writes;
    std::memcpy(values.data() + flat, buffer, static_cast<std::size_t>(count) * sizeof(double));
}

namespace {


inline std::int32_t column_top(const std::int32_t *kcols, std::int32_t j)
{
    return kcols[j] - kcols[j + 1] + j + 1;   // no int32 overflow near the profile limit
}

// The sums of one tile of W columns, each bitwise equal to xdot_sub.
template <int W>
inline void tile_sums(const double *a, const double *x, const double *const *y, const std::int64_t *len, double *out)
{
    if constexpr (W == 2)
        xdot_sub2(a, x, y, len, out);
    else if constexpr (W == 4)
        xdot_sub4(a, x, y, len, out);
    else if constexpr (W == 8)
        xdot_sub8(a, x, y, len, out);
    else
        for (int q = 0; q < W; ++q)
            out[q] = xdot_sub(a[q], x, y[q], len[q]);
}

// Reduces rows r_from .. r_to of the columns j of [j_first, j_last] by the
// factored columns r held in `source` (flat base source_offset); column j of
// the block starts its rows at max(top(j), r_from) and is skipped above
// r_to.  Neighbouring columns go W at a time.
template <int W>
void reduce_rows_tiled(const double *source, std::int64_t source_offset, double *block, std::int64_t block_offset,
                       const std::int32_t *kcols, std::int32_t r_from, std::int32_t r_to, std::int32_t j_first,
                       std::int32_t j_last)
{
    for (std::int32_t j0 = j_first; j0 <= j_last; j0 += W) {
        const std::int32_t width = std::min<std::int32_t>(W, j_last - j0 + 1);
        std::int32_t start[W], topj[W];
        std::int64_t diag[W];
        std::int32_t r_min = r_to + 1;
        for (int q = 0; q < width; ++q) {
            const std::int32_t j = j0 + q;
            topj[q] = column_top(kcols, j);
            start[q] = std::max(topj[q], r_from);
            diag[q] = kcols[j] - 1 - block_offset;
            r_min = std::min(r_min, start[q]);
        }
        for (std::int32_t r = r_min; r <= r_to; ++r) {
            const std::int32_t topr = column_top(kcols, r);
            const double *u = source + (kcols[r] - 1 - source_offset) + 1;   // u(r-1, r), u(r-2, r), ...
            int active = 0;
            for (int q = 0; q < width; ++q)
                active += start[q] <= r ? 1 : 0;
            if (active == W) {
                double a[W], out[W];
                const double *y[W];
                std::int64_t len[W];
                for (int q = 0; q < W; ++q) {
                    const std::int32_t j = j0 + q;
                    double *g = block + diag[q] + (j - r);
                    a[q] = *g;
                    y[q] = g + 1;
                    len[q] = r - std::max(topr, topj[q]);
                }
                tile_sums<W>(a, u, y, len, out);
                for (int q = 0; q < W; ++q)
                    block[diag[q] + (j0 + q - r)] = out[q];
            } else {
                for (int q = 0; q < width; ++q) {
                    if (start[q] > r)
                        continue;
                    const std::int32_t j = j0 + q;
                    double *g = block + diag[q] + (j - r);
                    *g = xdot_sub(*g, u, g + 1, r - std::max(topr, topj[q]));
                }
            }
        }
    }
}

void reduce_rows(int tile, const double *source, std::int64_t source_offset, double *block,
                 std::int64_t block_offset, const std::int32_t *kcols, std::int32_t r_from, std::int32_t r_to,
                 std::int32_t j_first, std::int32_t j_last)
{
    switch (tile) {
    case 8:
        reduce_rows_tiled<8>(source, source_offset, block, block_offset, kcols, r_from, r_to, j_first, j_last);
        return;
    case 4:
        reduce_rows_tiled<4>(source, source_offset, block, block_offset, kcols, r_from, r_to, j_first, j_last);
        return;
    case 2:
        reduce_rows_tiled<2>(source, source_offset, block, block_offset, kcols, r_from, r_to, j_first, j_last);
        return;
    default:
        reduce_rows_tiled<1>(source, source_offset, block, block_offset, kcols, r_from, r_to, j_first, j_last);
        return;
    }
}

// Work arrays on 2 MB boundaries with transparent huge pages requested: a
// block is swept column by column many times over, and with 4 KB pages its
// translations alone overflow the processor's tables for blocks of a few
// tens of MB.
struct FreeDeleter {
    void operator()(double *p) const { std::free(p); }
};
using WorkArray = std::unique_ptr<double[], FreeDeleter>;

WorkArray new_work_array(std::int64_t count)
{
    constexpr std::size_t huge = std::size_t{1} << 21;
    std::size_t bytes = static_cast<std::size_t>(count) * sizeof(double);
    bytes = (bytes + huge - 1) / huge * huge;
    void *p = std::aligned_alloc(huge, bytes);
    if (p == nullptr)
        throw std::bad_alloc();
    ::madvise(p, bytes, MADV_HUGEPAGE);
    return WorkArray(static_cast<double *>(p));
}

// The pool of work arrays.
struct SolutionPool {
    std::int64_t capacity = 0;
    WorkArray arrays[3];
    bool in_use[3] = {false, false, false};
};
SolutionPool pool;

} // namespace

SkylineBlockTable make_skyline_blocks(const std::int32_t *kcols, std::int64_t budget, std::int32_t n)
{
    SkylineBlockTable blocks(1);
    const std::int64_t m = static_cast<std::int64_t>(kcols[n + 1]) - kcols[1];
    blocks.reserve(static_cast<std::size_t>(budget > 0 ? m / budget + 2 : 2));
    std::int32_t first = 1;
    while (first <= n) {
        std::int32_t last = first;
        while (last < n && static_cast<std::int64_t>(kcols[last + 2]) - kcols[first] <= budget)
            ++last;
        SkylineBlock b;
        b.first = first;
        b.last = last;
        b.top = first;   // top(j) <= j: never above the first column, for any n
        for (std::int32_t j = first; j <= last; ++j)
            b.top = std::min(b.top, column_top(kcols, j));
        b.length = static_cast<std::int64_t>(kcols[last + 1]) - kcols[first];
        b.offset = static_cast<std::int64_t>(kcols[first]) - 1;
        std::int32_t c = static_cast<std::int32_t>(blocks.size());
        while (c > 1 && blocks[static_cast<std::size_t>(c - 1)].last >= b.top)
            --c;
        b.coupled = c;
        const std::int32_t coupled_last = c < static_cast<std::int32_t>(blocks.size())
                                              ? blocks[static_cast<std::size_t>(c)].last
                                              : last;
        b.partial_length = static_cast<std::int64_t>(kcols[coupled_last + 1]) - kcols[b.top];
        b.partial_offset = static_cast<std::int64_t>(kcols[b.top]) - 1;
        blocks.push_back(b);
        first = last + 1;
    }
    return blocks;
}

void reduce_skyline_block(const double *coupled, double *block, const std::int32_t *kcols,
                          std::int64_t coupled_offset, std::int64_t block_offset, std::int32_t first_coupled,
                          std::int32_t last_coupled, std::int32_t first, std::int32_t last)
{
    reduce_rows(xdot_tile_width(), coupled, coupled_offset, block, block_offset, kcols, first_coupled, last_coupled,
                first, last);
}

int factor_skyline_block(double *pivots, double *block, const std::int32_t *kcols, std::int64_t block_offset,
                         std::int32_t first, std::int32_t last, bool sturm, PivotFailure *failure)
{
    std::vector<double> g_saved;
    const int tile = xdot_tile_width();
    for (std::int32_t j0 = first; j0 <= last; j0 += tile) {
        const std::int32_t j_last = std::min(last, j0 + tile - 1);
        // rows of earlier columns of this block, for the tile's columns at once
        if (j0 > first)
            reduce_rows(tile, block, block_offset, block, block_offset, kcols, first, j0 - 1, j0, j_last);
        for (std::int32_t j = j0; j <= j_last; ++j) {
            const std::int32_t top = column_top(kcols, j);
            const std::int64_t dj = kcols[j] - 1 - block_offset;
            // rows among the tile's own earlier columns
            if (j > j0)
                reduce_rows(tile, block, block_offset, block, block_offset, kcols, j0, j - 1, j, j);
            // multipliers and pivot
            const std::int32_t h = j - top;
            g_saved.resize(static_cast<std::size_t>(h) + 1);
            double *col = block + dj;
            for (std::int32_t t = 1; t <= h; ++t) {
                const double g = col[t];
                const double u = g / pivots[j - t];
                if (sturm && std::fabs(u) > 1e7)
                    stop_with_error("Error in 'solution1' for STURM-check ------- multiplier too high");
                g_saved[static_cast<std::size_t>(t - 1)] = g;
                col[t] = u;
            }
            const double a_jj = col[0];
            double d = xdot_sub(a_jj, g_saved.data(), col + 1, h);
            if (sturm) {
                if (d == 0.0)
                    d = -1e-16;
            } else if (!(d > kSingularPivotRatio * a_jj)) {
                // Not positive, or positive only by rounding: a pivot that
                // kept less than 1e-13 of its column's diagonal belongs to a
                // free motion (a mechanism), and solving with it would give
                // displacements of any size.
                col[0] = d;
                pivots[j] = d;
                if (failure != nullptr) {
                    failure->equation = j;
                    failure->pivot = d;
                }
                return -1;
            }
            col[0] = d;
            pivots[j] = d;
        }
    }
    return 0;
}

std::int64_t factor_block_budget(std::int32_t memory_mb)
{
    std::int64_t bytes = static_cast<std::int64_t>(memory_mb) * 1048576;
    if (bytes <= 0)
        bytes = 600000;
    return (bytes / 8) / 2 - 1;
}

int factor_skyline_blocks(SkylineStore &store, const SkylineFactorJob &job, const SkylineBlockTable &blocks,
                          std::vector<double> &pivots, PivotFailure *failure)
{
    const std::int32_t count = static_cast<std::int32_t>(blocks.size()) - 1;
    std::int64_t capacity = 0;
    for (std::int32_t b = 1; b <= count; ++b) {
        capacity = std::max(capacity, blocks[static_cast<std::size_t>(b)].length);
        capacity = std::max(capacity, blocks[static_cast<std::size_t>(b)].partial_length);
    }
    private_solution_setup(capacity + 1);
    pivots.assign(static_cast<std::size_t>(job.n) + 1, 0.0);
    struct PoolRelease {
        ~PoolRelease() { private_solution_release_all(); }
    } release;

    for (std::int32_t b = 1; b <= count; ++b) {
        const SkylineBlock &blk = blocks[static_cast<std::size_t>(b)];
        if (job.print_blocks)
            print_messagef("block %ld (of %ld)\n", static_cast<long>(b), static_cast<long>(count));
        double *a = private_solution_alloc(blk.length, sizeof(double));
        store.read(blk.offset, blk.length, a);
        for (std::int32_t c = blk.coupled; c < b; ++c) {
            const SkylineBlock &cb = blocks[static_cast<std::size_t>(c)];
            if (job.print_blocks)
                print_messagef("   block %ld\n", static_cast<long>(c));
            const bool partial = c == blk.coupled;
            const std::int64_t base = partial ? blk.partial_offset : cb.offset;
            const std::int64_t length = partial ? blk.partial_length : cb.length;
            double *bdata = private_solution_alloc(length, sizeof(double));
            store.read(base, length, bdata);
            reduce_skyline_block(bdata, a, job.kcols, base, blk.offset, partial ? blk.top : cb.first, cb.last,
                                 blk.first, blk.last);
            private_solution_free(bdata);
        }
        if (job.print_blocks)
            print_messagef("   block %ld\n\n", static_cast<long>(b));
        if (factor_skyline_block(pivots.data(), a, job.kcols, blk.offset, blk.first, blk.last, job.sturm,
                                 failure) != 0)
            return -1;
        store.write(blk.offset, blk.length, a);
        private_solution_free(a);
    }
    return 0;
}

void private_solution_setup(std::int64_t capacity)
{
    private_solution_release_all();
    pool.capacity = capacity;
}

double *private_solution_alloc(std::int64_t count, std::int64_t size)
{
    if (size != static_cast<std::int64_t>(sizeof(double)))
        stop_with_error("impossible size, 'private_solution_alloc'");
    if (count > pool.capacity)
        stop_with_error("array too large, 'private_solution_alloc'");
    for (int i = 0; i < 3; ++i) {
        if (pool.in_use[i])
            continue;
        if (!pool.arrays[i])
            pool.arrays[i] = new_work_array(pool.capacity + 1);
        pool.in_use[i] = true;
        return pool.arrays[i].get();
    }
    stop_with_error("no array available, 'private_solution_alloc'");
}

void private_solution_free(double *pointer)
{
    for (int i = 0; i < 3; ++i) {
        if (pool.arrays[i] && pool.arrays[i].get() == pointer) {
            if (!pool.in_use[i]) {
                static const char *const messages[3] = {"array 1 was not allocated, 'private_solution_free'",
                                                        "array 2 was not allocated, 'private_solution_free'",
                                                        "array 3 was not allocated, 'private_solution_free'"};
                stop_with_error(messages[i]);
            }
            pool.in_use[i] = false;
            return;
        }
    }
    stop_with_error("unexpected pointer, 'private_solution_free'");
}

void private_solution_release_all()
{
    for (int i = 0; i < 3; ++i) {
        pool.arrays[i].reset();
        pool.in_use[i] = false;
    }
    pool.capacity = 0;
}

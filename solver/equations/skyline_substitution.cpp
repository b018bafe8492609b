// solver/equations/skyline_substitution.cpp — the three passes of the
// skyline solution over blocks of the factor and slices of the vectors.
//
// Forward: U^T y = b block by block in column order; each block's slice of
// every vector is read, reduced and written back unless it is all zero.
// Division: z = D^-1 y in slices of the budget.  Backward: U x = z block by
// block in reverse order.  One read per block and one read and write per
// vector slice: no access per entry.
#include "solver/equations/skyline_substitution.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "solver/equations/extended_sums.h"
#include "solver/frame/messages.h"

// Vector and pivot buffers are filled from index 1, and index 0 is left alone, so row first_row
// lands in buffer[1]. Slots count from 1 but the outer vector from 0, hence slot - 1. Nothing
// checks the range: the caller must keep first_row + count - 1 within n.
void MemoryVectorSlots::read(std::int32_t slot, std::int32_t first_row, std::int64_t count, double *buffer)
{
    std::memcpy(buffer + 1, values[static_cast<std::size_t>(slot - 1)].data() + first_row,
                static_cast<std::size_t>(count) * sizeof(double));
}

void MemoryVectorSlots::write(std::int32_t slot, std::int32_t first_row, std::int64_t count, const double *buffer)
{
    std::memcpy(values[static_cast<std::size_t>(slot - 1)].data() + first_row, buffer + 1,
                static_cast<std::size_t>(count) * sizeof(double));
}

void MemoryPivotSource::read(std::int32_t first_row, std::int64_t count, double *buffer)
{
    std::memcpy(buffer + 1, pivots.data() + first_row, static_cast<std::size_t>(count) * sizeof(double));
}

namespace {

// The stored length kcols[j + 1] - kcols[j] includes the diagonal, so the first stored row is j
// minus that length plus 1. With kcols[3] = 4 and kcols[4] = 7, column 3 has three entries and its
// top is 4 - 7 + 3 + 1 = 1.
inline std::int32_t column_top(const std::int32_t *kcols, std::int32_t j)
{
    return kcols[j] - kcols[j + 1] + j + 1;   // no int32 overflow near the profile limit
}

} // namespace

// Solves l y^2 - G y + 160 D = 0 for its larger root y, in bytes, and returns y / 8 doubles. For n
// = 100, profile 10000, average 100 and 1000 bytes given, R is about 3751.4, so the budget becomes
// 3751, G = 2543, y is about 1285 and the result 160.
std::int64_t solution_block_size(std::int32_t n, std::int64_t profile, std::int64_t *memory_bytes,
                                 std::int64_t average)
{
    const double F = 4.0 * (static_cast<double>(n) + 2.0) + 8.0 * static_cast<double>(average);
    const double D = static_cast<double>(profile > 0 ? profile : 1);
    const double l = static_cast<double>(n) / D + 1.0;
    const double q = 160.0 * D * l;
    const double R = 2.0 * std::sqrt(q) + F + 1.0;
    // Below R the discriminant would be negative and no block size would satisfy the budget. The
    // caller sees the raised value and must go on with it.
    if (static_cast<double>(*memory_bytes) <= R)
        *memory_bytes = static_cast<std::int64_t>(R);
    const double G = static_cast<double>(*memory_bytes) - F;
    // At the minimum budget G * G and 4 q nearly cancel, so rounding must not hand the root a
    // negative number.
    const double disc = std::max(0.0, G * G - 4.0 * q);
    const double y = (G + std::sqrt(disc)) / (2.0 * l);
    const std::int64_t size = static_cast<std::int64_t>(y * 0.125);
    return size > 0 ? size : 1;
}

// Columns are added greedily. With kcols[1 .. 4] = 1, 2, 4, 7 and block size 3, columns 1 and 2
// form a block of length 3 at offset 0, and column 3 one of length 3 at offset 3 with top 1.
SolutionBlockTable make_solution_blocks(const std::int32_t *kcols, std::int64_t block_size, std::int32_t n)
{
    SolutionBlockTable blocks(1);
    std::int32_t first = 1;
    while (first <= n) {
        std::int32_t last = first;
        // The test measures the block as if column last + 1 already belonged to it; last < n keeps
        // the index last + 2 within kcols[n + 1].
        while (last < n && static_cast<std::int64_t>(kcols[last + 2]) - kcols[first] <= block_size)
            ++last;
        SolutionBlock b;
        b.first = first;
        b.last = last;
        b.length = static_cast<std::int64_t>(kcols[last + 1]) - kcols[first];
        b.offset = static_cast<std::int64_t>(kcols[first]) - 1;
        b.top = first;   // top(j) <= j: never above the first column, for any n
        for (std::int32_t j = first; j <= last; ++j)
            b.top = std::min(b.top, column_top(kcols, j));
        blocks.push_back(b);
        first = last + 1;
    }
    return blocks;
}

void skyline_forward_column(const double *block, double *slice, const std::int32_t *kcols,
                            std::int64_t block_offset, std::int32_t first, std::int32_t last,
                            std::int32_t slice_first)
{
    // Ascending order matters: each column's sum uses the rows above it, which must already be
    // reduced.
    for (std::int32_t j = first; j <= last; ++j) {
        const std::int32_t h = kcols[j + 1] - kcols[j] - 1;
        if (h < 1)
            continue;
        // A column is stored from its diagonal upwards. The final + 1 steps over the diagonal, so
        // u[0] is U(j - 1, j) and u[h - 1] the entry in the top row.
        const double *u = block + (kcols[j] - 1 - block_offset) + 1;
        double *xj = slice + (j - slice_first + 1);
        *xj = xdot_sub_reversed(*xj, u, xj - 1, h);
    }
}

void skyline_backward_column(const double *block, double *slice, const std::int32_t *kcols,
                             std::int64_t block_offset, std::int32_t first, std::int32_t last,
                             std::int32_t slice_first)
{
    // When column j is reached, all later columns have been subtracted from x(j), so it is final
    // and can be spread over the rows above. Column 1 has no rows above it.
    for (std::int32_t j = last; j >= std::max<std::int32_t>(first, 2); --j) {
        const std::int32_t h = kcols[j + 1] - kcols[j] - 1;
        if (h < 1)
            continue;
        const double *u = block + (kcols[j] - 1 - block_offset) + 1;
        double *xj = slice + (j - slice_first + 1);
        const double x = *xj;
        if (x == 0.0)
            continue;
        for (std::int32_t t = 1; t <= h; ++t)
            xj[-t] -= u[t - 1] * x;
    }
}

void substitute_skyline(SkylineStore &store, VectorSlots &vectors, PivotSource &pivots, const std::int32_t *kcols,
                        std::int32_t n, std::int32_t count, std::int64_t memory_bytes, bool print)
{
    const std::int64_t profile = static_cast<std::int64_t>(kcols[n + 1]) - kcols[1];
    // memory_bytes may be raised here, and the division slices below use the raised value. The
    // test on n avoids dividing by zero for an empty system.
    const std::int64_t block_size = solution_block_size(n, profile, &memory_bytes, n > 0 ? profile / n : 0);
    const SolutionBlockTable blocks = make_solution_blocks(kcols, block_size, n);
    const std::int32_t nblocks = static_cast<std::int32_t>(blocks.size()) - 1;
    if (print)
        print_messagef("number of blocks: %ld\n", static_cast<long>(nblocks));
    std::int64_t cap_a = 0, cap_s = 0;
    for (std::int32_t b = 1; b <= nblocks; ++b) {
        const SolutionBlock &blk = blocks[static_cast<std::size_t>(b)];
        cap_a = std::max(cap_a, blk.length);
        cap_s = std::max<std::int64_t>(cap_s, blk.last - blk.top + 1);
    }
    // Room for the extra row that the backward pass takes above the block's top.
    cap_s += 1;
    std::vector<double> a(static_cast<std::size_t>(cap_a) + 1), slice(static_cast<std::size_t>(cap_s) + 1);

    auto pass = [&](std::int32_t b, int direction) {
        const SolutionBlock &blk = blocks[static_cast<std::size_t>(b)];
        if (print)
            print_messagef("block: %ld (of %ld)\n", static_cast<long>(b), static_cast<long>(nblocks));
        if (blk.length > cap_a)
            stop_with_error("Unexpected error A, 'solution2'");
        store.read(blk.offset, blk.length, a.data());
        std::int32_t slice_first = blk.top;
        // This extra row lies above every column of the block, so it is written back unchanged.
        if (direction == 2 && slice_first > 1)
            --slice_first;
        const std::int64_t len = blk.last - slice_first + 1;
        if (len > cap_s)
            stop_with_error("Unexpected error B, 'solution2'");
        // The block stays in memory while all vectors pass through it, so more vectors add slice
        // transfers but no factor reads.
        for (std::int32_t i = 1; i <= count; ++i) {
            vectors.read(i, slice_first, len, slice.data());
            if (direction == 1) {
                bool nonzero = false;
                for (std::int64_t t = 1; t <= len && !nonzero; ++t)
                    nonzero = slice[static_cast<std::size_t>(t)] != 0.0;
                // The slice also covers the rows above the block that its columns refer to, so if
                // all of it is zero the reduction would leave it zero and the write can be
                // dropped.
                if (!nonzero)
                    continue;
                skyline_forward_column(a.data(), slice.data(), kcols, blk.offset, blk.first, blk.last, slice_first);
            } else {
                skyline_backward_column(a.data(), slice.data(), kcols, blk.offset, blk.first, blk.last,
                                        slice_first);
            }
            vectors.write(i, slice_first, len, slice.data());
        }
    };

    // Blocks go upwards because a slice reads back rows that earlier blocks have reduced and
    // written.
    for (std::int32_t b = 1; b <= nblocks; ++b)
        pass(b, 1);

    // division by the pivots, in slices of the budget
    std::int64_t e = (memory_bytes - 20 * static_cast<std::int64_t>(nblocks)) / 16;
    // Each row of a slice takes 16 bytes, one pivot and one vector value. Many blocks can push the
    // quotient to zero or below, and e = 0 would keep the loop from advancing.
    e = std::clamp<std::int64_t>(e, 1, std::max<std::int32_t>(n, 1));
    std::vector<double> d(static_cast<std::size_t>(e) + 1), v(static_cast<std::size_t>(e) + 1);
    for (std::int64_t g = 0; g < n; g += e) {
        const std::int64_t f = std::min<std::int64_t>(n - g, e);
        pivots.read(static_cast<std::int32_t>(g + 1), f, d.data());
        for (std::int32_t i = 1; i <= count; ++i) {
            vectors.read(i, static_cast<std::int32_t>(g + 1), f, v.data());
            for (std::int64_t t = 1; t <= f; ++t)
                v[static_cast<std::size_t>(t)] /= d[static_cast<std::size_t>(t)];
            vectors.write(i, static_cast<std::int32_t>(g + 1), f, v.data());
        }
    }

    // Blocks go downwards in number, since a block's unknowns are final only after all later
    // blocks have subtracted their share.
    for (std::int32_t b = nblocks; b >= 1; --b)
        pass(b, 2);
}

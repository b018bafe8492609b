// solver/equations/skyline_substitution.h — forward reduction, division by
// the pivots and back substitution on the skyline factor, for any number of
// vectors held in slots of n doubles.
//
// The stiffness blocks are read once per pass for all vectors together and
// the vectors are streamed slice by slice (rows top .. last of the block),
// so the number of load cases does not raise the memory need.  Forward
// sums are extended-precision; all-zero forward slices are skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/equations/skyline_store.h"

// One block of the substitution.
struct SolutionBlock {
    std::int32_t first = 0;    // first column
    std::int32_t last = 0;     // last column
    std::int64_t length = 0;   // KCOLS[last + 1] - KCOLS[first]
    std::int64_t offset = 0;   // KCOLS[first] - 1
    std::int32_t top = 0;      // smallest first row of its columns
};
using SolutionBlockTable = std::vector<SolutionBlock>;   // entry 0 unused

// Where the vectors live: slot i (1 .. count) of n doubles.
struct VectorSlots {
    virtual ~VectorSlots() = default;
    // buffer[1 .. count] = rows first_row .. first_row + count - 1 of slot i.
    virtual void read(std::int32_t slot, std::int32_t first_row, std::int64_t count, double *buffer) = 0;
    virtual void write(std::int32_t slot, std::int32_t first_row, std::int64_t count, const double *buffer) = 0;
};

// Vector slots in memory: slot i is values[i - 1][1 .. n].
struct MemoryVectorSlots final : VectorSlots {
    std::vector<std::vector<double>> &values;   // not owned
    explicit MemoryVectorSlots(std::vector<std::vector<double>> &v) : values(v) {}
    void read(std::int32_t slot, std::int32_t first_row, std::int64_t count, double *buffer) override;
    void write(std::int32_t slot, std::int32_t first_row, std::int64_t count, const double *buffer) override;
};

// The block size in doubles for n equations of profile length D and the
// memory bytes (raised in place to the minimum R when below it), with the
// average column length c: the larger y with G = l y + 160 D / y,
// G = M - 4 (n + 2) - 8 c, l = n / D + 1, times 0.125.
std::int64_t solution_block_size(std::int32_t n, std::int64_t profile, std::int64_t *memory_bytes,
                                 std::int64_t average);

// Blocks of whole columns whose stored length fits the block size (a longer
// column forms a block by itself).
SolutionBlockTable make_solution_blocks(const std::int32_t *kcols, std::int64_t block_size, std::int32_t n);

// x(j) -= sum_{t=1..h(j)} u(j - t, j) x(j - t) for j = first .. last, on the
// slice holding rows slice_first .. at slice[1 ..].
void skyline_forward_column(const double *block, double *slice, const std::int32_t *kcols,
                            std::int64_t block_offset, std::int32_t first, std::int32_t last,
                            std::int32_t slice_first);

// x(j - t) -= u(j - t, j) x(j) for j = last down to max(first, 2).
void skyline_backward_column(const double *block, double *slice, const std::int32_t *kcols,
                             std::int64_t block_offset, std::int32_t first, std::int32_t last,
                             std::int32_t slice_first);

// Solves K x = b in place for the vectors of slots 1 .. count with the
// factor in the store and the pivots d[1 .. n] handed by pivot_reader
// (which fills d[1 .. f] with pivots g + 1 .. g + f).  memory_bytes as for
// solution_block_size.  print: the block lines of the load-vector kinds.
struct PivotSource {
    virtual ~PivotSource() = default;
    virtual void read(std::int32_t first_row, std::int64_t count, double *buffer) = 0;   // buffer[1 .. count]
};
struct MemoryPivotSource final : PivotSource {
    const std::vector<double> &pivots;   // [1 .. n]; not owned
    explicit MemoryPivotSource(const std::vector<double> &p) : pivots(p) {}
    void read(std::int32_t first_row, std::int64_t count, double *buffer) override;
};

void substitute_skyline(SkylineStore &store, VectorSlots &vectors, PivotSource &pivots, const std::int32_t *kcols,
                        std::int32_t n, std::int32_t count, std::int64_t memory_bytes, bool print);

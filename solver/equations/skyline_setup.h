// solver/equations/skyline_setup.h — the global stiffness in skyline form,
// assembled block by block under a memory budget into the out-of-core store.
//
// Skyline layout (n equations, upper triangle column by column): column j
// holds its diagonal first, then rows j - 1, j - 2, ... up to the smallest
// row of any element containing j.  KCOLS[1] = 1, KCOLS[j + 1] = KCOLS[j] +
// height(j) + 1; entry (r, j) lies at flat index KCOLS[j] - 1 + (j - r) of
// the array of m = KCOLS[n + 1] - 1 doubles.  The addresses are int32 in the
// files, so a profile beyond the int32 range stops the set-up; in memory
// they are 64-bit.
//
// A block is a run of whole columns that fits the budget; every element that
// touches a block is computed for that block, the supports' and prescribed
// freedoms' penalties are put on its diagonals, and the block is written to
// its place with one stiff_write before the next block starts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "solver/elements/element_frame.h"
#include "solver/equations/penalties.h"

// The set-up of the skyline solvers: numbering, KCOLS, assembly into
// GLOBAL_K (GLOBAL_KNL for setup_part 2), FREELIST, KCOLS, KDIAG (when
// GLV[9] is 4; otherwise a KDIAG left by an earlier set-up is removed),
// SUPST, PRDST and GLV[2] = n.  memory_mb is the budget in MB (callers pass twice
// "-m"); kind 1 linear element matrices, kind 3 large-deformation matrices
// of load case lc.  shift nonzero puts the spectral shift K - sigma M on the
// stored diagonal (after KDIAG and the report); "-cdm" makes the display
// matrix at the end.  Returns 0.
int setup(const char *job, std::int32_t lc, std::int32_t memory_mb, int shift, int kind);

// Zeroed heights of columns 1 .. n.
std::vector<std::int32_t> alloc_column_heights(std::int32_t n);

// Raises height(d) to d - (smallest positive equation of list) for every
// positive entry d of the freedom list.
void update_column_heights(std::vector<std::int32_t> &heights, const std::int32_t *list);

// KCOLS[0 .. n + 1] from the heights (entry 0 = m).  A profile beyond the
// int32 range of the files stops with "skyline profile exceeds 2147483647
// entries, 'make_diagonal_addresses'".
std::vector<std::int64_t> make_diagonal_addresses(const std::vector<std::int32_t> &heights, std::int32_t n);

// Block length in doubles: bytes / 8 when that is at least twice the mean
// column length, else the larger of twice the mean and 300000.
std::int64_t stiffness_block_length(std::int64_t bytes, const std::vector<std::int64_t> &kcols, std::int32_t n);

// Assembles all blocks and writes them through stream; diagonal[1 .. n]
// receives the diagonal values after the penalties (for the report and
// KDIAG).  kind as in setup.
void assemble_skyline_blocks(std::FILE *stream, const std::vector<std::int64_t> &kcols, std::int64_t bytes,
                             std::int32_t n, std::int32_t element_count, PenaltyList &suppressed,
                             PenaltyList &prescribed, int kind, std::vector<double> &diagonal);

// Adds element matrix ke of element to the block of columns first .. last
// at the freedoms of list, made with mode 1 for that block (column c's
// diagonal at buffer[rel[c - first + 1]]), and releases ke.  A matrix whose
// size differs from the list stops the run.
void add_listed_element_to_block(std::int64_t element, packed_element_matrix ke, const std::int32_t *list,
                                 double *buffer, const std::int64_t *rel, std::int32_t first);

// Adds element matrix ke of element to the block of columns first .. last
// (column c's diagonal at buffer[rel[c - first + 1]]) and releases ke.  A
// matrix whose size differs from the element's freedom list stops the run.
void add_element_to_block(std::int64_t element, packed_element_matrix ke, double *buffer, const std::int64_t *rel,
                          std::int32_t first, std::int32_t last);

// KCOLS of the stiff folder: int32 n, then KCOLS[1 .. n + 1], big-endian.
// Inline: slot 183 = n, slot 184 = n + 2 int32.
void write_kcols(const char *job, std::int32_t n, const std::vector<std::int64_t> &kcols);

// KDIAG of the stiff folder: n + 1 zero doubles, then diagonal[1 .. n]
// big-endian from the start.  Inline: slots 189 and 190.
void write_kdiag(const std::vector<double> &diagonal, std::int32_t n, const char *job);

// The smallest and largest diagonal with their equation, position, active
// count and original node, on the message output.
void report_diag_extremes(const std::vector<double> &diagonal, std::int32_t n);

// solver/equations/sparse_cholesky_setup.h — the set-up of the sparse
// Cholesky solver ("-s100"): the stiffness as a compact matrix file, the
// envelope of its Cholesky factor and the three envelope files.
//
// Envelope (1-based arrays of n + 1 entries, entry 0 unused), from the
// compact rows (columns c >= r ascending):
//   top(c)   the smallest row whose compact row holds column c
//   h(c)     c - top(c) + 1, the factor entries of column c
//   m(r)     the reach: the running maximum of the last column of rows 1 .. r
//   w(r)     m(r) - r + 1, the columns row r of the factor can touch
//   A(c)     A(1) = 0, A(c + 1) = A(c) + h(c), 64-bit; A(n + 1) factor values
// The factor U (K = U^T U) is stored column after column, column c as h(c)
// float64 from value A(c) on: position p holds U(c - p, c).
//
// Envelope files (stiff folder, little-endian, no header), rewritten by
// every set-up:
//   HEIGHTS_SPCHOL  int32 1, int32 n, int32 h(1 .. n)        8 + 4n bytes
//   WIDTHS_SPCHOL   int32 1, int32 n, int32 w(1 .. n)        8 + 4n bytes
//   ADDRESS_SPCHOL  int32 1, int32 n, int64 A(1 .. n + 1)    8 + 8(n + 1) bytes
// An inline job ("-ji") keeps them in memjob slots 207/208 (ADDRESS: count
// n + 3, n + 4 int64 [1] = 1, [2] = n, [3 ..] = A), 209/210 (HEIGHTS) and
// 211/212 (WIDTHS: count n + 2, n + 3 int32 [1] = 1, [2] = n, [3 ..]).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "solver/equations/compact_matrix.h"

struct SparseEnvelope {
    std::int32_t n = 0;
    std::vector<std::int32_t> heights;     // [1 .. n]
    std::vector<std::int32_t> widths;      // [1 .. n]
    std::vector<std::int64_t> addresses;   // [1 .. n + 1]
};

// The envelope of the compact matrix.
SparseEnvelope make_sparse_envelope(const CompactMatrix &a);

// The set-up of one stiffness (see the table of the ClassificationFlag):
// flag 1 linear (form_lin_stiffness, COMP_K); flag 2 second order
// (form_nl_stiffness of the kind with the coordinates of read_coort and the
// base stresses of ReadBaseStr of the load case and the result kind) and
// flag 3 large deformation (form_geoNL_stiffness of the kind with
// read_incr_coort and read_deflt): kind 1 COMP_KE, 2 COMP_KG, 3 COMP_K.
// Kind 2 leaves out supports, prescribed displacements, the free list,
// SUPST, PRDST and the spin softening.  Writes the envelope files and
// GLV[2] = n; "-ss" stops with "program stopped" after the size line.
// Another flag stops with "wrong ClassificationFlag,
// 'setup_SparseCholesky'".  Every set-up drops the factor record, and one
// of kind 1 or 3 the set-up record, which it writes anew at its end.
// Returns 0.
int setup_SparseCholesky(const char *job, std::int32_t load_case, std::int32_t classification_flag,
                         std::int32_t kind, std::int32_t result_kind);

// HEIGHTS_SPCHOL or WIDTHS_SPCHOL of values[1 .. n]; another key stops with
// "unexpected error in 'WriteWidthsHeights_SpChol'".  A failed write stops
// with "Error writing file '%s'".
void WriteWidthsHeights_SpChol(const char *job, const char *key, std::int32_t n, const std::int32_t *values,
                               std::int32_t version);

// ADDRESS_SPCHOL of addresses[1 .. n + 1].
void WriteAddress_SpChol(const char *job, const char *key, std::int32_t n, const std::int64_t *addresses,
                         std::int32_t version);

// The heights or widths (n + 1 entries, n = size - 1).  A file whose size
// is not 8 + 4n, an n below 1, a height outside 1 .. c or a width outside
// 1 .. n - r + 1 stops with "Error reading file '%s'"
// 'ReadWidthsHeights_SpChol' (inline: slots whose count is not n + 2 with
// "unexpected error in 'ReadWidthsHeights_SpChol'").
std::vector<std::int32_t> ReadWidthsHeights_SpChol(const char *job, const char *key, std::int32_t version);

// The addresses (n + 2 entries).  A size other than 8 + 8(n + 1), an
// A(1) other than 0 or a step A(c + 1) - A(c) outside 1 .. c stops with the
// read error of 'ReadAddress_SpChol'.
std::vector<std::int64_t> ReadAddress_SpChol(const char *job, const char *key, std::int32_t version);

// The three envelope files of the stiff folder (or slots), checked against
// each other and against the equation counts the caller holds (GLV[2], and
// COMP_K where it has read one), named in `others`: the same n everywhere,
// A(c + 1) - A(c) = h(c), and a reach that never falls and covers every
// column from its top row on.  A mismatch stops with "the sparse Cholesky
// files of the stiff folder belong to different set-ups (equations:
// HEIGHTS_SPCHOL %d, WIDTHS_SPCHOL %d, ADDRESS_SPCHOL %d, ...)" or "...
// (envelope)", named after routine, before any array is indexed by them.
SparseEnvelope read_sparse_envelope(const char *job, const std::vector<std::pair<const char *, std::int32_t>> &others,
                                    const char *routine);

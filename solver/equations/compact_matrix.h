// solver/equations/compact_matrix.h — the compact (row-compressed) store of
// a symmetric global matrix: the upper triangle row by row with only the
// entries the element connectivity makes structurally non-zero, its build
// from the element freedom lists, the assembly of element matrices, the
// diagonal operations and reports of the compact set-ups, the product with
// a vector, and the files COMP_K (COMP_KE, COMP_KG, COMP_KNL), COMP_P,
// SCALE and BAND_COMP_K.
//
// Record layout (CompactMatrix; CompactFloatMatrix the same with float
// values).  Equations, rows and columns are 1-based, entry 0 of every
// per-row array is unused:
//   row_cols[i]   row i's column indices (points into col_index): ascending,
//                 all >= i, the first one i (the diagonal)
//   row_len[i]    entries of row i, >= 1; they sum to nnz
//   row_vals[i]   row i's values (points into values), parallel to row_cols
//   col_rows[j]   column j's transposed list (points into trans_index): the
//                 rows k < j whose row holds column j, ascending; the
//                 diagonal is never in it, so the col_len sum to nnz - n
// The pointers point into the record's own vectors, so a record is moved,
// never copied.
//
// Files (stiff folder, little-endian, no FileHeader):
//   COMP_K and its twins: int32 1, kind, n, nnz; int32 row lengths [n];
//     int32 column indices [nnz]; int32 transposed lengths [n]; int32
//     transposed lists [nnz - n]; float64 values [nnz] — 16 + 4n + 16 nnz
//     bytes.
//   COMP_P: the same with the entry count `total` in the fourth word and
//     float32 values — 16 + 4n + 12 total bytes.
//   SCALE: int32 1, n, float64 [n] — 8 + 8n bytes.
//   BAND_COMP_K: int32 1, n, int32 [n] row widths (last column - first
//     column + 1) — 8 + 4n bytes.
// Readers check the size and the structure (see ReadCompactMatrix) before
// they size anything by the stored counts.  In an in-memory job ("-ji")
// COMP_K alone lives in memjob slots 213 to 216 (int32 words of the file
// from element 1 on, and the values); every other file stays a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "solver/equations/penalties.h"
#include "solver/frame/work_files.h"

template <class Value>
struct CompactStore {
    std::int32_t kind = 1;
    std::int32_t n = 0;
    std::int32_t nnz = 0;
    std::vector<std::int32_t *> row_cols;   // [1 .. n]
    std::vector<std::int32_t> col_index;    // [nnz]
    std::vector<std::int32_t> row_len;      // [1 .. n]
    std::vector<std::int32_t *> col_rows;   // [1 .. n]
    std::vector<std::int32_t> trans_index;  // [nnz - n]
    std::vector<std::int32_t> col_len;      // [1 .. n]
    std::vector<Value *> row_vals;          // [1 .. n]
    std::vector<Value> values;              // [nnz]

    CompactStore() = default;
    CompactStore(const CompactStore &) = delete;
    CompactStore &operator=(const CompactStore &) = delete;
    CompactStore(CompactStore &&) = default;
    CompactStore &operator=(CompactStore &&) = default;
};

using CompactMatrix = CompactStore<double>;
using CompactFloatMatrix = CompactStore<float>;

// A preconditioner while it is built: the record of CompactMatrix whose
// rows may lie anywhere in the storage (each row's column list and values
// are reached through its pointers only).  An incomplete Cholesky factor
// holds float64 values (row_vals), an approximate-inverse factor float32
// values (row_vals_single); the writers of COMP_P recompute `total`.
struct PreconditionerFactor {
    std::int32_t kind = 1;
    std::int32_t n = 0;
    std::int64_t total = 0;
    std::vector<std::int32_t *> row_cols;
    std::vector<std::int32_t> row_len;
    std::vector<std::int32_t *> col_rows;
    std::vector<std::int32_t> col_len;
    std::vector<double *> row_vals;
    std::vector<float *> row_vals_single;
    std::vector<std::int32_t> col_index, trans_index;   // storage the pointers may use
    std::vector<double> values;
    std::vector<float> values_single;

    PreconditionerFactor() = default;
    PreconditionerFactor(const PreconditionerFactor &) = delete;
    PreconditionerFactor &operator=(const PreconditionerFactor &) = delete;
    PreconditionerFactor(PreconditionerFactor &&) = default;
    PreconditionerFactor &operator=(PreconditionerFactor &&) = default;
};

// -- structure --

// Entry e (1 .. m) = number of freedoms of element e of element_model.
std::vector<std::int32_t> element_dof_counts(std::int32_t m);

// The entries of all packed element matrices: the sum of v (v + 1) / 2 over
// the counts (64-bit: it passes the int32 range near 1.2 million
// twenty-node solids).
std::int64_t count_element_matrix_entries(std::int32_t m, const std::vector<std::int32_t> &counts);

// First capacity and growth step of every row list: (s / 4) / n, raised to
// 10 when it is 10 or less.
std::int64_t compact_row_capacity(std::int64_t entries, std::int32_t n);

// Fills rows[1 .. n] (lengths and capacities are the vectors' sizes and
// capacities, each starting at `step` slots) with the columns fb >= fa of
// every freedom pair of elements 1 .. m, each once, grown by `step` when
// full, then sorts every row ascending.  Returns nnz (64-bit).
std::int64_t build_compact_structure(std::int32_t n, std::int32_t m, std::vector<std::vector<std::int32_t>> &rows,
                                     std::int64_t step);

// The structure of elements 1 .. m of element_model (their freedom lists
// over setup_context) as a packed matrix with transposed lists and zero
// values: capacity estimate, build, packing, transposed lists.  An nnz
// beyond the int32 fields of the files stops with "compact stiffness
// matrix exceeds 2147483647 entries, 'build_compact_matrix'" before
// anything is packed.
CompactMatrix build_compact_matrix(std::int32_t n, std::int32_t m);

// Fills col_len, col_rows and trans_index from the rows (each transposed
// list ascending).
template <class Value>
void make_transposed_lists(CompactStore<Value> &a);

// -- assembly and diagonal --

// Adds the element matrix of every element 1 .. m into the values: flag 1
// the linear stiffness, 2 the second-order stiffness of kind `part` (1
// elastic, 2 geometric, 3 both; form_nl_stiffness with the current
// coordinates and base stresses of element_model), 3 the large-deformation
// stiffness of `part`.  A freedom pair the row does not hold prints
// "elem:%d  row:%d col:%d\n" on the standard output and stops with
// "unexpected error, 'SetCompactMatrixStiffvals'", as does any other flag.
void SetCompactMatrixStiffvals(CompactMatrix &a, std::int32_t m, int flag, int part);

std::vector<double> GetCompactMatrixDiag(const CompactMatrix &a);
void SetCompactMatrixDiag(CompactMatrix &a, const std::vector<double> &diagonal);

// The penalty rule of the supports and prescribed freedoms on the diagonal
// array (|d| > 1e-10: d x 1e5, otherwise 1e5); each entry's penalty becomes
// the new diagonal.  Called for a list that exists.
void apply_suppressions_compact(PenaltyList &list, std::vector<double> &diagonal);
void apply_prescribed_compact(PenaltyList &list, std::vector<double> &diagonal);

// The smallest and the largest diagonal (the first of equal ones) with
// their freedom, its place among the node's active freedoms, their count
// and the node's input number, on the message output.
void report_compact_diag_extremes(const std::vector<double> &diagonal, const FreelistEntry *freelist,
                                  const std::int32_t *renumbered_nodes, std::int32_t nodes, std::int32_t n);
void report_mass_diag_extremes(const std::vector<double> &diagonal, const FreelistEntry *freelist,
                               const std::int32_t *renumbered_nodes, std::int32_t nodes, std::int32_t n);

// -- product, size, release --

// y[1 .. n] := A x[1 .. n] (y[0 .. n] cleared first); the upper rows serve
// both triangles.
void CompactMatrixMultiplyVector(const CompactMatrix &a, const double *x, double *y);

// The reported memory size 12 + 20 (n + 1) + 4 nnz + 4 (nnz - n) + 8 nnz.
double CompactMatrixBytes(const CompactMatrix &a);

// "size of compact stiffness matrix in memory = %s bytes\n" on the message
// output.
void report_compact_size(const CompactMatrix &a);

// Releases every array and clears the pointers; kind, n and nnz stay.
template <class Value>
void FreeCompactMatrix(CompactStore<Value> &a);

// The integer part of a non-negative value with "." between groups of
// three digits (1234567.0 -> "1.234.567").
std::string format_thousands(double value);

// -- files --

// COMP_K, COMP_KE, COMP_KG or COMP_KNL (key) of the stiff folder; with an
// in-memory job COMP_K only, in slots 213 to 216 (another key stops with
// "unexpected error in 'WriteCompactMatrix'").  A failed write stops with
// "Error writing file '%s'".
void WriteCompactMatrix(const char *job, const char *key, const CompactMatrix &a, std::int32_t version);

// The record of key, as WriteCompactMatrix stores it.  A file whose size is
// not 16 + 4n + 16 nnz for its n and nnz, or whose n and nnz, row lengths,
// columns or transposed lists break the invariants above, stops with "Error
// reading file '%s'" named ReadCompactMatrix; the slots of an in-memory job
// with "unexpected error in 'ReadCompactMatrix'".
void ReadCompactMatrix(const char *job, const char *key, CompactMatrix &a, std::int32_t version);

// A COMP_K-layout file with every value rounded to float32 (files only).
void ReadCompactFloatMatrix(const char *job, const char *key, CompactFloatMatrix &a, std::int32_t version);

// COMP_P from a factor: total := the sum of the row lengths (stored in the
// factor), then the rows, columns and values one by one, values as float32.
// Returns total.
std::int64_t WriteIcPreconditioner(const char *job, const char *key, PreconditionerFactor &p, std::int32_t version);
std::int64_t WriteAinvPreconditioner(const char *job, const char *key, PreconditionerFactor &p,
                                     std::int32_t version);

// COMP_P as a float matrix (nnz = total), with the checks of
// ReadCompactMatrix on 16 + 4n + 12 total bytes.
void ReadPreconditioner(const char *job, const char *key, CompactFloatMatrix &p, std::int32_t version);

// SCALE: scale[1 .. n].  The reader returns n + 1 entries; a size other than
// 8 + 8n, or n < 1, stops with the read error.
void WriteScaleVector(const char *job, const char *key, const std::vector<double> &scale, std::int32_t n,
                      std::int32_t version);
std::vector<double> ReadScaleVector(const char *job, const char *key, std::int32_t version);

// BAND_COMP_K: the width of every row.  The reader returns n + 1 entries; a
// size other than 8 + 4n, n < 1, or a width outside 1 .. n - i + 1 stops
// with the read error.
void WriteCompactBand(const char *job, const char *key, const CompactMatrix &a, std::int32_t version);
std::vector<std::int32_t> ReadCompactBand(const char *job, const char *key, std::int32_t version);

// The head of a COMP_K-layout file as ReadCompactRows hands it to the
// caller: kind, n, nnz and the row lengths [1 .. n].
struct CompactRowsHead {
    std::int32_t kind = 1;
    std::int32_t n = 0;
    std::int32_t nnz = 0;
    std::vector<std::int32_t> row_len;
};

// Reads the rows of a COMP_K-layout file of the stiff folder into areas the
// caller lays out, without holding the whole record: a file always, also
// in an in-memory job (a missing file stops with "can't open %s").  The
// head and the row lengths, checked as ReadCompactMatrix checks them, go to
// place, which sets cols[i] and vals[i] (i = 1 .. n) to areas of at least
// row_len[i] entries; each row's columns and values are then read into the
// start of its area, and the transposed block is read past.  A file that
// breaks the size or the row invariants stops with "Error reading file
// '%s'" named routine.
using CompactRowPlacement = std::function<void(const CompactRowsHead &head, std::vector<std::int32_t *> &cols,
                                                 std::vector<double *> &vals)>;
void ReadCompactRows(const char *job, const char *key, std::int32_t version, const char *routine,
                     const CompactRowPlacement &place);

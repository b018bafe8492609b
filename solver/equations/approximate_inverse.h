// solver/equations/approximate_inverse.h — the factored approximate
// inverse (PrecondType 10): a unit upper triangular Z and pivots p with
// Z^T A Z = diag(p), so that A^-1 ~ Z diag(p)^-1 Z^T, by the stabilised
// A-orthogonalisation of Benzi, Cullum and Tuma in right-looking form with
// the absolute drop tolerance "-droptol" on the entries of Z.
//
// Column j of Z is final once the columns before it have updated it: with
// u = A z_j, every later column k becomes z_k - (p_k / p_j) z_j where
// p_k = z_k^T u, and entries of magnitude not above the tolerance are
// dropped (the diagonal entry 1 of every column stays).  A p_k is an empty
// sum, exactly 0, unless z_k shares a row with u, and its update then
// changes nothing; so only those columns are visited: an index from each
// row to the columns of Z that hold it, kept up to date whenever a column
// gains or loses an entry, names them.  The factor is the same, bit for
// bit, as that of a pass over all later columns for every j.
//
// The factor is written as COMP_P (float32 values): row i holds column i
// with the value p_i, then the columns c > i with the values Z(i, c).
#pragma once

#include <cstdint>
#include <vector>

#include "solver/equations/compact_matrix.h"

// The full symmetric pattern of A by columns (float32 values): column j
// lists, ascending, the rows k < j of A's transposed list of column j and
// then A's row j (diagonal first).
struct CompactColFloatColumn {
    std::int32_t length = 0;
    std::int32_t capacity = 0;
    std::int32_t *rows = nullptr;
    float *values = nullptr;
};

struct CompactColFloatMatrix {
    std::int32_t kind = 1;
    std::int32_t n = 0;
    std::int64_t entries = 0;                      // 2 nnz - n
    std::vector<CompactColFloatColumn> columns;    // [1 .. n]
    std::vector<std::int32_t> row_index;           // all rows, column after column
    std::vector<float> values;                     // parallel to row_index
};

// A sparse column or vector: rows and values in the order they were
// appended (not sorted).
struct SparseColumn {
    std::vector<std::int32_t> rows;
    std::vector<double> values;
};

// Work arrays of n + 1 entries, cleared again after every use, and the
// candidate columns of one step.
struct AinvWork {
    std::vector<double> accumulator;
    std::vector<unsigned char> marker;
    std::vector<std::int32_t> position;        // row -> 1 + its place in u (0: not in u)
    std::vector<unsigned char> candidate;
    std::vector<std::int32_t> marked;          // rows marked by the product
    std::vector<std::int32_t> candidates;      // columns k >= j sharing a row with u
    explicit AinvWork(std::int32_t n);
};

// Builds the factor from the matrix of matrix_key (read as float32); prints
// "hA->num_nonzero:%d\n", every 100 columns "%d/%d  time1:%f  time2:%f
// time3:%f\n" (seconds of products, inner products and updates so far) and
// "P->num_nonzero:%d\n".  A pivot not above 1e-16 prints "i:%d  p[i]:%e\n"
// and stops naming the column and the pivot.
void build_ainv_preconditioner(const char *job, PreconditionerFactor &p, double droptol, const char *matrix_key,
                               std::int32_t version);

// The column form of a (whose transposed lists must match its rows).
void CompactColFloatMatrixFromCompactFloatMatrix(const CompactFloatMatrix &a, CompactColFloatMatrix &c);

// y := A x for a sparse x: the rows of y in the order they are first met,
// each summed in float64 over the entries of x in their order.
void CompactColFloatMatrixMultiplyCompactVector(const CompactColFloatMatrix &a, const SparseColumn &x, SparseColumn &y,
                                                AinvWork &work);

// p_k := z_k^T u (summed in the order of z_k's entries) for the columns
// k >= j that share a row with u, listed in work.candidates; every other
// p_k is 0.  index[r] holds the columns of Z with an entry in row r;
// entries of columns before j are dropped from the lists met.
void ainv_pivot_products(std::vector<double> &pivots, const SparseColumn &u, const std::vector<SparseColumn> &z,
                         std::vector<std::vector<std::int32_t>> &index, std::int32_t j, AinvWork &work);

// z_k := z_k - (p_k / p_j) z_j for the candidates k > j with p_k != 0,
// dropping entries not above droptol (the entry of row k stays); the old
// entries keep their order, new ones follow in the order of z_j.  Columns
// grow by growth entries when full; index follows every gain and loss.
void ainv_update_columns(const std::vector<double> &pivots, double pj, const SparseColumn &zj,
                         std::vector<SparseColumn> &z, std::vector<std::vector<std::int32_t>> &index, std::int32_t j,
                         double droptol, std::int32_t growth, AinvWork &work);

// The factor from the columns and pivots; stops with "unexpected diag
// error" when a row does not start with its diagonal entry 1 (within 1e-8).
void ainv_assemble_factor(PreconditionerFactor &p, const std::vector<SparseColumn> &z,
                          const std::vector<double> &pivots, std::int32_t n);

void FreeCompactColFloatMatrix(CompactColFloatMatrix &c);

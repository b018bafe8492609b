// solver/equations/dense_matrix.h — the small dense matrix library: dense
// matrices and vectors, Cholesky and square-root-free LDL^T factors with
// their triangular solves, eigenpair sorting, and the LU solver with scaled
// partial pivoting of the solid stress recovery.
//
// Matrices are row-major and 0-based with row pointers into one block, as
// the callers index them (a[i][j]).  Library failures stop the run with
// the German messages of the library; the LU solver returns error numbers
// and leaves the reaction to its caller.
#pragma once

#include <cstdint>
#include <vector>

struct DenseMatrix {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::vector<double> block;    // rows x columns doubles, row-major
    std::vector<double *> row;    // row[i] = &block[i * columns]
    double *operator[](std::int32_t i) { return row[static_cast<std::size_t>(i)]; }
    const double *operator[](std::int32_t i) const { return row[static_cast<std::size_t>(i)]; }
};

using DenseVector = std::vector<double>;   // 0-based; length = size()

// A zeroed rows x columns matrix; a negative size stops with "Falsche
// Dimension", one larger than the machine's memory ("-physmb") or than the
// heap can give with "not enough memory for dense matrix %d x %d".
DenseMatrix new_dense_matrix(std::int32_t rows, std::int32_t columns);
void free_dense_matrix(DenseMatrix &matrix);
DenseVector new_dense_vector(std::int32_t length);
void free_dense_vector(DenseVector &vector);

// In-place Cholesky A = L L^T: L in the lower triangle, L^T in the upper.
// Stops with "Eingangsmatrix==NULL" (empty), "Eingangsmatrix nicht
// quadratisch", "Matrix nicht positiv definit".
DenseMatrix &dense_cholesky(DenseMatrix &a);

// The factorisations of the dense solver: as dense_cholesky and dense_ldlt,
// but a pivot that kept no more than ratio times its row's diagonal entry of
// A is refused (Cholesky: a pivot not above ratio x a_ii; LDL^T: one whose
// magnitude is not above ratio x |a_ii|, so that negative pivots beyond that
// size are accepted; NaN is refused by both).  Returns 0, or -1 with the
// 0-based row and the pivot (Cholesky: before its square root) in *row and
// *pivot, the matrix then partly factored.  Size checks stop as above.
int dense_cholesky_pivots(DenseMatrix &a, double ratio, std::int32_t *row, double *pivot);
int dense_ldlt_pivots(DenseMatrix &a, double ratio, std::int32_t *row, double *pivot);

// x = A^-1 b with the Cholesky factor (x may be b).  "Eingangsgroesse==NULL"
// for an empty input, "Falsche Feldgroessen" when the sizes differ.
DenseVector &dense_cholesky_solve(const DenseMatrix &factor, const DenseVector &b, DenseVector &x);

// Triangular solves with the lower / upper triangle of a square matrix;
// leading (trailing) zeros of b give zeros and are skipped; a nonzero
// divisor replaces the diagonal.  "Matrix ist singulaer" for a vanishing
// diagonal, "Eingangsgroessen sind NULL", "Falsche Dimensionen".
DenseVector &dense_lower_solve(const DenseMatrix &a, const DenseVector &b, DenseVector &x, double divisor);
DenseVector &dense_upper_solve(const DenseMatrix &a, const DenseVector &b, DenseVector &x, double divisor);

// In-place A = L D L^T of the lower triangle: unit L below the diagonal,
// the pivots on it.  "Matrix ist singulaer" for a pivot exactly 0 (or NaN).
DenseMatrix &dense_ldlt(DenseMatrix &a);

// x = A^-1 b with the LDL^T factor: L y = b, z = D^-1 y, L^T x = z (x may
// be b).  Messages as dense_cholesky_solve.
DenseVector &dense_ldlt_solve(const DenseMatrix &factor, const DenseVector &b, DenseVector &x);

// values[1 .. count] ascending (or by magnitude, signs kept), the columns of
// the count x count row-major vectors reordered alike (column k belongs to
// value k + 1).
void sort_eigenpairs(double *values, double *vectors, std::int32_t count);
void sort_eigenpairs_abs(double *values, double *vectors, std::int32_t count);

// LU with scaled partial pivoting on row pointers (n x n, 0-based).  Error
// numbers: 0 success, 1 bad arguments, 2 no memory, 3 zero row, 4 singular
// pivot (sign 0), 5 bad mode.  mode 0 decompose and substitute, 1 decompose,
// 2 substitute.
int dense_lu_decompose(std::int32_t n, double **a, double **factor, std::int32_t *permutation, std::int32_t *sign);
int dense_lu_substitute(std::int32_t n, double **factor, const std::int32_t *permutation, const double *b, double *x);
int dense_lu_solve(int mode, std::int32_t n, double **a, double **factor, std::int32_t *permutation,
                   const double *b, double *x, std::int32_t *sign);

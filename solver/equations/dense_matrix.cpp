// solver/equations/dense_matrix.cpp — dense matrices, Cholesky and LDL^T,
// triangular solves, eigenpair sorting and the small LU solver.
//
// Meant for small systems (the dense solver of "-s 1" and "-s 2", the
// eigenvalue iterations, element equations): plain double loops in the
// textbook order.
#include "solver/equations/dense_matrix.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "common/sorting.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

// Builds row-major matrices, factorises small systems in place and solves with the factors. A
// factor routine overwrites its input, and the matching solve reads that layout: Cholesky keeps L
// and its mirror, LDL^T keeps L and the pivots in the lower triangle, and LU keeps both triangles
// behind permuted row pointers. The factorisation must therefore succeed before the solve, and the
// two kinds must not be mixed. The row pointers of a matrix lead into its own block, so moving a
// matrix keeps them valid while a copy would still point at the source. Eigenpair sorting stands
// apart and works on 1-based values with 0-based columns.
DenseMatrix new_dense_matrix(std::int32_t rows, std::int32_t columns)
{
    if (rows < 0 || columns < 0)
        stop_with_error("Falsche Dimension");
    DenseMatrix m;
    // a matrix beyond the machine's memory ("-physmb") would only be
    // killed on its first touch: refuse it with a message instead
    const double bytes = 8.0 * static_cast<double>(rows) * static_cast<double>(columns);
    // The size is formed in double, so a large row and column count cannot overflow an integer
    // product before the test. For example, 20000 x 20000 needs 3.2e9 bytes, about 3051.8 MB: a
    // physmb of 3000 refuses it, 3052 lets it through.
    if (bytes > solver_options.physmb * 1048576.0) {
        char text[96];
        std::snprintf(text, sizeof text, "not enough memory for dense matrix %d x %d", rows, columns);
        stop_with_error(text);
    }
    try {
        m.block.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0);
        m.row.resize(static_cast<std::size_t>(rows));
    } catch (const std::bad_alloc &) {
        char text[96];
        std::snprintf(text, sizeof text, "not enough memory for dense matrix %d x %d", rows, columns);
        stop_with_error(text);
    }
    m.rows = rows;
    m.columns = columns;
    // The pointers are set after the block has its final size, because a later resize could move
    // the block and leave them stale.
    for (std::int32_t i = 0; i < rows; ++i)
        m.row[static_cast<std::size_t>(i)] = m.block.data() + static_cast<std::size_t>(i) * columns;
    return m;
}

void free_dense_matrix(DenseMatrix &matrix)
{
    // The empty matrix has rows == 0, which the size checks of the factor and solve routines
    // refuse, so a released factor cannot be used by mistake.
    matrix = DenseMatrix();
}

DenseVector new_dense_vector(std::int32_t length)
{
    if (length < 0)
        stop_with_error("Falsche Dimension");
    return DenseVector(static_cast<std::size_t>(length), 0.0);
}

void free_dense_vector(DenseVector &vector)
{
    // Swapping with an empty temporary gives the storage back at once, whereas clear() would keep
    // the capacity.
    DenseVector().swap(vector);
}

namespace {

void check_square(const DenseMatrix &a)
{
    if (a.rows == 0 || a.row.empty())
        stop_with_error("Eingangsmatrix==NULL");
    if (a.rows != a.columns)
        stop_with_error("Eingangsmatrix nicht quadratisch");
}

void check_solve_sizes(const DenseMatrix &a, const DenseVector &b, DenseVector &x)
{
    if (a.rows == 0 || b.empty())
        stop_with_error("Eingangsgroesse==NULL");
    if (a.rows != a.columns || static_cast<std::size_t>(a.rows) != b.size())
        stop_with_error("Falsche Feldgroessen");
    // When x and b are the same vector the sizes already agree, so the right-hand side is not
    // touched here.
    if (x.size() != b.size())
        x.resize(b.size());
}

void check_triangular(const DenseMatrix &a, const DenseVector &b, DenseVector &x)
{
    if (a.rows == 0 || b.empty())
        stop_with_error("Eingangsgroessen sind NULL");
    if (a.rows != a.columns || static_cast<std::size_t>(a.rows) != b.size())
        stop_with_error("Falsche Dimensionen");
    if (x.size() != b.size())
        x.resize(b.size());
}

// The divisor of a triangular row: the given one, or the diagonal unless
// it vanishes against the numerator.
double row_divisor(double diagonal, double numerator, double divisor)
{
    if (divisor != 0.0)
        return divisor;
    // With an infinite HUGE_VAL the right side is 0 for any finite numerator, so a diagonal of
    // exactly 0 stops the run while even 1e-300 is still divided by.
    if (std::fabs(diagonal) <= std::fabs(numerator) * 10.0 / HUGE_VAL)
        stop_with_error("Matrix ist singulaer");
    return diagonal;
}

} // namespace

// Works row by row and reads just the lower triangle of A. For rows (4, 2) and (2, 5) the first
// pivot 4 gives L00 = 2 and L10 = 2 / 2 = 1, then the second pivot is 5 - 1 * 1 = 4 and L11 = 2.
int dense_cholesky_pivots(DenseMatrix &a, double ratio, std::int32_t *row, double *pivot)
{
    check_square(a);
    const std::int32_t n = a.rows;
    for (std::int32_t i = 0; i < n; ++i) {
        // No earlier step has changed this diagonal entry, so it is still that of A and can serve
        // as the yardstick for the pivot.
        const double diagonal = a[i][i];
        double g = diagonal;
        for (std::int32_t k = 0; k < i; ++k)
            g -= a[i][k] * a[i][k];
        const double floor = ratio > 0.0 ? ratio * diagonal : 0.0;
        // Written as a negated comparison so that a NaN pivot, for which every comparison is
        // false, also ends up here.
        if (!(g > floor)) {
            *row = i;
            *pivot = g;
            return -1;
        }
        a[i][i] = std::sqrt(g);
        for (std::int32_t r = i + 1; r < n; ++r) {
            double s = a[r][i];
            for (std::int32_t k = 0; k < i; ++k)
                s -= a[r][k] * a[i][k];
            a[r][i] = s / a[i][i];
            // The mirrored entry lets dense_upper_solve use the same matrix as L^T. It overwrites
            // the upper triangle of A, which the factorisation does not read again.
            a[i][r] = a[r][i];
        }
    }
    return 0;
}

DenseMatrix &dense_cholesky(DenseMatrix &a)
{
    std::int32_t row = 0;
    double pivot = 0.0;
    if (dense_cholesky_pivots(a, 0.0, &row, &pivot) != 0)
        stop_with_error("Matrix nicht positiv definit");
    return a;
}

// Forward substitution that starts at the first nonzero of b, since all unknowns before it are 0.
// For b = (0, 0, 6) just the last row is worked on. Each b[j] is read before x[j] is written, so x
// may be b.
DenseVector &dense_lower_solve(const DenseMatrix &a, const DenseVector &b, DenseVector &x, double divisor)
{
    check_triangular(a, b, x);
    const std::int32_t n = a.rows;
    std::int32_t i = 0;
    while (i < n && b[static_cast<std::size_t>(i)] == 0.0) {
        x[static_cast<std::size_t>(i)] = 0.0;
        ++i;
    }
    for (std::int32_t j = i; j < n; ++j) {
        double s = b[static_cast<std::size_t>(j)];
        for (std::int32_t k = i; k < j; ++k)
            s -= a[j][k] * x[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(j)] = s / row_divisor(a[j][j], s, divisor);
    }
    return x;
}

// Back substitution, the mirror image of dense_lower_solve: the trailing zeros of b are passed
// over and i stays the last row with a nonzero value, which also bounds the inner sum.
DenseVector &dense_upper_solve(const DenseMatrix &a, const DenseVector &b, DenseVector &x, double divisor)
{
    check_triangular(a, b, x);
    const std::int32_t n = a.rows;
    std::int32_t i = n - 1;
    while (i >= 0 && b[static_cast<std::size_t>(i)] == 0.0) {
        x[static_cast<std::size_t>(i)] = 0.0;
        --i;
    }
    for (std::int32_t j = i; j >= 0; --j) {
        double s = b[static_cast<std::size_t>(j)];
        for (std::int32_t k = j + 1; k <= i; ++k)
            s -= a[j][k] * x[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(j)] = s / row_divisor(a[j][j], s, divisor);
    }
    return x;
}

DenseVector &dense_cholesky_solve(const DenseMatrix &factor, const DenseVector &b, DenseVector &x)
{
    check_solve_sizes(factor, b, x);
    // The intermediate result has its own vector, so b is fully read before x is written. The
    // divisor 0.0 in both calls selects the diagonal of the factor.
    DenseVector y(b.size());
    dense_lower_solve(factor, b, y, 0.0);
    dense_upper_solve(factor, y, x, 0.0);
    return x;
}

// Needs no square roots and so copes with negative pivots. For rows (2, 4) and (4, 3) the first
// pivot is 2 and L10 = 4 / 2 = 2; then w[0] = 2 * 2 = 4 and the second pivot is 3 - 4 * 2 = -5,
// which is accepted with a ratio of 0.
int dense_ldlt_pivots(DenseMatrix &a, double ratio, std::int32_t *row, double *pivot)
{
    check_square(a);
    const std::int32_t n = a.rows;
    std::vector<double> w(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        // w[j] holds L[i][j] times pivot j. It is formed once per row and used both for the pivot
        // and for every row below, which saves a multiplication in the inner loops.
        for (std::int32_t j = 0; j < i; ++j)
            w[static_cast<std::size_t>(j)] = a[i][j] * a[j][j];
        const double diagonal = a[i][i];
        double d = diagonal;
        for (std::int32_t j = 0; j < i; ++j)
            d -= w[static_cast<std::size_t>(j)] * a[i][j];
        // The pivot is stored before it is tested, so after a refusal the matrix already holds the
        // refused value.
        a[i][i] = d;
        const double floor = ratio > 0.0 ? ratio * std::fabs(diagonal) : 0.0;
        if (!(std::fabs(d) > floor)) {
            *row = i;
            *pivot = d;
            return -1;
        }
        for (std::int32_t r = i + 1; r < n; ++r) {
            double s = a[r][i];
            for (std::int32_t j = 0; j < i; ++j)
                s -= a[r][j] * w[static_cast<std::size_t>(j)];
            a[r][i] = s / d;
        }
    }
    return 0;
}

DenseMatrix &dense_ldlt(DenseMatrix &a)
{
    std::int32_t row = 0;
    double pivot = 0.0;
    if (dense_ldlt_pivots(a, 0.0, &row, &pivot) != 0)
        stop_with_error("Matrix ist singulaer");
    return a;
}

DenseVector &dense_ldlt_solve(const DenseMatrix &factor, const DenseVector &b, DenseVector &x)
{
    check_solve_sizes(factor, b, x);
    const std::int32_t n = factor.rows;
    // All three passes below work in place on x, hence b is copied first unless it is the same
    // vector.
    if (&x != &b)
        x = b;
    for (std::int32_t j = 0; j < n; ++j) {   // L y = b, unit diagonal
        double s = x[static_cast<std::size_t>(j)];
        for (std::int32_t k = 0; k < j; ++k)
            s -= factor[j][k] * x[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(j)] = s;
    }
    for (std::int32_t j = 0; j < n; ++j)     // z = D^-1 y
        x[static_cast<std::size_t>(j)] /= factor[j][j];
    // L^T is read down the columns of the lower triangle, because dense_ldlt_pivots leaves the
    // upper triangle as it was in A.
    for (std::int32_t j = n - 1; j >= 0; --j) {   // L^T x = z
        double s = x[static_cast<std::size_t>(j)];
        for (std::int32_t k = j + 1; k < n; ++k)
            s -= factor[k][j] * x[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(j)] = s;
    }
    return x;
}

namespace {

// The new column k is the old column order[k]. The whole matrix is copied first, as moving columns
// in place would overwrite some that are still needed.
void reorder_columns(double *vectors, std::int32_t count, const std::vector<std::int32_t> &order)
{
    std::vector<double> copy(vectors, vectors + static_cast<std::size_t>(count) * count);
    for (std::int32_t r = 0; r < count; ++r)
        for (std::int32_t k = 0; k < count; ++k)
            vectors[static_cast<std::size_t>(r) * count + k] =
                copy[static_cast<std::size_t>(r) * count + order[static_cast<std::size_t>(k)]];
}

} // namespace

// The order starts as 0, 1, 2 and is permuted along with the values. Values 5, 2, 3 become 2, 3, 5
// with order 1, 2, 0, so the old column 1 moves to the front. The values start at index 1, hence
// the + 1; a null vectors pointer sorts the values alone.
void sort_eigenpairs(double *values, double *vectors, std::int32_t count)
{
    if (count < 1)
        return;
    std::vector<std::int32_t> order(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k)
        order[static_cast<std::size_t>(k)] = k;
    quicksort_real_index(values + 1, order.data(), count);
    if (vectors != nullptr)
        reorder_columns(vectors, count, order);
}

// Sorts the magnitudes and then puts the signs back through the order. Values -3, 2 become 3, 2,
// sorted 2, 3 with order 1, 0; the recorded signs -1, 1 then give 2, -3.
void sort_eigenpairs_abs(double *values, double *vectors, std::int32_t count)
{
    if (count < 1)
        return;
    std::vector<double> sign(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
        // Zero counts as positive here, so each factor is 1 or -1 and the magnitude survives the
        // multiplication.
        sign[static_cast<std::size_t>(k)] = values[k + 1] >= 0.0 ? 1.0 : -1.0;
        values[k + 1] = std::fabs(values[k + 1]);
    }
    std::vector<std::int32_t> order(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k)
        order[static_cast<std::size_t>(k)] = k;
    quicksort_real_index(values + 1, order.data(), count);
    for (std::int32_t k = 0; k < count; ++k)
        values[k + 1] *= sign[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
    if (vectors != nullptr)
        reorder_columns(vectors, count, order);
}

// Stores the multipliers of the unit lower triangle below the diagonal and U on and above it.
// Passing the same pointer array as a and factor works in place; with separate storage a is left
// unchanged.
int dense_lu_decompose(std::int32_t n, double **a, double **factor, std::int32_t *permutation, std::int32_t *sign)
{
    if (n < 2 || a == nullptr || factor == nullptr || permutation == nullptr || sign == nullptr)
        return 1;
    for (std::int32_t i = 0; i < n; ++i)
        if (a[i] == nullptr || factor[i] == nullptr)
            return 1;
    std::vector<double> scale;
    try {
        scale.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc &) {
        return 2;
    }
    if (factor != a)
        for (std::int32_t i = 0; i < n; ++i)
            for (std::int32_t j = 0; j < n; ++j)
                factor[i][j] = a[i][j];
    double **f = factor;
    for (std::int32_t i = 0; i < n; ++i) {
        permutation[i] = i;
        double big = 0.0;
        for (std::int32_t j = 0; j < n; ++j)
            big = std::fmax(big, std::fabs(f[i][j]));
        if (big == 0.0)
            return 3;
        // The largest magnitude of the row before elimination, the measure against which its pivot
        // candidates are judged.
        scale[static_cast<std::size_t>(i)] = big;
    }
    constexpr double eps = 2.220446049250313e-16;
    *sign = 1;
    for (std::int32_t k = 0; k + 1 < n; ++k) {
        std::int32_t p = k;
        double best = -1.0;
        for (std::int32_t r = k; r < n; ++r) {
            // Scaling keeps a row with large numbers from winning or losing by its units. Rows (1,
            // 1000) and (1, 1) have equal first entries but ratios 0.001 and 1, so the second
            // becomes the pivot row.
            const double ratio = std::fabs(f[r][k]) / scale[static_cast<std::size_t>(r)];
            if (ratio > best) {
                best = ratio;
                p = r;
            }
        }
        if (best < eps) {
            *sign = 0;
            return 4;
        }
        if (p != k) {
            *sign = -*sign;
            std::swap(permutation[p], permutation[k]);
            std::swap(scale[static_cast<std::size_t>(p)], scale[static_cast<std::size_t>(k)]);
            // Exchanges row pointers, not numbers, so the caller's factor array comes back
            // reordered and must go to the substitution as it is. The permutation and the scales
            // have to move with it, and each exchange flips the sign.
            std::swap(f[p], f[k]);
        }
        for (std::int32_t r = k + 1; r < n; ++r) {
            if (f[r][k] == 0.0)
                continue;
            f[r][k] /= f[k][k];
            for (std::int32_t j = k + 1; j < n; ++j)
                f[r][j] -= f[r][k] * f[k][j];
        }
    }
    // The loop ends before the last column because nothing lies below it to eliminate, so the last
    // pivot is tested separately.
    if (std::fabs(f[n - 1][n - 1]) < eps) {
        *sign = 0;
        return 4;
    }
    return 0;
}

int dense_lu_substitute(std::int32_t n, double **factor, const std::int32_t *permutation, const double *b, double *x)
{
    if (n <= 1 || factor == nullptr || b == nullptr || permutation == nullptr || x == nullptr)
        return 1;
    for (std::int32_t i = 0; i < n; ++i)
        if (factor[i] == nullptr)
            return 1;
    std::vector<double> y(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        // permutation[i] names the original row now standing at place i, which brings b into the
        // order of the factor. The result goes to y first, so x may share storage with b.
        double s = b[permutation[i]];
        for (std::int32_t j = 0; j < i; ++j)
            s -= y[static_cast<std::size_t>(j)] * factor[i][j];
        y[static_cast<std::size_t>(i)] = s;
    }
    x[n - 1] = y[static_cast<std::size_t>(n - 1)] / factor[n - 1][n - 1];
    for (std::int32_t i = n - 2; i >= 0; --i) {
        double s = y[static_cast<std::size_t>(i)];
        for (std::int32_t j = i + 1; j < n; ++j)
            s -= factor[i][j] * x[j];
        x[i] = s / factor[i][i];
    }
    return 0;
}

int dense_lu_solve(int mode, std::int32_t n, double **a, double **factor, std::int32_t *permutation,
                   const double *b, double *x, std::int32_t *sign)
{
    // The size is checked ahead of the mode, so n = 1 with a bad mode returns 1, not 5.
    if (n < 2)
        return 1;
    switch (mode) {
    case 0: {
        const int e = dense_lu_decompose(n, a, factor, permutation, sign);
        if (e != 0)
            return e;
        return dense_lu_substitute(n, factor, permutation, b, x);
    }
    case 1: return dense_lu_decompose(n, a, factor, permutation, sign);
    // Relies on factor and permutation from an earlier successful decomposition; a and sign are
    // not used in this mode.
    case 2: return dense_lu_substitute(n, factor, permutation, b, x);
    default: return 5;
    }
}

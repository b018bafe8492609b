// Dense library: Cholesky and LDL^T solves against known solutions, the
// stops of the library, eigenpair sorting and the LU error numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "skyline_test_matrix.h"
#include "solver/equations/dense_matrix.h"
#include "solver/frame/messages.h"

namespace {

// The first row fixes the column count, so the list must not be empty and no later row may be
// longer than the first; nothing here checks either.
DenseMatrix from_rows(std::initializer_list<std::initializer_list<double>> rows)
{
    DenseMatrix m = new_dense_matrix(static_cast<std::int32_t>(rows.size()),
                                     static_cast<std::int32_t>(rows.begin()->size()));
    std::int32_t i = 0;
    for (const auto &r : rows) {
        std::int32_t j = 0;
        for (double v : r)
            m[i][j++] = v;
        ++i;
    }
    return m;
}

// Only a SolverStop is turned into text; another exception leaves this helper and fails the test
// by itself. The fixed text for a call that returns normally makes a missing stop show up as a
// readable mismatch.
std::string stop_message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SolverStop &stop) {
        return stop.message;
    }
    return "(no stop)";
}

TEST(DenseMatrix, CholeskyAndLdltSolveTheSameSystem)
{
    const SkylineTestMatrix s = make_skyline_test_matrix(30, 29, 9);
    // The vectors around dense_times count from 1 and leave place 0 unused, while DenseVector
    // counts from 0. That is why b drops the first value of b1 and the check below compares x[i]
    // with x_true[i + 1].
    std::vector<double> x_true(31);
    for (int i = 1; i <= 30; ++i)
        x_true[static_cast<std::size_t>(i)] = std::sin(i);
    const std::vector<double> b1 = dense_times(s, x_true);
    const DenseVector b(b1.begin() + 1, b1.end());
    for (int kind = 0; kind < 2; ++kind) {
        // Each pass loads the matrix afresh, so neither factorisation can see what the other left
        // behind. The block is replaced as a whole and must hold all 30 x 30 values.
        DenseMatrix a = new_dense_matrix(30, 30);
        a.block = s.dense;
        DenseVector x;
        if (kind == 0)
            dense_cholesky_solve(dense_cholesky(a), b, x);
        else
            dense_ldlt_solve(dense_ldlt(a), b, x);
        for (int i = 0; i < 30; ++i)
            EXPECT_NEAR(x[static_cast<std::size_t>(i)], x_true[static_cast<std::size_t>(i) + 1], 1e-12) << kind;
    }
    // 2 x 2 exactly: [[4, 2], [2, 3]] x = [2, 1] -> x = [0.5, 0]
    DenseMatrix a = from_rows({{4, 2}, {2, 3}});
    // The same vector serves as right-hand side and solution, so the solve has to work in place.
    // By hand: L = [[2, 0], [1, sqrt 2]], forward y = [1, 0], backward x1 = 0 and x0 = 1 / 2.
    DenseVector x = {2, 1};
    dense_cholesky_solve(dense_cholesky(a), x, x);
    EXPECT_DOUBLE_EQ(x[0], 0.5);
    EXPECT_DOUBLE_EQ(x[1], 0.0);
}

TEST(DenseMatrix, LibraryStops)
{
    EXPECT_EQ(stop_message([] { new_dense_matrix(-1, 2); }), "Falsche Dimension");
    // 200000 x 200000 is 4e10 values or 3.2e11 bytes. The count is beyond the 32-bit range, so the
    // size has to be formed in a wider type for this message to appear.
    EXPECT_EQ(stop_message([] { new_dense_matrix(200000, 200000); }), "not enough memory for dense matrix 200000 x 200000");
    EXPECT_EQ(stop_message([] { DenseMatrix a; dense_cholesky(a); }), "Eingangsmatrix==NULL");
    EXPECT_EQ(stop_message([] { DenseMatrix a = new_dense_matrix(2, 3); dense_cholesky(a); }),
              "Eingangsmatrix nicht quadratisch");
    // The second pivot is 1 - 1 * 1 = 0. Cholesky reports it as not positive definite, LDL^T below
    // reports the same matrix as singular, because there only a vanishing pivot is an error and
    // not a negative one.
    EXPECT_EQ(stop_message([] { DenseMatrix a = from_rows({{1, 1}, {1, 1}}); dense_cholesky(a); }),
              "Matrix nicht positiv definit");
    EXPECT_EQ(stop_message([] { DenseMatrix a = from_rows({{1, 1}, {1, 1}}); dense_ldlt(a); }),
              "Matrix ist singulaer");
    // The unit matrix is its own Cholesky factor, so it can go straight to the solve. The stop
    // then comes from the sizes alone: three values in b against order 2.
    EXPECT_EQ(stop_message([] {
                  DenseMatrix a = from_rows({{1, 0}, {0, 1}});
                  DenseVector b = {1, 2, 3}, x;
                  dense_cholesky_solve(a, b, x);
              }),
              "Falsche Feldgroessen");
    // With 0.0 as the last argument the solve divides by the diagonal of the matrix, and here the
    // first diagonal is 0.
    EXPECT_EQ(stop_message([] {
                  DenseMatrix a = from_rows({{0, 0}, {1, 1}});
                  DenseVector b = {1, 1}, x;
                  dense_lower_solve(a, b, x, 0.0);
              }),
              "Matrix ist singulaer");
}

// The solver's factorisations refuse a pivot that kept no more than the
// share of its row's diagonal (a free motion known only by rounding), and
// LDL^T accepts negative pivots beyond it.
TEST(DenseMatrix, SolverFactorisationsRefuseFreeMotionPivots)
{
    // The expected rows count from 0, so 1 means the second equation.
    struct Case {
        const char *what;
        std::vector<std::vector<double>> rows;
        int cholesky_row;   // refused row, -1 none
        int ldlt_row;
    };
    // Measured against the largest diagonal, 1e-9 / 1e6 = 1e-15 would fall below the share 1e-13
    // and be refused. Measured against its own diagonal the ratio is 1, and the equation is kept.
    const double big = 1e6;
    const Case cases[] = {
        {"regular", {{4, 2}, {2, 3}}, -1, -1},
        {"exactly singular", {{1, 1}, {1, 1}}, 1, 1},
        // d2 = 1e-14 of the diagonal 1: rounding, not stiffness
        {"within the share", {{1, 1}, {1, 1 + 1e-14}}, 1, 1},
        {"beyond the share", {{1, 1}, {1, 1 + 1e-11}}, -1, -1},
        // the share is of the row's own diagonal: a tiny equation stays valid
        {"small but regular", {{big, 0, 0}, {0, 1e-9, 0}, {0, 0, big}}, -1, -1},
        // indefinite: d2 = -3
        {"negative pivot", {{1, 2}, {2, 1}}, 1, -1},
        {"negative within the share", {{1, 1}, {1, 1 - 1e-14}}, 1, 1},
    };
    for (const Case &c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            const std::int32_t n = static_cast<std::int32_t>(c.rows.size());
            // The pivot routines leave the factor in the matrix they are given, so each kind needs
            // its own copy of the rows.
            DenseMatrix a = new_dense_matrix(n, n);
            for (std::int32_t i = 0; i < n; ++i)
                for (std::int32_t j = 0; j < n; ++j)
                    a[i][j] = c.rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            // Starting from -1 makes a refusal that forgets to report its row fail the comparison
            // below.
            std::int32_t row = -1;
            double pivot = 0.0;
            const int result = kind == 0 ? dense_cholesky_pivots(a, 1e-13, &row, &pivot)
                                         : dense_ldlt_pivots(a, 1e-13, &row, &pivot);
            const int expected = kind == 0 ? c.cholesky_row : c.ldlt_row;
            EXPECT_EQ(result, expected < 0 ? 0 : -1) << c.what << " " << kind;
            if (expected >= 0) {
                EXPECT_EQ(row, expected) << c.what << " " << kind;
            }
        }
    }
    // the accepted negative pivot solves: [[1, 2], [2, 1]] x = [3, 3] -> x = [1, 1]
    DenseMatrix a = from_rows({{1, 2}, {2, 1}});
    std::int32_t row = -1;
    double pivot = 0.0;
    // The factor replaces a, and the solve is only meaningful if it was accepted, hence the
    // assertion. With l = 2 and d = (1, -3): forward [3, -3], divided by d [3, 1], backward x1 = 1
    // and x0 = 3 - 2 * 1 = 1.
    ASSERT_EQ(dense_ldlt_pivots(a, 1e-13, &row, &pivot), 0);
    DenseVector x = {3, 3};
    dense_ldlt_solve(a, x, x);
    EXPECT_DOUBLE_EQ(x[0], 1.0);
    EXPECT_DOUBLE_EQ(x[1], 1.0);
}

TEST(DenseMatrix, TriangularSolvesSkipZerosAndHonourTheDivisor)
{
    DenseMatrix a = from_rows({{2, 1, 1}, {1, 2, 1}, {1, 1, 2}});
    DenseVector b = {0, 0, 4}, x;
    // The divisor 0.0 selects the diagonal: the leading zeros of b stay zero and x2 = 4 / 2 = 2.
    dense_lower_solve(a, b, x, 0.0);
    EXPECT_EQ(x, (DenseVector{0, 0, 2}));
    // x still holds the result of the lower solve, so its old value 2 in the last place must be
    // overwritten. The diagonal 2 of row 0 is ignored in favour of the divisor.
    dense_upper_solve(a, DenseVector{4, 0, 0}, x, 1.0);   // divisor 1: x0 = 4
    EXPECT_EQ(x, (DenseVector{4, 0, 0}));
}

TEST(DenseMatrix, EigenpairSorting)
{
    // The values start at place 1, the vectors at place 0. The vectors lie row by row, so the
    // first three numbers are the first components of the three vectors. Ordering by magnitude
    // gives 1, 2, -3, which turns the first row 1, 2, 3 into 2, 3, 1.
    double values[4] = {0, -3, 1, 2};
    double vectors[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};   // columns belong to -3, 1, 2
    sort_eigenpairs_abs(values, vectors, 3);
    EXPECT_EQ(values[1], 1);
    EXPECT_EQ(values[2], 2);
    EXPECT_EQ(values[3], -3);
    EXPECT_EQ(vectors[0], 2);
    EXPECT_EQ(vectors[1], 3);
    EXPECT_EQ(vectors[2], 1);
    // Here the sign counts: 3, -1, 2 becomes -1, 2, 3, and the columns move in the same way.
    double v2[4] = {0, 3, -1, 2};
    double w2[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    sort_eigenpairs(v2, w2, 3);
    EXPECT_EQ(v2[1], -1);
    EXPECT_EQ(v2[3], 3);
    EXPECT_EQ(w2[0], 2);
    EXPECT_EQ(w2[2], 1);
}

TEST(DenseMatrix, LuSolveAndErrorNumbers)
{
    // The leading 0 makes a row exchange necessary before the first elimination step.
    double r0[3] = {0, 2, 1}, r1[3] = {1, 1, 1}, r2[3] = {4, 1, 0};
    double *rows[3] = {r0, r1, r2};
    std::int32_t perm[3], sign = 9;
    const double b[3] = {3, 3, 5};   // x = (1, 1, 1)
    double x[3];
    // The matrix is passed as input and as place for the factors, so r0, r1 and r2 no longer hold
    // the system afterwards.
    ASSERT_EQ(dense_lu_solve(0, 3, rows, rows, perm, b, x, &sign), 0);
    for (double v : x)
        EXPECT_NEAR(v, 1.0, 1e-14);
    EXPECT_NE(sign, 0);

    // A row of zeros has its own error number, 3, distinct from the 4 for a matrix that proves
    // singular although no row is zero.
    double z0[2] = {1, 2}, z1[2] = {0, 0};
    double *zero_row[2] = {z0, z1};
    std::int32_t p2[2];
    EXPECT_EQ(dense_lu_decompose(2, zero_row, zero_row, p2, &sign), 3);
    // No row is zero, but the first two are equal. Eliminating one with the other leaves 0, 0, 0,
    // so the last pivot vanishes and the sign is set to 0.
    double s0[3] = {1, 2, 3}, s1[3] = {1, 2, 3}, s2[3] = {0, 1, 5};
    double *singular[3] = {s0, s1, s2};
    EXPECT_EQ(dense_lu_decompose(3, singular, singular, perm, &sign), 4);
    EXPECT_EQ(sign, 0);
    // Errors in the arguments: 7 is not a valid mode, and in the next call an order of 1 is
    // refused.
    EXPECT_EQ(dense_lu_solve(7, 3, rows, rows, perm, b, x, &sign), 5);
    EXPECT_EQ(dense_lu_solve(0, 1, rows, rows, perm, b, x, &sign), 1);
}

} // namespace

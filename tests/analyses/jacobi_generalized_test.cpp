// jacobi_generalized on small problems with known eigenpairs: results,
// X^T B X = I, the first-sweep exit of diagonal input, the unscaled 1 x 1
// case and the two ways a definite-looking problem fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/analyses/jacobi_generalized.h"
#include "support/solver_scope.h"

namespace {

// One definite problem with its known answer. The order q comes from the number of eigenvalues, so
// A and B must each hold q * q values. The eigenvalues are listed ascending because the test
// compares them with a sorted copy of the result.
struct JacobiCase {
    const char *name;
    std::vector<double> A, B;         // row-major q x q
    std::vector<double> eigenvalues;  // ascending
};

// gtest builds a fresh fixture for each test, so each one starts with an empty temporary file as
// the solver's console.
struct Jacobi : ::testing::Test {
    SolverScope scope;
    std::FILE *console = std::tmpfile();
    void SetUp() override { run_context.console_out = console; }
    void TearDown() override
    {
        // Cleared before the close, so that run_context never points at a closed stream.
        run_context.console_out = nullptr;
        std::fclose(console);
    }
    std::string printed()
    {
        // A stream that was written to must be flushed or repositioned before it is read; the
        // rewind also makes the text start from the first byte.
        std::fflush(console);
        std::rewind(console);
        std::string s;
        // An int, because EOF has to stay distinct from every character value.
        int c;
        while ((c = std::fgetc(console)) != EOF)
            s.push_back(static_cast<char>(c));
        return s;
    }
};

// (X^T B X)(i, j) for the original B.
double xtbx(const std::vector<double> &X, const std::vector<double> &B, int q, int i, int j)
{
    // Eigenvectors are the columns of the row-major X: X[r * q + i] is component r of vector i.
    double s = 0.0;
    for (int r = 0; r < q; ++r)
        for (int c = 0; c < q; ++c)
            s += X[static_cast<std::size_t>(r * q + i)] * B[static_cast<std::size_t>(r * q + c)] *
                 X[static_cast<std::size_t>(c * q + j)];
    return s;
}

TEST_F(Jacobi, EigenpairsOfDefiniteProblems)
{
    const double r2 = std::sqrt(2.0);
    const JacobiCase cases[] = {
        {"B = I", {2, 1, 1, 2}, {1, 0, 0, 1}, {1, 3}},
        {"B = diag(2, 1)", {6, 2, 2, 3}, {2, 0, 0, 1}, {3 - r2, 3 + r2}},
        {"3 x 3", {4, 1, 0, 1, 3, 1, 0, 1, 2}, {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {3 - std::sqrt(3.0), 3, 3 + std::sqrt(3.0)}},
    };
    for (const JacobiCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int q = static_cast<int>(c.eigenvalues.size());
        // The solver writes into A and B, so it gets copies and the residuals below use c.A and
        // c.B. Eigenvalues come back in lambda[1..q], hence the extra element, while X is 0-based.
        std::vector<double> A = c.A, B = c.B, X(c.A.size()), lambda(static_cast<std::size_t>(q) + 1);
        ASSERT_EQ(jacobi_generalized(A.data(), B.data(), X.data(), lambda.data(), q), 0);
        // Only this copy is sorted: lambda[i + 1] must stay paired with column i of X for the
        // residual check.
        std::vector<double> sorted(lambda.begin() + 1, lambda.end());
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < q; ++i)
            EXPECT_NEAR(sorted[static_cast<std::size_t>(i)], c.eigenvalues[static_cast<std::size_t>(i)], 1e-12);
        for (int i = 0; i < q; ++i) {
            // A x_i = lambda_i B x_i with the original matrices, X^T B X = I
            for (int r = 0; r < q; ++r) {
                double ax = 0.0, bx = 0.0;
                for (int k = 0; k < q; ++k) {
                    ax += c.A[static_cast<std::size_t>(r * q + k)] * X[static_cast<std::size_t>(k * q + i)];
                    bx += c.B[static_cast<std::size_t>(r * q + k)] * X[static_cast<std::size_t>(k * q + i)];
                }
                EXPECT_NEAR(ax, lambda[static_cast<std::size_t>(i) + 1] * bx, 1e-12);
            }
            for (int j = 0; j < q; ++j)
                EXPECT_NEAR(xtbx(X, c.B, q, i, j), i == j ? 1.0 : 0.0, 1e-13);
        }
        // the upper triangle is copied into the lower one
        for (int i = 0; i < q; ++i)
            for (int j = i + 1; j < q; ++j) {
                EXPECT_EQ(A[static_cast<std::size_t>(j * q + i)], A[static_cast<std::size_t>(i * q + j)]);
                EXPECT_EQ(B[static_cast<std::size_t>(j * q + i)], B[static_cast<std::size_t>(i * q + j)]);
            }
    }
    // Checked once after the loop: none of the successful solves may print anything.
    EXPECT_EQ(printed(), "");
}

TEST_F(Jacobi, DiagonalInputEndsInTheFirstSweep)
{
    std::vector<double> A = {8, 0, 0, 0, 3, 0, 0, 0, 5}, B = {4, 0, 0, 0, 9, 0, 0, 0, 0.25};
    std::vector<double> X(9), lambda(4);
    ASSERT_EQ(jacobi_generalized(A.data(), B.data(), X.data(), lambda.data(), 3), 0);
    // Each eigenvalue is A(i, i) / B(i, i), here 8 / 4, 3 / 9 and 5 / 0.25, left in diagonal order
    // rather than sorted. Column i of X is the unit vector divided by sqrt(B(i, i)), which gives
    // 0.5, 1/3 and 2.
    EXPECT_EQ(lambda[1], 2.0);
    EXPECT_EQ(lambda[2], 3.0 / 9.0);
    EXPECT_EQ(lambda[3], 20.0);
    const std::vector<double> expected = {0.5, 0, 0, 0, 1.0 / 3.0, 0, 0, 0, 2.0};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(X[i], expected[i]) << i;
}

TEST_F(Jacobi, OneByOneIsNotScaled)
{
    double A = 6.0, B = 4.0, X = 0.0, lambda[2] = {0.0, 0.0};
    ASSERT_EQ(jacobi_generalized(&A, &B, &X, lambda, 1), 0);
    EXPECT_EQ(lambda[1], 1.5);
    // Scaling to X^T B X = 1 would give 1 / sqrt(4) = 0.5; for q = 1 the vector stays 1.
    EXPECT_EQ(X, 1.0);
}

TEST_F(Jacobi, IndefiniteAfterTheSweepPrintsC)
{
    // positive diagonals, eigenvalues 3 and -1: the sweep leaves A(2, 2) < 0
    std::vector<double> A = {1, 2, 2, 1}, B = {1, 0, 0, 1}, X(4), lambda(3);
    EXPECT_EQ(jacobi_generalized(A.data(), B.data(), X.data(), lambda.data(), 2), -1);
    // The line shows index 2 with A(2, 2) = -2 and B(2, 2) = 2, whose ratio is the eigenvalue -1.
    EXPECT_EQ(printed(), "\n2  -2.000000e+00  2.000000e+00\nc\n");
}

TEST_F(Jacobi, ZeroDiagonalIsRefusedBeforeAnyRotation)
{
    // X is filled with 7 so that any write to it before the refusal would show.
    std::vector<double> A = {0, 1, 1, 2}, B = {1, 0.5, 0.5, 1}, X(4, 7.0), lambda(3);
    const std::vector<double> A0 = A, B0 = B;
    EXPECT_EQ(jacobi_generalized(A.data(), B.data(), X.data(), lambda.data(), 2), -1);
    EXPECT_EQ(A, A0);
    EXPECT_EQ(B, B0);
    EXPECT_EQ(X, std::vector<double>(4, 7.0));
    EXPECT_EQ(printed(), "\ni:1  ha:0.000000  hb:1.000000\n");
}

TEST_F(Jacobi, RotationWithoutRealSolutionPrintsB)
{
    // both indefinite with positive diagonals, complex eigenvalues: the
    // rotation's discriminant is negative
    std::vector<double> A = {0.5, -2, -2, 0.5}, B = {0.5, -3, -3, 1}, X(4), lambda(3);
    // det(A - x B) = -8.5 x^2 + 11.25 x - 3.75 has the discriminant 126.5625 - 127.5 < 0, so no
    // real eigenvalue exists.
    EXPECT_EQ(jacobi_generalized(A.data(), B.data(), X.data(), lambda.data(), 2), -1);
    EXPECT_EQ(printed(), "\nb\n");
}

} // namespace

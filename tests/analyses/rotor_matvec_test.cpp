// The rotor product: two workers against the single-thread product (bitwise
// on exact integer sums, within a few ulps on real values), the worker
// counts that stop, and workers that end with their run.
#include "solver/analyses/rotor_matvec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "equations/sparse_fixture.h"
#include "support/solver_scope.h"
#include "support/thread_count.h"

namespace {


// A banded symmetric matrix of order n (upper rows up to `band` columns
// right of the diagonal, some left out) with values from value().
template <class Value>
CompactMatrix banded(int n, int band, std::mt19937 &rng, Value value)
{
    // Columns count from 1 but the outer vector from 0, so row r is kept at index r - 1.
    std::vector<std::vector<std::pair<int, double>>> rows(static_cast<std::size_t>(n));
    std::bernoulli_distribution keep(0.7);
    for (int r = 1; r <= n; ++r) {
        // The diagonal is stored in every row and comes first; only entries to its right can be
        // left out, so no row is empty.
        rows[static_cast<std::size_t>(r - 1)].push_back({r, value()});
        for (int c = r + 1; c <= std::min(n, r + band); ++c)
            if (keep(rng))
                rows[static_cast<std::size_t>(r - 1)].push_back({c, value()});
    }
    return compact_from_rows(rows);
}

// Each test gets a new fixture, so the generator restarts from the same seed and a test's matrices
// don't depend on which tests ran before.
struct RotorMatvec : ::testing::Test {
    SolverScope scope;
    std::mt19937 rng{29};
};

// Entries and x stay within 50 in size and a row has at most 13 terms, so no sum exceeds 13 * 2500
// = 32500. Doubles hold such integers exactly, and the order of summation can't change a bit.
TEST_F(RotorMatvec, TwoWorkersEqualTheSerialProductBitwiseOnExactSums)
{
    std::uniform_int_distribution<int> small(-50, 50);
    for (int n : {1, 2, 7, 10, 301}) {
        SCOPED_TRACE(n);
        const CompactMatrix a = banded(n, 6, rng, [&] { return static_cast<double>(small(rng)); });
        // The two results start with different fills, so an element that neither product writes,
        // index 0 included, fails the comparison.
        std::vector<double> x(static_cast<std::size_t>(n) + 1), serial(x.size(), 7.0), parallel(x.size(), -3.0);
        for (int i = 1; i <= n; ++i)
            x[static_cast<std::size_t>(i)] = small(rng);
        rotor_matvec(a, x.data(), serial.data(), 1);
        RotorMatvecWorkers workers(n);
        ASSERT_TRUE(workers.running());
        // The same workers serve all three products; partial sums left from one would show up in
        // the next.
        for (int repeat = 0; repeat < 3; ++repeat) {
            rotor_matvec(a, x.data(), parallel.data(), 2);
            EXPECT_EQ(parallel, serial);
        }
        // With one row the only entry is the diagonal, which must count once and not be mirrored
        // like an entry right of it.
        if (n == 1) {
            EXPECT_EQ(serial[1], a.values[0] * x[1]);
        }
    }
}

TEST_F(RotorMatvec, RealValuesDifferByAFewUlpsOfTheAbsoluteSum)
{
    std::uniform_real_distribution<double> real(-1.0, 1.0);
    const int n = 2000;
    const CompactMatrix a = banded(n, 40, rng, [&] { return real(rng) * 1e6; });
    std::vector<double> x(static_cast<std::size_t>(n) + 1), serial(x.size()), parallel(x.size());
    for (int i = 1; i <= n; ++i)
        x[static_cast<std::size_t>(i)] = real(rng);
    rotor_matvec(a, x.data(), serial.data(), 1);
    RotorMatvecWorkers workers(n);
    rotor_matvec(a, x.data(), parallel.data(), 2);
    // the absolute sums sum |a| |x| of every row, both triangles
    std::vector<double> bound(x.size(), 0.0);
    // Only the upper triangle is stored, so an entry right of the diagonal adds to row i and,
    // mirrored, to row j.
    for (int i = 1; i <= n; ++i)
        for (int p = 0; p < a.row_len[static_cast<std::size_t>(i)]; ++p) {
            const int j = a.row_cols[static_cast<std::size_t>(i)][p];
            const double v = std::fabs(a.row_vals[static_cast<std::size_t>(i)][p]);
            bound[static_cast<std::size_t>(i)] += v * std::fabs(x[static_cast<std::size_t>(j)]);
            if (j != i)
                bound[static_cast<std::size_t>(j)] += v * std::fabs(x[static_cast<std::size_t>(i)]);
        }
    const double eps = std::numeric_limits<double>::epsilon();
    int differing = 0;
    for (int i = 1; i <= n; ++i) {
        const double d = std::fabs(parallel[static_cast<std::size_t>(i)] - serial[static_cast<std::size_t>(i)]);
        // Rounding errors grow with the size of the terms, not with a sum that may nearly cancel.
        // An inner row has about 57 terms averaging 2.5e5, so its bound is near 1.4e7 and the
        // tolerance near 1.3e-8.
        EXPECT_LE(d, 4.0 * eps * bound[static_cast<std::size_t>(i)]) << "row " << i;
        differing += d > 0.0;
    }
    // the split changes the order of the sums of many rows
    EXPECT_GT(differing, 0);
}

TEST_F(RotorMatvec, OtherWorkerCountsStop)
{
    const CompactMatrix a = compact_from_rows({{{1, 2.0}, {2, 1.0}}, {{2, 3.0}}});
    std::vector<double> x{0.0, 1.0, 1.0}, y(3);
    EXPECT_EQ(STOP_MESSAGE(rotor_matvec(a, x.data(), y.data(), 3)), "unexpected error");
    EXPECT_EQ(STOP_MESSAGE(rotor_matvec(a, x.data(), y.data(), 0)), "unexpected error");
    // two workers that were never started
    EXPECT_EQ(STOP_MESSAGE(rotor_matvec(a, x.data(), y.data(), 2)), "unexpected error");
    RotorMatvecWorkers workers(2);
    EXPECT_EQ(STOP_MESSAGE(rotor_matvec(a, x.data(), y.data(), 3)), "unexpected error");
    // A second set of workers can't be started while the first exists, and the product below shows
    // that the first still works after these stops.
    EXPECT_EQ(STOP_MESSAGE(RotorMatvecWorkers second(2)), "unexpected error");
    rotor_matvec(a, x.data(), y.data(), 2);
    // The stored rows stand for the matrix (2 1; 1 3), so x = (1, 1) gives 3 and 4.
    EXPECT_EQ(y, (std::vector<double>{0.0, 3.0, 4.0}));
}

TEST_F(RotorMatvec, WorkersEndWithTheirScopeAlsoOnTheErrorExit)
{
    const int before = thread_count();
    ASSERT_GT(before, 0);
    const CompactMatrix a = compact_from_rows({{{1, 2.0}}});
    std::vector<double> x{0.0, 1.0}, y(2);
    // The second round can only start its workers if the first gave up its place at the end of its
    // scope.
    for (int run = 0; run < 2; ++run) {
        RotorMatvecWorkers workers(1);
        EXPECT_EQ(thread_count(), before + 2);
        rotor_matvec(a, x.data(), y.data(), 2);
    }
    EXPECT_EQ(thread_count_settled(before), before);
    // The count 5 stops while the workers are alive, so their scope is left through the stop, and
    // both threads must still end.
    EXPECT_EQ(STOP_MESSAGE({
                  RotorMatvecWorkers workers(1);
                  rotor_matvec(a, x.data(), y.data(), 2);
                  rotor_matvec(a, x.data(), y.data(), 5);
              }),
              "unexpected error");
    EXPECT_EQ(thread_count_settled(before), before);
}

} // namespace

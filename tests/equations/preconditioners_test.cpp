// Preconditioners: the fill budgets, the selection with its tie rule, the
// incomplete Cholesky factorisation of every modification kind against a
// transcription of its rules on dense rows, the shift retry and its bound,
// the post-processing, and the dispatch of make_preconditioner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "equations/iterative_fixture.h"
#include "solver/equations/preconditioners.h"

namespace {

// ---------------------------------------------------------------- transcriptions

// The selection as stated: k times the largest magnitude not yet picked, a
// strictly larger one replacing the current choice.
std::vector<std::int32_t> literal_selection(const std::vector<double> &mags, const std::vector<std::int32_t> &cols,
                                            std::int32_t k)
{
    const std::size_t m = mags.size();
    std::vector<bool> picked(m, false);
    // The loop also stops at m, so a k above the number of candidates picks them all and `at`
    // cannot run out of unpicked ones.
    for (std::int32_t r = 0; r < k && r < static_cast<std::int32_t>(m); ++r) {
        // Magnitudes are zero or more, so a start of -1 lets even a zero entry win a round. A
        // start of 0 would leave `at` at m and index past the end of `picked`.
        double best = -1.0;
        std::size_t at = m;
        // The upward scan with a strict comparison is the tie rule: of two equal magnitudes the
        // one at the lower index stays chosen.
        for (std::size_t i = 0; i < m; ++i)
            if (!picked[i] && mags[i] > best) {
                best = mags[i];
                at = i;
            }
        picked[at] = true;
    }
    // Two passes in index order form the result, the picked columns first and then the rest. Both
    // groups therefore keep the order of the input, whichever order the picks were made in.
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < m; ++i)
        if (picked[i])
            out.push_back(cols[i]);
    for (std::size_t i = 0; i < m; ++i)
        if (!picked[i])
            out.push_back(cols[i]);
    return out;
}

using Row = std::vector<std::pair<std::int32_t, double>>;   // diagonal first, then ascending

// One attempt of the incomplete Cholesky factorisation on rows of (column,
// value), written out step by step from its rules.
int literal_ic(const DenseRows &d, const std::vector<std::int32_t> &budget, int kind, double s, std::vector<Row> &u)
{
    const std::int32_t n = static_cast<std::int32_t>(d.size());
    // Rows and columns count from 1, as in the factor under test, so row 0 stays empty and the
    // dense rows are read at i - 1 and j - 1.
    std::vector<Row> a(static_cast<std::size_t>(n) + 1);
    // Only the upper triangle is taken. The diagonal is stored even when it is zero, because the
    // code below relies on a[i][0] being the diagonal of row i.
    for (std::int32_t i = 1; i <= n; ++i)
        for (std::int32_t j = i; j <= n; ++j)
            if (j == i || d[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] != 0.0)
                a[static_cast<std::size_t>(i)].push_back({j, d[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]});
    // Kind 1 adds the same absolute amount s to all diagonals before the elimination starts.
    if (kind == 1)
        for (std::int32_t i = 1; i <= n; ++i)
            a[static_cast<std::size_t>(i)][0].second += s;
    // Kind 2 moves the share s of a positive off-diagonal entry onto the diagonals of both its row
    // and its column. With s = 0.3 an entry of 0.5 becomes 0.35 and both diagonals gain 0.15, so
    // the row sums of the symmetric matrix stay the same. Negative entries are left alone.
    if (kind == 2)
        for (std::int32_t i = 1; i <= n; ++i)
            for (std::size_t q = 1; q < a[static_cast<std::size_t>(i)].size(); ++q) {
                double &v = a[static_cast<std::size_t>(i)][q].second;
                if (v > 0.0) {
                    // Both diagonals must be raised before v is overwritten, since v is a
                    // reference into the row and the shares are taken from its old value.
                    a[static_cast<std::size_t>(i)][0].second += s * v;
                    a[static_cast<std::size_t>(a[static_cast<std::size_t>(i)][q].first)][0].second += s * v;
                    v = (1.0 - s) * v;
                }
            }
    u.assign(static_cast<std::size_t>(n) + 1, Row{});
    // Row t enters these lists when it is finished, so the rows in a list ascend. That fixes the
    // order of the subtractions below, on which the last bits of the results depend.
    std::vector<std::vector<std::int32_t>> holders(static_cast<std::size_t>(n) + 1);   // rows of U with column t
    for (std::int32_t t = 1; t <= n; ++t) {
        double dd = a[static_cast<std::size_t>(t)][0].second;
        // Looks up U(k, c) by a linear search. A miss means that `holders` and the rows of U
        // disagree, which is a mistake in this transcription and is reported as a test failure.
        auto entry = [&u](std::int32_t k, std::int32_t c) {
            for (const auto &e : u[static_cast<std::size_t>(k)])
                if (e.first == c)
                    return e.second;
            ADD_FAILURE() << "row " << k << " lacks column " << c;
            return 0.0;
        };
        // The pivot is a_tt minus the squares of the entries above it in column t. The value read
        // from a[t][0] already holds what kind 3 added while earlier rows were worked on.
        for (std::int32_t k : holders[static_cast<std::size_t>(t)]) {
            const double v = entry(k, t);
            dd -= v * v;
        }
        // The working row is an ordered map, so its columns come out ascending even though fill is
        // inserted in between. The tie rule of the selection needs that order.
        std::map<std::int32_t, double> w;
        for (std::size_t q = 1; q < a[static_cast<std::size_t>(t)].size(); ++q)
            w[a[static_cast<std::size_t>(t)][q].first] = a[static_cast<std::size_t>(t)][q].second;
        for (std::int32_t k : holders[static_cast<std::size_t>(t)]) {
            const double v = entry(k, t);
            // Columns up to t are passed over: they are the diagonal of row k and entries that
            // belong to rows already done or to the pivot itself.
            for (const auto &[c, val] : u[static_cast<std::size_t>(k)])
                if (c > t) {
                    // A column that A does not have in this row is fill. It starts from zero and
                    // then competes for a place in the budget like the entries of A.
                    if (!w.count(c))
                        w[c] = 0.0;
                    w[c] -= v * val;
                }
        }
        std::vector<double> mags;
        std::vector<std::int32_t> cols;
        for (const auto &[c, v] : w) {
            cols.push_back(c);
            mags.push_back(std::fabs(v));
        }
        const std::int32_t m = static_cast<std::int32_t>(cols.size());
        // The budget counts the diagonal, hence one less for the off-diagonal entries. A budget of
        // 3 keeps the two largest.
        const std::int32_t keep = std::min(m, budget[static_cast<std::size_t>(t)] - 1);
        const std::vector<std::int32_t> order = literal_selection(mags, cols, keep);
        // Tested before the square root of kind 3. The negated comparison also rejects a pivot
        // that is not a number.
        if (!(dd > 0.0))
            return -1;
        // Kind 3 makes up for dropped entries: s times the magnitude each would have had in U goes
        // to the pivot of this row and to the diagonal of the dropped column. The root v is taken
        // once, before any addition, so the amounts do not depend on how far dd has already grown.
        // Since c is greater than t, the diagonal is changed before row c reads it.
        if (kind == 3) {
            const double v = std::sqrt(dd);
            for (std::int32_t q = keep; q < m; ++q) {
                const std::int32_t c = order[static_cast<std::size_t>(q)];
                const double add = s * std::fabs(w[c] / v);
                dd += add;
                a[static_cast<std::size_t>(c)][0].second += add;
            }
        }
        if (!(dd > 0.0))
            return -1;
        const double utt = std::sqrt(dd);
        u[static_cast<std::size_t>(t)].push_back({t, utt});
        // Only kept entries reach U and `holders`, so a dropped one has no effect on later rows
        // beyond the kind 3 additions. The division uses the final pivot, with those additions
        // included.
        for (std::int32_t q = 0; q < keep; ++q) {
            const std::int32_t c = order[static_cast<std::size_t>(q)];
            u[static_cast<std::size_t>(t)].push_back({c, w[c] / utt});
            holders[static_cast<std::size_t>(c)].push_back(t);
        }
    }
    return 0;
}

std::vector<std::int32_t> row_lengths(const CompactMatrix &a)
{
    return a.row_len;
}

// ---------------------------------------------------------------- budgets and selection

TEST(FillBudgets, ExampleAndEveryDistribution)
{
    // Four rows with 8 entries in all, index 0 unused. The room of row i is the n - i + 1 places
    // from the diagonal to the last column, here 4, 3, 2 and 1, and it caps the budgets below.
    const std::vector<std::int32_t> len = {0, 3, 2, 2, 1};
    EXPECT_EQ(fill_budgets(len, 4, 8, 1.0, 1, {}), (std::vector<std::int32_t>{0, 3, 2, 2, 1}));
    // type 2 raises every budget to the average (2), within the row's room
    EXPECT_EQ(fill_budgets(len, 4, 8, 0.3, 2, {}), (std::vector<std::int32_t>{0, 2, 2, 2, 1}));
    // type 1 floors at max(a div 5, 2): rows of 40 with a premem of 0.1
    const std::vector<std::int32_t> long_rows(101, 40);
    const std::vector<std::int32_t> b1 = fill_budgets(long_rows, 100, 4000, 0.1, 1, {});
    EXPECT_EQ(b1[1], 8);      // max(t(0.1 x 40.1) = 4, 40 div 5 = 8)
    // Row 97 of 100 has only the places 97 to 100, so the room wins over the floor of 8.
    EXPECT_EQ(b1[97], 4);     // r = 4
    EXPECT_EQ(b1[100], 1);
    // type 3: widths scaled to the entries, at least the row length
    const std::vector<std::int32_t> band = {0, 4, 2, 2, 1};   // sum 9
    // Scaling by 8/9 brings a width of 2 below 2, so the row length decides in rows 2 and 3. With
    // the factor 4 in the next check the room decides instead: 4 x 4 x 8/9 is about 14, cut to 4.
    EXPECT_EQ(fill_budgets(len, 4, 8, 1.0, 3, band), (std::vector<std::int32_t>{0, 3, 2, 2, 1}));
    EXPECT_EQ(fill_budgets(len, 4, 8, 4.0, 3, band), (std::vector<std::int32_t>{0, 4, 3, 2, 1}));
    // a huge factor stays within the row's room instead of overflowing
    EXPECT_EQ(fill_budgets(len, 4, 8, 1e300, 1, {}), (std::vector<std::int32_t>{0, 4, 3, 2, 1}));
    SolverScope scope;
    EXPECT_EQ(STOP_MESSAGE(fill_budgets(len, 4, 8, 1.0, 4, {})), "unknown value for PrecondDistribType");
}

TEST(SelectLargestEntries, TiesKeepTheLowerColumnAndGroupsAscend)
{
    // Both fives are picked first, then one of the two twos. Column 3 wins over column 7, which
    // gives the kept group 3, 4, 9 and the dropped group 7, 12, with the magnitudes moved along
    // with their columns.
    double mags[] = {2.0, 5.0, 2.0, 5.0, 1.0};
    std::int32_t cols[] = {3, 4, 7, 9, 12};
    EXPECT_EQ(select_largest_entries(mags, cols, 5, 3), 3);
    EXPECT_EQ(std::vector<std::int32_t>(cols, cols + 5), (std::vector<std::int32_t>{3, 4, 9, 7, 12}));
    EXPECT_EQ(std::vector<double>(mags, mags + 5), (std::vector<double>{2.0, 5.0, 5.0, 2.0, 1.0}));
    // m below k keeps all, k = 0 none
    std::int32_t few[] = {2, 5};
    double few_mags[] = {1.0, 3.0};
    EXPECT_EQ(select_largest_entries(few_mags, few, 2, 4), 2);
    EXPECT_EQ(few[0], 2);
    EXPECT_EQ(select_largest_entries(few_mags, few, 2, 0), 0);

    // random candidates with many equal magnitudes against the rule as stated
    std::mt19937 random(7);
    // Five levels, zero among them, for up to 40 candidates make ties frequent, which is where a
    // wrong selection would show.
    std::uniform_int_distribution<int> level(0, 4), count(1, 40);
    for (int trial = 0; trial < 300; ++trial) {
        const int m = count(random);
        std::vector<double> v(static_cast<std::size_t>(m));
        std::vector<std::int32_t> c(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i) {
            v[static_cast<std::size_t>(i)] = 0.5 * level(random);
            // The columns are distinct and ascending, so comparing the column order alone reveals
            // which of several equal entries was taken.
            c[static_cast<std::size_t>(i)] = 3 * i + 1;
        }
        // Both ends are possible: k = 0 keeps nothing and k = m keeps everything.
        const std::int32_t k = std::uniform_int_distribution<int>(0, m)(random);
        const std::vector<std::int32_t> expected = literal_selection(v, c, k);
        select_largest_entries(v.data(), c.data(), m, k);
        EXPECT_EQ(c, expected) << "trial " << trial;
    }
}

// ---------------------------------------------------------------- incomplete Cholesky

struct IncompleteCholesky : IterativeJob {
    // One factor is shared by all attempts of a test, so the tests release it with
    // free_preconditioner before they build into it again.
    PreconditionerFactor factor;
    std::string out;

    // Runs one factorisation without the shift retry and returns its code. The console output is
    // kept in `out`, so that a test can look for the pivot message of a failed attempt.
    int attempt(double mem, int kind, double s, std::int32_t distrib = 1)
    {
        testing::internal::CaptureStdout();
        const int r = incomplete_cholesky(job.c_str(), factor, mem, "COMP_K", kind, s, distrib, 3);
        out = testing::internal::GetCapturedStdout();
        return r;
    }
};

TEST_F(IncompleteCholesky, EveryKindAndBudgetAsTheRulesStateThem)
{
    const struct {
        // The four shapes with 3 distributions, 3 budgets, 3 kinds and 2 shifts give 216 runs.
        int n, band;
        double density, dominance;
    } shapes[] = {{60, 12, 0.6, 1.05}, {150, 25, 0.35, 0.9}, {90, 40, 0.9, 1.2}, {80, 20, 0.7, 0.25}};
    int failures = 0, compared = 0;
    for (const auto &shape : shapes)
        for (std::int32_t distrib : {1, 2, 3})
            for (double mem : {0.3, 1.0, 2.5})
                for (int kind : {1, 2, 3})
                    for (double s : {0.0, 0.3}) {
                        SCOPED_TRACE(testing::Message() << "n " << shape.n << " distrib " << distrib << " mem " << mem
                                                        << " kind " << kind << " s " << s);
                        // The seed depends on the size and the distribution only, so all budgets,
                        // kinds and shifts within one distribution work on the same matrix.
                        const DenseRows d = random_spd(shape.n, shape.band, shape.density, shape.dominance,
                                                       static_cast<unsigned>(shape.n + distrib));
                        const CompactMatrix a = compact_from_dense(d);
                        write_matrix(a);
                        WriteCompactBand(job.c_str(), "BAND_COMP_K", a, 3);
                        // The band widths are written and read back through the job folder, so the
                        // reference budgets start from stored widths. They matter for distribution
                        // 3.
                        std::vector<std::int32_t> band = ReadCompactBand(job.c_str(), "BAND_COMP_K", 3);
                        const std::vector<std::int32_t> budget =
                            fill_budgets(row_lengths(a), a.n, a.nnz, mem, distrib, band);
                        std::vector<Row> u;
                        const int expected = literal_ic(d, budget, kind, s, u);
                        free_preconditioner(factor);
                        // The return codes must agree for failures as well: both sides give up on
                        // the same matrices, not merely agree where both succeed.
                        ASSERT_EQ(attempt(mem, kind, s, distrib), expected);
                        if (expected != 0) {
                            ++failures;
                            EXPECT_NE(out.find("Rii:"), std::string::npos);
                            continue;
                        }
                        ++compared;
                        ASSERT_EQ(factor.n, a.n);
                        for (std::int32_t t = 1; t <= a.n; ++t) {
                            const Row &row = u[static_cast<std::size_t>(t)];
                            ASSERT_EQ(factor.row_len[static_cast<std::size_t>(t)], static_cast<std::int32_t>(row.size()))
                                << "row " << t;
                            EXPECT_LE(factor.row_len[static_cast<std::size_t>(t)], budget[static_cast<std::size_t>(t)]);
                            for (std::size_t q = 0; q < row.size(); ++q) {
                                EXPECT_EQ(factor.row_cols[static_cast<std::size_t>(t)][q], row[q].first);
                                // The values are compared exactly, without a tolerance. Reordering
                                // the subtractions or dividing at another point in the
                                // factorisation can change the last bit and fail here, even if the
                                // result is mathematically the same.
                                EXPECT_EQ(factor.row_vals[static_cast<std::size_t>(t)][q], row[q].second)
                                    << "row " << t << " entry " << q;
                            }
                        }
                        // the transposed lists name exactly the rows that hold each column
                        PreconditionerFactor copy;
                        // The copy takes over just the rows, whose pointers still lead into the
                        // storage of `factor`, and has its lists rebuilt from them. This checks
                        // the lists left by the factorisation against ones derived independently.
                        copy.n = factor.n;
                        copy.row_len = factor.row_len;
                        copy.row_cols = factor.row_cols;
                        make_factor_transposed_lists(copy);
                        for (std::int32_t j = 1; j <= a.n; ++j)
                            ASSERT_EQ(std::vector<std::int32_t>(factor.col_rows[static_cast<std::size_t>(j)],
                                                                factor.col_rows[static_cast<std::size_t>(j)] +
                                                                    factor.col_len[static_cast<std::size_t>(j)]),
                                      std::vector<std::int32_t>(copy.col_rows[static_cast<std::size_t>(j)],
                                                                copy.col_rows[static_cast<std::size_t>(j)] +
                                                                    copy.col_len[static_cast<std::size_t>(j)]))
                                << "column " << j;
                    }
    // the shapes reach both outcomes
    EXPECT_GT(compared, 100);
    // Without these two bounds the loop could pass while comparing nothing but failures, or
    // without ever reaching the failing path.
    EXPECT_GT(failures, 0);
}

TEST_F(IncompleteCholesky, ExactFactorOfABandWithoutHoles)
{
    // a tridiagonal matrix has no fill: the factor is its Cholesky factor
    const int n = 30;
    DenseRows d(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) {
        // With 2 on the diagonal and -1 beside it, eliminating a row changes only the next
        // diagonal, so a budget equal to the row length drops nothing.
        d[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = 2.0;
        if (i + 1 < n)
            d[static_cast<std::size_t>(i)][static_cast<std::size_t>(i + 1)] = d[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(i)] = -1.0;
    }
    write_matrix(d);
    ASSERT_EQ(attempt(1.0, 3, 0.0), 0);
    const DenseRows u = dense_of(factor);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
            // Entry (i, j) of U transposed times U. The sum can end at k = i because U is zero
            // below its diagonal, and j starts at i because the product is symmetric.
            double sum = 0.0;
            for (int k = 0; k <= i; ++k)
                sum += u[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] * u[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
            EXPECT_NEAR(sum, d[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 1e-14) << i << " " << j;
        }
    EXPECT_NE(out.find("  30/30\n"), std::string::npos);
}

// With "-premem" below 1 a budget is smaller than its row of A: the row is
// still read whole into its area, and the factor row keeps at most b_t - 1
// off-diagonal entries (the address sanitizer run watches the areas).
TEST_F(IncompleteCholesky, BudgetBelowTheRowLength)
{
    const DenseRows d = random_spd(200, 40, 0.8, 1.1, 3);
    const CompactMatrix a = compact_from_dense(d);
    write_matrix(a);
    const std::vector<std::int32_t> budget = fill_budgets(a.row_len, a.n, a.nnz, 0.5, 1, {});
    int shorter = 0;
    for (std::int32_t t = 1; t <= a.n; ++t)
        shorter += budget[static_cast<std::size_t>(t)] < a.row_len[static_cast<std::size_t>(t)];
    // Makes sure the case is really met: more than half of the 200 rows must have a budget below
    // their length.
    ASSERT_GT(shorter, 100);
    for (int kind : {1, 2, 3}) {
        free_preconditioner(factor);
        ASSERT_EQ(attempt(0.5, kind, 0.1), 0) << kind;
        for (std::int32_t t = 1; t <= a.n; ++t)
            EXPECT_LE(factor.row_len[static_cast<std::size_t>(t)] - 1, budget[static_cast<std::size_t>(t)] - 1) << t;
    }
}

TEST_F(IncompleteCholesky, ShiftRetryReportsTheSelectedShift)
{
    // kind 1 adds S to the pivots: [[1, 1.05], [1.05, 1]] needs S > 0.05
    write_matrix(DenseRows{{1.0, 1.05}, {1.05, 1.0}});
    // A start value no shift can take, so that the check below proves the routine has set it.
    double s = -1.0;
    int attempts = 0;
    testing::internal::CaptureStdout();
    build_ic_preconditioner(job.c_str(), factor, 1.0, "COMP_K", 1, 0.0, 1, 3, &s, &attempts);
    std::string text = testing::internal::GetCapturedStdout();
    // The second pivot is (1 + S) - 1.1025 / (1 + S). At S = 0.03 it is about -0.04 and at 0.07
    // about +0.04, so the fourth attempt is the first to succeed.
    EXPECT_DOUBLE_EQ(s, 0.07);
    EXPECT_EQ(attempts, 4);
    EXPECT_EQ(count_of(text, "S="), 4);
    EXPECT_NE(text.find("S=0.000000\n"), std::string::npos);
    EXPECT_NE(text.find("S=0.030000\n"), std::string::npos);
    EXPECT_NE(text.find("S=0.070000\n"), std::string::npos);
    // The first pivot is positive from the start, so the failure message must name equation 2.
    EXPECT_NE(text.find("i:2\nRii:"), std::string::npos);
    // a first attempt that succeeds reports no shift, whatever PrecondInitS
    free_preconditioner(factor);
    testing::internal::CaptureStdout();
    build_ic_preconditioner(job.c_str(), factor, 1.0, "COMP_K", 1, 0.5, 1, 3, &s, &attempts);
    text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(attempts, 1);
    // A reverse search limited to position 0 tests that the text begins with this line. The
    // attempt itself ran with S = 0.5, although the reported shift is 0.
    EXPECT_EQ(text.rfind("S=0.500000\n", 0), 0u);
}

TEST_F(IncompleteCholesky, ShiftRetryStopsAtItsBound)
{
    // kind 3 shifts only by dropped fill: an indefinite matrix without fill
    // never gets a positive second pivot
    write_matrix(DenseRows{{1.0, 2.0}, {2.0, 1.0}});
    // The second pivot is 1 - 2 x 2 = -3. Row 1 has a single off-diagonal entry, which its budget
    // keeps, so kind 3 finds nothing dropped to add, however large S becomes.
    double s = 0.0;
    int attempts = 0;
    testing::internal::CaptureStdout();
    const std::string message =
        STOP_MESSAGE(build_ic_preconditioner(job.c_str(), factor, 1.0, "COMP_K", 3, 0.0, 1, 3, &s, &attempts));
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(message, "incomplete Cholesky factorisation failed, no pivot positive after 100 shifts, last shift "
                       "S=9.750000, 'build_ic_preconditioner'");
    // The first attempt and the 100 shifted ones print one line each.
    EXPECT_EQ(count_of(text, "S="), 101);
}

// ---------------------------------------------------------------- post-processing

PreconditionerFactor factor_of(const DenseRows &u)
{
    // Builds a factor by hand from a dense upper triangle, so that the post-processing can be
    // tested without a factorisation.
    const CompactMatrix a = compact_from_dense(u);
    PreconditionerFactor p;
    p.n = a.n;
    p.col_index = a.col_index;
    p.values = a.values;
    p.row_len = a.row_len;
    p.row_cols.assign(static_cast<std::size_t>(a.n) + 1, nullptr);
    p.row_vals.assign(static_cast<std::size_t>(a.n) + 1, nullptr);
    std::size_t at = 0;
    for (std::int32_t i = 1; i <= a.n; ++i) {
        // The row pointers lead into the vectors of p itself, which must be filled before this
        // point and must not be resized afterwards. The rows lie one behind the other, the
        // diagonal first.
        p.row_cols[static_cast<std::size_t>(i)] = p.col_index.data() + at;
        p.row_vals[static_cast<std::size_t>(i)] = p.values.data() + at;
        at += static_cast<std::size_t>(a.row_len[static_cast<std::size_t>(i)]);
    }
    make_factor_transposed_lists(p);
    return p;
}

TEST(PostProcessPreconditioner, ThinsRowsToTheirLargestEntries)
{
    // row 1 of 9 entries, row 2 of 3, the rest diagonal only
    const int n = 10;
    DenseRows u(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i)
        u[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = 1.0 + i;
    // By magnitude, 4 in column 3 comes first, then three equal threes in columns 5, 6 and 8. Only
    // two places are left, so column 8 loses. The signs play no part in the choice but must
    // survive in the kept values.
    const double first[] = {0.5, -4.0, 0.25, 3.0, -3.0, 0.1, 3.0, 0.75};   // columns 2 .. 9
    for (int c = 0; c < 8; ++c)
        u[0][static_cast<std::size_t>(c + 1)] = first[c];
    u[1][5] = 0.5;
    u[1][9] = -0.5;
    // unchanged: type 1, or a factor of 1 or more
    for (const auto &[type, mem] : std::vector<std::pair<int, double>>{{1, 0.5}, {2, 1.0}, {3, 1.5}}) {
        // A fresh factor for each case, since the post-processing changes the rows in place.
        PreconditionerFactor p = factor_of(u);
        PostProcessPreconditioner(p, type, mem);
        EXPECT_EQ(dense_of(p), u) << type << " " << mem;
    }
    // 0.5 keeps t(0.5 x 9.1) = 4 of row 1 (its diagonal and the three
    // largest, the lower column of two equal ones), 1 of row 2
    PreconditionerFactor p = factor_of(u);
    PostProcessPreconditioner(p, 2, 0.5);
    DenseRows expected = u;
    for (int c : {1, 3, 6, 7, 8})
        expected[0][static_cast<std::size_t>(c)] = 0.0;
    expected[1][5] = expected[1][9] = 0.0;
    EXPECT_EQ(dense_of(p), expected);
    EXPECT_EQ(p.row_len[1], 4);
    EXPECT_EQ(std::vector<std::int32_t>(p.row_cols[1], p.row_cols[1] + 4), (std::vector<std::int32_t>{1, 3, 5, 6}));
    // the lists follow the rows
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::vector<std::int32_t> rows(p.col_rows[static_cast<std::size_t>(j)],
                                             p.col_rows[static_cast<std::size_t>(j)] + p.col_len[static_cast<std::size_t>(j)]);
        // The lists name off-diagonal entries only, so column 1 is empty although row 1 keeps its
        // diagonal there.
        EXPECT_EQ(rows, (j == 3 || j == 5 || j == 6) ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{})
            << j;
    }
    // MemFactorPostcond absent (0): every row cut to its diagonal
    PreconditionerFactor q = factor_of(u);
    // A factor of 0 would leave no entries at all by the product, yet the diagonal has to stay.
    PostProcessPreconditioner(q, 5, 0.0);
    for (std::int32_t i = 1; i <= n; ++i)
        EXPECT_EQ(q.row_len[static_cast<std::size_t>(i)], 1);
    for (std::int32_t j = 1; j <= n; ++j)
        EXPECT_EQ(q.col_len[static_cast<std::size_t>(j)], 0);
}

// ---------------------------------------------------------------- dispatch

TEST_F(IncompleteCholesky, MakePreconditionerKinds)
{
    // The upper triangle has 5 entries and the roots of the diagonal are 2, 3 and 4, so the
    // expected values can be worked out by hand.
    const DenseRows d = {{4.0, 1.0, 0.0}, {1.0, 9.0, 2.0}, {0.0, 2.0, 16.0}};
    write_matrix(d);
    std::string stiff_p;
    make_stiff_filename(stiff_p, job, "COMP_P", 3);
    auto run = [&](std::int32_t type) {
        testing::internal::CaptureStdout();
        PreconditionerResult r;
        try {
            r = make_preconditioner(job.c_str(), "COMP_K", "COMP_P", type, 1.0, 0.0, 0.1, 1, 0.0, 1, 3);
        } catch (...) {
            // The capture has to end before the exception travels on. Otherwise the next
            // CaptureStdout would find one still active, and the STOP_MESSAGE checks at the end
            // call this lambda several times in a row.
            testing::internal::GetCapturedStdout();
            throw;
        }
        testing::internal::GetCapturedStdout();
        return r;
    };
    EXPECT_EQ(run(1).entries, 3);
    const std::vector<unsigned char> identity = read_file_bytes(stiff_p);
    EXPECT_EQ(run(3).entries, 3);
    // Types 1 and 3 must leave the same file, byte for byte. The matrix read back below shows that
    // it holds the identity.
    EXPECT_EQ(read_file_bytes(stiff_p), identity);
    CompactFloatMatrix p;
    ReadPreconditioner(job.c_str(), "COMP_P", p, 3);
    for (std::int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(p.row_vals[static_cast<std::size_t>(i)][0], 1.0f);
    // the diagonal kind stores -1/sqrt(a_ii)
    EXPECT_EQ(run(2).entries, 3);
    ReadPreconditioner(job.c_str(), "COMP_P", p, 3);
    EXPECT_EQ(p.row_vals[1][0], -0.5f);
    EXPECT_EQ(p.row_vals[2][0], static_cast<float>(-1.0 / 3.0));
    EXPECT_EQ(p.row_vals[3][0], -0.25f);
    // No off-diagonal entries are stored, so the list of the last column is empty.
    EXPECT_EQ(p.col_len[3], 0);
    // incomplete Cholesky: the exact factor here (no fill)
    for (std::int32_t type : {7, 8, 9}) {
        const PreconditionerResult r = run(type);
        // Three diagonals and two off-diagonals. Row 1 reaches only column 2, so its elimination
        // touches just the second diagonal and creates no fill.
        EXPECT_EQ(r.entries, 5) << type;
        EXPECT_EQ(r.shift, 0.0);
        EXPECT_EQ(r.attempts, 1);
        ReadPreconditioner(job.c_str(), "COMP_P", p, 3);
        // The first row of the factor is sqrt(4) = 2 and 1 / 2 = 0.5. Unlike the diagonal kind,
        // the values are stored with a positive sign and not inverted.
        EXPECT_EQ(p.row_vals[1][0], 2.0f);
        EXPECT_EQ(p.row_vals[1][1], 0.5f);
    }
    for (std::int32_t type : {4, 5, 6})
        EXPECT_EQ(STOP_MESSAGE(run(type)), "unimplemented Preconditioner") << type;
}

} // namespace

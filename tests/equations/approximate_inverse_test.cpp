// The approximate inverse: closed forms of small matrices, the drop rule,
// the breakdown stop, and the indexed build against a transcription that
// visits every later column for every column, on the scaled stiffness of
// a plate and a solid.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "equations/iterative_fixture.h"
#include "solver/equations/approximate_inverse.h"
#include "solver/equations/iterative_setup.h"
#include "solver/equations/preconditioners.h"
#include "support/static_models.h"

namespace {

using Entries = std::vector<std::pair<std::int32_t, double>>;

// The construction as stated, over all columns k = j .. n for every j.
// Returns 0, or the column whose pivot is not above 1e-16.
std::int32_t literal_ainv(const CompactFloatMatrix &a, double droptol, std::vector<Entries> &z, std::vector<double> &p)
{
    const std::int32_t n = a.n;
    const std::size_t un = static_cast<std::size_t>(n);
    // the columns of the full pattern: rows above from the transposed
    // lists, then the row itself
    std::vector<std::vector<std::pair<std::int32_t, float>>> col(un + 1);
    // The store keeps row k from its diagonal to the right, so entry (k, c) with c > k is also the
    // part of column c above the diagonal. Starting at q = 1 leaves the diagonal to the next loop,
    // which would otherwise enter it twice.
    for (std::int32_t k = 1; k <= n; ++k)
        for (std::int32_t q = 1; q < a.row_len[static_cast<std::size_t>(k)]; ++q)
            col[static_cast<std::size_t>(a.row_cols[static_cast<std::size_t>(k)][q])].push_back(
                {k, a.row_vals[static_cast<std::size_t>(k)][q]});
    // By symmetry row j read from its diagonal is column j read downwards. For [[4, 1, 2], [1, 5,
    // 0], [2, 0, 6]] column 3 holds (1, 2) from the loop above and gets (3, 6) here.
    for (std::int32_t j = 1; j <= n; ++j)
        for (std::int32_t q = 0; q < a.row_len[static_cast<std::size_t>(j)]; ++q)
            col[static_cast<std::size_t>(j)].push_back(
                {a.row_cols[static_cast<std::size_t>(j)][q], a.row_vals[static_cast<std::size_t>(j)][q]});
    z.assign(un + 1, Entries{});
    for (std::int32_t j = 1; j <= n; ++j)
        z[static_cast<std::size_t>(j)] = {{j, 1.0}};
    p.assign(un + 1, 0.0);
    std::vector<double> acc(un + 1, 0.0), u(un + 1, 0.0);
    std::vector<bool> in_u(un + 1, false);
    for (std::int32_t j = 1; j <= n; ++j) {
        // Column j is final at this point, because step j changes columns k > j and no others. The
        // reference stays valid below since z itself is not resized.
        const Entries &zj = z[static_cast<std::size_t>(j)];
        std::fill(in_u.begin(), in_u.end(), false);
        std::fill(u.begin(), u.end(), 0.0);
        // u = A z_j, summed from the columns of A that z_j has entries in. The marks in in_u limit
        // the products below to rows that were really reached.
        for (const auto &[k, x] : zj)
            for (const auto &[r, v] : col[static_cast<std::size_t>(k)]) {
                in_u[static_cast<std::size_t>(r)] = true;
                u[static_cast<std::size_t>(r)] += x * static_cast<double>(v);
            }
        // p[k] = z_k' A z_j. For k = j this is the pivot, and it stays in p[j] because later steps
        // write from their own j upwards.
        for (std::int32_t k = j; k <= n; ++k) {
            double sum = 0.0;
            for (const auto &[r, v] : z[static_cast<std::size_t>(k)])
                if (in_u[static_cast<std::size_t>(r)])
                    sum += v * u[static_cast<std::size_t>(r)];
            p[static_cast<std::size_t>(k)] = sum;
        }
        const double pj = p[static_cast<std::size_t>(j)];
        // Written as a negated comparison so that a NaN pivot stops the pass as well as a small or
        // negative one.
        if (!(pj > 1e-16))
            return j;
        // Subtracting (p[k] / p[j]) z_j makes z_k' A z_j zero before dropping. With [[4, 2], [2,
        // 3]], p[1] = 4 and p[2] = 2, so z_2 gets -2/4 = -0.5 in row 1.
        for (std::int32_t k = j + 1; k <= n; ++k) {
            Entries &zk = z[static_cast<std::size_t>(k)];
            for (const auto &[r, v] : zk)
                acc[static_cast<std::size_t>(r)] = v;
            for (const auto &[r, v] : zj)
                acc[static_cast<std::size_t>(r)] -= (p[static_cast<std::size_t>(k)] / pj) * v;
            Entries rebuilt;
            // The unit entry of row k is kept whatever its size. Clearing acc while gathering also
            // prepares the next loop: a row shared by z_k and z_j then reads 0 there and is not
            // entered a second time.
            for (const auto &[r, v] : zk) {
                const double value = acc[static_cast<std::size_t>(r)];
                acc[static_cast<std::size_t>(r)] = 0.0;
                if (r == k || std::fabs(value) > droptol)
                    rebuilt.push_back({r, value});
            }
            for (const auto &[r, v] : zj) {
                const double value = acc[static_cast<std::size_t>(r)];
                acc[static_cast<std::size_t>(r)] = 0.0;
                if (std::fabs(value) > droptol)
                    rebuilt.push_back({r, value});
            }
            zk = rebuilt;
        }
    }
    return 0;
}

struct ApproximateInverse : IterativeJob {
    // Runs the factorisation on the COMP_K file of the job and reads COMP_P back, so the tests see
    // what a solver would load. The printed text goes to last_out, which the next call overwrites.
    CompactFloatMatrix factor(double droptol)
    {
        testing::internal::CaptureStdout();
        const PreconditionerResult r =
            make_preconditioner(job.c_str(), "COMP_K", "COMP_P", 10, 1.0, 0.0, droptol, 1, 0.0, 1, 3);
        last_out = testing::internal::GetCapturedStdout();
        CompactFloatMatrix p;
        ReadPreconditioner(job.c_str(), "COMP_P", p, 3);
        EXPECT_EQ(r.entries, p.nnz);
        return p;
    }
    std::string last_out;
};

TEST_F(ApproximateInverse, DiagonalMatrixGivesTheIdentity)
{
    // Z is the identity here, but the diagonal places of the stored factor carry the pivots. The
    // expected matrix is therefore the input itself and not a matrix of ones.
    write_matrix(DenseRows{{4.0, 0.0, 0.0}, {0.0, 2.5, 0.0}, {0.0, 0.0, 7.0}});
    const CompactFloatMatrix p = factor(0.1);
    ASSERT_EQ(p.nnz, 3);
    EXPECT_EQ(dense_of(p), (DenseRows{{4.0, 0.0, 0.0}, {0.0, 2.5, 0.0}, {0.0, 0.0, 7.0}}));
    EXPECT_NE(last_out.find("hA->num_nonzero:3\n"), std::string::npos);
    EXPECT_NE(last_out.find("P->num_nonzero:3\n"), std::string::npos);
}

TEST_F(ApproximateInverse, TwoByTwoClosedFormAndTheDropRule)
{
    // [[a, b], [b, c]]: z_2 = (-b/a, 1), p_1 = a, p_2 = c - b^2/a
    write_matrix(DenseRows{{4.0, 2.0}, {2.0, 3.0}});
    // z_2 = (-2/4, 1) = (-0.5, 1) and p_2 = 3 - 4/4 = 2. As 0.5 > 0.25 the entry survives the drop
    // rule.
    EXPECT_EQ(dense_of(factor(0.25)), (DenseRows{{4.0, -0.5}, {0.0, 2.0}}));
    // |b/a| equal to the tolerance: dropped, p_2 = c
    write_matrix(DenseRows{{4.0, 1.0}, {1.0, 3.0}});
    EXPECT_EQ(dense_of(factor(0.25)), (DenseRows{{4.0, 0.0}, {0.0, 3.0}}));
    // and below it
    EXPECT_EQ(dense_of(factor(0.3)), (DenseRows{{4.0, 0.0}, {0.0, 3.0}}));
    // With the tolerance under 1/4 the entry -0.25 stays and the pivot becomes 3 - 1/4 = 2.75.
    EXPECT_EQ(dense_of(factor(0.2)), (DenseRows{{4.0, -0.25}, {0.0, 2.75}}));
}

TEST_F(ApproximateInverse, BreakdownNamesTheColumn)
{
    // An indefinite matrix: z_2 = (-2, 1) gives p_2 = 1 - 4 = -3, which fails the pivot test in
    // column 2.
    write_matrix(DenseRows{{1.0, 2.0}, {2.0, 1.0}});
    PreconditionerFactor p;
    testing::internal::CaptureStdout();
    const std::string message = STOP_MESSAGE(build_ainv_preconditioner(job.c_str(), p, 0.1, "COMP_K", 3));
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(message, "approximate inverse breaks down at column 2: pivot -3.000000e+00 not above 1e-16, "
                       "'build_ainv_preconditioner'");
    EXPECT_NE(text.find("i:2  p[i]:-3.000000e+00\n"), std::string::npos);
}

TEST_F(ApproximateInverse, ColumnFormFollowsTheTransposedLists)
{
    CompactMatrix a = compact_from_dense({{4.0, 1.0, 2.0}, {1.0, 5.0, 0.0}, {2.0, 0.0, 6.0}});
    CompactFloatMatrix f;
    f.n = a.n;
    f.nnz = a.nnz;
    f.row_len = a.row_len;
    f.col_len = a.col_len;
    f.col_index = a.col_index;
    f.trans_index = a.trans_index;
    f.values.assign(a.values.begin(), a.values.end());
    // These copy pointers into the arrays of a, so a has to outlive f. The row_vals pointers are
    // built anew below because the single-precision values live in f.
    f.row_cols = a.row_cols;
    f.col_rows = a.col_rows;
    f.row_vals.assign(static_cast<std::size_t>(a.n) + 1, nullptr);
    std::size_t at = 0;
    for (std::int32_t i = 1; i <= a.n; ++i) {
        f.row_vals[static_cast<std::size_t>(i)] = f.values.data() + at;
        at += static_cast<std::size_t>(a.row_len[static_cast<std::size_t>(i)]);
    }
    CompactColFloatMatrix c;
    CompactColFloatMatrixFromCompactFloatMatrix(f, c);
    // The upper triangle has 5 entries; the column form holds both triangles, 2 * 5 - 3 = 7.
    EXPECT_EQ(c.entries, 7);
    const CompactColFloatColumn &third = c.columns[3];
    EXPECT_EQ(std::vector<std::int32_t>(third.rows, third.rows + third.length), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(std::vector<float>(third.values, third.values + third.length), (std::vector<float>{2.0f, 6.0f}));
    // a transposed list that names a row without its column
    SolverScope scope;
    // Row 2 holds nothing but its diagonal, so the search for column 3 in it must fail. The write
    // goes through the shared pointer into the storage of a.
    f.col_rows[3][0] = 2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(STOP_MESSAGE(CompactColFloatMatrixFromCompactFloatMatrix(f, c)),
              "unexpected error 1, 'CompactColFloatMatrixFromCompactFloatMatrix'");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "j:3\n");
}

// The indexed build gives the factor of the pass over all later columns,
// bit for bit, on scaled stiffness matrices of about two thousand equations.
TEST_F(ApproximateInverse, IndexedBuildEqualsTheFullPass)
{
    const struct {
        const char *name;
        StaticJob job;
        double droptol;
    } models[] = {{"plate", plate_3DSH4_job(16), 0.1}, {"solid", solid_3DSOL8_job(8, 8, 8), 0.02}};
    for (const auto &model : models) {
        const double droptol = model.droptol;
        SCOPED_TRACE(testing::Message() << model.name << " droptol " << droptol);
        write_job(model.job.model, model.job.glv);
        solver_options.PrecondType = 1;
        testing::internal::CaptureStdout();
        setup_iter(job.c_str());
        testing::internal::GetCapturedStdout();
        CompactFloatMatrix a;
        ReadCompactFloatMatrix(job.c_str(), "COMP_K", a, 3);
        ASSERT_GT(a.n, 1500);
        std::vector<Entries> z;
        std::vector<double> pivots;
        // A return of 0 means that no pivot broke down; a partial Z would make the comparison
        // below meaningless.
        ASSERT_EQ(literal_ainv(a, droptol, z, pivots), 0);
        const CompactFloatMatrix p = factor(droptol);
        // rows of the factor: the pivot, then Z(i, c) for c > i ascending
        std::vector<Entries> rows(static_cast<std::size_t>(a.n) + 1);
        // Z is stored by columns and the factor by rows. Walking c upwards fills each row in
        // ascending column order whatever the order inside a column of z, and the unit diagonal is
        // replaced by the pivot.
        for (std::int32_t c = 1; c <= a.n; ++c)
            for (const auto &[r, v] : z[static_cast<std::size_t>(c)])
                rows[static_cast<std::size_t>(r)].push_back({c, r == c ? pivots[static_cast<std::size_t>(r)] : v});
        std::int64_t total = 0, off_diagonal = 0;
        for (std::int32_t i = 1; i <= a.n; ++i) {
            const Entries &row = rows[static_cast<std::size_t>(i)];
            ASSERT_EQ(p.row_len[static_cast<std::size_t>(i)], static_cast<std::int32_t>(row.size())) << i;
            for (std::size_t q = 0; q < row.size(); ++q) {
                ASSERT_EQ(p.row_cols[static_cast<std::size_t>(i)][q], row[q].first) << i;
                // The reference is computed in double precision and rounded once, as the stored
                // values are single precision; the test then asks for equality without a
                // tolerance.
                ASSERT_EQ(p.row_vals[static_cast<std::size_t>(i)][q], static_cast<float>(row[q].second)) << i;
            }
            total += static_cast<std::int64_t>(row.size());
            off_diagonal += static_cast<std::int64_t>(row.size()) - 1;
        }
        EXPECT_EQ(p.nnz, total);
        EXPECT_GT(off_diagonal, a.n);   // the factor has fill to compare
    }
}

} // namespace

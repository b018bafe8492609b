// The conjugate-gradient solution: the sweeps of SSOR and of the factors
// against their column-wise statement, the exits of the iteration (zero
// load, a residual zero after one step, convergence at even counts, a
// matrix that is not positive definite, NaN, the iteration limit), and
// solve_iter on a job with its checks and report lines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "equations/iterative_fixture.h"
#include "common/error_routine.h"
#include "solver/equations/iterative_setup.h"
#include "solver/equations/pcg_solution.h"
#include "solver/equations/preconditioners.h"
#include "solver/frame/entry.h"
#include "solver/loads/load_assembly.h"
#include "support/static_models.h"

namespace {

// Gives the single-precision store that the preconditioner routines take, with the same sparsity
// as a. The pointer tables are rebuilt rather than copied, since a's pointers lead into a's own
// vectors; like the other lists they are 1-based, with slot 0 left null.
CompactFloatMatrix float_of(const CompactMatrix &a)
{
    CompactFloatMatrix f;
    f.n = a.n;
    f.nnz = a.nnz;
    f.row_len = a.row_len;
    f.col_len = a.col_len;
    f.col_index = a.col_index;
    f.trans_index = a.trans_index;
    // The range assign narrows each double to float. It has to come before the loop below, which
    // takes addresses inside values that a later reallocation would invalidate.
    f.values.assign(a.values.begin(), a.values.end());
    f.row_cols.assign(static_cast<std::size_t>(a.n) + 1, nullptr);
    f.row_vals.assign(static_cast<std::size_t>(a.n) + 1, nullptr);
    f.col_rows.assign(static_cast<std::size_t>(a.n) + 1, nullptr);
    // Two running offsets are needed because a row's list starts with its diagonal while a
    // column's transposed list leaves it out. For the tridiagonal matrix with diagonal 4, 5, 6 the
    // row lengths are 2, 2, 1 and the column lengths 0, 1, 1, so rows start at 0, 2, 4 and columns
    // at 0, 0, 1.
    std::size_t at = 0, trans = 0;
    for (std::int32_t i = 1; i <= a.n; ++i) {
        f.row_cols[static_cast<std::size_t>(i)] = f.col_index.data() + at;
        f.row_vals[static_cast<std::size_t>(i)] = f.values.data() + at;
        at += static_cast<std::size_t>(a.row_len[static_cast<std::size_t>(i)]);
        f.col_rows[static_cast<std::size_t>(i)] = f.trans_index.data() + trans;
        trans += static_cast<std::size_t>(a.col_len[static_cast<std::size_t>(i)]);
    }
    return f;
}

// The position of column j in row k by a search, as the column-wise
// statement of the sweeps finds it.
template <class Store>
double entry_at(const Store &a, std::int32_t k, std::int32_t j)
{
    // A plain linear search: slow, but independent of any position bookkeeping in the sweeps under
    // test.
    for (std::int32_t q = 0; q < a.row_len[static_cast<std::size_t>(k)]; ++q)
        if (a.row_cols[static_cast<std::size_t>(k)][q] == j)
            return a.row_vals[static_cast<std::size_t>(k)][q];
    // ADD_FAILURE is non-fatal, so the sweep goes on with 0 and the test still reports which row
    // and column disagree.
    ADD_FAILURE() << "row " << k << " lacks column " << j;
    return 0.0;
}

// y_j := (r_j - sum a_kj y_k) / a_jj over column j's transposed list, then
// the backward pass over the rows: SSOR (ssor) or the factor.
template <class Store>
std::vector<double> column_sweeps(const Store &a, const std::vector<double> &r, bool ssor)
{
    const std::int32_t n = a.n;
    std::vector<double> y(r.size(), 0.0), z(r.size(), 0.0);
    // Columns go upwards because y_j needs y_k of the rows k < j in its transposed list, and these
    // are final by then.
    for (std::int32_t j = 1; j <= n; ++j) {
        double t = r[static_cast<std::size_t>(j)];
        for (std::int32_t q = 0; q < a.col_len[static_cast<std::size_t>(j)]; ++q) {
            const std::int32_t k = a.col_rows[static_cast<std::size_t>(j)][q];
            t -= static_cast<double>(entry_at(a, k, j)) * y[static_cast<std::size_t>(k)];
        }
        // Entry 0 of a row is its diagonal. Float values are widened before use, so both stores
        // are swept in double arithmetic.
        y[static_cast<std::size_t>(j)] = t / static_cast<double>(a.row_vals[static_cast<std::size_t>(j)][0]);
    }
    // Rows go downwards, since row i refers to z of columns beyond i.
    for (std::int32_t i = n; i >= 1; --i) {
        const double d = static_cast<double>(a.row_vals[static_cast<std::size_t>(i)][0]);
        // SSOR solves (D + U^T) D^-1 (D + U) z = r, so the backward pass starts from D y; a factor
        // solves U^T U z = r and starts from y itself. With one equation, a = 4 and r = 8, y is 2
        // in both cases, then z = 8 / 4 = 2 for SSOR and 2 / 4 = 0.5 for the factor.
        double t = ssor ? d * y[static_cast<std::size_t>(i)] : y[static_cast<std::size_t>(i)];
        for (std::int32_t q = 1; q < a.row_len[static_cast<std::size_t>(i)]; ++q)
            t -= static_cast<double>(a.row_vals[static_cast<std::size_t>(i)][q]) *
                 z[static_cast<std::size_t>(a.row_cols[static_cast<std::size_t>(i)][q])];
        z[static_cast<std::size_t>(i)] = t / d;
    }
    return z;
}

// Values lie in [-1, 1) from a fixed seed, so a failing test can be repeated. The vector has n + 1
// entries and slot 0 stays 0, which lets whole vectors be compared.
std::vector<double> random_vector(std::int32_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> v(static_cast<std::size_t>(n) + 1, 0.0);
    for (std::int32_t i = 1; i <= n; ++i)
        v[static_cast<std::size_t>(i)] = value(random);
    return v;
}

// The comparisons with column_sweeps are exact, not within a tolerance: a change that only
// reorders the subtractions in the sweeps can alter the last bits and fail here.
TEST(PreconditionerSweeps, RowWiseSweepsEqualTheColumnWiseStatement)
{
    const CompactMatrix a = compact_from_dense(random_spd(300, 30, 0.4, 1.1, 11));
    const std::vector<double> r = random_vector(a.n, 5);
    std::vector<double> z(r.size(), 0.0);
    SolveFromSSOR(a, r.data(), z.data());
    EXPECT_EQ(z, column_sweeps(a, r, true));
    const CompactFloatMatrix u = float_of(a);
    SolveFromFactoredP(u, r.data(), z.data());
    EXPECT_EQ(z, column_sweeps(u, r, false));
    // SSOR on A is M^-1 for M = (D + U^T) D^-1 (D + U)
    std::vector<double> back(r.size(), 0.0), mid(r.size(), 0.0);
    // z was overwritten by the factor sweep above, so the SSOR result is computed again before it
    // is multiplied back.
    SolveFromSSOR(a, r.data(), z.data());
    // First half of M z: mid = D^-1 (D + U) z, taken row by row from the stored upper triangle.
    for (std::int32_t i = 1; i <= a.n; ++i) {
        double t = a.row_vals[static_cast<std::size_t>(i)][0] * z[static_cast<std::size_t>(i)];
        for (std::int32_t q = 1; q < a.row_len[static_cast<std::size_t>(i)]; ++q)
            t += a.row_vals[static_cast<std::size_t>(i)][q] * z[static_cast<std::size_t>(a.row_cols[static_cast<std::size_t>(i)][q])];
        mid[static_cast<std::size_t>(i)] = t / a.row_vals[static_cast<std::size_t>(i)][0];
    }
    // Second half: back = (D + U^T) mid, using the transposed lists. If SSOR inverts M, back
    // equals r up to rounding, hence the tolerance here instead of equality.
    for (std::int32_t j = 1; j <= a.n; ++j) {
        double t = a.row_vals[static_cast<std::size_t>(j)][0] * mid[static_cast<std::size_t>(j)];
        for (std::int32_t q = 0; q < a.col_len[static_cast<std::size_t>(j)]; ++q) {
            const std::int32_t k = a.col_rows[static_cast<std::size_t>(j)][q];
            t += entry_at(a, k, j) * mid[static_cast<std::size_t>(k)];
        }
        back[static_cast<std::size_t>(j)] = t;
    }
    for (std::int32_t i = 1; i <= a.n; ++i)
        EXPECT_NEAR(back[static_cast<std::size_t>(i)], r[static_cast<std::size_t>(i)], 1e-12);
}

TEST(PreconditionerSweeps, ApproximateInverseAndSimpleKinds)
{
    // Z = [[1, 0.5, 0], [0, 1, -2], [0, 0, 1]], pivots 2, 4, 8 in the diagonal places
    CompactFloatMatrix p = float_of(compact_from_dense({{2.0, 0.5, 0.0}, {0.5, 4.0, -2.0}, {0.0, -2.0, 8.0}}));
    // Slot 0 is a placeholder for the 1-based indexing. The numbers here and in p are chosen so
    // that every intermediate result is exact in binary, which permits EXPECT_EQ on doubles.
    const std::vector<double> r = {0.0, 1.0, -1.0, 3.0};
    std::vector<double> z(4, 0.0), scratch(4, 0.0);
    SolveFromFactoredFloatP(p, r.data(), z.data(), scratch.data());
    // y = Z^T r = (1, -0.5, 5), D^-1 y = (0.5, -0.125, 0.625), z = Z D^-1 y
    EXPECT_EQ(z, (std::vector<double>{0.0, 0.5 - 0.0625, -0.125 - 1.25, 0.625}));
    // the stored factor is unchanged
    EXPECT_EQ(p.row_vals[2][0], 4.0f);
    // The diagonal kind multiplies by the stored entry and does not divide: 1 * 2, -1 * 4, 3 * 8.
    // The diagonal places therefore have to hold reciprocals when this kind is used for real.
    SolveFromDiagonal(p, r.data(), z.data());
    EXPECT_EQ(z, (std::vector<double>{0.0, 2.0, -4.0, 24.0}));
    SolveFromIdentity(3, r.data(), z.data());
    EXPECT_EQ(z, r);
    SolverScope scope;
    const CompactMatrix a = compact_from_dense({{1.0}});
    // Kind 5 has no sweep behind it, so the dispatcher must stop instead of leaving z as it was.
    EXPECT_EQ(STOP_MESSAGE(SolveFromPreconditioner(a, p, r.data(), z.data(), 5, scratch.data())),
              "unexpected error 'SolveFromPreconditioner'");
}

TEST(PreconditionerSweeps, TransposedListsAreCheckedOncePerSolution)
{
    SolverScope scope;
    CompactMatrix a = compact_from_dense({{4.0, 1.0, 0.0}, {1.0, 5.0, 1.0}, {0.0, 1.0, 6.0}});
    check_transposed_lists(a, "SolveFromSSOR");
    // Column 3's list named row 2, which holds the entry 1.0; row 1 has a zero there and the
    // compact store leaves it out.
    a.col_rows[3][0] = 1;   // row 1 does not hold column 3
    testing::internal::CaptureStdout();
    EXPECT_EQ(STOP_MESSAGE(check_transposed_lists(a, "SolveFromSSOR")), "unexpected error 1, 'SolveFromSSOR'");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "i:3\n");
    // float_of copies the transposed indices, so the damaged entry travels into f. The two stores
    // report it differently: the double one prints the column as i, the float one prints row and
    // column.
    CompactFloatMatrix f = float_of(a);
    testing::internal::CaptureStdout();
    EXPECT_EQ(STOP_MESSAGE(check_transposed_lists(f, "SolveFromFactoredP")), "unexpected error 1, 'SolveFromFactoredP'");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "i:1   j:3\n");
}

// ---------------------------------------------------------------- iteration

struct Pcg : ::testing::Test {
    SolverScope scope;
    // The log stream stands in for the console so that a test can read back the warnings. It is
    // opened by the member initializer, before the constructor body hands it to run_context.
    std::FILE *log = std::tmpfile();
    Pcg() { run_context.console_out = log; }
    ~Pcg() override
    {
        // The global pointer is cleared before the stream is closed, and the iteration limit goes
        // back to its usual value because a test may have lowered it for the whole process.
        run_context.console_out = nullptr;
        std::fclose(log);
        pcg_iteration_limit = 1000000;
    }
    std::string messages()
    {
        // A stream used for both writing and reading needs a flush or reposition between the two.
        // Rewinding also makes a second call return the full text again, as the failure output of
        // an assertion does.
        std::fflush(log);
        std::rewind(log);
        std::string text;
        char buf[4096];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, log)) > 0)
            text.append(buf, got);
        return text;
    }
    // Runs pcg_solve as load case 3 from a zero start vector, which is why the expected messages
    // name that load case. The standard output goes to printed whether the solve returns or stops.
    PcgOutcome solve(const CompactMatrix &a, const CompactFloatMatrix &p, const std::vector<double> &s,
                     const std::vector<double> &f, std::vector<double> &x, std::int32_t type, double tol = 1e-10)
    {
        x.assign(f.size(), 0.0);
        PcgOutcome outcome;
        testing::internal::CaptureStdout();
        try {
            pcg_solve(f.data(), x.data(), a, p, s.data(), type, tol, 3, &outcome);
        } catch (...) {
            // The capture must be closed on this path too, since googletest allows one stdout
            // capture at a time and the next one would abort. The exception then goes on to
            // STOP_MESSAGE.
            printed = testing::internal::GetCapturedStdout();
            throw;
        }
        printed = testing::internal::GetCapturedStdout();
        return outcome;
    }
    std::string printed;
};

TEST_F(Pcg, ConvergesAtEvenCountsForEveryKind)
{
    const DenseRows d = random_spd(120, 20, 0.5, 1.0, 2);
    const CompactMatrix a = compact_from_dense(d);
    // Unit scale factors make the scaled and the unscaled system the same, so x can be checked
    // against a and f directly.
    std::vector<double> s(static_cast<std::size_t>(a.n) + 1, 1.0);
    const std::vector<double> f = random_vector(a.n, 9);
    TempFolder tmp;
    const std::string job = tmp.path + "/job";
    JobWriter w(job, 3);
    run_context.data_version = 3;
    make_stiff_dir(job);
    WriteCompactMatrix(job.c_str(), "COMP_K", a, 3);
    for (std::int32_t type : {1, 2, 3, 7, 8, 9, 10}) {
        SCOPED_TRACE(type);
        testing::internal::CaptureStdout();
        make_preconditioner(job.c_str(), "COMP_K", "COMP_P", type, 1.0, 0.0, 0.05, 1, 0.0, 1, 3);
        testing::internal::GetCapturedStdout();
        CompactFloatMatrix p;
        ReadPreconditioner(job.c_str(), "COMP_P", p, 3);
        std::vector<double> x;
        std::int32_t previous = 0;
        // Each solve starts again from zero with the same preconditioner, so a tighter tolerance
        // cannot need fewer iterations than the one before.
        for (double tol : {1e-3, 1e-6, 1e-10}) {
            const PcgOutcome o = solve(a, p, s, f, x, type, tol);
            EXPECT_EQ(o.iterations % 2, 0);
            EXPECT_GE(o.iterations, 2);
            EXPECT_GE(o.iterations, previous);
            previous = o.iterations;
            EXPECT_LT(o.last_norm, tol);
        }
        // the residual of the unscaled system
        std::vector<double> ax(x.size(), 0.0);
        // x comes from the last and tightest tolerance, 1e-10. This check does not rely on the
        // norm that the solver reports about itself.
        CompactMatrixMultiplyVector(a, x.data(), ax.data());
        for (std::int32_t i = 1; i <= a.n; ++i)
            EXPECT_NEAR(ax[static_cast<std::size_t>(i)], f[static_cast<std::size_t>(i)], 1e-8);
        EXPECT_NE(printed.find("PCG-2/120   norm:"), std::string::npos);
    }
}

TEST_F(Pcg, ZeroLoadAndAResidualZeroAfterOneStep)
{
    // A = I after the scaling by powers of two, the diagonal kind: one
    // step solves exactly and leaves sigma = 0
    const CompactMatrix a = compact_from_dense({{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}});
    // With entries of -1 the diagonal kind returns z = -r. The sign cancels between the search
    // direction and the step length, so the solution is still expected with its proper sign.
    const CompactFloatMatrix p = float_of(compact_from_dense({{-1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}, {0.0, 0.0, -1.0}}));
    const std::vector<double> s = {0.0, 0.5, 0.25, 2.0};
    std::vector<double> x;
    PcgOutcome o = solve(a, p, s, {0.0, 0.0, 0.0, 0.0}, x, 2);
    EXPECT_EQ(o.iterations, 0);
    EXPECT_EQ(x, (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
    o = solve(a, p, s, {0.0, 4.0, -16.0, 3.0}, x, 2);
    EXPECT_EQ(o.iterations, 1);
    EXPECT_EQ(x, (std::vector<double>{0.0, 1.0, -1.0, 12.0}));
    for (double v : x)
        EXPECT_FALSE(std::isnan(v));
}

TEST_F(Pcg, BreakdownsStopNamingTheLoadCase)
{
    const std::vector<double> s = {0.0, 1.0, 1.0};
    const CompactFloatMatrix identity = float_of(compact_from_dense({{1.0, 0.0}, {0.0, 1.0}}));
    std::vector<double> x;
    // p^T A p < 0
    const CompactMatrix indefinite = compact_from_dense({{1.0, 0.0}, {0.0, -1.0}});
    // With the identity kind the first direction is the load (0, 1) itself, so p^T A p = -1, the
    // value shown in the message.
    EXPECT_EQ(STOP_MESSAGE(solve(indefinite, identity, s, {0.0, 0.0, 1.0}, x, 1)),
              "stiffness matrix not positive definite in the iterative solution of load case 3 (p^T K p = "
              "-1.000000e+00 in iteration 1), 'pcg_solve'");
    // a load that is not a number
    const CompactMatrix a = compact_from_dense({{2.0, 1.0}, {1.0, 2.0}});
    // A NaN compares false with everything, so a sign test on p^T K p does not catch it; the step
    // length needs a test of its own.
    EXPECT_EQ(STOP_MESSAGE(solve(a, identity, s, {0.0, std::numeric_limits<double>::quiet_NaN(), 1.0}, x, 1)),
              "iterative solution of load case 3 failed: alpha is not a number in iteration 1, 'pcg_solve'");
    // a matrix value that is not a number reaches beta first
    const CompactMatrix broken = compact_from_dense({{2.0, std::numeric_limits<double>::infinity()}, {0.0, 2.0}});
    // Here p^T A p is infinite, so alpha = 2 / inf = 0, and the residual update then forms 0 *
    // inf, which is NaN. The assertion asks for the load case and leaves the rest of the wording
    // open.
    const std::string message = STOP_MESSAGE(solve(broken, identity, s, {0.0, 1.0, 1.0}, x, 1));
    EXPECT_NE(message.find("load case 3"), std::string::npos) << message;
}

TEST_F(Pcg, IterationLimitWritesTheLastIterateAndWarns)
{
    const CompactMatrix a = compact_from_dense(random_spd(80, 10, 0.6, 1.0, 4));
    std::vector<double> s(81, 1.0);
    // The identity kind does not read the preconditioner's values, so a zero matrix of the right
    // size will do.
    const CompactFloatMatrix p = float_of(compact_from_dense(DenseRows(80, std::vector<double>(80, 0.0))));
    const std::vector<double> f = random_vector(80, 3);
    pcg_iteration_limit = 6;
    std::vector<double> x;
    const PcgOutcome o = solve(a, p, s, f, x, 1, 1e-14);
    EXPECT_EQ(o.iterations, 6);
    EXPECT_GT(o.last_norm, 1e-14);
    char line[200];
    // The expected line is built from the returned norm, which ties the logged figure to the
    // outcome.
    std::snprintf(line, sizeof line,
                  "Warning: load case 3 not converged within 6 iterations of the iterative solver, last "
                  "norm:%.10f\n",
                  o.last_norm);
    EXPECT_NE(messages().find(line), std::string::npos) << messages();
    // solve() zeroes x beforehand, so a nonzero sum shows that the last iterate was written out
    // despite the missing convergence.
    double moved = 0.0;
    for (double v : x)
        moved += std::fabs(v);
    EXPECT_GT(moved, 0.0);
}

// ---------------------------------------------------------------- solve_iter

struct SolveIter : SetupJob {
    std::string report()
    {
        std::string path;
        make_tmp_filename(path, job, "CG_ITER.TXT", 3);
        return read_file_text(path);
    }
};

TEST_F(SolveIter, LoadCasesAreSolvedAndReported)
{
    const StaticJob j = cantilever_3DBEAM_job(6, 2.0, 1000.0, BeamSection{}, true);
    write_job(j.model, j.glv);
    testing::internal::CaptureStdout();
    setup_iter(job.c_str());
    make_loads(job.c_str(), 0, 1, 1, 0);
    // The report already holds the set-up's lines and solve_iter appends to it. Remembering the
    // length here lets the regex match exactly what the solution added.
    const std::size_t setup_part = report().size();
    solve_iter(job.c_str(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("lc:1\n"), std::string::npos);
    EXPECT_NE(out.find("lc:2\n"), std::string::npos);
    const std::regex blocks("Loadcase: 1\nIterations: (\\d+)\nTime:       \\d\\.\\d{6}e[+-]\\d{2}\n\n"
                            "Loadcase: 2\nIterations: 0\nTime:       \\d\\.\\d{6}e[+-]\\d{2}\n\n");
    std::smatch m;
    const std::string tail = report().substr(setup_part);
    ASSERT_TRUE(std::regex_match(tail, m, blocks)) << tail;
    // a chain: the incomplete factor is exact, one even count suffices
    EXPECT_LE(std::stoi(m[1]), 4);
    std::string displs;
    make_result_filename(displs, job, "DISPLS", 3);
    const std::vector<double> u = be_doubles(displs);
    // DISPLS holds the two load cases one after the other with equal length, so entry i of case 2
    // is at n + i.
    const std::size_t n = u.size() / 2;
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        largest = std::max(largest, std::fabs(u[i]));
        EXPECT_EQ(u[n + i], 0.0);   // the zero load case
    }
    const double tip = cantilever_tip_deflection(BeamSection{}, 2.0, 1000.0);
    EXPECT_NEAR(largest, tip, 1e-5 * tip);
}

// Data version 2 keeps the compact files as version 3 does: the same
// displacements, bit for bit.
TEST_F(SolveIter, BothDataVersionsGiveTheSameDisplacements)
{
    const StaticJob j = solid_3DSOL8_job(3, 2, 2);
    std::vector<unsigned char> displs[2];
    // Both versions reuse the same job path, so each result is read before the next write_job;
    // version 3 goes to slot 1 and version 2 to slot 0.
    for (std::int32_t version : {3, 2}) {
        write_job(j.model, j.glv, version);
        testing::internal::CaptureStdout();
        setup_iter(job.c_str());
        make_loads(job.c_str(), 0, 1, 1, 0);
        solve_iter(job.c_str(), 1);
        testing::internal::GetCapturedStdout();
        std::string path;
        make_result_filename(path, job, "DISPLS", version);
        displs[version - 2] = read_file_bytes(path);
    }
    // 108 equations are 4 * 3 * 3 nodes with 3 displacements, 8 bytes each. Checking the size
    // first keeps two empty files from passing as equal.
    ASSERT_EQ(displs[1].size(), 8u * 108);
    EXPECT_EQ(displs[0], displs[1]);
}

TEST_F(SolveIter, FilesOfAnotherSetupAndMissingLoadCasesStop)
{
    const StaticJob small = cantilever_3DBEAM_job(3, 1.0, 10.0);
    write_job(small.model, small.glv);
    testing::internal::CaptureStdout();
    setup_iter(job.c_str());
    make_loads(job.c_str(), 0, 1, 1, 0);
    // Kept from the 3-element beam, with 4 nodes * 6 = 24 equations. It is put back after the
    // 5-element job, with 6 * 6 = 36, has been set up, which gives the mixed counts in the
    // message.
    std::vector<unsigned char> preconditioner = read_file_bytes(stiff("COMP_P"));
    const StaticJob large = cantilever_3DBEAM_job(5, 1.0, 10.0);
    write_job(large.model, large.glv);
    setup_iter(job.c_str());
    make_loads(job.c_str(), 0, 1, 1, 0);
    write_file_bytes(stiff("COMP_P"), std::string(preconditioner.begin(), preconditioner.end()));
    EXPECT_EQ(STOP_MESSAGE(solve_iter(job.c_str(), 1)),
              "COMP_K, COMP_P and SCALE are not of one set-up (36, 24 and 36 equations, GLV[2] 36): run analysis "
              "type 1 or 3 first, 'solve_iter'");
    StaticJob none = large;
    // No set-up follows this change, so the stop for the absent load vectors has to come before
    // the equation counts are compared.
    none.glv[7] = 0;
    none.glv[2] = 36;
    write_job(none.model, none.glv);
    EXPECT_EQ(STOP_MESSAGE(solve_iter(job.c_str(), 1)), "there is no load-vector-file, 'solve_iter'");
    testing::internal::GetCapturedStdout();
}

// A run whose load case reaches the iteration limit: the last iterate is
// written, the report shows the limit, the log warns, and the run finishes.
TEST(PcgRun, IterationLimitWarnsAndTheRunFinishes)
{
    TempFolder tmp;
    const std::string job = tmp.path + "/job";
    write_static_job(job, solid_3DSOL8_job(3, 2, 2));
    pcg_iteration_limit = 4;
    // The array has no terminating null, so the count passed to solvix_entry must be changed
    // together with this list.
    const char *argv[] = {"solvix", "-nocon", "-silentex", "-nw", "-j",     job.c_str(), "-a1",
                          "-ns",    "-s10",   "-precond",  "1",   "-cgtol", "1e-14"};
    testing::internal::CaptureStdout();
    const std::int32_t status = solvix_entry(13, const_cast<char **>(argv), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    // The globals are restored before the first ASSERT, which leaves the test on failure and would
    // otherwise carry the limit of 4 and the error hooks into later tests.
    pcg_iteration_limit = 1000000;
    set_error_routine(nullptr);
    set_job_file_error_marker(nullptr);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(read_file_text(job + ".trv").find("state=finished"), std::string::npos);
    std::string path;
    make_tmp_filename(path, job, "CG_ITER.TXT", 3);
    const std::string report = read_file_text(path);
    EXPECT_NE(report.find("Loadcase: 1\nIterations: 4\nTime:       "), std::string::npos) << report;
    make_tmp_filename(path, job, "RUNLOG.TXT", 3);
    EXPECT_NE(read_file_text(path).find("Warning: load case 1 not converged within 4 iterations of the iterative "
                                        "solver, last norm:"),
              std::string::npos);
    std::string defplot;
    // The plot file shows that the run went on past the equation solution after the warning.
    make_result_filename(defplot, job, "DEFPLOT", 3);
    EXPECT_TRUE(std::filesystem::exists(defplot));
}

} // namespace

// The parts of the linear buckling iteration that a whole run does not
// reach: the memory budget of the subspace steps, its stops, the symmetric
// product with 0-based vectors, and the sizes the iteration refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyses/eigen_results.h"
#include "solver/analyses/linear_buckling.h"
#include "solver/analyses/possible_bytes.h"
#include "solver/frame/global_variables.h"
#include "support/job_writer.h"
#include "support/solver_scope.h"

namespace {

// The tests set the global solver_options and run_context; the scope member lives exactly as long
// as one test.
struct LinearBucklingParts : ::testing::Test {
    SolverScope scope;
};

TEST_F(LinearBucklingParts, PossibleBytes)
{
    solver_options.physmb = 512.0;
    // The argument is a percentage of physmb, which counts megabytes of 1048576 bytes: 75 % of 512
    // is 384.
    EXPECT_EQ(GetPossibleBytes(75), 384ull * 1048576ull);
    // the cap: 8000 MB gives 4294967247 bytes, not 6000 MB
    solver_options.physmb = 8000.0;
    // Uncapped, 75 % would be 6291456000 bytes, more than 32 bits can hold.
    EXPECT_EQ(GetPossibleBytes(75), 4294967247ull);
}

TEST_F(LinearBucklingParts, NotEnoughMemory)
{
    // 2 x 10 x 1000 x 8 bytes do not fit 75 % of 0.1 MB
    solver_options.physmb = 0.1;
    // Sized 10 x 10 for the reduced matrices. The need is 160000 bytes against a budget of about
    // 78643, and the test writes no files for "job", so the stop must come from the budget check.
    std::vector<double> m(100), Q(100);
    EXPECT_EQ(STOP_MESSAGE(ReduceK_LinB(m.data(), 10, "job", 1000)),
              "Not enough memory for function 'ReduceK_LinB'. Try to reduce number of Eigenvalues");
    EXPECT_EQ(STOP_MESSAGE(Reduce2M_LinB(m.data(), 10, "job", 1000)),
              "Not enough memory for function 'Reduce2M_LinB'. Try to reduce number of Eigenvalues");
    EXPECT_EQ(STOP_MESSAGE(Expand1_LinB(Q.data(), 10, "job", 1000)),
              "Not enough memory for function 'Expand1_LinB'. Try to reduce number of Eigenvalues");
    EXPECT_EQ(STOP_MESSAGE(Expand2_LinB(Q.data(), 10, "job", 1000)),
              "Not enough memory for function 'Expand1_LinB'. Try to reduce number of Eigenvalues");
}

TEST_F(LinearBucklingParts, SymmetricProductOfUpperRows)
{
    // [[4, 1, 0], [1, 5, 2], [0, 2, 6]] stored as its upper rows
    CompactMatrix a;
    a.n = 3;
    a.nnz = 5;
    // Column numbers are 1-based and each row starts at its diagonal; entry 0 of the row arrays is
    // a placeholder. The row pointers lead into col_index and values, so those vectors must not be
    // resized afterwards.
    a.col_index = {1, 2, 2, 3, 3};
    a.values = {4, 1, 5, 2, 6};
    a.row_len = {0, 2, 2, 1};
    a.row_cols = {nullptr, a.col_index.data(), a.col_index.data() + 2, a.col_index.data() + 4};
    a.row_vals = {nullptr, a.values.data(), a.values.data() + 2, a.values.data() + 4};
    const double x[3] = {1, 2, 3};
    // Preset to 99 to show that the product overwrites y instead of adding to it.
    double y[3] = {99, 99, 99};
    CompactMatrixMultiplyVector0(a, x, y);
    EXPECT_EQ(y[0], 6.0);
    // Row 2 needs the mirrored entry (2, 1), which is stored only in row 1: 1 * 1 + 5 * 2 + 2 * 3
    // = 17.
    EXPECT_EQ(y[1], 17.0);
    EXPECT_EQ(y[2], 22.0);
}

TEST_F(LinearBucklingParts, SizesTheIterationRefuses)
{
    TempFolder folder;
    const std::string job = folder.path + "/job";
    JobWriter w(job, 3);
    w.write_job_file();
    run_context.data_version = 3;
    struct Case {
        std::int32_t n, p;
        const char *stop;
    };
    // With 10 equations the subspace holds 5 vectors, so 6 factors are one too many and 0 is
    // refused at the lower end; a single equation leaves no vectors at all.
    const Case cases[] = {
        {1, 1, "linear buckling: 1 factors wanted (GLV[18]) but the subspace holds 0 vectors for 1 equations"},
        {10, 6, "linear buckling: 6 factors wanted (GLV[18]) but the subspace holds 5 vectors for 10 equations"},
        {10, 0, "linear buckling: 0 factors wanted (GLV[18]) but the subspace holds 5 vectors for 10 equations"},
    };
    for (const Case &c : cases) {
        GLV g;
        g[2] = c.n;
        g[18] = c.p;
        w.write_glv(g);
        double l1 = 0.0;
        EXPECT_EQ(STOP_MESSAGE(SubspaceIterateLinearBuckling(job.c_str(), 1, &l1)), c.stop);
    }
    // Set only after the loop, since it changes which stop is reached. The last GLV on disk still
    // asks for 0 factors, so the message expected here also shows that the inline check comes
    // before the size check.
    run_context.inline_job = 1;
    double l1 = 0.0;
    EXPECT_EQ(STOP_MESSAGE(SubspaceIterateLinearBuckling(job.c_str(), 1, &l1)),
              "inline job not yet supported for SubspaceIterateLinearBuckling");
}

} // namespace

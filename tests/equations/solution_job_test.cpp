// The solution routines on job folders: skyline and dense solutions of the
// same load file, the dense solver's phases and stops, the tolerant pivot
// failure, the factor record, the test solution's watched equation, the
// spectral shift and the display matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "common/memory.h"
#include "equations/setup_fixture.h"
#include "solver/equations/dense_solvers.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/spectral_shift.h"
#include "solver/frame/memjob.h"
#include "solver/loads/load_assembly.h"
#include "solver/results/deflections.h"
#include "support/static_models.h"

namespace {

// Fixture shared by the job-folder tests. A test calls prepare, which leaves an assembled
// stiffness matrix and a load file but no factor, then runs a solver and reads its output back
// through result or stiff. The solvers overwrite or remove these inputs, so a test that solves
// twice has to set up again in between.
struct SolutionJob : SetupJob {
    // The path depends on run_context.data_version at the time of the call, so it must be the
    // version the solver wrote with.
    std::string result(const char *key) const
    {
        std::string path;
        make_result_filename(path, job, key, run_context.data_version);
        return path;
    }
    // The order matters: setup reads the job that write_job put on disk, and make_loads runs on
    // the job once it is set up. The zero passed second is the solver number that the tests then
    // hand to the solution routines.
    void prepare(const StaticJob &j)
    {
        write_job(j.model, j.glv);
        setup(job.c_str(), 0, 10, 0, 1);
        make_loads(job.c_str(), 0, 1, 1, 0);
    }
};

TEST_F(SolutionJob, SkylineAndDenseSolveTheSameLoads)
{
    prepare(cantilever_3DBEAM_job(4, 2.0, 1000.0, BeamSection{}, true));
    // solution2 removes LOADS when it has finished, as the check below confirms, so a copy is kept
    // for the two dense runs.
    std::filesystem::copy_file(stiff("LOADS"), stiff("LOADS") + ".keep");
    ASSERT_EQ(solution1(job.c_str(), 0, 1, 0), 0);
    ASSERT_EQ(solution2(job.c_str(), 0, 1, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(stiff("LOADS")));
    const std::vector<double> skyline = be_doubles(result("DISPLS"));
    for (std::int32_t flag : {1, 2}) {
        // solution1 left the factor in GLOBAL_K: assemble K again
        setup(job.c_str(), 0, 10, 0, 1);
        // Each dense run needs the loads again, since the previous solution used them up.
        // Overwriting is allowed because a LOADS file may still be there.
        std::filesystem::copy_file(stiff("LOADS") + ".keep", stiff("LOADS"),
                                   std::filesystem::copy_options::overwrite_existing);
        // Phase 14 does the whole job in one call, factorisation and substitution, unlike the
        // separate phases 11, 12 and 13 used in DenseSolverStops.
        ASSERT_EQ(solve_dense(job.c_str(), 0, flag, 14, 15, 0), 0);
        const std::vector<double> dense = be_doubles(result("DISPLS"));
        ASSERT_EQ(dense.size(), skyline.size());
        // The relative part carries the comparison for ordinary values. The tiny absolute part
        // keeps the tolerance above zero where the skyline result is exactly 0, as in the whole
        // second load case.
        for (std::size_t i = 0; i < dense.size(); ++i)
            EXPECT_NEAR(dense[i], skyline[i], 1e-9 * std::fabs(skyline[i]) + 1e-18) << flag << " " << i;
    }
    // the second load case is all zero: exactly zero displacements
    const std::size_t n = skyline.size() / 2;
    // DISPLS holds the load cases one after the other, so with two cases the second half, n to 2n
    // - 1, belongs to the zero case. Exact equality is right here because substitution on a zero
    // vector yields only zeros.
    for (std::size_t i = n; i < 2 * n; ++i)
        EXPECT_EQ(skyline[i], 0.0);
}

// The calls build on each other: phase 11 makes a factor that stays in memory, phase 12
// substitutes with it, and phase 13 drops it. The refused calls in between must leave the factor
// usable for the phase 13 call.
TEST_F(SolutionJob, DenseSolverStops)
{
    prepare(cantilever_3DBEAM_job(2, 1.0, 1.0));
    EXPECT_EQ(STOP_MESSAGE(solve_dense(job.c_str(), 0, 3, 11, 15, 0)), "wrong SolverFlag");
    ASSERT_EQ(solve_dense(job.c_str(), 0, 1, 11, 15, 0), 0);
    EXPECT_EQ(STOP_MESSAGE(solve_dense(job.c_str(), 0, 1, 12, 17, 0)), "wrong LoadFlag");
    // a solve with another flag than the factor's is refused
    EXPECT_EQ(STOP_MESSAGE(solve_dense(job.c_str(), 0, 2, 12, 15, 0)), "wrong SolverFlag");
    ASSERT_EQ(solve_dense(job.c_str(), 0, 1, 13, 15, 0), 0);
    // The same call shape as before, but after phase 13 no factor is left whose flag could match,
    // so even flag 1 is refused.
    EXPECT_EQ(STOP_MESSAGE(solve_dense(job.c_str(), 0, 1, 12, 15, 0)), "wrong SolverFlag");
}

TEST_F(SolutionJob, FactorRecordFollowsTheSetup)
{
    prepare(cantilever_3DBEAM_job(3, 1.0, 1.0));
    EXPECT_EQ(factor_is_current(job.c_str(), 0), 0);
    ASSERT_EQ(solution1(job.c_str(), 0, 1, 0), 0);
    // a factorisation alone (an eigenvalue or nonlinear driver) is not the
    // static factor: only the linear static driver records it
    EXPECT_EQ(factor_is_current(job.c_str(), 0), 0);
    write_factor_record(job.c_str(), 0);
    EXPECT_EQ(factor_is_current(job.c_str(), 0), 1);
    // The record belongs to one solver number: the one written for solver 0 says nothing about
    // solver 100.
    EXPECT_EQ(factor_is_current(job.c_str(), 100), 0);
    // the pivots in DIAG: n + 1 doubles, the last 0
    const std::vector<double> diag = be_doubles(stiff("DIAG"));
    // The closing zero is not a pivot, which is why the loop below stops one entry short. Positive
    // pivots throughout show that the matrix was positive definite.
    EXPECT_EQ(diag.back(), 0.0);
    for (std::size_t i = 0; i + 1 < diag.size(); ++i)
        EXPECT_GT(diag[i], 0.0);
    setup(job.c_str(), 0, 10, 0, 1);   // a new set-up: the factor is stale
    EXPECT_EQ(factor_is_current(job.c_str(), 0), 0);
    EXPECT_EQ(STOP_MESSAGE(require_current_factor(job.c_str(), 0)),
              "no current factorised stiffness matrix for solver 0: run analysis type 1 or 3 with this solver "
              "first");
}

TEST_F(SolutionJob, FactorRecordDroppedByEveryRewriteOfTheStiffness)
{
    // a file system with coarse time stamps: the rewritten GLOBAL_K keeps
    // its size and shows the time of the recorded factor
    prepare(cantilever_3DBEAM_job(3, 1.0, 1.0));
    ASSERT_EQ(solution1(job.c_str(), 0, 1, 0), 0);
    write_factor_record(job.c_str(), 0);
    ASSERT_EQ(factor_is_current(job.c_str(), 0), 1);
    const std::string k = stiff("GLOBAL_K");
    const char *const keys[3] = {"GLOBAL_K", "KCOLS", "FREELIST"};
    std::filesystem::file_time_type recorded[3];
    // The times are taken after the record was written, so putting them back later makes the new
    // files look as old as the recorded ones.
    for (int i = 0; i < 3; ++i)
        recorded[i] = std::filesystem::last_write_time(stiff(keys[i]));
    setup(job.c_str(), 0, 10, 0, 1);
    for (int i = 0; i < 3; ++i)
        std::filesystem::last_write_time(stiff(keys[i]), recorded[i]);
    // Size and time now agree with the record, so a check resting on these two alone would wrongly
    // answer 1. The set-up itself has to invalidate the record.
    EXPECT_EQ(factor_is_current(job.c_str(), 0), 0) << "new set-up";

    // The set-up above assembled a fresh matrix, so it can be factorised and recorded again as the
    // starting point for the second case.
    ASSERT_EQ(solution1(job.c_str(), 0, 1, 0), 0);
    write_factor_record(job.c_str(), 0);
    ASSERT_EQ(factor_is_current(job.c_str(), 0), 1);
    const auto factored = std::filesystem::last_write_time(k);
    ASSERT_EQ(solution1(job.c_str(), 0, 3, 0), 0);   // a Sturm count factorises GLOBAL_K again
    std::filesystem::last_write_time(k, factored);
    EXPECT_EQ(factor_is_current(job.c_str(), 0), 0) << "Sturm factorisation";
}

// The last argument of solution1 selects the behaviour on a bad pivot: 1 returns -1 and leaves a
// message, 0 stops the program. The message counts the freedom within its node, the stop text
// gives the equation number in the whole system.
TEST_F(SolutionJob, TolerantFactorisationReturnsOnAZeroPivot)
{
    prepare(singular_truss_job());
    EXPECT_EQ(solution1(job.c_str(), 0, 1, 1), -1);
    EXPECT_NE(messages().find("(freedom 2 of 3 at original node 2)"), std::string::npos);
    EXPECT_EQ(STOP_MESSAGE(solution1(job.c_str(), 0, 1, 0)),
              "stiffness matrix not positive definite, freedom 5 value: 0.000000");
    EXPECT_EQ(STOP_MESSAGE(solution1(job.c_str(), 0, 4, 0)), "Unexpected error, 'solution1'");
    EXPECT_EQ(STOP_MESSAGE(solution2(job.c_str(), 0, 3, 0)), "there is no load-vector-file, subroutine 'main'");
}

TEST_F(SolutionJob, TestSolutionWatchesAnEquationTheModelHas)
{
    prepare(cantilever_3DBEAM_job(2, 1.0, 1.0));   // 4 nodes: no node 200
    std::int32_t n = 0;
    // Only the equation count n is wanted; the column array comes back allocated and is released
    // at once.
    private_free(read_kcols(job.c_str(), &n));
    // Without a node 200 the watched equation falls back to the last one, n.
    EXPECT_EQ(test_watched_equation(job.c_str(), n), n);
    // test_solution ends in a stop even when it succeeds, so "End Test" is the good outcome.
    EXPECT_EQ(STOP_MESSAGE(test_solution(job.c_str(), 0)), "End Test");
}

TEST_F(SolutionJob, TestSolutionWatchesTheThirdFreedomOfNode200)
{
    prepare(cantilever_3DBEAM_job(2, 1.0, 1.0));
    // a free list of 201 nodes in place of the model's: node 200 with two or
    // three freedoms
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    // The node count in the global variables must match the longer free list written below.
    glv[1] = 201;
    write_global_variables(job, glv, run_context.data_version);
    for (int own : {2, 3}) {
        // Node numbers start at 1, so 201 nodes need 202 entries and entry 0 stays unused.
        std::vector<FreelistEntry> list(202, FreelistEntry{0, {0, 0, 0, 0, 0, 0}});
        std::int32_t eq = 1;
        for (std::int32_t node = 1; node <= 201; ++node) {
            // Nodes 1 to 199 take two equations each, 398 in all, so node 200 starts at 399. With
            // three freedoms its third is 401 and n is 403. With two, 401 already belongs to node
            // 201, and the expected answer is n = 402.
            const int active = node == 200 ? own : 2;
            list[static_cast<std::size_t>(node)].first_equation = eq;
            for (int d = 0; d < active; ++d)
                list[static_cast<std::size_t>(node)].codes[d] = 1;
            eq += active;
        }
        ASSERT_EQ(write_freelist(job.c_str(), list.data(), 201, 1, run_context.data_version), 0);
        const std::int32_t n = eq - 1;
        // two freedoms: first + 2 would be node 201's first equation
        EXPECT_EQ(test_watched_equation(job.c_str(), n), own == 3 ? list[200].first_equation + 2 : n) << own;
    }
}

TEST(SpectralShift, ShiftIsPlacedInAGap)
{
    struct Case {
        std::vector<double> values;   // 1-based
        std::int32_t wanted;
        std::int32_t k;
        double sigma;
    };
    // The shift is 1.01 times value k, where k starts at the wanted count and grows while the
    // shift would not clear the next value. In the first case 1.01 * 1 lies above 1.005, so k
    // becomes 2 and the shift 1.01505, well below 2. The third case runs to the end of the list,
    // and the last cuts a wanted count of 3 down to the one value there is.
    const Case cases[] = {
        {{0, 1, 1.005, 2}, 1, 2, 1.01 * 1.005},
        {{0, 1, 2, 3}, 2, 2, 2.02},
        {{0, 1, 1.001, 1.002}, 1, 3, 1.01 * 1.002},
        {{0, 5}, 3, 1, 5.05},
    };
    for (const Case &c : cases) {
        std::int32_t k = 0;
        // Slot 0 of the 1-based list is no eigenvalue, hence the size less one.
        const double sigma = choose_spectral_shift_values(c.values.data(),
                                                          static_cast<std::int32_t>(c.values.size()) - 1, c.wanted, &k);
        EXPECT_EQ(k, c.k);
        EXPECT_DOUBLE_EQ(sigma, c.sigma);
    }
    std::int32_t k = 0;
    SolverScope scope;
    const double none[1] = {0};
    // With no values at all there is nothing to place a shift behind, so the routine stops.
    EXPECT_EQ(STOP_MESSAGE(choose_spectral_shift_values(none, 0, 1, &k)), "Unexpected error, program stopped");
}

TEST(SpectralShift, DiagonalShiftAndDisplayMatrix)
{
    SolverScope scope;
    // [[4, 1, 0], [1, 5, 2], [0, 2, 6]]: heights 0, 1, 1
    std::vector<std::int32_t> kcols = {0, 1, 2, 4, 6};
    // Each column is stored from its diagonal upwards: 4, then 5 and 1, then 6 and 2. Column 3
    // starts at kcols[3] = 4, which is flat[3].
    std::vector<double> flat = {4, 5, 1, 6, 2};
    MemorySkylineStore store(flat);
    // Each diagonal loses 0.5 times its entry in the 1-based list: 4 - 0.5, 5 - 1 and 6 - 1.5. The
    // store works on flat itself, so the change shows there, and the off-diagonal 1 and 2 must
    // stay.
    shift_skyline_diagonal(store, kcols.data(), 3, {0, 1, 2, 3}, 0.5, 2);
    EXPECT_EQ(flat, (std::vector<double>{3.5, 4, 1, 4.5, 2}));

    DenseMatrix full = new_dense_matrix(3, 3);
    // Both triangles are filled from the stored upper one, and places above a column's height read
    // as 0.
    read_stiffness_matrix_to_display_matrix(store, full, kcols.data(), 3, 0);
    const double expected[3][3] = {{3.5, 1, 0}, {1, 4, 2}, {0, 2, 4.5}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(full[r][c], expected[r][c]);
    DenseMatrix one = new_dense_matrix(1, 1);
    read_stiffness_matrix_to_display_matrix(store, one, kcols.data(), 3, 0);
    // A display matrix smaller than the system shows its lower right corner: 4.5 is the last
    // diagonal, not the first.
    EXPECT_EQ(one[0][0], 4.5);
}

} // namespace

namespace {

// An in-memory job is solved in core: its load vectors in the memjob block
// become its displacements there, equal to the file job's.
TEST_F(SolutionJob, InlineJobSolvedByTheDenseSolver)
{
    const StaticJob j = cantilever_3DBEAM_job(3, 1.0, 100.0);
    const TestModel &m = j.model;
    const GLV glv = j.glv;
    write_job(m, glv);
    setup(job.c_str(), 0, 10, 0, 1);
    make_loads(job.c_str(), 0, 1, 1, 0);
    solution1(job.c_str(), 0, 1, 0);
    solution2(job.c_str(), 0, 1, 0);
    // The reference must be read before the context is switched to the in-memory job.
    const std::vector<double> file_u = be_doubles(result("DISPLS"));

    std::vector<std::int64_t> block(kMemjobSlots, 0);
    InlineModel im(m);
    im.place(block.data());
    // Global variable k goes to slot k + 1, so 1 lands in slot 2 and 100 in slot 101.
    for (int k = 1; k <= 100; ++k)
        block[static_cast<std::size_t>(k) + 1] = glv[k];
    run_context.inline_job = 1;
    run_context.memjob = block.data();
    setup(job.c_str(), 0, 10, 0, 1);
    make_loads(job.c_str(), 0, 1, 1, 0);
    EXPECT_EQ(STOP_MESSAGE(solution1(job.c_str(), 0, 1, 0)),
              "skyline solution not possible for inline job, use solver flag 1");
    ASSERT_EQ(solve_dense(job.c_str(), 0, 1, 14, 15, 0), 0);
    // The load table slot is emptied because its vectors have become the displacements; it is
    // therefore absent from the slots freed at the end.
    EXPECT_EQ(block[memjob_slot::loads_table], 0);
    const double *const *table = memjob_pointer<double *>(block.data(), memjob_slot::displs_table);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(file_u.size(), 24u);
    for (std::size_t i = 0; i < file_u.size(); ++i)
        EXPECT_NEAR(table[0][i], file_u[i], 1e-9 * std::fabs(file_u[i]) + 1e-15) << i;
    // The solver routines leave these buffers to the owner of the block, here the test.
    for (int s : {memjob_slot::skyline, memjob_slot::kcols, memjob_slot::supst, memjob_slot::freelist,
                  memjob_slot::displs_block, memjob_slot::displs_table})
        private_free(memjob_pointer<void>(block.data(), s));
}

// The displacements of an inline job are checked in the memjob slots as a
// file job's are in DISPLS: finite ones pass, ones the float32 result
// records cannot hold stop.
TEST_F(SolutionJob, InlineDisplacementsOutsideTheResultRangeStop)
{
    // Displacements grow as E shrinks, here by a factor of about 2.1e145. That is far beyond the
    // float32 limit of about 3.4e38 but still finite in double, so the solve succeeds and only the
    // range check stops.
    for (double E : {2.1e11, 1e-134}) {
        SCOPED_TRACE(E);
        BeamSection section;
        section.E = E;
        const StaticJob j = cantilever_3DBEAM_job(3, 1.0, 100.0, section);
        write_job(j.model, j.glv);
        std::vector<std::int64_t> block(kMemjobSlots, 0);
        InlineModel im(j.model);
        im.place(block.data());
        for (int k = 1; k <= 100; ++k)
            block[static_cast<std::size_t>(k) + 1] = j.glv[k];
        run_context.inline_job = 1;
        run_context.memjob = block.data();
        setup(job.c_str(), 0, 10, 0, 1);
        make_loads(job.c_str(), 0, 1, 1, 0);
        ASSERT_EQ(solve_dense(job.c_str(), 0, 1, 14, 15, 0), 0);
        if (E > 1.0) {
            check_displacements(job.c_str());
        } else {
            const std::string message = STOP_MESSAGE(check_displacements(job.c_str()));
            // Only the start and the tail of the message are compared; the text between them is
            // left open.
            EXPECT_EQ(message.rfind("displacement ", 0), 0u) << message;
            EXPECT_NE(message.find(" in load case 1 at node 2 freedom ' Y' beyond the range of the result files "
                                   "'check_displacements'"),
                      std::string::npos)
                << message;
        }
        for (int s : {memjob_slot::skyline, memjob_slot::kcols, memjob_slot::supst, memjob_slot::freelist,
                      memjob_slot::displs_block, memjob_slot::displs_table})
            private_free(memjob_pointer<void>(block.data(), s));
        // The block dies at the end of this pass, so the context must not keep its address, and
        // the next write_job must start from a file job again.
        run_context.inline_job = 0;
        run_context.memjob = nullptr;
    }
}

} // namespace

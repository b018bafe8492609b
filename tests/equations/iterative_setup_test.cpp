// The iterative set-up: COMP_K against the skyline store of the same job
// in both scalings, SCALE, the support files, the diagonal report and its
// stop on a diagonal that is not positive, "-ss", the set-up mode, the
// report block of CG_ITER.TXT, and the in-memory job.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/memory.h"
#include "equations/iterative_fixture.h"
#include "solver/equations/iterative_setup.h"
#include "solver/equations/pcg_solution.h"
#include "solver/equations/skyline_setup.h"
#include "solver/frame/memjob.h"
#include "solver/loads/load_assembly.h"
#include "support/static_models.h"

namespace {

// A block of 3 x 2 x 2 solids, clamped on x = 0, with a force and a
// prescribed displacement at its far corner.
StaticJob prescribed_block()
{
    StaticJob j = solid_3DSOL8_job(3, 2, 2);
    j.model.li[1] = load_flags({0, 1});
    // The records count from 1, so a blank one fills place 0. The prescribed value belongs to the
    // last node.
    j.model.presd[1] = {NodeValueRecord{}, prescribed(j.model.node_count(), 2, 0.001)};
    // This has to follow the changes to the model it is computed from, and the single entry below
    // has to follow this line, which replaces the whole array.
    j.glv = static_glv(j.model, 1, 3);
    j.glv[72] = 0;
    return j;
}

// Drives setup_iter on a job already written to disk and reads its results back from the files, so
// the tests check what a later program step would find. The text printed by the last run stays in
// out, also when that run stopped.
struct IterativeSetup : SetupJob {
    std::string out;

    void run(std::int32_t scale, std::int32_t precond)
    {
        // The options are global and outlast a run, so both are set each time.
        solver_options.MatrixScaleType = scale;
        solver_options.PrecondType = precond;
        testing::internal::CaptureStdout();
        // The capture must be ended on a stop as well, because GoogleTest allows only one capture
        // of stdout at a time and the next run would abort. Throwing again lets STOP_MESSAGE see
        // the stop.
        try {
            setup_iter(job.c_str());
        } catch (...) {
            out = testing::internal::GetCapturedStdout();
            throw;
        }
        out = testing::internal::GetCapturedStdout();
    }
    CompactMatrix comp_k()
    {
        CompactMatrix a;
        ReadCompactMatrix(job.c_str(), "COMP_K", a, 3);
        return a;
    }
    std::string report()
    {
        std::string path;
        make_tmp_filename(path, job, "CG_ITER.TXT", 3);
        return read_file_text(path);
    }
};

TEST_F(IterativeSetup, UnscaledMatrixIsThePenalisedSkylineStore)
{
    const StaticJob j = prescribed_block();
    write_job(j.model, j.glv);
    setup(job.c_str(), 0, 10, 0, 1);
    // The skyline results are taken into memory before the iterative set-up works in the same
    // folder.
    const std::vector<double> skyline = be_doubles(stiff("GLOBAL_K"));
    const std::vector<unsigned char> kb = read_file_bytes(stiff("KCOLS"));
    const std::int32_t n = be_int32_at(kb, 0);
    // KCOLS holds big-endian 32-bit integers: n first, then the address of diagonal j at byte 4 *
    // j. The addresses count from 1.
    auto kcols = [&kb](std::int32_t j) { return be_int32_at(kb, 4 * static_cast<std::size_t>(j)); };

    run(1, 1);
    const CompactMatrix a = comp_k();
    ASSERT_EQ(a.n, n);
    // The loop below visits only places stored in the compact matrix. Comparing the numbers of
    // nonzero values catches a skyline entry that the compact matrix lacks.
    std::int64_t nonzero_skyline = 0;
    for (double v : skyline)
        nonzero_skyline += v != 0.0;
    std::int64_t nonzero_compact = 0;
    for (std::int32_t i = 1; i <= n; ++i)
        for (std::int32_t q = 0; q < a.row_len[static_cast<std::size_t>(i)]; ++q) {
            const std::int32_t c = a.row_cols[static_cast<std::size_t>(i)][q];
            const double v = a.row_vals[static_cast<std::size_t>(i)][q];
            // A column is stored from its diagonal upwards, so k(i, c) has address kcols(c) + c -
            // i, less 1 for the vector. With the diagonal of column 3 at address 3, k(1, 3) is at
            // address 5, index 4. The comparison is exact, so both set-ups must add up the
            // stiffness and the penalties with the same rounding.
            EXPECT_EQ(v, skyline[static_cast<std::size_t>(kcols(c) - 1 + c - i)]) << i << " " << c;
            nonzero_compact += v != 0.0;
        }
    // the profile's other places are all zero
    EXPECT_EQ(nonzero_compact, nonzero_skyline);
    const std::vector<double> s = ReadScaleVector(job.c_str(), "SCALE", 3);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 1; i <= n; ++i)
        EXPECT_EQ(s[static_cast<std::size_t>(i)], 1.0);
    // the band widths of the rows
    const std::vector<std::int32_t> band = ReadCompactBand(job.c_str(), "BAND_COMP_K", 3);
    // The columns of a row ascend, so the last one gives the width, diagonal included: row 2
    // ending at column 5 has width 4, and a row with only its diagonal has width 1.
    for (std::int32_t i = 1; i <= n; ++i)
        EXPECT_EQ(band[static_cast<std::size_t>(i)],
                  a.row_cols[static_cast<std::size_t>(i)][a.row_len[static_cast<std::size_t>(i)] - 1] - i + 1);
    // GLV[2] holds n, and the free list and penalty files are written
    GLV glv;
    read_global_variables(job, glv, 3);
    EXPECT_EQ(glv[2], n);
    EXPECT_TRUE(std::filesystem::exists(stiff("FREELIST")));
    EXPECT_TRUE(std::filesystem::exists(stiff("SUPST")));
    EXPECT_TRUE(std::filesystem::exists(stiff("PRDST")));
    EXPECT_TRUE(std::filesystem::exists(stiff("") + "/SETUPINFO"));
}

TEST_F(IterativeSetup, JacobiScalingGivesAUnitDiagonal)
{
    const StaticJob j = prescribed_block();
    write_job(j.model, j.glv);
    run(1, 1);
    // The unscaled matrix must be read now, since the next run writes COMP_K again.
    const CompactMatrix k = comp_k();
    run(2, 1);
    const CompactMatrix a = comp_k();
    const std::vector<double> s = ReadScaleVector(job.c_str(), "SCALE", 3);
    // Scaling changes values and not the structure. The loop relies on this, as it compares both
    // matrices by the same position q.
    ASSERT_EQ(a.nnz, k.nnz);
    for (std::int32_t i = 1; i <= a.n; ++i) {
        // The diagonal is the first entry of each row, because only the upper triangle is stored.
        const double kii = k.row_vals[static_cast<std::size_t>(i)][0];
        EXPECT_EQ(s[static_cast<std::size_t>(i)], 1.0 / std::sqrt(kii));
        // The diagonal is the rounded product of kii with two rounded factors, so it may miss 1 by
        // a last digit.
        EXPECT_NEAR(a.row_vals[static_cast<std::size_t>(i)][0], 1.0, 1e-15);
        for (std::int32_t q = 1; q < a.row_len[static_cast<std::size_t>(i)]; ++q) {
            const std::int32_t c = a.row_cols[static_cast<std::size_t>(i)][q];
            // Each value is multiplied by the factors of its row and its column. With diagonals 4
            // and 9, an entry 1 becomes 1 / sqrt(36) = 1/6. The tolerance is relative, so an entry
            // that is 0 has to stay exactly 0.
            const double expected =
                k.row_vals[static_cast<std::size_t>(i)][q] / std::sqrt(kii * k.row_vals[static_cast<std::size_t>(c)][0]);
            EXPECT_NEAR(a.row_vals[static_cast<std::size_t>(i)][q], expected, 1e-14 * std::fabs(expected)) << i;
        }
    }
}

TEST_F(IterativeSetup, JobWithoutSupportsWritesNoPenaltyFiles)
{
    StaticJob j = solid_3DSOL8_job(2, 1, 1);
    // Only the blank record of place 0 remains, which means no supports. The block can then move
    // freely, yet its diagonals are positive, so the diagonal check lets it pass.
    j.model.sup = {SuppressionRecord{}};
    j.glv = static_glv(j.model, 1, 3);
    j.glv[72] = 0;
    write_job(j.model, j.glv);
    make_stiff_dir(job);
    // The set-up has to delete this file and not merely leave it unwritten, or the suppressions of
    // the earlier model would still be found beside the new matrix.
    write_file_bytes(stiff("SUPST"), std::string(4, '\0'));   // of an earlier model
    run(2, 1);
    EXPECT_TRUE(std::filesystem::exists(stiff("FREELIST")));
    EXPECT_FALSE(std::filesystem::exists(stiff("SUPST")));
    EXPECT_FALSE(std::filesystem::exists(stiff("PRDST")));
}

TEST_F(IterativeSetup, DiagonalReportSizeLineAndStops)
{
    const StaticJob j = prescribed_block();
    write_job(j.model, j.glv);
    run(2, 1);
    std::string log = messages();
    EXPECT_NE(log.find("\nErstellung der Steifigkeitsmatrix:\n"), std::string::npos);
    EXPECT_NE(log.find("size of compact stiffness matrix in memory = "), std::string::npos);
    EXPECT_NE(log.find("\n\nMinimum Diag: "), std::string::npos);
    EXPECT_NE(log.find("Maximum Diag: "), std::string::npos);

    // "-ndc": no report
    std::size_t seen = messages().size();
    solver_options.diag_report = 0;
    run(2, 1);
    log = messages().substr(seen);
    EXPECT_NE(log.find("size of compact stiffness matrix"), std::string::npos);
    EXPECT_EQ(log.find("Minimum Diag"), std::string::npos);
    EXPECT_EQ(log.find("Maximum Diag"), std::string::npos);

    // "-ss" stops before the size line
    seen = messages().size();
    solver_options.stop_after_size = 1;
    EXPECT_EQ(STOP_MESSAGE(run(2, 1)), "program stopped");
    EXPECT_EQ(messages().substr(seen).find("size of compact"), std::string::npos);
    // Options and set-up mode are put back after each stop, so that the next check meets only its
    // own reason to stop.
    solver_options.stop_after_size = 0;

    // another set-up mode
    run_context.setup_part = 1;
    EXPECT_EQ(STOP_MESSAGE(run(2, 1)), "unexpected error 1, 'setup_iter'");
    run_context.setup_part = 0;
}

// A free freedom without stiffness (the truss's transverse freedoms) stops
// before the scaling for either scale type, naming the freedom and node.
TEST_F(IterativeSetup, DiagonalThatIsNotPositiveStops)
{
    const StaticJob j = singular_truss_job();
    for (std::int32_t scale : {1, 2}) {
        // The job is written anew for each scale type, so the second pass does not depend on what
        // the stopped first one left.
        write_job(j.model, j.glv);
        // Each node has 3 freedoms, so dof 5 is (2 - 1) * 3 + 2: freedom 2 of node 2.
        EXPECT_EQ(STOP_MESSAGE(run(scale, 9)),
                  "stiffness matrix not positive definite: diagonal 0.000e+00 at dof 5  freedom 2/3 of node 2, "
                  "'setup_iter'")
            << scale;
        // Neither the matrix nor SETUPINFO may exist after the stop, so that no later step can
        // take the set-up for a finished one.
        EXPECT_FALSE(std::filesystem::exists(stiff("COMP_K")));
        EXPECT_FALSE(std::filesystem::exists(stiff("") + "/SETUPINFO"));
    }
}

TEST(ScaleRoutines, WrongTypeAndBrokenStructure)
{
    SolverScope scope;
    CompactMatrix a = compact_from_dense({{4.0, 1.0}, {1.0, 9.0}});
    EXPECT_EQ(STOP_MESSAGE(make_scale_vector(a, 3)), "wrong ScaleType");
    // The factors are 1 / sqrt(4) = 0.5 and 1 / sqrt(9) = 1/3, counted from place 1. The diagonal
    // becomes 4 * 0.5 * 0.5 = 1 and the coupling 1 * 0.5 / 3 = 1/6.
    std::vector<double> s = make_scale_vector(a, 2);
    EXPECT_EQ(s[1], 0.5);
    scale_compact_matrix(a, s);
    EXPECT_EQ(a.row_vals[1][0], 1.0);
    EXPECT_EQ(a.row_vals[1][1], 1.0 / 6.0);
    // a transposed list naming a row without the column
    CompactMatrix b = compact_from_dense({{4.0, 1.0, 0.0}, {1.0, 9.0, 0.0}, {0.0, 0.0, 1.0}});
    // Column 2 names row 1, but row 1 now lists column 3 in that place, so the search for entry
    // (1, 2) finds nothing. Scale type 1 keeps all factors at 1, which leaves the structure as the
    // only reason to stop.
    b.col_rows[2][0] = 1;
    b.row_cols[1][1] = 3;
    EXPECT_EQ(STOP_MESSAGE(scale_compact_matrix(b, make_scale_vector(b, 1))), "unexpected error 'scale_compact_matrix'");
}

TEST_F(IterativeSetup, ReportBlockOfTheSetup)
{
    const StaticJob j = prescribed_block();
    write_job(j.model, j.glv);
    run(2, 9);
    const CompactMatrix a = comp_k();
    CompactFloatMatrix p;
    ReadPreconditioner(job.c_str(), "COMP_P", p, 3);
    // The expression has to match the whole text, so CG_ITER.TXT may hold this one block and
    // nothing before or after it. Only the counts and the time may vary; the factor S must be
    // zero.
    const std::regex block("\nNumber of DOFs: (\\d+)\nNNZ System compact Matrix: (\\d+)\n\n"
                           "NNZ Preconditioner compact Matrix: (\\d+)\nTime for Preconditioner: "
                           "\\d\\.\\d{6}e[+-]\\d{2}\nSelected Factor S: 0\\.000000e\\+00\n\n");
    std::smatch m;
    // The matches point into this string, so it has to live as long as m is used.
    const std::string text = report();
    ASSERT_TRUE(std::regex_match(text, m, block)) << text;
    EXPECT_EQ(std::stoi(m[1]), a.n);
    EXPECT_EQ(std::stoi(m[2]), a.nnz);
    EXPECT_EQ(std::stoi(m[3]), p.nnz);
    EXPECT_NE(out.find("S=0.000000\n"), std::string::npos);
}

// The in-memory job: COMP_K goes to the slots, the other files to disk; the
// kinds that read COMP_K as a file stop there, the diagonal kind builds, and
// the solution finds no load file.
TEST_F(IterativeSetup, InMemoryJobNeedsTheJobOnDisk)
{
    StaticJob j = solid_3DSOL8_job(3, 2, 2);
    write_job(j.model, j.glv);
    std::vector<std::int64_t> block(kMemjobSlots, 0);
    InlineModel im(j.model);
    im.place(block.data());
    // GLV entry k goes to slot k + 1, so entries 1 to 100 fill slots 2 to 101.
    for (int k = 1; k <= 100; ++k)
        block[static_cast<std::size_t>(k) + 1] = j.glv[k];
    run_context.inline_job = 1;
    run_context.memjob = block.data();
    // Frees what a run placed in the slots. Setting each slot to 0 keeps the second release from
    // freeing the same memory again, and the second run starts with empty slots.
    auto release = [&block] {
        for (int s : {memjob_slot::comp_int, memjob_slot::comp_values, memjob_slot::supst, memjob_slot::freelist,
                      memjob_slot::loads_block, memjob_slot::loads_table}) {
            private_free(memjob_pointer<void>(block.data(), s));
            block[static_cast<std::size_t>(s)] = 0;
        }
    };
    // Only the start of the message is compared, since the text after the file name is not fixed
    // here. The stop comes late: the matrix is already in its slots, and SCALE and BAND_COMP_K are
    // on disk.
    const std::string message = STOP_MESSAGE(run(2, 9));
    EXPECT_EQ(message.rfind("can't open " + stiff("COMP_K"), 0), 0u) << message;
    EXPECT_NE(block[memjob_slot::comp_int], 0);
    EXPECT_GT(block[memjob_slot::comp_values_count], 0);
    EXPECT_FALSE(std::filesystem::exists(stiff("COMP_K")));
    EXPECT_TRUE(std::filesystem::exists(stiff("SCALE")));
    EXPECT_TRUE(std::filesystem::exists(stiff("BAND_COMP_K")));
    release();

    run(2, 2);
    EXPECT_TRUE(std::filesystem::exists(stiff("COMP_P")));
    // The loads are assembled first, so the stop of the solution is due to the missing load file
    // and not to a skipped step.
    make_loads(job.c_str(), 0, 1, 1, 0);
    EXPECT_EQ(STOP_MESSAGE(solve_iter(job.c_str(), 1)),
              "the iterative solver needs the job on disk: an in-memory job has no load file, 'solve_iter'");
    release();
}

} // namespace

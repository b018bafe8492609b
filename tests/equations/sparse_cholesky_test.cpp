// The sparse Cholesky set-up and factorisation: the envelope and its files,
// the memory budgets and the block plan, the set-up of every
// ClassificationFlag with the spin softening, the factor against the
// stiffness it factorises, the pivot stops, the worker pool and the two
// kernel paths.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/memory.h"
#include "equations/sparse_fixture.h"
#include "solver/elements/element_frame.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/sparse_cholesky_kernels.h"
#include "solver/frame/base_stress_files.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/memjob.h"
#include "solver/frame/node_coordinates.h"
#include "support/base_stress_model.h"

namespace {

// Tests of the sparse Cholesky solver, from the column envelope to the factor and the thread pool
// that shares out its work. The job tests share one path: a small model is written to a temporary
// job folder, the set-up stores the compact matrix and envelope files there, and the factorisation
// or solve reads them back. The tests then compare files, messages and numbers with values worked
// out by hand or by a second route. Expected failures are caught as text through STOP_MESSAGE.
// Since solver options and the run context are shared state, a test sets what it needs before the
// call that reads it.
constexpr double kMB = 1048576.0;

// ---------------------------------------------------------------- envelope

TEST(SparseEnvelope, DiagonalRowsAndOneCoupling)
{
    const int n = 6;
    std::vector<std::vector<std::pair<int, double>>> rows(n);
    for (int r = 1; r <= n; ++r)
        rows[static_cast<std::size_t>(r) - 1] = {{r, 2.0}};
    // With nothing off the diagonal, each column holds one entry, so column c starts at the
    // zero-based offset c - 1. The extra address at n + 1 is the total number of entries, here 6.
    const SparseEnvelope diagonal = make_sparse_envelope(compact_from_rows(rows));
    for (int c = 1; c <= n; ++c) {
        EXPECT_EQ(diagonal.heights[static_cast<std::size_t>(c)], 1);
        EXPECT_EQ(diagonal.widths[static_cast<std::size_t>(c)], 1);
        EXPECT_EQ(diagonal.addresses[static_cast<std::size_t>(c)], c - 1);
    }
    EXPECT_EQ(diagonal.addresses[n + 1], n);

    // K(1, n): column n reaches up to row 1, and the reach of row 1 carries
    // over to every later row
    rows[0] = {{1, 2.0}, {n, 1.0}};
    const SparseEnvelope coupled = make_sparse_envelope(compact_from_rows(rows));
    EXPECT_EQ(coupled.heights[n], n);
    for (int c = 1; c < n; ++c)
        EXPECT_EQ(coupled.heights[static_cast<std::size_t>(c)], 1);
    // The width of row r runs from its diagonal to the furthest column reached by row r or a row
    // above it. With row 1 reaching column 6, the widths are 6, 5, 4, 3, 2, 1, although rows 2 to
    // 5 hold only a diagonal.
    for (int r = 1; r <= n; ++r)
        EXPECT_EQ(coupled.widths[static_cast<std::size_t>(r)], n - r + 1) << r;
    // Five columns of height 1 and one of height 6 give 11 stored entries.
    EXPECT_EQ(coupled.addresses[n + 1], (n - 1) + n);
}

// A(n + 1) beyond the int32 range goes through the files and the memjob
// slots unchanged: every column of 70000 full (n (n + 1) / 2 entries).
TEST(SparseEnvelope, AddressesBeyondInt32AreHeldExactly)
{
    SolverScope scope;
    TempFolder tmp;
    const std::string job = tmp.path + "/job";
    JobWriter w(job, 3);
    run_context.data_version = 3;
    const std::int32_t n = 70000;
    // The arrays are indexed from 1, so slot 0 is spare. The addresses need one more slot for the
    // total at n + 1.
    std::vector<std::int32_t> heights(n + 1), widths(n + 1);
    std::vector<std::int64_t> addresses(n + 2, 0);
    for (std::int32_t c = 1; c <= n; ++c) {
        heights[static_cast<std::size_t>(c)] = c;
        widths[static_cast<std::size_t>(c)] = n - c + 1;
        // The running sum is kept in 64 bits: 70000 * 70001 / 2 = 2450035000, which is beyond the
        // int32 limit of 2147483647. Heights and widths stay small enough for 32 bits.
        addresses[static_cast<std::size_t>(c) + 1] = addresses[static_cast<std::size_t>(c)] + c;
    }
    ASSERT_EQ(addresses[n + 1], 2450035000LL);
    w.key_path("stiff", "ADDRESS_SPCHOL");   // makes the folder
    std::vector<std::int64_t> block(kMemjobSlots, 0);
    // The same write and read calls run twice, first with files and then with the memjob block
    // attached. Both routes must give back identical arrays, including the unused slot 0.
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode == 0 ? "files" : "memjob");
        run_context.inline_job = mode;
        run_context.memjob = mode ? block.data() : nullptr;
        WriteWidthsHeights_SpChol(job.c_str(), "HEIGHTS_SPCHOL", n, heights.data(), 3);
        WriteWidthsHeights_SpChol(job.c_str(), "WIDTHS_SPCHOL", n, widths.data(), 3);
        WriteAddress_SpChol(job.c_str(), "ADDRESS_SPCHOL", n, addresses.data(), 3);
        const SparseEnvelope env = read_sparse_envelope(job.c_str(), {{"GLV[2]", n}}, "test");
        EXPECT_EQ(env.addresses, addresses);
        EXPECT_EQ(env.heights, heights);
        EXPECT_EQ(env.widths, widths);
    }
    std::string path;
    make_stiff_filename(path, job, "ADDRESS_SPCHOL", 3);
    // The file has 8 leading bytes followed by n + 1 addresses of 8 bytes each. The last of them,
    // the total, therefore starts at byte 8 * (n + 1).
    EXPECT_EQ(std::filesystem::file_size(path), 8u + 8u * (n + 1));
    EXPECT_EQ(get_le_int64(read_file_bytes(path).data() + 8 * (n + 1)), 2450035000LL);
    // In the memjob array the total sits at index n + 3, two places further on than its index n +
    // 1 in the vector. Code that reads the slot directly must allow for that shift.
    EXPECT_EQ(block[memjob_slot::spchol_address_count], n + 3);
    EXPECT_EQ(block[memjob_slot::spchol_heights_count], n + 2);
    EXPECT_EQ(memjob_pointer<std::int64_t>(block.data(), memjob_slot::spchol_address)[n + 3], 2450035000LL);
    // The 32-bit writer refuses the address key, so addresses cannot be stored through it in a
    // width that would cut them short.
    EXPECT_EQ(STOP_MESSAGE(WriteWidthsHeights_SpChol(job.c_str(), "ADDRESS_SPCHOL", n, heights.data(), 3)),
              "unexpected error in 'WriteWidthsHeights_SpChol'");
    // The slots hold pointers to arrays allocated during the memjob pass. The block is only a
    // vector of integers and frees nothing itself, so the test releases the three arrays here.
    for (int s : {memjob_slot::spchol_address, memjob_slot::spchol_heights, memjob_slot::spchol_widths})
        private_free(memjob_pointer<void>(block.data(), s));
}

// Envelope files cut short, of another n, or of another set-up than the
// compact matrix and GLV[2] stop before any array is indexed.
TEST_F(SparseJob, EnvelopeFilesOfOtherSetupsStop)
{
    prepare(cantilever_3DBEAM_job(3, 1.0, 10.0));
    const std::int32_t n = run_context.glv[2];
    // Three beam elements in a row have four nodes with six freedoms each, which gives 24
    // equations.
    ASSERT_EQ(n, 24);
    const std::vector<unsigned char> heights = read_file_bytes(stiff("HEIGHTS_SPCHOL"));
    const std::string heights_text(heights.begin(), heights.end());
    // This leaves room for 23 of the 24 heights, 100 bytes instead of 104, so the reader runs out
    // at the last value.
    truncate_file(stiff("HEIGHTS_SPCHOL"), 8 + 4 * (n - 1));
    EXPECT_EQ(STOP_MESSAGE(envelope()),
              "Error reading file '" + stiff("HEIGHTS_SPCHOL") + "' 'ReadWidthsHeights_SpChol'");
    // The heights are put back whole first, because otherwise their error would stop the read
    // again and hide the one expected from the addresses.
    write_file_bytes(stiff("HEIGHTS_SPCHOL"), heights_text);
    // There are n + 1 addresses, so a length of 8 + 8 * n drops exactly the last one, the total.
    truncate_file(stiff("ADDRESS_SPCHOL"), 8 + 8 * n);
    EXPECT_EQ(STOP_MESSAGE(envelope()), "Error reading file '" + stiff("ADDRESS_SPCHOL") + "' 'ReadAddress_SpChol'");

    // the envelope of a longer cantilever beside this set-up's COMP_K
    const std::string other = tmp.path + "/other";
    // Four elements give five nodes and 30 equations. These envelope files are complete and agree
    // with each other, so only a comparison with COMP_K and GLV[2] can show that they belong
    // elsewhere.
    write_static_job(other, cantilever_3DBEAM_job(4, 1.0, 10.0));
    ASSERT_EQ(setup_SparseCholesky(other.c_str(), 0, 1, 1, 11), 0);
    auto other_file = [&other](const char *key) {
        std::string path;
        make_stiff_filename(path, other, key, 3);
        return path;
    };
    for (const char *key : {"HEIGHTS_SPCHOL", "WIDTHS_SPCHOL", "ADDRESS_SPCHOL"})
        std::filesystem::copy_file(other_file(key), stiff(key), std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(STOP_MESSAGE(factorize_SparseCholesky(job.c_str(), "COMP_K", 1)),
              "the sparse Cholesky files of the stiff folder belong to different set-ups (equations: "
              "HEIGHTS_SPCHOL 30, WIDTHS_SPCHOL 30, ADDRESS_SPCHOL 30, COMP_K 24, GLV[2] 24), "
              "'factorize_SparseCholesky'");
    // only the widths of the other set-up: the three files disagree
    ASSERT_EQ(setup_SparseCholesky(job.c_str(), 0, 1, 1, 11), 0);
    // The set-up just before has restored all files to 24 equations. Replacing the widths alone
    // now makes the envelope files disagree among themselves.
    std::filesystem::copy_file(other_file("WIDTHS_SPCHOL"), stiff("WIDTHS_SPCHOL"),
                               std::filesystem::copy_options::overwrite_existing);
    // The solve works from the factor and does not list COMP_K in its message. It still compares
    // the three envelope files with GLV[2] before going on.
    EXPECT_NE(STOP_MESSAGE(solve_SparseCholesky(job.c_str(), 1, 1, 0, 0))
                  .find("(equations: HEIGHTS_SPCHOL 24, WIDTHS_SPCHOL 30, ADDRESS_SPCHOL 24, GLV[2] 24)"),
              std::string::npos);
}

// A compact row that the envelope does not cover: wider than every row
// ("murx1"), or below its column's top row.
TEST_F(SparseJob, CompactRowsOutsideTheEnvelopeStop)
{
    run_context.data_version = 3;
    JobWriter w(job, 3);
    GLV glv;
    glv[1] = 1;
    glv[2] = 3;
    w.write_glv(glv);
    w.key_path("stiff", "COMP_K");
    // The coupling (1, 2) gives heights 1, 2, 1 and widths 2, 1, 1. The widest row therefore
    // reaches two columns, which is the maxwidth printed further down.
    const CompactMatrix narrow = compact_from_rows({{{1, 4.0}, {2, 1.0}}, {{2, 4.0}}, {{3, 4.0}}});
    const SparseEnvelope env = make_sparse_envelope(narrow);
    WriteWidthsHeights_SpChol(job.c_str(), "HEIGHTS_SPCHOL", 3, env.heights.data(), 3);
    WriteWidthsHeights_SpChol(job.c_str(), "WIDTHS_SPCHOL", 3, env.widths.data(), 3);
    WriteAddress_SpChol(job.c_str(), "ADDRESS_SPCHOL", 3, env.addresses.data(), 3);
    // Only the compact matrix is replaced, while the narrow envelope stays on disk. Entry (1, 3)
    // needs a width of 3 where the widest row has 2, so the width check stops first.
    WriteCompactMatrix(job.c_str(), "COMP_K", compact_from_rows({{{1, 4.0}, {3, 1.0}}, {{2, 4.0}}, {{3, 4.0}}}), 3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(STOP_MESSAGE(factorize_SparseCholesky(job.c_str(), "COMP_K", 1)), "murx1");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Dof:1  Index:3  maxwidth:2\n"), std::string::npos);
    // Entry (2, 3) needs a width of 2 and passes the check against the widest row. Column 3 has
    // height 1, however, so its top row is 3 and there is no slot for row 2. This needs the second
    // check, against the column itself.
    WriteCompactMatrix(job.c_str(), "COMP_K", compact_from_rows({{{1, 4.0}}, {{2, 4.0}, {3, 1.0}}, {{3, 4.0}}}), 3);
    EXPECT_EQ(STOP_MESSAGE(factorize_SparseCholesky(job.c_str(), "COMP_K", 1)),
              "the compact matrix does not fit the envelope files of the stiff folder (other set-ups), "
              "'factorize_SparseCholesky'");
    // The misfitting matrix is still on disk, yet the message differs: the last argument 2 is
    // refused before the matrix is held against the envelope.
    EXPECT_EQ(STOP_MESSAGE(factorize_SparseCholesky(job.c_str(), "COMP_K", 2)),
              "Unexpected error, 'factorize_SparseCholesky'");
}

// ---------------------------------------------------------------- budgets

TEST(SparseBudget, SharesOfThePhysicalMemory)
{
    SolverScope scope;
    run_context.console_out = nullptr;
    // A quarter of 300 MB is 75 and a half is 150. The share moves from one to the other over a
    // span of 256 MB, and 300 lies 44 MB into it, which gives 75 + 12.890625 MB.
    solver_options.physmb = 300.0;   // 75 + (150 - 75) 44 / 256
    EXPECT_EQ(GetPossibleBytes_Solve1_SparseCholesky(), static_cast<std::uint64_t>(87.890625 * kMB));
    // The result is capped at 4294967247, which is 49 below 2^32. Half of 8192 MB would be exactly
    // 2^32, so the cap already applies there.
    for (double p : {8192.0, 100000.0}) {
        solver_options.physmb = p;
        EXPECT_EQ(GetPossibleBytes_Solve1_SparseCholesky(), 4294967247u) << p;
    }
    solver_options.physmb = 100000.0;
    // The cap also holds for the shares given as percentages: 30 % of 100000 MB is far beyond 4
    // GB.
    EXPECT_EQ(InterpolatePossibleBytes(50, 65, 90), 4294967247u);
    EXPECT_EQ(InterpolatePossibleBytes(30, 30, 30), 4294967247u);
    solver_options.physmb = 8192.0;
    // With three equal percentages there is nothing to interpolate, so the result is plainly 30 %
    // of 8192 MB, or 2457.6 MB, still below the cap.
    EXPECT_EQ(InterpolatePossibleBytes(30, 30, 30), static_cast<std::uint64_t>(2457.6 * kMB));
    // At 800 MB the share lies between the second and third percentage: 65 % is 520 MB and 90 % is
    // 720 MB. The weight is (800 - 512) / 512 = 0.5625, so 112.5 MB are added to 520.
    solver_options.physmb = 800.0;   // 520 + (720 - 520) 288 / 512
    EXPECT_EQ(InterpolatePossibleBytes(50, 65, 90), static_cast<std::uint64_t>(632.5 * kMB));
    // For this small memory the first percentage applies unchanged: 50 % of 200 MB.
    solver_options.physmb = 200.0;
    EXPECT_EQ(InterpolatePossibleBytes(50, 65, 90), static_cast<std::uint64_t>(100.0 * kMB));
}

// The block size is a count of doubles, while the compact matrix is given in bytes and comes off
// the memory limits first. The cases walk through the choice: a preferred size, the soft limit, a
// necessary size above the soft limit, the size of the whole factor, and finally the stop at the
// hard limit.
TEST(SparseBudget, BlockMemoryBranches)
{
    SolverScope scope;
    solver_options.physmb = 200.0;   // soft 60 MB, hard 100 MB
    const std::uint64_t M = 1048576;
    // After the 1 MB of the compact matrix, 59 MB remain under the soft limit, or 7733248 doubles.
    // This number decides which of the next cases applies.
    const std::uint64_t soft = (static_cast<std::uint64_t>(60 * kMB) - M) / 8;
    // Five times the largest one-column block is only 5000 doubles, so the preferred 20 MB win:
    // 2621440 * 8 bytes.
    EXPECT_EQ(get_block_memory(M, 1000, 1LL << 40), 2621440u);                  // 20 MB preferred
    // Here five times the largest block is 10000000 doubles and would pass the soft limit of
    // 7733248. One block of 2000000 still fits, so the size stops at the soft limit.
    EXPECT_EQ(get_block_memory(M, 2000000, 1LL << 40), soft);                   // 5 MaxBlock beyond soft
    // A single block of 9000000 doubles is itself beyond the soft limit. It is granted with 5 % on
    // top, 9450000 doubles, because that stays below the 99 MB left under the hard limit.
    EXPECT_EQ(get_block_memory(M, 9000000, 1LL << 40), static_cast<std::uint64_t>(1.05 * 9000000));
    EXPECT_EQ(get_block_memory(M, 1000, 5000), 5000u);                           // never beyond the factor
    // With the 5 % on top, 13650000 doubles take 104.14 MB, more than the 99 MB left under the
    // hard limit, and no smaller size could hold the block.
    EXPECT_EQ(STOP_MESSAGE(get_block_memory(M, 13000000, 1LL << 40)),
              "\nNot enough memory: necessary block=104.14 Mb, available block=99.00 Mb");
    // compact matrix bytes beyond 2^32 are not wrapped into a small number
    solver_options.physmb = 100000.0;
    // The matrix alone exceeds the capped budget, so nothing is left for a block. Cut to 32 bits,
    // its size would read as 1000 bytes and the request would pass. The 0.01 Mb are 1050 doubles,
    // rounded.
    EXPECT_EQ(STOP_MESSAGE(get_block_memory((1ULL << 32) + 1000, 1000, 1LL << 40)),
              "\nNot enough memory: necessary block=0.01 Mb, available block=0.00 Mb");
}

// The one-column blocks and the growth of a block against their
// definitions, and the plan of several blocks.
TEST_F(SparseJob, BlockSizesAndPlan)
{
    prepare(plate_3DSH4_job(4));
    const SparseEnvelope env = envelope();
    const EnvelopeBlockSizes sizes = envelope_block_sizes(env);
    const std::int32_t n = env.n;
    // The highest row stored in column c: a column 7 of height 4 starts at row 4.
    auto top = [&env](std::int64_t c) { return c - env.heights[static_cast<std::size_t>(c)] + 1; };
    std::int64_t max_block = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        // Both numbers are counted directly from the envelope, as a check on the library's own
        // method. The first counts the entries in rows up to i of the columns that row i reaches.
        // For i = 5, column 7 with height 4 adds 4 - 2 = 2 entries, rows 4 and 5. The second
        // counts the columns that have a slot in row i itself.
        std::int64_t one = 0, growth = 0;
        for (std::int64_t j = i; j <= i + env.widths[static_cast<std::size_t>(i)] - 1; ++j) {
            one += std::max<std::int64_t>(0, env.heights[static_cast<std::size_t>(j)] - (j - i));
            growth += top(j) <= i ? 1 : 0;
        }
        EXPECT_EQ(sizes.one_column[static_cast<std::size_t>(i)], one) << i;
        EXPECT_EQ(sizes.block_growth[static_cast<std::size_t>(i)], growth) << i;
        max_block = std::max(max_block, one);
    }
    EXPECT_EQ(sizes.max_block, max_block);
    // Three times the largest one-column block is enough for a plan, yet small enough to force at
    // least three blocks, so that inner block borders are tested as well.
    const std::int64_t available = 3 * max_block;
    const std::vector<std::int32_t> starts = plan_blocks(env, sizes, available);
    ASSERT_GT(starts.size(), 3u);
    EXPECT_EQ(starts.front(), 1);
    // The list ends with n + 1, one past the last column. The end of a block can thus be read from
    // the next start, without a special case for the last block.
    EXPECT_EQ(starts.back(), n + 1);
    for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
        const std::int32_t s = starts[b], e = starts[b + 1] - 1;
        std::int64_t size = 0;
        // A block needs its own columns in full, and from the later columns within its reach only
        // the rows down to its last column e. Those later parts are why the memory is more than
        // the sum of the block's own columns.
        for (std::int32_t c = s; c <= e + env.widths[static_cast<std::size_t>(e)] - 1; ++c)
            size += c <= e ? env.heights[static_cast<std::size_t>(c)]
                           : std::max<std::int64_t>(0, env.heights[static_cast<std::size_t>(c)] - (c - e));
        EXPECT_LE(size, available) << b;
        if (e < n) {   // the next column would not have fitted
            // Taking in column e + 1 adds just one row, because the rows above it are already
            // counted. The growth is therefore the number of columns with a slot in that row. The
            // plan must fill each block until this step would pass the budget.
            EXPECT_GT(size + sizes.block_growth[static_cast<std::size_t>(e) + 1], available) << b;
        }
    }
    // A budget of exactly the largest one-column block is already refused; the plan needs more
    // than that.
    EXPECT_EQ(STOP_MESSAGE(plan_blocks(env, sizes, max_block)), "not enough memory");
    // The envelope heights are 1, 1, 3. Column 3 thus has a slot for row 2 although the matrix is
    // zero there, and that slot is counted as work in the pivot.
    EXPECT_EQ(factor_multiply_adds(make_sparse_envelope(compact_from_rows({{{1, 1.0}, {3, 1.0}}, {{2, 1.0}}, {{3, 1.0}}}))),
              // no term in U(1, 3) and U(2, 3), two in the pivot of row 3
              2.0);
}

// ---------------------------------------------------------------- set-up

TEST_F(SparseJob, SizeLineStopsBeforeTheFiles)
{
    write_job(cantilever_3DBEAM_job(4, 1.0, 10.0).model, cantilever_3DBEAM_job(4, 1.0, 10.0).glv);
    std::filesystem::create_directories(stiff(""));
    // A record left over from an earlier factorisation. The set-up must remove it even when it
    // stops early, as checked at the end, or it would describe a matrix that no longer applies.
    write_file_bytes(record("FACTORINFO"), "solver 100\n");
    solver_options.stop_after_size = 1;
    EXPECT_EQ(STOP_MESSAGE(setup_SparseCholesky(job.c_str(), 0, 1, 1, 11)), "program stopped");
    // node blocks of six: 1 + .. + 6 for the first node, 7 + .. + 12 for each
    // further one, 8 bytes an entry
    EXPECT_NE(messages().find("size of global stiffness matrix = " + format_thousands(8.0 * (21 + 4 * 57)) +
                              " bytes\n"),
              std::string::npos);
    // The 249 entries take 1992 bytes. The formatter separates thousands with a point, so this is
    // a whole number and not a fraction.
    EXPECT_EQ(format_thousands(8.0 * (21 + 4 * 57)), "1.992");
    for (const char *key : {"HEIGHTS_SPCHOL", "WIDTHS_SPCHOL", "ADDRESS_SPCHOL", "COMP_K"})
        EXPECT_FALSE(std::filesystem::exists(stiff(key))) << key;
    EXPECT_FALSE(std::filesystem::exists(record("FACTORINFO")));
}

// The third argument of the set-up is the classification flag and the fourth is the kind. The test
// runs the same model with penalties and without, so the two matrices may differ only where a
// freedom is held.
TEST_F(SparseJob, FilesOfTheSetupAndTheFlags)
{
    const StaticJob j = cantilever_3DBEAM_job(3, 1.0, 10.0);
    prepare(j);
    EXPECT_EQ(run_context.glv[2], 24);
    for (const char *key : {"HEIGHTS_SPCHOL", "WIDTHS_SPCHOL", "ADDRESS_SPCHOL", "COMP_K", "FREELIST", "SUPST"})
        EXPECT_TRUE(std::filesystem::exists(stiff(key))) << key;
    EXPECT_TRUE(std::filesystem::exists(record("SETUPINFO")));
    EXPECT_EQ(std::filesystem::file_size(stiff("HEIGHTS_SPCHOL")), 8u + 4u * 24);
    // Addresses are 8 bytes wide and there is one more of them than there are equations, hence 25
    // for 24.
    EXPECT_EQ(std::filesystem::file_size(stiff("ADDRESS_SPCHOL")), 8u + 8u * 25);
    EXPECT_EQ(get_le_int32(read_file_bytes(stiff("WIDTHS_SPCHOL")).data()), 1);
    CompactMatrix penalised;
    ReadCompactMatrix(job.c_str(), "COMP_K", penalised, 3);
    // flag 1 with kind 2: the linear stiffness without penalties, COMP_K
    ASSERT_EQ(setup_SparseCholesky(job.c_str(), 0, 1, 2, 11), 0);
    CompactMatrix plain;
    ReadCompactMatrix(job.c_str(), "COMP_K", plain, 3);
    // The entry counts must match first, because the loop compares the two matrices row by row.
    ASSERT_EQ(plain.nnz, penalised.nnz);
    for (std::int32_t r = 1; r <= plain.n; ++r) {
        // the clamped node 1 holds equations 1 .. 6
        const double d = plain.row_vals[static_cast<std::size_t>(r)][0];
        // The diagonal is the first value of its row. A held freedom keeps its equation and has
        // its diagonal multiplied by 1e5, so the matrix keeps its size and layout.
        EXPECT_EQ(penalised.row_vals[static_cast<std::size_t>(r)][0], r <= 6 ? 1e5 * d : d) << r;
    }
    EXPECT_EQ(STOP_MESSAGE(setup_SparseCholesky(job.c_str(), 0, 4, 1, 11)),
              "wrong ClassificationFlag, 'setup_SparseCholesky'");
}

// "-spinsoft": omega_z^2 times the lumped mass comes off the diagonal of
// every ux and uy equation, and of nothing else.  Node 5 hangs on a
// rotational spring: its rx, ry, rz are its first active freedoms.
TEST_F(SparseJob, SpinSofteningChangesOnlyTheUxAndUyDiagonals)
{
    StaticJob j = cantilever_3DBEAM_job(2, 1.0, 10.0);
    TestModel &m = j.model;
    m.coords.push_back({1.0, 0.0, 1.0});   // node 5
    m.idx2.push_back(frame_keyword("3DSPROT", "G2", 6));
    // a spring has 17 geometric values: its law, its constant, ...
    m.gp.push_back(1.0);
    m.gp.push_back(500.0);
    // The law and the constant are already in place, so 15 zeros complete the 17 values of the
    // spring.
    m.gp.resize(m.gp.size() + 15, 0.0);
    ModelGroup spring;
    spring.eltype = "3DSPROT";
    spring.values_per_element = 4;
    spring.layout = 2001;
    // The second number picks the geometry entry added above, and the last two are the nodes the
    // spring joins, 3 and 5.
    spring.elements.push_back({1, 2, 3, 5});
    m.groups.push_back(spring);
    // A spin of 2 about z gives the factor omega_z^2 = 4 used in the comparison below.
    m.cf[1] = {0.0, 0.0, 2.0, 0.0, 0.0, 0.0};
    j.glv = static_glv(m, 1, 3);
    prepare(j);
    CompactMatrix plain;
    ReadCompactMatrix(job.c_str(), "COMP_K", plain, 3);
    const std::int32_t n = plain.n;
    // Three beam nodes give 18 equations and node 5 adds its three rotations. Node 4 has none.
    ASSERT_EQ(n, 21);
    FileBody mass(2);
    // Each equation gets a different mass, so a value taken from a neighbouring equation would
    // show in the result.
    for (std::int32_t e = 1; e <= n; ++e)
        mass.f64(0.25 * e);
    write_file_bytes(stiff("MASS"), std::string(mass.bytes().begin(), mass.bytes().end()));
    // The option is switched on only now, after the unsoftened matrix has been read as the
    // reference.
    solver_options.spinsoft = 1;
    testing::internal::CaptureStderr();
    ASSERT_EQ(setup_SparseCholesky(job.c_str(), 0, 1, 1, 11), 0);
    const std::string boxes = testing::internal::GetCapturedStderr();
    EXPECT_NE(boxes.find("before spin softening"), std::string::npos);
    EXPECT_NE(boxes.find("after spin softening"), std::string::npos);
    CompactMatrix soft;
    ReadCompactMatrix(job.c_str(), "COMP_K", soft, 3);
    // nodes 1 .. 3 of the beam: six freedoms each from equation 1, 7, 13;
    // node 5 its three rotations from 19
    for (std::int32_t r = 1; r <= n; ++r) {
        // This selects equations 1, 2, 7, 8, 13 and 14. Equations 19 and 20 are also the first two
        // of their node, but they are rotations; choosing by position within the node alone would
        // soften them by mistake.
        const bool translation_xy = r <= 18 && (r - 1) % 6 < 2;
        const double d = plain.row_vals[static_cast<std::size_t>(r)][0];
        // For equation 8 the mass is 2, so 4 * 2 = 8 comes off its diagonal.
        EXPECT_EQ(soft.row_vals[static_cast<std::size_t>(r)][0], translation_xy ? d - 4.0 * (0.25 * r) : d) << r;
        for (std::int32_t p = 1; p < plain.row_len[static_cast<std::size_t>(r)]; ++p)
            EXPECT_EQ(soft.row_vals[static_cast<std::size_t>(r)][p], plain.row_vals[static_cast<std::size_t>(r)][p]);
    }
}

// Flag 2 (second order): the elastic part with penalties into COMP_KE, the
// geometric part of the base stresses without any into COMP_KG, both into
// COMP_K; kind 2 leaves the free list and the penalty files alone.
TEST_F(SparseJob, SecondOrderSetupWritesElasticGeometricAndBoth)
{
    const StaticJob j = cantilever_3DBEAM_job(3, 2.0, 10.0);
    write_job(j.model, j.glv);
    const std::int32_t lc = 1;
    make_linbresults_loadcase_dir(job, lc);
    ASSERT_EQ(WriteOrigCoorVectorEx(job.c_str(), 3, 3, j.model.node_count(), j.model.coords, lc, "COORT", 31), 0);
    std::int32_t npe = 0, vpn = 0;
    ASSERT_EQ(GetBaseStrSizeNum("3DBEAM", &npe, &vpn), 0);
    BaseStressModel base(1);
    std::vector<float> values(static_cast<std::size_t>(3 * npe * vpn), 0.0f);
    for (int e = 0; e < 3; ++e) {   // a compressive normal force of 5000
        // The first two values of each element are set and the rest stay zero, so the geometric
        // part comes from the normal force alone.
        values[static_cast<std::size_t>(e * npe * vpn)] = -5000.0f;
        values[static_cast<std::size_t>(e * npe * vpn + 1)] = -5000.0f;
    }
    base.set(1, 3, npe, vpn, values);
    ASSERT_EQ(WriteBaseStr(job.c_str(), 3, lc, 31, base.get(), 1), 0);

    ASSERT_EQ(setup_SparseCholesky(job.c_str(), lc, 2, 1, 31), 0);
    ASSERT_EQ(setup_SparseCholesky(job.c_str(), lc, 2, 3, 31), 0);
    // The earlier runs may have left these files. They are removed so that their absence after the
    // run of kind 2 proves that this run does not write them.
    for (const char *key : {"FREELIST", "SUPST"})
        std::filesystem::remove(stiff(key));
    ASSERT_EQ(setup_SparseCholesky(job.c_str(), lc, 2, 2, 31), 0);
    for (const char *key : {"FREELIST", "SUPST", "PRDST"})
        EXPECT_FALSE(std::filesystem::exists(stiff(key))) << key;
    CompactMatrix ke, kg, k;
    ReadCompactMatrix(job.c_str(), "COMP_KE", ke, 3);
    ReadCompactMatrix(job.c_str(), "COMP_KG", kg, 3);
    ReadCompactMatrix(job.c_str(), "COMP_K", k, 3);
    // The column indices must be identical before values are compared, because the loop below uses
    // one flat position for all three matrices.
    ASSERT_EQ(ke.col_index, k.col_index);
    ASSERT_EQ(kg.col_index, k.col_index);
    double largest_g = 0.0;
    for (std::int32_t r = 1; r <= k.n; ++r)
        for (std::int32_t p = 0; p < k.row_len[static_cast<std::size_t>(r)]; ++p) {
            // The row pointer of one matrix is turned into an offset from the start of its values,
            // which then addresses the same entry in the other two.
            const std::size_t at = static_cast<std::size_t>(k.row_vals[static_cast<std::size_t>(r)] - k.values.data()) + p;
            largest_g = std::max(largest_g, std::fabs(kg.values[at]));
            if (r <= 6 && p == 0)
                continue;   // the penalised diagonals of the clamped node
            const double sum = ke.values[at] + kg.values[at];
            // The tolerance follows the sizes of the two parts rather than their sum, which can be
            // small where they cancel.
            EXPECT_NEAR(k.values[at], sum, 1e-12 * (std::fabs(ke.values[at]) + std::fabs(kg.values[at]))) << r;
        }
    // Without this check, a geometric part of zeros would satisfy the sums above and prove
    // nothing.
    EXPECT_GT(largest_g, 1000.0);   // N / L terms of the geometric stiffness
}

// Flag 3 (large deformation) gives the values the skyline set-up of the
// same load case stores: the linear part, the nonlinear part and both.
TEST_F(SparseJob, LargeDeformationSetupEqualsTheSkylineStores)
{
    TestModel m;
    m.dim = 2;
    m.idx1 = {KeywordEntry{}, frame_keyword("2DPS4", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("2DPS4", "G1", 0)};
    m.mp = {1000.0, 0.25, 0.0, 0.0, 0.0, 0.0};
    m.gp = {0.1, 0.1, 0.1, 0.1};
    m.coords = {NodeTriple{}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    ModelGroup g;
    g.eltype = "2DPS4";
    g.values_per_element = 6;
    g.layout = 4001;
    g.elements = {{1, 1, 1, 2, 5, 4}, {1, 1, 2, 3, 6, 5}};
    m.groups.push_back(g);
    m.sup = {SuppressionRecord{}, support(1, {0, 1}), support(4, {0})};
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(3, {1.0})};
    const GLV glv = static_glv(m, 1, 2);
    write_job(m, glv);
    JobWriter w(job, 3);
    FileBody coort(2), deflt(2);
    for (int k = 1; k <= 6; ++k) {
        // The displacements stretch the mesh by 1 % in x and 2 % in y, so node 6 moves from (2, 1)
        // to (2.02, 1.02). The deformed coordinates and the displacements are written to separate
        // files and must describe the same state.
        const double ux = 0.01 * m.coords[static_cast<std::size_t>(k)][0], uy = 0.02 * m.coords[static_cast<std::size_t>(k)][1];
        coort.f64(m.coords[static_cast<std::size_t>(k)][0] + ux).f64(m.coords[static_cast<std::size_t>(k)][1] + uy);
        // A displacement record has six values per node even in this plane model, so the last four
        // are filled with zeros.
        deflt.f64(ux).f64(uy).f64(0).f64(0).f64(0).f64(0);
    }
    write_file_bytes(w.key_path("incr", "COORT", 1), std::string(coort.bytes().begin(), coort.bytes().end()));
    write_file_bytes(w.key_path("incr", "DEFLT", 1), std::string(deflt.bytes().begin(), deflt.bytes().end()));
    struct Case {
        int kind, part;
        const char *compact, *skyline;
    };
    // The skyline set-up writes both the linear part and the sum to GLOBAL_K, so each case must be
    // compared before the next one overwrites the file.
    for (const Case &c : {Case{1, 1, "COMP_KE", "GLOBAL_K"}, Case{2, 2, "COMP_KG", "GLOBAL_KNL"},
                          Case{3, 3, "COMP_K", "GLOBAL_K"}}) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(setup_SparseCholesky(job.c_str(), 1, 3, c.kind, 61), 0);
        CompactMatrix a;
        ReadCompactMatrix(job.c_str(), c.compact, a, 3);
        run_context.setup_part = c.part;
        ASSERT_EQ(setup(job.c_str(), 1, 10, 0, 3), 0);
        // The selection is shared state and goes back to 0 before the next case starts.
        run_context.setup_part = 0;
        const std::vector<double> flat = be_doubles(stiff(c.skyline));
        const std::vector<unsigned char> kcols = read_file_bytes(stiff("KCOLS"));
        double largest = 0.0;
        for (std::int32_t r = 1; r <= a.n; ++r)
            for (std::int32_t p = 0; p < a.row_len[static_cast<std::size_t>(r)]; ++p) {
                const std::int32_t col = a.row_cols[static_cast<std::size_t>(r)][p];
                // KCOLS gives the position of a column's diagonal, counted from 1, and the skyline
                // store runs upward from there. With the diagonal of column 3 at position 4, row 1
                // lies two places on, at zero-based index 4 - 1 + 3 - 1 = 5.
                const std::int32_t diag = be_int32_at(kcols, 4 * static_cast<std::size_t>(col));
                EXPECT_EQ(a.row_vals[static_cast<std::size_t>(r)][p], flat[static_cast<std::size_t>(diag - 1 + col - r)])
                    << r << " " << col;
                largest = std::max(largest, std::fabs(a.row_vals[static_cast<std::size_t>(r)][p]));
            }
        EXPECT_GT(largest, 0.0);
    }
}

// ---------------------------------------------------------------- factor

struct FactorCase {
    const char *name;
    StaticJob (*make)();
};

// The factor is multiplied out again and compared with the stiffness it came from, for beams, a
// shell plate and solids, whose envelopes have different shapes. The bound is relative to the norm
// of the matrix, so one limit serves all four models.
TEST_F(SparseJob, FactorReproducesTheStiffness)
{
    const FactorCase cases[] = {
        {"cantilever", [] { return cantilever_3DBEAM_job(6, 2.0, 1000.0); }},
        {"l_frame", [] { return l_frame_3DBEAM_job(3, 3.0, 2.0, 500.0); }},
        {"plate", [] { return plate_3DSH4_job(4); }},
        {"solid", [] { return solid_3DSOL8_job(3, 2, 2); }},
    };
    for (const FactorCase &c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.make());
        factorize_SparseCholesky(job.c_str(), "COMP_K", 1);
        const SparseEnvelope env = envelope();
        const std::vector<double> u = factor();
        // The factor fills the envelope exactly, so its length must equal the total at n + 1
        // before it is indexed through the addresses.
        ASSERT_EQ(static_cast<std::int64_t>(u.size()), env.addresses[static_cast<std::size_t>(env.n) + 1]);
        CompactMatrix k;
        ReadCompactMatrix(job.c_str(), "COMP_K", k, 3);
        const auto [residual, norm] = factor_residual(env, u, k);
        EXPECT_LE(residual, 1e-14 * norm) << residual / norm;
    }
}

// The smallest possible system: there is nothing to eliminate, so the factor is the root of the
// diagonal, sqrt(6.25) = 2.5, which is exact in binary.
TEST_F(SparseJob, OneEquationGivesTheRootOfItsDiagonal)
{
    run_context.data_version = 3;
    JobWriter w(job, 3);
    GLV glv;
    glv[1] = 1;
    glv[2] = 1;
    w.write_glv(glv);
    w.key_path("stiff", "COMP_K");
    const CompactMatrix a = compact_from_rows({{{1, 6.25}}});
    WriteCompactMatrix(job.c_str(), "COMP_K", a, 3);
    const SparseEnvelope env = make_sparse_envelope(a);
    WriteWidthsHeights_SpChol(job.c_str(), "HEIGHTS_SPCHOL", 1, env.heights.data(), 3);
    WriteWidthsHeights_SpChol(job.c_str(), "WIDTHS_SPCHOL", 1, env.widths.data(), 3);
    WriteAddress_SpChol(job.c_str(), "ADDRESS_SPCHOL", 1, env.addresses.data(), 3);
    ASSERT_EQ(factorize_SparseCholesky(job.c_str(), "COMP_K", 1), 0);
    EXPECT_EQ(factor(), std::vector<double>{2.5});
    EXPECT_EQ(block_lines(messages()), std::make_pair(1, 1));
}

// "-progress": ten reports per block of the factorisation, also a block of
// fewer than ten columns (all after it), and one per block and pass of the
// substitution, over the shares of the run.
TEST_F(SparseJob, ProgressReportsPerBlockAndPass)
{
    run_context.data_version = 3;
    JobWriter w(job, 3);
    GLV glv;
    glv[1] = 1;
    glv[2] = 1;
    glv[7] = 1;
    w.write_glv(glv);
    w.key_path("stiff", "COMP_K");   // makes the folder
    // The factor is 2, and with the load of 6 the two passes give 6 / 2 = 3 and 3 / 2 = 1.5, the
    // displacement checked at the end.
    const CompactMatrix a = compact_from_rows({{{1, 4.0}}});
    WriteCompactMatrix(job.c_str(), "COMP_K", a, 3);
    const SparseEnvelope env = make_sparse_envelope(a);
    WriteWidthsHeights_SpChol(job.c_str(), "HEIGHTS_SPCHOL", 1, env.heights.data(), 3);
    WriteWidthsHeights_SpChol(job.c_str(), "WIDTHS_SPCHOL", 1, env.widths.data(), 3);
    WriteAddress_SpChol(job.c_str(), "ADDRESS_SPCHOL", 1, env.addresses.data(), 3);
    FileBody loads(3);
    loads.f64(6.0);
    write_file_bytes(stiff("LOADS"), std::string(loads.bytes().begin(), loads.bytes().end()));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    solver_options.progress = 1;
    // The reports go to the write end of a pipe. The few short lines fit into its buffer, so the
    // solver can finish before anything is read.
    solver_options.progress_window = fds[1];
    run_context.share_factor = 70.0;
    run_context.share_solve = 15.0;
    factorize_SparseCholesky(job.c_str(), "COMP_K", 1);
    solve_SparseCholesky(job.c_str(), 1, 1, 0, 0);
    // The write end must be closed before the loop, since read would otherwise wait for more data
    // instead of returning 0 at the end.
    close(fds[1]);
    std::string lines;
    char buf[256];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0)
        lines.append(buf, static_cast<std::size_t>(got));
    close(fds[0]);
    // The factorisation share of 70 is reported in ten steps of 7. The two substitution passes
    // split the share of 15, giving 77.5 and 85, and the fraction is cut off.
    EXPECT_EQ(lines, "7\n14\n21\n28\n35\n42\n49\n56\n63\n70\n77\n85\n");
    std::string displs;
    make_result_filename(displs, job, "DISPLS", 3);
    EXPECT_EQ(be_doubles(displs), std::vector<double>{1.5});
}

// A truss along y, held at node 2 only: node 1 has no stiffness in x, its
// first equation.  A translational spring of negative stiffness.
TEST_F(SparseJob, PivotFailuresNameTheirNode)
{
    StaticJob truss = singular_truss_job();
    // With both nodes on the y axis the truss is stiff in y only, so the first pivot, x at node 1,
    // is exactly zero.
    truss.model.coords = {NodeTriple{}, {0, 0, 0}, {0, 1, 0}};
    truss.model.sup = {SuppressionRecord{}, support(2, {0, 1, 2})};
    prepare(truss);
    EXPECT_EQ(STOP_MESSAGE(factorize_SparseCholesky(job.c_str(), "COMP_K", 1)),
              "stiffness matrix not positive definite, freedom 1 R[ii]: 0.000000 (freedom 1 of 3 at original node 1)");
    EXPECT_NE(messages().find("stiffness matrix not positive definite, freedom 1 R[ii]: 0.000000\n"
                              "(freedom 1 of 3 at original node 1)\n"),
              std::string::npos);

    StaticJob spring = singular_truss_job();
    spring.model.groups[0].eltype = "3DSPTRAN";
    spring.model.idx2 = {KeywordEntry{}, frame_keyword("3DSPTRAN", "G1", 0)};
    spring.model.gp = {1.0, -1000.0};
    spring.model.gp.resize(17, 0.0);
    // Node 2 stays free in x, while node 1 is held in all three directions and so receives the
    // penalty on its first diagonal.
    spring.model.sup = {SuppressionRecord{}, support(1, {0, 1, 2}), support(2, {1, 2})};
    spring.glv = static_glv(spring.model, 1, 3);
    prepare(spring);
    // the held node's diagonal -1000 becomes the penalty -1e8
    EXPECT_EQ(STOP_MESSAGE(factorize_SparseCholesky(job.c_str(), "COMP_K", 1)),
              "stiffness matrix not positive definite, freedom 1 R[ii]: -100000000.000000 (freedom 1 of 3 at "
              "original node 1)");
}

// ---------------------------------------------------------------- pool and kernels

TEST(WorkerPool, EveryShareRunsOnceAndTheThreadsAreJoinedWhileUnwinding)
{
    for (int shares : {1, 2, 7, 32}) {
        WorkerPool pool(shares);
        EXPECT_EQ(pool.shares(), shares);
        std::vector<int> runs(static_cast<std::size_t>(shares), 0);
        for (int round = 0; round < 200; ++round) {
            // Each share writes only its own counter, so plain integers are enough. They are read
            // after run has returned, when the shares of that round must be finished.
            auto task = [&runs](int t) { ++runs[static_cast<std::size_t>(t)]; };
            pool.run(task);
        }
        for (int t = 0; t < shares; ++t)
            EXPECT_EQ(runs[static_cast<std::size_t>(t)], 200) << shares << " " << t;
    }
    // the error exit unwinds through a pool between two runs
    EXPECT_THROW(
        {
            WorkerPool pool(4);
            auto task = [](int) {};
            pool.run(task);
            throw std::runtime_error("stop");
        },
        std::runtime_error);
    SolverScope scope;
    sparse_worker_count_hook = 5;
    EXPECT_EQ(sparse_worker_count(), 5);
    // The setting for a single thread takes precedence over the hook, which still asks for 5.
    solver_options.threads = 0;   // "-singlep"
    EXPECT_EQ(sparse_worker_count(), 1);
    // With the hook off, the count is no longer fixed by the test, so only its range from 1 to 32
    // can be checked.
    sparse_worker_count_hook = 0;
    solver_options.threads = 1;
    EXPECT_GE(sparse_worker_count(), 1);
    EXPECT_LE(sparse_worker_count(), 32);
}

// Runs of units follow each other at once, so that threads still looking
// for units of one run meet the next: every unit of every run is taken
// exactly once, on a slot of the pool, and none leaks into another run
// (also a run longer than one round of the claim counter).
TEST(WorkerPool, EveryUnitOfEveryRunIsTakenOnce)
{
    for (int shares : {2, 5, 32}) {
        WorkerPool pool(shares);
        // The pool may use fewer threads than shares, so slots are checked against threads()
        // further down.
        ASSERT_GE(pool.threads(), 1);
        ASSERT_LE(pool.threads(), shares);
        std::vector<std::atomic<int>> taken(70000);
        std::atomic<int> bad_slot{0};
        for (int round = 0; round < 3000; ++round) {
            // The lengths jump between 1 and 97: 1, 38, 75, 15 and so on. Round 7 alone is long,
            // and short runs follow it at once, where a thread still busy with the long run would
            // do harm.
            const int units = round == 7 ? 70000 : 1 + (round * 37) % 97;
            for (int u = 0; u < units; ++u)
                taken[static_cast<std::size_t>(u)].store(0, std::memory_order_relaxed);
            auto task = [&](int unit, int slot) {
                taken[static_cast<std::size_t>(unit)].fetch_add(1, std::memory_order_relaxed);
                // Slots run from 0 to threads() - 1. Tasks only count violations, and the test
                // thread checks the total after the rounds.
                if (slot < 0 || slot >= pool.threads())
                    bad_slot.fetch_add(1, std::memory_order_relaxed);
            };
            pool.run_units(units, task);
            int wrong = 0;
            // Comparing with exactly 1 catches a unit that was missed as well as one taken twice.
            for (int u = 0; u < units; ++u)
                wrong += taken[static_cast<std::size_t>(u)].load(std::memory_order_relaxed) != 1;
            ASSERT_EQ(wrong, 0) << shares << " shares, run " << round << " of " << units << " units";
        }
        EXPECT_EQ(bad_slot.load(), 0);
    }
}

// The vector path and the portable path give the same bits for every kernel.
TEST(SparseKernels, PortableAndVectorPathsAgreeBitwise)
{
    // A fixed seed makes the inputs the same in each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::int64_t h = 203;
    std::vector<double> cols(8 * h), packed(16 * h);
    for (double &x : cols)
        x = value(random);
    for (double &x : packed)
        x = value(random);
    SpcholColumn b[6];
    // The columns start at different rows, so the sums of one panel do not all begin together.
    std::int64_t tops[6] = {1, 5, 17, 2, 40, 9};
    for (int j = 0; j < 6; ++j)
        b[j] = SpcholColumn{cols.data() + j * h, h};
    struct Result {
        std::vector<double> sums, lanes, row, y;
    };
    auto run = [&](bool portable) {
        // The call returns the former setting, which is put back before the lambda returns, so the
        // choice of path does not leak into later code.
        const bool before = spchol_force_portable(portable);
        Result r;
        // Starting from 0.25 instead of zero also shows whether a kernel works on the values
        // already present in the same way on both paths.
        r.sums.assign(6 * 16, 0.25);
        spchol_panel_sums(r.sums.data(), 16, packed.data(), 16, 2, b, tops, 6, 3, h);
        r.lanes.assign(8, 0.0);
        spchol_accumulate(r.lanes.data(), b[0], b[1], 3, 150);
        spchol_accumulate_ascending(r.lanes.data(), b[2], cols.data() + 7 * h, 1, 150, 190);
        r.row.assign(13, 0.5);
        spchol_panel_row(r.row.data(), 13, b[3], packed.data(), 16, 100, 100, 115);
        // The update kernels change their target, so they work on a copy and both paths start from
        // the same input.
        r.y.assign(cols.begin() + 6 * h, cols.begin() + 7 * h);
        spchol_axpy(r.y.data(), cols.data(), 0.75, 37);
        spchol_axpy_descending(r.y.data() + 50, cols.data() + 120, -1.25, 61);
        spchol_force_portable(before);
        return r;
    };
    const Result vector = run(false), portable = run(true);
    EXPECT_EQ(vector.sums, portable.sums) << spchol_kernel_name();
    EXPECT_EQ(vector.lanes, portable.lanes);
    EXPECT_EQ(vector.row, portable.row);
    EXPECT_EQ(vector.y, portable.y);
    // a sum split at any row keeps its bits
    std::vector<double> whole(8, 0.0), split(8, 0.0);
    spchol_accumulate(whole.data(), b[0], b[1], 3, 150);
    spchol_accumulate(split.data(), b[0], b[1], 3, 70);
    // The first part covers 67 rows, not a multiple of the eight partial sums, so this call starts
    // in the middle of their cycle. The bits agree only if the partial sum that a row goes to does
    // not depend on where the call began.
    spchol_accumulate(split.data(), b[0], b[1], 70, 150);
    EXPECT_EQ(whole, split);
    // The reduction adds the eight partial sums in another order than the plain loop, so rounding
    // may differ and a tolerance is needed. The loop also shows the storage: row k lies at base[h
    // - k], so higher row numbers come first in memory.
    EXPECT_NEAR(spchol_reduce(whole.data()),
                [&] {
                    double s = 0.0;
                    for (std::int64_t k = 3; k < 150; ++k)
                        s += b[0].base[h - k] * b[1].base[h - k];
                    return s;
                }(),
                1e-12);
}

} // namespace

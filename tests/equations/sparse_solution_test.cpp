// The sparse Cholesky factor and substitution on jobs: the same bits for
// every number of workers, panel and memory budget (one block, several,
// tight blocks with the scratch file), the groups of 50 vectors, result
// type 4 and the subspace vectors, an inline job against the file job, and
// the contact influence numbers with their stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/memory.h"
#include "equations/sparse_fixture.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/memjob.h"
#include "support/model_writer.h"

namespace {

constexpr double kMB = 1048576.0;

// The run of one configuration: the factor, the displacements and the log.
struct SolvedRun {
    std::vector<unsigned char> factor, displs;
    std::string log;
};

struct SparseRuns : SparseJob {
    std::string loads_copy() const { return stiff("LOADS") + ".keep"; }

    // Factor and substitution of the load file kept by prepare_runs.
    SolvedRun run()
    {
        std::filesystem::copy_file(loads_copy(), stiff("LOADS"), std::filesystem::copy_options::overwrite_existing);
        const std::size_t from = messages().size();
        factorize_SparseCholesky(job.c_str(), "COMP_K", 1);
        solve_SparseCholesky(job.c_str(), 1, 1, 0, 0);
        SolvedRun r;
        r.factor = read_file_bytes(stiff("GLOBAL_K_SPCHOL"));
        std::string path;
        make_result_filename(path, job, "DISPLS", 3);
        r.displs = read_file_bytes(path);
        r.log = messages().substr(from);
        return r;
    }
    void prepare_runs(const StaticJob &j)
    {
        prepare(j);
        make_loads(job.c_str(), 0, 1, 1, 0);
        std::filesystem::copy_file(stiff("LOADS"), loads_copy(), std::filesystem::copy_options::overwrite_existing);
    }
    // The "Block: b/B" lines of the factorisation (before its "used time").
    static std::pair<int, int> factor_blocks(const SolvedRun &r)
    {
        return block_lines(r.log.substr(0, r.log.find("used time")));
    }
};

// The physical memory (MB) whose soft share (30 %) leaves `values` float64
// beside the compact matrix bytes M.
double physmb_for_soft(double values, double compact_bytes)
{
    return (8.0 * values + compact_bytes) / (0.3 * kMB);
}

TEST_F(SparseRuns, SameBitsForEveryWorkerCountPanelAndBudget)
{
    prepare_runs(solid_3DSOL8_job(7, 5, 4));
    sparse_worker_count_hook = 1;
    const SolvedRun reference = run();
    ASSERT_EQ(factor_blocks(reference), std::make_pair(1, 1));
    const SparseEnvelope env = envelope();
    const std::int64_t total = env.addresses[static_cast<std::size_t>(env.n) + 1];
    ASSERT_EQ(reference.factor.size(), 8u * static_cast<std::size_t>(total));

    for (int T : {2, 3, 8, 32}) {
        sparse_worker_count_hook = T;
        const SolvedRun r = run();
        EXPECT_TRUE(r.factor == reference.factor && r.displs == reference.displs) << T << " workers";
    }
    sparse_worker_count_hook = 0;
    for (int singlep : {0, 1}) {
        solver_options.threads = singlep ? 0 : 1;
        const SolvedRun r = run();
        EXPECT_TRUE(r.factor == reference.factor && r.displs == reference.displs) << singlep;
    }
    solver_options.threads = 1;
    for (int P : {1, 5, 64}) {
        sparse_factor_panel_rows_hook = P;
        const SolvedRun r = run();
        EXPECT_TRUE(r.factor == reference.factor && r.displs == reference.displs) << "panel " << P;
    }
    sparse_factor_panel_rows_hook = 0;

    // budgets: several blocks in the soft share, blocks of 1.05 MaxBlock in
    // the hard share, and those again with the partial columns carried
    // through the scratch file
    CompactMatrix a;
    ReadCompactMatrix(job.c_str(), "COMP_K", a, 3);
    const double M = 28.0 * a.n + 12.0 * a.nnz;
    const EnvelopeBlockSizes sizes = envelope_block_sizes(env);
    const double tight = 1.05 * static_cast<double>(sizes.max_block);
    struct Budget {
        const char *name;
        double values;   // the soft share in float64 values
        bool tight;      // the buffer is 1.05 MaxBlock
        bool disc;       // the partial columns go through TMP_SPCHOL
    };
    const Budget budgets[] = {
        {"soft share", static_cast<double>(total) / 3.5, false, false},
        {"1.05 MaxBlock", 0.97 * tight, true, false},
        {"scratch file", 0.97 * tight, true, true},
    };
    for (const Budget &b : budgets) {
        SCOPED_TRACE(b.name);
        solver_options.physmb = physmb_for_soft(b.values, M);
        sparse_worker_count_hook = 3;
        if (b.disc)
            sparse_factor_probe_hook = [](std::uint64_t) -> std::uint64_t { return 0; };
        const std::uint64_t available = get_block_memory(static_cast<std::uint64_t>(M), sizes.max_block, total);
        if (b.tight) {
            EXPECT_EQ(available, static_cast<std::uint64_t>(tight));
        } else {
            EXPECT_GE(static_cast<double>(available), tight);
            EXPECT_LT(static_cast<double>(available), static_cast<double>(total));
        }
        const SolvedRun r = run();
        const auto [lines, blocks] = factor_blocks(r);
        EXPECT_GT(blocks, 1);
        EXPECT_EQ(lines, blocks);
        EXPECT_TRUE(r.factor == reference.factor) << blocks << " blocks";
        EXPECT_TRUE(r.displs == reference.displs);
        if (b.disc) {
            EXPECT_NE(r.log.find("overlap detected and solved:"), std::string::npos);
            EXPECT_NE(r.log.find("--> disc\n"), std::string::npos);
            EXPECT_TRUE(std::filesystem::exists(stiff("TMP_SPCHOL")));
        }
        sparse_factor_probe_hook = nullptr;
    }
}

// A factor file that takes no bytes stops the factorisation, whether the
// calling thread writes each block or a helper thread writes it while the
// next block is worked.
TEST_F(SparseRuns, FailedFactorWritesStop)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    prepare_runs(solid_3DSOL8_job(7, 5, 4));
    CompactMatrix a;
    ReadCompactMatrix(job.c_str(), "COMP_K", a, 3);
    const SparseEnvelope env = envelope();
    const double total = static_cast<double>(env.addresses[static_cast<std::size_t>(env.n) + 1]);
    solver_options.physmb = physmb_for_soft(total / 3.5, 28.0 * a.n + 12.0 * a.nnz);
    for (int T : {1, 3}) {
        SCOPED_TRACE(T);
        sparse_worker_count_hook = T;
        std::filesystem::remove(stiff("GLOBAL_K_SPCHOL"));
        std::filesystem::create_symlink("/dev/full", stiff("GLOBAL_K_SPCHOL"));
        const std::size_t from = messages().size();
        EXPECT_EQ(STOP_MESSAGE(factorize_SparseCholesky(job.c_str(), "COMP_K", 1)), "unexpected error writing file");
        EXPECT_GT(block_lines(messages().substr(from)).second, 1);
        std::filesystem::remove(stiff("GLOBAL_K_SPCHOL"));
    }
    sparse_worker_count_hook = 0;
}

// 50 vectors make one group, 51 two; each vector comes out as it does
// alone, and solves K x = b.
TEST_F(SparseRuns, GroupsOfFiftyVectorsAndTheSubspaceKind)
{
    prepare(plate_3DSH4_job(5));
    factorize_SparseCholesky(job.c_str(), "COMP_K", 1);
    const std::int32_t n = run_context.glv[2];
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<std::vector<double>> b(52, std::vector<double>(static_cast<std::size_t>(n)));
    for (auto &v : b)
        for (double &x : v)
            x = value(random);
    auto solve_vectors = [&](const std::vector<int> &which) {
        FileBody body(3);
        for (int k : which)
            for (double x : b[static_cast<std::size_t>(k)])
                body.f64(x);
        write_file_bytes(stiff("VECTORS"), std::string(body.bytes().begin(), body.bytes().end()));
        const std::size_t from = messages().size();
        solve_SparseCholesky(job.c_str(), 1, 3, static_cast<std::int32_t>(which.size()), 0);
        EXPECT_NE(messages().find("\nSolve\n", from), std::string::npos);
        return le_doubles(stiff("VECTORS"));
    };
    std::vector<int> all(51);
    for (int k = 0; k < 51; ++k)
        all[static_cast<std::size_t>(k)] = k + 1;
    const std::vector<double> x51 = solve_vectors(all);
    const std::vector<double> x50 = solve_vectors(std::vector<int>(all.begin(), all.begin() + 50));
    ASSERT_EQ(x51.size(), 51u * static_cast<std::size_t>(n));
    for (int k : {1, 2, 50, 51}) {
        const std::vector<double> alone = solve_vectors({k});
        const auto slot = x51.begin() + static_cast<std::ptrdiff_t>(k - 1) * n;
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(), slot)) << k;
        if (k <= 50) {
            EXPECT_TRUE(std::equal(alone.begin(), alone.end(), x50.begin() + static_cast<std::ptrdiff_t>(k - 1) * n));
        }
    }
    // the residual of the last vector against |K| |x|
    CompactMatrix a, magnitude;
    ReadCompactMatrix(job.c_str(), "COMP_K", a, 3);
    ReadCompactMatrix(job.c_str(), "COMP_K", magnitude, 3);
    for (double &v : magnitude.values)
        v = std::fabs(v);
    std::vector<double> x(static_cast<std::size_t>(n) + 1), y(static_cast<std::size_t>(n) + 1),
        ax(static_cast<std::size_t>(n) + 1), ay(static_cast<std::size_t>(n) + 1);
    std::copy(x51.begin() + 50 * n, x51.end(), x.begin() + 1);
    for (std::size_t i = 1; i < x.size(); ++i)
        ax[i] = std::fabs(x[i]);
    CompactMatrixMultiplyVector(a, x.data(), y.data());
    CompactMatrixMultiplyVector(magnitude, ax.data(), ay.data());
    for (std::int32_t i = 1; i <= n; ++i)
        EXPECT_LE(std::fabs(y[static_cast<std::size_t>(i)] - b[51][static_cast<std::size_t>(i) - 1]),
                  1e-12 * ay[static_cast<std::size_t>(i)] + 1e-300)
            << i;
}

// 51 load cases (two groups): each comes out as the job of that load case
// alone gives it.
TEST_F(SparseRuns, FiftyOneLoadCasesEqualTheirSingleRuns)
{
    auto cantilever_cases = [](int cases) {
        StaticJob j = cantilever_3DBEAM_job(5, 2.0, 1.0);
        j.model.li.assign(1, LoadIndices{});
        j.model.f.clear();
        for (int lc = 1; lc <= cases; ++lc) {
            const int load = cases == 1 ? 51 : lc;
            j.model.li.push_back(load_flags({0}));
            j.model.f[lc] = {NodeValueRecord{}, node_values(6, {0.5 * load, 100.0 * load, -7.0 * load})};
        }
        j.glv = static_glv(j.model, cases, 3);
        return j;
    };
    sparse_worker_count_hook = 4;
    prepare(cantilever_cases(51));
    const std::vector<double> all = solve();
    const std::size_t n = static_cast<std::size_t>(run_context.glv[2]);
    ASSERT_EQ(all.size(), 51 * n);
    EXPECT_EQ(block_lines(messages().substr(messages().rfind("Einsetzen"))), std::make_pair(2, 1));
    prepare(cantilever_cases(1));
    const std::vector<double> single = solve();
    ASSERT_EQ(single.size(), n);
    EXPECT_TRUE(std::equal(single.begin(), single.end(), all.begin() + 50 * static_cast<std::ptrdiff_t>(n)));
}

// Result type 4 solves the first vector of LOADS into the linbresults
// folder of the load case, as result type 1 does into results.
TEST_F(SparseRuns, ResultTypeFourSolvesOneVectorIntoLinbresults)
{
    prepare_runs(cantilever_3DBEAM_job(5, 2.0, 1000.0, BeamSection{}, true));
    const SolvedRun type1 = run();
    std::filesystem::copy_file(loads_copy(), stiff("LOADS"), std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(solve_SparseCholesky(job.c_str(), 4, 1, 0, 2), 0);
    EXPECT_FALSE(std::filesystem::exists(stiff("LOADS")));
    std::string path;
    make_linbresult_filename(path, job, 2, "DISPLS", 3);
    // the first slot solved and big-endian, as result type 1 gives it
    const std::vector<unsigned char> type4 = read_file_bytes(path);
    ASSERT_EQ(type4.size(), type1.displs.size());
    EXPECT_TRUE(std::equal(type4.begin(), type4.begin() + static_cast<std::ptrdiff_t>(type4.size() / 2),
                           type1.displs.begin()));
    EXPECT_EQ(STOP_MESSAGE(solve_SparseCholesky(job.c_str(), 2, 1, 0, 0)), "Unexpected error, 'solve_SparseCholesky'");
}

// An inline job keeps every array in the memjob block and gets the file
// job's displacements bit for bit.
TEST_F(SparseRuns, InlineJobEqualsTheFileJob)
{
    const StaticJob j = l_frame_3DBEAM_job(4, 3.0, 2.0, 500.0);
    prepare_runs(j);
    const SolvedRun file = run();
    std::vector<std::int64_t> block(kMemjobSlots, 0);
    InlineModel im(j.model);
    im.place(block.data());
    for (int k = 1; k <= 100; ++k)
        block[static_cast<std::size_t>(k) + 1] = j.glv[k];
    run_context.inline_job = 1;
    run_context.memjob = block.data();
    ASSERT_EQ(setup_SparseCholesky(job.c_str(), 0, 1, 1, 11), 0);
    make_loads(job.c_str(), 0, 1, 1, 0);
    ASSERT_EQ(factorize_SparseCholesky(job.c_str(), "COMP_K", 1), 0);
    ASSERT_EQ(solve_SparseCholesky(job.c_str(), 1, 1, 0, 0), 0);
    const std::int32_t n = static_cast<std::int32_t>(block[3]);   // GLV[2]
    EXPECT_EQ(block[memjob_slot::spchol_values_count], static_cast<std::int64_t>(file.factor.size() / 8));
    EXPECT_EQ(block[memjob_slot::spchol_address_count], n + 3);
    EXPECT_EQ(block[memjob_slot::loads_block], 0);
    const double *u = memjob_pointer<double>(block.data(), memjob_slot::displs_block);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(file.displs.size(), 8u * static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        EXPECT_EQ(u[i], get_be_double(file.displs.data() + 8 * i)) << i;
    const double *factor = memjob_pointer<double>(block.data(), memjob_slot::spchol_values);
    for (std::size_t i = 0; i < file.factor.size() / 8; ++i)
        ASSERT_EQ(factor[i + 1], get_le_double(file.factor.data() + 8 * i)) << i;
    EXPECT_EQ(STOP_MESSAGE(solve_SparseCholesky(job.c_str(), 1, 2, 0, 0)),
              "inline job for contact not supported at moment");
    for (int s : {memjob_slot::comp_int, memjob_slot::comp_values, memjob_slot::spchol_address,
                  memjob_slot::spchol_heights, memjob_slot::spchol_widths, memjob_slot::spchol_values,
                  memjob_slot::supst, memjob_slot::freelist, memjob_slot::displs_block, memjob_slot::displs_table})
        private_free(memjob_pointer<void>(block.data(), s));
}

// ---------------------------------------------------------------- contacts

// CONTINFO as it comes from outside: int32, count, 56-byte records.
void write_continfo(const std::string &path, const std::vector<ContactRecord> &records)
{
    FileBody body(3);
    body.i32(0).i32(static_cast<std::int32_t>(records.size()));
    for (const ContactRecord &r : records) {
        body.i32(r.node1).i32(r.node2);
        for (double d : r.direction1)
            body.f64(d);
        for (double d : r.direction2)
            body.f64(d);
    }
    write_file_bytes(path, std::string(body.bytes().begin(), body.bytes().end()));
}

ContactRecord contact(std::int32_t a, std::int32_t b, std::array<double, 3> d1, std::array<double, 3> d2)
{
    ContactRecord r{};
    r.node1 = a;
    r.node2 = b;
    for (int i = 0; i < 3; ++i) {
        r.direction1[i] = d1[static_cast<std::size_t>(i)];
        r.direction2[i] = d2[static_cast<std::size_t>(i)];
    }
    return r;
}

TEST_F(SparseRuns, ContactInfluenceNumbersAreReciprocal)
{
    prepare(solid_3DSOL8_job(4, 2, 2));   // 5 x 3 x 3 nodes
    factorize_SparseCholesky(job.c_str(), "COMP_K", 1);
    const std::vector<ContactRecord> contacts = {
        contact(45, 30, {0, 0, 1}, {0, 0, -1}),
        contact(40, 41, {0.6, 0.8, 0}, {-0.6, -0.8, 0}),
        contact(10, 12, {0, 0, 0}, {0, 0, 0}),   // no direction: a zero row
        contact(25, 5, {1, 0, 0}, {0, 1, 0}),
    };
    write_continfo(stiff("CONTINFO"), contacts);
    sparse_worker_count_hook = 3;
    ASSERT_EQ(solve_SparseCholesky(job.c_str(), 1, 2, 0, 0), 0);
    EXPECT_NE(messages().find("\nErmittlung der Einflusszahlen fuer 4 Kontaktelemente\n"), std::string::npos);
    const std::size_t c = contacts.size();
    const std::vector<double> rows = be_doubles(stiff("CONTDEFL"));
    ASSERT_EQ(rows.size(), c * 6 * c);
    EXPECT_EQ(std::filesystem::file_size(stiff("LOADS")), 8u * c * static_cast<std::size_t>(run_context.glv[2]));
    // the displacement of row k along the directions of contact l
    auto projection = [&](std::size_t k, std::size_t l) {
        const ContactRecord &r = contacts[l];
        double p = 0.0;
        for (int i = 0; i < 3; ++i)
            p += rows[k * 6 * c + 6 * l + static_cast<std::size_t>(i)] * r.direction1[i] +
                 rows[k * 6 * c + 6 * l + 3 + static_cast<std::size_t>(i)] * r.direction2[i];
        return p;
    };
    for (std::size_t k = 0; k < c; ++k) {
        if (k == 2) {
            for (std::size_t q = 0; q < 6 * c; ++q)
                EXPECT_EQ(rows[k * 6 * c + q], 0.0);
            continue;
        }
        EXPECT_GT(projection(k, k), 0.0) << k;
        for (std::size_t l = 0; l < c; ++l)
            EXPECT_NEAR(projection(k, l), projection(l, k), 1e-9 * projection(k, k)) << k << " " << l;
    }
    // a single freedom: the influence number at the loaded freedom is the
    // compliance the factor gives for that unit load
    EXPECT_GT(rows[0 * 6 * c + 2], 0.0);
}

TEST_F(SparseRuns, ContactInputOutsideTheModelStops)
{
    prepare(cantilever_3DBEAM_job(3, 1.0, 10.0));   // node 5 orients the beam and has no freedom
    factorize_SparseCholesky(job.c_str(), "COMP_K", 1);
    write_continfo(stiff("CONTINFO"), {contact(2, 4, {0, 1, 0}, {0, -1, 0}), contact(3, 6, {1, 0, 0}, {1, 0, 0})});
    EXPECT_EQ(STOP_MESSAGE(solve_SparseCholesky(job.c_str(), 1, 2, 0, 0)),
              "contact element 2 refers to node 6 outside the model (1 .. 5), 'SetContactLoadvector'");
    write_continfo(stiff("CONTINFO"), {contact(-1, 4, {0, 1, 0}, {0, -1, 0})});
    EXPECT_EQ(STOP_MESSAGE(solve_SparseCholesky(job.c_str(), 1, 2, 0, 0)),
              "contact element 1 refers to node -1 outside the model (1 .. 5), 'SetContactLoadvector'");
    write_continfo(stiff("CONTINFO"), {contact(2, 5, {0, 1, 0}, {0, -1, 0})});
    EXPECT_EQ(STOP_MESSAGE(solve_SparseCholesky(job.c_str(), 1, 2, 0, 0)),
              "unexpected error in 'SetContactLoadvector'");
}

} // namespace

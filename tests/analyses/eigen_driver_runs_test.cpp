// The eigenvalue drivers as whole runs: their stops, type 305 on the factor
// of an earlier run (and the factors it refuses), the re-run types that
// refuse an eigenvalue run's factor, bitwise equal results for every memory
// budget, partitioning and repeated run, and the in-memory job.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/eigen_models.h"
#include "analyses/eigen_results.h"
#include "common/error_routine.h"
#include "common/memory.h"
#include "solver/frame/entry.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"

using namespace eigen_models;
using namespace eigen_results;

namespace {

struct EigenDriverRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

TEST_F(EigenDriverRun, Stops)
{
    struct Case {
        const char *name;
        std::vector<std::string> options;
        const char *shift;   // SHIFT file text, nullptr: none
        const char *stop;    // start of the message
    };
    const Case cases[] = {
        {"-cmif", {"-a301", "-s0", "-cmif"}, nullptr, "option -cmif not supported for this solver type"},
        {"-cmif -s1", {"-a303", "-s1", "-cmif"}, nullptr, "option -cmif not supported for this solver type"},
        {"-s10", {"-a301", "-s10"}, nullptr, "not implemented"},
        {"-s1000", {"-a302", "-s1000"}, nullptr, "wrong solver in 'dynamic_newrun'"},
        {"-s100 shift", {"-a304", "-s100"}, nullptr, "shifting not yet implemented for solver '-s100'"},
        {"2301 -s10", {"-a2301", "-s10"}, nullptr, "not implemented"},
        {"no SHIFT", {"-a302"}, nullptr, "Cannot open file '"},
        {"SHIFT abc", {"-a302"}, "abc\n", "invalid shift value"},
        {"SHIFT 1,5e3", {"-a304"}, "1,5e3\n", "invalid shift value"},
        // between lambda_1 and lambda_2: K - sigma M is indefinite
        {"SHIFT above lambda_1", {"-a302"}, "1.0e8\n", "stiffness matrix not positive definite, freedom "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_static_job(job, chain_job(true, 3));
        if (c.shift)
            write_text(input_path(job, "SHIFT"), c.shift);
        const ProgramRun r = solvixcon(job, c.options);
        EXPECT_EQ(r.status, 255) << r.out;
        EXPECT_EQ(stop_of(job).rfind(c.stop, 0), 0u) << stop_of(job);
        EXPECT_FALSE(exists(result_path(job, "EIGVAL")));
        // the solver and option stops come before any set-up
        if (std::string(c.name).rfind("-", 0) == 0 || std::string(c.name).rfind("2301", 0) == 0) {
            EXPECT_FALSE(exists(stiff_path(job, "KCOLS")));
        }
        std::filesystem::remove_all(job);
    }
}

TEST_F(EigenDriverRun, StopsOfTheModel)
{
    {
        // a free chain without its stays and uy supports: uy carries mass and
        // no stiffness; the shift makes K - sigma M definite, the start
        // vectors refuse the stiffness diagonal
        StaticJob j = chain_job(false, 3);
        j.model.groups.resize(1);
        j.model.sup.clear();
        j.glv = dynamic_glv(j.model, 3);
        write_static_job(job, j);
        write_text(input_path(job, "SHIFT"), "-1.0e6\n");
        const ProgramRun r = solvixcon(job, {"-a302"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(stop_of(job), "Global stiffness matrix not positive definite");
        std::filesystem::remove_all(job);
    }
    {
        // GLV[9] = 1: the set-up writes no stiffness diagonal, and one of an
        // earlier run does not count
        StaticJob j = chain_job(true, 3);
        write_static_job(job, j);
        ASSERT_EQ(solvixcon(job, {"-a301"}).status, 0);
        ASSERT_TRUE(exists(stiff_path(job, "KDIAG")));
        j.glv[9] = 1;
        JobWriter(job, 3).write_glv(j.glv);
        const ProgramRun r = solvixcon(job, {"-a301", "-nc"});
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(stop_of(job).find(stiff_path(job, "KDIAG")), std::string::npos) << stop_of(job);
        EXPECT_FALSE(exists(stiff_path(job, "KDIAG")));
    }
}

// Type 305 after type 301 repeats the iteration on the factor left in the
// stiff folder: the same eigenvalues to the bit, and the mode shapes also
// with "-ndp".
TEST_F(EigenDriverRun, SubspaceOnlyRepeatsTheUnshiftedRun)
{
    write_static_job(job, chain_job(true, 3));
    ASSERT_EQ(solvixcon(job, {"-a301"}).status, 0);
    const std::vector<unsigned char> eigval = read_file_bytes(result_path(job, "EIGVAL"));
    const std::vector<unsigned char> modes = read_file_bytes(result_path(job, "DEFPLOTD"));
    ASSERT_TRUE(exists(job + "/stiff/FACTORINFO"));
    std::filesystem::remove(result_path(job, "EIGVAL"));
    std::filesystem::remove(result_path(job, "DEFPLOTD"));
    const ProgramRun r = solvixcon(job, {"-a305", "-ndp"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file_bytes(result_path(job, "EIGVAL")), eigval);
    EXPECT_EQ(read_file_bytes(result_path(job, "DEFPLOTD")), modes);
    EXPECT_FALSE(exists(result_path(job, "VECTORS")));
    // no set-up in between: the factor is used as it stands
    EXPECT_EQ(r.out.find("Erstellung der Steifigkeitsmatrix"), std::string::npos);
    EXPECT_NE(r.out.find("Erstellung der Massenmatrix"), std::string::npos);

    // the static re-run types take only the linear static driver's factor
    const ProgramRun partial = solvixcon(job, {"-a2"});
    EXPECT_EQ(partial.status, 255);
    EXPECT_EQ(stop_of(job), "no current factorised stiffness matrix for solver 0: run analysis type 1 or 3 with "
                            "this solver first");
}

// The linear static driver's factor is the same matrix: type 305 accepts it.
TEST_F(EigenDriverRun, SubspaceOnlyOnTheStaticFactor)
{
    StaticJob j = chain_job(true, 3);
    j.model.li = {LoadIndices{}, load_flags({0})};
    j.model.f[1] = {NodeValueRecord{}, node_values(kChainSprings + 1, {100.0})};
    j.glv = dynamic_glv(j.model, 3);
    j.glv[7] = 1;
    write_static_job(job, j);
    ASSERT_EQ(solvixcon(job, {"-a301"}).status, 0);
    const std::vector<unsigned char> eigval = read_file_bytes(result_path(job, "EIGVAL"));
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns"}).status, 0);
    const ProgramRun r = solvixcon(job, {"-a305"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file_bytes(result_path(job, "EIGVAL")), eigval);
}

TEST_F(EigenDriverRun, SubspaceOnlyRefusesOtherFactors)
{
    const std::string no_factor = "no current factor of the unshifted stiffness matrix for solver 0: run analysis "
                                  "type 301 (or 1 or 3) with solver 0 first";
    struct Case {
        const char *name;
        std::vector<std::string> before;   // the earlier run
        std::vector<std::string> run;      // the type 305 run
        std::string stop;
    };
    const Case cases[] = {
        {"after 302", {"-a302"}, {"-a305"}, no_factor},
        {"after 303", {"-a303"}, {"-a305"}, no_factor},
        {"after 304", {"-a304"}, {"-a305"}, no_factor},
        {"after 301 -s1", {"-a301", "-s1"}, {"-a305"}, no_factor},
        {"-s1", {"-a301"}, {"-a305", "-s1"},
         "analysis type 305 needs solver flag 0: only the skyline factor of an earlier run is kept"},
        {"no earlier run", {}, {"-a305"}, no_factor},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_static_job(job, chain_job(true, 3));
        write_text(input_path(job, "SHIFT"), "-1.0e6\n");
        if (!c.before.empty()) {
            ASSERT_EQ(solvixcon(job, c.before).status, 0);
        }
        const ProgramRun r = solvixcon(job, c.run);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(stop_of(job), c.stop);
        std::filesystem::remove_all(job);
    }
    // a changed model: the factor belongs to the set-up of the old one
    StaticJob j = chain_job(true, 3);
    write_static_job(job, j);
    ASSERT_EQ(solvixcon(job, {"-a301"}).status, 0);
    j.model.gp[0] = 2.0 * kChainA;
    write_model_files(JobWriter(job, 3), j.model);
    EXPECT_EQ(solvixcon(job, {"-a305"}).status, 255);
    EXPECT_EQ(stop_of(job).rfind("the model has changed since the last stiffness set-up (GP)", 0), 0u)
        << stop_of(job);
}

// Eigenvalues and mode shapes are the same bits for every memory budget
// (blocks of the factor, the substitution and the vector sets) and with
// stiffness partitions.
TEST_F(EigenDriverRun, BitwiseSameForBudgetsAndPartitions)
{
    // 4056 freedoms, q = 18: the vector sets need several blocks with "-m 1"
    const StaticJob j = massive_plate_job(25, 10);
    std::vector<unsigned char> eigval, modes;
    const std::vector<std::vector<std::string>> runs = {{"-m1000"}, {"-m1"}, {"-m2", "-sp"}};
    for (const auto &options : runs) {
        SCOPED_TRACE(options[0]);
        write_static_job(job, j);
        write_text(input_path(job, "STFPART"),
                   "1\n" + folder.path + "/part2 1\n" + folder.path + "/part3 1\n" + folder.path + "/part4 20\n");
        std::vector<std::string> args = {"-a301"};
        args.insert(args.end(), options.begin(), options.end());
        const ProgramRun r = solvixcon(job, args);
        ASSERT_EQ(r.status, 0) << r.out;
        if (options.size() == 2) {
            EXPECT_TRUE(exists(folder.path + "/part3"));
        }
        const std::vector<unsigned char> e = read_file_bytes(result_path(job, "EIGVAL"));
        const std::vector<unsigned char> m = read_file_bytes(result_path(job, "DEFPLOTD"));
        ASSERT_EQ(e.size(), 23u + 4u + 18u * 8u);
        if (eigval.empty()) {
            eigval = e;
            modes = m;
        } else {
            EXPECT_EQ(e, eigval);
            EXPECT_EQ(m, modes);
        }
        std::filesystem::remove_all(job);
    }
}

// -- in this process --

struct InProcessRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
    std::string log = folder.path + "/run.log";

    void TearDown() override
    {
        set_error_routine(nullptr);
        set_job_file_error_marker(nullptr);
    }
    static int entry(std::vector<std::string> args, void *memjob = nullptr)
    {
        args.insert(args.begin(), "solvix");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        return solvix_entry(static_cast<std::int32_t>(argv.size()), argv.data(), memjob);
    }
};

// The log lines of a run without its timings.
std::vector<std::string> log_lines(const std::string &path)
{
    std::vector<std::string> lines;
    std::istringstream in(read_file_text(path));
    for (std::string line; std::getline(in, line);)
        if (line.find("used time") == std::string::npos)
            lines.push_back(line);
    return lines;
}

TEST_F(InProcessRun, RepeatedRunsAreBitwiseTheSame)
{
    write_static_job(job, chain_job(true, 3));
    const std::string runlog = job + "/tmp/runlog.txt";
    ASSERT_EQ(entry({"-j", job, "-a301", "-nocon", "-nw"}), 0);
    const std::vector<unsigned char> eigval = read_file_bytes(result_path(job, "EIGVAL"));
    const std::vector<std::string> lines = log_lines(runlog);
    ASSERT_GT(lines.size(), 20u);
    ASSERT_EQ(entry({"-j", job, "-a301", "-nocon", "-nw"}), 0);
    EXPECT_EQ(read_file_bytes(result_path(job, "EIGVAL")), eigval);
    EXPECT_EQ(log_lines(runlog), lines);
}

// An in-memory job ("-ji", dense solver): its eigenvalues in memjob slots
// 187/188 and its modes in 199/200 are those of the same job run from
// files, and so are its mode-shape deflections.
TEST_F(InProcessRun, InMemoryJobMatchesTheFileJob)
{
    const StaticJob j = chain_job(true, 3);
    const std::string file_job = folder.path + "/filejob";
    write_static_job(file_job, j);
    // both runs keep the model's node order ("-b0"), so that the equations
    // follow the nodes as the check below reads them
    ASSERT_EQ(entry({"-j", file_job, "-a301", "-s1", "-b0", "-nocon", "-nw"}), 0);
    const std::vector<double> lambda = eigenvalues(file_job);
    ASSERT_EQ(lambda.size(), 6u);
    const std::vector<unsigned char> file_modes = read_file_bytes(result_path(file_job, "DEFPLOTD"));

    JobWriter w(job, 3);
    w.key_path("results", "DEFPLOTD");   // the folder the deflections go to
    std::vector<std::int64_t> block(kMemjobSlots, 0);
    InlineModel im(j.model);
    im.place(block.data());
    block[0] = 3;
    for (int k = 1; k <= 100; ++k)
        block[static_cast<std::size_t>(k) + 1] = j.glv[k];
    ASSERT_EQ(entry({"-j", job, "-ji", "-a301", "-s1", "-b0", "-nocon", "-nw", "-log", log}, block.data()), 0)
        << read_file_text(log);

    ASSERT_EQ(block[memjob_slot::eigval_count], 6);
    const double *values = memjob_pointer<double>(block.data(), memjob_slot::eigval);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(values[i + 1], lambda[i]) << i;
    EXPECT_EQ(block[memjob_slot::glv_first + 8 - 1], 3);   // GLV[8]

    // modes: VECTORSY keeps them, VECTORS holds a copy for the deflections
    const std::int32_t n = static_cast<std::int32_t>(block[memjob_slot::glv_first + 2 - 1]);
    ASSERT_EQ(n, 44);
    double *const *modes = memjob_pointer<double *>(block.data(), memjob_slot::start_vectors_table);
    double *const *vectors = memjob_pointer<double *>(block.data(), memjob_slot::vectors_table);
    ASSERT_NE(modes, nullptr);
    ASSERT_NE(vectors, nullptr);
    EXPECT_EQ(modes[0], memjob_pointer<double>(block.data(), memjob_slot::start_vectors_block));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(std::memcmp(modes[k - 1], vectors[k - 1], sizeof(double) * static_cast<std::size_t>(n)), 0);
        // node i, freedom d (ux, uy) is equation 2 (i - 1) + d + 1
        const auto file_mode = compact_slot(result_path(file_job, "DEFPLOTD"), k);
        for (const auto &[node, v] : file_mode)
            for (int d = 0; d < 2; ++d)
                EXPECT_EQ(static_cast<float>(modes[k - 1][2 * (node - 1) + d]), v[static_cast<std::size_t>(d)])
                    << k << " " << node << " " << d;
    }
    EXPECT_EQ(read_file_bytes(result_path(job, "DEFPLOTD")), file_modes);

    for (int s : {memjob_slot::skyline, memjob_slot::kcols, memjob_slot::supst, memjob_slot::freelist,
                  memjob_slot::kdiag, memjob_slot::mass, memjob_slot::eigval, memjob_slot::vectors_table,
                  memjob_slot::vectors_block, memjob_slot::start_vectors_table, memjob_slot::start_vectors_block})
        private_free(memjob_pointer<void>(block.data(), s));
}

} // namespace

namespace {

// The user shift on an in-memory job's store (memjob slot 186): the same
// eigenvalues as the file job's.
TEST_F(InProcessRun, InMemoryJobAboutAShift)
{
    const StaticJob j = chain_job(false, 3);
    const std::string file_job = folder.path + "/filejob";
    write_static_job(file_job, j);
    write_text(input_path(file_job, "SHIFT"), "-1.0e6\n");
    ASSERT_EQ(entry({"-j", file_job, "-a302", "-s1", "-nocon", "-nw"}), 0);
    const std::vector<double> lambda = eigenvalues(file_job);
    ASSERT_EQ(lambda.size(), 6u);

    JobWriter w(job, 3);
    w.key_path("results", "DEFPLOTD");
    write_text(input_path(job, "SHIFT"), "-1.0e6\n");
    std::vector<std::int64_t> block(kMemjobSlots, 0);
    InlineModel im(j.model);
    im.place(block.data());
    block[0] = 3;
    for (int k = 1; k <= 100; ++k)
        block[static_cast<std::size_t>(k) + 1] = j.glv[k];
    ASSERT_EQ(entry({"-j", job, "-ji", "-a302", "-s1", "-nocon", "-nw", "-log", log}, block.data()), 0)
        << read_file_text(log);
    ASSERT_EQ(block[memjob_slot::eigval_count], 6);
    const double *values = memjob_pointer<double>(block.data(), memjob_slot::eigval);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(values[i + 1], lambda[i]) << i;
    // this run renumbers its nodes: the table of slot 159 is the caller's too
    for (int s : {memjob_slot::skyline, memjob_slot::kcols, memjob_slot::supst, memjob_slot::freelist,
                  memjob_slot::kdiag, memjob_slot::mass, memjob_slot::eigval, memjob_slot::vectors_table,
                  memjob_slot::vectors_block, memjob_slot::start_vectors_table, memjob_slot::start_vectors_block,
                  memjob_slot::rem})
        private_free(memjob_pointer<void>(block.data(), s));
}

} // namespace

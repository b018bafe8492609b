// disprot and CleanupResults on solved job folders: which files appear,
// the records of the deflection file, the stops of the result types.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/memory.h"
#include "equations/setup_fixture.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/frame/node_result_files.h"
#include "solver/loads/load_assembly.h"
#include "solver/results/deflections.h"
#include "support/static_models.h"

namespace {

struct DeflectionJob : SetupJob {
    std::string result(const char *key) const
    {
        std::string path;
        make_result_filename(path, job, key, run_context.data_version);
        return path;
    }
    void solve(const StaticJob &j)
    {
        write_job(j.model, j.glv);
        setup(job.c_str(), 0, 10, 0, 1);
        make_loads(job.c_str(), 0, 1, 1, 0);
        solution1(job.c_str(), 0, 1, 0);
        solution2(job.c_str(), 0, 1, 0);
    }
};

TEST_F(DeflectionJob, WithoutSupportsOnlyTheDeflectionFile)
{
    // a truss held by prescribed displacements only
    StaticJob j = cantilever_3DBEAM_job(2, 1.0, 0.0);
    j.model.sup.clear();
    j.model.li[1] = load_flags({1});
    NodeValueRecord fixed{};
    fixed.node = 1;
    for (double &v : fixed.value)
        v = 0.0;
    j.model.presd[1] = {NodeValueRecord{}, fixed, prescribed(3, 1, 0.01)};
    j.glv = static_glv(j.model, 1, 3);
    solve(j);
    ASSERT_EQ(disprot(job.c_str(), 0, 1), 0);
    EXPECT_TRUE(std::filesystem::exists(result("DEFPLOT")));
    EXPECT_FALSE(std::filesystem::exists(result("SUP_REAC")));
    EXPECT_TRUE(std::filesystem::exists(result("PRD_REAC")));
    std::int32_t count = 0;
    CompactNodeRecord *r = ReadCompactDefplot(job.c_str(), 3, 1, 0, 1, &count);
    ASSERT_EQ(count, 3);   // the orientation node 4 carries no freedom
    EXPECT_EQ(r[1].node, 1);
    EXPECT_EQ(r[3].node, 3);
    for (int d = 0; d < 6; ++d)
        EXPECT_EQ(r[1].flags[d], 3);   // prescribed codes as they are
    EXPECT_NEAR(r[3].values[1], 0.01, 1e-6);
    private_free(r);
    EXPECT_NE(messages().find("\nBerechnung der Verformungen:\n"), std::string::npos);
}

TEST_F(DeflectionJob, ModesWithPrescribedDisplacementsStop)
{
    StaticJob j = cantilever_3DBEAM_job(2, 1.0, 0.0);
    j.model.li[1] = load_flags({0, 1});
    j.model.presd[1] = {NodeValueRecord{}, prescribed(3, 1, 0.01)};
    j.glv = static_glv(j.model, 1, 3);
    solve(j);
    // the displacements stand in for one mode
    GLV glv = j.glv;
    read_global_variables(job, glv, 3);
    glv[8] = 1;
    write_global_variables(job, glv, 3);
    std::filesystem::copy_file(result("DISPLS"), result("VECTORS"));
    EXPECT_EQ(STOP_MESSAGE(disprot(job.c_str(), 0, 2)), "prescribed displacements not valid for subspace iteration");
    EXPECT_TRUE(std::filesystem::exists(result("DEFPLOTD")));
    EXPECT_TRUE(std::filesystem::exists(result("SUP_RDY")));
    EXPECT_EQ(STOP_MESSAGE(disprot(job.c_str(), 0, 7)), "Unexpected error, 'disprot'");
}

TEST_F(DeflectionJob, MissingSupportPenaltiesStopInPlaceOfZeroReactions)
{
    // a supported cantilever whose support penalties were lost after the
    // solution
    solve(cantilever_3DBEAM_job(2, 1.0, 1.0));
    std::string supst;
    make_stiff_filename(supst, job, "SUPST", run_context.data_version);
    ASSERT_TRUE(std::filesystem::remove(supst));
    EXPECT_NE(STOP_MESSAGE(disprot(job.c_str(), 0, 1)).find("can't open " + supst), std::string::npos);

}

// A force of 1e40 on the clamped node: its displacement (about 1e26) fits
// the float32 records, its support reaction does not.  The stop comes before
// any file of the load case is written.
TEST_F(DeflectionJob, ReactionOutsideTheResultRangeStopsBeforeAnyFile)
{
    StaticJob j = cantilever_3DBEAM_job(2, 1.0, 1.0);
    j.model.f[1].push_back(node_values(1, {1e40}));
    solve(j);
    check_displacements(job.c_str());
    EXPECT_EQ(STOP_MESSAGE(disprot(job.c_str(), 0, 1)),
              "support reaction -1.000e+40 in load case 1 at node 1 freedom ' X' beyond the range of the result "
              "files 'disprot'");
    EXPECT_FALSE(std::filesystem::exists(result("DEFPLOT")));
    EXPECT_FALSE(std::filesystem::exists(result("SUP_REAC")));
}

TEST_F(DeflectionJob, CleanupRemovesTheVectorFileOfTheType)
{
    solve(cantilever_3DBEAM_job(2, 1.0, 1.0));
    ASSERT_TRUE(std::filesystem::exists(result("DISPLS")));
    EXPECT_EQ(CleanupResults(job.c_str(), 0, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(result("DISPLS")));
    EXPECT_EQ(CleanupResults(job.c_str(), 0, 1), -1);   // already gone: no error
    EXPECT_EQ(CleanupResults(job.c_str(), 3, 7), 7);
    EXPECT_EQ(STOP_MESSAGE(CleanupResults(job.c_str(), 0, 9)), "unexpected error, 'CleanupResults'");
}

} // namespace

// Outside runs of solvixcon on static jobs from the job writer: deflections
// and reactions against closed forms, solver flags, memory budgets and
// partitions giving the same bits, the pivot stop, and the re-run types
// with their factor check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "run_program.h"
#include "support/job_writer.h"
#include "support/static_models.h"

namespace {

ProgramRun solvixcon(const std::string &job, std::vector<std::string> options)
{
    ProgramStart start;
    start.program = bin_dir() + "/solvixcon";
    start.args = {"-j", job, "-nw"};
    start.args.insert(start.args.end(), options.begin(), options.end());
    return run_program(start);
}

std::string result_path(const std::string &job, const char *key)
{
    std::string path;
    make_result_filename(path, job, key, 3);
    return path;
}

// Slot k of a compact node-result file: node -> six values.
std::map<int, std::array<float, 6>> compact_slot(const std::string &path, int k)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    std::map<int, std::array<float, 6>> out;
    if (b.size() < 43)
        return out;
    const std::size_t n = static_cast<std::size_t>(get_le_int32(b.data() + 23));
    const std::size_t slot = 43 + (24 * static_cast<std::size_t>(k) - 14) * n;
    if (b.size() < slot + 24 * n)
        return out;
    for (std::size_t i = 0; i < n; ++i) {
        std::array<float, 6> v{};
        for (int d = 0; d < 6; ++d)
            v[static_cast<std::size_t>(d)] = get_le_float(b.data() + slot + 24 * i + 4 * static_cast<std::size_t>(d));
        out[get_le_int32(b.data() + 43 + 4 * i)] = v;
    }
    return out;
}

struct StaticRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

TEST_F(StaticRun, CantileverDeflectionAndReactions)
{
    const BeamSection s;
    const double L = 2.0, P = 1000.0;
    write_static_job(job, cantilever_3DBEAM_job(8, L, P, s, true));
    const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto u = compact_slot(result_path(job, "DEFPLOT"), 1);
    ASSERT_EQ(u.size(), 9u);   // the orientation node carries no element freedom
    EXPECT_NEAR(u.at(9)[1], cantilever_tip_deflection(s, L, P), 1e-5 * cantilever_tip_deflection(s, L, P));
    const auto zero = compact_slot(result_path(job, "DEFPLOT"), 2);
    for (const auto &[node, v] : zero)
        for (float x : v)
            EXPECT_EQ(x, 0.0f) << node;
    // the support balances the load: Fy = -P, Mz = -P L (to the penalty's accuracy)
    const auto reac = compact_slot(result_path(job, "SUP_REAC"), 1);
    ASSERT_EQ(reac.size(), 1u);
    EXPECT_NEAR(reac.at(1)[1], -P, 1e-3 * P);
    EXPECT_NEAR(reac.at(1)[5], -P * L, 1e-3 * P * L);
    EXPECT_NEAR(reac.at(1)[0], 0.0, 1e-6 * P);
    // the solution vectors are removed, the stiffness factor stays
    EXPECT_FALSE(std::ifstream(result_path(job, "DISPLS")).good());
}

TEST_F(StaticRun, LFrameDeflection)
{
    const BeamSection s;
    const double H = 3.0, L = 2.0, P = 500.0;
    write_static_job(job, l_frame_3DBEAM_job(6, H, L, P, s));
    const ProgramRun r = solvixcon(job, {"-a3", "-ns"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto u = compact_slot(result_path(job, "DEFPLOT"), 1);
    const double expected = l_frame_tip_deflection(s, H, L, P);
    EXPECT_NEAR(u.at(13)[1], -expected, 1e-5 * expected);
    const auto reac = compact_slot(result_path(job, "SUP_REAC"), 1);
    EXPECT_NEAR(reac.at(1)[1], P, 1e-3 * P);
    EXPECT_NEAR(reac.at(1)[5], P * L, 1e-3 * P * L);
}

TEST_F(StaticRun, PrescribedDisplacementIsReproduced)
{
    const BeamSection s;
    const double L = 2.0, d = 0.004;
    StaticJob j = cantilever_3DBEAM_job(4, L, 0.0, s);
    j.model.li[1] = load_flags({0, 1});
    j.model.presd[1] = {NodeValueRecord{}, prescribed(5, 1, d)};
    j.glv = static_glv(j.model, 1, 3);
    write_static_job(job, j);
    const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto u = compact_slot(result_path(job, "DEFPLOT"), 1);
    EXPECT_NEAR(u.at(5)[1], d, 1e-4 * d);
    // the force that holds the tip there: d / (L^3 / (3 E I) + L / (k G A))
    const double force = d / cantilever_tip_deflection(s, L, 1.0);
    const auto prd = compact_slot(result_path(job, "PRD_REAC"), 1);
    EXPECT_NEAR(prd.at(5)[1], force, 1e-3 * force);
    const auto sup = compact_slot(result_path(job, "SUP_REAC"), 1);
    EXPECT_NEAR(sup.at(1)[1], -force, 1e-3 * force);
}

TEST_F(StaticRun, RerunWithoutPrescriptionsLeavesNoOldReactions)
{
    StaticJob j = cantilever_3DBEAM_job(4, 2.0, 0.0);
    j.model.li[1] = load_flags({0, 1});
    j.model.presd[1] = {NodeValueRecord{}, prescribed(5, 1, 0.004)};
    j.glv = static_glv(j.model, 1, 3);
    write_static_job(job, j);
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns"}).status, 0);
    ASSERT_TRUE(std::ifstream(result_path(job, "PRD_REAC")).good());

    // the same job with a force in place of the prescription
    StaticJob k = cantilever_3DBEAM_job(4, 2.0, 100.0);
    write_static_job(job, k);
    const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(std::ifstream(result_path(job, "PRD_REAC")).good());
    EXPECT_TRUE(std::ifstream(result_path(job, "SUP_REAC")).good());
}

TEST_F(StaticRun, SolverFlagsAgree)
{
    write_static_job(job, plate_3DSH4_job(6));
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns", "-s0"}).status, 0);
    const auto skyline = compact_slot(result_path(job, "DEFPLOT"), 1);
    for (const char *flag : {"-s1", "-s2"}) {
        const ProgramRun r = solvixcon(job, {"-a1", "-ns", flag});
        ASSERT_EQ(r.status, 0) << flag << r.out;
        const auto dense = compact_slot(result_path(job, "DEFPLOT"), 1);
        ASSERT_EQ(dense.size(), skyline.size());
        for (const auto &[node, v] : skyline)
            for (int k = 0; k < 6; ++k)
                EXPECT_NEAR(dense.at(node)[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(k)],
                            1e-5 * std::fabs(v[static_cast<std::size_t>(k)]) + 1e-12)
                    << flag << " node " << node;
    }
}

// A modulus of 1e-134 (a damaged property file) gives displacements near
// 1e140, which the float32 result files cannot hold; with a force of 1e300
// the solution overflows.  Every solver stops before a result is written.
TEST_F(StaticRun, SolutionOutsideTheResultRangeStopsWithEverySolver)
{
    BeamSection s;
    s.E = 1e-134;
    const struct {
        double P;
        std::string message;
    } cases[] = {
        {100.0, "in load case 1 at node 2 freedom ' Y' beyond the range of the result files 'check_displacements'"},
        {1e300, "error=non-finite displacement in load case 1 at node "},
    };
    for (const auto &c : cases)
        for (const char *flag : {"-s0", "-s1", "-s2"}) {
            SCOPED_TRACE(std::string(flag) + " P " + std::to_string(c.P));
            write_static_job(job, cantilever_3DBEAM_job(3, 2.0, c.P, s));
            const ProgramRun r = solvixcon(job, {"-a1", "-ns", flag});
            EXPECT_EQ(r.status, 255);
            const std::string jobfile = read_file_text(job + ".trv");
            EXPECT_NE(jobfile.find(c.message), std::string::npos) << jobfile;
            for (const char *key : {"DEFPLOT", "SUP_REAC", "DISPLS"})
                EXPECT_FALSE(std::ifstream(result_path(job, key)).good()) << key;
        }
}

TEST_F(StaticRun, BitwiseSameForMemoryBudgetsAndPartitions)
{
    write_static_job(job, plate_3DSH4_job(24));   // about 3750 equations, a profile of several MB
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns", "-m200"}).status, 0);
    const std::vector<unsigned char> reference = read_file_bytes(result_path(job, "DEFPLOT"));
    ASSERT_GT(reference.size(), 43u);
    ProgramRun r = solvixcon(job, {"-a1", "-ns", "-m1"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("block 3 (of"), std::string::npos);   // out of core in several blocks
    EXPECT_EQ(read_file_bytes(result_path(job, "DEFPLOT")), reference);
    {
        std::string stfpart;
        make_input_filename(stfpart, job, "STFPART", 3);
        std::ofstream part(stfpart);
        part << "1\n" << folder.path << "/part2 2\n" << folder.path << "/part3 2000\n";
    }
    r = solvixcon(job, {"-a1", "-ns", "-sp", "-m2"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("partitioning of global stiffness file"), std::string::npos);
    EXPECT_EQ(read_file_bytes(result_path(job, "DEFPLOT")), reference);
}

TEST_F(StaticRun, SingularModelStopsWithThePivotLine)
{
    write_static_job(job, singular_truss_job());
    const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
    EXPECT_EQ(r.status, 255);
    const std::string line = "stiffness matrix not positive definite, freedom 5 value: 0.000000";
    EXPECT_NE(r.out.find("(freedom 2 of 3 at original node 2)"), std::string::npos) << r.out;
    const std::string jobfile = read_file_text(job + ".trv");
    EXPECT_NE(jobfile.find("error=" + line), std::string::npos) << jobfile;
}

TEST_F(StaticRun, RerunTypesUseOnlyACurrentFactor)
{
    const BeamSection s;
    write_static_job(job, cantilever_3DBEAM_job(5, 2.0, 1000.0, s));
    // a fresh job has no factor at all
    ProgramRun fresh = solvixcon(job, {"-a52", "-ns"});
    EXPECT_EQ(fresh.status, 255);
    EXPECT_NE(fresh.out.find("no current factorised stiffness matrix for solver 0"), std::string::npos) << fresh.out;
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns"}).status, 0);
    const std::vector<unsigned char> reference = read_file_bytes(result_path(job, "DEFPLOT"));
    std::remove(result_path(job, "DEFPLOT").c_str());

    // type 2: loads and solution with the existing factor
    ProgramRun r = solvixcon(job, {"-a2", "-ns"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file_bytes(result_path(job, "DEFPLOT")), reference);
    // type 51 writes the load file only, type 52 solves it
    std::remove(result_path(job, "DEFPLOT").c_str());
    ASSERT_EQ(solvixcon(job, {"-a51", "-ns"}).status, 0);
    EXPECT_FALSE(std::ifstream(result_path(job, "DEFPLOT")).good());
    ASSERT_EQ(solvixcon(job, {"-a52", "-ns"}).status, 0);
    EXPECT_EQ(read_file_bytes(result_path(job, "DEFPLOT")), reference);

    // after a run with the dense solver the skyline store holds no factor
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns", "-s1"}).status, 0);
    const std::string stale =
        "no current factorised stiffness matrix for solver 0: run analysis type 1 or 3 with this solver first";
    for (const char *type : {"-a2", "-a52"}) {
        ASSERT_EQ(solvixcon(job, {"-a51", "-ns"}).status, 0);
        r = solvixcon(job, {type, "-ns"});
        EXPECT_EQ(r.status, 255) << type;
        EXPECT_NE(r.out.find(stale), std::string::npos) << type << r.out;
    }
    // the dense solver keeps no factor between runs
    r = solvixcon(job, {"-a52", "-ns", "-s1"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("no current factorised stiffness matrix for solver 1"), std::string::npos) << r.out;
}

TEST_F(StaticRun, StressesNotYetAvailableWithoutNs)
{
    write_static_job(job, cantilever_3DBEAM_job(2, 1.0, 1.0));
    const ProgramRun r = solvixcon(job, {"-a1"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("stress recovery is not available yet, run with option -ns"), std::string::npos) << r.out;
}

} // namespace

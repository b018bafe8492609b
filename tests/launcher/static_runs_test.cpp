// Outside runs of solvixcon on static jobs from the job writer: deflections
// and reactions against closed forms, solver flags, memory budgets and
// partitions giving the same bits, the pivot stop, and the re-run types
// with their factor and set-up checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "run_program.h"
#include "support/job_writer.h"
#include "support/solvixcon_runs.h"
#include "support/static_models.h"
#include "support/stress_results.h"

namespace {

// Every file of the job's results folder with its bytes.
std::map<std::string, std::vector<unsigned char>> result_files(const std::string &job)
{
    std::map<std::string, std::vector<unsigned char>> files;
    std::string folder;
    make_result_filename(folder, job, "", 3);
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = read_file_bytes(entry.path().string());
    return files;
}

// GLV[2] of a job's GLV file (data version 2 or 3), as the set-up left it.
std::int32_t stored_equations(const std::string &job, std::int32_t version)
{
    std::string path;
    make_input_filename(path, job, "GLV", version);
    const std::vector<unsigned char> b = read_file_bytes(path);
    if (version == 2)
        return b.size() < 8 ? -1 : (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7];
    return b.size() < 31 ? -1 : get_le_int32(b.data() + 27);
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
// The runs keep the model's node order ("-b0"), which the messages name.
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
            const ProgramRun r = solvixcon(job, {"-a1", "-ns", "-b0", flag});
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
    // a re-run solves with the partitioned factor of the same set-up
    r = solvixcon(job, {"-a2", "-ns", "-m2"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file_bytes(result_path(job, "DEFPLOT")), reference);
}

TEST_F(StaticRun, SingularModelStopsWithThePivotLine)
{
    write_static_job(job, singular_truss_job());
    const ProgramRun r = solvixcon(job, {"-a1", "-ns", "-b0"});   // equation 5 in the model's node order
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

// Without "-ns" a solid job runs through its stress recovery: STR1 holds
// one block of 54 values for each of its elements.
TEST_F(StaticRun, SolidStressesWithoutNs)
{
    write_static_job(job, solid_3DSOL8_job(2, 1, 1));
    const ProgramRun r = solvixcon(job, {"-a1"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::ifstream(result_path(job, "DEFPLOT")).good());
    const StressFile f = read_stress_file(result_path(job, "STR1"));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.type_name, "3DSOL8");
    EXPECT_EQ(f.elements, 2);
    EXPECT_EQ(f.entries, 54);
    EXPECT_EQ(f.highest, 1);
}

// A block of 4 x 4 x 4 3DSOL8 with a prescribed uz at a far corner besides
// its force, the base of the model changes below.
StaticJob prescribed_block()
{
    StaticJob j = solid_3DSOL8_job(4, 4, 4);
    j.model.li[1] = load_flags({0, 1});
    j.model.presd[1] = {NodeValueRecord{}, prescribed(125, 2, 0.001)};
    j.glv = static_glv(j.model, 1, 3);
    j.glv[72] = 0;
    return j;
}

// A model rewritten after its type 1 run by a modelling tool that keeps
// GLV[2]; changed lists the inputs the stop names.
struct ModelChange {
    const char *name;
    StaticJob before, after;
    const char *changed;
    std::int32_t version = 3;
};

std::vector<ModelChange> model_changes()
{
    const StaticJob block = prescribed_block();
    std::vector<ModelChange> c;
    StaticJob coarse = solid_3DSOL8_job(3, 3, 3);
    c.push_back({"mesh", solid_3DSOL8_job(4, 4, 4), coarse, "GLV[1], GLV[27], CR, E1, SUP"});
    c.push_back({"mesh, data version 2", solid_3DSOL8_job(4, 4, 4), coarse, "GLV[1], GLV[27], CR, E1, SUP", 2});
    StaticJob stretched = block;
    for (NodeTriple &x : stretched.model.coords)
        x[0] *= 2.0;
    c.push_back({"coordinates", block, stretched, "CR"});
    StaticJob softer = block;
    softer.model.mp[0] = 7e10;
    c.push_back({"material", block, softer, "MP"});
    StaticJob fewer = block;
    fewer.model.sup.pop_back();
    fewer.glv[27] -= 1;
    c.push_back({"supports", block, fewer, "GLV[27], SUP"});
    StaticJob renumbered = block;
    renumbered.model.rem.assign(1, 0);
    for (int k = 125; k >= 1; --k)
        renumbered.model.rem.push_back(k);
    c.push_back({"renumbering", block, renumbered, "REM"});
    StaticJob other_freedom = block;
    other_freedom.model.presd[1] = {NodeValueRecord{}, prescribed(125, 0, 0.001)};
    c.push_back({"prescribed freedom", block, other_freedom, "PRESD1"});
    // a damaged count is named; the comparison keeps the recorded counts
    StaticJob damaged = block;
    damaged.glv[52] = 2147483647;
    c.push_back({"damaged group count", block, damaged, "GLV[52]"});
    return c;
}

TEST_F(StaticRun, RerunsAfterAModelChangeStop)
{
    const std::vector<std::vector<std::string>> sequences = {{"-a2"}, {"-a51", "-a52"}, {"-a53"}};
    for (const ModelChange &change : model_changes())
        for (const auto &sequence : sequences) {
            SCOPED_TRACE(std::string(change.name) + ", " + sequence[0]);
            TempFolder f;
            const std::string j = f.path + "/job";
            write_static_job(j, change.before, change.version);
            // data version 2 stores no renumbering: its type 1 runs keep the node order
            const std::vector<std::string> first = change.version == 2 ? std::vector<std::string>{"-a1", "-ns", "-b0"}
                                                                       : std::vector<std::string>{"-a1", "-ns"};
            ASSERT_EQ(solvixcon(j, first).status, 0);
            const auto results = result_files(j);
            ASSERT_GE(results.size(), 2u);
            StaticJob after = change.after;
            after.glv[2] = stored_equations(j, change.version);
            ASSERT_EQ(after.glv[2], 375);
            write_static_job(j, after, change.version);
            const std::string stop = std::string("the model has changed since the last stiffness set-up (") +
                                     change.changed + "): run analysis type 1 or 3 first";
            for (const std::string &type : sequence) {
                const ProgramRun r = solvixcon(j, {type, "-ns"});
                EXPECT_EQ(r.status, 255) << type << r.out;
                EXPECT_NE(r.out.find(stop), std::string::npos) << type << r.out;
                EXPECT_NE(read_file_text(j + ".trv").find("error=" + stop), std::string::npos) << type;
            }
            EXPECT_EQ(result_files(j), results);
            std::string loads;
            make_stiff_filename(loads, j, "LOADS", change.version);
            EXPECT_FALSE(std::filesystem::exists(loads));
        }
}

TEST_F(StaticRun, ChangedForcesAreSolvedWithTheExistingFactor)
{
    const BeamSection s;
    const double L = 2.0;
    write_static_job(job, cantilever_3DBEAM_job(6, L, 1000.0, s));
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns"}).status, 0);
    std::string k, diag, record;
    make_stiff_filename(k, job, "GLOBAL_K", 3);
    make_stiff_filename(diag, job, "DIAG", 3);
    make_stiff_filename(record, job, "", 3);
    record += "/FACTORINFO";
    const auto factor = read_file_bytes(k);
    const auto pivots = read_file_bytes(diag);
    const std::string factor_record = read_file_text(record);
    ASSERT_FALSE(factor_record.empty());

    // another force in load case 1 and a second load case: loads only
    StaticJob changed = cantilever_3DBEAM_job(6, L, 2500.0, s);
    changed.model.li.push_back(load_flags({0}));
    changed.model.f[2] = {NodeValueRecord{}, node_values(7, {0.0, -700.0})};
    changed.glv = static_glv(changed.model, 2, 3);
    changed.glv[2] = stored_equations(job, 3);
    write_static_job(job, changed);
    const ProgramRun r = solvixcon(job, {"-a2", "-ns"});
    ASSERT_EQ(r.status, 0) << r.out;
    // no set-up and no factorisation ran
    EXPECT_EQ(r.out.find("Erstellung der Steifigkeitsmatrix"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Loesung des Gleichungssystems"), std::string::npos) << r.out;
    EXPECT_EQ(read_file_bytes(k), factor);
    EXPECT_EQ(read_file_bytes(diag), pivots);
    EXPECT_EQ(read_file_text(record), factor_record);
    for (const auto &[lc, P] : std::map<int, double>{{1, 2500.0}, {2, -700.0}}) {
        const double tip = cantilever_tip_deflection(s, L, P);
        EXPECT_NEAR(compact_slot(result_path(job, "DEFPLOT"), lc).at(7)[1], tip, 1e-5 * std::fabs(tip)) << lc;
        EXPECT_NEAR(compact_slot(result_path(job, "SUP_REAC"), lc).at(1)[1], -P, 1e-3 * std::fabs(P)) << lc;
    }
}

TEST_F(StaticRun, ChangedPrescribedValueIsSolvedWithTheExistingFactor)
{
    const BeamSection s;
    const double L = 2.0;
    auto job_with = [&](double d) {
        StaticJob j = cantilever_3DBEAM_job(4, L, 0.0, s);
        j.model.li[1] = load_flags({0, 1});
        j.model.presd[1] = {NodeValueRecord{}, prescribed(5, 1, d)};
        j.glv = static_glv(j.model, 1, 3);
        return j;
    };
    write_static_job(job, job_with(0.004));
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns"}).status, 0);
    StaticJob changed = job_with(0.01);
    changed.glv[2] = stored_equations(job, 3);
    write_static_job(job, changed);
    ASSERT_EQ(solvixcon(job, {"-a51", "-ns"}).status, 0);
    const ProgramRun r = solvixcon(job, {"-a52", "-ns"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Loesung des Gleichungssystems"), std::string::npos) << r.out;
    EXPECT_NEAR(compact_slot(result_path(job, "DEFPLOT"), 1).at(5)[1], 0.01, 1e-4 * 0.01);
    const double force = 0.01 / cantilever_tip_deflection(s, L, 1.0);
    EXPECT_NEAR(compact_slot(result_path(job, "PRD_REAC"), 1).at(5)[1], force, 1e-3 * force);
}

TEST_F(StaticRun, Type52SolvesOnlyLoadsOfTheCurrentSetup)
{
    const std::string stop = "no load vectors of the current stiffness set-up: run analysis type 51 first";
    write_static_job(job, solid_3DSOL8_job(2, 2, 2));
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns"}).status, 0);
    // type 1 solved its own load file: there is none left for type 52
    ProgramRun r = solvixcon(job, {"-a52", "-ns"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find(stop), std::string::npos) << r.out;

    // the load file of type 51 for this set-up, kept aside
    ASSERT_EQ(solvixcon(job, {"-a51", "-ns"}).status, 0);
    std::string loads, folder;
    make_stiff_filename(loads, job, "LOADS", 3);
    make_stiff_filename(folder, job, "", 3);
    const std::string files[2] = {loads, folder + "/LOADSINFO"};
    for (const std::string &file : files)
        std::filesystem::copy_file(file, file + ".old");
    // another set-up of another model, then the old load file put back
    write_static_job(job, solid_3DSOL8_job(2, 3, 2));
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns"}).status, 0);
    const auto results = result_files(job);
    for (const std::string &file : files)
        std::filesystem::rename(file + ".old", file);
    r = solvixcon(job, {"-a52", "-ns"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find(stop), std::string::npos) << r.out;
    EXPECT_EQ(result_files(job), results);
}

} // namespace

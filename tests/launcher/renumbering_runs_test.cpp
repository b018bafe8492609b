// Outside runs of solvixcon with the node renumbering of analysis type 1:
// a shuffled plate solved in its own order and renumbered by both methods,
// the profile of the skyline store with and without renumbering, the REM of
// an earlier run kept by type 3 (and stopped when it no longer fits), the
// refusal for data version 2, and damaged node numbers with "-nc".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "run_program.h"
#include "support/job_writer.h"
#include "support/solvixcon_runs.h"
#include "support/static_models.h"

namespace {

// Deflection slot 1 of DEFPLOT: node -> six values.
NodeValues deflections(const std::string &job)
{
    return compact_slot(result_path(job, "DEFPLOT"), 1);
}

// The bytes of the size line of the skyline set-up.
double skyline_bytes(const std::string &out)
{
    const std::string key = "size of global stiffness matrix = ";
    const std::size_t at = out.find(key);
    return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + key.size());
}

std::string job_error(const std::string &job)
{
    const std::string t = read_file_text(job + ".trv");
    const std::size_t at = t.find("\nerror=");
    return at == std::string::npos ? "" : t.substr(at + 7, t.find('\r', at + 1) - at - 7);
}

struct RenumberingRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

// The plate of 16 x 16 shells with its nodes shuffled: the renumbered runs
// give the deflections of the model-order run to float32 rounding, and the
// skyline store shrinks to a fraction.
TEST_F(RenumberingRun, ShuffledPlateGivesTheSameDeflectionsWithASmallerProfile)
{
    const int nx = 16, nodes = (nx + 1) * (nx + 1);
    write_static_job(job, renamed_nodes(plate_3DSH4_job(nx), random_node_numbers(nodes, 17)));
    ProgramRun r = solvixcon(job, {"-a1", "-ns", "-optbw", "0"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("number of startp."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(input_path(job, "REM")));
    const auto model_order = deflections(job);
    ASSERT_EQ(static_cast<int>(model_order.size()), nodes);
    double scale = 0.0;
    for (const auto &[node, v] : model_order)
        for (float x : v)
            scale = std::max(scale, static_cast<double>(std::fabs(x)));
    ASSERT_GT(scale, 0.0);
    for (const std::vector<std::string> &method : {std::vector<std::string>{}, {"-optbw", "2"}}) {
        SCOPED_TRACE(method.empty() ? "reverse Cuthill-McKee" : "Gibbs-Poole-Stockmeyer");
        std::vector<std::string> options = {"-a1", "-ns"};
        options.insert(options.end(), method.begin(), method.end());
        r = solvixcon(job, options);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(method.empty() ? "min profile= " : "Profile/Bandwidth after optimization"),
                  std::string::npos)
            << r.out;
        EXPECT_TRUE(std::filesystem::exists(input_path(job, "REM")));
        const auto renumbered = deflections(job);
        ASSERT_EQ(renumbered.size(), model_order.size());
        for (const auto &[node, v] : model_order)
            for (std::size_t d = 0; d < 6; ++d)
                EXPECT_NEAR(renumbered.at(node)[d], v[d], 2e-6 * scale) << node << " " << d;
    }
    // the size line of the set-up ("-ss" stops after it), in the model's
    // order (no REM, type 3) and renumbered
    std::remove(input_path(job, "REM").c_str());
    r = solvixcon(job, {"-a3", "-ns", "-s0", "-ss"});
    const double shuffled = skyline_bytes(r.out);
    r = solvixcon(job, {"-a1", "-ns", "-s0", "-ss"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("program stopped"), std::string::npos);
    const double renumbered = skyline_bytes(r.out);
    ASSERT_GT(renumbered, 0.0);
    EXPECT_LT(5.0 * renumbered, shuffled) << renumbered << " against " << shuffled;
}

// Type 3 renumbers nothing: the REM of a type 1 run stays and serves it.
TEST_F(RenumberingRun, TypeThreeKeepsAnEarlierRem)
{
    const BeamSection s;
    write_static_job(job, renamed_nodes(cantilever_3DBEAM_job(6, 2.0, 100.0, s), random_node_numbers(8, 4)));
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns"}).status, 0);
    const std::vector<unsigned char> rem = read_file_bytes(input_path(job, "REM"));
    ASSERT_FALSE(rem.empty());
    const auto first = deflections(job);
    const ProgramRun r = solvixcon(job, {"-a3", "-ns"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("number of startp."), std::string::npos);
    EXPECT_EQ(read_file_bytes(input_path(job, "REM")), rem);
    EXPECT_EQ(deflections(job), first);
}

// A REM left by an earlier model: type 3 keeps it, and the set-up stops
// when the new model uses a node it does not number.
TEST_F(RenumberingRun, EarlierRemThatNoLongerFitsStopsTheSetup)
{
    StaticJob before = cantilever_3DBEAM_job(4, 2.0, 100.0);   // nodes 1 .. 5, orientation node 6
    before.model.coords.push_back(NodeTriple{2.0, 1.0, 0.0});  // node 7 in no element
    before.glv = static_glv(before.model, 1, 3);
    write_static_job(job, before);
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns"}).status, 0);
    StaticJob after = before;
    after.model.groups.push_back(ModelGroup{"3DTRUSS", 4, 2001, 0, 0, {{1, 2, 5, 7}}});
    after.model.idx2.push_back(frame_keyword("3DTRUSS", "G2", 6));
    after.model.gp.push_back(1e-3);
    after.model.sup.push_back(support(7, {0, 1, 2}));
    after.glv = static_glv(after.model, 1, 3);
    write_static_job(job, after);   // writes no REM: the earlier one stays
    ProgramRun r = solvixcon(job, {"-a3", "-ns"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(job_error(job), "Element 1 of group 2 refers to undefined node 7");
    // type 1 renumbers the new model and runs
    r = solvixcon(job, {"-a1", "-ns"});
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(RenumberingRun, DataVersionTwoRefusesTheRemOfTypeOne)
{
    write_static_job(job, cantilever_3DBEAM_job(4, 2.0, 100.0), 2);
    ProgramRun r = solvixcon(job, {"-a1", "-ns"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("min profile= "), std::string::npos);   // after the renumbering
    EXPECT_EQ(job_error(job), "Function not possible with data version 2 'write_renumbered_nodes'");
    // without a new REM the runs go through
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{"-a1", "-ns", "-b0"}, {"-a1", "-ns", "-optbw", "0"}, {"-a3", "-ns"}}) {
        r = solvixcon(job, options);
        EXPECT_EQ(r.status, 0) << options[0] << " " << options.back() << r.out;
    }
    r = solvixcon(job, {"-a1", "-ns", "-optbw", "2"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(job_error(job), "Function not possible with data version 2 'write_renumbered_nodes'");
}

// Node numbers out of range in the group file: without the input check the
// renumbering stops on them before any table is indexed.
TEST_F(RenumberingRun, DamagedGroupFileStopsInTheRenumbering)
{
    const struct {
        std::int32_t node;
        const char *message;
    } cases[] = {{40, "NodeNr. 40 (element 3, group 1) higher than max. defined NodeNr. (6)"},
                 {0, "Element 3 of group 1 refers to undefined node 0"},
                 {-2000000000, "Element 3 of group 1 refers to undefined node -2000000000"}};
    for (const auto &c : cases)
        for (const char *method : {"1", "2"}) {
            SCOPED_TRACE(std::to_string(c.node) + " optbw " + method);
            StaticJob j = cantilever_3DBEAM_job(4, 2.0, 100.0);
            j.model.groups[0].elements[2][4] = c.node;
            write_static_job(job, j);
            const ProgramRun r = solvixcon(job, {"-a1", "-ns", "-nc", "-optbw", method});
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(job_error(job), c.message) << r.out;
            EXPECT_EQ(r.out.find("Erstellung der Steifigkeitsmatrix"), std::string::npos) << r.out;
        }
}

} // namespace

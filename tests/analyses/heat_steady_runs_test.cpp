// Steady heat conduction as whole runs (types 101 and 102) against closed
// forms: the plane wall of every heat element type, the wall with a film or
// a flux at its far face, the axisymmetric cylinder wall (isotropic and
// "-orthoaxi"), two load cases, the element heat flows, and the stops of
// the prescribed temperatures and of the element data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "analyses/heat_models.h"

using namespace heat_models;

namespace {

struct SteadyRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/wall";
};

// T = 100 (1 - x / L): the value the penalty holds a face to is within 1e-5
// of its prescription, so the field is linear to about 1e-5 of 100.
void expect_linear_field(const Wall &w, const std::vector<double> &T, double tolerance)
{
    for (std::size_t n = 1; n < T.size(); ++n) {
        const double x = w.L * w.nodes_at_x[n] / w.nx;
        EXPECT_NEAR(T[n], 100.0 * (1.0 - x / w.L), tolerance) << "node " << n;
    }
}

} // namespace

TEST_F(SteadyRun, PlaneWallOfEveryHeatElementType)
{
    for (const char *type : {"2DPS3", "2DPS4", "2DPN3", "2DPN4", "3DSOL4", "3DSOL6", "3DSOL8", "3DSOL8T"}) {
        SCOPED_TRACE(type);
        Wall w = wall(type, 10, 2);
        w.job.model.thli = {LoadIndices{}, thermal_flags(true, false, false)};
        prescribe(w.job.model, 1, w.hot, 100.0);
        prescribe(w.job.model, 1, w.cold, 0.0);
        write_heat_job(job, w.job);
        ASSERT_EQ(run_solver(job, {"-a101"}), 0) << job_error(job);
        const std::int32_t nodes = w.job.glv[1];
        expect_linear_field(w, node_block(thres_path(job, "TPLOT"), nodes), 1e-4 * 100.0);
        // k A dT / L = 0.05 x 10 x 1 x 100 / 100 = 0.5 W enters at the hot face
        const PrescribedFlows flows = prescribed_flows(job, 1);
        ASSERT_EQ(flows.count, static_cast<std::int32_t>(w.hot.size() + w.cold.size()));
        EXPECT_NEAR(sum_at(flows.cases[0], w.hot), -0.5, 0.5e-4);
        EXPECT_NEAR(sum_at(flows.cases[0], w.cold), 0.5, 0.5e-4);
        std::filesystem::remove_all(job);
    }
}

// One face held, the other under a film or a flux: conductance k A / L =
// 0.005 W/K, film h A = 0.01 W/K.
TEST_F(SteadyRun, FilmOrFluxAtTheFarFace)
{
    {
        Wall w = wall("2DPS4", 10, 2);
        add_film_at_cold_face(w, 0.001);
        TestModel &m = w.job.model;
        m.thli = {LoadIndices{}, thermal_flags(true, true, false)};
        prescribe(m, 1, w.hot, 100.0);
        m.tfluid[1] = {NodeScalarRecord{}};
        for (std::int32_t n : w.cold)
            m.tfluid[1].push_back(node_value(n, 20.0));
        write_heat_job(job, w.job);
        ASSERT_EQ(run_solver(job, {"-a101"}), 0) << job_error(job);
        const std::int32_t nodes = w.job.glv[1];
        const std::vector<double> T = node_block(thres_path(job, "TPLOT"), nodes);
        const std::vector<double> Q = node_block(thres_path(job, "QCONV"), nodes);
        double total = 0.0;
        for (std::int32_t n = 1; n <= nodes; ++n)
            total += Q[static_cast<std::size_t>(n)];
        for (std::int32_t n : w.cold) {
            EXPECT_NEAR(T[static_cast<std::size_t>(n)], 46.667, 46.667e-4);
        }
        for (std::int32_t n : w.hot)
            EXPECT_EQ(Q[static_cast<std::size_t>(n)], 0.0);   // no film there
        EXPECT_NEAR(total, 0.26667, 0.26667e-4);
        EXPECT_NEAR(sum_at(prescribed_flows(job, 1).cases[0], w.hot), -total, 0.26667e-4);
        std::filesystem::remove_all(job);
    }
    {
        Wall w = wall("2DPS4", 10, 2);
        TestModel &m = w.job.model;
        m.thli = {LoadIndices{}, thermal_flags(true, false, true)};
        prescribe(m, 1, w.hot, 0.0);
        // 0.5 W spread over the face: 0.125, 0.25, 0.125 at its three nodes
        m.nflux[1] = {NodeScalarRecord{}, node_value(w.cold[0], 0.125), node_value(w.cold[1], 0.25),
                      node_value(w.cold[2], 0.125)};
        write_heat_job(job, w.job);
        ASSERT_EQ(run_solver(job, {"-a102"}), 0) << job_error(job);
        const std::vector<double> T = node_block(thres_path(job, "TPLOT"), w.job.glv[1]);
        for (std::int32_t n : w.cold)
            EXPECT_NEAR(T[static_cast<std::size_t>(n)], 100.0, 1e-2);
        EXPECT_NEAR(sum_at(prescribed_flows(job, 1).cases[0], w.hot), 0.5, 0.5e-4);
    }
}

// A cylinder wall r = 50 .. 100, height 10, 10 elements radially, T = 100
// inside and 0 outside: T(75) = 100 ln(100/75) / ln 2 and 2 pi k H dT /
// ln 2 entering inside; with "-orthoaxi" the radial value k_r = 0.05 rules.
TEST_F(SteadyRun, CylinderWall)
{
    struct Case {
        const char *type;
        bool ortho;
    } cases[] = {{"AXSOL4", false}, {"AXSOL3", false}, {"AXSOL4", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.ortho ? " -orthoaxi" : ""));
        Wall w = wall(c.type, 10, 1, 50.0, 10.0, 0.05, 1.0, 1.0, 50.0);
        if (c.ortho)
            w.job.model.mp = {0.05, 5.0, 1.0, 0.0, 99.0, 1.0};
        w.job.model.thli = {LoadIndices{}, thermal_flags(true, false, false)};
        prescribe(w.job.model, 1, w.hot, 100.0);
        prescribe(w.job.model, 1, w.cold, 0.0);
        write_heat_job(job, w.job);
        std::vector<std::string> options = {"-a101"};
        if (c.ortho)
            options.push_back("-orthoaxi");
        ASSERT_EQ(run_solver(job, options), 0) << job_error(job);
        const std::vector<double> T = node_block(thres_path(job, "TPLOT"), w.job.glv[1]);
        const double T75 = 100.0 * std::log(100.0 / 75.0) / std::log(2.0);
        for (std::size_t n = 1; n < T.size(); ++n) {
            if (w.nodes_at_x[n] == 5) {
                EXPECT_NEAR(T[n], T75, 1e-3 * T75) << "node " << n;
            }
        }
        const double inflow = 2.0 * kPi * 0.05 * 10.0 * 100.0 / std::log(2.0);
        EXPECT_NEAR(inflow, 453.24, 0.01);
        EXPECT_NEAR(sum_at(prescribed_flows(job, 1).cases[0], w.hot), -inflow, 1e-3 * inflow);
        std::filesystem::remove_all(job);
    }
}

// Two load cases on the same prescribed nodes: two linear blocks in TPLOT,
// two runs of records in PRD_REAC under one count, two EFLX slots; "-nc"
// on a job whose GLV[38] was never counted gives the same files.
TEST_F(SteadyRun, TwoLoadCasesAndTheCheckSwitch)
{
    Wall w = wall("2DPS4", 10, 2);
    TestModel &m = w.job.model;
    m.thli = {LoadIndices{}, thermal_flags(true, false, false), thermal_flags(true, false, false)};
    prescribe(m, 1, w.hot, 100.0);
    prescribe(m, 1, w.cold, 0.0);
    prescribe(m, 2, w.hot, 50.0);
    prescribe(m, 2, w.cold, 10.0);
    w.job.glv[6] = 2;
    const std::int32_t nodes = w.job.glv[1];
    std::vector<unsigned char> files[2][3];
    for (int run = 0; run < 2; ++run) {
        write_heat_job(job, w.job);
        ASSERT_EQ(run_solver(job, run == 0 ? std::vector<std::string>{"-a101"} : std::vector<std::string>{"-a101", "-nc"}),
                  0)
            << job_error(job);
        for (int lc = 1; lc <= 2; ++lc) {
            const std::vector<double> T = node_block(thres_path(job, "TPLOT"), nodes, lc);
            const double hot = lc == 1 ? 100.0 : 50.0, cold = lc == 1 ? 0.0 : 10.0;
            for (std::int32_t n = 1; n <= nodes; ++n) {
                const double x = w.L * w.nodes_at_x[static_cast<std::size_t>(n)] / w.nx;
                EXPECT_NEAR(T[static_cast<std::size_t>(n)], hot + (cold - hot) * x / w.L, 1e-2);
            }
        }
        const PrescribedFlows flows = prescribed_flows(job, 2);
        EXPECT_EQ(flows.count, 6);
        EXPECT_NEAR(sum_at(flows.cases[1], w.hot), -0.2, 0.2e-4);
        EXPECT_EQ(read_file_bytes(thres_path(job, "PRD_REAC")).size(), 4u + 2 * 6 * 12);
        // EFLX1: ten values per element and load case, slot 2 from 10 x 20 on
        const std::vector<double> q = be_doubles(thres_path(job, "EFLX1"));
        ASSERT_EQ(q.size(), 2u * 10 * 20);
        for (std::size_t i = 0; i < q.size(); ++i) {
            const double qx = i < 200 ? 0.05 : 0.02;
            EXPECT_NEAR(q[i], i % 2 == 0 ? qx : 0.0, 1e-4 * qx) << i;
        }
        files[run][0] = read_file_bytes(thres_path(job, "TPLOT"));
        files[run][1] = read_file_bytes(thres_path(job, "PRD_REAC"));
        files[run][2] = read_file_bytes(thres_path(job, "EFLX1"));
        std::filesystem::remove_all(job);
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(files[0][k], files[1][k]) << k;
}

// The consistency report of the prescribed temperatures (silenced by
// "-nc", which still counts GLV[38]): a load case without them, a node
// with a value in one load case but none in another; "-ss" ends the run
// after the size of the matrix.
TEST_F(SteadyRun, ReportOfThePrescribedTemperatures)
{
    Wall w = wall("2DPS4", 4, 1);
    TestModel &m = w.job.model;
    m.thli = {LoadIndices{}, thermal_flags(true, false, false), thermal_flags(true, false, false),
              thermal_flags(false, false, true)};
    prescribe(m, 1, w.hot, 100.0);
    prescribe(m, 1, w.cold, 0.0);
    prescribe(m, 2, w.hot, 50.0);
    m.tpresd[2].push_back(node_value(w.cold[0], 1e19));
    m.tpresd[2].push_back(node_value(w.cold[1], 1e19));
    m.nflux[3] = {NodeScalarRecord{}, node_value(1, 1.0)};
    w.job.glv[6] = 3;
    for (const bool report : {true, false}) {
        write_heat_job(job, w.job);
        std::vector<std::string> options = {"-a101", "-ss"};
        if (!report)
            options.push_back("-nc");
        EXPECT_EQ(run_solver(job, options), -1);
        EXPECT_EQ(job_error(job), "program stopped");
        const std::string log = run_log(job);
        const std::string expected = "ERROR: no prescribed displacements for load case 3\n"
                                     "ERROR: the following nodes should be prescribed in the listed load cases:\n"
                                     "  node:" + std::to_string(w.cold[0]) + ", load case:2\n"
                                     "  node:" + std::to_string(w.cold[1]) + ", load case:2\n";
        EXPECT_EQ(log.find(expected) != std::string::npos, report) << log;
        const std::size_t size = log.find("size of global conduction matrix = ");
        ASSERT_NE(size, std::string::npos) << log;
        const std::size_t digits = size + 35, end = log.find(" bytes\n", digits);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(log.find_first_not_of("0123456789", digits), end);   // the value cut at its point
        GLV glv;
        ASSERT_EQ(ReadGlobalVariables(job, 3, glv.v), 0);
        EXPECT_EQ(glv[38], 4);   // the nodes listed without a value count
        std::filesystem::remove_all(job);
    }
}

// Stops of the prescribed temperatures and of the model data.
TEST_F(SteadyRun, Stops)
{
    const auto base = [] {
        Wall w = wall("2DPS4", 4, 1);
        w.job.model.thli = {LoadIndices{}, thermal_flags(true, false, false)};
        prescribe(w.job.model, 1, w.hot, 100.0);
        prescribe(w.job.model, 1, w.cold, 0.0);
        return w;
    };
    struct Case {
        const char *name;
        std::function<void(Wall &)> change;
        std::vector<std::string> options;
        std::string stop;
    };
    const std::vector<Case> cases = {
        {"no value in load case 2",
         [](Wall &w) {
             TestModel &m = w.job.model;
             m.thli.push_back(thermal_flags(true, false, false));
             prescribe(m, 2, w.hot, 100.0);
             prescribe(m, 2, {w.cold[0]}, 0.0);
             m.tpresd[2].push_back(node_value(w.cold[1], 1e19));
             w.job.glv[6] = 2;
         },
         {"-a101"},
         "Unexpected error found with prescribed temperatures--program stopped"},
        {"a node listed twice",
         [](Wall &w) { prescribe(w.job.model, 1, {w.hot[0]}, 100.0); },
         {"-a101"},
         "Unexpected error with prescribed temperatures--program stopped"},
        {"element node above GLV[1]",
         [](Wall &w) { w.job.model.groups[0].elements[2][4] = 99; },
         {"-a102"},
         "Element 3 of group 1 refers to undefined node 99"},
        {"element node above GLV[1], renumbered",
         [](Wall &w) { w.job.model.groups[0].elements[2][4] = 99; },
         {"-a101"},
         "NodeNr. 99 (element 3, group 1) higher than max. defined NodeNr. (10)"},
        {"no material row",
         [](Wall &w) { w.job.model.groups[0].elements[1][0] = 2; },
         {"-a101"},
         "Element 2 of group 1 has no material values ('form_conduction')"},
        {"no geometric row",
         [](Wall &w) { w.job.model.groups[0].elements[3][1] = 0; },
         {"-a101"},
         "Element 4 of group 1 has no geometric values ('form_conduction')"},
        {"a beam in the heat model",
         [](Wall &w) {
             w.job.model.groups.push_back(beam_group({{1, 2}}));
             w.job.glv[52] = 2;
         },
         {"-a101"},
         "not implemented element type for thermal analysis found"},
        {"no load case", [](Wall &w) { w.job.glv[6] = 0; }, {"-a101"}, "there are no loadcases for this job"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Wall w = base();
        c.change(w);
        write_heat_job(job, w.job);
        EXPECT_EQ(run_solver(job, c.options), -1);
        EXPECT_EQ(job_error(job), c.stop);
        EXPECT_FALSE(std::filesystem::exists(thres_path(job, "TPLOT")) && c.stop.rfind("Unexpected error found", 0) != 0);
        std::filesystem::remove_all(job);
    }
}

// A node listed twice with a load case that lists one node more, so that
// the counts agree: the first value holds, and the report says so.
TEST_F(SteadyRun, ANodeListedTwiceKeepsItsFirstValue)
{
    Wall w = wall("2DPS4", 4, 1);
    TestModel &m = w.job.model;
    m.thli = {LoadIndices{}, thermal_flags(true, false, false), thermal_flags(true, false, false)};
    prescribe(m, 1, w.hot, 100.0);
    prescribe(m, 1, w.cold, 0.0);
    prescribe(m, 1, {w.hot[0]}, 30.0);
    prescribe(m, 2, w.hot, 100.0);
    prescribe(m, 2, w.cold, 0.0);
    prescribe(m, 2, {3}, 1e19);   // a middle node listed without a value
    w.job.glv[6] = 2;
    write_heat_job(job, w.job);
    ASSERT_EQ(run_solver(job, {"-a101"}), 0) << job_error(job);
    const std::string log = run_log(job);
    EXPECT_NE(log.find("node " + std::to_string(w.hot[0]) +
                       "' prescribed more than once -- first value taken, additional values ignored \n"),
              std::string::npos)
        << log;
    const std::vector<double> T = node_block(thres_path(job, "TPLOT"), w.job.glv[1]);
    EXPECT_NEAR(T[static_cast<std::size_t>(w.hot[0])], 100.0, 1e-2);
    EXPECT_NEAR(T[3], 50.0, 1e-2);
}

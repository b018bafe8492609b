// The element heat flows: the 2DPS4 kernel on linear fields, and
// heat_flow_output by direct calls on the files of a solved steady job with
// groups added to its model afterwards (a solid group keeps its zero file,
// a beam group stops the output, an element without its material row).
#include <gtest/gtest.h>

#include <string>

#include "analyses/heat_models.h"
#include "common/file_layer.h"
#include "solver/frame/global_variables.h"
#include "solver/results/heat_flows.h"
#include "support/solver_scope.h"

using namespace heat_models;

// T = a + b x + c y is reproduced exactly by the bilinear element, square
// or distorted: q = -k (b, c) at the four nodes and the centre.
TEST(HeatFlowKernel, LinearFieldsGiveTheirGradient)
{
    const struct {
        double x[5], y[5];
    } shapes[] = {
        {{0, 1, -1, -1, 1}, {0, 1, 1, -1, -1}},
        {{0, 2.3, 0.1, -0.4, 1.9}, {0, 1.2, 1.6, -0.3, -0.8}},
    };
    const double k = 0.7, a = 3.0;
    for (const auto &s : shapes)
        for (const auto &grad : {std::array<double, 2>{2.5, 0.0}, std::array<double, 2>{-1.5, 4.0}}) {
            double T[5];
            for (int i = 1; i <= 4; ++i)
                T[i] = a + grad[0] * s.x[i] + grad[1] * s.y[i];
            double q[11] = {};
            ASSERT_EQ(form_heat_flow_2DPS4(q, s.x, s.y, T, k), 0);
            for (int p = 0; p < 5; ++p) {
                EXPECT_NEAR(q[2 * p + 1], -k * grad[0], 1e-13) << "point " << p;
                EXPECT_NEAR(q[2 * p + 2], -k * grad[1], 1e-13) << "point " << p;
            }
        }
    const double line[5] = {0, 0, 1, 2, 3}, flat[5] = {0, 0, 0, 0, 0}, T[5] = {0, 1, 1, 1, 1};
    double q[11] = {};
    EXPECT_EQ(form_heat_flow_2DPS4(q, line, flat, T, k), -1);
}

namespace {

struct HeatFlowFiles : ::testing::Test {
    SolverScope scope;
    TempFolder folder;
    std::string job = folder.path + "/wall";
    Wall w = wall("2DPS4", 10, 2);

    void SetUp() override
    {
        w.job.model.thli = {LoadIndices{}, thermal_flags(true, false, false)};
        prescribe(w.job.model, 1, w.hot, 100.0);
        prescribe(w.job.model, 1, w.cold, 0.0);
        write_heat_job(job, w.job);
        ASSERT_EQ(run_solver(job, {"-a101"}), 0) << job_error(job);
        run_context = RunContext{};
        run_context.data_version = 3;
    }
    // A further group written into the solved job.
    void add_group(const ModelGroup &g)
    {
        w.job.model.groups.push_back(g);
        w.job.glv[52] = static_cast<std::int32_t>(w.job.model.groups.size());
        JobWriter writer(job, 3);
        writer.write_glv(w.job.glv);
        const std::string key = "E" + std::to_string(w.job.glv[52]);
        writer.add_input_file(key, content_type::E, encode_group(g, 3));
        read_global_variables(job, run_context.glv, 3);
    }
};

} // namespace

TEST_F(HeatFlowFiles, ASolidGroupKeepsItsZeroFile)
{
    const std::vector<unsigned char> plane = read_file_bytes(thres_path(job, "EFLX1"));
    add_group(heat_group("3DSOL8", 10, 8001, {{1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 5, 6, 7, 8, 9}}));
    read_global_variables(job, run_context.glv, 3);
    ASSERT_EQ(heat_flow_output(job.c_str(), 0, 0), 0);
    EXPECT_EQ(read_file_bytes(thres_path(job, "EFLX1")), plane);
    const std::vector<double> solid = be_doubles(thres_path(job, "EFLX2"));
    EXPECT_EQ(solid, std::vector<double>(27 * 2, 0.0));
    // qx = k dT / L in every element of the plane group
    const std::vector<double> q = be_doubles(thres_path(job, "EFLX1"));
    ASSERT_EQ(q.size(), 200u);
    for (std::size_t i = 0; i < q.size(); i += 2) {
        EXPECT_NEAR(q[i], 0.05, 0.05e-4);
        EXPECT_NEAR(q[i + 1], 0.0, 1e-8);
    }
}

TEST_F(HeatFlowFiles, StopsOfTheGroupsAndElements)
{
    {
        add_group(beam_group({{1, 2}}));
        EXPECT_EQ(STOP_MESSAGE(heat_flow_output(job.c_str(), 0, 0)), "unknown element type found (2)");
        EXPECT_FALSE(std::filesystem::exists(thres_path(job, "EFLX2")));
    }
    {
        w.job.model.groups.pop_back();
        w.job.model.groups[0].elements[2][0] = 5;
        w.job.glv[52] = 1;
        JobWriter writer(job, 3);
        writer.write_glv(w.job.glv);
        writer.add_input_file("E1", content_type::E, encode_group(w.job.model.groups[0], 3));
        read_global_variables(job, run_context.glv, 3);
        EXPECT_EQ(STOP_MESSAGE(heat_flow_output(job.c_str(), 0, 0)),
                  "Element 3 of group 1 has no material values ('heat_flow_output')");
        w.job.model.groups[0].elements[2][0] = 1;
        const std::int32_t node = w.job.model.groups[0].elements[2][3];
        w.job.model.groups[0].elements[2][3] = 0;
        writer.add_input_file("E1", content_type::E, encode_group(w.job.model.groups[0], 3));
        EXPECT_EQ(STOP_MESSAGE(heat_flow_output(job.c_str(), 0, 0)), "Element 3 of group 1 refers to undefined node 0");
        w.job.model.groups[0].elements[2][3] = node;
    }
    {
        // a material row that starts two values before the end of MP: the
        // conductivity would lie beyond it
        w.job.model.idx1[1] = frame_keyword("2DPS4", "M1", 4);
        JobWriter writer(job, 3);
        write_model_files(writer, w.job.model);
        read_global_variables(job, run_context.glv, 3);
        EXPECT_EQ(STOP_MESSAGE(heat_flow_output(job.c_str(), 0, 0)),
                  "Element 1 of group 1 has no material values ('heat_flow_output')");
    }
}

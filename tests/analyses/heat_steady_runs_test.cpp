// Steady heat conduction as whole runs (types 101 and 102) against closed
// forms: the plane wall of every heat element type, the wall with a film or
// a flux at its far face, the axisymmetric cylinder wall (isotropic and
// "-orthoaxi"), two load cases, the element heat flows, and the stops of
// the prescribed temperatures and of the element data.
#include <gtest/gtest.h>

#include <cmath>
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

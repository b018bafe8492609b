// The stability check of a nonlinear state: a clamped 2DPS8 strip under an
// axial tip load, whose increment state (COORT, DEFLT) is the uniform
// compression of the load; the first buckling multiplier is the Euler load
// of the cantilever over the load.  Also the warm start of a repeated
// check, the files of the first check, and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "elements/continuum_mesh.h"
#include "equations/setup_fixture.h"
#include "solver/analyses/full_buckling.h"
#include "solver/frame/global_variables.h"
#include "support/static_models.h"

#include <filesystem>

namespace {

bool exists(const std::string &path)
{
    return std::filesystem::exists(path);
}

constexpr double kE = 210000.0, kNu = 0.3, kL = 500.0, kH = 10.0, kT = 1.0, kP = 100.0;
constexpr double kPi = 3.14159265358979323846;

struct StabilityCheck : SetupJob {
    // The strip along x, clamped at x = 0, with the state of the tip load
    // P in -x: sigma_x = -P / (h t), u_x = sigma_x x / E, u_y = -nu
    // sigma_x (y - h / 2) / E.
    void write_strip(int nx)
    {
        const ContinuumMesh mesh = plane_mesh(8, nx, 2, kL, kH, 0.0);
        TestModel m;
        m.dim = 2;
        m.coords.assign(1, NodeTriple{});
        m.sup = {SuppressionRecord{}};
        for (int k = 1; k <= mesh.nnode(); ++k) {
            const Point3 X = mesh.xyz[static_cast<std::size_t>(k)];
            m.coords.push_back({X[0], X[1], 0.0});
            if (X[0] < 1e-9)
                m.sup.push_back(support(k, {0, 1}));
        }
        m.idx1 = {KeywordEntry{}, frame_keyword("2DPS8", "M1", 0)};
        m.idx2 = {KeywordEntry{}, frame_keyword("2DPS8", "G1", 0)};
        m.mp = {kE, kNu, 0.0, 0.0, 0.0, 0.0};
        m.gp.assign(8, kT);
        ModelGroup g;
        g.eltype = "2DPS8";
        g.values_per_element = 10;
        g.layout = 8001;
        for (const auto &e : mesh.elements) {
            std::vector<std::int32_t> row{1, 1};
            row.insert(row.end(), e.begin(), e.end());
            g.elements.push_back(row);
        }
        m.groups.push_back(g);
        GLV glv = static_glv(m, 1, 2);
        write_job(m, glv, 3);
        JobWriter w(job, 3);
        FileBody coort(2), deflt(2);
        const double sigma = -kP / (kH * kT);
        for (int k = 1; k <= mesh.nnode(); ++k) {
            const Point3 X = mesh.xyz[static_cast<std::size_t>(k)];
            const double u[2] = {sigma * X[0] / kE, -kNu * sigma * (X[1] - kH / 2) / kE};
            for (int c = 0; c < 2; ++c)
                coort.f64(X[c] + u[c]);
            for (int c = 0; c < 6; ++c)
                deflt.f64(c < 2 ? u[c] : 0.0);
        }
        for (const auto &[key, body] : {std::pair{"COORT", &coort}, std::pair{"DEFLT", &deflt}}) {
            const std::vector<unsigned char> &b = body->bytes();
            write_file_bytes(w.key_path("incr", key, 1), std::string(b.begin(), b.end()));
        }
        solver_options.memory_mb = 20;
    }

    std::string nl(const char *key)
    {
        std::string path;
        make_nlresult_filename(path, job, 1, key, 3);
        return path;
    }

    std::vector<double> stream(const char *key)
    {
        const std::vector<unsigned char> b = read_file_bytes(nl(key));
        std::vector<double> v;
        for (std::size_t i = 0; i + 8 <= b.size(); i += 8)
            v.push_back(get_be_double(b.data() + i));
        return v;
    }
};

TEST_F(StabilityCheck, CantileverStripBucklesAtTheEulerLoad)
{
    write_strip(50);
    const double euler = kPi * kPi * kE * (kT * kH * kH * kH / 12.0) / (4.0 * kL * kL * kP);
    std::vector<double> mu(4, 0.0);
    std::int32_t count = 0;
    ASSERT_EQ(STOP_MESSAGE(stability_check_step(job.c_str(), 1, 3, 0.5, &count, mu.data(), 3)), "") << messages();
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(mu[1], euler, 0.02 * euler);
    // q = p + 3 critical factors, scaled by the increment's factor
    const std::vector<double> first = stream("LAMBDA_KRIT_I");
    ASSERT_EQ(first.size(), 6u);
    EXPECT_NEAR(first[0], 0.5 * mu[1], 1e-9 * euler);
    EXPECT_EQ(stream("LAMBDA_KRIT"), first);
    EXPECT_TRUE(exists(nl("DEFPLOTB_I")));
    EXPECT_TRUE(exists(nl("DEFPLOTB")));
    EXPECT_FALSE(exists(nl("VECTORSB_I")));
    EXPECT_FALSE(exists(nl("VECTORSB")));
    GLV glv;
    read_global_variables(job.c_str(), glv, 3);
    EXPECT_EQ(glv[18], 3);

    // a second check of the load case starts from the converged vectors and
    // leaves the first check's files alone
    const std::vector<unsigned char> defplotb_i = read_file_bytes(nl("DEFPLOTB_I"));
    ASSERT_EQ(STOP_MESSAGE(stability_check_step(job.c_str(), 1, 3, 1.0, &count, mu.data(), 3)), "");
    EXPECT_LE(full_buckling_times.steps, 2);
    EXPECT_EQ(stream("LAMBDA_KRIT_I"), first);
    EXPECT_EQ(read_file_bytes(nl("DEFPLOTB_I")), defplotb_i);
    EXPECT_NEAR(stream("LAMBDA_KRIT")[0], mu[1], 1e-9 * euler);
    EXPECT_NEAR(mu[1], euler, 0.02 * euler);
}

TEST_F(StabilityCheck, Stops)
{
    write_strip(4);
    std::vector<double> mu(1002, 0.0);
    std::int32_t count = 0;
    EXPECT_EQ(STOP_MESSAGE(stability_check_step(job.c_str(), 1, 1001, 1.0, &count, mu.data(), 3)),
              "number of eigenvalues too high");
    EXPECT_FALSE(exists(stiff("KCOLS")));
    // 4 x 2 eight-node cells: 37 nodes, 74 equations; -nev 72 needs 75 vectors
    EXPECT_EQ(STOP_MESSAGE(stability_check_step(job.c_str(), 1, 72, 1.0, &count, mu.data(), 3)),
              "full buckling: -nev 72 needs 75 iteration vectors but the model has 74 equations");
    // the step bound ends the check with its message
    run_context.subspace_step_bound = 1;
    EXPECT_EQ(STOP_MESSAGE(stability_check_step(job.c_str(), 1, 3, 1.0, &count, mu.data(), 3)).rfind(
                  "subspace iteration: no convergence after 1 steps", 0),
              0u);
    run_context.subspace_step_bound = 0;
    run_context.inline_job = 1;
    EXPECT_EQ(STOP_MESSAGE(subspace_iterate_full_buckling(job.c_str(), 1, 20, 0, mu.data(), 1.0)),
              "inline job not yet supported for subspace_iterate_full");
}

} // namespace

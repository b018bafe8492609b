// The stresses of the nonlinear analysis: a uniaxial stretch of curved
// 3DSOL20, 3DSOL15 and 2DPS8 elements (second Piola-Kirchhoff from the
// Green-Lagrange strain on the model coordinates, Cauchy from the
// Euler-Almansi strain on the stretched ones), rigid translations, small
// displacements against the linear kernels, the kind stops, and
// make_stresses of type 3 writing PSTR and CSTR of two load levels from a
// folder written here ("-gef" refused before any file).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "solver/elements/element_frame.h"
#include "solver/frame/node_result_files.h"
#include "solver/frame/stress_files.h"
#include "solver/frame/work_files.h"
#include "solver/results/solid_stresses.h"
#include "solver/results/stress_dispatch.h"
#include "solver/results/stress_recovery.h"
#include "support/solver_scope.h"
#include "support/stress_results.h"

#include "recovery_fixture.h"

namespace {

constexpr double E = 1000.0, nu = 0.25;
const double kLambda = E * nu / ((1 + nu) * (1 - 2 * nu)), kMu = E / (2 * (1 + nu));

using P3 = std::array<double, 3>;

// The element's nodes on a curved map of the natural positions.
std::vector<P3> curved_nodes(const std::string &type)
{
    std::vector<P3> p;
    if (type == "2DPS8") {
        const double nat[8][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
        for (const auto &n : nat)
            p.push_back({2.0 + 0.9 * n[0] + 0.1 * n[1] + 0.05 * n[0] * n[1], 1.0 + 0.1 * n[0] + 0.7 * n[1] + 0.04 * n[0] * n[0], 0.0});
        return p;
    }
    const int n = type == "3DSOL20" ? 20 : 15;
    for (int k = 0; k < n; ++k) {
        const double *q = type == "3DSOL20" ? kSolid20Points[k] : kSolid15Points[k];
        p.push_back({1.0 + 0.8 * q[0] + 0.15 * q[1] + 0.05 * q[0] * q[1], 2.0 + 0.1 * q[0] + 0.9 * q[1] + 0.04 * q[2] * q[2],
                     -1.0 + 0.05 * q[0] + 0.7 * q[2] + 0.03 * q[0] * q[2]});
    }
    return p;
}

struct NonlinearElement : ::testing::Test {
    SolverScope scope;
    std::vector<double> model_coords{0.0}, level_coords{0.0};
    std::vector<P3> xyz;
    int d = 3;
    BeamLoadTable none;

    void TearDown() override { reset_element_model(); }

    std::vector<std::int32_t> place(const std::string &type)
    {
        xyz = curved_nodes(type);
        d = type == "2DPS8" ? 2 : 3;
        model_coords.assign(1, 0.0);
        std::vector<std::int32_t> nodes{0};
        for (const P3 &p : xyz) {
            model_coords.insert(model_coords.end(), p.begin(), p.begin() + d);
            nodes.push_back(static_cast<std::int32_t>(nodes.size()));
        }
        element_model.node_coordinates = model_coords.data();
        element_model.nnode = static_cast<std::int64_t>(xyz.size());
        element_model.coordinates_per_node = d;
        return nodes;
    }
    // u [1..d n] of a field; the level coordinates x + u.
    template <class F>
    std::vector<double> field(F f)
    {
        std::vector<double> u{0.0};
        level_coords.assign(1, 0.0);
        for (const P3 &p : xyz) {
            const P3 v = f(p);
            for (int i = 0; i < d; ++i) {
                u.push_back(v[static_cast<std::size_t>(i)]);
                level_coords.push_back(p[static_cast<std::size_t>(i)] + v[static_cast<std::size_t>(i)]);
            }
        }
        return u;
    }
    std::vector<float> stresses(const char *type, const std::vector<std::int32_t> &nodes, const std::vector<double> &u,
                                int kind)
    {
        const double MP[6] = {E, nu, 0.0, 0.0, 0.0, 0.0};
        std::vector<float> out(static_cast<std::size_t>(GetStressSizeNum(type)) + 1, 0.0f);
        make_element_stresses_geoNL(out.data(), nodes.data(), MP, nullptr, type, u.data(), level_coords.data(), 1, 1, 1,
                                    1, nullptr, kind);
        return out;
    }
    std::vector<float> linear(const char *type, const std::vector<std::int32_t> &nodes, const std::vector<double> &u)
    {
        const double MP[6] = {E, nu, 0.0, 0.0, 0.0, 0.0}, GP[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        std::vector<float> out(static_cast<std::size_t>(GetStressSizeNum(type)) + 1, 0.0f);
        make_element_stresses(out.data(), nodes.data(), MP, GP, type, u.data(), nodes.data(), 1, 1, 1, none, none,
                              nullptr, nullptr, 0.0);
        return out;
    }
};

// The stresses of a uniaxial strain Exx (lateral displacements 0): solids
// (lambda + 2 mu) Exx and lambda Exx, plane stress E/(1 - nu^2) Exx and nu
// times it.
std::vector<double> uniaxial(const std::string &type, double Exx)
{
    if (type == "2DPS8")
        return {E / (1 - nu * nu) * Exx, nu * E / (1 - nu * nu) * Exx, 0.0};
    return {(kLambda + 2 * kMu) * Exx, kLambda * Exx, kLambda * Exx, 0.0, 0.0, 0.0};
}

void expect_every_point(const std::vector<float> &s, const std::vector<double> &expected, double scale)
{
    const std::size_t n = expected.size();
    for (std::size_t i = 1; i < s.size(); ++i)
        EXPECT_NEAR(s[i], expected[(i - 1) % n], 2e-6 * scale) << "point " << (i - 1) / n << " value " << (i - 1) % n;
}

} // namespace

// ux = eps x: kind 1 Exx = eps + eps^2 / 2; kind 2, with the gradient
// eps / (1 + eps) on the stretched coordinates, exx = eps/(1 + eps) -
// (eps/(1 + eps))^2 / 2, at every point.
TEST_F(NonlinearElement, UniaxialStretch)
{
    const double eps = 0.1, g = eps / (1 + eps);
    for (const char *type : {"3DSOL20", "3DSOL15", "2DPS8"}) {
        SCOPED_TRACE(type);
        const std::vector<std::int32_t> nodes = place(type);
        const std::vector<double> u = field([eps](const P3 &p) { return P3{eps * p[0], 0.0, 0.0}; });
        const std::vector<float> pk2 = stresses(type, nodes, u, 1);
        const std::vector<float> cauchy = stresses(type, nodes, u, 2);
        ASSERT_EQ(pk2.size(), static_cast<std::size_t>(GetStressSizeNum(type)) + 1);
        expect_every_point(pk2, uniaxial(type, eps + eps * eps / 2), E * eps);
        expect_every_point(cauchy, uniaxial(type, g - g * g / 2), E * eps);
    }
}

// A rigid translation gives zeros in both kinds; small displacements agree
// with the linear kernels to first order.
TEST_F(NonlinearElement, TranslationAndSmallDisplacements)
{
    for (const char *type : {"3DSOL20", "3DSOL15", "2DPS8"}) {
        SCOPED_TRACE(type);
        const std::vector<std::int32_t> nodes = place(type);
        const std::vector<double> t = field([](const P3 &) { return P3{0.3, -0.2, 0.1}; });
        for (int kind : {1, 2})
            expect_every_point(stresses(type, nodes, t, kind), std::vector<double>(std::string(type) == "2DPS8" ? 3 : 6, 0.0), 1.0);
        const double s = 1e-6;
        const std::vector<double> small = field([s](const P3 &p) {
            return P3{s * (2 * p[0] - p[1] + 0.5 * p[2]), s * (3 * p[0] - 4 * p[1] + p[2]), s * (-2 * p[0] + 0.6 * p[1] + 1.5 * p[2])};
        });
        const std::vector<float> lin = linear(type, nodes, small);
        for (int kind : {1, 2}) {
            const std::vector<float> got = stresses(type, nodes, small, kind);
            for (std::size_t i = 1; i < got.size(); ++i)
                EXPECT_NEAR(got[i], lin[i], 1e-4 * E * s) << kind << " " << i;
        }
    }
}

// A kind other than 1 or 2 stops in the per-type routine.
TEST_F(NonlinearElement, KindStops)
{
    for (const auto &[type, routine] : {std::pair<const char *, const char *>{"2DPS8", "GeoNL_S_2DP8"},
                                        {"3DSOL15", "GeoNL_S_3DSOL15"}, {"3DSOL20", "GeoNL_S_3DSOL20"}}) {
        const std::vector<std::int32_t> nodes = place(type);
        const std::vector<double> u = field([](const P3 &) { return P3{}; });
        EXPECT_EQ(STOP_MESSAGE(stresses(type, nodes, u, 3)), std::string("unexpected error 1, '") + routine + "'");
    }
}

namespace {

// One 3DSOL20 element on the unit cube [0, 1]^3.
TestModel solid20_model()
{
    TestModel m;
    m.dim = 3;
    m.idx1 = {KeywordEntry{}, frame_keyword("3DSOL20", "M1", 0)};
    m.idx2 = {KeywordEntry{}};
    m.mp = {E, nu, 0.0, 0.0, 0.0, 0.0};
    m.coords.assign(1, NodeTriple{});
    ModelGroup g;
    g.eltype = "3DSOL20";
    g.values_per_element = 22;
    g.layout = 20001;
    std::vector<std::int32_t> element = {1, 0};
    for (int k = 0; k < 20; ++k) {
        m.coords.push_back({0.5 * (1 + kSolid20Points[k][0]), 0.5 * (1 + kSolid20Points[k][1]),
                            0.5 * (1 + kSolid20Points[k][2])});
        element.push_back(k + 1);
    }
    g.elements.push_back(element);
    m.groups.push_back(g);
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}};
    return m;
}

} // namespace

// Type 3 from a folder written here: the level count from ITERINFO, level s
// stretched by ux = eps_s x; PSTR from the model coordinates, CSTR from the
// coordinates of the level (DEFPLOT).
TEST_F(Recovery, NonlinearLevelsWritePk2AndCauchy)
{
    prepare(solid20_model(), 1, 3);
    const double eps[3] = {0.0, 0.05, 0.1};
    std::filesystem::create_directories(std::filesystem::path(nl(1, "ITERINFO")).parent_path());
    IterInfo info{0, 0.0, 2, 2};
    write_iterinfo(job.c_str(), 1, &info, 3);
    std::vector<std::vector<double>> levels;
    for (int s = 1; s <= 2; ++s) {
        levels.push_back(nodal_vector([&](int n) {
            return std::array<double, 6>{eps[s] * model.coords[static_cast<std::size_t>(n)][0], 0, 0, 0, 0, 0};
        }));
        std::vector<CompactNodeRecord> r(21);
        for (int n = 1; n <= 20; ++n) {
            r[static_cast<std::size_t>(n)] = CompactNodeRecord{};
            r[static_cast<std::size_t>(n)].node = n;
            for (int j = 0; j < 3; ++j)
                r[static_cast<std::size_t>(n)].flags[j] = 1;
            r[static_cast<std::size_t>(n)].values[0] = static_cast<float>(eps[s] * model.coords[static_cast<std::size_t>(n)][0]);
        }
        if (s == 1)
            InitDeflectionFile(job.c_str(), 3, 6, 1, 2, 20, r.data());
        WriteCompactDeflections(job.c_str(), 3, 6, 1, s, 20, r.data());
    }
    write_given(nl(1, "DISPLS"), levels);

    // "-gef" is refused before any file is made
    solver_options.gef = 1;
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 1, 1, 0, 3, 0)),
              "Global element forces for linear or 2nd order structural only");
    EXPECT_FALSE(std::filesystem::exists(nl(1, "PSTR1")));
    solver_options.gef = 0;

    ASSERT_EQ(make_stresses(job.c_str(), 1, 1, 0, 3, 0), 0);
    ASSERT_EQ(make_stresses(job.c_str(), 1, 2, 0, 3, 0), 0);
    const StressFile pk2 = read_stress_file(nl(1, "PSTR1")), cauchy = read_stress_file(nl(1, "CSTR1"));
    ASSERT_TRUE(pk2.ok && cauchy.ok);
    EXPECT_EQ(pk2.content_type, 2002);
    EXPECT_EQ(cauchy.content_type, 2003);
    EXPECT_EQ(pk2.max_loadcases, 2);
    EXPECT_EQ(pk2.one_loadcase, 1);
    for (int s = 1; s <= 2; ++s) {
        SCOPED_TRACE(s);
        const double g = eps[s] / (1 + eps[s]);
        const std::vector<float> b1 = pk2.block(s), b2 = cauchy.block(s);
        const std::vector<double> e1 = uniaxial("3DSOL20", eps[s] + eps[s] * eps[s] / 2);
        const std::vector<double> e2 = uniaxial("3DSOL20", g - g * g / 2);
        ASSERT_EQ(b1.size(), 162u);
        for (std::size_t i = 0; i < b1.size(); ++i) {
            EXPECT_NEAR(b1[i], e1[i % 6], 2e-6 * E * eps[s]) << i;
            EXPECT_NEAR(b2[i], e2[i % 6], 1e-5 * E * eps[s]) << i;
        }
    }
}

// Whole linear static runs of solvixcon with the solid and shell recovery:
// a spatial model of beams, a bar, a spring, shells and solids writes every
// group's file without "-ns"; a 3DSH4 strip under an end moment against
// the bending closed form; the shell element forces ("-gef") summing to the
// node forces at every free node, bitwise the same with the stiffness
// cache ("-tses") over several load cases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "run_program.h"
#include "support/job_writer.h"
#include "support/solvixcon_runs.h"
#include "support/static_models.h"
#include "support/stress_results.h"

namespace {

std::string gef_path(const std::string &job, int group)
{
    std::string path;
    make_result_filename(path, job, "GEF" + std::to_string(group), 3);
    return path;
}

struct ContinuumRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";

    void run(const StaticJob &j, const std::vector<std::string> &options)
    {
        write_static_job(job, j);
        const ProgramRun r = solvixcon(job, options);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
};

int add_node(TestModel &m, double x, double y, double z)
{
    m.coords.push_back({x, y, z});
    return m.node_count();
}

ModelGroup group(const char *type, int values, int layout, const std::vector<std::vector<std::int32_t>> &rows)
{
    ModelGroup g;
    g.eltype = type;
    g.values_per_element = values;
    g.layout = layout;
    g.elements = rows;
    return g;
}

// A strip of nx x ny 3DSH4 along x (length L, width b, thickness t, nu 0),
// clamped at x = 0, with the end moment M about y spread over the end nodes
// as the consistent nodal moments of a uniform edge moment.
StaticJob strip_job(int nx, int ny, double L, double b, double t, double M)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 3;
    m.idx1 = {KeywordEntry{}, frame_keyword("3DSH4", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DSH4", "G1", 0)};
    m.mp = {2.1e5, 0.0, 0.0, 0.0, 0.0, 0.0};
    m.gp = {t, t, t, t};
    m.coords.assign(1, NodeTriple{});
    auto node = [nx](int i, int k) { return k * (nx + 1) + i + 1; };
    for (int k = 0; k <= ny; ++k)
        for (int i = 0; i <= nx; ++i)
            add_node(m, L * i / nx, b * k / ny, 0.0);
    std::vector<std::vector<std::int32_t>> rows;
    for (int k = 0; k < ny; ++k)
        for (int i = 0; i < nx; ++i)
            rows.push_back({1, 1, node(i, k), node(i + 1, k), node(i + 1, k + 1), node(i, k + 1)});
    m.groups.push_back(group("3DSH4", 6, 4001, rows));
    m.sup = {SuppressionRecord{}};
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}};
    for (int k = 0; k <= ny; ++k) {
        m.sup.push_back(support(node(0, k), {0, 1, 2, 3, 4, 5}));
        const double share = (k == 0 || k == ny ? 0.5 : 1.0) * M / ny;
        m.f[1].push_back(node_values(node(nx, k), {0.0, 0.0, 0.0, 0.0, share, 0.0}));
    }
    j.glv = static_glv(m, 1, 3);
    return j;
}

} // namespace

// A spatial model of a 3DSOL8 block clamped at x = 0 with a 3DSH4 skin on
// its top, a 3DBEAM post on a top corner, a 3DTRUSS stay from the post's
// head and a 3DSPTRAN spring at the block's end: every group gets its
// stress file (and the shells their element forces) without "-ns".
TEST_F(ContinuumRun, EveryGroupOfAMixedSpatialModel)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 3;
    m.coords.assign(1, NodeTriple{});
    auto block = [](int i, int k, int l) { return (l * 2 + k) * 3 + i + 1; };
    for (int l = 0; l <= 1; ++l)
        for (int k = 0; k <= 1; ++k)
            for (int i = 0; i <= 2; ++i)
                add_node(m, i, k, l);
    const int head = add_node(m, 2, 1, 2), orient = add_node(m, 3, 1, 1), stay = add_node(m, 2, -1, 0),
              ground = add_node(m, 3, 0, 1);
    m.idx1 = {KeywordEntry{}, frame_keyword("3DSOL8", "M1", 0)};
    m.mp = {2.1e5, 0.3, 0.0, 0.0, 0.0, 0.0};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DSH4", "G1", 0), frame_keyword("3DBEAM", "G2", 4),
              frame_keyword("3DTRUSS", "G3", 10), frame_keyword("3DSPTRAN", "G4", 11)};
    m.gp = {0.05, 0.05, 0.05, 0.05, 0.01, 8e-6, 8e-6, 1.6e-5, 0.0, 0.0, 0.005};
    std::vector<double> spring(17, 0.0);
    spring[1] = 1e4;
    m.gp.insert(m.gp.end(), spring.begin(), spring.end());
    std::vector<std::vector<std::int32_t>> solids, shells;
    for (int i = 0; i < 2; ++i) {
        solids.push_back({1, 0, block(i + 1, 1, 1), block(i, 1, 1), block(i, 0, 1), block(i + 1, 0, 1),
                          block(i + 1, 1, 0), block(i, 1, 0), block(i, 0, 0), block(i + 1, 0, 0)});
        shells.push_back({1, 1, block(i, 0, 1), block(i + 1, 0, 1), block(i + 1, 1, 1), block(i, 1, 1)});
    }
    m.groups = {group("3DSOL8", 10, 8001, solids), group("3DSH4", 6, 4001, shells),
                group("3DBEAM", 7, 2002, {{1, 2, block(2, 1, 1), 0, head, 0, orient}}),
                group("3DTRUSS", 4, 2001, {{1, 3, head, stay}}),
                group("3DSPTRAN", 4, 2001, {{0, 4, block(2, 0, 1), ground}})};
    m.sup = {SuppressionRecord{}};
    for (int k = 0; k <= 1; ++k) {
        m.sup.push_back(support(block(0, k, 0), {0, 1, 2}));
        m.sup.push_back(support(block(0, k, 1), {0, 1, 2, 3, 4, 5}));   // the skin's turns too
    }
    m.sup.push_back(support(stay, {0, 1, 2}));
    m.sup.push_back(support(ground, {0, 1, 2}));
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(head, {100.0, 50.0, -200.0, 0.0, 0.0, 10.0})};
    j.glv = static_glv(m, 1, 3);
    run(j, {"-a1", "-gef"});

    struct Expected {
        const char *type;
        int elements, entries;
    };
    const Expected groups[] = {{"3DSOL8", 2, 54}, {"3DSH4", 2, 85}, {"3DBEAM", 1, 18}, {"3DTRUSS", 1, 2},
                               {"3DSPTRAN", 1, 61}};
    for (int g = 1; g <= 5; ++g) {
        const Expected &e = groups[g - 1];
        SCOPED_TRACE(e.type);
        const StressFile f = read_stress_file(stress_path(job, g));
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.type_name, e.type);
        EXPECT_EQ(f.elements, e.elements);
        EXPECT_EQ(f.entries, e.entries);
        EXPECT_EQ(f.highest, 1);
        double largest = 0.0;
        for (float v : f.block(1)) {
            ASSERT_TRUE(std::isfinite(v));
            largest = std::fmax(largest, std::fabs(v));
        }
        EXPECT_GT(largest, 0.0);
        const StressFile forces = read_stress_file(gef_path(job, g));
        EXPECT_EQ(forces.ok, g == 2);
    }
    const StressFile forces = read_stress_file(gef_path(job, 2));
    EXPECT_EQ(forces.content_type, 2028);
    EXPECT_EQ(forces.entries, 24);
}

// A 3DSH4 strip (nu = 0) under an end moment M about y: at every point of
// every element mxx = M / b (the stored moment -Mx of the moment field),
// layers +-6 M / (b t^2) (layer 1 the top in tension), no myy, mxy, normal
// or shear forces.
TEST_F(ContinuumRun, ShellStripUnderAnEndMoment)
{
    const double L = 4.0, b = 1.0, t = 0.05, M = 2.0;
    const int nx = 8, ny = 2;
    run(strip_job(nx, ny, L, b, t, M), {"-a1"});
    const StressFile f = read_stress_file(stress_path(job, 1));
    ASSERT_TRUE(f.ok);
    const double m = M / b, s = 6 * M / (b * t * t);
    for (int e = 1; e <= nx * ny; ++e)
        for (int p = 0; p < 5; ++p) {
            const std::string w = "element " + std::to_string(e) + " point " + std::to_string(p + 1);
            auto v = [&](int k) { return f.value(1, e, 17 * p + k); };
            EXPECT_NEAR(v(13), m, 1e-5 * m) << w;
            EXPECT_NEAR(v(4), s, 1e-5 * s) << w;
            EXPECT_NEAR(v(7), -s, 1e-5 * s) << w;
            for (int k : {1, 2, 3, 5, 6, 8, 9, 10, 11, 12})
                EXPECT_NEAR(v(k), 0.0, 1e-5 * s) << w << " value " << k;
            for (int k : {14, 15, 16, 17})
                EXPECT_NEAR(v(k), 0.0, 1e-5 * m) << w << " value " << k;
        }
}

// The element forces K u of a clamped plate: at every free node the forces
// of its elements sum to the node's load (nothing else loads the shells);
// "-tses" gives the same bytes over three load cases.
TEST_F(ContinuumRun, ShellForcesSumToTheNodeForces)
{
    StaticJob j = plate_3DSH4_job(4);
    TestModel &m = j.model;
    for (int lc = 2; lc <= 3; ++lc) {
        m.li.push_back(load_flags({0}));
        m.f[lc] = {NodeValueRecord{}, node_values(13, {0.0, 0.0, -2.0 * lc, 0.5, 0.0, 0.0}),
                   node_values(25, {1.0, 3.0, 0.0, 0.0, 0.0, 0.1})};
    }
    j.glv = static_glv(m, 3, 3);
    run(j, {"-a1", "-gef"});
    const StressFile forces = read_stress_file(gef_path(job, 1));
    const StressFile stresses = read_stress_file(stress_path(job, 1));
    ASSERT_TRUE(forces.ok && stresses.ok);
    ASSERT_EQ(forces.entries, 24);
    ASSERT_EQ(forces.max_loadcases, 3);

    std::map<int, bool> clamped;
    for (std::size_t i = 1; i < m.sup.size(); ++i)
        clamped[m.sup[i].node] = true;
    for (int lc = 1; lc <= 3; ++lc) {
        std::map<int, std::array<double, 6>> sum, load;
        double scale = 0.0;
        for (int e = 1; e <= forces.elements; ++e)
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < 6; ++c) {
                    const double v = forces.value(lc, e, 6 * k + c + 1);
                    sum[m.groups[0].elements[static_cast<std::size_t>(e - 1)][static_cast<std::size_t>(2 + k)]]
                       [static_cast<std::size_t>(c)] += v;
                    scale = std::fmax(scale, std::fabs(v));
                }
        for (std::size_t i = 1; i < m.f[lc].size(); ++i)
            for (int c = 0; c < 6; ++c)
                load[m.f[lc][i].node][static_cast<std::size_t>(c)] += m.f[lc][i].value[c];
        for (const auto &[node, s] : sum) {
            if (clamped.count(node))
                continue;
            for (int c = 0; c < 6; ++c)
                EXPECT_NEAR(s[static_cast<std::size_t>(c)], load[node][static_cast<std::size_t>(c)], 2e-5 * scale)
                    << "load case " << lc << " node " << node << " component " << c;
        }
    }

    const std::string first_job = job;
    job = folder.path + "/cached";
    run(j, {"-a1", "-gef", "-tses"});
    EXPECT_EQ(read_stress_file(gef_path(job, 1)).bytes, forces.bytes);
    EXPECT_EQ(read_stress_file(stress_path(job, 1)).bytes, stresses.bytes);
}

// Whole linear static runs of solvixcon with the stress recovery: element
// end and midpoint forces of cantilevers, a three-hinged portal, a plane
// truss, clamped and propped spans under line loads (also listed with the
// face nodes reversed), radial chains under centrifugal and
// rotational-acceleration loads, against closed forms to float32; the
// stress files of several groups and load cases; the same bytes for every
// memory budget and partitioning; the recovery alone (type 53) on a
// displacement file written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "run_program.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"
#include "support/job_writer.h"
#include "support/solvixcon_runs.h"
#include "support/solver_scope.h"
#include "support/static_models.h"
#include "support/accuracy_models.h"
#include "support/stress_results.h"

namespace {

// float32 of a value of size scale; where supports carry the whole
// structure (their penalties give way by about 1e-5 of its motion) a wider
// tolerance.
void expect_float(double got, double expected, double scale, const std::string &what, double tolerance = 2e-6)
{
    EXPECT_NEAR(got, expected, tolerance * scale) << what;
}

// A plane model of 2DBEAM members (material 1: E, nu, rho; section 1: A,
// I, no shear deformation; section 2: A of the 2DTRUSS groups) on the given
// nodes.
struct PlaneFrame {
    double E = 2.1e5, nu = 0.3, rho = 0.0, A = 0.01, I = 2e-4;
    StaticJob j;

    explicit PlaneFrame(const std::vector<std::pair<double, double>> &nodes)
    {
        TestModel &m = j.model;
        m.dim = 2;
        m.coords.assign(1, NodeTriple{});
        for (const auto &[x, y] : nodes)
            m.coords.push_back({x, y, 0.0});
        m.idx1 = {KeywordEntry{}, frame_keyword("2DBEAM", "M1", 0)};
        m.idx2 = {KeywordEntry{}, frame_keyword("2DBEAM", "G1", 0), frame_keyword("2DTRUSS", "G2", 3)};
        m.sup = {SuppressionRecord{}};
        m.li = {LoadIndices{}};
    }
    // members (node 1, release 1, node 2, release 2)
    void beams(const std::vector<std::array<int, 4>> &members)
    {
        ModelGroup g;
        g.eltype = "2DBEAM";
        g.values_per_element = 6;
        g.layout = 2002;
        for (const auto &b : members)
            g.elements.push_back({1, 1, b[0], b[1], b[2], b[3]});
        j.model.groups.push_back(g);
    }
    StaticJob &finish(int load_cases)
    {
        j.model.mp = {E, nu, rho, 0.0, 0.0, 0.0};
        j.model.gp = {A, I, 0.0, A};
        j.glv = static_glv(j.model, load_cases, 2);
        return j;
    }
};

struct StressRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";

    StressFile run(const StaticJob &j, const std::vector<std::string> &options = {"-a1"}, int group = 1)
    {
        write_static_job(job, j);
        const ProgramRun r = solvixcon(job, options);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return read_stress_file(stress_path(job, group));
    }
};

} // namespace

// A 3DBEAM cantilever with the tip force P: in every element Qy = P, Mz =
// P (L - x) at its ends (Mz = E I v'', positive where the beam curves
// towards +y), N, Qz, Mt, My 0.
TEST_F(StressRun, Cantilever3DBEAM)
{
    const double L = 2.0, P = 1000.0;
    const int n = 4;
    const StressFile f = run(cantilever_3DBEAM_job(n, L, P));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.type_name, "3DBEAM");
    EXPECT_EQ(f.entries, 18);
    EXPECT_EQ(f.elements, n);
    for (int e = 1; e <= n; ++e) {
        const double x1 = L * (e - 1) / n, x2 = L * e / n;
        const std::string w = "element " + std::to_string(e);
        expect_float(f.value(1, e, 2), P, P, w + " Qy 1");
        expect_float(f.value(1, e, 8), P, P, w + " Qy 2");
        expect_float(f.value(1, e, 6), P * (L - x1), P * L, w + " Mz 1");
        expect_float(f.value(1, e, 12), P * (L - x2), P * L, w + " Mz 2");
        expect_float(f.value(1, e, 18), P * (L - (x1 + x2) / 2), P * L, w + " Mz mid");
        for (int v : {1, 3, 4, 5, 7, 9, 10, 11})
            expect_float(f.value(1, e, v), 0.0, P * L, w + " value " + std::to_string(v));
    }
}

// A three-hinged portal (span 2a, height h, pinned bases, a girder hinge at
// the crown by release code 3, and 7 on the other side) with P down at the
// crown: columns N = -P/2, girder N = -P a / (2 h), corner moments P a / 2,
// no moment at the crown.
TEST_F(StressRun, ThreeHingedPortal)
{
    const double a = 3.0, h = 4.0, P = 600.0;
    for (const std::array<int, 2> &codes : {std::array<int, 2>{3, 0}, std::array<int, 2>{0, 7}}) {
        PlaneFrame fr({{0, 0}, {0, h}, {a, h}, {2 * a, h}, {2 * a, 0}});
        // columns 1-2 and 5-4, girders 2-3 and 3-4 with the crown released once
        fr.beams({{1, 0, 2, 0}, {2, 0, 3, codes[0]}, {3, codes[1], 4, 0}, {5, 0, 4, 0}});
        fr.j.model.sup.push_back(support(1, {0, 1}));
        fr.j.model.sup.push_back(support(5, {0, 1}));
        fr.j.model.li.push_back(load_flags({0}));
        fr.j.model.f[1] = {NodeValueRecord{}, node_values(3, {0.0, -P})};
        const StressFile f = run(fr.finish(1));
        ASSERT_TRUE(f.ok);
        const double H = P * a / (2 * h), M = H * h;
        const std::string w = "codes " + std::to_string(codes[0]) + " " + std::to_string(codes[1]);
        for (int e : {1, 4}) {
            expect_float(f.value(1, e, 1), -P / 2, P, w + " column N");
            expect_float(std::fabs(f.value(1, e, 6)), M, M, w + " column top moment");
            expect_float(f.value(1, e, 3), 0.0, M, w + " pinned base");
        }
        expect_float(f.value(1, 2, 1), -H, P, w + " girder N");
        expect_float(f.value(1, 3, 1), -H, P, w + " girder N");
        expect_float(std::fabs(f.value(1, 2, 3)), M, M, w + " corner");
        expect_float(f.value(1, 2, 6), 0.0, M, w + " crown, left");
        expect_float(f.value(1, 3, 3), 0.0, M, w + " crown, right");
        expect_float(std::fabs(f.value(1, 2, 2)), P / 2, P, w + " girder shear");
    }
}

// A plane truss triangle (base 4, height 3) with P down at its apex: the
// diagonals -P sqrt(13) / 6, the chord P / 3; both values of a bar alike.
TEST_F(StressRun, PlaneTruss)
{
    const double P = 90.0;
    PlaneFrame fr({{0, 0}, {4, 0}, {2, 3}});
    fr.j.model.groups.push_back(truss_group({{1, 3}, {3, 2}, {1, 2}}));
    fr.j.model.sup.push_back(support(1, {0, 1}));
    fr.j.model.sup.push_back(support(2, {1}));
    fr.j.model.li.push_back(load_flags({0}));
    fr.j.model.f[1] = {NodeValueRecord{}, node_values(3, {0.0, -P})};
    const StressFile f = run(fr.finish(1));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.type_name, "2DTRUSS");
    EXPECT_EQ(f.entries, 2);
    const double diagonal = -P * std::sqrt(13.0) / 6;
    for (int v : {1, 2}) {
        expect_float(f.value(1, 1, v), diagonal, P, "diagonal 1");
        expect_float(f.value(1, 2, v), diagonal, P, "diagonal 2");
        expect_float(f.value(1, 3, v), P / 3, P, "chord");
    }
}

// A span clamped at both ends (in 1 and in 4 elements) under a uniform line
// load q, and a propped cantilever (its right end released): Q, M at the
// ends and at mid-span, with M(x) = q L^2 / 12 - q x (L - x) / 2 and M(x) =
// q L^2 / 8 - 5 q L x / 8 + q x^2 / 2 (M = E I v'').
TEST_F(StressRun, ClampedAndProppedSpansUnderLineLoads)
{
    const double L = 6.0, q = 5.0;
    for (int n : {1, 4}) {
        for (bool propped : {false, true}) {
            std::vector<std::pair<double, double>> nodes;
            for (int i = 0; i <= n; ++i)
                nodes.push_back({L * i / n, 0.0});
            PlaneFrame fr(nodes);
            std::vector<std::array<int, 4>> members;
            for (int i = 1; i <= n; ++i)
                members.push_back({i, 0, i + 1, propped && i == n ? 3 : 0});
            fr.beams(members);
            fr.j.model.sup.push_back(support(1, {0, 1, 5}));
            fr.j.model.sup.push_back(support(n + 1, {0, 1, 5}));
            fr.j.model.li.push_back(load_flags({5}));
            fr.j.model.line[1] = {FaceLoadRecord{}};
            for (int i = 1; i <= n; ++i)
                fr.j.model.line[1].push_back(face_load("2DBEAM", 4, {i, i + 1}, {q, q}));
            const StressFile f = run(fr.finish(1));
            ASSERT_TRUE(f.ok);
            auto M = [&](double x) {
                return propped ? q * L * L / 8 - 5 * q * L * x / 8 + q * x * x / 2
                               : q * L * L / 12 - q * x * (L - x) / 2;
            };
            auto Q = [&](double x) { return propped ? 5 * q * L / 8 - q * x : q * L / 2 - q * x; };
            const double scale = q * L * L;
            const double tol = n == 1 ? 1e-4 : 2e-6;   // one element: every node held by penalties
            for (int e = 1; e <= n; ++e) {
                const double x1 = L * (e - 1) / n, x2 = L * e / n;
                const std::string w = std::string(propped ? "propped" : "clamped") + " n " + std::to_string(n) +
                                      " element " + std::to_string(e);
                expect_float(f.value(1, e, 3), M(x1), scale, w + " M1", tol);
                expect_float(f.value(1, e, 6), M(x2), scale, w + " M2", tol);
                expect_float(f.value(1, e, 9), M((x1 + x2) / 2), scale, w + " M mid", tol);
                expect_float(f.value(1, e, 2), Q(x1), q * L, w + " Q1", tol);
                expect_float(f.value(1, e, 5), Q(x2), q * L, w + " Q2", tol);
                expect_float(f.value(1, e, 8), Q((x1 + x2) / 2), q * L, w + " Q mid", tol);
            }
        }
    }
}

// A linearly varying load in a global direction listed from node 2 to
// node 1 lands at the right element ends: the same forces as the load
// listed the other way.
TEST_F(StressRun, LineLoadWithReversedFaceNodes)
{
    std::vector<std::vector<float>> blocks;
    for (bool reversed : {false, true}) {
        PlaneFrame fr({{0, 0}, {2, 1}, {5, 1}});
        fr.beams({{1, 0, 2, 0}, {2, 0, 3, 0}});
        fr.j.model.sup.push_back(support(1, {0, 1, 5}));
        fr.j.model.sup.push_back(support(3, {1}));
        fr.j.model.li.push_back(load_flags({5}));
        fr.j.model.line[1] = {FaceLoadRecord{},
                              reversed ? face_load("2DBEAM", 4, {2, 1}, {7.0, 3.0})
                                       : face_load("2DBEAM", 4, {1, 2}, {3.0, 7.0}),
                              reversed ? face_load("2DBEAM", 3, {3, 2}, {-1.0, 4.0})
                                       : face_load("2DBEAM", 3, {2, 3}, {4.0, -1.0})};
        const StressFile f = run(fr.finish(1));
        ASSERT_TRUE(f.ok);
        blocks.push_back(f.block(1));
    }
    ASSERT_EQ(blocks[0].size(), 18u);
    EXPECT_GT(std::fabs(blocks[0][2]), 1.0f);
    for (std::size_t i = 0; i < 18; ++i)
        EXPECT_NEAR(blocks[1][i], blocks[0][i], 2e-6 * std::fabs(blocks[0][2])) << i;
}

// Radial chains from the axis, clamped there, of 1, 2 and 4 elements, in a
// plane (2DBEAM) and in space (3DBEAM): under omega the root N is rho A
// omega^2 L^2 / 2, under alpha the root shear rho A alpha L^2 / 2 and the
// root moment rho A alpha L^3 / 3.
TEST_F(StressRun, RadialChainsUnderCentrifugalAndRotationalLoads)
{
    const double L = 3.0, rho = 7.8, A = 0.01, omega = 4.0, alpha = 2.5;
    for (int dimension : {2, 3}) {
        for (int n : {1, 2, 4}) {
            StaticJob j;
            TestModel &m = j.model;
            m.dim = dimension == 3 ? 3 : 2;
            const char *type = dimension == 3 ? "3DBEAM" : "2DBEAM";
            m.idx1 = {KeywordEntry{}, frame_keyword(type, "M1", 0)};
            m.idx2 = {KeywordEntry{}, frame_keyword(type, "G1", 0)};
            m.mp = {2.1e5, 0.3, rho, 0.0, 0.0, 0.0};
            m.gp = dimension == 3 ? std::vector<double>{A, 2e-4, 1e-4, 3e-4, 0.0, 0.0}
                                  : std::vector<double>{A, 2e-4, 0.0};
            m.coords.assign(1, NodeTriple{});
            for (int i = 0; i <= n; ++i)
                m.coords.push_back({L * i / n, 0.0, 0.0});
            ModelGroup g;
            if (dimension == 3) {
                m.coords.push_back({0.0, 1.0, 0.0});
                std::vector<std::array<int, 3>> members;
                for (int i = 1; i <= n; ++i)
                    members.push_back({i, i + 1, n + 2});
                g = beam_group_3d(members);
            } else {
                std::vector<std::pair<int, int>> members;
                for (int i = 1; i <= n; ++i)
                    members.push_back({i, i + 1});
                g = beam_group(members);
            }
            m.groups.push_back(g);
            m.sup = {SuppressionRecord{}, dimension == 3 ? support(1, {0, 1, 2, 3, 4, 5}) : support(1, {0, 1, 5})};
            m.li = {LoadIndices{}, load_flags({2}), load_flags({9})};
            m.cf[1] = {0.0, 0.0, omega, 0.0, 0.0, 0.0};
            m.ra[2] = {0.0, 0.0, alpha, 0.0, 0.0, 0.0};
            j.glv = static_glv(m, 2, dimension);
            const StressFile f = run(j);
            ASSERT_TRUE(f.ok);
            const std::string w = std::string(type) + " n " + std::to_string(n);
            const double N = rho * A * omega * omega * L * L / 2;
            const double V = rho * A * alpha * L * L / 2, M = rho * A * alpha * L * L * L / 3;
            const int per = dimension == 3 ? 6 : 3;
            const int Mz = dimension == 3 ? 6 : 3;
            expect_float(f.value(1, 1, 1), N, N, w + " root N");
            expect_float(f.value(2, 1, 2), V, V, w + " root V");
            expect_float(f.value(2, 1, Mz), M, M, w + " root M");
            // the free end carries nothing
            expect_float(f.value(1, n, per + 1), 0.0, N, w + " tip N");
            expect_float(f.value(2, n, per + Mz), 0.0, M, w + " tip M");
        }
    }
}

// Several groups and load cases: a file per structural group with its
// header, its size and its blocks in load-case order; the auxiliary group
// leaves a gap in the numbers.
TEST_F(StressRun, FilesOfSeveralGroupsAndLoadCases)
{
    PlaneFrame fr({{0, 0}, {2, 0}, {4, 0}, {2, 2}});
    fr.beams({{1, 0, 2, 0}, {2, 0, 3, 0}});
    ModelGroup dummy;
    dummy.eltype = "DUMMY";
    dummy.values_per_element = 4;
    dummy.layout = 2001;
    dummy.elements.push_back({0, 0, 1, 2});
    fr.j.model.groups.push_back(dummy);
    fr.j.model.groups.push_back(truss_group({{1, 4}, {4, 3}, {2, 4}}));
    fr.j.model.sup.push_back(support(1, {0, 1, 5}));
    fr.j.model.sup.push_back(support(3, {1}));
    for (int lc = 1; lc <= 3; ++lc) {
        fr.j.model.li.push_back(load_flags({0}));
        fr.j.model.f[lc] = {NodeValueRecord{}, node_values(4, {10.0 * lc, -20.0 * lc})};
    }
    write_static_job(job, fr.finish(3));
    const ProgramRun r = solvixcon(job, {"-a1"});
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *line : {"Loadcase 1 finished\n", "Loadcase 2 finished\n", "Loadcase 3 finished\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    EXPECT_NE(r.out.find("SecondsCalculate:"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(stress_path(job, 2)));
    const StressFile beams = read_stress_file(stress_path(job, 1));
    const StressFile bars = read_stress_file(stress_path(job, 3));
    ASSERT_TRUE(beams.ok && bars.ok);
    EXPECT_EQ(beams.content_type, 2001);
    EXPECT_EQ(beams.group, 1);
    EXPECT_EQ(bars.group, 3);
    EXPECT_EQ(bars.type_name, "2DTRUSS");
    for (const StressFile *f : {&beams, &bars}) {
        EXPECT_EQ(f->max_loadcases, 3);
        EXPECT_EQ(f->highest, 3);
        EXPECT_EQ(f->one_loadcase, 0);
        EXPECT_EQ(f->save_type, 1);
        EXPECT_EQ(f->bytes.size(), f->body + 4u * 3 * f->elements * f->entries);
    }
    EXPECT_EQ(beams.elements, 2);
    EXPECT_EQ(beams.entries, 9);
    EXPECT_EQ(bars.elements, 3);
    // the loads grow with the load case: so do the blocks, in their order
    for (int s = 2; s <= 3; ++s)
        for (int e = 1; e <= 3; ++e)
            EXPECT_NEAR(bars.value(s, e, 1), s * bars.value(1, e, 1), 1e-5 * std::fabs(bars.value(3, e, 1)) + 1e-6)
                << s << " " << e;
}

// The stress files are the same bytes for every memory budget and
// partitioning of the stiffness.
TEST_F(StressRun, SameBytesForEveryBudgetAndPartitioning)
{
    // a plane-stress strip large enough for several blocks at -m1
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 2;
    const int nx = 150, ny = 30;
    auto node = [nx](int i, int k) { return k * (nx + 1) + i + 1; };
    m.coords.assign(static_cast<std::size_t>((nx + 1) * (ny + 1)) + 1, NodeTriple{});
    for (int k = 0; k <= ny; ++k)
        for (int i = 0; i <= nx; ++i)
            m.coords[static_cast<std::size_t>(node(i, k))] = {0.1 * i, 0.1 * k + 0.01 * std::sin(i), 0.0};
    ModelGroup g;
    g.eltype = "2DPS4";
    g.values_per_element = 6;
    g.layout = 4001;
    for (int k = 0; k < ny; ++k)
        for (int i = 0; i < nx; ++i)
            g.elements.push_back({1, 1, node(i + 1, k + 1), node(i, k + 1), node(i, k), node(i + 1, k)});
    m.groups.push_back(g);
    m.idx1 = {KeywordEntry{}, frame_keyword("2DPS4", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("2DPS4", "G1", 0)};
    m.mp = {2.1e5, 0.3, 0.0, 0.0, 0.0, 0.0};
    m.gp = {0.1, 0.1, 0.1, 0.1};
    m.sup = {SuppressionRecord{}};
    for (int k = 0; k <= ny; ++k)
        m.sup.push_back(support(node(0, k), {0, 1}));
    m.li = {LoadIndices{}, load_flags({0}), load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(node(nx, ny), {0.0, -10.0})};
    m.f[2] = {NodeValueRecord{}, node_values(node(nx, 0), {5.0, 0.0})};
    j.glv = static_glv(m, 2, 2);
    write_static_job(job, j);
    ProgramRun r = solvixcon(job, {"-a1"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<unsigned char> reference = read_file_bytes(stress_path(job, 1));
    ASSERT_GT(reference.size(), 100000u);
    r = solvixcon(job, {"-a1", "-m1"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("block 2 (of"), std::string::npos) << r.out;
    EXPECT_EQ(read_file_bytes(stress_path(job, 1)), reference);
    r = solvixcon(job, {"-a1", "-m200"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file_bytes(stress_path(job, 1)), reference);
    std::string stfpart;
    make_input_filename(stfpart, job, "STFPART", 3);
    write_file_bytes(stfpart, "1\n" + folder.path + "/part2 1\n" + folder.path + "/part3 2000\n");
    r = solvixcon(job, {"-a1", "-sp", "-m1"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("partitioning of global stiffness file"), std::string::npos) << r.out;
    EXPECT_EQ(read_file_bytes(stress_path(job, 1)), reference);
}

// Type 53 recovers the stresses of the displacements on file: here the
// closed-form displacements of a 2DBEAM cantilever, written as DISPLS by
// the free list of the set-up, give the closed-form forces.  Without
// DISPLS (every run removes it) the recovery stops with the open failure.
TEST_F(StressRun, RecoveryAloneFromADisplacementFile)
{
    const double L = 3.0, P = 40.0;
    PlaneFrame fr({{0, 0}, {L / 2, 0}, {L, 0}});
    fr.beams({{1, 0, 2, 0}, {2, 0, 3, 0}});
    fr.j.model.sup.push_back(support(1, {0, 1, 5}));
    fr.j.model.li.push_back(load_flags({0}));
    fr.j.model.f[1] = {NodeValueRecord{}, node_values(3, {0.0, P})};
    write_static_job(job, fr.finish(1));
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns", "-b0"}).status, 0);
    ProgramRun r = solvixcon(job, {"-a53"});
    EXPECT_EQ(r.status, 255);
    std::string displs;
    make_result_filename(displs, job, "DISPLS", 3);
    EXPECT_NE(r.out.find("can't open " + displs), std::string::npos) << r.out;

    // the free list of the set-up numbers the equations
    SolverScope scope;
    run_context.data_version = 3;
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> list(read_freelist(job.c_str(), 3, 1, 3));
    const double EI = fr.E * fr.I;
    std::vector<double> u(10, 0.0);   // the 9 equations of 3 nodes with ux, uy, rz, 1-based
    for (int k = 1; k <= 3; ++k) {
        const double x = L * (k - 1) / 2;
        const double w = P * x * x * (3 * L - x) / (6 * EI), theta = P * x * (2 * L - x) / (2 * EI);
        const std::int32_t eq = list[static_cast<std::size_t>(k)].first_equation;
        ASSERT_GE(eq, 1);
        ASSERT_LE(eq + 2, 9);
        u[static_cast<std::size_t>(eq + 1)] = w;       // uy
        u[static_cast<std::size_t>(eq + 2)] = theta;   // rz
    }
    std::string bytes(8 * 9, '\0');
    for (std::size_t i = 0; i < 9; ++i)
        put_be_double(reinterpret_cast<unsigned char *>(bytes.data()) + 8 * i, u[i + 1]);
    write_file_bytes(displs, bytes);
    r = solvixcon(job, {"-a53"});
    ASSERT_EQ(r.status, 0) << r.out;
    const StressFile f = read_stress_file(stress_path(job, 1));
    ASSERT_TRUE(f.ok);
    expect_float(f.value(1, 1, 3), P * L, P * L, "root moment");
    expect_float(f.value(1, 1, 2), P, P, "root shear");
    expect_float(f.value(1, 2, 3), P * L / 2, P * L, "mid moment");
    expect_float(f.value(1, 2, 6), 0.0, P * L, "tip moment");
}

// The accuracy table's rows of 16 x 16 elements (docs/accuracy.md): NAFEMS
// LE1 syy at D within 0.5 % of 92.7 for 2DPS8 and within 2 % for 2DPS4, as
// the table records them.
TEST(AccuracyRuns, SixteenBySixteenRows)
{
    TempFolder folder;
    for (bool quadratic : {false, true}) {
        const accuracy::Row r = accuracy::le1(16, quadratic);
        const std::string job = folder.path + "/" + accuracy::row_job_name(r);
        write_static_job(job, r.job);
        const ProgramRun run = solvixcon(job, {"-a1", "-nocon"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const double v = accuracy::row_value(r, job);
        EXPECT_NEAR(v, r.target, (quadratic ? 0.005 : 0.02) * r.target) << r.type;
        EXPECT_NEAR(v, quadratic ? 92.71 : 93.84, 0.005) << r.type;   // the recorded row
    }
}

// The solid cantilever rows of the accuracy table: 3DSOL8 and 3DSOL8T with 8
// cubes through the depth within 3 % of M c / I, 3DSOL20 with 4 (its 8 run
// only in scripts/accuracy), each at its recorded value.
TEST(AccuracyRuns, SolidCantileverRows)
{
    TempFolder folder;
    struct Case {
        const char *type;
        int n;
        double recorded;
    };
    for (const Case &c : {Case{"3DSOL8", 8, 60.50}, Case{"3DSOL8T", 8, 61.35}, Case{"3DSOL20", 4, 60.73}}) {
        const accuracy::Row r = accuracy::solid_cantilever(c.n, c.type);
        const std::string job = folder.path + "/" + accuracy::row_job_name(r);
        write_static_job(job, r.job);
        const ProgramRun run = solvixcon(job, {"-a1", "-nocon"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const double v = accuracy::row_value(r, job);
        EXPECT_NEAR(v, r.target, 0.03 * r.target) << c.type;
        EXPECT_NEAR(v, c.recorded, 0.005) << c.type;
    }
}

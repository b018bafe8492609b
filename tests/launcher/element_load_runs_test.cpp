// Whole linear static runs of solvixcon with element loads: cantilevers of
// 2DBEAM and 3DBEAM elements under their self weight against the closed
// form q L^4 / (8 E I) + q L^2 / (2 f G A), a shell plate whose load case
// with self weight, centrifugal and rotational-acceleration loads gives the
// sum of the three single-kind load cases, the free thermal expansion of
// every element type with a temperature load, held bars under temperature
// and imposed length changes, a solid bar stretched by a face pressure and
// a cantilever under a line load.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "run_program.h"
#include "support/job_writer.h"
#include "support/solvixcon_runs.h"
#include "support/static_models.h"

namespace {

// Supports are penalties: a clamped end gives way by about 1e-5 of the
// structure's own motion, so deflections are compared to 1e-4 of their size.
constexpr double kDisplacementTolerance = 1e-4;

std::string deflections(const std::string &job)
{
    std::string path;
    make_result_filename(path, job, "DEFPLOT", 3);
    return path;
}

struct ElementLoadRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

// A plane cantilever of n 2DBEAM elements along x, clamped at node 1,
// under its self weight g = (0, -gamma).
StaticJob cantilever_2DBEAM_job(int n, double L, double E, double nu, double rho, double A, double I, double f,
                                double gamma)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 2;
    m.sw_dimension = 2;
    m.idx1 = {KeywordEntry{}, frame_keyword("2DBEAM", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("2DBEAM", "G1", 0)};
    m.mp = {E, nu, rho, 0.0, 0.0, 0.0};
    m.gp = {A, I, f};
    m.coords.assign(static_cast<std::size_t>(n) + 2, NodeTriple{0.0, 0.0, 0.0});
    std::vector<std::pair<int, int>> members;
    for (int i = 0; i <= n; ++i)
        m.coords[static_cast<std::size_t>(i) + 1] = {L * i / n, 0.0, 0.0};
    for (int i = 1; i <= n; ++i)
        members.push_back({i, i + 1});
    m.groups.push_back(beam_group(members));
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 5})};
    m.li = {LoadIndices{}, load_flags({3})};
    m.sw[1] = {0.0, -gamma, 0.0};
    j.glv = static_glv(m, 1, 2);
    return j;
}

} // namespace

// Consistent beam loads make the nodal deflections exact: the tip of a
// cantilever under q = rho A gamma sags q L^4 / (8 E I), and with a shear
// area ratio f another q L^2 / (2 f G A).
TEST_F(ElementLoadRun, CantileversSagUnderTheirSelfWeight)
{
    const double L = 3.0, rho = 7850.0, gamma = 9.81;
    for (double f : {0.0, 0.8}) {
        SCOPED_TRACE("2DBEAM, shear area ratio " + std::to_string(f));
        const double E = 2.1e11, nu = 0.3, A = 4e-3, I = 8e-6;
        write_static_job(job, cantilever_2DBEAM_job(6, L, E, nu, rho, A, I, f, gamma));
        const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const double q = rho * A * gamma, G = E / (2.0 * (1.0 + nu));
        const double want = q * L * L * L * L / (8.0 * E * I) + (f > 0.0 ? q * L * L / (2.0 * f * G * A) : 0.0);
        const NodeValues u = compact_slot(deflections(job), 1);
        ASSERT_EQ(u.count(7), 1u);
        EXPECT_NEAR(u.at(7)[1], -want, kDisplacementTolerance * want);
        EXPECT_NEAR(u.at(7)[5], -q * L * L * L / (6.0 * E * I), kDisplacementTolerance * q * L * L * L / (6.0 * E * I));
    }
    for (double f : {0.0, 0.8}) {
        SCOPED_TRACE("3DBEAM, shear area ratio " + std::to_string(f));
        BeamSection s;
        s.ky = s.kz = f;
        StaticJob j = cantilever_3DBEAM_job(8, L, 0.0, s);
        j.model.mp[2] = rho;
        j.model.li = {LoadIndices{}, load_flags({3})};
        j.model.f.clear();
        j.model.sw[1] = {0.0, -gamma, 0.0};
        write_static_job(job, j);
        const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const double q = rho * s.A * gamma;
        const double want =
            q * L * L * L * L / (8.0 * s.E * s.Iz) + (f > 0.0 ? q * L * L / (2.0 * f * shear_modulus(s) * s.A) : 0.0);
        const NodeValues u = compact_slot(deflections(job), 1);
        ASSERT_EQ(u.count(9), 1u);
        EXPECT_NEAR(u.at(9)[1], -want, kDisplacementTolerance * want);
        EXPECT_NEAR(u.at(9)[2], 0.0, kDisplacementTolerance * want);
    }
}

// Load case 4 carries the self weight of load case 1, the spin of load
// case 2 and the rotational acceleration of load case 3 at once; the
// solution is linear, so its deflections are their sum to float32.
TEST_F(ElementLoadRun, LoadCaseWithAllThreeKindsIsTheSumOfTheSingleKinds)
{
    StaticJob j = plate_3DSH4_job(4);
    TestModel &m = j.model;
    m.mp[2] = 7850.0;
    m.f.clear();
    m.li = {LoadIndices{}, load_flags({3}), load_flags({2}), load_flags({9}), load_flags({2, 3, 9})};
    const std::array<double, 3> g = {0.5, -1.0, -9.81};
    const std::array<double, 6> spin = {3.0, -2.0, 40.0, 0.0, 0.5, 0.0};
    const std::array<double, 6> accel = {1.0, 0.5, 300.0, -0.2, 0.5, 0.0};
    m.sw[1] = m.sw[4] = g;
    m.cf[2] = m.cf[4] = spin;
    m.ra[3] = m.ra[4] = accel;
    j.glv = static_glv(m, 4, 3);
    write_static_job(job, j);
    const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    NodeValues u[5];
    for (int lc = 1; lc <= 4; ++lc)
        u[lc] = compact_slot(deflections(job), lc);
    ASSERT_EQ(u[4].size(), 25u);
    double top = 0.0;
    for (int lc = 1; lc <= 3; ++lc) {
        double kind = 0.0;
        for (const auto &[node, v] : u[lc])
            for (float x : v)
                kind = std::max(kind, static_cast<double>(std::fabs(x)));
        EXPECT_GT(kind, 0.0) << "load case " << lc;
        top = std::max(top, kind);
    }
    for (const auto &[node, v] : u[4])
        for (int d = 0; d < 6; ++d) {
            const double sum = static_cast<double>(u[1].at(node)[static_cast<std::size_t>(d)]) +
                               u[2].at(node)[static_cast<std::size_t>(d)] + u[3].at(node)[static_cast<std::size_t>(d)];
            EXPECT_NEAR(v[static_cast<std::size_t>(d)], sum, 4e-7 * top) << "node " << node << ", freedom " << d;
        }
}

// ---------------------------------------------------------------- temperatures, pressures, line loads, IDL

namespace {

constexpr double kE = 2.0e5, kNu = 0.25, kAlpha = 1.5e-5;

// The nodes of a distorted plane patch of two quadrilaterals over about
// [0, 2.3] x [0, 1.2], shifted by dx (the radius of axisymmetric models) at
// the height z: 1 2 3 along y = 0, 4 5 6 above.
void patch_nodes(TestModel &m, double dx, double z = 0.0)
{
    if (m.coords.empty())
        m.coords.push_back(NodeTriple{0, 0, 0});
    const double p[6][2] = {{0.0, 0.0}, {1.1, 0.0}, {2.3, 0.0}, {0.1, 1.0}, {1.0, 1.2}, {2.2, 0.9}};
    for (const auto &q : p)
        m.coords.push_back({q[0] + dx, q[1], z});
}

// A group of the type with material 1 and geometric number geo (0: none).
ModelGroup elements_of(const char *type, int geo, const std::vector<std::vector<int>> &elements)
{
    ModelGroup g;
    g.eltype = type;
    const int nodes = static_cast<int>(elements[0].size());
    g.values_per_element = 2 + nodes;
    g.layout = nodes * 1000 + 1;
    for (const auto &e : elements) {
        std::vector<std::int32_t> row = {1, geo};
        row.insert(row.end(), e.begin(), e.end());
        g.elements.push_back(row);
    }
    return g;
}

// One element type's free model: the elements, E, nu, alpha, its section or
// thicknesses, supports that hold the rigid motions only (node 1 the
// fixed point) and the uniform temperature T in load case 1.  expansion:
// the free strain (alpha T, or (1 + nu) alpha T in plane strain);
// radial: u_r = expansion r (axisymmetric), u = expansion (X - X_1) else.
struct FreeModel {
    StaticJob job;
    double expansion = 0.0;
    bool radial = false;
    int dimension = 2;
    std::vector<int> unused;   // nodes of no element (not in the results)
};

FreeModel free_model(const std::string &type, double T)
{
    FreeModel f;
    TestModel &m = f.job.model;
    const double ax = kAlpha * T;
    f.expansion = type == "2DPN3" || type == "2DPN4" ? (1.0 + kNu) * ax : ax;
    const std::vector<std::vector<int>> quads = {{1, 2, 5, 4}, {2, 3, 6, 5}};
    const std::vector<std::vector<int>> triangles = {{1, 2, 5}, {1, 5, 4}, {2, 3, 6}, {2, 6, 5}};
    std::vector<double> gp;
    const bool plane = type.rfind("2D", 0) == 0, axi = type.rfind("AXSOL", 0) == 0;
    f.dimension = plane ? 2 : axi ? 1 : 3;
    m.dim = f.dimension == 3 ? 3 : 2;
    if (plane || axi || type.rfind("3DSH", 0) == 0) {
        patch_nodes(m, axi ? 1.0 : 0.0);
        const bool four = type.back() == '4';
        const char *name = type.c_str();
        if (type == "2DTRUSS") {
            m.groups.push_back(elements_of(name, 1, {{1, 3}, {3, 5}, {5, 1}, {1, 4}, {4, 5}}));
            gp = {0.03};
            f.unused = {2, 6};
        } else if (type == "2DBEAM") {
            m.groups.push_back(beam_group({{1, 3}, {3, 5}, {5, 1}}));
            gp = {0.03, 2e-4, 0.8};
            f.unused = {2, 4, 6};
        } else {
            m.groups.push_back(elements_of(name, type == "2DPS3" || type == "2DPS4" || type[0] == '3' ? 1 : 0,
                                           four ? quads : triangles));
            // the plane-stress types with varying thickness; the shells' membrane
            // of assumed stress resultants represents a constant thickness
            // exactly
            if (type == "2DPS3")
                gp = {0.2, 0.25, 0.3};
            else if (type == "2DPS4")
                gp = {0.2, 0.25, 0.3, 0.35};
            else if (type == "3DSH3")
                gp = {0.05, 0.05, 0.05};
            else if (type == "3DSH4")
                gp = {0.05, 0.05, 0.05, 0.05};
        }
    } else if (type == "3DSOL6" || type == "3DSOL8" || type == "3DSOL8T") {
        patch_nodes(m, 0.0, 0.0);
        patch_nodes(m, 0.15, 1.1);   // the top, moved aside
        const char *name = type.c_str();
        if (type == "3DSOL6")
            m.groups.push_back(elements_of(name, 0, {{1, 2, 5, 7, 8, 11}, {1, 5, 4, 7, 11, 10},
                                                     {2, 3, 6, 8, 9, 12}, {2, 6, 5, 8, 12, 11}}));
        else
            m.groups.push_back(elements_of(name, 0, {{7, 8, 11, 10, 1, 2, 5, 4}, {8, 9, 12, 11, 2, 3, 6, 5}}));
    } else if (type == "3DSOL4") {
        m.coords = {NodeTriple{}, {0, 0, 0}, {2, 0, 0}, {0.5, 1.5, 0}, {0.6, 0.5, 1.2}, {0.9, 0.4, -1.1}};
        m.groups.push_back(elements_of("3DSOL4", 0, {{1, 2, 3, 4}, {1, 3, 2, 5}}));
    } else if (type == "3DTRUSS") {
        m.coords = {NodeTriple{}, {0, 0, 0}, {2, 0, 0}, {0.5, 1.5, 0}, {0.7, 0.6, 1.3}};
        m.groups.push_back(elements_of("3DTRUSS", 1, {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {2, 4}, {3, 4}}));
        gp = {0.03};
    } else if (type == "3DBEAM") {
        m.coords = {NodeTriple{}, {0, 0, 0}, {2, 0, 0}, {0.5, 1.5, 0}, {0.3, 0.2, 1.0}};
        m.groups.push_back(beam_group_3d({{1, 2, 4}, {2, 3, 4}, {3, 1, 4}}));
        gp = {0.03, 2e-4, 1e-4, 3e-4, 0.8, 0.8};
        f.unused = {4};   // the orientation node
    }
    m.idx1 = {KeywordEntry{}, frame_keyword(type.c_str(), "M1", 0)};
    m.mp = {kE, kNu, 0.0, kAlpha, 0.0, 0.0};
    if (!gp.empty()) {
        m.idx2 = {KeywordEntry{}, frame_keyword(type.c_str(), "G1", 0)};
        m.gp = gp;
    }
    // rigid motions: node 1 fixed, node 3 (or 2) on the x axis through it,
    // and in space a third node of the plane z = 0
    if (axi) {
        m.sup = {SuppressionRecord{}, support(1, {1})};
        f.radial = true;
    } else if (f.dimension == 2) {
        m.sup = {SuppressionRecord{}, support(1, {0, 1}), support(3, {1})};
    } else if (type.rfind("3DSH", 0) == 0) {
        // the drilling springs resist differences of the turns about the normal only
        m.sup = {SuppressionRecord{}, support(1, {0, 1, 2, 5}), support(3, {1, 2}), support(4, {2})};
    } else if (type == "3DSOL6" || type == "3DSOL8" || type == "3DSOL8T") {
        m.sup = {SuppressionRecord{}, support(1, {0, 1, 2}), support(3, {1, 2}), support(4, {2})};
    } else {
        m.sup = {SuppressionRecord{}, support(1, {0, 1, 2}), support(2, {1, 2}), support(3, {2})};
    }
    m.li = {LoadIndices{}, load_flags({6})};
    m.temp[1] = std::vector<double>(static_cast<std::size_t>(m.node_count()) + 1, T);
    m.temp[1][0] = 0.0;
    f.job.glv = static_glv(m, 1, f.dimension);
    return f;
}

} // namespace

// A uniform temperature on a free model of every element type that has a
// temperature load, held against rigid motion only, gives the free thermal
// expansion: alpha T per unit length (plane stress, axisymmetric, solids,
// shells in their plane, bars and frames), (1 + nu) alpha T in the plane of
// plane-strain elements; the supports take nothing.
TEST_F(ElementLoadRun, UniformTemperatureGivesTheFreeExpansion)
{
    const double T = 40.0;
    for (const char *type : {"2DPS3", "2DPS4", "2DPN3", "2DPN4", "AXSOL3", "AXSOL4", "3DSOL4", "3DSOL6", "3DSOL8",
                             "3DSOL8T", "3DSH3", "3DSH4", "2DTRUSS", "3DTRUSS", "2DBEAM", "3DBEAM"}) {
        SCOPED_TRACE(type);
        const FreeModel f = free_model(type, T);
        write_static_job(job, f.job);
        const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const NodeValues u = compact_slot(deflections(job), 1);
        const TestModel &m = f.job.model;
        double scale = 0.0;
        for (int n = 1; n <= m.node_count(); ++n)
            for (int c = 0; c < 3; ++c)
                scale = std::max(scale, std::fabs(f.expansion * (m.coords[static_cast<std::size_t>(n)][static_cast<std::size_t>(c)] -
                                                                 (f.radial && c == 0 ? 0.0 : m.coords[1][static_cast<std::size_t>(c)]))));
        for (int n = 1; n <= m.node_count(); ++n) {
            if (std::find(f.unused.begin(), f.unused.end(), n) != f.unused.end())
                continue;
            ASSERT_EQ(u.count(n), 1u) << "node " << n;
            for (int c = 0; c < (f.dimension == 3 ? 3 : 2); ++c) {
                const double X = m.coords[static_cast<std::size_t>(n)][static_cast<std::size_t>(c)];
                const double origin = f.radial && c == 0 ? 0.0 : m.coords[1][static_cast<std::size_t>(c)];
                EXPECT_NEAR(u.at(n)[static_cast<std::size_t>(c)], f.expansion * (X - origin),
                            kDisplacementTolerance * scale)
                    << "node " << n << " direction " << c;
            }
        }
        std::string path;
        make_result_filename(path, job, "SUP_REAC", 3);
        for (const auto &[node, v] : compact_slot(path, 1))
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(v[static_cast<std::size_t>(c)], 0.0, 1e-3 * kE * kAlpha * T * 0.03) << "reaction at " << node;
    }
}

// Fully held, a bar pushes its supports with E A alpha T: the reactions
// balance the load vector (-N at node 1, +N at node 2 along the bar); an
// imposed length change dl of a bar fixed at both ends gives E A dl / L.
TEST_F(ElementLoadRun, HeldBarsUnderTemperatureAndImposedLength)
{
    const double A = 0.03, L = 2.5, T = 40.0, dl = 0.004;
    for (int kind : {6, 8}) {
        SCOPED_TRACE(kind == 6 ? "temperature" : "imposed length");
        StaticJob j;
        TestModel &m = j.model;
        m.dim = 2;
        m.coords = {NodeTriple{}, {1.0, 2.0, 0.0}, {1.0 + 0.6 * L, 2.0 + 0.8 * L, 0.0}};
        m.groups.push_back(elements_of("2DTRUSS", 1, {{1, 2}}));
        m.idx1 = {KeywordEntry{}, frame_keyword("2DTRUSS", "M1", 0)};
        m.idx2 = {KeywordEntry{}, frame_keyword("2DTRUSS", "G1", 0)};
        m.mp = {kE, kNu, 0.0, kAlpha, 0.0, 0.0};
        m.gp = {A};
        m.sup = {SuppressionRecord{}, support(1, {0, 1}), support(2, {0, 1})};
        m.li = {LoadIndices{}, load_flags({kind})};
        if (kind == 6)
            m.temp[1] = {0.0, T, T};
        else
            m.idl[1] = {ImposedLength{}, ImposedLength{1, 1, dl}};
        j.glv = static_glv(m, 1, 2);
        write_static_job(job, j);
        const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string path;
        make_result_filename(path, job, "SUP_REAC", 3);
        const NodeValues s = compact_slot(path, 1);
        const double N = kind == 6 ? kE * A * kAlpha * T : kE * A * dl / L;
        ASSERT_EQ(s.size(), 2u);
        // the penalty springs of both ends let the bar move by 1e-5 of its own stretch each
        EXPECT_NEAR(s.at(1)[0], 0.6 * N, 1e-4 * N);
        EXPECT_NEAR(s.at(1)[1], 0.8 * N, 1e-4 * N);
        EXPECT_NEAR(s.at(2)[0], -0.6 * N, 1e-4 * N);
        EXPECT_NEAR(s.at(2)[1], -0.8 * N, 1e-4 * N);
    }
}

// A pressure on the end face of a bar of two 3DSOL8 elements stretches it
// uniformly: u = p x / E, v = -nu p y / E, w = -nu p z / E; a uniform LGY2
// load on a 2DBEAM cantilever of four elements bends its tip q L^4 / (8 E I)
// + q L^2 / (2 f G A).
TEST_F(ElementLoadRun, PressureOnASolidBarAndLineLoadOnACantilever)
{
    {
        StaticJob j;
        TestModel &m = j.model;
        m.dim = 3;
        m.coords.push_back(NodeTriple{});
        for (int i = 0; i <= 2; ++i)
            for (const auto &yz : {std::array<double, 2>{0.5, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}, {0.5, -0.5}})
                m.coords.push_back({1.5 * i, yz[0], yz[1]});
        // element i: its x = 1.5 (i + 1) face as the top (nodes 1-4), the x = 1.5 i face below
        m.groups.push_back(elements_of("3DSOL8", 0, {{5, 6, 7, 8, 1, 2, 3, 4}, {9, 10, 11, 12, 5, 6, 7, 8}}));
        m.idx1 = {KeywordEntry{}, frame_keyword("3DSOL8", "M1", 0)};
        m.mp = {kE, kNu, 0.0, 0.0, 0.0, 0.0};
        m.sup = {SuppressionRecord{}, support(1, {0, 1, 2}), support(2, {0, 2}), support(3, {0}), support(4, {0})};
        // the end face x = 3, nodes in the order whose normal is +x
        const double p = 120.0;
        m.p[1] = {FaceLoadRecord{}, face_load("3DSOL8", 1, {9, 10, 11, 12}, {p, p, p, p})};
        m.li = {LoadIndices{}, load_flags({4})};
        j.glv = static_glv(m, 1, 3);
        write_static_job(job, j);
        const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const NodeValues u = compact_slot(deflections(job), 1);
        ASSERT_EQ(u.size(), 12u);
        const double strain = p / kE;
        for (int n = 1; n <= 12; ++n) {
            const NodeTriple &X = m.coords[static_cast<std::size_t>(n)];
            const NodeTriple &X1 = m.coords[1];
            EXPECT_NEAR(u.at(n)[0], strain * (X[0] - X1[0]), kDisplacementTolerance * strain * 3) << n;
            EXPECT_NEAR(u.at(n)[1], -kNu * strain * (X[1] - X1[1]), kDisplacementTolerance * strain * 3) << n;
            EXPECT_NEAR(u.at(n)[2], -kNu * strain * (X[2] - X1[2]), kDisplacementTolerance * strain * 3) << n;
        }
    }
    {
        const double L = 3.0, E = 2.1e11, nu = 0.3, A = 4e-3, I = 8e-6, f = 0.8, q = -2.0e3;
        StaticJob j = cantilever_2DBEAM_job(4, L, E, nu, 0.0, A, I, f, 0.0);
        TestModel &m = j.model;
        m.sw.clear();
        // one record per element, the second listed from its node 2
        m.line[1] = {FaceLoadRecord{}, face_load("2DBEAM", 4, {1, 2}, {q, q}), face_load("2DBEAM", 4, {3, 2}, {q, q}),
                     face_load("2DBEAM", 4, {3, 4}, {q, q}), face_load("2DBEAM", 4, {4, 5}, {q, q})};
        m.li = {LoadIndices{}, load_flags({5})};
        write_static_job(job, j);
        const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const double G = E / (2.0 * (1.0 + nu));
        const double want = q * L * L * L * L / (8.0 * E * I) + q * L * L / (2.0 * f * G * A);
        const NodeValues u = compact_slot(deflections(job), 1);
        ASSERT_EQ(u.count(5), 1u);
        EXPECT_NEAR(u.at(5)[1], want, kDisplacementTolerance * std::fabs(want));
    }
}

// Whole linear static runs of every element family through the real
// solvixcon, checked against closed forms: exact linear fields of distorted
// plane, axisymmetric, solid and shell patches, beam, truss and spring
// structures with hand solutions, prescribed displacements, models turned
// into oblique positions, reactions that balance the loads, and the same
// answers from both data versions, both skyline and dense solvers and a
// renumbered node order.
//
// Each model is built here from its geometry; the loads of uniform
// tractions are the consistent nodal loads, integrated with Gauss points
// over the loaded edges and faces, so that the element's exact answer is the
// closed form itself.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "run_program.h"
#include "support/job_writer.h"
#include "support/static_models.h"

namespace {

using Vec = std::array<double, 3>;
using NodeValues = std::map<int, std::array<float, 6>>;

constexpr double kE = 2.0e5;
constexpr double kNu = 0.3;
constexpr double kTwoPi = 6.283185307179586;

// ---------------------------------------------------------------- running

ProgramRun solvixcon(const std::string &job, const std::vector<std::string> &options)
{
    ProgramStart start;
    start.program = bin_dir() + "/solvixcon";
    start.args = {"-j", job, "-nw", "-nocon"};
    start.args.insert(start.args.end(), options.begin(), options.end());
    return run_program(start);
}

// Slot k of a compact node-result file, read by its documented layout.
NodeValues compact_slot(const std::string &path, int k)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    NodeValues out;
    if (b.size() < 43)
        return out;
    const std::size_t n = static_cast<std::size_t>(get_le_int32(b.data() + 23));
    const std::size_t slot = 43 + 10 * n + 24 * n * static_cast<std::size_t>(k - 1);
    if (b.size() < slot + 24 * n)
        return out;
    for (std::size_t i = 0; i < n; ++i) {
        std::array<float, 6> v{};
        for (std::size_t d = 0; d < 6; ++d)
            v[d] = get_le_float(b.data() + slot + 24 * i + 4 * d);
        out[get_le_int32(b.data() + 43 + 4 * i)] = v;
    }
    return out;
}

struct Outcome {
    ProgramRun run;
    std::vector<NodeValues> u, sup, prd;   // by load case, 0-based
};

std::string result_path(const std::string &job, const char *key)
{
    std::string path;
    make_result_filename(path, job, key, 3);
    return path;
}

Outcome run_static(const std::string &job, const StaticJob &j, const std::vector<std::string> &options = {"-a1", "-ns"},
                   std::int32_t version = 3)
{
    write_static_job(job, j, version);
    Outcome o;
    o.run = solvixcon(job, options);
    for (int lc = 1; lc <= j.glv[7]; ++lc) {
        o.u.push_back(compact_slot(result_path(job, "DEFPLOT"), lc));
        o.sup.push_back(compact_slot(result_path(job, "SUP_REAC"), lc));
        o.prd.push_back(compact_slot(result_path(job, "PRD_REAC"), lc));
    }
    return o;
}

// ---------------------------------------------------------------- models

int add_node(TestModel &m, double x, double y, double z = 0.0)
{
    if (m.coords.empty())
        m.coords.push_back(NodeTriple{0.0, 0.0, 0.0});
    m.coords.push_back(NodeTriple{x, y, z});
    return static_cast<int>(m.coords.size()) - 1;
}

Vec position(const TestModel &m, int node)
{
    return m.coords[static_cast<std::size_t>(node)];
}

// A group of one type whose elements take material 1 and geometric number
// geo (0: none) and the listed nodes.
ModelGroup group_of(const char *type, int geo, const std::vector<std::vector<int>> &elements)
{
    ModelGroup g;
    g.eltype = type;
    const int nodes = elements.empty() ? 0 : static_cast<int>(elements[0].size());
    g.values_per_element = 2 + nodes;
    g.layout = nodes * 1000 + 1;
    for (const auto &e : elements) {
        std::vector<std::int32_t> row = {1, geo};
        row.insert(row.end(), e.begin(), e.end());
        g.elements.push_back(row);
    }
    return g;
}

// Material 1 (E, nu) for every listed type; geometric values gp for the
// types that read them (one entry per type, all on the same values when
// several types share them is not allowed, so each gets its own copy).
void properties(TestModel &m, const std::vector<std::string> &types, const std::vector<std::vector<double>> &gp)
{
    m.idx1 = {KeywordEntry{}};
    m.idx2 = {KeywordEntry{}};
    m.mp.clear();
    m.gp.clear();
    for (std::size_t t = 0; t < types.size(); ++t) {
        m.idx1.push_back(frame_keyword(types[t].c_str(), "M1", static_cast<std::int32_t>(m.mp.size())));
        for (double v : {kE, kNu, 0.0, 0.0, 0.0, 0.0})
            m.mp.push_back(v);
        if (t < gp.size() && !gp[t].empty()) {
            m.idx2.push_back(frame_keyword(types[t].c_str(), "G1", static_cast<std::int32_t>(m.gp.size())));
            m.gp.insert(m.gp.end(), gp[t].begin(), gp[t].end());
        }
    }
    if (m.idx2.size() == 1)
        m.idx2.clear();
}

// Adds the force f (six components) at a node of load case lc, merging with
// forces already there.
void add_force(TestModel &m, int lc, int node, const std::array<double, 6> &f)
{
    auto &list = m.f[lc];
    if (list.empty())
        list.push_back(NodeValueRecord{});
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i].node == node) {
            for (int d = 0; d < 6; ++d)
                list[i].value[d] += f[static_cast<std::size_t>(d)];
            return;
        }
    NodeValueRecord r{};
    r.node = node;
    for (int d = 0; d < 6; ++d)
        r.value[d] = f[static_cast<std::size_t>(d)];
    list.push_back(r);
}

void add_support(TestModel &m, int node, std::initializer_list<int> directions)
{
    if (m.sup.empty())
        m.sup.push_back(SuppressionRecord{});
    for (std::size_t i = 1; i < m.sup.size(); ++i)
        if (m.sup[i].node == node) {
            for (int d : directions)
                m.sup[i].flag[d] = 1;
            return;
        }
    m.sup.push_back(support(node, directions));
}

void add_prescribed(TestModel &m, int lc, int node, int direction, double value)
{
    auto &list = m.presd[lc];
    if (list.empty())
        list.push_back(NodeValueRecord{});
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i].node == node) {
            list[i].value[direction] = value;
            return;
        }
    list.push_back(prescribed(node, direction, value));
}

StaticJob finish(TestModel m, int load_cases, int dimension, std::initializer_list<int> load_kinds = {0})
{
    m.li = {LoadIndices{}};
    for (int lc = 1; lc <= load_cases; ++lc) {
        LoadIndices li{};
        for (int k : load_kinds)
            li.flag[k] = 1;
        m.li.push_back(li);
    }
    StaticJob j{m, {}};
    j.glv = static_glv(j.model, load_cases, dimension);
    return j;
}

// Gauss points of the 3-point rule on [-1, 1].
constexpr double kG3[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
constexpr double kW3[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};

// The consistent nodal loads of a traction along one element edge (two or
// three nodes, the middle node third): integral of N_i t(x) w(x) ds, where
// w is the thickness or 2 pi r.
void edge_load(TestModel &m, int lc, const std::vector<int> &edge, const Vec &traction,
               const std::function<double(const Vec &)> &weight)
{
    for (int g = 0; g < 3; ++g) {
        const double s = kG3[g];
        std::vector<double> N, dN;
        if (edge.size() == 2) {
            N = {(1 - s) / 2, (1 + s) / 2};
            dN = {-0.5, 0.5};
        } else {
            N = {s * (s - 1) / 2, s * (s + 1) / 2, 1 - s * s};
            dN = {s - 0.5, s + 0.5, -2 * s};
        }
        Vec x{}, dx{};
        for (std::size_t i = 0; i < edge.size(); ++i) {
            const Vec p = position(m, edge[i]);
            for (int d = 0; d < 3; ++d) {
                x[d] += N[i] * p[d];
                dx[d] += dN[i] * p[d];
            }
        }
        const double ds = std::sqrt(dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2]);
        for (std::size_t i = 0; i < edge.size(); ++i) {
            const double f = kW3[g] * N[i] * ds * weight(x);
            add_force(m, lc, edge[i], {f * traction[0], f * traction[1], f * traction[2], 0, 0, 0});
        }
    }
}

double max_abs(const std::function<Vec(const Vec &)> &field, const TestModel &m)
{
    double top = 0;
    for (int n = 1; n <= m.node_count(); ++n)
        for (double v : field(position(m, n)))
            top = std::max(top, std::fabs(v));
    return top;
}

// Every listed node's first `components` values against the field; nodes
// without freedoms are absent from the result and skipped by the caller's
// list.
void expect_field(const NodeValues &u, const TestModel &m, const std::vector<int> &nodes,
                  const std::function<Vec(const Vec &)> &field, int first, double tolerance, const char *what)
{
    const double scale = max_abs(field, m);
    ASSERT_GT(scale, 0.0);
    for (int n : nodes) {
        auto it = u.find(n);
        ASSERT_NE(it, u.end()) << what << ": node " << n << " missing";
        const Vec e = field(position(m, n));
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(it->second[static_cast<std::size_t>(first + d)], e[d], tolerance * scale)
                << what << ": node " << n << " direction " << first + d;
    }
}

std::vector<int> all_nodes(const TestModel &m)
{
    std::vector<int> n;
    for (int i = 1; i <= m.node_count(); ++i)
        n.push_back(i);
    return n;
}

// Sum over the nodes of a result, per component.
std::array<double, 6> total(const NodeValues &r)
{
    std::array<double, 6> s{};
    for (const auto &[node, v] : r)
        for (std::size_t d = 0; d < 6; ++d)
            s[d] += v[d];
    return s;
}

std::array<double, 6> applied(const TestModel &m, int lc)
{
    std::array<double, 6> s{};
    auto it = m.f.find(lc);
    if (it == m.f.end())
        return s;
    for (std::size_t i = 1; i < it->second.size(); ++i)
        for (std::size_t d = 0; d < 6; ++d)
            s[d] += it->second[i].value[d];
    return s;
}

// Forces of the supports and of the prescribed freedoms balance the applied
// forces (translations only: the moments of the node forces about the
// origin are checked where a test needs them).
void expect_force_balance(const Outcome &o, const TestModel &m, int lc, double scale, const char *what)
{
    const auto f = applied(m, lc);
    const auto s = total(o.sup[static_cast<std::size_t>(lc - 1)]);
    const auto p = total(o.prd[static_cast<std::size_t>(lc - 1)]);
    for (std::size_t d = 0; d < 3; ++d)
        EXPECT_NEAR(f[d] + s[d] + p[d], 0.0, 1e-5 * scale) << what << ": direction " << d;
}

struct FamilyRun : ::testing::Test {
    TempFolder folder;
    int runs = 0;
    std::string next_job() { return folder.path + "/job" + std::to_string(++runs); }
};

// ---------------------------------------------------------------- plane

// A distorted patch over [0, 2] x [0, 1]: a 2 x 2 grid of quadrilaterals
// whose boundary nodes slide along the straight boundary and whose middle
// node is moved inside.  Corner nodes of element e in counter-clockwise order.
struct PlanePatch {
    std::vector<int> node;                       // 3 x 3 grid, row by row from y = 0
    std::vector<std::array<int, 4>> quads;
};

PlanePatch plane_patch(TestModel &m, double x0)
{
    const double px[3][3] = {{0.0, 1.2, 2.0}, {0.0, 1.1, 2.0}, {0.0, 0.8, 2.0}};
    const double py[3][3] = {{0.0, 0.0, 0.0}, {0.4, 0.62, 0.55}, {1.0, 1.0, 1.0}};
    PlanePatch p;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            p.node.push_back(add_node(m, x0 + px[j][i], py[j][i]));
    auto at = [&p](int i, int j) { return p.node[static_cast<std::size_t>(3 * j + i)]; };
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            p.quads.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    return p;
}

// The mid-side node of an edge, shared by both elements of the edge.
int mid_node(TestModel &m, std::map<std::pair<int, int>, int> &mids, int a, int b)
{
    const auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto it = mids.find(key);
    if (it != mids.end())
        return it->second;
    const Vec pa = position(m, a), pb = position(m, b);
    const int n = add_node(m, (pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2, (pa[2] + pb[2]) / 2);
    mids[key] = n;
    return n;
}

// Elements of the patch in the form of a type: quadrilaterals, two
// triangles per quadrilateral, or eight-node quadrilaterals; the edges of the
// elements (the two corners, then the mid-side node of eight-node elements) for the edge loads.
struct PlaneMesh {
    std::vector<std::vector<int>> elements;
    std::vector<std::vector<int>> edges;
};

PlaneMesh plane_mesh(TestModel &m, const PlanePatch &p, int nodes_per_element)
{
    PlaneMesh mesh;
    std::map<std::pair<int, int>, int> mids;
    for (const auto &q : p.quads) {
        if (nodes_per_element == 4) {
            mesh.elements.push_back({q[0], q[1], q[2], q[3]});
            for (int e = 0; e < 4; ++e)
                mesh.edges.push_back({q[static_cast<std::size_t>(e)], q[static_cast<std::size_t>((e + 1) % 4)]});
        } else if (nodes_per_element == 3) {
            mesh.elements.push_back({q[0], q[1], q[2]});
            mesh.elements.push_back({q[0], q[2], q[3]});
            for (int e = 0; e < 4; ++e)
                mesh.edges.push_back({q[static_cast<std::size_t>(e)], q[static_cast<std::size_t>((e + 1) % 4)]});
        } else {
            std::vector<int> e8 = {q[0], q[1], q[2], q[3]};
            for (int e = 0; e < 4; ++e)
                e8.push_back(mid_node(m, mids, q[static_cast<std::size_t>(e)], q[static_cast<std::size_t>((e + 1) % 4)]));
            mesh.elements.push_back(e8);
            for (int e = 0; e < 4; ++e)
                mesh.edges.push_back({q[static_cast<std::size_t>(e)], q[static_cast<std::size_t>((e + 1) % 4)],
                                      e8[static_cast<std::size_t>(4 + e)]});
        }
    }
    return mesh;
}

// Edges whose nodes all satisfy the test (boundary edges of the patch).
std::vector<std::vector<int>> edges_where(const TestModel &m, const PlaneMesh &mesh,
                                          const std::function<bool(const Vec &)> &on)
{
    std::vector<std::vector<int>> out;
    for (const auto &e : mesh.edges) {
        bool all = true;
        for (int n : e)
            all = all && on(position(m, n));
        if (all)
            out.push_back(e);
    }
    return out;
}

struct PlaneCase {
    const char *type;
    int nodes;
    bool plane_stress;
};

class PlanePatchTension : public FamilyRun, public ::testing::WithParamInterface<PlaneCase> {};

// Uniform tension s in x: u = s x / E', v = -nu' s y / E' with E' = E and
// nu' = nu in plane stress, E' = E / (1 - nu^2) and nu' = nu / (1 - nu) in
// plane strain; held at x = 0 in x and at the origin in y.
TEST_P(PlanePatchTension, ExactLinearField)
{
    const PlaneCase c = GetParam();
    const double s = 50.0, t = c.plane_stress ? 0.2 : 1.0;
    TestModel m;
    m.dim = 2;
    const PlanePatch p = plane_patch(m, 0.0);
    const PlaneMesh mesh = plane_mesh(m, p, c.nodes);
    properties(m, {c.type}, {c.plane_stress ? std::vector<double>(static_cast<std::size_t>(c.nodes), t) : std::vector<double>{}});
    m.groups.push_back(group_of(c.type, c.plane_stress ? 1 : 0, mesh.elements));
    for (const auto &e : edges_where(m, mesh, [](const Vec &x) { return std::fabs(x[0] - 2.0) < 1e-12; }))
        edge_load(m, 1, e, {s, 0, 0}, [t](const Vec &) { return t; });
    for (int n = 1; n <= m.node_count(); ++n)
        if (position(m, n)[0] == 0.0)
            add_support(m, n, {0});
    add_support(m, p.node[0], {1});
    const StaticJob j = finish(m, 1, 2);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << c.type << o.run.out << o.run.err;
    const double Ep = c.plane_stress ? kE : kE / (1 - kNu * kNu);
    const double nup = c.plane_stress ? kNu : kNu / (1 - kNu);
    expect_field(o.u[0], j.model, all_nodes(j.model),
                 [&](const Vec &x) { return Vec{s * x[0] / Ep, -nup * s * x[1] / Ep, 0.0}; }, 0, 1e-4, c.type);
    expect_force_balance(o, j.model, 1, s * t, c.type);
    EXPECT_NEAR(total(o.sup[0])[0], -s * t * 1.0, 1e-5 * s * t) << c.type;
}

INSTANTIATE_TEST_SUITE_P(StaticFamilies, PlanePatchTension,
                         ::testing::Values(PlaneCase{"2DPS4", 4, true}, PlaneCase{"2DPS3", 3, true},
                                           PlaneCase{"2DPS8", 8, true}, PlaneCase{"2DPN4", 4, false},
                                           PlaneCase{"2DPN3", 3, false}),
                         [](const auto &info) { return std::string(info.param.type); });

// ---------------------------------------------------------------- axisymmetric

class AxisymmetricPatch : public FamilyRun, public ::testing::WithParamInterface<PlaneCase> {};

// A ring of the patch at radii 1 .. 3, held axially on z = 0.  Load case 1:
// axial stress s on the top face, u_r = -nu s r / E, u_z = s z / E.  Load
// case 2: equal radial and hoop stress p (traction p on the outer face, -p
// on the inner face), u_r = (1 - nu) p r / E, u_z = -2 nu p z / E.  The
// loads are ring forces over the whole circumference.
TEST_P(AxisymmetricPatch, UniformAxialAndRadialStress)
{
    const PlaneCase c = GetParam();
    const double s = 30.0, p = 20.0;
    TestModel m;
    m.dim = 2;
    const PlanePatch patch = plane_patch(m, 1.0);
    const PlaneMesh mesh = plane_mesh(m, patch, c.nodes);
    properties(m, {c.type}, {});
    m.groups.push_back(group_of(c.type, 0, mesh.elements));
    auto ring = [](const Vec &x) { return kTwoPi * x[0]; };
    for (const auto &e : edges_where(m, mesh, [](const Vec &x) { return x[1] == 1.0; }))
        edge_load(m, 1, e, {0, s, 0}, ring);
    for (const auto &e : edges_where(m, mesh, [](const Vec &x) { return x[0] == 3.0; }))
        edge_load(m, 2, e, {p, 0, 0}, ring);
    for (const auto &e : edges_where(m, mesh, [](const Vec &x) { return x[0] == 1.0; }))
        edge_load(m, 2, e, {-p, 0, 0}, ring);
    for (int n = 1; n <= m.node_count(); ++n)
        if (position(m, n)[1] == 0.0)
            add_support(m, n, {1});
    const StaticJob j = finish(m, 2, 1);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << c.type << o.run.out << o.run.err;
    expect_field(o.u[0], j.model, all_nodes(j.model),
                 [&](const Vec &x) { return Vec{-kNu * s * x[0] / kE, s * x[1] / kE, 0.0}; }, 0, 1e-4, c.type);
    expect_field(o.u[1], j.model, all_nodes(j.model),
                 [&](const Vec &x) { return Vec{(1 - kNu) * p * x[0] / kE, -2 * kNu * p * x[1] / kE, 0.0}; }, 0,
                 1e-4, c.type);
    // the axial ring forces of the supports carry the axial load pi (3^2 - 1^2) s
    EXPECT_NEAR(total(o.sup[0])[1], -kTwoPi / 2 * 8.0 * s, 1e-5 * kTwoPi * 8.0 * s) << c.type;
    EXPECT_NEAR(total(o.sup[1])[1], 0.0, 1e-5 * kTwoPi * 8.0 * p) << c.type;
}

INSTANTIATE_TEST_SUITE_P(StaticFamilies, AxisymmetricPatch,
                         ::testing::Values(PlaneCase{"AXSOL4", 4, false}, PlaneCase{"AXSOL3", 3, false}),
                         [](const auto &info) { return std::string(info.param.type); });

} // namespace

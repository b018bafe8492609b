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
// over the loaded edges (faces of the hexahedra take their tributary
// areas), so that the element's exact answer is the closed form itself.
// Supports and prescribed freedoms are penalties, so displacements are
// compared to 1e-4 of their size and reactions to float32 rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "run_program.h"
#include "solver/elements/hexa_solids.h"
#include "support/job_writer.h"
#include "support/solvixcon_runs.h"
#include "support/static_models.h"

namespace {

using Vec = std::array<double, 3>;
constexpr double kE = 2.0e5;
constexpr double kNu = 0.3;
constexpr double kTwoPi = 6.283185307179586;
// Supports and prescribed freedoms are penalties of 1e5 times their
// diagonal: a held node gives way by about 1e-5 of the structure's own
// motion per penalty in the load path, so displacements are compared to
// 1e-4 of their size; reactions balance the loads exactly up to float32.
constexpr double kDisplacementTolerance = 1e-4;

// ---------------------------------------------------------------- running

struct Outcome {
    ProgramRun run;
    std::vector<NodeValues> u, sup, prd;   // by load case, 0-based
};

Outcome run_once(const std::string &job, const StaticJob &j, const std::vector<std::string> &options,
                 std::int32_t version)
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

// The largest value of a set of node results.
double largest(const std::vector<NodeValues> &sets)
{
    double top = 0.0;
    for (const auto &set : sets)
        for (const auto &[node, v] : set)
            for (float x : v)
                top = std::max(top, static_cast<double>(std::fabs(x)));
    return top;
}

// Both runs report the same nodes with values within tolerance times scale
// (tolerance 0: bit for bit).
void expect_same(const std::vector<NodeValues> &a, const std::vector<NodeValues> &b, double tolerance,
                 double scale, const std::string &what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t lc = 0; lc < a.size(); ++lc) {
        ASSERT_EQ(a[lc].size(), b[lc].size()) << what << " load case " << lc + 1;
        for (const auto &[node, v] : a[lc]) {
            auto it = b[lc].find(node);
            ASSERT_NE(it, b[lc].end()) << what << " node " << node;
            for (std::size_t d = 0; d < 6; ++d) {
                if (tolerance == 0.0)
                    EXPECT_EQ(it->second[d], v[d]) << what << " load case " << lc + 1 << " node " << node << " " << d;
                else
                    EXPECT_NEAR(it->second[d], v[d], tolerance * scale)
                        << what << " load case " << lc + 1 << " node " << node << " " << d;
            }
        }
    }
}

// A renumbering table: odd input nodes first, then the even ones, all in
// reverse, so that every neighbourhood of the model changes its order.
std::vector<std::int32_t> shuffled_numbers(int n)
{
    std::vector<std::int32_t> rem(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 1; k <= n; ++k)
        rem[static_cast<std::size_t>(k)] = n + 1 - (k % 2 == 1 ? (k + 1) / 2 : (n + 1) / 2 + k / 2);
    return rem;
}

// Runs a static job (data version 3, skyline solver, analysis type 1 in
// the model's node order, "-b0") and the same job in every form that must
// give the same answer: data version 2 (bit for bit), the dense solvers
// "-s1" and "-s2", analysis type 3, a stored renumbered node order in both
// data versions, and the node renumberings of analysis type 1 by reverse
// Cuthill-McKee and by Gibbs-Poole-Stockmeyer ("-optbw 2"), to the solvers'
// rounding.
Outcome run_static(const std::string &job, const StaticJob &j, const std::vector<std::string> &renumbering_options = {"-a1", "-ns"},
                   std::int32_t version = 3)
{
    std::vector<std::string> options = renumbering_options;
    options.push_back("-b0");
    Outcome o = run_once(job, j, options, version);
    if (o.run.status != 0)
        return o;
    std::vector<std::string> gps = renumbering_options;
    gps.insert(gps.end(), {"-optbw", "2"});
    auto with = [&options](const std::string &from, const std::string &to) {
        std::vector<std::string> changed = options;
        for (auto &option : changed)
            if (option == from)
                option = to;
        if (to.rfind("-s", 0) == 0)
            changed.push_back(to);
        return changed;
    };
    struct Variant {
        std::string name;
        std::vector<std::string> options;
        std::int32_t version;
        bool renumbered;
        double tolerance;
    };
    const Variant variants[] = {
        {"data version 2", options, 2, false, 0.0},
        {"dense solver -s1", with("", "-s1"), 3, false, 1e-5},
        {"dense solver -s2", with("", "-s2"), 3, false, 1e-5},
        {"analysis type 3", with("-a1", "-a3"), 3, false, 1e-5},
        {"renumbered nodes", options, 3, true, 1e-5},
        {"renumbered nodes, data version 2", options, 2, true, 1e-5},
        {"reverse Cuthill-McKee", renumbering_options, 3, false, 1e-5},
        {"Gibbs-Poole-Stockmeyer", gps, 3, false, 1e-5},
    };
    // forces are compared on the scale of the largest load or reaction
    double force_scale = std::max(largest(o.sup), largest(o.prd));
    for (const auto &[lc, list] : j.model.f)
        for (std::size_t i = 1; i < list.size(); ++i)
            for (double x : list[i].value)
                force_scale = std::max(force_scale, std::fabs(x));
    const double motion_scale = largest(o.u);
    int k = 0;
    for (const Variant &v : variants) {
        StaticJob changed = j;
        if (v.renumbered)
            changed.model.rem = shuffled_numbers(j.model.node_count());
        const Outcome other = run_once(job + "_v" + std::to_string(++k), changed, v.options, v.version);
        EXPECT_EQ(other.run.status, 0) << v.name << other.run.out << other.run.err;
        expect_same(o.u, other.u, v.tolerance, motion_scale, v.name + ", deflections");
        expect_same(o.sup, other.sup, v.tolerance, force_scale, v.name + ", support reactions");
        expect_same(o.prd, other.prd, v.tolerance, force_scale, v.name + ", prescribed reactions");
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

// A material keyword entry (E, nu) per listed type, each on its own six
// values, and a geometric entry on the values gp[t] for each type that
// has them (a value may belong to one entry only).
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
// w is the thickness or 2 pi r; traction holds forces and moments per length.
void edge_load(TestModel &m, int lc, const std::vector<int> &edge, const std::array<double, 6> &traction,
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
            std::array<double, 6> load{};
            for (std::size_t d = 0; d < 6; ++d)
                load[d] = f * traction[d];
            add_force(m, lc, edge[i], load);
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

void PrintTo(const PlaneCase &c, std::ostream *os)
{
    *os << c.type;
}

class PlanePatchTension : public FamilyRun, public ::testing::WithParamInterface<PlaneCase> {};

// Uniform tension s in x: u = s x / E', v = -nu' s y / E' with E' = E and
// nu' = nu in plane stress, E' = E / (1 - nu^2) and nu' = nu / (1 - nu) in
// plane strain; held at x = 0 in x and at the origin in y.
TEST_P(PlanePatchTension, ExactLinearField)
{
    const PlaneCase c = GetParam();
    const double s = 50.0, t = c.plane_stress ? 0.2 : 1.0;
    // at the origin, and far from it (the element routines work in centred
    // coordinates)
    for (const double x0 : {0.0, 1e4}) {
        SCOPED_TRACE(x0);
        TestModel m;
        m.dim = 2;
        const PlanePatch p = plane_patch(m, x0);
        const PlaneMesh mesh = plane_mesh(m, p, c.nodes);
        properties(m, {c.type},
                   {c.plane_stress ? std::vector<double>(static_cast<std::size_t>(c.nodes), t) : std::vector<double>{}});
        m.groups.push_back(group_of(c.type, c.plane_stress ? 1 : 0, mesh.elements));
        for (const auto &e : edges_where(m, mesh, [x0](const Vec &x) { return x[0] == x0 + 2.0; }))
            edge_load(m, 1, e, {s, 0, 0, 0, 0, 0}, [t](const Vec &) { return t; });
        for (int n = 1; n <= m.node_count(); ++n)
            if (position(m, n)[0] == x0)
                add_support(m, n, {0});
        add_support(m, p.node[0], {1});
        const StaticJob j = finish(m, 1, 2);
        const Outcome o = run_static(next_job(), j);
        ASSERT_EQ(o.run.status, 0) << c.type << o.run.out << o.run.err;
        const double Ep = c.plane_stress ? kE : kE / (1 - kNu * kNu);
        const double nup = c.plane_stress ? kNu : kNu / (1 - kNu);
        expect_field(o.u[0], j.model, all_nodes(j.model),
                     [&](const Vec &x) { return Vec{s * (x[0] - x0) / Ep, -nup * s * x[1] / Ep, 0.0}; }, 0,
                     kDisplacementTolerance, c.type);
        expect_force_balance(o, j.model, 1, s * t, c.type);
        EXPECT_NEAR(total(o.sup[0])[0], -s * t * 1.0, 1e-5 * s * t) << c.type;
    }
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
        edge_load(m, 1, e, {0, s, 0, 0, 0, 0}, ring);
    for (const auto &e : edges_where(m, mesh, [](const Vec &x) { return x[0] == 3.0; }))
        edge_load(m, 2, e, {p, 0, 0, 0, 0, 0}, ring);
    for (const auto &e : edges_where(m, mesh, [](const Vec &x) { return x[0] == 1.0; }))
        edge_load(m, 2, e, {-p, 0, 0, 0, 0, 0}, ring);
    for (int n = 1; n <= m.node_count(); ++n)
        if (position(m, n)[1] == 0.0)
            add_support(m, n, {1});
    const StaticJob j = finish(m, 2, 1);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << c.type << o.run.out << o.run.err;
    expect_field(o.u[0], j.model, all_nodes(j.model),
                 [&](const Vec &x) { return Vec{-kNu * s * x[0] / kE, s * x[1] / kE, 0.0}; }, 0, kDisplacementTolerance, c.type);
    expect_field(o.u[1], j.model, all_nodes(j.model),
                 [&](const Vec &x) { return Vec{(1 - kNu) * p * x[0] / kE, -2 * kNu * p * x[1] / kE, 0.0}; }, 0,
                 kDisplacementTolerance, c.type);
    // the axial ring forces of the supports carry the axial load pi (3^2 - 1^2) s
    EXPECT_NEAR(total(o.sup[0])[1], -kTwoPi / 2 * 8.0 * s, 1e-5 * kTwoPi * 8.0 * s) << c.type;
    EXPECT_NEAR(total(o.sup[1])[1], 0.0, 1e-5 * kTwoPi * 8.0 * p) << c.type;
}

INSTANTIATE_TEST_SUITE_P(StaticFamilies, AxisymmetricPatch,
                         ::testing::Values(PlaneCase{"AXSOL4", 4, false}, PlaneCase{"AXSOL3", 3, false}),
                         [](const auto &info) { return std::string(info.param.type); });

// ---------------------------------------------------------------- solids

// A box [0, 2] x [0, 1] x [0, 1] of 2 x 2 x 2 cells with uneven spacing.
// Nodes sit on the doubled lattice (even indices: cell corners, odd: edge
// middles) and are made when an element first uses them; with distort the
// middle corner of the box is moved inside.
struct SolidGrid {
    TestModel &m;
    bool distort;
    Vec shift = {0.09, -0.07, 0.05};   // of the middle node when distorted
    std::map<std::array<int, 3>, int> nodes{};
    static constexpr double xs[3] = {0.0, 0.8, 2.0};
    static constexpr double ys[3] = {0.0, 0.45, 1.0};
    static constexpr double zs[3] = {0.0, 0.6, 1.0};

    static double at(const double *v, int a) { return a % 2 == 0 ? v[a / 2] : (v[a / 2] + v[a / 2 + 1]) / 2; }
    int node(int a, int b, int c)
    {
        const std::array<int, 3> key = {a, b, c};
        auto it = nodes.find(key);
        if (it != nodes.end())
            return it->second;
        Vec p = {at(xs, a), at(ys, b), at(zs, c)};
        if (distort && a == 2 && b == 2 && c == 2)
            p = {p[0] + shift[0], p[1] + shift[1], p[2] + shift[2]};
        const int n = add_node(m, p[0], p[1], p[2]);
        nodes[key] = n;
        return n;
    }
    // the node between two lattice points (their middle)
    int mid(const std::array<int, 3> &p, const std::array<int, 3> &q)
    {
        return node((p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2);
    }
};

std::vector<std::vector<int>> solid_elements(SolidGrid &g, const std::string &type)
{
    std::vector<std::vector<int>> out;
    auto id = [&g](const std::array<int, 3> &p) { return g.node(p[0], p[1], p[2]); };
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const int a = 2 * i, b = 2 * j, c = 2 * k;
                // hexahedron corners in the reference order (+ + +), (- + +), (- - +), (+ - +), then zeta = -1
                const std::array<std::array<int, 3>, 8> h = {{{a + 2, b + 2, c + 2}, {a, b + 2, c + 2},
                                                               {a, b, c + 2}, {a + 2, b, c + 2},
                                                               {a + 2, b + 2, c}, {a, b + 2, c},
                                                               {a, b, c}, {a + 2, b, c}}};
                if (type == "3DSOL8" || type == "3DSOL8T" || type == "3DSOL20") {
                    std::vector<int> e;
                    for (const auto &p : h)
                        e.push_back(id(p));
                    if (type == "3DSOL20") {
                        const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
                        for (const auto &ed : edges)
                            e.push_back(g.mid(h[static_cast<std::size_t>(ed[0])], h[static_cast<std::size_t>(ed[1])]));
                    }
                    out.push_back(e);
                } else if (type == "3DSOL4") {
                    // six tetrahedra along the diagonal (a, b, c) - (a+2, b+2, c+2), some of them
                    // numbered in the opposite sense
                    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
                    for (const auto &pm : perms) {
                        std::array<int, 3> p = {a, b, c};
                        std::vector<int> e = {id(p)};
                        for (int s2 = 0; s2 < 3; ++s2) {
                            p[static_cast<std::size_t>(pm[s2])] += 2;
                            e.push_back(id(p));
                        }
                        out.push_back(e);
                    }
                } else {
                    // two wedges per cell: triangles of the x-y rectangle, extruded in z
                    const std::array<std::array<int, 2>, 4> r = {{{a, b}, {a + 2, b}, {a + 2, b + 2}, {a, b + 2}}};
                    for (const auto &tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                        std::array<std::array<int, 3>, 6> w;
                        for (int v = 0; v < 3; ++v) {
                            const auto &q = r[static_cast<std::size_t>(tri[static_cast<std::size_t>(v)])];
                            w[static_cast<std::size_t>(v)] = {q[0], q[1], c};
                            w[static_cast<std::size_t>(v + 3)] = {q[0], q[1], c + 2};
                        }
                        std::vector<int> e;
                        for (const auto &p : w)
                            e.push_back(id(p));
                        if (type == "3DSOL15") {
                            const int edges[9][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {0, 3}, {1, 4}, {2, 5}};
                            for (const auto &ed : edges)
                                e.push_back(g.mid(w[static_cast<std::size_t>(ed[0])], w[static_cast<std::size_t>(ed[1])]));
                        }
                        out.push_back(e);
                    }
                }
            }
    return out;
}

// Supports of the bar: x = 0 held in x, the origin in y and z, (0, 1, 0) in
// z and (0, 0, 1) in y: the rigid motions only, so the bar contracts freely.
void bar_supports(TestModel &m)
{
    for (int n = 1; n <= m.node_count(); ++n) {
        const Vec p = position(m, n);
        if (p[0] != 0.0)
            continue;
        add_support(m, n, {0});
        if (p[1] == 0.0 && p[2] == 0.0)
            add_support(m, n, {1, 2});
        if (p[1] == 1.0 && p[2] == 0.0)
            add_support(m, n, {2});
        if (p[1] == 0.0 && p[2] == 1.0)
            add_support(m, n, {1});
    }
}

struct SolidCase {
    const char *type;
    bool distort;
    bool by_force;   // traction on x = 2; else the end x = 2 moved by a prescribed displacement
};

void PrintTo(const SolidCase &c, std::ostream *os)
{
    *os << c.type << (c.distort ? " distorted" : "") << (c.by_force ? ", end force" : ", end displacement");
}

class SolidBarTension : public FamilyRun, public ::testing::WithParamInterface<SolidCase> {};

// Uniaxial tension of a bar of length 2 and section 1: strain e = s / E
// (traction s) or d / 2 (end moved by d); u = e x, v = -nu e y, w = -nu e z;
// the end force E A e.
TEST_P(SolidBarTension, ExactStrainAndContraction)
{
    const SolidCase c = GetParam();
    const double s = 40.0, d = 3e-4;
    TestModel m;
    m.dim = 3;
    SolidGrid g{m, c.distort};
    const auto elements = solid_elements(g, c.type);
    properties(m, {c.type}, {});
    m.groups.push_back(group_of(c.type, 0, elements));
    double strain = d / 2.0;
    if (c.by_force) {
        // bilinear faces of the tensor grid: s times the tributary widths
        strain = s / kE;
        for (int b = 0; b <= 4; b += 2)
            for (int cc = 0; cc <= 4; cc += 2) {
                auto width = [](const double *v, int i) {
                    return ((i < 4 ? v[i / 2 + 1] - v[i / 2] : 0.0) + (i > 0 ? v[i / 2] - v[i / 2 - 1] : 0.0)) / 2;
                };
                add_force(m, 1, g.node(4, b, cc), {s * width(SolidGrid::ys, b) * width(SolidGrid::zs, cc), 0, 0, 0, 0, 0});
            }
    } else {
        for (int n = 1; n <= m.node_count(); ++n)
            if (position(m, n)[0] == 2.0)
                add_prescribed(m, 1, n, 0, d);
    }
    bar_supports(m);
    const StaticJob j = finish(m, 1, 3, {c.by_force ? 0 : 1});
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << c.type << o.run.out << o.run.err;
    expect_field(o.u[0], j.model, all_nodes(j.model),
                 [&](const Vec &x) { return Vec{strain * x[0], -kNu * strain * x[1], -kNu * strain * x[2]}; }, 0, kDisplacementTolerance,
                 c.type);
    const double force = kE * strain;
    EXPECT_NEAR(total(o.sup[0])[0], -force, 1e-5 * force) << c.type;
    if (!c.by_force) {
        EXPECT_NEAR(total(o.prd[0])[0], force, 1e-5 * force) << c.type;
    }
    expect_force_balance(o, j.model, 1, force, c.type);
}

INSTANTIATE_TEST_SUITE_P(StaticFamilies, SolidBarTension,
                         ::testing::Values(SolidCase{"3DSOL8", false, true}, SolidCase{"3DSOL8T", true, true},
                                           SolidCase{"3DSOL4", true, false}, SolidCase{"3DSOL6", true, false},
                                           SolidCase{"3DSOL20", true, false}, SolidCase{"3DSOL15", true, false}),
                         [](const auto &info) { return std::string(info.param.type); });

// ---------------------------------------------------------------- beams

// 2DBEAM cantilever of 4 elements along x, clamped at node 1, with shear
// deformation (k A).  Load case 1: tip force P in y, v = P x^2 (3L - x) /
// (6EI) + P x / (kGA), rotation P (2L x - x^2) / (2EI); load case 2: tip
// moment M, v = M x^2 / (2EI), rotation M x / EI; load case 3: axial force N,
// u = N x / (EA).
TEST_F(FamilyRun, Cantilever2DBEAMThreeLoadCases)
{
    const double A = 0.02, I = 4e-5, k = 0.8, L = 2.0, P = 300.0, M = 150.0, N = 5000.0;
    const double G = kE / (2 * (1 + kNu));
    TestModel m;
    m.dim = 2;
    std::vector<std::pair<int, int>> members;
    for (int i = 0; i <= 4; ++i)
        add_node(m, L * i / 4, 0.0);
    for (int i = 1; i <= 4; ++i)
        members.push_back({i, i + 1});
    properties(m, {"2DBEAM"}, {{A, I, k}});
    m.groups.push_back(beam_group(members));
    add_support(m, 1, {0, 1, 5});
    add_force(m, 1, 5, {0, P, 0, 0, 0, 0});
    add_force(m, 2, 5, {0, 0, 0, 0, 0, M});
    add_force(m, 3, 5, {N, 0, 0, 0, 0, 0});
    const StaticJob j = finish(m, 3, 2);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const double EI = kE * I;
    for (int n = 1; n <= 5; ++n) {
        const double x = L * (n - 1) / 4;
        const auto &u1 = o.u[0].at(n), &u2 = o.u[1].at(n), &u3 = o.u[2].at(n);
        const double v1 = P * x * x * (3 * L - x) / (6 * EI) + P * x / (k * G * A);
        EXPECT_NEAR(u1[1], v1, 1e-5 * P * L * L * L / EI) << n;
        EXPECT_NEAR(u1[5], P * (2 * L * x - x * x) / (2 * EI), 1e-5 * P * L * L / EI) << n;
        EXPECT_NEAR(u2[1], M * x * x / (2 * EI), 1e-5 * M * L * L / EI) << n;
        EXPECT_NEAR(u2[5], M * x / EI, 1e-5 * M * L / EI) << n;
        EXPECT_NEAR(u3[0], N * x / (kE * A), 1e-5 * N * L / (kE * A)) << n;
        EXPECT_NEAR(u3[1], 0.0, 1e-5 * N * L / (kE * A)) << n;
    }
    // the clamp holds force and moment of each case
    EXPECT_NEAR(o.sup[0].at(1)[1], -P, 1e-5 * P);
    EXPECT_NEAR(o.sup[0].at(1)[5], -P * L, 1e-5 * P * L);
    EXPECT_NEAR(o.sup[1].at(1)[5], -M, 1e-5 * M);
    EXPECT_NEAR(o.sup[1].at(1)[1], 0.0, 1e-5 * M);
    EXPECT_NEAR(o.sup[2].at(1)[0], -N, 1e-5 * N);
}

// A cantilever 1-2 of length a carries at its tip, through a hinge (end
// release of the next element at node 2), a beam 2-3 of length b resting on
// a roller at node 3.  A force P at node 2 loads the cantilever alone:
// v2 = P a^3 / (3EI) + P a / (kGA), no reaction at the roller, and the
// second beam turns as a rigid bar, rotation -v2 / b at node 3.
TEST_F(FamilyRun, HingedBeam2DBEAMEndRelease)
{
    const double A = 0.02, I = 4e-5, k = 0.8, a = 1.5, b = 1.0, P = -400.0;
    const double G = kE / (2 * (1 + kNu));
    TestModel m;
    m.dim = 2;
    add_node(m, 0, 0);
    add_node(m, a, 0);
    add_node(m, a + b, 0);
    properties(m, {"2DBEAM"}, {{A, I, k}});
    ModelGroup g = beam_group({{1, 2}, {2, 3}});
    g.elements[1][3] = 3;   // release of the rotation at node 2 of element 2
    m.groups.push_back(g);
    add_support(m, 1, {0, 1, 5});
    add_support(m, 3, {1});
    add_force(m, 1, 2, {0, P, 0, 0, 0, 0});
    const StaticJob j = finish(m, 1, 2);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const double v2 = P * a * a * a / (3 * kE * I) + P * a / (k * G * A);
    EXPECT_NEAR(o.u[0].at(2)[1], v2, kDisplacementTolerance * std::fabs(v2));
    EXPECT_NEAR(o.u[0].at(2)[5], P * a * a / (2 * kE * I), kDisplacementTolerance * std::fabs(v2));
    EXPECT_NEAR(o.u[0].at(3)[5], -v2 / b, kDisplacementTolerance * std::fabs(v2 / b));
    EXPECT_NEAR(o.sup[0].at(3)[1], 0.0, 1e-5 * std::fabs(P));
    EXPECT_NEAR(o.sup[0].at(1)[1], -P, 1e-5 * std::fabs(P));
    EXPECT_NEAR(o.sup[0].at(1)[5], -P * a, 1e-5 * std::fabs(P * a));
}

// A 3DBEAM cantilever whose tip rests on a 3DSPTRAN spring to the ground
// in the load's direction: the tip moves P / (1 / c + k_s), c the
// cantilever's own compliance PL^3/(3EI) + PL/(kGA) per unit force.
TEST_F(FamilyRun, BeamOnSpring3DBEAMAnd3DSPTRAN)
{
    const BeamSection sec;
    const double L = 2.0, P = 1000.0;
    StaticJob j = cantilever_3DBEAM_job(4, L, P, sec);
    TestModel &m = j.model;
    const int tip = 5, ground = add_node(m, L, 0.5, 0.0);
    const double compliance = cantilever_tip_deflection(sec, L, 1.0), ks = 2.0 / compliance;
    m.idx2.push_back(frame_keyword("3DSPTRAN", "G2", static_cast<std::int32_t>(m.gp.size())));
    std::vector<double> spring(17, 0.0);
    spring[1] = ks;
    m.gp.insert(m.gp.end(), spring.begin(), spring.end());
    ModelGroup g;
    g.eltype = "3DSPTRAN";
    g.values_per_element = 4;
    g.layout = 2001;
    g.elements.push_back({0, 2, tip, ground});
    m.groups.push_back(g);
    add_support(m, ground, {0, 1, 2});
    j = finish(m, 1, 3);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const double expected = P / (1.0 / compliance + ks);
    EXPECT_NEAR(o.u[0].at(tip)[1], expected, kDisplacementTolerance * expected);
    // the spring takes ks times the tip deflection, the clamp the rest
    EXPECT_NEAR(o.sup[0].at(ground)[1], -ks * expected, 1e-5 * P);
    EXPECT_NEAR(o.sup[0].at(1)[1], -(P - ks * expected), 1e-5 * P);
    expect_force_balance(o, j.model, 1, P, "beam on spring");
}

// ---------------------------------------------------------------- trusses and springs

// A 2DTRUSS V of two bars of length 2.5 from (-1.5, 2) and (1.5, 2) to the
// apex (0, 0): a vertical force P moves the apex P L / (2 EA sin^2),
// a horizontal force Q moves it Q L / (2 EA cos^2) (sin 0.8, cos 0.6).
TEST_F(FamilyRun, TwoBar2DTRUSS)
{
    const double A = 0.01, L = 2.5, P = -800.0, Q = 300.0;
    TestModel m;
    m.dim = 2;
    add_node(m, -1.5, 2.0);
    add_node(m, 1.5, 2.0);
    add_node(m, 0.0, 0.0);
    properties(m, {"2DTRUSS"}, {{A}});
    m.groups.push_back(group_of("2DTRUSS", 1, {{1, 3}, {2, 3}}));
    add_support(m, 1, {0, 1});
    add_support(m, 2, {0, 1});
    add_force(m, 1, 3, {0, P, 0, 0, 0, 0});
    add_force(m, 2, 3, {Q, 0, 0, 0, 0, 0});
    const StaticJob j = finish(m, 2, 2);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const double EA = kE * A;
    const double dy = P * L / (2 * EA * 0.64), dx = Q * L / (2 * EA * 0.36);
    EXPECT_NEAR(o.u[0].at(3)[1], dy, kDisplacementTolerance * std::fabs(dy));
    EXPECT_NEAR(o.u[0].at(3)[0], 0.0, kDisplacementTolerance * std::fabs(dy));
    EXPECT_NEAR(o.u[1].at(3)[0], dx, kDisplacementTolerance * dx);
    EXPECT_NEAR(o.u[1].at(3)[1], 0.0, kDisplacementTolerance * dx);
    // bar force P / (2 sin) along each bar: vertical reaction -P / 2 at each support
    EXPECT_NEAR(o.sup[0].at(1)[1], -P / 2, 1e-5 * std::fabs(P));
    EXPECT_NEAR(o.sup[0].at(1)[0], P / 2 * 0.75, 1e-5 * std::fabs(P));
    for (int lc = 1; lc <= 2; ++lc)
        expect_force_balance(o, j.model, lc, std::fabs(P), "2DTRUSS");
}

// A rotation about the axis (1, 2, 3) by 40 degrees.
Vec turn(const Vec &v)
{
    const double len = std::sqrt(14.0), c = std::cos(0.6981317007977318), s = std::sin(0.6981317007977318);
    const Vec k = {1 / len, 2 / len, 3 / len};
    const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const Vec kxv = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    Vec r{};
    for (int d = 0; d < 3; ++d)
        r[d] = v[d] * c + kxv[d] * s + k[d] * kv * (1 - c);
    return r;
}

// A 3DTRUSS tripod (legs from three base points on a circle of radius 1 to
// the apex 1.5 above its centre) turned into an oblique position and moved:
// the supports hold the base points in all three global directions.  Along
// the tripod's axis the apex moves P L / (3 EA cos^2 t), across it
// Q / (1.5 EA sin^2 t / L); both answers turn with the model.
TEST_F(FamilyRun, TurnedTripod3DTRUSS)
{
    const double A = 0.004, H = 1.5, P = 900.0, Q = 200.0;
    const double L = std::sqrt(1.0 + H * H), ct = H / L, st = 1.0 / L;
    const Vec shift = {5.0, -2.0, 1.0};
    TestModel m;
    m.dim = 3;
    auto place = [&](const Vec &local) {
        const Vec p = turn(local);
        return add_node(m, p[0] + shift[0], p[1] + shift[1], p[2] + shift[2]);
    };
    const int apex = place({0, 0, H});
    std::vector<std::vector<int>> legs;
    for (int i = 0; i < 3; ++i) {
        const double phi = kTwoPi * i / 3;
        const int base = place({std::cos(phi), std::sin(phi), 0.0});
        add_support(m, base, {0, 1, 2});
        legs.push_back({base, apex});
    }
    properties(m, {"3DTRUSS"}, {{A}});
    m.groups.push_back(group_of("3DTRUSS", 1, legs));
    const Vec down = turn({0, 0, -P}), across = turn({Q, 0, 0});
    add_force(m, 1, apex, {down[0], down[1], down[2], 0, 0, 0});
    add_force(m, 2, apex, {across[0], across[1], across[2], 0, 0, 0});
    const StaticJob j = finish(m, 2, 3);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const double EA = kE * A;
    const Vec u1 = turn({0, 0, -P * L / (3 * EA * ct * ct)});
    const Vec u2 = turn({Q / (1.5 * EA * st * st / L), 0, 0});
    for (int d = 0; d < 3; ++d) {
        EXPECT_NEAR(o.u[0].at(apex)[static_cast<std::size_t>(d)], u1[d], kDisplacementTolerance * std::fabs(P * L / (3 * EA * ct * ct)));
        EXPECT_NEAR(o.u[1].at(apex)[static_cast<std::size_t>(d)], u2[d], kDisplacementTolerance * Q / (1.5 * EA * st * st / L));
    }
    for (int lc = 1; lc <= 2; ++lc)
        expect_force_balance(o, j.model, lc, P, "3DTRUSS");
}

// Solves the 3 x 3 system a x = b by Cramer's rule.
Vec solve3(const std::array<Vec, 3> &a, const Vec &b)
{
    auto det = [](const std::array<Vec, 3> &q) {
        return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
               q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    };
    const double d = det(a);
    Vec x{};
    for (std::size_t c = 0; c < 3; ++c) {
        std::array<Vec, 3> q = a;
        for (std::size_t r = 0; r < 3; ++r)
            q[r][c] = b[r];
        x[c] = det(q) / d;
    }
    return x;
}

// One node held by three translational and three rotational springs of
// different constants along oblique, non-coplanar axes to held ground
// nodes: its displacement is K^-1 F and its rotation K^-1 M with
// K = sum k_i e_i e_i^T (a spring's stiffness does not depend on its length).
TEST_F(FamilyRun, SpringStar3DSPTRANAnd3DSPROT)
{
    const std::array<Vec, 3> axes = {{{1.0, 0.2, -0.3}, {-0.4, 1.0, 0.5}, {0.3, -0.2, 1.0}}};
    const double lengths[3] = {1.0, 2.5, 0.7};
    const double kt[3] = {1000.0, 2500.0, 400.0}, kr[3] = {50.0, 20.0, 80.0};
    const Vec F = {10.0, -7.0, 3.0}, Mom = {-2.0, 1.5, 4.0};
    TestModel m;
    m.dim = 3;
    const int centre = add_node(m, 0.5, 0.5, 0.5);
    m.idx1 = {KeywordEntry{}};
    m.idx2 = {KeywordEntry{}};
    ModelGroup tran, rot;
    tran.eltype = "3DSPTRAN";
    rot.eltype = "3DSPROT";
    for (ModelGroup *g : {&tran, &rot}) {
        g->values_per_element = 4;
        g->layout = 2001;
    }
    std::array<Vec, 3> Kt{}, Kr{};
    for (int i = 0; i < 3; ++i) {
        const Vec &a = axes[static_cast<std::size_t>(i)];
        const double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const Vec e = {a[0] / len, a[1] / len, a[2] / len};
        const int ground = add_node(m, 0.5 + lengths[i] * e[0], 0.5 + lengths[i] * e[1], 0.5 + lengths[i] * e[2]);
        add_support(m, ground, {0, 1, 2, 3, 4, 5});
        for (int t = 0; t < 2; ++t) {
            const char *type = t == 0 ? "3DSPTRAN" : "3DSPROT";
            m.idx2.push_back(frame_keyword(type, "G", static_cast<std::int32_t>(m.gp.size())));
            std::vector<double> v(17, 0.0);
            v[1] = t == 0 ? kt[i] : kr[i];
            m.gp.insert(m.gp.end(), v.begin(), v.end());
            (t == 0 ? tran : rot).elements.push_back({0, static_cast<std::int32_t>(m.idx2.size() - 1), centre, ground});
        }
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 3; ++c) {
                Kt[r][c] += kt[i] * e[r] * e[c];
                Kr[r][c] += kr[i] * e[r] * e[c];
            }
    }
    m.groups = {tran, rot};
    add_force(m, 1, centre, {F[0], F[1], F[2], Mom[0], Mom[1], Mom[2]});
    const StaticJob j = finish(m, 1, 3);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const Vec u = solve3(Kt, F), r = solve3(Kr, Mom);
    for (std::size_t d = 0; d < 3; ++d) {
        EXPECT_NEAR(o.u[0].at(centre)[d], u[d], kDisplacementTolerance * 0.05) << d;
        EXPECT_NEAR(o.u[0].at(centre)[d + 3], r[d], kDisplacementTolerance * 0.2) << d;
    }
    const auto reactions = total(o.sup[0]);
    for (std::size_t d = 0; d < 3; ++d) {
        EXPECT_NEAR(reactions[d], -F[d], 1e-4) << d;
        EXPECT_NEAR(reactions[d + 3], -Mom[d], 1e-4) << d;
    }
}

// ---------------------------------------------------------------- shells

// The patch of the plane tests laid into an oblique plane: local x along
// turn(1, 0, 0), local y along turn(0, 1, 0), normal turn(0, 0, 1), local
// origin at (1, 2, -1).
struct ObliquePatch {
    PlanePatch patch;
    PlaneMesh mesh;
    Vec e1, e2, e3, origin;
    Vec global(double x, double y, double z) const
    {
        Vec g{};
        for (int d = 0; d < 3; ++d)
            g[d] = origin[d] + x * e1[d] + y * e2[d] + z * e3[d];
        return g;
    }
    Vec direction(const Vec &local) const
    {
        Vec g{};
        for (int d = 0; d < 3; ++d)
            g[d] = local[0] * e1[d] + local[1] * e2[d] + local[2] * e3[d];
        return g;
    }
    Vec local(const Vec &g) const
    {
        const Vec r = {g[0] - origin[0], g[1] - origin[1], g[2] - origin[2]};
        return {r[0] * e1[0] + r[1] * e1[1] + r[2] * e1[2], r[0] * e2[0] + r[1] * e2[1] + r[2] * e2[2], 0.0};
    }
};

ObliquePatch oblique_patch(TestModel &m, int nodes_per_element)
{
    ObliquePatch o;
    o.e1 = turn({1, 0, 0});
    o.e2 = turn({0, 1, 0});
    o.e3 = turn({0, 0, 1});
    o.origin = {1.0, 2.0, -1.0};
    o.patch = plane_patch(m, 0.0);
    o.mesh = plane_mesh(m, o.patch, nodes_per_element);
    for (std::size_t n = 1; n < m.coords.size(); ++n) {
        const NodeTriple c = m.coords[n];
        m.coords[n] = o.global(c[0], c[1], 0.0);
    }
    return o;
}

class ShellPatch : public FamilyRun, public ::testing::WithParamInterface<PlaneCase> {};

// Membrane: tension s along local x on both ends (self-equilibrated), the
// local origin held in all six freedoms: u = s x / E along e1, -nu s y / E
// along e2, no rotation.  Bending: moments m per length about local y on
// both ends: w = -k (x^2 - nu y^2) / 2 along e3 with k = 12 m / (E t^3),
// rotations k nu y about e1 and k x about e2.
TEST_P(ShellPatch, MembraneAndBendingInAnObliquePlane)
{
    const PlaneCase c = GetParam();
    const double s = 60.0, mo = 0.02, t = 0.05;
    TestModel m;
    m.dim = 3;
    const ObliquePatch o = oblique_patch(m, c.nodes);
    properties(m, {c.type}, {std::vector<double>(static_cast<std::size_t>(c.nodes), t)});
    m.groups.push_back(group_of(c.type, 1, o.mesh.elements));
    auto at_x = [&o](double x) { return [&o, x](const Vec &g) { return std::fabs(o.local(g)[0] - x) < 1e-9; }; };
    const Vec tension = o.direction({s, 0, 0}), moment = o.direction({0, mo, 0});
    for (int sign : {1, -1}) {
        const double x = sign > 0 ? 2.0 : 0.0;
        for (const auto &e : edges_where(m, o.mesh, at_x(x))) {
            edge_load(m, 1, e, {sign * tension[0], sign * tension[1], sign * tension[2], 0, 0, 0},
                      [t](const Vec &) { return t; });
            edge_load(m, 2, e, {0, 0, 0, sign * moment[0], sign * moment[1], sign * moment[2]},
                      [](const Vec &) { return 1.0; });
        }
    }
    add_support(m, o.patch.node[0], {0, 1, 2, 3, 4, 5});
    // The drilling springs resist only differences of the drilling rotations,
    // so the turn of the patch about its normal is held by a 3DSPTRAN along
    // e2 at local (2, 0), where the exact field does not move along e2.
    const Vec g = o.global(2.0, -1.0, 0.0);
    const int ground = add_node(m, g[0], g[1], g[2]);
    add_support(m, ground, {0, 1, 2});
    m.idx2.push_back(frame_keyword("3DSPTRAN", "G2", static_cast<std::int32_t>(m.gp.size())));
    std::vector<double> spring(17, 0.0);
    spring[1] = kE * t;
    m.gp.insert(m.gp.end(), spring.begin(), spring.end());
    ModelGroup holder;
    holder.eltype = "3DSPTRAN";
    holder.values_per_element = 4;
    holder.layout = 2001;
    holder.elements.push_back({0, 2, o.patch.node[2], ground});
    m.groups.push_back(holder);
    const StaticJob j = finish(m, 2, 3);
    const Outcome out = run_static(next_job(), j);
    ASSERT_EQ(out.run.status, 0) << c.type << out.run.out << out.run.err;
    std::vector<int> patch_nodes = all_nodes(j.model);
    patch_nodes.pop_back();   // the ground node
    const double eps = s / kE, k = 12 * mo / (kE * t * t * t);
    auto membrane = [&](const Vec &g) {
        const Vec x = o.local(g);
        return o.direction({eps * x[0], -kNu * eps * x[1], 0.0});
    };
    auto deflection = [&](const Vec &g) {
        const Vec x = o.local(g);
        return o.direction({0, 0, -k * (x[0] * x[0] - kNu * x[1] * x[1]) / 2});
    };
    auto rotation = [&](const Vec &g) {
        const Vec x = o.local(g);
        return o.direction({k * kNu * x[1], k * x[0], 0.0});
    };
    expect_field(out.u[0], j.model, patch_nodes, membrane, 0, kDisplacementTolerance, c.type);
    // no rotation in the membrane case; the bending field is the whole motion
    // (w along e3 and nothing in the plane)
    const double scale_u = max_abs(membrane, j.model);
    for (int n : patch_nodes)
        for (std::size_t d = 3; d < 6; ++d)
            EXPECT_NEAR(out.u[0].at(n)[d], 0.0, kDisplacementTolerance * scale_u) << c.type << " node " << n;
    expect_field(out.u[1], j.model, patch_nodes, deflection, 0, kDisplacementTolerance, c.type);
    expect_field(out.u[1], j.model, patch_nodes, rotation, 3, kDisplacementTolerance, c.type);
    // self-equilibrated loads: the held nodes take nothing
    for (int lc = 0; lc < 2; ++lc)
        for (int held : {o.patch.node[0], ground})
            for (float r : out.sup[static_cast<std::size_t>(lc)].at(held))
                EXPECT_NEAR(r, 0.0, 1e-5 * s * t) << c.type << " load case " << lc + 1 << " node " << held;
}

INSTANTIATE_TEST_SUITE_P(StaticFamilies, ShellPatch,
                         ::testing::Values(PlaneCase{"3DSH4", 4, true}, PlaneCase{"3DSH3", 3, true}),
                         [](const auto &info) { return std::string(info.param.type); });

// A simply supported square plate (side 1, thickness 0.01) of 8 x 8 cells
// with a force P at its centre: w = 0.01160 P a^2 / D (series solution,
// nu = 0.3), met by the coarse mesh to a few per cent.
TEST_P(ShellPatch, SimplySupportedPlateCentralForce)
{
    const PlaneCase c = GetParam();
    const int nx = 8;
    const double t = 0.01, P = 1.0;
    TestModel m;
    m.dim = 3;
    auto node = [](int i, int k) { return k * (nx + 1) + i + 1; };
    for (int k = 0; k <= nx; ++k)
        for (int i = 0; i <= nx; ++i)
            add_node(m, static_cast<double>(i) / nx, static_cast<double>(k) / nx, 0.0);
    std::vector<std::vector<int>> elements;
    for (int k = 0; k < nx; ++k)
        for (int i = 0; i < nx; ++i) {
            const int a = node(i, k), b = node(i + 1, k), cc = node(i + 1, k + 1), d = node(i, k + 1);
            if (c.nodes == 4)
                elements.push_back({a, b, cc, d});
            else {
                elements.push_back({a, b, cc});
                elements.push_back({a, cc, d});
            }
        }
    properties(m, {c.type}, {std::vector<double>(static_cast<std::size_t>(c.nodes), t)});
    m.groups.push_back(group_of(c.type, 1, elements));
    for (int k = 0; k <= nx; ++k)
        for (int i = 0; i <= nx; ++i)
            if (i == 0 || k == 0 || i == nx || k == nx)
                add_support(m, node(i, k), {2});
    add_support(m, node(0, 0), {0, 1, 5});
    add_support(m, node(nx, 0), {1});
    const int centre = node(nx / 2, nx / 2);
    add_force(m, 1, centre, {0, 0, P, 0, 0, 0});
    const StaticJob j = finish(m, 1, 3);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << c.type << o.run.out << o.run.err;
    const double D = kE * t * t * t / (12 * (1 - kNu * kNu)), w = 0.01160 * P / D;
    EXPECT_NEAR(o.u[0].at(centre)[2], w, 0.05 * w) << c.type;
    EXPECT_NEAR(total(o.sup[0])[2], -P, 1e-5 * P) << c.type;
}

// ---------------------------------------------------------------- mixed models and load kinds

// Two materials in series (nu = 0, so that nothing contracts): a 3DSOL8 bar
// whose first cell layer (x < 0.8) has E and the second 3E, and a 2DPS4
// strip whose halves have the thicknesses 0.1 and 0.3.  A uniform end force
// F strains each part by F / (E A) of its own: u is linear in each part and
// continuous at the joint.  The groups reach their values through keyword
// entries at different positions.
TEST_F(FamilyRun, TwoMaterialsInSeries)
{
    const double F = 12.0;
    {
        TestModel m;
        m.dim = 3;
        SolidGrid g{m, false};
        const auto elements = solid_elements(g, "3DSOL8");
        m.idx1 = {KeywordEntry{}, frame_keyword("3DSOL8", "SOFT", 0), frame_keyword("3DSOL8", "HARD", 6)};
        m.mp = {kE, 0.0, 0, 0, 0, 0, 3 * kE, 0.0, 0, 0, 0, 0};
        ModelGroup soft = group_of("3DSOL8", 0, {}), hard = group_of("3DSOL8", 0, {});
        for (std::size_t e = 0; e < elements.size(); ++e) {
            std::vector<std::int32_t> row = {e % 2 == 0 ? 1 : 2, 0};
            row.insert(row.end(), elements[e].begin(), elements[e].end());
            (e % 2 == 0 ? soft : hard).elements.push_back(row);
        }
        for (ModelGroup *grp : {&soft, &hard}) {
            grp->values_per_element = 10;
            grp->layout = 8001;
        }
        m.groups = {soft, hard};
        for (int b = 0; b <= 4; b += 2)
            for (int c = 0; c <= 4; c += 2) {
                auto width = [](const double *v, int i) {
                    return ((i < 4 ? v[i / 2 + 1] - v[i / 2] : 0.0) + (i > 0 ? v[i / 2] - v[i / 2 - 1] : 0.0)) / 2;
                };
                add_force(m, 1, g.node(4, b, c), {F * width(SolidGrid::ys, b) * width(SolidGrid::zs, c), 0, 0, 0, 0, 0});
            }
        bar_supports(m);
        const StaticJob j = finish(m, 1, 3);
        const Outcome o = run_static(next_job(), j);
        ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
        const double e1 = F / kE, e2 = F / (3 * kE);
        expect_field(o.u[0], j.model, all_nodes(j.model),
                     [&](const Vec &x) {
                         return Vec{x[0] <= 0.8 ? e1 * x[0] : e1 * 0.8 + e2 * (x[0] - 0.8), 0.0, 0.0};
                     },
                     0, kDisplacementTolerance, "3DSOL8 in series");
        EXPECT_NEAR(total(o.sup[0])[0], -F, 1e-5 * F);
    }
    {
        TestModel m;
        m.dim = 2;
        // nodes (i, j) at x = 0, 0.7, 1.6 (joint), 2.5, y = 0, 1
        const double xs[4] = {0.0, 0.7, 1.6, 2.5};
        int node[4][2];
        for (int i = 0; i < 4; ++i)
            for (int jj = 0; jj < 2; ++jj)
                node[i][jj] = add_node(m, xs[i], jj);
        m.idx1 = {KeywordEntry{}, frame_keyword("2DPS4", "M1", 0)};
        m.mp = {kE, 0.0, 0, 0, 0, 0};
        m.idx2 = {KeywordEntry{}, frame_keyword("2DPS4", "THIN", 0), frame_keyword("2DPS4", "THICK", 4)};
        m.gp = {0.1, 0.1, 0.1, 0.1, 0.3, 0.3, 0.3, 0.3};
        ModelGroup thin = group_of("2DPS4", 1, {}), thick = group_of("2DPS4", 2, {});
        for (ModelGroup *grp : {&thin, &thick}) {
            grp->values_per_element = 6;
            grp->layout = 4001;
        }
        for (int i = 0; i < 3; ++i)
            (i < 2 ? thin : thick)
                .elements.push_back({1, i < 2 ? 1 : 2, node[i][0], node[i + 1][0], node[i + 1][1], node[i][1]});
        m.groups = {thin, thick};
        add_force(m, 1, node[3][0], {F / 2, 0, 0, 0, 0, 0});
        add_force(m, 1, node[3][1], {F / 2, 0, 0, 0, 0, 0});
        add_support(m, node[0][0], {0, 1});
        add_support(m, node[0][1], {0});
        const StaticJob j = finish(m, 1, 2);
        const Outcome o = run_static(next_job(), j);
        ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
        const double e1 = F / (kE * 0.1), e2 = F / (kE * 0.3);
        expect_field(o.u[0], j.model, all_nodes(j.model),
                     [&](const Vec &x) {
                         return Vec{x[0] <= 1.6 ? e1 * x[0] : e1 * 1.6 + e2 * (x[0] - 1.6), 0.0, 0.0};
                     },
                     0, kDisplacementTolerance, "2DPS4 in series");
    }
}

// Members with rotations on nodes of elements without them: the uniform
// tension of a 3DSOL8 bar with a 3DBEAM along each long edge, and of a 2DPS4
// patch with a 2DBEAM along its top edge.  The strain e is shared, the end
// forces are E A e of the continuum plus E A_b e of each member, the
// members neither bend nor turn (their nodes move alike across the axis).
TEST_F(FamilyRun, MembersAlongContinuumEdges)
{
    const double e = 2e-4, Ab = 0.05;
    {
        TestModel m;
        m.dim = 3;
        SolidGrid g{m, false};
        const auto elements = solid_elements(g, "3DSOL8");
        const int orient = add_node(m, 1.0, 0.5, 0.5);   // inside the bar: not on any edge line
        m.idx1 = {KeywordEntry{}, frame_keyword("3DSOL8", "M1", 0), frame_keyword("3DBEAM", "M1", 6)};
        m.mp = {kE, kNu, 0, 0, 0, 0, kE, kNu, 0, 0, 0, 0};
        m.idx2 = {KeywordEntry{}, frame_keyword("3DBEAM", "G1", 0)};
        m.gp = {Ab, 2e-4, 3e-4, 4e-4, 0.8, 0.8};
        m.groups.push_back(group_of("3DSOL8", 0, elements));
        ModelGroup beams;
        beams.eltype = "3DBEAM";
        beams.values_per_element = 7;
        beams.layout = 2002;
        for (int b : {0, 4})
            for (int c : {0, 4})
                for (int a : {0, 2})
                    beams.elements.push_back({2, 1, g.node(a, b, c), 0, g.node(a + 2, b, c), 0, orient});
        m.groups.push_back(beams);
        for (int b = 0; b <= 4; b += 2)
            for (int c = 0; c <= 4; c += 2) {
                auto width = [](const double *v, int i) {
                    return ((i < 4 ? v[i / 2 + 1] - v[i / 2] : 0.0) + (i > 0 ? v[i / 2] - v[i / 2 - 1] : 0.0)) / 2;
                };
                const bool corner = (b == 0 || b == 4) && (c == 0 || c == 4);
                add_force(m, 1, g.node(4, b, c),
                          {kE * e * width(SolidGrid::ys, b) * width(SolidGrid::zs, c) + (corner ? kE * Ab * e : 0.0), 0,
                           0, 0, 0, 0});
            }
        bar_supports(m);
        for (int b : {0, 4})
            for (int c : {0, 4})
                add_support(m, g.node(0, b, c), {3});   // the members' torsion
        const StaticJob j = finish(m, 1, 3);
        const Outcome o = run_static(next_job(), j);
        ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
        std::vector<int> nodes = all_nodes(j.model);
        nodes.erase(std::remove(nodes.begin(), nodes.end(), orient), nodes.end());
        expect_field(o.u[0], j.model, nodes, [&](const Vec &x) { return Vec{e * x[0], -kNu * e * x[1], -kNu * e * x[2]}; },
                     0, kDisplacementTolerance, "3DSOL8 with 3DBEAM");
        for (int b : {0, 4})
            for (int c : {0, 4})
                for (int a : {0, 2, 4})
                    for (std::size_t d = 3; d < 6; ++d)
                        EXPECT_NEAR(o.u[0].at(g.node(a, b, c))[d], 0.0, kDisplacementTolerance * e) << a << b << c << d;
        EXPECT_EQ(o.u[0].count(orient), 0u);
        EXPECT_NEAR(total(o.sup[0])[0], -kE * (1.0 + 4 * Ab) * e, 1e-5 * kE * e);
    }
    {
        TestModel m;
        m.dim = 2;
        const PlanePatch p = plane_patch(m, 0.0);
        const PlaneMesh mesh = plane_mesh(m, p, 4);
        const double t = 0.2;
        m.idx1 = {KeywordEntry{}, frame_keyword("2DPS4", "M1", 0), frame_keyword("2DBEAM", "M1", 6)};
        m.mp = {kE, kNu, 0, 0, 0, 0, kE, kNu, 0, 0, 0, 0};
        m.idx2 = {KeywordEntry{}, frame_keyword("2DPS4", "G1", 0), frame_keyword("2DBEAM", "G2", 4)};
        m.gp = {t, t, t, t, Ab, 1e-3, 0.8};
        m.groups.push_back(group_of("2DPS4", 1, mesh.elements));
        ModelGroup beams = beam_group({{p.node[6], p.node[7]}, {p.node[7], p.node[8]}});
        for (auto &row : beams.elements) {
            row[0] = 2;
            row[1] = 2;
        }
        m.groups.push_back(beams);
        for (const auto &edge : edges_where(m, mesh, [](const Vec &x) { return x[0] == 2.0; }))
            edge_load(m, 1, edge, {kE * e, 0, 0, 0, 0, 0}, [t](const Vec &) { return t; });
        add_force(m, 1, p.node[8], {kE * Ab * e, 0, 0, 0, 0, 0});
        for (int n = 1; n <= m.node_count(); ++n)
            if (position(m, n)[0] == 0.0)
                add_support(m, n, {0});
        add_support(m, p.node[0], {1});
        const StaticJob j = finish(m, 1, 2);
        const Outcome o = run_static(next_job(), j);
        ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
        expect_field(o.u[0], j.model, all_nodes(j.model), [&](const Vec &x) { return Vec{e * x[0], -kNu * e * x[1], 0.0}; },
                     0, kDisplacementTolerance, "2DPS4 with 2DBEAM");
        for (int n : {p.node[6], p.node[7], p.node[8]})
            EXPECT_NEAR(o.u[0].at(n)[5], 0.0, kDisplacementTolerance * e) << n;
        EXPECT_NEAR(total(o.sup[0])[0], -kE * (t + Ab) * e, 1e-5 * kE * e);
    }
}

// A solid ring patch down to the axis (r from 0 to 2): axial stress s gives
// u_r = -nu s r / E and u_z = s z / E, also at the nodes on the axis.
TEST_P(AxisymmetricPatch, SolidCylinderReachingTheAxis)
{
    const PlaneCase c = GetParam();
    const double s = 30.0;
    TestModel m;
    m.dim = 2;
    const PlanePatch patch = plane_patch(m, 0.0);
    const PlaneMesh mesh = plane_mesh(m, patch, c.nodes);
    properties(m, {c.type}, {});
    m.groups.push_back(group_of(c.type, 0, mesh.elements));
    for (const auto &e : edges_where(m, mesh, [](const Vec &x) { return x[1] == 1.0; }))
        edge_load(m, 1, e, {0, s, 0, 0, 0, 0}, [](const Vec &x) { return kTwoPi * x[0]; });
    for (int n = 1; n <= m.node_count(); ++n)
        if (position(m, n)[1] == 0.0)
            add_support(m, n, {1});
    const StaticJob j = finish(m, 1, 1);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << c.type << o.run.out << o.run.err;
    expect_field(o.u[0], j.model, all_nodes(j.model),
                 [&](const Vec &x) { return Vec{-kNu * s * x[0] / kE, s * x[1] / kE, 0.0}; }, 0, kDisplacementTolerance,
                 c.type);
    EXPECT_NEAR(total(o.sup[0])[1], -kTwoPi / 2 * 4.0 * s, 1e-5 * kTwoPi * 4.0 * s) << c.type;
}

// The load kinds on the 2DTRUSS V: its apex is prescribed in y in every
// load case.  Load case 1: moved by d, the bars pull with 2 EA sin^2 d / L;
// load case 2: held at 0, a node force Q in x given as two records moves it
// Q L / (2 EA cos^2); load case 3: moved by -2d with the same Q as a contact
// force.
TEST_F(FamilyRun, LoadKindsOnATruss)
{
    const double A = 0.01, L = 2.5, Q = 300.0, d = 2e-3;
    TestModel m;
    m.dim = 2;
    add_node(m, -1.5, 2.0);
    add_node(m, 1.5, 2.0);
    const int apex = add_node(m, 0.0, 0.0);
    properties(m, {"2DTRUSS"}, {{A}});
    m.groups.push_back(group_of("2DTRUSS", 1, {{1, 3}, {2, 3}}));
    add_support(m, 1, {0, 1});
    add_support(m, 2, {0, 1});
    add_prescribed(m, 1, apex, 1, d);
    add_prescribed(m, 2, apex, 1, 0.0);
    add_prescribed(m, 3, apex, 1, -2 * d);
    add_force(m, 2, apex, {Q / 4, 0, 0, 0, 0, 0});
    m.f[2].push_back(node_values(apex, {3 * Q / 4}));   // a second record of the same node
    m.contf[3] = {NodeValueRecord{}, node_values(apex, {Q})};
    StaticJob j = finish(m, 3, 2, {1});
    j.model.li[2].flag[0] = 1;
    j.model.li[3].flag[7] = 1;
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const double EA = kE * A, ky = 2 * EA * 0.64 / L, dx = Q * L / (2 * EA * 0.36);
    EXPECT_NEAR(o.u[0].at(apex)[1], d, kDisplacementTolerance * d);
    EXPECT_NEAR(o.u[0].at(apex)[0], 0.0, kDisplacementTolerance * d);
    EXPECT_NEAR(o.prd[0].at(apex)[1], ky * d, 1e-4 * ky * d);
    EXPECT_NEAR(o.u[1].at(apex)[0], dx, kDisplacementTolerance * dx);
    EXPECT_NEAR(o.u[1].at(apex)[1], 0.0, kDisplacementTolerance * dx);
    EXPECT_NEAR(o.u[2].at(apex)[0], dx, kDisplacementTolerance * dx);
    EXPECT_NEAR(o.u[2].at(apex)[1], -2 * d, kDisplacementTolerance * d);
    EXPECT_NEAR(o.prd[2].at(apex)[1], -2 * ky * d, 1e-4 * ky * d);
    for (int lc = 0; lc < 3; ++lc) {
        const auto sup = total(o.sup[static_cast<std::size_t>(lc)]), prd = total(o.prd[static_cast<std::size_t>(lc)]);
        EXPECT_NEAR(sup[0] + prd[0] + (lc == 0 ? 0.0 : Q), 0.0, 1e-5 * Q) << lc;
        EXPECT_NEAR(sup[1] + prd[1], 0.0, 1e-5 * Q) << lc;
    }
}

// Twelve load cases of a 2DBEAM cantilever, case k with the tip force k P:
// every slot of the result files holds its own case.  Loads and supports on
// freedoms the model does not have are reported and ignored: a force on a
// node without elements, a moment about x in a plane job, a support of a
// node without elements; a force of exactly 0 there is not reported.
TEST_F(FamilyRun, ManyLoadCasesAndIgnoredEntries)
{
    const double A = 0.02, I = 4e-5, L = 2.0, P = 100.0;
    const int cases = 12;
    TestModel m;
    m.dim = 2;
    for (int i = 0; i <= 2; ++i)
        add_node(m, L * i / 2, 0.0);
    const int loose = add_node(m, 5.0, 5.0);   // no element
    properties(m, {"2DBEAM"}, {{A, I, 0.0}});
    m.groups.push_back(beam_group({{1, 2}, {2, 3}}));
    add_support(m, 1, {0, 1, 5});
    add_support(m, loose, {0});
    for (int lc = 1; lc <= cases; ++lc) {
        add_force(m, lc, 3, {0, lc * P, 0, 0, 0, 0});
        add_force(m, lc, loose, {lc == 1 ? 1.0 : 0.0, 0, 0, 0, 0, 0});
    }
    add_force(m, 2, 2, {0, 0, 0, 7.0, 0, 0});
    const StaticJob j = finish(m, cases, 2);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const double v = P * L * L * L / (3 * kE * I);
    for (int lc = 1; lc <= cases; ++lc) {
        EXPECT_NEAR(o.u[static_cast<std::size_t>(lc - 1)].at(3)[1], lc * v, kDisplacementTolerance * lc * v) << lc;
        EXPECT_NEAR(o.sup[static_cast<std::size_t>(lc - 1)].at(1)[1], -lc * P, 1e-5 * lc * P) << lc;
        EXPECT_EQ(o.u[static_cast<std::size_t>(lc - 1)].count(loose), 0u) << lc;
    }
    const std::string &out = o.run.out;
    EXPECT_NE(out.find("node 4 freedom ' X' not defined -- ignored"), std::string::npos) << out;
    EXPECT_NE(out.find("node 4 freedom ' X' not defined -- loads ignored"), std::string::npos) << out;
    EXPECT_NE(out.find("node 2 freedom 'RX' not defined -- loads ignored"), std::string::npos) << out;
    // reported once: only load case 1 has a nonzero force on the loose node
    EXPECT_EQ(out.find("node 4 freedom ' X' not defined -- loads ignored"),
              out.rfind("node 4 freedom ' X' not defined -- loads ignored"));
}

// A horizontal 3DBEAM L: arm 1 along x (length a) clamped at the origin,
// arm 2 along y (length b) from its end, both with their local y axis
// vertical (orientation nodes above them).  Load case 1, a vertical force P
// at the tip: both arms bend in their local x-y plane (Iz, ky) and arm 1
// twists by P b:  P (a^3 + b^3) / (3 E Iz) + P b^2 a / (G It) +
// P (a + b) / (ky G A).  Load case 2, a force Q along x at the tip: arm 2
// bends in its local x-z plane (Iy, kz), arm 1 stretches and bends in its
// x-z plane under the moment Q b, turning arm 2 by Q b a / (E Iy):
// Q b^3 / (3 E Iy) + Q b / (kz G A) + Q a / (E A) + Q b^2 a / (E Iy).
TEST_F(FamilyRun, SpaceFrame3DBEAMBendingAndTorsion)
{
    const BeamSection sec;
    const double a = 1.5, b = 1.0, P = 2000.0, Q = 1500.0, G = shear_modulus(sec);
    const int n = 3;
    TestModel m;
    beam_properties_3d(m, sec);
    for (int i = 0; i <= n; ++i)
        add_node(m, a * i / n, 0.0, 0.0);
    for (int i = 1; i <= n; ++i)
        add_node(m, a, b * i / n, 0.0);
    const int tip = 2 * n + 1;
    const int up1 = add_node(m, 0.0, 0.0, 1.0), up2 = add_node(m, a, 0.0, 1.0);
    std::vector<std::array<int, 3>> members;
    for (int i = 1; i <= n; ++i)
        members.push_back({i, i + 1, up1});
    for (int i = n + 1; i <= 2 * n; ++i)
        members.push_back({i, i + 1, up2});
    m.groups.push_back(beam_group_3d(members));
    add_support(m, 1, {0, 1, 2, 3, 4, 5});
    add_force(m, 1, tip, {0, 0, P, 0, 0, 0});
    add_force(m, 2, tip, {Q, 0, 0, 0, 0, 0});
    const StaticJob j = finish(m, 2, 3);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const double w = P * (a * a * a + b * b * b) / (3 * sec.E * sec.Iz) + P * b * b * a / (G * sec.It) +
                     P * (a + b) / (sec.ky * G * sec.A);
    const double ux = Q * b * b * b / (3 * sec.E * sec.Iy) + Q * b / (sec.kz * G * sec.A) + Q * a / (sec.E * sec.A) +
                      Q * b * b * a / (sec.E * sec.Iy);
    EXPECT_NEAR(o.u[0].at(tip)[2], w, kDisplacementTolerance * w);
    EXPECT_NEAR(o.u[1].at(tip)[0], ux, kDisplacementTolerance * ux);
    // the twist of arm 1 at the joint: P b a / (G It) about x
    EXPECT_NEAR(o.u[0].at(n + 1)[3], P * b * a / (G * sec.It), kDisplacementTolerance * P * b * a / (G * sec.It));
    // the clamp: force -P, moments P b about x and -P a about y
    EXPECT_NEAR(o.sup[0].at(1)[2], -P, 1e-5 * P);
    EXPECT_NEAR(o.sup[0].at(1)[3], -P * b, 1e-5 * P * b);
    EXPECT_NEAR(o.sup[0].at(1)[4], P * a, 1e-5 * P * a);
    EXPECT_NEAR(o.sup[1].at(1)[0], -Q, 1e-5 * Q);
    EXPECT_NEAR(o.sup[1].at(1)[5], Q * b, 1e-5 * Q * b);
}

// A 3DSOL20 bar of 8 x 3 x 3 cells (length 4, section 1.5 x 1.5), nodes
// numbered along the bar, so that the prescribed end x = 4 lies in the last
// blocks of the skyline store.  The end moved by d gives the exact uniform
// strain; a tiny memory budget (many blocks) and a partitioned store give
// the same bits as one block.
TEST_F(FamilyRun, QuadraticSolidBarOverManyBlocksAndPartitions)
{
    const int cx = 8, cy = 3, cz = 3;
    const double Lx = 4.0, Ly = 1.5, Lz = 1.5, d = 4e-4;
    TestModel m;
    m.dim = 3;
    std::map<std::array<int, 3>, int> node;
    for (int a = 0; a <= 2 * cx; ++a)
        for (int b = 0; b <= 2 * cy; ++b)
            for (int c = 0; c <= 2 * cz; ++c)
                if (a % 2 + b % 2 + c % 2 <= 1)
                    node[{a, b, c}] = add_node(m, Lx * a / (2 * cx), Ly * b / (2 * cy), Lz * c / (2 * cz));
    std::vector<std::vector<int>> elements;
    for (int i = 0; i < cx; ++i)
        for (int j = 0; j < cy; ++j)
            for (int k = 0; k < cz; ++k) {
                const int a = 2 * i, b = 2 * j, c = 2 * k;
                const std::array<std::array<int, 3>, 8> h = {{{a + 2, b + 2, c + 2}, {a, b + 2, c + 2},
                                                               {a, b, c + 2}, {a + 2, b, c + 2},
                                                               {a + 2, b + 2, c}, {a, b + 2, c},
                                                               {a, b, c}, {a + 2, b, c}}};
                std::vector<int> e;
                for (const auto &p : h)
                    e.push_back(node.at(p));
                const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
                for (const auto &ed : edges) {
                    const auto &p = h[static_cast<std::size_t>(ed[0])], &q = h[static_cast<std::size_t>(ed[1])];
                    e.push_back(node.at({(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2}));
                }
                elements.push_back(e);
            }
    properties(m, {"3DSOL20"}, {});
    m.groups.push_back(group_of("3DSOL20", 0, elements));
    for (int n = 1; n <= m.node_count(); ++n) {
        const Vec p = position(m, n);
        if (p[0] == Lx)
            add_prescribed(m, 1, n, 0, d);
        if (p[0] != 0.0)
            continue;
        add_support(m, n, {0});
        if (p[1] == 0.0 && p[2] == 0.0)
            add_support(m, n, {1, 2});
        if (p[1] == Ly && p[2] == 0.0)
            add_support(m, n, {2});
        if (p[1] == 0.0 && p[2] == Lz)
            add_support(m, n, {1});
    }
    const StaticJob j = finish(m, 1, 3, {1});
    const std::string job = next_job();
    const Outcome o = run_once(job, j, {"-a1", "-ns"}, 3);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const double e = d / Lx;
    expect_field(o.u[0], j.model, all_nodes(j.model), [&](const Vec &x) { return Vec{e * x[0], -kNu * e * x[1], -kNu * e * x[2]}; },
                 0, kDisplacementTolerance, "3DSOL20 bar");
    EXPECT_NEAR(total(o.prd[0])[0], kE * Ly * Lz * e, 1e-5 * kE * Ly * Lz * e);
    const std::vector<unsigned char> reference = read_file_bytes(result_path(job, "DEFPLOT"));
    const std::vector<unsigned char> reference_prd = read_file_bytes(result_path(job, "PRD_REAC"));
    ProgramRun r = solvixcon(job, {"-a1", "-ns", "-m1"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("block 3 (of"), std::string::npos) << r.out;
    EXPECT_EQ(read_file_bytes(result_path(job, "DEFPLOT")), reference);
    EXPECT_EQ(read_file_bytes(result_path(job, "PRD_REAC")), reference_prd);
    {
        std::string stfpart;
        make_input_filename(stfpart, job, "STFPART", 3);
        write_file_bytes(stfpart, "1\n" + folder.path + "/part2 1\n" + folder.path + "/part3 2000\n");
    }
    r = solvixcon(job, {"-a1", "-ns", "-sp", "-m1"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("partitioning of global stiffness file"), std::string::npos) << r.out;
    EXPECT_EQ(read_file_bytes(result_path(job, "DEFPLOT")), reference);
    EXPECT_EQ(read_file_bytes(result_path(job, "PRD_REAC")), reference_prd);
}

// Supports and prescriptions that the set-up refuses leave the run as if
// they were not there: a second record for a supported freedom, a
// prescription of a supported freedom (the only prescription of the job, so
// no prescribed freedom remains), and a support of a rotation in a truss
// job (the only record of another job, so no support remains: the truss is
// held by prescribed displacements of 0).
TEST_F(FamilyRun, RefusedSupportsAndPrescriptions)
{
    const double A = 0.01, L = 2.5, P = -800.0;
    const double dy = P * L / (2 * kE * A * 0.64);
    {
        TestModel m;
        m.dim = 2;
        add_node(m, -1.5, 2.0);
        add_node(m, 1.5, 2.0);
        add_node(m, 0.0, 0.0);
        properties(m, {"2DTRUSS"}, {{A}});
        m.groups.push_back(group_of("2DTRUSS", 1, {{1, 3}, {2, 3}}));
        add_support(m, 1, {0, 1});
        add_support(m, 2, {0, 1});
        m.sup.push_back(support(1, {1}));   // again
        add_force(m, 1, 3, {0, P, 0, 0, 0, 0});
        add_prescribed(m, 1, 2, 0, 0.001);   // node 2 is held in x
        const StaticJob j = finish(m, 1, 2, {0, 1});
        const Outcome o = run_static(next_job(), j);
        ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
        EXPECT_NE(o.run.out.find("node 1 freedom ' Y' suppressed more than once -- additional suppr. ignored"),
                  std::string::npos)
            << o.run.out;
        EXPECT_NE(o.run.out.find("node 2 freedom ' X' prescribing not allowed -- ignored"), std::string::npos)
            << o.run.out;
        EXPECT_NEAR(o.u[0].at(3)[1], dy, kDisplacementTolerance * std::fabs(dy));
        EXPECT_NEAR(o.u[0].at(2)[0], 0.0, kDisplacementTolerance * std::fabs(dy));
        EXPECT_NEAR(o.sup[0].at(1)[1], -P / 2, 1e-5 * std::fabs(P));
        EXPECT_TRUE(o.prd[0].empty());
    }
    {
        TestModel m;
        m.dim = 3;
        add_node(m, -1.5, 2.0, 0.0);
        add_node(m, 1.5, 2.0, 0.0);
        add_node(m, 0.0, 0.0, 0.0);
        add_node(m, 0.0, 2.0, 1.0);
        properties(m, {"3DTRUSS"}, {{A}});
        m.groups.push_back(group_of("3DTRUSS", 1, {{1, 3}, {2, 3}, {4, 3}}));
        add_support(m, 3, {3});   // a rotation: no such freedom
        for (int n = 1; n <= 2; ++n)
            for (int d = 0; d < 3; ++d)
                add_prescribed(m, 1, n, d, 0.0);
        for (int d = 0; d < 3; ++d)
            add_prescribed(m, 1, 4, d, 0.0);
        add_force(m, 1, 3, {0, P, 0, 0, 0, 0});
        const StaticJob j = finish(m, 1, 3, {0, 1});
        const Outcome o = run_static(next_job(), j);
        ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
        EXPECT_NE(o.run.out.find("node 3 freedom 'RX' not defined -- ignored"), std::string::npos) << o.run.out;
        EXPECT_TRUE(o.sup[0].empty());
        // the prescribed nodes take the load
        EXPECT_NEAR(total(o.prd[0])[1], -P, 1e-5 * std::fabs(P));
    }
}

// Prescribed rotations: the tip of a 3DBEAM cantilever along x turned by
// tx about x and tz about z (ry left free between them).  The twist needs
// the torque G It tx / L, the end rotation the moment E Iz tz / L (constant
// moment, no shear) and lifts the tip by tz L / 2; the clamp holds the
// opposite moments.
TEST_F(FamilyRun, PrescribedRotations3DBEAM)
{
    const BeamSection sec;
    const double L = 2.0, tx = 0.01, tz = 0.004, G = shear_modulus(sec);
    StaticJob j = cantilever_3DBEAM_job(4, L, 0.0, sec);
    TestModel &m = j.model;
    m.f.clear();
    add_prescribed(m, 1, 5, 3, tx);
    add_prescribed(m, 1, 5, 5, tz);
    j = finish(m, 1, 3, {1});
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const auto &tip = o.u[0].at(5);
    EXPECT_NEAR(tip[3], tx, kDisplacementTolerance * tx);
    EXPECT_NEAR(tip[5], tz, kDisplacementTolerance * tz);
    EXPECT_NEAR(tip[4], 0.0, kDisplacementTolerance * tz);
    EXPECT_NEAR(tip[1], tz * L / 2, kDisplacementTolerance * tz * L);
    EXPECT_NEAR(tip[2], 0.0, kDisplacementTolerance * tz * L);
    const double T = G * sec.It * tx / L, M = sec.E * sec.Iz * tz / L;
    EXPECT_NEAR(o.prd[0].at(5)[3], T, 1e-4 * T);
    EXPECT_NEAR(o.prd[0].at(5)[5], M, 1e-4 * M);
    EXPECT_NEAR(o.prd[0].at(5)[4], 0.0, 1e-4 * M);
    EXPECT_NEAR(o.sup[0].at(1)[3], -T, 1e-4 * T);
    EXPECT_NEAR(o.sup[0].at(1)[5], -M, 1e-4 * M);
    EXPECT_NEAR(o.sup[0].at(1)[1], 0.0, 1e-4 * M / L);
}

// A 3DSH4 skin on the face y = 0 of a 3DSOL8 bar: in uniform tension e the
// skin's membrane strains (e, -nu e) are the bar's, its stress is E e along
// the bar and 0 across it, so the end forces are E e of the bar's section
// plus E e t of the skin's end edge, and the skin neither bends nor turns.
// One skin node is held in its rotations (the drilling springs resist only
// differences of the drilling rotations).
TEST_F(FamilyRun, ShellSkinOnASolidBar)
{
    const double e = 1.5e-4, ts = 0.05;
    TestModel m;
    m.dim = 3;
    SolidGrid g{m, false};
    const auto elements = solid_elements(g, "3DSOL8");
    m.idx1 = {KeywordEntry{}, frame_keyword("3DSOL8", "M1", 0), frame_keyword("3DSH4", "M1", 6)};
    m.mp = {kE, kNu, 0, 0, 0, 0, kE, kNu, 0, 0, 0, 0};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DSH4", "G1", 0)};
    m.gp = {ts, ts, ts, ts};
    m.groups.push_back(group_of("3DSOL8", 0, elements));
    std::vector<std::vector<int>> skin;
    for (int a = 0; a < 4; a += 2)
        for (int c = 0; c < 4; c += 2)
            skin.push_back({g.node(a, 0, c), g.node(a + 2, 0, c), g.node(a + 2, 0, c + 2), g.node(a, 0, c + 2)});
    ModelGroup shells = group_of("3DSH4", 1, skin);
    for (auto &row : shells.elements)
        row[0] = 2;
    m.groups.push_back(shells);
    auto width = [](const double *v, int i) {
        return ((i < 4 ? v[i / 2 + 1] - v[i / 2] : 0.0) + (i > 0 ? v[i / 2] - v[i / 2 - 1] : 0.0)) / 2;
    };
    for (int b = 0; b <= 4; b += 2)
        for (int c = 0; c <= 4; c += 2)
            add_force(m, 1, g.node(4, b, c),
                      {kE * e * width(SolidGrid::ys, b) * width(SolidGrid::zs, c) +
                           (b == 0 ? kE * e * ts * width(SolidGrid::zs, c) : 0.0),
                       0, 0, 0, 0, 0});
    bar_supports(m);
    add_support(m, g.node(0, 0, 0), {3, 4, 5});
    const StaticJob j = finish(m, 1, 3);
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    expect_field(o.u[0], j.model, all_nodes(j.model), [&](const Vec &x) { return Vec{e * x[0], -kNu * e * x[1], -kNu * e * x[2]}; },
                 0, kDisplacementTolerance, "3DSOL8 with 3DSH4");
    for (const auto &element : skin)
        for (int n : element)
            for (std::size_t d = 3; d < 6; ++d)
                EXPECT_NEAR(o.u[0].at(n)[d], 0.0, kDisplacementTolerance * e) << n << " " << d;
    EXPECT_NEAR(total(o.sup[0])[0], -kE * e * (1.0 + ts * 1.0), 1e-5 * kE * e);
}

// A 2DBEAM cantilever on the input nodes 5, 100, 30000 and 39000 of a job
// of 40000 nodes (the others carry no element), numbered in reverse by the
// renumbering table: internal numbers above 32767 in the 16-bit table of
// data version 2, and renumbered by both methods of analysis type 1, which
// give the four nodes the numbers 1 to 4 and every other node 0.  Every form
// gives the tip deflection P L^3 / (3 E I).
TEST_F(FamilyRun, SparseNodeNumbersAndLargeInternalNumbers)
{
    const double A = 0.02, I = 4e-5, L = 3.0, P = 50.0;
    const int n = 40000, used[4] = {5, 100, 30000, 39000};
    TestModel m;
    m.dim = 2;
    for (int k = 1; k <= n; ++k)
        add_node(m, 1000.0 + k, 7.0);
    for (int i = 0; i < 4; ++i)
        m.coords[static_cast<std::size_t>(used[i])] = NodeTriple{L * i / 3, 0.0, 0.0};
    properties(m, {"2DBEAM"}, {{A, I, 0.0}});
    m.groups.push_back(beam_group({{used[0], used[1]}, {used[1], used[2]}, {used[2], used[3]}}));
    add_support(m, used[0], {0, 1, 5});
    add_force(m, 1, used[3], {0, P, 0, 0, 0, 0});
    StaticJob j = finish(m, 1, 2);
    const double v = P * L * L * L / (3 * kE * I);
    std::vector<std::int32_t> reverse(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 1; k <= n; ++k)
        reverse[static_cast<std::size_t>(k)] = n + 1 - k;
    const struct {
        const char *name;
        bool stored;   // the reversed table as REM
        std::int32_t version;
        std::vector<std::string> options;
        bool renumbers;   // the run writes its own REM
    } forms[] = {
        {"v3", false, 3, {"-a1", "-ns", "-b0"}, false},
        {"v2", false, 2, {"-a1", "-ns", "-b0"}, false},
        {"v3 renumbered", true, 3, {"-a1", "-ns", "-b0"}, false},
        {"v2 renumbered", true, 2, {"-a1", "-ns", "-b0"}, false},
        {"v3 reverse Cuthill-McKee", true, 3, {"-a1", "-ns"}, true},
        {"v3 Gibbs-Poole-Stockmeyer", true, 3, {"-a1", "-ns", "-optbw", "2"}, true},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.name);
        StaticJob form = j;
        if (f.stored)
            form.model.rem = reverse;
        const std::string job = next_job();
        const Outcome o = run_once(job, form, f.options, f.version);
        ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
        ASSERT_EQ(o.u[0].size(), 4u);
        EXPECT_NEAR(o.u[0].at(used[3])[1], v, kDisplacementTolerance * v);
        EXPECT_NEAR(o.u[0].at(used[2])[1], P * 4 * (9 - 2) / (6 * kE * I), kDisplacementTolerance * v);
        EXPECT_NEAR(o.sup[0].at(used[0])[1], -P, 1e-5 * P);
        if (f.renumbers) {
            // the renumbering replaced the stored table
            std::string path;
            make_input_filename(path, job, "REM", 3);
            const std::vector<unsigned char> rem = read_file_bytes(path);
            ASSERT_EQ(rem.size(), static_cast<std::size_t>(kFileHeaderSize) + 4 * (n + 1));
            std::vector<int> numbers;
            for (int k = 1; k <= n; ++k) {
                const std::int32_t x = get_le_int32(rem.data() + kFileHeaderSize + 4 * k);
                if (x != 0)
                    numbers.push_back(x);
            }
            std::sort(numbers.begin(), numbers.end());
            EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
        }
    }
}

// The distortion rule in a whole run: the middle node of the 3DSOL8 bar
// moved so far that every element's weighted distortion angle exceeds 60
// degrees, so each is formed as the plain trilinear hexahedron, which
// reproduces the uniform strain exactly.  With "-nd" the incompatible-mode
// element is kept, and on such a mesh it does not.
TEST_F(FamilyRun, DistortionRuleSwitchesHexahedraInTheRun)
{
    const double s = 40.0;
    TestModel m;
    m.dim = 3;
    SolidGrid g{m, true};
    g.shift = {0.45, 0.3, 0.25};
    const auto elements = solid_elements(g, "3DSOL8");
    std::vector<double> xyz = {0.0};
    for (std::size_t n = 1; n < m.coords.size(); ++n)
        xyz.insert(xyz.end(), m.coords[n].begin(), m.coords[n].end());
    for (const auto &e : elements) {
        std::int32_t nodes[9] = {};
        for (std::size_t i = 0; i < 8; ++i)
            nodes[i + 1] = e[i];
        ASSERT_GT(hexa_distortion_angle(nodes, 0, xyz.data()), 60.0);
    }
    properties(m, {"3DSOL8"}, {});
    m.groups.push_back(group_of("3DSOL8", 0, elements));
    auto width = [](const double *v, int i) {
        return ((i < 4 ? v[i / 2 + 1] - v[i / 2] : 0.0) + (i > 0 ? v[i / 2] - v[i / 2 - 1] : 0.0)) / 2;
    };
    for (int b = 0; b <= 4; b += 2)
        for (int c = 0; c <= 4; c += 2)
            add_force(m, 1, g.node(4, b, c), {s * width(SolidGrid::ys, b) * width(SolidGrid::zs, c), 0, 0, 0, 0, 0});
    bar_supports(m);
    const StaticJob j = finish(m, 1, 3);
    const double e = s / kE;
    auto field = [e](const Vec &x) { return Vec{e * x[0], -kNu * e * x[1], -kNu * e * x[2]}; };
    const Outcome o = run_static(next_job(), j);
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    expect_field(o.u[0], j.model, all_nodes(j.model), field, 0, kDisplacementTolerance, "3DSOL8 switched");
    const Outcome kept = run_once(next_job(), j, {"-a1", "-ns", "-nd"}, 3);
    ASSERT_EQ(kept.run.status, 0) << kept.run.out;
    double worst = 0.0;
    for (const auto &[node, u] : kept.u[0]) {
        const Vec exact = field(position(j.model, node));
        for (std::size_t d = 0; d < 3; ++d)
            worst = std::max(worst, std::fabs(u[d] - exact[d]));
    }
    EXPECT_GT(worst, 1e-3 * 2 * e);
}

// Orthotropic 2DPSO4 on rectangles whose first edge runs along x (the
// material axes): tension s along x strains the patch by
// (Q22, -Q12) s / (Q11 Q22 - Q12^2); turned by 90 degrees (first edges
// along y) the same stress meets the stiffness Q22 instead.
TEST_F(FamilyRun, OrthotropicPlate2DPSO4)
{
    const double Q11 = 3e5, Q22 = 1e5, Q12 = 2.4e4, Q66 = 4e4, s = 30.0, t = 0.1;
    const double xs[3] = {0.0, 0.9, 2.0}, ys[3] = {0.0, 0.4, 1.0};
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned);
        TestModel m;
        m.dim = 2;
        int node[3][3];
        for (int jj = 0; jj < 3; ++jj)
            for (int i = 0; i < 3; ++i)
                node[i][jj] = add_node(m, xs[i], ys[jj]);
        std::vector<std::vector<int>> elements;
        for (int jj = 0; jj < 2; ++jj)
            for (int i = 0; i < 2; ++i) {
                const int a = node[i][jj], b = node[i + 1][jj], c = node[i + 1][jj + 1], d = node[i][jj + 1];
                // counter-clockwise, first edge along x or, turned, along y
                elements.push_back(turned ? std::vector<int>{b, c, d, a} : std::vector<int>{a, b, c, d});
            }
        m.idx1 = {KeywordEntry{}, frame_keyword("2DPSO4", "M1", 0)};
        m.mp = {Q11, Q22, Q12, Q66, 0.0, 0.0};
        m.idx2 = {KeywordEntry{}, frame_keyword("2DPSO4", "G1", 0)};
        m.gp = {t, t, t, t};
        m.groups.push_back(group_of("2DPSO4", 1, elements));
        for (int jj = 0; jj < 3; ++jj) {
            const double w = ((jj < 2 ? ys[jj + 1] - ys[jj] : 0.0) + (jj > 0 ? ys[jj] - ys[jj - 1] : 0.0)) / 2;
            add_force(m, 1, node[2][jj], {s * t * w, 0, 0, 0, 0, 0});
            add_support(m, node[0][jj], {0});
        }
        add_support(m, node[0][0], {1});
        const StaticJob j = finish(m, 1, 2);
        const Outcome o = run_static(next_job(), j);
        ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
        const double det = Q11 * Q22 - Q12 * Q12;
        const double along = (turned ? Q11 : Q22) * s / det, across = -Q12 * s / det;
        expect_field(o.u[0], j.model, all_nodes(j.model), [&](const Vec &x) { return Vec{along * x[0], across * x[1], 0.0}; },
                     0, kDisplacementTolerance, "2DPSO4");
    }
}

} // namespace

// The compact store: its structure from element freedom lists, the
// assembled values of real jobs of every element family against the
// skyline store of the same job, the invariants, the product, the penalty
// rule and the reports, and the files and memjob slots with their round
// trips and damaged forms.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/memory.h"
#include "equations/setup_fixture.h"
#include "solver/elements/element_frame.h"
#include "solver/elements/element_types.h"
#include "solver/equations/compact_matrix.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/penalties.h"
#include "solver/equations/skyline_setup.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/memjob.h"
#include "solver/frame/node_coordinates.h"
#include "support/static_models.h"

namespace {

// ---------------------------------------------------------------- models

using Lattice = std::map<std::array<int, 3>, int>;

// Returns the node at a lattice point and creates it on first use. Elements that ask for the same
// point thus share one node number, which is what couples them in the assembled matrix.
int lattice_node(TestModel &m, Lattice &nodes, const std::array<int, 3> &p, double scale = 0.5)
{
    auto it = nodes.find(p);
    if (it != nodes.end())
        return it->second;
    // Slot 0 is a placeholder, so the first real node gets number 1.
    if (m.coords.empty())
        m.coords.push_back(NodeTriple{0.0, 0.0, 0.0});
    // an uneven lattice, so that no two elements are alike (x = 0 and y = 0
    // stay planes)
    const double x = scale * p[0] + 0.03 * p[0] * p[1], y = scale * p[1] + 0.02 * p[0] * p[1],
                 z = scale * p[2] + 0.01 * p[0] * p[1];
    // The uneven terms contain p[0] * p[1] and vanish on both axes. Point (1, 2, 0) at scale 0.5
    // lies at (0.56, 1.04, 0.02), while a point with p[0] = 0 has x exactly 0.0, which finish_job
    // relies on to find the supports.
    m.coords.push_back(NodeTriple{x, y, z});
    const int n = static_cast<int>(m.coords.size()) - 1;
    nodes[p] = n;
    return n;
}

// Builds a group from node lists that must be non-empty and of equal length, as the first one sets
// the sizes for all. Three nodes give 5 values per element (material, geometry, nodes) and layout
// 3001. A geo of 0 goes with models that have no geometric properties.
ModelGroup group_of(const std::string &type, int geo, const std::vector<std::vector<int>> &elements)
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

// Supports on the nodes at x = 0 (the given directions), a force and a
// prescribed displacement at the last node.
StaticJob finish_job(TestModel m, std::initializer_list<int> held, int prescribed_direction, int dimension)
{
    // Entry 0 is a placeholder here and in the lists below; records count from 1.
    m.sup = {SuppressionRecord{}};
    // The exact comparison with 0.0 works because lattice_node computes x as a sum of zero
    // products on that plane. A lattice shifted off x = 0 gets no support from this loop.
    for (int k = 1; k <= m.node_count(); ++k)
        if (m.coords[static_cast<std::size_t>(k)][0] == 0.0)
            m.sup.push_back(support(k, held));
    // The node created last carries both the force and the prescribed displacement, so the order
    // in which a caller asks for lattice points decides where they act.
    const int last = m.node_count();
    m.li = {LoadIndices{}, load_flags({0, 1})};
    m.f[1] = {NodeValueRecord{}, node_values(last, {1.0, 2.0, 3.0})};
    m.presd[1] = {NodeValueRecord{}, prescribed(last, prescribed_direction, 1e-3)};
    return StaticJob{m, static_glv(m, 1, dimension)};
}

// Fills the single material and, when asked, the geometric values, one thickness per element node.
// With thickness_values = 0 neither idx2 nor gp is set, so the group must then use geometry 0.
void continuum_properties(TestModel &m, const std::string &type, int thickness_values)
{
    m.idx1 = {KeywordEntry{}, frame_keyword(type.c_str(), "M1", 0)};
    m.mp = {2.0e5, 0.3, 0.0, 0.0, 0.0, 0.0};
    if (thickness_values > 0) {
        m.idx2 = {KeywordEntry{}, frame_keyword(type.c_str(), "G1", 0)};
        m.gp.assign(static_cast<std::size_t>(thickness_values), 0.2);
    }
}

// A 2 x 2 patch of quadrilaterals in the plane, as triangles (3), quads (4)
// or eight-node quads (8); dimension 1 is the axisymmetric form (radii from 1).
StaticJob plane_job(const std::string &type, int nodes, bool thickness, int dimension)
{
    TestModel m;
    m.dim = 2;
    Lattice lattice;
    // With the default scale of 0.5 a shift of two lattice steps moves the inner edge to x = 1,
    // which keeps the axisymmetric elements away from radius 0.
    const int shift = dimension == 1 ? 2 : 0;
    auto at = [&](int a, int b) { return lattice_node(m, lattice, {a + shift, b, 0}); };
    std::vector<std::vector<int>> elements;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            // A cell spans two lattice steps, which leaves the odd indices free for the mid-side
            // nodes of the eight-node form.
            const int a = 2 * i, b = 2 * j;
            const int q[4] = {at(a, b), at(a + 2, b), at(a + 2, b + 2), at(a, b + 2)};
            if (nodes == 3) {
                // Both triangles use the diagonal from q[0] to q[2] and keep the turning sense of
                // the quadrilateral.
                elements.push_back({q[0], q[1], q[2]});
                elements.push_back({q[0], q[2], q[3]});
            } else if (nodes == 4) {
                elements.push_back({q[0], q[1], q[2], q[3]});
            } else {
                // The mid-side nodes follow the corners in the order of the edges 1-2, 2-3, 3-4
                // and 4-1. Adjacent cells ask for the same lattice point on a common edge and so
                // get the same node.
                elements.push_back({q[0], q[1], q[2], q[3], at(a + 1, b), at(a + 2, b + 1), at(a + 1, b + 2),
                                    at(a, b + 1)});
            }
        }
    continuum_properties(m, type, thickness ? nodes : 0);
    m.groups.push_back(group_of(type, thickness ? 1 : 0, elements));
    StaticJob j = finish_job(m, {0, 1}, 0, dimension);
    if (dimension == 1) {   // no node on the axis: held axially at the bottom instead
        // The shift left finish_job without a node at x = 0, so its support list holds just the
        // placeholder. It is rebuilt from the nodes at y = 0, held in direction 1.
        j.model.sup = {SuppressionRecord{}};
        for (int k = 1; k <= j.model.node_count(); ++k)
            if (j.model.coords[static_cast<std::size_t>(k)][1] == 0.0)
                j.model.sup.push_back(support(k, {1}));
        // The global variables were derived from the model before its supports were replaced, so
        // they are derived again.
        j.glv = static_glv(j.model, 1, dimension);
    }
    return j;
}

// A box of 2 x 1 x 1 cells as hexahedra (8, 20 nodes), tetrahedra (4) or
// wedges (6, 15 nodes), node orders as the element routines expect them.
StaticJob solid_job(const std::string &type)
{
    TestModel m;
    m.dim = 3;
    Lattice lattice;
    auto id = [&](const std::array<int, 3> &p) { return lattice_node(m, lattice, p); };
    // Corners of an edge differ by 0 or 2 in lattice steps, so the integer halving is exact: (2,
    // 2, 2) and (0, 2, 2) give (1, 2, 2).
    auto mid = [&](const std::array<int, 3> &p, const std::array<int, 3> &q) {
        return id({(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2});
    };
    std::vector<std::vector<int>> out;
    for (int i = 0; i < 2; ++i) {
        const int a = 2 * i, b = 0, c = 0;
        // The face at c + 2 comes first and the face at c second, both in the same turning order,
        // so corner v + 4 lies straight below corner v. The edge table for 3DSOL20 depends on
        // this.
        const std::array<std::array<int, 3>, 8> h = {{{a + 2, b + 2, c + 2}, {a, b + 2, c + 2}, {a, b, c + 2},
                                                       {a + 2, b, c + 2}, {a + 2, b + 2, c}, {a, b + 2, c},
                                                       {a, b, c}, {a + 2, b, c}}};
        if (type == "3DSOL8" || type == "3DSOL20") {
            std::vector<int> e;
            for (const auto &p : h)
                e.push_back(id(p));
            if (type == "3DSOL20") {
                // Four edges of the first face, four of the second, then the four that join them.
                // Entry {0, 4} is the mid-node between the first corners of the two faces.
                const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
                for (const auto &ed : edges)
                    e.push_back(mid(h[static_cast<std::size_t>(ed[0])], h[static_cast<std::size_t>(ed[1])]));
            }
            out.push_back(e);
        } else if (type == "3DSOL4") {
            // Six tetrahedra fill a cell, one for each order of stepping along the three axes from
            // corner (a, b, c) to the opposite one. The order {0, 1, 2} in the first cell visits
            // (0,0,0), (2,0,0), (2,2,0), (2,2,2). All six share the cell diagonal.
            const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
            for (const auto &pm : perms) {
                std::array<int, 3> p = {a, b, c};
                std::vector<int> e = {id(p)};
                for (int s = 0; s < 3; ++s) {
                    p[static_cast<std::size_t>(pm[s])] += 2;
                    e.push_back(id(p));
                }
                out.push_back(e);
            }
        } else {
            const std::array<std::array<int, 2>, 4> r = {{{a, b}, {a + 2, b}, {a + 2, b + 2}, {a, b + 2}}};
            // The base rectangle is cut along the diagonal from r[0] to r[2]. Each triangle is
            // then raised by two lattice steps, with vertex v + 3 above vertex v.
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
                    // Edges of the lower triangle, edges of the upper one, then the three
                    // uprights, in the numbering of w.
                    const int edges[9][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {0, 3}, {1, 4}, {2, 5}};
                    for (const auto &ed : edges)
                        e.push_back(mid(w[static_cast<std::size_t>(ed[0])], w[static_cast<std::size_t>(ed[1])]));
                }
                out.push_back(e);
            }
        }
    }
    continuum_properties(m, type, 0);
    m.groups.push_back(group_of(type, 0, out));
    return finish_job(m, {0, 1, 2}, 2, 3);
}

// The clamped plate of 3 x 3 shells, as quadrilaterals or two triangles
// per cell, with a prescribed rotation.
StaticJob shell_job(const std::string &type)
{
    // Starts from the plate model and changes it in place. The triangle form keeps the nodes,
    // supports and loads of the quadrilateral one and replaces the group, the keywords and the
    // thicknesses.
    StaticJob j = plate_3DSH4_job(3);
    TestModel &m = j.model;
    if (type == "3DSH3") {
        ModelGroup g;
        g.eltype = "3DSH3";
        g.values_per_element = 5;
        g.layout = 3001;
        // A row is material, geometry and four nodes, so the nodes are q[2] to q[5]. The cut runs
        // from q[2] to q[4], giving (q2, q3, q4) and (q2, q4, q5).
        for (const auto &q : m.groups[0].elements) {
            g.elements.push_back({1, 1, q[2], q[3], q[4]});
            g.elements.push_back({1, 1, q[2], q[4], q[5]});
        }
        m.groups[0] = g;
        m.idx1 = {KeywordEntry{}, frame_keyword("3DSH3", "M1", 0)};
        m.idx2 = {KeywordEntry{}, frame_keyword("3DSH3", "G1", 0)};
        // One thickness per node of the element: three for the triangle.
        m.gp = {0.01, 0.01, 0.01};
    }
    m.li[1] = load_flags({0, 1});
    m.presd[1] = {NodeValueRecord{}, prescribed(10, 3, 1e-4)};
    // Derived last, after the group, the load flags and the prescribed values have reached their
    // final form.
    j.glv = static_glv(m, 1, 3);
    return j;
}

// The 3DBEAM cantilever on a 3DSPTRAN spring to ground, with a prescribed
// displacement; its orientation node belongs to no element.
StaticJob beam_spring_job()
{
    StaticJob j = cantilever_3DBEAM_job(4, 2.0, 1000.0);
    TestModel &m = j.model;
    m.coords.push_back(NodeTriple{2.0, 0.5, 0.0});
    const int ground = m.node_count();
    // The keyword stores the offset of the spring's values in gp, so it has to be made before they
    // are appended; afterwards gp.size() would point past them.
    m.idx2.push_back(frame_keyword("3DSPTRAN", "G2", static_cast<std::int32_t>(m.gp.size())));
    std::vector<double> spring(17, 0.0);
    spring[1] = 5e5;
    spring[2] = 3e5;
    m.gp.insert(m.gp.end(), spring.begin(), spring.end());
    ModelGroup g;
    g.eltype = "3DSPTRAN";
    g.values_per_element = 4;
    g.layout = 2001;
    // Material 0, geometry 2, then the two nodes: the spring takes its constants from the second
    // geometric record and uses no material.
    g.elements.push_back({0, 2, 5, ground});
    m.groups.push_back(g);
    m.sup.push_back(support(ground, {0, 1, 2}));
    m.li[1] = load_flags({0, 1});
    m.presd[1] = {NodeValueRecord{}, prescribed(3, 2, 1e-3)};
    j.glv = static_glv(m, 1, 3);
    return j;
}

// A pyramid of 3DTRUSS bars on a square base held at its corners.
StaticJob truss_job()
{
    // Nodes 1 to 4 are held and nodes 5 and 6 are free. The bars 1-2 and 3-4 join held nodes, so
    // their stiffness lands entirely on freedoms that also receive penalties.
    TestModel m;
    m.dim = 3;
    m.coords = {NodeTriple{}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 1.5}, {1, 3, 1.5}};
    m.idx1 = {KeywordEntry{}, frame_keyword("3DTRUSS", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DTRUSS", "G1", 0)};
    m.mp = {2.0e5, 0.3, 0.0, 0.0, 0.0, 0.0};
    m.gp = {0.01};
    m.groups.push_back(group_of("3DTRUSS", 1, {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {1, 2}, {3, 4}, {5, 6}, {3, 6}, {4, 6}}));
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 2}), support(2, {0, 1, 2}), support(3, {0, 1, 2}),
             support(4, {0, 1, 2})};
    m.li = {LoadIndices{}, load_flags({0, 1})};
    m.f[1] = {NodeValueRecord{}, node_values(6, {1.0, 2.0, -3.0})};
    m.presd[1] = {NodeValueRecord{}, prescribed(5, 2, -1e-3)};
    return StaticJob{m, static_glv(m, 1, 3)};
}

struct Family {
    const char *name;
    StaticJob job;
};

// Returns freshly built models, one or more element types each, for the comparison of the two
// stores. The frame is the exception in its set-up: its global variables come from frame_glv after
// the model is made.
std::vector<Family> families()
{
    StaticJob frame{known_frame(), {}};
    frame.glv = frame_glv(frame.model, 1);
    return {
        {"2DBEAM 2DTRUSS DUMMY, renumbered", frame},
        {"3DBEAM 3DSPTRAN", beam_spring_job()},
        {"3DTRUSS", truss_job()},
        {"2DPS3", plane_job("2DPS3", 3, true, 2)},
        {"2DPS4", plane_job("2DPS4", 4, true, 2)},
        {"2DPS8", plane_job("2DPS8", 8, true, 2)},
        {"2DPN4", plane_job("2DPN4", 4, false, 2)},
        {"AXSOL4", plane_job("AXSOL4", 4, false, 1)},
        {"3DSH3", shell_job("3DSH3")},
        {"3DSH4", shell_job("3DSH4")},
        {"3DSOL4", solid_job("3DSOL4")},
        {"3DSOL6", solid_job("3DSOL6")},
        {"3DSOL8", solid_job("3DSOL8")},
        {"3DSOL15", solid_job("3DSOL15")},
        {"3DSOL20", solid_job("3DSOL20")},
    };
}

// ---------------------------------------------------------------- helpers

struct CompactJob : SetupJob {
    // Filled by compact_stiffness and kept as members, so that a test can compare the penalties
    // after the matrix has been returned.
    PenaltyList suppressed, prescribed;

    // The compact stiffness as the compact set-ups assemble it: freedom
    // tables, structure, element matrices, penalties on the diagonal.
    CompactMatrix compact_stiffness()
    {
        GLV glv;
        read_global_variables(job, glv, run_context.data_version);
        run_context.glv = glv;
        // Clears what an earlier job left in the shared context; the tables below are all built
        // into it.
        reset_setup_context();
        SetupContext &c = setup_context;
        // The axisymmetric form has glv[24] = 1 but still two coordinates per node, hence the
        // lower limit of 2.
        const std::int32_t dim = glv[24] < 2 ? 2 : glv[24];
        c.coordinates_per_node = dim;
        // The freedom tables come first: they yield the number of equations and the element count
        // from which the next call lays out the structure.
        const std::int32_t n = build_freedom_tables(job.c_str(), glv[1], glv[52]);
        CompactMatrix a = build_compact_matrix(n, c.element_count);
        c.node_coordinates = read_renum_coors(c.renumbered_nodes, glv[1], dim, job.c_str(), run_context.data_version);
        c.material_index = read_prop_index(job.c_str(), "IDX1", glv[71], run_context.data_version);
        c.geometric_index = read_prop_index(job.c_str(), "IDX2", glv[72], run_context.data_version);
        c.material_values = read_properties(job.c_str(), "MP", glv[30], run_context.data_version);
        c.geometric_values = read_properties(job.c_str(), "GP", glv[31], run_context.data_version);
        publish_setup_tables();
        suppressed = collect_suppressed_dofs(glv[27], job.c_str(), glv[24] == 1);
        prescribed = collect_prescribed_dofs(glv[28], job.c_str(), glv[24] == 1);
        // Assembly reads the coordinates, index tables and property values gathered in the context
        // above, so it cannot move ahead of them or of publish_setup_tables.
        SetCompactMatrixStiffvals(a, c.element_count, 1, 0);
        // Penalties are scaled from the assembled diagonal, so they follow the assembly.
        // Suppressions go in before prescribed values; a freedom in both lists would get its
        // second factor from the already enlarged entry.
        std::vector<double> d = GetCompactMatrixDiag(a);
        if (!suppressed.empty())
            apply_suppressions_compact(suppressed, d);
        if (!prescribed.empty())
            apply_prescribed_compact(prescribed, d);
        // The penalties were applied to a copy of the diagonal and take effect in the matrix
        // through this call.
        SetCompactMatrixDiag(a, d);
        return a;
    }
};

// Reads a whole file as big-endian 32-bit integers. Bytes left over after the last full group of
// four are ignored.
std::vector<std::int32_t> be_int32s(const std::string &path)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    std::vector<std::int32_t> v(b.size() / 4);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = be_int32_at(b, 4 * i);
    return v;
}

// Rows ascending from their diagonal, transposed lists exactly the rows'
// entries above the diagonal by column, ascending.
template <class Value>
void expect_invariants(const CompactStore<Value> &a)
{
    // Rebuilds the transposed lists from the rows and compares them with the stored ones, so the
    // two views of the pattern are checked against each other and not merely for order.
    ASSERT_GE(a.n, 1);
    std::int64_t total = 0;
    std::vector<std::vector<std::int32_t>> columns(static_cast<std::size_t>(a.n) + 1);
    for (std::int32_t i = 1; i <= a.n; ++i) {
        const std::int32_t len = a.row_len[static_cast<std::size_t>(i)];
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(i)];
        ASSERT_GE(len, 1) << "row " << i;
        EXPECT_EQ(cols[0], i) << "row " << i;
        for (std::int32_t p = 1; p < len; ++p) {
            EXPECT_GT(cols[p], cols[p - 1]) << "row " << i;
            EXPECT_LE(cols[p], a.n);
            // Rows are visited in ascending order, so the lists collected here come out ascending,
            // as the stored ones must be.
            columns[static_cast<std::size_t>(cols[p])].push_back(i);
        }
        total += len;
    }
    EXPECT_EQ(total, a.nnz);
    std::int64_t trans = 0;
    for (std::int32_t j = 1; j <= a.n; ++j) {
        const std::int32_t *rows = a.col_rows[static_cast<std::size_t>(j)];
        const std::vector<std::int32_t> list(rows, rows + a.col_len[static_cast<std::size_t>(j)]);
        EXPECT_EQ(list, columns[static_cast<std::size_t>(j)]) << "column " << j;
        trans += a.col_len[static_cast<std::size_t>(j)];
    }
    // The transposed lists leave out the diagonal, hence n entries fewer than the rows.
    EXPECT_EQ(trans, static_cast<std::int64_t>(a.nnz) - a.n);
}

template <class A, class B>
void expect_same_structure(const A &a, const B &b)
{
    // The sizes and lengths are asserted, not merely expected, because the loops below read both
    // matrices with the lengths of a.
    ASSERT_EQ(a.n, b.n);
    ASSERT_EQ(a.nnz, b.nnz);
    EXPECT_EQ(a.kind, b.kind);
    for (std::int32_t i = 1; i <= a.n; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        ASSERT_EQ(a.row_len[s], b.row_len[s]);
        ASSERT_EQ(a.col_len[s], b.col_len[s]);
        for (std::int32_t p = 0; p < a.row_len[s]; ++p)
            EXPECT_EQ(a.row_cols[s][p], b.row_cols[s][p]);
        for (std::int32_t p = 0; p < a.col_len[s]; ++p)
            EXPECT_EQ(a.col_rows[s][p], b.col_rows[s][p]);
    }
}

// A factor with the rows of a in reverse order in its storage (each row
// reached by its pointers only), values of the given kind.
PreconditionerFactor scattered_factor(const CompactMatrix &a)
{
    PreconditionerFactor p;
    p.n = a.n;
    // Seven spare places: three in front of the first stored row and four behind the last one. A
    // writer that copies the arrays straight through instead of following the row pointers gives a
    // wrong file.
    p.col_index.resize(static_cast<std::size_t>(a.nnz) + 7);
    p.values.resize(p.col_index.size());
    p.values_single.resize(p.col_index.size());
    p.row_cols.assign(static_cast<std::size_t>(a.n) + 1, nullptr);
    p.row_vals.assign(static_cast<std::size_t>(a.n) + 1, nullptr);
    p.row_vals_single.assign(static_cast<std::size_t>(a.n) + 1, nullptr);
    p.row_len = a.row_len;
    std::size_t at = 3;   // a gap in front
    // Row n is stored first and row 1 last, while the entries within a row keep their ascending
    // order.
    for (std::int32_t i = a.n; i >= 1; --i) {
        const std::size_t s = static_cast<std::size_t>(i);
        p.row_cols[s] = p.col_index.data() + at;
        p.row_vals[s] = p.values.data() + at;
        p.row_vals_single[s] = p.values_single.data() + at;
        for (std::int32_t k = 0; k < a.row_len[s]; ++k) {
            p.row_cols[s][k] = a.row_cols[s][k];
            p.row_vals[s][k] = a.row_vals[s][k];
            // The single-precision values are half the double ones, so a file shows which of the
            // two arrays its writer took.
            p.row_vals_single[s][k] = static_cast<float>(a.row_vals[s][k] * 0.5);
        }
        at += static_cast<std::size_t>(a.row_len[s]);
    }
    p.col_len = a.col_len;
    p.trans_index = a.trans_index;
    p.col_rows.assign(static_cast<std::size_t>(a.n) + 1, nullptr);
    std::size_t t = 0;
    for (std::int32_t j = 1; j <= a.n; ++j) {
        p.col_rows[static_cast<std::size_t>(j)] = p.trans_index.data() + t;
        t += static_cast<std::size_t>(a.col_len[static_cast<std::size_t>(j)]);
    }
    // The row and column pointers refer to the vectors of p. Returning it by move keeps those
    // buffers and so the pointers; a copy would still point into its source.
    return p;
}

std::int64_t file_size(const std::string &path)
{
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

} // namespace

// ---------------------------------------------------------------- structure

// One 2DPS3 whose nodes carry only ux, with equations 1, 3 and 2.
TEST_F(SetupJob, SingleElementWithFreedomsOneThreeTwo)
{
    reset_setup_context();
    SetupContext &c = setup_context;
    c.nodes = 3;
    c.freelist = alloc_freelist(3);
    const std::int32_t first[4] = {0, 1, 3, 2};
    for (int k = 1; k <= 3; ++k) {
        // The equation numbers run 1, 3, 2 over the nodes, so the element meets them out of order
        // and the rows must be sorted.
        c.freelist[static_cast<std::size_t>(k)].first_equation = first[k];
        c.freelist[static_cast<std::size_t>(k)].codes[0] = 1;
    }
    const std::int32_t rec[] = {ET_2DPS3, 1, 1, 1, 2, 3, 1, 1};
    add_element_record(rec, 8);
    c.element_count = 1;
    // The count takes in all 3 * 2 freedoms of the element, including the three uy that have no
    // equation.
    EXPECT_EQ(element_dof_counts(1), (std::vector<std::int32_t>{0, 6}));
    const CompactMatrix a = build_compact_matrix(3, 1);
    // Three live equations that all couple fill the upper triangle: 3 * 4 / 2 = 6 entries.
    EXPECT_EQ(a.nnz, 6);
    EXPECT_EQ(std::vector<std::int32_t>(a.row_cols[1], a.row_cols[1] + a.row_len[1]), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(std::vector<std::int32_t>(a.row_cols[2], a.row_cols[2] + a.row_len[2]), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(std::vector<std::int32_t>(a.row_cols[3], a.row_cols[3] + a.row_len[3]), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(a.col_len, (std::vector<std::int32_t>{0, 0, 1, 2}));
    EXPECT_EQ(a.col_rows[2][0], 1);
    EXPECT_EQ(std::vector<std::int32_t>(a.col_rows[3], a.col_rows[3] + 2), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(a.values, std::vector<double>(6, 0.0));
    expect_invariants(a);
    // The tables were made by hand in the shared context and must not reach the next test.
    reset_setup_context();
}

TEST(CompactStructure, CountsAndCapacityIn64Bits)
{
    // 1.3 million twenty-node solids: 1830 entries each, beyond int32
    const std::vector<std::int32_t> counts(1300001, 60);
    // 60 * 61 / 2 = 1830 entries per element, times 1,300,000 gives 2,379,000,000, above the
    // 32-bit limit of 2,147,483,647.
    EXPECT_EQ(count_element_matrix_entries(1300000, counts), 2379000000LL);
    EXPECT_EQ(compact_row_capacity(21, 3), 10);          // (21 / 4) / 3 = 1
    // 440 / 4 = 110 entries over 10 rows give 11, just above the minimum of 10 that the line
    // before returns. The next case is 594,750,000 / 3,900,000 = 152.5, cut to 152.
    EXPECT_EQ(compact_row_capacity(440, 10), 11);
    EXPECT_EQ(compact_row_capacity(2379000000LL, 3900000), 152);
}

TEST(CompactFormat, ThousandsAndSize)
{
    EXPECT_EQ(format_thousands(1234567.0), "1.234.567");
    EXPECT_EQ(format_thousands(999.0), "999");
    EXPECT_EQ(format_thousands(1000.0), "1.000");
    EXPECT_EQ(format_thousands(0.0), "0");
    // The fraction is cut off, not rounded: .9 does not raise the last digit.
    EXPECT_EQ(format_thousands(12345678901.9), "12.345.678.901");
    CompactMatrix a;
    a.n = 3;
    a.nnz = 6;
    // 12 + 80 + 24 + 12 + 48 = 176 bytes: a fixed part, 20 per row slot including slot 0, the
    // column indices, the transposed lists without the diagonal, and the values.
    EXPECT_EQ(CompactMatrixBytes(a), 12.0 + 20.0 * 4 + 4.0 * 6 + 4.0 * 3 + 8.0 * 6);
    // beyond the int32 range of the counts of a 32-bit size
    a.n = 3000000;
    a.nnz = 2000000000;
    EXPECT_EQ(CompactMatrixBytes(a), 12.0 + 20.0 * 3000001 + 4.0 * 2e9 + 4.0 * (2e9 - 3e6) + 8.0 * 2e9);
}

// ---------------------------------------------------------------- values of real jobs

// Every entry of the compact store equals the skyline entry of the same
// job (same element order, same sums), every skyline entry outside the
// compact pattern is zero, and the penalty lists agree with SUPST/PRDST.
TEST_F(CompactJob, ValuesAgreeWithTheSkylineStoreForEveryFamily)
{
    int k = 0;
    for (Family &f : families()) {
        SCOPED_TRACE(f.name);
        // Every family gets a directory of its own, so no file of an earlier one can be read by
        // mistake.
        job = tmp.path + "/job" + std::to_string(++k);
        write_job(f.job.model, f.job.glv);
        ASSERT_EQ(setup(job.c_str(), 0, 10, 0, 1), 0);
        const std::vector<std::int32_t> kcols = be_int32s(stiff("KCOLS"));
        const std::vector<double> sky = be_doubles(stiff("GLOBAL_K"));
        // The first integer of KCOLS is the number of equations; the column starts follow from
        // index 1.
        const std::int32_t n = kcols[0];
        PenaltyList stored_sup, stored_pre;
        int exists = 0;
        stored_sup = read_penalty_file(stiff("SUPST"), n, "test", &exists);
        stored_pre = read_penalty_file(stiff("PRDST"), n, "test", &exists);

        const CompactMatrix a = compact_stiffness();
        ASSERT_EQ(a.n, n);
        expect_invariants(a);
        std::set<std::int64_t> covered;
        for (std::int32_t i = 1; i <= n; ++i)
            for (std::int32_t p = 0; p < a.row_len[static_cast<std::size_t>(i)]; ++p) {
                const std::int32_t j = a.row_cols[static_cast<std::size_t>(i)][p];
                // A skyline column starts at its diagonal and runs upwards, and its start counts
                // from 1. With starts 1, 2, 4 the entry (1, 3) lies at index 4 - 1 + 2 = 5.
                const std::int64_t at = kcols[static_cast<std::size_t>(j)] - 1 + (j - i);
                // The distance from the diagonal must be less than the height of column j.
                // Otherwise the index would fall into the next column and compare an unrelated
                // value.
                ASSERT_LT(j - i, kcols[static_cast<std::size_t>(j) + 1] - kcols[static_cast<std::size_t>(j)])
                    << "entry (" << i << ", " << j << ") outside the skyline";
                // Exact equality is intended, since both stores add the same element terms in the
                // same order. A change of summation order in one of them would show up here.
                EXPECT_EQ(a.row_vals[static_cast<std::size_t>(i)][p], sky[static_cast<std::size_t>(at)])
                    << "entry (" << i << ", " << j << ")";
                covered.insert(at);
            }
        // The remaining places inside the skyline are ones that no element couples, so anything
        // other than zero there means an entry missing from the compact pattern.
        for (std::size_t at = 0; at < sky.size(); ++at)
            if (!covered.count(static_cast<std::int64_t>(at))) {
                EXPECT_EQ(sky[at], 0.0) << "skyline entry " << at << " outside the compact pattern";
            }
        ASSERT_EQ(penalty_count(suppressed), penalty_count(stored_sup));
        ASSERT_EQ(penalty_count(prescribed), penalty_count(stored_pre));
        // Without these two checks an empty list on both sides would pass as agreement.
        EXPECT_GT(penalty_count(suppressed), 0);
        EXPECT_GT(penalty_count(prescribed), 0);
        for (std::int32_t e = 1; e <= penalty_count(suppressed); ++e)
            EXPECT_EQ(suppressed[static_cast<std::size_t>(e)].penalty, stored_sup[static_cast<std::size_t>(e)].penalty);
        for (std::int32_t e = 1; e <= penalty_count(prescribed); ++e)
            EXPECT_EQ(prescribed[static_cast<std::size_t>(e)].penalty, stored_pre[static_cast<std::size_t>(e)].penalty);
        reset_setup_context();
    }
}

TEST_F(CompactJob, ProductAgreesWithTheDenseProduct)
{
    const StaticJob j = solid_job("3DSOL20");
    write_job(j.model, j.glv);
    const CompactMatrix a = compact_stiffness();
    reset_setup_context();
    const std::size_t n = static_cast<std::size_t>(a.n);
    std::vector<double> dense(n * n, 0.0);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::int32_t p = 0; p < a.row_len[i]; ++p) {
            const std::size_t c = static_cast<std::size_t>(a.row_cols[i][p]);
            // The store holds the upper triangle, so each entry is written to both of its places
            // in the dense matrix; for the diagonal both writes hit the same one.
            dense[(i - 1) * n + c - 1] = a.row_vals[i][p];
            dense[(c - 1) * n + i - 1] = a.row_vals[i][p];
        }
    // A fixed seed, so repeated runs use the same vector.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    // y starts at 99 to show that the product overwrites the vector instead of adding to it, and
    // that it also sets slot 0 to zero.
    std::vector<double> x(n + 1, 0.0), y(n + 1, 99.0);
    for (std::size_t i = 1; i <= n; ++i)
        x[i] = uniform(random);
    CompactMatrixMultiplyVector(a, x.data(), y.data());
    EXPECT_EQ(y[0], 0.0);
    for (std::size_t i = 1; i <= n; ++i) {
        double expected = 0.0, scale = 0.0;
        for (std::size_t c = 1; c <= n; ++c) {
            expected += dense[(i - 1) * n + c - 1] * x[c];
            scale += std::fabs(dense[(i - 1) * n + c - 1] * x[c]);
        }
        // The tolerance follows the sum of the magnitudes and not the result. Penalty entries make
        // the terms differ widely in size, and the sum may cancel to something small.
        EXPECT_NEAR(y[i], expected, 1e-13 * scale) << i;
    }
}

// An element pair that the structure lacks (the structure of all elements
// but the last), a row without entries, a second-order assembly of a type
// without a second-order routine (the plane beam), and an unknown flag.
TEST_F(CompactJob, AssemblyStops)
{
    StaticJob frame{known_frame(), {}};
    frame.glv = frame_glv(frame.model, 1);
    write_job(frame.model, frame.glv);
    CompactMatrix a = compact_stiffness();   // leaves the tables of the set-up in place
    const std::int32_t m = setup_context.element_count;
    // The structure has the right number of rows but lacks the pairs that the last element alone
    // contributes, so the assembly of all m elements finds no place for one of them.
    CompactMatrix partial = build_compact_matrix(a.n, m - 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(STOP_MESSAGE(SetCompactMatrixStiffvals(partial, m, 1, 0)),
              "unexpected error, 'SetCompactMatrixStiffvals'");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("elem:"), std::string::npos);
    EXPECT_EQ(STOP_MESSAGE(SetCompactMatrixStiffvals(a, m, 2, 3)),
              "not implemented element type found for nonlinear analysis");
    EXPECT_EQ(STOP_MESSAGE(SetCompactMatrixStiffvals(a, m, 4, 0)), "unexpected error, 'SetCompactMatrixStiffvals'");
    reset_setup_context();
}

// ---------------------------------------------------------------- diagonal and reports

TEST(CompactDiagonal, PenaltyRule)
{
    // Slot 0 of d is unused. The other values test the limit: a magnitude up to 1e-10 counts as 1
    // and gives 1e5, while 2e-10 is multiplied as it is. The magnitude decides, so -3 becomes
    // -3e5.
    std::vector<double> d = {0.0, 1e-10, 2e-10, -3.0, 0.0, 7.0};
    PenaltyList list = {PenaltyEntry{4, 0.0}, PenaltyEntry{1, 0.0}, PenaltyEntry{2, 0.0}, PenaltyEntry{3, 0.0},
                        PenaltyEntry{4, 0.0}};
    // Entry 0 of the list also names freedom 4 but is skipped. Were it applied, freedom 4 would be
    // raised twice, to 1e5 and then to 1e10.
    apply_suppressions_compact(list, d);
    EXPECT_EQ(d, (std::vector<double>{0.0, 1e5, 2e-10 * 1e5, -3e5, 1e5, 7.0}));
    EXPECT_EQ(list[1].penalty, 1e5);
    EXPECT_EQ(list[2].penalty, 2e-10 * 1e5);
    EXPECT_EQ(list[3].penalty, -3e5);
    PenaltyList prescribed = {PenaltyEntry{1, 0.0}, PenaltyEntry{5, 0.0}};
    apply_prescribed_compact(prescribed, d);
    // 7 * 1e5. The prescribed values follow the same rule as the suppressions.
    EXPECT_EQ(d[5], 7e5);
    EXPECT_EQ(prescribed[1].penalty, 7e5);
}

TEST_F(SetupJob, DiagonalReportsTakeTheFirstOfEqualValues)
{
    // two nodes of six freedoms; input node 1 is internal node 2
    std::vector<FreelistEntry> freelist = alloc_freelist(2);
    for (int k = 1; k <= 2; ++k) {
        // Node 1 gets equations 1 to 6 and node 2 gets 7 to 12.
        freelist[static_cast<std::size_t>(k)].first_equation = 6 * k - 5;
        for (int d = 0; d < 6; ++d)
            freelist[static_cast<std::size_t>(k)].codes[d] = 1;
    }
    // Dof 4 belongs to internal node 1, which is input node 2; the report must print the input
    // number, hence "node 2" in both lines.
    const std::vector<std::int32_t> rem = {0, 2, 1};
    std::vector<double> d(13, 5.0);
    d[4] = d[9] = 1.0;     // equal smallest: freedom 4 reported
    d[2] = d[11] = 8.0;    // equal largest: freedom 2
    report_compact_diag_extremes(d, freelist.data(), rem.data(), 2, 12);
    EXPECT_EQ(messages(), "\n\nMinimum Diag: 1.000e+00 at dof 4  freedom 4/6 of node 2\n"
                          "Maximum Diag: 8.000e+00 at dof 2  freedom 2/6 of node 2\n\n");
    report_mass_diag_extremes(d, freelist.data(), rem.data(), 2, 12);
    EXPECT_NE(messages().find("\n\nMinimum Mass Diag: 1.000e+00 at dof 4  freedom 4/6 of node 2\n"
                              "Maximum Mass Diag: 8.000e+00 at dof 2  freedom 2/6 of node 2\n\n"),
              std::string::npos);
    CompactMatrix a;
    a.n = 12;
    a.nnz = 1234567;
    // The message text accumulates over the calls, so the length so far marks where the next
    // report begins.
    const std::size_t before = messages().size();
    report_compact_size(a);
    EXPECT_EQ(messages().substr(before), "size of compact stiffness matrix in memory = " +
                                             format_thousands(CompactMatrixBytes(a)) + " bytes\n");
}

// ---------------------------------------------------------------- files

struct CompactFiles : CompactJob {
    // One assembled 3DSOL8 matrix shared by the file tests. The base set-up has to run first
    // because it provides the job directory that the model is written to.
    CompactMatrix a;
    void SetUp() override
    {
        CompactJob::SetUp();
        const StaticJob j = solid_job("3DSOL8");
        write_job(j.model, j.glv);
        a = compact_stiffness();
        reset_setup_context();
        // These tests do not run the skyline set-up, so the directory for the matrix files is made
        // here.
        std::filesystem::create_directories(job + "/stiff");
    }
};

TEST_F(CompactFiles, RoundTripsOfEveryFile)
{
    for (const char *key : {"COMP_K", "COMP_KE", "COMP_KG", "COMP_KNL"}) {
        SCOPED_TRACE(key);
        WriteCompactMatrix(job.c_str(), key, a, 3);
        // 16 header bytes, 4n row lengths, 4nnz columns, 4n transposed lengths, 4(nnz - n)
        // transposed rows and 8nnz values add up to 16 + 4n + 16nnz.
        EXPECT_EQ(file_size(stiff(key)), 16 + 4LL * a.n + 16LL * a.nnz);
        CompactMatrix b;
        ReadCompactMatrix(job.c_str(), key, b, 3);
        expect_same_structure(a, b);
        EXPECT_EQ(b.values, a.values);
        expect_invariants(b);
        FreeCompactMatrix(b);
        // Freeing empties the arrays but leaves n and nnz, so these two cannot serve as a sign
        // that the matrix still holds data.
        EXPECT_TRUE(b.values.empty() && b.row_cols.empty() && b.col_rows.empty() && b.trans_index.empty());
        EXPECT_EQ(b.n, a.n);
        EXPECT_EQ(b.nnz, a.nnz);
    }
    // the leading word and the layout, byte by byte
    const std::vector<unsigned char> bytes = read_file_bytes(stiff("COMP_K"));
    EXPECT_EQ(get_le_int32(bytes.data()), 1);
    EXPECT_EQ(get_le_int32(bytes.data() + 8), a.n);
    EXPECT_EQ(get_le_int32(bytes.data() + 12), a.nnz);
    EXPECT_EQ(get_le_int32(bytes.data() + 16), a.row_len[1]);
    EXPECT_EQ(get_le_int32(bytes.data() + 16 + 4 * a.n), 1);   // the first column
    // The transposed lengths and rows together take 4n + 4(nnz - n) = 4nnz bytes. With the 4nnz
    // bytes of columns this places the values 8nnz behind the row lengths.
    EXPECT_EQ(get_le_double(bytes.data() + 16 + 4 * a.n + 8 * static_cast<std::size_t>(a.nnz)), a.values[0]);

    CompactFloatMatrix f;
    ReadCompactFloatMatrix(job.c_str(), "COMP_K", f, 3);
    expect_same_structure(a, f);
    for (std::size_t k = 0; k < a.values.size(); ++k)
        EXPECT_EQ(f.values[k], static_cast<float>(a.values[k]));

    // preconditioners whose rows lie apart in their storage
    PreconditionerFactor p = scattered_factor(a);
    // Values are written in single precision here, hence 12 instead of 16 bytes per entry. The
    // writer also stores the count in p.total, which is set back to 0 before the second writer
    // runs.
    EXPECT_EQ(WriteIcPreconditioner(job.c_str(), "COMP_P", p, 3), a.nnz);
    EXPECT_EQ(p.total, a.nnz);
    EXPECT_EQ(file_size(stiff("COMP_P")), 16 + 4LL * a.n + 12LL * a.nnz);
    CompactFloatMatrix q;
    ReadPreconditioner(job.c_str(), "COMP_P", q, 3);
    expect_same_structure(a, q);
    for (std::size_t k = 0; k < a.values.size(); ++k)
        EXPECT_EQ(q.values[k], static_cast<float>(a.values[k]));
    p.total = 0;
    EXPECT_EQ(WriteAinvPreconditioner(job.c_str(), "COMP_P", p, 3), a.nnz);
    ReadPreconditioner(job.c_str(), "COMP_P", q, 3);
    // The halved values show that this writer takes the single-precision array, while the one
    // before rounds the double values.
    for (std::size_t k = 0; k < a.values.size(); ++k)
        EXPECT_EQ(q.values[k], static_cast<float>(a.values[k] * 0.5));

    std::vector<double> scale(static_cast<std::size_t>(a.n) + 1, 0.0);
    // The diagonal is the first entry of a row. It must be positive for the root.
    for (std::int32_t i = 1; i <= a.n; ++i)
        scale[static_cast<std::size_t>(i)] = 1.0 / std::sqrt(a.row_vals[static_cast<std::size_t>(i)][0]);
    WriteScaleVector(job.c_str(), "SCALE", scale, a.n, 3);
    EXPECT_EQ(file_size(stiff("SCALE")), 8 + 8LL * a.n);
    EXPECT_EQ(ReadScaleVector(job.c_str(), "SCALE", 3), scale);

    WriteCompactBand(job.c_str(), "BAND_COMP_K", a, 3);
    EXPECT_EQ(file_size(stiff("BAND_COMP_K")), 8 + 4LL * a.n);
    const std::vector<std::int32_t> band = ReadCompactBand(job.c_str(), "BAND_COMP_K", 3);
    for (std::int32_t i = 1; i <= a.n; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        // The band is the distance from the diagonal to the last column of the row, counting both
        // ends: row 2 ending at column 5 has 4, and a row with its diagonal alone has 1.
        EXPECT_EQ(band[s], a.row_cols[s][a.row_len[s] - 1] - i + 1);
    }
    EXPECT_EQ(band[static_cast<std::size_t>(a.n)], 1);
}

// Damaged copies of each file stop with the read error naming file and
// reader, before anything is sized by their counts.
TEST_F(CompactFiles, DamagedFilesStopWithTheReadError)
{
    WriteCompactMatrix(job.c_str(), "COMP_K", a, 3);
    PreconditionerFactor p = scattered_factor(a);
    WriteIcPreconditioner(job.c_str(), "COMP_P", p, 3);
    std::vector<double> scale(static_cast<std::size_t>(a.n) + 1, 1.0);
    WriteScaleVector(job.c_str(), "SCALE", scale, a.n, 3);
    WriteCompactBand(job.c_str(), "BAND_COMP_K", a, 3);
    const std::size_t n = static_cast<std::size_t>(a.n), nnz = static_cast<std::size_t>(a.nnz);
    // Byte offsets of the parts behind the 16 header bytes and the row lengths: column indices,
    // transposed lengths, transposed rows.
    const std::size_t cols = 16 + 4 * n, trans_len = cols + 4 * nnz, trans = trans_len + 4 * n;
    // the second row's first two columns (row 2 has several)
    const std::size_t row2 = cols + 4 * static_cast<std::size_t>(a.row_len[1]);
    // The swap below exchanges the second and third columns of row 2, so the row needs at least
    // three entries for the damage to stay inside it.
    ASSERT_GT(a.row_len[2], 2);
    // a transposed entry of the last column
    const std::size_t last_trans = trans + 4 * (nnz - n) - 4;

    using Edit = std::function<void(std::vector<unsigned char> &)>;
    // Makes an edit that overwrites one 32-bit word at a byte offset and leaves the file size as
    // it was, so the reader has to notice the content.
    auto put = [](std::size_t at, std::int32_t v) {
        return Edit([at, v](std::vector<unsigned char> &b) { put_le_int32(b.data() + at, v); });
    };
    const struct {
        const char *name;
        const char *key;
        Edit edit;
    } cases[] = {
        {"cut by one byte", "COMP_K", [](std::vector<unsigned char> &b) { b.pop_back(); }},
        {"cut to its counts", "COMP_K", [](std::vector<unsigned char> &b) { b.resize(16); }},
        {"empty", "COMP_K", [](std::vector<unsigned char> &b) { b.clear(); }},
        {"longer", "COMP_K", [](std::vector<unsigned char> &b) { b.push_back(0); }},
        {"wrong n", "COMP_K", put(8, a.n + 1)},
        {"n of 0", "COMP_K", put(8, 0)},
        {"nnz below n", "COMP_K", put(12, a.n - 1)},
        {"huge nnz", "COMP_K", put(12, 0x7FFFFFFF)},
        {"row lengths that do not sum", "COMP_K", put(16, a.row_len[1] + 1)},
        {"an empty row", "COMP_K", put(16 + 4, 0)},
        {"row lengths moved between rows", "COMP_K",
         [&](std::vector<unsigned char> &b) {
             // One entry moves from row 2 to row 1, so the sum still equals nnz and the length
             // check passes. Row 1 then ends with column 2, the diagonal of row 2, which breaks
             // the ascending order.
             put_le_int32(b.data() + 16, a.row_len[1] + 1);
             put_le_int32(b.data() + 20, a.row_len[2] - 1);
         }},
        {"a column out of order", "COMP_K",
         [&](std::vector<unsigned char> &b) {
             std::swap_ranges(b.begin() + static_cast<std::ptrdiff_t>(row2 + 4),
                              b.begin() + static_cast<std::ptrdiff_t>(row2 + 8),
                              b.begin() + static_cast<std::ptrdiff_t>(row2 + 8));
         }},
        {"a row not starting with its diagonal", "COMP_K", put(row2, 1)},
        {"a column beyond n", "COMP_K", put(cols + 4 * nnz - 4, a.n + 1)},
        {"transposed lengths that do not sum", "COMP_K", put(trans_len + 4, a.col_len[2] + 1)},
        {"a transposed entry not below its column", "COMP_K", put(last_trans, a.n)},
        {"a transposed entry of 0", "COMP_K", put(last_trans, 0)},
        {"preconditioner cut", "COMP_P", [](std::vector<unsigned char> &b) { b.resize(b.size() - 4); }},
        {"preconditioner column out of order", "COMP_P", put(row2 + 4, a.n + 5)},
        {"scale cut", "SCALE", [](std::vector<unsigned char> &b) { b.resize(b.size() - 8); }},
        {"scale with n of 0", "SCALE", put(4, 0)},
        {"band cut", "BAND_COMP_K", [](std::vector<unsigned char> &b) { b.resize(b.size() - 1); }},
        {"band wider than its row", "BAND_COMP_K", put(8 + 4 * (n - 1), 2)},
    };
    const std::map<std::string, std::string> reader = {
        {"COMP_K", "ReadCompactMatrix"}, {"COMP_P", "ReadPreconditioner"}, {"SCALE", "ReadScaleVector"},
        {"BAND_COMP_K", "ReadCompactBand"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = stiff(c.key);
        // The original bytes are put back after the case, so that a failure comes from one damage
        // alone.
        const std::vector<unsigned char> clean = read_file_bytes(path);
        std::vector<unsigned char> damaged = clean;
        c.edit(damaged);
        write_file_bytes(path, std::string(damaged.begin(), damaged.end()));
        const std::string key = c.key;
        const std::string message = STOP_MESSAGE({
            if (key == "COMP_K") {
                CompactMatrix b;
                ReadCompactMatrix(job.c_str(), c.key, b, 3);
            } else if (key == "COMP_P") {
                CompactFloatMatrix b;
                ReadPreconditioner(job.c_str(), c.key, b, 3);
            } else if (key == "SCALE") {
                ReadScaleVector(job.c_str(), c.key, 3);
            } else {
                ReadCompactBand(job.c_str(), c.key, 3);
            }
        });
        EXPECT_EQ(message, "Error reading file '" + path + "' '" + reader.at(key) + "'");
        write_file_bytes(path, std::string(clean.begin(), clean.end()));
    }
    // the float reader checks the same file
    std::vector<unsigned char> bytes = read_file_bytes(stiff("COMP_K"));
    // Cuts the last value off, which the single-precision reader must notice even though it
    // converts the values.
    bytes.resize(bytes.size() - 8);
    write_file_bytes(stiff("COMP_K"), std::string(bytes.begin(), bytes.end()));
    CompactFloatMatrix f;
    EXPECT_EQ(STOP_MESSAGE(ReadCompactFloatMatrix(job.c_str(), "COMP_K", f, 3)),
              "Error reading file '" + stiff("COMP_K") + "' 'ReadCompactFloatMatrix'");
}

// A full disk: every writer stops with the write error.
TEST_F(CompactFiles, FailedWritesStop)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    PreconditionerFactor p = scattered_factor(a);
    std::vector<double> scale(static_cast<std::size_t>(a.n) + 1, 1.0);
    const struct {
        const char *key;
        const char *writer;
        std::function<void()> write;
    } cases[] = {
        {"COMP_K", "WriteCompactMatrix", [&] { WriteCompactMatrix(job.c_str(), "COMP_K", a, 3); }},
        {"COMP_P", "WriteIcPreconditioner", [&] { WriteIcPreconditioner(job.c_str(), "COMP_P", p, 3); }},
        {"SCALE", "WriteScaleVector", [&] { WriteScaleVector(job.c_str(), "SCALE", scale, a.n, 3); }},
        {"BAND_COMP_K", "WriteCompactBand", [&] { WriteCompactBand(job.c_str(), "BAND_COMP_K", a, 3); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const std::string path = stiff(c.key);
        // Creating the link fails when the path exists. Writes through it reach /dev/full, a Linux
        // device that can be opened but answers writes with a full-disk error.
        std::filesystem::remove(path);
        std::filesystem::create_symlink("/dev/full", path);
        EXPECT_EQ(STOP_MESSAGE(c.write()), "Error writing file '" + path + "' '" + c.writer + "'");
        // Removes the link and not its target.
        std::filesystem::remove(path);
    }
}

// In an in-memory job COMP_K lives in slots 213 to 216; other keys are
// refused, and damaged slots stop the reader.
TEST_F(CompactFiles, MemjobSlots)
{
    std::vector<std::int64_t> block(kMemjobSlots, 0);
    // From here on the writer and reader use the block instead of files. Both settings are taken
    // back at the end because the block is a local of this test.
    run_context.memjob = block.data();
    run_context.inline_job = 1;
    WriteCompactMatrix(job.c_str(), "COMP_K", a, 3);
    WriteCompactMatrix(job.c_str(), "COMP_K", a, 3);   // replaces (and frees) the arrays held
    // Four header words, n row lengths, nnz columns, and n + (nnz - n) words for the transposed
    // lists.
    EXPECT_EQ(block[memjob_slot::comp_int_count], 4 + a.n + 2LL * a.nnz);
    EXPECT_EQ(block[memjob_slot::comp_values_count], a.nnz);
    auto *words = memjob_pointer<std::int32_t>(block.data(), memjob_slot::comp_int);
    // The word array counts from 1, so words[3] is the integer at byte 8 of the file form and the
    // row lengths start at words[5].
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(words[3], a.n);
    EXPECT_EQ(words[4], a.nnz);
    EXPECT_EQ(words[5], a.row_len[1]);
    EXPECT_FALSE(std::filesystem::exists(stiff("COMP_K")));
    CompactMatrix b;
    ReadCompactMatrix(job.c_str(), "COMP_K", b, 3);
    expect_same_structure(a, b);
    EXPECT_EQ(b.values, a.values);

    EXPECT_EQ(STOP_MESSAGE(WriteCompactMatrix(job.c_str(), "COMP_KE", a, 3)), "unexpected error in 'WriteCompactMatrix'");
    CompactMatrix c;
    EXPECT_EQ(STOP_MESSAGE(ReadCompactMatrix(job.c_str(), "COMP_KG", c, 3)), "unexpected error in 'ReadCompactMatrix'");
    // Row lengths fill words 5 to 4 + n, so the columns start at 5 + n and row 2 follows the
    // row_len[1] columns of row 1.
    const std::int32_t row2 = 5 + a.n + a.row_len[1];   // the first column of row 2
    const struct {
        const char *name;
        std::function<void()> damage, repair;
    } damages[] = {
        {"count", [&] { block[memjob_slot::comp_int_count] += 1; }, [&] { block[memjob_slot::comp_int_count] -= 1; }},
        {"n", [&] { words[3] += 1; }, [&] { words[3] -= 1; }},
        {"row length", [&] { words[6] += 1; }, [&] { words[6] -= 1; }},
        {"column", [&] { words[row2] = 1; }, [&] { words[row2] = 2; }},
        {"value count", [&] { block[memjob_slot::comp_values_count] = 0; },
         [&] { block[memjob_slot::comp_values_count] = a.nnz; }},
    };
    for (const auto &d : damages) {
        SCOPED_TRACE(d.name);
        d.damage();
        CompactMatrix e;
        EXPECT_EQ(STOP_MESSAGE(ReadCompactMatrix(job.c_str(), "COMP_K", e, 3)), "unexpected error in 'ReadCompactMatrix'");
        d.repair();
    }
    CompactMatrix again;
    // A last read after all repairs shows that neither the refused reads nor the earlier ones
    // changed the stored arrays.
    ReadCompactMatrix(job.c_str(), "COMP_K", again, 3);
    EXPECT_EQ(again.values, a.values);
    // The reader leaves the arrays in the slots, so the test releases them itself while the block
    // can still be reached.
    private_free(memjob_pointer<void>(block.data(), memjob_slot::comp_int));
    private_free(memjob_pointer<void>(block.data(), memjob_slot::comp_values));
    run_context.inline_job = 0;
    run_context.memjob = nullptr;
}

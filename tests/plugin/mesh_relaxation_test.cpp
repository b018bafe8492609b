// Mesh searches and relaxation: edges and outline whatever the node and
// group order, the neighbour incidences, mode 1 against the grid it must
// reach, mode 2 never worsening the corner angles, triangles without
// opposite corners, and the progress bar.
#include "plugin_fixture.h"

#include <algorithm>
#include <cmath>

#include "plugin/tools/mesh_relaxation.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

ElementRow row_of(std::initializer_list<std::int32_t> nodes)
{
    ElementRow r{};
    r[1] = 1;
    r[2] = 1;
    std::size_t k = 3;
    for (std::int32_t n : nodes)
        r[k++] = n;
    return r;
}

ElementGroupRef group_of(std::int32_t nodes_per_element, const std::vector<ElementRow> &elements)
{
    ElementGroupRef g;
    g.rows.push_back(ElementRow{});
    g.rows.insert(g.rows.end(), elements.begin(), elements.end());
    g.type_name = nodes_per_element == 4 ? "2DPS4" : "2DPS3";
    g.element_count = static_cast<std::int32_t>(elements.size());
    g.nodes_per_element = nodes_per_element;
    return g;
}

// A mesh of unit squares, columns x rows elements; node (c, r) 0-based is
// number r (columns + 1) + c + 1 at (c, r).
struct Mesh {
    std::int32_t nodes = 0;
    std::vector<NodeTriple> positions{{0, 0, 0}};
    std::vector<ElementGroupRef> groups{{}};
    std::vector<std::uint8_t> fixed;
    std::vector<std::int32_t> edge_counts;
    double mean_length = 0.0;
};

Mesh square_mesh(int columns, int rows)
{
    Mesh m;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            m.positions.push_back({static_cast<double>(c), static_cast<double>(r), 0.0});
    m.nodes = static_cast<std::int32_t>(m.positions.size()) - 1;
    std::vector<ElementRow> elements;
    auto node = [&](int c, int r) { return r * (columns + 1) + c + 1; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            elements.push_back(row_of({node(c, r), node(c + 1, r), node(c + 1, r + 1), node(c, r + 1)}));
    m.groups.push_back(group_of(4, elements));
    return m;
}

// Fixed outline, edge counts and mean edge length, as the callers form them.
void prepare(Mesh &m)
{
    std::int64_t n = 0, on = 0;
    std::vector<std::int32_t> s, l, os, ol;
    ASSERT_EQ(find_boundary_edges(m.groups, static_cast<std::int32_t>(m.groups.size()) - 1, n, s, l, on, os, ol), 0);
    m.fixed.assign(static_cast<std::size_t>(m.nodes) + 1, 0);
    m.edge_counts.assign(static_cast<std::size_t>(m.nodes) + 1, 0);
    double sum = 0.0;
    for (std::int64_t k = 1; k <= n; ++k) {
        const auto a = static_cast<std::size_t>(s[static_cast<std::size_t>(k)]);
        const auto b = static_cast<std::size_t>(l[static_cast<std::size_t>(k)]);
        ++m.edge_counts[a];
        ++m.edge_counts[b];
        sum += std::hypot(m.positions[a][0] - m.positions[b][0], m.positions[a][1] - m.positions[b][1]);
    }
    m.mean_length = sum / static_cast<double>(n);
    for (std::int64_t k = 1; k <= on; ++k) {
        m.fixed[static_cast<std::size_t>(os[static_cast<std::size_t>(k)])] = 1;
        m.fixed[static_cast<std::size_t>(ol[static_cast<std::size_t>(k)])] = 1;
    }
}

std::vector<NodeTriple> smoothed(const Mesh &m, int mode)
{
    std::vector<std::int32_t> corners;
    const std::vector<NodeNeighbours> nb =
        collect_node_neighbours(m.groups, static_cast<std::int32_t>(m.groups.size()) - 1, m.nodes, m.fixed, corners);
    std::vector<NodeTriple> out;
    EXPECT_EQ(run_smoothing(nb, m.edge_counts, m.positions, out, m.nodes, m.mean_length, mode), RTNORM);
    return out;
}

// The worst |corner angle - 90 degrees| of the four-node elements, degrees.
double worst_angle(const Mesh &m, const std::vector<NodeTriple> &p)
{
    double worst = 0.0;
    for (std::size_t g = 1; g < m.groups.size(); ++g)
        for (std::size_t e = 1; e < m.groups[g].rows.size(); ++e) {
            const ElementRow &r = m.groups[g].rows[e];
            for (int k = 0; k < 4; ++k) {
                const NodeTriple &c = p[static_cast<std::size_t>(r[static_cast<std::size_t>(3 + k)])];
                const NodeTriple &a = p[static_cast<std::size_t>(r[static_cast<std::size_t>(3 + (k + 1) % 4)])];
                const NodeTriple &b = p[static_cast<std::size_t>(r[static_cast<std::size_t>(3 + (k + 3) % 4)])];
                const double ux = a[0] - c[0], uy = a[1] - c[1], vx = b[0] - c[0], vy = b[1] - c[1];
                const double angle = std::acos((ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy)));
                worst = std::max(worst, std::fabs(angle - kPi / 2) * 180.0 / kPi);
            }
        }
    return worst;
}

} // namespace

class MeshRelaxation : public PluginHost {
protected:
    std::size_t bars_before = 0;
    void SetUp() override
    {
        PluginHost::SetUp();
        bars_before = cadhost_progress_bars().size();
    }
    // Sweeps of the bars opened since SetUp, each closed.
    std::vector<int> sweeps() const
    {
        std::vector<int> out;
        for (std::size_t k = bars_before; k < cadhost_progress_bars().size(); ++k) {
            EXPECT_FALSE(cadhost_progress_bars()[k].open);
            out.push_back(cadhost_progress_bars()[k].steps);
        }
        return out;
    }
};

TEST_F(MeshRelaxation, EdgesAndOutlineWhateverTheOrder)
{
    // Nodes 1 (0,0) 2 (1,0) 3 (2,0), 4 (0,1) 5 (1,1) 6 (2,1): two squares and,
    // apart, a triangle 7-8-9.
    const std::vector<std::int32_t> want_s = {0, 1, 1, 2, 2, 3, 4, 5, 7, 7, 8};
    const std::vector<std::int32_t> want_l = {0, 2, 4, 3, 5, 6, 5, 6, 8, 9, 9};
    const std::vector<std::vector<ElementGroupRef>> tables = {
        {{}, group_of(4, {row_of({1, 2, 5, 4}), row_of({2, 3, 6, 5})}), group_of(3, {row_of({7, 8, 9})})},
        {{}, group_of(3, {row_of({9, 7, 8})}), group_of(4, {row_of({6, 5, 2, 3})}), group_of(4, {row_of({4, 1, 2, 5})})},
        {{}, {}, group_of(4, {row_of({5, 4, 1, 2}), row_of({3, 6, 5, 2})}), group_of(3, {row_of({8, 7, 9})})},
    };
    for (std::vector<ElementGroupRef> groups : tables) {
        std::int64_t n = 0, on = 0;
        std::vector<std::int32_t> s, l, os, ol;
        ASSERT_EQ(find_boundary_edges(groups, static_cast<std::int32_t>(groups.size()) - 1, n, s, l, on, os, ol), 0);
        EXPECT_EQ(n, 10);
        EXPECT_EQ(s, want_s);
        EXPECT_EQ(l, want_l);
        // The shared edge 2-5 is no outline edge.
        EXPECT_EQ(on, 9);
        EXPECT_EQ(os, (std::vector<std::int32_t>{0, 1, 1, 2, 3, 4, 5, 7, 7, 8}));
        EXPECT_EQ(ol, (std::vector<std::int32_t>{0, 2, 4, 3, 6, 5, 6, 8, 9, 9}));
    }
}

TEST_F(MeshRelaxation, GroupsWithoutRowsAreNoMesh)
{
    std::vector<ElementGroupRef> groups(3);
    groups[2].nodes_per_element = 4;   // no rows
    std::int64_t n = 5, on = 5;
    std::vector<std::int32_t> s, l, os, ol;
    EXPECT_EQ(find_boundary_edges(groups, 2, n, s, l, on, os, ol), -1);
    EXPECT_TRUE(has_line("alert keine verwertbaren Elementgruppen ausgewählt"));
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(n, 0);
    // Rows of beams (2 nodes) take no part either.
    cadhost_clear_transcript();
    std::vector<ElementGroupRef> beams = {{}, group_of(2, {row_of({1, 2})})};
    EXPECT_EQ(find_boundary_edges(beams, 1, n, s, l, on, os, ol), -1);
    EXPECT_TRUE(has_line("alert keine verwertbaren Elementgruppen ausgewählt"));
}

TEST_F(MeshRelaxation, NeighboursOfQuadrilateralAndTriangleCorners)
{
    const std::vector<ElementGroupRef> groups = {{}, group_of(4, {row_of({1, 2, 3, 4})}), group_of(3, {row_of({3, 5, 4})})};
    std::vector<std::uint8_t> fixed(7, 0);
    fixed[5] = 1;
    std::vector<std::int32_t> corners;
    const std::vector<NodeNeighbours> nb = collect_node_neighbours(groups, 2, 6, fixed, corners);
    ASSERT_EQ(nb.size(), 7u);
    EXPECT_EQ(corners, (std::vector<std::int32_t>{0, 1, 1, 2, 2, 1, 0}));
    const struct {
        std::int32_t node;
        std::vector<std::int32_t> a, b, c;
        int triangle;
    } want[] = {
        {1, {0, 2}, {0, 4}, {0, 3}, 0},
        {2, {0, 1}, {0, 3}, {0, 4}, 0},
        {3, {0, 2, 5}, {0, 4, 4}, {0, 1, 0}, 1},
        {4, {0, 1, 3}, {0, 3, 5}, {0, 2, 0}, 1},
    };
    for (const auto &w : want) {
        const NodeNeighbours &n = nb[static_cast<std::size_t>(w.node)];
        EXPECT_EQ(n.count, static_cast<std::int32_t>(w.a.size()) - 1) << w.node;
        EXPECT_EQ(n.A, w.a) << w.node;
        EXPECT_EQ(n.B, w.b) << w.node;
        EXPECT_EQ(n.C, w.c) << w.node;
        EXPECT_EQ(n.touches_triangle, w.triangle) << w.node;
    }
    // The fixed node has no lists but knows its triangle; node 6 is in no element.
    EXPECT_EQ(nb[5].count, 0);
    EXPECT_TRUE(nb[5].A.empty());
    EXPECT_EQ(nb[5].touches_triangle, 1);
    EXPECT_EQ(nb[6].count, 0);
}

TEST_F(MeshRelaxation, ModeOneCentresTheInnerNodeOfFourSquares)
{
    Mesh m = square_mesh(2, 2);
    prepare(m);
    m.positions[5] = {1.3, 0.8, 0.25};
    const std::vector<NodeTriple> out = smoothed(m, 1);
    EXPECT_NEAR(out[5][0], 1.0, 1e-15);
    EXPECT_NEAR(out[5][1], 1.0, 1e-15);
    EXPECT_EQ(out[5][2], 0.25);   // z stays
    for (std::int32_t k = 1; k <= m.nodes; ++k) {
        if (k != 5) {
            EXPECT_EQ(out[static_cast<std::size_t>(k)], m.positions[static_cast<std::size_t>(k)]);
        }
    }
    EXPECT_EQ(sweeps(), std::vector<int>{2});   // the second sweep moves nothing
}

TEST_F(MeshRelaxation, ModeOneRestoresAMovedGrid)
{
    Mesh m = square_mesh(4, 4);
    prepare(m);
    // The nine inner nodes (c, r) = 1..3 moved.
    const double moves[9][2] = {{0.3, -0.2}, {-0.25, 0.3}, {0.1, 0.3},  {-0.3, -0.3}, {0.2, 0.15},
                                {0.3, -0.1}, {-0.1, 0.25}, {0.28, 0.0}, {-0.2, -0.3}};
    int k = 0;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c, ++k) {
            NodeTriple &p = m.positions[static_cast<std::size_t>(r * 5 + c + 1)];
            p[0] += moves[k][0];
            p[1] += moves[k][1];
        }
    const std::vector<NodeTriple> out = smoothed(m, 1);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            const NodeTriple &p = out[static_cast<std::size_t>(r * 5 + c + 1)];
            EXPECT_LT(std::hypot(p[0] - c, p[1] - r), 2e-3) << c << "," << r;
        }
    EXPECT_LT(worst_angle(m, out), 0.1);
    EXPECT_GT(worst_angle(m, m.positions), 20.0);

    // Mode 2 moves a node only where its corner angles improve: the mesh's
    // worst angle never rises.
    const std::vector<NodeTriple> checked = smoothed(m, 2);
    EXPECT_LT(worst_angle(m, checked), worst_angle(m, m.positions));
    for (std::int32_t n = 1; n <= m.nodes; ++n) {
        if (m.fixed[static_cast<std::size_t>(n)]) {
            EXPECT_EQ(checked[static_cast<std::size_t>(n)], m.positions[static_cast<std::size_t>(n)]);
        }
    }
    const std::vector<int> s = sweeps();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_GT(s[0], 2);
    EXPECT_LE(s[0], 100);
}

TEST_F(MeshRelaxation, ModeTwoMovesEachNodeOnlyWhenItsAnglesImprove)
{
    // One inner node of four squares, in mode 2 a move at a time: the
    // candidate lies halfway to the mean of the adjacent corners.
    Mesh m = square_mesh(2, 2);
    prepare(m);
    m.positions[5] = {1.4, 1.0, 0.0};
    std::vector<std::int32_t> corners;
    const std::vector<NodeNeighbours> nb = collect_node_neighbours(m.groups, 1, m.nodes, m.fixed, corners);
    double present = 0, at_candidate = 0;
    node_angle_check(5, nb[5], m.positions, {1.2, 1.0, 0.0}, present, at_candidate);
    // The edges to (1, 0) and (1, 2) lean by atan(0.4) at (1.4, 1), by
    // atan(0.2) at (1.2, 1).
    EXPECT_NEAR(present, std::atan(0.4), 1e-15);
    EXPECT_NEAR(at_candidate, std::atan(0.2), 1e-15);
    node_angle_check(5, nb[5], m.positions, {1.0, 1.0, 0.0}, present, at_candidate);
    EXPECT_NEAR(at_candidate, 0.0, 1e-15);
    // The other three corners count with the node at the tested point: on
    // the circle over A B the node keeps its right angle, but A and B lean
    // by 22.5 degrees.
    const std::vector<ElementGroupRef> square = {{}, group_of(4, {row_of({1, 2, 3, 4})})};
    const std::vector<NodeNeighbours> one = collect_node_neighbours(square, 1, 4, {0, 0, 1, 1, 1}, corners);
    node_angle_check(1, one[1], {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0.5 - std::sqrt(0.5), 0.5, 0},
                     present, at_candidate);
    EXPECT_EQ(present, 0.0);
    EXPECT_NEAR(at_candidate, kPi / 8, 1e-12);
    const std::vector<NodeTriple> out = smoothed(m, 2);
    EXPECT_NEAR(out[5][0], 1.0, 1e-3);
    EXPECT_NEAR(out[5][1], 1.0, 1e-15);
    // A uniform mesh stays as it is in both modes.
    m.positions[5] = {1.0, 1.0, 0.0};
    EXPECT_EQ(smoothed(m, 2), m.positions);
    EXPECT_EQ(smoothed(m, 1), m.positions);
}

TEST_F(MeshRelaxation, NodesAtTrianglesIgnoreOppositeCorners)
{
    // Square 1 (0,0) 2 (1,0) 5 (1,1) 4 (0,1) and triangle 2 3 (2,0) 5; only
    // node 5 is free: (2 + 4 + 2 + 3) / 4 without the square's corner 1.
    Mesh m;
    m.positions = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1.5, 1.5, 0}};
    m.nodes = 5;
    m.groups = {{}, group_of(4, {row_of({1, 2, 5, 4})}), group_of(3, {row_of({2, 3, 5})})};
    m.fixed = {0, 1, 1, 1, 1, 0};
    m.edge_counts = {0, 2, 3, 2, 2, 3};
    m.mean_length = 1.0;
    const std::vector<NodeTriple> out = smoothed(m, 1);
    EXPECT_NEAR(out[5][0], 1.0, 1e-15);
    EXPECT_NEAR(out[5][1], 0.25, 1e-15);
    // The angle check looks at the square only.
    std::vector<std::int32_t> corners;
    const std::vector<NodeNeighbours> nb = collect_node_neighbours(m.groups, 2, 5, m.fixed, corners);
    double present = 0, at_candidate = 0;
    node_angle_check(5, nb[5], {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {1, 1, 0}, present,
                     at_candidate);
    EXPECT_EQ(present, 0.0);
    // A node of triangles only is never checked.
    const std::vector<ElementGroupRef> triangles = {{}, group_of(3, {row_of({1, 2, 3})})};
    const std::vector<NodeNeighbours> t = collect_node_neighbours(triangles, 1, 3, {0, 0, 0, 0}, corners);
    node_angle_check(1, t[1], {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}, {0.1, 0.1, 0}}, {3, 3, 0}, present, at_candidate);
    EXPECT_EQ(present, 0.0);
    EXPECT_EQ(at_candidate, 0.0);
}

TEST_F(MeshRelaxation, NoFreeNodesReturnAtOnce)
{
    Mesh m = square_mesh(1, 1);
    prepare(m);   // every node is on the outline
    m.positions[1] = {0.1, 0.2, 0.3};
    for (int mode : {1, 2})
        EXPECT_EQ(smoothed(m, mode), m.positions);
    EXPECT_TRUE(sweeps().empty());
}

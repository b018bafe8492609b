// Grid creation and repair against closed forms: the divisions spread over
// the segments of an edge, the 12-node help element, the grid of a
// trapezoid (bilinear), of a rectangle with a split bottom, of a quarter
// annulus and of a rectangle closed by a half circle (12-node, the last one
// repaired), and the repair's fixed points.
#include "mesh_tools_fixture.h"

#include "plugin/frame/node_blocks.h"
#include "plugin/tools/generated_mesh.h"

namespace {

// A curve whose logical edge 1 holds segments of the given lengths and the
// other three edges one segment each.
BoundaryCurve edge_of_lengths(const std::vector<double> &lengths)
{
    BoundaryCurve c;
    const auto s = static_cast<std::int32_t>(lengths.size());
    c.count = s + 3;
    c.segments.resize(static_cast<std::size_t>(c.count) + 1);
    for (std::int32_t k = 1; k <= c.count; ++k) {
        c.segments[static_cast<std::size_t>(k)].type = 1;
        c.segments[static_cast<std::size_t>(k)].length = k <= s ? lengths[static_cast<std::size_t>(k - 1)] : 1.0;
    }
    c.logical_count = 4;
    c.logical_corner = {0, 1, s + 1, s + 2, s + 3};
    return c;
}

// A uniform m x n grid over [0, w] x [0, h].
std::vector<NodeTriple> uniform_grid(int m, int n, double w, double h)
{
    std::vector<NodeTriple> g(static_cast<std::size_t>(m * n) + 1);
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= m; ++c)
            g[static_cast<std::size_t>((r - 1) * m + c)] = {w * (c - 1) / (m - 1), h * (r - 1) / (n - 1), 0.0};
    return g;
}

} // namespace

class GridMapping : public MeshTools {
protected:
    // Sum of the elements' signed areas, and the smallest of them.
    static double area_sum(const std::vector<NodeTriple> &p, const std::vector<ElementRow> &elements,
                           double &smallest)
    {
        double sum = 0.0;
        smallest = 1e300;
        for (std::size_t e = 1; e < elements.size(); ++e) {
            const double a = signed_area(p, elements[e]);
            sum += a;
            smallest = std::min(smallest, a);
        }
        return sum;
    }
};

TEST_F(GridMapping, DivisionsSpreadOverTheSegmentsOfAnEdge)
{
    struct Case {
        std::vector<double> lengths;
        std::int32_t n;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {{3, 1}, 4, {0, 0.25, 0.5, 0.75, 1}},
        {{0.45, 0.35, 0.2}, 5, {0, 0.225, 0.45, 0.625, 0.8, 1}},
        {{5, 3, 2}, 4, {0, 0.25, 0.5, 0.8, 1}},
        {{3, 1}, 1, {}},   // fewer divisions than segments: none
    };
    for (const Case &k : cases) {
        const BoundaryCurve c = edge_of_lengths(k.lengths);
        const std::vector<double> b = FindSegmentSubDivision(c, 1, k.n);
        if (k.expected.empty()) {
            EXPECT_TRUE(b.empty()) << k.n;
            continue;
        }
        ASSERT_EQ(b.size(), k.expected.size() + 1) << k.n;
        for (std::size_t i = 0; i < k.expected.size(); ++i)
            EXPECT_NEAR(b[i + 1], k.expected[i], 1e-15) << k.n << " point " << i + 1;
    }
    EXPECT_TRUE(alerts().empty());
}

TEST_F(GridMapping, TheTwelveNodeElementInterpolatesItsMainPoints)
{
    const double t = 1.0 / 3.0;
    const std::array<std::pair<double, double>, 13> at = {
        {{0, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {t, 1}, {-t, 1}, {-1, t}, {-1, -t}, {-t, -1}, {t, -1},
         {1, -t}, {1, t}}};
    MainPoints m{};
    for (std::size_t i = 1; i <= 12; ++i)
        m[i] = {0.3 * static_cast<double>(i) + std::sin(static_cast<double>(i)), std::cos(2.0 * i), 0.0};
    for (std::size_t i = 1; i <= 12; ++i) {
        NodeTriple p{};
        quad12_map(m, at[i].first, at[i].second, p);
        EXPECT_NEAR(p[0], m[i][0], 1e-12) << i;
        EXPECT_NEAR(p[1], m[i][1], 1e-12) << i;
    }
    // The shape functions sum to 1: all main points at one place map there.
    MainPoints same{};
    for (std::size_t i = 1; i <= 12; ++i)
        same[i] = {1.0, -2.0, 0.0};
    for (const auto &[xi, eta] : {std::pair{0.0, 0.0}, std::pair{0.37, -0.81}, std::pair{-0.99, 0.5}}) {
        NodeTriple p{};
        quad12_map(same, xi, eta, p);
        EXPECT_NEAR(p[0], 1.0, 1e-14);
        EXPECT_NEAR(p[1], -2.0, 1e-14);
        EXPECT_EQ(p[2], 0.0);
    }
}

TEST_F(GridMapping, ATrapezoidIsMappedBilinearly)
{
    polygon({{0, 0}, {4, 0}, {3, 2}, {1, 2}});
    const Grid g = grid_at("2,0.3", 1, {{"text", "4"}, {"text", "2"}});
    ASSERT_EQ(g.status, RTNORM);
    ASSERT_EQ(g.m, 5);
    ASSERT_EQ(g.n, 3);
    EXPECT_EQ(g.factor, 0.0);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 5; ++c) {
            const double xi = (c - 1) / 4.0, eta = (r - 1) / 2.0;
            const NodeTriple p = grid_point(g, c, r);
            EXPECT_NEAR(p[0], (1 - eta) * 4 * xi + eta * (1 + 2 * xi), 1e-12) << c << "," << r;
            EXPECT_NEAR(p[1], 2 * eta, 1e-12) << c << "," << r;
        }
    double smallest = 0.0;
    EXPECT_NEAR(area_sum(g.points, g.elements, smallest), 6.0, 1e-12);
    EXPECT_GT(smallest, 0.0);
}

TEST_F(GridMapping, ARectangleWithASplitBottomTakesTheTwelveNodeElement)
{
    create_markerblock(L"TRAVOTMPMARKER"); // as the command prologue does
    polygon({{1, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}});
    // Corners 3, 4 and 5 picked, then the divisions.
    const Grid g = grid_at("0.5,0.1", 1,
                           {{"point", "4,0"}, {"point", "4,2"}, {"point", "0,2"}, {"text", "4"}, {"text", "2"}});
    ASSERT_EQ(g.status, RTNORM);
    ASSERT_EQ(g.curve->count, 5);
    ASSERT_EQ(g.m, 5);
    ASSERT_EQ(g.n, 3);
    EXPECT_GE(g.factor, 0.0);
    EXPECT_LT(g.factor, 1e-9);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 5; ++c) {
            const NodeTriple p = grid_point(g, c, r);
            EXPECT_NEAR(p[0], c - 1.0, 1e-9) << c << "," << r;
            EXPECT_NEAR(p[1], r - 1.0, 1e-9) << c << "," << r;
        }
}

TEST_F(GridMapping, AQuarterAnnulus)
{
    line(1, 0, 2, 0);
    arc(0, 0, 2, 0, 90);
    line(0, 2, 0, 1);
    arc(0, 0, 1, 0, 90);
    for (int orientation : {1, 2}) {
        cadhost_clear_transcript();
        const Grid g = grid_at("1.5,0.1", orientation, {{"text", "4"}, {"text", "6"}});
        ASSERT_EQ(g.status, RTNORM) << orientation;
        EXPECT_EQ(g.point_count, 35);
        EXPECT_EQ(g.element_count, 24);
        EXPECT_NEAR(g.factor, 0.023, 0.001);
        // The arcs' edge points on their circles; the lines' on the axes.
        const int arc_edges[2] = {2, 4};
        for (int i : arc_edges)
            for (std::int32_t k = 1; k <= g.curve->logical_edge[static_cast<std::size_t>(i)].point_count; ++k) {
                const NodeTriple &p =
                    g.points[static_cast<std::size_t>(g.curve->logical_edge[static_cast<std::size_t>(i)]
                                                          .point_ids[static_cast<std::size_t>(k)])];
                const double r = std::hypot(p[0], p[1]);
                EXPECT_TRUE(std::fabs(r - 1.0) < 1e-12 || std::fabs(r - 2.0) < 1e-12) << i << " " << k << " " << r;
            }
        double smallest = 0.0, sum = area_sum(g.points, g.elements, smallest);
        if (orientation == 2) {
            sum = -sum;
            double largest = -1e300;
            for (std::size_t e = 1; e < g.elements.size(); ++e)
                largest = std::max(largest, signed_area(g.points, g.elements[e]));
            EXPECT_LT(largest, 0.0);
        } else {
            EXPECT_GT(smallest, 0.0);
        }
        EXPECT_NEAR(sum, 2.3293714059226867, 1e-12);
        EXPECT_NEAR(worst_angle(g.points, g.elements), 8.58, 0.01);
    }
}

TEST_F(GridMapping, AHalfCircleIsRepairedWithItsOutlineKept)
{
    line(0, 1, 0, 0);
    line(0, 0, 2, 0);
    line(2, 0, 2, 1);
    arc(1, 1, 1, 0, 180);
    const Grid g = grid_at("1,0.1", 1, {{"text", "10"}, {"text", "5"}});
    ASSERT_EQ(g.status, RTNORM);
    ASSERT_EQ(g.m, 11);
    ASSERT_EQ(g.n, 6);
    EXPECT_NEAR(g.factor, 0.22, 0.01);
    EXPECT_GT(g.factor, 0.2);

    // The grid before the repair: the edge points as they are (they are
    // never moved), the inner ones mapped from the uniform parameter grid.
    MainPoints main{};
    ASSERT_EQ(SetMainpoints4Edges(*g.curve, main, 12), RTNORM);
    std::vector<NodeTriple> before = g.points;
    for (int r = 2; r < g.n; ++r)
        for (int c = 2; c < g.m; ++c)
            quad12_map(main, -1.0 + 2.0 * (c - 1) / (g.m - 1), -1.0 + 2.0 * (r - 1) / (g.n - 1),
                       before[static_cast<std::size_t>((r - 1) * g.m + c)]);
    // Edge points bitwise those placed on the outline; a corner is placed
    // by both its edges, the later one last (edge 4 after edge 1).
    for (int i = 1; i <= 4; ++i) {
        const LogicalEdge &e = g.curve->logical_edge[static_cast<std::size_t>(i)];
        for (std::int32_t k = i == 1 ? 2 : 1; k <= (i < 4 ? e.point_count - 1 : e.point_count); ++k) {
            NodeTriple p{};
            point_at_edge_length(*g.curve, p, i, e.position[static_cast<std::size_t>(k)]);
            const NodeTriple &q = g.points[static_cast<std::size_t>(e.point_ids[static_cast<std::size_t>(k)])];
            EXPECT_EQ(q[0], p[0]) << i << " " << k;
            EXPECT_EQ(q[1], p[1]) << i << " " << k;
        }
    }
    double smallest_before = 0.0, smallest_after = 0.0;
    area_sum(before, g.elements, smallest_before);
    EXPECT_NEAR(area_sum(g.points, g.elements, smallest_after), 2.0 + 5.0 * std::sin(kPi / 10.0), 1e-12);
    EXPECT_NEAR(2.0 + 5.0 * std::sin(kPi / 10.0), 3.5450849718747373, 1e-15);
    EXPECT_GT(smallest_after, 0.0);
    EXPECT_GT(smallest_after, smallest_before);
}

TEST_F(GridMapping, TheRepairKeepsAUniformGridAndCentresAThreeByThree)
{
    std::vector<NodeTriple> g = uniform_grid(6, 5, 5.0, 2.0);
    const std::vector<NodeTriple> uniform = g;
    ASSERT_EQ(improve_generated_grid(g, 6, 5), RTNORM);
    for (std::size_t i = 1; i < g.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(g[i][static_cast<std::size_t>(k)], uniform[i][static_cast<std::size_t>(k)], 1e-12) << i;

    // m = n = 3: only the centre moves, to the mean of its four neighbours
    // of a rectangle, in the middle.
    std::vector<NodeTriple> h = uniform_grid(3, 3, 4.0, 2.0);
    h[5] = {3.1, 0.4, 0.0};
    const std::vector<NodeTriple> edges = h;
    ASSERT_EQ(improve_generated_grid(h, 3, 3), RTNORM);
    for (std::size_t i = 1; i < h.size(); ++i)
        if (i != 5) {
            EXPECT_EQ(h[i], edges[i]) << i;
        }
    EXPECT_NEAR(h[5][0], 2.0, 1e-12);
    EXPECT_NEAR(h[5][1], 1.0, 1e-12);
}

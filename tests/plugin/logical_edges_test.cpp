// Logical corners and edges: the tolerance of nodes on lines and arcs, the
// corners of outlines of four and more vertices, the nodes found on each
// edge, the checks and divisions of the four edges, the division prompt,
// and the marker and highlight layers left empty.
#include "mesh_tools_fixture.h"

namespace {

// Transcript lines with the given start and end.
std::size_t count_matching(const std::string &start, const std::string &end)
{
    std::size_t n = 0;
    for (const std::string &l : cadhost_transcript())
        if (l.size() >= start.size() + end.size() && l.rfind(start, 0) == 0 &&
            l.compare(l.size() - end.size(), end.size(), end) == 0)
            ++n;
    return n;
}

std::vector<double> positions(const LogicalEdge &e)
{
    return std::vector<double>(e.position.begin() + 1, e.position.end());
}

} // namespace

class LogicalEdges : public MeshTools {};

TEST_F(LogicalEdges, NodesWithinHalfAPercentOfTheViewLieOnAnEdge)
{
    // VIEWSIZE 10: tolerance 0.1, nodes within 0.05 of a segment.
    BoundarySegment bottom;
    bottom.type = 1;
    bottom.x2 = 4;
    bottom.length = 4;
    EXPECT_DOUBLE_EQ(edge_parameter(bottom, 2, 0.04, 0.1), 2.0);
    EXPECT_EQ(edge_parameter(bottom, 2, -0.06, 0.1), 1e20);
    EXPECT_DOUBLE_EQ(edge_parameter(bottom, -0.04, 0, 0.1), -0.04);
    EXPECT_EQ(edge_parameter(bottom, 4.06, 0, 0.1), 1e20);
    // A clockwise quarter arc of radius 2 from (2, 0) to (0, -2).
    BoundarySegment arc;
    arc.type = 2;
    arc.radius = 2;
    arc.refvecx = 1;
    arc.w2 = kPi / 2;
    arc.oriantation = 2;
    arc.length = kPi;
    EXPECT_NEAR(edge_parameter(arc, std::sqrt(2.0), -std::sqrt(2.0), 0.1), kPi / 2, 1e-15);
    EXPECT_NEAR(edge_parameter(arc, 2.04, -1e-9, 0.1), 2 * 1e-9 / 2.04, 1e-12);
    // Just before its start: a small negative distance, still on it.
    EXPECT_NEAR(edge_parameter(arc, 2.0 * std::cos(0.01), 2.0 * std::sin(0.01), 0.1), -0.02, 1e-12);
    EXPECT_EQ(edge_parameter(arc, 1.94, -0.1, 0.1), 1e20);
    EXPECT_EQ(edge_parameter(arc, 0, 2, 0.1), 1e20);

    // In the drawing: a node 0.004 x VIEWSIZE off edge 1 is on it, one 0.006
    // x VIEWSIZE off is not.
    polygon({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
    node_insert("5", 1, 0.04);
    node_insert("6", 3, 0.06);
    node_insert("7", 4, 2);
    auto c = traced("2,0.3");
    ASSERT_EQ(FindLogicalCorners(*c, 4), RTNORM);
    ASSERT_EQ(find_edge_nodes(*c), RTNORM);
    const LogicalEdge &e1 = c->logical_edge[1];
    ASSERT_EQ(e1.point_count, 1);
    EXPECT_EQ(e1.point_ids[1], 5);
    EXPECT_DOUBLE_EQ(e1.position[1], 0.25);
    EXPECT_DOUBLE_EQ(c->logical_edge[1].edge_length, 4.0);
    // A node at a corner belongs to both its edges, snapped to the ends.
    EXPECT_EQ(c->logical_edge[2].point_count, 1);
    EXPECT_EQ(c->logical_edge[2].position[1], 1.0);
    EXPECT_EQ(c->logical_edge[3].point_count, 1);
    EXPECT_EQ(c->logical_edge[3].position[1], 0.0);
    EXPECT_EQ(c->logical_edge[4].point_count, 0);
}

TEST_F(LogicalEdges, FourVerticesAreTheCornersAndFewerAreRefused)
{
    polygon({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
    polygon({{10, 0}, {12, 0}, {10, 2}});
    auto c = traced("2,0.3");
    ASSERT_EQ(FindLogicalCorners(*c, 4), RTNORM);
    EXPECT_EQ(c->logical_count, 4);
    EXPECT_EQ(std::vector<std::int32_t>(c->logical_corner.begin() + 1, c->logical_corner.end()),
              (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(count_prefix("prompt Eckpunkt"), 0u);
    auto t = traced("10.5,0.5");
    EXPECT_EQ(FindLogicalCorners(*t, 4), RTERROR);
    EXPECT_EQ(alerts(), std::vector<std::string>{"mindestens 4 logische Eckpunkte erforderlich, aber nur 3 vorhanden"});
    EXPECT_EQ(t->logical_count, 0);
    EXPECT_EQ(check_logical_quadrilateral(*t), RTERROR);
}

TEST_F(LogicalEdges, APentagonAsksForCornersTwoToFour)
{
    // Vertices 1 (0,0), 2 (4,0), 3 (4,2), 4 (2,3), 5 (0,2).
    polygon({{0, 0}, {4, 0}, {4, 2}, {2, 3}, {0, 2}});
    create_markerblock(L"TRAVOTMPMARKER"); // as the command prologue does
    auto c = traced("2,0.3");
    ASSERT_EQ(c->count, 5);
    for (const char *p : {"2,3", "4,2", "0,2"})   // 1, 4, 3, 5: against the run
        answer("point", {p});
    for (const char *p : {"4,0", "4,0", "2,3"})   // vertex 2 twice
        answer("point", {p});
    for (const char *p : {"4,0", "4,2", "0,2"})
        answer("point", {p});
    ASSERT_EQ(FindLogicalCorners(*c, 4), RTNORM);
    EXPECT_EQ(alerts(), (std::vector<std::string>{"falscher Umfahrungssinn --> Neueingabe !",
                                                  "mindestens ein Eckpunkt mehrfach ausgewaehhlt --> Neueingabe !"}));
    EXPECT_EQ(count_prefix("prompt Eckpunkt 2 waehlen (ESC = Abbruch)\\n"), 3u);
    EXPECT_EQ(count_prefix("prompt Eckpunkt 4 waehlen (ESC = Abbruch)\\n"), 3u);
    EXPECT_EQ(count_prefix("prompt Eckpunkt 5"), 0u);
    EXPECT_EQ(std::vector<std::int32_t>(c->logical_corner.begin() + 1, c->logical_corner.end()),
              (std::vector<std::int32_t>{1, 2, 3, 5}));
    EXPECT_EQ(entities_on(L"", L"TRAVOMARKER"), 0u);
    EXPECT_EQ(entities_on(L"", L"TRAVOTMPMARKER"), 0u);
    // ESC at a pick gives up with both layers emptied.
    answer("esc");
    EXPECT_EQ(pick_logical_corners(*c, 4), RTCAN);
    EXPECT_EQ(entities_on(L"", L"TRAVOMARKER"), 0u);
    EXPECT_EQ(entities_on(L"", L"TRAVOTMPMARKER"), 0u);
}

TEST_F(LogicalEdges, AnEdgeWithInnerNodesGivesItsDivisionToTheOppositeEdge)
{
    // Corner nodes and five more evenly along edge 1.
    polygon({{0, 0}, {6, 0}, {6, 2}, {0, 2}});
    int k = 1;
    for (const auto &[x, y] : std::vector<std::pair<double, double>>{{0, 0}, {6, 0}, {6, 2}, {0, 2}})
        node_insert(std::to_string(k++), x, y);
    for (int x = 1; x <= 5; ++x)
        node_insert(std::to_string(10 + x), x, 0);
    auto c = traced("3,0.3");
    ASSERT_EQ(FindLogicalCorners(*c, 4), RTNORM);
    ASSERT_EQ(find_edge_nodes(*c), RTNORM);
    ASSERT_EQ(c->logical_edge[1].point_count, 7);
    answer("text", {"4"});
    ASSERT_EQ(check_logical_edges(*c), RTNORM);
    EXPECT_EQ(count_prefix("prompt \\nTeilung f\xC3\xBCr logische Kante 1:"), 0u);
    EXPECT_EQ(count_prefix("prompt \\nTeilung f\xC3\xBCr logische Kante 2:"), 1u);
    const LogicalEdge &e1 = c->logical_edge[1], &e2 = c->logical_edge[2], &e3 = c->logical_edge[3],
                      &e4 = c->logical_edge[4];
    EXPECT_EQ(std::vector<std::int32_t>(e1.point_ids.begin() + 1, e1.point_ids.end()),
              (std::vector<std::int32_t>{1, 11, 12, 13, 14, 15, 2}));
    EXPECT_EQ(e3.point_count, 7);
    EXPECT_EQ(e2.point_count, 5);
    EXPECT_EQ(e4.point_count, 5);
    // Edge 3 keeps its corner nodes and gets five new points between them.
    EXPECT_EQ(std::vector<std::int32_t>(e3.point_state.begin() + 1, e3.point_state.end()),
              (std::vector<std::int32_t>{0, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(e3.point_ids[1], 3);
    EXPECT_EQ(e3.point_ids[7], 4);
    for (int i = 1; i <= 7; ++i)
        EXPECT_NEAR(e3.position[static_cast<std::size_t>(i)], (i - 1) / 6.0, 1e-15);
    EXPECT_EQ(positions(e2).front(), 0.0);
    EXPECT_EQ(positions(e2).back(), 1.0);
    EXPECT_EQ(entities_on(L"", L"TRAVOHIGHEDGE"), 0u);
}

TEST_F(LogicalEdges, EdgesThatDoNotFit)
{
    // 5 nodes on edge 1 and 6 on edge 3, ends included.
    polygon({{0, 0}, {10, 0}, {10, 2}, {0, 2}});
    int k = 1;
    for (int x : {0, 1, 2, 3, 10})
        node_insert(std::to_string(k++), x, 0);
    for (int x : {10, 5, 6, 7, 8, 0})
        node_insert(std::to_string(k++), x, 2);
    auto c = traced("5,0.3");
    FindLogicalCorners(*c, 4);
    find_edge_nodes(*c);
    EXPECT_EQ(check_logical_edges(*c), RTERROR);
    EXPECT_EQ(alerts(), std::vector<std::string>{"Teilungen an logischen Kanten 1 und 3 stimmen nicht \xC3\xBC" "berein"});

    // Inner nodes without nodes at both ends of their edge; a single node
    // away from both ends is refused the same way.
    polygon({{20, 0}, {24, 0}, {24, 2}, {20, 2}});
    polygon({{30, 0}, {34, 0}, {34, 2}, {30, 2}});
    node_insert("31", 21, 0);
    node_insert("32", 22, 0);
    node_insert("33", 34, 1);
    for (const auto &[point, edge] : {std::pair{"21,0.3", 1}, std::pair{"31,0.3", 2}}) {
        cadhost_clear_transcript();
        auto e = traced(point);
        FindLogicalCorners(*e, 4);
        find_edge_nodes(*e);
        EXPECT_EQ(check_logical_edges(*e), RTERROR) << point;
        EXPECT_EQ(alerts(), std::vector<std::string>{"Logische Kante " + std::to_string(edge) +
                                                     ":\\nwenn Knoten definiert sind, muessen auch Knoten an "
                                                     "Kantenanfang und -ende existieren"});
        EXPECT_EQ(count_prefix("prompt \\nTeilung"), 0u);
    }
}

TEST_F(LogicalEdges, TheDivisionPromptTakesWholeNumbersUpTo65000)
{
    // A quarter annulus: edge 2 is the outer arc, highlighted by "_ARC".
    line(1, 0, 2, 0);
    arc(0, 0, 2, 0, 90);
    line(0, 2, 0, 1);
    arc(0, 0, 1, 0, 90);
    auto c = traced("1.5,0.1");
    ASSERT_EQ(c->count, 4);
    ASSERT_EQ(FindLogicalCorners(*c, 4), RTNORM);
    ASSERT_EQ(find_edge_nodes(*c), RTNORM);
    for (const char *a : {"0", "x", "70000", "-3"})
        answer("text", {a});
    answer("text", {"65000"});
    std::int32_t n = 0;
    ASSERT_EQ(ask_edge_division(*c, 2, n), RTNORM);
    EXPECT_EQ(n, 65000);
    EXPECT_EQ(alerts(), std::vector<std::string>(4, "Falsche Eingabe"));
    // The arc's centre comes from the bulge, the origin up to rounding.
    EXPECT_EQ(count_matching("command \"_ARC\" \"_CE\" (", "(2,0,0) \"_A\" 90"), 1u);
    EXPECT_EQ(entities_on(L"", L"TRAVOHIGHEDGE"), 0u);
    // ESC ends the prompt with its status, the highlight erased too.
    answer("esc");
    EXPECT_EQ(ask_edge_division(*c, 1, n), RTCAN);
    EXPECT_EQ(count_matching("entity make ", "LINE 8=\"TRAVOHIGHEDGE\" 10=(1,0,0) 11=(2,0,0)"), 1u);
    EXPECT_EQ(entities_on(L"", L"TRAVOHIGHEDGE"), 0u);
    // check_logical_edges drops the area after it.
    answer("esc");
    EXPECT_EQ(check_logical_edges(*c), RTERROR);
}

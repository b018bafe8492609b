// Element drawing: edges and axes crosses by type, the drawing options, the
// preview layers, node pairs with their node blocks, and the yes/no prompt.
#include "node_tools_fixture.h"

#include "plugin/tools/element_drawing.h"

namespace {

struct Line {
    double x1, y1, z1, x2, y2, z2;
};

std::vector<Line> lines_on(const std::wstring &layer)
{
    std::vector<Line> out;
    for (const HostEntity *e : cadhost_entities(L"LINE", layer)) {
        const HostPoint a = find_data(e->data, 10)->point, b = find_data(e->data, 11)->point;
        out.push_back({a.x, a.y, a.z, b.x, b.y, b.z});
    }
    return out;
}

bool same_line(const Line &l, double x1, double y1, double x2, double y2)
{
    auto eq = [](double a, double b) { return std::fabs(a - b) < 1e-12; };
    return eq(l.x1, x1) && eq(l.y1, y1) && eq(l.x2, x2) && eq(l.y2, y2);
}

} // namespace

TEST_F(NodeTools, AxesCrossOfATrussAndATriangle)
{
    // 2DTRUSS (0,0)-(4,0): origin (1, 0.4), x axis to (3, 0.4), y axis to (1, 1.4).
    ASSERT_EQ(draw_element_axes("2DTRUSS", {{}, {0, 0, 0}, {4, 0, 0}}, 0), RTNORM);
    std::vector<Line> axes = lines_on(L"TRAVOLAXES");
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_TRUE(same_line(axes[0], 1, 0.4, 3, 0.4));
    EXPECT_TRUE(same_line(axes[1], 1, 0.4, 1, 1.4));
    // 2DPS3 with node 3 right of 1-2: the y axis points to the right.
    cadhost_reset();
    ASSERT_EQ(draw_element_axes("2DPS3", {{}, {0, 0, 0}, {0, 4, 0}, {3, 2, 0}}, 1), RTNORM);
    axes = lines_on(L"TRAVOTMPLAXES");
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_TRUE(same_line(axes[0], 0.4, 1, 0.4, 3));
    EXPECT_TRUE(same_line(axes[1], 0.4, 1, 1.4, 1));
    // Two nodes at the same x and y have no direction: no cross.
    cadhost_reset();
    EXPECT_EQ(draw_element_axes("3DTRUSS", {{}, {1, 1, 0}, {1, 1, 5}}, 0), RTNORM);
    EXPECT_TRUE(lines_on(L"TRAVOLAXES").empty());
    // Too few points for the type: nothing drawn.
    EXPECT_EQ(draw_element_axes("2DPS3", {{}, {0, 0, 0}, {1, 0, 0}}, 0), RTERROR);
    EXPECT_EQ(draw_element_edges("2DPS4", {{}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0), RTERROR);
    EXPECT_TRUE(lines_on(L"TRAVOELEM").empty());
}

TEST_F(NodeTools, ElementsByTypeAndOptions)
{
    const std::vector<NodeTriple> cube = {{},        {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0},
                                          {0, 0, 3}, {2, 0, 3}, {2, 2, 3}, {0, 2, 3}};
    // A 3DSOL8 preview: the two faces, two crosses; every line at z = 0.
    ASSERT_EQ(draw_element("3DSOL8", cube, 1), RTNORM);
    const std::vector<Line> edges = lines_on(L"TRAVOTMPELEM");
    EXPECT_EQ(edges.size(), 8u);
    EXPECT_EQ(lines_on(L"TRAVOTMPLAXES").size(), 4u);
    for (const Line &l : edges)
        EXPECT_TRUE(l.z1 == 0 && l.z2 == 0);
    EXPECT_TRUE(same_line(edges[3], 0, 2, 0, 0));   // 4-1
    EXPECT_TRUE(same_line(edges[7], 0, 2, 0, 0));   // 8-5, in plan
    // Edge counts of the other rows.
    const struct {
        const char *type;
        std::size_t points, edges, crosses;
    } rows[] = {{"HSURF8", 8, 8, 1}, {"3DSOL6", 6, 6, 2}, {"3DSOL4", 4, 3, 1}, {"3DBEAM", 3, 1, 1},
                {"SURF4", 4, 4, 1},  {"AXSOL3", 3, 3, 1}, {"BOUND2", 2, 1, 1}, {"DUMMY", 2, 0, 0}};
    for (const auto &r : rows) {
        cadhost_reset();
        const std::vector<NodeTriple> points(cube.begin(), cube.begin() + static_cast<long>(r.points) + 1);
        ASSERT_EQ(draw_element(r.type, points, 0), RTNORM) << r.type;
        EXPECT_EQ(lines_on(L"TRAVOELEM").size(), r.edges) << r.type;
        EXPECT_EQ(lines_on(L"TRAVOLAXES").size(), 2 * r.crosses) << r.type;
    }
    // The third coordinate is kept when asked for.
    cadhost_reset();
    plugin_state.options.keep_third_coordinate = 1;
    const double a[3] = {0, 0, 3}, b[3] = {1, 1, 4};
    ASSERT_EQ(draw_line(a, b, L"TRAVOELEM"), RTNORM);
    EXPECT_EQ(lines_on(L"TRAVOELEM")[0].z2, 4.0);
    plugin_state.options.keep_third_coordinate = 0;
    // Both options off: nothing.
    cadhost_reset();
    plugin_state.options.element_edges_on = 0;
    plugin_state.options.local_axes_on = 0;
    EXPECT_EQ(draw_element("3DSOL8", cube, 0), RTNORM);
    EXPECT_TRUE(cadhost_entities(L"", L"").empty());
}

TEST_F(NodeTools, PreviewCommittedOrErased)
{
    const std::vector<NodeTriple> quad = {{}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    ASSERT_EQ(draw_element("2DPS4", quad, 1), RTNORM);
    const double c[3] = {1, 1, 0};
    draw_marker_circle(c, L"TRAVOTMPELEM");   // not a LINE: stays
    ASSERT_EQ(commit_tmp_elements(), RTNORM);
    EXPECT_EQ(lines_on(L"TRAVOELEM").size(), 4u);
    EXPECT_EQ(lines_on(L"TRAVOLAXES").size(), 2u);
    EXPECT_TRUE(lines_on(L"TRAVOTMPELEM").empty());
    EXPECT_EQ(entities_on(L"CIRCLE", L"TRAVOTMPELEM"), 1u);
    ASSERT_EQ(draw_element("2DPS4", quad, 1), RTNORM);
    ASSERT_EQ(erase_tmp_element_layers(), RTNORM);
    EXPECT_EQ(entities_on(L"", L"TRAVOTMPELEM") + entities_on(L"", L"TRAVOTMPLAXES"), 0u);
    EXPECT_EQ(lines_on(L"TRAVOELEM").size(), 4u);
    // The node layers: a preview node is erased with its number.
    ASSERT_EQ(create_nodeblock(L"TRAVOTMPNODE"), RTNORM);
    ASSERT_EQ(set_travonode(3, c, L"TRAVOTMPNODE"), RTNORM);
    ASSERT_EQ(erase_tmp_node_layers(), RTNORM);
    EXPECT_TRUE(cadhost_entities(L"INSERT", L"").empty());
    EXPECT_EQ(erase_gray_node_layers(), RTNORM);   // empty layers
    EXPECT_EQ(erase_gray_element_layers(), RTNORM);
}

TEST_F(NodeTools, NodePairsWithTheirNodeBlocks)
{
    NodeCoorTable t;
    t.rows = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1e20, 1e20, 1e20}, {1, 1, 0}};
    const std::vector<std::int32_t> first = {0, 1, 2, 1, 4, 9}, second = {0, 2, 4, 3, 1, 1};
    ASSERT_EQ(draw_edges_and_nodes(t, 4, first, second, 5, L"TRAVOGRAYNODE", L"TRAVOGRAYELEM"), RTNORM);
    // Pairs 1-2, 2-4, 4-1 drawn; 1-3 (undefined) and 9-1 (outside) left out.
    EXPECT_EQ(lines_on(L"TRAVOGRAYELEM").size(), 3u);
    std::vector<std::string> numbers;
    for (const HostEntity *e : cadhost_entities(L"INSERT", L"TRAVOGRAYNODEPT")) {
        const HostEntity &number = cadhost_drawing().entities[static_cast<std::size_t>(e->id)];   // the next one
        numbers.push_back(wide_to_utf8(find_data(number.data, 1)->text));
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "4"}));
    // Without a block name only lines.
    cadhost_reset();
    ASSERT_EQ(draw_edges_and_nodes(t, 4, first, second, 5, L"", L"TRAVOTMPELEM"), RTNORM);
    EXPECT_EQ(lines_on(L"TRAVOTMPELEM").size(), 3u);
    EXPECT_TRUE(cadhost_entities(L"INSERT", L"").empty());
}

TEST_F(NodeTools, YesNoPrompt)
{
    const struct {
        std::vector<std::pair<std::string, std::string>> answers;
        const char *default_answer;
        int result;
        std::size_t alerts;
    } cases[] = {
        {{{"enter", ""}}, "j", 1, 0},
        {{{"enter", ""}}, "n", 0, 0},
        {{{"text", "n"}}, "j", 0, 0},
        {{{"text", "J"}}, "n", 1, 0},
        {{{"esc", ""}, {"text", "ja"}, {"text", "j"}}, "n", 1, 2},
    };
    for (const auto &c : cases) {
        cadhost_clear_transcript();
        for (const auto &[kind, word] : c.answers)
            answer(kind, word.empty() ? std::vector<std::string>{} : std::vector<std::string>{word});
        EXPECT_EQ(ask_yes_no("Weiter ?", c.default_answer), c.result);
        EXPECT_EQ(count_prefix("alert Falsche Eingabe"), c.alerts);
        EXPECT_TRUE(has_line(std::string("prompt Weiter ?  (j/n) <") + c.default_answer + ">"));
    }
}

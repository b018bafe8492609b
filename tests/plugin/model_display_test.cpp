// Model display: stored nodes by number, near the display plane and by
// group, element edges of groups (shared edges once, beams by their end
// nodes, HSURF8 by its eight sides), and a coordinate file that cannot be
// read.
#include "node_tools_fixture.h"

#include "common/file_names.h"
#include "plugin/frame/model_display.h"
#include "plugin/frame/model_files.h"

namespace {

ElementRow row(std::initializer_list<std::int32_t> values)
{
    ElementRow r{};
    std::size_t k = 1;
    for (std::int32_t v : values)
        r[k++] = v;
    return r;
}

} // namespace

class ModelDisplay : public NodeTools {
protected:
    // Nodes 1-6 of a 2 x 1 strip at z 0 and 1 (nodes 1-3 at y 0, 4-6 at y 1),
    // node 7 undefined, node 8 far above (z 10).  Groups: 1 two 2DPS4 sharing
    // the edge 2-5; 2 a 3DBEAM from 1 to 3 oriented by 8; 3 DUMMY; 4 an
    // HSURF8 on nodes 1-8 (7 undefined: its two sides at 7 are left out).
    void SetUp() override
    {
        NodeTools::SetUp();
        select_job(8, 3, 4);
        global_axes(0, 1);
        const std::vector<NodeTriple> nodes = {{},        {0, 0, 0},  {1, 0, 0.4},        {2, 0, 1},
                                               {0, 1, 0}, {1, 1, -0.5}, {2, 1, 0.6}, {1e20, 1e20, 1e20},
                                               {1, 2, 10}};
        ASSERT_EQ(write_orig_coor_vector(nodes, 8, 3, job, 3), 0);
        ASSERT_EQ(write_group({{}, row({1, 1, 1, 2, 5, 4}), row({1, 1, 2, 3, 6, 5})}, job, 1, "2DPS4", 2, 6, 4001, 8, 0,
                              3),
                  0);
        ASSERT_EQ(write_group({{}, row({1, 1, 1, 0, 3, 0, 8})}, job, 2, "3DBEAM", 1, 7, 2002, 12, 0, 3), 0);
        ASSERT_EQ(write_dummy_group(job, 3, 3), 0);
        ASSERT_EQ(write_group({{}, row({1, 1, 1, 3, 6, 4, 2, 5, 7, 8})}, job, 4, "HSURF8", 1, 10, 8001, 8, 0, 3), 0);
        cadhost_clear_transcript();
    }

    // The lines on TRAVOELEM as node pairs found by their points.
    std::vector<std::pair<int, int>> element_lines() const
    {
        const std::vector<NodeTriple> nodes = stored(8, 3);
        auto node_at = [&](const HostPoint &p) {
            for (int k = 1; k <= 8; ++k)
                if (nodes[k][0] == p.x && nodes[k][1] == p.y)
                    return k;
            return 0;
        };
        std::vector<std::pair<int, int>> out;
        for (const HostEntity *e : cadhost_entities(L"LINE", L"TRAVOELEM"))
            out.emplace_back(node_at(find_data(e->data, 10)->point), node_at(find_data(e->data, 11)->point));
        return out;
    }

    static std::vector<std::string> node_numbers()
    {
        std::vector<std::string> out;
        for (const DrawnNode &n : drawn_nodes())
            out.push_back(n.number);
        return out;
    }
};

TEST_F(ModelDisplay, EdgesOfGroups)
{
    using Pairs = std::vector<std::pair<int, int>>;
    const struct {
        const char *groups;
        Pairs lines;
    } cases[] = {
        // Two quadrilaterals sharing an edge: 7 distinct edges, sorted.
        {"1", {{1, 2}, {1, 4}, {2, 3}, {2, 5}, {3, 6}, {4, 5}, {5, 6}}},
        // A beam: its end nodes only, not the orientation node.
        {"2", {{1, 3}}},
        {"3", {}},
        // HSURF8: 1-5, 5-2, 2-6, 6-3, 3-7, 7-4, 4-8, 8-1 on nodes 1,3,6,4,2,5,7,8; the sides at 7 left out.
        {"4", {{1, 2}, {1, 8}, {2, 3}, {3, 5}, {4, 8}, {5, 6}}},
    };
    for (const auto &c : cases) {
        cadhost_reset();
        answer("text", {"n"});
        answer("text", {c.groups});
        answer("text", {"e"});
        const std::vector<std::string> before = aids_and_layer();
        ASSERT_EQ(call(30), RTNORM) << c.groups;
        EXPECT_EQ(element_lines(), c.lines) << c.groups;
        EXPECT_TRUE(drawn_nodes().empty());
        EXPECT_EQ(aids_and_layer(), before);
        EXPECT_TRUE(has_line("prompt Knoten ebenfalls darstellen ?  (j/n) <j>"));
        EXPECT_TRUE(
            has_line("prompt Gruppennummern  einzeln oder von-bis oder generieren   e=Ende (max=4):"));
    }
    // With node 7 stored the HSURF8 shows all its 8 sides.
    cadhost_reset();
    ASSERT_EQ(WriteOneCoor(job, 3, 3, 8, 7, {3, 3, 0}), 0);
    answer("text", {"n"});
    answer("text", {"4"});
    answer("text", {"e"});
    ASSERT_EQ(call(30), RTNORM);
    EXPECT_EQ(cadhost_entities(L"LINE", L"TRAVOELEM").size(), 8u);
    EXPECT_EQ(eltype_edge_count("HSURF8"), 8);
    EXPECT_EQ(eltype_edge_count("3DSOL6"), 9);
    EXPECT_EQ(eltype_edge_count("DUMMY"), 0);
    EXPECT_EQ(eltype_edge_count("NOSUCH"), 0);
}

TEST_F(ModelDisplay, NodesOfGroupsAndNearThePlane)
{
    // A beam group shows its orientation node 8; DUMMY adds nothing.
    answer("text", {"2-3"});
    answer("text", {"e"});
    ASSERT_EQ(call(7), RTNORM);
    EXPECT_EQ(node_numbers(), (std::vector<std::string>{"1", "3", "8"}));
    EXPECT_EQ(drawn_nodes()[2].at.y, 2.0);

    // Within 0.5 of the plane z = 0: nodes 1, 2, 4, 5 (|z| <= 0.5), not 3, 6 or 8.
    cadhost_reset();
    answer("text", {"x"});
    answer("text", {"nan"});
    answer("text", {"0.5"});
    answer("text", {"1-8"});
    answer("text", {"e"});
    ASSERT_EQ(call(6), RTNORM);
    EXPECT_EQ(node_numbers(), (std::vector<std::string>{"1", "2", "4", "5"}));
    EXPECT_EQ(count_prefix("alert Falsche Eingabe"), 2u);
    EXPECT_TRUE(has_line("prompt max. Abstand von Darstellungsebene= "));
    // The element edges within the distance, with their nodes.
    cadhost_reset();
    answer("text", {"0.5"});
    answer("enter");
    answer("text", {"1"});
    answer("text", {"e"});
    ASSERT_EQ(call(29), RTNORM);
    EXPECT_EQ(element_lines(), (std::vector<std::pair<int, int>>{{1, 2}, {1, 4}, {2, 5}, {4, 5}}));
    EXPECT_EQ(node_numbers(), (std::vector<std::string>{"1", "2", "4", "5"}));
    // A distance that excludes every node draws nothing.
    cadhost_reset();
    answer("text", {"-1"});
    answer("enter");
    answer("text", {"1"});
    answer("text", {"e"});
    ASSERT_EQ(call(29), RTNORM);
    EXPECT_TRUE(cadhost_entities(L"", L"").empty());
}

TEST_F(ModelDisplay, NodesByNumberInViewCoordinates)
{
    // Right y, up z: node 4 (0, 1, 0) is drawn at (1, 0); numbers above GLV[1] and undefined nodes are left out.
    global_axes(1, 2);
    answer("text", {"4"});
    answer("text", {"6-20"});
    answer("text", {"e"});
    ASSERT_EQ(call(5), RTNORM);
    const std::vector<DrawnNode> drawn = drawn_nodes();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].number, "4");
    EXPECT_TRUE(drawn[0].at.x == 1 && drawn[0].at.y == 0 && drawn[0].at.z == 0);
    EXPECT_EQ(drawn[1].number, "6");
    EXPECT_EQ(drawn[2].number, "8");
    EXPECT_TRUE(has_line("prompt Knotennummern  einzeln oder von-bis oder generieren   e=Ende (max=8):"));
    EXPECT_TRUE(has_line("result void"));
}

TEST_F(ModelDisplay, UnreadableCoordinatesDrawNothing)
{
    std::string cr;
    make_input_filename(cr, job, "CR", 3);
    std::filesystem::resize_file(cr, 40);
    const struct {
        int code;
        std::vector<std::pair<std::string, std::string>> answers;
        const char *later_alert;   // "" none
    } cases[] = {
        {5, {}, ""},
        {6, {{"text", "1"}}, ""},
        {7, {}, ""},
        {29, {{"text", "1"}, {"enter", ""}}, "alert unexpected error, TRAVODLLfeelem2aelem_plane"},
        {30, {{"enter", ""}}, "alert unexpected error, TRAVODLLfeelem2aelem_group"},
    };
    for (const auto &c : cases) {
        cadhost_clear_transcript();
        for (const auto &[kind, word] : c.answers)
            answer(kind, word.empty() ? std::vector<std::string>{} : std::vector<std::string>{word});
        const std::vector<std::string> before = aids_and_layer();
        EXPECT_EQ(call(c.code), RTERROR) << c.code;
        EXPECT_TRUE(cadhost_entities(L"", L"").empty()) << c.code;
        EXPECT_EQ(aids_and_layer(), before) << c.code;
        EXPECT_TRUE(has_line("alert Error reading file '" + cr + "'")) << c.code;
        if (*c.later_alert)
            EXPECT_TRUE(has_line(c.later_alert)) << c.code;
        else
            EXPECT_EQ(count_prefix("alert"), 1u) << c.code;
        EXPECT_FALSE(has_line("result void")) << c.code;
    }
}

// Four-sided mesh generation commands and the store: new nodes numbered on
// from GLV[1] around existing corner nodes, areas refused when the group
// would overflow or is full, groups that cannot be extended, a group
// extended from its last element with its keywords offered, and the ends
// that write nothing.
#include "element_tools_fixture.h"

#include "plugin/tools/generated_mesh.h"
#include "plugin/tools/mesh_generation.h"

namespace {

constexpr int kGen4New = 33;    // TRAVODLLgen4_new
constexpr int kGen4Extend = 34; // TRAVODLLgen4_cont

void line(double x1, double y1, double x2, double y2)
{
    host_ent_make({data_text(0, L"LINE"), data_text(8, L"0"), data_point3(10, x1, y1, 0), data_point3(11, x2, y2, 0)});
}

void square(double size)
{
    line(0, 0, size, 0);
    line(size, 0, size, size);
    line(size, size, 0, size);
    line(0, size, 0, 0);
}

} // namespace

class MeshGeneration : public ElementTools {
protected:
    void plane_job(std::int32_t nodes = 0, std::int32_t groups = 0)
    {
        select_job(nodes, 2, groups);
        set_glv({{9, 1}});
        global_axes(0, 1);
    }

    // Group g of n 2DPS4 elements, element i with material i % 2 + 1 and
    // geometric 1.
    void quad_group(std::int32_t g, std::int32_t n) const
    {
        std::vector<ElementRow> rows(static_cast<std::size_t>(n) + 1, ElementRow{});
        for (std::int32_t i = 1; i <= n; ++i)
            rows[static_cast<std::size_t>(i)] = ElementRow{0, i % 2 + 1, 1, 1, 2, 3, 4};
        ASSERT_EQ(write_group(rows, job, g, "2DPS4", n, 6, 4001, 8, 0, 3), 0);
    }
};

TEST_F(MeshGeneration, NewNodesFollowGlv1AroundExistingCorners)
{
    plane_job(120);
    square(3);
    node_insert("1", 0, 0);
    node_insert("2", 3, 0);
    node_insert("3", 3, 3);
    node_insert("4", 0, 3);
    answer("enter");   // orientation 1
    answer("dlg", {"Red4Eltype2Dstruct", "ok"});
    answer("text", {"ST1"});
    answer("text", {"T10"});
    answer("point", {"1.5,0.1"});
    answer("text", {"3"});
    answer("text", {"3"});
    answer("enter");   // "Generierung ok ?"
    answer("esc");
    ASSERT_EQ(call(kGen4New), RTNORM);
    EXPECT_EQ(stored_glv(1), 132);
    EXPECT_EQ(stored_glv(52), 1);
    GroupHeader h;
    const std::vector<ElementRow> rows = group(1, h);
    ASSERT_EQ(rows.size(), 10u);
    // The corners keep their nodes; rows 1 and 4 of the grid run between
    // them, the new nodes in grid order from 121 on.
    EXPECT_EQ(rows[1], (ElementRow{0, 1, 1, 1, 121, 124, 123}));
    EXPECT_EQ(rows[3], (ElementRow{0, 1, 1, 122, 2, 126, 125}));
    EXPECT_EQ(rows[9], (ElementRow{0, 1, 1, 129, 130, 3, 132}));
    const std::vector<NodeTriple> nodes = stored(132, 2);
    EXPECT_EQ(nodes[121], (NodeTriple{1, 0, 0}));
    EXPECT_EQ(nodes[131], (NodeTriple{1, 3, 0}));
    EXPECT_EQ(nodes[132], (NodeTriple{2, 3, 0}));
}

TEST_F(MeshGeneration, AreasThatDoNotFitTheGroup)
{
    plane_job(7);
    // A 4 x 4 grid of 9 elements for a group of 64995: refused before any
    // node is drawn or stored.
    std::vector<NodeTriple> grid(17);
    std::vector<std::int32_t> numbers(17, -1);
    std::vector<ElementRow> elements(10);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            grid[static_cast<std::size_t>((r - 1) * 4 + c)] = {c - 1.0, r - 1.0, 0};
    for (int j = 1; j <= 3; ++j)
        for (int k = 1; k <= 3; ++k) {
            const int a = (j - 1) * 4 + k;
            elements[static_cast<std::size_t>((j - 1) * 3 + k)] = ElementRow{0, 0, 0, a, a + 1, a + 5, a + 4};
        }
    std::int32_t highest = 0;
    NodeCoorTable table = read_node_blocks(highest, 1);
    std::int32_t count = 64995;
    EXPECT_EQ(store_generated_mesh(grid, numbers, elements, 16, 9, "2DPS4", count, 1, 6, 4001, 8, 0, 1, 1, table,
                                   highest, 0.0, 2),
              RTERROR);
    EXPECT_EQ(alerts(), std::vector<std::string>{
                            "Generierung w\xC3\xBCrde h\xC3\xB6" "chstm\xC3\xB6gliche Elementnummer pro Gruppe \xC3\xBC"
                            "berschreiten"});
    EXPECT_EQ(count, 64995);
    EXPECT_EQ(stored_glv(1), 7);
    EXPECT_TRUE(drawn_nodes().empty());

    // A full group: the loop ends without a point prompt.
    cadhost_clear_transcript();
    count = 65000;
    EXPECT_EQ(gen4_one_boundary("2DPS4", count, 1, 6, 4001, 8, 0, 1, 1, table, highest, 0.0, 2), RTERROR);
    EXPECT_EQ(alerts(), std::vector<std::string>{"Maximale Elementnummer pro Gruppe erreicht"});
    EXPECT_EQ(count_prefix("prompt \\nPunkt in Flaeche anklicken"), 0u);
}

TEST_F(MeshGeneration, GroupsThatCannotBeExtended)
{
    plane_job(3, 3);
    std::vector<ElementRow> triangle = {ElementRow{}, ElementRow{0, 1, 1, 1, 2, 3}};
    ASSERT_EQ(write_group(triangle, job, 1, "2DPS3", 1, 5, 3001, 6, 0, 3), 0);
    std::vector<ElementRow> solid = {ElementRow{}, ElementRow{0, 1, 0, 1, 2, 3, 1}};
    ASSERT_EQ(write_group(solid, job, 2, "3DSOL4", 1, 6, 4001, 12, 0, 3), 0);
    for (const char *g : {"1", "2"}) {
        cadhost_clear_transcript();
        const std::string before = text_file(input_path(std::string("E") + g));
        answer("text", {g});
        EXPECT_EQ(call(kGen4Extend), RTNORM) << g;
        EXPECT_EQ(alerts(), std::vector<std::string>{"Gruppe besteht nicht aus 4-knotigen Elementen"}) << g;
        EXPECT_EQ(count_prefix("prompt \\nUmfahrungssinn"), 0u);
        EXPECT_EQ(text_file(input_path(std::string("E") + g)), before);
    }
}

TEST_F(MeshGeneration, AnExtendedGroupNumbersOnFromItsLastElement)
{
    plane_job(4, 1);
    quad_group(1, 10);   // element 10: material 1, geometric 1
    write_keywords("IDX1", {keyword("2DPS4", "ST1"), keyword("2DPS4", "ST2")});
    write_keywords("IDX2", {keyword("2DPS4", "T10")});
    set_glv({{71, 2}, {72, 1}});
    square(1);
    answer("text", {"1"});
    answer("enter");   // orientation 1
    answer("enter");   // ST1, element 10's
    answer("enter");   // T10
    answer("point", {"0.5,0.1"});
    answer("text", {"2"});
    answer("text", {"1"});
    answer("enter");
    answer("esc");
    ASSERT_EQ(call(kGen4Extend), RTNORM);
    EXPECT_TRUE(has_line("prompt \\nMaterialkennwort fuer die folgenden Elemente (max. 4 Zeichen)  <ST1>:"));
    GroupHeader h;
    const std::vector<ElementRow> rows = group(1, h);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(h.element_count, 12);
    // Nodes 5 to 10 are new: the 3 x 2 grid of the unit square.
    EXPECT_EQ(rows[11], (ElementRow{0, 1, 1, 5, 6, 9, 8}));
    EXPECT_EQ(rows[12], (ElementRow{0, 1, 1, 6, 7, 10, 9}));
    EXPECT_EQ(stored_glv(1), 10);
    EXPECT_EQ(stored_glv(52), 1);
}

TEST_F(MeshGeneration, EndsThatWriteNothing)
{
    plane_job(0, 0);
    square(1);
    // ESC at the first point: no group.
    answer("enter");
    answer("dlg", {"Red4Eltype2Dstruct", "ok"});
    answer("text", {"ST1"});
    answer("text", {"T10"});
    answer("esc");
    ASSERT_EQ(call(kGen4New), RTNORM);
    EXPECT_EQ(stored_glv(52), 0);
    EXPECT_EQ(stored_glv(1), 0);
    EXPECT_FALSE(std::filesystem::exists(input_path("E1")));
    // The dialog cancelled: nothing asked after it, nothing written (the
    // keywords of the first run are in IDX1 already).
    const std::string idx1 = text_file(input_path("IDX1"));
    cadhost_clear_transcript();
    answer("enter");
    answer("dlg", {"Red4Eltype2Dstruct", "cancel"});
    ASSERT_EQ(call(kGen4New), RTNORM);
    EXPECT_EQ(count_prefix("prompt \\nMaterialkennwort"), 0u);
    EXPECT_FALSE(std::filesystem::exists(input_path("E1")));
    EXPECT_EQ(text_file(input_path("IDX1")), idx1);
    EXPECT_EQ(stored_glv(52), 0);
}

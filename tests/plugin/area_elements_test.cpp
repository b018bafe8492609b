// Elements inside clicked areas: the corner order of both turning senses,
// corners taking existing node blocks and new nodes numbered on from
// GLV[1], outlines of the wrong corner count, ambiguous corners, the groups
// that cannot be extended, axisymmetric jobs, the orientation prompt and an
// unreadable GLV[1].
#include "element_tools_fixture.h"

#include "plugin/tools/area_elements.h"

namespace fs = std::filesystem;

namespace {

constexpr int kQuickNew = 31;    // TRAVODLLdigi_elem_quick_new
constexpr int kQuickExtend = 32; // TRAVODLLdigi_elem_quick_cont

// The numbers are DXF group codes: 0 the entity type, 8 the layer, 10 and 11 the two end points.
void line(double x1, double y1, double x2, double y2)
{
    host_ent_make({data_text(0, L"LINE"), data_text(8, L"0"), data_point3(10, x1, y1, 0), data_point3(11, x2, y2, 0)});
}

void polygon(const std::vector<std::pair<double, double>> &p)
{
    // The index wraps around, so the last point is joined to the first and the outline closes.
    for (std::size_t i = 0; i < p.size(); ++i)
        line(p[i].first, p[i].second, p[(i + 1) % p.size()].first, p[(i + 1) % p.size()].second);
}

void unit_square(double x = 0.0)
{
    polygon({{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}});
}

} // namespace

// The tests queue the user's answers first and then make the call, which takes them in order; one
// answer too many or too few shifts all that follow. Results are read back from the job's files,
// the drawing and the transcript of prompts and alerts.
class AreaElements : public ElementTools {
protected:
    // A plane structural job with global axes (x right, y up).
    void plane_job(std::int32_t nodes = 0, std::int32_t groups = 0)
    {
        // The second argument is the kind of job: 2 for plane, 1 for axisymmetric. The first is
        // the highest node number so far, which becomes GLV[1].
        select_job(nodes, 2, groups);
        set_glv({{9, 1}});
        global_axes(0, 1);
    }

    // The answers of a new 2DPS4 (or other reduced-dialog) group up to its
    // first click.
    static void new_group(const char *orientation, const char *id = "304")
    {
        // An empty orientation stands for the enter key, which accepts the offered value.
        answer(orientation[0] ? "text" : "enter", orientation[0] ? std::vector<std::string>{orientation}
                                                                : std::vector<std::string>{});
        answer("dlg", {"RedEltype2Dstruct", "pick", id, "ok"});
        // The material keyword, then the geometry keyword; an axisymmetric group is asked for the
        // first alone.
        answer("text", {"ST1"});
        answer("text", {"T10"});
    }
};

TEST_F(AreaElements, ASquareInBothTurningSensesAndItsNeighbour)
{
    plane_job();
    unit_square();
    // The side at x = 1 is drawn twice, once by each square.
    unit_square(1);
    new_group("");   // orientation 1, offered after the job selection
    answer("point", {"0.5,0.1"});
    answer("point", {"1.5,0.1"});
    answer("esc");
    ASSERT_EQ(call(kQuickNew), RTNORM);
    EXPECT_TRUE(has_line("prompt \\nUmfahrungssinn f\xC3\xBCr Elemente (1..gegen, 2.. im Uhrzeigersinn) <1>"));
    EXPECT_TRUE(has_line("prompt \\nElement 1 (Gr:1) eingeben (in Fl\xC3\xA4" "che klicken) ESC=Ende\\n"));
    EXPECT_TRUE(has_line("prompt \\nElement 3 (Gr:1) eingeben (in Fl\xC3\xA4" "che klicken) ESC=Ende\\n"));
    // Numbering starts at 1, so entry 0 is a blank and six nodes give seven entries; the rows of a
    // group are laid out the same way. Two squares have eight corners, but the second finds the
    // two shared ones as nodes of the first.
    const std::vector<NodeTriple> cr = stored(6, 2);
    ASSERT_EQ(cr.size(), 7u);
    const std::vector<NodeTriple> want = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    EXPECT_EQ(cr, want);
    GroupHeader h;
    std::vector<ElementRow> rows = group(1, h);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(h.eltype, "2DPS4");
    EXPECT_EQ(rows[1], (ElementRow{0, 1, 1, 1, 2, 3, 4}));
    // From its lower left corner the second square runs (1,0), (2,0), (2,1), (1,1): node 2 exists,
    // 5 and 6 are new, 3 exists.
    EXPECT_EQ(rows[2], (ElementRow{0, 1, 1, 2, 5, 6, 3}));
    EXPECT_EQ(stored_glv(1), 6);
    // GLV[52] follows the stored groups; it stays 0 when no element is made.
    EXPECT_EQ(stored_glv(52), 1);
    EXPECT_EQ(drawn_nodes().size(), 6u);
    // Four sides for each of the two elements, the shared side included; the outlines drawn by the
    // test are on layer 0 and do not count.
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOELEM"), 8u);
    // The outline found for a click is a temporary drawing and must be gone afterwards.
    EXPECT_EQ(entities_on(L"", L"TRAVOTMPBOUND"), 0u);

    // The drawing aids and the layer as before.
    DataItem v;
    host_get_var(L"OSMODE", v);
    EXPECT_EQ(v.integer, 33);
    host_get_var(L"CLAYER", v);
    EXPECT_EQ(v.text, L"0");
}

TEST_F(AreaElements, ClockwiseTheBottomRunsFromRightToLeft)
{
    plane_job();
    unit_square();
    new_group("2");
    answer("point", {"0.5,0.1"});
    answer("esc");
    ASSERT_EQ(call(kQuickNew), RTNORM);
    // The bottom side is still the first one but is walked from (1,0) to (0,0). New nodes are
    // numbered in corner order, so the element row reads 1 to 4 in either sense and the
    // coordinates alone show the difference.
    EXPECT_EQ(stored(4, 2), (std::vector<NodeTriple>{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    GroupHeader h;
    const std::vector<ElementRow> rows = group(1, h);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (ElementRow{0, 1, 1, 1, 2, 3, 4}));
    // The choice is kept and offered as the default of the next orientation prompt.
    EXPECT_EQ(plugin_state.element_orientation, 2);
}

TEST_F(AreaElements, CornersTakeNodeBlocksAndNewNodesFollowGlv1)
{
    // GLV[1] is 3 though the drawing holds node 9: new nodes are 4, 5, 6.
    plane_job(3);
    unit_square();
    node_insert("9", 1, 1);
    new_group("");
    answer("point", {"0.5,0.1"});
    answer("esc");
    ASSERT_EQ(call(kQuickNew), RTNORM);
    GroupHeader h;
    const std::vector<ElementRow> rows = group(1, h);
    ASSERT_EQ(rows.size(), 2u);
    // Corner (1,1) takes the existing node 9; the other corners get 4, 5 and 6 in the order they
    // are met. GLV[1] then ends at 6, not at 9.
    EXPECT_EQ(rows[1], (ElementRow{0, 1, 1, 4, 5, 9, 6}));
    EXPECT_EQ(stored_glv(1), 6);
    const std::vector<NodeTriple> cr = stored(6, 2);
    EXPECT_EQ(cr[4], (NodeTriple{0, 0, 0}));
    EXPECT_EQ(cr[5], (NodeTriple{1, 0, 0}));
    EXPECT_EQ(cr[6], (NodeTriple{0, 1, 0}));
}

TEST_F(AreaElements, OutlinesThatGiveNoElement)
{
    plane_job();
    polygon({{0, 0}, {1, 0}, {0, 1}});   // a triangle
    polygon({{3, 0}, {4, 0}, {4, 1}, {3, 1}});
    node_insert("1", 3, 0);
    // With two candidates at one corner the tool takes neither, not even the exact one.
    node_insert("7", 3.01, 0);            // a second node within the corner radius
    polygon({{0, 3}, {1, 3}, {1, 4}, {0, 4}});
    node_insert("2", 0, 3);
    // Both lower corners would resolve to node 2 and the element would use it twice.
    node_insert("2", 1, 3);               // one node at two corners
    new_group("");
    answer("point", {"0.2,0.2"});
    answer("point", {"3.5,0.1"});
    answer("point", {"0.5,3.1"});
    answer("point", {"9,9"});             // no area at all
    answer("esc");
    ASSERT_EQ(call(kQuickNew), RTNORM);
    // One alert per click, in the order of the clicks.
    EXPECT_EQ(alerts(), (std::vector<std::string>{"Bereich hat 3 Ecken (4 sind erforderlich)",
                                                  "vorhandene Eckknoten nicht eindeutig",
                                                  "mindestens einen Knoten kommt an mehreren Ecken vor !",
                                                  "Kein geschlossener Bereich gefunden !"}));
    // Four refused clicks and the final ESC: a refusal keeps the element number at 1 and asks
    // again.
    EXPECT_EQ(count_prefix("prompt \\nElement 1 (Gr:1) eingeben"), 5u);
    // Without a single element neither the group nor the node file is created.
    EXPECT_FALSE(fs::exists(input_path("E1")));
    EXPECT_FALSE(fs::exists(input_path("CR")));
    EXPECT_EQ(stored_glv(52), 0);
    EXPECT_EQ(entities_on(L"", L"TRAVOTMPBOUND"), 0u);
}

TEST_F(AreaElements, GroupsThatCannotBeExtendedAndATriangleGroupThatCan)
{
    plane_job(3, 3);
    grid_nodes(1, 3);
    std::vector<ElementRow> beam = {ElementRow{}, ElementRow{0, 1, 1, 1, 0, 2, 0}};
    ASSERT_EQ(write_group(beam, job, 1, "2DBEAM", 1, 6, 2002, 6, 0, 3), 0);
    // A solid with four nodes is refused like the beam, so the number of nodes alone does not
    // decide.
    std::vector<ElementRow> solid = {ElementRow{}, ElementRow{0, 1, 0, 1, 2, 3, 1}};
    ASSERT_EQ(write_group(solid, job, 2, "3DSOL4", 1, 6, 4001, 12, 0, 3), 0);
    std::vector<ElementRow> triangle = {ElementRow{}, ElementRow{0, 1, 1, 1, 2, 3}};
    ASSERT_EQ(write_group(triangle, job, 3, "2DPS3", 1, 5, 3001, 6, 0, 3), 0);
    // These are the keywords that the two enters accept further down.
    write_keywords("IDX1", {keyword("2DPS3", "ST")});
    write_keywords("IDX2", {keyword("2DPS3", "T1")});
    set_glv({{71, 1}, {72, 1}});
    for (const char *g : {"1", "2"}) {
        cadhost_clear_transcript();
        // The group file is compared as text, to show that a refusal does not rewrite it.
        const std::string before = text_file(input_path(std::string("E") + g));
        answer("text", {g});
        EXPECT_EQ(call(kQuickExtend), RTNORM) << g;
        EXPECT_EQ(alerts(), std::vector<std::string>{"Schnelle Einzeleingabe nur f\xC3\xBCr 3- und 4-knotige Elemente"});
        // The refusal comes before the orientation is asked, so the group number is the sole
        // answer needed.
        EXPECT_EQ(count_prefix("prompt \\nUmfahrungssinn"), 0u);
        EXPECT_EQ(text_file(input_path(std::string("E") + g)), before);
    }
    // The triangle group takes a triangle beside its element: nodes 2 and 3
    // of the grid (at (1,0) and (2,0)) and a new node 4.
    cadhost_clear_transcript();
    polygon({{1, 0}, {2, 0}, {1.5, 1}});
    answer("text", {"3"});
    answer("enter");   // orientation 1
    answer("enter");   // ST
    answer("enter");   // T1
    answer("point", {"1.5,0.2"});
    answer("esc");
    ASSERT_EQ(call(kQuickExtend), RTNORM);
    EXPECT_TRUE(has_line("prompt \\nMaterialkennwort fuer die folgenden Elemente (max. 4 Zeichen)  <ST>:"));
    GroupHeader h;
    const std::vector<ElementRow> rows = group(3, h);
    ASSERT_EQ(rows.size(), 3u);
    // The corners at (1,0) and (2,0) are found as nodes 2 and 3; the tip gets 4, the number after
    // GLV[1] = 3. The old element stays in row 1.
    EXPECT_EQ(rows[2], (ElementRow{0, 1, 1, 2, 3, 4}));
    EXPECT_EQ(stored_glv(52), 3);
}

TEST_F(AreaElements, AnAxisymmetricJobStoresTwoCoordinates)
{
    select_job(0, 1);
    set_glv({{9, 1}});
    global_axes(0, 1);
    polygon({{1, 0}, {2, 0}, {1, 1}});
    answer("enter");
    answer("dlg", {"RedEltypeAXIstruct", "pick", "401", "ok"});
    answer("text", {"ST1"});
    answer("point", {"1.3,0.1"});
    answer("esc");
    ASSERT_EQ(call(kQuickNew), RTNORM);
    EXPECT_EQ(count_prefix("prompt \\n3. Koordinatenwert"), 0u);
    EXPECT_EQ(count_prefix("prompt \\nGeometriekennwort"), 0u);
    // Three nodes of two 8-byte values add 48 bytes to the leading 31, 79 in all; a third
    // coordinate would add 24 more.
    EXPECT_EQ(fs::file_size(input_path("CR")), 31u + 3u * 2u * 8u);
    EXPECT_EQ(stored(3, 2), (std::vector<NodeTriple>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}));
    GroupHeader h;
    const std::vector<ElementRow> rows = group(1, h);
    EXPECT_EQ(h.eltype, "AXSOL3");
    ASSERT_EQ(rows.size(), 2u);
    // With no geometry keyword asked for, the third value is 0, where the rows of the plane groups
    // hold 1.
    EXPECT_EQ(rows[1], (ElementRow{0, 1, 0, 1, 2, 3}));
}

TEST_F(AreaElements, TheOrientationPromptAsksUntilOneOrTwo)
{
    plane_job();
    // ESC does not leave this prompt: like the 3, it brings an alert and the question again, hence
    // two alerts in all.
    answer("esc");
    answer("text", {"3"});
    answer("text", {"1"});
    EXPECT_EQ(ask_orientation(), 1);
    answer("text", {"2"});
    EXPECT_EQ(ask_orientation(), 2);
    answer("enter");   // the last answer
    EXPECT_EQ(ask_orientation(), 2);
    EXPECT_EQ(alerts(), (std::vector<std::string>{"Falsche Eingabe", "Falsche Eingabe"}));
    EXPECT_TRUE(has_line("prompt \\nUmfahrungssinn f\xC3\xBCr Elemente (1..gegen, 2.. im Uhrzeigersinn) <2>"));
}

TEST_F(AreaElements, CornerOrderOfATriangle)
{
    BoundaryCurve c;
    c.count = 3;
    // Segments count from 1, so three of them need four entries and entry 0 stays unused.
    c.segments.resize(4);
    const double p[4][2] = {{0, 0}, {0, 0}, {2, 0}, {0, 1}};
    for (int k = 1; k <= 3; ++k) {
        c.segments[static_cast<std::size_t>(k)].x1 = p[k][0];
        c.segments[static_cast<std::size_t>(k)].y1 = p[k][1];
    }
    c.orientation = 1;
    c.start_segment = 2;   // the bottom's right end starts
    std::vector<NodeTriple> corners;
    order_area_corners(c, 1, corners);
    // Side 2 runs from (2,0) to (0,1). Counterclockwise the walk starts at its first end and takes
    // points 2, 3, 1; clockwise it starts at its other end and takes 3, 2, 1.
    EXPECT_EQ(corners, (std::vector<NodeTriple>{{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0}}));
    order_area_corners(c, 2, corners);
    EXPECT_EQ(corners, (std::vector<NodeTriple>{{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, 0, 0}}));
}

TEST_F(AreaElements, AnUnreadableGlv1AsksForTheClickAgain)
{
    plane_job();
    unit_square();
    // Removed after the job is set up, so the click finds a good outline and the failure comes
    // when new node numbers are needed.
    fs::remove(input_path("GLV"));
    std::int32_t highest = 0;
    NodeCoorTable table = read_node_blocks(highest, 1);
    std::vector<std::int32_t> nodes;
    std::vector<NodeTriple> corners;
    answer("point", {"0.5,0.1"});
    answer("esc");
    EXPECT_EQ(pick_area_element_nodes("2DPS4", 0, 1, 4, nodes, corners, table, highest, 0.0, 2), RTCAN);
    // The second prompt follows the failed click; ESC answers it and gives RTCAN.
    EXPECT_EQ(count_prefix("prompt \\nElement 1 (Gr:1)"), 2u);
    // The failed attempt leaves nothing behind: no node drawn, no file, and the caller's highest
    // number unchanged.
    EXPECT_TRUE(drawn_nodes().empty());
    EXPECT_FALSE(fs::exists(input_path("CR")));
    EXPECT_EQ(highest, 0);
}

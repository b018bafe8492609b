// Node blocks and markers: the inserts and their sizes, the block
// definitions, the pick, the reading of all node blocks, marker circles and
// the storing of a node.
#include "node_tools_fixture.h"

#include "common/file_names.h"
#include "plugin/frame/model_files.h"
#include "plugin/frame/node_selection.h"

namespace {

// Entity names in the simulated drawing count from 1 in the order of creation, so name id lies at
// index id - 1; 0 or a name past the last entity is out of range.
const HostEntity &entity(EntityName id)
{
    return cadhost_drawing().entities[static_cast<std::size_t>(id - 1)];
}

std::wstring layer_of(EntityName id)
{
    return entity_layer(entity(id));
}

// The code is a DXF group code and has to be present in the entity, because the result of
// find_data is dereferenced at once.
HostPoint point_of(EntityName id, int code)
{
    return find_data(entity(id).data, code)->point;
}

double real_of(EntityName id, int code)
{
    return find_data(entity(id).data, code)->real;
}

// Absolute tolerance per coordinate, needed since positions are products such as 0.3 x 5, which
// need not be exact in binary.
bool same(const HostPoint &p, double x, double y, double z)
{
    return std::fabs(p.x - x) < 1e-12 && std::fabs(p.y - y) < 1e-12 && std::fabs(p.z - z) < 1e-12;
}

// A failed assertion ends only this helper, not the calling test, which runs on with the old view
// height.
void set_viewsize(double v)
{
    ASSERT_EQ(cadhost_set_variable(L"VIEWSIZE", data_real(0, v)), RTNORM);
}

} // namespace

TEST_F(NodeTools, NodeInsertSizedByTheView)
{
    set_viewsize(200);
    ASSERT_EQ(create_nodeblock(L"TRAVONODE"), RTNORM);
    // The name the next entity will get. One set_travonode call makes three, INSERT, ATTRIB and
    // SEQEND, so the second node begins at first + 3; this holds only because create_nodeblock
    // adds nothing to the drawing's entity list.
    const auto first = static_cast<EntityName>(cadhost_drawing().entities.size()) + 1;
    const double point[3] = {10, 20, 12.5};
    ASSERT_EQ(set_travonode(7, point, L"TRAVONODE"), RTNORM);
    EXPECT_EQ(entity(first).type, L"INSERT");
    EXPECT_EQ(layer_of(first), L"TRAVONODEPT");
    EXPECT_TRUE(same(point_of(first, 10), 10, 20, 0));   // z = 0 without keep_third_coordinate
    for (int code : {41, 42, 43})
        EXPECT_DOUBLE_EQ(real_of(first, code), 0.3);
    EXPECT_EQ(entity(first + 1).type, L"ATTRIB");
    EXPECT_EQ(layer_of(first + 1), L"TRAVONODENUM");
    // The block has its number at (5, 5) and the insert is scaled by 0.3, so the attribute belongs
    // at 10 + 1.5 and 20 + 1.5. The ATTRIB stores this finished position, not the offset.
    EXPECT_TRUE(same(point_of(first + 1, 10), 11.5, 21.5, 0));
    EXPECT_DOUBLE_EQ(real_of(first + 1, 40), 3.0);
    EXPECT_EQ(find_data(entity(first + 1).data, 1)->text, L"7");
    EXPECT_EQ(find_data(entity(first + 1).data, 2)->text, L"NODENR");
    EXPECT_EQ(find_data(entity(first + 1).data, 70)->integer, 0);
    EXPECT_EQ(entity(first + 2).type, L"SEQEND");
    // With the third coordinate kept, insert and attribute keep z.
    plugin_state.options.keep_third_coordinate = 1;
    ASSERT_EQ(create_nodeblock(L"TRAVOGRAYNODE"), RTNORM);
    ASSERT_EQ(set_travonode(8, point, L"TRAVOGRAYNODE"), RTNORM);
    EXPECT_EQ(layer_of(first + 3), L"TRAVOGRAYNODEPT");
    EXPECT_EQ(layer_of(first + 4), L"TRAVOGRAYNODENUM");
    EXPECT_TRUE(same(point_of(first + 3, 10), 10, 20, 12.5));
    EXPECT_TRUE(same(point_of(first + 4, 10), 11.5, 21.5, 12.5));
    // Nothing drawn: node 0 and a zero view give 0; another block name is an error.
    const std::size_t made = cadhost_drawing().entities.size();
    // 0 is neither RTNORM nor RTERROR, so a caller that tests only for RTERROR takes a node that
    // was not drawn for a success.
    EXPECT_EQ(set_travonode(0, point, L"TRAVONODE"), 0);
    set_viewsize(0);
    EXPECT_EQ(set_travonode(9, point, L"TRAVONODE"), 0);
    set_viewsize(200);
    EXPECT_EQ(set_travonode(9, point, L"TRAVOMARKER"), RTERROR);
    EXPECT_TRUE(has_line("alert unexpected error, 'set_travonode'"));
    EXPECT_EQ(cadhost_drawing().entities.size(), made);
    // A marker stands at its point's own z, its number invisible at the point.
    ASSERT_EQ(create_markerblock(L"TRAVOTMPMARKER"), RTNORM);
    const auto marker = static_cast<EntityName>(cadhost_drawing().entities.size()) + 1;
    // With the option off, the z of 12.5 below shows that markers do not depend on it, unlike node
    // inserts.
    plugin_state.options.keep_third_coordinate = 0;
    ASSERT_EQ(set_marker(4, point, L"TRAVOTMPMARKER"), RTNORM);
    EXPECT_EQ(layer_of(marker), L"TRAVOTMPMARKER");
    EXPECT_TRUE(same(point_of(marker, 10), 10, 20, 12.5));
    EXPECT_TRUE(same(point_of(marker + 1, 10), 10, 20, 12.5));
    EXPECT_EQ(find_data(entity(marker + 1).data, 70)->integer, 1);
    EXPECT_EQ(set_marker(0, point, L"TRAVOTMPMARKER"), 0);
}

TEST_F(NodeTools, BlockDefinitions)
{
    // Node numbers off: the number layer starts off, the symbol layer on.
    ASSERT_EQ(create_nodeblock(L"TRAVONODE"), RTNORM);
    // A repeated call succeeds and leaves the definition alone, so callers may ask for the block
    // again without checking; the transcript shows one definition for two calls.
    ASSERT_EQ(create_nodeblock(L"TRAVONODE"), RTNORM);
    EXPECT_EQ(count_prefix("entity block \"TRAVONODE\" defined"), 1u);
    const HostBlock *b = cadhost_find_block(L"TRAVONODE");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->flags, 2);
    ASSERT_EQ(b->entities.size(), 3u);
    auto end = [&](std::size_t k, int code) { return find_data(b->entities[k], code)->point; };
    // Two crossing lines of 10 units through the origin; at scale 0.3 the arms reach 1.5 from the
    // node, the length that the fence test relies on.
    EXPECT_TRUE(same(end(0, 10), -5, 0, 0) && same(end(0, 11), 5, 0, 0));
    EXPECT_TRUE(same(end(1, 10), 0, -5, 0) && same(end(1, 11), 0, 5, 0));
    EXPECT_EQ(find_data(b->entities[0], 8)->text, L"TRAVONODEPT");
    EXPECT_EQ(find_data(b->entities[2], 0)->text, L"ATTDEF");
    EXPECT_EQ(find_data(b->entities[2], 8)->text, L"TRAVONODENUM");
    EXPECT_TRUE(same(find_data(b->entities[2], 10)->point, 5, 5, 0));
    EXPECT_EQ(find_data(b->entities[2], 70)->integer, 0);
    EXPECT_FALSE(cadhost_find_layer(L"TRAVONODENUM")->on);
    EXPECT_TRUE(cadhost_find_layer(L"TRAVONODEPT")->on);
    // Node numbers on: a new family's number layer starts on.
    plugin_state.options.node_numbers_on = 1;
    ASSERT_EQ(create_nodeblock(L"TRAVOTMPNODE"), RTNORM);
    EXPECT_TRUE(cadhost_find_layer(L"TRAVOTMPNODENUM")->on);
    EXPECT_EQ(create_nodeblock(L"NODE"), RTERROR);
    EXPECT_TRUE(has_line("alert unexpected error, 'create_nodeblock'"));
    EXPECT_EQ(cadhost_find_block(L"NODE"), nullptr);
    // The marker block: flags 0, its lines and invisible number on its own layer.
    ASSERT_EQ(create_markerblock(L"TRAVOTMPMARKER"), RTNORM);
    const HostBlock *m = cadhost_find_block(L"TRAVOTMPMARKER");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 0);
    EXPECT_EQ(find_data(m->entities[0], 8)->text, L"TRAVOTMPMARKER");
    EXPECT_TRUE(same(find_data(m->entities[2], 10)->point, 0, 5, 0));
    EXPECT_EQ(find_data(m->entities[2], 70)->integer, 1);
    EXPECT_TRUE(cadhost_find_layer(L"TRAVOTMPMARKER")->on);
}

TEST_F(NodeTools, PickFindsExactlyOneNodeBlock)
{
    set_viewsize(200);   // pick box 3 x 3
    node_insert("5", 0, 0);
    node_insert("6", 1, 0);      // in one box with 5 around (0.5, 0)
    node_insert("x", 20, 0);     // unreadable
    node_insert("0", 30, 0);     // no node number
    node_insert("12", 40, 0);
    cadhost_clear_transcript();
    // The box reaches 1.5 to each side of the picked point: here x from -1 to 2, which takes in
    // nodes 5 and 6.
    answer("point", {"0.5,0"});   // both: "nicht eindeutig"
    answer("point", {"10,10"});   // none: silently again
    // Blocks with the text x or 0 count as no hit: the prompt returns without an alert, so the
    // ambiguous pick gives the only alert of the six prompts.
    answer("point", {"20,0"});
    answer("point", {"30,0"});
    answer("enter");              // refused: empty input barred
    answer("point", {"41,1"});
    std::int32_t node = 0;
    double at[3];
    std::string keyword = "old";
    ASSERT_EQ(pick_travo_node(node, nullptr, at, "Knoten: ", "Ende", keyword, L"TRAVONODE"), RTNORM);
    EXPECT_EQ(node, 12);
    // The result is the insertion point of the block, (40, 0), not the picked point (41, 1), so an
    // imprecise pick does not shift the coordinates.
    EXPECT_TRUE(same({at[0], at[1], at[2]}, 40, 0, 0));
    EXPECT_EQ(keyword, "");
    EXPECT_EQ(count_prefix("alert"), 1u);
    EXPECT_TRUE(has_line("alert nicht eindeutig"));
    EXPECT_EQ(count_prefix("prompt Knoten: "), 6u);
    // A keyword, ESC, and a base point for the rubber band.
    answer("kw", {"ende"});
    const double base[3] = {1, 2, 0};
    EXPECT_EQ(pick_travo_node(node, base, at, "Knoten: ", "Ende", keyword, L"TRAVONODE"), RTKWORD);
    EXPECT_EQ(keyword, "Ende");
    EXPECT_TRUE(has_line("note point prompt: from (1,2,0); keywords Ende; no empty input"));
    answer("esc");
    EXPECT_EQ(pick_travo_node(node, nullptr, at, "Knoten: ", "", keyword, L"TRAVONODE"), RTCAN);
    // Texts above 1000 characters and a zero view are errors.
    EXPECT_EQ(pick_travo_node(node, nullptr, at, std::string(1001, 'p'), "", keyword, L"TRAVONODE"), RTERROR);
    EXPECT_TRUE(has_line("alert unexpected error in pick_travo_node"));
    set_viewsize(0);
    EXPECT_EQ(pick_travo_node(node, nullptr, at, "Knoten: ", "", keyword, L"TRAVONODE"), RTERROR);
    // Covers the ways out tried above: a hit after several misses, a keyword, ESC and both errors
    // must each release any selection set they opened.
    EXPECT_EQ(cadhost_open_selection_sets(), 0u);
}

TEST_F(NodeTools, ReadingAllNodeBlocks)
{
    std::int32_t highest = -1;
    // An empty drawing gives highest 0 and one row, the unused slot 0, so rows.size() equals
    // highest + 1 even here.
    NodeCoorTable none = read_node_blocks(highest, 0);
    EXPECT_EQ(highest, 0);
    EXPECT_EQ(none.rows.size(), 1u);

    node_insert("7", 1, 1);
    node_insert("7", 2, 2, 4);
    node_insert("3", 3, 3);
    // Other families are not read.
    const double p[3] = {9, 9, 0};
    ASSERT_EQ(create_nodeblock(L"TRAVOTMPNODE"), RTNORM);
    ASSERT_EQ(set_travonode(9, p, L"TRAVOTMPNODE"), RTNORM);
    NodeCoorTable t = read_node_blocks(highest, 0);
    EXPECT_EQ(highest, 7);
    ASSERT_EQ(t.rows.size(), 8u);
    EXPECT_TRUE(near(t.rows[7], {2, 2, 4}));   // the later insert of 7
    EXPECT_TRUE(near(t.rows[3], {3, 3, 0}));
    for (int k : {1, 2, 4, 5, 6})
        EXPECT_TRUE(near(t.rows[static_cast<std::size_t>(k)], {1e20, 1e20, 1e20})) << k;
    EXPECT_TRUE(near(t.rows[0], {0, 0, 0}));
    EXPECT_FALSE(add_node_row(t, 8, {1, 1, 1}));   // no room asked for
    EXPECT_TRUE(add_node_row(t, 5, {5, 5, 5}));
    // With room, rows above the highest node are added on demand, the new ones undefined.
    NodeCoorTable room = read_node_blocks(highest, 1);
    ASSERT_TRUE(add_node_row(room, 10, {10, 0, 0}));
    // Rows 8 to 10 are appended in one call: 10 takes the point, while 8 and 9 stay at 1e20 until
    // they are set.
    ASSERT_EQ(room.rows.size(), 11u);
    EXPECT_TRUE(near(room.rows[10], {10, 0, 0}));
    EXPECT_TRUE(near(room.rows[8], {1e20, 1e20, 1e20}));
    EXPECT_TRUE(near(room.rows[7], {2, 2, 4}));
    EXPECT_FALSE(add_node_row(room, 0, {0, 0, 0}));

    // One unreadable node block empties the whole reading.
    for (const char *bad : {"x", "0", "-5", "2147483648"}) {
        cadhost_reset();
        node_insert("7", 1, 1);
        node_insert(bad, 2, 2);
        NodeCoorTable e = read_node_blocks(highest, 1);
        // highest enters with a value from an earlier reading and must be overwritten. The valid
        // node 7 is dropped as well, so a caller does not get a partial table.
        EXPECT_EQ(highest, 0) << bad;
        EXPECT_EQ(e.rows.size(), 1u) << bad;
        EXPECT_TRUE(e.room_for_added_nodes) << bad;
    }
    EXPECT_EQ(cadhost_open_selection_sets(), 0u);
}

TEST_F(NodeTools, MarkerCircles)
{
    set_viewsize(100);
    const double c[3] = {1, 2, 0};
    ASSERT_EQ(draw_marker_circle(c, L"TRAVOMARKER"), RTNORM);
    ASSERT_EQ(draw_marker_circle(c, L"TRAVOMARKER"), RTNORM);
    const auto circles = cadhost_entities(L"CIRCLE", L"TRAVOMARKER");
    ASSERT_EQ(circles.size(), 2u);
    // The radius is 0.008 of the view height: 100 gives 0.8, and 250 gives 2.0 after resizing.
    EXPECT_DOUBLE_EQ(find_data(circles[0]->data, 40)->real, 0.8);
    set_viewsize(250);
    ASSERT_EQ(resize_marker_circles(L"TRAVOMARKER"), RTNORM);
    for (const HostEntity *e : cadhost_entities(L"CIRCLE", L"TRAVOMARKER"))
        EXPECT_DOUBLE_EQ(find_data(e->data, 40)->real, 2.0);
    EXPECT_NE(resize_marker_circles(L"EMPTY"), RTNORM);
    set_viewsize(0);
    EXPECT_EQ(draw_marker_circle(c, L"TRAVOMARKER"), RTERROR);
    // Unlike set_travonode, which returns 0 for a zero view, the circle functions report an error.
    EXPECT_EQ(resize_marker_circles(L"TRAVOMARKER"), RTERROR);
}

TEST_F(NodeTools, InteractiveSelectionOfNodeBlocks)
{
    node_insert("7", 0, 0);
    node_insert("3", 10, 0);
    node_insert("5", 20, 0);
    const double p[3] = {30, 0, 0};
    ASSERT_EQ(create_nodeblock(L"TRAVOGRAYNODE"), RTNORM);
    ASSERT_EQ(set_travonode(4, p, L"TRAVOGRAYNODE"), RTNORM);   // another family: not selectable
    for (const char *reply : {"n", "j"}) {
        cadhost_clear_transcript();
        answer("select", {"all"});
        // The window lies around node 3 alone, so 7 and 5 remain, listed in the order of their
        // creation and not by number.
        answer("unselect", {"window", "9,-1", "11,1"});
        answer("enter");
        answer("text", {reply});
        std::int32_t count = -1;
        std::vector<NodeBlockRef> list;
        ASSERT_EQ(select_node_blocks(L"TRAVONODE", count, list), RTNORM) << reply;
        EXPECT_TRUE(has_line("prompt Knotenpunkte auswaehlen"));
        EXPECT_TRUE(has_line("prompt Knotenpunkte waehlen fuer Auswahl rueckgaengig"));
        EXPECT_TRUE(has_line("prompt Auswahl in Ordnung ?  (j/n) <j>"));
        // Two circles shown, none left.
        EXPECT_EQ(count_prefix("entity make"), 2u) << reply;
        EXPECT_EQ(entities_on(L"", L"TRAVOMARKER"), 0u);
        // Answering n also ends with RTNORM, so only the count tells a rejected selection from an
        // accepted one.
        if (reply[0] == 'n') {
            EXPECT_EQ(count, 0);
            EXPECT_TRUE(list.empty());
        } else {
            ASSERT_EQ(count, 2);
            EXPECT_EQ(list[1].node, 7);
            EXPECT_EQ(list[2].node, 5);
            EXPECT_TRUE(near(list[2].point, {20, 0, 0}));
        }
    }
    // An unreadable node block: no list, no markers, no question.
    node_insert("abc", 40, 0);
    cadhost_clear_transcript();
    answer("select", {"all"});
    answer("enter");
    std::int32_t count = -1;
    std::vector<NodeBlockRef> list;
    EXPECT_EQ(select_node_blocks(L"TRAVONODE", count, list), RTNORM);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(count_prefix("prompt Auswahl"), 0u);
    // Nothing selected, or ESC: the selection's status.
    answer("enter");
    EXPECT_EQ(select_node_blocks(L"TRAVONODE", count, list), RTERROR);
    answer("esc");
    EXPECT_EQ(select_node_blocks(L"TRAVONODE", count, list), RTCAN);
}

TEST_F(NodeTools, FenceAndWindowSelections)
{
    set_viewsize(200);   // symbol lines 0.3 x 5 = 1.5 from the centre
    node_insert("1", 0, 0);
    node_insert("2", 10, 0);
    node_insert("3", 5, 10);
    std::int32_t count = 0;
    std::vector<NodeBlockRef> list;
    // The fence 1-2-3 is open: only its closing side from 3 to 1 would cross node 1.
    const std::vector<NodeTriple> fence = {{}, {10, -5, 0}, {5, 15, 0}, {-5, 1, 0}};
    ASSERT_EQ(fence_select_node_blocks(L"TRAVONODE", count, list, 3, fence), RTNORM);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[1].node, 2);
    EXPECT_EQ(list[2].node, 3);
    // The symbols of nodes 1 and 2 reach from x = -1.5 to 11.5, beyond the window, and are still
    // found: lying partly inside is enough.
    ASSERT_EQ(window_select_node_blocks(L"TRAVONODE", count, list, {-1, -1, 0}, {11, 1, 0}), RTNORM);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(window_select_node_blocks(L"TRAVONODE", count, list, {100, 100, 0}, {101, 101, 0}), RTERROR);
    EXPECT_EQ(count, 0);
}

TEST_F(NodeTools, StoringANodeWithoutReadableGlobalVariables)
{
    select_job(4, 3);
    global_axes(0, 1);
    std::string glv_path, cr_path;
    make_input_filename(glv_path, job, "GLV", 3);
    make_input_filename(cr_path, job, "CR", 3);
    std::filesystem::remove(glv_path);
    const double p[3] = {1, 2, 3};
    EXPECT_EQ(write_travonode(5, 3, p), RTERROR);
    EXPECT_TRUE(has_line("alert unexpected error 3, write_travonode"));
    // The CR file must not appear: a coordinate written without a known node count would leave the
    // two files in disagreement.
    EXPECT_FALSE(std::filesystem::exists(cr_path));
    // Degenerate axes are caught before anything is read.
    select_job(4, 3);
    // The second select_job has put the GLV file back, so this failure comes from the axes alone:
    // two of the three triples coincide and give no direction.
    local_axes({0, 0, 0}, {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(write_travonode(5, 3, p), RTERROR);
    EXPECT_TRUE(has_line("alert unexpected transformation error 2, write_travonode"));
    // The job has 4 nodes and node 5 was refused, so GLV[1] must not have moved to 5.
    EXPECT_EQ(stored_glv(1), 4);
}

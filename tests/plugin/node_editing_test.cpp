// Node editing: the node list export, the removal of node blocks and of
// second inserts, node moving, storing selected node blocks, the size of
// the symbols after a zoom, the node-number switches and the option prompts.
#include "node_tools_fixture.h"

#include "plugin/frame/model_files.h"

namespace fs = std::filesystem;

namespace {

// Entity data for a straight line at z = 0, with the layer in group 8, the start point in group 10
// and the end point in group 11. Callers look at groups 10 and 11 again to see which end has
// moved.
DataList line_on(const wchar_t *layer, double x1, double y1, double x2, double y2)
{
    return {data_text(0, L"LINE"), data_text(8, layer), data_point3(10, x1, y1, 0), data_point3(11, x2, y2, 0)};
}

// The ASSERT needs a void function and leaves just this helper on failure, so the calling test
// would carry on with the old view height.
void set_viewsize(double v)
{
    ASSERT_EQ(cadhost_set_variable(L"VIEWSIZE", data_real(0, v)), RTNORM);
}

} // namespace

TEST_F(NodeTools, NodeListExport)
{
    // Selecting a job beforehand keeps the job dialog out of the way, so the first file answer
    // below reaches the save dialog.
    select_job(10, 3);
    // The number 7 is inserted twice, so the export has to drop a duplicate. Each insert sits at x
    // = its number, which plays no part in the expected lists.
    for (const char *n : {"7", "3", "7", "5"})
        node_insert(n, std::atoi(n), 0);
    // The same drawing is exported twice. With j the list is sorted to 3, 5, 7; with n it keeps
    // the drawing order 7, 3, 5, where the second 7 is dropped and the first keeps its place.
    for (const auto &[reply, text] : {std::pair{"j", "3\n5\n7\n"}, std::pair{"n", "7\n3\n5\n"}}) {
        cadhost_clear_transcript();
        answer("select", {"all"});
        answer("enter");
        answer("enter");   // the selection is fine
        answer("file", {std::string("nodes_") + reply + ".txt"});
        answer("text", {reply});
        ASSERT_EQ(call(26), RTNORM) << reply;
        EXPECT_EQ(text_file(job + "/addmesh/nodes_" + reply + ".txt"), text) << reply;
        // Only the start of the line is compared, up to the file pattern. The umlaut is spelled as
        // its two UTF-8 bytes because the transcript is narrow text.
        EXPECT_EQ(count_prefix("dialog save \"Ausgabedatei f\xC3\xBCr Knotennummern\" owner 1 folder \"" + job +
                               "/addmesh\" name \"*.txt\""),
                  1u);
        // The offered default is j in both rounds, so the n of the second round has to be typed.
        EXPECT_TRUE(has_line("prompt Nummern in aufsteigender Reihenfolge sortieren ?  (j/n) <j>"));
        EXPECT_TRUE(has_line("result void"));
    }
    // A cancelled save dialog: "Kann Datei nicht anlegen".
    cadhost_clear_transcript();
    answer("select", {"all"});
    answer("enter");
    answer("enter");
    // The cancel takes the place of the file name. The command reports this by its alert and still
    // returns RTNORM.
    answer("cancel");
    EXPECT_EQ(call(26), RTNORM);
    EXPECT_TRUE(has_line("alert Kann Datei nicht anlegen"));
    // The selection rejected: "Nichts ausgewählt", no dialog.
    cadhost_clear_transcript();
    answer("select", {"all"});
    answer("enter");
    // The first enter ends the selection, and this n refuses the question whether it is fine.
    answer("text", {"n"});
    EXPECT_EQ(call(26), RTNORM);
    EXPECT_TRUE(has_line("alert Nichts ausgew\xC3\xA4hlt"));
    EXPECT_EQ(count_prefix("dialog"), 0u);
    // The marker layer made by the selection does not stay current.
    cadhost_reset();
    node_insert("1", 0, 0);
    // CLAYER is read before and after a refused selection, the path on which the command leaves
    // early.
    DataItem before, after;
    host_get_var(L"CLAYER", before);
    answer("select", {"all"});
    answer("enter");
    answer("text", {"n"});
    EXPECT_EQ(call(26), RTNORM);
    host_get_var(L"CLAYER", after);
    EXPECT_EQ(after.text, before.text);
    // The layer must exist afterwards; otherwise the equal CLAYER values would prove nothing about
    // putting the old layer back.
    EXPECT_TRUE(cadhost_find_layer(L"TRAVOMARKER") != nullptr);
}

TEST_F(NodeTools, NodeListExportSelectsAJobFirst)
{
    // The job is made on disk but not selected, so the command has to open the job dialog itself.
    const std::string frame = make_job("frame", "[version]\r\ndataversion=3\r\n", 10, 3);
    answer("cancel");
    EXPECT_EQ(call(26), RTERROR);
    EXPECT_EQ(count_prefix("dialog open \"Auswahl TRAVO job\""), 1u);
    // After the cancel nothing may be left behind, not even the output folder.
    EXPECT_FALSE(fs::exists(frame + "/addmesh"));
    EXPECT_EQ(count_prefix("prompt"), 0u);
    // With a job chosen there, the list goes into its folder.
    node_insert("2", 0, 0);
    // Answers are used up in order: this file goes to the job dialog, and the later two.txt goes
    // to the save dialog. The last enter takes the default of the sort question.
    answer("file", {frame + ".trv"});
    answer("select", {"all"});
    answer("enter");
    answer("enter");
    answer("file", {"two.txt"});
    answer("enter");
    ASSERT_EQ(call(26), RTNORM);
    EXPECT_EQ(text_file(frame + "/addmesh/two.txt"), "2\n");
}

TEST_F(NodeTools, RemovingNodeBlocks)
{
    // Second and later inserts of a number go, in selection order.
    const EntityName a = node_insert("4", 0, 0), b = node_insert("9", 1, 0), c = node_insert("4", 2, 0),
                     d = node_insert("4", 3, 0);
    cadhost_clear_transcript();
    ASSERT_EQ(call(22), RTNORM);
    // Entity ids count from 1, so entity id lies at index id - 1. The drawing is looked up at each
    // call, which keeps the lambda usable after the reset below.
    auto live = [](EntityName id) { return !cadhost_drawing().entities[static_cast<std::size_t>(id - 1)].deleted; };
    EXPECT_TRUE(live(a) && live(b));
    EXPECT_FALSE(live(c) || live(d));
    // node_insert makes INSERT, ATTRIB and SEQEND in a row and returns the id of the INSERT, so c
    // + 1 is the attribute that carries the number.
    EXPECT_FALSE(live(c + 1));   // with its attribute
    EXPECT_TRUE(has_line("command redraw"));
    // A node block without a number stops the removal there, without redraw.
    cadhost_reset();
    // The block numbered x stands third. Blocks 1 and 2 go before it is reached, while x and the
    // valid 3 behind it stay.
    const EntityName e = node_insert("1", 0, 0), f = node_insert("2", 1, 0), g = node_insert("x", 2, 0),
                     h = node_insert("3", 3, 0);
    const double p[3] = {4, 0, 0};
    create_nodeblock(L"TRAVOGRAYNODE");
    set_travonode(5, p, L"TRAVOGRAYNODE");   // another family stays
    cadhost_clear_transcript();
    call(24);
    EXPECT_FALSE(live(e) || live(f));
    EXPECT_TRUE(live(g) && live(h));
    EXPECT_FALSE(has_line("command redraw"));
    EXPECT_EQ(cadhost_entities(L"INSERT", L"TRAVOGRAYNODEPT").size(), 1u);
    // Drawn elements: both element layers are emptied.
    cadhost_reset();
    host_ent_make(line_on(L"TRAVOELEM", 0, 0, 1, 0));
    host_ent_make(line_on(L"TRAVOLAXES", 0, 0, 1, 0));
    host_ent_make(line_on(L"0", 0, 0, 1, 0));
    ASSERT_EQ(call(25), RTNORM);
    // Of the three lines just the one on layer 0 is left.
    EXPECT_EQ(cadhost_entities(L"LINE", L"").size(), 1u);
}

TEST_F(NodeTools, MovingANodeInAPlaneJob)
{
    select_job(5, 2);
    global_axes(0, 1);
    // Slot 0 is a filler so that the index equals the node number. Node 3 starts at (1, 0), and
    // node 5 has 1e20 throughout, the value that numbers without coordinates read back as.
    const std::vector<NodeTriple> nodes = {{}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1e20, 1e20, 1e20}};
    ASSERT_EQ(write_orig_coor_vector(nodes, 5, 2, job, 3), 0);
    const EntityName node = node_insert("3", 1, 0);
    // The line starts on node 3 and ends at (3, 0), away from every node, so a stretch must move
    // one end only.
    host_ent_make(line_on(L"TRAVOELEM", 1, 0, 3, 0));
    // A line is a single entity without followers, so the entity count right after making it is
    // its id.
    const auto line = static_cast<EntityName>(cadhost_drawing().entities.size());
    cadhost_clear_transcript();
    answer("point", {"1.05,0.05"});   // within the pick box of node 3
    answer("point", {"2,0.5"});       // the second point of the stretch
    // The command goes on asking for nodes until ESC, so RTCAN is its regular end here and the
    // move before it is kept.
    answer("esc");
    EXPECT_EQ(call(21), RTCAN);
    EXPECT_EQ(count_prefix("prompt \\n3. Koordinatenwert"), 0u);
    EXPECT_TRUE(has_line("prompt Zu verschiebenden Knoten anklicken (ESC = ende)\\n"));
    const HostPoint at = find_data(cadhost_drawing().entities[static_cast<std::size_t>(node - 1)].data, 10)->point;
    EXPECT_TRUE(at.x == 2 && at.y == 0.5);
    const DataList &l = cadhost_drawing().entities[static_cast<std::size_t>(line - 1)].data;
    // The start has followed the node from (1, 0) to (2, 0.5); the end below has stayed at (3, 0).
    EXPECT_TRUE(find_data(l, 10)->point.x == 2 && find_data(l, 10)->point.y == 0.5);
    EXPECT_TRUE(find_data(l, 11)->point.x == 3 && find_data(l, 11)->point.y == 0);
    const std::vector<NodeTriple> cr = stored(5, 2);
    // Five nodes plus the unused slot 0.
    ASSERT_EQ(cr.size(), 6u);
    EXPECT_TRUE(near(cr[3], {2, 0.5, 0}));
    EXPECT_TRUE(near(cr[2], {0, 1, 0}));
    // A move changes coordinates but not the highest node number in GLV[1].
    EXPECT_EQ(stored_glv(1), 5);
    // The drawing aids stay the user's while points are picked.
    EXPECT_EQ(count_prefix("variable ORTHOMODE"), 0u);
}

TEST_F(NodeTools, StoringSelectedNodeBlocks)
{
    // The job starts with 3 nodes, so storing number 12 must also enlarge the stored range.
    select_job(3, 3);
    global_axes(0, 1);
    node_insert("12", 1, 2);
    // A second insert with number 12 at another place shows which of the two is stored.
    node_insert("12", 5, 6);
    node_insert("2", 3, 4);
    answer("select", {"all"});
    answer("enter");
    answer("enter");
    // The third coordinate is asked once and applies to all the selected blocks.
    answer("text", {"2.5"});
    ASSERT_EQ(call(28), RTNORM);
    const std::vector<NodeTriple> cr = stored(12, 3);
    // Numbers 0 to 12 make 13 slots.
    ASSERT_EQ(cr.size(), 13u);
    EXPECT_TRUE(near(cr[12], {1, 2, 2.5}));   // the first insert numbered 12
    EXPECT_TRUE(near(cr[2], {3, 4, 2.5}));
    EXPECT_EQ(stored_glv(1), 12);
    // Rejected: "Nichts ausgewählt", nothing asked further.
    cadhost_clear_transcript();
    answer("select", {"all"});
    answer("enter");
    answer("text", {"n"});
    ASSERT_EQ(call(28), RTNORM);
    EXPECT_TRUE(has_line("alert Nichts ausgew\xC3\xA4hlt"));
    EXPECT_EQ(count_prefix("prompt \\n3. Koordinatenwert"), 0u);
}

TEST_F(NodeTools, SymbolsResizedAfterAZoom)
{
    set_viewsize(10);
    // Drawn at view height 10, the block has scale 0.0015 * 10 = 0.015; the zoom to 20 below must
    // double it.
    node_insert("1", 0, 0);
    const double p[3] = {5, 5, 3};
    ASSERT_EQ(create_nodeblock(L"TRAVOTMPNODE"), RTNORM);
    ASSERT_EQ(set_travonode(2, p, L"TRAVOTMPNODE"), RTNORM);
    ASSERT_EQ(draw_marker_circle(p, L"TRAVOMARKER"), RTNORM);
    set_viewsize(20);
    ASSERT_EQ(call(9), RTNORM);
    // Only TRAVONODE inserts are collected, so the preview block is not counted here and is
    // checked by its own layer.
    const std::vector<DrawnNode> nodes = drawn_nodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_DOUBLE_EQ(nodes[0].scale, 0.03);
    EXPECT_EQ(nodes[0].number, "1");
    const auto preview = cadhost_entities(L"INSERT", L"TRAVOTMPNODEPT");
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_DOUBLE_EQ(find_data(preview[0]->data, 41)->real, 0.03);
    EXPECT_EQ(find_data(preview[0]->data, 10)->point.z, 0.0);   // z = 0 without keep_third_coordinate
    // The attribute follows its insert. With ids counting from 1, the insert's id used as an index
    // is the next entity.
    const HostEntity &number = cadhost_drawing().entities[static_cast<std::size_t>(preview[0]->id)];
    // The text height is ten times the block scale: 10 * 0.03 = 0.3.
    EXPECT_DOUBLE_EQ(find_data(number.data, 40)->real, 0.3);
    EXPECT_EQ(find_data(number.data, 1)->text, L"2");
    // The marker radius follows the view height as well: 0.16 is 0.008 * 20.
    EXPECT_DOUBLE_EQ(find_data(cadhost_entities(L"CIRCLE", L"TRAVOMARKER")[0]->data, 40)->real, 0.16);
    EXPECT_TRUE(has_line("result void"));
}

TEST_F(NodeTools, NodeNumberSwitches)
{
    // Two of the three block families are defined, which gives them their number layers; the third
    // is left out on purpose for the missing-layer check.
    create_nodeblock(L"TRAVONODE");
    create_nodeblock(L"TRAVOGRAYNODE");
    ASSERT_EQ(call(2), RTNORM);
    EXPECT_EQ(plugin_state.options.node_numbers_on, 1);
    EXPECT_TRUE(cadhost_find_layer(L"TRAVONODENUM")->on && cadhost_find_layer(L"TRAVOGRAYNODENUM")->on);
    EXPECT_EQ(cadhost_find_layer(L"TRAVOTMPNODENUM"), nullptr);   // a missing layer is left alone
    ASSERT_EQ(call(3), RTNORM);
    EXPECT_EQ(plugin_state.options.node_numbers_on, 0);
    EXPECT_FALSE(cadhost_find_layer(L"TRAVONODENUM")->on || cadhost_find_layer(L"TRAVOGRAYNODENUM")->on);
}

TEST_F(NodeTools, OptionPrompts)
{
    // Each row sets an option, plays the answers and states the status, the new value, the exact
    // prompt and the number of refusals. In the first row x is refused with one alert, then n
    // turns 1 into 0.
    const struct {
        int code;
        std::int32_t DrawingOptions::*option;
        std::int32_t before;
        std::vector<std::pair<std::string, std::string>> answers;
        int status;
        std::int32_t after;
        std::string prompt;
        std::size_t alerts;
    } cases[] = {
        {17, &DrawingOptions::local_axes_on, 1, {{"text", "x"}, {"text", "n"}}, RTNORM, 0,
         "prompt \\nLokale Elementachsen zeichnen ? (j/n): <j>", 1},
        {17, &DrawingOptions::local_axes_on, 0, {{"enter", ""}}, RTNORM, 0,
         "prompt \\nLokale Elementachsen zeichnen ? (j/n): <n>", 0},
        {16, &DrawingOptions::element_edges_on, 0, {{"text", "J"}}, RTNORM, 1,
         "prompt \\nElementraender zeichnen ? (j/n): <n>", 0},
        {16, &DrawingOptions::element_edges_on, 1, {{"esc", ""}}, RTCAN, 1,
         "prompt \\nElementraender zeichnen ? (j/n): <j>", 0},
        {23, &DrawingOptions::keep_third_coordinate, 0, {{"text", "j"}, {"text", "B"}}, RTNORM, 1,
         "prompt \\n3. Koordinatenwert im CAD immer Null setzen (n) oder beibehalten (b) ? <n>", 1},
        {23, &DrawingOptions::keep_third_coordinate, 1, {{"text", "n"}}, RTNORM, 0,
         "prompt \\n3. Koordinatenwert im CAD immer Null setzen (n) oder beibehalten (b) ? <b>", 0},
        {23, &DrawingOptions::keep_third_coordinate, 1, {{"enter", ""}}, RTNORM, 1,
         "prompt \\n3. Koordinatenwert im CAD immer Null setzen (n) oder beibehalten (b) ? <b>", 0},
    };
    for (const auto &c : cases) {
        cadhost_clear_transcript();
        // The value must be set before the call because the prompt shows it as the default: 1
        // gives <j> or <b>, 0 gives <n>. Enter and ESC both leave it as it was.
        plugin_state.options.*c.option = c.before;
        // Enter and ESC carry no word, so an empty one becomes an empty argument list rather than
        // a list with one empty string.
        for (const auto &[kind, word] : c.answers)
            answer(kind, word.empty() ? std::vector<std::string>{} : std::vector<std::string>{word});
        EXPECT_EQ(call(c.code), c.status) << c.prompt;
        EXPECT_EQ(plugin_state.options.*c.option, c.after) << c.prompt;
        EXPECT_TRUE(has_line(c.prompt)) << c.prompt;
        EXPECT_EQ(count_prefix("alert Falsche Eingabe"), c.alerts) << c.prompt;
    }
}

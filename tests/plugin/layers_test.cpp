// The plug-in's layers on the stand-in: the table's colours, creation and
// switching through "_LAYER", erasing a layer, moving its lines, the
// current layer.
#include "plugin_fixture.h"

#include "plugin/frame/host_utilities.h"
#include "plugin/frame/layers.h"

namespace {

std::wstring clayer()
{
    DataItem d;
    host_get_var(L"CLAYER", d);
    return d.text;
}

// ASSERT_EQ returns only from the function it stands in, so a failure here is recorded but the
// calling test goes on.
void draw(const DataList &l)
{
    ASSERT_EQ(host_ent_make(l), RTNORM);
}

// A line of length 1 from (x, 0) to (x, 1); code 0 is the entity type, 8 the layer, 10 and 11 the
// two ends.
DataList line_on(const wchar_t *layer, double x)
{
    return {data_text(0, L"LINE"), data_text(8, layer), data_point3(10, x, 0, 0), data_point3(11, x, 1, 0)};
}

} // namespace

TEST_F(PluginHost, EveryLayerOfTheTableGetsItsColour)
{
    start();
    struct Row {
        const wchar_t *name;
        int colour;
    };
    const Row rows[] = {
        {L"TRAVONODEPT", 1},     {L"TRAVONODENUM", 1},   {L"TRAVOTMPNODEPT", 1}, {L"TRAVOTMPNODENUM", 1},
        {L"TRAVOGRAYNODEPT", 253}, {L"TRAVOGRAYNODENUM", 253}, {L"TRAVOELEM", 2}, {L"TRAVOTMPELEM", 3},
        {L"TRAVOGRAYELEM", 253}, {L"TRAVOLAXES", 6},     {L"TRAVOTMPLAXES", 5},  {L"TRAVOGRAYLAXES", 253},
        {L"TRAVOMARKER", 4},     {L"TRAVOTMPMARKER", 6}, {L"TRAVOHIGHEDGE", 6},  {L"TRAVOTMPBOUND", 7},
    };
    for (const Row &r : rows) {
        // The second argument is the state the layer is left in, 1 for on and 0 for off.
        EXPECT_EQ(MakeLayerByName(r.name, 1), RTNORM);
        const HostLayer *l = cadhost_find_layer(r.name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->colour, r.colour);
        EXPECT_EQ(l->linetype, L"CONTINUOUS");
        EXPECT_TRUE(l->on);
    }
    // The 16 rows of the table and layer "0", which a new drawing already has.
    EXPECT_EQ(cadhost_drawing().layers.size(), 17u);
    EXPECT_EQ(cadhost_run_end(), 0);
    DataItem echo;
    host_get_var(L"CMDECHO", echo);
    EXPECT_EQ(echo.integer, 1);   // every command bracketed
}

TEST_F(PluginHost, MakeLayerByNameCreatesOnceAndSwitches)
{
    start();
    EXPECT_EQ(MakeLayerByName(L"TRAVOGRAYELEM", 1), RTNORM);
    // Two commands, each between its own CMDECHO 0 and 1. The first makes the layer, which starts
    // with colour 7 and gets 253 a step later; the second switches it on, and it is sent even
    // though a new layer is on already.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "variable CMDECHO 0",
                           "command \"_LAYER\" \"_M\" \"TRAVOGRAYELEM\" \"_C\" \"253\" \"TRAVOGRAYELEM\" \"_L\" "
                           "\"CONTINUOUS\" \"TRAVOGRAYELEM\" \"\"",
                           "layer \"TRAVOGRAYELEM\" made colour 7 CONTINUOUS on", "layer \"TRAVOGRAYELEM\" current",
                           "layer \"TRAVOGRAYELEM\" colour 253", "layer \"TRAVOGRAYELEM\" linetype CONTINUOUS",
                           "variable CMDECHO 1", "variable CMDECHO 0",
                           "command \"_LAYER\" \"_ON\" \"TRAVOGRAYELEM\" \"\"", "layer \"TRAVOGRAYELEM\" on",
                           "variable CMDECHO 1"}));
    const HostLayer *l = cadhost_find_layer(L"TRAVOGRAYELEM");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->colour, 253);
    EXPECT_EQ(l->linetype, L"CONTINUOUS");
    EXPECT_TRUE(l->on);
    EXPECT_EQ(clayer(), L"TRAVOGRAYELEM");   // made with "_M"

    // The user recolours it; the layer stays and is switched off.  It is the
    // current layer, so the host's question is answered with "_Y".
    HostLayer user = *l;
    user.colour = 5;
    cadhost_draw_layer(user);
    cadhost_clear_transcript();
    EXPECT_EQ(MakeLayerByName(L"TRAVOGRAYELEM", 0), RTNORM);
    // The "_Y" has to stand before the closing "", which ends the command. A missing or extra
    // answer would shift the inputs that follow.
    EXPECT_TRUE(has_line("command \"_LAYER\" \"_OFF\" \"TRAVOGRAYELEM\" \"_Y\" \"\""));
    // A single command means that the existing layer was not made again, so the user's colour 5
    // survives.
    EXPECT_EQ(count_prefix("command"), 1u);
    l = cadhost_find_layer(L"TRAVOGRAYELEM");
    EXPECT_EQ(l->colour, 5);
    EXPECT_FALSE(l->on);

    // Another layer goes off without the question.
    MakeLayerByName(L"TRAVOELEM", 1);
    cadhost_clear_transcript();
    EXPECT_EQ(MakeLayerByName(L"TRAVOGRAYELEM", 0), RTNORM);
    EXPECT_TRUE(has_line("command \"_LAYER\" \"_OFF\" \"TRAVOGRAYELEM\" \"\""));
    EXPECT_EQ(cadhost_run_end(), 0);
}

TEST_F(PluginHost, NamesOutsideTheTableAreRefused)
{
    start();
    EXPECT_EQ(MakeLayerByName(L"TRAVOSOMETHING", 1), RTERROR);
    // The table is searched with regard to case, unlike the host's own layers, where "mylayer"
    // finds MYLAYER.
    EXPECT_EQ(MakeLayerByName(L"travoelem", 1), RTERROR);
    EXPECT_EQ(lines(), (std::vector<std::string>{"alert unexpected error, 'MakeLayerByName'",
                                                 "alert unexpected error, 'MakeLayerByName'"}));
    EXPECT_EQ(cadhost_drawing().layers.size(), 1u);
}

TEST_F(PluginHost, CreateLayerLeavesTheNewLayerCurrentUntilRestored)
{
    start();
    // Mode 3 remembers the current layer and mode 2 returns to it. The pair must enclose
    // create_layer, which leaves its new layer current.
    EXPECT_EQ(HandleCurrentLayer(3), RTNORM);
    EXPECT_EQ(create_layer(L"MYLAYER", L"_BLUE", L"CONTINUOUS"), RTNORM);
    EXPECT_EQ(clayer(), L"MYLAYER");
    EXPECT_EQ(cadhost_find_layer(L"MYLAYER")->colour, 5);
    EXPECT_EQ(HandleCurrentLayer(2), RTNORM);
    EXPECT_EQ(clayer(), L"0");
    EXPECT_TRUE(has_line("command \"_LAYER\" \"_S\" \"0\" \"\""));

    // An existing layer is left alone.
    cadhost_clear_transcript();
    // The name is found in spite of its case, so "_RED" is not applied and the colour stays 5, the
    // number of "_BLUE".
    EXPECT_EQ(create_layer(L"mylayer", L"_RED", L"CONTINUOUS"), RTNORM);
    EXPECT_EQ(count_prefix("command"), 0u);
    EXPECT_EQ(cadhost_find_layer(L"MYLAYER")->colour, 5);

    // Missing layers: nothing happens, RTNORM.
    EXPECT_EQ(switch_layer(L"NOSUCH", 0), RTNORM);
    EXPECT_EQ(set_current_layer(L"NOSUCH"), RTNORM);
    EXPECT_EQ(count_prefix("command"), 0u);
    std::wstring current;
    EXPECT_EQ(get_current_layer(current), RTNORM);
    EXPECT_EQ(current, L"0");
}

TEST_F(PluginHost, MoveLayerLinesMovesOnlyLines)
{
    start();
    for (double x : {0.0, 1.0, 2.0})
        draw(line_on(L"TRAVOTMPELEM", x));
    draw({data_text(0, L"CIRCLE"), data_text(8, L"TRAVOTMPELEM"), data_point3(10, 0, 0, 0), data_real(40, 1)});
    // Drawing the test entities writes lines too; without this the counts below would not belong
    // to the move alone.
    cadhost_clear_transcript();
    EXPECT_EQ(move_layer_lines(L"TRAVOTMPELEM", L"TRAVOELEM"), RTNORM);
    EXPECT_EQ(cadhost_entities(L"LINE", L"TRAVOELEM").size(), 3u);
    EXPECT_EQ(cadhost_entities(L"", L"TRAVOTMPELEM").size(), 1u);
    EXPECT_EQ(cadhost_entities(L"CIRCLE", L"TRAVOTMPELEM").size(), 1u);
    EXPECT_EQ(count_prefix("entity modify"), 3u);
    EXPECT_TRUE(has_line("command redraw"));
    ASSERT_EQ(cadhost_progress_bars().size(), 1u);
    // Below 200 items the interval is 1, so three lines give three steps.
    EXPECT_EQ(cadhost_progress_bars()[0].steps, 3);
    EXPECT_FALSE(cadhost_progress_bars()[0].open);
    // The selection set has to be released again, or it would stay open in the host.
    EXPECT_EQ(cadhost_open_selection_sets(), 0u);

    // No line left there: the selection's status, no bar, no redraw.
    cadhost_clear_transcript();
    // The circle is still on the layer, but only lines are selected, so the result is the same as
    // for an empty layer.
    EXPECT_EQ(move_layer_lines(L"TRAVOTMPELEM", L"TRAVOELEM"), RTERROR);
    EXPECT_EQ(cadhost_progress_bars().size(), 1u);
    EXPECT_EQ(count_prefix("command"), 0u);
}

TEST_F(PluginHost, EraseLayerDeletesEverythingOnIt)
{
    start();
    // The definition of block B: head, one line and ENDBLK. The closing call answers RTKWORD
    // instead of RTNORM, which is why draw() cannot be used for it.
    ASSERT_EQ(host_ent_make({data_text(0, L"BLOCK"), data_text(2, L"B"), data_point3(10, 0, 0, 0)}), RTNORM);
    draw(line_on(L"0", 0));
    ASSERT_EQ(host_ent_make({data_text(0, L"ENDBLK")}), RTKWORD);
    // Code 66 set to 1 announces attributes, so the ATTRIB and then the SEQEND have to follow
    // directly, before any other entity.
    draw({data_text(0, L"INSERT"), data_text(8, L"TRAVOMARKER"), data_text(2, L"B"), data_point3(10, 5, 5, 0),
          data_short(66, 1)});
    draw({data_text(0, L"ATTRIB"), data_text(8, L"TRAVOMARKER"), data_point3(10, 5, 5, 0), data_real(40, 1),
          data_text(1, L"3"), data_text(2, L"NODENR")});
    draw({data_text(0, L"SEQEND")});
    draw(line_on(L"TRAVOMARKER", 1));
    // The control: it lies on another layer and must be the one entity that survives.
    draw(line_on(L"TRAVOELEM", 2));
    cadhost_clear_transcript();
    EXPECT_EQ(erase_layer(L"TRAVOMARKER"), RTNORM);
    EXPECT_TRUE(cadhost_entities(L"", L"TRAVOMARKER").empty());
    std::size_t live = 0;
    // Erased entities stay in the list with a mark, so its size says nothing. The line inside
    // block B is not among the live ones, which leaves the one on TRAVOELEM.
    for (const HostEntity &e : cadhost_drawing().entities)
        live += !e.deleted;
    EXPECT_EQ(live, 1u);   // the attribute and SEQEND went with their insert
    EXPECT_TRUE(has_line("command redraw"));
    EXPECT_EQ(cadhost_progress_bars().size(), 1u);

    // An empty or missing layer: the selection's status, no bar, no redraw.
    for (const wchar_t *name : {L"TRAVOMARKER", L"NOSUCH"}) {
        // TRAVOMARKER exists but was emptied above, while NOSUCH was never made; the caller gets
        // the same status for both.
        cadhost_clear_transcript();
        EXPECT_EQ(erase_layer(name), RTERROR);
        EXPECT_EQ(count_prefix("progress"), 0u);
        EXPECT_EQ(count_prefix("command"), 0u);
    }
    EXPECT_EQ(cadhost_progress_bars().size(), 1u);
}

// Host commands: "_LAYER" options, "_ZOOM" "_WINDOW", "_REDRAW", and the
// refusal of anything else, which ends the run as a wrong item.
#include "host_drawing.h"

namespace {

int run(const std::vector<CommandToken> &tokens)
{
    return host_command(tokens);
}

CommandToken T(const wchar_t *text)
{
    return cmd_text(text);
}

std::wstring clayer()
{
    DataItem v;
    host_get_var(L"CLAYER", v);
    return v.text;
}

} // namespace

TEST_F(FreshHost, LayerCommandMakesColoursAndSwitches)
{
    ASSERT_EQ(run({T(L"_LAYER"), T(L"_M"), T(L"L1"), T(L"_C"), T(L"_YELLOW"), T(L"L1"), T(L"_L"),
                   T(L"CONTINUOUS"), T(L"L1"), T(L"")}),
              RTNORM);
    const HostLayer *l = cadhost_find_layer(L"L1");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->colour, 2);
    EXPECT_EQ(clayer(), L"L1");   // "_M" makes it current
    EXPECT_EQ(run({T(L"_LAYER"), T(L"_C"), T(L"253"), T(L""), T(L"")}), RTNORM);   // "" names the current one
    EXPECT_EQ(l->colour, 253);
    EXPECT_EQ(run({T(L"_LAYER"), T(L"_C"), cmd_int(5), T(L"l1"), T(L"")}), RTNORM);
    EXPECT_EQ(l->colour, 5);

    // The current layer goes off only after "_Y".
    EXPECT_EQ(run({T(L"_LAYER"), T(L"_OFF"), T(L"L1"), T(L""), T(L"")}), RTNORM);
    EXPECT_TRUE(l->on);
    EXPECT_EQ(run({T(L"_LAYER"), T(L"_OFF"), T(L"L1"), T(L"_Y"), T(L"")}), RTNORM);
    EXPECT_FALSE(l->on);
    EXPECT_EQ(run({T(L"_LAYER"), T(L"_ON"), T(L"L1"), T(L"_S"), T(L"0"), T(L"")}), RTNORM);
    EXPECT_TRUE(l->on);
    EXPECT_EQ(clayer(), L"0");
    // Another layer goes off at once.
    EXPECT_EQ(run({T(L"_LAYER"), T(L"_OFF"), T(L"L1"), T(L"")}), RTNORM);
    EXPECT_FALSE(l->on);
    EXPECT_EQ(cadhost_run_end(), 0);

    // A missing layer fails the command without ending the run.
    EXPECT_EQ(run({T(L"_LAYER"), T(L"_S"), T(L"NOSUCH"), T(L"")}), RTERROR);
    EXPECT_EQ(clayer(), L"0");
    EXPECT_EQ(cadhost_run_end(), 0);
}

TEST_F(FreshHost, ZoomWindowSetsCentreAndHeight)
{
    ASSERT_EQ(run({T(L"_ZOOM"), T(L"_WINDOW"), cmd_point2(-2, -1), cmd_point2(102, 51)}), RTNORM);
    DataItem v;
    host_get_var(L"VIEWCTR", v);
    EXPECT_DOUBLE_EQ(v.point.x, 50.0);
    EXPECT_DOUBLE_EQ(v.point.y, 25.0);
    host_get_var(L"VIEWSIZE", v);
    EXPECT_DOUBLE_EQ(v.real, 78.0);   // max(52, 104 * 600 / 800)
    // A tall window: its height.
    run({T(L"_ZOOM"), T(L"_WINDOW"), cmd_point2(0, 0), cmd_point2(1, 10)});
    host_get_var(L"VIEWSIZE", v);
    EXPECT_DOUBLE_EQ(v.real, 10.0);
    // No area: refused, the view stays, the run goes on.
    EXPECT_EQ(run({T(L"_ZOOM"), T(L"_WINDOW"), cmd_point2(0, 0), cmd_point2(5, 0)}), RTERROR);
    host_get_var(L"VIEWSIZE", v);
    EXPECT_DOUBLE_EQ(v.real, 10.0);
    EXPECT_EQ(cadhost_run_end(), 0);
    EXPECT_EQ(run({T(L"_REDRAW")}), RTNORM);
    EXPECT_TRUE(transcript_has("command redraw"));
}

TEST_F(FreshHost, AnythingElseIsRefusedAndEndsTheRun)
{
    struct Case {
        const char *name;
        std::vector<CommandToken> tokens;
    };
    const Case cases[] = {
        {"unknown command", {T(L"_FOO")}},
        {"layer command without its end", {T(L"_LAYER"), T(L"_M"), T(L"X")}},
        {"unknown layer option", {T(L"_LAYER"), T(L"_FREEZE"), T(L"0"), T(L"")}},
        {"unknown colour", {T(L"_LAYER"), T(L"_C"), T(L"_PINK"), T(L"0"), T(L"")}},
        {"\"_Y\" where no question is asked", {T(L"_LAYER"), T(L"_OFF"), T(L"0x"), T(L"_Y"), T(L"")}},
        {"zoom without its points", {T(L"_ZOOM"), T(L"_WINDOW"), cmd_point2(0, 0)}},
        {"a point in place of a command", {cmd_point2(0, 0)}},
    };
    for (const Case &c : cases) {
        cadhost_reset();
        HostLayer other;
        other.name = L"0x";
        cadhost_draw_layer(other);
        EXPECT_EQ(run(c.tokens), RTERROR) << c.name;
        EXPECT_EQ(cadhost_run_end(), 4) << c.name;
        EXPECT_NE(cadhost_run_end_reason().find("command refused"), std::string::npos) << c.name;
    }
}

TEST_F(FreshHost, CommandsAreRecordedAsTyped)
{
    run({T(L"_ZOOM"), T(L"_WINDOW"), cmd_point2(-2, -1), cmd_point2(102, 51)});
    EXPECT_TRUE(transcript_has("command \"_ZOOM\" \"_WINDOW\" (-2,-1) (102,51)"));
    EXPECT_TRUE(transcript_has("variable VIEWSIZE 78"));
    EXPECT_TRUE(transcript_has("variable VIEWCTR (50,25,0)"));
}

TEST_F(FreshHost, StretchMovesInsertsAndLineEndsInTheWindow)
{
    // 1-3 the insert of node 7 at (1,0) with its attribute at (1.5,0.5);
    // 4 a line ending at the node, 5 a line passing through the window with
    // both ends outside, 6 a circle around the node, 7 a far line.
    define_plus_block(L"NODE");
    make_node_insert(L"NODE", 1, 0, 0.1, L"7");
    host_ent_make(line_list(L"E", 1, 0, 3, 0));
    host_ent_make(line_list(L"E", 1, -2, 1, 2));
    host_ent_make(circle_list(L"E", 1, 0, 0.01));
    host_ent_make(line_list(L"E", 10, 10, 11, 11));
    auto point_of = [](EntityName id, int code) {
        return find_data(cadhost_drawing().entities[static_cast<std::size_t>(id - 1)].data, code)->point;
    };
    push_answer("point", {L"2,0.5"}, L"second point");
    ASSERT_EQ(run({T(L"_STRETCH"), T(L"_C"), cmd_point3(1.05, 0.05, 0), cmd_point3(0.95, -0.05, 0), T(L""),
                   cmd_point3(1, 0, 0), cmd_pause()}),
              RTNORM);
    EXPECT_EQ(cadhost_run_end(), 0) << cadhost_run_end_reason();
    const HostPoint insert = point_of(1, 10), attribute = point_of(2, 10), end = point_of(4, 10),
                    far_end = point_of(4, 11), through = point_of(5, 10);
    EXPECT_TRUE(insert.x == 2 && insert.y == 0.5);
    EXPECT_TRUE(attribute.x == 2.5 && attribute.y == 1.0);
    EXPECT_TRUE(end.x == 2 && end.y == 0.5);
    EXPECT_TRUE(far_end.x == 3 && far_end.y == 0);
    EXPECT_TRUE(through.x == 1 && through.y == -2);
    // The crossing set is the previous set: the insert, both lines and the circle.
    EXPECT_EQ(selected(L"_P", {}, nullptr), (std::vector<EntityName>{1, 4, 5, 6}));

    // ESC at the pause cancels the command: nothing moves.
    push_answer("esc");
    EXPECT_EQ(run({T(L"_STRETCH"), T(L"_C"), cmd_point3(2.05, 0.55, 0), cmd_point3(1.95, 0.45, 0), T(L""),
                   cmd_point3(2, 0.5, 0), cmd_pause()}),
              RTCAN);
    EXPECT_EQ(point_of(1, 10).x, 2.0);
    EXPECT_EQ(cadhost_run_end(), 0);
    // A window form other than "_C" is refused.
    EXPECT_EQ(run({T(L"_STRETCH"), T(L"_W"), cmd_point3(0, 0, 0), cmd_point3(1, 1, 0), T(L""), cmd_point3(0, 0, 0),
                   cmd_point3(1, 1, 0)}),
              RTERROR);
    EXPECT_EQ(cadhost_run_end(), 4);
}

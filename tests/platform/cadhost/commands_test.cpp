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

// The host utilities on the stand-in: drawing aids and command echo saved
// and restored, zoom to extents, progress bars of a layer erase, text
// conversion, paths, table lookup.
#include "plugin_fixture.h"

#include "plugin/frame/host_utilities.h"
#include "plugin/frame/layers.h"

namespace {

// Reads the variable back through the host, so the tests see the state that is really in force and
// do not rely on a status code.
int cmdecho()
{
    DataItem d;
    host_get_var(L"CMDECHO", d);
    return d.integer;
}

} // namespace

TEST_F(PluginHost, DrawingAidsAreSwitchedOffAndRestored)
{
    start();
    // The five values stand in the order of the arguments after the mode; the alternating call
    // further down depends on that.
    const std::vector<int> before = {1, 1, 1, 33, 3};
    ASSERT_EQ(drawing_aids(), before);
    // Mode 1 first saves the five current values and then sets the ones passed in; mode 2 writes
    // the saved ones back.
    EXPECT_EQ(handle_system_variables(1, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(drawing_aids(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(handle_system_variables(2, 9, 9, 9, 9, 9), 0);   // the values of mode 2 are not used
    EXPECT_EQ(drawing_aids(), before);
    // Alternating values show that each argument reaches its own variable: with two neighbours
    // exchanged, 1, 0, 1, 0, 1 would not come back.
    EXPECT_EQ(handle_system_variables(1, 1, 0, 1, 0, 1), 0);
    EXPECT_EQ(drawing_aids(), (std::vector<int>{1, 0, 1, 0, 1}));
    EXPECT_EQ(handle_system_variables(2, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(drawing_aids(), before);

    // The slots are single: a second save replaces the first.
    handle_system_variables(1, 0, 0, 0, 0, 0);
    // By now the zeros are in force, so this call saves 0, 0, 0, 0, 0 over 1, 1, 1, 33, 3 and the
    // restore brings zeros. Saves do not nest: a caller has to restore before it saves again.
    handle_system_variables(1, 0, 0, 0, 0, 0);
    handle_system_variables(2, 0, 0, 0, 0, 0);
    EXPECT_EQ(drawing_aids(), (std::vector<int>{0, 0, 0, 0, 0}));

    cadhost_clear_transcript();
    EXPECT_EQ(handle_system_variables(3, 0, 0, 0, 0, 0), RTERROR);
    EXPECT_EQ(lines(), std::vector<std::string>{"alert unexpected error 6, handle_system_variables"});
}

TEST_F(PluginHost, CommandEchoIsSavedAndRestored)
{
    start();
    EXPECT_EQ(handle_command_echo(1, 0), 0);
    EXPECT_EQ(cmdecho(), 0);
    // Restoring ignores the second argument: 0 is passed, yet the saved 1 returns.
    EXPECT_EQ(handle_command_echo(2, 0), 0);
    EXPECT_EQ(cmdecho(), 1);
    cadhost_clear_transcript();
    EXPECT_EQ(handle_command_echo(0, 0), RTERROR);
    EXPECT_EQ(lines(), std::vector<std::string>{"alert unexpected error 4, handle_command_echo"});
}

TEST_F(PluginHost, ZoomToExtentsShowsTheWindowAroundThem)
{
    start();
    EXPECT_EQ(zoom_extents(0, 0, 100, 50), RTNORM);
    // The window is wider than the extents by 2 at the left and right and by 1 at the bottom and
    // top, 2 percent of 100 and of 50. It measures 104 by 52. On a 4:3 view the width decides, so
    // the height shown is 104 x 3 / 4 = 78 and not 52.
    EXPECT_EQ(lines(), (std::vector<std::string>{"variable CMDECHO 0",
                                                 "command \"_ZOOM\" \"_WINDOW\" (-2,-1) (102,51)",
                                                 "variable VIEWCTR (50,25,0)", "variable VIEWSIZE 78",
                                                 "variable CMDECHO 1"}));
    DataItem d;
    host_get_var(L"VIEWCTR", d);
    EXPECT_DOUBLE_EQ(d.point.x, 50.0);
    EXPECT_DOUBLE_EQ(d.point.y, 25.0);
    host_get_var(L"VIEWSIZE", d);
    EXPECT_DOUBLE_EQ(d.real, 78.0);
    EXPECT_EQ(cadhost_run_end(), 0);
}

TEST_F(PluginHost, ProgressBarStepsOncePerHundredthOfTheItems)
{
    start();
    struct Case {
        int entities;
        int steps;
    };
    // The bar steps once per interval, the item count divided by 100 in whole numbers but at least
    // 1. 250 items give interval 2 and 125 steps; 199 give interval 1 and 199 steps, so the steps
    // can exceed the range of 100.
    const Case cases[] = {{250, 125}, {50, 50}, {100, 100}, {199, 199}, {1, 1}};
    for (const Case &c : cases) {
        for (int k = 0; k < c.entities; ++k)
            host_ent_make({data_text(0, L"LINE"), data_text(8, L"TRAVOTMPELEM"), data_point3(10, k, 0, 0),
                           data_point3(11, k, 1, 0)});
        // The records of closed bars stay in the list. Counting them before the erase proves that
        // exactly one was added, and that back() is the bar of this case.
        const std::size_t bars = cadhost_progress_bars().size();
        EXPECT_EQ(erase_layer(L"TRAVOTMPELEM"), RTNORM);
        ASSERT_EQ(cadhost_progress_bars().size(), bars + 1) << c.entities;
        const ProgressRecord &bar = cadhost_progress_bars().back();
        EXPECT_EQ(bar.steps, c.steps) << c.entities;
        EXPECT_FALSE(bar.open);
        // Along the bottom of the main window's client area, range 0-100, step 1.
        EXPECT_EQ(bar.rect.left, 0);
        EXPECT_EQ(bar.rect.right, 1024);
        EXPECT_EQ(bar.rect.top, 768 - 17);
        EXPECT_EQ(bar.rect.bottom, 768);
        EXPECT_EQ(bar.low, 0);
        EXPECT_EQ(bar.high, 100);
        EXPECT_EQ(bar.step, 1);
        EXPECT_TRUE(cadhost_entities(L"", L"TRAVOTMPELEM").empty());
    }
    EXPECT_EQ(progress_interval(0), 1);
    EXPECT_EQ(progress_interval(99), 1);
    EXPECT_EQ(progress_interval(250), 2);
}

TEST(TextConversion, RoundTripsWholeTexts)
{
    // Even positions hold an ASCII letter of one byte, odd ones U+00FC with two bytes in UTF-8:
    // 1500 + 2 x 1500 = 4500 bytes for 3000 characters.
    std::wstring long_text;
    for (int k = 0; k < 3000; ++k)
        long_text += static_cast<wchar_t>(k % 2 ? L'\u00FC' : L'a' + k % 26);
    std::string long_bytes;
    to_narrow(long_bytes, long_text.c_str());
    const std::pair<std::string, std::wstring> cases[] = {
        {"f\xC3\xBCr", L"f\u00FCr"},
        {"Men\xC3\xBC" "feld", L"Men\u00FC" "feld"},
        {"", L""},
        {long_bytes, long_text},
    };
    for (const auto &c : cases) {
        std::wstring wide;
        to_wide(wide, c.first.c_str());
        EXPECT_EQ(wide, c.second);
        std::string narrow;
        to_narrow(narrow, wide.c_str());
        EXPECT_EQ(narrow, c.first);
    }
    EXPECT_EQ(long_bytes.size(), 4500u);
    // A single byte of an older code page.
    std::wstring wide;
    // 0xFC alone is not valid UTF-8, so it is taken as the character of that number. The way back
    // writes proper UTF-8, two bytes for one, so such input does not return unchanged.
    to_wide(wide, "\xFC");
    EXPECT_EQ(wide, L"\u00FC");
    std::string narrow;
    to_narrow(narrow, wide.c_str());
    EXPECT_EQ(narrow, "\xC3\xBC");
}

TEST_F(PluginHost, PathsTablesAndTheMainWindow)
{
    std::string out;
    join_path(out, "/opt/x", "travo.ini");
    EXPECT_EQ(out, "/opt/x/travo.ini");
    // An empty name adds no trailing separator, and the old content of out is replaced.
    join_path(out, "/opt/x", "");
    EXPECT_EQ(out, "/opt/x");

    start();
    auto layer = find_symbol(L"LAYER", L"0");
    ASSERT_TRUE(layer.has_value());
    EXPECT_EQ(find_data(*layer, 2)->text, L"0");
    EXPECT_FALSE(find_symbol(L"LAYER", L"TRAVOELEM").has_value());
    EXPECT_FALSE(find_symbol(L"BLOCK", L"TRAVONODE").has_value());

    HostRect r;
    ASSERT_TRUE(host_client_rect(acad_main_window(), r));
    EXPECT_EQ(r.right - r.left, 1024);
    EXPECT_EQ(r.bottom - r.top, 768);

    // Mode 1 is reported by the alert only. The status stays RTNORM, so a caller cannot detect the
    // wrong mode from it.
    EXPECT_EQ(HandleCurrentLayer(1), RTNORM);
    EXPECT_EQ(lines(), std::vector<std::string>{"alert unexpected error in HandleCurrentLayer"});
}

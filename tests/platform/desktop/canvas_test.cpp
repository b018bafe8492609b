// Radio buttons, focus, placement and paint of the modal dialogs, and the
// canvases of their statics: the isotropic mapping, pens and brushes, the
// primitives in the transcript and the SVG of a paint.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/cadhost/cadhost_test.h"
#include "platform/cadhost/environment.h"
#include "platform/desktop/canvas.h"
#include "platform/desktop/dialogs.h"
#include "platform/utf8_text.h"

namespace fs = std::filesystem;

namespace {

// Three radio buttons 11-13 and a fourth, 14, outside the procedure's range;
// a static 20 of 60 x 40 units (120 x 80 pixels); OK and Cancel.
const DialogTemplate kRadios = {"Radios",
                                "Radios",
                                100,
                                80,
                                {{ControlKind::group_box, -1, "", 2, 2, 40, 60},
                                 {ControlKind::radio_button, 11, "one", 4, 4, 30, 10},
                                 {ControlKind::radio_button, 12, "two", 4, 16, 30, 10},
                                 {ControlKind::radio_button, 13, "three", 4, 28, 30, 10},
                                 {ControlKind::radio_button, 14, "four", 4, 40, 30, 10},
                                 {ControlKind::static_text, 20, "", 40, 4, 60, 40},
                                 {ControlKind::default_push_button, kDialogOk, "OK", 4, 64, 30, 12},
                                 {ControlKind::push_button, kDialogCancel, "Cancel", 40, 64, 30, 12}}};

std::vector<unsigned> messages;   // what the procedure saw
std::intptr_t init_answer = 0;
WindowHandle static_window = 0;   // static 20 while the dialog was open
std::vector<int> checked_at_end;   // the radio buttons checked when it ended

// Checks 12 (range 11-13) and 14 at the start, moves the dialog to the main
// window's right edge; a click on 11-13 checks it within the range.
std::intptr_t radio_procedure(DialogHandle d, unsigned message, std::uintptr_t wparam, std::intptr_t)
{
    messages.push_back(message);
    if (message == kDialogInit) {
        dialog_check_radio_button(d, 11, 13, 14);
        dialog_check_radio_button(d, 11, 13, 12);
        HostRect r;
        EXPECT_TRUE(dialog_window_rect(d, r));
        dialog_move(d, 1024 - (r.right - r.left), 0, r.right - r.left, r.bottom - r.top);
        dialog_set_focus(d, 12);
        static_window = dialog_item(d, 20);
        EXPECT_EQ(dialog_item(d, 99), 0);
        return init_answer;
    }
    if (message != kDialogCommand)
        return 0;
    const int id = dialog_command_id(wparam);
    if (id >= 11 && id <= 13) {
        dialog_check_radio_button(d, 11, 13, id);
        return 1;
    }
    if (id == kDialogOk || id == kDialogCancel) {
        checked_at_end.clear();
        for (int k = 11; k <= 14; ++k)
            if (dialog_button_checked(d, k))
                checked_at_end.push_back(k);
        dialog_end(d, id);
    }
    return 1;
}

// Draws into static 20 with the isotropic mapping of a 240 x 200 window on
// the static, y up; leaves its pen undeleted when leak is set.
bool leak = false;
std::intptr_t canvas_procedure(DialogHandle d, unsigned message, std::uintptr_t wparam, std::intptr_t)
{
    if (message == kDialogPaint) {
        const WindowHandle w = dialog_item(d, 20);
        dialog_item_invalidate(w);
        dialog_item_update(w);
        const CanvasHandle dc = canvas_get_dc(w);
        HostRect r;
        EXPECT_TRUE(dialog_item_client_rect(w, r));
        EXPECT_EQ(r.right, 120);
        EXPECT_EQ(r.bottom, 80);
        canvas_intersect_clip(dc, 0, 0, 100, 80);
        canvas_set_map_mode(dc, kMapIsotropic);
        canvas_set_window_extent(dc, 120, 100);
        canvas_set_viewport_extent(dc, r.right / 2, -r.bottom / 2);
        canvas_set_viewport_origin(dc, r.right / 2, r.bottom / 2);
        const DrawingObject wide = canvas_create_pen(kPenSolid, 5, canvas_rgb(0, 255, 0));
        const DrawingObject thin = canvas_create_pen(kPenSolid, 0, canvas_rgb(255, 0, 0));
        const DrawingObject brush = canvas_create_solid_brush(canvas_rgb(0, 0, 255));
        const DrawingObject old_pen = canvas_select(dc, wide);
        const DrawingObject old_brush = canvas_select(dc, brush);
        canvas_move_to(dc, -100, -50);
        canvas_line_to(dc, 100, 50);
        canvas_select(dc, thin);
        canvas_line_to(dc, 100, -50);
        canvas_select(dc, canvas_stock_object(kStockNullPen));
        canvas_circle(dc, 0, 0, 10);
        canvas_set_text_align(dc, kAlignRight | kAlignBottom);
        canvas_set_text_colour(dc, canvas_rgb(255, 0, 0));
        canvas_set_background_mode(dc, kTransparent);
        canvas_text_out(dc, -10, 10, "N1");
        EXPECT_FALSE(canvas_delete_object(brush));   // still selected
        canvas_select(dc, old_pen);
        canvas_select(dc, old_brush);
        EXPECT_TRUE(canvas_delete_object(brush));
        EXPECT_TRUE(canvas_delete_object(thin));
        if (!leak) {
            EXPECT_TRUE(canvas_delete_object(wide));
        }
        canvas_release_dc(w, dc);
        return 0;
    }
    if (message == kDialogCommand && dialog_command_id(wparam) == kDialogOk)
        dialog_end(d, kDialogOk);
    return message == kDialogCommand;
}

void dlg(const std::vector<std::string> &words)
{
    ScriptAnswer a;
    a.kind = "dlg";
    for (const std::string &w : words)
        a.words.push_back(utf8_to_wide(w));
    cadhost_push_answer(a);
}

std::vector<std::string> starting(const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &l : cadhost_transcript())
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DialogCanvas : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost_reset();
        messages.clear();
        init_answer = 0;
        leak = false;
    }
    void TearDown() override
    {
        host_environment() = HostEnvironment{};
        cadhost_reset();
    }
};

} // namespace

TEST_F(DialogCanvas, RadioButtonsFocusPlacementAndPaint)
{
    dlg({"Radios", "pick", "13", "ok"});
    EXPECT_EQ(desktop_dialog_box(0, kRadios, 1, radio_procedure, 0), kDialogOk);
    // Init, the one paint as the dialog shows, the click on 13, OK.
    EXPECT_EQ(messages, (std::vector<unsigned>{kDialogInit, kDialogPaint, kDialogCommand, kDialogCommand}));
    EXPECT_EQ(cadhost_transcript(),
              (std::vector<std::string>{"dialog Radios \"Radios\" owner 1 at 412,304 size 200x160",
                                        "dialog Radios moved to 824,0 size 200x160",
                                        // 14 lies outside the range: checking 12 leaves it checked
                                        "dialog Radios checked 12 14", "dialog Radios focus 12",
                                        "answer dlg Radios pick 13 ok", "dialog Radios end 1"}));
    EXPECT_EQ(checked_at_end, (std::vector<int>{13, 14}));

    // A nonzero answer of the initialisation gives the focus to the first
    // button of the template.
    cadhost_reset();
    init_answer = 1;
    dlg({"Radios", "cancel"});
    EXPECT_EQ(desktop_dialog_box(0, kRadios, 1, radio_procedure, 0), kDialogCancel);
    EXPECT_EQ(starting("dialog Radios focus"), std::vector<std::string>{"dialog Radios focus 11"});

    // Static 20 is a canvas only while its dialog is open.
    HostRect r;
    EXPECT_NE(static_window, 0);
    EXPECT_FALSE(dialog_item_client_rect(static_window, r));
    EXPECT_EQ(canvas_get_dc(static_window), 0);
}

TEST_F(DialogCanvas, IsotropicMappingPrimitivesAndTheSvgOfAPaint)
{
    const std::string folder = testing::TempDir() + "canvas_" + std::to_string(::getpid());
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder + "/0041-older.svg") << "";   // numbering goes on from the highest present
    host_environment().canvas_svg_folder = folder;
    dlg({"Radios", "ok"});
    EXPECT_EQ(desktop_dialog_box(0, kRadios, 1, canvas_procedure, 0), kDialogOk);
    EXPECT_EQ(starting("canvas"),
              (std::vector<std::string>{
                  "canvas Radios 20 clear", "canvas Radios 20 clip (0,0)-(100,80)", "canvas Radios 20 map isotropic",
                  "canvas Radios 20 window extent 120,100", "canvas Radios 20 viewport extent 60,-40",
                  "canvas Radios 20 viewport origin 60,40",
                  "canvas Radios 20 line (-100,-50)-(100,50) pen solid 5 #00ff00",
                  "canvas Radios 20 line (100,50)-(100,-50) pen solid 0 #ff0000",
                  "canvas Radios 20 circle (0,0) 10 brush solid #0000ff pen none",
                  "canvas Radios 20 text (-10,10) \"N1\" font \"System\" 16 400 colour #ff0000 transparent align "
                  "right bottom",
                  "canvas Radios 20 svg " + folder + "/0042-Radios-20.svg"}));
    // Scales 60/120 and 40/100: both axes take 0.4, x keeps +, y keeps -.
    const std::string svg = slurp(folder + "/0042-Radios-20.svg");
    EXPECT_NE(svg.find("width=\"120\" height=\"80\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("<clipPath id=\"c0\"><rect x=\"0\" y=\"0\" width=\"100\" height=\"80\"/></clipPath>"),
              std::string::npos);
    EXPECT_NE(svg.find("<line x1=\"20\" y1=\"60\" x2=\"100\" y2=\"20\" stroke=\"#00ff00\" stroke-width=\"2\""),
              std::string::npos)
        << svg;
    // A pen of width 0 is one pixel at any scale.
    EXPECT_NE(svg.find("<line x1=\"100\" y1=\"20\" x2=\"100\" y2=\"60\" stroke=\"#ff0000\" stroke-width=\"1\""),
              std::string::npos);
    EXPECT_NE(svg.find("<circle cx=\"60\" cy=\"40\" r=\"4\" fill=\"#0000ff\" stroke=\"none\""), std::string::npos);
    EXPECT_NE(svg.find("<text x=\"56\" y=\"36\" font-family=\"System\" font-size=\"6.4\" font-weight=\"400\" "
                       "fill=\"#ff0000\" text-anchor=\"end\" dominant-baseline=\"text-after-edge\""),
              std::string::npos)
        << svg;

    // A pen left undeleted is noted when the dialog ends.
    cadhost_reset();
    host_environment().canvas_svg_folder.clear();
    leak = true;
    dlg({"Radios", "ok"});
    desktop_dialog_box(0, kRadios, 1, canvas_procedure, 0);
    EXPECT_EQ(starting("note"), std::vector<std::string>{"note Radios left 1 drawing objects undeleted"});
    EXPECT_EQ(starting("canvas Radios 20 svg"), std::vector<std::string>{});
    fs::remove_all(folder);
}

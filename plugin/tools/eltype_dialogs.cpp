// plugin/tools/eltype_dialogs.cpp — the element-type dialogs: the template
// table, the one procedure behind the 27 named ones, and the sketches and
// descriptions of the types.
#include "plugin/tools/eltype_dialogs.h"

#include <utility>
#include <vector>

#include "common/strings.h"
#include "plugin/frame/prompt_input.h"
#include "platform/cadhost/cadhost.h"

// Id of the radio button chosen last, 0 for none. It outlives the dialog: open_eltype_dialog reads
// the choice from it after OK, and the next dialog opens on the same button if it has one with
// this id.
int remembered_button_id = 0;
// Type name belonging to the last confirmed choice, written by selected_element_type and copied
// from here to the caller.
std::string selected_type_name;

namespace {

// -- the templates (dialog units) --

constexpr int kTemplateWidth = 136;
// The ids of the two statics must stay clear of the radio-button ids, which run from 201 to 1007,
// because dialog_item and own_id tell the controls apart by id alone.
constexpr int kSketchStatic = 103;
constexpr int kDescriptionStatic = 104;
// Radio buttons: x 8, 44 x 12, the first at y 12, 12 apart within a group of
// related types, 16 between groups.
constexpr int kRadioX = 8, kRadioWidth = 44, kRadioHeight = 12, kFirstRadioY = 12;
// The running position in build_template moves on by kRadioStep after each button, so a new group
// adds only the difference of 4.
constexpr int kRadioStep = 12, kGroupStep = 16;

using RadioGroup = std::vector<std::pair<int, const char *>>;

// The layout of one dialog as data. The heights and the button position are not computed from the
// groups: a row that gains types needs them raised by hand. The 18 buttons of Eltype3Dstruct end
// at y 244, within its group box that ends at 252.
struct EltypeTemplate {
    const char *name;
    const char *caption;
    int height;
    int group_box_height;
    int button_y;   // of OK and Cancel
    std::vector<RadioGroup> groups;
};

const char *const kFull = "Select Elementtype";
const char *const kReduced = "Select Elementtype (3&4 nodes)";
const char *const kFourNode = "Select Elementtype (4 nodes)";

const std::vector<EltypeTemplate> &eltype_templates()
{
    // The hundreds of an id name the dialog's dimension and analysis, which description_of relies
    // on. The reduced and four-node rows reuse the ids of the full row for the same types, so that
    // an id has one meaning throughout and a choice carries over between the three variants.
    // Within a row the ids rise and DUMMY comes last with the highest one.
    static const std::vector<EltypeTemplate> table = {
        {"Eltype3Dstruct", kFull, 280, 250, 260,
         {{{201, "3DTRUSS"}, {202, "3DSPTRAN"}, {203, "3DSPROT"}, {204, "3DBEAM"}},
          {{205, "3DSOL4"}, {206, "3DSOL6"}, {207, "3DSOL8"}, {208, "3DSOL8T"}, {209, "3DSOL15"}, {210, "3DSOL20"}},
          {{211, "3DSH3"}, {212, "3DSH4"}},
          {{213, "HLINE2"}, {214, "HSURF3"}, {215, "HSURF4"}, {216, "HSURF6"}, {217, "HSURF8"}},
          {{218, "DUMMY"}}}},
        {"Eltype2Dstruct", kFull, 208, 178, 186,
         {{{301, "2DTRUSS"}, {302, "2DBEAM"}},
          {{303, "2DPS3"}, {304, "2DPS4"}, {305, "2DPS8"}},
          {{306, "2DPN3"}, {307, "2DPN4"}},
          {{308, "HLINE2"}, {309, "HSURF3"}, {310, "HSURF4"}},
          {{311, "DUMMY"}}}},
        {"EltypeAXIstruct", kFull, 196, 166, 176,
         {{{401, "AXSOL3"}, {402, "AXSOL4"}},
          {{403, "2DTRUSS"}},
          {{404, "HLINE2"}, {405, "HSURF3"}, {406, "HSURF4"}},
          {{407, "DUMMY"}}}},
        {"Eltype3Ddyn", kFull, 232, 202, 212,
         {{{501, "3DTRUSS"}, {502, "3DSPTRAN"}, {503, "3DSPROT"}, {504, "3DBEAM"}},
          {{505, "3DSOL4"}, {506, "3DSOL6"}, {507, "3DSOL8"}, {508, "3DSOL8T"}},
          {{509, "3DSH3"}, {510, "3DSH4"}},
          {{511, "HLINE2"}, {512, "HSURF3"}, {513, "HSURF4"}},
          {{514, "DUMMY"}}}},
        {"Eltype2Ddyn", kFull, 196, 166, 176,
         {{{601, "2DTRUSS"}, {602, "2DBEAM"}},
          {{603, "2DPS3"}, {604, "2DPS4"}},
          {{605, "2DPN3"}, {606, "2DPN4"}},
          {{607, "HLINE2"}, {608, "HSURF3"}, {609, "HSURF4"}},
          {{610, "DUMMY"}}}},
        {"EltypeAXIdyn", kFull, 196, 166, 176,
         {{{701, "AXSOL3"}, {702, "AXSOL4"}},
          {{703, "2DTRUSS"}},
          {{704, "HLINE2"}, {705, "HSURF3"}, {706, "HSURF4"}},
          {{707, "DUMMY"}}}},
        {"Eltype3Dtherm", kFull, 208, 178, 188,
         {{{801, "3DSOL4"}, {802, "3DSOL6"}, {803, "3DSOL8"}, {804, "3DSOL8T"}},
          {{805, "SURF3"}, {806, "SURF4"}},
          {{807, "HLINE2"}, {808, "HSURF3"}, {809, "HSURF4"}},
          {{810, "DUMMY"}}}},
        {"Eltype2Dtherm", kFull, 196, 166, 176,
         {{{901, "2DPS3"}, {902, "2DPS4"}},
          {{903, "2DPN3"}, {904, "2DPN4"}},
          {{905, "BOUND2"}},
          {{906, "HLINE2"}, {907, "HSURF3"}, {908, "HSURF4"}},
          {{909, "DUMMY"}}}},
        {"EltypeAXItherm", kFull, 196, 166, 176,
         {{{1001, "AXSOL3"}, {1002, "AXSOL4"}},
          {{1003, "BOUND2"}},
          {{1004, "HLINE2"}, {1005, "HSURF3"}, {1006, "HSURF4"}},
          {{1007, "DUMMY"}}}},

        {"RedEltype3Dstruct", kReduced, 208, 178, 188,
         {{{211, "3DSH3"}, {212, "3DSH4"}}, {{214, "HSURF3"}, {215, "HSURF4"}}, {{218, "DUMMY"}}}},
        {"RedEltype2Dstruct", kReduced, 196, 166, 176,
         {{{303, "2DPS3"}, {304, "2DPS4"}}, {{306, "2DPN3"}, {307, "2DPN4"}}, {{309, "HSURF3"}, {310, "HSURF4"}},
          {{311, "DUMMY"}}}},
        {"RedEltypeAXIstruct", kReduced, 196, 166, 176,
         {{{401, "AXSOL3"}, {402, "AXSOL4"}}, {{405, "HSURF3"}, {406, "HSURF4"}}, {{407, "DUMMY"}}}},
        {"RedEltype3Ddyn", kReduced, 208, 178, 188,
         {{{509, "3DSH3"}, {510, "3DSH4"}}, {{512, "HSURF3"}, {513, "HSURF4"}}, {{514, "DUMMY"}}}},
        {"RedEltype2Ddyn", kReduced, 196, 166, 176,
         {{{603, "2DPS3"}, {604, "2DPS4"}}, {{605, "2DPN3"}, {606, "2DPN4"}}, {{608, "HSURF3"}, {609, "HSURF4"}},
          {{610, "DUMMY"}}}},
        {"RedEltypeAXIdyn", kReduced, 196, 166, 176,
         {{{701, "AXSOL3"}, {702, "AXSOL4"}}, {{705, "HSURF3"}, {706, "HSURF4"}}, {{707, "DUMMY"}}}},
        {"RedEltype3Dtherm", kReduced, 208, 178, 188,
         {{{805, "SURF3"}, {806, "SURF4"}}, {{808, "HSURF3"}, {809, "HSURF4"}}, {{810, "DUMMY"}}}},
        {"RedEltype2Dtherm", kReduced, 196, 166, 176,
         {{{901, "2DPS3"}, {902, "2DPS4"}}, {{903, "2DPN3"}, {904, "2DPN4"}}, {{907, "HSURF3"}, {908, "HSURF4"}},
          {{909, "DUMMY"}}}},
        {"RedEltypeAXItherm", kReduced, 196, 166, 176,
         {{{1001, "AXSOL3"}, {1002, "AXSOL4"}}, {{1005, "HSURF3"}, {1006, "HSURF4"}}, {{1007, "DUMMY"}}}},

        {"Red4Eltype3Dstruct", kFourNode, 208, 178, 188, {{{212, "3DSH4"}}, {{215, "HSURF4"}}, {{218, "DUMMY"}}}},
        {"Red4Eltype2Dstruct", kFourNode, 196, 166, 176,
         {{{304, "2DPS4"}}, {{307, "2DPN4"}}, {{310, "HSURF4"}}, {{311, "DUMMY"}}}},
        {"Red4EltypeAXIstruct", kFourNode, 196, 166, 176, {{{402, "AXSOL4"}}, {{406, "HSURF4"}}, {{407, "DUMMY"}}}},
        {"Red4Eltype3Ddyn", kFourNode, 208, 178, 188, {{{510, "3DSH4"}}, {{513, "HSURF4"}}, {{514, "DUMMY"}}}},
        {"Red4Eltype2Ddyn", kFourNode, 196, 166, 176,
         {{{604, "2DPS4"}}, {{606, "2DPN4"}}, {{609, "HSURF4"}}, {{610, "DUMMY"}}}},
        {"Red4EltypeAXIdyn", kFourNode, 196, 166, 176, {{{702, "AXSOL4"}}, {{706, "HSURF4"}}, {{707, "DUMMY"}}}},
        {"Red4Eltype3Dtherm", kFourNode, 208, 178, 188, {{{806, "SURF4"}}, {{809, "HSURF4"}}, {{810, "DUMMY"}}}},
        {"Red4Eltype2Dtherm", kFourNode, 196, 166, 176,
         {{{902, "2DPS4"}}, {{904, "2DPN4"}}, {{908, "HSURF4"}}, {{909, "DUMMY"}}}},
        {"Red4EltypeAXItherm", kFourNode, 196, 166, 176,
         {{{1002, "AXSOL4"}}, {{1006, "HSURF4"}}, {{1007, "DUMMY"}}}},
    };
    return table;
}

// Turns a layout row into the generic dialog description the host takes: the frame, the radio
// buttons from top to bottom, then the two statics and the push buttons.
DialogTemplate build_template(const EltypeTemplate &t)
{
    DialogTemplate d;
    d.name = t.name;
    d.caption = t.caption;
    d.width = kTemplateWidth;
    d.height = t.height;
    // The frame has id -1 since nothing ever addresses it.
    d.controls.push_back({ControlKind::group_box, -1, "", 4, 2, 58, t.group_box_height});
    int y = kFirstRadioY;
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        // In Eltype3Dstruct the buttons 201 to 204 sit at y 12, 24, 36 and 48. The position is
        // then 60, the group gap adds 4, and 205 follows at 64.
        if (g > 0)
            y += kGroupStep - kRadioStep;
        for (const auto &[id, label] : t.groups[g]) {
            d.controls.push_back({ControlKind::radio_button, id, label, kRadioX, y, kRadioWidth, kRadioHeight});
            y += kRadioStep;
        }
    }
    // Both statics start empty. Their content is painted onto them by draw_button_sketch and
    // show_eltype_description while the dialog is open.
    d.controls.push_back({ControlKind::static_text, kSketchStatic, "", 68, 6, 64, 50});
    d.controls.push_back({ControlKind::static_text, kDescriptionStatic, "", 68, 60, 64, 52});
    d.controls.push_back({ControlKind::default_push_button, kDialogOk, "OK", 22, t.button_y, 40, 14});
    d.controls.push_back({ControlKind::push_button, kDialogCancel, "Cancel", 68, t.button_y, 40, 14});
    return d;
}

const std::vector<DialogTemplate> &dialog_templates()
{
    // The lambda runs once, on the first call, and the vector is not changed after that. This
    // keeps the pointers returned by eltype_dialog_template valid.
    static const std::vector<DialogTemplate> table = [] {
        std::vector<DialogTemplate> out;
        for (const EltypeTemplate &t : eltype_templates())
            out.push_back(build_template(t));
        return out;
    }();
    return table;
}

// The type name of a radio-button id ("" for none).
std::string type_of_id(int id)
{
    // The first hit is enough, because an id that occurs in several rows has the same label in
    // each: 211 is 3DSH3 in both the full and the reduced dialog.
    for (const EltypeTemplate &t : eltype_templates())
        for (const RadioGroup &g : t.groups)
            for (const auto &[button, label] : g)
                if (button == id)
                    return label;
    return "";
}

// -- the procedures --

struct EltypeProcedure {
    // Must equal the name of a row in eltype_templates. Both template_of and
    // eltype_dialog_template find the layout through it.
    const char *template_name;
    // The lowest id of the dialog: checked when no remembered choice applies, and the lower end of
    // the radio range.
    int first_id;
    // Each row has a function of its own, because the host passes no row number to the callback.
    // The function adds its index and calls the shared eltype_dialog_procedure.
    DialogProcedure procedure;
    // While its dialog is open: the checked range and the two statics.
    int last_id = 0;
    // Both handles are filled in when the dialog is initialised and are not reset when it closes,
    // so they may be used only while the dialog is open.
    WindowHandle sketch = 0;
    WindowHandle description = 0;
};

std::intptr_t eltype_dialog_procedure(int index, DialogHandle dialog, unsigned message, std::uintptr_t wparam,
                                      std::intptr_t lparam);

// Full, reduced and four-node procedures, each in the order of the pairs
// (3, 1), (2, 1), (1, 1), (3, 4), (2, 4), (1, 4), (3, 2), (2, 2), (1, 2).
EltypeProcedure procedures[27] = {
    {"Eltype3Dstruct", 201, Eltype3DstructDlgProc},         {"Eltype2Dstruct", 301, Eltype2DstructDlgProc},
    {"EltypeAXIstruct", 401, EltypeAXIstructDlgProc},       {"Eltype3Ddyn", 501, Eltype3DdynDlgProc},
    {"Eltype2Ddyn", 601, Eltype2DdynDlgProc},               {"EltypeAXIdyn", 701, EltypeAXIdynDlgProc},
    {"Eltype3Dtherm", 801, Eltype3DthermDlgProc},           {"Eltype2Dtherm", 901, Eltype2DthermDlgProc},
    {"EltypeAXItherm", 1001, EltypeAXIthermDlgProc},        {"RedEltype3Dstruct", 211, RedEltype3DstructDlgProc},
    {"RedEltype2Dstruct", 303, RedEltype2DstructDlgProc},   {"RedEltypeAXIstruct", 401, RedEltypeAXIstructDlgProc},
    {"RedEltype3Ddyn", 509, RedEltype3DdynDlgProc},         {"RedEltype2Ddyn", 603, RedEltype2DdynDlgProc},
    {"RedEltypeAXIdyn", 701, RedEltypeAXIdynDlgProc},       {"RedEltype3Dtherm", 805, RedEltype3DthermDlgProc},
    {"RedEltype2Dtherm", 901, RedEltype2DthermDlgProc},     {"RedEltypeAXItherm", 1001, RedEltypeAXIthermDlgProc},
    {"Red4Eltype3Dstruct", 212, Red4Eltype3DstructDlgProc}, {"Red4Eltype2Dstruct", 304, Red4Eltype2DstructDlgProc},
    {"Red4EltypeAXIstruct", 402, Red4EltypeAXIstructDlgProc}, {"Red4Eltype3Ddyn", 510, Red4Eltype3DdynDlgProc},
    {"Red4Eltype2Ddyn", 604, Red4Eltype2DdynDlgProc},       {"Red4EltypeAXIdyn", 702, Red4EltypeAXIdynDlgProc},
    {"Red4Eltype3Dtherm", 806, Red4Eltype3DthermDlgProc},   {"Red4Eltype2Dtherm", 902, Red4Eltype2DthermDlgProc},
    {"Red4EltypeAXItherm", 1002, Red4EltypeAXIthermDlgProc},
};

// Where the dialog goes: the right edge and top of its owner.
int placement_right = 0, placement_top = 0;
// While this is false the dialog stays where the host puts it, and the two values above are not
// used.
bool placement_known = false;

const EltypeTemplate &template_of(const EltypeProcedure &p)
{
    // The std::string makes this a comparison of the characters; the two name pointers need not be
    // equal.
    for (const EltypeTemplate &t : eltype_templates())
        if (std::string(t.name) == p.template_name)
            return t;
    return eltype_templates().front();   // every procedure names a template of the table
}

bool own_id(const EltypeProcedure &p, int id)
{
    // A test against first_id and last_id would not do, as the reduced dialogs have gaps:
    // RedEltype3Dstruct spans 211 to 218 but has no buttons 213, 216 and 217.
    for (const RadioGroup &g : template_of(p).groups)
        for (const auto &[button, label] : g)
            if (button == id)
                return true;
    return false;
}

int last_id_of(const EltypeProcedure &p)
{
    // Relies on each row ending with its highest id and having no empty group. RedEltype3Dstruct
    // gives 218.
    return template_of(p).groups.back().back().first;
}

void show_selection(const EltypeProcedure &p, int id)
{
    // Sketch and description are always renewed together so that they cannot show different types.
    // The handles in p must have been set by kDialogInit before.
    draw_button_sketch(p.sketch, id);
    show_eltype_description(p.description, id);
}

std::intptr_t eltype_dialog_procedure(int index, DialogHandle dialog, unsigned message, std::uintptr_t wparam,
                                      std::intptr_t)
{
    // A reference, not a copy: what kDialogInit stores here has to be found again by the later
    // messages of the same dialog.
    EltypeProcedure &p = procedures[index];
    switch (message) {
    case kDialogInit: {
        HostRect r;
        // Lines up the dialog's right edge with the owner's and keeps its size. For an owner whose
        // right edge is at 1000 and a dialog from 100 to 399 the width is 300 and the new left
        // edge 700.
        if (placement_known && dialog_window_rect(dialog, r)) {
            const int width = r.right - r.left + 1, height = r.bottom - r.top + 1;
            dialog_move(dialog, placement_right - width, placement_top, width, height);
        }
        // The range and the two handles have to be in place before the button is checked and
        // show_selection draws.
        p.last_id = last_id_of(p);
        p.sketch = dialog_item(dialog, kSketchStatic);
        p.description = dialog_item(dialog, kDescriptionStatic);
        // A choice remembered from another dialog is kept only if this one has the button. After
        // 205 (3DSOL4) the reduced dialog starts on 211, but after 212 it opens on 212 again.
        if (remembered_button_id == 0 || !own_id(p, remembered_button_id))
            remembered_button_id = p.first_id;
        dialog_check_radio_button(dialog, p.first_id, p.last_id, remembered_button_id);
        show_selection(p, remembered_button_id);
        dialog_set_focus(dialog, remembered_button_id);
        return 0;   // the focus stays on the checked button
    }
    case kDialogPaint:
        // The sketch and the text are drawn straight onto the statics and are not kept by them, so
        // they must be drawn again whenever the dialog is painted.
        show_selection(p, remembered_button_id);
        return 0;
    case kDialogCommand: {
        const int id = dialog_command_id(wparam);
        // The choice is not passed through the result of the dialog. It stays in
        // remembered_button_id, where open_eltype_dialog picks it up.
        if (id == kDialogOk) {
            dialog_end(dialog, id);
            return 1;
        }
        if (id == kDialogCancel) {
            // Cancel also forgets the choice, so the next dialog starts on its first button.
            remembered_button_id = 0;
            dialog_end(dialog, kDialogCancel);
            return 1;
        }
        // Commands from controls other than this dialog's radio buttons fall through to the return
        // of 0.
        if (own_id(p, id)) {
            dialog_check_radio_button(dialog, p.first_id, p.last_id, id);
            // Stored on each click and not only on OK, because kDialogPaint redraws from this
            // variable.
            remembered_button_id = id;
            show_selection(p, id);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// The row of a (dimension, analysis kind) pair in the procedure table, or -1.
int pair_index(std::int32_t dimension, std::int32_t analysis_kind)
{
    // Maps both values to the order of procedures: dimensions 3, 2, 1 to columns 0, 1, 2 and
    // analysis kinds 1, 4, 2 to rows 0, 1, 2. Dimension 2 with kind 4 gives 1 * 3 + 1 = 4, which
    // is Eltype2Ddyn. A value outside these sets makes the result -1.
    const int column = dimension == 3 ? 0 : dimension == 2 ? 1 : dimension == 1 ? 2 : -1;
    const int row = analysis_kind == 1 ? 0 : analysis_kind == 4 ? 1 : analysis_kind == 2 ? 2 : -1;
    return column < 0 || row < 0 ? -1 : row * 3 + column;
}

int open_eltype_dialog(int family, const char *function, std::string &type_name, std::int32_t dimension,
                       std::int32_t analysis_kind, ModuleHandle instance, WindowHandle owner)
{
    HostRect owner_rect;
    // The placement goes through file-level variables because kDialogInit reads them from inside
    // desktop_dialog_box. They must therefore be set before that call.
    placement_known = host_window_rect(owner, owner_rect);
    placement_right = owner_rect.right;
    placement_top = owner_rect.top;
    const int pair = pair_index(dimension, analysis_kind);
    // type_name is left as it was on this path and when the dialog could not run; only OK and
    // Cancel write it.
    if (pair < 0) {
        alert_text(format_text("unexpected error, %s", function));
        return -1;
    }
    // Each family fills nine rows: 0 full, 1 reduced, 2 four-node. Family 1 with dimension 3 and
    // kind 1 gives row 9, RedEltype3Dstruct.
    const EltypeProcedure &p = procedures[family * 9 + pair];
    // The pointer is used without a test, so each name in procedures needs its row in
    // eltype_templates. Rename the two together.
    const DialogTemplate *t = eltype_dialog_template(p.template_name);
    const std::intptr_t result = desktop_dialog_box(instance, *t, owner, p.procedure, 0);
    if (result == -1)
        return -1;   // the dialog could not run
    // A cancel is a successful call for the caller, who has to recognise it by the type name "e".
    if (result == kDialogCancel) {
        type_name = "e";
        return 0;
    }
    // After OK the remembered id belongs to a button of this dialog, since kDialogInit and the
    // clicks store no other, so a real type name results.
    selected_element_type();
    type_name = selected_type_name;
    return 0;
}

// -- sketches --

constexpr unsigned kLeftTop = kAlignLeft | kAlignTop;
// The alignment names the corner of the text that lies on its anchor: with bottom right the label
// extends to the left of and above the anchor.
constexpr unsigned kBottomRight = kAlignBottom | kAlignRight;
constexpr unsigned kBottomLeft = kAlignBottom | kAlignLeft;
constexpr unsigned kCentred = kAlignCenter | kAlignTop;
constexpr unsigned kRight = kAlignRight | kAlignTop;

// A node in the coordinates set up by prepare_sketch_dc: the origin in the middle of the static, x
// to the right, y upwards, and about 120 by 100 units to each side.
struct SketchNode {
    int x, y;
    int dx, dy;   // label anchor from the node
    // Chosen per node together with dx and dy, so that the label lies clear of the edges meeting
    // there.
    unsigned align;
};

// One picture, shared by all types in names. A row with empty lists is valid and shows a blank
// static.
struct ElementSketch {
    std::vector<const char *> names;
    // The position in the list is the node number shown, so reordering the nodes changes both the
    // labels and the edges.
    std::vector<SketchNode> nodes;                  // N1, N2, ...
    // The pairs count nodes from 1, as the labels do; draw_element_sketch subtracts 1 when it
    // looks them up.
    std::vector<std::pair<int, int>> thick, thin;   // visible and hidden edges
};

const std::vector<ElementSketch> &sketches()
{
    // The third node of 3DBEAM has no edge, as it only gives the orientation. In the three solids
    // each hidden edge ends at node 3, the corner at the back.
    static const std::vector<ElementSketch> table = {
        {{"3DTRUSS", "2DTRUSS", "2DBEAM", "BOUND2", "HLINE2"},
         {{-90, -50, 10, -10, kLeftTop}, {90, 50, -10, 10, kBottomRight}},
         {{1, 2}},
         {}},
        {{"3DBEAM"},
         {{-90, -50, 10, -10, kLeftTop}, {90, 50, -10, 10, kBottomRight}, {-20, 55, -10, 10, kBottomRight}},
         {{1, 2}},
         {}},
        {{"AXSOL3", "2DPS3", "2DPN3", "SURF3", "3DSH3", "HSURF3"},
         {{-80, -50, -10, 10, kBottomRight}, {60, -20, 10, -10, kLeftTop}, {90, 50, -10, 10, kBottomRight}},
         {{1, 2}, {2, 3}, {3, 1}},
         {}},
        {{"AXSOL4", "2DPS4", "2DPN4", "SURF4", "3DSH4", "HSURF4"},
         {{-80, -60, -10, 10, kBottomRight},
          {60, -30, 10, -10, kLeftTop},
          {90, 40, -10, 10, kBottomRight},
          {-90, 60, 10, 0, kBottomLeft}},
         {{1, 2}, {2, 3}, {3, 4}, {4, 1}},
         {}},
        {{"3DSOL4"},
         {{-80, -70, 10, 0, kLeftTop}, {70, -50, 10, 0, kLeftTop}, {0, -15, 0, -10, kCentred},
          {-20, 65, -10, -10, kBottomRight}},
         {{1, 2}, {1, 4}, {4, 2}},
         {{2, 3}, {3, 1}, {3, 4}}},
        {{"3DSOL6"},
         {{-80, -70, 10, 0, kLeftTop},
          {70, -50, 10, 0, kLeftTop},
          {0, -15, 0, -10, kCentred},
          {-70, 20, -10, 0, kRight},
          {60, 30, 0, 10, kBottomLeft},
          {-10, 75, -10, -10, kBottomRight}},
         {{1, 2}, {1, 4}, {4, 5}, {5, 6}, {6, 4}, {2, 5}},
         {{2, 3}, {3, 1}, {3, 6}}},
        {{"3DSOL8"},
         {{-20, -70, 10, 0, kLeftTop},
          {90, -50, 0, -10, kLeftTop},
          {10, -25, 0, -10, kCentred},
          {-90, -40, 0, -10, kRight},
          {-20, 20, 0, 10, kBottomLeft},
          {80, 30, 10, 10, kBottomLeft},
          {10, 80, 15, -10, kBottomLeft},
          {-80, 40, -10, 10, kBottomRight}},
         {{1, 2}, {4, 1}, {1, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 5}, {4, 8}, {2, 6}},
         {{2, 3}, {3, 4}, {3, 7}}},
        {{"DUMMY"}, {}, {}, {}},
    };
    return table;
}

const ElementSketch *find_sketch(const std::string &name)
{
    // DUMMY is found like any other name and has nothing to draw. It needs its row all the same: a
    // null result makes draw_element_sketch return before clearing, and the previous sketch would
    // stay visible.
    for (const ElementSketch &s : sketches())
        for (const char *n : s.names)
            if (name == n)
                return &s;
    return nullptr;
}

// The sketch that shows a type ("" for none).
std::string sketch_of_type(const std::string &type)
{
    // Types without a picture of their own borrow one with the same corners: 2DPS8 shows 2DPS4,
    // HSURF6 shows SURF3 and 3DSOL20 shows 3DSOL8. Each name on the right must occur in sketches.
    static const struct {
        const char *type, *sketch;
    } table[] = {
        {"3DTRUSS", "3DTRUSS"}, {"3DSPTRAN", "3DTRUSS"}, {"3DSPROT", "3DTRUSS"}, {"HLINE2", "3DTRUSS"},
        {"2DTRUSS", "2DTRUSS"}, {"2DBEAM", "2DBEAM"},    {"BOUND2", "BOUND2"},   {"3DBEAM", "3DBEAM"},
        {"2DPS3", "2DPS3"},     {"2DPN3", "2DPN3"},      {"AXSOL3", "AXSOL3"},   {"3DSH3", "3DSH3"},
        {"2DPS4", "2DPS4"},     {"2DPS8", "2DPS4"},      {"2DPN4", "2DPN4"},     {"AXSOL4", "AXSOL4"},
        {"3DSH4", "3DSH4"},     {"SURF3", "SURF3"},      {"HSURF3", "SURF3"},    {"HSURF6", "SURF3"},
        {"SURF4", "SURF4"},     {"HSURF4", "SURF4"},     {"HSURF8", "SURF4"},    {"3DSOL4", "3DSOL4"},
        {"3DSOL6", "3DSOL6"},   {"3DSOL15", "3DSOL6"},   {"3DSOL8", "3DSOL8"},   {"3DSOL8T", "3DSOL8"},
        {"3DSOL20", "3DSOL8"},  {"DUMMY", "DUMMY"},
    };
    for (const auto &row : table)
        if (type == row.type)
            return row.sketch;
    return "";
}

// -- descriptions --

enum DialogFamily { kMechanical = 1, kThermal = 2, kAllFamilies = 3 };

// One text with the conditions under which it applies. A type may have several rows as long as
// families or dimension keep them apart.
struct Description {
    const char *type;
    // A bit mask of DialogFamily values. kAllFamilies is 1 | 2 = 3 and so matches in both kinds of
    // dialog.
    int families;
    int dimension;   // 0 any; 2 plane, 1 axisymmetric
    const char *text;
};

// Searched from the top, and the first fitting row wins. 2DTRUSS stands here twice, told apart by
// dimension 2 and 1, and so does BOUND2; 3DSOL4 has one mechanical and one thermal row.
const Description kDescriptions[] = {
    {"3DTRUSS", kMechanical, 0, "3D truss element\nnodal freedoms:\n   x,y,z\nlocal axes"},
    {"3DSPTRAN", kMechanical, 0, "3D translat. spring\nnodal freedoms:\n   x,y,z\nlocal axes"},
    {"3DSPROT", kMechanical, 0, "3D rotational spring\nnodal freedoms:\n   rx,ry,rz\nlocal axes"},
    {"3DBEAM", kMechanical, 0, "3D beam element\nnodal freedoms:\n   x,y,z,rx,ry,rz\nlocal axes"},
    {"3DSOL4", kMechanical, 0, "3D solid element\nnodal freedoms:\n   x,y,z\nglobal axes"},
    {"3DSOL6", kMechanical, 0, "3D solid element\nnodal freedoms:\n   x,y,z\nglobal axes"},
    {"3DSOL8", kMechanical, 0, "3D solid element\nnodal freedoms:\n   x,y,z\nglobal axes"},
    {"3DSOL8T", kMechanical, 0, "3D solid element\nnodal freedoms:\n   x,y,z\nglobal axes\nuse if\ntemperature loads"},
    {"3DSOL15", kMechanical, 0, "3D solid element\n(quadratic)\nnodal freedoms:\n   x,y,z\nglobal axes"},
    {"3DSOL20", kMechanical, 0, "3D solid element\n(quadratic)\nnodal freedoms:\n   x,y,z\nglobal axes"},
    {"3DSH3", kMechanical, 0, "3D shell element\nnodal freedoms:\n   x,y,z,rx,ry,rz\nlocal axes"},
    {"3DSH4", kMechanical, 0, "3D shell element\nnodal freedoms:\n   x,y,z,rx,ry,rz\nlocal axes"},
    {"HLINE2", kAllFamilies, 0, "help-element\nfor meshing"},
    {"HSURF3", kAllFamilies, 0, "help-element\nfor meshing"},
    {"HSURF4", kAllFamilies, 0, "help-element\nfor meshing"},
    {"HSURF6", kMechanical, 0, "help-element\nfor meshing\n(quadratic)"},
    {"HSURF8", kMechanical, 0, "help-element\nfor meshing\n(quadratic)"},
    {"DUMMY", kAllFamilies, 0, "placeholder\nelement without\nphysical\nproperties"},
    {"2DTRUSS", kMechanical, 2, "2D truss element\nnodal freedoms:\n   x,y\nlocal axes"},
    {"2DBEAM", kMechanical, 0, "2D beam element\nnodal freedoms:\n   x,y,rz\nlocal axes"},
    {"2DPS3", kMechanical, 0, "plane stress elem.\nnodal freedoms:\n   x,y\nglobal axes"},
    {"2DPS4", kMechanical, 0, "plane stress elem.\nnodal freedoms:\n   x,y\nglobal axes"},
    {"2DPS8", kMechanical, 0, "plane stress elem.\n(quadratic)\nnodal freedoms:\n   x,y\nglobal axes"},
    {"2DPN3", kMechanical, 0, "plane strain elem.\nnodal freedoms:\n   x,y\nglobal axes"},
    {"2DPN4", kMechanical, 0, "plane strain elem.\nnodal freedoms:\n   x,y\nglobal axes"},
    {"AXSOL3", kMechanical, 0, "AXI solid element\nnodal freedoms:\n   r,z\nglobal axes"},
    {"AXSOL4", kMechanical, 0, "AXI solid element\nnodal freedoms:\n   r,z\nglobal axes"},
    {"2DTRUSS", kMechanical, 1, "truss element\nnodal freedoms:\n   r,z\nuse as contact\nelements only"},
    {"3DSOL4", kThermal, 0, "3D solid element\nnodal freedom:\n   temperature"},
    {"3DSOL6", kThermal, 0, "3D solid element\nnodal freedom:\n   temperature"},
    {"3DSOL8", kThermal, 0, "3D solid element\nnodal freedom:\n   temperature"},
    {"3DSOL8T", kThermal, 0, "3D solid element\nnodal freedom:\n   temperature"},
    {"SURF3", kThermal, 0, "3D surface element\nfor convection\nnodal freedom:\n   temperature"},
    {"SURF4", kThermal, 0, "3D surface element\nfor convection\nnodal freedom:\n   temperature"},
    {"2DPS3", kThermal, 0, "plane element\nnodal freedom:\n   temperature"},
    {"2DPS4", kThermal, 0, "plane element\nnodal freedom:\n   temperature"},
    {"2DPN3", kThermal, 0, "plane element\nnodal freedom:\n   temperature\nthickness: 1"},
    {"2DPN4", kThermal, 0, "plane element\nnodal freedom:\n   temperature\nthickness: 1"},
    {"BOUND2", kThermal, 2, "2D boundary element\nfor convection\nnodal freedom:\n   temperature"},
    {"AXSOL3", kThermal, 0, "AXI solid element\nnodal freedom:\n   temperature"},
    {"AXSOL4", kThermal, 0, "AXI solid element\nnodal freedom:\n   temperature"},
    {"BOUND2", kThermal, 1, "AXI boundary element\nfor convection\nnodal freedom:\n   temperature"},
};

// The description of a radio-button id: its type, in the dialogs of its
// id block (ids 801 up are thermal; blocks 2, 5, 8 spatial, 3, 6, 9 plane,
// 4, 7, 10 axisymmetric).  Nullptr for none.
const char *description_of(int id)
{
    // An unknown id, 0 included, gives an empty type, which fits no row and so ends in nullptr.
    const std::string type = type_of_id(id);
    const int block = id / 100;
    const int family = block >= 8 ? kThermal : kMechanical;
    // The blocks repeat in threes from 2 on. Id 403 is block 4: 3 - 2 % 3 = 1, mechanical, so
    // 2DTRUSS gets its axisymmetric text. Id 905 is block 9: 3 - 7 % 3 = 2, thermal, so BOUND2
    // gets the plane one.
    const int dimension = 3 - (block - 2) % 3;
    for (const Description &d : kDescriptions)
        if (type == d.type && (d.families & family) != 0 && (d.dimension == 0 || d.dimension == dimension))
            return d.text;
    return nullptr;
}

} // namespace

// -- opening --

int get_element_type(std::string &type_name, std::int32_t dimension, std::int32_t analysis_kind,
                     ModuleHandle instance, WindowHandle owner)
{
    // The number selects the family's nine rows in procedures. The function name is only used in
    // the alert for an unsupported pair.
    return open_eltype_dialog(0, "get_element_type", type_name, dimension, analysis_kind, instance, owner);
}

int get_red_element_type(std::string &type_name, std::int32_t dimension, std::int32_t analysis_kind,
                         ModuleHandle instance, WindowHandle owner)
{
    return open_eltype_dialog(1, "get_red_element_type", type_name, dimension, analysis_kind, instance, owner);
}

int get_reduced4_element_type(std::string &type_name, std::int32_t dimension, std::int32_t analysis_kind,
                              ModuleHandle instance, WindowHandle owner)
{
    return open_eltype_dialog(2, "get_reduced4_element_type", type_name, dimension, analysis_kind, instance,
                              owner);
}

const DialogTemplate *eltype_dialog_template(const std::string &name)
{
    // Exact comparison over all templates. The result points into the static table, so the caller
    // must not free it.
    for (const DialogTemplate &t : dialog_templates())
        if (t.name == name)
            return &t;
    return nullptr;
}

void selected_element_type()
{
    // With no remembered button the name becomes "E" in upper case, unlike the "e" that
    // open_eltype_dialog reports for a cancel.
    const std::string type = type_of_id(remembered_button_id);
    selected_type_name = type.empty() ? "E" : type;
}

// -- the 27 procedures --

std::intptr_t Eltype3DstructDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    // The number here and in the functions below must be the row of procedures that names the
    // function. With another number the dialog would work with the ids and static handles of a
    // different one.
    return eltype_dialog_procedure(0, d, m, w, l);
}
std::intptr_t Eltype2DstructDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(1, d, m, w, l);
}
std::intptr_t EltypeAXIstructDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(2, d, m, w, l);
}
std::intptr_t Eltype3DdynDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(3, d, m, w, l);
}
std::intptr_t Eltype2DdynDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(4, d, m, w, l);
}
std::intptr_t EltypeAXIdynDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(5, d, m, w, l);
}
std::intptr_t Eltype3DthermDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(6, d, m, w, l);
}
std::intptr_t Eltype2DthermDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(7, d, m, w, l);
}
std::intptr_t EltypeAXIthermDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(8, d, m, w, l);
}
std::intptr_t RedEltype3DstructDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    // The reduced dialogs take rows 9 to 17, in the same order of dimension and analysis as the
    // full ones.
    return eltype_dialog_procedure(9, d, m, w, l);
}
std::intptr_t RedEltype2DstructDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(10, d, m, w, l);
}
std::intptr_t RedEltypeAXIstructDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(11, d, m, w, l);
}
std::intptr_t RedEltype3DdynDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(12, d, m, w, l);
}
std::intptr_t RedEltype2DdynDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(13, d, m, w, l);
}
std::intptr_t RedEltypeAXIdynDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(14, d, m, w, l);
}
std::intptr_t RedEltype3DthermDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(15, d, m, w, l);
}
std::intptr_t RedEltype2DthermDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(16, d, m, w, l);
}
std::intptr_t RedEltypeAXIthermDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(17, d, m, w, l);
}
std::intptr_t Red4Eltype3DstructDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    // The four-node dialogs take rows 18 to 26, again in that order.
    return eltype_dialog_procedure(18, d, m, w, l);
}
std::intptr_t Red4Eltype2DstructDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(19, d, m, w, l);
}
std::intptr_t Red4EltypeAXIstructDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(20, d, m, w, l);
}
std::intptr_t Red4Eltype3DdynDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(21, d, m, w, l);
}
std::intptr_t Red4Eltype2DdynDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(22, d, m, w, l);
}
std::intptr_t Red4EltypeAXIdynDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(23, d, m, w, l);
}
std::intptr_t Red4Eltype3DthermDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(24, d, m, w, l);
}
std::intptr_t Red4Eltype2DthermDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(25, d, m, w, l);
}
std::intptr_t Red4EltypeAXIthermDlgProc(DialogHandle d, unsigned m, std::uintptr_t w, std::intptr_t l)
{
    return eltype_dialog_procedure(26, d, m, w, l);
}

// -- sketches and descriptions --

void draw_button_sketch(WindowHandle sketch_static, int id)
{
    // Two lookups, from id to type and from type to picture. If either finds nothing, the static
    // is left as it is.
    const std::string sketch = sketch_of_type(type_of_id(id));
    if (!sketch.empty())
        draw_element_sketch(sketch_static, sketch);
}

void show_eltype_description(WindowHandle description_static, int id)
{
    // Invalidate and update together make the static repaint at once, which removes the old text.
    // This has to happen before the new text is drawn, or the repaint would wipe that out. As it
    // comes before the lookup, an id without a description leaves the static empty.
    dialog_item_invalidate(description_static);
    dialog_item_update(description_static);
    const char *text = description_of(id);
    if (!text)
        return;
    // Obtained only once there is a text to draw, so the early return above has nothing to
    // release. After this point each path with a valid dc must reach canvas_release_dc.
    const CanvasHandle dc = canvas_get_dc(description_static);
    if (!dc)
        return;
    HostRect rect;
    dialog_item_client_rect(description_static, rect);
    // Transparent mode lets the dialog's background show between the letters. The former mode is
    // put back before the dc is released.
    const int old_mode = canvas_set_background_mode(dc, kTransparent);
    canvas_draw_text(dc, text, rect, kTextLeft);
    canvas_set_background_mode(dc, old_mode);
    canvas_release_dc(description_static, dc);
}

void prepare_sketch_dc(WindowHandle window, CanvasHandle dc)
{
    HostRect r;
    dialog_item_client_rect(window, r);
    // Clipping comes before the mapping is changed, because the client rectangle is in pixels and
    // would be read as sketch units afterwards.
    canvas_intersect_clip(dc, r.left, r.top, r.right, r.bottom);
    // The extents below only take effect in a mode that allows them, so the mode has to be set
    // first. Isotropic gives both axes the same scale and keeps circles round in a static of any
    // shape.
    canvas_set_map_mode(dc, kMapIsotropic);
    // In isotropic mode the window extent must be set before the viewport extent, which is
    // adjusted to it.
    canvas_set_window_extent(dc, 120, 100);
    // The negative height makes y point upwards. In a static of 240 by 200 pixels one unit is one
    // pixel, and with the origin in the middle the sketch point (-90, -50) appears at pixel (30,
    // 150).
    canvas_set_viewport_extent(dc, r.right / 2, -r.bottom / 2);
    canvas_set_viewport_origin(dc, r.right / 2, r.bottom / 2);
}

bool draw_element_sketch(WindowHandle sketch_static, const std::string &sketch_name)
{
    // An unknown name returns before the static is touched, so the picture already shown remains.
    const ElementSketch *sketch = find_sketch(sketch_name);
    if (!sketch)
        return false;
    // -- 1 --
    dialog_item_invalidate(sketch_static);
    // The repaint must be finished before drawing starts, since it clears the static and would
    // otherwise remove the new sketch.
    dialog_item_update(sketch_static);
    const CanvasHandle dc = canvas_get_dc(sketch_static);
    if (!dc)
        return false;
    // -- 2 and 3 --
    prepare_sketch_dc(sketch_static, dc);
    // Radius of the node circles in sketch units. The label height is derived from it, so both
    // scale together.
    const int r = 10;
    const DrawingObject brush = canvas_create_solid_brush(canvas_rgb(0, 0, 255));
    const DrawingObject thick = canvas_create_pen(kPenSolid, 5, canvas_rgb(0, 255, 0));
    // A pen of width 0 is one pixel wide at any scale, whereas the 5 of the thick pen is in sketch
    // units and grows with the static.
    const DrawingObject thin = canvas_create_pen(kPenSolid, 0, canvas_rgb(0, 255, 0));
    CanvasFont f;
    f.height = 3 * r;
    f.weight = 700;
    f.charset = 0;            // ANSI
    f.output_precision = 4;   // TrueType
    f.clip_precision = 32;    // always TrueType
    f.face = "Arial";
    const DrawingObject font = canvas_create_font(f);
    // Each select returns the object it replaces. The old values from here to old_align are kept
    // because the dc has to be handed back as it was received.
    const DrawingObject old_pen = canvas_select(dc, thick);
    const DrawingObject old_brush = canvas_select(dc, brush);
    const DrawingObject old_font = canvas_select(dc, font);
    const std::uint32_t old_colour = canvas_set_text_colour(dc, canvas_rgb(255, 0, 0));
    const int old_mode = canvas_set_background_mode(dc, kTransparent);
    const unsigned old_align = canvas_set_text_align(dc, kLeftTop);
    // -- 4 --
    auto node = [&](int k) { return sketch->nodes[static_cast<std::size_t>(k - 1)]; };
    // The visible edges use the thick pen selected above. The order of drawing matters: edges
    // first, circles over their ends, labels on top.
    for (const auto &[a, b] : sketch->thick) {
        canvas_move_to(dc, node(a).x, node(a).y);
        canvas_line_to(dc, node(b).x, node(b).y);
    }
    canvas_select(dc, thin);
    for (const auto &[a, b] : sketch->thin) {
        canvas_move_to(dc, node(a).x, node(a).y);
        canvas_line_to(dc, node(b).x, node(b).y);
    }
    // Without a pen the circles are filled by the brush and get no outline. The null pen is a
    // stock object and is therefore not among those deleted below.
    canvas_select(dc, canvas_stock_object(kStockNullPen));
    for (const SketchNode &n : sketch->nodes)
        canvas_circle(dc, n.x, n.y, r);
    for (std::size_t k = 0; k < sketch->nodes.size(); ++k) {
        const SketchNode &n = sketch->nodes[k];
        // The alignment is set anew for each label, as it differs from node to node. k counts from
        // 0, so the first label is N1.
        canvas_set_text_align(dc, n.align);
        canvas_text_out(dc, n.x + n.dx, n.y + n.dy, "N" + std::to_string(k + 1));
    }
    // -- 5 --
    canvas_select(dc, old_pen);
    // The old objects must be selected again before the deletions, because a pen, brush or font
    // must not be deleted while it is selected into a dc.
    canvas_select(dc, old_brush);
    canvas_select(dc, old_font);
    canvas_set_text_align(dc, old_align);
    canvas_set_background_mode(dc, old_mode);
    canvas_set_text_colour(dc, old_colour);
    canvas_delete_object(thick);
    canvas_delete_object(thin);
    canvas_delete_object(brush);
    canvas_delete_object(font);
    // Released last, after the old state is restored and the created objects are deleted. A new
    // early return after canvas_get_dc would have to do all of this too.
    canvas_release_dc(sketch_static, dc);
    return true;
}

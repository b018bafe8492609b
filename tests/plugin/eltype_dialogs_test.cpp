// The element-type dialogs: the templates, the choice kept from dialog to
// dialog, the placement at the main window's right edge, the sketches and
// descriptions of the type under selection, and the pairs without dialogs.
#include "element_tools_fixture.h"

#include <set>

namespace {

// The text of the description static of a dialog, the last one shown.
std::string description_shown(const std::string &dialog)
{
    const std::string head = "canvas " + dialog + " 104 text in (0,0)-(128,104) \"";
    std::string text;
    for (const std::string &l : cadhost_transcript())
        if (l.rfind(head, 0) == 0)
            text = l.substr(head.size(), l.find("\" font ") - head.size());
    return text;
}

// The primitives drawn on the sketch static after its last clear.
std::vector<std::string> last_sketch(const std::string &dialog)
{
    const std::string head = "canvas " + dialog + " 103 ";
    std::vector<std::string> out;
    for (const std::string &l : cadhost_transcript()) {
        if (l.rfind(head, 0) != 0)
            continue;
        const std::string what = l.substr(head.size());
        if (what == "clear")
            out.clear();
        else if (what.rfind("line ", 0) == 0 || what.rfind("circle ", 0) == 0 || what.rfind("text ", 0) == 0)
            out.push_back(what);
    }
    return out;
}

std::size_t count_starting(const std::vector<std::string> &lines, const std::string &prefix)
{
    std::size_t n = 0;
    for (const std::string &l : lines)
        n += l.rfind(prefix, 0) == 0;
    return n;
}

} // namespace

class EltypeDialogs : public ElementTools {
protected:
    // Opens dialog kind 0 (full), 1 (reduced) or 2 (four-node) of the pair
    // with one answer; the opening function's result, the answer in type.
    int open(int kind, std::int32_t dimension, std::int32_t analysis, const std::vector<std::string> &dlg,
             std::string &type)
    {
        if (!dlg.empty())
            answer("dlg", dlg);
        type = "stale";
        switch (kind) {
        case 0: return get_element_type(type, dimension, analysis, plugin_state.module, 1);
        case 1: return get_red_element_type(type, dimension, analysis, plugin_state.module, 1);
        default: return get_reduced4_element_type(type, dimension, analysis, plugin_state.module, 1);
        }
    }
};

TEST_F(EltypeDialogs, TheChoiceCarriesFromDialogToDialog)
{
    std::string type;
    // The first dialog after loading preselects its first button, with its
    // sketch and text; the dialog sits at the main window's right and top
    // edge, a pixel wider and higher than the template (272 x 560).
    ASSERT_EQ(open(0, 3, 1, {"Eltype3Dstruct", "ok"}, type), 0);
    EXPECT_EQ(type, "3DTRUSS");
    EXPECT_TRUE(has_line("dialog Eltype3Dstruct \"Select Elementtype\" owner 1 at 376,104 size 272x560"));
    EXPECT_TRUE(has_line("dialog Eltype3Dstruct moved to 751,0 size 273x561"));
    EXPECT_TRUE(has_line("dialog Eltype3Dstruct checked 201"));
    EXPECT_TRUE(has_line("dialog Eltype3Dstruct focus 201"));
    EXPECT_EQ(description_shown("Eltype3Dstruct"), "3D truss element\\nnodal freedoms:\\n   x,y,z\\nlocal axes");
    EXPECT_EQ(last_sketch("Eltype3Dstruct").size(), 5u);   // one edge, two nodes, two labels
    EXPECT_EQ(remembered_button_id, 201);

    // 3DTRUSS is not in the reduced dialog: it opens on its first button.
    cadhost_clear_transcript();
    ASSERT_EQ(open(1, 3, 1, {"RedEltype3Dstruct", "pick", "212", "ok"}, type), 0);
    EXPECT_TRUE(has_line("dialog RedEltype3Dstruct checked 211"));
    EXPECT_EQ(type, "3DSH4");
    // A choice made there is preselected in the four-node dialog of the pair.
    cadhost_clear_transcript();
    ASSERT_EQ(open(2, 3, 1, {"Red4Eltype3Dstruct", "ok"}, type), 0);
    EXPECT_TRUE(has_line("dialog Red4Eltype3Dstruct checked 212"));
    EXPECT_EQ(type, "3DSH4");
    EXPECT_EQ(description_shown("Red4Eltype3Dstruct"),
              "3D shell element\\nnodal freedoms:\\n   x,y,z,rx,ry,rz\\nlocal axes");

    // Cancel answers "e", and the next dialog starts on its first button.
    ASSERT_EQ(open(0, 3, 1, {"Eltype3Dstruct", "pick", "204", "cancel"}, type), 0);
    EXPECT_EQ(type, "e");
    EXPECT_EQ(remembered_button_id, 0);
    cadhost_clear_transcript();
    ASSERT_EQ(open(0, 3, 4, {"Eltype3Ddyn", "ok"}, type), 0);
    EXPECT_TRUE(has_line("dialog Eltype3Ddyn checked 501"));
    EXPECT_EQ(type, "3DTRUSS");

    // An id of no dialog answers "E".
    remembered_button_id = 4711;
    selected_element_type();
    EXPECT_EQ(selected_type_name, "E");
}

TEST_F(EltypeDialogs, PairsWithoutDialogs)
{
    const struct {
        std::int32_t dimension, analysis;
    } pairs[] = {{3, 3}, {0, 1}, {4, 2}, {2, 0}};
    const char *functions[] = {"get_element_type", "get_red_element_type", "get_reduced4_element_type"};
    for (const auto &p : pairs) {
        for (int kind = 0; kind < 3; ++kind) {
            cadhost_clear_transcript();
            std::string type;
            EXPECT_NE(open(kind, p.dimension, p.analysis, {}, type), 0);
            EXPECT_EQ(alerts(), std::vector<std::string>{std::string("unexpected error, ") + functions[kind]});
            EXPECT_EQ(count_prefix("dialog"), 0u);
        }
    }
}

TEST_F(EltypeDialogs, ThePlaneThermalReducedDialog)
{
    const DialogTemplate *t = eltype_dialog_template("RedEltype2Dtherm");
    ASSERT_NE(t, nullptr);
    std::vector<std::string> labels;
    for (const DialogControl &c : t->controls)
        if (c.kind == ControlKind::radio_button)
            labels.push_back(c.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"2DPS3", "2DPS4", "2DPN3", "2DPN4", "HSURF3", "HSURF4", "DUMMY"}));
    const struct {
        const char *id, *type, *text;
    } rows[] = {
        {"901", "2DPS3", "plane element\\nnodal freedom:\\n   temperature"},
        {"902", "2DPS4", "plane element\\nnodal freedom:\\n   temperature"},
        {"903", "2DPN3", "plane element\\nnodal freedom:\\n   temperature\\nthickness: 1"},
        {"904", "2DPN4", "plane element\\nnodal freedom:\\n   temperature\\nthickness: 1"},
        {"907", "HSURF3", "help-element\\nfor meshing"},
        {"908", "HSURF4", "help-element\\nfor meshing"},
        {"909", "DUMMY", "placeholder\\nelement without\\nphysical\\nproperties"},
    };
    for (const auto &r : rows) {
        cadhost_clear_transcript();
        std::string type;
        ASSERT_EQ(open(1, 2, 2, {"RedEltype2Dtherm", "pick", r.id, "ok"}, type), 0) << r.id;
        EXPECT_EQ(type, r.type);
        EXPECT_EQ(description_shown("RedEltype2Dtherm"), r.text) << r.id;
    }
    // Ids of the range that the template does not hold are no buttons here.
    answer("dlg", {"RedEltype2Dtherm", "pick", "905", "ok"});
    std::string type;
    EXPECT_THROW(get_red_element_type(type, 2, 2, plugin_state.module, 1), RunEnded);
    // The same type in another family shows that family's text.
    cadhost_reset();
    remembered_button_id = 0;
    ASSERT_EQ(open(0, 1, 2, {"EltypeAXItherm", "pick", "1003", "ok"}, type), 0);
    EXPECT_EQ(description_shown("EltypeAXItherm"),
              "AXI boundary element\\nfor convection\\nnodal freedom:\\n   temperature");
    ASSERT_EQ(open(0, 1, 1, {"EltypeAXIstruct", "pick", "403", "ok"}, type), 0);
    EXPECT_EQ(description_shown("EltypeAXIstruct"),
              "truss element\\nnodal freedoms:\\n   r,z\\nuse as contact\\nelements only");
}

TEST_F(EltypeDialogs, SketchesFollowTheirTables)
{
    std::string type;
    // The base triangle of the 4-node solid, hidden edges thin, the nodes
    // as blue discs of radius 10, their labels at their anchors.
    ASSERT_EQ(open(0, 3, 1, {"Eltype3Dstruct", "pick", "205", "ok"}, type), 0);
    EXPECT_EQ(type, "3DSOL4");
    const std::string label = " font \"Arial\" 30 700 colour #ff0000 transparent align ";
    const std::string disc = " 10 brush solid #0000ff pen none";
    EXPECT_EQ(last_sketch("Eltype3Dstruct"),
              (std::vector<std::string>{"line (-80,-70)-(70,-50) pen solid 5 #00ff00",
                                        "line (-80,-70)-(-20,65) pen solid 5 #00ff00",
                                        "line (-20,65)-(70,-50) pen solid 5 #00ff00",
                                        "line (70,-50)-(0,-15) pen solid 0 #00ff00",
                                        "line (0,-15)-(-80,-70) pen solid 0 #00ff00",
                                        "line (0,-15)-(-20,65) pen solid 0 #00ff00",
                                        "circle (-80,-70)" + disc,
                                        "circle (70,-50)" + disc,
                                        "circle (0,-15)" + disc,
                                        "circle (-20,65)" + disc,
                                        "text (-70,-70) \"N1\"" + label + "left top",
                                        "text (80,-50) \"N2\"" + label + "left top",
                                        "text (0,-25) \"N3\"" + label + "center top",
                                        "text (-30,55) \"N4\"" + label + "right bottom"}));
    // The sketch's mapping: logical (0, 0) at the centre of the 128 x 100
    // static, y up, 120 x 100 onto half the static.
    for (const char *line : {"canvas Eltype3Dstruct 103 clip (0,0)-(128,100)",
                             "canvas Eltype3Dstruct 103 map isotropic",
                             "canvas Eltype3Dstruct 103 window extent 120,100",
                             "canvas Eltype3Dstruct 103 viewport extent 64,-50",
                             "canvas Eltype3Dstruct 103 viewport origin 64,50"})
        EXPECT_TRUE(has_line(line)) << line;
    EXPECT_EQ(count_prefix("note"), 0u);   // every pen, brush and font deleted

    // 3DSOL20: the 8-node sketch and the quadratic text.
    cadhost_clear_transcript();
    ASSERT_EQ(open(0, 3, 1, {"Eltype3Dstruct", "pick", "210", "ok"}, type), 0);
    EXPECT_EQ(type, "3DSOL20");
    const std::vector<std::string> hexa = last_sketch("Eltype3Dstruct");
    EXPECT_EQ(count_starting(hexa, "line "), 12u);
    EXPECT_EQ(count_starting(hexa, "circle "), 8u);
    EXPECT_EQ(hexa.back(), "text (-90,50) \"N8\"" + label + "right bottom");
    EXPECT_EQ(count_starting(hexa, "line (90,-50)-(10,-25) pen solid 0"), 1u);   // N2-N3 hidden
    EXPECT_EQ(description_shown("Eltype3Dstruct"),
              "3D solid element\\n(quadratic)\\nnodal freedoms:\\n   x,y,z\\nglobal axes");
    // DUMMY: a cleared static and no primitives.
    ASSERT_EQ(open(0, 3, 1, {"Eltype3Dstruct", "pick", "218", "ok"}, type), 0);
    EXPECT_TRUE(last_sketch("Eltype3Dstruct").empty());
}

TEST_F(EltypeDialogs, TheTemplates)
{
    const char *families[] = {"Eltype", "RedEltype", "Red4Eltype"};
    const char *captions[] = {"Select Elementtype", "Select Elementtype (3&4 nodes)", "Select Elementtype (4 nodes)"};
    const char *pairs[] = {"3Dstruct", "2Dstruct", "AXIstruct", "3Ddyn", "2Ddyn", "AXIdyn",
                           "3Dtherm",  "2Dtherm",  "AXItherm"};
    const int blocks[] = {2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::set<std::string> names;
    for (int f = 0; f < 3; ++f) {
        for (int p = 0; p < 9; ++p) {
            const std::string name = std::string(families[f]) + pairs[p];
            SCOPED_TRACE(name);
            const DialogTemplate *t = eltype_dialog_template(name);
            ASSERT_NE(t, nullptr);
            names.insert(t->name);
            EXPECT_EQ(t->caption, captions[f]);
            EXPECT_EQ(t->width, 136);
            const DialogControl *box = nullptr, *ok = nullptr, *cancel = nullptr, *sketch = nullptr,
                                *description = nullptr;
            std::vector<const DialogControl *> radios;
            for (const DialogControl &c : t->controls) {
                if (c.kind == ControlKind::group_box)
                    box = &c;
                else if (c.kind == ControlKind::radio_button)
                    radios.push_back(&c);
                else if (c.id == kDialogOk)
                    ok = &c;
                else if (c.id == kDialogCancel)
                    cancel = &c;
                else if (c.id == 103)
                    sketch = &c;
                else if (c.id == 104)
                    description = &c;
            }
            ASSERT_TRUE(box && ok && cancel && sketch && description && !radios.empty());
            EXPECT_EQ(ok->kind, ControlKind::default_push_button);
            EXPECT_EQ(std::vector<int>({box->x, box->y, box->width}), std::vector<int>({4, 2, 58}));
            EXPECT_EQ(std::vector<int>({sketch->x, sketch->y, sketch->width, sketch->height}),
                      std::vector<int>({68, 6, 64, 50}));
            EXPECT_EQ(std::vector<int>({description->x, description->y, description->width, description->height}),
                      std::vector<int>({68, 60, 64, 52}));
            EXPECT_EQ(std::vector<int>({ok->x, ok->width, ok->height, cancel->x, cancel->width, cancel->height}),
                      std::vector<int>({22, 40, 14, 68, 40, 14}));
            EXPECT_EQ(ok->y, cancel->y);
            // The buttons lie inside the group box, the box above OK, OK
            // inside the dialog; ids ascend within the pair's block.
            EXPECT_EQ(radios.front()->y, 12);
            for (std::size_t k = 0; k < radios.size(); ++k) {
                const DialogControl &r = *radios[k];
                EXPECT_EQ(std::vector<int>({r.x, r.width, r.height}), std::vector<int>({8, 44, 12}));
                EXPECT_EQ(r.id / 100, blocks[p]) << r.id;
                if (k > 0) {
                    EXPECT_GT(r.id, radios[k - 1]->id);
                    const int gap = r.y - radios[k - 1]->y;
                    EXPECT_TRUE(gap == 12 || gap == 16) << r.id;
                }
            }
            EXPECT_LE(radios.back()->y + 12, box->y + box->height);
            EXPECT_LE(box->y + box->height, ok->y);
            EXPECT_LE(ok->y + 14, t->height);
        }
    }
    EXPECT_EQ(names.size(), 27u);
    // The groups of the spatial structural dialog.
    const DialogTemplate *t = eltype_dialog_template("Eltype3Dstruct");
    std::vector<int> group_starts;
    int previous_y = -100;
    for (const DialogControl &c : t->controls)
        if (c.kind == ControlKind::radio_button) {
            if (c.y - previous_y != 12)
                group_starts.push_back(c.id);
            previous_y = c.y;
        }
    EXPECT_EQ(group_starts, (std::vector<int>{201, 205, 211, 213, 218}));
    EXPECT_EQ(eltype_dialog_template("Eltype4Dstruct"), nullptr);
}

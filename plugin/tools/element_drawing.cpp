// plugin/tools/element_drawing.cpp — element edges and axes crosses, node
// pairs, the preview and gray layers, and the yes/no prompt.
#include "plugin/tools/element_drawing.h"

#include <cctype>
#include <cmath>

#include "common/strings.h"
#include "plugin/frame/layers.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/prompt_input.h"
#include "platform/cadhost/cadhost.h"

namespace {

// One edge as two positions in an element's node order. The positions index the points vector
// directly, so they start at 1 like the points do.
struct Pair {
    int a, b;
};

// One axes cross: a is the corner it starts from, b gives the direction of local x, and c only
// decides on which side local y lies.
struct Cross {
    int a, b, c;   // c = 0: no third node
};

// One row of the shape table. Types drawn alike share a row, so a change to its edges or crosses
// changes the drawing of every type named in it.
struct ElementShape {
    std::vector<const char *> types;
    std::vector<Pair> edges;
    std::vector<Cross> crosses;
};

const std::vector<ElementShape> &shapes()
{
    // Built on the first call and kept until the program ends, so the pointers shape_of hands out
    // stay valid. The HSURF8 row runs through its midside nodes (1, 5, 2, 6, ...), while its cross
    // uses only corners 1, 2 and 3.
    static const std::vector<ElementShape> table = {
        {{"2DPS4", "2DPN4", "3DSH4", "SURF4", "AXSOL4", "HSURF4"}, {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, {{1, 2, 3}}},
        {{"HSURF8"}, {{1, 5}, {5, 2}, {2, 6}, {6, 3}, {3, 7}, {7, 4}, {4, 8}, {8, 1}}, {{1, 2, 3}}},
        {{"2DPS3", "2DPN3", "3DSH3", "SURF3", "AXSOL3", "HSURF3"}, {{1, 2}, {2, 3}, {3, 1}}, {{1, 2, 3}}},
        {{"2DTRUSS", "2DBEAM", "3DTRUSS", "3DSPTRAN", "3DSPROT", "BOUND2", "HLINE2"}, {{1, 2}}, {{1, 2, 0}}},
        {{"3DBEAM"}, {{1, 2}}, {{1, 2, 3}}},
        {{"3DSOL8", "3DSOL8T"},
         {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 5}},
         {{1, 2, 3}, {5, 6, 7}}},
        {{"3DSOL6"}, {{1, 2}, {2, 3}, {3, 1}, {4, 5}, {5, 6}, {6, 4}}, {{1, 2, 3}, {4, 5, 6}}},
        {{"3DSOL4"}, {{1, 2}, {2, 3}, {3, 1}}, {{1, 2, 3}}},
    };
    return table;
}

// Finds the row by exact, case-sensitive comparison. A null result is an ordinary case for the
// callers: types such as 2DPS8, HSURF6 and 3DSOL20 have no row and are left undrawn without an
// error.
const ElementShape *shape_of(const std::string &type_name)
{
    for (const ElementShape &s : shapes())
        for (const char *t : s.types)
            if (type_name == t)
                return &s;
    return nullptr;
}

bool has_point(const std::vector<NodeTriple> &points, int k)
{
    // k is tested for at least 1 before the cast, so a negative k cannot turn into a huge index. A
    // vector of size 5 holds the points 1 to 4.
    return k >= 1 && static_cast<std::size_t>(k) < points.size();
}

} // namespace

int draw_element(const std::string &type_name, const std::vector<NodeTriple> &points, int temporary)
{
    if (plugin_state.options.element_edges_on)
        draw_element_edges(type_name, points, temporary);
    if (plugin_state.options.local_axes_on)
        draw_element_axes(type_name, points, temporary);
    return RTNORM;
}

int draw_element_edges(const std::string &type_name, const std::vector<NodeTriple> &points, int temporary)
{
    const wchar_t *layer = temporary ? L"TRAVOTMPELEM" : L"TRAVOELEM";
    // The layer is made before the type is looked up, so it exists afterwards even for a type that
    // draws nothing.
    int status = MakeLayerByName(layer, 1);
    if (status != RTNORM)
        return status;
    const ElementShape *shape = shape_of(type_name);
    if (!shape)
        return RTNORM;
    // All edges are checked before the first LINE is drawn. A points vector that is too short
    // therefore yields RTERROR with nothing drawn, not half an element.
    for (const Pair &e : shape->edges)
        if (!has_point(points, e.a) || !has_point(points, e.b))
            return RTERROR;
    for (const Pair &e : shape->edges)
        if ((status = draw_line(points[e.a].data(), points[e.b].data(), layer)) != RTNORM)
            return status;
    return RTNORM;
}

int draw_element_axes(const std::string &type_name, const std::vector<NodeTriple> &points, int temporary)
{
    const wchar_t *layer = temporary ? L"TRAVOTMPLAXES" : L"TRAVOLAXES";
    int status = MakeLayerByName(layer, 1);
    if (status != RTNORM)
        return status;
    const ElementShape *shape = shape_of(type_name);
    if (!shape)
        return RTNORM;
    // As with the edges, every cross is checked first. The third node is tested only when the row
    // names one, because c = 0 would fail has_point.
    for (const Cross &c : shape->crosses)
        if (!has_point(points, c.a) || !has_point(points, c.b) || (c.c != 0 && !has_point(points, c.c)))
            return RTERROR;
    for (const Cross &c : shape->crosses) {
        // For a two-node type with A = (0, 0) and B = (4, 0) the substitute third point becomes
        // (0, 4), which puts local y to the left of A B.
        const NodeTriple &A = points[c.a], &B = points[c.b];
        // Without a third node, B turned a quarter counter-clockwise about A.
        const double cx = c.c ? points[c.c][0] : A[0] + (A[1] - B[1]);
        const double cy = c.c ? points[c.c][1] : A[1] + (B[0] - A[0]);
        const double dx = B[0] - A[0], dy = B[1] - A[1];
        const double L = std::hypot(dx, dy);
        // Written as a negation so that a NaN length is skipped as well. Without this test the
        // division by L below would give unusable end points.
        if (!(L > 0.0))
            continue;   // no direction: no cross
        const double e1x = dx / L, e1y = dy / L;
        // e2 starts as e1 turned to the left. The scalar product with the vector from A to the
        // third point is negative when that point lies on the other side, and then e2 is reversed.
        double e2x = -e1y, e2y = e1x;
        if (e2x * (cx - A[0]) + e2y * (cy - A[1]) < 0.0) {
            e2x = -e2x;
            e2y = -e2y;
        }
        // Example: A = (0, 0), B = (4, 0) and third node (4, 3) give L = 4, o = (1, 0.4), the x
        // axis end (3, 0.4) and the y axis end (1, 1.4). The offset of L / 10 keeps the cross off
        // the element edge. z is 0 whatever keep_third_coordinate says.
        const double o[3] = {A[0] + L / 4 * e1x + L / 10 * e2x, A[1] + L / 4 * e1y + L / 10 * e2y, 0.0};
        const double x_end[3] = {o[0] + L / 2 * e1x, o[1] + L / 2 * e1y, 0.0};
        const double y_end[3] = {o[0] + L / 4 * e2x, o[1] + L / 4 * e2y, 0.0};
        if ((status = draw_line(o, x_end, layer)) != RTNORM || (status = draw_line(o, y_end, layer)) != RTNORM)
            return status;
    }
    return RTNORM;
}

int draw_line(const double *start, const double *end, const wchar_t *layer)
{
    const bool keep = plugin_state.options.keep_third_coordinate != 0;
    // The numbers are DXF group codes: 0 the entity type, 8 the layer, 10 the start point and 11
    // the end point.
    return host_ent_make({data_text(0, L"LINE"), data_text(8, layer),
                          data_point3(10, start[0], start[1], keep ? start[2] : 0.0),
                          data_point3(11, end[0], end[1], keep ? end[2] : 0.0)});
}

int draw_edges_and_nodes(const NodeCoorTable &table, std::int32_t highest, const std::vector<std::int32_t> &first,
                         const std::vector<std::int32_t> &second, std::int32_t count, const wchar_t *block_name,
                         const wchar_t *layer)
{
    // Nodes beyond the table count as outside, whatever highest says.
    const std::int64_t last = std::min<std::int64_t>(highest, static_cast<std::int64_t>(table.rows.size()) - 1);
    // One flag per node number, with index 0 unused. The size follows the clamped last, so each
    // node that passes defined() has a flag; with last at or below 0 a single entry remains.
    std::vector<char> drawn(static_cast<std::size_t>(last > 0 ? last : 0) + 1, 0);
    int status = MakeLayerByName(layer, 1);
    if (status != RTNORM)
        return status;
    const bool with_blocks = block_name && *block_name;
    // The block is created once, ahead of the loop whose set_travonode calls refer to it by name.
    if (with_blocks)
        create_nodeblock(block_name);
    // Both lists are 1-based, so a list of size 8 holds 7 pairs. With count 10 and sizes 8 and 9,
    // 7 pairs are processed.
    const std::int32_t pairs = std::min<std::int64_t>(
        count, std::min(static_cast<std::int64_t>(first.size()), static_cast<std::int64_t>(second.size())) - 1);
    const long interval = progress_interval(pairs);
    const WindowHandle bar = progress_open(acad_main_window());
    // The range test must come before the row access, since the pair lists may hold any number. A
    // coordinate at or above kNoCoordinateBound marks a node without a position; z is not looked
    // at.
    auto defined = [&](std::int32_t n) {
        if (n < 1 || n > last)
            return false;
        const NodeTriple &p = table.rows[static_cast<std::size_t>(n)];
        return p[0] < kNoCoordinateBound && p[1] < kNoCoordinateBound;
    };
    for (std::int32_t i = 1; i <= pairs; ++i) {
        const std::int32_t a = first[static_cast<std::size_t>(i)], b = second[static_cast<std::size_t>(i)];
        // A pair is drawn whole or not at all. A node that occurs only in skipped pairs gets no
        // block either, even if it has coordinates itself.
        if (defined(a) && defined(b)) {
            draw_line(table.rows[static_cast<std::size_t>(a)].data(), table.rows[static_cast<std::size_t>(b)].data(),
                      layer);
            if (with_blocks)
                for (std::int32_t n : {a, b})
                    if (!drawn[static_cast<std::size_t>(n)]) {
                        set_travonode(n, table.rows[static_cast<std::size_t>(n)].data(), block_name);
                        drawn[static_cast<std::size_t>(n)] = 1;
                    }
        }
        if (i % interval == 0)
            progress_step(bar);
    }
    // There is no return between progress_open and this line, so the bar is closed on every path
    // that opened it. Keep it so when adding an early exit.
    progress_close(bar);
    return RTNORM;
}

int ask_yes_no(const std::string &question, const std::string &default_answer)
{
    const std::string prompt = format_text("%s  (j/n) <%s>", question.c_str(), default_answer.c_str());
    for (;;) {
        std::string answer;
        const int status = ask_string(prompt, answer);
        // ESC is not taken as a no: the loop goes on until there is a usable answer or the prompt
        // fails in another way.
        if (status == RTCAN) {
            alert_text("Falsche Eingabe");
            continue;
        }
        if (status != RTNORM)
            return 0;
        // The default is filled in before the conversion to upper case, so "j" and "J" both work
        // as defaults. It has to be a single j or n, because Enter would otherwise lead back to
        // the prompt each time.
        if (answer.empty())
            answer = default_answer;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which umlauts have where char is signed.
        for (char &c : answer)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (answer == "J")
            return 1;
        if (answer == "N")
            return 0;
        // Longer answers such as "ja" match neither letter and are asked again.
        alert_text("Falsche Eingabe");
    }
}

int erase_tmp_element_layers()
{
    erase_layer(L"TRAVOTMPELEM");
    erase_layer(L"TRAVOTMPLAXES");
    return RTNORM;
}

int erase_gray_element_layers()
{
    erase_layer(L"TRAVOGRAYELEM");
    erase_layer(L"TRAVOGRAYLAXES");
    return RTNORM;
}

int erase_tmp_node_layers()
{
    erase_layer(L"TRAVOTMPNODEPT");
    erase_layer(L"TRAVOTMPNODENUM");
    return RTNORM;
}

int erase_gray_node_layers()
{
    erase_layer(L"TRAVOGRAYNODEPT");
    erase_layer(L"TRAVOGRAYNODENUM");
    return RTNORM;
}

int commit_tmp_elements()
{
    // The final layers are made first, so that the moved LINEs have a layer to go to even when
    // nothing was drawn there before.
    MakeLayerByName(L"TRAVOELEM", 1);
    MakeLayerByName(L"TRAVOLAXES", 1);
    move_layer_lines(L"TRAVOTMPELEM", L"TRAVOELEM");
    move_layer_lines(L"TRAVOTMPLAXES", L"TRAVOLAXES");
    return RTNORM;
}

// platform/cadhost/svg_writer.cpp — the drawing as an SVG picture.
//
// What the user would see on the visible layers, y pointing up: lines,
// circles, arcs and polylines in their layer's colour (1-7 red, yellow,
// green, cyan, blue, magenta, black; 253 light gray), inserts by their
// block's lines (a line on layer "0" takes the insert's layer), visible
// attributes as text of their height.  The picture spans the extents of
// what is shown with a margin of 5 %; an empty picture shows the current
// view.  Strokes are one pixel wide at the picture's own size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/cadhost/geometry.h"
#include "platform/cadhost/host_state.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

const char *colour_name(int colour)
{
    switch (colour) {
    case 1: return "red";
    case 2: return "yellow";
    case 3: return "green";
    case 4: return "cyan";
    case 5: return "blue";
    case 6: return "magenta";
    case 253: return "lightgray";
    default: return "black";
    }
}

// Writes ten significant digits. The comparison with 0.0 also catches negative zero, which appears
// as soon as a y of 0 is negated for SVG, so the file says 0 and not -0.
std::string num(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v == 0.0 ? 0.0 : v);
    return buf;
}

// Replaces the characters with a meaning in XML. Going byte by byte is enough for UTF-8, where the
// bytes of a longer character are all above 127 and so never match a case here.
std::string xml_text(const std::string &s)
{
    std::string o;
    for (char c : s) {
        switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '"': o += "&quot;"; break;
        default: o += c;
        }
    }
    return o;
}

// Collects the SVG elements and, beside them, the extents of what they show. The extents stay in
// drawing coordinates with y up; only the numbers written to body have y negated, because y points
// down in SVG. ext means nothing until any is true.
struct Picture {
    std::string body;
    Box ext{0, 0, 0, 0};
    bool any = false;

    void grow(double x, double y)
    {
        // The first point replaces the zero box; otherwise the origin would count as part of every
        // picture.
        if (!any) {
            ext = {x, y, x, y};
            any = true;
        }
        ext.x1 = std::min(ext.x1, x), ext.x2 = std::max(ext.x2, x);
        ext.y1 = std::min(ext.y1, y), ext.y2 = std::max(ext.y2, y);
    }
    void line(const Segment &s, const char *colour)
    {
        body += "<line x1=\"" + num(s.a.x) + "\" y1=\"" + num(-s.a.y) + "\" x2=\"" + num(s.b.x) + "\" y2=\"" +
                num(-s.b.y) + "\" stroke=\"" + colour + "\"/>\n";
        grow(s.a.x, s.a.y);
        grow(s.b.x, s.b.y);
    }
    void arc(const ArcPiece &a, const char *colour)
    {
        // A full turn needs its own element, because an SVG path arc whose two end points coincide
        // draws nothing. The small tolerance takes in a sweep that rounding left just below 2 pi.
        if (a.sweep >= 2.0 * kPi - 1e-12) {
            body += "<circle cx=\"" + num(a.centre.x) + "\" cy=\"" + num(-a.centre.y) + "\" r=\"" + num(a.radius) +
                    "\" stroke=\"" + colour + "\"/>\n";
        } else {
            const HostPoint p = arc_point(a, a.start), q = arc_point(a, a.start + a.sweep);
            // Counter-clockwise with y up is the negative direction of SVG.
            body += "<path d=\"M " + num(p.x) + " " + num(-p.y) + " A " + num(a.radius) + " " + num(a.radius) + " 0 " +
                    (a.sweep > kPi ? "1" : "0") + " 0 " + num(q.x) + " " + num(-q.y) + "\" stroke=\"" + colour +
                    "\"/>\n";
        }
        // The end points alone would miss the bulge: a half circle of radius 5 about the origin,
        // from angle 0 to pi, ends at y = 0 on both sides but reaches y = 5. The arc is therefore
        // wrapped in a shape and measured by shape_extents.
        Shape s;
        s.arcs.push_back(a);
        Box b;
        shape_extents(s, b);
        grow(b.x1, b.y1);
        grow(b.x2, b.y2);
    }
    void shape(const Shape &s, const char *colour)
    {
        for (const Segment &l : s.lines)
            line(l, colour);
        for (const ArcPiece &a : s.arcs)
            arc(a, colour);
    }
    void text(const HostPoint &at, double height, const std::wstring &value, const char *colour)
    {
        // The text sets its own fill because the group around the body has fill "none", which
        // would leave the letters invisible.
        body += "<text x=\"" + num(at.x) + "\" y=\"" + num(-at.y) + "\" font-size=\"" + num(height) +
                "\" font-family=\"sans-serif\" fill=\"" + colour + "\" stroke=\"none\">" + xml_text(narrow(value)) +
                "</text>\n";
        grow(at.x, at.y);
        // The width is an estimate of 0.6 of the height per character, as no font is measured
        // here: five characters of height 10 widen the extents by 30.
        grow(at.x + 0.6 * height * static_cast<double>(value.size()), at.y + height);
    }
};

// Gives null both for an unknown layer and for one that is switched off, so callers need a single
// test before they draw.
const HostLayer *visible_layer(const std::wstring &name)
{
    const HostLayer *l = find_layer(name);
    return l && l->on ? l : nullptr;
}

// Draws the block that item 2 of the insert names. An insert without that item, or with an unknown
// block, adds nothing, and neither do entities of the block other than LINE.
void insert_lines(Picture &pic, const HostEntity &insert)
{
    const DataItem *name = find_data(insert.data, 2);
    const HostBlock *block = name ? find_block(name->text) : nullptr;
    if (!block)
        return;
    const std::wstring insert_layer = entity_layer(insert);
    for (const DataList &l : block->entities) {
        const DataItem *t = find_data(l, 0);
        if (!t || t->text != L"LINE")
            continue;
        std::wstring layer = find_data(l, 8)->text;
        // The layer is replaced before visibility is tested. A line on "0" thus disappears with
        // the insert's layer, while a line on another layer follows that layer alone.
        if (layer == L"0")
            layer = insert_layer;
        if (const HostLayer *shown = visible_layer(layer))
            pic.line({place_in_insert(insert, *block, find_data(l, 10)->point),
                      place_in_insert(insert, *block, find_data(l, 11)->point)},
                     colour_name(shown->colour));
    }
}

} // namespace

bool cadhost_write_svg(const std::string &path)
{
    Picture pic;
    const Drawing &d = host_state().drawing;
    for (const HostEntity &e : d.entities) {
        if (e.deleted)
            continue;
        // Inserts are handled before the layer test below, since the lines of a block may be on
        // visible layers even when the insert's own layer is off.
        if (e.type == L"INSERT") {
            insert_lines(pic, e);
            continue;
        }
        const HostLayer *l = visible_layer(entity_layer(e));
        if (!l)
            continue;
        if (e.type == L"ATTRIB") {
            const DataItem *flags = find_data(e.data, 70);
            // Bit 1 of item 70 hides the attribute; one without the item is shown.
            if (flags && (flags->integer & 1))
                continue;
            pic.text(find_data(e.data, 10)->point, find_data(e.data, 40)->real, find_data(e.data, 1)->text,
                     colour_name(l->colour));
            continue;
        }
        pic.shape(entity_shape(e), colour_name(l->colour));
    }
    Box view;
    if (pic.any) {
        // Extents of 200 by 100 give a margin of 10 on each side and so a view of 220 by 120. The
        // floor of 1e-6 keeps the margin above zero when everything lies in one point.
        const double w = pic.ext.x2 - pic.ext.x1, h = pic.ext.y2 - pic.ext.y1;
        const double m = 0.05 * std::max({w, h, 1e-6});
        view = {pic.ext.x1 - m, pic.ext.y1 - m, pic.ext.x2 + m, pic.ext.y2 + m};
    } else {
        const auto &v = d.variables;
        const HostPoint c = v.at(L"VIEWCTR").point, screen = v.at(L"SCREENSIZE").point;
        const double h = v.at(L"VIEWSIZE").real;
        // VIEWSIZE is the height of the view, and the width follows from the proportions of the
        // screen: 90 high on a screen of 800 by 600 is 120 wide. A screen height of 0 gives a
        // square view.
        const double w = screen.y > 0.0 ? h * screen.x / screen.y : h;
        view = {c.x - w / 2.0, c.y - h / 2.0, c.x + w / 2.0, c.y + h / 2.0};
    }
    const double w = view.x2 - view.x1, h = view.y2 - view.y1;
    // The picture is always 800 pixels wide and its height follows the view: 220 by 120 gives 436.
    // At least one pixel remains for a very flat view.
    const double px_w = 800.0, px_h = std::max(1.0, std::round(800.0 * h / (w > 0.0 ? w : 1.0)));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(px_w) << "\" height=\"" << num(px_h)
        << "\" viewBox=\"" << num(view.x1) << " " << num(-view.y2) << " " << num(w) << " " << num(h) << "\">\n"
        << "<rect x=\"" << num(view.x1) << "\" y=\"" << num(-view.y2) << "\" width=\"" << num(w) << "\" height=\""
        << num(h) << "\" fill=\"white\"/>\n"
        << "<g fill=\"none\" stroke-width=\"" << num(w / px_w) << "\">\n"
        << pic.body << "</g>\n</svg>\n";
    // Flushing first lets a write error that is still hidden in the buffer show in the result.
    out.flush();
    return static_cast<bool>(out);
}

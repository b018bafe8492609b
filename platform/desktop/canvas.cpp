// platform/desktop/canvas.cpp — device contexts on dialog statics: the
// mapping, the drawing objects, the primitives recorded in the transcript
// and the SVG of a canvas.
#include "platform/desktop/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "platform/cadhost/cadhost_test.h"
#include "platform/cadhost/environment.h"
#include "platform/desktop/dialog_items.h"

namespace {

// Stock objects by their numbers, and the handles they have here.
constexpr int kStockWhiteBrush = 0;
constexpr int kStockNullBrush = 5;
constexpr int kStockBlackPen = 7;
constexpr int kStockSystemFont = 13;
// Handle 0 is left out because canvas_select and canvas_stock_object return it for failure. Made
// objects start at 100, clear of the stock handles.
constexpr DrawingObject kWhiteBrush = 1, kNullBrush = 2, kBlackPen = 3, kNullPen = 4, kSystemFont = 5;
constexpr DrawingObject kFirstMadeObject = 100;
constexpr int kSystemFontHeight = 16;

struct Pen {
    int style = kPenSolid;
    // Width 0 means one device pixel whatever the mapping; other widths are logical and get
    // scaled.
    int width = 0;
    std::uint32_t colour = 0;
};

struct Brush {
    bool solid = true;
    std::uint32_t colour = 0;
};

// kind tells which of the three values counts; the other two are ignored. Stock objects cannot be
// deleted and are left out of canvas_live_objects.
struct Object {
    enum Kind { pen, brush, font } kind = pen;
    Pen pen_value;
    Brush brush_value;
    CanvasFont font_value;
    bool stock = false;
};

// The settings of one device context. Each primitive reads them when it is called and stores a
// finished shape in device pixels, so later changes of mapping, pen or font do not touch what is
// already drawn. The shapes belong to the window's canvas and outlive the context.
struct DeviceContext {
    WindowHandle window = 0;
    DialogItemInfo item;
    DrawingObject pen = kBlackPen, brush = kWhiteBrush, font = kSystemFont;
    std::uint32_t text_colour = 0;
    int background_mode = kOpaque;
    unsigned align = kAlignLeft | kAlignTop;
    int map_mode = kMapPixels;
    // Window extent, viewport extent and viewport origin. They are kept in either map mode but
    // take effect only in the isotropic one.
    int wx = 1, wy = 1, vx = 1, vy = 1, ox = 0, oy = 0;
    // Converted only when a line is drawn, so a change of mapping after canvas_move_to also shifts
    // the start of that line.
    int x = 0, y = 0;   // current position, logical
    HostRect clip;      // device pixels
};

// A shape in device pixels, as the SVG draws it.
struct Shape {
    enum Kind { line, circle, label, text_box } kind = line;
    // The meaning depends on kind: both ends of a line, the centre of a circle in x1 and y1, the
    // reference point of a label, or the top left and bottom right corners of a text box.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, radius = 0;
    bool stroke = false, fill = false;
    double stroke_width = 1;
    std::uint32_t stroke_colour = 0, fill_colour = 0, text_colour = 0;
    std::string text, face;
    double font_size = 0;
    int weight = 400;
    // Holds canvas_set_text_align bits for a label but canvas_draw_text format bits for a text
    // box; svg_of reads them with different masks.
    unsigned align = 0;
    HostRect clip;
};

struct Canvas {
    bool invalid = false;
    std::vector<Shape> shapes;
};

std::map<DrawingObject, Object> &objects()
{
    // Built on the first call, so the stock objects exist before anything can look one up. One
    // object is reused for all entries; values left over from an earlier kind do no harm, since
    // only the value matching kind is read.
    static std::map<DrawingObject, Object> table = [] {
        std::map<DrawingObject, Object> t;
        Object o;
        o.stock = true;
        o.kind = Object::brush;
        o.brush_value = {true, canvas_rgb(255, 255, 255)};
        t[kWhiteBrush] = o;
        o.brush_value = {false, 0};
        t[kNullBrush] = o;
        o.kind = Object::pen;
        o.pen_value = {kPenSolid, 0, 0};
        t[kBlackPen] = o;
        o.pen_value = {kPenNone, 0, 0};
        t[kNullPen] = o;
        o.kind = Object::font;
        o.font_value.height = kSystemFontHeight;
        o.font_value.face = "System";
        t[kSystemFont] = o;
        return t;
    }();
    return table;
}

// Handles only count upwards and are not reused, so the handle of a deleted object cannot come to
// mean a newer one. The same holds for next_dc.
DrawingObject next_object = kFirstMadeObject;
std::map<CanvasHandle, DeviceContext> device_contexts;
CanvasHandle next_dc = 1;
// Keyed by window, not by device context: shapes drawn through several contexts in turn add up
// until an update clears them or the dialog closes.
std::map<WindowHandle, Canvas> canvases;

DeviceContext *find_dc(CanvasHandle dc)
{
    auto it = device_contexts.find(dc);
    return it == device_contexts.end() ? nullptr : &it->second;
}

// The handle must exist, as at() throws otherwise. For the handles in a device context this holds
// because canvas_select takes only known objects and canvas_delete_object refuses one that is
// selected.
const Object &object_of(DrawingObject o)
{
    return objects().at(o);
}

void record(const DeviceContext &d, const std::string &text)
{
    cadhost_record("canvas", d.item.dialog_name + " " + std::to_string(d.item.id) + " " + text);
}

// Red is in the lowest byte, so the order is reversed for SVG: 0x332211 becomes #112233.
std::string colour_text(std::uint32_t c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buffer;
}

// Six significant digits; negative zero is written as plain 0.
std::string number(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", v == 0.0 ? 0.0 : v);
    return buffer;
}

std::string point_text(int x, int y)
{
    return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// The scale of the mapping on each axis.
void scales(const DeviceContext &d, double &sx, double &sy)
{
    sx = sy = 1.0;
    // An extent of 0 on any side falls back to the scale 1, which also avoids the division by
    // zero.
    if (d.map_mode != kMapIsotropic || d.wx == 0 || d.wy == 0 || d.vx == 0 || d.vy == 0)
        return;
    const double ax = static_cast<double>(d.vx) / d.wx, ay = static_cast<double>(d.vy) / d.wy;
    // The smaller scale serves both axes, so circles stay round, while each axis keeps its own
    // direction. A window extent of 100,100 with a viewport extent of 200,-100 gives ratios 2 and
    // -1, hence scales 1 and -1.
    const double s = std::min(std::fabs(ax), std::fabs(ay));
    sx = ax < 0 ? -s : s;
    sy = ay < 0 ? -s : s;
}

void to_device(const DeviceContext &d, double x, double y, double &dx, double &dy)
{
    double sx = 1.0, sy = 1.0;
    scales(d, sx, sy);
    const bool mapped = d.map_mode == kMapIsotropic;
    // The origin shifts points only in isotropic mode. With origin (50,80) and scales 1 and -1,
    // the point (10,20) lands on (60,60).
    dx = (mapped ? d.ox : 0) + x * sx;
    dy = (mapped ? d.oy : 0) + y * sy;
}

double length_to_device(const DeviceContext &d, double length)
{
    double sx = 1.0, sy = 1.0;
    scales(d, sx, sy);
    // Either axis would do, since scales gives both the same magnitude; the sign is dropped
    // because a length has none.
    return length * std::fabs(sx);
}

std::string pen_text(const Pen &p)
{
    if (p.style == kPenNone)
        return "pen none";
    return "pen solid " + std::to_string(p.width) + " " + colour_text(p.colour);
}

std::string align_text(unsigned align)
{
    std::string s;
    // The masks separate the horizontal bits from the vertical ones. With none of them set the
    // text is aligned left and top.
    switch (align & 6u) {
    case kAlignRight: s = "right"; break;
    case kAlignCenter: s = "center"; break;
    default: s = "left";
    }
    switch (align & 24u) {
    case kAlignBottom: return s + " bottom";
    case kAlignBaseline: return s + " baseline";
    default: return s + " top";
    }
}

std::string text_state(const DeviceContext &d)
{
    const CanvasFont &f = object_of(d.font).font_value;
    // The sign of the font height is dropped here as in text_shape, so heights 12 and -12 read the
    // same.
    return "font \"" + f.face + "\" " + std::to_string(std::abs(f.height)) + " " + std::to_string(f.weight) +
           " colour " + colour_text(d.text_colour) + (d.background_mode == kTransparent ? " transparent" : " opaque");
}

// Copies the font's values into the shape, so the font may be deleted after the drawing call. The
// caller still has to set the position and the alignment.
Shape text_shape(const DeviceContext &d, Shape::Kind kind, const std::string &text)
{
    Shape s;
    s.kind = kind;
    const CanvasFont &f = object_of(d.font).font_value;
    s.text = text;
    s.face = f.face;
    s.weight = f.weight;
    s.font_size = length_to_device(d, std::abs(f.height));
    s.text_colour = d.text_colour;
    s.clip = d.clip;
    return s;
}

// The quote is replaced too, because the font face is written inside an attribute.
std::string xml(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string text_element(const Shape &s, double x, double y, const char *anchor, const char *baseline,
                         const std::string &line, const std::string &clip)
{
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" font-family=\"" + xml(s.face) +
           "\" font-size=\"" + number(s.font_size) + "\" font-weight=\"" + std::to_string(s.weight) + "\" fill=\"" +
           colour_text(s.text_colour) + "\" text-anchor=\"" + anchor + "\" dominant-baseline=\"" + baseline + "\"" +
           clip + ">" + xml(line) + "</text>\n";
}

std::string svg_of(const Canvas &c, int width, int height)
{
    std::string clips, body;
    std::vector<HostRect> clip_rects;   // one clip path per distinct rectangle
    for (const Shape &s : c.shapes) {
        // The position in the list is also the number in the id, so shapes with equal clips share
        // one path. Reaching the end of the list means a new rectangle.
        std::size_t k = 0;
        while (k < clip_rects.size() && !(clip_rects[k].left == s.clip.left && clip_rects[k].top == s.clip.top &&
                                          clip_rects[k].right == s.clip.right && clip_rects[k].bottom == s.clip.bottom))
            ++k;
        const std::string id = "c" + std::to_string(k);
        if (k == clip_rects.size()) {
            clip_rects.push_back(s.clip);
            clips += "<clipPath id=\"" + id + "\"><rect x=\"" + std::to_string(s.clip.left) + "\" y=\"" +
                     std::to_string(s.clip.top) + "\" width=\"" +
                     std::to_string(std::max(0, s.clip.right - s.clip.left)) + "\" height=\"" +
                     std::to_string(std::max(0, s.clip.bottom - s.clip.top)) + "\"/></clipPath>\n";
        }
        const std::string clip = " clip-path=\"url(#" + id + ")\"";
        const std::string stroke = s.stroke ? " stroke=\"" + colour_text(s.stroke_colour) + "\" stroke-width=\"" +
                                                  number(s.stroke_width) + "\""
                                            : " stroke=\"none\"";
        switch (s.kind) {
        case Shape::line:
            // Without a pen a line shows nothing and is left out. A circle is written in any case,
            // as it may still be filled.
            if (s.stroke)
                body += "<line x1=\"" + number(s.x1) + "\" y1=\"" + number(s.y1) + "\" x2=\"" + number(s.x2) +
                        "\" y2=\"" + number(s.y2) + "\"" + stroke + " stroke-linecap=\"round\"" + clip + "/>\n";
            break;
        case Shape::circle:
            body += "<circle cx=\"" + number(s.x1) + "\" cy=\"" + number(s.y1) + "\" r=\"" + number(s.radius) +
                    "\" fill=\"" + (s.fill ? colour_text(s.fill_colour) : std::string("none")) + "\"" + stroke + clip +
                    "/>\n";
            break;
        case Shape::label: {
            const char *anchor = (s.align & 6u) == kAlignRight    ? "end"
                                 : (s.align & 6u) == kAlignCenter ? "middle"
                                                                  : "start";
            // The vertical bits say which edge of the text lies on y1, with the top edge as the
            // default.
            const char *baseline = (s.align & 24u) == kAlignBottom     ? "text-after-edge"
                                   : (s.align & 24u) == kAlignBaseline ? "alphabetic"
                                                                       : "text-before-edge";
            body += text_element(s, s.x1, s.y1, anchor, baseline, s.text, clip);
            break;
        }
        case Shape::text_box: {
            const char *anchor = (s.align & 3u) == kTextRight    ? "end"
                                 : (s.align & 3u) == kTextCenter ? "middle"
                                                                 : "start";
            // x has to be the edge, or the middle, that fits the anchor: a box from 10 to 50 gives
            // 10 for left, 30 for centred and 50 for right.
            const double x = (s.align & 3u) == kTextRight    ? s.x2
                             : (s.align & 3u) == kTextCenter ? (s.x1 + s.x2) / 2
                                                             : s.x1;
            std::size_t at = 0;
            // Each line sits one font size below the one before: "A\nB" at y 10 with size 12 gives
            // y 10 and 22. The comparison includes the end of the text, so an empty text or a
            // trailing newline still yields an empty line.
            for (int line = 0; at <= s.text.size(); ++line) {
                const std::size_t nl = s.text.find('\n', at);
                const std::string part = s.text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
                body += text_element(s, x, s.y1 + line * s.font_size, anchor, "text-before-edge", part, clip);
                if (nl == std::string::npos)
                    break;
                at = nl + 1;
            }
            break;
        }
        }
    }
    // The view box equals the size in pixels, so device coordinates go in unchanged. The body
    // keeps the order of the calls, and later shapes cover earlier ones.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "\">\n<defs>\n" + clips + "</defs>\n<rect width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" fill=\"#f0f0f0\"/>\n" + body + "</svg>\n";
}

// The highest leading number of the names "<digits>-..." in the folder.
long highest_number(const std::string &folder)
{
    long highest = 0;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop and the result 0
    // instead of an exception.
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        std::size_t digits = 0;
        // Nine digits at most, so that stol cannot overflow even a 32-bit long. "0007-a.svg"
        // counts as 7; a name with ten leading digits is skipped, because its tenth character is
        // not the dash.
        while (digits < name.size() && digits < 9 && name[digits] >= '0' && name[digits] <= '9')
            ++digits;
        if (digits > 0 && digits < name.size() && name[digits] == '-')
            highest = std::max(highest, std::stol(name.substr(0, digits)));
    }
    return highest;
}

// Writes all shapes of the window's canvas, including those drawn through earlier contexts. An
// empty folder setting means that no pictures are wanted.
void write_svg(const DeviceContext &d)
{
    const std::string &folder = host_environment().canvas_svg_folder;
    if (folder.empty())
        return;
    std::error_code ec;
    // The error is not looked at here: if the folder is missing, the stream below fails to open
    // and the note is recorded.
    std::filesystem::create_directories(folder, ec);
    char prefix[32];
    // One above the highest number present, so each picture gets a new name and sorts after the
    // earlier ones: after 0007 comes 0008.
    std::snprintf(prefix, sizeof prefix, "%04ld-", highest_number(folder) + 1);
    const std::string path = folder + "/" + prefix + d.item.dialog_name + "-" + std::to_string(d.item.id) + ".svg";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << svg_of(canvases[d.window], d.item.width, d.item.height);
    out.flush();
    if (out)
        record(d, "svg " + path);
    else
        cadhost_record("note", "cannot write " + path);
}

DrawingObject make_object(const Object &o)
{
    const DrawingObject handle = next_object++;
    objects()[handle] = o;
    return handle;
}

} // namespace

// -- the static's window --

void dialog_item_invalidate(WindowHandle window)
{
    DialogItemInfo info;
    // Only marks the canvas; the shapes stay until dialog_item_update. The lookup above keeps
    // unknown windows from getting an entry.
    if (dialog_item_info(window, info))
        canvases[window].invalid = true;
}

void dialog_item_update(WindowHandle window)
{
    DialogItemInfo info;
    auto it = canvases.find(window);
    if (!dialog_item_info(window, info) || it == canvases.end() || !it->second.invalid)
        return;
    // The new canvas also resets the mark, so a second update does nothing. Shapes drawn between
    // the invalidation and the update are dropped as well. Open device contexts stay valid, since
    // they find the canvas by its window.
    it->second = Canvas{};
    cadhost_record("canvas", info.dialog_name + " " + std::to_string(info.id) + " clear");
}

bool dialog_item_client_rect(WindowHandle window, HostRect &rect)
{
    DialogItemInfo info;
    if (!dialog_item_info(window, info))
        return false;
    rect = {0, 0, info.width, info.height};
    return true;
}

// -- device contexts --

CanvasHandle canvas_get_dc(WindowHandle window)
{
    // Each context starts with the default pen, brush, font and mapping; nothing carries over from
    // an earlier one on the same window. The clip starts as the whole item.
    DeviceContext d;
    if (!dialog_item_info(window, d.item))
        return 0;
    d.window = window;
    d.clip = {0, 0, d.item.width, d.item.height};
    // Creates an empty canvas if the window has none and leaves the shapes of an existing one
    // alone.
    canvases[window];
    const CanvasHandle handle = next_dc++;
    device_contexts[handle] = d;
    return handle;
}

void canvas_release_dc(WindowHandle window, CanvasHandle dc)
{
    const DeviceContext *d = find_dc(dc);
    // The context must belong to the given window; otherwise it stays open and no picture is
    // written.
    if (!d || d->window != window)
        return;
    // Has to come before the erase, which destroys the context d points to.
    write_svg(*d);
    device_contexts.erase(dc);
}

void canvas_intersect_clip(CanvasHandle dc, int left, int top, int right, int bottom)
{
    DeviceContext *d = find_dc(dc);
    if (!d)
        return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    to_device(*d, left, top, x1, y1);
    to_device(*d, right, bottom, x2, y2);
    HostRect &c = d->clip;
    // The corners are sorted first, because a negative scale swaps them. The clip can only shrink:
    // 0 to 200 cut with 50 to 300 leaves 50 to 200. It can also end up empty, with right below
    // left, which svg_of turns into width 0.
    c.left = std::max(c.left, static_cast<int>(std::lround(std::min(x1, x2))));
    c.top = std::max(c.top, static_cast<int>(std::lround(std::min(y1, y2))));
    c.right = std::min(c.right, static_cast<int>(std::lround(std::max(x1, x2))));
    c.bottom = std::min(c.bottom, static_cast<int>(std::lround(std::max(y1, y2))));
    record(*d, "clip " + point_text(c.left, c.top) + "-" + point_text(c.right, c.bottom));
}

int canvas_set_map_mode(CanvasHandle dc, int mode)
{
    DeviceContext *d = find_dc(dc);
    if (!d)
        return 0;
    const int previous = d->map_mode;
    // Any mode but the isotropic one counts as pixels. The extents and the origin are kept, so
    // switching back restores the same mapping.
    d->map_mode = mode == kMapIsotropic ? kMapIsotropic : kMapPixels;
    record(*d, d->map_mode == kMapIsotropic ? "map isotropic" : "map pixels");
    return previous;
}

void canvas_set_window_extent(CanvasHandle dc, int x, int y)
{
    if (DeviceContext *d = find_dc(dc)) {
        d->wx = x;
        d->wy = y;
        record(*d, "window extent " + std::to_string(x) + "," + std::to_string(y));
    }
}

void canvas_set_viewport_extent(CanvasHandle dc, int x, int y)
{
    if (DeviceContext *d = find_dc(dc)) {
        d->vx = x;
        d->vy = y;
        record(*d, "viewport extent " + std::to_string(x) + "," + std::to_string(y));
    }
}

void canvas_set_viewport_origin(CanvasHandle dc, int x, int y)
{
    if (DeviceContext *d = find_dc(dc)) {
        d->ox = x;
        d->oy = y;
        record(*d, "viewport origin " + std::to_string(x) + "," + std::to_string(y));
    }
}

// -- drawing objects --

DrawingObject canvas_create_pen(int style, int width, std::uint32_t colour)
{
    Object o;
    o.kind = Object::pen;
    // Any style but kPenNone becomes solid, and a negative width becomes 0, the one-pixel pen.
    o.pen_value = {style == kPenNone ? kPenNone : kPenSolid, std::max(0, width), colour};
    return make_object(o);
}

DrawingObject canvas_create_solid_brush(std::uint32_t colour)
{
    Object o;
    o.kind = Object::brush;
    o.brush_value = {true, colour};
    return make_object(o);
}

DrawingObject canvas_create_font(const CanvasFont &font)
{
    Object o;
    o.kind = Object::font;
    o.font_value = font;
    return make_object(o);
}

DrawingObject canvas_stock_object(int which)
{
    switch (which) {
    case kStockWhiteBrush: return kWhiteBrush;
    case kStockNullBrush: return kNullBrush;
    case kStockBlackPen: return kBlackPen;
    case kStockNullPen: return kNullPen;
    case kStockSystemFont: return kSystemFont;
    // An unknown number gives 0, which names no object, so canvas_select refuses it.
    default: return 0;
    }
}

DrawingObject canvas_select(CanvasHandle dc, DrawingObject object)
{
    DeviceContext *d = find_dc(dc);
    auto it = objects().find(object);
    if (!d || it == objects().end())
        return 0;
    // The kind of the object decides which slot it takes, so selecting a pen leaves brush and font
    // alone. The previous handle is returned so that the caller can select it again, which is
    // needed before the new object can be deleted.
    DrawingObject *slot = it->second.kind == Object::pen     ? &d->pen
                          : it->second.kind == Object::brush ? &d->brush
                                                             : &d->font;
    const DrawingObject previous = *slot;
    *slot = object;
    return previous;
}

bool canvas_delete_object(DrawingObject object)
{
    auto it = objects().find(object);
    if (it == objects().end())
        return false;
    // Deleting a stock object reports success but keeps it, since new contexts refer to these
    // handles by default.
    if (it->second.stock)
        return true;
    // An object selected in any open context is refused, which keeps the lookups in object_of
    // valid.
    for (const auto &[handle, d] : device_contexts)
        if (d.pen == object || d.brush == object || d.font == object)
            return false;
    objects().erase(it);
    return true;
}

long canvas_live_objects()
{
    long n = 0;
    // The flag adds 1 for each object that is not stock, whether it is selected or not.
    for (const auto &[handle, o] : objects())
        n += !o.stock;
    return n;
}

void canvas_dialog_closed(DialogHandle dialog)
{
    // A window handle divided by the factor gives its dialog. erase returns the next position,
    // which keeps the loop valid while entries go. Contexts dropped here write no picture, and
    // made objects stay in the table.
    for (auto it = device_contexts.begin(); it != device_contexts.end();)
        it = it->second.window / kItemWindowFactor == dialog ? device_contexts.erase(it) : std::next(it);
    for (auto it = canvases.begin(); it != canvases.end();)
        it = it->first / kItemWindowFactor == dialog ? canvases.erase(it) : std::next(it);
}

// -- text settings --

std::uint32_t canvas_set_text_colour(CanvasHandle dc, std::uint32_t colour)
{
    DeviceContext *d = find_dc(dc);
    if (!d)
        return 0;
    // Changing the colour is not recorded by itself; it appears with the next text, through
    // text_state.
    const std::uint32_t previous = d->text_colour;
    d->text_colour = colour;
    return previous;
}

int canvas_set_background_mode(CanvasHandle dc, int mode)
{
    DeviceContext *d = find_dc(dc);
    if (!d)
        return 0;
    const int previous = d->background_mode;
    // The mode shows only in the transcript; the SVG draws no background behind a text.
    d->background_mode = mode == kTransparent ? kTransparent : kOpaque;
    return previous;
}

unsigned canvas_set_text_align(CanvasHandle dc, unsigned align)
{
    DeviceContext *d = find_dc(dc);
    if (!d)
        return 0;
    const unsigned previous = d->align;
    // Stored as given; align_text and svg_of pick out the bits they know.
    d->align = align;
    return previous;
}

// -- primitives --

void canvas_move_to(CanvasHandle dc, int x, int y)
{
    // Nothing is recorded here, as the next line names its start point.
    if (DeviceContext *d = find_dc(dc)) {
        d->x = x;
        d->y = y;
    }
}

void canvas_line_to(CanvasHandle dc, int x, int y)
{
    DeviceContext *d = find_dc(dc);
    if (!d)
        return;
    const Pen &p = object_of(d->pen).pen_value;
    // The transcript gets the logical coordinates as they were passed, while the shape below holds
    // device pixels.
    record(*d, "line " + point_text(d->x, d->y) + "-" + point_text(x, y) + " " + pen_text(p));
    Shape s;
    s.kind = Shape::line;
    to_device(*d, d->x, d->y, s.x1, s.y1);
    to_device(*d, x, y, s.x2, s.y2);
    s.stroke = p.style != kPenNone;
    s.stroke_colour = p.colour;
    // Width 0 stays one pixel at any scale; width 4 at a scale of 0.5 becomes 2.
    s.stroke_width = p.width == 0 ? 1.0 : length_to_device(*d, p.width);
    s.clip = d->clip;
    canvases[d->window].shapes.push_back(s);
    // The end becomes the new current position, so calls in a row draw a connected path.
    d->x = x;
    d->y = y;
}

void canvas_circle(CanvasHandle dc, int x, int y, int radius)
{
    DeviceContext *d = find_dc(dc);
    if (!d)
        return;
    const Pen &p = object_of(d->pen).pen_value;
    const Brush &b = object_of(d->brush).brush_value;
    record(*d, "circle " + point_text(x, y) + " " + std::to_string(radius) + " brush " +
                   (b.solid ? "solid " + colour_text(b.colour) : std::string("none")) + " " + pen_text(p));
    Shape s;
    s.kind = Shape::circle;
    to_device(*d, x, y, s.x1, s.y1);
    // The sign of the radius is ignored in the picture, though the transcript shows it as passed.
    // One factor is enough because both axes have the same scale.
    s.radius = length_to_device(*d, std::abs(radius));
    s.fill = b.solid;
    s.fill_colour = b.colour;
    s.stroke = p.style != kPenNone;
    s.stroke_colour = p.colour;
    s.stroke_width = p.width == 0 ? 1.0 : length_to_device(*d, p.width);
    s.clip = d->clip;
    canvases[d->window].shapes.push_back(s);
}

void canvas_text_out(CanvasHandle dc, int x, int y, const std::string &text)
{
    DeviceContext *d = find_dc(dc);
    if (!d)
        return;
    record(*d, "text " + point_text(x, y) + " \"" + text + "\" " + text_state(*d) + " align " + align_text(d->align));
    // Unlike a line or circle, a text takes nothing from pen or brush; its colour is the context's
    // text colour.
    Shape s = text_shape(*d, Shape::label, text);
    to_device(*d, x, y, s.x1, s.y1);
    s.align = d->align;
    canvases[d->window].shapes.push_back(s);
}

// The rectangle only places the text: lines are not wrapped to its width, and the picture cuts
// them at the context's clip, not at the rectangle.
void canvas_draw_text(CanvasHandle dc, const std::string &text, const HostRect &rect, unsigned format)
{
    DeviceContext *d = find_dc(dc);
    if (!d)
        return;
    const char *horizontal = (format & 3u) == kTextRight ? "right" : (format & 3u) == kTextCenter ? "center" : "left";
    record(*d, "text in " + point_text(rect.left, rect.top) + "-" + point_text(rect.right, rect.bottom) + " \"" + text +
                   "\" " + text_state(*d) + " align " + horizontal + " top");
    Shape s = text_shape(*d, Shape::text_box, text);
    to_device(*d, rect.left, rect.top, s.x1, s.y1);
    to_device(*d, rect.right, rect.bottom, s.x2, s.y2);
    // A negative scale turns the rectangle over. Sorting the corners keeps x1 the left edge and y1
    // the top, from which svg_of places the lines.
    if (s.x2 < s.x1)
        std::swap(s.x1, s.x2);
    if (s.y2 < s.y1)
        std::swap(s.y1, s.y2);
    s.align = format;
    canvases[d->window].shapes.push_back(s);
}

// platform/desktop/canvas.h — drawing into a dialog's statics, in the
// manner of a window's device context.
//
// A static of an open dialog (dialog_item) is a canvas: invalidating and
// updating it clears it; a device context taken from it draws into it until
// it is released.  A device context starts with the pixel mapping (logical =
// device, y down), the black one-pixel pen, the white brush, the dialog
// font (16 pixels high), black text on an opaque background and left/top
// alignment.  The isotropic mapping maps the window extent onto the
// viewport extent with the smaller of the two scales on both axes, each
// axis keeping its sign; the window origin is (0, 0).  Pens of width 0 are
// one pixel wide, wider ones scale with the mapping.
//
// Transcript lines "canvas <dialog> <id> ...", in logical units as the
// caller gives them: "clear", "clip (L,T)-(R,B)" (device pixels), "map
// isotropic|pixels", "window extent X,Y", "viewport extent X,Y",
// "viewport origin X,Y", and the primitives with what draws them:
//   line (X1,Y1)-(X2,Y2) pen solid W #rrggbb     (or "pen none")
//   circle (X,Y) R brush solid #rrggbb pen ...     (or "brush none")
//   text (X,Y) "TEXT" font "FACE" H W colour #rrggbb opaque|transparent align left|center|right top|bottom|baseline
//   text in (L,T)-(R,B) "TEXT" font ... colour ... opaque|transparent align left|center|right top
// When the documents' environment names a canvas folder
// (HostEnvironment::canvas_svg_folder), releasing a device context writes
// the canvas as it then stands into "<nnnn>-<dialog>-<id>.svg" there
// (numbered on from the highest number present) and records "svg <path>".
#pragma once

#include <cstdint>
#include <string>

#include "platform/cadhost/cadhost.h"

using CanvasHandle = std::int64_t;   // a device context; 0 = none
using DrawingObject = std::int64_t;  // a pen, brush or font; 0 = none

// Colours as red + 256 green + 65536 blue.
constexpr std::uint32_t canvas_rgb(int red, int green, int blue)
{
    return static_cast<std::uint32_t>(red & 0xFF) | (static_cast<std::uint32_t>(green & 0xFF) << 8) |
           (static_cast<std::uint32_t>(blue & 0xFF) << 16);
}

// -- the static's window --
void dialog_item_invalidate(WindowHandle window);
// Clears an invalidated static.
void dialog_item_update(WindowHandle window);
// (0, 0, width, height) in pixels; false for a window that is no static of
// an open dialog.
bool dialog_item_client_rect(WindowHandle window, HostRect &rect);

// -- device contexts --
CanvasHandle canvas_get_dc(WindowHandle window);   // 0 for a window that is no canvas
void canvas_release_dc(WindowHandle window, CanvasHandle dc);

// Clip to the rectangle (logical units of the current mapping); the clip
// only narrows.
void canvas_intersect_clip(CanvasHandle dc, int left, int top, int right, int bottom);
constexpr int kMapPixels = 1;
constexpr int kMapIsotropic = 7;
int canvas_set_map_mode(CanvasHandle dc, int mode);   // the previous mode
void canvas_set_window_extent(CanvasHandle dc, int x, int y);
void canvas_set_viewport_extent(CanvasHandle dc, int x, int y);
void canvas_set_viewport_origin(CanvasHandle dc, int x, int y);

// -- drawing objects --
constexpr int kPenSolid = 0;
constexpr int kPenNone = 5;
DrawingObject canvas_create_pen(int style, int width, std::uint32_t colour);
DrawingObject canvas_create_solid_brush(std::uint32_t colour);
struct CanvasFont {
    int height = 0;             // logical units; the sign is not looked at
    int weight = 400;           // 700 bold
    int charset = 0;            // 0 ANSI
    int output_precision = 0;   // 4 TrueType
    int clip_precision = 0;     // 32 always TrueType
    std::string face;
};
DrawingObject canvas_create_font(const CanvasFont &font);
// Stock objects, never deleted.
constexpr int kStockNullPen = 8;
DrawingObject canvas_stock_object(int which);
// Selects object into dc: the previously selected object of its kind, or 0
// for an unknown object.
DrawingObject canvas_select(CanvasHandle dc, DrawingObject object);
// Deletes a created object; false when it is selected into a device context
// or unknown.
bool canvas_delete_object(DrawingObject object);

// -- text settings (each gives the previous value) --
std::uint32_t canvas_set_text_colour(CanvasHandle dc, std::uint32_t colour);
constexpr int kTransparent = 1;
constexpr int kOpaque = 2;
int canvas_set_background_mode(CanvasHandle dc, int mode);
constexpr unsigned kAlignLeft = 0, kAlignRight = 2, kAlignCenter = 6;
constexpr unsigned kAlignTop = 0, kAlignBottom = 8, kAlignBaseline = 24;
unsigned canvas_set_text_align(CanvasHandle dc, unsigned align);

// -- primitives --
void canvas_move_to(CanvasHandle dc, int x, int y);
// A line from the current position, which moves to (x, y).
void canvas_line_to(CanvasHandle dc, int x, int y);
// A circle filled with the brush and outlined with the pen.
void canvas_circle(CanvasHandle dc, int x, int y, int radius);
// Text anchored at (x, y) by the text alignment.
void canvas_text_out(CanvasHandle dc, int x, int y, const std::string &text);
// Text in a rectangle, "\n" starting a new line.
constexpr unsigned kTextLeft = 0, kTextCenter = 1, kTextRight = 2;
void canvas_draw_text(CanvasHandle dc, const std::string &text, const HostRect &rect, unsigned format);

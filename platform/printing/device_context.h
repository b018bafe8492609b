// platform/printing/device_context.h — printer settings, printer device
// contexts and what a program draws on them.
//
// A device context belongs to one virtual printer (printers.h) in the
// orientation of its settings.  Between start_doc and end_doc every call is
// recorded as one line of the document's journal, in device pixels, and
// drawn into the document's PDF: text in Courier or Courier-Bold scaled to
// the font's advance with its baseline at y + ascent, lines stroked with the
// pen's width, pictures as RGB images on their target; a point is
// (pixel + physical offset) x 72 / dpi.  Each document writes
// <nnnn>-<name>.pdf and <nnnn>-<name>.journal into the output folder,
// numbered on from the highest number present there and never overwriting a
// file; a document never ended gets the journal line "unfinished" (with the
// pages ended so far in its PDF) when its device context is deleted or the
// program ends.
//
// Fonts are fixed-pitch: the advance is the requested width (0.6 x |height|
// for width 0), the text height round(1.1328 x |height|), the ascent
// round(0.8325 x |height|), no leading; weight 600 and up is bold; a text's
// extent is its characters times the advance.  A character-stream printer
// has no font choice: its text is always in its default font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// -- printer settings (the DEVMODE and DEVNAMES of a print dialog) --
constexpr std::uint32_t DM_ORIENTATION = 0x1;
constexpr short DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2;

struct DeviceMode {
    std::string device_name;
    std::uint32_t fields = 0;            // DM_ORIENTATION: the orientation is set
    short orientation = DMORIENT_PORTRAIT;
};

struct DeviceNames {
    std::string driver, device, output;
};

struct PrinterHandle;

// The printer of that name, or nullptr when there is none or it cannot be
// opened.
PrinterHandle *open_printer(const char *device_name);
void close_printer(PrinterHandle *printer);

// The printer's full settings (in_mode == nullptr), or in_mode merged into
// them: the fields the printer supports are taken.  nullptr on failure.
std::unique_ptr<DeviceMode> document_properties(PrinterHandle *printer, const DeviceMode *in_mode);

// The printer's settings as a print dialog returns them (its own orientation).
std::unique_ptr<DeviceMode> default_device_mode(const std::string &printer_name);

// -- device contexts --
struct DeviceContext;

// A device context of the named printer with the given settings (nullptr:
// its own); nullptr when the printer does not exist or cannot be opened.
DeviceContext *create_dc(const char *device_name, const DeviceMode *mode);

// Deletes the context (ending an open document as unfinished); false for
// nullptr.
bool delete_dc(DeviceContext *dc);

enum DeviceCap {
    TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90,
    PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113
};
constexpr int DT_RASPRINTER = 2, DT_CHARSTREAM = 4;

int get_device_caps(DeviceContext *dc, DeviceCap cap);

// -- fonts --
constexpr int FW_NORMAL = 400, FW_BOLD = 700;
constexpr int ANSI_CHARSET = 0, FIXED_PITCH = 1, OUT_DEFAULT_PRECIS = 0, CLIP_DEFAULT_PRECIS = 0,
              DEFAULT_QUALITY = 0;

struct FontRequest {
    int height = 0;            // < 0: character height, > 0: cell height, 0: the default font's (pixels)
    int width = 0;             // advance in pixels, 0: 0.6 x |height|
    int weight = FW_NORMAL;
    bool italic = false, underline = false, strike_out = false;
    int charset = ANSI_CHARSET;
    int out_precision = OUT_DEFAULT_PRECIS, clip_precision = CLIP_DEFAULT_PRECIS, quality = DEFAULT_QUALITY;
    int pitch_and_family = FIXED_PITCH;
    const char *face_name = nullptr;
};

struct Font;
Font *create_font(const FontRequest &request);
bool delete_font(Font *font);

// Selects the font (nullptr: the device's default font); returns the font
// selected before (nullptr for the default one).
Font *select_font(DeviceContext *dc, Font *font);

struct TextMetrics {
    int height = 0, ascent = 0, descent = 0, internal_leading = 0, external_leading = 0;
    int average_char_width = 0, max_char_width = 0, weight = 0;
};
bool get_text_metrics(DeviceContext *dc, TextMetrics *metrics);

struct TextExtent {
    int width = 0, height = 0;
};
// The extent of length bytes of text in the selected font; a tab reaches
// the next multiple of 8 advances.
TextExtent get_tabbed_text_extent(DeviceContext *dc, const char *text, int length);

constexpr int TRANSPARENT = 1, OPAQUE = 2;
// Returns the mode before; 0 on failure.
int set_bk_mode(DeviceContext *dc, int mode);

bool text_out(DeviceContext *dc, int x, int y, const char *text, int length);

// -- pens and lines --
constexpr int PS_SOLID = 0;
struct Pen;
Pen *create_pen(int style, int width, std::uint32_t colour);   // colour 0x00BBGGRR; width 0: one pixel
bool delete_pen(Pen *pen);
Pen *select_pen(DeviceContext *dc, Pen *pen);                  // nullptr: the default black pen of width 1
bool move_to(DeviceContext *dc, int x, int y);
bool line_to(DeviceContext *dc, int x, int y);

// -- documents and pages: > 0 on success, <= 0 on failure --
struct DocInfo {
    const char *document_name = nullptr;
};
int start_doc(DeviceContext *dc, const DocInfo &info);
int start_page(DeviceContext *dc);
int end_page(DeviceContext *dc);
int end_doc(DeviceContext *dc);

// -- pictures --
constexpr unsigned DIB_RGB_COLORS = 0;
constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// Draws the source rectangle (rows counted from the bottom for a bottom-up
// picture) of the packed bitmap at info (block_size bytes, pixel data at
// bits inside it) into the target rectangle; the picture is checked by the
// bitmap decoder first.  Returns the number of rows drawn, 0 on failure (a
// picture the decoder refuses, a source outside the picture, a mirrored
// target, a usage or raster operation other than DIB_RGB_COLORS and SRCCOPY).
int stretch_dib_bits(DeviceContext *dc, int x_dest, int y_dest, int width_dest, int height_dest, int x_src,
                     int y_src, int width_src, int height_src, const void *bits, const void *info,
                     std::size_t block_size, unsigned usage, std::uint32_t rop);

// Adds a line to the journal of every open document (message boxes).
void journal_note(const std::string &line);

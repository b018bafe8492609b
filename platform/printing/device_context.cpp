// platform/printing/device_context.cpp — device contexts of the virtual
// printers, the document record (journal and PDF) and the output files.
//
// Every live context is listed, so that documents left open when the
// program ends are still written (as unfinished) by the list's destructor.
#include "platform/printing/device_context.h"

#include "platform/printing/bitmap_decoder.h"
#include "platform/printing/pdf_writer.h"
#include "platform/printing/printers.h"
#include "platform/printing/text_codec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <vector>

// Turns drawing calls on a virtual printer into a journal, flushed line by line, and a PDF held in
// memory until the document is finished. The calls run create_dc, start_doc, start_page, drawing,
// end_page, end_doc; drawing with no page open still reaches an open document's journal, but not
// its PDF. Public calls on a context first look its pointer up in one shared list, which also
// finds the documents left at exit. A context copies the values of a selected font or pen, so it
// can still draw after either is deleted.
struct PrinterHandle {
    PrinterConfig printer;
};

struct Font {
    FontRequest request;   // face_name not kept
};

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    std::uint32_t colour = 0;
};

namespace {

// The font in use on a context, in pixels.
struct ActiveFont {
    int char_height = 0;   // |requested height|
    int advance = 0;
    int weight = FW_NORMAL;
    TextMetrics metrics;
};

// One print job, from start_doc until finish_document destroys it. Finished pages collect in pdf,
// while the page being drawn stays apart in page so that it can still be dropped.
struct Document {
    std::string name;
    std::string base;               // output folder / nnnn-name
    // Opened by create_journal and closed only by finish_document; destroying a Document does not
    // close it.
    std::FILE *journal = nullptr;
    PdfDocument pdf;
    bool page_open = false;
    // Counts pages started, not pages kept: a page lost in end_page still uses up its number.
    int page_number = 0;
    PdfPage page;
};

}  // namespace

// The handles record only what is selected, for the return value of the next select call; drawing
// reads the copies in font and pen. Printer and geometry are also copies, set once in create_dc.
struct DeviceContext {
    PrinterConfig printer;
    PageGeometry geometry;
    Font *font_handle = nullptr;   // nullptr: the default font
    ActiveFont font;
    Pen *pen_handle = nullptr;     // nullptr: the default pen
    Pen pen;
    int bk_mode = OPAQUE;
    int x = 0, y = 0;              // current position
    int calls = 0;                 // document and page calls so far
    std::unique_ptr<Document> document;
};

namespace {

// Declared early because the destructor of LiveContexts calls it before its definition.
void finish_document(DeviceContext *dc, bool ended);

// The live contexts; what is left at the program's end is finished here.
struct LiveContexts {
    std::vector<DeviceContext *> list;
    // Deletes the contexts directly rather than through delete_dc, which would erase from the list
    // while this loop walks it.
    ~LiveContexts()
    {
        for (DeviceContext *dc : list) {
            if (dc->document)
                finish_document(dc, false);
            delete dc;
        }
    }
};
LiveContexts live;

// Compares the pointer with the list without reading through it, so it can be asked about null or
// a context that has already been deleted.
bool is_live(DeviceContext *dc)
{
    return dc && std::find(live.list.begin(), live.list.end(), dc) != live.list.end();
}

// Does nothing when no document is open, which lets callers journal without checking first. The
// flush after each line keeps the journal complete up to the last call even if the program stops
// abruptly.
void journal(DeviceContext *dc, const std::string &line)
{
    if (dc->document && dc->document->journal) {
        std::fputs(line.c_str(), dc->document->journal);
        std::fputc('\n', dc->document->journal);
        std::fflush(dc->document->journal);
    }
}

// Needs printer and geometry already filled in. At 600 dpi the character height is 83 (600 x 10 /
// 72 = 83.3) and the advance 60, giving a text height of 94, an ascent of 69, a descent of 25 and
// an internal leading of 11.
ActiveFont default_font(const DeviceContext *dc)
{
    ActiveFont f;
    if (dc->printer.character_stream) {   // one character cell
        // Here a pixel is a whole character cell, so scaling by dpi does not apply; descent and
        // leading come out as 0 below.
        f.char_height = 1;
        f.advance = 1;
        f.metrics.height = 1;
        f.metrics.ascent = 1;
    } else {                              // 10 points, 10 characters per inch
        f.char_height = std::max(1, static_cast<int>(std::lround(dc->geometry.dpi_y * 10.0 / 72.0)));
        f.advance = std::max(1, static_cast<int>(std::lround(dc->geometry.dpi_x / 10.0)));
        f.metrics.height = static_cast<int>(std::lround(1.1328 * f.char_height));
        f.metrics.ascent = static_cast<int>(std::lround(0.8325 * f.char_height));
    }
    f.metrics.descent = f.metrics.height - f.metrics.ascent;
    f.metrics.internal_leading = f.metrics.height - f.char_height;
    f.metrics.average_char_width = f.metrics.max_char_width = f.advance;
    f.metrics.weight = f.weight;
    return f;
}

// The sign of the height is dropped, so -100 and 100 give the same font: advance 60 when no width
// is asked for, text height 113, ascent 83, descent 30.
ActiveFont font_of(const DeviceContext *dc, const FontRequest &r)
{
    if (r.height == 0)
        return default_font(dc);
    ActiveFont f;
    f.char_height = r.height < 0 ? -r.height : r.height;
    // The lower bound of 1 matters because get_tabbed_text_extent divides by the advance.
    f.advance = r.width > 0 ? r.width : std::max(1, static_cast<int>(std::lround(0.6 * f.char_height)));
    f.weight = r.weight > 0 ? r.weight : FW_NORMAL;
    f.metrics.height = static_cast<int>(std::lround(1.1328 * f.char_height));
    f.metrics.ascent = static_cast<int>(std::lround(0.8325 * f.char_height));
    f.metrics.descent = f.metrics.height - f.metrics.ascent;
    f.metrics.internal_leading = f.metrics.height - f.char_height;
    f.metrics.average_char_width = f.metrics.max_char_width = f.advance;
    f.metrics.weight = f.weight;
    return f;
}

// Pixel 0 is the left edge of the printable area, so the physical offset is added first: pixel 0
// with an offset of 150 at 600 dpi lies at 18 points.
double point_x(const DeviceContext *dc, double px)
{
    return (px + dc->geometry.offset_x) * 72.0 / dc->geometry.dpi_x;
}

// PDF measures y upwards from the bottom of the paper while device pixels run down, hence the
// subtraction: on paper 6600 pixels high at 600 dpi with an offset of 150, pixel row 0 lands at
// 774 points.
double point_y(const DeviceContext *dc, double py)
{
    const PageGeometry &g = dc->geometry;
    return (g.paper_height - py - g.offset_y) * 72.0 / g.dpi_y;
}

// The next document or page call; true when the printer makes this one fail.
bool call_fails(DeviceContext *dc)
{
    // The count belongs to the context and is not reset between documents. With failing_call at 2,
    // start_doc is call 1 and the start_page after it fails; a failing_call of 0 or less disables
    // this.
    ++dc->calls;
    return dc->printer.failing_call > 0 && dc->calls == dc->printer.failing_call;
}

// Works byte by byte, so "a b/c" becomes "a_b_c". Replacing the slash keeps the result a single
// path component, and an empty name becomes "document".
std::string file_name_part(const std::string &name)
{
    std::string out;
    for (char c : name)
        out.push_back((std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') ? c : '_');
    return out.empty() ? "document" : out;
}

// The highest leading number of the names "<digits>-..." in the folder.
long highest_number(const std::string &folder)
{
    long highest = 0;
    // With the error code, a folder that cannot be opened yields no entries and the result is 0,
    // instead of an exception.
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        std::size_t digits = 0;
        // Stopping at 9 digits keeps the value within a 32-bit long for stol. A name with ten
        // leading digits then has a digit where the '-' is expected and is ignored.
        while (digits < name.size() && digits < 9 && std::isdigit(static_cast<unsigned char>(name[digits])))
            ++digits;
        if (digits > 0 && digits < name.size() && name[digits] == '-')
            highest = std::max(highest, std::stol(name.substr(0, digits)));
    }
    return highest;
}

// Creates the journal of a new document under the next free number; the
// PDF's name is reserved with it.  nullptr when the folder cannot be written.
std::FILE *create_journal(const std::string &folder, const std::string &name, std::string &base)
{
    long number = highest_number(folder);
    // The folder may gain files after it was scanned, so a taken number just moves on to the next
    // one, up to 1000 tries.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        ++number;
        char prefix[32];
        // Four digits is a minimum width, not a limit: 12 gives "0012-" and 12345 gives "12345-".
        std::snprintf(prefix, sizeof prefix, "%04ld-", number);
        std::string candidate = folder + "/" + prefix + file_name_part(name);
        std::error_code ec;
        // A PDF may exist without its journal, so its name is tested separately before the journal
        // is created.
        if (std::filesystem::exists(candidate + ".pdf", ec))
            continue;
        // O_EXCL makes the existence test and the creation one step, so two programs printing into
        // the same folder cannot both take the same journal name.
        int fd = ::open((candidate + ".journal").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            // Only a name already in use is worth another number; other errors, such as a missing
            // folder, would repeat for each one.
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        base = candidate;
        return fdopen(fd, "w");
    }
    return nullptr;
}

// Moves the page into the PDF when keep is set, otherwise discards it. Either way the page is
// reset and marked closed, so calling it with no page open adds nothing.
void close_page(Document &d, bool keep)
{
    if (d.page_open && keep)
        d.pdf.pages.push_back(std::move(d.page));
    d.page = PdfPage{};
    d.page_open = false;
}

// Writes the PDF and closes the journal; an unended document is marked.
void finish_document(DeviceContext *dc, bool ended)
{
    Document &d = *dc->document;
    if (!ended) {
        // The page still open is dropped, so an unfinished document's PDF holds just the pages
        // that end_page completed.
        close_page(d, false);
        journal(dc, "unfinished");
    }
    std::string bytes = pdf_document_bytes(d.pdf);
    // The "x" makes opening fail if the file already exists, so an existing PDF is reported and
    // left alone rather than overwritten.
    std::FILE *out = std::fopen((d.base + ".pdf").c_str(), "wbx");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        std::fprintf(stderr, "printer: cannot write '%s.pdf'\n", d.base.c_str());
    if (out)
        std::fclose(out);
    if (d.journal)
        std::fclose(d.journal);
    // Destroys the document, so the reference d and any Document pointer held by a caller are dead
    // from here on. The context can then start another document.
    dc->document.reset();
}

std::string number_text(int v)
{
    return std::to_string(v);
}

}  // namespace

// -- printers and settings --

PrinterHandle *open_printer(const char *device_name)
{
    const PrinterConfig *p = device_name ? find_printer(device_name) : nullptr;
    if (!p || p->open_fails)
        return nullptr;
    // The handle holds its own copy of the configuration; the caller releases it with
    // close_printer.
    return new PrinterHandle{*p};
}

void close_printer(PrinterHandle *printer)
{
    delete printer;
}

std::unique_ptr<DeviceMode> document_properties(PrinterHandle *printer, const DeviceMode *in_mode)
{
    if (!printer)
        return nullptr;
    auto mode = std::make_unique<DeviceMode>();
    mode->device_name = printer->printer.name;
    mode->fields = DM_ORIENTATION;
    mode->orientation = printer->printer.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // The requested orientation is taken only if its field bit is set and its value is one of the
    // two known ones; otherwise the printer's own stays.
    if (in_mode && (in_mode->fields & DM_ORIENTATION) &&
        (in_mode->orientation == DMORIENT_PORTRAIT || in_mode->orientation == DMORIENT_LANDSCAPE))
        mode->orientation = in_mode->orientation;
    return mode;
}

std::unique_ptr<DeviceMode> default_device_mode(const std::string &printer_name)
{
    // Unlike open_printer, this does not look at open_fails, so a printer that refuses to open
    // still reports its settings.
    const PrinterConfig *p = find_printer(printer_name);
    if (!p)
        return nullptr;
    auto mode = std::make_unique<DeviceMode>();
    mode->device_name = p->name;
    mode->fields = DM_ORIENTATION;
    mode->orientation = p->landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    return mode;
}

// -- device contexts --

DeviceContext *create_dc(const char *device_name, const DeviceMode *mode)
{
    const PrinterConfig *p = device_name ? find_printer(device_name) : nullptr;
    if (!p || p->open_fails)
        return nullptr;
    bool landscape = p->landscape;
    // Once the field bit is set, any orientation other than DMORIENT_LANDSCAPE counts as portrait.
    // Without the bit the printer's own orientation holds.
    if (mode && (mode->fields & DM_ORIENTATION))
        landscape = mode->orientation == DMORIENT_LANDSCAPE;
    auto *dc = new DeviceContext;
    dc->printer = *p;
    dc->geometry = page_geometry(*p, landscape);
    // Must follow the printer and geometry assignments, since default_font reads both.
    dc->font = default_font(dc);
    live.list.push_back(dc);
    return dc;
}

bool delete_dc(DeviceContext *dc)
{
    if (!is_live(dc))
        return false;
    // The document is finished before the context goes, because finish_document reaches the
    // journal and the PDF through it.
    if (dc->document)
        finish_document(dc, false);
    live.list.erase(std::find(live.list.begin(), live.list.end(), dc));
    delete dc;
    return true;
}

int get_device_caps(DeviceContext *dc, DeviceCap cap)
{
    if (!is_live(dc))
        return 0;
    const PageGeometry &g = dc->geometry;
    switch (cap) {
    case TECHNOLOGY: return dc->printer.character_stream ? DT_CHARSTREAM : DT_RASPRINTER;
    case HORZSIZE: return g.size_width_mm;
    case VERTSIZE: return g.size_height_mm;
    case HORZRES: return g.printable_width;
    case VERTRES: return g.printable_height;
    case LOGPIXELSX: return g.dpi_x;
    case LOGPIXELSY: return g.dpi_y;
    case PHYSICALWIDTH: return g.paper_width;
    case PHYSICALHEIGHT: return g.paper_height;
    case PHYSICALOFFSETX: return g.offset_x;
    case PHYSICALOFFSETY: return g.offset_y;
    }
    return 0;
}

// -- fonts and text --

Font *create_font(const FontRequest &request)
{
    auto *font = new Font{request};
    // The copied pointer still refers to the caller's string, which may not outlive this font, so
    // it is cleared.
    font->request.face_name = nullptr;
    return font;
}

bool delete_font(Font *font)
{
    if (!font)
        return false;
    // Clearing the handles prevents a later select_font from returning a pointer to a deleted
    // font.
    for (DeviceContext *dc : live.list)
        if (dc->font_handle == font)
            dc->font_handle = nullptr;   // the context keeps the font's metrics it copied
    delete font;
    return true;
}

Font *select_font(DeviceContext *dc, Font *font)
{
    if (!is_live(dc))
        return nullptr;
    Font *before = dc->font_handle;
    // The handle is never set on such a printer, so the value returned here is nullptr.
    if (dc->printer.character_stream)
        return before;   // no font choice
    dc->font_handle = font;
    dc->font = font ? font_of(dc, font->request) : default_font(dc);
    // The change is journalled only while a document is open; a font chosen before start_doc
    // leaves no line.
    if (font)
        journal(dc, "font " + number_text(dc->font.char_height) + " " + number_text(dc->font.advance) + " " +
                        number_text(dc->font.weight));
    else
        journal(dc, "font default");
    return before;
}

bool get_text_metrics(DeviceContext *dc, TextMetrics *metrics)
{
    if (!is_live(dc) || !metrics)
        return false;
    *metrics = dc->font.metrics;
    return true;
}

TextExtent get_tabbed_text_extent(DeviceContext *dc, const char *text, int length)
{
    TextExtent e;
    if (!is_live(dc) || !text || length < 0)
        return e;
    std::u32string chars = decode_printer_text(text, static_cast<std::size_t>(length));
    const int advance = dc->font.advance;
    long width = 0;
    // A tab moves to the next stop even from exactly on one. With an advance of 60 the stops are
    // 480 apart, so "ab", a tab and "c" measure 120, 480, then 540.
    for (char32_t c : chars)
        width = c == U'\t' ? (width / (8L * advance) + 1) * 8L * advance : width + advance;
    e.width = static_cast<int>(std::min<long>(width, 2147483647L));
    e.height = dc->font.metrics.height;
    return e;
}

int set_bk_mode(DeviceContext *dc, int mode)
{
    // Valid modes are 1 and 2, which leaves 0 free to signal failure.
    if (!is_live(dc) || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int before = dc->bk_mode;
    dc->bk_mode = mode;
    return before;
}

bool text_out(DeviceContext *dc, int x, int y, const char *text, int length)
{
    // The length counts bytes, not characters, and null text is accepted only with length 0.
    if (!is_live(dc) || (!text && length > 0) || length < 0)
        return false;
    std::u32string chars = decode_printer_text(text ? text : "", static_cast<std::size_t>(length));
    journal(dc, "text " + number_text(x) + " " + number_text(y) + " " + journal_quote(utf8_of(chars)));
    Document *d = dc->document.get();
    if (d && d->page_open && !chars.empty()) {
        double advance_pt = dc->font.advance * 72.0 / dc->geometry.dpi_x;
        // Courier glyphs are 0.6 of the font size wide, so dividing the advance by 0.6 gives the
        // size: 60 pixels at 600 dpi are 7.2 points, hence size 12. The baseline lies one ascent
        // below y, so y 100 with ascent 69 is drawn at row 169.
        pdf_add_text(d->page, point_x(dc, x), point_y(dc, static_cast<double>(y) + dc->font.metrics.ascent),
                     advance_pt / 0.6, dc->font.weight >= 600, winansi_of(chars));
    }
    return true;
}

// -- pens and lines --

Pen *create_pen(int style, int width, std::uint32_t colour)
{
    return new Pen{style, width > 0 ? width : 1, colour};
}

bool delete_pen(Pen *pen)
{
    if (!pen)
        return false;
    // As with fonts, only the handle is cleared; the context goes on drawing with its copy of the
    // pen.
    for (DeviceContext *dc : live.list)
        if (dc->pen_handle == pen)
            dc->pen_handle = nullptr;
    delete pen;
    return true;
}

Pen *select_pen(DeviceContext *dc, Pen *pen)
{
    if (!is_live(dc))
        return nullptr;
    Pen *before = dc->pen_handle;
    dc->pen_handle = pen;
    dc->pen = pen ? *pen : Pen{};
    return before;
}

bool move_to(DeviceContext *dc, int x, int y)
{
    if (!is_live(dc))
        return false;
    dc->x = x;
    dc->y = y;
    return true;
}

bool line_to(DeviceContext *dc, int x, int y)
{
    if (!is_live(dc))
        return false;
    journal(dc, "line " + number_text(dc->x) + " " + number_text(dc->y) + " " + number_text(x) + " " +
                    number_text(y) + " width " + number_text(dc->pen.width));
    Document *d = dc->document.get();
    if (d && d->page_open) {
        // Width is scaled by the vertical resolution whatever the line's direction: 5 pixels at
        // 600 dpi make 0.6 points.
        double width_pt = dc->pen.width * 72.0 / dc->geometry.dpi_y;
        std::uint32_t c = dc->pen.colour;
        // Red sits in the lowest byte of the colour, so 0x000000FF is passed as 1.0, 0.0, 0.0.
        pdf_add_line(d->page, point_x(dc, dc->x), point_y(dc, dc->y), point_x(dc, x), point_y(dc, y), width_pt,
                     (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
    }
    // The end becomes the new current position even when nothing was drawn, so successive calls
    // trace a connected path.
    dc->x = x;
    dc->y = y;
    return true;
}

// -- documents and pages --

int start_doc(DeviceContext *dc, const DocInfo &info)
{
    if (!is_live(dc))
        return -1;
    // call_fails comes first so that the call is counted even when it is refused because a
    // document is already open.
    if (call_fails(dc) || dc->document)
        return -1;
    std::string name = info.document_name ? info.document_name : "";
    std::string folder = printing_setup().output_folder.empty() ? "." : printing_setup().output_folder;
    auto d = std::make_unique<Document>();
    d->name = name;
    d->journal = create_journal(folder, name, d->base);
    if (!d->journal) {
        std::fprintf(stderr, "printer: no document can be written into '%s'\n", folder.c_str());
        return -1;
    }
    // The document must be attached before the next line is journalled, since journal() finds the
    // file through the context. Until then a failure leaves the context without a document.
    dc->document = std::move(d);
    const PageGeometry &g = dc->geometry;
    journal(dc, "start-document " + journal_quote(name) + " printer " + journal_quote(dc->printer.name) +
                    (g.landscape ? " landscape" : " portrait") + " paper " + number_text(g.paper_width) + "x" +
                    number_text(g.paper_height) + " printable " + number_text(g.printable_width) + "x" +
                    number_text(g.printable_height) + " offset " + number_text(g.offset_x) + " " +
                    number_text(g.offset_y) + " dpi " + number_text(g.dpi_x) + "x" + number_text(g.dpi_y));
    return 1;
}

int start_page(DeviceContext *dc)
{
    if (!is_live(dc))
        return -1;
    // Counted before the document is checked, so a call made without a document still advances the
    // failure count.
    bool fails = call_fails(dc);
    Document *d = dc->document.get();
    if (!d)
        return -1;
    // Starting a page while one is open fails but leaves the open page and its content in place.
    if (fails || d->page_open) {
        journal(dc, "start-page failed");
        return -1;
    }
    d->page_open = true;
    d->page = PdfPage{};
    // The PDF page covers the whole paper, not just the printable area: 5100 pixels at 600 dpi
    // give 612 points.
    d->page.width = dc->geometry.paper_width * 72.0 / dc->geometry.dpi_x;
    d->page.height = dc->geometry.paper_height * 72.0 / dc->geometry.dpi_y;
    ++d->page_number;
    journal(dc, "start-page " + number_text(d->page_number));
    return 1;
}

int end_page(DeviceContext *dc)
{
    if (!is_live(dc))
        return -1;
    bool fails = call_fails(dc);
    Document *d = dc->document.get();
    if (!d)
        return -1;
    if (fails || !d->page_open) {
        journal(dc, "end-page failed");
        close_page(*d, false);   // the page is lost
        return -1;
    }
    journal(dc, "end-page " + number_text(d->page_number));
    close_page(*d, true);
    return 1;
}

int end_doc(DeviceContext *dc)
{
    if (!is_live(dc))
        return -1;
    bool fails = call_fails(dc);
    Document *d = dc->document.get();
    if (!d)
        return -1;
    // The document stays open with its page, so end_doc can be called again; if it is not,
    // deleting the context finishes it as unfinished.
    if (fails) {
        journal(dc, "end-document failed");
        return -1;
    }
    // A page still open is kept here, although no "end-page" line is written for it.
    close_page(*d, true);
    journal(dc, "end-document");
    finish_document(dc, true);
    return 1;
}

// -- pictures --

int stretch_dib_bits(DeviceContext *dc, int x_dest, int y_dest, int width_dest, int height_dest, int x_src,
                     int y_src, int width_src, int height_src, const void *bits, const void *info,
                     std::size_t block_size, unsigned usage, std::uint32_t rop)
{
    if (!is_live(dc))
        return 0;
    journal(dc, "image " + number_text(x_dest) + " " + number_text(y_dest) + " " + number_text(width_dest) + " " +
                    number_text(height_dest) + " source " + number_text(x_src) + " " + number_text(y_src) + " " +
                    number_text(width_src) + " " + number_text(height_src));
    const auto *block = static_cast<const unsigned char *>(info);
    const auto *pixels = static_cast<const unsigned char *>(bits);
    DecodedBitmap picture;
    // The pixel position is passed on as an offset from info, so bits must point into the same
    // block. The tests run left to right: null and order are settled before the subtraction, and
    // the decoder runs last.
    bool usable = usage == DIB_RGB_COLORS && rop == SRCCOPY && block && pixels && pixels >= block &&
                  static_cast<std::size_t>(pixels - block) <= block_size &&
                  bitmap_decode(block, block_size, static_cast<std::size_t>(pixels - block), picture);
    // the source within the picture, the target not mirrored or empty
    usable = usable && x_src >= 0 && y_src >= 0 && width_src > 0 && height_src > 0 &&
             static_cast<long>(x_src) + width_src <= picture.width &&
             static_cast<long>(y_src) + height_src <= picture.height && width_dest > 0 && height_dest > 0;
    if (!usable) {
        journal(dc, "image refused");
        return 0;
    }
    Document *d = dc->document.get();
    if (d && d->page_open) {
        // rows of a bottom-up picture are counted from its bottom
        int top = picture.top_down ? y_src : picture.height - y_src - height_src;
        PdfImage image;
        image.width = width_src;
        image.height = height_src;
        image.rgb.resize(static_cast<std::size_t>(width_src) * height_src * 3);
        // Both buffers hold 3 bytes per pixel with no row padding. The source steps by the full
        // picture width and the target by the cut-out width, so each row is copied separately.
        for (int r = 0; r < height_src; ++r)
            std::memcpy(image.rgb.data() + static_cast<std::size_t>(r) * width_src * 3,
                        picture.rgb.data() + (static_cast<std::size_t>(top + r) * picture.width + x_src) * 3,
                        static_cast<std::size_t>(width_src) * 3);
        double w = width_dest * 72.0 / dc->geometry.dpi_x;
        double h = height_dest * 72.0 / dc->geometry.dpi_y;
        // An image is placed by its lower left corner, hence y_dest plus the target height.
        // Scaling is left to the PDF: the samples keep the source size and w and h give the drawn
        // size.
        pdf_add_image(d->page, point_x(dc, x_dest), point_y(dc, static_cast<double>(y_dest) + height_dest), w, h,
                      std::move(image));
    }
    // The row count is returned even when no page was open and nothing was drawn; 0 is kept for a
    // refused picture or context.
    return height_src;
}

void journal_note(const std::string &line)
{
    // Contexts without an open document are skipped inside journal().
    for (DeviceContext *dc : live.list)
        journal(dc, line);
}

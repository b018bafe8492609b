// print/text_printing.cpp — listout's print step: the file from "-f" or the
// dialog, read whole, laid out in rows of the body font between the
// borders, with a footer per page when "-date" or "-name" is given.
//
// Margins are formed in floating point and held within the page before they
// become pixels, so that any border the options accept prints.  A line is
// kept to kTextLineMax characters at every stage.  Every failing page or
// document call ends the printing; a started document is always ended, with
// the pages printed so far.
#include "print/text_printing.h"

#include "common/strings.h"
#include "common/textfile.h"
#include "platform/printing/printers.h"
#include "print/print_frame.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <vector>

static constexpr char kEscape = '\033';

// A margin in pixels from its value in floating point, held within 0..limit.
static int margin_pixels(double value, int limit)
{
    if (!(value > 0))
        return 0;   // negative, or no number
    if (value > limit)
        return limit;
    return static_cast<int>(value);
}

static double pixels_per_mm(DeviceContext *dc)
{
    int vsize = get_device_caps(dc, VERTSIZE);
    return vsize > 0 ? static_cast<double>(get_device_caps(dc, VERTRES)) / vsize : 0.0;
}

TextPageLayout compute_text_layout(DeviceContext *dc)
{
    const PrintOptionTable &o = print_options;
    TextPageLayout L;
    L.hres = get_device_caps(dc, HORZRES);
    L.vres = get_device_caps(dc, VERTRES);
    if (get_device_caps(dc, TECHNOLOGY) != DT_CHARSTREAM) {
        L.ppmm = pixels_per_mm(dc);
        const double mmpp = L.ppmm > 0 ? 1.0 / L.ppmm : 0.0;
        const int offx = get_device_caps(dc, PHYSICALOFFSETX), offy = get_device_caps(dc, PHYSICALOFFSETY);
        const int pw = get_device_caps(dc, PHYSICALWIDTH), ph = get_device_caps(dc, PHYSICALHEIGHT);
        L.x0 = margin_pixels(L.ppmm * (o.left_border - mmpp * offx), L.hres);
        L.y0 = margin_pixels(L.ppmm * (o.top_border - mmpp * offy), L.vres);
        L.bm = margin_pixels(L.ppmm * (o.bottom_border - mmpp * (ph - offy - L.vres)), L.vres);
        L.rm = margin_pixels(L.ppmm * (o.right_border - mmpp * (pw - offx - L.hres)), L.hres);
        L.fb = (o.footer_date || o.footer_name) ? static_cast<int>(L.ppmm * 10) : 0;
    }
    TextMetrics tm;
    get_text_metrics(dc, &tm);
    L.lh = tm.height - static_cast<int>(L.ppmm * 0.593);
    if (L.lh < 1)
        L.lh = 1;   // a font smaller than its leading: rows still advance
    L.lpp = (L.vres - L.fb - L.bm - L.y0) / L.lh;
    L.pen_width = static_cast<int>(L.ppmm * 0.5);
    if (L.pen_width == 0)
        L.pen_width = 1;
    return L;
}

int send_textfile_to_printer()
{
    if (!printer_slot.dc)
        open_printer_dc(2, 1, main_window, printer_slot);
    if (!printer_slot.dc) {
        show_error_and_close("cannot open text printer", "send_textfile_to_printer");
        return -1;
    }
    std::string file;
    if (print_options.file_given)
        file = print_options.file;
    else
        ask_text_file_name(file, find_job_listing_folder(print_options.job_path));
    if (!file.empty())
        print_textfile(printer_slot.dc, file);
    send_message(main_window, WindowMessage::close);
    return 0;
}

void ask_text_file_name(std::string &file, const std::string &start_folder)
{
    OpenFileDialog dialog;
    dialog.owner = main_window;
    dialog.title = "get name of FILE to print";
    dialog.filters = {{"Text Files (*.TXT)", "*.TXT"}, {"All Files(*.*)", "*.*"}};
    dialog.default_extension = "txt";
    dialog.initial_folder = start_folder;
    dialog.flags = OFN_HIDEREADONLY;
    file.clear();
    if (get_open_file_name(dialog) && !dialog.result.empty())
        file = dialog.result[0];
}

void convert_roman8_umlauts(char *buffer, long long length)
{
    for (long long i = 0; i < length; ++i) {
        switch (static_cast<unsigned char>(buffer[i])) {
        case 0xCC: buffer[i] = static_cast<char>(0xE4); break;   // ä
        case 0xCE: buffer[i] = static_cast<char>(0xF6); break;   // ö
        case 0xCF: buffer[i] = static_cast<char>(0xFC); break;   // ü
        case 0xD8: buffer[i] = static_cast<char>(0xC4); break;   // Ä
        case 0xDA: buffer[i] = static_cast<char>(0xD6); break;   // Ö
        case 0xDB: buffer[i] = static_cast<char>(0xDC); break;   // Ü
        case 0xDE: buffer[i] = static_cast<char>(0xDF); break;   // ß
        default: break;
        }
    }
}

int create_print_fonts(DeviceContext *dc)
{
    delete_font(print_fonts.body);
    delete_font(print_fonts.footer);
    print_fonts = PrintFonts{};
    if (get_device_caps(dc, TECHNOLOGY) == DT_CHARSTREAM)
        return 1;
    const double ppmm = pixels_per_mm(dc);
    FontRequest body;
    body.height = -static_cast<int>(ppmm * 3.303);
    body.width = static_cast<int>(ppmm * 1.525);
    body.weight = FW_BOLD;
    print_fonts.body = create_font(body);
    FontRequest footer;
    footer.height = -static_cast<int>(ppmm * 2.3);
    footer.width = static_cast<int>(ppmm * 1.1);
    footer.weight = FW_NORMAL;
    print_fonts.footer = create_font(footer);
    return 0;
}

void draw_text_line(DeviceContext *dc, int x0, int y0, int lh, int row, const char *text, int length, double ppmm)
{
    // -- tabs: each becomes tab-width blanks (nothing for a width of 0 or below) --
    std::string expanded;
    for (int i = 0; i < length && static_cast<int>(expanded.size()) < kTextLineMax; ++i) {
        if (text[i] == '\t') {
            for (int k = 0; k < print_options.tab_width && static_cast<int>(expanded.size()) < kTextLineMax; ++k)
                expanded.push_back(' ');
        } else {
            expanded.push_back(text[i]);
        }
    }
    const int y = y0 + lh * (row - 1);
    if (!print_options.roman8) {
        text_out(dc, x0, y, expanded.data(), static_cast<int>(expanded.size()));
        return;
    }

    // -- underline escapes: each sequence leaves a mark at the next output position --
    std::string out, segment;
    std::vector<int> marks;
    for (std::size_t i = 0; i < expanded.size();) {
        if (expanded[i] != kEscape) {
            segment.push_back(expanded[i++]);
            continue;
        }
        out += segment;
        segment.clear();
        std::size_t skip = 0;
        if (expanded.compare(i, 5, "\033&d3D") == 0)
            skip = 5;
        else if (expanded.compare(i, 4, "\033&d@") == 0)
            skip = 4;
        if (skip == 0) {   // any other escape is dropped
            ++i;
            continue;
        }
        i += skip;
        if (static_cast<int>(marks.size()) < kUnderlineMarks)
            marks.push_back(static_cast<int>(out.size()) + 1);
    }
    out += segment;
    text_out(dc, x0, y, out.data(), static_cast<int>(out.size()));
    if (marks.empty())
        return;

    // -- marks in pairs; an underline left open runs to the line's end --
    int pen_width = static_cast<int>(ppmm * 0.5);
    if (pen_width == 0)
        pen_width = 1;
    Pen *pen = create_pen(PS_SOLID, pen_width, 0);
    Pen *before = select_pen(dc, pen);
    const int yl = y0 + lh * row + pen_width / 2;
    for (std::size_t k = 0; k < marks.size(); k += 2) {
        int m1 = marks[k];
        int m2 = k + 1 < marks.size() ? marks[k + 1] : static_cast<int>(out.size()) + 1;
        int w1 = get_tabbed_text_extent(dc, out.data(), m1 - 1).width;
        int w2 = get_tabbed_text_extent(dc, out.data(), m2 - 1).width;
        move_to(dc, x0 + w1, yl);
        line_to(dc, x0 + w2, yl);
    }
    select_pen(dc, before);
    delete_pen(pen);
}

void draw_page_footer(DeviceContext *dc, const std::string &file, int vres, int bm, int hres, int x0, int rm)
{
    if (!(print_options.footer_date || print_options.footer_name) || !print_fonts.footer)
        return;
    select_font(dc, print_fonts.footer);
    TextMetrics tm;
    get_text_metrics(dc, &tm);
    const int y = vres - tm.external_leading - tm.height - bm;
    if (print_options.footer_date) {
        char date[64] = "";
        std::tm today;
        if (!printing_local_date(&today) || std::strftime(date, sizeof date, "%d:%m:%Y", &today) == 0)
            date[0] = '\0';
        text_out(dc, x0, y, date, static_cast<int>(std::strlen(date)));
    }
    if (print_options.footer_name) {
        const int length = static_cast<int>(file.size());
        const int width = get_tabbed_text_extent(dc, file.c_str(), length).width;
        text_out(dc, hres - width - rm, y, file.c_str(), length);
    }
}

// The printing of the lines once the document is started; false when a
// page call failed (no page is open then).
static bool print_lines(DeviceContext *dc, const std::string &file, const char *buffer, std::int64_t used,
                        const TextPageLayout &L, bool &page_open)
{
    auto footer = [&] {
        if (!print_fonts.body)
            return;
        set_bk_mode(dc, TRANSPARENT);
        draw_page_footer(dc, file, L.vres, L.bm, L.hres, L.x0, L.rm);
        select_font(dc, print_fonts.body);
    };
    auto next_page = [&] {
        page_open = false;
        if (end_page(dc) <= 0 || start_page(dc) <= 0)
            return false;
        page_open = true;
        footer();
        return true;
    };

    int row = 0;
    footer();
    const char *cursor = nullptr;
    std::int64_t offset = 0;
    get_next_text_line(buffer, used, &cursor, &offset, 1, 0);
    while (TextPtr text{get_next_text_line(buffer, used, &cursor, &offset, 1, 1)}) {
        std::string line(text.get(), std::min<std::size_t>(std::strlen(text.get()), kTextLineMax));
        if (!line.empty() && line[0] == '\f') {   // form feed: a new page
            if (line.size() > 150)
                line.resize(150);
            line.erase(0, 1);
            row = 0;
            if (!next_page())
                return false;
            if (line.empty())
                continue;
        }
        if (line == "\n")
            line.clear();
        ++row;
        if (row >= L.lpp) {   // a page holds lpp - 1 lines
            if (!next_page())
                return false;
            row = 1;
        }
        draw_text_line(dc, L.x0, L.y0, L.lh, row, line.data(), static_cast<int>(line.size()), L.ppmm);
    }
    return !print_options.error;
}

int print_textfile(DeviceContext *dc, const std::string &file)
{
    if (!dc)
        return 1;
    // -- read the whole file; a folder is no text file --
    std::FILE *stream = std::fopen(file.c_str(), "rb");
    struct stat st;
    if (stream && (fstat(fileno(stream), &st) != 0 || S_ISDIR(st.st_mode))) {
        std::fclose(stream);
        stream = nullptr;
    }
    if (!stream) {
        std::string text = format_text("Textdatei '%s' kann nicht geoeffnet werden\n", file.c_str());
        show_message(text.c_str());
        return 1;
    }
    std::int64_t used = 0;
    TextPtr buffer{read_textfile_to_buffer(stream, &used, 0)};
    if (!buffer)
        return 1;   // reported; the reader closed the stream
    std::fclose(stream);
    if (print_options.roman8)
        convert_roman8_umlauts(buffer.get(), used);
    if (print_options.remove_file)
        std::remove(file.c_str());

    // -- count the lines: none, no document --
    long count = 0;
    const char *cursor = nullptr;
    std::int64_t offset = 0;
    get_next_text_line(buffer.get(), used, &cursor, &offset, 1, 0);
    while (TextPtr line{get_next_text_line(buffer.get(), used, &cursor, &offset, 1, 1)})
        ++count;
    if (print_options.error)
        return 1;   // a failure was reported and the window is gone
    if (count == 0)
        return 0;

    Font *font_before = nullptr;
    int mode_before = 0;
    if (print_fonts.body) {
        font_before = select_font(dc, print_fonts.body);
        mode_before = set_bk_mode(dc, TRANSPARENT);
    }
    const TextPageLayout L = compute_text_layout(dc);

    DocInfo info;
    info.document_name = "listout";
    if (start_doc(dc, info) > 0) {
        bool page_open = start_page(dc) > 0;
        if (page_open)
            print_lines(dc, file, buffer.get(), used, L, page_open);
        if (print_options.error)
            return 1;   // the context went with the window
        if (page_open)
            end_page(dc);
        end_doc(dc);
    }
    if (print_fonts.body) {
        select_font(dc, font_before);
        set_bk_mode(dc, mode_before);
    }
    return 0;
}

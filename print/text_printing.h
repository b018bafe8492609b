// print/text_printing.h — listout's printing of one text listing: a bold
// fixed-pitch font sized in millimetres, borders measured from the paper
// edge, an optional footer with the date and the file name, page breaks at
// form feeds, and for Roman-8 files ("-ux") the umlauts and the underline
// escapes.
#pragma once

#include <string>

#include "platform/printing/device_context.h"

// TextPageLayout: device pixels unless stated, computed per print run.
struct TextPageLayout {
    double ppmm = 0;        // pixels per mm (0 for a character-stream device)
    int x0 = 0, y0 = 0;     // left and top margin
    int bm = 0, rm = 0;     // bottom and right margin
    int fb = 0;             // footer band
    int lh = 0;             // line height
    int lpp = 0;            // lines per page (a page holds lpp - 1)
    int pen_width = 1;      // underline pen
    int hres = 0, vres = 0; // printable width and height
};

// The longest line kept (as read, after tab expansion, as output).
constexpr int kTextLineMax = 999;
// The most underline marks of one line.
constexpr int kUnderlineMarks = 196;

int send_textfile_to_printer();
void ask_text_file_name(std::string &file, const std::string &start_folder);
int print_textfile(DeviceContext *dc, const std::string &file);
int create_print_fonts(DeviceContext *dc);
void convert_roman8_umlauts(char *buffer, long long length);
void draw_text_line(DeviceContext *dc, int x0, int y0, int lh, int row, const char *text, int length, double ppmm);
void draw_page_footer(DeviceContext *dc, const std::string &file, int vres, int bm, int hres, int x0, int rm);

// The layout of the device with the options' borders and footer.
TextPageLayout compute_text_layout(DeviceContext *dc);

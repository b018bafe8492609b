// platform/printing/printers.h — the virtual printers: what the file named
// by TRAVO_PRINTERS configures, or one A4 raster printer when it is unset.
//
// The printers file holds one statement per line ('#' starts a comment
// line; values with blanks in double quotes):
//   printer NAME            starts a printer; the first one is the default
//   paper A4|A3|A5|Letter|Legal|WxH      paper size (W, H in mm, portrait)
//   resolution DPI|XxY      dots per inch
//   margins MM|L T R B      unprintable margins in mm (portrait sheet)
//   orientation portrait|landscape       orientation of its settings
//   charstream              a character-stream printer; also sets its page
//                           (docs/platform.md), which later lines may change
//   open-fails              the printer cannot be opened
//   fail-call K             its K-th document or page call fails
//   default NAME            the default printer
//   output FOLDER           where the PDFs and journals go (default: the current folder)
//   date YYYY-MM-DD         the local date the printers report
// A file that cannot be read or holds a wrong line is reported on standard
// error, and no printer exists then.
#pragma once

#include <ctime>
#include <string>
#include <vector>

struct PrinterConfig {
    std::string name;
    double paper_width_mm = 210.0, paper_height_mm = 297.0;   // portrait sheet
    int dpi_x = 254, dpi_y = 254;                              // portrait sheet
    double margin_mm[4] = {4.0, 4.0, 4.0, 4.0};                // left, top, right, bottom (portrait)
    bool landscape = false;                                    // orientation of its settings
    bool character_stream = false;
    bool open_fails = false;
    int failing_call = 0;                                      // 0: none
};

struct PrintingSetup {
    std::vector<PrinterConfig> printers;
    std::string default_printer;          // empty: no default printer
    std::string output_folder;            // empty: the current folder
    bool date_given = false;
    std::tm date{};                       // with date_given
};

// The geometry of a printer's page in device pixels for one orientation.
// In landscape the sheet is turned a quarter to the right: its left margin
// becomes the top one and the resolutions swap.
struct PageGeometry {
    int dpi_x = 0, dpi_y = 0;
    int paper_width = 0, paper_height = 0;       // whole sheet
    int offset_x = 0, offset_y = 0;              // unprintable left and top
    int printable_width = 0, printable_height = 0;
    int size_width_mm = 0, size_height_mm = 0;   // printable area in whole mm
    bool landscape = false;
};

// The printers in force (read once from TRAVO_PRINTERS).
const PrintingSetup &printing_setup();

// Reads the setup again from the environment (for tests).
void reload_printing_setup();

// Parses a printers file's text; false with a message naming the line.
bool parse_printers_text(const std::string &text, PrintingSetup &setup, std::string &error);

// The printer of that name, or nullptr.
const PrinterConfig *find_printer(const std::string &name);

// The default printer, or nullptr.
const PrinterConfig *default_printer();

PageGeometry page_geometry(const PrinterConfig &printer, bool landscape);

// The local date of the setup, else today's.  False when it cannot be had.
bool printing_local_date(std::tm *out);

// Splits a line into words at blanks and tabs; a word in double quotes may
// hold blanks.
std::vector<std::string> split_words(const std::string &line);

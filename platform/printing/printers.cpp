// platform/printing/printers.cpp — the printers file, the default printer
// and the page geometry in pixels.
#include "platform/printing/printers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Turns a small text file into the list of printers in force, and computes page sizes in pixels
// from it. The first call that needs the setup loads it into one shared object, and later lookups
// read that object. Text is split into words line by line, and each statement either changes the
// setup as a whole or the printer started last, so the order of lines matters. One wrong line
// discards the entire file and leaves no printers. Lookups hand out pointers into the shared
// object, which a reload replaces.
bool loaded = false;
PrintingSetup current;

// Everything but the name comes from the member defaults of PrinterConfig: A4 at 254 dpi with 4 mm
// margins.
PrinterConfig default_a4()
{
    PrinterConfig p;
    p.name = "Virtual Printer";
    return p;
}

// The built-in setup: one A4 raster printer printing to the current folder.
PrintingSetup builtin_setup()
{
    PrintingSetup s;
    s.printers.push_back(default_a4());
    s.default_printer = s.printers[0].name;
    return s;
}

// The whole word must be a number, so "12mm" fails. Overflow turns into infinity and is refused
// along with "nan". out may be overwritten even when the result is false.
bool parse_number(const std::string &word, double &out)
{
    if (word.empty())
        return false;
    char *end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

bool parse_int(const std::string &word, int &out)
{
    if (word.empty())
        return false;
    char *end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    // strtol clamps an overflowing number to the limits of long, which lie outside this range, so
    // it is refused as well. What passes fits an int.
    if (*end != '\0' || v < -1000000000L || v > 1000000000L)
        return false;
    out = static_cast<int>(v);
    return true;
}

// "AxB" into two numbers.
bool parse_pair(const std::string &word, double &a, double &b)
{
    // Split at the first x: "300x600" gives 300 and 600. A missing half is an empty word, which
    // parse_number refuses.
    std::size_t x = word.find('x');
    if (x == std::string::npos)
        return false;
    return parse_number(word.substr(0, x), a) && parse_number(word.substr(x + 1), b);
}

// Tries the names first, in exact spelling, then width x height such as "100x150", each side from
// 1 to 10000 mm. The printer is changed only on success.
bool parse_paper(const std::string &word, PrinterConfig &p)
{
    struct Named {
        const char *name;
        double w, h;
    };
    static const Named sizes[] = {{"A3", 297, 420},     {"A4", 210, 297},       {"A5", 148, 210},
                                  {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};
    for (const Named &s : sizes) {
        if (word == s.name) {
            p.paper_width_mm = s.w;
            p.paper_height_mm = s.h;
            return true;
        }
    }
    double w, h;
    if (!parse_pair(word, w, h) || w < 1 || h < 1 || w > 10000 || h > 10000)
        return false;
    p.paper_width_mm = w;
    p.paper_height_mm = h;
    return true;
}

bool parse_date(const std::string &word, std::tm &date)
{
    int y, m, d;
    char tail;
    // The extra %c catches trailing text: "2024-05-17" fills three fields, "2024-05-17x" fills
    // four and is refused.
    if (std::sscanf(word.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3)
        return false;
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    date = std::tm{};
    date.tm_year = y - 1900;
    date.tm_mon = m - 1;
    date.tm_mday = d;
    // Noon, with daylight saving left for mktime to work out, keeps an hour's shift from moving
    // the date to a neighbouring day.
    date.tm_hour = 12;
    date.tm_isdst = -1;
    std::mktime(&date);   // fills the week day, normalises an impossible day
    return true;
}

// One statement into the setup; an empty error when it is fine.
std::string parse_statement(const std::vector<std::string> &w, PrintingSetup &s)
{
    const std::string &key = w[0];
    // Counts the words after the keyword.
    auto need = [&](std::size_t n) { return w.size() == n + 1; };
    if (key == "printer") {
        if (!need(1) || w[1].empty())
            return "printer needs a name";
        PrinterConfig p;
        p.name = w[1];
        s.printers.push_back(p);
        // A default statement placed before the first printer keeps its choice; one placed later
        // replaces this one.
        if (s.printers.size() == 1 && s.default_printer.empty())
            s.default_printer = p.name;
        return "";
    }
    if (key == "default") {
        if (!need(1))
            return "default needs a printer name";
        // Not compared with the printers, as the one named may follow further down. A name that
        // stays unknown makes default_printer return nullptr.
        s.default_printer = w[1];
        return "";
    }
    if (key == "output") {
        if (!need(1))
            return "output needs a folder";
        s.output_folder = w[1];
        return "";
    }
    if (key == "date") {
        if (!need(1) || !parse_date(w[1], s.date))
            return "date needs YYYY-MM-DD";
        s.date_given = true;
        return "";
    }
    // The statements from here on change the printer started last, so one must exist.
    if (s.printers.empty())
        return "'" + key + "' before any printer";
    PrinterConfig &p = s.printers.back();
    if (key == "paper") {
        if (!need(1) || !parse_paper(w[1], p))
            return "paper needs A3, A4, A5, Letter, Legal or WxH in mm";
    } else if (key == "resolution") {
        double x, y;
        // The pair is tried first; a single number has no x, falls through to the next branch and
        // counts for both directions.
        if (need(1) && parse_pair(w[1], x, y)) {
        } else if (need(1) && parse_number(w[1], x)) {
            y = x;
        } else {
            return "resolution needs DPI or XxY";
        }
        // The range is checked before the casts to int below, and the lower bound keeps
        // page_geometry from dividing by zero.
        if (x < 1 || y < 1 || x > 10000 || y > 10000 || x != std::floor(x) || y != std::floor(y))
            return "resolution must be whole dots per inch from 1 to 10000";
        p.dpi_x = static_cast<int>(x);
        p.dpi_y = static_cast<int>(y);
    } else if (key == "margins") {
        double m[4];
        if (need(1) && parse_number(w[1], m[0])) {
            m[1] = m[2] = m[3] = m[0];
        } else if (!(need(4) && parse_number(w[1], m[0]) && parse_number(w[2], m[1]) && parse_number(w[3], m[2]) &&
                     parse_number(w[4], m[3]))) {
            return "margins needs MM or L T R B";
        }
        for (int k = 0; k < 4; ++k) {
            if (m[k] < 0)
                return "margins must not be negative";
            // A negative value further on leaves earlier margins already stored, which does no
            // harm because parse_printers_text then drops the whole setup.
            p.margin_mm[k] = m[k];
        }
    } else if (key == "orientation") {
        if (need(1) && w[1] == "portrait")
            p.landscape = false;
        else if (need(1) && w[1] == "landscape")
            p.landscape = true;
        else
            return "orientation needs portrait or landscape";
    } else if (key == "charstream") {
        if (!need(0))
            return "charstream takes no value";
        // The sheet is 8.5 by 11 inches, so 10 by 6 dots per inch make a page of 85 by 66 pixels
        // without margins. Paper, resolution and margin lines given before this one are
        // overwritten.
        p.character_stream = true;
        p.paper_width_mm = 215.9;
        p.paper_height_mm = 279.4;
        p.dpi_x = 10;
        p.dpi_y = 6;
        for (double &m : p.margin_mm)
            m = 0;
    } else if (key == "open-fails") {
        if (!need(0))
            return "open-fails takes no value";
        p.open_fails = true;
    } else if (key == "fail-call") {
        // 0 is the stored value for no failing call, so it cannot be asked for.
        if (!need(1) || !parse_int(w[1], p.failing_call) || p.failing_call < 1)
            return "fail-call needs a call number from 1";
    } else {
        return "unknown statement '" + key + "'";
    }
    return "";
}

}  // namespace

// A quote counts only at the start of a word, and there is no escape for a quote inside one. ""
// gives an empty word, and text right after a closing quote starts a new word.
std::vector<std::string> split_words(const std::string &line)
{
    std::vector<std::string> words;
    std::size_t i = 0, n = line.size();
    while (i < n) {
        // The carriage return counts as a blank because the files are read in binary mode, where
        // lines with Windows endings keep it.
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= n)
            break;
        std::string word;
        if (line[i] == '"') {
            std::size_t close = line.find('"', i + 1);
            // Without a closing quote the word runs to the end of the line; i then passes n and
            // the loop ends.
            if (close == std::string::npos)
                close = n;
            word = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word.push_back(line[i++]);
        }
        words.push_back(word);
    }
    return words;
}

bool parse_printers_text(const std::string &text, PrintingSetup &setup, std::string &error)
{
    // Filled separately and copied over at the end, so setup is untouched when a line is wrong.
    PrintingSetup s;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        std::vector<std::string> words = split_words(line);
        if (words.empty() || words[0][0] == '#')
            continue;
        std::string problem = parse_statement(words, s);
        if (!problem.empty()) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    setup = s;
    return true;
}

// Pointers from find_printer and default_printer must not be kept across this call, since the
// printer list is replaced.
void reload_printing_setup()
{
    loaded = true;
    const char *path = std::getenv("TRAVO_PRINTERS");
    if (!path || !*path) {
        current = builtin_setup();
        return;
    }
    // Emptied first, so an unreadable or wrong file leaves no printer instead of the previous or
    // built-in ones.
    current = PrintingSetup{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "printers file '%s' cannot be read: no printer\n", path);
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    if (!parse_printers_text(text.str(), current, error))
        std::fprintf(stderr, "printers file '%s', %s: no printer\n", path, error.c_str());
}

const PrintingSetup &printing_setup()
{
    if (!loaded)
        reload_printing_setup();
    return current;
}

const PrinterConfig *find_printer(const std::string &name)
{
    // The match is exact, and of two printers with the same name the first is found.
    for (const PrinterConfig &p : printing_setup().printers)
        if (p.name == name)
            return &p;
    return nullptr;
}

const PrinterConfig *default_printer()
{
    return find_printer(printing_setup().default_printer);
}

// Turns the sheet first if needed, then converts to pixels. A default A4 printer has 10 pixels per
// mm: the sheet is 2100 x 2970, the offsets are 40, and the printable area is 2020 x 2890 pixels
// or 202 x 289 mm.
PageGeometry page_geometry(const PrinterConfig &printer, bool landscape)
{
    PageGeometry g;
    g.landscape = landscape;
    double width_mm = printer.paper_width_mm, height_mm = printer.paper_height_mm;
    double left = printer.margin_mm[0], top = printer.margin_mm[1], right = printer.margin_mm[2],
           bottom = printer.margin_mm[3];
    g.dpi_x = printer.dpi_x;
    g.dpi_y = printer.dpi_y;
    if (landscape) {   // turned a quarter to the right: the bottom edge comes to the left
        std::swap(width_mm, height_mm);
        std::swap(g.dpi_x, g.dpi_y);
        // New names are needed because each margin moves into another's place: left, top, right,
        // bottom of 1, 2, 3, 4 become 4, 1, 2, 3.
        double l = bottom, t = left, r = top, b = right;
        left = l, top = t, right = r, bottom = b;
    }
    auto px = [](double mm, int dpi) { return static_cast<int>(std::lround(mm * dpi / 25.4)); };
    g.paper_width = px(width_mm, g.dpi_x);
    g.paper_height = px(height_mm, g.dpi_y);
    g.offset_x = px(left, g.dpi_x);
    g.offset_y = px(top, g.dpi_y);
    // Margins wider than the sheet still leave one pixel, so the size is never zero or negative.
    g.printable_width = std::max(1, g.paper_width - g.offset_x - px(right, g.dpi_x));
    g.printable_height = std::max(1, g.paper_height - g.offset_y - px(bottom, g.dpi_y));
    g.size_width_mm = static_cast<int>(std::lround(g.printable_width * 25.4 / g.dpi_x));
    g.size_height_mm = static_cast<int>(std::lround(g.printable_height * 25.4 / g.dpi_y));
    return g;
}

bool printing_local_date(std::tm *out)
{
    const PrintingSetup &s = printing_setup();
    if (s.date_given) {
        *out = s.date;
        return true;
    }
    std::time_t now = std::time(nullptr);
    return localtime_r(&now, out) != nullptr;
}

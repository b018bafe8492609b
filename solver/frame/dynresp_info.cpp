// solver/frame/dynresp_info.cpp — parse_dynresp_info, its line parsers and
// the overwrite question.
//
// The file is small (at most three spectra of 500 lines and 300 load-case
// lines); it is walked once in line order.  Load cases are counted through
// a sorted copy of the at most 300 numbers the file names, so a load case
// of 2000000000 costs nothing extra.  Messages are formatted whole (paths
// can be long) and leave through the error exit named "ReadDynrespInfo".
#include "solver/frame/dynresp_info.h"

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "common/strings.h"
#include "common/textfile.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/text_numbers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
using Line = TextPtr;

// Prefixes nothing and appends the routine name, so a caller passes the bare message. Since it
// does not return, the parsers below use a pointer or count right after the check that calls it,
// without an else branch.
[[noreturn]] void dyn_error(const std::string &text)
{
    stop_with_error(text + " 'ReadDynrespInfo'");
}

// The line walker of one file.
struct Lines {
    // The block is held by pointer, not copied, so it must outlive the walker. All parsers of a
    // file share one walker, which makes their call order the order of the file's sections.
    const char *block;
    std::int64_t used;
    const char *cursor = nullptr;
    std::int64_t offset = 0;
    // The call with last argument 0 sets the cursor up before the first next(), which passes 1 to
    // advance.
    Lines(const char *b, std::int64_t u) : block(b), used(u) { get_next_text_line(block, used, &cursor, &offset, 0, 0); }
    // The returned Line owns its text and is null once no line is left; a pointer into it dies
    // when the Line is reassigned.
    Line next() { return Line(get_next_text_line(block, used, &cursor, &offset, 0, 1)); }
};

// Copy of a line in a working buffer of 499 characters; false when longer.
bool working_copy(const char *line, char *buf)
{
    // 499 characters and the terminating zero fill the 500-byte buffers of both callers, so the
    // length must be tested before the copy. The copy lets them blank out separators while the
    // caller's line stays intact for messages.
    if (std::strlen(line) > 499)
        return false;
    std::strcpy(buf, line);
    trim_blanks(buf);
    return true;
}

// The text holds exactly one c; it is blanked.
bool blank_single(char *s, char c)
{
    // A missing or repeated c returns false with the text unchanged: "0.1,2" becomes "0.1 2",
    // while "0,1,2" is refused.
    char *p = std::strchr(s, c);
    if (!p || std::strchr(p + 1, c))
        return false;
    *p = ' ';
    return true;
}

// Exactly three whole integers separated by blanks, each fitting int32.
bool three_integers(const char *s, std::int64_t v[3])
{
    const char *p = s;
    for (int i = 0; i < 3; ++i) {
        // Blanks are skipped before each field, so separators that were overwritten with blanks
        // may leave runs of any length.
        while (*p == ' ' || *p == '\t')
            ++p;
        const char *start = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        std::string field(start, static_cast<std::size_t>(p - start));
        // An empty field means fewer than three numbers. The int32 range is tested here because
        // the caller narrows the 64-bit values with a plain cast.
        if (field.empty() || !parse_whole_integer(field.c_str(), &v[i]) || v[i] > INT32_MAX || v[i] < INT32_MIN)
            return false;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    // Anything left after the third number makes the line wrong, so "5 2 3 x" fails although its
    // first three fields are good.
    return *p == '\0';
}
} // namespace

// Finds the German name anywhere in the line, or else the English one, and returns the text after
// the name and any blanks or equals signs: "DIRECTION1 = 1,0,0" gives "1,0,0". A name without a
// value gives an empty string, not null, and callers rely on that difference. The result points
// into line.
const char *get_varfile_entry(const char *line, const char *german, const char *english)
{
    const char *p = std::strstr(line, german);
    std::size_t len = std::strlen(german);
    if (!p) {
        p = std::strstr(line, english);
        len = std::strlen(english);
    }
    if (!p)
        return nullptr;
    p += len;
    while (*p == ' ' || *p == '\t' || *p == '=')
        ++p;
    return p;
}

// Turns the single comma into a blank and reads two numbers, so "0.10,2.5" gives period 0.10 and
// value 2.5. The outputs are written only on success.
int parse_spectrum_line(const char *line, double *period, double *value)
{
    char buf[500];
    if (!working_copy(line, buf))
        return -1;
    // empty, beginning with a letter, or not exactly one comma
    if (buf[0] == '\0' || std::isalpha(static_cast<unsigned char>(buf[0])) || !blank_single(buf, ','))
        return -1;
    // Both numbers start above the 1e19 limit tested below, so one still holding its start value
    // is refused along with negative ones.
    double v[2] = {1e20, 1e20};
    if (!parse_real_list(buf, v, 2))
        return -1;
    for (double x : v)
        if (x > 1e19 || x < 0.0)
            return -1;
    *period = v[0];
    *value = v[1];
    return 0;
}

// Blanks every letter and separator of the line until three integers remain: "L5=R2,MODE3" leaves
// 5, 2 and 3, that is load case 5, direction 2, mode 3. Upper-casing first makes lower-case lines
// equally valid. The outputs are set only when the whole line is good.
int parse_loadcase_line(const char *line, std::int32_t *load_case, std::int32_t *direction, std::int32_t *mode)
{
    char buf[500];
    if (!working_copy(line, buf))
        return -1;
    to_upper(buf);
    if (buf[0] != 'L')
        return -1;
    buf[0] = ' ';
    // This test for a single R works because neither the leading L nor MODE contains that letter;
    // a further word with an R would fail the line.
    if (!blank_single(buf, '=') || !blank_single(buf, 'R') || !blank_single(buf, ','))
        return -1;
    char *word = std::strstr(buf, "MODE");
    if (!word)
        return -1;
    // Only the first MODE is blanked; a second one stays behind as text and fails the integer
    // check.
    std::memset(word, ' ', 4);
    std::int64_t v[3];
    if (!three_integers(buf, v))
        return -1;
    // These are the limits that hold for any file. The upper limits of direction and mode depend
    // on the file and the job, and parse_loadcases applies them.
    if (v[0] < 1 || v[1] < 1 || v[1] > 3 || v[2] < 1)
        return -1;
    *load_case = static_cast<std::int32_t>(v[0]);
    *direction = static_cast<std::int32_t>(v[1]);
    *mode = static_cast<std::int32_t>(v[2]);
    return 0;
}

// -- directions --
static void parse_directions(Lines &lines, const char *path, DynRespInfoRecord &record)
{
    // Reads the three direction lines, which must all be present, though a value may be empty. The
    // resulting count decides which spectra are required and which directions load cases may use,
    // so this has to run before the other sections.
    record.direction_count = 0;
    for (int d = 1; d <= 3; ++d) {
        std::string german = format_text("RICHTUNG%d", d);
        std::string english = format_text("DIRECTION%d", d);
        auto &dir = record.direction[d];
        // 1e20 marks a component as undefined; the loop further down counts a direction only if
        // all three components lie below 1e19.
        dir = {1e20, 1e20, 1e20};
        Line line = lines.next();
        const char *v = line ? get_varfile_entry(line.get(), german.c_str(), english.c_str()) : nullptr;
        if (!v)
            dyn_error(format_text("cannot find variable '%s' in file '%s'", german.c_str(), path));
        std::string value = v;
        if (value.empty())
            continue;   // direction left undefined
        // three numbers separated by exactly two commas
        int commas = static_cast<int>(std::count(value.begin(), value.end(), ','));
        // The commas are counted before they are replaced, since afterwards "1,0,0" and "1 0 0"
        // would look alike.
        std::replace(value.begin(), value.end(), ',', ' ');
        double x[3];
        if (commas != 2 || !parse_real_list(value.c_str(), x, 3))
            dyn_error(format_text("invalid value for variable '%s' in file '%s'", german.c_str(), path));
        dir = {x[0], x[1], x[2]};
    }
    // leading defined directions; a defined one after an undefined one is wrong
    bool gap = false;
    // Directions 1 and 2 given and 3 empty yield a count of 2. With 1 and 3 given and 2 empty, the
    // gap is set at 2 and the run stops at RICHTUNG3.
    for (int d = 1; d <= 3; ++d) {
        const auto &dir = record.direction[d];
        bool defined = dir[0] < 1e19 && dir[1] < 1e19 && dir[2] < 1e19;
        if (defined && gap)
            dyn_error(format_text("wrong value for '%s%d' in file '%s'", "RICHTUNG", d, path));
        if (defined)
            record.direction_count = d;
        else
            gap = true;
    }
}

// -- spectra; false when the file ended before spectrum d (d > count) --
static bool parse_spectrum(Lines &lines, const char *path, int d, DynRespInfoRecord &record)
{
    SpectrumBlock &s = record.spectrum[d];
    s.defined = 0;
    std::string name_de = format_text("SPEKTRUM_R%d_NAME", d), name_en = format_text("SPECTRUM_R%d_NAME", d);
    std::string type_de = format_text("SPEKTRUM_R%d_TYP", d), type_en = format_text("SPECTRUM_R%d_TYPE", d);
    std::string count_de = format_text("SPEKTRUM_R%d_NUMWERTE", d), count_en = format_text("SPECTRUM_R%d_NUMVALUES", d);

    Line line = lines.next();
    if (!line) {
        // Running out of lines is accepted only for a spectrum no defined direction needs. While
        // lines remain, the name line is demanded for spectra 1 to 3 alike, whatever the direction
        // count.
        if (d <= record.direction_count)
            dyn_error(format_text("cannot find variable '%s' in file '%s'", name_de.c_str(), path));
        return false;
    }
    // v points into the current line, so each value is used up before the next line is fetched.
    const char *v = get_varfile_entry(line.get(), name_de.c_str(), name_en.c_str());
    if (!v)
        dyn_error(format_text("cannot find variable '%s' in file '%s'", name_de.c_str(), path));
    // the record holds 199 characters of name
    if (std::strlen(v) > 199)
        dyn_error(format_text("value too long for variable '%s' in file '%s'", name_de.c_str(), path));
    s.name = v;
    s.defined = 1;

    line = lines.next();
    v = line ? get_varfile_entry(line.get(), type_de.c_str(), type_en.c_str()) : nullptr;
    if (!v)
        dyn_error(format_text("cannot find variable '%s' in file '%s'", type_de.c_str(), path));
    std::int64_t type = 0;
    if (!parse_whole_integer(v, &type) || type != 1)
        dyn_error(format_text("wrong value for variable '%s' in file '%s'", type_de.c_str(), path));
    s.type = 1;

    line = lines.next();
    v = line ? get_varfile_entry(line.get(), count_de.c_str(), count_en.c_str()) : nullptr;
    if (!v)
        dyn_error(format_text("cannot find variable '%s' in file '%s'", count_de.c_str(), path));
    std::int64_t count = -1;
    if (!parse_whole_integer(v, &count))
        count = -1;
    // Text that is no whole number was set to -1 above and so gets the same message as a zero or
    // negative count.
    if (count <= 0)
        dyn_error(format_text("wrong value for variable '%s' in file '%s'", count_de.c_str(), path));
    // The limit must be checked before the loop below, which fills the period and value arrays by
    // index from 1.
    if (count > kSpectrumValuesMax)
        dyn_error(format_text("value too high for variable '%s' in file '%s'", count_de.c_str(), path));
    s.value_count = static_cast<std::int32_t>(count);

    for (int i = 1; i <= s.value_count; ++i) {
        line = lines.next();
        if (!line)
            dyn_error(format_text("not enough values for SPECTRUM_R%d in file '%s'", d, path));
        if (parse_spectrum_line(line.get(), &s.period[i], &s.value[i]) != 0)
            dyn_error(format_text("invalid value-line %d for SPECTRUM_R%d in file '%s'", i, d, path));
    }
    return true;
}

// Checks only the spectra of defined directions; further ones have been parsed but their periods
// are not compared. It needs the direction count and all spectra in place.
static void check_spectra(const char *path, const DynRespInfoRecord &record)
{
    for (int d = 1; d <= record.direction_count; ++d) {
        const SpectrumBlock &s = record.spectrum[d];
        if (!s.defined)
            dyn_error(format_text("invalid entries for SPECTRUM_R%d in file '%s'", d, path));
        if (s.value_count < 2)
            dyn_error(format_text("too less values for SPECTRUM_R%d in file '%s'", d, path));
        if (std::abs(s.period[1]) > 1e-5)
            dyn_error(format_text("T must begin with 0.0 seconds for SPECTRUM_R%d in file '%s'", d, path));
        // Equal neighbours are refused too: periods 0.0, 0.1, 0.1 stop at i = 3.
        for (int i = 2; i <= s.value_count; ++i)
            if (s.period[i] <= s.period[i - 1])
                dyn_error(format_text("T must be sorted in increasing order for SPECTRUM_R%d in file '%s'", d, path));
    }
}

// -- load-case lines up to ENDE_L / END_L --
static void parse_loadcases(Lines &lines, const char *path, const GLV &glv, DynRespInfoRecord &record)
{
    record.loadcase_count = 0;
    for (;;) {
        Line line = lines.next();
        if (!line)
            dyn_error(format_text("missing data (after loadcases) in file '%s'", path));
        // The end mark is compared on an upper-cased copy, because the error message quotes the
        // line as written.
        std::string upper = line.get();
        to_upper(upper.data());
        if (upper == "ENDE_L" || upper == "END_L")
            break;
        DynRespLoadcaseLine entry;
        if (parse_loadcase_line(line.get(), &entry.load_case, &entry.direction, &entry.mode) != 0)
            dyn_error(format_text("invalid value-line '%s' for loadcases in file '%s'", line.get(), path));
        // the record holds 300 lines
        if (record.loadcase_count >= kDynrespLinesMax)
            dyn_error(format_text("more than %d loadcase lines in file '%s'", kDynrespLinesMax, path));
        record.loadcase[static_cast<std::size_t>(++record.loadcase_count)] = entry;
    }
    if (record.loadcase_count == 0)
        dyn_error(format_text("no valid loadcases defined in file '%s'", path));
    // Runs after all lines are stored, so a syntax error in a later line is reported before a
    // direction or mode out of range.
    for (int i = 1; i <= record.loadcase_count; ++i) {
        const auto &e = record.loadcase[static_cast<std::size_t>(i)];
        if (e.direction > record.direction_count)
            dyn_error(format_text("direction %d cannot be used for loadcases in file '%s':\n", e.direction, path));
        if (e.mode > glv[8])
            dyn_error(format_text("modes > %d not possible for loadcases in file '%s':\n", glv[8], path));
    }
    // load cases named more than once, ascending
    std::vector<std::int32_t> named;
    for (int i = 1; i <= record.loadcase_count; ++i)
        named.push_back(record.loadcase[static_cast<std::size_t>(i)].load_case);
    std::sort(named.begin(), named.end());
    std::string repeated;
    for (std::size_t i = 1; i < named.size(); ++i) {
        // In sorted order a repeat equals its predecessor; the look two places back reports it
        // only once. From 3,5,5,5,7,7 comes "5,7": the third 5 is skipped. The test i < 2 keeps
        // the index from going below zero.
        if (named[i] == named[i - 1] && (i < 2 || named[i - 2] != named[i])) {
            if (!repeated.empty())
                repeated += ",";
            repeated += std::to_string(named[i]);
        }
    }
    if (!repeated.empty())
        dyn_error(format_text("the following loadcase(s) are defined more than once in file '%s':\n", path) + repeated);
}

void parse_dynresp_info(const char *block, std::int64_t used, const char *path, const GLV &glv, int mode,
                        DynRespInfoRecord &record)
{
    Lines lines(block, used);
    parse_directions(lines, path, record);
    // Mode 1 wants the directions alone; the spectra and load cases of the record are not touched.
    if (mode == 1)
        return;
    for (int d = 1; d <= 3; ++d)
        if (!parse_spectrum(lines, path, d, record))
            break;
    check_spectra(path, record);
    parse_loadcases(lines, path, glv, record);
}

// Returns only if there is nothing to overwrite or the answer is yes; any other outcome stops the
// run, so callers need no result.
void confirm_dynresp_overwrite(const char *path, const std::vector<std::int32_t> &load_cases)
{
    if (load_cases.empty())
        return;
    std::string question =
        format_text("the following loadcase(s) defined in file '%s' will overwrite existing ones:\n", path);
    for (std::size_t i = 0; i < load_cases.size(); ++i)
        question += (i ? "," : "") + std::to_string(load_cases[i]);
    question += "\n\nContinue ?";

    bool yes = false;
    if (run_context.console_out && run_context.console_in) {
        std::fprintf(run_context.console_out, "Kontrolle: %s (Yes/No) ", question.c_str());
        std::fflush(run_context.console_out);
        char answer[256];
        // End of input leaves the answer at no. Otherwise the first character that is not blank
        // decides, so "yes" and "Ja" both confirm.
        if (std::fgets(answer, sizeof answer, run_context.console_in)) {
            const char *a = answer;
            while (*a == ' ' || *a == '\t')
                ++a;
            yes = *a == 'Y' || *a == 'y' || *a == 'J' || *a == 'j';
        }
    } else {
        print_message("Kontrolle: " + question + "\nno console to answer: No assumed\n");
    }
    if (!yes)
        dyn_error("overwriting of existing loadcases not confirmed");
}

// Returns 0 with or without a file; wrong content leaves through the error exit. A direction count
// of 0 is what a caller sees when no file was read, hence it is cleared before anything else.
int ReadDynrespInfo(const char *job, std::int32_t data_version, int mode, DynRespInfoRecord &record, int confirm)
{
    record.direction_count = 0;
    std::string path;
    make_input_filename(path, job, "DYNRESPINFO.TXT", data_version);
    // a missing file is no error: the record reports no direction
    // (a folder of that name opens as a stream here, but holds no file)
    std::FILE *f = get_path_type(path) != 0 ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    // closed also when reading the job's GLV stops the run
    StreamGuard guard(f);
    // Read only once the file is known to exist, so a job without one returns before its global
    // variables are needed.
    GLV glv;
    ReadGlobalVariables(job, data_version, glv);
    std::int64_t used = 0;
    Line block(read_textfile_to_buffer(f, &used, 0));
    if (!block) {
        guard.stream = nullptr;   // the loader closed the stream
        return 0;
    }
    // Closed before parsing, since the parser works on the block alone and may stop the run.
    guard.close();
    parse_dynresp_info(block.get(), used, path.c_str(), glv, mode, record);

    // -- load cases of the file that would overwrite existing loads --
    if (mode != 1 && confirm && glv[7] > 0) {
        // A load case above glv[7] is taken as new and skipped; one within it counts as existing
        // when any of its eight flags is set. With glv[7] = 10 and load cases 12 and 4 in the
        // file, only 4 can be asked about.
        std::vector<LoadIndices> li = read_load_indices(job, glv[7], data_version);
        std::vector<std::int32_t> existing;
        for (int i = 1; i <= record.loadcase_count; ++i) {
            std::int32_t lc = record.loadcase[static_cast<std::size_t>(i)].load_case;
            if (lc > glv[7] || static_cast<std::size_t>(lc) >= li.size())
                continue;
            const LoadIndices &r = li[static_cast<std::size_t>(lc)];
            for (int b = 0; b < 8; ++b)
                if (r.flag[b]) {
                    existing.push_back(lc);
                    // One set flag is enough; without leaving the loop the number would appear
                    // once per flag in the question.
                    break;
                }
        }
        // The record keeps the order of the file, while the question lists the numbers ascending.
        std::sort(existing.begin(), existing.end());
        confirm_dynresp_overwrite(path.c_str(), existing);
    }
    return 0;
}

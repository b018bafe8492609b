// solver/frame/ascii_import.cpp — header check, line splitting and layout
// checks of the ASCII model-data files, the displacement table and the
// mode-shape number format.
//
// One table names the seventeen kinds; one switch per kind checks a line's
// layout in the order the messages require (field count, first integer,
// type words, then the fields left to right).  Field texts are copied into
// std::strings, so no field length can overrun a buffer; the limits of the
// file format (50-character texts) are still enforced as wrong fields.
#include "solver/frame/ascii_import.h"

#include "common/file_names.h"
#include "common/memory.h"
#include "common/strings.h"
#include "common/textfile.h"
#include "solver/frame/messages.h"
#include "solver/frame/text_numbers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

// Result of the latest displacement read: parse_ascii_displacements and read_ascii_displacements
// clear the text and the flag on entry, and their fail() sets both. A later call overwrites them,
// so the caller must look at them before it reads the next table. The other checks report through
// their message argument instead.
std::string import_error_text;
std::int32_t import_error_flag = 0;

namespace {
enum class Kind { COOR, F, PRESD, CF, RA, SW, P, LINE, TEMP, TPRESD, TFLUID, NFLUX, E, MP, GP, SUP, DISPL };

// One kind of file: id is the name the callers pass, description the word put into messages, and
// kind the case taken in get_import_linevals. The header must be written in upper case and without
// blanks, because it is compared with the output of normalised().
struct KindRow {
    const char *id;
    const char *header;
    const char *description;
    Kind kind;
};

const KindRow kKinds[] = {
    {"COOR", "TRAVO_ASCII_COOR", "COOR", Kind::COOR},
    {"Fi", "TRAVO_ASCII_NODEFORCES", "NODEFORCE", Kind::F},
    {"PRESDi", "TRAVO_ASCII_PRESCRIBED", "PRESCRIBED", Kind::PRESD},
    {"CFi", "TRAVO_ASCII_CENTRIFUGAL", "CENTRIFUGAL", Kind::CF},
    {"RAi", "TRAVO_ASCII_ROT_ACCEL", "ROT.ACCEL.", Kind::RA},
    {"SWi", "TRAVO_ASCII_SELFWEIGHT", "SELFWEIGHT", Kind::SW},
    {"Pi", "TRAVO_ASCII_PRESSURE", "PRESSURE", Kind::P},
    {"LINEi", "TRAVO_ASCII_LINELOAD", "LINELOAD", Kind::LINE},
    {"TEMPi", "TRAVO_ASCII_THERMLOAD", "THERMLOAD", Kind::TEMP},
    {"TPRESDi", "TRAVO_ASCII_PRESCRIBEDTEMPS", "PRESCRIBED TEMPERATURE", Kind::TPRESD},
    {"TFLUIDi", "TRAVO_ASCII_FLUIDTEMPS", "FLUID TEMPERATURE", Kind::TFLUID},
    {"NFLUXi", "TRAVO_ASCII_NODALFLUX", "NODAL FLUX", Kind::NFLUX},
    {"Ei", "TRAVO_ASCII_ELGROUP", "ELEMENT", Kind::E},
    {"MP", "TRAVO_ASCII_MATPROPS", "MATERIAL PROPERTIES", Kind::MP},
    {"GP", "TRAVO_ASCII_GEOPROPS", "GEOMETRIC PROPERTIES", Kind::GP},
    {"SUP", "TRAVO_ASCII_SUPPRESSIONS", "SUPPRESSION", Kind::SUP},
    {"DISPLACEMENTS", "TRAVO_ASCII_DISPLACEMENTS", "DISPLACEMENTS", Kind::DISPL},
};

// Finds the row by exact, case-sensitive comparison, so a numbered file is asked for by its
// pattern ("Fi") and not by a name such as "F1". An unknown id gives nullptr, which the callers
// treat as a program error and not as a wrong file.
const KindRow *find_kind(const char *id)
{
    for (const auto &row : kKinds)
        if (std::strcmp(row.id, id) == 0)
            return &row;
    return nullptr;
}

using Line = TextPtr;

std::string upper(std::string s)
{
    // Works in place on the by-value copy. Upper case leaves the length unchanged, so the string
    // can be returned as it is.
    to_upper(s.data());
    return s;
}

// A header line compared without surrounding blanks, enclosing quotes,
// inner blanks and tabs, and case.
std::string normalised(const char *line)
{
    std::string s = line;
    // The outer blanks must go first, or the quotes would not be the enclosing characters when
    // unquote() looks for them. A line such as "Version = 2", with or without quotes, becomes
    // VERSION=2.
    trim_blanks(s.data());
    unquote(s.data());
    remove_blanks(s.data());
    to_upper(s.data());
    // The helpers shorten the text in place as a C string, while the std::string keeps its old
    // length. Building a new string up to the terminator makes the later == comparisons work.
    return std::string(s.c_str());
}

struct WordCode {
    const char *word;
    int code;
};

// The code also fixes the line's layout: from 100 on, a line has eight node and eight value
// fields, below 100 four of each. The six-node words such as PN6 therefore also need the
// eight-node layout.
const WordCode kSpatialPressure[] = {
    {"PN4", 1},     {"PN3", 2},     {"PGX3", 8},    {"PGY3", 9},    {"PGZ3", 10},   {"PGX4", 11},   {"PGY4", 12},
    {"PGZ4", 13},   {"PGX3P", 14},  {"PGY3P", 15},  {"PGZ3P", 16},  {"PGX4P", 17},  {"PGY4P", 18},  {"PGZ4P", 19},
    {"PLX4", 20},   {"PLY4", 21},   {"PLZ4", 22},   {"PLX3", 23},   {"PLY3", 24},   {"PLZ3", 25},   {"PN8", 101},
    {"PN6", 102},   {"PGX6", 108},  {"PGY6", 109},  {"PGZ6", 110},  {"PGX8", 111},  {"PGY8", 112},  {"PGZ8", 113},
    {"PGX6P", 114}, {"PGY6P", 115}, {"PGZ6P", 116}, {"PGX8P", 117}, {"PGY8P", 118}, {"PGZ8P", 119}, {"PLX8", 120},
    {"PLY8", 121},  {"PLZ8", 122},  {"PLX6", 123},  {"PLY6", 124},  {"PLZ6", 125},
};
// Kept apart from the spatial table because some words occur in both with different codes: PN3 is
// 103 here and 2 there.
const WordCode kAxisymmetricPressure[] = {
    {"PN2", 3},   {"PGR2", 4},   {"PGZ2", 5},   {"PGR2P", 6},   {"PGZ2P", 7},
    {"PN3", 103}, {"PGR3", 104}, {"PGZ3", 105}, {"PGR3P", 106}, {"PGZ3P", 107},
};
const WordCode kLoadTypes[] = {
    {"LN2", 1},     {"LT2", 2},     {"LGX2", 3},    {"LGY2", 4},    {"LGZ2", 5},    {"LLX2", 6},
    {"LLY2", 7},    {"LLZ2", 8},    {"LGX2P", 9},   {"LGY2P", 10},  {"LGZ2P", 11},  {"LLMX2", 12},
    {"LLMY2", 13},  {"LLMZ2", 14},  {"LGMX2", 15},  {"LGMY2", 16},  {"LGMZ2", 17},
};
const char *const kAxisymmetricTypes[] = {"AXSOL3", "AXSOL4", "2DTRUSS", "2DBEAM", "BOUND2",
                                          "HLINE2", "HSURF3", "HSURF4",  "DUMMY"};
const char *const kPlaneTypes[] = {"2DTRUSS", "2DBEAM", "2DPS3",  "2DPS4",  "2DPS8",  "2DPN3",
                                   "2DPN4",   "BOUND2", "HLINE2", "HSURF3", "HSURF4", "DUMMY"};
const char *const kSpatialTypes[] = {"3DTRUSS", "3DSPTRAN", "3DSPROT", "3DBEAM", "3DSOL4", "3DSOL6", "3DSOL8",
                                     "3DSOL8T", "3DSOL15",  "3DSOL20", "3DSH3",  "3DSH4",  "SURF3",  "SURF4",
                                     "HLINE2",  "HSURF3",   "HSURF4",  "HSURF6", "HSURF8", "DUMMY"};

template <std::size_t N>
int lookup(const WordCode (&table)[N], const std::string &word)
{
    for (const auto &row : table)
        if (word == row.word)
            return row.code;
    // All codes in the tables are positive, so -1 cannot be mistaken for one.
    return -1;
}

template <std::size_t N>
bool listed(const char *const (&table)[N], const std::string &word)
{
    for (const char *t : table)
        if (word == t)
            return true;
    return false;
}

// Splits a data line into trimmed, unquoted fields.  Style 0: the first
// blank of every run of blanks outside quotes separates; style 1: tabs.
// Returns false for an odd number of quotes in style 0.
bool split_fields(const char *line, int style, std::vector<std::string> &fields)
{
    std::string s = line;
    trim_blanks(s.data());
    // Cuts the string at the terminator that trim_blanks() may have moved forward, so that the
    // loops below, which go by size(), do not run into the cut-off rest.
    s = std::string(s.c_str());
    if (style == 0) {
        if (std::count(s.begin(), s.end(), '"') % 2 != 0)
            return false;
        // Only the first blank of a run becomes a tab; the others stay and are trimmed off the
        // next field. With 12 "a b"  3 the blank inside the quotes is kept, and the result is the
        // three fields 12, a b and 3.
        bool inside = false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '"')
                inside = !inside;
            else if (s[i] == ' ' && !inside && i > 0 && s[i - 1] != '\t' && s[i - 1] != ' ')
                s[i] = '\t';
        }
    }
    fields.clear();
    std::size_t start = 0;
    // The last field ends at the end of the line, so even an empty line yields one (empty) field.
    // Two tabs in a row give an empty field between them, which keeps the later fields of a
    // tab-separated line in their positions.
    for (;;) {
        std::size_t tab = s.find('\t', start);
        std::string f = s.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        trim_blanks(f.data());
        unquote(f.data());
        fields.emplace_back(f.c_str());
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return true;
}
} // namespace

std::string descript_from_type(const char *kind)
{
    const KindRow *row = find_kind(kind);
    // The row is used without a further test below, so this relies on the error exit not
    // returning.
    if (!row)
        stop_with_error_named("unexpected error", "descript_from_type");
    return row->description;
}

int get_import_presstype(const char *word, int dimension)
{
    std::string w = upper(word);
    if (dimension == 2)
        return -1;   // a plane job has no pressure types
    if (dimension == 1)
        return lookup(kAxisymmetricPressure, w);
    // Each dimension other than 1 and 2 is taken as spatial; check_import_eltype() makes the same
    // choice.
    return lookup(kSpatialPressure, w);
}

int get_import_loadtype(const char *word)
{
    return lookup(kLoadTypes, upper(word));
}

int check_import_eltype(const char *word, int dimension)
{
    std::string w = upper(word);
    bool ok = dimension == 1 ? listed(kAxisymmetricTypes, w)
              : dimension == 2 ? listed(kPlaneTypes, w)
                               : listed(kSpatialTypes, w);
    return ok ? 0 : -1;
}

int has_material_props(const char *eltype)
{
    // Tests for the three types without material data, so any other name, also an unknown one,
    // counts as having them. The comparison is case-sensitive: pass the name in upper case, as
    // get_import_linevals() does.
    return std::strcmp(eltype, "BOUND2") != 0 && std::strcmp(eltype, "SURF3") != 0 &&
                   std::strcmp(eltype, "SURF4") != 0
               ? 1
               : 0;
}

// Number of value fields on a property line: kind 1 is for material properties, any other value
// for geometric ones. A type without such properties ends the run through the error exit instead
// of returning a code.
int num_propvals_from_eltype(const char *eltype, int kind)
{
    if (kind == 1) {
        if (!has_material_props(eltype))
            stop_with_error_named("unknown material group", "num_propvals_from_eltype");
        return 6;
    }
    // Element types without a row, for example 3DSOL8, have no geometric properties here and lead
    // to the error exit below.
    static const WordCode kGeometric[] = {
        {"2DPS4", 4},  {"2DPSO4", 4},  {"3DSH4", 4},   {"BOUND2", 4}, {"SURF4", 4}, {"2DPS3", 3},
        {"3DSH3", 3},  {"2DBEAM", 3},  {"SURF3", 3},   {"2DTRUSS", 1}, {"3DTRUSS", 1}, {"3DSPTRAN", 17},
        {"3DSPROT", 17}, {"3DBEAM", 6}, {"2DPS8", 8},
    };
    int n = lookup(kGeometric, eltype);
    if (n < 0)
        stop_with_error_named("unknown geometric-property-eltype combination", "num_propvals_from_eltype");
    return n;
}

// Appends one real to a list that counts from 1: with count 0 the list is resized to two entries,
// the value goes to index 1 and count becomes 1. On failure neither count nor list changes. A
// decimal comma is accepted only with style 1, where a point is still valid too.
int get_import_real(const char *field, std::int32_t &count, std::vector<double> &list, int style)
{
    std::string f = field;
    if (style == 1) {
        // decimal comma: one at most
        if (std::count(f.begin(), f.end(), ',') > 1)
            return -1;
        std::replace(f.begin(), f.end(), ',', '.');
    }
    double v = 0.0;
    // The whole field must be a number. The value 1e100 is refused like a malformed field.
    if (!parse_whole_real(f.c_str(), &v) || v == 1e100)
        return -1;
    list.resize(static_cast<std::size_t>(count) + 2);
    list[static_cast<std::size_t>(++count)] = v;
    return 0;
}

int get_import_integer(const char *field, std::int32_t &count, std::vector<std::int32_t> &list)
{
    std::int64_t v = 0;
    // The value is parsed in 64 bits, so one outside the 32-bit range is refused here and not cut
    // off by the cast below. The value -1000000000 is refused as well.
    if (!parse_whole_integer(field, &v) || v < INT32_MIN || v > INT32_MAX || v == -1000000000)
        return -1;
    list.resize(static_cast<std::size_t>(count) + 2);
    list[static_cast<std::size_t>(++count)] = static_cast<std::int32_t>(v);
    return 0;
}

int add_import_text(const char *field, std::int32_t &count, std::vector<std::string> &list)
{
    // the format's text slots hold 50 characters
    if (std::strlen(field) > 50)
        return -1;
    // Same counting from 1 as in the number lists: entry 0 stays unused and count is the index of
    // the last text.
    list.resize(static_cast<std::size_t>(count) + 2);
    list[static_cast<std::size_t>(++count)] = field;
    return 0;
}

// Checks the header lines in order and leaves the cursor at the first data line. Returns 0, or -1
// with the reason in message; style is written only when the header is accepted.
int check_import_header(const char *kind, const char *block, std::int64_t used, const char **cursor,
                        std::int64_t *offset, int *style, std::string &message)
{
    const KindRow *row = find_kind(kind);
    if (!row)
        stop_with_error_named("unexpected error 1", "check_import_header");
    const char *d = row->description;
    // The result is not used. parse_ascii_displacements() calls this function a second time after
    // reading to the end of the block, and counts on this call to set the cursor back to the
    // start.
    get_next_text_line(block, used, cursor, offset, 0, 0);
    // The next header line into line; a missing one is the short-header message.
    Line line;
    auto next_header_line = [&]() {
        // The reset frees the previous line, so a text taken from it must be copied or formatted
        // into message before the next header line is fetched.
        line.reset(get_next_text_line(block, used, cursor, offset, 0, 1));
        if (!line)
            message = format_text("wrong header in %s-File", d);
        return static_cast<bool>(line);
    };
    // -- line 1: the kind's keyword --
    if (!next_header_line())
        return -1;
    if (normalised(line.get()) != row->header) {
        message = format_text("wrong header line 1 (%s) in %s-File", line.get(), d);
        return -1;
    }
    // -- line 2: the version --
    if (!next_header_line())
        return -1;
    std::string version = normalised(line.get());
    // Only coordinate files may have version 1; for every other kind the same line falls through
    // to the check below and is refused.
    if (row->kind == Kind::COOR && version == "VERSION=1") {
        *style = 0;   // a version-1 coordinate file has no style line
        return 0;
    }
    if (version != "VERSION=2") {
        message = row->kind == Kind::COOR ? format_text("wrong header line 2 (%s) in COOR-File", line.get())
                                          : format_text("wrong header line 2 (%s) in %s-File", line.get(), d);
        return -1;
    }
    // -- line 3: the style --
    if (!next_header_line())
        return -1;
    std::string s = normalised(line.get());
    if (s == "EXCELSTYLE=1") {
        *style = 1;
    } else if (s == "EXCELSTYLE=0") {
        *style = 0;
    } else {
        message = format_text("wrong header line 3 (%s) in %s-File", line.get(), d);
        return -1;
    }
    return 0;
}

// Reads all remaining lines for the highest first field, so the caller can size its table before
// storing anything. The cursor is then at the end, and the header check must be run again before
// the data lines can be read.
int find_import_max_node(const char *kind, const char *block, std::int64_t used, const char **cursor,
                         std::int64_t *offset, std::int32_t *max_node, std::string &message)
{
    message.clear();
    std::int32_t highest = 0;
    bool any = false;
    while (Line line = Line(get_next_text_line(block, used, cursor, offset, 0, 1))) {
        // the first field: up to the first blank, one pair of quotes removed
        std::string first(line.get(), std::strcspn(line.get(), " "));
        // Removes the quotes in place; c_str() below then ends at the new terminator, so the
        // string needs no rebuilding.
        unquote(first.data());
        std::int64_t node = -1;
        // Node 0 is accepted, a negative one is not. One bad line fails the whole scan.
        if (!parse_whole_integer(first.c_str(), &node) || node < 0 || node > INT32_MAX) {
            message = format_text("wrong data line (%s) in %s-File", line.get(), kind);
            return -1;
        }
        highest = std::max(highest, static_cast<std::int32_t>(node));
        any = true;
    }
    // No data line at all: -1 with message still empty, which is how the caller tells this case
    // from a wrong line. max_node is left untouched.
    if (!any)
        return -1;
    *max_node = highest;
    return 0;
}

// Reads one data line and sorts its fields into the ints, reals and texts of values. Returns 0, or
// -1 with message set; the message "EOF" is the normal end of the data and not an error. After a
// wrong field, values may hold the fields read before it, so it must not be used then.
int get_import_linevals(const char *kind, const char *extra, const char *block, std::int64_t used,
                        const char **cursor, std::int64_t *offset, int style, std::string &message, const GLV &glv,
                        ImportLineValues &values)
{
    const KindRow *row = find_kind(kind);
    if (!row)
        stop_with_error_named("unexpected error 1", "get_import_linevals");
    const char *d = row->description;
    // -- the next data line and its fields --
    Line line(get_next_text_line(block, used, cursor, offset, 0, style == 1 ? 2 : 1));
    if (!line) {
        message = "EOF";
        return -1;
    }
    const char *text = line.get();
    std::vector<std::string> fields;
    if (!split_fields(text, style, fields)) {
        message = format_text("wrong number of quotation marks in line (%s)", text);
        return -1;
    }
    const int nf = static_cast<int>(fields.size());
    values = ImportLineValues{};
    // Each list starts with an unused entry 0, so the first value is at index 1 and nint, nreal
    // and ntext are also the highest valid indices.
    values.ints.assign(1, 0);
    values.reals.assign(1, 0.0);
    values.texts.assign(1, std::string());

    // The error helpers return -1 so that a case can set its message and leave in one statement.
    auto parts_error = [&] {
        message = format_text("wrong number of parts (%d) in line (%s) of %s-File", nf, text, d);
        return -1;
    };
    // The position counts within the named group and not from the start of the line: in a
    // coordinate line with a bad third field, reals(1, 3, "coor") fails at k = 1 and reports
    // "wrong coor2".
    auto field_error = [&](const char *name, int position) {
        message = format_text("wrong %s%d in line (%s) of %s-File", name, position, text, d);
        return -1;
    };
    auto text_error = [&] {
        message = format_text("text too long in line (%s) of %s-File", text, d);
        return -1;
    };
    auto integer = [&](int i) { return get_import_integer(fields[i].c_str(), values.nint, values.ints) == 0; };
    auto real = [&](int i) { return get_import_real(fields[i].c_str(), values.nreal, values.reals, style) == 0; };
    // reals of fields [first, first + n) named name1 .. name<n>
    auto reals = [&](int first, int n, const char *name) {
        for (int k = 0; k < n; ++k)
            if (!real(first + k))
                return field_error(name, k + 1);
        return 0;
    };
    auto first_integer = [&](const char *what) {
        if (!integer(0)) {
            message = format_text("wrong %s number in line (%s) of %s-File", what, text, d);
            return false;
        }
        return true;
    };

    // 1 is axisymmetric, 2 plane, anything else spatial. Only the pressure and line load case
    // below uses it.
    const int dimension = glv[24];
    switch (row->kind) {
    case Kind::COOR:
    case Kind::DISPL:
        // Two or three values may follow the node: 7 0.1 0.2 gives ints[1] = 7, reals[1] = 0.1,
        // reals[2] = 0.2 and nreal = 2.
        if (nf != 3 && nf != 4)
            return parts_error();
        if (!first_integer("node"))
            return -1;
        return reals(1, nf - 1, row->kind == Kind::COOR ? "coor" : "displacement");
    case Kind::F:
    case Kind::PRESD:
        if (nf != 7)
            return parts_error();
        if (!first_integer("node"))
            return -1;
        return reals(1, 6, row->kind == Kind::F ? "f" : "u");
    case Kind::CF:
    case Kind::RA:
        if (nf != 3)
            return parts_error();
        return reals(0, 3, "val");
    case Kind::SW: {
        // With extra "2" or "3" the line must have just that many values; with any other text, or
        // nullptr, each field present is read as a value.
        const std::string n = extra ? extra : "";
        if ((n == "2" && nf != 2) || (n == "3" && nf != 3) || nf < 1)
            return parts_error();
        return reals(0, nf, "val");
    }
    case Kind::TEMP:
    case Kind::TPRESD:
    case Kind::TFLUID:
    case Kind::NFLUX:
        if (nf != 2)
            return parts_error();
        if (!first_integer("node"))
            return -1;
        return reals(1, 1, row->kind == Kind::NFLUX ? "f" : "t");
    case Kind::SUP:
        if (nf != 7)
            return parts_error();
        if (!first_integer("node"))
            return -1;
        for (int k = 1; k <= 6; ++k)
            if (!integer(k))
                return field_error("s", k);
        return 0;
    case Kind::P:
    case Kind::LINE: {
        if (nf < 3)
            return parts_error();
        if (!first_integer("node"))
            return -1;
        // The load type is the third field but is checked before the element type in the second,
        // and the full field count only after both, since it depends on the code.
        std::string type_word = upper(fields[2]);
        int code = row->kind == Kind::P ? get_import_presstype(type_word.c_str(), dimension)
                                        : get_import_loadtype(type_word.c_str());
        if (code < 0) {
            message = format_text(row->kind == Kind::P ? "wrong presstype in line (%s) of %s-File"
                                                  : "wrong loadtype in line (%s) of %s-File",
                             text, d);
            return -1;
        }
        std::string eltype = upper(fields[1]);
        if (check_import_eltype(eltype.c_str(), dimension) != 0) {
            message = format_text("wrong eltype in line (%s) of %s-File", text, d);
            return -1;
        }
        // PN4 has code 1 and needs 3 + 2 * 4 = 11 fields; PN8 has code 101 and needs 19. The line
        // load codes are all below 100, so those lines always have 11.
        const int nodes = code >= 100 ? 8 : 4;
        if (nf != 3 + 2 * nodes)
            return parts_error();
        // The results can be ignored: both words have just matched a table entry, and those are
        // far shorter than 50 characters. The element type becomes texts[1], the load type
        // texts[2].
        add_import_text(eltype.c_str(), values.ntext, values.texts);
        add_import_text(type_word.c_str(), values.ntext, values.texts);
        // The nodes follow the first number in the same list, so node k ends up in ints[k + 1],
        // while its value is reals[k].
        for (int k = 1; k <= nodes; ++k)
            if (!integer(2 + k))
                return field_error("n", k);
        return reals(3 + nodes, nodes, "p");
    }
    case Kind::E: {
        std::int64_t k = 0;
        // the caller's field count K: element number, two names, K - 2 nodes
        if (!extra || !parse_whole_integer(extra, &k) || k < 2 || k > 1000)
            stop_with_error_named("unexpected error 1", "get_import_linevals");
        // K does not count one of the fields: the number, two names and K - 2 nodes make K + 1.
        // With K = 10 a line has 11 fields, and its eight nodes go to ints[2] to ints[9].
        if (nf != k + 1)
            return parts_error();
        if (!first_integer("element"))
            return -1;
        for (int t = 1; t <= 2; ++t)
            if (add_import_text(fields[t].c_str(), values.ntext, values.texts) != 0)
                return text_error();
        for (int n = 1; n <= k - 2; ++n)
            if (!integer(2 + n))
                return field_error("n", n);
        return 0;
    }
    case Kind::MP:
    case Kind::GP: {
        if (nf < 3)
            return parts_error();
        if (!first_integer("node"))
            return -1;
        std::string eltype = upper(fields[2]);
        // The element type decides the length of the line: a 2DTRUSS line has 3 + 6 = 9 fields for
        // materials and 3 + 1 = 4 for geometry. A geometric type without a row ends the run here,
        // without a message for the caller.
        int n = num_propvals_from_eltype(eltype.c_str(), row->kind == Kind::MP ? 1 : 2);
        if (nf != n + 3)
            return parts_error();
        if (add_import_text(fields[1].c_str(), values.ntext, values.texts) != 0 ||
            add_import_text(eltype.c_str(), values.ntext, values.texts) != 0)
            return text_error();
        return reals(3, n, "val");
    }
    }
    return 0;
}

// Reads the block twice: once for the highest node, which sizes the table, and once for the
// values. Row i of the result belongs to node i, and nodes the file does not list stay at zero. On
// failure the result is an empty vector and highest is not written; a successful table has at
// least row 0.
std::vector<std::array<double, 3>> parse_ascii_displacements(const char *block, std::int64_t used, int min_values,
                                                             std::int32_t max_node, std::int32_t *highest)
{
    import_error_text.clear();
    import_error_flag = 0;
    auto fail = [&](const std::string &text) {
        import_error_text = text;
        import_error_flag = 1;
        return std::vector<std::array<double, 3>>();
    };
    const char *cursor = nullptr;
    std::int64_t offset = 0;
    int style = 0;
    std::string message;
    // -- header and highest node --
    if (check_import_header("DISPLACEMENTS", block, used, &cursor, &offset, &style, message) != 0)
        return fail(message);
    std::int32_t file_highest = 0;
    if (find_import_max_node("DISPLACEMENTS", block, used, &cursor, &offset, &file_highest, message) != 0)
        return fail(message.empty() ? std::string("no data lines in DISPLACEMENT-File") : message);
    // -- the table, bounded by the job's highest node --
    const std::int32_t n = std::max<std::int32_t>(0, std::min(file_highest, max_node));
    // With highest node 50 in the file and 40 in the job, the table gets 41 rows and the lines of
    // nodes 41 to 50 are skipped below. A negative max_node counts as 0.
    std::vector<std::array<double, 3>> table(static_cast<std::size_t>(n) + 1, {0.0, 0.0, 0.0});
    // Run again only to bring the cursor back to the first data line. The same header passed
    // above, so the result needs no test.
    check_import_header("DISPLACEMENTS", block, used, &cursor, &offset, &style, message);
    // -- data lines --
    GLV glv;
    ImportLineValues v;
    for (;;) {
        // The default glv and the empty extra text have no influence, as the displacement layout
        // uses neither.
        if (get_import_linevals("DISPLACEMENTS", "", block, used, &cursor, &offset, style, message, glv, v) != 0) {
            if (message == "EOF")
                break;
            return fail(message);
        }
        // The layout check already allows only two or three values; min_values = 3 also refuses
        // lines that give just two.
        if (v.nint != 1 || v.ntext != 0 || v.nreal < min_values || v.nreal > 3)
            return fail("wrong data line in DISPLACEMENT-File");
        const std::int32_t node = v.ints[1];
        if (node < 0 || node > n)
            continue;   // beyond the job's nodes: the caller has no use for it
        // Moves the values from index 1 .. nreal to columns 0 .. nreal - 1. If a node occurs
        // twice, the later line wins, but only in the columns it gives.
        for (int k = 1; k <= v.nreal; ++k)
            table[static_cast<std::size_t>(node)][static_cast<std::size_t>(k - 1)] = v.reals[static_cast<std::size_t>(k)];
    }
    *highest = n;
    return table;
}

std::vector<std::array<double, 3>> read_ascii_displacements(std::int32_t *highest, int min_values, const char *job,
                                                            const char *file_name, std::int32_t data_version,
                                                            std::int32_t max_node)
{
    import_error_text.clear();
    import_error_flag = 0;
    auto fail = [&](const std::string &text) {
        import_error_text = text;
        import_error_flag = 1;
        return std::vector<std::array<double, 3>>();
    };
    // the name comes from a text file written by people: a plain file name
    // of the input folder only
    const std::string name = file_name ? file_name : "";
    // Refuses each name with a separator or "..", so the path built below cannot lead out of the
    // folder by way of the name. A null file_name has become an empty name and is refused too.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        return fail("invalid file name '" + name + "' for a displacement file");
    std::string path;
    make_nocheck_input_filename(path, job, name, data_version);
    // a folder of that name opens as a stream here, but is no file to read
    std::FILE *f = get_path_type(path) != 0 ? nullptr : std::fopen(path.c_str(), "rb");
    // A folder and a file that cannot be opened both leave f null and give the same message.
    if (!f)
        return fail("Cannot open " + path);
    std::int64_t used = 0;
    Line block(read_textfile_to_buffer(f, &used, 0));
    if (!block)
        return fail("data_read_error 'read_textfile_to_buffer'");   // the loader closed the stream
    std::fclose(f);
    // From here on parse_ascii_displacements() sets the error text and flag, after clearing them
    // again itself.
    return parse_ascii_displacements(block.get(), used, min_values, max_node, highest);
}

// Writes value with ten decimals and a two-digit exponent, whatever exponent width the C library
// prints: 1.5 gives a blank followed by 1.5000000000E+00. The blank stands where a negative number
// has its minus, so both have the same width.
void make_doubleformat_excel(double value, std::string &text, int decimal_comma)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "% 1.10E", value);
    std::string s = buf;
    std::size_t e = s.find('E');
    // Counts the exponent digits after the E and its sign: 2 for E+00, 3 for E-120. The size test
    // keeps the unsigned subtraction from wrapping.
    std::size_t digits = e == std::string::npos || e + 2 > s.size() ? 0 : s.size() - e - 2;
    // Infinity and NaN print without an E, so they end in the error exit here.
    if (e == std::string::npos || digits < 2 || digits > 3)
        stop_with_error_named("incorrect format", "make_doubleformat_excel");
    if (digits == 3) {
        // A three-digit exponent that does not start with 0 is a real one: 1e-120 is written as
        // zero, without the sign of the value, and 1e120 stops the run.
        if (s[e + 2] == '0') {
            s.erase(e + 2, 1);   // E+005 -> E+05
        } else if (s[e + 1] == '-') {
            s = " 0.0000000000E+00";   // below 1e-99 in magnitude
        } else {
            stop_with_error_named("number too large", "make_doubleformat_excel");
        }
    }
    // Done last, on the finished text, which has a single point. get_import_real() with style 1
    // accepts the comma again.
    if (decimal_comma)
        std::replace(s.begin(), s.end(), '.', ',');
    text = s;
}

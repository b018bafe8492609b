// solver/frame/ascii_import.h — the ASCII model-data files: a three-line
// header naming the kind, then one record per line as separated fields.
//
// Seventeen kinds are known (coordinates, node loads, prescribed values,
// element loads, thermal data, element groups, property tables,
// suppressions and displacements); the system itself reads displacement
// files (imperfections of the second-order control) and writes them (mode
// shapes, through make_doubleformat_excel).  Style 0 separates fields by
// blanks (quotes group blanks into a field) and uses decimal points; style 1
// ("Excel") separates fields by tabs and lets real fields use a decimal
// comma.  Every field must be a whole number of its kind; a wrong line is
// reported by message and -1, never read as its first part.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "solver/frame/run_context.h"

// The values of one data line, 1-based, in field order; texts at most 50
// characters.
struct ImportLineValues {
    std::int32_t nint = 0;
    std::vector<std::int32_t> ints;   // [1..nint]
    std::int32_t nreal = 0;
    std::vector<double> reals;        // [1..nreal]
    std::int32_t ntext = 0;
    std::vector<std::string> texts;   // [1..ntext]
};

// The failure text and flag of the last read_ascii_displacements call;
// cleared at the start of every call.
extern std::string import_error_text;
extern std::int32_t import_error_flag;

// The description of a kind ("COOR", "NODEFORCE", ...); an unknown kind
// identifier stops the run with "unexpected error" named
// "descript_from_type".
std::string descript_from_type(const char *kind);

// Pressure type code of a word (upper-cased first) for the job's dimension
// (GLV[24]: 1 axisymmetric, 2 plane without pressure types, otherwise
// spatial), or -1.
int get_import_presstype(const char *word, int dimension);

// Line-load type code 1 to 17 of a word (upper-cased first), or -1.
int get_import_loadtype(const char *word);

// 0 when the element type (upper-cased first) is valid for the dimension,
// else -1.
int check_import_eltype(const char *word, int dimension);

// 1 unless the element type is BOUND2, SURF3 or SURF4.
int has_material_props(const char *eltype);

// Number of material (kind 1) or geometric (kind 2) property values of an
// element type.  Stops the run with "unknown material group" or "unknown
// geometric-property-eltype combination" named "num_propvals_from_eltype"
// for a type without such values.
int num_propvals_from_eltype(const char *eltype, int kind);

// Reads one field and appends it to the list (count + 1).  Reals must fill
// the field (style 1: a single decimal comma allowed) and differ from 1e100;
// integers must fill the field, fit 32 bits and differ from -1000000000.
// Returns 0, or -1 for a wrong field (the list unchanged).
int get_import_real(const char *field, std::int32_t &count, std::vector<double> &list, int style);
int get_import_integer(const char *field, std::int32_t &count, std::vector<std::int32_t> &list);
// Appends a text of at most 50 characters; -1 for a longer one.
int add_import_text(const char *field, std::int32_t &count, std::vector<std::string> &list);

// Restarts the cursor and checks the header of the kind: keyword,
// "VERSION=2" (coordinates also "VERSION=1", without a third line, style 0)
// and "EXCELSTYLE=0" or "=1", each compared without blanks, quotes and case.
// Leaves the cursor behind the header.  Returns 0 with the style, or -1 with
// the message.  An unknown kind stops the run ("unexpected error 1" named
// "check_import_header").
int check_import_header(const char *kind, const char *block, std::int64_t used, const char **cursor,
                        std::int64_t *offset, int *style, std::string &message);

// Reads every remaining line; returns 0 with the largest first field (a
// whole integer >= 0 of every line), or -1: with "wrong data line (%s) in
// %s-File" (line, kind identifier) for a bad line, with an empty message when
// there is no data line.
int find_import_max_node(const char *kind, const char *block, std::int64_t used, const char **cursor,
                         std::int64_t *offset, std::int32_t *max_node, std::string &message);

// Takes the next data line, splits it by the file's style and checks it
// against the kind's layout (extra: the self-weight count "2"/"3" or the
// element kind's field count K; glv: GLV[24] for the type checks).  Returns
// 0 with the lists filled, -1 with "EOF" after the last line, or -1 with
// the message of the first failing check.
int get_import_linevals(const char *kind, const char *extra, const char *block, std::int64_t used,
                        const char **cursor, std::int64_t *offset, int style, std::string &message, const GLV &glv,
                        ImportLineValues &values);

// The displacement table of a displacement file's line block: triples
// [0..highest] by node number, zero except the nodes given (triple 0
// unused).  Each data line gives one node and min_values to 3 values;
// nodes above max_node (the job's highest node, GLV[1]) are checked but
// not stored, and the table never grows beyond max_node + 1 triples,
// whatever node numbers the file holds.  On failure returns an empty table
// and sets import_error_text and import_error_flag.
std::vector<std::array<double, 3>> parse_ascii_displacements(const char *block, std::int64_t used, int min_values,
                                                             std::int32_t max_node, std::int32_t *highest);

// The displacement table of the file named file_name in the job's input
// folder (the name as written, e.g. an imperfection file of the
// second-order control).  A name that is not a plain file name (empty, or
// holding "/", "\\" or "..") fails with "invalid file name '%s' for a
// displacement file"; a file that cannot be opened with "Cannot open %s".
// Otherwise as parse_ascii_displacements.  On failure the table is empty and
// import_error_text / import_error_flag tell why.
std::vector<std::array<double, 3>> read_ascii_displacements(std::int32_t *highest, int min_values, const char *job,
                                                            const char *file_name, std::int32_t data_version,
                                                            std::int32_t max_node);

// One float64 as a displacement-file number: "% 1.10E" with a two-digit
// exponent; values below 1e-99 in magnitude give " 0.0000000000E+00"; with
// decimal_comma every point becomes a comma.  Stops the run with "number
// too large" (magnitude from 1e100) or "incorrect format" (NaN, infinity)
// named "make_doubleformat_excel".
void make_doubleformat_excel(double value, std::string &text, int decimal_comma);

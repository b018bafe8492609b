// common/model_files.h — the version-3 model input files that both the
// solver and the plug-in read: global variables GLV, coordinates CR, element
// groups E<g> and the keyword tables IDX1 and IDX2.
//
// Layouts, little-endian after the 23-byte FileHeader (common/file_layer.h):
//   GLV   1001 | 100 x int32, entries 1 to 100
//   CR    1003 | int32 values per node d | int32 node count n |
//               n x d x float64, node k's record at byte 31 + (k - 1) x d x 8
//   E<g>  1004 | int32 length L | L chars element type name (no NUL) |
//               int32 element count m, values per element v, topology code,
//               element freedoms, reserved | m x v x int32 element records
//   IDX1  1005, IDX2 1006 | int32 entry count c |
//               c x (char[10] type name, char[10] keyword, NUL-padded; int32 position)
// A coordinate of at least 1e19 marks a node without coordinates (written as
// 1e20); NaN and infinities are damage.
//
// Every failure goes to the deliverable's error routine
// (common/error_routine.h) with the routine's name: the solver's ends the
// run, the plug-in's alerts the message and the reader returns its failure
// value (-1, or an empty table).  Open and header failures are the file
// layer's own messages; a count is believed only as far as the rest of the
// file holds its records, before anything is allocated.  The data version
// the header must carry is the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One node's coordinates (x, y, z); z = 0 for two values per node.
using NodeTriple = std::array<double, 3>;

// Coordinates of a node without coordinates, and the bound above which a
// value means "none".
constexpr double kNoCoordinate = 1e20;
constexpr double kNoCoordinateBound = 1e19;

// Number of int32 places of one element row: index 0 unused, values 1..25.
constexpr int kElementRowSize = 26;
// The largest number of values per element a row can hold.
constexpr int kMaxValuesPerElement = 25;
// Largest element type name (characters without the NUL) the readers accept;
// callers keep type names in 20-byte buffers.
constexpr int kMaxTypeNameLength = 19;

// One element of a group: value v (1..values per element) at index v, in the
// order material keyword number, geometric keyword number, node slots of the
// type's node layout; index 0 and the places above values per element are 0.
using ElementRow = std::array<std::int32_t, kElementRowSize>;

// One row of the material (IDX1) or geometric (IDX2) keyword table.
struct KeywordEntry {
    char eltype[10];          // element type name, NUL-terminated
    char keyword[10];         // keyword, NUL-terminated
    std::int32_t position;    // 0-based index of the first value in MP/GP; < 0: no values entered
};
static_assert(sizeof(KeywordEntry) == 24);

// Header of one group file.
struct GroupHeader {
    std::string eltype;                    // element type name, at most 19 characters
    std::int32_t element_count = 0;
    std::int32_t values_per_element = 0;   // 0..25 in a readable group
    std::int32_t layout = 0;               // topology code: nodes x 1000 + layout step
    std::int32_t header4 = 0;              // element freedoms, handed on unread
    std::int32_t header5 = 0;              // reserved
};

// -- global variables --

// Entries 1 to 100 of glv (101 places, 0 unused) from GLV.  0, or -1 after
// the report ("Error reading file '%s'" named ReadGlobalVariables for a
// short file); glv is then unchanged.
std::int32_t ReadGlobalVariables(const std::string &job, std::int32_t data_version, std::int32_t *glv);

// GLV created anew from entries 1 to 100.  0, or -1 after the report
// ("Error writing file '%s'" named WriteGlobalVariables).
std::int32_t WriteGlobalVariables(const std::string &job, std::int32_t data_version, const std::int32_t *glv);

// -- coordinates --

// The first n nodes of the coordinate file at path as a 1-based array of
// n x dim + 1 doubles (coordinate c of node k at (k - 1) x dim + c).  A
// stored values-per-node other than dim: "Wrong dimension value in file
// '%s'"; fewer stored nodes than n: "Not enough coor data in file '%s'",
// after the box "HelpNumOfNodes:%d  NumOfNodes:%d" when show_counts is set;
// a non-finite value: "non-finite coordinate of node %d in file '%s'"; all
// named routine.  Empty after a failure.
std::vector<double> read_headed_coordinates(const std::string &path, std::int32_t data_version, std::int32_t dim,
                                            std::int32_t n, const char *routine, bool show_counts);

// The coordinates of CR as n + 1 triples (index 0 unused), z = 0 when the
// file holds two values per node; routine ReadOrigCoorVector with the box.
// Empty after a failure.  At most three values per node are placed.
std::vector<NodeTriple> ReadOrigCoorVector(const std::string &job, std::int32_t data_version, std::int32_t dim,
                                           std::int32_t n);

// -- element groups --

// Header and rows of E<group>: element count + 1 zero-filled rows.  More
// than 25 values per element or a negative count: "Too many values per
// element in file '%s'"; a type name above 19 characters, elements without
// values or rows beyond the file: "Error reading file '%s'"; named ReadGroup.
// Empty after a failure.
std::vector<ElementRow> ReadGroup(const std::string &job, std::int32_t data_version, std::int32_t group,
                                  GroupHeader &header);

// The type name and the five header values of E<group>, named
// ReadGroupHeader.  0 or -1.
std::int32_t ReadGroupHeader(const std::string &job, std::int32_t data_version, std::int32_t group,
                             GroupHeader &header);

// Only the type name and the element count of E<group>, named
// ReadElementType.  0 or -1.
std::int32_t ReadElementType(const std::string &job, std::int32_t data_version, std::int32_t group,
                             std::string &eltype, std::int32_t &element_count);

// -- keyword tables --

// Content type of "IDX1" or "IDX2"; 0 for any other name.
std::int32_t keyword_table_content_type(const char *table_name);

// count + 1 entries (index 0 unused) of the keyword table: another table
// name "unexpected error", another stored count "Wrong number of indices in
// file '%s'", entries beyond the file or a name without its NUL "Error
// reading file '%s'", named routine.  Empty after a failure.
std::vector<KeywordEntry> read_keyword_headed(const std::string &job, std::int32_t data_version,
                                              const char *table_name, std::int32_t count, const char *routine);

// The same named ReadIDX; empty, without reading, for a count of 0 or less.
std::vector<KeywordEntry> ReadIDX(const std::string &job, std::int32_t data_version, const char *table_name,
                                  std::int32_t count);

// plugin/frame/model_files.h — the model files the plug-in writes into the
// job's "input" folder, its own reads of them, and the folder names it forms.
//
// All files are version 3 (layouts in common/model_files.h): node
// coordinates CR, one file E<g> per element group, the keyword tables IDX1
// and IDX2, and the global variables 1 (highest node number) and 52 (number
// of groups) of GLV.  Every write opens, writes and closes its file at once
// (exclusively, with the file layer's one retry), so that a file is complete
// after every entered node or element.  Failures go to the error routine
// (the host's alert box) with the routine's name; the operation then returns
// -1 (reads: 2, -1 or no table).
//
// CR in detail: the header, d = values per node (2 plane and axisymmetric,
// 3 spatial), the node count (= GLV[1]), then node k's d doubles at byte
// 31 + (k - 1) x d x 8; a node without coordinates holds 1e20 in each.
// E<g>: the header, the counted type name, the element count, values per
// record, topology code, element freedoms, reserved, then the records:
// material and geometric keyword numbers, then the nodes; beams interleave
// the end releases, written 0 ("2DBEAM" m, g, n1, 0, n2, 0; "3DBEAM" m, g,
// n1, 0, n2, 0, orientation node).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/model_files.h"

// -- coordinates --

// Writes node k (the first d values of point) into CR, created anew when
// old_count is 0 or the file is missing; nodes between old_count and k get
// 1e20 in every value and the stored count becomes max(old_count, k).  A
// file made anew has no old records: all its nodes but k get 1e20.
// Failures "Error %d writing file '%s'" with the step: 1/2 values per node
// written short/failed, 3/4 the node count, 5 the seek to node k (also a
// node number below 1, refused before anything moves), 6 the seek to the
// end of the old records (also a negative old count), 7/8 a gap record, 9/10
// node k's record.  0 or -1.
int WriteOneCoor(const std::string &job, std::int32_t data_version, std::int32_t d, std::int32_t old_count,
                 std::int32_t k, const NodeTriple &point);

// CR created anew from the 1-based triples of nodes 1..n (their first d
// values).  "Error writing file '%s'" named WriteOrigCoorVector.  0 or -1.
int write_orig_coor_vector(const std::vector<NodeTriple> &points, std::int32_t n, std::int32_t d,
                           const std::string &job, std::int32_t data_version);
int WriteOrigCoorVector(const std::string &job, std::int32_t data_version, std::int32_t d, std::int32_t n,
                        const std::vector<NodeTriple> &points);

// Node k of CR into point (z = 0 for d = 2): 0 when defined, 2 when its
// first or second value exceeds 1e19, when k is below 1 or above GLV[1] (no
// file opened, no alert), or after "Wrong dimension value in file '%s'",
// "Not enough coor data in file '%s'", "Error reading file '%s'" or
// "non-finite coordinate of node %d in file '%s'" named ReadOneCoor.
int read_one_coor(const std::string &job, std::int32_t k, NodeTriple &point, std::int32_t d,
                  std::int32_t data_version);
int ReadOneCoor(const std::string &job, std::int32_t data_version, std::int32_t k, NodeTriple &point,
                std::int32_t d);

// GLV[1], or -1 after the file layer's alert.
std::int32_t read_highest_node(const std::string &job, std::int32_t data_version);

// -- element groups --

// Writes element k of group g: the file is created anew for k = 1 or when
// missing, its header gets k as the element count, and the record (v
// values: material, geometric, then nodes[1..] as described above) goes to
// record k.  "Error writing file '%s'" named WriteOneElement, also for k
// below 1, v outside 2..25, too few nodes or a type name above 19
// characters (then nothing is written).  0 or -1.
int write_one_element(const std::string &job, std::int32_t group, const std::string &type_name, std::int32_t k,
                      std::int32_t v, std::int32_t topology, std::int32_t element_freedoms, std::int32_t reserved,
                      std::int32_t material, std::int32_t geometric, const std::vector<std::int32_t> &nodes,
                      std::int32_t data_version);
int WriteOneElement(const std::string &job, std::int32_t data_version, std::int32_t group,
                    const std::string &type_name, std::int32_t k, std::int32_t v, std::int32_t topology,
                    std::int32_t element_freedoms, std::int32_t reserved, std::int32_t material,
                    std::int32_t geometric, const std::vector<std::int32_t> &nodes);

// Group g created anew from rows 1..m (values 1..v of each).  "Error
// writing file '%s'" named WriteGroup, also for rows the solver could not
// read back (v above 25, elements without values, fewer rows than m, a type
// name above 19 characters).  0 or -1.
int write_group(const std::vector<ElementRow> &rows, const std::string &job, std::int32_t group,
                const std::string &type_name, std::int32_t m, std::int32_t v, std::int32_t topology,
                std::int32_t element_freedoms, std::int32_t reserved, std::int32_t data_version);
int WriteGroup(const std::string &job, std::int32_t data_version, std::int32_t group, const std::string &type_name,
               std::int32_t m, std::int32_t v, std::int32_t topology, std::int32_t element_freedoms,
               std::int32_t reserved, const std::vector<ElementRow> &rows);

// The placeholder group g: "DUMMY", one element of 4 values (0, 0, 1, 2),
// topology 2001.  0 or -1.
int write_dummy_group(const std::string &job, std::int32_t group, std::int32_t data_version);

// The type name and the five header values of group g (body ReadGroupHeader,
// common/model_files.h).  0 or -1.
int read_group_header(const std::string &job, std::int32_t group, std::string &type_name,
                      std::int32_t &element_count, std::int32_t &values_per_element, std::int32_t &topology,
                      std::int32_t &element_freedoms, std::int32_t &reserved, std::int32_t data_version);

// -- keyword tables --

// "IDX1" or "IDX2" created anew from entries 1..count; nothing is written
// for a count of 0 or less.  Another table name, too few entries or a name
// field without its NUL: "unexpected error"; a failed write "Error writing
// file '%s'"; named WriteIDX.  0 or -1.
int write_idx(const std::vector<KeywordEntry> &entries, const std::string &job, const char *table_name,
              std::int32_t count, std::int32_t data_version);
int WriteIDX(const std::string &job, std::int32_t data_version, const char *table_name, std::int32_t count,
             const std::vector<KeywordEntry> &entries);

// count + extra + 1 zero-filled entries whose entries 1..count are the
// file's (ReadIDX); the file is read only for a count above 0.  Empty when
// count + extra is 0 or less, or after a failed read.
std::vector<KeywordEntry> read_idx_add(const std::string &job, const char *table_name, std::int32_t count,
                                       std::int32_t data_version, std::int32_t extra);

// -- global variables --

// GLV read whole, entry 1 or 52 replaced by value, written back whole.  0, or
// -1 when it cannot be read (then nothing is written) or written.
int write_gl1(const std::string &job, std::int32_t value, std::int32_t data_version);
int write_gl52(const std::string &job, std::int32_t value, std::int32_t data_version);

// GLV[1], or -1 after the file layer's alert (a missing GLV, or one a solver
// run holds): callers must not take it for a node count.
std::int32_t read_gl1(const std::string &job, std::int32_t data_version);

// -- names and positions --

// <job>/addmesh/<name>, or <job>/addmesh for an empty name; a data version
// other than 2 or 3 gives "Wrong data-version" named make_addmesh_filename
// and an empty path.
void make_addmesh_filename(std::string &out, const std::string &job, const std::string &name,
                           std::int32_t data_version);

// The new 64-bit position after moving by distance from origin (SEEK_SET,
// SEEK_CUR, SEEK_END), or -1.
std::int64_t seek_handle(FileHandle file, std::int64_t distance, int origin);

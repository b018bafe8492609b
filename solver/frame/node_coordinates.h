// solver/frame/node_coordinates.h — node coordinates in input and internal
// order, the node renumbering table REM and the deformed-state vectors
// COORT and DEFLT of earlier analysis steps.
//
// Layouts (all 1-based, element 0 unused):
//   node triples          n + 1 records of 3 doubles by input node number;
//                         the first dim values hold the coordinates
//   input-order array     n*dim + 1 doubles; coordinate c of node k at
//                         (k-1)*dim + c
//   node_coordinates      the same in internal order: coordinate c of the
//                         node with internal number m at (m-1)*dim + c;
//                         values >= 1e19 mark a node without coordinates
//   renumbering table     n + 1 int32; entry k = internal number of input
//                         node k (0: node outside the model)
//   deformed-state vector n*v + 1 doubles, node blocks in internal order
// dim is 2 for GLV[24] 1 or 2, 3 for GLV[24] 3; callers pass it.  Every
// front end picks the storage mode (inline block, version-2 stream,
// version-3 headed file) from run_context.  A NaN or infinite coordinate
// (also +inf: the marker of a node without coordinates is the finite 1e20)
// stops the coordinate readers with "non-finite coordinate of node %d in
// file '%s'" (or "... in inline job"), named after the reader; one in a
// deformed-state vector stops read_deflt and read_incr_deflt with
// "non-finite value at node %d in file '%s'" (the input node number).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// NodeTriple and ReadOrigCoorVector: shared with the plug-in.
#include "common/model_files.h"

// Result kinds of read_coort / read_deflt (the caller's analysis step).
// 11, 21: input CR / refused; 31: linbresults COORT / DEFLT; 41, 51: input
// CR / linbresults DEFLLINSTRUCT; 61, 71, 81: incr COORT / DEFLT.

// -- front ends --

// Node triples of nodes 1..n in input order.
std::vector<NodeTriple> read_orig_coor_vector(std::int32_t n, std::int32_t dim, const char *job,
                                              std::int32_t version);

// The input-order coordinate array of nodes 1..n.
std::vector<double> read_orig_coors(std::int32_t n, std::int32_t dim, const char *job, std::int32_t version);

// node_coordinates: the coordinates of nodes 1..n placed by the
// renumbering table (table[k] for input node k; entries <= 0 drop the node,
// the later of two nodes with one internal number wins, an entry above n
// stops the run).  table holds at least n + 1 entries.
std::vector<double> read_renum_coors(const std::vector<std::int32_t> &table, std::int32_t n, std::int32_t dim,
                                     const char *job, std::int32_t version);

// Coordinates of a load case in internal order from the file of the result
// kind (version-3 jobs only; inline runs are refused).
std::vector<double> read_coort(const std::vector<std::int32_t> &table, std::int32_t n, std::int32_t dim,
                               std::int32_t load_case, const char *job, std::int32_t kind);

// Coordinates in internal order from the headerless COORT of the "incr"
// load-case folder (big-endian, input order, any data version).
std::vector<double> read_incr_coort(const std::vector<std::int32_t> &table, std::int32_t n, std::int32_t dim,
                                    std::int32_t load_case, const char *job);

// Deformed-state vector (v values per node) of a load case in internal order
// from the headerless file of the result kind (version-3 jobs only).
std::vector<double> read_deflt(const std::vector<std::int32_t> &table, std::int32_t n, std::int32_t v,
                               std::int32_t load_case, const char *job, std::int32_t kind);

// The n*v doubles of DEFLT of the "incr" load-case folder in input order,
// starting at element 0 (n*v + 1 elements, the last one spare).
std::vector<double> read_incr_deflt(std::int32_t n, std::int32_t v, std::int32_t load_case, const char *job);

// The renumbering table (n + 1 entries); the identity when none is stored.
std::vector<std::int32_t> read_renumbered_nodes(const char *job, std::int32_t n, std::int32_t version);

// Stops with "Error reading file '%s'" (CR) named after routine unless the
// coordinate file holds dim coordinates for each of n nodes.  A job without
// a stored renumbering has no other file that bounds its node count, so the
// set-up checks GLV[1] here before it sizes its node tables (a missing CR
// holds no node).  Inline jobs are not checked.
void check_coordinate_count(const char *job, std::int32_t n, std::int32_t dim, std::int32_t version,
                            const char *routine);

// Stores entries 1..n of the table: in the inline block, or as REM of a
// version-3 job (version 2 stops the run).
void write_renumbered_nodes(const char *job, const std::vector<std::int32_t> &table, std::int32_t n,
                            std::int32_t version);

// -- version-3 readers and writers --

std::vector<double> ReadOrigCoors(const char *job, std::int32_t version, std::int32_t dim, std::int32_t n);
std::vector<double> ReadRenumCoors(const char *job, std::int32_t version, std::int32_t dim, std::int32_t n,
                                   const std::vector<std::int32_t> &table);
std::vector<double> ReadRenumCoorsEx(const char *job, std::int32_t version, std::int32_t dim, std::int32_t n,
                                     const std::vector<std::int32_t> &table, std::int32_t load_case,
                                     std::int32_t kind);

// Writes the first dim values of triples 1..n in the CR layout under key
// (COORT or COOR0) into the "linbresults" folder of the load case; only
// kind 31 is accepted.  Returns 0.
int WriteOrigCoorVectorEx(const char *job, std::int32_t version, std::int32_t dim, std::int32_t n,
                          const std::vector<NodeTriple> &triples, std::int32_t load_case, const char *key,
                          std::int32_t kind);

std::vector<std::int32_t> ReadRenumberedNodes(const char *job, std::int32_t version, std::int32_t n);

// A new REM file: header, n and entries 1..n.  Returns 0.
int WriteRenumberedNodes(const char *job, std::int32_t version, std::int32_t n, const std::vector<std::int32_t> &table);

// solver/results/stress_recovery.h — the stress and element-force recovery:
// once the displacements of a run are on file, the stresses or end forces
// of every element of every structural group, stored group by group as
// float32 blocks in one result file per group (STR<g>), one block per load
// case, second-order step or load level.
//
// Result types: 1 linear static (all GLV[7] load cases from DISPLS of
// "results"); 2 one second-order step of load case lc (DISPLS of its
// "linbresults" folder; kind 11 first order, 12 second order; with value
// 31 the load case's COORT and BASESTR); 3 the stored load levels of a
// nonlinear load case (DISPLS of its "nlresults" folder, the level count
// from ITERINFO; kind 1 PSTR, 2 CSTR).  An inline job ("-ji", type 1 only)
// keeps the blocks in memjob slots 201 (GLV[52]) and 202 (a table of
// GLV[52] + 1 pointers, each structural group's entry a float32 array of
// E x N x GLV[7] values, block s at (s - 1) x E x N).
//
// The recovery of this build covers the trusses, springs, beams, plane and
// axisymmetric elements in types 1 and 2 (kind 11, and the exception groups
// of kind 12): a group of a solid or shell type, a group of type 2 kind 12
// that is not an exception group, and every structural group of type 3
// stop before any file is made with "stress recovery of element type %s
// (group %d) not available yet, run with option -ns".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// make_stresses(job, load case, kind, 0, type, value) -> 0; see above.
// Headings, the block loop with one "Loadcase %ld finished\n" per block
// (not with "-fast1") and "SecondsCalculate:%f  SecondsStorage:%f\n".
// Stops: "Global element forces for linear or 2nd order structural only"
// ("-gef" with another type), "wrong typeflag in 'make_stresses'",
// "unexpected error 1 in 'make_stresses'" (another type); type 3 with
// temperatures "Thermloads not possible for nonlinear analysis at moment"
// or imposed lengths "InitialDeltaLength loads not possible for nonlinear
// analysis at moment"; type 2 with imposed lengths "InitialDeltaLength
// loads not possible for 2nd-order analysis at moment".  An element whose
// recovery needs a material or geometric record it does not have stops
// with "Element %d of group %d has no material values ('make_stresses')"
// ("... geometric values"), one with a node outside the model with
// "Element %d of group %d refers to undefined node %d".
int make_stresses(const char *job, std::int32_t lc, std::int32_t kind, std::int32_t fourth, std::int32_t type,
                  std::int32_t value);

// make_empty_stress_files: the empty STR (PSTR, CSTR) file of every group
// that is not auxiliary, MaxNumOfLoadcases = blocks, OneLoadcase 0 for type
// 1, else lc; inline (type 1 only) the slot 201/202 table, after freeing a
// table an earlier run left there; another inline type stops with
// "unexpected error, 'make_empty_stress_files'".
void make_empty_stress_files(std::int32_t groups, std::int32_t blocks, const char *job, std::int32_t type,
                             std::int32_t kind, std::int32_t lc);

// read_coort_level: the coordinates of load level `level` of nonlinear
// load case lc in internal order ((REM.size() - 1) x d + 1 doubles): model
// coordinate j of every node i with REM[i] > 0 plus its displacement j of
// the level's compact deflections (DEFPLOT of "nlresults").  Stops:
// inline "inline not yet supported, 'read_coort_level'"; a node beyond the
// deflection file's nodes "unexpected error 1, 'read_coort_level'"; a
// direction without a deflection value "unexpected error 2,
// 'read_coort_level'".
std::vector<double> read_coort_level(const std::vector<std::int32_t> &REM, std::int32_t nodes, std::int32_t d,
                                     std::int32_t lc, std::int32_t level, const char *job);

// gather_values: out[i] = source[index[i]] for i = 1 .. index[0].
void gather_values(const std::int32_t *index, double *out, const double *source);

// prealloc_result_file: creates path ("wb") with count zero doubles, in
// blocks of 1024, and returns the stream rewound; a short write closes and
// removes the file and stops with "not enough disc space for stress file
// '<path>'".
std::FILE *prealloc_result_file(std::int64_t count, const std::string &path);

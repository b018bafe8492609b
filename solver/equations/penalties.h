// solver/equations/penalties.h — supports and prescribed displacements as
// penalties on the diagonal of the global stiffness.
//
// Suppressed and prescribed freedoms keep their equations; the set-ups mark
// them in the free list (codes 2 and 3), collect their equations in
// ascending order, multiply each diagonal by 100000 while its block is in
// memory (100000 itself for a freedom without stiffness) and store the
// equations with their penalties in SUPST and PRDST of the stiff folder
// (big-endian int32 count, then per entry int32 equation and float64
// penalty; no header).  The prescribed-displacement loads and the reactions
// read them back through read_penalty_file, which checks every equation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solver/frame/work_files.h"

// One entry of a penalty list; 16 bytes in memory (the layout of the
// in-memory SUPST array).
struct PenaltyEntry {
    std::int32_t equation;
    double penalty;
};
static_assert(sizeof(PenaltyEntry) == 16, "penalty entries are 16 bytes in memory");

// Entry 0 holds the count in its equation field; entries 1 .. count the
// equations in ascending order.  An empty vector is the null list.
using PenaltyList = std::vector<PenaltyEntry>;

inline std::int32_t penalty_count(const PenaltyList &list) { return list.empty() ? 0 : list[0].equation; }

// The supports (count = GLV[27] SUP records) as a list over the free list
// of setup_context, whose codes 1 become 2.  Freedoms that do not exist, are
// listed twice or are prescribed are reported (unless quiet_setup_messages)
// and ignored.  Count 0, or no freedom added, gives the null list.
PenaltyList collect_suppressed_dofs(std::int32_t count, const char *job, int axisymmetric);

// The prescribed freedoms of load case 1 (count = GLV[28] PRESD records, a
// value below 1e19 prescribes); codes 1 become 3.  A record count other than
// count stops with "Unexpected error with prescribed displacements--program
// stopped".
PenaltyList collect_prescribed_dofs(std::int32_t count, const char *job, int axisymmetric);

// The penalty rule for the listed equations first .. last of a block whose
// column c has its diagonal at block[rel[c - first + 1]]: |k| > 1e-10 gives
// k x 100000, otherwise 100000; the new diagonal is the entry's penalty.
void apply_suppressions_skyline(PenaltyList &list, double *block, const std::int64_t *rel, std::int32_t first,
                                std::int32_t last, int kind);
void apply_prescribed_skyline(PenaltyList &list, double *block, const std::int64_t *rel, std::int32_t first,
                              std::int32_t last);

// The rule for one diagonal value.
double penalty_diagonal(double k);

// SUPST and PRDST of the stiff folder, created anew.  write_supst of an
// inline job fills memjob slots 181 and 182 instead.
void write_supst(const char *job, const PenaltyList &list);
void write_prdst(const char *job, const PenaltyList &list);

// Removes SUPST / PRDST left from an earlier run when this set-up has no
// list (inline: releases the SUPST array of slots 181 and 182), so that no
// reader meets equations of another model.
void remove_supst(const char *job);
void remove_prdst(const char *job);

// SUPST and PRDST of a set-up with suppressed_nodes (GLV[27]) and
// prescribed_nodes (GLV[28]): each written when its count and list are not
// empty, removed otherwise, so that no file of an earlier run survives.
void write_penalty_files(const char *job, std::int32_t suppressed_nodes, const PenaltyList &suppressed,
                         std::int32_t prescribed_nodes, const PenaltyList &prescribed);

// The list of a SUPST or PRDST file at path for a model of n equations.
// A missing file gives the null list with *exists 0.  A file whose size is
// not 4 + 12 x count, or an equation outside 1 .. n, stops with "Error
// reading file '%s'" or "wrong equation number %d in file '%s'" named after
// routine.
PenaltyList read_penalty_file(const std::string &path, std::int32_t n, const char *routine, int *exists);

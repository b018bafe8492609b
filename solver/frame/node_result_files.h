// solver/frame/node_result_files.h — compact node-result files: deflections
// (DEFPLOT, DEFPLOTD, DEFPLOTB, DEFPLOTB_I) and reactions (SUP_REAC,
// SUP_RDY, PRD_REAC, PRD_RDY).
//
// Only result nodes are stored: their numbers and freedom flags once per
// file, their six float32 values once per slot (load case, mode or level).
// Both families share one record type, one layout and one compaction.
// Every array handed to the caller is allocated with private_calloc and
// released by the caller with private_free (not delete[]).
#pragma once

#include <cstdint>

// One node's result; arrays of records are 1-based (record 0 not used).
// A record carries a result when node >= 1 and at least one flag is set.
struct CompactNodeRecord {
    std::int32_t node;        // node number of the model (not renumbered); < 1: ignored
    std::uint8_t flags[6];    // ux, uy, uz, rx, ry, rz: nonzero where values holds a result
    float values[6];          // result per freedom, 0 where the flag is 0
};

// Builds three parallel 1-based lists in ascending node order from the
// result nodes among records[1..record_count]: nodes (n + 1 int32), flags
// ((n + 1) x 6 bytes, node i at [6i .. 6i + 5]) and values ((n + 1) x 6
// float32, likewise).  n is the number of result nodes and highest_node the
// highest of their numbers, both counted by the caller.  Returns 0, or -1
// with nothing allocated when two records name the same node (or the
// records do not fit n and highest_node).  The caller frees the lists.
int CompactNodeValues(const CompactNodeRecord *records, std::int32_t record_count, std::int32_t n,
                      std::int32_t highest_node, std::int32_t **node_list, std::uint8_t **flag_list,
                      float **value_list);

// Reaction files.  Kinds: 1 SUP_REAC results, 2 SUP_RDY results,
// 3 SUP_REAC linbresults, 4 SUP_RDY linbresults, 6 SUP_REAC nlresults,
// 11 PRD_REAC results, 12 PRD_RDY results, 13 PRD_REAC linbresults,
// 14 PRD_RDY linbresults, 16 PRD_REAC nlresults; one_loadcase names the
// load-case folder (0 for "results").
//
// InitReactionFile creates the file anew from the records of the first
// load case and reserves max_loadcases slots; WriteCompactReactions stores
// slot k (1 .. max_loadcases) from records of the same result nodes.  Both
// return 0.
int InitReactionFile(const char *job, std::int32_t data_version, std::int32_t kind,
                     std::int32_t one_loadcase, std::int32_t max_loadcases, std::int32_t record_count,
                     const CompactNodeRecord *records);
int WriteCompactReactions(const char *job, std::int32_t data_version, std::int32_t kind,
                          std::int32_t one_loadcase, std::int32_t k, std::int32_t record_count,
                          const CompactNodeRecord *records);

// RemoveReactionFile deletes the reaction file of a kind when it exists, so
// that a run which writes none does not leave an earlier run's reactions
// beside its new deflections.  Returns 0.
int RemoveReactionFile(const char *job, std::int32_t data_version, std::int32_t kind, std::int32_t one_loadcase);

// Deflection files.  Kinds: 1 DEFPLOT results, 2 DEFPLOTD results,
// 3 DEFPLOT linbresults, 4 DEFPLOTD linbresults, 5 DEFPLOTB linbresults,
// 6 DEFPLOT nlresults, 7 DEFPLOTB_I nlresults, 8 DEFPLOTB nlresults.
int InitDeflectionFile(const char *job, std::int32_t data_version, std::int32_t kind,
                       std::int32_t one_loadcase, std::int32_t max_loadcases, std::int32_t record_count,
                       const CompactNodeRecord *records);
int WriteCompactDeflections(const char *job, std::int32_t data_version, std::int32_t kind,
                            std::int32_t one_loadcase, std::int32_t k, std::int32_t record_count,
                            const CompactNodeRecord *records);

// Slot k of the deflection file as a new 1-based array of count + 1 records
// in node-list order, or null with count 0 when the file has no result
// nodes.  For kind 1 the file of "results" is named by key through the
// key table of the folder (so "DEFPLOT" opens the writer's "defplot"); the
// other kinds use their fixed keys and ignore key.  The caller frees it.
CompactNodeRecord *ReadCompactDeflections(const char *job, std::int32_t data_version, std::int32_t kind,
                                          std::int32_t one_loadcase, std::int32_t k, std::int32_t *count,
                                          const char *key);

// ReadCompactDeflections with the key "DEFPLOT".
CompactNodeRecord *ReadCompactDefplot(const char *job, std::int32_t data_version, std::int32_t kind,
                                      std::int32_t one_loadcase, std::int32_t k, std::int32_t *count);

// Slot k expanded to a new table of highest_node + 1 records indexed by node
// number (every record's node set to its index, flags and values zero where
// the file has no record), or null with highest_node 0 when the file has no
// result nodes.  The caller frees it.
CompactNodeRecord *ExpandCompactDeflections(const char *job, std::int32_t data_version, std::int32_t kind,
                                            std::int32_t one_loadcase, std::int32_t k,
                                            std::int32_t *highest_node);

// solver/frame/load_cases.h — load indices LI, supports SUP and the files of
// one load case: node forces F, prescribed displacements PRESD, contact
// forces CONTF, centrifugal data CF, self weight SW, pressures P, line
// loads LINE and temperatures TEMP; the writers of LI and F.
//
// Lists are 1-based std::vector of count + 1 records (record 0 unused) in
// file order, empty for a count of 0; the count comes back through an
// output argument.  Node numbers of SUP, F, PRESD and CONTF records are
// checked against 1..GLV[1] (run_context.glv) because the assembly indexes
// node arrays by them; face and line loads keep their node slots unchecked
// (unused slots are 0 and nodes without freedoms are skipped later).  The
// values of F, PRESD and CONTF files must be finite (a NaN or infinity
// stops with "non-finite value at node %d in file '%s'"), and so must the
// values of CF and SW ("non-finite value in file '%s'"; inline self weight:
// "non-finite value of load case %d in inline job", 'read_selfweight'), the
// temperatures of TEMP ("non-finite value at node %d in file '%s'") and the
// value slots of P and LINE records ("non-finite value at record %d in file
// '%s'"; inline line loads as inline self weight, 'read_lineloads'); the
// inline node forces are checked where they are added to a load vector.
// Each front end picks the storage mode from run_context.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/frame/model_records.h"

// -- front ends --

std::vector<LoadIndices> read_load_indices(const char *job, std::int32_t count, std::int32_t version);
void write_load_indices(const std::vector<LoadIndices> &records, const char *job, std::int32_t count,
                        std::int32_t version);

// count = GLV[27] records.
std::vector<SuppressionRecord> read_compact_suppressions(const char *job, std::int32_t count, std::int32_t version);

std::vector<NodeValueRecord> read_compact_nodeforces(const char *job, std::int32_t load_case, std::int32_t &count,
                                                     std::int32_t version);

// Empty (count 0) when the load case has no prescribed-displacement flag
// (byte 1 of its load indices) and, in version 2, when PRESD is missing.
std::vector<NodeValueRecord> read_compact_prescribed(const char *job, std::int32_t load_case, std::int32_t &count,
                                                     std::int32_t load_cases, std::int32_t version);

std::vector<NodeValueRecord> read_compact_contforces(const char *job, std::int32_t load_case, std::int32_t &count,
                                                     std::int32_t version);

// The six centrifugal values of the load case in file order.
void read_centrifugal(const char *job, std::int32_t load_case, double values[6], std::int32_t version);

// Self weight per direction: x and y, and z when dimension is 3 (values[2]
// is left alone otherwise).
void read_selfweight(const char *job, std::int32_t load_case, std::int32_t dimension, double values[3],
                     std::int32_t version);

// Empty (count 0) for a missing version-2 file.
std::vector<FaceLoadRecord> read_pressure(const char *job, std::int32_t load_case, std::int32_t &count,
                                          std::int32_t version);
std::vector<FaceLoadRecord> read_lineloads(const char *job, std::int32_t load_case, std::int32_t &count,
                                           std::int32_t version);

// n + 1 temperatures by internal node number (0 where none is stored);
// short_file is 1 when the file holds fewer than n values.
std::vector<double> read_renum_thermloads(const std::vector<std::int32_t> &table, std::int32_t n,
                                          std::int32_t load_case, std::int32_t &short_file, const char *job,
                                          std::int32_t version);

// Writes F<lc> (version-3 layout) from node_values (6n + 1 doubles, value f
// of node k at (k-1)*6 + f) and zeroes what it copied.  Returns the number
// of nodes written.
std::int32_t WriteNodeforces(const char *job, std::int32_t version, std::int32_t load_case, std::int32_t n,
                             std::vector<double> &node_values);

// -- version-3 readers and writer --

std::vector<LoadIndices> ReadLoadIndices(const char *job, std::int32_t version, std::int32_t count);
int WriteLoadIndices(const char *job, std::int32_t version, std::int32_t count, const std::vector<LoadIndices> &records);
std::vector<SuppressionRecord> ReadCompactSuppressions(const char *job, std::int32_t version, std::int32_t count);
std::vector<NodeValueRecord> ReadCompactNodeforces(const char *job, std::int32_t version, std::int32_t load_case,
                                                   std::int32_t &count);
std::vector<NodeValueRecord> ReadCompactPrescribedDisplacements(const char *job, std::int32_t version,
                                                                std::int32_t load_case, std::int32_t &count,
                                                                std::int32_t load_cases);
std::vector<NodeValueRecord> ReadCompactContforces(const char *job, std::int32_t version, std::int32_t load_case,
                                                   std::int32_t &count);
void ReadCentrifugal(const char *job, std::int32_t version, std::int32_t load_case, double values[6]);
void ReadSelfweight(const char *job, std::int32_t version, std::int32_t load_case, std::int32_t dimension,
                    double values[3]);
std::vector<FaceLoadRecord> ReadPressure(const char *job, std::int32_t version, std::int32_t load_case,
                                         std::int32_t &count);
std::vector<FaceLoadRecord> ReadLineloads(const char *job, std::int32_t version, std::int32_t load_case,
                                          std::int32_t &count);
std::vector<double> ReadRenumThermloads(const char *job, std::int32_t version, std::int32_t load_case, std::int32_t n,
                                        std::int32_t &short_file, const std::vector<std::int32_t> &table);

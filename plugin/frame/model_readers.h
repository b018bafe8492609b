// plugin/frame/model_readers.h — the plug-in's front ends of the version-3
// model readers shared with the solver (common/model_files.h).
//
// The plug-in works on version-3 files only (its job's data version is at
// least 3) and never on an in-memory job, so each front end goes straight to
// its body.  Failures are alerted by the error routine and the front end
// returns its failure value: nonzero, or no table.  The job is a
// std::string here (the solver's front ends take a const char *).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model_files.h"

// GLV entries 1 to 100 into glv (101 places); 0 or -1.
std::int32_t read_global_variables(const std::string &job, std::int32_t *glv, std::int32_t data_version);
// GLV created anew from entries 1 to 100; 0 or -1.
std::int32_t write_global_variables(const std::string &job, const std::int32_t *glv, std::int32_t data_version);

// The coordinates of nodes 1..n as n + 1 triples; empty after a failure.
std::vector<NodeTriple> read_orig_coor_vector(std::int32_t n, std::int32_t d, const std::string &job,
                                              std::int32_t data_version);

// Group g: its header values and element count + 1 rows; empty after a
// failure.
std::vector<ElementRow> read_group(const std::string &job, std::int32_t group, std::string &type_name,
                                   std::int32_t &element_count, std::int32_t &values_per_element,
                                   std::int32_t &topology, std::int32_t &element_freedoms, std::int32_t &reserved,
                                   std::int32_t data_version);

// Only the element count and the type name of group g; 0 or -1.
std::int32_t read_element_type(const std::string &job, std::int32_t group, std::int32_t &element_count,
                               std::string &type_name, std::int32_t data_version);

// solver/frame/element_groups.h — element groups E<g>, keyword tables IDX1
// and IDX2, and the property value arrays MP and GP.
//
// A group holds one element type: a header (type name, element count,
// values per element <= 25, node layout code nodes*1000 + step, two values
// handed on unread) and element count + 1 rows of 26 int32 (row 0 unused).
// Keyword tables are 1-based by keyword number (GLV[71] / GLV[72] rows);
// MP and GP are GLV[30] / GLV[31] doubles, 0-based.  A request for 0 rows or
// values returns an empty vector without touching any file.  Each front end
// picks the storage mode from run_context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model_files.h"
#include "solver/frame/model_records.h"

// -- front ends --

// Header and element rows of group g (element count + 1 rows).
std::vector<ElementRow> read_group(const char *job, std::int32_t group, GroupHeader &header, std::int32_t version);

// Type name and element count of group g.
void read_element_type(const char *job, std::int32_t group, std::int32_t &element_count, std::string &eltype,
                       std::int32_t version);

// count + 1 keyword rows of "IDX1" or "IDX2"; empty for count 0.
std::vector<KeywordEntry> read_idx(const char *job, const char *table_name, std::int32_t count, std::int32_t version);

// count + 1 positions of "IDX1" or "IDX2" (1-based by keyword number).
std::vector<std::int32_t> read_prop_index(const char *job, const char *table_name, std::int32_t count,
                                          std::int32_t version);

// count values of "MP" or "GP" (0-based); empty for count 0.  A value that
// is not finite stops with "non-finite value at position %d in file '%s'"
// ("... in inline job"), the position 0-based as in the keyword tables.
std::vector<double> read_properties(const char *job, const char *array_name, std::int32_t count, std::int32_t version);

// -- version-3 readers --
// ReadGroup, ReadElementType and ReadIDX are shared with the plug-in
// (common/model_files.h); their messages end the run here.

std::vector<std::int32_t> ReadPropertyIndices(const char *job, std::int32_t version, const char *table_name,
                                              std::int32_t count);
std::vector<double> ReadProperties(const char *job, std::int32_t version, const char *array_name, std::int32_t count);

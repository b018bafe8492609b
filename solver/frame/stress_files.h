// solver/frame/stress_files.h — stress and element-force slot files of one
// element group.
//
// One file per group holds every load case (or load level) of the group:
// the creator writes the header and reserves one block per slot, the writer
// of a load case fills its block in place and raises the high-water mark
// HighestLoadcaseWritten.  Readers find a block by arithmetic.  Values are
// float32, little-endian, after the FileHeader; offsets are 64-bit.
//
// Folder kinds: 1 "results" (key STR<g> / GEF<g>), 2 "linbresults"
// loadcase<OneLoadcase> (STR<g> / GEF<g>), 3 "nlresults"
// loadcase<OneLoadcase> (PSTR<g> for nonlinear kind 1, CSTR<g> for kind 2;
// stresses only).
#pragma once

#include <cstdint>

// Content types of the slot files.
constexpr std::int32_t kContentStress = 2001;
constexpr std::int32_t kContentStressPK2 = 2002;
constexpr std::int32_t kContentStressCauchy = 2003;
constexpr std::int32_t kContentGeforce = 2028;

// Longest element type name a slot file may hold (the NUL-terminated type
// name field of the in-memory group table has 52 bytes).  A stored name of
// more characters is refused as a damaged file.
constexpr std::int32_t kStoredTypeNameMax = 51;

// Stress values per element of the type (case-sensitive name); a type
// without a stress record stops with "unknown element type found"
// 'GetStressSizeNum'.
std::int32_t GetStressSizeNum(const char *type_name);

// Element-force values per element (3DSH4 24, 3DSH3 18); any other type
// stops with "unknown element type found" 'GetGeforceSizeNum'.
std::int32_t GetGeforceSizeNum(const char *type_name);

// Creates the empty stress file of the group, replacing an existing one:
// header, counted type name, seven int32 fields, and MaxNumOfLoadcases
// blocks of element_count x GetStressSizeNum(type) float32 that read as
// zeros.  nonlinear_kind is read only for folder kind 3.  Returns 0.
int InitStressFile(const char *job, std::int32_t data_version, std::int32_t group,
                   const char *type_name, std::int32_t element_count, std::int32_t folder_kind,
                   std::int32_t nonlinear_kind, std::int32_t one_loadcase,
                   std::int32_t max_loadcases);

// Stores block k (1 .. MaxNumOfLoadcases) from values[1..block_size] after
// checking the stored header against the caller's view; raises
// HighestLoadcaseWritten to k when it was lower.  Returns 0.
int WriteStresses(const char *job, std::int32_t data_version, std::int32_t group,
                  const char *type_name, std::int32_t element_count, std::int32_t folder_kind,
                  std::int32_t nonlinear_kind, std::int32_t one_loadcase, std::int32_t k,
                  std::int32_t block_size, const float *values);

// Block k as a new zero-filled float32 array of count + 1 elements, the
// values in [1..count], count = element_count x EntriesPerElement; the
// caller frees it with private_free.  k must not exceed
// HighestLoadcaseWritten (slots below it that were never written read as
// zeros).
float *ReadStresses(const char *job, std::int32_t data_version, std::int32_t group,
                    const char *type_name, std::int32_t element_count, std::int32_t folder_kind,
                    std::int32_t nonlinear_kind, std::int32_t one_loadcase, std::int32_t k,
                    std::int32_t *count);

// The element-force forms (3DSH3 and 3DSH4 groups, folder kinds 1 and 2;
// the nonlinear kind is ignored).  Same contracts as the stress routines.
int InitGeforceFile(const char *job, std::int32_t data_version, std::int32_t group,
                    const char *type_name, std::int32_t element_count, std::int32_t folder_kind,
                    std::int32_t nonlinear_kind, std::int32_t one_loadcase,
                    std::int32_t max_loadcases);
int WriteGeforces(const char *job, std::int32_t data_version, std::int32_t group,
                  const char *type_name, std::int32_t element_count, std::int32_t folder_kind,
                  std::int32_t nonlinear_kind, std::int32_t one_loadcase, std::int32_t k,
                  std::int32_t block_size, const float *values);

// solver/frame/vector_slots.h — slot access to the vector files (LOADS,
// DISPLS, VECTORS): vector k of length n occupies doubles (k - 1) x n to
// k x n - 1, big-endian, at 64-bit byte offsets (k - 1) x n x 8, so that
// files beyond 4 GB work.  In memory a vector is 1-based (n + 1 doubles,
// element 1 first on disk).  With an inline job the vectors live in the
// memjob tables (entry k - 1 of the table holds vector k, 0-based) and the
// handle is not used.
#pragma once

#include <cstdint>

#include "common/file_layer.h"

// Vector k of the load vector file from or to vector[1..n]; inline: the
// table of slot 193.  Both return 0; short transfers stop in the handle
// layer.
int write_load_slot(FileHandle handle, std::int32_t k, std::int32_t n, const double *vector);
int read_load_slot(FileHandle handle, std::int32_t k, std::int32_t n, double *vector);

// The same for the vector file VECTORS; inline: the table of slot 197.
int write_vector_slot(FileHandle handle, std::int32_t k, std::int32_t n, const double *vector);
int read_vector_slot(FileHandle handle, std::int32_t k, std::int32_t n, double *vector);

// Vector k of the file the caller opened (DISPLS or VECTORS) into
// vector[1..n].  Inline: type 1 from the displacement table (slot 195),
// type 2 from the vector table (slot 197); other types leave vector as it
// is.  Returns 0.
int read_result_vector(FileHandle handle, std::int32_t k, std::int32_t n, double *vector, std::int32_t type);

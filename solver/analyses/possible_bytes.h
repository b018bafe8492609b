// solver/analyses/possible_bytes.h — the memory budget of the subspace
// steps on the sparse factor (linear buckling and linear dynamics): a share
// of the physical memory given with "-physmb".
#pragma once

#include <cstdint>

// GetPossibleBytes: physmb x percent x 0.01 MB, capped at
// 4095.9999532699585 MB, in bytes (x 1048576, truncated; so at most
// 4294967247).  A budget above 4294967271 bytes (which the cap excludes)
// stops with "unexpected error in 'GetPossibleBytes'".
std::uint64_t GetPossibleBytes(double percent);

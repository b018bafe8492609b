// platform/committed_memory.h — a block of committed read-write memory.
//
// Option "-nbuff" reserves memory for the whole run at its start.  Here the
// block is an anonymous private mapping whose pages are touched one by one,
// so that the memory is really taken when the call returns and not at some
// later first use.  The block is never released; it lives until the process
// ends.
#pragma once

#include <cstdint>

// Maps bytes of zeroed read-write memory and writes to every page of it.
// Returns the block, or nullptr when bytes is 0, larger than the physical
// memory of the machine, or cannot be mapped.
void *platform_commit_memory(std::uint64_t bytes);

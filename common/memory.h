// common/memory.h — zero-filled heap blocks, the largest-block probe and the
// unbuffered pre-sizing of work files.
//
// Allocation failures go to the deliverable's error routine with the texts
// "Cannot allocate <n> bytes !" / "Cannot re-allocate <n> bytes !(p:<addr>)".
// In the solver that ends the run; elsewhere the routine returns nullptr.
// Sizes are computed in 64 bits and checked for overflow.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of count x size zero bytes.  A product that overflows, or a
// negative count or size, is reported like a failed request.
void *private_calloc(std::int64_t count, std::int64_t size);

// The block resized to count x size bytes; added bytes are zero.  A null
// block behaves like private_calloc.  On failure the old block stays valid.
void *private_recalloc(void *block, std::int64_t count, std::int64_t size);

// Returns the block to the heap; returns 1 (a null block is accepted).
int private_free(void *block);

// The deleter of a std::unique_ptr that owns a block of private_calloc.
struct PrivateBlockFree {
    void operator()(void *block) const { private_free(block); }
};

// The size unchanged when it can be represented as a block size here
// (0 <= size <= PTRDIFF_MAX); otherwise "Unexpected error, parameter too big
// for 'malloc'" named "check_malloc_size", and -1 when the routine returns.
std::int64_t check_malloc_size(std::int64_t size);

// The largest multiple of 100000 bytes, not above requested + 200000, that
// the heap provides, found by allocating and freeing blocks of 100000,
// 200000, ... bytes; 0 when not even 100000 bytes can be had.
std::uint64_t probe_largest_block(std::uint64_t requested);

// Creates file_name with n zero doubles (8n bytes), writing in buffers of
// half the memory budget (memory_mb) with the file cache bypassed where the
// file system allows it (buffered writes otherwise).  Returns 0, -1 (a write
// or the final sizing failed) or -2 (the file cannot be created or
// reopened).
int private_unbuff_prealloc(const char *file_name, std::uint64_t n, int memory_mb);

// solver/analyses/vector_sets.h — block transfers of the vector sets of the
// subspace iterations (VECTORS, VECTORSY and their kin).
//
// A vector set is q slots of n float64.  In a job with files it is a file
// of the stiff folder without header, slot i (1-based) at byte offset
// (i - 1) x n x 8 (formed in 64 bits), numbers big-endian.  In an
// in-memory job it is a memjob slot pair: a block of q x n float64 and a
// table of q pointers into it (vector i in table entry i - 1, components
// 0-based): VECTORS slots 197/198, VECTORSY 199/200.
//
// The iterations move one block of consecutive vectors per transfer: one
// positioned read or write of the whole block, its byte order reversed in
// place.  The block length follows the "-m" budget (vectors_per_block), so
// that two blocks stay within it.
#pragma once

#include <cstdint>
#include <string>

#include "common/file_layer.h"

// Vectors per block: half the "-m" budget (memory_mb x 2^20 bytes, 600000
// when not positive) over n x 8 bytes, at least 1 and at most q.
std::int32_t vectors_per_block(std::int32_t n, std::int32_t q, std::int32_t memory_mb);

// The memjob table slot of a vector set key (VECTORS 197, VECTORSY 199;
// the block follows in the next slot); -1 for a key without one.
int vector_set_table_slot(const char *key);

// One open vector set.  Opening a file job's set needs the file to exist
// (HandleOpenFile, exclusive); an in-memory set needs its table.  A short
// read or write stops the run with "data read error, subroutine '<routine>'"
// or "data write error, subroutine '<routine>'"; an in-memory set without
// its table with "unexpected error '<routine>'".  The handle is closed by
// close() or the destructor (also while the error exit unwinds).
class VectorSet {
public:
    VectorSet(const char *job, const char *key, std::int32_t n, std::int32_t q, const char *routine,
              bool writable);
    ~VectorSet();
    VectorSet(const VectorSet &) = delete;
    VectorSet &operator=(const VectorSet &) = delete;

    // Vectors first .. first + count - 1 into out[0 .. count x n - 1].
    void read(std::int32_t first, std::int32_t count, double *out);
    // The same from in; in's bytes serve as the transfer buffer and hold
    // their values again on return.
    void write(std::int32_t first, std::int32_t count, double *in);
    void close();

private:
    FileHandle fd_ = kNoHandle;
    double **table_ = nullptr;   // in-memory job: the slot table; not owned
    std::int32_t n_;
    std::int32_t q_;
    const char *routine_;
};

// Path of a vector set of the stiff folder.
std::string vector_set_path(const char *job, const char *key);

// Copies vector set from over vector set to (both q x n): a file copy of
// the stiff folder, or in memory a copy of the blocks (the target's slots
// must exist).  A failed copy stops with "data write error, subroutine
// '<routine>'".
void copy_vector_set(const char *job, const char *from, const char *to, std::int32_t n, std::int32_t q,
                     const char *routine);

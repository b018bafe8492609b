// solver/equations/skyline_store.h — how the skyline solution reaches the
// flat stiffness array (m doubles addressed by KCOLS, flat index 0-based).
//
// The factorisation and the substitution move whole blocks of consecutive
// flat indices; they do not care whether the array lies in one file, in
// several partition files or in memory.  SkylineStore is that one seam:
// the job runs pass a store over the partition files, the tests and the
// benchmark one over an array in memory.
#pragma once

#include <cstdint>
#include <vector>

struct SkylineStore {
    virtual ~SkylineStore() = default;
    // buffer[0 .. count - 1] = array[flat .. flat + count - 1].
    virtual void read(std::int64_t flat, std::int64_t count, double *buffer) = 0;
    // array[flat .. flat + count - 1] = buffer[0 .. count - 1].
    virtual void write(std::int64_t flat, std::int64_t count, const double *buffer) = 0;
};

// A store over an array in memory (the caller's vector, not copied).
struct MemorySkylineStore final : SkylineStore {
    std::vector<double> &values;   // m doubles; not owned
    std::int64_t reads = 0;        // transfers, for the tests of the block passes
    std::int64_t writes = 0;
    explicit MemorySkylineStore(std::vector<double> &v) : values(v) {}
    void read(std::int64_t flat, std::int64_t count, double *buffer) override;
    void write(std::int64_t flat, std::int64_t count, const double *buffer) override;
};

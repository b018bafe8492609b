// solver/frame/vector_slots.cpp — vector k of LOADS, DISPLS and VECTORS.
//
// On disk a vector file is a headerless array of big-endian doubles in slots
// of n; vector k starts at double (k - 1) x n, a 64-bit offset handed to the
// handle layer, which seeks, flushes and moves the n doubles in one
// positioned transfer.  In an inline job the slot tables of memjob take the
// place of the files: table entry k - 1 points to vector k (0-based), and
// the copies below move the caller's elements 1 .. n.
#include "solver/frame/vector_slots.h"

#include <cstring>

#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {

// Vector k of the inline table of slot, or a stop when the table has none.
double *inline_vector(int slot, std::int32_t k, const char *routine)
{
    double **table = memjob_pointer<double *>(run_context.memjob, slot);
    if (table == nullptr || k < 1 || table[k - 1] == nullptr)
        stop_with_error_named("unexpected error", routine);
    return table[k - 1];
}

// Offset of vector k in doubles; a slot below 1 or a negative length has none.
std::int64_t slot_offset(std::int32_t k, std::int32_t n, const char *routine)
{
    if (k < 1 || n < 0)
        stop_with_error_named("unexpected error", routine);
    return static_cast<std::int64_t>(k - 1) * n;
}

int write_slot(FileHandle handle, int slot, std::int32_t k, std::int32_t n, const double *vector,
               const char *routine)
{
    if (run_context.inline_job) {
        if (n > 0)
            std::memcpy(inline_vector(slot, k, routine), vector + 1, sizeof(double) * static_cast<std::size_t>(n));
        return 0;
    }
    const std::int64_t offset = slot_offset(k, n, routine);
    handle_writepart(handle, offset, n, vector);
    return 0;
}

int read_slot(FileHandle handle, int slot, std::int32_t k, std::int32_t n, double *vector, const char *routine)
{
    if (run_context.inline_job) {
        if (n > 0)
            std::memcpy(vector + 1, inline_vector(slot, k, routine), sizeof(double) * static_cast<std::size_t>(n));
        return 0;
    }
    const std::int64_t offset = slot_offset(k, n, routine);
    handle_readpart(handle, offset, n, vector);
    return 0;
}

} // namespace

int write_load_slot(FileHandle handle, std::int32_t k, std::int32_t n, const double *vector)
{
    return write_slot(handle, memjob_slot::loads_table, k, n, vector, "write_load_slot");
}

int read_load_slot(FileHandle handle, std::int32_t k, std::int32_t n, double *vector)
{
    return read_slot(handle, memjob_slot::loads_table, k, n, vector, "read_load_slot");
}

int write_vector_slot(FileHandle handle, std::int32_t k, std::int32_t n, const double *vector)
{
    return write_slot(handle, memjob_slot::vectors_table, k, n, vector, "write_vector_slot");
}

int read_vector_slot(FileHandle handle, std::int32_t k, std::int32_t n, double *vector)
{
    return read_slot(handle, memjob_slot::vectors_table, k, n, vector, "read_vector_slot");
}

int read_result_vector(FileHandle handle, std::int32_t k, std::int32_t n, double *vector, std::int32_t type)
{
    if (run_context.inline_job) {
        if (type == 1)
            return read_slot(handle, memjob_slot::displs_table, k, n, vector, "read_result_vector");
        if (type == 2)
            return read_slot(handle, memjob_slot::vectors_table, k, n, vector, "read_result_vector");
        return 0;   // other types copy nothing
    }
    return read_slot(handle, memjob_slot::vectors_table, k, n, vector, "read_result_vector");
}

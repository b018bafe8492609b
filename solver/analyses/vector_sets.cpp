// solver/analyses/vector_sets.cpp — VectorSet, vectors_per_block and
// copy_vector_set.
//
// A block of vectors is one transfer: the bytes move straight between the
// file and the caller's array, and the byte order of the whole block is
// reversed in place (the files are big-endian, the machine may not be).
#include "solver/analyses/vector_sets.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "common/file_names.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {

// Reverses the byte order of count doubles in place on a little-endian
// machine (the files' order is big-endian); nothing to do on a big-endian
// one.
void to_file_order(double *values, std::int64_t count)
{
    // The test is settled at compile time, and since swapping twice restores the value, the same
    // routine serves both directions, file to memory and memory to file.
    if constexpr (std::endian::native == std::endian::little) {
        for (std::int64_t i = 0; i < count; ++i) {
            // The bytes pass through an integer, so a swapped pattern is never handled as a
            // double.
            std::uint64_t u;
            std::memcpy(&u, values + i, 8);
            u = __builtin_bswap64(u);
            std::memcpy(values + i, &u, 8);
        }
    }
}

[[noreturn]] void transfer_error(const char *what, const char *routine)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s, subroutine '%s'", what, routine);
    stop_with_error(text);
}

} // namespace

// With n = 1000, q = 50 and memory_mb = 1, half the budget is 524288 bytes and a vector takes
// 8000, which gives 65 vectors, cut to 50. With n = 100000 the quotient is 0 and is raised to 1,
// so a block can then exceed its half of the budget.
std::int32_t vectors_per_block(std::int32_t n, std::int32_t q, std::int32_t memory_mb)
{
    // Widened before the product, because 2048 x 1048576 already overflows 32 bits.
    std::int64_t bytes = static_cast<std::int64_t>(memory_mb) * 1048576;
    if (bytes <= 0)
        bytes = 600000;
    // An n of zero or less counts as 1, which keeps the divisor below from being zero.
    const std::int64_t vector_bytes = 8 * static_cast<std::int64_t>(n > 0 ? n : 1);
    std::int64_t count = bytes / 2 / vector_bytes;
    if (count < 1)
        count = 1;
    // The cap comes after the minimum, so q = 0 yields 0; it also makes the narrowing on return
    // lossless.
    if (count > q)
        count = q;
    return static_cast<std::int32_t>(count);
}

int vector_set_table_slot(const char *key)
{
    if (std::strcmp(key, "VECTORS") == 0)
        return memjob_slot::vectors_table;
    if (std::strcmp(key, "VECTORSY") == 0)
        return memjob_slot::start_vectors_table;
    return -1;
}

std::string vector_set_path(const char *job, const char *key)
{
    std::string path;
    make_stiff_filename(path, job, key, run_context.data_version);
    return path;
}

// Only the pointer to routine is kept for later error texts, so the string must outlive the
// object.
VectorSet::VectorSet(const char *job, const char *key, std::int32_t n, std::int32_t q, const char *routine,
                     bool writable)
    : n_(n), q_(q), routine_(routine)
{
    // A set in memory leaves fd_ at kNoHandle, so close() does nothing for it, and read and write
    // choose their route by table_ alone.
    if (run_context.inline_job) {
        const int slot = vector_set_table_slot(key);
        table_ = slot < 0 ? nullptr : memjob_pointer<double *>(run_context.memjob, slot);
        // the set was never allocated in this block
        if (table_ == nullptr)
            stop_with_error_named("unexpected error", routine);
        return;
    }
    fd_ = HandleOpenFile(vector_set_path(job, key), writable ? FileAccess::read_write : FileAccess::read,
                         FileCreation::open_existing);
}

VectorSet::~VectorSet()
{
    close();
}

void VectorSet::close()
{
    // Resetting the handle lets an explicit close() be followed by the destructor without closing
    // twice.
    if (fd_ != kNoHandle) {
        platform_close(fd_);
        fd_ = kNoHandle;
    }
}

void VectorSet::read(std::int32_t first, std::int32_t count, double *out)
{
    // rule: only slots 1 .. q exist
    if (first < 1 || count < 0 || first - 1 + count > q_)
        stop_with_error_named("unexpected error", routine_);
    const std::int64_t n = n_;
    if (table_ != nullptr) {
        // Vectors are copied one by one through the table, without a byte swap, since memory holds
        // native order.
        for (std::int32_t i = 0; i < count; ++i)
            std::memcpy(out + i * n, table_[first - 1 + i], sizeof(double) * static_cast<std::size_t>(n));
        return;
    }
    // For first = 3 and n = 1000 the block starts at byte 16000, behind two whole vectors.
    const std::int64_t offset = static_cast<std::int64_t>(first - 1) * n * 8;
    const std::int64_t bytes = static_cast<std::int64_t>(count) * n * 8;
    if (handle_seek(fd_, offset, SEEK_SET) != offset || handle_read_bytes(fd_, out, bytes) != bytes)
        transfer_error("data read error", routine_);
    to_file_order(out, static_cast<std::int64_t>(count) * n);
}

void VectorSet::write(std::int32_t first, std::int32_t count, double *in)
{
    // With q = 10, first = 9 accepts count = 2 but not 3; a count of 0 passes.
    if (first < 1 || count < 0 || first - 1 + count > q_)
        stop_with_error_named("unexpected error", routine_);
    const std::int64_t n = n_;
    if (table_ != nullptr) {
        for (std::int32_t i = 0; i < count; ++i)
            std::memcpy(table_[first - 1 + i], in + i * n, sizeof(double) * static_cast<std::size_t>(n));
        return;
    }
    const std::int64_t offset = static_cast<std::int64_t>(first - 1) * n * 8;
    const std::int64_t bytes = static_cast<std::int64_t>(count) * n * 8;
    to_file_order(in, static_cast<std::int64_t>(count) * n);
    // The outcome is held back until the second swap has restored the caller's values, so they are
    // intact even when the write failed.
    const bool ok = handle_seek(fd_, offset, SEEK_SET) == offset && handle_write_bytes(fd_, in, bytes) == bytes;
    to_file_order(in, static_cast<std::int64_t>(count) * n);
    if (!ok)
        transfer_error("data write error", routine_);
}

void copy_vector_set(const char *job, const char *from, const char *to, std::int32_t n, std::int32_t q,
                     const char *routine)
{
    if (run_context.inline_job) {
        const int from_slot = vector_set_table_slot(from), to_slot = vector_set_table_slot(to);
        double **source = from_slot < 0 ? nullptr : memjob_pointer<double *>(run_context.memjob, from_slot);
        double **target = to_slot < 0 ? nullptr : memjob_pointer<double *>(run_context.memjob, to_slot);
        if (source == nullptr || target == nullptr)
            stop_with_error_named("unexpected error", routine);
        // Both tables must hold at least q vectors of n values.
        for (std::int32_t i = 0; i < q; ++i)
            std::memcpy(target[i], source[i], sizeof(double) * static_cast<std::size_t>(n));
        return;
    }
    // The whole file is copied as it stands, already in file order, so n and q play no part here.
    if (!copy_file(vector_set_path(job, from), vector_set_path(job, to)))
        transfer_error("data write error", routine);
}

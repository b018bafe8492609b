// solver/equations/sparse_cholesky_files.cpp — the envelope of a compact
// matrix and the envelope files HEIGHTS_SPCHOL, WIDTHS_SPCHOL and
// ADDRESS_SPCHOL with their memjob slots.
//
// Each file moves with one transfer of its whole byte image, field by field
// in little-endian order.  The readers check the size against the stored n
// and every value against its range before the array is handed out, so that
// a file cut short or left by another model never sizes or indexes
// anything; read_sparse_envelope then checks the three files against each
// other and against the caller's equation count.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "common/memory.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

// Scans the rows once, noting the first row that holds each column and a running maximum of the
// last column, then turns these into heights, widths and addresses. It needs at least one column
// in every row, listed in ascending order, and each diagonal present, which keeps a column's top
// row at or above its diagonal. Example with n = 4 and rows {1,3}, {2}, {3,4}, {4}: widths 3, 2,
// 2, 1, heights 1, 1, 3, 2, addresses 0, 1, 2, 5 and the total 7.
SparseEnvelope make_sparse_envelope(const CompactMatrix &a)
{
    SparseEnvelope env;
    const std::int32_t n = a.n;
    const std::size_t un = static_cast<std::size_t>(n);
    env.n = n;
    // INT32_MAX stands for "no row yet", so the first row that names a column wins the comparison
    // below; since r ascends, later rows leave it alone.
    std::vector<std::int32_t> top(un + 1, INT32_MAX);
    env.widths.assign(un + 1, 0);
    std::int32_t reach = 0;
    for (std::int32_t r = 1; r <= n; ++r) {
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(r)];
        const std::int32_t len = a.row_len[static_cast<std::size_t>(r)];
        const std::int32_t last = cols[len - 1];
        // The maximum carries over from the rows above because a column is filled from its top row
        // down to the diagonal. In the example row 2 names only column 2, but column 3 starts in
        // row 1 and passes through it, so row 2 still reaches 3 and has width 2.
        reach = r == 1 ? last : std::max(reach, last);
        for (std::int32_t p = 0; p < len; ++p) {
            std::int32_t &t = top[static_cast<std::size_t>(cols[p])];
            if (r < t)
                t = r;
        }
        env.widths[static_cast<std::size_t>(r)] = reach - r + 1;
    }
    env.heights.assign(un + 1, 0);
    // Element 0 is unused, element 1 stays 0, and element n + 1 ends up as the number of values in
    // the whole envelope, hence n + 2 elements.
    env.addresses.assign(un + 2, 0);
    for (std::int32_t c = 1; c <= n; ++c) {
        const std::size_t uc = static_cast<std::size_t>(c);
        // Both ends count, so a column with nothing above its diagonal has height 1.
        env.heights[uc] = c - top[uc] + 1;
        env.addresses[uc + 1] = env.addresses[uc] + env.heights[uc];
    }
    return env;
}

namespace {

std::string stiff_path(const char *job, const char *key, std::int32_t version)
{
    std::string path;
    make_stiff_filename(path, job, key, version);
    return path;
}

// Ends the run through stop_with_error_named with the path in quotes; being noreturn, it lets the
// readers go on after a check without a failure branch.
[[noreturn]] void stop_file(const char *what, const std::string &path, const char *routine)
{
    const std::string text = std::string(what) + " '" + path + "'";
    stop_with_error_named(text.c_str(), routine);
}

void write_whole(const std::string &path, const std::vector<unsigned char> &bytes, const char *routine)
{
    std::FILE *stream = nullptr;
    fileopen(stream, path, "wb");
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // fclose stands first in the condition so that the stream is closed after a short write too.
    // Its result counts because buffered bytes may reach the disk only here, and a full disk can
    // then show up at the close.
    if (std::fclose(stream) != 0 || !ok)
        stop_file("Error writing file", path, routine);
}

// The whole file; its size must be head + unit x n for the n of its second
// word, n >= 1.
std::vector<unsigned char> read_whole(const std::string &path, std::int64_t unit, std::int64_t extra,
                                      std::int32_t *n, const char *routine)
{
    std::FILE *stream = nullptr;
    fileopen(stream, path, "rb");
    struct stat st {};
    // A failed fstat becomes -1, which the test for 8 bytes rejects, so no buffer is sized from
    // it.
    const std::int64_t size = ::fstat(fileno(stream), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
    std::vector<unsigned char> bytes;
    bool ok = size >= 8;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    }
    std::fclose(stream);
    if (ok) {
        *n = get_le_int32(bytes.data() + 4);
        // The size must match exactly, not merely suffice. For n = 10 the heights or widths take 8
        // + 4 x 10 = 48 bytes and the addresses 8 + 8 x (10 + 1) = 96. The sum is formed in 64
        // bits, so a huge n read from a damaged file cannot wrap round to a plausible size.
        ok = *n >= 1 && size == 8 + unit * (static_cast<std::int64_t>(*n) + extra);
    }
    if (!ok)
        stop_file("Error reading file", path, routine);
    return bytes;
}

// For an unknown key the result is -1 and count_slot is left as it was, so callers test the slot
// before they use either.
int slot_of(const char *key, int *count_slot)
{
    if (std::strcmp(key, "HEIGHTS_SPCHOL") == 0) {
        *count_slot = memjob_slot::spchol_heights_count;
        return memjob_slot::spchol_heights;
    }
    if (std::strcmp(key, "WIDTHS_SPCHOL") == 0) {
        *count_slot = memjob_slot::spchol_widths_count;
        return memjob_slot::spchol_widths;
    }
    return -1;
}

// Column i can hold at most the i rows down to its diagonal, and row i at most the n - i + 1
// columns from its diagonal on. With n = 5 and i = 2 a height may be 1 or 2, a width 1 to 4. The
// array is 1-based.
bool values_in_range(const std::int32_t *v, std::int32_t n, bool heights)
{
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t limit = heights ? i : n - i + 1;
        if (v[i] < 1 || v[i] > limit)
            return false;
    }
    return true;
}

// The difference of two neighbouring addresses is the height of column c, so it obeys the same
// limit, 1 to c. Starting at 0 with positive steps, the accepted addresses increase strictly. The
// loop reads a[n + 1], so n + 2 elements are needed.
bool addresses_in_range(const std::int64_t *a, std::int32_t n)
{
    if (a[1] != 0)
        return false;
    for (std::int32_t c = 1; c <= n; ++c) {
        const std::int64_t step = a[c + 1] - a[c];
        if (step < 1 || step > c)
            return false;
    }
    return true;
}

} // namespace

// An inline job keeps the array in a memjob slot and writes no file; otherwise the same words go
// to disk. The values come in 1-based, so values[0] is not stored.
void WriteWidthsHeights_SpChol(const char *job, const char *key, std::int32_t n, const std::int32_t *values,
                               std::int32_t version)
{
    const char *routine = "WriteWidthsHeights_SpChol";
    int count_slot = 0;
    const int slot = slot_of(key, &count_slot);
    if (slot < 0)
        stop_with_error_named("unexpected error in", routine);
    if (run_context.inline_job) {
        std::int64_t *mj = run_context.memjob;
        if (mj[slot] != 0)
            private_free(memjob_pointer<void>(mj, slot));
        // The slot is emptied before the new allocation, so that it does not hold the freed
        // pointer in the meantime.
        mj[slot] = 0;
        auto *copy = static_cast<std::int32_t *>(private_calloc(static_cast<std::int64_t>(n) + 3, sizeof(std::int32_t)));
        copy[1] = 1;
        copy[2] = n;
        std::memcpy(copy + 3, values + 1, sizeof(std::int32_t) * static_cast<std::size_t>(n));
        // The count leaves out the unused element 0: two head words and n values, 12 for n = 10.
        // ReadWidthsHeights_SpChol demands exactly this relation between count and n.
        mj[count_slot] = static_cast<std::int64_t>(n) + 2;
        // From here the slot owns the copy; the next write of the same key frees it.
        memjob_set_pointer(mj, slot, copy);
        return;
    }
    std::vector<unsigned char> bytes(8 + 4 * static_cast<std::size_t>(n));
    put_le_int32(bytes.data(), 1);
    put_le_int32(bytes.data() + 4, n);
    // Value 1 lands at byte 8, right behind the two head words.
    for (std::int32_t i = 1; i <= n; ++i)
        put_le_int32(bytes.data() + 4 + 4 * static_cast<std::size_t>(i), values[i]);
    write_whole(stiff_path(job, key, version), bytes, routine);
}

// Works like WriteWidthsHeights_SpChol but stores n + 1 values, since the total behind the last
// column belongs to the array. In memory the two head words are 64 bits wide like the addresses;
// in the file they are 32 bits wide and together fill the first 8 bytes.
void WriteAddress_SpChol(const char *job, const char *key, std::int32_t n, const std::int64_t *addresses,
                         std::int32_t version)
{
    const char *routine = "WriteAddress_SpChol";
    if (std::strcmp(key, "ADDRESS_SPCHOL") != 0)
        stop_with_error_named("unexpected error in", routine);
    if (run_context.inline_job) {
        std::int64_t *mj = run_context.memjob;
        if (mj[memjob_slot::spchol_address] != 0)
            private_free(memjob_pointer<void>(mj, memjob_slot::spchol_address));
        mj[memjob_slot::spchol_address] = 0;
        auto *copy = static_cast<std::int64_t *>(private_calloc(static_cast<std::int64_t>(n) + 4, sizeof(std::int64_t)));
        copy[1] = 1;
        copy[2] = n;
        std::memcpy(copy + 3, addresses + 1, sizeof(std::int64_t) * (static_cast<std::size_t>(n) + 1));
        // Two head words and n + 1 addresses, 13 for n = 10, again without element 0.
        mj[memjob_slot::spchol_address_count] = static_cast<std::int64_t>(n) + 3;
        memjob_set_pointer(mj, memjob_slot::spchol_address, copy);
        return;
    }
    std::vector<unsigned char> bytes(8 + 8 * (static_cast<std::size_t>(n) + 1));
    put_le_int32(bytes.data(), 1);
    put_le_int32(bytes.data() + 4, n);
    for (std::int32_t c = 1; c <= n + 1; ++c)
        put_le_int64(bytes.data() + 8 * static_cast<std::size_t>(c), addresses[c]);
    write_whole(stiff_path(job, key, version), bytes, routine);
}

// Returns a 1-based array of n + 1 elements with element 0 at zero; its size is how
// read_sparse_envelope learns n. Bad content stops the run instead of being returned.
std::vector<std::int32_t> ReadWidthsHeights_SpChol(const char *job, const char *key, std::int32_t version)
{
    const char *routine = "ReadWidthsHeights_SpChol";
    int count_slot = 0;
    const int slot = slot_of(key, &count_slot);
    if (slot < 0)
        stop_with_error_named("unexpected error in", routine);
    const bool heights = slot == memjob_slot::spchol_heights;
    std::vector<std::int32_t> values;
    if (run_context.inline_job) {
        const std::int64_t *mj = run_context.memjob;
        const std::int32_t *stored = memjob_pointer<const std::int32_t>(mj, slot);
        // The order of the tests matters: stored[2] is read only once the pointer is set and the
        // count covers it. The 2LL makes the sum 64 bits wide, so a stored n near the int32 limit
        // does not overflow.
        if (stored == nullptr || mj[count_slot] < 3 || stored[2] < 1 || mj[count_slot] != stored[2] + 2LL)
            stop_with_error_named("unexpected error in", routine);
        const std::int32_t n = stored[2];
        values.assign(static_cast<std::size_t>(n) + 1, 0);
        std::memcpy(values.data() + 1, stored + 3, sizeof(std::int32_t) * static_cast<std::size_t>(n));
        if (!values_in_range(values.data(), n, heights))
            stop_with_error_named("unexpected error in", routine);
        return values;
    }
    const std::string path = stiff_path(job, key, version);
    std::int32_t n = 0;
    const std::vector<unsigned char> bytes = read_whole(path, 4, 0, &n, routine);
    values.assign(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t i = 1; i <= n; ++i)
        values[static_cast<std::size_t>(i)] = get_le_int32(bytes.data() + 4 + 4 * static_cast<std::size_t>(i));
    if (!values_in_range(values.data(), n, heights))
        stop_file("Error reading file", path, routine);
    return values;
}

std::vector<std::int64_t> ReadAddress_SpChol(const char *job, const char *key, std::int32_t version)
{
    const char *routine = "ReadAddress_SpChol";
    if (std::strcmp(key, "ADDRESS_SPCHOL") != 0)
        stop_with_error_named("unexpected error in", routine);
    std::vector<std::int64_t> a;
    if (run_context.inline_job) {
        const std::int64_t *mj = run_context.memjob;
        const std::int64_t *stored = memjob_pointer<const std::int64_t>(mj, memjob_slot::spchol_address);
        // n is held in 64 bits here, so it is checked against INT32_MAX before the cast below
        // narrows it.
        if (stored == nullptr || mj[memjob_slot::spchol_address_count] < 4 || stored[2] < 1 || stored[2] > INT32_MAX ||
            mj[memjob_slot::spchol_address_count] != stored[2] + 3)
            stop_with_error_named("unexpected error in", routine);
        const std::int32_t n = static_cast<std::int32_t>(stored[2]);
        a.assign(static_cast<std::size_t>(n) + 2, 0);
        std::memcpy(a.data() + 1, stored + 3, sizeof(std::int64_t) * (static_cast<std::size_t>(n) + 1));
        if (!addresses_in_range(a.data(), n))
            stop_with_error_named("unexpected error in", routine);
        return a;
    }
    const std::string path = stiff_path(job, key, version);
    std::int32_t n = 0;
    const std::vector<unsigned char> bytes = read_whole(path, 8, 1, &n, routine);
    a.assign(static_cast<std::size_t>(n) + 2, 0);
    for (std::int32_t c = 1; c <= n + 1; ++c)
        a[static_cast<std::size_t>(c)] = get_le_int64(bytes.data() + 8 * static_cast<std::size_t>(c));
    if (!addresses_in_range(a.data(), n))
        stop_file("Error reading file", path, routine);
    return a;
}

// Each reader has checked its own file; this one checks that the three agree. The caller passes
// further equation counts with their names in others, and each must equal the n of the heights.
SparseEnvelope read_sparse_envelope(const char *job, const std::vector<std::pair<const char *, std::int32_t>> &others,
                                    const char *routine)
{
    const std::int32_t version = run_context.data_version;
    SparseEnvelope env;
    env.addresses = ReadAddress_SpChol(job, "ADDRESS_SPCHOL", version);
    env.heights = ReadWidthsHeights_SpChol(job, "HEIGHTS_SPCHOL", version);
    env.widths = ReadWidthsHeights_SpChol(job, "WIDTHS_SPCHOL", version);
    const std::int32_t nh = static_cast<std::int32_t>(env.heights.size()) - 1;
    const std::int32_t nw = static_cast<std::int32_t>(env.widths.size()) - 1;
    // The addresses carry the unused element 0 and the closing total, so two elements come off
    // here, one for the other arrays.
    const std::int32_t na = static_cast<std::int32_t>(env.addresses.size()) - 2;
    bool same = nh == nw && nh == na;
    for (const auto &[name, count] : others)
        same = same && count == nh;
    if (!same) {
        std::string text = "the sparse Cholesky files of the stiff folder belong to different set-ups (equations: "
                           "HEIGHTS_SPCHOL " +
                           std::to_string(nh) + ", WIDTHS_SPCHOL " + std::to_string(nw) + ", ADDRESS_SPCHOL " +
                           std::to_string(na);
        for (const auto &[name, count] : others)
            text += std::string(", ") + name + " " + std::to_string(count);
        text += "),";
        stop_with_error_named(text.c_str(), routine);
    }
    env.n = nh;
    const std::int32_t n = nh;
    bool sound = true;
    std::int64_t previous_reach = 0;
    for (std::int32_t c = 1; c <= n && sound; ++c) {
        const std::size_t uc = static_cast<std::size_t>(c);
        const std::int64_t reach = static_cast<std::int64_t>(c) + env.widths[uc] - 1;
        // Widths from make_sparse_envelope come from a running maximum, so the last column reached
        // may not fall from one row to the next. Equal counts alone would not reveal files of two
        // models with the same n.
        sound = env.addresses[uc + 1] - env.addresses[uc] == env.heights[uc] && reach >= previous_reach;
        previous_reach = reach;
    }
    // the row at the top of every column must reach it
    for (std::int32_t c = 1; c <= n && sound; ++c) {
        // The range check on heights keeps top at 1 or more. Since the reach does not fall from
        // row to row, testing the top row covers the rest of the column. A column 3 of height 3
        // has top 1, and a width of 3 there reaches 1 + 3 - 1 = 3, which is enough.
        const std::int32_t top = c - env.heights[static_cast<std::size_t>(c)] + 1;
        sound = top + env.widths[static_cast<std::size_t>(top)] - 1 >= c;
    }
    if (!sound)
        stop_with_error_named("the sparse Cholesky files of the stiff folder belong to different set-ups (envelope),",
                              routine);
    return env;
}

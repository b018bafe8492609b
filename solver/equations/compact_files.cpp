// solver/equations/compact_files.cpp — the files of the compact store
// (COMP_K and its twins, COMP_P, SCALE, BAND_COMP_K) and the memjob form of
// COMP_K.
//
// Every file moves through one buffer of a megabyte, field by field in
// little-endian order.  Readers check the file's size against its counts
// before they size anything, then the structure (row lengths, ascending
// columns from the diagonal on, transposed lists below their column), so
// that a file cut short by a full disk or left by another set-up stops
// with the read error instead of reading out of bounds.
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
#include "solver/equations/compact_matrix.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {

// Far larger than the 8 bytes of the widest field, so a single field always fits an emptied
// buffer.
constexpr std::size_t kBufferBytes = 1 << 20;

std::string stiff_path(const char *job, const char *key, std::int32_t version)
{
    std::string path;
    make_stiff_filename(path, job, key, version);
    return path;
}

// A new file written through one buffer; every failure ends in the write
// error named after the writer.
class LeWriter {
public:
    // The path is kept as a string, but routine only as a pointer, so its text must outlive the
    // writer.
    LeWriter(std::string path, const char *routine) : path_(std::move(path)), routine_(routine)
    {
        fileopen(stream_, path_, "wb");
        buffer_.resize(kBufferBytes);
    }
    // Closes the stream without flushing the buffer. Only close() writes out the last bytes, so a
    // writer must be closed explicitly once the last field is in.
    ~LeWriter()
    {
        if (stream_)
            std::fclose(stream_);
    }
    // The writer owns its stream; a copy would close the same stream a second time.
    LeWriter(const LeWriter &) = delete;
    LeWriter &operator=(const LeWriter &) = delete;

    void int32(std::int32_t v)
    {
        unsigned char b[4];
        put_le_int32(b, v);
        put(b, 4);
    }
    // The count is 64-bit because a block may be sized by sums of lengths. With a count of 0 the
    // pointer is not touched, so an empty row or list needs no special case.
    void int32s(const std::int32_t *v, std::int64_t count)
    {
        for (std::int64_t i = 0; i < count; ++i)
            int32(v[i]);
    }
    void float64s(const double *v, std::int64_t count)
    {
        unsigned char b[8];
        for (std::int64_t i = 0; i < count; ++i) {
            put_le_double(b, v[i]);
            put(b, 8);
        }
    }
    void float32(float v)
    {
        unsigned char b[4];
        put_le_float(b, v);
        put(b, 4);
    }
    // The result of fclose counts as well, since the C library may hold back data until then and a
    // full disk can show up only here. stream_ is cleared before fail() so that the stream is not
    // closed twice.
    void close()
    {
        flush();
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!closed)
            fail();
    }

private:
    // A field is never split: when it does not fit behind the used bytes, the buffer is emptied
    // first and the field starts the next one.
    void put(const unsigned char *b, std::size_t n)
    {
        if (used_ + n > kBufferBytes)
            flush();
        std::memcpy(buffer_.data() + used_, b, n);
        used_ += n;
    }
    void flush()
    {
        if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, stream_) != used_)
            fail();
        used_ = 0;
    }
    // Closes the stream before stopping and clears it, so that a destructor run later finds
    // nothing to close.
    [[noreturn]] void fail()
    {
        if (stream_)
            std::fclose(stream_);
        stream_ = nullptr;
        const std::string text = "Error writing file '" + path_ + "'";
        stop_with_error_named(text.c_str(), routine_);
    }

    std::string path_;
    const char *routine_;
    std::FILE *stream_ = nullptr;
    std::vector<unsigned char> buffer_;
    std::size_t used_ = 0;
};

// An existing file read through one buffer; a short read, or a failed
// check of the caller, ends in the read error named after the reader.
class LeReader {
public:
    // The size is taken once at opening, for the checks against the counts. If fstat fails it is
    // -1, which no reader accepts, because each first requires at least 8 or 16 bytes.
    LeReader(std::string path, const char *routine) : path_(std::move(path)), routine_(routine)
    {
        fileopen(stream_, path_, "rb");
        buffer_.resize(kBufferBytes);
        struct stat st {};
        size_ = ::fstat(fileno(stream_), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
    }
    ~LeReader()
    {
        if (stream_)
            std::fclose(stream_);
    }
    LeReader(const LeReader &) = delete;
    LeReader &operator=(const LeReader &) = delete;

    std::int64_t size() const { return size_; }
    // Callers state what must hold; a false condition ends in the same read error as a short file,
    // with the path and the routine.
    void require(bool ok)
    {
        if (!ok)
            fail();
    }
    std::int32_t int32()
    {
        unsigned char b[4];
        take(b, 4);
        return get_le_int32(b);
    }
    void int32s(std::int32_t *v, std::int64_t count)
    {
        unsigned char b[4];
        for (std::int64_t i = 0; i < count; ++i) {
            take(b, 4);
            v[i] = get_le_int32(b);
        }
    }
    double float64()
    {
        unsigned char b[8];
        take(b, 8);
        return get_le_double(b);
    }
    float float32()
    {
        unsigned char b[4];
        take(b, 4);
        return get_le_float(b);
    }
    // Nothing was written, so the result of fclose carries no news and is not looked at.
    void close()
    {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    // Public because a caller may have to release its record before it reports a failed check.
    [[noreturn]] void fail()
    {
        if (stream_)
            std::fclose(stream_);
        stream_ = nullptr;
        const std::string text = "Error reading file '" + path_ + "'";
        stop_with_error_named(text.c_str(), routine_);
    }

private:
    // Both positions start at 0, so the first call fills the buffer. With 2 unread bytes left and
    // 4 wanted, the 2 move to the front, fread adds up to 1048574 more behind them, and the field
    // is whole again. memmove is used because source and target may overlap.
    void take(unsigned char *b, std::size_t n)
    {
        if (at_ + n > have_) {
            // keep the unread tail, refill behind it
            const std::size_t rest = have_ - at_;
            std::memmove(buffer_.data(), buffer_.data() + at_, rest);
            have_ = rest + std::fread(buffer_.data() + rest, 1, kBufferBytes - rest, stream_);
            at_ = 0;
            // After a refill, too few bytes mean the end of the file or a failed read; both count
            // as a short file.
            if (n > have_)
                fail();
        }
        std::memcpy(b, buffer_.data() + at_, n);
        at_ += n;
    }

    std::string path_;
    const char *routine_;
    std::FILE *stream_ = nullptr;
    std::int64_t size_ = -1;
    std::vector<unsigned char> buffer_;
    std::size_t at_ = 0, have_ = 0;
};

// Whether the integer part of a record (sizes, rows, transposed lists)
// keeps the invariants of the store.
template <class Value>
bool structure_is_sound(const CompactStore<Value> &a)
{
    // Reads the lists through row_cols and col_rows, so set_row_pointers must have run before, and
    // the lengths must already have been matched with the sizes of the arrays.
    const std::int32_t n = a.n;
    std::int64_t sum = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t len = a.row_len[static_cast<std::size_t>(i)];
        // Row i holds columns i .. n at most: with n = 5, row 4 can have 2 entries. At least one
        // is needed, for the diagonal.
        if (len < 1 || len > n - i + 1)
            return false;
        sum += len;
    }
    if (sum != a.nnz)
        return false;
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(i)];
        const std::int32_t len = a.row_len[static_cast<std::size_t>(i)];
        // The diagonal has to come first, so that row_vals[i][0] is the diagonal value. The strict
        // ascent tested next then also rules out duplicates and columns left of the diagonal.
        if (cols[0] != i)
            return false;
        for (std::int32_t p = 1; p < len; ++p)
            if (cols[p] <= cols[p - 1] || cols[p] > n)
                return false;
    }
    std::int64_t trans = 0;
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t len = a.col_len[static_cast<std::size_t>(j)];
        // Column j can only be met by the j - 1 rows above it, so the list of column 1 is always
        // empty.
        if (len < 0 || len > j - 1)
            return false;
        trans += len;
    }
    // The transposed lists name every entry except the n diagonal ones, hence nnz - n.
    if (trans != static_cast<std::int64_t>(a.nnz) - n)
        return false;
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t *rows = a.col_rows[static_cast<std::size_t>(j)];
        for (std::int32_t p = 0; p < a.col_len[static_cast<std::size_t>(j)]; ++p)
            if (rows[p] < 1 || rows[p] >= j)
                return false;
    }
    return true;
}

// Sets row_cols, col_rows and row_vals by the lengths.
template <class Value>
void set_row_pointers(CompactStore<Value> &a)
{
    // The pointers lead into col_index, values and trans_index, so those three must have their
    // final size before this runs; resizing one afterwards leaves its pointers dangling.
    const std::size_t n = static_cast<std::size_t>(a.n);
    a.row_cols.assign(n + 1, nullptr);
    a.row_vals.assign(n + 1, nullptr);
    a.col_rows.assign(n + 1, nullptr);
    std::int64_t at = 0;
    // Rows lie one behind the other: lengths 3, 1, 2 give the offsets 0, 3, 4. Columns and values
    // share the offset because the two arrays are parallel.
    for (std::size_t i = 1; i <= n; ++i) {
        a.row_cols[i] = a.col_index.data() + at;
        a.row_vals[i] = a.values.data() + at;
        at += a.row_len[i];
    }
    at = 0;
    // An empty list gets the same address as the list after it, which does no harm as long as
    // readers go by col_len.
    for (std::size_t j = 1; j <= n; ++j) {
        a.col_rows[j] = a.trans_index.data() + at;
        at += a.col_len[j];
    }
}

// The integer blocks of a COMP_K-layout file after its four words; the
// lengths are bounded by the file's size, which the caller has checked.
template <class Value>
void read_integer_blocks(LeReader &file, CompactStore<Value> &a)
{
    // The blocks follow one another in the file as row lengths, columns, transposed lengths and
    // transposed rows, so they can only be read in this order. Entry 0 of the length arrays stays
    // 0, as the records count from 1.
    const std::size_t n = static_cast<std::size_t>(a.n);
    const std::int64_t nnz = a.nnz;
    a.row_len.assign(n + 1, 0);
    file.int32s(a.row_len.data() + 1, a.n);
    // the row lengths must sum to nnz before they place anything
    std::int64_t sum = 0;
    // Testing each length as well as the sum matters: a negative length could be balanced by a
    // large one, and the sum would still match while a row pointer lay outside the array.
    for (std::size_t i = 1; i <= n; ++i) {
        file.require(a.row_len[i] >= 1);
        sum += a.row_len[i];
    }
    file.require(sum == nnz);
    a.col_index.assign(static_cast<std::size_t>(nnz), 0);
    file.int32s(a.col_index.data(), nnz);
    a.col_len.assign(n + 1, 0);
    file.int32s(a.col_len.data() + 1, a.n);
    sum = 0;
    for (std::size_t j = 1; j <= n; ++j) {
        file.require(a.col_len[j] >= 0);
        sum += a.col_len[j];
    }
    // The same guard for the transposed lists, which hold only the off-diagonal entries.
    file.require(sum == nnz - a.n);
    a.trans_index.assign(static_cast<std::size_t>(nnz - a.n), 0);
    file.int32s(a.trans_index.data(), nnz - a.n);
}

// The four words and the size of a COMP_K-layout file with value_bytes per
// value: 16 + 4n + (8 + value_bytes) nnz.
template <class Value>
void read_head(LeReader &file, CompactStore<Value> &a, std::int64_t value_bytes)
{
    // The four words must be there before they can be read; the exact size can be tested only once
    // n and nnz are known.
    file.require(file.size() >= 16);
    file.int32();   // the leading word is not read
    a.kind = file.int32();
    const std::int32_t n = file.int32();
    const std::int32_t nnz = file.int32();
    // Every row has its diagonal, so nnz cannot be below n. This also keeps nnz - n, the size of
    // the transposed block, from going negative.
    file.require(n >= 1 && nnz >= n);
    // For n = 3, nnz = 5 and 8-byte values the file must have 16 + 12 + 16 * 5 = 108 bytes. The
    // test comes before any allocation, so a damaged count cannot ask for more memory than the
    // file accounts for.
    file.require(file.size() == 16 + 4LL * n + (8 + value_bytes) * static_cast<std::int64_t>(nnz));
    a.n = n;
    a.nnz = nnz;
}

// COMP_K-layout file into a record whose values are Value (each float64 of
// the file converted).
template <class Value>
void read_compact_file(const std::string &path, CompactStore<Value> &a, const char *routine)
{
    // The values are 8 bytes wide in the file whatever Value is; a float record narrows them one
    // by one, so a full float64 copy is never held.
    LeReader file(path, routine);
    read_head(file, a, 8);
    read_integer_blocks(file, a);
    a.values.assign(static_cast<std::size_t>(a.nnz), Value{});
    for (std::int64_t k = 0; k < a.nnz; ++k)
        a.values[static_cast<std::size_t>(k)] = static_cast<Value>(file.float64());
    set_row_pointers(a);
    // The sums checked while reading already keep the pointers inside the arrays; this test adds
    // the column rules. The record is emptied first because fail() does not return.
    if (!structure_is_sound(a)) {
        FreeCompactMatrix(a);
        file.fail();
    }
    file.close();
}

[[noreturn]] void stop_slots(const char *routine)
{
    stop_with_error_named("unexpected error in", routine);
}

// Stores the matrix as two blocks owned by the job: integers in the order of the file, and float64
// values. Both count from 1, with element 0 unused.
void write_slots(const CompactMatrix &a)
{
    std::int64_t *mj = run_context.memjob;
    if (mj[memjob_slot::comp_int] != 0)
        private_free(memjob_pointer<void>(mj, memjob_slot::comp_int));
    if (mj[memjob_slot::comp_values] != 0)
        private_free(memjob_pointer<void>(mj, memjob_slot::comp_values));
    // The slots are cleared right after the blocks are freed, so that no stop before the new
    // pointers are set can leave them aimed at released memory.
    mj[memjob_slot::comp_int] = 0;
    mj[memjob_slot::comp_values] = 0;
    // Two length blocks of n, nnz columns and nnz - n transposed rows add up to n + 2 nnz. For n =
    // 3 and nnz = 5 that makes 4 + 3 + 10 = 17 words, at indices 1 .. 17.
    const std::int64_t count = 4 + static_cast<std::int64_t>(a.n) + 2LL * a.nnz;
    auto *words = static_cast<std::int32_t *>(private_calloc(count + 1, sizeof(std::int32_t)));
    std::int64_t at = 1;
    words[at++] = 1;
    words[at++] = a.kind;
    words[at++] = a.n;
    words[at++] = a.nnz;
    for (std::int32_t i = 1; i <= a.n; ++i)
        words[at++] = a.row_len[static_cast<std::size_t>(i)];
    // Rows are copied through their pointers, so they need not lie together in memory.
    for (std::int32_t i = 1; i <= a.n; ++i)
        for (std::int32_t p = 0; p < a.row_len[static_cast<std::size_t>(i)]; ++p)
            words[at++] = a.row_cols[static_cast<std::size_t>(i)][p];
    for (std::int32_t j = 1; j <= a.n; ++j)
        words[at++] = a.col_len[static_cast<std::size_t>(j)];
    for (std::int32_t j = 1; j <= a.n; ++j)
        for (std::int32_t p = 0; p < a.col_len[static_cast<std::size_t>(j)]; ++p)
            words[at++] = a.col_rows[static_cast<std::size_t>(j)][p];
    auto *values = static_cast<double *>(private_calloc(static_cast<std::int64_t>(a.nnz) + 1, sizeof(double)));
    std::int64_t v = 1;
    for (std::int32_t i = 1; i <= a.n; ++i)
        for (std::int32_t p = 0; p < a.row_len[static_cast<std::size_t>(i)]; ++p)
            values[v++] = a.row_vals[static_cast<std::size_t>(i)][p];
    // Counts and pointers are set only when both blocks are filled. From here the slots own the
    // blocks, and the next write_slots releases them.
    mj[memjob_slot::comp_int_count] = count;
    memjob_set_pointer(mj, memjob_slot::comp_int, words);
    mj[memjob_slot::comp_values_count] = a.nnz;
    memjob_set_pointer(mj, memjob_slot::comp_values, values);
}

// Copies the blocks into the record's own vectors and leaves the slots as they are, so the matrix
// can be read again. It repeats the checks of the file reader, with the counts in the slots in
// place of the file size.
void read_slots(CompactMatrix &a)
{
    const char *routine = "ReadCompactMatrix";
    const std::int64_t *mj = run_context.memjob;
    const std::int64_t count = mj[memjob_slot::comp_int_count];
    const std::int32_t *words = memjob_pointer<const std::int32_t>(mj, memjob_slot::comp_int);
    const double *values = memjob_pointer<const double>(mj, memjob_slot::comp_values);
    // Fewer than 4 words could not hold n and nnz, so this test has to come before words[3] and
    // words[4] are read.
    if (words == nullptr || values == nullptr || count < 4)
        stop_slots(routine);
    const std::int32_t n = words[3], nnz = words[4];
    if (n < 1 || nnz < n || count != 4 + static_cast<std::int64_t>(n) + 2LL * nnz ||
        mj[memjob_slot::comp_values_count] != nnz)
        stop_slots(routine);
    a.kind = words[2];
    a.n = n;
    a.nnz = nnz;
    const std::size_t un = static_cast<std::size_t>(n);
    // The first index behind the four leading words. For n = 3 and nnz = 5 the row lengths lie at
    // 5 .. 7, the columns at 8 .. 12, the transposed lengths at 13 .. 15 and the transposed rows
    // at 16 .. 17, which is the last word counted.
    std::int64_t at = 5;
    a.row_len.assign(un + 1, 0);
    std::copy(words + at, words + at + n, a.row_len.begin() + 1);
    at += n;
    std::int64_t sum = 0;
    // Lengths are tested before set_row_pointers turns them into offsets; the sum alone would let
    // a negative length pass.
    for (std::size_t i = 1; i <= un; ++i) {
        if (a.row_len[i] < 1)
            stop_slots(routine);
        sum += a.row_len[i];
    }
    if (sum != nnz)
        stop_slots(routine);
    a.col_index.assign(words + at, words + at + nnz);
    at += nnz;
    a.col_len.assign(un + 1, 0);
    std::copy(words + at, words + at + n, a.col_len.begin() + 1);
    at += n;
    sum = 0;
    for (std::size_t j = 1; j <= un; ++j) {
        if (a.col_len[j] < 0)
            stop_slots(routine);
        sum += a.col_len[j];
    }
    if (sum != static_cast<std::int64_t>(nnz) - n)
        stop_slots(routine);
    a.trans_index.assign(words + at, words + at + (nnz - n));
    // Element 0 of the block is unused, while the vector counts from 0, hence the shift by one.
    a.values.assign(values + 1, values + 1 + nnz);
    set_row_pointers(a);
    if (!structure_is_sound(a)) {
        FreeCompactMatrix(a);
        stop_slots(routine);
    }
}

// The rows of a factor one by one (its rows need not lie together).
template <class Value>
std::int64_t write_preconditioner(const char *job, const char *key, PreconditionerFactor &p,
                                  const std::vector<Value *> &row_vals, std::int32_t version, const char *routine)
{
    // Summed in 64 bits because the count goes into the file as an int32. The limit is tested
    // before the writer opens the file, so a factor that is too large stops before any output is
    // begun.
    std::int64_t total = 0;
    for (std::int32_t i = 1; i <= p.n; ++i)
        total += p.row_len[static_cast<std::size_t>(i)];
    if (total > INT32_MAX)
        stop_with_error_named("preconditioner exceeds 2147483647 entries,", routine);
    // Kept in the factor as well as returned, so that later users need not sum the lengths again.
    p.total = total;
    LeWriter file(stiff_path(job, key, version), routine);
    file.int32(1);
    file.int32(p.kind);
    file.int32(p.n);
    file.int32(static_cast<std::int32_t>(total));
    for (std::int32_t i = 1; i <= p.n; ++i)
        file.int32(p.row_len[static_cast<std::size_t>(i)]);
    for (std::int32_t i = 1; i <= p.n; ++i)
        file.int32s(p.row_cols[static_cast<std::size_t>(i)], p.row_len[static_cast<std::size_t>(i)]);
    for (std::int32_t j = 1; j <= p.n; ++j)
        file.int32(p.col_len[static_cast<std::size_t>(j)]);
    for (std::int32_t j = 1; j <= p.n; ++j)
        file.int32s(p.col_rows[static_cast<std::size_t>(j)], p.col_len[static_cast<std::size_t>(j)]);
    // Values are stored as float32 whatever precision the factor was held in, which is why
    // ReadPreconditioner expects 4 bytes per value.
    for (std::int32_t i = 1; i <= p.n; ++i) {
        const Value *v = row_vals[static_cast<std::size_t>(i)];
        for (std::int32_t k = 0; k < p.row_len[static_cast<std::size_t>(i)]; ++k)
            file.float32(static_cast<float>(v[k]));
    }
    file.close();
    return total;
}

} // namespace

void WriteCompactMatrix(const char *job, const char *key, const CompactMatrix &a, std::int32_t version)
{
    if (run_context.inline_job) {
        // The job's slots have room for one matrix only, so any other key stops instead of
        // overwriting COMP_K.
        if (std::strcmp(key, "COMP_K") != 0)
            stop_slots("WriteCompactMatrix");
        write_slots(a);
        return;
    }
    LeWriter file(stiff_path(job, key, version), "WriteCompactMatrix");
    file.int32(1);
    file.int32(a.kind);
    file.int32(a.n);
    file.int32(a.nnz);
    // Entry 0 of the length arrays is unused and is skipped by starting at data() + 1; the same
    // holds for col_len below.
    file.int32s(a.row_len.data() + 1, a.n);
    for (std::int32_t i = 1; i <= a.n; ++i)
        file.int32s(a.row_cols[static_cast<std::size_t>(i)], a.row_len[static_cast<std::size_t>(i)]);
    file.int32s(a.col_len.data() + 1, a.n);
    for (std::int32_t j = 1; j <= a.n; ++j)
        file.int32s(a.col_rows[static_cast<std::size_t>(j)], a.col_len[static_cast<std::size_t>(j)]);
    for (std::int32_t i = 1; i <= a.n; ++i)
        file.float64s(a.row_vals[static_cast<std::size_t>(i)], a.row_len[static_cast<std::size_t>(i)]);
    file.close();
}

void ReadCompactMatrix(const char *job, const char *key, CompactMatrix &a, std::int32_t version)
{
    if (run_context.inline_job) {
        // Mirrors WriteCompactMatrix: only COMP_K can have been stored in the slots, so another
        // key must not be answered with its data.
        if (std::strcmp(key, "COMP_K") != 0)
            stop_slots("ReadCompactMatrix");
        read_slots(a);
        return;
    }
    read_compact_file(stiff_path(job, key, version), a, "ReadCompactMatrix");
}

void ReadCompactFloatMatrix(const char *job, const char *key, CompactFloatMatrix &a, std::int32_t version)
{
    read_compact_file(stiff_path(job, key, version), a, "ReadCompactFloatMatrix");
}

std::int64_t WriteIcPreconditioner(const char *job, const char *key, PreconditionerFactor &p, std::int32_t version)
{
    // Passes the rows in row_vals; write_preconditioner narrows them to float32 on the way out.
    return write_preconditioner(job, key, p, p.row_vals, version, "WriteIcPreconditioner");
}

std::int64_t WriteAinvPreconditioner(const char *job, const char *key, PreconditionerFactor &p, std::int32_t version)
{
    // Takes the rows from row_vals_single instead; the file layout is the same, so
    // ReadPreconditioner reads either factor.
    return write_preconditioner(job, key, p, p.row_vals_single, version, "WriteAinvPreconditioner");
}

void ReadPreconditioner(const char *job, const char *key, CompactFloatMatrix &p, std::int32_t version)
{
    const char *routine = "ReadPreconditioner";
    const std::string path = stiff_path(job, key, version);
    LeReader file(path, routine);
    // With 4 bytes per value, n = 3 and nnz = 5 must give 16 + 12 + 12 * 5 = 88 bytes. A COMP_K
    // file of the same counts has 108 and is refused here.
    read_head(file, p, 4);
    read_integer_blocks(file, p);
    p.values.assign(static_cast<std::size_t>(p.nnz), 0.0f);
    for (std::int64_t k = 0; k < p.nnz; ++k)
        p.values[static_cast<std::size_t>(k)] = file.float32();
    set_row_pointers(p);
    if (!structure_is_sound(p)) {
        FreeCompactMatrix(p);
        file.fail();
    }
    file.close();
}

void WriteScaleVector(const char *job, const char *key, const std::vector<double> &scale, std::int32_t n,
                      std::int32_t version)
{
    LeWriter file(stiff_path(job, key, version), "WriteScaleVector");
    file.int32(1);
    file.int32(n);
    // The vector counts from 1, so entry 0 is left out; n must not exceed scale.size() - 1.
    file.float64s(scale.data() + 1, n);
    file.close();
}

std::vector<double> ReadScaleVector(const char *job, const char *key, std::int32_t version)
{
    LeReader file(stiff_path(job, key, version), "ReadScaleVector");
    file.require(file.size() >= 8);
    file.int32();
    const std::int32_t n = file.int32();
    // Two words and n float64 values: n = 3 gives 32 bytes. The size is matched before the vector
    // is allocated.
    file.require(n >= 1 && file.size() == 8 + 8LL * n);
    std::vector<double> scale(static_cast<std::size_t>(n) + 1, 0.0);
    for (std::int32_t i = 1; i <= n; ++i)
        scale[static_cast<std::size_t>(i)] = file.float64();
    file.close();
    return scale;
}

void WriteCompactBand(const char *job, const char *key, const CompactMatrix &a, std::int32_t version)
{
    LeWriter file(stiff_path(job, key, version), "WriteCompactBand");
    file.int32(1);
    file.int32(a.n);
    for (std::int32_t i = 1; i <= a.n; ++i) {
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(i)];
        // Columns ascend from the diagonal, so last minus first plus one is the reach of the row,
        // gaps included: columns 2, 5 and 9 in row 2 give 8. A row with nothing but its diagonal
        // gives 1.
        file.int32(cols[a.row_len[static_cast<std::size_t>(i)] - 1] - cols[0] + 1);
    }
    file.close();
}

std::vector<std::int32_t> ReadCompactBand(const char *job, const char *key, std::int32_t version)
{
    LeReader file(stiff_path(job, key, version), "ReadCompactBand");
    file.require(file.size() >= 8);
    file.int32();
    const std::int32_t n = file.int32();
    file.require(n >= 1 && file.size() == 8 + 4LL * n);
    std::vector<std::int32_t> band(static_cast<std::size_t>(n) + 1, 0);
    file.int32s(band.data() + 1, n);
    // Row i cannot reach beyond column n, so its band is at most n - i + 1; with n = 9, row 2 may
    // have 8 at most.
    for (std::int32_t i = 1; i <= n; ++i)
        file.require(band[static_cast<std::size_t>(i)] >= 1 && band[static_cast<std::size_t>(i)] <= n - i + 1);
    file.close();
    return band;
}

// Reads the rows straight into storage the caller provides, so that no second copy of the matrix
// is needed. The checks of structure_is_sound on the rows are made here while reading.
void ReadCompactRows(const char *job, const char *key, std::int32_t version, const char *routine,
                     const CompactRowPlacement &place)
{
    LeReader file(stiff_path(job, key, version), routine);
    // Lends read_head a place for kind, n and nnz; its arrays stay empty.
    CompactMatrix sizes;
    read_head(file, sizes, 8);
    CompactRowsHead head;
    head.kind = sizes.kind;
    head.n = sizes.n;
    head.nnz = sizes.nnz;
    const std::int32_t n = head.n;
    const std::size_t un = static_cast<std::size_t>(n);
    head.row_len.assign(un + 1, 0);
    file.int32s(head.row_len.data() + 1, n);
    std::int64_t sum = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t len = head.row_len[static_cast<std::size_t>(i)];
        file.require(len >= 1 && len <= n - i + 1);
        sum += len;
    }
    file.require(sum == head.nnz);
    std::vector<std::int32_t *> cols(un + 1, nullptr);
    std::vector<double *> vals(un + 1, nullptr);
    // Called once, when the lengths are known to be sound and before any column is read. It must
    // set cols[i] and vals[i] for every row 1 .. n, with room for row_len[i] entries each, because
    // the loops below write through them unchecked.
    place(head, cols, vals);
    for (std::int32_t i = 1; i <= n; ++i) {
        std::int32_t *c = cols[static_cast<std::size_t>(i)];
        const std::int32_t len = head.row_len[static_cast<std::size_t>(i)];
        file.int32s(c, len);
        // Tested only after the row has been stored, so the caller's storage may hold part of a
        // matrix when a bad file stops the run.
        file.require(c[0] == i);
        for (std::int32_t p = 1; p < len; ++p)
            file.require(c[p] > c[p - 1] && c[p] <= n);
    }
    // the transposed block: its lengths must fit, its lists are not needed
    sum = 0;
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t len = file.int32();
        file.require(len >= 0 && len <= j - 1);
        sum += len;
    }
    file.require(sum == static_cast<std::int64_t>(head.nnz) - n);
    // The values lie behind the transposed lists and the reader only moves forward, so the entries
    // have to be read past one by one.
    for (std::int64_t k = 0; k < sum; ++k)
        file.int32();
    for (std::int32_t i = 1; i <= n; ++i) {
        double *v = vals[static_cast<std::size_t>(i)];
        const std::int32_t len = head.row_len[static_cast<std::size_t>(i)];
        for (std::int32_t p = 0; p < len; ++p)
            v[p] = file.float64();
    }
    file.close();
}

// solver/frame/model_file_io.cpp — blocked, checked transfers of the model
// input readers and writers on top of the file layer (open, header, stream
// primitives).  See model_file_io.h for the rules they enforce.
#include "solver/frame/model_file_io.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "common/bigendian.h"
#include "common/little_endian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {
constexpr std::size_t kBlock = 64 * 1024;   // bytes per transfer of the headed reader and writer
// Counting starts behind the header, so require() sets a count against the data bytes alone. A
// file of 1023 bytes leaves 1000 bytes, room for 125 doubles.
constexpr std::int64_t kHeaderBytes = 23;

// Stops with format (one %s for the path) named after the routine.
[[noreturn]] void stop_with_path(const char *format, const std::string &path, const char *routine)
{
    // The path replaces the two characters of %s, so this size always holds the result and its
    // terminator. With the 23-character "Error reading file '%s'" and a path of 10 characters the
    // text has 31 characters in a buffer of 34 bytes.
    std::vector<char> text(std::strlen(format) + path.size() + 1);
    std::snprintf(text.data(), text.size(), format, path.c_str());
    // The named exit formats into 300 bytes, so a very long path is cut in the message, not here.
    // It throws a copy of the text, which outlives this buffer.
    stop_with_error_named(text.data(), routine);
}
} // namespace

std::string model_input_path(const char *job, const char *key, std::int32_t version)
{
    std::string path;
    make_input_filename(path, job, key, version);
    return path;
}

std::string load_case_input_path(const char *job, const char *base, std::int32_t load_case, std::int32_t version)
{
    // The load case number is appended in plain decimal, without padding: base "F" and load case
    // 12 give the key "F12".
    const std::string key = base + std::to_string(load_case);
    return model_input_path(job, key.c_str(), version);
}

bool node_in_model(std::int64_t node)
{
    // Node numbers are 1-based, so 0 is refused and GLV[1] itself is accepted. GLV must be loaded
    // before the first call.
    return node >= 1 && node <= run_context.glv[1];
}

std::int64_t first_non_finite(const double *values, std::int64_t n)
{
    // Returns the 0-based index of the value, not of its record; a caller with several values per
    // record has to divide. An n of 0 gives -1, the same as all values finite.
    for (std::int64_t i = 0; i < n; ++i)
        if (!std::isfinite(values[i]))
            return i;
    return -1;
}

std::int32_t internal_node_number(const std::vector<std::int32_t> &table, std::int32_t node, std::int32_t n,
                                  const char *routine)
{
    // The node indexes the table directly, so the caller must have checked it against the table
    // before. With n = 10 an entry of 10 is returned and an entry of 11 stops the run.
    const std::int32_t at = table[node];
    if (at > n) {   // rule: internal numbers stay within 1..n
        char text[160];
        std::snprintf(text, sizeof text, "internal number %d of node %d above the highest node number %d", at, node,
                      n);
        stop_with_error_named(text, routine);
    }
    return at;
}

void stop_after_reported_failure(const char *routine)
{
    stop_with_error_named("unexpected error", routine);
}

void refuse_inline(const char *routine)
{
    if (run_context.inline_job)
        stop_with_error_named("Inline job not possible", routine);
}

// A counted string of either reader: int32 length, then the characters; a
// length below 0 or above max_length is a read error.
template <class Reader>
static std::string read_counted_string(Reader &file, std::int32_t max_length)
{
    // The length is read in the byte order of the reader passed in, little-endian for HeadedReader
    // and big-endian for StreamReader. It is tested before the string is allocated, so a damaged
    // length cannot ask for a huge block. A length of 0 gives an empty string and reads nothing
    // more.
    const std::int32_t n = file.int32();
    if (n < 0 || n > max_length)   // rule: the stored length must fit the field
        file.fail("Error reading file '%s'");
    std::string text(static_cast<std::size_t>(n), '\0');
    file.bytes(text.data(), n);
    return text;
}

// ---------------------------------------------------------------- headed reader

HeadedReader::HeadedReader(const std::string &path, std::int32_t content_type, const char *routine)
    : path_(path), routine_(routine)
{
    handle_.fd = HandleOpenFile(path_, FileAccess::read, FileCreation::open_existing);
    ReadAndCheckFileHeader(handle_.fd, path_, run_context.data_version, content_type);
    struct stat st {};
    // If fstat fails the size counts as 0, and require() then refuses any count of 1 or more
    // records of nonzero size.
    file_size_ = ::fstat(handle_.fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
    consumed_ = kHeaderBytes;
    buffer_.resize(kBlock);
}

HeadedReader::~HeadedReader() = default;

void HeadedReader::close()
{
    handle_.close();
}

void HeadedReader::fail(const char *format)
{
    // The file is closed first because the error exit throws and does not come back here. The
    // format must hold exactly one %s, for the path.
    close();
    stop_with_path(format, path_, routine_);
}

void HeadedReader::fail_text(const std::string &text)
{
    close();
    // The text is passed on as an argument, not as a format, so percent signs in it are printed as
    // they are.
    stop_with_error_named(text.c_str(), routine_);
}

void HeadedReader::fill()
{
    // Moves the unread rest to the front and reads the next block behind it.
    std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
    // The unread bytes are those from at_ up to end_. bytes() calls this only when none are left,
    // so the whole buffer is then free for the next block.
    end_ -= at_;
    at_ = 0;
    const std::int64_t got = handle_read_bytes(handle_.fd, buffer_.data() + end_,
                                               static_cast<std::int64_t>(buffer_.size() - end_));
    // End of file and a failed read both leave at_ equal to end_, which bytes() takes as the read
    // error.
    if (got > 0)
        end_ += static_cast<std::size_t>(got);
}

void HeadedReader::bytes(void *out, std::int64_t n)
{
    unsigned char *dst = static_cast<unsigned char *>(out);
    while (n > 0) {
        // A request may span blocks: with 40 bytes buffered, a request for 100 takes 40, refills
        // and takes 60. A refill that brings fewer bytes than asked for is no error as long as it
        // brings some.
        if (at_ == end_) {
            fill();
            if (at_ == end_)   // rule: every field is read with its exact byte count
                fail("Error reading file '%s'");
        }
        const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), end_ - at_);
        std::memcpy(dst, buffer_.data() + at_, take);
        at_ += take;
        dst += take;
        n -= static_cast<std::int64_t>(take);
        // Counts bytes handed out, not bytes read ahead into the buffer, so require() sees the
        // true remainder.
        consumed_ += static_cast<std::int64_t>(take);
    }
}

std::int32_t HeadedReader::int32()
{
    unsigned char b[4];
    bytes(b, 4);
    return get_le_int32(b);
}

double HeadedReader::float64()
{
    unsigned char b[8];
    bytes(b, 8);
    return get_le_double(b);
}

// Decodes whole values straight from the buffer, one refill per block.
template <std::size_t Width, class T, class Decode>
static void decode_values(HeadedReader &file, T *out, std::int64_t n, Decode decode)
{
    // Staging joins a value that straddles two buffer blocks before it is decoded. 10000 values go
    // through in steps of 4096, 4096 and 1808; for doubles the array takes 32 KiB of stack.
    unsigned char staged[4096 * Width];
    while (n > 0) {
        const std::int64_t take = std::min<std::int64_t>(n, 4096);
        file.bytes(staged, take * static_cast<std::int64_t>(Width));
        for (std::int64_t i = 0; i < take; ++i)
            out[i] = decode(staged + i * static_cast<std::int64_t>(Width));
        out += take;
        n -= take;
    }
}

void HeadedReader::float64s(double *out, std::int64_t n)
{
    decode_values<8>(*this, out, n, get_le_double);
}

void HeadedReader::int32s(std::int32_t *out, std::int64_t n)
{
    decode_values<4>(*this, out, n, get_le_int32);
}

std::string HeadedReader::counted_string(std::int32_t max_length)
{
    return read_counted_string(*this, max_length);
}

// Call this before allocating for a stored count. Dividing the remainder avoids the overflow that
// count times record_bytes could cause: with 1000 bytes left and 16-byte records, 62 pass and 63
// stop. A record_bytes of 0 leaves only the test for a negative count.
void HeadedReader::require(std::int64_t count, std::int64_t record_bytes)
{
    // rule: a count is believed only as far as the file can hold its records
    if (count < 0 || (record_bytes > 0 && count > (file_size_ - consumed_) / record_bytes))
        fail("Error reading file '%s'");
}

// ---------------------------------------------------------------- stream reader

StreamReader::StreamReader(const std::string &path, const char *routine) : path_(path), routine_(routine)
{
    fileopen(stream_, path_, "rb");
}

// Takes over a stream that is already open and reads on from its current position. The destructor
// closes it, so the caller must not.
StreamReader::StreamReader(std::FILE *stream, const std::string &path, const char *routine)
    : stream_(stream), path_(path), routine_(routine)
{
}

StreamReader::~StreamReader()
{
    close();
}

void StreamReader::close()
{
    if (stream_)
        std::fclose(stream_);
    // Clearing the pointer makes a second close harmless; fail() closes, and the destructor runs
    // again while the error unwinds.
    stream_ = nullptr;
}

void StreamReader::fail(const char *format)
{
    close();
    stop_with_path(format, path_, routine_);
}

void StreamReader::fail_text(const std::string &text)
{
    close();
    stop_with_error_named(text.c_str(), routine_);
}

void StreamReader::bytes(void *out, std::int64_t n)
{
    if (n > 0 && std::fread(out, 1, static_cast<std::size_t>(n), stream_) != static_cast<std::size_t>(n))
        fail("Error reading file '%s'");   // rule: a short version-2 file is a read error
}

std::int32_t StreamReader::int32()
{
    unsigned char b[4];
    bytes(b, 4);
    return get_be_int32(b);
}

std::int32_t StreamReader::uint16()
{
    unsigned char b[2];
    bytes(b, 2);
    // The step through the unsigned type keeps values above 32767 positive: the bytes FF FE give
    // 65534, not -2.
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(get_be_int16(b)));
}

void StreamReader::uint16s(std::int32_t *out, std::int64_t n)
{
    unsigned char staged[2 * 4096];
    while (n > 0) {
        const std::int64_t take = std::min<std::int64_t>(n, 4096);
        bytes(staged, 2 * take);
        for (std::int64_t i = 0; i < take; ++i)
            out[i] = static_cast<std::int32_t>(static_cast<std::uint16_t>(get_be_int16(staged + 2 * i)));
        out += take;
        n -= take;
    }
}

double StreamReader::float64()
{
    unsigned char b[8];
    bytes(b, 8);
    return get_be_double(b);
}

void StreamReader::float64s(double *out, std::int64_t n)
{
    if (n > 0 && read_doubles(out, n, stream_) != n)
        fail("Error reading file '%s'");
}

std::string StreamReader::counted_string(std::int32_t max_length)
{
    return read_counted_string(*this, max_length);
}

void StreamReader::require(std::int64_t count, std::int64_t record_bytes)
{
    if (count < 0)
        fail("Error reading file '%s'");
    // The remainder is measured from the current stream position. If position or size cannot be
    // found, the check is skipped, and a file that is too short is caught by the reads themselves.
    const long here = std::ftell(stream_);
    struct stat st {};
    if (here < 0 || ::fstat(::fileno(stream_), &st) != 0)
        return;
    if (record_bytes > 0 && count > (static_cast<std::int64_t>(st.st_size) - here) / record_bytes)
        fail("Error reading file '%s'");
}

void StreamReader::rewind()
{
    // Also clears the end-of-file and error marks, so the file can be read a second time from byte
    // 0.
    std::rewind(stream_);
}

// ---------------------------------------------------------------- headed writer

HeadedWriter::HeadedWriter(const std::string &path, std::int32_t version, std::int32_t content_type,
                           const char *routine)
    : path_(path), routine_(routine)
{
    // The version in the header is the caller's, whereas HeadedReader checks a file against
    // run_context.data_version.
    handle_.fd = HandleOpenFile(path_, FileAccess::read_write, FileCreation::create_always);
    WriteFileHeader(handle_.fd, path_, version, content_type);
    buffer_.reserve(kBlock);
}

// Does not write out the buffer: bytes still held are lost unless close() was called before.
HeadedWriter::~HeadedWriter() = default;

void HeadedWriter::flush()
{
    const std::int64_t n = static_cast<std::int64_t>(buffer_.size());
    // The handle is closed before the error exit throws, and the buffered bytes are dropped with
    // the writer.
    if (n > 0 && handle_write_bytes(handle_.fd, buffer_.data(), n) != n) {   // rule: every byte is written
        handle_.close();
        stop_with_path("Error writing file '%s'", path_, routine_);
    }
    buffer_.clear();
}

void HeadedWriter::bytes(const void *data, std::int64_t n)
{
    const unsigned char *src = static_cast<const unsigned char *>(data);
    // Data is appended whole before the size is tested, so the buffer can grow past kBlock. With
    // 65530 bytes held, a double brings it to 65538 and all of them go out in one write.
    buffer_.insert(buffer_.end(), src, src + n);
    if (buffer_.size() >= kBlock)
        flush();
}

void HeadedWriter::int32(std::int32_t v)
{
    unsigned char b[4];
    put_le_int32(b, v);
    bytes(b, 4);
}

void HeadedWriter::float64(double v)
{
    unsigned char b[8];
    put_le_double(b, v);
    bytes(b, 8);
}

void HeadedWriter::float64s(const double *data, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        float64(data[i]);
}

void HeadedWriter::close()
{
    flush();
    handle_.close();
}

// ---------------------------------------------------------------- stream writer

StreamWriter::StreamWriter(const std::string &path, const char *routine) : path_(path), routine_(routine)
{
    fileopen(stream_, path_, "wb");
}

StreamWriter::~StreamWriter()
{
    // Covers a writer left without close(), as when an error unwinds; a failure of this fclose
    // goes unreported, so a finished file must go through close().
    if (stream_)
        std::fclose(stream_);
}

void StreamWriter::bytes(const void *data, std::int64_t n)
{
    if (n > 0 && std::fwrite(data, 1, static_cast<std::size_t>(n), stream_) != static_cast<std::size_t>(n)) {
        std::fclose(stream_);
        // Cleared before the throw, or the destructor would close the same stream again during
        // unwinding.
        stream_ = nullptr;
        stop_with_path("Error writing file '%s'", path_, routine_);
    }
}

void StreamWriter::close()
{
    // fclose writes out what the stream still buffers, so a full disk may show up only here and
    // the result has to be tested. The stream must be open, so call this once.
    const bool failed = std::fclose(stream_) != 0;
    stream_ = nullptr;
    if (failed)
        stop_with_path("Error writing file '%s'", path_, routine_);
}

// solver/frame/model_file_io.h — the transfer helpers of the model input
// readers and writers: one headed (version-3, little-endian) and one stream
// (version-2, big-endian) reader and writer, built on the file layer.
//
// They exist so that every reader reads its body in blocks (the headed
// reader fills a 64 KiB buffer; the stream reader relies on the stream's
// buffer) and reports every failure the same way: a short or failed
// transfer closes the file and stops the run with "Error reading file '%s'"
// (writers: "Error writing file '%s'") named after the reader; a count that
// the rest of the file cannot hold is the same read error, so that no
// reader sizes an array from a damaged count.  Open and header failures are
// the file layer's own messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_layer.h"

// Path of a file key in the "input" folder of the job.
std::string model_input_path(const char *job, const char *key, std::int32_t version);

// Path of the file of one load case: key base followed by the load case
// number ("F3", "TPRESD12").
std::string load_case_input_path(const char *job, const char *base, std::int32_t load_case, std::int32_t version);

// A node number the assembly can index: 1..GLV[1].
bool node_in_model(std::int64_t node);

// The index of the first of values[0 .. n-1] that is NaN or infinite, or -1
// when all are finite.  Model values must be finite: a marker such as the
// 1e20 of a node without coordinates is a finite number, so a non-finite
// value can only come from a damaged file or block.
std::int64_t first_non_finite(const double *values, std::int64_t n);

// internal_node_number: table[node], the internal number of input node
// node (1..n); 0 or below means the node is not in the model.  One above n
// stops the run with "internal number %d of node %d above the highest node
// number %d" named after routine.
std::int32_t internal_node_number(const std::vector<std::int32_t> &table, std::int32_t node, std::int32_t n,
                                  const char *routine);

// The version-3 readers and writers shared with the plug-in
// (common/model_files.h) report through the error routine, whose solver
// form ends the run; should one return after all, the run ends here with
// "unexpected error" named after routine.
[[noreturn]] void stop_after_reported_failure(const char *routine);

// Stops with "Inline job not possible" named after routine when the run is
// an inline job: for the readers that have no inline form.
void refuse_inline(const char *routine);

// Reader of a version-3 headed file: opens it, checks the header against the
// run's data version and content_type, then hands out the body.
class HeadedReader {
public:
    HeadedReader(const std::string &path, std::int32_t content_type, const char *routine);
    ~HeadedReader();
    HeadedReader(const HeadedReader &) = delete;
    HeadedReader &operator=(const HeadedReader &) = delete;

    void bytes(void *out, std::int64_t n);            // exactly n bytes
    std::int32_t int32();
    double float64();
    void float64s(double *out, std::int64_t n);       // n doubles
    void int32s(std::int32_t *out, std::int64_t n);   // n int32
    // A counted string of at most max_length characters; a longer stored
    // length is a read error.
    std::string counted_string(std::int32_t max_length);
    // Stops with the read error unless count records of record_bytes each
    // can still follow (also for a negative count).
    void require(std::int64_t count, std::int64_t record_bytes);
    // Closes the file and stops the run with the message formatted from
    // format and the path, named after the reader.
    [[noreturn]] void fail(const char *format);
    // Closes the file and stops with a finished text named after the reader.
    [[noreturn]] void fail_text(const std::string &text);
    const std::string &path() const { return path_; }
    void close();

private:
    void fill();
    // A member guard, so that a stop inside the constructor (header check)
    // still closes the file.
    HandleGuard handle_{kNoHandle};
    std::string path_;
    const char *routine_;
    std::int64_t file_size_ = 0;
    std::int64_t consumed_ = 0;          // body bytes handed out, header included
    std::vector<unsigned char> buffer_;
    std::size_t at_ = 0, end_ = 0;       // unread part of the buffer
};

// Reader of a version-2 stream file (big-endian, no header).
class StreamReader {
public:
    // Opens with fileopen (a missing file stops there).
    StreamReader(const std::string &path, const char *routine);
    // Adopts a stream opened by the caller.
    StreamReader(std::FILE *stream, const std::string &path, const char *routine);
    ~StreamReader();
    StreamReader(const StreamReader &) = delete;
    StreamReader &operator=(const StreamReader &) = delete;

    void bytes(void *out, std::int64_t n);
    std::int32_t int32();
    std::int32_t uint16();                            // unsigned 16-bit value
    void uint16s(std::int32_t *out, std::int64_t n);  // n unsigned 16-bit values
    double float64();
    void float64s(double *out, std::int64_t n);
    std::string counted_string(std::int32_t max_length);
    void require(std::int64_t count, std::int64_t record_bytes);
    void rewind();
    [[noreturn]] void fail(const char *format);
    [[noreturn]] void fail_text(const std::string &text);
    const std::string &path() const { return path_; }
    void close();

private:
    std::FILE *stream_ = nullptr;
    std::string path_;
    const char *routine_;
};

// Writer of a new version-3 headed file (header written at construction).
class HeadedWriter {
public:
    HeadedWriter(const std::string &path, std::int32_t version, std::int32_t content_type, const char *routine);
    ~HeadedWriter();
    HeadedWriter(const HeadedWriter &) = delete;
    HeadedWriter &operator=(const HeadedWriter &) = delete;

    void bytes(const void *data, std::int64_t n);
    void int32(std::int32_t v);
    void float64(double v);
    void float64s(const double *data, std::int64_t n);
    // Flushes and closes; a failed write stops with "Error writing file '%s'".
    void close();

private:
    void flush();
    HandleGuard handle_{kNoHandle};
    std::string path_;
    const char *routine_;
    std::vector<unsigned char> buffer_;
};

// Writer of a new version-2 stream file.
class StreamWriter {
public:
    StreamWriter(const std::string &path, const char *routine);
    ~StreamWriter();
    StreamWriter(const StreamWriter &) = delete;
    StreamWriter &operator=(const StreamWriter &) = delete;

    void bytes(const void *data, std::int64_t n);
    void close();

private:
    std::FILE *stream_ = nullptr;
    std::string path_;
    const char *routine_;
};

// Node number of a node record: uint16 in a version-2 stream, int32 after a
// header.
inline std::int32_t read_node_number(StreamReader &file)
{
    return file.uint16();
}

inline std::int32_t read_node_number(HeadedReader &file)
{
    return file.int32();
}

// read_node_records: n records (n already checked with require) of a node
// number (read_node_number) followed by what read_values(file, record)
// reads, into [1..n] of a list of n + 1; then closes the file.  A node above
// highest (a stream file passes INT32_MAX) or outside 1..GLV[1] stops with
// "Unexpected node error in file '%s'".
template <class Record, class Reader, class ReadValues>
std::vector<Record> read_node_records(Reader &file, std::int32_t n, std::int32_t highest, ReadValues read_values)
{
    std::vector<Record> list(static_cast<std::size_t>(n) + 1, Record{});
    for (std::int32_t i = 1; i <= n; ++i) {
        list[i].node = read_node_number(file);
        if (list[i].node > highest || !node_in_model(list[i].node))   // rule: nodes 1..highest and 1..GLV[1]
            file.fail("Unexpected node error in file '%s'");
        read_values(file, list[i]);
    }
    file.close();
    return list;
}

// read_node_stream: a version-2 node-record file: int32 count n, then n
// records of a uint16 node and value_bytes of values (read_node_records,
// nodes 1..GLV[1]); count = n.
template <class Record, class ReadValues>
std::vector<Record> read_node_stream(const std::string &path, std::int64_t value_bytes, ReadValues read_values,
                                     std::int32_t &count, const char *routine)
{
    StreamReader file(path, routine);
    const std::int32_t n = file.int32();
    file.require(n, 2 + value_bytes);
    std::vector<Record> list = read_node_records<Record>(file, n, INT32_MAX, read_values);
    count = n;
    return list;
}

// read_node_headed: a version-3 node-record file of content: int32 count n,
// int32 highest node, then n records of an int32 node and value_bytes of
// values (nodes 1..highest and 1..GLV[1]); count = n.  A highest node below
// 0, or 0 unless accept_empty_highest, stops with "Unexpected maxnode error
// in file '%s'".
template <class Record, class ReadValues>
std::vector<Record> read_node_headed(const std::string &path, std::int32_t content, bool accept_empty_highest,
                                     std::int64_t value_bytes, ReadValues read_values, std::int32_t &count,
                                     const char *routine)
{
    HeadedReader file(path, content, routine);
    const std::int32_t n = file.int32();
    const std::int32_t highest = file.int32();
    if (highest < 0 || (highest == 0 && !accept_empty_highest))
        file.fail("Unexpected maxnode error in file '%s'");
    file.require(n, 4 + value_bytes);
    std::vector<Record> list = read_node_records<Record>(file, n, highest, read_values);
    count = n;
    return list;
}

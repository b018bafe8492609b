// common/model_files.cpp — the version-3 readers of GLV, CR, E<g> and the
// keyword tables, reporting through the error routine.
//
// A reader opens its file through the file layer (exclusive open with one
// retry, header check), reads fields and bulk records in blocks of 64 KiB,
// and on the first failure closes the file, reports once and returns its
// failure value.  The caller's table is only filled after a complete read.
#include "common/model_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "common/error_routine.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "platform/message_sink.h"

namespace {

constexpr std::int64_t kBlockBytes = 64 * 1024;
constexpr std::int64_t kGlvBytes = 400;

std::string with_path(const char *format, const std::string &path)
{
    std::vector<char> text(std::strlen(format) + path.size() + 1);
    std::snprintf(text.data(), text.size(), format, path.c_str());
    return text.data();
}

std::string input_path(const std::string &job, const std::string &key, std::int32_t data_version)
{
    std::string path;
    make_input_filename(path, job, key, data_version);
    return path;
}

// A headed input file being read: the open handle, its size and the bytes
// read so far (header included).
class HeadedInput {
public:
    explicit HeadedInput(const char *routine) : routine_(routine) {}

    // Opens path and checks its header; false after the file layer's report
    // (an empty path: the path builder has reported).
    bool open(const std::string &path, std::int32_t data_version, std::int32_t content)
    {
        path_ = path;
        if (path_.empty())
            return false;
        handle_.fd = HandleOpenFile(path_, FileAccess::read, FileCreation::open_existing);
        if (handle_.fd == kNoHandle)
            return false;
        if (ReadAndCheckFileHeader(handle_.fd, path_, data_version, content) != 0) {
            handle_.close();
            return false;
        }
        struct stat st {};
        size_ = ::fstat(handle_.fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
        at_ = kFileHeaderSize;
        return true;
    }

    // Closes the file and reports format (one %s for the path); false.
    bool fail(const char *format) { return fail_text(with_path(format, path_)); }

    bool fail_text(const std::string &text)
    {
        handle_.close();
        call_error_routine(text.c_str(), routine_);
        return false;
    }

    bool bytes(void *out, std::int64_t n)
    {
        if (n <= 0)
            return true;
        if (handle_read_bytes(handle_.fd, out, n) != n)   // rule: every field is read whole
            return fail("Error reading file '%s'");
        at_ += n;
        return true;
    }

    bool int32(std::int32_t &v)
    {
        unsigned char b[4];
        if (!bytes(b, 4))
            return false;
        v = get_le_int32(b);
        return true;
    }

    // n values of width bytes, decoded block by block into out[0 .. n-1].
    template <class T, class Decode>
    bool values(T *out, std::int64_t n, std::int64_t width, Decode decode)
    {
        std::vector<unsigned char> staged(static_cast<std::size_t>(kBlockBytes));
        const std::int64_t per_block = kBlockBytes / width;
        while (n > 0) {
            const std::int64_t take = std::min(n, per_block);
            if (!bytes(staged.data(), take * width))
                return false;
            for (std::int64_t i = 0; i < take; ++i)
                out[i] = decode(staged.data() + i * width);
            out += take;
            n -= take;
        }
        return true;
    }

    bool int32s(std::int32_t *out, std::int64_t n) { return values(out, n, 4, get_le_int32); }
    bool float64s(double *out, std::int64_t n) { return values(out, n, 8, get_le_double); }

    // True when count records of record_bytes each still fit the file (a
    // negative count never does); otherwise the read error.
    bool require(std::int64_t count, std::int64_t record_bytes)
    {
        if (count < 0 || (record_bytes > 0 && count > (size_ - at_) / record_bytes))
            return fail("Error reading file '%s'");
        return true;
    }

    // int32 length and that many characters; a length outside 0..max_length
    // is the read error.
    bool counted_string(std::int32_t max_length, std::string &text)
    {
        std::int32_t n = 0;
        if (!int32(n))
            return false;
        if (n < 0 || n > max_length)   // rule: the stored length must fit the field
            return fail("Error reading file '%s'");
        text.assign(static_cast<std::size_t>(n), '\0');
        return bytes(text.data(), n);
    }

    const std::string &path() const { return path_; }
    void close() { handle_.close(); }

private:
    HandleGuard handle_{kNoHandle};
    std::string path_;
    const char *routine_;
    std::int64_t size_ = 0;
    std::int64_t at_ = 0;
};

std::size_t flat_size(std::int32_t n, std::int32_t width)
{
    return static_cast<std::size_t>(n > 0 ? n : 0) * static_cast<std::size_t>(width > 0 ? width : 0) + 1;
}

std::string group_key(std::int32_t group)
{
    return "E" + std::to_string(group);
}

// The type name and the first `fields` header values (1 to 5) of an open
// group file.
bool read_group_head(HeadedInput &file, GroupHeader &h, int fields)
{
    std::int32_t *const values[5] = {&h.element_count, &h.values_per_element, &h.layout, &h.header4, &h.header5};
    if (!file.counted_string(kMaxTypeNameLength, h.eltype))
        return false;
    for (int i = 0; i < fields; ++i)
        if (!file.int32(*values[i]))
            return false;
    return true;
}

bool terminated(const char *field, std::size_t size)
{
    return std::memchr(field, '\0', size) != nullptr;
}

} // namespace

// ---------------------------------------------------------------- global variables

std::int32_t ReadGlobalVariables(const std::string &job, std::int32_t data_version, std::int32_t *glv)
{
    HeadedInput file("ReadGlobalVariables");
    if (!file.open(input_path(job, "GLV", data_version), data_version, content_type::GLV))
        return -1;
    std::int32_t read[100];
    if (!file.int32s(read, 100))   // a short file is a read error, never a partial table
        return -1;
    file.close();
    std::copy(read, read + 100, glv + 1);
    return 0;
}

std::int32_t WriteGlobalVariables(const std::string &job, std::int32_t data_version, const std::int32_t *glv)
{
    const std::string path = input_path(job, "GLV", data_version);
    if (path.empty())
        return -1;
    HandleGuard h(HandleOpenFile(path, FileAccess::read_write, FileCreation::create_always));
    if (h.fd == kNoHandle)
        return -1;
    if (WriteFileHeader(h.fd, path, data_version, content_type::GLV) != 0)
        return -1;
    unsigned char raw[kGlvBytes];
    for (int k = 1; k <= 100; ++k)
        put_le_int32(raw + 4 * (k - 1), glv[k]);
    if (handle_write_bytes(h.fd, raw, kGlvBytes) != kGlvBytes) {
        h.close();
        call_error_routine(with_path("Error writing file '%s'", path).c_str(), "WriteGlobalVariables");
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- coordinates

std::vector<double> read_headed_coordinates(const std::string &path, std::int32_t data_version, std::int32_t dim,
                                            std::int32_t n, const char *routine, bool show_counts)
{
    HeadedInput file(routine);
    if (!file.open(path, data_version, content_type::CR))
        return {};
    std::int32_t stored_dim = 0, stored = 0;
    if (!file.int32(stored_dim))
        return {};
    if (stored_dim != dim) {   // rule: the file holds the requested coordinates per node
        file.fail("Wrong dimension value in file '%s'");
        return {};
    }
    if (!file.int32(stored))
        return {};
    if (stored < n) {   // rule: the file covers every node up to n
        if (show_counts) {
            char counts[64];
            std::snprintf(counts, sizeof counts, "HelpNumOfNodes:%d  NumOfNodes:%d", stored, n);
            platform_message_box(counts);
        }
        file.fail("Not enough coor data in file '%s'");
        return {};
    }
    if (!file.require(n, 8LL * dim))
        return {};
    std::vector<double> values(flat_size(n, dim), 0.0);
    const std::int64_t count = static_cast<std::int64_t>(n > 0 ? n : 0) * (dim > 0 ? dim : 0);
    if (!file.float64s(values.data() + 1, count))
        return {};
    for (std::int64_t i = 1; i <= count; ++i)
        if (!std::isfinite(values[static_cast<std::size_t>(i)])) {
            // Damage, not the finite 1e20 of a node without coordinates.
            file.fail_text("non-finite coordinate of node " + std::to_string((i - 1) / dim + 1) + " in file '" +
                           path + "'");
            return {};
        }
    file.close();
    return values;
}

std::vector<NodeTriple> ReadOrigCoorVector(const std::string &job, std::int32_t data_version, std::int32_t dim,
                                           std::int32_t n)
{
    const std::vector<double> flat =
        read_headed_coordinates(input_path(job, "CR", data_version), data_version, dim, n, "ReadOrigCoorVector", true);
    if (flat.empty())
        return {};
    std::vector<NodeTriple> triples(static_cast<std::size_t>(n > 0 ? n : 0) + 1, NodeTriple{0.0, 0.0, 0.0});
    const std::int32_t placed = std::min(dim, 3);
    for (std::int32_t k = 1; k <= n; ++k)
        for (std::int32_t c = 0; c < placed; ++c)
            triples[k][c] = flat[static_cast<std::size_t>(k - 1) * dim + 1 + c];
    return triples;
}

// ---------------------------------------------------------------- element groups

std::vector<ElementRow> ReadGroup(const std::string &job, std::int32_t data_version, std::int32_t group,
                                  GroupHeader &header)
{
    HeadedInput file("ReadGroup");
    if (!file.open(input_path(job, group_key(group), data_version), data_version, content_type::E))
        return {};
    GroupHeader h;
    if (!read_group_head(file, h, 5))
        return {};
    // rule: a row holds at most 25 values
    if (h.element_count < 0 || h.values_per_element < 0 || h.values_per_element > kMaxValuesPerElement) {
        file.fail("Too many values per element in file '%s'");
        return {};
    }
    // Elements without values take no room in a file, so their count would
    // be bounded by nothing: a group of elements gives each a value.
    if (h.element_count > 0 && h.values_per_element == 0) {
        file.fail("Error reading file '%s'");
        return {};
    }
    if (!file.require(h.element_count, 4LL * h.values_per_element))
        return {};
    std::vector<ElementRow> rows(static_cast<std::size_t>(h.element_count) + 1, ElementRow{});
    // Rows are read in blocks of whole rows, then spread over their places.
    const std::int32_t v = h.values_per_element;
    const std::int32_t rows_per_block = v > 0 ? static_cast<std::int32_t>(kBlockBytes / (4 * v)) : 1;
    std::vector<std::int32_t> block(static_cast<std::size_t>(rows_per_block) * static_cast<std::size_t>(v));
    for (std::int32_t e = 1; e <= h.element_count && v > 0;) {
        const std::int32_t take = std::min(rows_per_block, h.element_count - e + 1);
        if (!file.int32s(block.data(), static_cast<std::int64_t>(take) * v))
            return {};
        for (std::int32_t i = 0; i < take; ++i, ++e)
            std::copy_n(block.data() + static_cast<std::size_t>(i) * v, v, rows[e].data() + 1);
    }
    file.close();
    header = h;
    return rows;
}

std::int32_t ReadGroupHeader(const std::string &job, std::int32_t data_version, std::int32_t group,
                             GroupHeader &header)
{
    HeadedInput file("ReadGroupHeader");
    if (!file.open(input_path(job, group_key(group), data_version), data_version, content_type::E))
        return -1;
    GroupHeader h;
    if (!read_group_head(file, h, 5))
        return -1;
    file.close();
    header = h;
    return 0;
}

std::int32_t ReadElementType(const std::string &job, std::int32_t data_version, std::int32_t group,
                             std::string &eltype, std::int32_t &element_count)
{
    HeadedInput file("ReadElementType");
    if (!file.open(input_path(job, group_key(group), data_version), data_version, content_type::E))
        return -1;
    GroupHeader h;
    if (!read_group_head(file, h, 1))
        return -1;
    file.close();
    eltype = h.eltype;
    element_count = h.element_count;
    return 0;
}

// ---------------------------------------------------------------- keyword tables

std::int32_t keyword_table_content_type(const char *table_name)
{
    if (table_name && std::strcmp(table_name, "IDX1") == 0)
        return content_type::IDX1;
    if (table_name && std::strcmp(table_name, "IDX2") == 0)
        return content_type::IDX2;
    return 0;
}

std::vector<KeywordEntry> read_keyword_headed(const std::string &job, std::int32_t data_version,
                                              const char *table_name, std::int32_t count, const char *routine)
{
    const std::int32_t content = keyword_table_content_type(table_name);
    if (content == 0) {
        call_error_routine("unexpected error", routine);
        return {};
    }
    HeadedInput file(routine);
    if (!file.open(input_path(job, table_name, data_version), data_version, content))
        return {};
    std::int32_t stored = 0;
    if (!file.int32(stored))
        return {};
    if (stored != count) {   // rule: the table has the entries GLV announces
        file.fail("Wrong number of indices in file '%s'");
        return {};
    }
    if (!file.require(count, 24))
        return {};
    std::vector<KeywordEntry> rows(static_cast<std::size_t>(count) + 1, KeywordEntry{});
    constexpr std::int32_t kPerBlock = static_cast<std::int32_t>(kBlockBytes / 24);
    std::vector<unsigned char> block(static_cast<std::size_t>(kPerBlock) * 24);
    for (std::int32_t i = 1; i <= count;) {
        const std::int32_t take = std::min(kPerBlock, count - i + 1);
        if (!file.bytes(block.data(), 24LL * take))
            return {};
        for (std::int32_t j = 0; j < take; ++j, ++i) {
            const unsigned char *b = block.data() + 24 * j;
            KeywordEntry &e = rows[static_cast<std::size_t>(i)];
            std::memcpy(e.eltype, b, 10);
            std::memcpy(e.keyword, b + 10, 10);
            e.position = get_le_int32(b + 20);
            if (!terminated(e.eltype, 10) || !terminated(e.keyword, 10)) {   // rule: names end inside their field
                file.fail("Error reading file '%s'");
                return {};
            }
        }
    }
    file.close();
    return rows;
}

std::vector<KeywordEntry> ReadIDX(const std::string &job, std::int32_t data_version, const char *table_name,
                                  std::int32_t count)
{
    if (count <= 0)
        return {};
    return read_keyword_headed(job, data_version, table_name, count, "ReadIDX");
}

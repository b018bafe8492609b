// solver/frame/element_groups.cpp — readers of the group files E<g>, the
// keyword tables IDX1/IDX2 and the property values MP/GP in the three
// storage modes.
//
// Layouts (version 3 little-endian after FileHeader, the group and keyword
// readers shared with the plug-in in common/model_files.cpp; version 2
// big-endian, no header):
//   E<g>  v3: 1004 | string type | int32 count, values, layout, h4, h5 |
//             per element values x int32
//         v2: string (int32 length) | 5 x uint16 | per element values x uint16
//   IDX   v3: 1005/1006 | int32 count | per entry char[10] type, char[10] keyword, int32 position
//         v2: per entry char[10], char[10], int32 position (no count)
//   MP/GP v3: 1008/1009 | int32 count | count float64     v2: count float64
// Rows hold 26 int32, so more than 25 values per element are refused, as are
// type names longer than 19 characters and names without their NUL.  A NaN
// or infinite property value stops with "non-finite value at position %d in
// file '%s'" (or "... in inline job") before any element routine sees it.
#include "solver/frame/element_groups.h"

#include <cstring>
#include <string>

#include "solver/frame/memjob.h"
#include "common/file_layer.h"
#include "solver/frame/messages.h"
#include "solver/frame/model_file_io.h"
#include "solver/frame/run_context.h"

namespace {


std::string group_key(std::int32_t group)
{
    return "E" + std::to_string(group);
}

std::int32_t property_content_type(const char *array_name)
{
    if (std::strcmp(array_name, "MP") == 0)
        return content_type::MP;
    if (std::strcmp(array_name, "GP") == 0)
        return content_type::GP;
    return 0;
}

// The inline keyword table of "IDX1" / "IDX2" (nullptr for other names).
const KeywordEntry *inline_keyword_table(const char *table_name)
{
    if (std::strcmp(table_name, "IDX1") == 0)
        return memjob_pointer<const KeywordEntry>(run_context.memjob, memjob_slot::idx1);
    if (std::strcmp(table_name, "IDX2") == 0)
        return memjob_pointer<const KeywordEntry>(run_context.memjob, memjob_slot::idx2);
    return nullptr;
}

bool terminated(const char *field, std::size_t size)
{
    return std::memchr(field, '\0', size) != nullptr;
}

// Checks the counts of a group header; false when a row cannot hold them.
bool header_fits(const GroupHeader &h)
{
    return h.element_count >= 0 && h.values_per_element >= 0 && h.values_per_element <= kMaxValuesPerElement;
}

// Elements without values take no room in a file, so their count is bounded
// by nothing: a file group of elements must give each element a value.
bool rows_have_values(const GroupHeader &h)
{
    return h.element_count == 0 || h.values_per_element > 0;
}

// One keyword entry of a file: 10 + 10 characters and the position.
template <class Reader>
KeywordEntry read_keyword_entry(Reader &file)
{
    KeywordEntry e{};
    file.bytes(e.eltype, 10);
    file.bytes(e.keyword, 10);
    e.position = file.int32();
    if (!terminated(e.eltype, 10) || !terminated(e.keyword, 10))   // rule: names end inside their field
        file.fail("Error reading file '%s'");
    return e;
}

// count keyword entries into [1..count] of a list of count + 1; closes the
// file.
template <class Reader>
std::vector<KeywordEntry> read_keyword_entries(Reader &file, std::int32_t count)
{
    std::vector<KeywordEntry> rows(static_cast<std::size_t>(count) + 1, KeywordEntry{});
    for (std::int32_t i = 1; i <= count; ++i)
        rows[i] = read_keyword_entry(file);
    file.close();
    return rows;
}

std::vector<KeywordEntry> read_keyword_stream(const char *job, const char *table_name, std::int32_t count,
                                              std::int32_t version, const char *routine)
{
    StreamReader file(model_input_path(job, table_name, version), routine);
    file.require(count, 24);   // rule: the table holds the entries GLV announces
    return read_keyword_entries(file, count);
}

std::vector<KeywordEntry> read_keyword_inline(const char *table_name, std::int32_t count, const char *routine)
{
    const KeywordEntry *table = inline_keyword_table(table_name);
    if (!table)
        stop_with_error_named("unexpected error", routine);
    std::vector<KeywordEntry> rows(static_cast<std::size_t>(count) + 1, KeywordEntry{});
    for (std::int32_t i = 1; i <= count; ++i) {
        if (!terminated(table[i].eltype, 10) || !terminated(table[i].keyword, 10))
            stop_with_error_named("unterminated name in keyword table", routine);
        std::memcpy(rows[i].eltype, table[i].eltype, 10);
        std::memcpy(rows[i].keyword, table[i].keyword, 10);
        rows[i].position = table[i].position;
    }
    return rows;
}

// The inline entry of a group; a type name without its NUL or longer than
// kMaxTypeNameLength stops with "element type name too long" named after
// routine.
const MemjobGroupEntry &inline_group_entry(std::int32_t group, const char *routine)
{
    const MemjobGroupEntry &entry =
        memjob_pointer<const MemjobGroupEntry>(run_context.memjob, memjob_slot::groups)[group];
    if (!terminated(entry.type_name, sizeof entry.type_name) || std::strlen(entry.type_name) > kMaxTypeNameLength)
        stop_with_error_named("element type name too long", routine);
    return entry;
}

// The body of a version-2 group file (uint16 words): type name, the five
// header words, then the rows; closes the file.
std::vector<ElementRow> read_group_body(StreamReader &file, GroupHeader &header)
{
    header.eltype = file.counted_string(kMaxTypeNameLength);
    header.element_count = file.uint16();
    header.values_per_element = file.uint16();
    header.layout = file.uint16();
    header.header4 = file.uint16();
    header.header5 = file.uint16();
    if (!header_fits(header))   // rule: a row holds at most 25 values
        file.fail("Too many values per element in file '%s'");
    if (!rows_have_values(header))   // rule: the file holds the rows it announces
        file.fail("Error reading file '%s'");
    file.require(header.element_count, 2LL * header.values_per_element);
    std::vector<ElementRow> rows(static_cast<std::size_t>(header.element_count) + 1, ElementRow{});
    for (std::int32_t e = 1; e <= header.element_count; ++e)
        file.uint16s(rows[e].data() + 1, header.values_per_element);
    file.close();
    return rows;
}

// "non-finite value at position %d in <where>" for the first NaN or infinite
// property value (position 0-based, as the keyword tables count it), or ""
// when all count values are finite.
std::string non_finite_property(const double *values, std::int32_t count, const std::string &where)
{
    const std::int64_t bad = first_non_finite(values, count);
    if (bad < 0)
        return std::string();
    return "non-finite value at position " + std::to_string(bad) + " in " + where;
}

template <class Reader>
void check_properties(Reader &file, const std::vector<double> &values)
{
    const std::string text =
        non_finite_property(values.data(), static_cast<std::int32_t>(values.size()), "file '" + file.path() + "'");
    if (!text.empty())
        file.fail_text(text);
}

std::vector<std::int32_t> positions_of(const std::vector<KeywordEntry> &rows)
{
    std::vector<std::int32_t> out(rows.size(), 0);
    for (std::size_t i = 1; i < rows.size(); ++i)
        out[i] = rows[i].position;
    return out;
}

} // namespace

// ---------------------------------------------------------------- front ends

std::vector<ElementRow> read_group(const char *job, std::int32_t group, GroupHeader &header, std::int32_t version)
{
    if (run_context.inline_job) {
        const MemjobGroupEntry &entry = inline_group_entry(group, "read_group");
        header.eltype = entry.type_name;
        header.element_count = entry.element_count;
        header.values_per_element = entry.values_per_element;
        header.layout = entry.header[0];
        header.header4 = entry.header[1];
        header.header5 = entry.header[2];
        if (!header_fits(header))   // rule: a row holds at most 25 values
            stop_with_error_named("too many values per element", "read_group");
        std::vector<ElementRow> rows(static_cast<std::size_t>(header.element_count) + 1, ElementRow{});
        for (std::int32_t e = 1; e <= header.element_count; ++e)
            for (std::int32_t v = 1; v <= header.values_per_element; ++v)
                rows[e][v] = entry.rows[static_cast<std::size_t>(e) * kElementRowSize + v];
        return rows;
    }
    if (version == 2) {
        StreamReader file(model_input_path(job, group_key(group).c_str(), version), "read_group");
        return read_group_body(file, header);
    }
    std::vector<ElementRow> rows = ReadGroup(job, version, group, header);
    if (rows.empty())
        stop_after_reported_failure("ReadGroup");
    return rows;
}

void read_element_type(const char *job, std::int32_t group, std::int32_t &element_count, std::string &eltype,
                       std::int32_t version)
{
    if (run_context.inline_job) {
        const MemjobGroupEntry &entry = inline_group_entry(group, "read_element_type");
        eltype = entry.type_name;
        element_count = entry.element_count;
        return;
    }
    if (version == 2) {
        StreamReader file(model_input_path(job, group_key(group).c_str(), version), "read_element_type");
        eltype = file.counted_string(kMaxTypeNameLength);
        element_count = file.uint16();
        file.close();
        return;
    }
    if (ReadElementType(job, version, group, eltype, element_count) != 0)
        stop_after_reported_failure("ReadElementType");
}

std::vector<KeywordEntry> read_idx(const char *job, const char *table_name, std::int32_t count, std::int32_t version)
{
    if (count <= 0)
        return {};
    if (run_context.inline_job)
        return read_keyword_inline(table_name, count, "read_idx");
    if (version == 2)
        return read_keyword_stream(job, table_name, count, version, "read_idx");
    std::vector<KeywordEntry> rows = ReadIDX(job, version, table_name, count);
    if (rows.empty())
        stop_after_reported_failure("ReadIDX");
    return rows;
}

std::vector<std::int32_t> read_prop_index(const char *job, const char *table_name, std::int32_t count,
                                          std::int32_t version)
{
    if (count <= 0)
        return {};
    if (run_context.inline_job)
        return positions_of(read_keyword_inline(table_name, count, "read_prop_index"));
    if (version == 2)
        return positions_of(read_keyword_stream(job, table_name, count, version, "read_prop_index"));
    return ReadPropertyIndices(job, version, table_name, count);
}

std::vector<double> read_properties(const char *job, const char *array_name, std::int32_t count, std::int32_t version)
{
    if (count <= 0)
        return {};
    if (run_context.inline_job) {
        const bool material = std::strcmp(array_name, "MP") == 0;
        const std::int64_t stored = run_context.memjob[material ? memjob_slot::mp_count : memjob_slot::gp_count];
        const double *values =
            memjob_pointer<const double>(run_context.memjob, material ? memjob_slot::mp : memjob_slot::gp);
        if (stored != count)   // rule: the block holds the values GLV announces
            stop_with_error_named("wrong number of entries", "read_properties");
        const std::string text = non_finite_property(values, count, "inline job");
        if (!text.empty())
            stop_with_error_named(text.c_str(), "read_properties");
        return std::vector<double>(values, values + count);
    }
    if (version == 2) {
        StreamReader file(model_input_path(job, array_name, version), "read_properties");
        file.require(count, 8);   // rule: the file holds the values GLV announces
        std::vector<double> values(static_cast<std::size_t>(count), 0.0);
        file.float64s(values.data(), count);
        check_properties(file, values);
        file.close();
        return values;
    }
    return ReadProperties(job, version, array_name, count);
}

// ---------------------------------------------------------------- version-3 readers
// (ReadGroup, ReadElementType and ReadIDX: common/model_files.cpp)

std::vector<std::int32_t> ReadPropertyIndices(const char *job, std::int32_t version, const char *table_name,
                                              std::int32_t count)
{
    if (count <= 0)
        return {};
    const std::vector<KeywordEntry> rows = read_keyword_headed(job, version, table_name, count, "ReadPropertyIndices");
    if (rows.empty())
        stop_after_reported_failure("ReadPropertyIndices");
    return positions_of(rows);
}

std::vector<double> ReadProperties(const char *job, std::int32_t version, const char *array_name, std::int32_t count)
{
    if (count <= 0)
        return {};
    const std::int32_t content = property_content_type(array_name);
    if (content == 0)
        stop_with_error_named("unexpected error", "ReadProperties");
    HeadedReader file(model_input_path(job, array_name, version), content, "ReadProperties");
    if (file.int32() != count)   // rule: the file holds the values GLV announces
        file.fail("Wrong number of entries in file '%s'");
    file.require(count, 8);
    std::vector<double> values(static_cast<std::size_t>(count), 0.0);
    file.float64s(values.data(), count);
    check_properties(file, values);
    file.close();
    return values;
}

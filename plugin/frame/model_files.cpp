// plugin/frame/model_files.cpp — the writers of CR, E<g> and IDX1/IDX2, the
// GLV updates, the plug-in's reads of single nodes and group headers, and
// its folder names.
//
// Files are written field by field (little-endian) from buffers of whole
// blocks; arguments that would make a file the solver cannot read are
// refused before anything moves.
#include "plugin/frame/model_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/error_routine.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "common/strings.h"

namespace {

// Writes and reads the binary input files of a job: coordinates, element groups, keyword tables
// and single entries of the global variables. Writers check their arguments first, then open the
// file, write its header and gather little-endian fields in a Fields buffer that put sends on in
// blocks. The functions with lower-case names mostly just reorder arguments for the ones that do
// the work. Most failures are reported through call_error_routine and come back as -1, or as 2
// from ReadOneCoor. Node and element lists are 1-based, so a list of n entries needs n + 1 places.
constexpr std::int64_t kBlockBytes = 64 * 1024;
// Node k starts (k - 1) * 8 * d bytes further on. In a file with three coordinates, node 5 is
// therefore 96 bytes behind this position.
constexpr std::int64_t kCoordinatesAt = kFileHeaderSize + 8;   // after d and the node count

// The result may be empty; callers test for that and give up before opening anything.
std::string input_path(const std::string &job, const std::string &key, std::int32_t data_version)
{
    std::string path;
    make_input_filename(path, job, key, data_version);
    return path;
}

std::string group_key(std::int32_t group)
{
    return "E" + std::to_string(group);
}

// Reports text with the path's %s filled in, named routine; -1.
int report(const char *format, const std::string &path, const char *routine)
{
    call_error_routine(format_text(format, path.c_str()).c_str(), routine);
    // The fixed result lets a writer report and leave in one return statement.
    return -1;
}

// Bytes in little-endian fields, gathered for one write.
struct Fields {
    std::vector<unsigned char> bytes;
    void int32(std::int32_t v)
    {
        unsigned char b[4];
        put_le_int32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void float64(double v)
    {
        unsigned char b[8];
        put_le_double(b, v);
        bytes.insert(bytes.end(), b, b + 8);
    }
    // A threshold, not a limit: it is asked after a complete record has been added, so a block can
    // run over 64 KiB by part of a record and no record is split between two writes.
    bool full() const { return static_cast<std::int64_t>(bytes.size()) >= kBlockBytes; }
};

// Writes the gathered bytes: 1 written, 0 written short, -1 the write failed.
int put(FileHandle h, Fields &f)
{
    const auto n = static_cast<std::int64_t>(f.bytes.size());
    const std::int64_t w = handle_write_bytes(h, f.bytes.data(), n);
    // Emptied after a failure as well, so the same bytes are not sent again with the next block.
    f.bytes.clear();
    // Of 24 bytes, 24 written give 1, 10 written give 0, and none or an error gives -1. The
    // callers that number their error steps need the difference between the last two.
    return w == n ? 1 : w > 0 ? 0 : -1;
}

// Opens a file for reading and writing: created anew, or the existing one.
FileHandle open_for_writing(const std::string &path, bool anew)
{
    // Opening an existing file keeps the records that are not rewritten, which the writers of one
    // node or one element depend on; create_always discards the former content.
    return HandleOpenFile(path, FileAccess::read_write, anew ? FileCreation::create_always : FileCreation::open_existing);
}

bool type_name_fits(const std::string &type_name)
{
    return type_name.size() <= static_cast<std::size_t>(kMaxTypeNameLength);
}

// The header of a group file: FileHeader, counted type name, five values.
// False after the report (routine's "Error writing file '%s'", or the file
// layer's own).
bool write_group_header(FileHandle h, const std::string &path, std::int32_t data_version, const std::string &type_name,
                        const std::int32_t values[5], const char *routine)
{
    // The name is stored with its length, so the place where the records begin varies with the
    // type. WriteOneElement works that position out again from the same layout.
    if (WriteFileHeader(h, path, data_version, content_type::E) != 0 || HandleOutputString(h, type_name.c_str()) != 0)
        return false;
    Fields f;
    for (int i = 0; i < 5; ++i)
        f.int32(values[i]);
    if (put(h, f) != 1) {
        report("Error writing file '%s'", path, routine);
        return false;
    }
    return true;
}

// GLV read whole, one entry replaced, written back whole.
int replace_glv_entry(const std::string &job, std::int32_t data_version, int index, std::int32_t value)
{
    std::int32_t glv[101] = {};
    if (ReadGlobalVariables(job, data_version, glv) != 0)
        return -1;   // nothing is written after a failed read
    // The other entries go back as they were read, so an update changes just this one value.
    glv[index] = value;
    return WriteGlobalVariables(job, data_version, glv) == 0 ? 0 : -1;
}

} // namespace

// ---------------------------------------------------------------- coordinates

int WriteOneCoor(const std::string &job, std::int32_t data_version, std::int32_t d, std::int32_t old_count,
                 std::int32_t k, const NodeTriple &point)
{
    // GLV[1] is not touched here. ReadOneCoor refuses nodes above GLV[1], so a caller that adds a
    // new highest node must also store it with write_gl1 before the node can be read back.
    const std::string path = input_path(job, "CR", data_version);
    if (path.empty())
        return -1;
    // Declared without a file so that the lambda below can refer to it; the file is opened into it
    // once the arguments have passed.
    HandleGuard h(kNoHandle);
    // The number in the message tells the step: 1 and 2 the dimension, 3 and 4 the node count, 5
    // and 6 positions or refused arguments, 7 and 8 undefined nodes, 9 and 10 the node itself. For
    // the writes, the odd number means written short and the even one failed.
    auto failed = [&](int step) {
        h.close();
        call_error_routine(format_text("Error %d writing file '%s'", step, path.c_str()).c_str(), "WriteOneCoor");
        return -1;
    };
    if (d != 2 && d != 3) {
        call_error_routine("unexpected error", "WriteOneCoor");
        return -1;
    }
    // A node below 1 would be written into the header, a negative old count
    // would put the gap there: refused before the file is touched.
    if (k < 1)
        return failed(5);
    if (old_count < 0)
        return failed(6);

    // -- 1: created anew for an empty job or a missing file --
    const bool anew = old_count == 0 || get_path_type(path) == -1;
    h.fd = open_for_writing(path, anew);
    if (h.fd == kNoHandle)
        return -1;
    // -- 2: header, values per node, node count --
    if (WriteFileHeader(h.fd, path, data_version, content_type::CR) != 0) {
        h.close();
        return -1;
    }
    Fields f;
    f.int32(d);
    if (const int r = put(h.fd, f); r != 1)
        return failed(r == 0 ? 1 : 2);
    // The larger of the two keeps the existing nodes counted: changing node 3 of 10 leaves 10,
    // adding node 12 to 10 makes it 12.
    f.int32(std::max(old_count, k));
    if (const int r = put(h.fd, f); r != 1)
        return failed(r == 0 ? 3 : 4);
    // -- 3: node k after a gap of undefined nodes, or in its place; a file
    // made anew holds no old records, so that every other node up to the
    // stored count is written undefined --
    const std::int64_t record = 8LL * d;
    // The number of records really present, which is 0 for a file made anew even when old_count
    // says 10. The gap below is measured from it.
    const std::int64_t n = anew ? 0 : old_count;
    auto undefined = [&](std::int64_t count) {
        for (std::int64_t left = count; left > 0; --left) {
            for (int c = 0; c < d; ++c)
                f.float64(kNoCoordinate);
            // The last node of the run also forces a write, so the buffer is empty on return and
            // the next record follows directly in the file.
            if (f.full() || left == 1)
                if (const int r = put(h.fd, f); r != 1)
                    return r == 0 ? 7 : 8;
        }
        return 0;
    };
    // With 10 nodes stored and k = 14, the position goes to record 11, three undefined nodes fill
    // 11 to 13, and node 14 follows without another seek. Without the filling, the gap would hold
    // bytes that read as real coordinates.
    if (k > n + 1) {
        if (handle_seek(h.fd, kCoordinatesAt + n * record, SEEK_SET) < 0)
            return failed(6);
        if (const int step = undefined(k - n - 1); step != 0)
            return failed(step);
    } else if (handle_seek(h.fd, kCoordinatesAt + (k - 1) * record, SEEK_SET) < 0) {
        return failed(5);
    }
    for (int c = 0; c < d; ++c)
        f.float64(point[static_cast<std::size_t>(c)]);
    if (const int r = put(h.fd, f); r != 1)
        return failed(r == 0 ? 9 : 10);
    // The stored count promises old_count nodes. For a missing file with old_count 10 and k = 4,
    // nodes 1 to 3 were filled above and 5 to 10 are filled here.
    if (anew && old_count > k)
        if (const int step = undefined(old_count - k); step != 0)
            return failed(step);
    h.close();
    return 0;
}

int write_orig_coor_vector(const std::vector<NodeTriple> &points, std::int32_t n, std::int32_t d,
                           const std::string &job, std::int32_t data_version)
{
    return WriteOrigCoorVector(job, data_version, d, n, points);
}

int WriteOrigCoorVector(const std::string &job, std::int32_t data_version, std::int32_t d, std::int32_t n,
                        const std::vector<NodeTriple> &points)
{
    const char *routine = "WriteOrigCoorVector";
    const std::string path = input_path(job, "CR", data_version);
    if (path.empty())
        return -1;
    // Checked before opening, because create_always would empty the present coordinate file even
    // if nothing could then be written.
    if ((d != 2 && d != 3) || n < 0 || points.size() < static_cast<std::size_t>(n) + 1) {
        call_error_routine("unexpected error", routine);
        return -1;
    }
    HandleGuard h(open_for_writing(path, true));
    if (h.fd == kNoHandle)
        return -1;
    if (WriteFileHeader(h.fd, path, data_version, content_type::CR) != 0)
        return -1;
    Fields f;
    // Dimension and count stay in the buffer and go out together with the first block of
    // coordinates.
    f.int32(d);
    f.int32(n);
    for (std::int32_t k = 1; k <= n; ++k) {
        for (int c = 0; c < d; ++c)
            f.float64(points[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)]);
        if ((f.full() || k == n) && put(h.fd, f) != 1) {
            h.close();
            return report("Error writing file '%s'", path, routine);
        }
    }
    // Without nodes the loop does not run, so the two counts still waiting in the buffer need a
    // write of their own.
    if (n == 0 && put(h.fd, f) != 1) {
        h.close();
        return report("Error writing file '%s'", path, routine);
    }
    return 0;
}

int read_one_coor(const std::string &job, std::int32_t k, NodeTriple &point, std::int32_t d,
                  std::int32_t data_version)
{
    return ReadOneCoor(job, data_version, k, point, d);
}

// Gives 0 for a node with coordinates and 2 for everything else. After a read or check failure
// point keeps its old value, but for a stored undefined node it receives the large marker values
// together with the 2.
int ReadOneCoor(const std::string &job, std::int32_t data_version, std::int32_t k, NodeTriple &point,
                std::int32_t d)
{
    const char *routine = "ReadOneCoor";
    // -- 1: nodes outside 1..GLV[1] are not in the file --
    if (k < 1 || read_highest_node(job, data_version) < k)
        return 2;
    // -- 2 --
    const std::string path = input_path(job, "CR", data_version);
    if (path.empty())
        return 2;
    HandleGuard h(HandleOpenFile(path, FileAccess::read, FileCreation::open_existing));
    if (h.fd == kNoHandle)
        return 2;
    if (ReadAndCheckFileHeader(h.fd, path, data_version, content_type::CR) != 0)
        return 2;
    auto failed = [&](const char *format) {
        h.close();
        report(format, path, routine);
        return 2;
    };
    unsigned char counts[8];
    if (handle_read_bytes(h.fd, counts, 8) != 8)
        return failed("Error reading file '%s'");
    // -- 3 --
    if (get_le_int32(counts) != d || (d != 2 && d != 3))
        return failed("Wrong dimension value in file '%s'");
    // GLV[1] and the count in this file are separate values, so passing the first check does not
    // prove that the record exists here.
    if (get_le_int32(counts + 4) < k)
        return failed("Not enough coor data in file '%s'");
    // -- 4 --
    unsigned char values[24];
    // In a file with two coordinates, node 5 lies 4 * 16 = 64 bytes after the first record. The 24
    // bytes of values suffice for the larger record of three coordinates.
    if (handle_seek(h.fd, kCoordinatesAt + (k - 1) * 8LL * d, SEEK_SET) < 0 ||
        handle_read_bytes(h.fd, values, 8LL * d) != 8LL * d)
        return failed("Error reading file '%s'");
    // The third value stays 0 for a job with two coordinates.
    NodeTriple read{0.0, 0.0, 0.0};
    for (int c = 0; c < d; ++c)
        read[static_cast<std::size_t>(c)] = get_le_double(values + 8 * c);
    // NaN compares false with the bound in the last line and would come back as a valid
    // coordinate, so it is refused here, before point is changed.
    for (int c = 0; c < d; ++c)
        if (!std::isfinite(read[static_cast<std::size_t>(c)])) {
            h.close();
            call_error_routine(("non-finite coordinate of node " + std::to_string(k) + " in file '" + path + "'").c_str(),
                               routine);
            return 2;
        }
    h.close();
    point = read;
    // -- 5 --
    return point[0] > kNoCoordinateBound || point[1] > kNoCoordinateBound ? 2 : 0;
}

// A failed read gives -1, which is below any valid node number, so ReadOneCoor then reports the
// node as not there.
std::int32_t read_highest_node(const std::string &job, std::int32_t data_version)
{
    return read_gl1(job, data_version);
}

// ---------------------------------------------------------------- element groups

int write_one_element(const std::string &job, std::int32_t group, const std::string &type_name, std::int32_t k,
                      std::int32_t v, std::int32_t topology, std::int32_t element_freedoms, std::int32_t reserved,
                      std::int32_t material, std::int32_t geometric, const std::vector<std::int32_t> &nodes,
                      std::int32_t data_version)
{
    return WriteOneElement(job, data_version, group, type_name, k, v, topology, element_freedoms, reserved, material,
                           geometric, nodes);
}

// Meant for elements in ascending order. The header receives k as the element count, so the last
// call decides it: writing element 3 after element 10 leaves a file that says 3. Type name and v
// must also stay the same between calls, because the position of a record depends on both.
int WriteOneElement(const std::string &job, std::int32_t data_version, std::int32_t group,
                    const std::string &type_name, std::int32_t k, std::int32_t v, std::int32_t topology,
                    std::int32_t element_freedoms, std::int32_t reserved, std::int32_t material,
                    std::int32_t geometric, const std::vector<std::int32_t> &nodes)
{
    const char *routine = "WriteOneElement";
    const std::string path = input_path(job, group_key(group), data_version);
    if (path.empty())
        return -1;
    // -- the record: keyword numbers, then the nodes (beams with their releases) --
    std::vector<std::int32_t> record = {material, geometric};
    const auto node = [&](std::size_t i) { return i < nodes.size() ? nodes[i] : 0; };
    if (type_name == "2DBEAM" || type_name == "3DBEAM") {
        const std::size_t needed = type_name == "2DBEAM" ? 3 : 4;   // 1-based: 2 or 3 nodes
        // The releases are written as 0. Material 1, geometric 2 and the nodes 10, 11, 12 of a
        // "3DBEAM" give 1, 2, 10, 0, 11, 0, 12. With too few nodes just the first two values
        // remain, and the length check below refuses any larger v.
        if (nodes.size() >= needed)
            record.insert(record.end(), {node(1), 0, node(2), 0});
        if (type_name == "3DBEAM" && nodes.size() >= needed)
            record.push_back(node(3));   // the orientation node
    } else {
        // Stops at v values, so surplus nodes are ignored. A negative v is raised to 0 first,
        // since converting it to an unsigned size would give a huge limit.
        for (std::size_t i = 1; i < nodes.size() && record.size() < static_cast<std::size_t>(std::max(v, 0)); ++i)
            record.push_back(nodes[i]);
    }
    // At least two values are needed for the keyword numbers, and the record must fill all v
    // places; a record longer than v is cut to v when written.
    if (k < 1 || v < 2 || v > kMaxValuesPerElement || record.size() < static_cast<std::size_t>(v) ||
        !type_name_fits(type_name))
        return report("Error writing file '%s'", path, routine);   // nothing is written

    // -- 1: created anew for the first element or a missing file --
    HandleGuard h(open_for_writing(path, k == 1 || get_path_type(path) == -1));
    if (h.fd == kNoHandle)
        return -1;
    // -- 2: the header with k elements --
    const std::int32_t header[5] = {k, v, topology, element_freedoms, reserved};
    if (!write_group_header(h.fd, path, data_version, type_name, header, routine))
        return -1;
    // -- 3: record k --
    const std::int64_t records_at = kFileHeaderSize + 4 + static_cast<std::int64_t>(type_name.size()) + 20;
    Fields f;
    for (std::int32_t i = 0; i < v; ++i)
        f.int32(record[static_cast<std::size_t>(i)]);
    // With v = 4, element 3 goes 2 * 16 = 32 bytes behind the first record.
    if (handle_seek(h.fd, records_at + (k - 1) * 4LL * v, SEEK_SET) < 0 || put(h.fd, f) != 1) {
        h.close();
        return report("Error writing file '%s'", path, routine);
    }
    return 0;
}

int write_group(const std::vector<ElementRow> &rows, const std::string &job, std::int32_t group,
                const std::string &type_name, std::int32_t m, std::int32_t v, std::int32_t topology,
                std::int32_t element_freedoms, std::int32_t reserved, std::int32_t data_version)
{
    return WriteGroup(job, data_version, group, type_name, m, v, topology, element_freedoms, reserved, rows);
}

int WriteGroup(const std::string &job, std::int32_t data_version, std::int32_t group, const std::string &type_name,
               std::int32_t m, std::int32_t v, std::int32_t topology, std::int32_t element_freedoms,
               std::int32_t reserved, const std::vector<ElementRow> &rows)
{
    const char *routine = "WriteGroup";
    const std::string path = input_path(job, group_key(group), data_version);
    if (path.empty())
        return -1;
    // A group without elements is allowed and gives a file with a header alone; elements without
    // values are not. As the old file is lost on opening, all of this is settled before.
    if (m < 0 || v < 0 || v > kMaxValuesPerElement || (m > 0 && v == 0) ||
        rows.size() < static_cast<std::size_t>(m) + 1 || !type_name_fits(type_name))
        return report("Error writing file '%s'", path, routine);   // nothing is written
    HandleGuard h(open_for_writing(path, true));
    if (h.fd == kNoHandle)
        return -1;
    const std::int32_t header[5] = {m, v, topology, element_freedoms, reserved};
    if (!write_group_header(h.fd, path, data_version, type_name, header, routine))
        return -1;
    Fields f;
    for (std::int32_t e = 1; e <= m; ++e) {
        for (std::int32_t i = 1; i <= v; ++i)
            f.int32(rows[static_cast<std::size_t>(e)][static_cast<std::size_t>(i)]);
        // Unlike in the coordinate writer, an empty group needs no extra write, because
        // write_group_header has already sent its values on.
        if ((f.full() || e == m) && put(h.fd, f) != 1) {
            h.close();
            return report("Error writing file '%s'", path, routine);
        }
    }
    return 0;
}

int write_dummy_group(const std::string &job, std::int32_t group, std::int32_t data_version)
{
    // Row 0 is the unused place; WriteGroup asks for m + 1 rows.
    std::vector<ElementRow> rows(2, ElementRow{});
    rows[1][1] = 0;   // no keywords
    rows[1][2] = 0;
    rows[1][3] = 1;   // nodes 1 and 2
    rows[1][4] = 2;
    return WriteGroup(job, data_version, group, "DUMMY", 1, 4, 2001, 0, 0, rows);
}

int read_group_header(const std::string &job, std::int32_t group, std::string &type_name,
                      std::int32_t &element_count, std::int32_t &values_per_element, std::int32_t &topology,
                      std::int32_t &element_freedoms, std::int32_t &reserved, std::int32_t data_version)
{
    // Read into a local header first, so the caller's variables keep their values when the read
    // fails.
    GroupHeader h;
    if (ReadGroupHeader(job, data_version, group, h) != 0)
        return -1;
    type_name = h.eltype;
    element_count = h.element_count;
    values_per_element = h.values_per_element;
    topology = h.layout;
    element_freedoms = h.header4;
    reserved = h.header5;
    return 0;
}

// ---------------------------------------------------------------- keyword tables

int write_idx(const std::vector<KeywordEntry> &entries, const std::string &job, const char *table_name,
              std::int32_t count, std::int32_t data_version)
{
    return WriteIDX(job, data_version, table_name, count, entries);
}

int WriteIDX(const std::string &job, std::int32_t data_version, const char *table_name, std::int32_t count,
             const std::vector<KeywordEntry> &entries)
{
    const char *routine = "WriteIDX";
    // Returns before any file is opened, so a table file already present stays as it is.
    if (count <= 0)
        return 0;   // a table without entries is not written
    const std::int32_t content = keyword_table_content_type(table_name);
    // The size test comes first and also guards the loop, which would otherwise index past a short
    // list.
    bool names_end = entries.size() >= static_cast<std::size_t>(count) + 1;
    for (std::int32_t i = 1; names_end && i <= count; ++i) {
        const KeywordEntry &e = entries[static_cast<std::size_t>(i)];
        // A NUL within the 10 bytes limits a name to 9 characters. The strlen and memcpy further
        // down depend on it, for without one they would run past the field.
        names_end = std::memchr(e.eltype, '\0', 10) && std::memchr(e.keyword, '\0', 10);
    }
    if (content == 0 || !names_end) {
        call_error_routine("unexpected error", routine);
        return -1;
    }
    const std::string path = input_path(job, table_name, data_version);
    if (path.empty())
        return -1;
    HandleGuard h(open_for_writing(path, true));
    if (h.fd == kNoHandle)
        return -1;
    if (WriteFileHeader(h.fd, path, data_version, content) != 0)
        return -1;
    Fields f;
    f.int32(count);
    for (std::int32_t i = 1; i <= count; ++i) {
        const KeywordEntry &e = entries[static_cast<std::size_t>(i)];
        // Each name up to its NUL, the rest of the field NUL-padded.
        for (const char *field : {e.eltype, e.keyword}) {
            // A name of 4 letters is followed by 6 zero bytes. Whatever lay behind the NUL in
            // memory does not reach the file, so equal entries give equal bytes.
            unsigned char padded[10] = {};
            std::memcpy(padded, field, std::strlen(field));
            f.bytes.insert(f.bytes.end(), padded, padded + 10);
        }
        f.int32(e.position);
        if ((f.full() || i == count) && put(h.fd, f) != 1) {
            h.close();
            return report("Error writing file '%s'", path, routine);
        }
    }
    return 0;
}

std::vector<KeywordEntry> read_idx_add(const std::string &job, const char *table_name, std::int32_t count,
                                       std::int32_t data_version, std::int32_t extra)
{
    // Added in 64 bits so that two large values cannot overflow before the test.
    const std::int64_t total = static_cast<std::int64_t>(count) + extra;
    if (total <= 0)
        return {};
    std::vector<KeywordEntry> rows(static_cast<std::size_t>(total) + 1, KeywordEntry{});
    if (count > 0) {
        const std::vector<KeywordEntry> stored = ReadIDX(job, data_version, table_name, count);
        // A table that cannot be read gives an empty result, not blank rows that would look like
        // stored entries.
        if (stored.empty())
            return {};
        // A negative extra shortens the table. With 10 stored entries, extra 2 gives rows 1 to 10
        // filled and 11 and 12 blank, while extra -3 keeps the first 7.
        const std::int64_t kept = std::min<std::int64_t>(count, total);
        std::copy(stored.begin() + 1, stored.begin() + 1 + kept, rows.begin() + 1);
    }
    return rows;
}

// ---------------------------------------------------------------- global variables

int write_gl1(const std::string &job, std::int32_t value, std::int32_t data_version)
{
    return replace_glv_entry(job, data_version, 1, value);
}

int write_gl52(const std::string &job, std::int32_t value, std::int32_t data_version)
{
    return replace_glv_entry(job, data_version, 52, value);
}

std::int32_t read_gl1(const std::string &job, std::int32_t data_version)
{
    std::int32_t glv[101] = {};
    if (ReadGlobalVariables(job, data_version, glv) != 0)
        return -1;
    return glv[1];
}

// ---------------------------------------------------------------- names and positions

void make_addmesh_filename(std::string &out, const std::string &job, const std::string &name,
                           std::int32_t data_version)
{
    // Cleared first, so a refused data version leaves an empty name and not the caller's old one.
    out.clear();
    if (data_version != 2 && data_version != 3) {
        call_error_routine("Wrong data-version", "make_addmesh_filename");
        return;
    }
    // For the job "a/b", the name "x" gives "a/b/addmesh/x", and an empty name gives the folder
    // "a/b/addmesh" itself.
    out = name.empty() ? job + "/addmesh" : job + "/addmesh/" + name;
}

std::int64_t seek_handle(FileHandle file, std::int64_t distance, int origin)
{
    return handle_seek(file, distance, origin);
}

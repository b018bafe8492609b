// solver/analyses/thermal_model.cpp — the tables, records, node checks and
// vector files shared by the heat routines.
#include "solver/analyses/thermal_model.h"

#include <cstdio>
#include <vector>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/slot_file_io.h"

// GLV[24] is both a dimension and a mark: a value of 3 gives 3 coordinates, while 1, the
// axisymmetric mark tested in convective_heat_flows, and anything lower give 2. Readers and tables
// have to take their stride from here rather than from GLV[24] itself, or an axisymmetric job
// would be read with one coordinate per node.
std::int32_t heat_coordinates_per_node(const GLV &glv)
{
    return glv[24] > 1 ? glv[24] : 2;
}

// The choice of renumbering decides how the coordinates may be indexed later. A pass that gathers
// by model node number has to pass null, as convective_heat_flows does; mixing the two orders
// would give wrong coordinates without an error.
HeatModelTables read_heat_model_tables(const char *job, const GLV &glv, const std::vector<std::int32_t> *renumbering)
{
    const std::int32_t version = run_context.data_version;
    HeatModelTables t;
    t.nodes = glv[1];
    t.per_node = heat_coordinates_per_node(glv);
    t.coordinates = renumbering ? read_renum_coors(*renumbering, t.nodes, t.per_node, job, version)
                                : read_orig_coors(t.nodes, t.per_node, job, version);
    t.idx1 = read_prop_index(job, "IDX1", glv[71], version);
    t.idx2 = read_prop_index(job, "IDX2", glv[72], version);
    t.mp = read_properties(job, "MP", glv[30], version);
    t.gp = read_properties(job, "GP", glv[31], version);
    return t;
}

// The model borrows the vectors of t and copies none of them, so t must outlive the scope and its
// vectors must not be resized meanwhile. Nested scopes work as long as they end in reverse order,
// since each one restores what it found.
HeatModelScope::HeatModelScope(const HeatModelTables &t)
{
    ElementModel &m = element_model;
    // The eleven fields saved here are the ones replaced below and put back by the destructor. A
    // field added to one of the three lists has to be added to the other two.
    saved_.idx1 = m.idx1;
    saved_.nidx1 = m.nidx1;
    saved_.idx2 = m.idx2;
    saved_.nidx2 = m.nidx2;
    saved_.MP = m.MP;
    saved_.nMP = m.nMP;
    saved_.GP = m.GP;
    saved_.nGP = m.nGP;
    saved_.node_coordinates = m.node_coordinates;
    saved_.nnode = m.nnode;
    saved_.coordinates_per_node = m.coordinates_per_node;
    m.idx1 = t.idx1.empty() ? nullptr : t.idx1.data();
    // Slot 0 of the position tables is unused, so the published count is one less than the size: 6
    // stored entries give 5 positions. An empty table gives a null pointer and count 0 instead of
    // -1.
    m.nidx1 = t.idx1.empty() ? 0 : static_cast<std::int32_t>(t.idx1.size() - 1);
    m.idx2 = t.idx2.empty() ? nullptr : t.idx2.data();
    m.nidx2 = t.idx2.empty() ? 0 : static_cast<std::int32_t>(t.idx2.size() - 1);
    m.MP = t.mp.empty() ? nullptr : t.mp.data();
    m.nMP = static_cast<std::int64_t>(t.mp.size());
    m.GP = t.gp.empty() ? nullptr : t.gp.data();
    m.nGP = static_cast<std::int64_t>(t.gp.size());
    m.node_coordinates = t.coordinates.empty() ? nullptr : t.coordinates.data();
    m.nnode = t.nodes;
    m.coordinates_per_node = t.per_node;
}

// As a destructor this also runs when an error exit unwinds through the pass, so element_model is
// not left pointing at tables that are about to be freed.
HeatModelScope::~HeatModelScope()
{
    ElementModel &m = element_model;
    m.idx1 = saved_.idx1;
    m.nidx1 = saved_.nidx1;
    m.idx2 = saved_.idx2;
    m.nidx2 = saved_.nidx2;
    m.MP = saved_.MP;
    m.nMP = saved_.nMP;
    m.GP = saved_.GP;
    m.nGP = saved_.nGP;
    m.node_coordinates = saved_.node_coordinates;
    m.nnode = saved_.nnode;
    m.coordinates_per_node = saved_.coordinates_per_node;
}

GroupElementRecord group_element_record(std::int32_t code, const GroupHeader &header, const ElementRow &row,
                                        std::int32_t group, std::int32_t element)
{
    // the readers keep values per element within the row
    const std::int32_t q = header.values_per_element;
    GroupElementRecord r;
    // Three words are added to the q row values. With q = 6 the record has 9 words: the code in 0,
    // the row in 1 to 6, the group in 7 and the element in 8. Row and record share their indices
    // from 1 to q, so layout positions hold for both.
    r.words.assign(static_cast<std::size_t>(q) + 3, 0);
    r.words[0] = code;
    for (std::int32_t v = 1; v <= q; ++v)
        r.words[static_cast<std::size_t>(v)] = row[static_cast<std::size_t>(v)];
    r.words[static_cast<std::size_t>(q) + 1] = group;
    r.words[static_cast<std::size_t>(q) + 2] = element;
    return r;
}

namespace {

[[noreturn]] void stop_undefined_node(std::int32_t element, std::int32_t group, std::int32_t node)
{
    char text[160];
    std::snprintf(text, sizeof text, "Element %d of group %d refers to undefined node %d", element, group, node);
    stop_with_error(text);
}

} // namespace

// Returns only for a node in 1 .. nodes, so callers can use the number as an index right after the
// call.
void check_heat_node(std::int32_t nodes, std::int32_t node, std::int32_t element, std::int32_t group)
{
    if (node < 1 || node > nodes)
        stop_undefined_node(element, group, node);
}

std::int32_t heat_internal_node(const std::vector<std::int32_t> &renumbering, std::int32_t nodes, std::int32_t node,
                                std::int32_t element, std::int32_t group)
{
    // This check has to come first, because the model node is the index into the renumbering on
    // the next line.
    check_heat_node(nodes, node, element, group);
    const std::int32_t m = renumbering[static_cast<std::size_t>(node)];
    // A node may exist and still have no usable internal number. The message names the model node,
    // which the user knows, and not the internal number m.
    if (m < 1 || m > nodes)
        stop_undefined_node(element, group, node);
    return m;
}

// The result 0 means no equation, as equations count from 1. Callers must test for it before they
// index a solution vector; thermal_results turns it into temperature 0.
std::int32_t heat_equation(const FreelistEntry &entry)
{
    return entry.codes[0] > 0 ? entry.first_equation : 0;
}

std::vector<double> read_heat_vector_file(const std::string &path, std::int64_t count, const char *routine)
{
    // Slot 0 stays 0 and the file's values start at slot 1. A count of zero or less still returns
    // a vector of one element.
    std::vector<double> values(static_cast<std::size_t>(count > 0 ? count : 0) + 1, 0.0);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "rb");
    StreamGuard guard(stream);
    // rule: the file must hold every value before any is taken
    std::int64_t size = -1;
    if (fseeko(stream, 0, SEEK_END) == 0)
        size = static_cast<std::int64_t>(ftello(stream));
    // Dividing the size avoids overflow in 8 * count. For count 10, a file of 79 bytes gives 9 and
    // stops, while 85 bytes give 10 and pass, the tail being ignored. The seek back to the start
    // belongs to the test because the size query left the stream at the end.
    if (size < 0 || size / 8 < count || fseeko(stream, 0, SEEK_SET) != 0)
        stop_with_error_named(path_message("Error reading file '%s'", path).c_str(), routine);
    if (count > 0 && read_doubles(values.data() + 1, count, stream) != count)
        stop_with_error_named(path_message("Error reading file '%s'", path).c_str(), routine);
    return values;
}

void write_heat_vector_file(const std::string &path, const double *values, std::int64_t count, const char *routine)
{
    std::FILE *stream = nullptr;
    fileopen(stream, path, "wb");
    // A count of zero or less leaves an empty file and counts as success.
    const bool ok = count <= 0 || write_doubles(values + 1, count, stream) == count;
    // fclose stands first in the condition so that the stream is closed even after a failed write.
    // Its result matters too, since buffered bytes may reach the disk only then.
    if (std::fclose(stream) != 0 || !ok)
        stop_with_error_named(path_message("Error writing file '%s'", path).c_str(), routine);
}

void copy_heat_file(const std::string &source, const std::string &target)
{
    std::FILE *in = nullptr;
    // The source is opened before the target, so a missing source stops the run before "wb" has
    // emptied the target.
    fileopen(in, source, "rb");
    StreamGuard in_guard(in);
    std::FILE *out = nullptr;
    fileopen(out, target, "wb");
    std::vector<unsigned char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        if (got > 0 && std::fwrite(buffer.data(), 1, got, out) != got) {
            ok = false;
            break;
        }
        // A short read means end of file or a read error, and ferror below tells them apart. If
        // the file length is an exact multiple of the buffer, one more read returns 0 bytes and
        // ends the loop.
        if (got < buffer.size())
            break;
    }
    ok = ok && !std::ferror(in);
    if (std::fclose(out) != 0 || !ok)
        stop_with_error(path_message("Error writing file '%s'", target));
}

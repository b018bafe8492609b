// tests/support/model_writer.cpp — encoders of every model input kind in
// both data versions, the writer of a whole model and the inline block
// layout of the same model.
#include "support/model_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/file_layer.h"
#include "solver/frame/memjob.h"

namespace {

// Node numbers and group values: uint16 in version 2, int32 in version 3.
void put_node(FileBody &b, std::int32_t v)
{
    // The cast through uint16 keeps the bit pattern of numbers above 32767: 40000 is stored as
    // -25536 and reads back as 40000 when taken as unsigned. Above 65535 the high bits are lost,
    // so 65537 would become 1.
    if (b.data_version() == 2)
        b.i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
    else
        b.i32(v);
}

// Copies exactly n bytes with no length or terminator, so p must point to at least n readable
// bytes and the field width is fixed by the caller.
void put_chars(FileBody &b, const char *p, std::size_t n)
{
    b.raw(std::vector<unsigned char>(p, p + n));
}

// Turns the size of a 1-based list, whose entry 0 is unused, into its record count: size 4 gives
// 3. An empty vector and one holding just the unused entry both give 0; without the zero test the
// unsigned subtraction would wrap.
std::int32_t count_of(std::size_t one_based_size)
{
    return one_based_size == 0 ? 0 : static_cast<std::int32_t>(one_based_size - 1);
}

// Rec needs a node member. The scan skips the unused row 0 and starts from 0, so a list without
// records yields 0.
template <class Rec>
std::int32_t highest_node(const std::vector<Rec> &rows)
{
    std::int32_t h = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
        h = std::max(h, rows[i].node);
    return h;
}

std::string lc_key(const char *base, int lc)
{
    return base + std::to_string(lc);
}

} // namespace

// Version 2 holds the bare coordinates, while version 3 puts the dimension and node count in
// front. m.dim must not exceed the components of a NodeTriple, because it bounds the inner loop.
FileBody encode_coordinates(const TestModel &m, std::int32_t version)
{
    FileBody b(version);
    const std::int32_t n = m.node_count();
    if (version != 2) {
        b.i32(m.dim);
        b.i32(n);
    }
    for (std::int32_t k = 1; k <= n; ++k)
        for (std::int32_t c = 0; c < m.dim; ++c)
            b.f64(m.coords[k][c]);
    return b;
}

// The new number of node k is identified by its position alone, so entries must stay in order from
// 1 and none may be left out.
FileBody encode_renumbering(const std::vector<std::int32_t> &rem, std::int32_t version)
{
    FileBody b(version);
    const std::int32_t n = count_of(rem.size());
    if (version != 2)
        b.i32(n);
    for (std::int32_t k = 1; k <= n; ++k)
        put_node(b, rem[k]);
    return b;
}

FileBody encode_group(const ModelGroup &g, std::int32_t version)
{
    FileBody b(version);
    b.str(g.eltype);
    // The element count comes from the list itself, while the other four values are taken from the
    // group as given, so a test can make them disagree with the elements.
    const std::int32_t header[5] = {static_cast<std::int32_t>(g.elements.size()), g.values_per_element, g.layout,
                                    g.header4, g.header5};
    for (std::int32_t h : header)
        put_node(b, h);   // 16-bit in version 2
    // Every element takes exactly values_per_element values, which keeps the records equally long.
    // With 7 values per element, a list of 5 is padded with two zeros and a list of 9 loses its
    // last two.
    for (const auto &e : g.elements)
        for (std::int32_t v = 0; v < g.values_per_element; ++v)
            put_node(b, v < static_cast<std::int32_t>(e.size()) ? e[v] : 0);
    return b;
}

FileBody encode_keywords(const std::vector<KeywordEntry> &rows, std::int32_t version)
{
    FileBody b(version);
    if (version != 2)
        b.i32(count_of(rows.size()));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Both names are fixed 10-byte fields, copied with whatever follows a terminator inside
        // them.
        put_chars(b, rows[i].eltype, 10);
        put_chars(b, rows[i].keyword, 10);
        // The position stays 32-bit in both versions, unlike node numbers, so it does not go
        // through put_node.
        b.i32(rows[i].position);
    }
    return b;
}

// Property lists are 0-based, so the full size is the count and the first value is written too;
// count_of would drop one.
FileBody encode_properties(const std::vector<double> &values, std::int32_t version)
{
    FileBody b(version);
    if (version != 2)
        b.i32(static_cast<std::int32_t>(values.size()));
    for (double v : values)
        b.f64(v);
    return b;
}

FileBody encode_load_indices(const std::vector<LoadIndices> &rows, std::int32_t version)
{
    FileBody b(version);
    if (version != 2)
        b.i32(count_of(rows.size()));
    for (std::size_t i = 1; i < rows.size(); ++i)
        put_chars(b, reinterpret_cast<const char *>(rows[i].flag), 11);
    return b;
}

// The record size depends on the version: 2 + 6 x 2 = 14 bytes in version 2, and 4 + 6 x 1 = 10
// bytes in version 3. Both header values exist in version 3 alone.
FileBody encode_suppressions(const std::vector<SuppressionRecord> &rows, std::int32_t version)
{
    FileBody b(version);
    if (version != 2) {
        b.i32(count_of(rows.size()));
        b.i32(highest_node(rows));
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        put_node(b, rows[i].node);
        for (int f = 0; f < 6; ++f) {
            if (version == 2)
                b.i16(rows[i].flag[f]);
            else {
                // Just one byte of the flag is stored here, so its value has to fit in a char.
                const char c = static_cast<char>(rows[i].flag[f]);
                put_chars(b, &c, 1);
            }
        }
    }
    return b;
}

// The record count is written in both versions, unlike in encode_suppressions; version 3 adds the
// highest node after it.
FileBody encode_node_values(const std::vector<NodeValueRecord> &rows, std::int32_t version)
{
    FileBody b(version);
    b.i32(count_of(rows.size()));
    if (version != 2)
        b.i32(highest_node(rows));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        put_node(b, rows[i].node);
        for (double v : rows[i].value)
            b.f64(v);
    }
    return b;
}

// The six values have no count in either version, so version matters solely to the FileBody.
// write_model_files uses this encoder for RA as well as CF.
FileBody encode_centrifugal(const std::array<double, 6> &v, std::int32_t version)
{
    FileBody b(version);
    for (double x : v)
        b.f64(x);
    return b;
}

FileBody encode_selfweight(const std::array<double, 3> &v, std::int32_t dimension,
                                             std::int32_t version)
{
    FileBody b(version);
    if (version != 2)
        b.i32(dimension);
    // A dimension other than 3 writes two components and drops the third, although version 3
    // stores the dimension as passed.
    for (int c = 0; c < (dimension == 3 ? 3 : 2); ++c)
        b.f64(v[c]);
    return b;
}

FileBody encode_face_loads(const std::vector<FaceLoadRecord> &rows, bool pressure,
                                             std::int32_t version)
{
    FileBody b(version);
    b.i32(count_of(rows.size()));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const FaceLoadRecord &r = rows[i];
        // strnlen stops at the end of the array, so a name that fills it without a terminator is
        // still read within bounds.
        b.str(std::string(r.name, strnlen(r.name, sizeof r.name)));
        b.i32(r.face_kind);
        // Eight slots are written just for pressure records with a face code of 100 or more; line
        // loads keep four whatever their code. The code precedes the slots, so a reader knows the
        // record length before reaching them. All nodes come first, then all values.
        const int slots = (pressure && r.face_kind >= 100) ? 8 : 4;
        for (int j = 0; j < slots; ++j)
            put_node(b, r.node[j]);
        for (int j = 0; j < slots; ++j)
            b.f64(r.value[j]);
    }
    return b;
}

// Group and element are 32-bit in both versions, so put_node is not used here.
FileBody encode_imposed_lengths(const std::vector<ImposedLength> &rows, std::int32_t version)
{
    FileBody b(version);
    b.i32(count_of(rows.size()));
    for (std::size_t i = 1; i < rows.size(); ++i)
        b.i32(rows[i].group).i32(rows[i].element).f64(rows[i].delta);
    return b;
}

FaceLoadRecord face_load(const char *name, std::int32_t code, std::initializer_list<std::int32_t> nodes,
                         std::initializer_list<double> values)
{
    // Zeroing the record first leaves unused node and value slots at 0, which the encoder then
    // writes out as they are. The two lists may have different lengths, but neither may exceed its
    // array, since std::copy does not check.
    FaceLoadRecord r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.face_kind = code;
    std::copy(nodes.begin(), nodes.end(), r.node);
    std::copy(values.begin(), values.end(), r.value);
    return r;
}

// No node numbers are stored: a value is identified by its position, so a gap has to be filled
// with a value rather than skipped.
FileBody encode_temperatures(const std::vector<double> &values, std::int32_t version)
{
    FileBody b(version);
    b.i32(count_of(values.size()));
    for (std::size_t i = 1; i < values.size(); ++i)
        b.f64(values[i]);
    return b;
}

FileBody encode_node_scalars(const std::vector<NodeScalarRecord> &rows, std::int32_t version)
{
    FileBody b(version);
    b.i32(count_of(rows.size()));
    if (version != 2)
        b.i32(highest_node(rows));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        put_node(b, rows[i].node);
        b.f64(rows[i].value);
    }
    return b;
}

FileBody encode_nodal_masses(const std::vector<NodalMassRecord> &rows, std::int32_t highest,
                                               std::int32_t version)
{
    FileBody b(version);
    b.i32(count_of(rows.size()));
    // A highest of 0 or more is stored unchanged, even if it disagrees with the rows; a negative
    // one is replaced by the largest node found.
    if (version != 2)
        b.i32(highest >= 0 ? highest : highest_node(rows));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        put_node(b, rows[i].node);
        b.f64(rows[i].mass);
        for (double v : rows[i].inertia)
            b.f64(v);
    }
    return b;
}

// A table is written when its vector is not empty, and the unused entry 0 is enough for that. In
// solid_3DSOL8_job idx2 holds one blank entry and yields an IDX2 file without rows, while the
// empty gp yields no GP file. Load-case maps write one file per key, even for a list without
// records.
void write_model_files(const JobWriter &job, const TestModel &m)
{
    const std::int32_t version = job.data_version;
    if (!m.coords.empty())
        job.add_input_file("CR", content_type::CR, encode_coordinates(m, version));
    if (!m.rem.empty())
        job.add_input_file("REM", content_type::REM, encode_renumbering(m.rem, version));
    // File numbers start at 1 while the vector starts at 0, so groups[0] becomes E1.
    for (std::size_t g = 0; g < m.groups.size(); ++g)
        job.add_input_file("E" + std::to_string(g + 1), content_type::E, encode_group(m.groups[g], version));
    if (!m.idx1.empty())
        job.add_input_file("IDX1", content_type::IDX1, encode_keywords(m.idx1, version));
    if (!m.idx2.empty())
        job.add_input_file("IDX2", content_type::IDX2, encode_keywords(m.idx2, version));
    if (!m.mp.empty())
        job.add_input_file("MP", content_type::MP, encode_properties(m.mp, version));
    if (!m.gp.empty())
        job.add_input_file("GP", content_type::GP, encode_properties(m.gp, version));
    if (!m.li.empty())
        job.add_input_file("LI", content_type::LI, encode_load_indices(m.li, version));
    if (!m.sup.empty())
        job.add_input_file("SUP", content_type::SUP, encode_suppressions(m.sup, version));
    for (const auto &[lc, rows] : m.f)
        job.add_input_file(lc_key("F", lc), content_type::F, encode_node_values(rows, version));
    for (const auto &[lc, rows] : m.presd)
        job.add_input_file(lc_key("PRESD", lc), content_type::PRESD, encode_node_values(rows, version));
    for (const auto &[lc, rows] : m.contf)
        job.add_input_file(lc_key("CONTF", lc), content_type::CONTF, encode_node_values(rows, version));
    for (const auto &[lc, v] : m.cf)
        job.add_input_file(lc_key("CF", lc), content_type::CF, encode_centrifugal(v, version));
    for (const auto &[lc, v] : m.ra)
        job.add_input_file(lc_key("RA", lc), content_type::RA, encode_centrifugal(v, version));
    for (const auto &[lc, v] : m.sw)
        job.add_input_file(lc_key("SW", lc), content_type::SW, encode_selfweight(v, m.sw_dimension, version));
    for (const auto &[lc, rows] : m.p)
        job.add_input_file(lc_key("P", lc), content_type::P, encode_face_loads(rows, true, version));
    for (const auto &[lc, rows] : m.line)
        job.add_input_file(lc_key("LINE", lc), content_type::LINE, encode_face_loads(rows, false, version));
    for (const auto &[lc, values] : m.temp)
        job.add_input_file(lc_key("TEMP", lc), content_type::TEMP, encode_temperatures(values, version));
    for (const auto &[lc, rows] : m.idl)
        job.add_input_file(lc_key("IDL", lc), content_type::IDL, encode_imposed_lengths(rows, version));
    if (!m.thli.empty())
        job.add_input_file("THLI", content_type::THLI, encode_load_indices(m.thli, version));
    for (const auto &[lc, rows] : m.tpresd)
        job.add_input_file(lc_key("TPRESD", lc), content_type::TPRESD, encode_node_scalars(rows, version));
    for (const auto &[lc, rows] : m.tfluid)
        job.add_input_file(lc_key("TFLUID", lc), content_type::TFLUID, encode_node_scalars(rows, version));
    for (const auto &[lc, rows] : m.nflux)
        job.add_input_file(lc_key("NFLUX", lc), content_type::NFLUX, encode_node_scalars(rows, version));
    // With write_nmass set, an empty list still produces a file whose record count is 0.
    if (!m.nmass.empty() || m.write_nmass)
        job.add_input_file("NMASS", content_type::NMASS, encode_nodal_masses(m.nmass, m.nmass_highest, version));
}

// ---------------------------------------------------------------- inline block

InlineModel::InlineModel(const TestModel &m)
{
    const std::int32_t n = m.node_count();
    coords = m.coords;
    // The table is raw bytes, zeroed, with one entry more than there are groups: group g sits at
    // entries[g] and entry 0 stays blank.
    group_table.assign((m.groups.size() + 1) * sizeof(MemjobGroupEntry), 0);
    group_rows.resize(m.groups.size() + 1);
    auto *entries = reinterpret_cast<MemjobGroupEntry *>(group_table.data());
    for (std::size_t g = 1; g <= m.groups.size(); ++g) {
        const ModelGroup &src = m.groups[g - 1];
        MemjobGroupEntry &e = entries[g];
        // Copying at most one byte less than the field keeps the last byte at the zero set above,
        // so a long type name is cut but still terminated.
        std::strncpy(e.type_name, src.eltype.c_str(), sizeof e.type_name - 1);
        e.element_count = static_cast<std::int32_t>(src.elements.size());
        e.values_per_element = src.values_per_element;
        e.header[0] = src.layout;
        e.header[1] = src.header4;
        e.header[2] = src.header5;
        std::vector<std::int32_t> &rows = group_rows[g];
        // Rows and columns are both 1-based in a grid 26 wide. The third value of the second
        // element (el = 1, v = 2) lands at 2 x 26 + 3 = 55. Values beyond 25 are dropped, and
        // missing ones stay 0.
        rows.assign((src.elements.size() + 1) * 26, 0);
        for (std::size_t el = 0; el < src.elements.size(); ++el)
            for (std::size_t v = 0; v < src.elements[el].size() && v < 25; ++v)
                rows[(el + 1) * 26 + v + 1] = src.elements[el][v];
        // The entry keeps the address of this object's own row array, so group_rows[g] must not be
        // resized or replaced afterwards.
        e.rows = rows.data();
    }
    mp = m.mp;
    gp = m.gp;
    idx1 = m.idx1;
    idx2 = m.idx2;
    li = m.li;
    sup = m.sup;
    // node forces: one array per load case of the load indices
    const std::size_t nlc = li.empty() ? 0 : li.size() - 1;
    f_nodes = n;
    // The load indices alone fix the number of load cases, so loads keyed beyond it are left out
    // of the block. A load case without forces keeps its zeros.
    f_arrays.assign(nlc + 1, std::vector<double>(static_cast<std::size_t>(n) * 6, 0.0));
    // A negative key turns into a huge size_t and fails the bound test. Node 2 fills positions 6
    // to 11, and a node listed twice keeps the later record instead of a sum.
    for (const auto &[lc, rows] : m.f)
        if (static_cast<std::size_t>(lc) <= nlc)
            for (std::size_t i = 1; i < rows.size(); ++i)
                if (rows[i].node >= 1 && rows[i].node <= n)   // the node array covers nodes 1..n only
                    std::copy(rows[i].value, rows[i].value + 6,
                              f_arrays[lc].begin() + static_cast<std::ptrdiff_t>(rows[i].node - 1) * 6);
    f_table.assign(nlc + 1, nullptr);
    for (std::size_t lc = 1; lc <= nlc; ++lc)
        f_table[lc] = f_arrays[lc].data();
    // Load case 2 occupies positions 6 to 8. All three components are copied whatever sw_dimension
    // says, unlike in the SW file.
    sw.assign((nlc + 1) * 3, 0.0);
    for (const auto &[lc, v] : m.sw)
        if (static_cast<std::size_t>(lc) <= nlc)
            std::copy(v.begin(), v.end(), sw.begin() + static_cast<std::ptrdiff_t>(lc) * 3);
    line_counts.assign(nlc + 1, 0);
    // Each load case starts with one blank record, so its table entry has an address even when its
    // count is 0.
    line_records.assign(nlc + 1, std::vector<FaceLoadRecord>(1, FaceLoadRecord{}));
    line_table.assign(nlc + 1, nullptr);
    for (const auto &[lc, rows] : m.line)
        if (static_cast<std::size_t>(lc) <= nlc) {
            line_counts[lc] = count_of(rows.size());
            line_records[lc] = rows;
        }
    // The addresses are taken after the copying loop because assigning a list to line_records[lc]
    // can move its storage.
    for (std::size_t lc = 1; lc <= nlc; ++lc)
        line_table[lc] = line_records[lc].data();
    // Each node has its mass followed by three inertias, so node 5 uses positions 20 to 23.
    // Records for nodes outside 1..n are skipped here, though the NMASS file would contain them.
    nmass.assign((static_cast<std::size_t>(n) + 1) * 4, 0.0);
    for (std::size_t i = 1; i < m.nmass.size(); ++i) {
        const NodalMassRecord &r = m.nmass[i];
        if (r.node < 1 || r.node > n)
            continue;
        nmass[static_cast<std::size_t>(r.node) * 4] = r.mass;
        std::copy(r.inertia, r.inertia + 3, nmass.begin() + static_cast<std::ptrdiff_t>(r.node) * 4 + 1);
    }
}

// Stores addresses and counts without copying any array, so the vectors must not change while the
// block is in use. No count is set here for groups, idx1, idx2 or sup.
void InlineModel::place(std::int64_t *memjob) const
{
    namespace slot = memjob_slot;
    memjob_set_pointer(memjob, slot::groups, group_table.data());
    memjob[slot::mp_count] = static_cast<std::int64_t>(mp.size());
    memjob_set_pointer(memjob, slot::mp, mp.data());
    memjob[slot::gp_count] = static_cast<std::int64_t>(gp.size());
    memjob_set_pointer(memjob, slot::gp, gp.data());
    memjob_set_pointer(memjob, slot::idx1, idx1.data());
    memjob_set_pointer(memjob, slot::idx2, idx2.data());
    // The load indices are 1-based, so the count leaves out entry 0, whereas mp and gp report
    // their full size.
    memjob[slot::li_count] = count_of(li.size());
    memjob_set_pointer(memjob, slot::li, li.data());
    memjob[slot::f_nodes] = f_nodes;
    memjob_set_pointer(memjob, slot::f, f_table.data());
    memjob_set_pointer(memjob, slot::sw, sw.data());
    memjob_set_pointer(memjob, slot::line_counts, line_counts.data());
    memjob_set_pointer(memjob, slot::line, line_table.data());
    memjob_set_pointer(memjob, slot::sup, sup.data());
    memjob_set_pointer(memjob, slot::cr, coords.data());
    // This gives the same n that sized nmass in the constructor, as coords carries an unused entry
    // 0.
    memjob[slot::nmass_nodes] = static_cast<std::int64_t>(coords.empty() ? 0 : coords.size() - 1);
    memjob_set_pointer(memjob, slot::nmass, nmass.data());
}

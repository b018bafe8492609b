// solver/frame/load_cases.cpp — readers of the load indices, supports and
// load-case files, and the writers of LI and F, in the three storage modes.
//
// Layouts (version 3 little-endian after FileHeader; version 2 big-endian,
// no header; node numbers of version 2 are uint16):
//   LI     v3: 1010 | int32 count | count x 11 bytes     v2: count x 11 bytes
//   SUP    v3: 1007 | int32 count | int32 highest node | per record int32 node, 6 flag bytes
//          v2: per record 7 x uint16 (node, 6 flags), no count
//   F, PRESD, CONTF  v3: 1011/1012/1018 | int32 count | int32 highest node |
//                        per record int32 node, 6 float64
//                    v2: int32 count | per record uint16 node, 6 float64
//   CF     v3: 1013 | 6 float64          v2: 6 float64
//   SW     v3: 1014 | int32 dimension | 2 or 3 float64     v2: 2 or 3 float64
//   P      v3: 1015 | int32 count | per record string, int32 face kind,
//              4 or 8 int32 nodes (8 from kind 100), 4 or 8 float64
//          v2: the same with uint16 nodes
//   LINE   as P with always 4 nodes and values (1016)
//   TEMP   v3: 1017 | int32 m | m float64     v2: int32 m | m float64
// Node-record files are checked node by node against 1..GLV[1], because
// the assembly indexes node arrays by these numbers, and their values
// (F, PRESD, CONTF) must be finite ("non-finite value at node %d in file
// '%s'"), as must the temperatures read from TEMP (the same message, the
// input node) and every value slot of a P or LINE record ("non-finite
// value at record %d in file '%s'").
#include "solver/frame/load_cases.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/memory.h"
#include "solver/frame/memjob.h"
#include "common/file_layer.h"
#include "solver/frame/messages.h"
#include "solver/frame/model_file_io.h"
#include "solver/frame/run_context.h"

namespace {


// -- node value records (F, PRESD, CONTF) --

// The six values of a node value record.  They must be finite: in PRESD
// the marker of a free direction is a finite value of 1e19 or more, so +inf
// is damage there as much as NaN is in a force.
template <class Reader>
void read_six_values(Reader &file, NodeValueRecord &r)
{
    file.float64s(r.value, 6);
    if (first_non_finite(r.value, 6) >= 0)
        file.fail_text("non-finite value at node " + std::to_string(r.node) + " in file '" + file.path() + "'");
}

std::vector<NodeValueRecord> read_node_values_stream(const std::string &path, std::int32_t &count, const char *routine)
{
    return read_node_stream<NodeValueRecord>(path, 48, read_six_values<StreamReader>, count, routine);
}

// Version-3 compact list; a highest node of 0 is accepted only for F.
std::vector<NodeValueRecord> read_node_values_headed(const std::string &path, std::int32_t content,
                                                     bool accept_empty_highest, std::int32_t &count,
                                                     const char *routine)
{
    return read_node_headed<NodeValueRecord>(path, content, accept_empty_highest, 48, read_six_values<HeadedReader>,
                                             count, routine);
}

// -- face load records (P, LINE) --

// Record i of a face load file.  Its values must be finite: they are the
// intensities of the face.
template <class Reader>
void read_face_record(Reader &file, FaceLoadRecord &r, bool pressure, std::int32_t i)
{
    const std::string name = file.counted_string(kFaceLoadNameSize - 1);   // rule: the name fits its field
    std::memcpy(r.name, name.data(), name.size());
    r.face_kind = file.int32();
    const int slots = (pressure && r.face_kind >= 100) ? 8 : 4;
    for (int j = 0; j < slots; ++j)
        r.node[j] = read_node_number(file);
    file.float64s(r.value, slots);
    if (first_non_finite(r.value, slots) >= 0)
        file.fail_text("non-finite value at record " + std::to_string(i) + " in file '" + file.path() + "'");
}

// The body of a face load file of either version: int32 count n (checked
// against the smallest record of record_bytes), then n records; closes the
// file and sets count = n.
template <class Reader>
std::vector<FaceLoadRecord> read_face_records(Reader &file, std::int64_t record_bytes, bool pressure,
                                              std::int32_t &count)
{
    const std::int32_t n = file.int32();
    file.require(n, record_bytes);
    std::vector<FaceLoadRecord> list(static_cast<std::size_t>(n) + 1, FaceLoadRecord{});
    for (std::int32_t i = 1; i <= n; ++i)
        read_face_record(file, list[i], pressure, i);
    file.close();
    count = n;
    return list;
}

// A version-2 face load file; missing means no loads.
std::vector<FaceLoadRecord> read_face_stream(const std::string &path, bool pressure, std::int32_t &count,
                                             const char *routine)
{
    count = 0;
    std::FILE *stream = std::fopen(path.c_str(), "rb");
    if (!stream)
        return {};
    StreamReader file(stream, path, routine);
    return read_face_records(file, 4 + 4 + 4 * 2 + 4 * 8, pressure, count);
}

std::vector<FaceLoadRecord> read_face_headed(const std::string &path, std::int32_t content, bool pressure,
                                             std::int32_t &count, const char *routine)
{
    HeadedReader file(path, content, routine);
    return read_face_records(file, 4 + 4 + 4 * 4 + 4 * 8, pressure, count);
}

// Places values 1..min(n, m) of TEMP at the internal numbers of their nodes.
void place_temperatures(const std::vector<double> &values, std::int32_t n, const std::vector<std::int32_t> &table,
                        std::vector<double> &out, const char *routine)
{
    assert(static_cast<std::int64_t>(table.size()) > n);   // callers pass a table of n + 1 entries
    const std::int64_t m = static_cast<std::int64_t>(values.size()) - 1;
    for (std::int32_t k = 1; k <= n && k <= m; ++k) {
        const std::int32_t at = internal_node_number(table, k, n, routine);
        if (at <= 0)   // node outside the model
            continue;
        out[at] = values[k];
    }
}

// The body of a TEMP file of either version: int32 count m, then m
// temperatures; values 1..min(n, m) placed by the table (place_temperatures)
// into a list of n + 1; short_file = 1 when m < n.  Closes the file.
template <class Reader>
std::vector<double> read_temperatures(Reader &file, std::int32_t n, const std::vector<std::int32_t> &table,
                                      std::int32_t &short_file, const char *routine)
{
    const std::int32_t m = file.int32();
    file.require(m, 8);
    const std::int32_t taken = std::min(m, n);
    std::vector<double> values(static_cast<std::size_t>(taken > 0 ? taken : 0) + 1, 0.0);
    file.float64s(values.data() + 1, taken);
    // the temperatures scale every element's thermal load: they must be finite
    const std::int64_t bad = first_non_finite(values.data() + 1, taken);
    if (bad >= 0)
        file.fail_text("non-finite value at node " + std::to_string(bad + 1) + " in file '" + file.path() + "'");
    file.close();
    short_file = m < n ? 1 : 0;
    std::vector<double> out(static_cast<std::size_t>(n > 0 ? n : 0) + 1, 0.0);
    place_temperatures(values, n, table, out, routine);
    return out;
}

// Self-weight components stored for a dimension.
int selfweight_components(std::int32_t dimension)
{
    return dimension == 3 ? 3 : 2;
}

// The values of a CF or SW file must be finite: they scale every element
// load of the load case.
template <class Reader>
void read_finite_values(Reader &file, double *values, std::int64_t n)
{
    file.float64s(values, n);
    if (first_non_finite(values, n) >= 0)
        file.fail("non-finite value in file '%s'");
}

} // namespace

// ---------------------------------------------------------------- front ends

std::vector<LoadIndices> read_load_indices(const char *job, std::int32_t count, std::int32_t version)
{
    if (run_context.inline_job) {
        std::vector<LoadIndices> out(static_cast<std::size_t>(count > 0 ? count : 0) + 1, LoadIndices{});
        if (count <= 0)
            return out;
        if (run_context.memjob[memjob_slot::li_count] < count)   // rule: the block covers every load case
            stop_with_error_named("wrong number of loadcases", "read_load_indices");
        const auto *stored = memjob_pointer<const LoadIndices>(run_context.memjob, memjob_slot::li);
        std::copy(stored + 1, stored + count + 1, out.begin() + 1);
        return out;
    }
    if (version == 2) {
        StreamReader file(model_input_path(job, "LI", version), "read_load_indices");
        if (count > 0)
            file.require(count, 11);   // rule: one record per load case of GLV[7]
        std::vector<LoadIndices> out(static_cast<std::size_t>(count > 0 ? count : 0) + 1, LoadIndices{});
        for (std::int32_t lc = 1; lc <= count; ++lc)
            file.bytes(out[lc].flag, 11);
        file.close();
        return out;
    }
    return ReadLoadIndices(job, version, count);
}

void write_load_indices(const std::vector<LoadIndices> &records, const char *job, std::int32_t count,
                        std::int32_t version)
{
    if (run_context.inline_job) {
        std::int64_t *slots = run_context.memjob;
        if (slots[memjob_slot::li_count] != 0 && slots[memjob_slot::li] != 0)
            private_free(memjob_pointer<void>(slots, memjob_slot::li));
        auto *stored = static_cast<LoadIndices *>(private_calloc(static_cast<std::int64_t>(count) + 1, 11));
        for (std::int32_t lc = 1; lc <= count; ++lc)
            stored[lc] = records[lc];
        slots[memjob_slot::li_count] = count;
        memjob_set_pointer(slots, memjob_slot::li, stored);
        return;
    }
    if (version == 2) {
        StreamWriter file(model_input_path(job, "LI", version), "write_load_indices");
        for (std::int32_t lc = 1; lc <= count; ++lc)
            file.bytes(records[lc].flag, 11);
        file.close();
        return;
    }
    WriteLoadIndices(job, version, count, records);
}

std::vector<SuppressionRecord> read_compact_suppressions(const char *job, std::int32_t count, std::int32_t version)
{
    const std::size_t size = static_cast<std::size_t>(count > 0 ? count : 0) + 1;
    if (run_context.inline_job) {
        std::vector<SuppressionRecord> list(size, SuppressionRecord{});
        const auto *stored = memjob_pointer<const SuppressionRecord>(run_context.memjob, memjob_slot::sup);
        for (std::int32_t i = 1; i <= count; ++i) {
            list[i].node = stored[i].node;
            if (!node_in_model(list[i].node))   // rule: nodes 1..GLV[1]
                stop_with_error_named("Unexpected node error in inline job", "read_compact_suppressions");
            for (int f = 0; f < 6; ++f)
                list[i].flag[f] = stored[i].flag[f] != 0 ? 1 : 0;
        }
        return list;
    }
    if (version == 2) {
        StreamReader file(model_input_path(job, "SUP", version), "read_compact_suppressions");
        if (count > 0)
            file.require(count, 14);   // rule: one record per suppressed node of GLV[27]
        std::vector<SuppressionRecord> list(size, SuppressionRecord{});
        for (std::int32_t i = 1; i <= count; ++i) {
            list[i].node = file.uint16();
            if (!node_in_model(list[i].node))
                file.fail("Unexpected node error in file '%s'");
            for (int f = 0; f < 6; ++f)
                list[i].flag[f] = file.uint16() != 0 ? 1 : 0;
        }
        file.close();
        return list;
    }
    return ReadCompactSuppressions(job, version, count);
}

std::vector<NodeValueRecord> read_compact_nodeforces(const char *job, std::int32_t load_case, std::int32_t &count,
                                                     std::int32_t version)
{
    if (run_context.inline_job) {
        const std::int64_t covered = run_context.memjob[memjob_slot::f_nodes];
        const auto *const *table = memjob_pointer<const double *const>(run_context.memjob, memjob_slot::f);
        const double *values = table[load_case];
        std::vector<NodeValueRecord> list(1, NodeValueRecord{});
        for (std::int64_t k = 1; k <= covered; ++k) {
            const double *v = values + (k - 1) * 6;
            if (std::all_of(v, v + 6, [](double x) { return x == 0.0; }))
                continue;
            if (!node_in_model(k))   // rule: nodes 1..GLV[1]
                stop_with_error_named("Unexpected node error in inline job", "read_compact_nodeforces");
            NodeValueRecord r{};
            r.node = static_cast<std::int32_t>(k);
            std::copy(v, v + 6, r.value);
            list.push_back(r);
        }
        count = static_cast<std::int32_t>(list.size() - 1);
        return list;
    }
    const std::string path = load_case_input_path(job, "F", load_case, version);
    if (version == 2)
        return read_node_values_stream(path, count, "read_compact_nodeforces");
    return ReadCompactNodeforces(job, version, load_case, count);
}

std::vector<NodeValueRecord> read_compact_prescribed(const char *job, std::int32_t load_case, std::int32_t &count,
                                                     std::int32_t load_cases, std::int32_t version)
{
    refuse_inline("read_compact_prescribed");
    count = 0;
    if (version != 2)
        return ReadCompactPrescribedDisplacements(job, version, load_case, count, load_cases);
    if (load_case < 1 || load_case > load_cases)
        stop_with_error_named("unexpected error", "read_compact_prescribed");
    const std::vector<LoadIndices> li = read_load_indices(job, load_cases, version);
    if (li[load_case].flag[1] == 0)   // no prescribed displacements in this load case
        return {};
    const std::string path = load_case_input_path(job, "PRESD", load_case, version);
    std::FILE *probe = std::fopen(path.c_str(), "rb");
    if (!probe)   // optional in version 2
        return {};
    std::fclose(probe);
    return read_node_values_stream(path, count, "read_compact_prescribed");
}

std::vector<NodeValueRecord> read_compact_contforces(const char *job, std::int32_t load_case, std::int32_t &count,
                                                     std::int32_t version)
{
    refuse_inline("read_compact_contforces");
    if (version == 2)
        return read_node_values_stream(load_case_input_path(job, "CONTF", load_case, version), count,
                                       "read_compact_contforces");
    return ReadCompactContforces(job, version, load_case, count);
}

void read_centrifugal(const char *job, std::int32_t load_case, double values[6], std::int32_t version)
{
    refuse_inline("read_centrifugal");
    if (version == 2) {
        StreamReader file(load_case_input_path(job, "CF", load_case, version), "read_centrifugal");
        read_finite_values(file, values, 6);
        file.close();
        return;
    }
    ReadCentrifugal(job, version, load_case, values);
}

void read_selfweight(const char *job, std::int32_t load_case, std::int32_t dimension, double values[3],
                     std::int32_t version)
{
    const int components = selfweight_components(dimension);
    if (run_context.inline_job) {
        const double *stored = memjob_pointer<const double>(run_context.memjob, memjob_slot::sw);
        std::copy(stored + static_cast<std::size_t>(load_case) * 3,
                  stored + static_cast<std::size_t>(load_case) * 3 + components, values);
        if (first_non_finite(values, components) >= 0) {   // rule: the caller's values must be finite too
            const std::string text = "non-finite value of load case " + std::to_string(load_case) + " in inline job";
            stop_with_error_named(text.c_str(), "read_selfweight");
        }
        return;
    }
    if (version == 2) {
        StreamReader file(load_case_input_path(job, "SW", load_case, version), "read_selfweight");
        read_finite_values(file, values, components);
        file.close();
        return;
    }
    ReadSelfweight(job, version, load_case, dimension, values);
}

std::vector<FaceLoadRecord> read_pressure(const char *job, std::int32_t load_case, std::int32_t &count,
                                          std::int32_t version)
{
    refuse_inline("read_pressure");
    if (version == 2)
        return read_face_stream(load_case_input_path(job, "P", load_case, version), true, count,
                                "read_pressure");
    return ReadPressure(job, version, load_case, count);
}

std::vector<FaceLoadRecord> read_lineloads(const char *job, std::int32_t load_case, std::int32_t &count,
                                           std::int32_t version)
{
    if (run_context.inline_job) {
        const auto *counts = memjob_pointer<const std::int32_t>(run_context.memjob, memjob_slot::line_counts);
        count = counts[load_case];
        if (count <= 0) {
            count = 0;
            return {};
        }
        const auto *const *table = memjob_pointer<const FaceLoadRecord *const>(run_context.memjob, memjob_slot::line);
        const FaceLoadRecord *stored = table[load_case];
        std::vector<FaceLoadRecord> list(static_cast<std::size_t>(count) + 1, FaceLoadRecord{});
        for (std::int32_t i = 1; i <= count; ++i) {
            if (!std::memchr(stored[i].name, '\0', kFaceLoadNameSize))   // rule: the name ends in its field
                stop_with_error_named("line load name too long", "read_lineloads");
            std::memcpy(list[i].name, stored[i].name, kFaceLoadNameSize);
            list[i].face_kind = stored[i].face_kind;
            std::copy(stored[i].node, stored[i].node + 4, list[i].node);
            std::copy(stored[i].value, stored[i].value + 4, list[i].value);
            if (first_non_finite(list[i].value, 4) >= 0) {   // rule: the caller's values must be finite too
                const std::string text =
                    "non-finite value of load case " + std::to_string(load_case) + " in inline job";
                stop_with_error_named(text.c_str(), "read_lineloads");
            }
        }
        return list;
    }
    if (version == 2)
        return read_face_stream(load_case_input_path(job, "LINE", load_case, version), false, count,
                                "read_lineloads");
    return ReadLineloads(job, version, load_case, count);
}

std::vector<double> read_renum_thermloads(const std::vector<std::int32_t> &table, std::int32_t n,
                                          std::int32_t load_case, std::int32_t &short_file, const char *job,
                                          std::int32_t version)
{
    if (version != 2)
        return ReadRenumThermloads(job, version, load_case, n, short_file, table);
    StreamReader file(load_case_input_path(job, "TEMP", load_case, version), "read_renum_thermloads");
    return read_temperatures(file, n, table, short_file, "read_renum_thermloads");
}

std::int32_t WriteNodeforces(const char *job, std::int32_t version, std::int32_t load_case, std::int32_t n,
                             std::vector<double> &node_values)
{
    // -- which nodes carry a value --
    std::int32_t count = 0;
    std::int32_t highest = 0;
    for (std::int32_t k = 1; k <= n; ++k) {
        const double *v = &node_values[static_cast<std::size_t>(k - 1) * 6 + 1];
        if (std::any_of(v, v + 6, [](double x) { return x != 0.0; })) {
            ++count;
            highest = k;
        }
    }
    // -- the file --
    HeadedWriter file(load_case_input_path(job, "F", load_case, version), version, content_type::F,
                      "WriteNodeforces");
    file.int32(count);
    file.int32(highest);
    for (std::int32_t k = 1; k <= highest; ++k) {
        double *v = &node_values[static_cast<std::size_t>(k - 1) * 6 + 1];
        if (std::all_of(v, v + 6, [](double x) { return x == 0.0; }))
            continue;
        file.int32(k);
        file.float64s(v, 6);
        std::fill(v, v + 6, 0.0);   // the caller's array is left cleared
    }
    file.close();
    return count;
}

// ---------------------------------------------------------------- version-3 readers and writer

std::vector<LoadIndices> ReadLoadIndices(const char *job, std::int32_t version, std::int32_t count)
{
    const std::string path = model_input_path(job, "LI", version);
    HeadedReader file(path, content_type::LI, "ReadLoadIndices");
    const std::int32_t stored = file.int32();
    if (stored != count) {   // rule: one record per load case of GLV[7]
        char text[64];
        std::snprintf(text, sizeof text, "%d", stored);
        char tail[32];
        std::snprintf(tail, sizeof tail, "%d", count);
        file.fail_text(std::string("Wrong number of loadcases (") + text + ") in file '" + path + "'\n(Should be " +
                       tail + ")");
    }
    file.require(count, 11);
    std::vector<LoadIndices> out(static_cast<std::size_t>(count > 0 ? count : 0) + 1, LoadIndices{});
    for (std::int32_t lc = 1; lc <= count; ++lc)
        file.bytes(out[lc].flag, 11);
    file.close();
    return out;
}

int WriteLoadIndices(const char *job, std::int32_t version, std::int32_t count, const std::vector<LoadIndices> &records)
{
    HeadedWriter file(model_input_path(job, "LI", version), version, content_type::LI, "WriteLoadIndices");
    file.int32(count);
    for (std::int32_t lc = 1; lc <= count; ++lc)
        file.bytes(records[lc].flag, 11);
    file.close();
    return 0;
}

std::vector<SuppressionRecord> ReadCompactSuppressions(const char *job, std::int32_t version, std::int32_t count)
{
    HeadedReader file(model_input_path(job, "SUP", version), content_type::SUP, "ReadCompactSuppressions");
    if (file.int32() != count)   // rule: one record per suppressed node of GLV[27]
        file.fail("Wrong dimension value in file '%s'");
    const std::int32_t highest = file.int32();
    if (highest <= 0)
        file.fail("Unexpected maxnode error in file '%s'");
    file.require(count, 4 + 6);
    return read_node_records<SuppressionRecord>(file, count, highest, [](HeadedReader &in, SuppressionRecord &r) {
        unsigned char flags[6];
        in.bytes(flags, 6);
        for (int f = 0; f < 6; ++f)
            r.flag[f] = flags[f] != 0 ? 1 : 0;
    });
}

std::vector<NodeValueRecord> ReadCompactNodeforces(const char *job, std::int32_t version, std::int32_t load_case,
                                                   std::int32_t &count)
{
    return read_node_values_headed(load_case_input_path(job, "F", load_case, version), content_type::F, true,
                                   count, "ReadCompactNodeforces");
}

std::vector<NodeValueRecord> ReadCompactPrescribedDisplacements(const char *job, std::int32_t version,
                                                                std::int32_t load_case, std::int32_t &count,
                                                                std::int32_t load_cases)
{
    count = 0;
    if (load_case < 1 || load_case > load_cases)
        stop_with_error_named("unexpected error", "ReadCompactPrescribedDisplacements");
    const std::vector<LoadIndices> li = ReadLoadIndices(job, version, load_cases);
    if (li[load_case].flag[1] == 0)   // no prescribed displacements in this load case
        return {};
    return read_node_values_headed(load_case_input_path(job, "PRESD", load_case, version), content_type::PRESD,
                                   false, count, "ReadCompactPrescribedDisplacements");
}

std::vector<NodeValueRecord> ReadCompactContforces(const char *job, std::int32_t version, std::int32_t load_case,
                                                   std::int32_t &count)
{
    return read_node_values_headed(load_case_input_path(job, "CONTF", load_case, version), content_type::CONTF,
                                   false, count, "ReadCompactContforces");
}

void ReadCentrifugal(const char *job, std::int32_t version, std::int32_t load_case, double values[6])
{
    HeadedReader file(load_case_input_path(job, "CF", load_case, version), content_type::CF,
                      "ReadCentrifugal");
    read_finite_values(file, values, 6);
    file.close();
}

void ReadSelfweight(const char *job, std::int32_t version, std::int32_t load_case, std::int32_t dimension,
                    double values[3])
{
    HeadedReader file(load_case_input_path(job, "SW", load_case, version), content_type::SW,
                      "ReadSelfweight");
    if (file.int32() != dimension)   // rule: written for the job's dimension
        file.fail("Wrong dimension value in file '%s'");
    read_finite_values(file, values, selfweight_components(dimension));
    file.close();
}

std::vector<FaceLoadRecord> ReadPressure(const char *job, std::int32_t version, std::int32_t load_case,
                                         std::int32_t &count)
{
    return read_face_headed(load_case_input_path(job, "P", load_case, version), content_type::P, true, count,
                            "ReadPressure");
}

std::vector<FaceLoadRecord> ReadLineloads(const char *job, std::int32_t version, std::int32_t load_case,
                                          std::int32_t &count)
{
    return read_face_headed(load_case_input_path(job, "LINE", load_case, version), content_type::LINE, false,
                            count, "ReadLineloads");
}

std::vector<double> ReadRenumThermloads(const char *job, std::int32_t version, std::int32_t load_case, std::int32_t n,
                                        std::int32_t &short_file, const std::vector<std::int32_t> &table)
{
    HeadedReader file(load_case_input_path(job, "TEMP", load_case, version), content_type::TEMP,
                      "ReadRenumThermloads");
    return read_temperatures(file, n, table, short_file, "ReadRenumThermloads");
}

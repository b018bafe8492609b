// solver/frame/thermal_loads.cpp — readers of the thermal load indices, the
// prescribed and fluid temperatures, the nodal heat fluxes and the nodal
// masses.  None has an inline form.
//
// Layouts (version 3 little-endian after FileHeader; version 2 big-endian,
// no header, node numbers uint16):
//   THLI   v3: 1020 | int32 count | count x 11 bytes      v2: count x 11 bytes
//   NMASS  v3: 1021 | int32 count | int32 highest | per record int32 node, 4 float64
//          v2: int32 count | per record uint16 node, 4 float64
//   TPRESD, TFLUID, NFLUX  v3: 1022/1023/1024 | int32 count | int32 highest |
//                              per record int32 node, float64
//                          v2: int32 count | per record uint16 node, float64
// TPRESD, NFLUX and NMASS nodes are checked against 1..GLV[1]; TFLUID nodes
// against 1..its own highest node number, which sizes its array by node
// number (and so must not lie above GLV[1] in version 3).
#include "solver/frame/thermal_loads.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <string>

#include "common/file_layer.h"
#include "solver/frame/messages.h"
#include "solver/frame/model_file_io.h"
#include "solver/frame/run_context.h"

namespace {

constexpr double kNoValue = 1e20;

// -- one-value node records (TPRESD, NFLUX) --

// The value of a one-value record, and the four of a nodal mass record.
template <class Reader>
void read_scalar(Reader &file, NodeScalarRecord &r)
{
    r.value = file.float64();
}

template <class Reader>
void read_mass(Reader &file, NodalMassRecord &r)
{
    r.mass = file.float64();
    file.float64s(r.inertia, 3);
}

std::vector<NodeScalarRecord> read_scalar_stream(const std::string &path, std::int32_t &count, const char *routine)
{
    return read_node_stream<NodeScalarRecord>(path, 8, read_scalar<StreamReader>, count, routine);
}

std::vector<NodeScalarRecord> read_scalar_headed(const std::string &path, std::int32_t content, std::int32_t &count,
                                                 const char *routine)
{
    return read_node_headed<NodeScalarRecord>(path, content, false, 8, read_scalar<HeadedReader>, count, routine);
}

// The records of a TFLUID file with their highest node number (version 2:
// the largest node found; version 3: the stored one).  Nodes stay within
// 1..highest.  With sizes_array the highest node sizes the caller's array by
// node number: a stored one above GLV[1] is then a damaged count (the
// version-2 one is at most 65535) and stops with the maxnode error.
std::vector<NodeScalarRecord> read_fluid_records(const std::string &path, std::int32_t version, std::int32_t &highest,
                                                 bool sizes_array, const char *routine)
{
    if (version == 2) {
        StreamReader file(path, routine);
        const std::int32_t n = file.int32();
        file.require(n, 2 + 8);
        std::vector<NodeScalarRecord> list(static_cast<std::size_t>(n) + 1, NodeScalarRecord{});
        highest = 0;
        for (std::int32_t i = 1; i <= n; ++i) {
            list[i].node = file.uint16();
            if (list[i].node < 1)   // rule: node numbers start at 1
                file.fail("Unexpected node error in file '%s'");
            list[i].value = file.float64();
            highest = std::max(highest, list[i].node);
        }
        file.close();
        return list;
    }
    HeadedReader file(path, content_type::TFLUID, routine);
    const std::int32_t n = file.int32();
    highest = file.int32();
    if (highest <= 0 || (sizes_array && highest > run_context.glv[1]))
        file.fail("Unexpected maxnode error in file '%s'");
    file.require(n, 4 + 8);
    std::vector<NodeScalarRecord> list(static_cast<std::size_t>(n) + 1, NodeScalarRecord{});
    for (std::int32_t i = 1; i <= n; ++i) {
        list[i].node = file.int32();
        if (list[i].node < 1 || list[i].node > highest)   // rule: nodes 1..highest
            file.fail("Unexpected node error in file '%s'");
        list[i].value = file.float64();
    }
    file.close();
    return list;
}

// Fluid temperatures by internal node number: records of nodes above n or
// without internal number are skipped; an internal number above n stops.
std::vector<double> place_fluid_temps(const std::vector<NodeScalarRecord> &list, std::int32_t n,
                                      const std::vector<std::int32_t> &table, const char *routine)
{
    assert(static_cast<std::int64_t>(table.size()) > n);   // callers pass a table of n + 1 entries
    std::vector<double> out(static_cast<std::size_t>(n > 0 ? n : 0) + 1, kNoValue);
    for (std::size_t i = 1; i < list.size(); ++i) {
        const std::int32_t node = list[i].node;
        if (node > n)
            continue;
        const std::int32_t at = internal_node_number(table, node, n, routine);
        if (at <= 0)
            continue;
        out[at] = list[i].value;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- front ends

std::vector<LoadIndices> read_thload_indices(const char *job, std::int32_t count, std::int32_t version)
{
    refuse_inline("read_thload_indices");
    if (version != 2)
        return ReadThLoadIndices(job, version, count);
    StreamReader file(model_input_path(job, "THLI", version), "read_thload_indices");
    if (count > 0)
        file.require(count, 11);   // rule: one record per thermal load case of GLV[6]
    std::vector<LoadIndices> out(static_cast<std::size_t>(count > 0 ? count : 0) + 1, LoadIndices{});
    for (std::int32_t lc = 1; lc <= count; ++lc)
        file.bytes(out[lc].flag, 11);
    file.close();
    return out;
}

std::vector<NodalMassRecord> read_compact_nodalmass(const char *job, std::int32_t &count, std::int32_t version)
{
    refuse_inline("read_compact_nodalmass");
    if (version != 2)
        return ReadCompactNodalMass(job, version, count);
    return read_node_stream<NodalMassRecord>(model_input_path(job, "NMASS", version), 32, read_mass<StreamReader>,
                                             count, "read_compact_nodalmass");
}

std::vector<NodeScalarRecord> read_compact_prescribed_temps(const char *job, std::int32_t load_case,
                                                            std::int32_t &count, std::int32_t version)
{
    refuse_inline("read_compact_prescribed_temps");
    if (version != 2)
        return ReadCompactPrescribedTemps(job, version, load_case, count);
    return read_scalar_stream(load_case_input_path(job, "TPRESD", load_case, version), count,
                              "read_compact_prescribed_temps");
}

std::vector<double> read_fluid_temps(const char *job, std::int32_t load_case, std::int32_t &h, std::int32_t version)
{
    refuse_inline("read_fluid_temps");
    if (version != 2)
        return ReadFluidTemps(job, version, load_case, h);
    std::int32_t highest = 0;
    const std::vector<NodeScalarRecord> list =
        read_fluid_records(load_case_input_path(job, "TFLUID", load_case, version), version, highest, true,
                           "read_fluid_temps");
    std::vector<double> out(static_cast<std::size_t>(highest) + 1, kNoValue);
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (out[list[i].node] < 1e19)   // rule: one value per node
            stop_with_error_named("unexpected error in node force file", "read_prescribed_temps");
        out[list[i].node] = list[i].value;
    }
    h = highest;
    return out;
}

std::vector<NodeScalarRecord> read_compact_nodal_flux(const char *job, std::int32_t load_case, std::int32_t &count,
                                                      std::int32_t version)
{
    refuse_inline("read_compact_nodal_flux");
    if (version != 2)
        return ReadCompactNodalFlux(job, version, load_case, count);
    return read_scalar_stream(load_case_input_path(job, "NFLUX", load_case, version), count, "read_compact_nodal_flux");
}

std::vector<double> read_renum_fluid_temps(const std::vector<std::int32_t> &table, std::int32_t n, const char *job,
                                           std::int32_t load_case, std::int32_t version)
{
    if (version != 2)
        return ReadRenumFluidTemps(job, version, load_case, n, table);
    std::int32_t highest = 0;
    const std::vector<NodeScalarRecord> list = read_fluid_records(
        load_case_input_path(job, "TFLUID", load_case, version), version, highest, false, "read_renum_fluid_temps");
    return place_fluid_temps(list, n, table, "read_renum_fluid_temps");
}

// ---------------------------------------------------------------- version-3 readers

std::vector<LoadIndices> ReadThLoadIndices(const char *job, std::int32_t version, std::int32_t count)
{
    HeadedReader file(model_input_path(job, "THLI", version), content_type::THLI, "ReadThLoadIndices");
    if (file.int32() != count)   // rule: one record per thermal load case of GLV[6]
        file.fail("Wrong number of loadcases in file '%s'");
    file.require(count, 11);
    std::vector<LoadIndices> out(static_cast<std::size_t>(count > 0 ? count : 0) + 1, LoadIndices{});
    for (std::int32_t lc = 1; lc <= count; ++lc)
        file.bytes(out[lc].flag, 11);
    file.close();
    return out;
}

std::vector<NodalMassRecord> ReadCompactNodalMass(const char *job, std::int32_t version, std::int32_t &count)
{
    HeadedReader file(model_input_path(job, "NMASS", version), content_type::NMASS, "ReadCompactNodalMass");
    const std::int32_t n = file.int32();
    const std::int32_t highest = file.int32();   // not required to be positive: an empty file has 0
    file.require(n, 4 + 32);
    std::vector<NodalMassRecord> list =
        read_node_records<NodalMassRecord>(file, n, highest, read_mass<HeadedReader>);
    count = n;
    return list;
}

std::vector<NodeScalarRecord> ReadCompactPrescribedTemps(const char *job, std::int32_t version, std::int32_t load_case,
                                                         std::int32_t &count)
{
    return read_scalar_headed(load_case_input_path(job, "TPRESD", load_case, version), content_type::TPRESD, count,
                              "ReadCompactPrescribedTemps");
}

std::vector<double> ReadFluidTemps(const char *job, std::int32_t version, std::int32_t load_case, std::int32_t &h)
{
    std::int32_t highest = 0;
    const std::vector<NodeScalarRecord> list =
        read_fluid_records(load_case_input_path(job, "TFLUID", load_case, version), version, highest, true,
                           "ReadFluidTemps");
    std::vector<double> out(static_cast<std::size_t>(highest) + 1, kNoValue);
    for (std::size_t i = 1; i < list.size(); ++i)
        out[list[i].node] = list[i].value;   // a later record for the same node overwrites
    h = highest;
    return out;
}

std::vector<NodeScalarRecord> ReadCompactNodalFlux(const char *job, std::int32_t version, std::int32_t load_case,
                                                   std::int32_t &count)
{
    return read_scalar_headed(load_case_input_path(job, "NFLUX", load_case, version), content_type::NFLUX, count,
                              "ReadCompactNodalFlux");
}

std::vector<double> ReadRenumFluidTemps(const char *job, std::int32_t version, std::int32_t load_case, std::int32_t n,
                                        const std::vector<std::int32_t> &table)
{
    std::int32_t highest = 0;
    const std::vector<NodeScalarRecord> list =
        read_fluid_records(load_case_input_path(job, "TFLUID", load_case, version), version, highest, false,
                           "ReadRenumFluidTemps");
    return place_fluid_temps(list, n, table, "ReadRenumFluidTemps");
}

// solver/analyses/thermal_load_vectors.cpp — the prescribed list and its
// penalties, PRDST, the load terms of a thermal load case and the two load
// file writers (see thermal_load_vectors.h).
//
// Every vector moves as one transfer: a load case's slot is formed in
// memory and written with one writepart, TEMPST and CAPACITY are read whole.
#include "solver/analyses/thermal_load_vectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/analyses/thermal_convection.h"
#include "solver/analyses/thermal_model.h"
#include "solver/elements/element_types.h"
#include "solver/equations/freedom_tables.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/slot_file_io.h"
#include "solver/frame/thermal_loads.h"

namespace {

// Used by the prescribed temperatures in the negated form !(value < kNoValue), so a NaN counts as
// no value too. The fluid temperature tests in convection_load_element compare with > against
// their own literal, so exactly 1e19 passes there.
constexpr double kNoValue = 1e19;

std::string thstiff_path(const char *job, const char *key)
{
    std::string path;
    make_thstiff_filename(path, job, key, run_context.data_version);
    return path;
}

// The internal number of model node `node`, 0 outside the model.
std::int32_t internal_of(const std::vector<std::int32_t> &renumbering, std::int32_t nodes, std::int32_t node)
{
    // The range is tested before the table is indexed, as node numbers come straight from the load
    // files. The result is tested as well, so a caller can index the free list with any nonzero
    // return and needs to check only for 0.
    if (node < 1 || node > nodes)
        return 0;
    const std::int32_t m = renumbering[static_cast<std::size_t>(node)];
    return m >= 1 && m <= nodes ? m : 0;
}

// The tables every load writer reads.
ThermalLoadTables read_load_tables(const char *job, const GLV &glv)
{
    const std::int32_t version = run_context.data_version;
    ThermalLoadTables t;
    t.nodes = glv[1];
    t.prescribed_nodes = glv[38];
    // Called for the equation count it puts in t.n; the returned block itself is not used. Both
    // readers hand over raw blocks, which PrivateBlockFree releases on return, so the free list is
    // copied into a vector first. The copy takes nodes + 1 records, which keeps entry 0 and lets
    // internal numbers index directly.
    std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_thermal_kcols(job, &t.n));
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> list(read_freelist(job, t.nodes, 3, version));
    t.freelist.assign(list.get(), list.get() + t.nodes + 1);
    t.renumbering = read_renumbered_nodes(job, t.nodes, version);
    return t;
}

void write_slot(std::FILE *stream, std::int32_t slot, std::int32_t n, const std::vector<double> &vector)
{
    // Slots count from 1 and the offset is in doubles: with n = 500, slot 3 starts at value 1000.
    // The cast comes before the product so that many load cases times many equations cannot
    // overflow 32 bits.
    writepart(stream, static_cast<std::int64_t>(slot - 1) * n, n, vector.data());
}

void close_load_file(std::FILE *stream, const char *job)
{
    // Buffered data may reach the disc only at the close, so a failed write can first show here. A
    // caller that holds the stream in a StreamGuard must clear the guard first, or the stream
    // would be closed twice.
    if (std::fclose(stream) != 0)
        stop_with_error(path_message("Error writing file '%s'", thstiff_path(job, "LOADS")));
}

} // namespace

// -- the prescribed list --

ThermalPrescribedList collect_prescribed_temps(std::int32_t prescribed_nodes, const char *job,
                                               std::vector<FreelistEntry> &freelist,
                                               const std::vector<std::int32_t> &renumbering, std::int32_t nodes)
{
    if (prescribed_nodes == 0)
        return {};
    std::int32_t count = 0;
    const std::vector<NodeScalarRecord> entries =
        read_compact_prescribed_temps(job, 1, count, run_context.data_version);
    if (count != prescribed_nodes)
        stop_with_error("Unexpected error with prescribed temperatures--program stopped");
    std::vector<std::int32_t> equations;
    for (std::int32_t i = 1; i <= count; ++i) {
        const NodeScalarRecord &r = entries[static_cast<std::size_t>(i)];
        // Nodes above the model are passed over silently here; prescribed_temp_loads prints the
        // message for them. A node below 1 is not caught by this test: internal_of gives 0 for it,
        // and it ends in the "not defined" branch.
        if (r.node > nodes || !(r.value < kNoValue))
            continue;
        const std::int32_t m = internal_of(renumbering, nodes, r.node);
        FreelistEntry *entry = m > 0 ? &freelist[static_cast<std::size_t>(m)] : nullptr;
        // The code steers the three cases: 1 is a heat freedom still unmarked, 3 one marked by an
        // earlier entry of this loop, anything else no usable freedom. Changing 1 to 3 is
        // therefore also what detects a repeated node and keeps its equation from entering the
        // list twice.
        const int flag = entry ? entry->codes[0] : 0;
        if (flag == 1) {
            // prescribed_temp_loads looks for this 3 in the free list it gets from file, so the
            // marked list has to be stored before any load vector is formed.
            entry->codes[0] = 3;
            equations.push_back(entry->first_equation);
        } else if (flag == 3) {
            print_messagef("%s%ld%s%s\n", "node ", static_cast<long>(r.node), "' prescribed more than once -- ",
                           "first value taken, additional values ignored ");
        } else {
            print_messagef("%s%ld%s\n", "node ", static_cast<long>(r.node),
                           "' not defined -- prescribed temperature ignored");
        }
    }
    // Entries may all have been dropped although prescribed_nodes is above 0; the result is then
    // the same empty list as for a model without prescribed temperatures.
    if (equations.empty())
        return {};
    // The entries come in file order, but apply_prescribed_penalties finds its place by binary
    // search and stops at the first equation beyond the block, so it needs ascending equations.
    std::sort(equations.begin(), equations.end());
    // Equations 12, 5 and 9 give the records 3, 5, 9, 12, the leading 3 being the count. The
    // penalties stay 0 until the blocks are assembled.
    ThermalPrescribedList list(equations.size() + 1);
    list[0].equation = static_cast<std::int32_t>(equations.size());
    for (std::size_t i = 0; i < equations.size(); ++i)
        list[i + 1].equation = equations[i];
    return list;
}

void apply_prescribed_penalties(ThermalPrescribedList &list, double *block, const std::int64_t *offsets,
                                std::int32_t first, std::int32_t last)
{
    if (list.empty())
        return;
    // The search skips record 0, whose equation field is a count and would break the order. For a
    // block of columns 11 to 20 and equations 5, 12, 18, 25 it lands on 12, handles 12 and 18 and
    // stops at 25. Each call searches afresh, so the blocks may come in any order.
    auto at = std::lower_bound(list.begin() + 1, list.end(), first,
                               [](const ThermalPrescribedEntry &e, std::int32_t v) { return e.equation < v; });
    for (; at != list.end() && at->equation <= last; ++at) {
        // offsets is indexed from 1 within the block: with first = 11, equation 12 takes
        // offsets[2].
        double &d = block[offsets[at->equation - first + 1]];
        // The present diagonal is scaled, so the block must already hold all its contributions,
        // and a second call on the same block would multiply again. A diagonal of 2.5 becomes
        // 250000; one of 0 becomes 100000, so the equation still gets a usable pivot.
        d = std::fabs(d) > 1e-10 ? d * 100000.0 : 100000.0;
        // The final diagonal itself is kept, because the load must be value x this same number.
        // With 250000 and a value of 80 the load is 2e7, and the large diagonal outweighs the
        // coupling terms, so the solution comes out close to 80.
        at->penalty = d;
    }
}

void write_th_prdst(const char *job, const ThermalPrescribedList &list)
{
    // Call this after the penalties have been applied to every block; before that the list still
    // carries zeros, and the loads formed from PRDST would vanish.
    const std::int32_t count = list.empty() ? 0 : list[0].equation;
    // The records are packed by hand at 12 bytes each, 4 for the equation and 8 for the penalty,
    // since the struct in memory may be padded. Three entries make a file of 40 bytes.
    std::vector<unsigned char> bytes(4 + 12 * static_cast<std::size_t>(count));
    put_be_int32(bytes.data(), count);
    for (std::int32_t i = 1; i <= count; ++i) {
        unsigned char *b = bytes.data() + 4 + 12 * static_cast<std::size_t>(i - 1);
        put_be_int32(b, list[static_cast<std::size_t>(i)].equation);
        put_be_double(b + 4, list[static_cast<std::size_t>(i)].penalty);
    }
    const std::string path = thstiff_path(job, "PRDST");
    std::FILE *stream = nullptr;
    fileopen(stream, path, "wb");
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // The close stands first in the condition so that the stream is closed even when the write
    // fell short.
    if (std::fclose(stream) != 0 || !ok)
        stop_with_error_named(path_message("Error writing file '%s'", path).c_str(), "write_th_prdst");
}

ThermalPrescribedList read_th_prdst(const char *job)
{
    const std::string path = thstiff_path(job, "PRDST");
    const std::string error = path_message("Error reading file '%s'", path);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "rb");
    StreamGuard guard(stream);
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    // The file is read to its end without asking for its size; bytes after the last counted entry
    // are ignored later.
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() < 4)
        stop_with_error_named(error.c_str(), "read_th_prdst");
    // Dividing the file's length instead of multiplying the count avoids an overflow with a
    // damaged count. A file of 40 bytes has room for (40 - 4) / 12 = 3 entries, so a count of 3
    // passes and 4 stops the run.
    const std::int32_t count = get_be_int32(bytes.data());
    // rule: the count must lie inside the file before it sizes the list
    if (count < 0 || static_cast<std::uint64_t>(bytes.size() - 4) / 12 < static_cast<std::uint64_t>(count))
        stop_with_error_named(error.c_str(), "read_th_prdst");
    // Unlike the list of collect_prescribed_temps, this one is not empty for a count of 0: it
    // still has record 0. Loops from index 1 work with both.
    ThermalPrescribedList list(static_cast<std::size_t>(count) + 1);
    list[0].equation = count;
    for (std::int32_t i = 1; i <= count; ++i) {
        const unsigned char *b = bytes.data() + 4 + 12 * static_cast<std::size_t>(i - 1);
        list[static_cast<std::size_t>(i)].equation = get_be_int32(b);
        list[static_cast<std::size_t>(i)].penalty = get_be_double(b + 4);
    }
    return list;
}

// -- the load terms of one load case --

void prescribed_temp_loads(double *vector, std::int32_t lc, const char *job, const ThermalLoadTables &t)
{
    // the penalties of the list; without prescribed nodes no entry can use one
    std::vector<double> penalty(static_cast<std::size_t>(t.n) + 1, 0.0);
    if (t.prescribed_nodes > 0) {
        const ThermalPrescribedList list = read_th_prdst(job);
        for (std::size_t i = 1; i < list.size(); ++i) {
            // The sparse list is spread over a table indexed by equation, so that each entry below
            // finds its penalty directly. Equations outside 1 to n are left out, as they would
            // write past the table.
            const std::int32_t e = list[i].equation;
            if (e >= 1 && e <= t.n)
                penalty[static_cast<std::size_t>(e)] = list[i].penalty;
        }
    }
    std::int32_t count = 0;
    const std::vector<NodeScalarRecord> entries =
        read_compact_prescribed_temps(job, lc, count, run_context.data_version);
    // Each load case has its own file, so the count is checked again for every case, not just for
    // the case the set-up read.
    if (count != t.prescribed_nodes)
        stop_with_error("Unexpected error with prescribed temperatures--program stopped");
    // a node listed twice keeps its first value, as the set-up reported
    std::vector<unsigned char> loaded(static_cast<std::size_t>(t.n) + 1, 0);
    for (std::int32_t i = 1; i <= count; ++i) {
        const NodeScalarRecord &r = entries[static_cast<std::size_t>(i)];
        if (r.node > t.nodes) {
            print_messagef("%s%ld%s\n", "node ", static_cast<long>(r.node),
                           " not defined -- prescribed temperature ignored");
            continue;
        }
        // An entry without a value adds nothing in this case, while the diagonal carries the same
        // penalty for every load case. It is also not marked as loaded, so a later entry for the
        // same node that has a value still counts.
        if (!(r.value < kNoValue))
            continue;
        const std::int32_t m = internal_of(t.renumbering, t.nodes, r.node);
        const FreelistEntry *entry = m > 0 ? &t.freelist[static_cast<std::size_t>(m)] : nullptr;
        if (entry && entry->codes[0] == 3) {
            const std::int32_t e = entry->first_equation;
            // The term is added, not assigned, because in a transient step the vector already
            // holds the capacity term. The check is by equation, and e must lie in 1 to n, which a
            // freedom marked 3 is relied on to satisfy.
            if (!loaded[static_cast<std::size_t>(e)])
                vector[e] += r.value * penalty[static_cast<std::size_t>(e)];
            loaded[static_cast<std::size_t>(e)] = 1;
        } else {
            print_messagef("%s%ld%s\n", "node ", static_cast<long>(r.node), "' prescribing not possible -- ignored");
        }
    }
}

void convection_load_element(double *vector, int &done, int count, const double *gp, const char *type_name,
                             const double *x, const double *y, const double *z, const double *tf,
                             int axisymmetric)
{
    // The point routines add to the vector, and convection_loads passes an uninitialised array, so
    // the zeros have to come first.
    for (int i = 1; i <= count; ++i)
        vector[i] = 0.0;
    if (std::strcmp(type_name, "BOUND2") == 0) {
        for (int i = 1; i <= 2; ++i)
            if (tf[i] > 1e19)
                stop_with_error("Fluid temperature not defined for convective edge");
        // For BOUND2 the geometric values alternate: gp[0] and gp[2] go to t, gp[1] and gp[3] to
        // h. The surface types instead take one value per node in order. The leading 0.0 in these
        // arrays fills index 0, as nodes count from 1.
        const double t[3] = {0.0, gp[0], gp[2]}, h[3] = {0.0, gp[1], gp[3]};
        for (double s : kConvectionGauss)
            convection_load_point_BOUND2(vector, s, x, y, t, h, tf, axisymmetric);
    } else if (std::strcmp(type_name, "SURF4") == 0) {
        for (int i = 1; i <= 4; ++i)
            if (tf[i] > 1e19)
                stop_with_error("Fluid temperature not defined for convective surface");
        const double h[5] = {0.0, gp[0], gp[1], gp[2], gp[3]};
        // The quadrilateral uses every pair of the Gauss positions, the edge above a single pass,
        // and the triangle below a table of points with three coordinates each.
        for (double s : kConvectionGauss)
            for (double u : kConvectionGauss)
                convection_load_point_SURF4(vector, s, u, x, y, z, h, tf);
    } else if (std::strcmp(type_name, "SURF3") == 0) {
        for (int i = 1; i <= 3; ++i)
            if (tf[i] > 1e19)
                stop_with_error("Fluid temperature not defined for convective surface");
        const double h[4] = {0.0, gp[0], gp[1], gp[2]};
        for (const auto &p : kConvectionTriangle)
            convection_load_point_SURF3(vector, p[0], p[1], p[2], x, y, z, h, tf);
    } else {
        stop_with_error("not implemented element type found");
    }
    done = 1;
}

void convection_loads(double *vector, std::int32_t lc, const char *job, const ThermalLoadTables &t)
{
    const std::int32_t version = run_context.data_version;
    GLV glv;
    read_global_variables(job, glv, version);
    const int axisymmetric = glv[24] == 1 ? 1 : 0;
    // The fluid temperatures are already in internal order, so they must be looked up with
    // internal[i] and not with the model node number.
    const std::vector<double> fluid = read_renum_fluid_temps(t.renumbering, t.nodes, job, lc, version);
    const HeatModelTables tables = read_heat_model_tables(job, glv, &t.renumbering);
    const HeatModelScope scope(tables);
    for (std::int32_t g = 1; g <= glv[52]; ++g) {
        std::int32_t count = 0;
        std::string name;
        read_element_type(job, g, count, name, version);
        // Tested before read_group, so the element rows of other groups are not read at all.
        if (!is_convective_type(name))
            continue;
        const std::int32_t code = eltype_code_from_name(name.c_str());
        // A negative code must stop here, because the code indexes eltype_table further down.
        if (code < 0)
            stop_with_error("undefined element type");
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, g, header, version);
        const int nodes = eltype_node_count(code);
        const int step = eltype_layout_step(code);
        check_convective_layout(header, code, g);
        for (std::int32_t e = 1; e <= header.element_count; ++e) {
            const GroupElementRecord record =
                group_element_record(code, header, rows[static_cast<std::size_t>(e)], g, e);
            const element_record rec = record.view();
            // Five places hold up to four nodes counted from 1, enough for BOUND2, SURF3 and
            // SURF4. A convective type with more nodes would need larger arrays.
            std::int32_t internal[5], equations[kFreedomListSize];
            double x[5], y[5], z[5], tf[5], ev[5];
            for (int i = 1; i <= nodes; ++i) {
                internal[i] = heat_internal_node(t.renumbering, t.nodes, rec.node(i, step), e, g);
                tf[i] = fluid[static_cast<std::size_t>(internal[i])];
            }
            element_equation_numbers(internal, equations, nodes, eltype_table[code].thermal_flags, t.freelist.data(),
                                     t.nodes);
            const double *gp = geometric_values(rec, convective_geometric_count(code), "convection_loads");
            // For BOUND2 no z is gathered and the local z stays unset; convection_load_element
            // does not read it for that type.
            gather_node_coordinates(rec, internal, nodes, x, y, code == ET_BOUND2 ? nullptr : z, "convection_loads");
            int done = 0;
            convection_load_element(ev, done, nodes, gp, name.c_str(), x, y, z, tf, axisymmetric);
            // equations[0] is the count. Numbers of 0 or less have no place in the system and are
            // skipped, while neighbouring elements add up at shared nodes.
            for (int i = 1; i <= equations[0]; ++i)
                if (equations[i] > 0)
                    vector[equations[i]] += ev[i];
        }
    }
}

void flux_loads(double *vector, std::int32_t lc, const char *job, const ThermalLoadTables &t)
{
    std::int32_t count = 0;
    const std::vector<NodeScalarRecord> entries = read_compact_nodal_flux(job, lc, count, run_context.data_version);
    // Several fluxes at one node add up, in contrast to prescribed temperatures, where the first
    // value wins.
    for (std::int32_t i = 1; i <= count; ++i) {
        const NodeScalarRecord &r = entries[static_cast<std::size_t>(i)];
        if (r.node > t.nodes) {
            print_messagef("%s%ld%s\n", "node ", static_cast<long>(r.node), " not defined -- loads ignored");
            continue;
        }
        // Stands before the lookup, so a zero flux at a node without a heat freedom passes without
        // a message.
        if (r.value == 0.0)
            continue;
        const std::int32_t m = internal_of(t.renumbering, t.nodes, r.node);
        const std::int32_t e = m > 0 ? heat_equation(t.freelist[static_cast<std::size_t>(m)]) : 0;
        if (e > 0)
            vector[e] += r.value;
        else
            print_messagef("%s%ld%s%s%s\n", "node ", static_cast<long>(r.node), " freedom '", " T",
                           "' not defined -- concentrated flux ignored");
    }
}

// -- the load files --

std::FILE *create_thload_file(std::int64_t count, const char *job, const char *key)
{
    const std::string path = thstiff_path(job, key);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "w+b");
    // Writing and flushing all the zeros claims the space at once, so a full disc shows up before
    // any load is computed rather than in the middle of the load cases.
    if (write_zero_blocks(stream, count) != 0 || std::fflush(stream) != 0) {
        // The close comes before the removal because some systems refuse to delete an open file.
        std::fclose(stream);
        std::remove(path.c_str());
        stop_with_error("not enough disc space for thermal load file");
    }
    std::rewind(stream);
    return stream;
}

int thermal_load_vectors(const char *job)
{
    print_message("\nErstellung des Lastvektors.\n");
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    const std::int32_t cases = glv[6];
    if (cases == 0)
        stop_with_error("there are no loadcases for this job");
    const ThermalLoadTables t = read_load_tables(job, glv);
    const std::vector<LoadIndices> indices = read_thload_indices(job, cases, run_context.data_version);
    // One slot per load case: 3 cases with 500 equations reserve 1500 doubles. "w+b" empties an
    // existing LOADS.
    std::FILE *stream = create_thload_file(static_cast<std::int64_t>(cases) * t.n, job, "LOADS");
    StreamGuard guard(stream);
    std::vector<double> vector;
    for (std::int32_t lc = 1; lc <= cases; ++lc) {
        // The buffer is shared by all cases and every term is added to it, so without this reset a
        // case would also carry the loads of the cases before it.
        vector.assign(static_cast<std::size_t>(t.n) + 1, 0.0);
        const unsigned char *flag = indices[static_cast<std::size_t>(lc)].flag;
        if (flag[0])
            prescribed_temp_loads(vector.data(), lc, job, t);
        if (flag[1])
            convection_loads(vector.data(), lc, job, t);
        if (flag[3])
            flux_loads(vector.data(), lc, job, t);
        print_messagef("lc: %ld finished\n", static_cast<long>(lc));
        write_slot(stream, lc, t.n, vector);
    }
    // The guard gives up the stream first, leaving close_load_file to close it and check the
    // result.
    guard.stream = nullptr;
    close_load_file(stream, job);
    return 0;
}

std::vector<double> read_tempst(const std::vector<std::int32_t> &renumbering, std::int32_t nodes, const char *job)
{
    std::string path;
    make_thincr_filename(path, job, "TEMPST", run_context.data_version);
    const std::vector<double> by_node = read_heat_vector_file(path, nodes, "read_tempst");
    std::vector<double> internal(static_cast<std::size_t>(nodes) + 1, 0.0);
    // The file is ordered by model node, the result by internal number: if node 7 has internal
    // number 3, its value moves from by_node[7] to internal[3]. An internal number that no node
    // maps to keeps 0.
    for (std::int32_t i = 1; i <= nodes; ++i) {
        const std::int32_t m = renumbering[static_cast<std::size_t>(i)];
        if (m > 0 && m <= nodes)
            internal[static_cast<std::size_t>(m)] = by_node[static_cast<std::size_t>(i)];
    }
    return internal;
}

void add_capacity_times_temps(double *vector, const double *capacity, const double *temperature, std::int32_t n)
{
    // Lumped capacity couples no equations, so the matrix product reduces to one multiplication
    // per equation. No time step enters here; the capacity values are used as given.
    for (std::int32_t i = 1; i <= n; ++i)
        vector[i] += capacity[i] * temperature[i];
}

int transient_load_vectors(const char *job)
{
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    if (glv[6] == 0)
        stop_with_error("no loadcase 1 defined");
    const ThermalLoadTables t = read_load_tables(job, glv);
    const std::vector<LoadIndices> indices = read_thload_indices(job, glv[6], run_context.data_version);
    // Room for a single slot: the file is emptied and made anew at each step, so LOADS of a steady
    // run or of the step before is replaced.
    std::FILE *stream = create_thload_file(t.n, job, "LOADS");
    StreamGuard guard(stream);
    const std::vector<double> capacity =
        read_heat_vector_file(thstiff_path(job, "CAPACITY"), t.n, "transient_load_vectors");
    const std::vector<double> previous = read_tempst(t.renumbering, t.nodes, job);

    // -- capacity x the temperatures of the last step, by equation --
    std::vector<double> temperature(static_cast<std::size_t>(t.n) + 1, 0.0);
    // read_tempst has ordered the temperatures by internal node, but the capacity is ordered by
    // equation, and the free list links the two. If internal node 3 has equation 2, previous[3]
    // goes to temperature[2]. Nodes without a heat equation are left out.
    for (std::int32_t m = 1; m <= t.nodes; ++m) {
        const std::int32_t e = t.freelist[static_cast<std::size_t>(m)].first_equation;
        if (e >= 1 && e <= t.n)
            temperature[static_cast<std::size_t>(e)] = previous[static_cast<std::size_t>(m)];
    }
    std::vector<double> vector(static_cast<std::size_t>(t.n) + 1, 0.0);
    add_capacity_times_temps(vector.data(), capacity.data(), temperature.data(), t.n);

    // -- the terms of load case 1 --
    const unsigned char *flag = indices[1].flag;
    // The flags and the load files of case 1 are read again on every call. Each term is added onto
    // the capacity part, so the order of the three calls affects no more than rounding.
    if (flag[0])
        prescribed_temp_loads(vector.data(), 1, job, t);
    if (flag[1])
        convection_loads(vector.data(), 1, job, t);
    if (flag[3])
        flux_loads(vector.data(), 1, job, t);
    write_slot(stream, 1, t.n, vector);
    guard.stream = nullptr;
    close_load_file(stream, job);
    return 0;
}

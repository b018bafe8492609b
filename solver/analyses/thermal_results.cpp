// solver/analyses/thermal_results.cpp — thermal_results, the convective
// heat flows and the padded fluid temperatures (see thermal_results.h).
//
// Per load case one slot of TEMPS is read and one block of TPLOT, QCONV
// and PRD_REAC is written, each in one transfer.
#include "solver/analyses/thermal_results.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/analyses/thermal_convection.h"
#include "solver/analyses/thermal_load_vectors.h"
#include "solver/analyses/thermal_model.h"
#include "solver/elements/element_types.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/slot_file_io.h"
#include "solver/frame/thermal_loads.h"
#include "solver/frame/work_files.h"

namespace {

std::string thres_path(const char *job, const char *key)
{
    std::string path;
    make_thresult_filename(path, job, key, run_context.data_version);
    return path;
}

// Appends values[1 .. count] to stream, big-endian.
void append_values(std::FILE *stream, const std::vector<double> &values, std::int64_t count, const std::string &path)
{
    // The block lands at the current stream position, so the calls must follow the order of the
    // load cases. Slot 0 of values is not written.
    if (count > 0 && write_doubles(values.data() + 1, count, stream) != count)
        stop_with_error_named(path_message("Error writing file '%s'", path).c_str(), "thermal_results");
}

// Buffered data may fail to reach the disk only at this point, hence the check. The stream's guard
// has to be released before the call, or it would close the stream a second time.
void close_result(std::FILE *stream, const std::string &path)
{
    if (std::fclose(stream) != 0)
        stop_with_error_named(path_message("Error writing file '%s'", path).c_str(), "thermal_results");
}

// The heat flows of the prescribed nodes of one load case as PRD_REAC
// bytes: per node int32 node and float64 flow.
std::vector<unsigned char> prescribed_flows(const char *job, std::int32_t lc, std::int32_t nodes,
                                            std::int32_t prescribed_nodes, const ThermalPrescribedList &list,
                                            const std::vector<std::int32_t> &position,
                                            const std::vector<FreelistEntry> &freelist,
                                            const std::vector<std::int32_t> &renumbering, const double *temps,
                                            std::int32_t &count)
{
    const char *no_value = "Unexpected error found with prescribed temperatures--program stopped";
    std::int32_t entries = 0;
    const std::vector<NodeScalarRecord> records =
        read_compact_prescribed_temps(job, lc, entries, run_context.data_version);
    // The count of this load case must equal GLV[38], which check_prescribed_temp_nodes sets to
    // the number of distinct nodes listed over the load cases it treats. If one case lists 4 nodes
    // and 5 were counted, the run stops here before a flow is formed.
    if (entries != prescribed_nodes)
        stop_with_error("Unexpected error with prescribed temperatures--program stopped");
    // a value of 1e19 or more is no value: the node was held near 0
    std::vector<double> value(static_cast<std::size_t>(nodes) + 1, 0.0);
    // A separate mark is needed because 0 is a valid prescribed temperature and cannot stand for a
    // missing one.
    std::vector<unsigned char> given(static_cast<std::size_t>(nodes) + 1, 0);
    for (std::int32_t i = 1; i <= entries; ++i) {
        const NodeScalarRecord &r = records[static_cast<std::size_t>(i)];
        // the first value of a node listed twice, as the loads took it
        if (r.node >= 1 && r.node <= nodes && r.value < 1e19 && !given[static_cast<std::size_t>(r.node)]) {
            value[static_cast<std::size_t>(r.node)] = r.value;
            given[static_cast<std::size_t>(r.node)] = 1;
        }
    }
    std::vector<unsigned char> bytes;
    count = 0;
    // The loop runs over model node numbers, which gives the ascending order of the records, while
    // the free list is indexed by the internal number m.
    for (std::int32_t i = 1; i <= nodes; ++i) {
        const std::int32_t m = renumbering[static_cast<std::size_t>(i)];
        // The set-up gives a node with a heat freedom bit 1. Code 3 carries bit 2 as well and
        // selects the prescribed nodes here; a node with code 1 is passed over.
        if (m < 1 || m > nodes || freelist[static_cast<std::size_t>(m)].codes[0] != 3)
            continue;
        ++count;
        const std::int32_t e = freelist[static_cast<std::size_t>(m)].first_equation;
        // position leads from an equation to its entry in the penalty list, with 0 for none. An
        // equation outside the table is treated the same way and ends in the stop below.
        const std::int32_t at = e >= 1 && e < static_cast<std::int32_t>(position.size()) ? position[static_cast<std::size_t>(e)] : 0;
        if (!given[static_cast<std::size_t>(i)] || at == 0)
            stop_with_error(no_value);
        const double P = list[static_cast<std::size_t>(at)].penalty;
        unsigned char record[12];
        put_be_int32(record, i);
        // temps is indexed by equation and value by model node. With P = 1e6, T = 100.002 and Tp =
        // 100, the bracket is 100.00099998 - 100 = 0.00099998 and the flow about 999.98. The
        // difference is tiny against T, so the flow depends on the last digits of the solution and
        // needs double precision.
        put_be_double(record + 4, P * (0.99999 * temps[e] - value[static_cast<std::size_t>(i)]));
        // The record is built as 12 plain bytes, 4 for the node and 8 for the flow, because a
        // struct of these two types could contain padding that does not belong in the file.
        bytes.insert(bytes.end(), record, record + 12);
    }
    return bytes;
}

} // namespace

std::vector<double> read_fluid_temps_padded(std::int32_t nodes, const char *job, std::int32_t lc)
{
    std::int32_t highest = 0;
    std::vector<double> fluid = read_fluid_temps(job, lc, highest, run_context.data_version);
    // With a highest node of 7 and 10 nodes in the model, the vector grows to 11 slots and nodes 8
    // to 10 get 1e20. That lies above the 1e19 limit in convective_flow_element, so using such a
    // node stops with a message instead of reading past the end. A vector that already reaches the
    // last node is returned as it is.
    if (highest < nodes)
        fluid.resize(static_cast<std::size_t>(nodes) + 1, 1e20);
    return fluid;
}

// Reuses the integration points of the convective load vectors, but with the difference T - Tf in
// place of a fluid temperature. The result replaces what vector held; adding to the node totals is
// left to the caller. Arrays count from 1, except gp, which counts from 0.
void convective_flow_element(double *vector, int count, const double *gp, const char *type_name, const double *x,
                             const double *y, const double *z, const double *tf, const double *temperatures,
                             int axisymmetric)
{
    for (int i = 1; i <= count; ++i)
        vector[i] = 0.0;
    const bool edge = std::strcmp(type_name, "BOUND2") == 0;
    const bool quad = std::strcmp(type_name, "SURF4") == 0;
    const bool tri = std::strcmp(type_name, "SURF3") == 0;
    if (!edge && !quad && !tri)
        stop_with_error("not implemented element type found (1)");
    // Five slots cover nodes 1 to 4, so count must not exceed 4.
    double d[5] = {};
    for (int i = 1; i <= count; ++i) {
        // the loads of the same load case refused it before the solution
        if (tf[i] > 1e19)
            stop_with_error(edge ? "Fluid temperature not defined for convective edge"
                                 : "Fluid temperature not defined for convective surface");
        // A body node at 80 in a fluid at 20 gives +60, which makes the flow positive when heat
        // leaves the body.
        d[i] = temperatures[i] - tf[i];
    }
    if (edge) {
        // The edge stores its values in pairs per node: t takes gp[0] and gp[2], h takes gp[1] and
        // gp[3]. The surface types below have h values alone, one per node from gp[0] on.
        const double t[3] = {0.0, gp[0], gp[2]}, h[3] = {0.0, gp[1], gp[3]};
        for (double s : kConvectionGauss)
            convection_load_point_BOUND2(vector, s, x, y, t, h, d, axisymmetric);
    } else if (quad) {
        // The quadrilateral uses the same one-dimensional points in both directions, so the number
        // of evaluations is the square of the edge's.
        const double h[5] = {0.0, gp[0], gp[1], gp[2], gp[3]};
        for (double s : kConvectionGauss)
            for (double u : kConvectionGauss)
                convection_load_point_SURF4(vector, s, u, x, y, z, h, d);
    } else {
        const double h[4] = {0.0, gp[0], gp[1], gp[2]};
        for (const auto &p : kConvectionTriangle)
            convection_load_point_SURF3(vector, p[0], p[1], p[2], x, y, z, h, d);
    }
}

// Adds to flows without clearing them, so the caller has to zero the array once per load case. The
// node temperatures must be known before the call, as they enter the differences T - Tf.
void convective_heat_flows(double *flows, const double *temperatures, const char *job, std::int32_t lc)
{
    const std::int32_t version = run_context.data_version;
    GLV glv;
    read_global_variables(job, glv, version);
    const std::int32_t nodes = glv[1];
    const int axisymmetric = glv[24] == 1 ? 1 : 0;
    const std::vector<double> fluid = read_fluid_temps_padded(nodes, job, lc);
    // Null asks for coordinates in model order, which matches the node numbers gathered below.
    const HeatModelTables tables = read_heat_model_tables(job, glv, nullptr);
    // Declared after tables, so it is destroyed first and element_model is restored while the
    // vectors still exist. It must be in place before geometric_values and gather_node_coordinates
    // are called.
    const HeatModelScope scope(tables);
    for (std::int32_t g = 1; g <= glv[52]; ++g) {
        std::int32_t count = 0;
        std::string name;
        read_element_type(job, g, count, name, version);
        if (!is_convective_type(name))
            continue;
        const std::int32_t code = eltype_code_from_name(name.c_str());
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, g, header, version);
        // The layout is checked before the element loop because rec.node(i, step) relies on the
        // node positions of this type.
        check_convective_layout(header, code, g);
        const int n = eltype_node_count(code);
        const int step = eltype_layout_step(code);
        for (std::int32_t e = 1; e <= header.element_count; ++e) {
            const GroupElementRecord record =
                group_element_record(code, header, rows[static_cast<std::size_t>(e)], g, e);
            // The view points into the words of record and must not be used after record goes out
            // of scope at the end of this pass of the loop.
            const element_record rec = record.view();
            std::int32_t model_nodes[5];
            double x[5], y[5], z[5], tf[5], t[5], ev[5];
            for (int i = 1; i <= n; ++i) {
                model_nodes[i] = rec.node(i, step);
                // The check has to precede the next two lines, which use the node number as an
                // index.
                check_heat_node(nodes, model_nodes[i], e, g);
                tf[i] = fluid[static_cast<std::size_t>(model_nodes[i])];
                t[i] = temperatures[model_nodes[i]];
            }
            const double *gp = geometric_values(rec, convective_geometric_count(code), "convective_heat_flows");
            // BOUND2 gets a null pointer for z, so its z array stays unset; the edge branch of
            // convective_flow_element does not read it.
            gather_node_coordinates(rec, model_nodes, n, x, y, code == ET_BOUND2 ? nullptr : z,
                                    "convective_heat_flows");
            convective_flow_element(ev, n, gp, name.c_str(), x, y, z, tf, t, axisymmetric);
            // Neighbouring elements share nodes, so the parts are summed: 3 from one element and 4
            // from the next give 7 at their common node.
            for (int i = 1; i <= n; ++i)
                flows[model_nodes[i]] += ev[i];
        }
    }
}

int thermal_results(const char *job, int transient)
{
    const std::int32_t version = run_context.data_version;
    GLV glv;
    read_global_variables(job, glv, version);
    std::int32_t cases = glv[6];
    const std::int32_t nodes = glv[1];
    const std::int32_t prescribed_nodes = glv[38];
    if (transient && cases > 1) {
        print_message("Warning: only loadcase 1 used for thermal transient analysis\n");
        cases = 1;
    }

    // -- temperatures, penalties, free list, renumbering --
    std::int32_t n = 0;
    // The call also sets n, the number of equations, which gives the size of the solution vector
    // and the spacing of the load cases in TEMPS.
    std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_thermal_kcols(job, &n));
    make_thres_dir(job);
    std::FILE *temps_file = nullptr;
    fileopen(temps_file, thres_path(job, "TEMPS"), "rb");
    StreamGuard temps_guard(temps_file);
    ThermalPrescribedList list;
    // Inverts the penalty list so that prescribed_flows finds an entry without a search: if entry
    // 2 belongs to equation 17, position[17] becomes 2. The entries start at 1, which leaves 0
    // free to mean none.
    std::vector<std::int32_t> position(static_cast<std::size_t>(n) + 1, 0);
    if (prescribed_nodes >= 1) {
        list = read_th_prdst(job);
        for (std::size_t i = 1; i < list.size(); ++i) {
            const std::int32_t e = list[i].equation;
            if (e >= 1 && e <= n)
                position[static_cast<std::size_t>(e)] = static_cast<std::int32_t>(i);
        }
    }
    // A list of size 1 holds nothing but the unused slot 0, so the test is for more than one.
    const bool reactions = prescribed_nodes > 0 && list.size() > 1;
    // The index is read with the full GLV[6], even when a transient run has reduced cases to 1.
    const std::vector<LoadIndices> indices = read_thload_indices(job, glv[6], version);
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> stored(read_freelist(job, nodes, 3, version));
    const std::vector<FreelistEntry> freelist(stored.get(), stored.get() + nodes + 1);
    write_freelist(job, freelist.data(), nodes, 4, version);
    const std::vector<std::int32_t> renumbering = read_renumbered_nodes(job, nodes, version);

    const std::string tplot_path = thres_path(job, "TPLOT"), qconv_path = thres_path(job, "QCONV"),
                      reac_path = thres_path(job, "PRD_REAC");
    // reactions of an earlier run must not pass for this one's
    if (!reactions)
        std::remove(reac_path.c_str());
    std::FILE *tplot = nullptr;
    fileopen(tplot, tplot_path, "wb");
    StreamGuard tplot_guard(tplot);
    std::FILE *qconv = nullptr;
    fileopen(qconv, qconv_path, "wb");
    StreamGuard qconv_guard(qconv);

    std::vector<double> temps(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<double> by_node(static_cast<std::size_t>(nodes) + 1, 0.0);
    std::vector<double> flows(static_cast<std::size_t>(nodes) + 1, 0.0);
    for (std::int32_t lc = 1; lc <= cases; ++lc) {
        // The offset counts values and is formed in 64 bits, as n * (lc - 1) can exceed 32 bits.
        // For n = 1000, load case 3 starts at value 2000.
        readpart(temps_file, static_cast<std::int64_t>(n) * (lc - 1), n, temps.data());

        // -- node temperatures --
        for (std::int32_t i = 1; i <= nodes; ++i) {
            // The way to a temperature has three steps: model node to internal number, internal
            // number to equation, equation to value. Node 12 with internal number 5 and equation 4
            // takes temps[4]. A break in the chain gives 0, so the TPLOT block keeps its fixed
            // length.
            const std::int32_t k = renumbering[static_cast<std::size_t>(i)];
            const std::int32_t e = k >= 1 && k <= nodes ? heat_equation(freelist[static_cast<std::size_t>(k)]) : 0;
            by_node[static_cast<std::size_t>(i)] = e >= 1 && e <= n ? temps[static_cast<std::size_t>(e)] : 0.0;
        }
        append_values(tplot, by_node, nodes, tplot_path);

        // -- heat flows of the prescribed temperatures --
        if (reactions) {
            std::int32_t count = 0;
            const std::vector<unsigned char> records = prescribed_flows(
                job, lc, nodes, prescribed_nodes, list, position, freelist, renumbering, temps.data(), count);
            std::FILE *reac = nullptr;
            // The first load case creates the file and drops an earlier one; later cases append to
            // it.
            fileopen(reac, reac_path, lc == 1 ? "wb" : "ab");
            bool ok = true;
            // The count is written once, ahead of the first block. With 3 prescribed nodes and 2
            // load cases the file has 4 + 2 * 3 * 12 = 76 bytes.
            if (lc == 1) {
                unsigned char head[4];
                put_be_int32(head, count);
                ok = std::fwrite(head, 1, 4, reac) == 4;
            }
            ok = ok && std::fwrite(records.data(), 1, records.size(), reac) == records.size();
            if (std::fclose(reac) != 0 || !ok)
                stop_with_error_named(path_message("Error writing file '%s'", reac_path).c_str(), "thermal_results");
        }

        // -- convective heat flows --
        std::fill(flows.begin(), flows.end(), 0.0);
        // Without convective loads the zeros are still appended below, so the block of load case
        // lc starts at value nodes * (lc - 1) whichever cases carry convection.
        if (indices[static_cast<std::size_t>(lc)].flag[1])
            convective_heat_flows(flows.data(), by_node.data(), job, lc);
        append_values(qconv, flows, nodes, qconv_path);
    }
    // The guard gives up the stream before the explicit close, which would otherwise be followed
    // by a second one at scope end. The explicit close is needed because its failure has to be
    // reported.
    tplot_guard.stream = nullptr;
    close_result(tplot, tplot_path);
    qconv_guard.stream = nullptr;
    close_result(qconv, qconv_path);
    temps_guard.close();

    if (transient) {
        std::string tempst;
        make_thincr_filename(tempst, job, "TEMPST", version);
        // TPLOT has to be closed before the copy, or its last values could still be in the stream
        // buffer and be absent from TEMPST.
        copy_heat_file(tplot_path, tempst);
    }
    return 0;
}

// solver/results/heat_flows.cpp — heat_flow_output, the EFLX files and the
// heat-flow kernel of the 2DPS4 element (see heat_flows.h).
//
// The model tables are read once; per load case the temperatures are read
// in one transfer, and per group and load case its values are formed in
// memory and written with one transfer into its slot.
#include "solver/results/heat_flows.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/analyses/thermal_model.h"
#include "solver/elements/continuum_checks.h"
#include "solver/elements/element_frame.h"
#include "solver/elements/element_types.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/results/stress_recovery.h"

namespace {

// Computes the heat flow in each 2DPS4 element from the solved nodal temperatures and stores it in
// one EFLX file per group. heat_flow_output reads the model, has write_heat_flow_file create the
// files at full size, and then goes through load cases and groups. For each pair heat_flow_group
// passes every element to heat_flow_element, which gathers coordinates, temperatures and
// conductivity for the kernel form_heat_flow_2DPS4. The value arrays are 1-based, and their entry
// 0 is not set by the kernel.
constexpr const char *kRoutine = "heat_flow_output";
// Five points with two components each. The number must agree with the 2DPS4 entry in
// num_heat_flow_values: that one sizes the file, this one places elements and load cases in it.
constexpr std::int32_t kValues2DPS4 = 10;

// The group number is part of the file key, so group 3 gives EFLX3.
std::string eflx_path(const char *job, std::int32_t group)
{
    char key[40];
    std::snprintf(key, sizeof key, "%s%ld", "EFLX", static_cast<long>(group));
    std::string path;
    make_thresult_filename(path, job, key, run_context.data_version);
    return path;
}

} // namespace

std::int32_t num_heat_flow_values(const char *type_name)
{
    static const struct {
        const char *name;
        std::int32_t values;
    } kCounts[] = {
        {"2DPS4", 10}, {"2DPN4", 10}, {"AXSOL4", 10}, {"2DPS3", 8},   {"2DPN3", 8},   {"AXSOL3", 8},
        {"3DSOL8", 27}, {"3DSOL8T", 27}, {"3DSOL6", 21}, {"3DSOL4", 15}, {"BOUND2", 0}, {"SURF3", 0},
        {"SURF4", 0},  {"HSURF3", 0}, {"HSURF4", 0}, {"HSURF6", 0}, {"HSURF8", 0}, {"HLINE2", 0},
        {"DUMMY", 0},
    };
    // Names are compared exactly. A listed type with 0 values is valid and gets no file, whereas
    // an unknown name stops the run.
    for (const auto &row : kCounts)
        if (std::strcmp(type_name, row.name) == 0)
            return row.values;
    stop_with_error("unknown element type found (2)", 1);
}

void write_heat_flow_file(std::int32_t groups, std::int32_t load_cases, const char *job)
{
    for (std::int32_t g = 1; g <= groups; ++g) {
        std::int32_t count = 0;
        std::string name;
        read_element_type(job, g, count, name, run_context.data_version);
        // The cast comes first so that the whole product is formed in 64 bits. A 2DPS4 group of
        // 100 elements with 3 load cases needs 10 * 100 * 3 = 3000 doubles.
        const std::int64_t doubles =
            static_cast<std::int64_t>(num_heat_flow_values(name.c_str())) * count * load_cases;
        if (doubles <= 0)
            continue;
        const std::string path = eflx_path(job, g);
        std::FILE *stream = prealloc_result_file(doubles, path);
        // Buffered output may fail only when the stream is closed, so the result is tested and the
        // incomplete file removed before the stop.
        if (std::fclose(stream) != 0) {
            std::remove(path.c_str());
            char text[700];
            std::snprintf(text, sizeof text, "%s'%s'", "not enough disc space for stress file ", path.c_str());
            stop_with_error(text);
        }
    }
}

int form_heat_flow_2DPS4(double *values, const double *x, const double *y, const double *T, double k)
{
    static const double xn[5] = {0.0, 1.0, -1.0, -1.0, 1.0};
    static const double yn[5] = {0.0, 1.0, 1.0, -1.0, -1.0};
    // The points are the four corners in node order, then the centre, so values 1 to 8 belong to
    // nodes 1 to 4 and values 9 and 10 to the centre.
    static const double points[5][2] = {{1.0, 1.0}, {-1.0, 1.0}, {-1.0, -1.0}, {1.0, -1.0}, {0.0, 0.0}};
    for (int p = 0; p < 5; ++p) {
        const double xi = points[p][0], eta = points[p][1];
        double dxi[5], deta[5];
        double J11 = 0.0, J12 = 0.0, J21 = 0.0, J22 = 0.0;
        for (int a = 1; a <= 4; ++a) {
            // Derivatives of the bilinear shape functions. At the corner (1, 1) those along xi are
            // 0.5, -0.5, 0 and 0 for nodes 1 to 4; at the centre they are 0.25, -0.25, -0.25 and
            // 0.25.
            dxi[a] = xn[a] * (1.0 + eta * yn[a]) / 4.0;
            deta[a] = yn[a] * (1.0 + xi * xn[a]) / 4.0;
            J11 += dxi[a] * x[a];
            J12 += dxi[a] * y[a];
            J21 += deta[a] * x[a];
            J22 += deta[a] * y[a];
        }
        const double det = J11 * J22 - J12 * J21;
        // The division by det below needs this test. On a return of -1 the values of earlier
        // points are already written, so the caller must not use the array.
        if (jacobian_vanishes(det))
            return -1;
        double gx = 0.0, gy = 0.0;
        for (int a = 1; a <= 4; ++a) {
            // The inverse Jacobian turns the local derivatives into global ones. For a square with
            // corners at x, y = +-1 and T = x the Jacobian is the unit matrix and gx = 1; with k =
            // 50 the flow along x is -50, towards the colder side.
            gx += T[a] * (J22 * dxi[a] - J12 * deta[a]) / det;
            gy += T[a] * (J11 * deta[a] - J21 * dxi[a]) / det;
        }
        values[2 * p + 1] = -k * gx;
        values[2 * p + 2] = -k * gy;
    }
    return 0;
}

void heat_flow_element(double *values, const GroupHeader &header, const ElementRow &row, std::int32_t group,
                       std::int32_t element, const double *temps, const std::vector<std::int32_t> &renumbering,
                       const FreelistEntry *freelist, std::int32_t nodes)
{
    const GroupElementRecord record = group_element_record(ET_2DPS4, header, row, group, element);
    const element_record rec = record.view();
    std::int32_t internal[5];
    double x[5], y[5], T[5];
    for (int a = 1; a <= 4; ++a) {
        // Three numberings follow one another: the element's input node, its internal node, which
        // indexes the free list, and the heat equation, which indexes temps.
        internal[a] = heat_internal_node(renumbering, nodes, rec.node(a), element, group);
        const std::int32_t e = heat_equation(freelist[internal[a]]);
        // the free list is the one the temperatures were solved with
        if (e < 1) {
            char text[160];
            std::snprintf(text, sizeof text, "Element %d of group %d has a node without temperature (node %d)",
                          element, group, rec.node(a));
            stop_with_error_named(text, kRoutine);
        }
        T[a] = temps[e];
    }
    gather_node_coordinates(rec, internal, 4, x, y, nullptr, kRoutine);
    // The shape function derivatives add up to zero over the four nodes, so a common shift of the
    // coordinates leaves the gradient unchanged; small coordinates lose fewer digits in the sums.
    centre_coordinates(x, y, nullptr, 4);
    const double k = material_values(rec, kRoutine)[4];
    if (form_heat_flow_2DPS4(values, x, y, T, k) != 0)
        stop_zero_jacobian(group, element, "form_heat_flow_2DPS4");
}

void heat_flow_group(double *values, const GroupHeader &header, const std::vector<ElementRow> &rows,
                     std::int32_t group, const double *temps, const std::vector<std::int32_t> &renumbering,
                     const FreelistEntry *freelist, std::int32_t nodes)
{
    if (header.eltype != "2DPS4")
        stop_with_error("not implemented element type found", 3);
    // The layout is tested once for the group, before any row is read as a 2DPS4 element.
    if (header.layout != eltype_table[ET_2DPS4].node_layout || header.values_per_element < 6) {
        char text[200];
        std::snprintf(text, sizeof text, "wrong node layout %d for element type '%s' in group %d", header.layout,
                      header.eltype.c_str(), group);
        stop_with_error(text);
    }
    for (std::int32_t e = 1; e <= header.element_count; ++e)
        heat_flow_element(values + static_cast<std::int64_t>(kValues2DPS4) * (e - 1), header,
                          rows[static_cast<std::size_t>(e)], group, e, temps, renumbering, freelist, nodes);
}

int heat_flow_output(const char *job, std::int32_t unused1, std::int32_t unused2)
{
    (void)unused1;
    (void)unused2;
    print_message("\nBerechnung der Elementwaermestroeme:\n");
    const std::int32_t version = run_context.data_version;
    GLV glv;
    read_global_variables(job, glv, version);
    const std::int32_t cases = glv[6];
    const std::int32_t nodes = glv[1];
    const std::int32_t groups = glv[52];
    std::int32_t n = 0;
    // This read supplies n, the length of one temperature vector in TEMPS.
    std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_thermal_kcols(job, &n));
    std::string temps_path;
    make_thresult_filename(temps_path, job, "TEMPS", version);
    std::FILE *temps_file = nullptr;
    fileopen(temps_file, temps_path, "rb");
    StreamGuard temps_guard(temps_file);
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist(read_freelist(job, nodes, 3, version));
    const std::vector<std::int32_t> renumbering = read_renumbered_nodes(job, nodes, version);
    const HeatModelTables tables = read_heat_model_tables(job, glv, &renumbering);
    const HeatModelScope scope(tables);

    // The files must exist before the loop, which opens them for update and does not create them.
    write_heat_flow_file(groups, cases, job);

    std::vector<double> temps(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<double> values;
    for (std::int32_t lc = 1; lc <= cases; ++lc) {
        // The vectors lie one after another: with n = 500, load case 3 starts at double 1000.
        readpart(temps_file, static_cast<std::int64_t>(n) * (lc - 1), n, temps.data());
        for (std::int32_t g = 1; g <= groups; ++g) {
            GroupHeader header;
            const std::vector<ElementRow> rows = read_group(job, g, header, version);
            if (header.eltype != "2DPS4")
                continue;
            const std::int64_t count = static_cast<std::int64_t>(kValues2DPS4) * header.element_count;
            if (count <= 0)
                continue;
            values.assign(static_cast<std::size_t>(count) + 1, 0.0);
            heat_flow_group(values.data(), header, rows, g, temps.data(), renumbering, freelist.get(), nodes);
            const std::string path = eflx_path(job, g);
            std::FILE *stream = nullptr;
            fileopen(stream, path, "r+b");
            StreamGuard guard(stream);
            // The slot of a load case follows from count, so all cases share one file. With 100
            // elements count is 1000, and case 3 fills doubles 2000 to 2999.
            writepart(stream, count * (lc - 1), count, values.data());
            // The guard gives up the stream first, since it would otherwise close it a second time
            // after the checked fclose.
            guard.stream = nullptr;
            if (std::fclose(stream) != 0) {
                char text[700];
                std::snprintf(text, sizeof text, "Error writing file '%s'", path.c_str());
                stop_with_error(text);
            }
        }
    }
    return 0;
}

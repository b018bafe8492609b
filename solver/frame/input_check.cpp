// solver/frame/input_check.cpp — check_input_data and its checks: global
// counts, prescribed displacements of the load cases, element groups with
// their property numbers and nodes, node coordinates, keyword tables against
// the property values, and the distortion of 3DSOL8 elements.
//
// Findings are written one line each and only set the fault flag, so that a
// single run lists everything that is wrong; the one stop comes at the end.
// Everything the check reads is held in local containers and released when
// it returns.  The check works on its own copy of the global variables and
// writes it back once, because it recomputes GLV[28].
#include "solver/frame/input_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "solver/elements/hexa_solids.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"

namespace {

GLV glv;              // the check's copy of the global variables
bool faulty = false;  // set by every ERROR line

// Writes one finding and marks the model faulty.
void report_error(const std::string &line)
{
    print_message(line);
    faulty = true;
}

// printf into a std::string (findings carry keywords and type names of
// unbounded length).
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(out.data(), out.size() + 1, fmt, ap2);
    va_end(ap2);
    return out;
}

// Geometric values per keyword entry of a type; 0 for a type that has none
// (the check treats those as needing no geometric property).
std::int32_t geometric_values_of(const char *eltype)
{
    static const struct {
        const char *name;
        std::int32_t values;
    } table[] = {
        {"2DPS4", 4},   {"2DPSO4", 4},  {"3DSH4", 4},   {"BOUND2", 4},   {"SURF4", 4},   {"2DPS3", 3},
        {"3DSH3", 3},   {"2DBEAM", 3},  {"SURF3", 3},   {"2DTRUSS", 1},  {"3DTRUSS", 1}, {"3DSPTRAN", 17},
        {"3DSPROT", 17}, {"3DBEAM", 6}, {"2DPS8", 8},
    };
    for (const auto &row : table)
        if (std::strcmp(row.name, eltype) == 0)
            return row.values;
    return 0;
}

// Whether elements of the type read material values: springs and the
// convection elements take everything from their geometric values, and the
// auxiliary groups (help lines and faces for loads) carry material 0.
bool reads_material(const std::string &eltype)
{
    for (const char *name : {"3DSPTRAN", "3DSPROT", "SURF3", "SURF4", "BOUND2", "HLINE2", "HSURF3", "HSURF4",
                             "HSURF6", "HSURF8"})
        if (eltype == name)
            return false;
    return true;
}

// The node line of check_groups, shared by the element and coordinate tests.
void report_node_without_coordinates(long node)
{
    report_error(format("%s%ld%s\n", "ERROR: node ", node, " used for element definition, but no coordinates defined"));
}

// Coordinates per node of the entered coordinates: 2 in axisymmetric and
// plane jobs, 3 otherwise.
std::int32_t coordinates_per_node()
{
    return (glv[24] == 1 || glv[24] == 2) ? 2 : 3;
}

} // namespace

std::int32_t GetNumPropsFromEltype(const char *eltype, std::int32_t kind)
{
    if (kind == 1)
        return 6;
    if (kind == 2) {
        const std::int32_t n = geometric_values_of(eltype);
        if (n > 0)
            return n;
        std::printf("eltype:%s\n", eltype);
        std::fflush(stdout);
    }
    stop_with_error_named("unexpected error", "GetNumPropsFromEltype");
}

// check_prescribed_displacements: every load case of a job with prescribed
// displacements must prescribe the same freedoms (each with its own values).
// Recomputes GLV[28] as the number of nodes with a prescribed freedom.
void check_prescribed_displacements(const char *job)
{
    const std::int32_t version = run_context.data_version;
    const std::int32_t nlc = glv[7];
    const std::int32_t nnode = glv[1];
    // -- dynamic job without load cases, or no load case with PRESD --
    if (glv[9] == 4 && nlc == 0) {
        glv[28] = 0;
        return;
    }
    const std::vector<LoadIndices> li = read_load_indices(job, nlc, version);
    bool any = false;
    for (std::int32_t lc = 1; lc <= nlc; ++lc)
        any = any || li[lc].flag[1] != 0;
    if (!any) {
        glv[28] = 0;
        return;
    }
    // -- the union of the prescribed freedoms of all load cases --
    // Freedoms are kept as sorted keys node*6 + f-1 of the listed entries, so
    // that the work follows the lists and not GLV[1] (which a damaged GLV may
    // set far beyond the model).
    auto freedoms_of = [nnode](const std::vector<NodeValueRecord> &list) {
        std::vector<std::int64_t> keys;
        for (std::size_t i = 1; i < list.size(); ++i) {
            const std::int32_t node = list[i].node;
            if (node < 1 || node > nnode)   // refused by the reader; kept off the marks
                continue;
            for (int f = 0; f < 6; ++f)
                if (list[i].value[f] < 1e19)
                    keys.push_back(static_cast<std::int64_t>(node) * 6 + f);
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    };
    std::vector<std::int64_t> united;
    std::vector<std::vector<NodeValueRecord>> lists(static_cast<std::size_t>(nlc) + 1);
    for (std::int32_t lc = 1; lc <= nlc; ++lc) {
        std::int32_t count = 0;
        lists[lc] = read_compact_prescribed(job, lc, count, nlc, version);
        if (count == 0) {
            report_error(format("%s%ld\n", "ERROR: no prescribed displacements for load case ", static_cast<long>(lc)));
            continue;
        }
        const std::vector<std::int64_t> own = freedoms_of(lists[lc]);
        std::vector<std::int64_t> merged;
        std::set_union(united.begin(), united.end(), own.begin(), own.end(), std::back_inserter(merged));
        united.swap(merged);
    }
    std::int32_t prescribed_nodes = 0;
    for (std::size_t i = 0; i < united.size(); ++i)
        if (i == 0 || united[i] / 6 != united[i - 1] / 6)
            ++prescribed_nodes;
    glv[28] = prescribed_nodes;
    // -- freedoms of the union that a load case leaves free --
    bool header_written = false;
    for (std::int32_t lc = 1; lc <= nlc; ++lc) {
        if (lists[lc].size() <= 1)   // no prescribed displacements: reported above
            continue;
        const std::vector<std::int64_t> own = freedoms_of(lists[lc]);
        std::vector<std::int64_t> missing;
        std::set_difference(united.begin(), united.end(), own.begin(), own.end(), std::back_inserter(missing));
        for (std::int64_t at : missing) {
            if (!header_written) {
                report_error(format("%s%s\n", "ERROR: the following freedoms should be ",
                                    "prescribed in the listed load cases:"));
                header_written = true;
            }
            report_error(format("  %s%ld%s%ld%s%ld\n", "node:", static_cast<long>(at / 6), ", freedom:",
                                static_cast<long>(at % 6 + 1), ", load case:", static_cast<long>(lc)));
        }
    }
}

// check_global_counts: the counts an analysis cannot do without.
void check_global_counts()
{
    if (glv[1] == 0)
        report_error("ERROR: no nodal coordinates found\n");
    if (glv[52] == 0)
        report_error("ERROR: no element data found\n");
    if (glv[9] == 1 && glv[7] == 0)
        report_error("ERROR: no load data found\n");
    if (glv[9] == 1 && glv[27] == 0 && glv[28] == 0)
        report_error("ERROR: no suppressions or prescibed displacements found\n");
    if (glv[9] == 4 && glv[8] == 0)
        report_error("ERROR: number of frequencies not set\n");
}

// check_groups: property numbers and nodes of every element, keywords
// without values, the element type of each geometric property, coordinates
// of the used nodes and the 3DSOL8 distortion.
void check_groups(const char *job)
{
    const std::int32_t version = run_context.data_version;
    const std::int32_t nnode = glv[1];
    const std::int32_t nmat = glv[71];
    const std::int32_t ngeo = glv[72];
    const std::int32_t dim = coordinates_per_node();
    // -- model data --
    const std::vector<KeywordEntry> idx1 = read_idx(job, "IDX1", nmat, version);
    const std::vector<KeywordEntry> idx2 = read_idx(job, "IDX2", ngeo, version);
    const std::vector<double> mp = read_properties(job, "MP", glv[30], version);
    const std::vector<double> gp = read_properties(job, "GP", glv[31], version);
    const std::vector<double> coords =
        nnode > 0 ? read_orig_coors(nnode, dim, job, version) : std::vector<double>(1, 0.0);
    std::vector<std::string> geo_type(static_cast<std::size_t>(ngeo > 0 ? ngeo : 0) + 1);   // "" none yet
    std::vector<unsigned char> used(static_cast<std::size_t>(nnode > 0 ? nnode : 0) + 1, 0);
    struct Hexa8Group {
        std::int32_t group;
        std::int32_t stride;
        std::vector<ElementRow> rows;
    };
    std::vector<Hexa8Group> hexa8_groups;   // kept for the distortion step
    // -- element by element --
    for (std::int32_t g = 1; g <= glv[52]; ++g) {
        GroupHeader header;
        std::vector<ElementRow> rows = read_group(job, g, header, version);
        if (header.eltype == "DUMMY")
            continue;
        const bool needs_material = reads_material(header.eltype);
        const bool needs_geometric = geometric_values_of(header.eltype.c_str()) > 0;
        const std::int32_t nodes = header.eltype == "3DBEAM" ? 3 : header.layout / 1000;
        const std::int32_t stride = header.layout % 1000;
        for (std::int32_t e = 1; e <= header.element_count; ++e) {
            const ElementRow &row = rows[e];
            const std::int32_t mat = row[1];
            const std::int32_t geo = row[2];
            // rule: the material number names an IDX1 entry when the type reads material values
            if (mat > nmat || (mat < 1 && needs_material))
                report_error(format("ERROR: group %ld, element %ld, wrong material property index (%ld)\n",
                                    static_cast<long>(g), static_cast<long>(e), static_cast<long>(mat)));
            // rule: the geometric number names an IDX2 entry when the type has geometric values
            if (geo > ngeo || (geo < 1 && needs_geometric)) {
                report_error(format("ERROR: group %ld, element %ld, wrong geometric property index (%ld)\n",
                                    static_cast<long>(g), static_cast<long>(e), static_cast<long>(geo)));
            } else if (geo > 0) {
                if (geo_type[geo].empty())
                    geo_type[geo] = header.eltype;
                else if (geo_type[geo] != header.eltype)   // rule: one element type per geometric property
                    report_error(format("ERROR: group %ld, element %ld, geometric property '%s' is used for "
                                        "different element types\n",
                                        static_cast<long>(g), static_cast<long>(e), idx2[geo].keyword));
            }
            // rule: every node slot names a node 1..GLV[1]
            for (std::int32_t j = 0; j < nodes; ++j) {
                const std::int64_t slot = 3 + static_cast<std::int64_t>(j) * stride;
                if (slot >= kElementRowSize)   // a layout wider than the row names no further slots
                    break;
                const std::int32_t node = row[slot];
                if (node < 1 || node > nnode)
                    report_node_without_coordinates(node);
                else
                    used[node] = 1;
            }
        }
        if (header.eltype == "3DSOL8" && solver_options.distortion_rule == 1)
            hexa8_groups.push_back({g, stride, std::move(rows)});
    }
    // -- keywords without values --
    for (std::int32_t i = 1; i <= nmat; ++i)
        if (idx1[i].position < 0)
            report_error(format("ERROR: no values entered for material property '%s'\n", idx1[i].keyword));
    for (std::int32_t i = 1; i <= ngeo; ++i)
        if (idx2[i].position < 0)
            report_error(format("ERROR: no values entered for geometric property '%s'\n", idx2[i].keyword));
    // -- geometric properties defined for another type than they are used with --
    if (!faulty)
        for (std::int32_t i = 1; i <= ngeo; ++i)
            if (!geo_type[i].empty() && geo_type[i] != idx2[i].eltype)
                report_error(format("ERROR: geometric property '%s' was defined for element type '%s' but is used "
                                    "with type '%s'\n",
                                    idx2[i].keyword, idx2[i].eltype, geo_type[i].c_str()));
    // -- coordinates of the used nodes --
    std::vector<unsigned char> located(used.size(), 0);   // used and with coordinates
    for (std::int32_t k = 1; k <= nnode; ++k) {
        if (!used[k])
            continue;
        const double *c = &coords[static_cast<std::size_t>(k - 1) * dim + 1];
        double largest = c[0] > c[1] ? c[0] : c[1];
        if (dim == 3 && c[2] > largest)
            largest = c[2];
        if (largest > 1e19)
            report_node_without_coordinates(k);
        else
            located[k] = 1;
    }
    print_message("\n");
    // -- 3DSOL8 distortion --
    // The angle reads three coordinates per node of every node of the
    // element, so elements with a node found above without coordinates are
    // left to those findings, and a job with two coordinates per node has no
    // angle to compute.
    if (solver_options.distortion_rule == 1 && dim == 3) {
        for (const Hexa8Group &hexa : hexa8_groups) {
            const std::int32_t g = hexa.group;
            const std::int32_t stride = hexa.stride;
            const std::vector<ElementRow> &rows = hexa.rows;
            for (std::size_t e = 1; e < rows.size(); ++e) {
                std::int32_t nodes[11] = {};   // node j of the element at nodes[2 + j]
                bool complete = true;
                for (int j = 1; j <= 8; ++j) {
                    const std::int64_t slot = 3 + static_cast<std::int64_t>(j - 1) * stride;
                    const std::int32_t node = slot < kElementRowSize ? rows[e][slot] : 0;
                    complete = complete && node >= 1 && node <= nnode && located[node];
                    nodes[2 + j] = node;
                }
                if (!complete)
                    continue;
                const double angle = hexa_distortion_angle(nodes, 2, coords.data());
                if (angle < 0.0)
                    report_error(format("%s%ld%s%ld%s\n", "ERROR: 3DSOL8 group ", static_cast<long>(g),
                                        ", element ", static_cast<long>(e), " edge with zero length found"));
                else if (solver_options.pd == 1 && angle > 60.0)
                    print_message(format("%s%ld%s%ld%s%.2f%s\n", "WARNING: 3DSOL8 group ", static_cast<long>(g),
                                         ", element ", static_cast<long>(e), ", weighted distortion angle= ", angle,
                                         " --> no incompatible modes used"));
            }
        }
    }
    print_message("\n");
}

// check_property_indices: each keyword entry's values lie inside the value
// array, no two entries share a value, and every value is referenced.
void check_property_indices(const char *job, std::int32_t kind)
{
    const std::int32_t version = run_context.data_version;
    const char *label = kind == 1 ? "MPROP" : "GPROP";
    const char *key = kind == 1 ? "IDX1" : "IDX2";
    const std::int32_t entries = kind == 1 ? glv[71] : glv[72];
    const std::int32_t values = kind == 1 ? glv[30] : glv[31];
    const std::vector<KeywordEntry> table = read_idx(job, key, entries, version);
    if (entries <= 0)
        return;
    std::vector<unsigned char> flagged(static_cast<std::size_t>(values > 0 ? values : 0), 0);
    for (std::int32_t e = 1; e <= entries; ++e) {
        const KeywordEntry &entry = table[e];
        const std::int32_t p = entry.position;
        if (p < 0)   // no values entered: occupies nothing (a finding of check_groups)
            continue;
        // rule: the check knows how many values an entry of this type holds
        if (kind == 2 && geometric_values_of(entry.eltype) == 0) {
            report_error(format("ERROR: %s-Index %ld (%s): unknown element type (%s)\n", label,
                                static_cast<long>(e), entry.keyword, entry.eltype));
            continue;
        }
        const std::int32_t n = GetNumPropsFromEltype(entry.eltype, kind);
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int64_t at = static_cast<std::int64_t>(p) + i;
            if (at >= values)   // rule: the entry's values lie inside the value array
                report_error(format("ERROR: %s-Index %ld (%s): address (%d) for eltype (%s) too high for Props "
                                    "(Size:%d)\n",
                                    label, static_cast<long>(e), entry.keyword, p, entry.eltype, values));
            if (at >= values)
                continue;
            if (flagged[at])   // rule: no value belongs to two entries
                report_error(format("ERROR: %s-Index %ld (%s): address (%d), eltype (%s) overlaps in subindex %d\n",
                                    label, static_cast<long>(e), entry.keyword, p, entry.eltype, i));
            flagged[at] = 1;
        }
    }
    for (std::int32_t at = 0; at < values; ++at)
        if (!flagged[at])   // rule: every value belongs to an entry
            report_error(format("ERROR: %s: Index %d in value-File is not referenced\n", label, at));
}

int check_input_data(const char *job)
{
    if (solver_options.check_input == 0)
        return 0;
    faulty = false;
    read_global_variables(job, glv, run_context.data_version);
    check_prescribed_displacements(job);
    write_global_variables(job, glv, run_context.data_version);
    check_global_counts();
    check_groups(job);
    check_property_indices(job, 1);
    check_property_indices(job, 2);
    if (faulty)
        stop_with_error("Die Eingabedaten sind fehlerhaft !");
    return 0;
}

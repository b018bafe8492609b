// solver/loads/element_load_assembly.cpp — the element-wise assembler and
// the CF, SW and RA assemblers built on it.
//
// The model arrays (coordinates, positions, values) are read once per call;
// groups are read and released one at a time; per element the node list,
// the data checks, the equation numbers and the dispatcher's vector live in
// fixed arrays of the loop, so nothing is allocated per element.
#include "solver/loads/element_load_assembly.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/memory.h"
#include "solver/elements/element_types.h"
#include "solver/equations/freedom_tables.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/small_result_files.h"
#include "solver/loads/centrifugal_loads.h"
#include "solver/loads/idl_loads.h"
#include "solver/loads/load_assembly.h"
#include "solver/loads/node_loads.h"
#include "solver/loads/rotaccel_loads.h"
#include "solver/loads/selfweight_loads.h"
#include "solver/loads/temperature_loads.h"

namespace {

constexpr int kMaxListNodes = 24;   // node list places: at most 20 nodes, beam extras
constexpr int kMaxVector = 6 * kMaxListNodes;

// What one kind asks of the element loop.
struct ElementLoadKind {
    const char *key;          // input file key, for the non-finite stop ("CF")
    const char *assembler;    // the assembler, routine of the non-finite stop
    const char *dispatcher;   // routine field of the data checks
    bool skip_axisymmetric;   // RA: AXSOL3 and AXSOL4 groups get nothing
    bool beam_releases;       // the node list carries the beam release codes
    int material_count;       // MP values the dispatcher reads (up to MP 3 for the body forces)
    int (*geometric_count)(std::int32_t code);   // GP values read for a type, 0 none
    bool inline_values;       // the load values came from the inline block
};

// One element as the loop hands it to a kind's dispatcher.
struct ElementLoadInput {
    const std::int32_t *nodes;   // node list [1..]: internal numbers, beam extras
    const double *MP;            // material values or null (material number below 1)
    const double *GP;            // geometric values or null
    const char *type_name;
    const double *coords;        // node coordinates, internal order [1 .. nnode d]
    std::int32_t d;              // coordinates per node
    std::int32_t group, element;
};

// Geometric values the body-force kernels read: A of the bars, the beam
// sections, the node thicknesses of plane-stress and shell types.
int body_geometric_count(std::int32_t code, bool serves_2DPS8)
{
    switch (code) {
    case ET_2DTRUSS:
    case ET_3DTRUSS:
        return 1;
    case ET_2DBEAM:
        return 3;
    case ET_3DBEAM:
        return 6;
    case ET_2DPS3:
    case ET_3DSH3:
        return 3;
    case ET_2DPS4:
    case ET_3DSH4:
        return 4;
    case ET_2DPS8:
        return serves_2DPS8 ? 8 : 0;
    default:
        return 0;
    }
}

int cf_ra_geometric_count(std::int32_t code)
{
    return body_geometric_count(code, false);
}

int sw_geometric_count(std::int32_t code)
{
    return body_geometric_count(code, true);
}

// Geometric values of the temperature kernels: A of bars and beams, the
// node thicknesses of plane-stress and shell types.
int th_geometric_count(std::int32_t code)
{
    switch (code) {
    case ET_2DTRUSS:
    case ET_3DTRUSS:
    case ET_2DBEAM:
    case ET_3DBEAM:
        return 1;
    default:
        return body_geometric_count(code, false);
    }
}

// The imposed length changes of trusses read A.
int idl_geometric_count(std::int32_t code)
{
    return code == ET_2DTRUSS || code == ET_3DTRUSS ? 1 : 0;
}

// Every group of a kind that visits them all.
struct AllGroups {
    bool operator()(std::int32_t, const GroupHeader &) const { return true; }
};

// 1 for the types whose kernels read three coordinates per node.
bool spatial_type(std::int32_t code)
{
    const EltypeRow &row = eltype_table[code];
    return row.structural_flags[2] || row.structural_flags[3] || row.structural_flags[4];
}

// The element loop of one kind (steps 1 to 4 of every element-wise kind);
// visit(g, header) decides first whether group g takes part (and may
// prepare per-group data), dispatch(ve, &flag, input) fills the element
// vector.
template <class Dispatch, class Visit = AllGroups>
void assemble_element_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node,
                            const ElementLoadKind &kind, Dispatch dispatch, Visit visit = Visit{})
{
    const GLV &glv = run_context.glv;
    const std::int32_t version = run_context.data_version;
    const LoadModelState &state = load_model_state;
    const std::int32_t neq = state.neq;
    const std::vector<std::int32_t> &renumbering = state.renumbered_nodes;

    // -- 1. coordinates, positions, values --
    const std::int32_t d = glv[24] == 3 ? 3 : 2;
    const std::vector<double> coords = read_renum_coors(renumbering, highest_node, d, job, version);
    const std::vector<std::int32_t> idx1 = read_prop_index(job, "IDX1", glv[71], version);
    const std::vector<std::int32_t> idx2 = read_prop_index(job, "IDX2", glv[72], version);
    const std::vector<double> mp = read_properties(job, "MP", glv[30], version);
    const std::vector<double> gp = read_properties(job, "GP", glv[31], version);
    const std::int64_t nidx1 = idx1.empty() ? 0 : static_cast<std::int64_t>(idx1.size()) - 1;
    const std::int64_t nidx2 = idx2.empty() ? 0 : static_cast<std::int64_t>(idx2.size()) - 1;
    const LoadSource source{job, kind.key, lc, glv[24] == 1 ? 1 : 0, kind.assembler, kind.inline_values};

    std::int32_t list[kMaxListNodes + 1];
    std::int32_t input[kMaxListNodes + 1];   // input numbers of the list's nodes
    std::int32_t eqs[kMaxVector + 1];
    double ve[kMaxVector + 1];

    for (std::int32_t g = 1; g <= glv[52]; ++g) {
        // -- 2. the group: rows, auxiliary and skipped types, type row --
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, g, header, version);
        const char *type_name = header.eltype.c_str();
        if (!visit(g, header))
            continue;
        if (is_auxiliary_group_type(type_name))
            continue;
        if (kind.skip_axisymmetric && (header.eltype == "AXSOL3" || header.eltype == "AXSOL4"))
            continue;
        const std::int32_t code = eltype_code_from_name(type_name);
        if (code < 0)
            stop_with_error("undefined element type");
        const EltypeRow &type = eltype_table[code];
        const int nnode = eltype_node_count(code);
        const int step = eltype_layout_step(code);
        // rule: the rows hold the type's nodes at the type's stride
        if (header.layout != type.node_layout || step < 1 || 3 + step * (nnode - 1) > kMaxValuesPerElement ||
            nnode > 20) {
            char text[200];
            std::snprintf(text, sizeof text, "wrong node layout %d for element type '%s' in group %d", header.layout,
                          type_name, g);
            stop_with_error(text);
        }
        const bool beam2 = code == ET_2DBEAM, beam3 = code == ET_3DBEAM;
        const int ncoord_nodes = beam3 ? 3 : nnode;   // nodes whose coordinates the kernels read
        const int ngeo = kind.geometric_count(code);
        int directions[6], nflags = 0;                // the type's freedoms per node
        for (int k = 0; k < 6; ++k)
            if (type.structural_flags[k] > 0)
                directions[nflags++] = k;

        // -- 3. the elements --
        for (std::int32_t e = 1; e <= header.element_count && e < static_cast<std::int32_t>(rows.size()); ++e) {
            const ElementRow &row = rows[static_cast<std::size_t>(e)];
            // -- node list: internal numbers, beam extras --
            auto internal = [&](std::int32_t node) {
                return internal_element_node(node, renumbering, highest_node, e, g);
            };
            for (int i = 0; i <= kMaxListNodes; ++i)
                list[i] = input[i] = 0;
            for (int i = 1; i <= nnode; ++i) {
                input[i] = row[static_cast<std::size_t>(3 + (i - 1) * step)];
                list[i] = internal(input[i]);
            }
            if (beam3) {
                input[3] = row[7];
                list[3] = internal(input[3]);
                if (kind.beam_releases) {
                    list[4] = row[4];
                    list[5] = row[6];
                }
            } else if (beam2 && kind.beam_releases) {
                list[3] = row[4];
                list[4] = row[6];
            }
            // -- coordinates of the nodes the kernel reads --
            // job data: a spatial element in a job of two coordinates per node
            if (spatial_type(code) && d < 3)
                stop_load_element(e, g, "needs three coordinates per node", kind.dispatcher);
            check_element_coordinates(coords.data(), d, list, input, ncoord_nodes, e, g, kind.dispatcher);
            // -- material and geometric values: those the kind and the type read must be there --
            const double *MP = row[1] >= 1 ? element_property_values(idx1, nidx1, row[1], mp, kind.material_count, e,
                                                                     g, "has no material values", kind.dispatcher)
                                           : nullptr;
            const double *GP = ngeo > 0 ? element_property_values(idx2, nidx2, row[2], gp, ngeo, e, g,
                                                                  "has no geometric values", kind.dispatcher)
                                        : nullptr;

            // -- the dispatcher's vector at the element's equations --
            element_equation_numbers(list, eqs, nnode, type.structural_flags, state.freelist, highest_node);
            std::int32_t flag = 0;
            dispatch(ve, &flag, ElementLoadInput{list, MP, GP, type_name, coords.data(), d, g, e});
            if (flag == 0)
                continue;
            for (std::int32_t k = 1; k <= eqs[0]; ++k) {
                const std::int32_t eq = eqs[k];
                if (eq <= 0)
                    continue;   // a freedom the node does not carry
                // rule: the free list and GLV 2 agree (checked when make_loads read them)
                if (eq > neq)
                    stop_with_error_named("unexpected error, equation out of range,", kind.assembler);
                const int node = (k - 1) / nflags + 1;
                add_checked_load(vector, eq, ve[k], source, input[node], directions[(k - 1) % nflags]);
            }
        }
    }
}

} // namespace

void gather_element_coordinates(const std::int32_t *nodes, int n, const double *coords, std::int32_t d, double *x,
                                double *y, double *z)
{
    for (int i = 1; i <= n; ++i) {
        const double *c = coords + static_cast<std::int64_t>(nodes[i] - 1) * d + 1;
        x[i] = c[0];
        y[i] = c[1];
        if (z)
            z[i] = c[2];
    }
}

bool node_carries_freedoms(const FreelistEntry &entry, const std::uint8_t flags[6])
{
    if (entry.first_equation <= 0)
        return false;
    for (int d = 0; d < 6; ++d)
        if (static_cast<std::int8_t>(flags[d]) > 0 && entry.codes[d] <= 0)
            return false;
    return true;
}

void node_thicknesses(const double *GP, int n, double *t)
{
    for (int k = 1; k <= n; ++k)
        t[k] = GP[k - 1];
}

void assemble_centrifugal_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node,
                                const base_stress_table *base_stresses)
{
    double cf[6];
    read_centrifugal(job, lc, cf, run_context.data_version);
    const ElementLoadKind kind{"CF", "assemble_centrifugal_loads", "cf_element", false, true, 3,
                               cf_ra_geometric_count, false};
    assemble_element_loads(vector, lc, job, highest_node, kind,
                           [&](double *ve, std::int32_t *flag, const ElementLoadInput &in) {
                               cf_element(ve, flag, in.nodes, in.MP, in.GP, in.type_name, in.coords, in.d, cf[3],
                                          cf[4], cf[5], cf[0], cf[1], cf[2], in.group, in.element, base_stresses);
                           });
}

void assemble_selfweight_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node,
                               const base_stress_table *base_stresses)
{
    double g[3] = {0.0, 0.0, 0.0};
    read_selfweight(job, lc, run_context.glv[24], g, run_context.data_version);
    const ElementLoadKind kind{"SW", "assemble_selfweight_loads", "sw_element", false, true, 3, sw_geometric_count,
                               run_context.inline_job != 0};
    assemble_element_loads(vector, lc, job, highest_node, kind,
                           [&](double *ve, std::int32_t *flag, const ElementLoadInput &in) {
                               sw_element(ve, flag, in.nodes, in.MP, in.GP, in.type_name, in.coords, in.d, g[0],
                                          g[1], g[2], in.group, in.element, base_stresses);
                           });
}

void assemble_rotaccel_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node,
                             const base_stress_table *base_stresses)
{
    double ra[6];
    ReadRotAccel(job, run_context.data_version, lc, ra);
    const double alpha = std::sqrt(ra[0] * ra[0] + ra[1] * ra[1] + ra[2] * ra[2]);
    if (alpha < 1e-6)   // a negligible acceleration: no load of this kind
        return;
    const double u[3] = {ra[0] / alpha, ra[1] / alpha, ra[2] / alpha};
    const ElementLoadKind kind{"RA", "assemble_rotaccel_loads", "ra_element", true, true, 3, cf_ra_geometric_count,
                               false};
    assemble_element_loads(vector, lc, job, highest_node, kind,
                           [&](double *ve, std::int32_t *flag, const ElementLoadInput &in) {
                               ra_element(ve, flag, in.nodes, in.MP, in.GP, in.type_name, in.coords, in.d, ra[3],
                                          ra[4], ra[5], u[0], u[1], u[2], alpha, in.group, in.element,
                                          base_stresses);
                           });
}

void assemble_temperature_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node)
{
    // -- the temperatures by internal node, first --
    std::int32_t short_file = 0;
    const std::vector<double> temperatures = read_renum_thermloads(load_model_state.renumbered_nodes, highest_node,
                                                                   lc, short_file, job, run_context.data_version);
    if (short_file) {
        char line[160];
        std::snprintf(line, sizeof line, "%s%s\n", "WARNING: less temperature loads than ",
                      "node numbers -- missing temperatures set to ZERO");
        print_message(line);
    }
    // -- the elements: only the orientation node behind a beam's nodes --
    const ElementLoadKind kind{"TEMP", "assemble_temperature_loads", "th_element", false, false, 4,
                               th_geometric_count, false};
    assemble_element_loads(vector, lc, job, highest_node, kind,
                           [&](double *ve, std::int32_t *flag, const ElementLoadInput &in) {
                               th_element(ve, flag, in.nodes, in.MP, in.GP, in.type_name, in.coords, in.d,
                                          temperatures.data());
                           });
}

void assemble_idl_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node)
{
    // -- the records, by group in file order --
    std::int32_t count = 0;
    InitialDeltaLength *records = ReadInitialDeltaLength(job, run_context.data_version, lc, &count);
    const std::int32_t groups = run_context.glv[52];
    std::vector<std::vector<std::int32_t>> by_group(static_cast<std::size_t>(groups > 0 ? groups : 0) + 1);
    for (std::int32_t i = 1; i <= count; ++i)
        if (records[i].group >= 1 && records[i].group <= groups)   // another group's record is not this job's
            by_group[static_cast<std::size_t>(records[i].group)].push_back(i);
    std::vector<double> lengths;
    std::vector<InitialDeltaLength> kept(static_cast<std::size_t>(count) + 1);
    for (std::int32_t i = 1; i <= count; ++i)
        kept[static_cast<std::size_t>(i)] = records[i];
    private_free(records);

    // -- truss groups only; a later record of an element replaces an earlier one --
    auto visit = [&](std::int32_t g, const GroupHeader &header) {
        if (header.eltype != "2DTRUSS" && header.eltype != "3DTRUSS")
            return false;
        const std::int32_t n = header.element_count > 0 ? header.element_count : 0;
        lengths.assign(static_cast<std::size_t>(n) + 1, 0.0);
        for (std::int32_t i : by_group[static_cast<std::size_t>(g)]) {
            const InitialDeltaLength &r = kept[static_cast<std::size_t>(i)];
            if (r.element >= 1 && r.element <= n)   // elements outside the group are ignored
                lengths[static_cast<std::size_t>(r.element)] = r.delta_length;
        }
        return true;
    };
    const ElementLoadKind kind{"IDL", "assemble_idl_loads", "idl_element", false, false, 1, idl_geometric_count,
                               false};
    assemble_element_loads(
        vector, lc, job, highest_node, kind,
        [&](double *ve, std::int32_t *flag, const ElementLoadInput &in) {
            idl_element(ve, flag, in.nodes, in.MP, in.GP, in.type_name, in.coords, in.d,
                        lengths[static_cast<std::size_t>(in.element)]);
        },
        visit);
}

[[noreturn]] void stop_load_element(std::int32_t element, std::int32_t group, const std::string &what,
                                    const char *routine)
{
    char text[320];
    std::snprintf(text, sizeof text, "Element %d of group %d %s ('%s')", element, group, what.c_str(), routine);
    stop_with_error(text);
}

[[noreturn]] void stop_undefined_node(std::int32_t element, std::int32_t group, std::int32_t node)
{
    char text[160];
    std::snprintf(text, sizeof text, "Element %d of group %d refers to undefined node %d", element, group, node);
    stop_with_error(text);
}

std::int32_t internal_element_node(std::int32_t node, const std::vector<std::int32_t> &renumbering,
                                   std::int32_t highest_node, std::int32_t element, std::int32_t group)
{
    // job data: an element node must be a node of the model with an internal number
    if (node < 1 || node > highest_node)
        stop_undefined_node(element, group, node);
    const std::int32_t m = renumbering[static_cast<std::size_t>(node)];
    if (m < 1 || m > highest_node)
        stop_undefined_node(element, group, node);
    return m;
}

void check_element_coordinates(const double *coords, std::int32_t d, const std::int32_t *list,
                               const std::int32_t *input, int n, std::int32_t element, std::int32_t group,
                               const char *routine)
{
    for (int i = 1; i <= n; ++i) {
        const double *c = coords + static_cast<std::int64_t>(list[i] - 1) * d + 1;
        bool ok = true;
        for (int k = 0; k < d; ++k)
            ok = ok && c[k] < 1e19;
        // job data: the node must carry coordinates
        if (!ok)
            stop_load_element(element, group, "refers to node " + std::to_string(input[i]) + " without coordinates",
                              routine);
    }
}

const double *element_property_values(const std::vector<std::int32_t> &idx, std::int64_t nidx, std::int32_t index,
                                      const std::vector<double> &values, std::int64_t count,
                                      std::int32_t element, std::int32_t group, const char *what,
                                      const char *routine)
{
    const std::int64_t pos = index >= 1 && index <= nidx ? idx[static_cast<std::size_t>(index)] : -1;
    // job data: the values the kernel reads must be there
    if (pos < 0 || pos + count > static_cast<std::int64_t>(values.size()))
        stop_load_element(element, group, what, routine);
    return values.data() + pos;
}

// solver/loads/internal_loads.cpp — assemble_internal_loads and its
// dispatcher il_element over the internal-force kernels of the element
// library.
//
// The current state of the load case (COORT, DEFLT) and the property arrays
// are read once per call, groups one at a time; per element the node list,
// the equation numbers and the element vector live in fixed arrays of the
// loop, so nothing is allocated per element.
#include "solver/loads/internal_loads.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/elements/continuum_checks.h"
#include "solver/elements/element_types.h"
#include "solver/elements/internal_forces.h"
#include "solver/elements/solid_kernels.h"
#include "solver/equations/freedom_tables.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/loads/element_load_assembly.h"
#include "solver/loads/load_assembly.h"

namespace {

constexpr const char *kAssembler = "assemble_internal_loads";
constexpr const char *kDispatcher = "il_element";
constexpr int kMaxNodes = 20;              // the largest type served (3DSOL20)
constexpr int kMaxVector = 3 * kMaxNodes;
constexpr int kMaterialValues = 2;         // E, nu

// Node thicknesses the kernels read: the plane-stress types only.
int geometric_count(std::int32_t code)
{
    return code == ET_2DPS4 ? 4 : code == ET_2DPS8 ? 8 : 0;
}

[[noreturn]] void stop_element(std::int32_t element, std::int32_t group, const std::string &what)
{
    stop_load_element(element, group, what, kDispatcher);
}

[[noreturn]] void stop_non_finite(std::int32_t lc, std::int32_t node, int direction, int axisymmetric)
{
    char text[200];
    std::snprintf(text, sizeof text, "non-finite internal force in load case %ld at node %ld freedom '%s'",
                  static_cast<long>(lc), static_cast<long>(node), freedom_name(direction, axisymmetric));
    stop_with_error_named(text, kAssembler);
}

// ux, uy (and uz when w is not null) of the internal nodes nodes[1..n]
// from the six values per node of disps.
void gather_displacements(const std::int32_t *nodes, int n, const double *disps, double *u, double *v, double *w)
{
    for (int i = 1; i <= n; ++i) {
        const double *p = disps + static_cast<std::int64_t>(nodes[i] - 1) * 6 + 1;
        u[i] = p[0];
        v[i] = p[1];
        if (w)
            w[i] = p[2];
    }
}

} // namespace

void il_element(double *ve, std::int32_t *flag, const std::int32_t *nodes, const double *MP, const double *GP,
                const char *type_name, const double *coords, std::int32_t d, const double *disps,
                std::int32_t group, std::int32_t element, std::int32_t material)
{
    *flag = 0;
    const std::int32_t code = eltype_code_from_name(type_name);
    if (code != ET_2DPS4 && code != ET_2DPS8 && code != ET_3DSOL20 && code != ET_3DSOL15)
        stop_with_error("not implemented element type found");
    if (!MP)   // no material values: no vector
        return;
    const int n = eltype_node_count(code);
    const double E = MP[0], nu = MP[1];
    double x[kMaxNodes + 1], y[kMaxNodes + 1], z[kMaxNodes + 1];
    double u[kMaxNodes + 1], v[kMaxNodes + 1], w[kMaxNodes + 1];
    if (code == ET_2DPS4 || code == ET_2DPS8) {
        // job data: plane-stress factors and thicknesses the kernel can use
        check_elastic_material(ElasticLaw::plane_stress, E, nu, group, material, kDispatcher);
        if (!GP)
            stop_element(element, group, "has no geometric values");
        check_thicknesses(group, element, GP, n, kDispatcher);
        double t[kMaxNodes + 1];
        node_thicknesses(GP, n, t);
        gather_element_coordinates(nodes, n, coords, d, x, y, nullptr);
        gather_displacements(nodes, n, disps, u, v, nullptr);
        const double g = (1.0 - nu) / 2.0, e = E / (1.0 - nu * nu);
        if (code == ET_2DPS4)
            il_2DPS4(ve, x, y, u, v, t, nu, g, e, group, element);
        else
            il_2DPS8(ve, x, y, u, v, t, nu, g, e, group, element);
    } else {
        // job data: solid factors the kernel can use (nu = 0 included)
        check_elastic_material(ElasticLaw::plane_strain, E, nu, group, material, kDispatcher);
        double ca, cb, c;
        solid_material_factors(E, nu, &ca, &cb, &c);
        gather_element_coordinates(nodes, n, coords, d, x, y, z);
        gather_displacements(nodes, n, disps, u, v, w);
        if (code == ET_3DSOL20)
            il_3DSOL20(ve, x, y, z, u, v, w, ca, cb, c, group, element);
        else
            il_3DSOL15(ve, x, y, z, u, v, w, ca, cb, c, group, element);
    }
    *flag = 1;
}

void assemble_internal_loads(double *vector, const char *job, std::int32_t lc, std::int32_t highest_node)
{
    const GLV &glv = run_context.glv;
    const std::int32_t version = run_context.data_version;
    const LoadModelState &state = load_model_state;
    const std::int32_t neq = state.neq;
    const std::vector<std::int32_t> &renumbering = state.renumbered_nodes;
    const int axisymmetric = glv[24] == 1 ? 1 : 0;

    // -- 1. current state, positions, values --
    const std::int32_t d = glv[24] == 3 ? 3 : 2;
    const std::vector<double> coords = read_incr_coort(renumbering, highest_node, d, lc, job);
    const std::vector<double> disps = read_deflt(renumbering, highest_node, 6, lc, job, 61);
    const std::vector<std::int32_t> idx1 = read_prop_index(job, "IDX1", glv[71], version);
    const std::vector<std::int32_t> idx2 = read_prop_index(job, "IDX2", glv[72], version);
    const std::vector<double> mp = read_properties(job, "MP", glv[30], version);
    const std::vector<double> gp = read_properties(job, "GP", glv[31], version);
    const std::int64_t nidx1 = idx1.empty() ? 0 : static_cast<std::int64_t>(idx1.size()) - 1;
    const std::int64_t nidx2 = idx2.empty() ? 0 : static_cast<std::int64_t>(idx2.size()) - 1;

    std::int32_t list[kMaxNodes + 1];
    std::int32_t input[kMaxNodes + 1];   // input numbers of the list's nodes
    std::int32_t eqs[6 * kMaxNodes + 1];   // any type's freedoms, also of a group il_element refuses
    double ve[kMaxVector + 1];

    for (std::int32_t g = 1; g <= glv[52]; ++g) {
        // -- 2. the group: rows, auxiliary types, type row --
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, g, header, version);
        const char *type_name = header.eltype.c_str();
        if (is_auxiliary_group_type(type_name))
            continue;
        const std::int32_t code = eltype_code_from_name(type_name);
        if (code < 0)
            stop_with_error("undefined element type");
        const EltypeRow &type = eltype_table[code];
        const int nnode = eltype_node_count(code);
        const int step = eltype_layout_step(code);
        // rule: the rows hold the type's nodes at the type's stride
        if (header.layout != type.node_layout || step < 1 || 3 + step * (nnode - 1) > kMaxValuesPerElement ||
            nnode > kMaxNodes) {
            char text[200];
            std::snprintf(text, sizeof text, "wrong node layout %d for element type '%s' in group %d", header.layout,
                          type_name, g);
            stop_with_error(text);
        }
        const int ngeo = geometric_count(code);
        const bool spatial = type.structural_flags[2] > 0;
        int directions[6], nflags = 0;   // the type's freedoms per node
        for (int k = 0; k < 6; ++k)
            if (type.structural_flags[k] > 0)
                directions[nflags++] = k;

        // -- the elements --
        for (std::int32_t e = 1; e <= header.element_count && e < static_cast<std::int32_t>(rows.size()); ++e) {
            const ElementRow &row = rows[static_cast<std::size_t>(e)];
            // -- node list: internal numbers of nodes of the model --
            for (int i = 1; i <= nnode; ++i) {
                const std::int32_t node = row[static_cast<std::size_t>(3 + (i - 1) * step)];
                list[i] = internal_element_node(node, renumbering, highest_node, e, g);
                input[i] = node;
            }
            // -- current coordinates of the nodes --
            // job data: a spatial element in a job of two coordinates per node
            if (spatial && d < 3)
                stop_element(e, g, "needs three coordinates per node");
            check_element_coordinates(coords.data(), d, list, input, nnode, e, g, kDispatcher);
            // -- material and geometric values: E and nu, the plane-stress types' node thicknesses --
            const double *MP = row[1] >= 1 ? element_property_values(idx1, nidx1, row[1], mp, kMaterialValues, e, g,
                                                                     "has no material values", kDispatcher)
                                           : nullptr;
            const double *GP = ngeo > 0 ? element_property_values(idx2, nidx2, row[2], gp, ngeo, e, g,
                                                                  "has no geometric values", kDispatcher)
                                        : nullptr;

            // -- 3. the element's vector at its equations --
            element_equation_numbers(list, eqs, nnode, type.structural_flags, state.freelist, highest_node);
            std::int32_t flag = 0;
            il_element(ve, &flag, list, MP, GP, type_name, coords.data(), d, disps.data(), g, e, row[1]);
            if (flag == 0)
                continue;
            for (std::int32_t k = 1; k <= eqs[0]; ++k) {
                const std::int32_t eq = eqs[k];
                if (eq <= 0)
                    continue;   // a freedom the node does not carry
                // rule: the free list and GLV 2 agree (checked when make_loads read them)
                if (eq > neq)
                    stop_with_error_named("unexpected error, equation out of range,", kAssembler);
                vector[eq] += ve[k];
                if (!std::isfinite(vector[eq]))
                    stop_non_finite(lc, input[(k - 1) / nflags + 1], directions[(k - 1) % nflags], axisymmetric);
            }
        }
    }
}

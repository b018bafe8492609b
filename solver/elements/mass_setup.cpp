// solver/elements/mass_setup.cpp — the lumped mass set-up: setup_mass,
// create_mass_file, assemble_element_masses, ma_element (the per-type mass
// dispatch by type name) and add_nodal_masses.
//
// The mass vector (n + 1 doubles for n equations) is held whole in memory;
// MASS is pre-sized with zeros before any element is computed, so that a
// full disk shows before the work.  Groups are read and released one at a
// time.  Element data that would hand a kernel a null or dangling pointer
// (missing material or geometric values, undefined nodes) stops the run with
// a message that names the element and its group.
#include "solver/elements/mass_setup.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/bigendian.h"
#include "common/memory.h"
#include "solver/elements/axisymmetric_elements.h"
#include "solver/elements/beams.h"
#include "solver/elements/continuum_checks.h"
#include "solver/elements/element_types.h"
#include "solver/elements/hexa_solids.h"
#include "solver/elements/plane_elements.h"
#include "solver/elements/shells.h"
#include "solver/elements/tetra_wedge_solids.h"
#include "solver/elements/trusses_springs.h"
#include "solver/equations/freedom_tables.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/thermal_loads.h"
#include "solver/frame/work_files.h"

namespace {

// Frees a private_calloc block at scope end, also while the error exit
// unwinds.
struct PrivateBlock {
    void operator()(void *p) const { private_free(p); }
};
using FreelistPtr = std::unique_ptr<FreelistEntry[], PrivateBlock>;
using VectorPtr = std::unique_ptr<double[], PrivateBlock>;

constexpr int kMaxListNodes = 32;   // node list places: at most 20 nodes, beam extras

// Stops with "Element <e> of group <g> <what> ('<routine>')".
[[noreturn]] void stop_element(std::int32_t element, std::int32_t group, const std::string &what,
                               const char *routine)
{
    char text[320];
    std::snprintf(text, sizeof text, "Element %d of group %d %s ('%s')", element, group, what.c_str(), routine);
    stop_with_error(text);
}

}  // namespace

int mass_geometric_count(std::int32_t code)
{
    switch (code) {
    case ET_2DTRUSS:
    case ET_3DTRUSS:
        return 1;   // area
    case ET_2DBEAM:
        return 1;   // area
    case ET_3DBEAM:
        return 3;   // area, Iz, Iy
    case ET_2DPS4:
    case ET_3DSH4:
        return 4;   // node thicknesses
    case ET_2DPS3:
    case ET_3DSH3:
        return 3;
    default:
        return 0;
    }
}

int ma_element(double *m, std::int32_t *success, const std::int32_t *nodes, const double *MP, const double *GP,
               const char *type_name, const double *coords, std::int32_t d, std::int64_t nnode,
               std::int32_t group, std::int32_t element)
{
    static const char *const routine = "ma_element";
    const std::int32_t code = eltype_code_from_name(type_name);
    *success = 0;

    // -- types with a mass routine --
    bool served = false;
    switch (code) {
    case ET_2DTRUSS: case ET_3DTRUSS: case ET_2DBEAM: case ET_3DBEAM: case ET_2DPS4: case ET_2DPN4:
    case ET_2DPS3: case ET_2DPN3: case ET_AXSOL4: case ET_AXSOL3: case ET_3DSOL8: case ET_3DSOL8T:
    case ET_3DSOL4: case ET_3DSOL6: case ET_3DSH4: case ET_3DSH3:
        served = true;
        break;
    default:
        break;
    }

    // -- material and density --
    // rule: 2DPSO4's third material value is not a density; it has no mass
    if (code == ET_2DPSO4)
        stop_with_error("not implemented element type found");
    if (!MP) {
        // rule: the springs read no material and carry no mass
        if (code == ET_3DSPTRAN || code == ET_3DSPROT)
            return 0;
        if (served)
            stop_element(element, group, "has no material values", routine);
        stop_with_error("not implemented element type found");
    }
    // rule: a density of exactly 0 makes the element massless
    if (MP[2] == 0.0)
        return 0;
    if (!served)
        stop_with_error("not implemented element type found");
    const double rho = MP[2];
    const int ngeo = mass_geometric_count(code);
    if (ngeo > 0 && !GP)
        stop_element(element, group, "has no geometric values", routine);

    // -- node coordinates of the nodes the routine needs --
    int ngather = eltype_node_count(code);
    if (code == ET_3DBEAM)
        ngather = 3;   // with the orientation node
    const bool spatial = d == 3;
    double x[21] = {}, y[21] = {}, z[21] = {};
    assert(ngather <= 20);
    for (int i = 1; i <= ngather; ++i) {
        const std::int32_t node = nodes[i];
        bool ok = coords && node >= 1 && node <= nnode;
        if (ok) {
            const double *c = coords + static_cast<std::int64_t>(node - 1) * d + 1;
            x[i] = c[0];
            y[i] = c[1];
            if (spatial)
                z[i] = c[2];
            ok = x[i] < 1e19 && y[i] < 1e19 && (!spatial || z[i] < 1e19);
        }
        if (!ok)
            stop_element(element, group, "refers to node " + std::to_string(node) + " without coordinates",
                         routine);
    }
    // rule: the spatial types need three coordinates per node
    const bool needs_z = code == ET_3DTRUSS || code == ET_3DBEAM || code == ET_3DSOL8 || code == ET_3DSOL8T ||
                         code == ET_3DSOL4 || code == ET_3DSOL6 || code == ET_3DSH4 || code == ET_3DSH3;
    if (needs_z && !spatial)
        stop_element(element, group, "needs three coordinates per node", routine);

    // -- node thicknesses of the shells and plane-stress elements (t[k] = GP[k - 1]) --
    double t[5] = {};
    if (code == ET_3DSH3 || code == ET_3DSH4 || code == ET_2DPS3 || code == ET_2DPS4) {
        // rule: an element of thickness 0 has no mass to scale its diagonal
        // to, a negative one a negative mass, an infinite one an infinite
        // mass
        check_thicknesses(group, element, GP, ngeo, routine);
        for (int k = 1; k <= ngeo; ++k)
            t[k] = GP[k - 1];
    }

    // -- the type's routine (those of several points report a folded element) --
    bool one_sign = true;
    switch (code) {
    case ET_2DTRUSS: ma_2DTRUSS(m, x, y, GP[0], rho); break;
    case ET_3DTRUSS: ma_3DTRUSS(m, x, y, z, GP[0], rho); break;
    case ET_2DBEAM: ma_2DBEAM(m, x, y, GP[0], rho); break;
    case ET_3DBEAM: ma_3DBEAM(m, x, y, z, GP[0], GP[2], GP[1], rho); break;
    case ET_2DPS4: one_sign = ma_2DPS4(m, x, y, t, rho); break;
    case ET_2DPN4: one_sign = ma_2DPN4(m, x, y, rho); break;
    case ET_2DPS3: ma_2DPS3(m, x, y, t, rho); break;
    case ET_2DPN3: ma_2DPN3(m, x, y, rho); break;
    case ET_AXSOL4: one_sign = ma_AXSOL4(m, x, y, rho); break;
    case ET_AXSOL3: ma_AXSOL3(m, x, y, rho); break;
    case ET_3DSOL8:
    case ET_3DSOL8T: one_sign = ma_3DSOL8(m, x, y, z, rho); break;
    case ET_3DSOL4: ma_3DSOL4(m, x, y, z, rho); break;
    case ET_3DSOL6: one_sign = ma_3DSOL6(m, x, y, z, rho); break;
    case ET_3DSH4: ma_3DSH4(m, x, y, z, t, rho); break;
    case ET_3DSH3: ma_3DSH3(m, x, y, z, t, rho); break;
    default: assert(false); break;
    }
    // rule: an element folded over itself (det J of both signs) has no
    // volume of its own to give a mass
    if (!one_sign)
        stop_jacobian_sign_change(group, element, routine);
    *success = 1;
    return 0;
}

void assemble_element_masses(double *mass, const char *job, std::int32_t highest_node,
                             const FreelistEntry *freelist, const std::vector<std::int32_t> &renumbering)
{
    static const char *const routine = "assemble_element_masses";
    const GLV &glv = run_context.glv;
    const std::int32_t version = run_context.data_version;
    const std::int32_t n = glv[2];

    // -- model arrays: coordinates in internal order, positions, values --
    const std::int32_t d = glv[24] == 3 ? 3 : 2;   // 1 (axisymmetric) and 2 (plane): two per node
    const std::vector<double> coords = read_renum_coors(renumbering, highest_node, d, job, version);
    const std::int64_t ncoord_nodes = static_cast<std::int64_t>(coords.size() - 1) / d;
    const std::vector<std::int32_t> idx1 = read_prop_index(job, "IDX1", glv[71], version);
    const std::vector<std::int32_t> idx2 = read_prop_index(job, "IDX2", glv[72], version);
    const std::vector<double> mp = read_properties(job, "MP", glv[30], version);
    const std::vector<double> gp = read_properties(job, "GP", glv[31], version);
    const std::int64_t nidx1 = idx1.empty() ? 0 : static_cast<std::int64_t>(idx1.size()) - 1;
    const std::int64_t nidx2 = idx2.empty() ? 0 : static_cast<std::int64_t>(idx2.size()) - 1;

    std::int32_t list[kMaxListNodes + 1];
    std::int32_t eqs[6 * kMaxListNodes + 1];
    double m[6 * kMaxListNodes + 1];

    for (std::int32_t g = 1; g <= glv[52]; ++g) {
        // -- one group: header and rows --
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, g, header, version);
        if (is_auxiliary_group_type(header.eltype.c_str()))
            continue;
        const std::int32_t code = eltype_code_from_name(header.eltype.c_str());
        if (code < 0)
            stop_with_error("undefined element type");
        const int nodes = header.layout / 1000;
        const int step = header.layout % 1000;
        // rule: the node entries must lie inside an element row
        if (nodes < 1 || nodes > 20 || step < 1 || 3 + (nodes - 1) * step > kMaxValuesPerElement) {
            char text[160];
            std::snprintf(text, sizeof text, "node layout %d of group %d does not fit its element rows ('%s')",
                          header.layout, g, routine);
            stop_with_error(text);
        }
        const int ngeo = mass_geometric_count(code);

        for (std::int32_t e = 1; e <= header.element_count && e < static_cast<std::int32_t>(rows.size()); ++e) {
            const ElementRow &row = rows[e];
            // -- node list: internal numbers, beam extras --
            auto internal = [&](std::int32_t input) {
                // rule: an element node must be a node of the model
                if (input < 1 || input > highest_node)
                    stop_element(e, g, "refers to undefined node " + std::to_string(input), routine);
                return renumbering[input];
            };
            for (int i = 0; i <= kMaxListNodes; ++i)
                list[i] = 0;
            for (int i = 1; i <= nodes; ++i)
                list[i] = internal(row[3 + (i - 1) * step]);
            if (code == ET_3DBEAM) {
                list[nodes + 1] = internal(row[7]);
                list[nodes + 2] = row[4];
                list[nodes + 3] = row[6];
            } else if (code == ET_2DBEAM) {
                list[nodes + 1] = row[4];
                list[nodes + 2] = row[6];
            }
            element_equation_numbers(list, eqs, nodes, eltype_table[code].structural_flags, freelist, highest_node);

            // -- material and geometric values (null when the number is below 1) --
            const double *MP = nullptr;
            if (row[1] >= 1) {
                // rule: the values must exist: six per material
                const std::int64_t pos = row[1] <= nidx1 ? idx1[row[1]] : -1;
                if (pos < 0 || pos + 6 > static_cast<std::int64_t>(mp.size()))
                    stop_element(e, g, "has no material values", routine);
                MP = mp.data() + pos;
            }
            const double *GP = nullptr;
            if (row[2] >= 1 && ngeo > 0) {
                const std::int64_t pos = row[2] <= nidx2 ? idx2[row[2]] : -1;
                if (pos < 0 || pos + ngeo > static_cast<std::int64_t>(gp.size()))
                    stop_element(e, g, "has no geometric values", routine);
                GP = gp.data() + pos;
            }

            // -- element masses into the mass vector --
            std::int32_t success = 0;
            ma_element(m, &success, list, MP, GP, header.eltype.c_str(), coords.data(), d, ncoord_nodes, g, e);
            if (success != 1)
                continue;
            for (std::int32_t k = 1; k <= eqs[0]; ++k) {
                if (eqs[k] <= 0)
                    continue;   // a freedom the node does not carry
                // rule: the free list and GLV 2 must agree
                if (eqs[k] > n)
                    stop_element(e, g, "has equation " + std::to_string(eqs[k]) + " beyond the " +
                                           std::to_string(n) + " equations",
                                 routine);
                mass[eqs[k]] += m[k];
            }
        }
    }
}

void add_nodal_masses(double *mass, const char *job, std::int32_t axisymmetric, std::int32_t highest_node,
                      const FreelistEntry *freelist, const std::vector<std::int32_t> &renumbering)
{
    const GLV &glv = run_context.glv;
    const bool plane = glv[24] == 1 || glv[24] == 2;

    // -- the entries: inline table (node i at i) or the NMASS records --
    std::vector<NodalMassRecord> records;
    std::int32_t count = 0;
    if (run_context.inline_job) {
        const std::int64_t *block = run_context.memjob;
        const double *table = block ? memjob_pointer<const double>(block, memjob_slot::nmass) : nullptr;
        const std::int64_t nodes = block ? block[memjob_slot::nmass_nodes] : 0;
        if (table && nodes > 0) {
            records.resize(static_cast<std::size_t>(nodes) + 1);
            for (std::int64_t i = 1; i <= nodes; ++i) {
                NodalMassRecord &r = records[static_cast<std::size_t>(i)];
                r.node = static_cast<std::int32_t>(i);
                r.mass = table[4 * i];
                r.inertia[0] = table[4 * i + 1];
                r.inertia[1] = table[4 * i + 2];
                r.inertia[2] = table[4 * i + 3];
            }
            count = static_cast<std::int32_t>(nodes);
        }
    } else {
        records = read_compact_nodalmass(job, count, run_context.data_version);
    }

    // -- each entry at the node's freedoms --
    for (std::int32_t i = 1; i <= count && i < static_cast<std::int32_t>(records.size()); ++i) {
        const NodalMassRecord &r = records[i];
        if (r.node < 1 || r.node > highest_node) {
            print_messagef("%s%ld%s\n", "node ", static_cast<long>(r.node), " not defined -- mass ignored");
            continue;
        }
        const std::int32_t internal = renumbering[r.node];
        const FreelistEntry &entry = freelist[internal >= 1 && internal <= highest_node ? internal : 0];
        const double values[6] = {r.mass, r.mass, plane ? 0.0 : r.mass, r.inertia[0], r.inertia[1], r.inertia[2]};
        for (int j = 0; j < 6; ++j) {
            if (values[j] == 0.0)
                continue;
            if (entry.codes[j] == 0) {
                print_messagef("%s%ld%s%s%s\n", "node ", static_cast<long>(r.node), " freedom '",
                               freedom_name(j, axisymmetric), "' not defined -- mass ignored");
                continue;
            }
            const std::int32_t eq = freelist_equation(entry, j);
            // rule: the free list and GLV 2 must agree
            if (eq < 1 || eq > glv[2]) {
                char text[160];
                std::snprintf(text, sizeof text, "node %d has equation %d beyond the %d equations ('%s')", r.node,
                              eq, glv[2], "add_nodal_masses");
                stop_with_error(text);
            }
            mass[eq] += values[j];
        }
    }
}

std::FILE *create_mass_file(std::int64_t n, const char *job, const char *key)
{
    std::string path;
    make_stiff_filename(path, job, key, run_context.data_version);
    std::FILE *file = nullptr;
    fileopen(file, path, "w+b");
    if (!file)
        stop_with_error("can't open " + path);   // reached only when the error routine returns
    if (write_zero_blocks(file, n) == -1) {
        // rule: the whole vector must fit before any element is computed
        std::fclose(file);
        std::remove(path.c_str());
        stop_with_error("not enough disc space for mass file");
    }
    std::rewind(file);
    return file;
}

int setup_mass(const char *job)
{
    print_message("\nErstellung der Massenmatrix:\n");

    // -- global variables, free list --
    read_global_variables(job, run_context.glv, run_context.data_version);
    const GLV &glv = run_context.glv;
    const std::int32_t highest_node = glv[1];
    const std::int32_t n = glv[2];
    const std::int32_t axisymmetric = glv[24] == 1 ? 1 : 0;
    FreelistPtr freelist(read_freelist(job, highest_node, 1, run_context.data_version));
    check_freelist_equations(job, n, highest_node, 1, run_context.data_version, "setup_mass");

    // -- storage: the inline vector or the pre-sized MASS file --
    std::int64_t *block = run_context.memjob;
    double *inline_vector = nullptr;
    std::FILE *file = nullptr;
    if (run_context.inline_job) {
        if (!block)
            stop_with_error("memjob not defined");
        if (block[memjob_slot::mass_count] != 0) {
            if (double *old = memjob_pointer<double>(block, memjob_slot::mass))
                private_free(old);
        }
        block[memjob_slot::mass_count] = 0;
        memjob_set_pointer(block, memjob_slot::mass, nullptr);
        inline_vector = static_cast<double *>(private_calloc(static_cast<std::int64_t>(n) + 1, sizeof(double)));
        memjob_set_pointer(block, memjob_slot::mass, inline_vector);
        block[memjob_slot::mass_count] = n;
    } else {
        file = create_mass_file(n, job, "MASS");
    }
    StreamGuard file_guard(file);

    // -- renumbering, element masses, nodal masses --
    const std::vector<std::int32_t> renumbering = read_renumbered_nodes(job, highest_node, run_context.data_version);
    VectorPtr mass(static_cast<double *>(private_calloc(static_cast<std::int64_t>(n) + 1, sizeof(double))));
    assemble_element_masses(mass.get(), job, highest_node, freelist.get(), renumbering);
    if (glv[26] == 1)
        add_nodal_masses(mass.get(), job, axisymmetric, highest_node, freelist.get(), renumbering);

    // -- store --
    if (inline_vector) {
        for (std::int32_t k = 1; k <= n; ++k)
            inline_vector[k] = mass[k];
    } else {
        writepart(file, 0, n, mass.get());
        file_guard.close();
    }
    return 0;
}

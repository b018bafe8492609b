// solver/analyses/thermal_setup.cpp — the check of the prescribed
// temperatures, the heat freedom tables, the block assembly of the
// conduction matrix and the files of the heat set-up.
//
// Memory stays at one block buffer plus a few arrays of n; the capacity
// vector is collected from the element values while the blocks are formed.
#include "solver/analyses/thermal_setup.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/analyses/thermal_conduction.h"
#include "solver/analyses/thermal_model.h"
#include "solver/elements/element_types.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/stiffness_partitions.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/slot_file_io.h"
#include "solver/frame/thermal_loads.h"
#include "solver/frame/tt_times.h"

namespace thermal {

// -- the check of the prescribed temperatures --

int check_prescribed_temp_nodes(const char *job, GLV &glv, int transient, int report)
{
    const std::int32_t version = run_context.data_version;
    const std::int32_t nodes = glv[1];
    std::int32_t cases = glv[6];
    // Without load cases nothing can be prescribed. GLV[38] is set to 0 so that a count from an
    // earlier check does not remain.
    if (cases < 1) {
        glv[38] = 0;
        return 0;
    }
    const std::vector<LoadIndices> indices = read_thload_indices(job, cases, version);
    // The index is read for the full number of cases; the reduction to one case affects the loops
    // after it.
    if (transient && cases > 1) {
        print_message("Warning: only the first loadcase is used for thermal transient analysis.\n");
        cases = 1;
    }
    bool any = false;
    for (std::int32_t j = 1; j <= cases; ++j)
        any = any || indices[static_cast<std::size_t>(j)].flag[0] != 0;
    if (!any) {
        glv[38] = 0;
        return 0;
    }

    // -- first pass: the listed nodes and the nodes with a value --
    const std::size_t size = static_cast<std::size_t>(nodes > 0 ? nodes : 0) + 1;
    // listed marks nodes with an entry of whatever value, valued those with a value below 1e19 in
    // at least one case. The first gives the count in GLV[38], the second serves the report.
    std::vector<unsigned char> listed(size, 0), valued(size, 0);
    for (std::int32_t j = 1; j <= cases; ++j) {
        // A case without the flag is passed over before its file is read. It leads to a message
        // when report is set, and the run goes on.
        if (!indices[static_cast<std::size_t>(j)].flag[0]) {
            if (report)
                print_messagef("%s%ld\n", "ERROR: no prescribed displacements for load case ", static_cast<long>(j));
            continue;
        }
        std::int32_t count = 0;
        const std::vector<NodeScalarRecord> entries = read_compact_prescribed_temps(job, j, count, version);
        for (std::int32_t i = 1; i <= count; ++i) {
            const NodeScalarRecord &r = entries[static_cast<std::size_t>(i)];
            // Node numbers come from a file and are used as indices below, so those outside the
            // model are skipped and do not count.
            if (r.node < 1 || r.node > nodes)
                continue;
            listed[static_cast<std::size_t>(r.node)] = 1;
            if (r.value < 1e19)
                valued[static_cast<std::size_t>(r.node)] = 1;
        }
    }
    std::int32_t total = 0;
    // The marks are 0 or 1, so a node listed in several cases counts once: nodes 3 and 5 in case 1
    // with 5 and 9 in case 2 give 3.
    for (std::size_t i = 1; i < size; ++i)
        total += listed[i];
    glv[38] = total;

    // -- second pass: a node with a value somewhere but none in load case j --
    if (!report)
        return 0;
    bool heading = false;
    std::vector<unsigned char> here(size, 0);
    for (std::int32_t j = 1; j <= cases; ++j) {
        if (!indices[static_cast<std::size_t>(j)].flag[0])
            continue;
        // The marks belong to one load case. Without the reset, a value from case 1 would hide a
        // gap in case 2.
        std::fill(here.begin(), here.end(), 0);
        std::int32_t count = 0;
        const std::vector<NodeScalarRecord> entries = read_compact_prescribed_temps(job, j, count, version);
        for (std::int32_t i = 1; i <= count; ++i) {
            const NodeScalarRecord &r = entries[static_cast<std::size_t>(i)];
            if (r.node >= 1 && r.node <= nodes && r.value < 1e19)
                here[static_cast<std::size_t>(r.node)] = 1;
        }
        for (std::size_t i = 1; i < size; ++i) {
            // If node 5 has a value in case 1 and is absent from case 2, or has 1e19 or more
            // there, it is reported for case 2. A node that has no value in any treated case is
            // not reported.
            if (!valued[i] || here[i])
                continue;
            // The heading waits for the first finding, so a consistent input prints nothing here.
            if (!heading) {
                print_messagef("%s%s\n", "ERROR: the following nodes should be ",
                               "prescribed in the listed load cases:");
                heading = true;
            }
            print_messagef("  %s%ld%s%ld\n", "node:", static_cast<long>(i), ", load case:", static_cast<long>(j));
        }
    }
    return 0;
}

// Updates GLV[38] in the job's global variables file. It has to run before thsetup, which reads
// the file again and collects the prescribed temperatures by that count.
int check_prescribed_temps(const char *job, int transient)
{
    GLV &glv = run_context.glv;
    read_global_variables(job, glv, run_context.data_version);
    check_prescribed_temp_nodes(job, glv, transient, solver_options.check_input);
    write_global_variables(job, glv, run_context.data_version);
    return 0;
}

// -- the heat freedom tables --

std::int32_t make_heat_dof_tables(const char *job, std::int32_t groups)
{
    SetupContext &c = setup_context;
    // The count continues from the records already stored and is kept in 64 bits, so that it can
    // pass the 32-bit limit without wrapping before it is tested.
    std::int64_t records = element_record_count();
    std::vector<std::int32_t> words;
    for (std::int32_t g = 1; g <= groups; ++g) {
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, g, header, run_context.data_version);
        // Auxiliary groups are dropped before the type lookup and so add neither records nor
        // freedoms.
        if (is_auxiliary_group_type(header.eltype.c_str()))
            continue;
        const std::int32_t code = eltype_code_from_name(header.eltype.c_str());
        if (code < 0) {
            const std::string text = "undefined element type '" + header.eltype + "' for group " + std::to_string(g);
            stop_with_error(text);
        }
        const EltypeRow &type = eltype_table[code];
        const std::int32_t q = header.values_per_element;
        const int nodes = eltype_node_count(code);
        const int step = eltype_layout_step(code);
        // The last part tests the position of the last node: four nodes with step 1 need words up
        // to kRecFirstNode + 3, which must not exceed q. The node loop below indexes the row
        // without a further test and depends on this.
        if (header.layout != type.node_layout || step < 1 || kRecFirstNode + step * (nodes - 1) > q) {
            char text[200];
            std::snprintf(text, sizeof text, "wrong node layout %d for element type '%s' in group %d", header.layout,
                          header.eltype.c_str(), g);
            stop_with_error(text);
        }
        for (std::int32_t e = 1; e <= header.element_count; ++e) {
            const ElementRow &row = rows[static_cast<std::size_t>(e)];
            // The record has the same shape as that of group_element_record, but its node entries
            // are replaced by internal numbers below, because the assembly works on equations.
            words.assign(static_cast<std::size_t>(q) + 3, 0);
            words[0] = code;
            for (std::int32_t v = 1; v <= q; ++v)
                words[static_cast<std::size_t>(v)] = row[static_cast<std::size_t>(v)];
            for (int k = 0; k < nodes; ++k) {
                const std::size_t at = static_cast<std::size_t>(kRecFirstNode + step * k);
                // The function stops on a node that is undefined or has no internal number, so m
                // can index the free list directly.
                const std::int32_t m = heat_internal_node(c.renumbered_nodes, c.nodes, row[at], e, g);
                words[at] = m;
                FreelistEntry &entry = c.freelist[static_cast<std::size_t>(m)];
                // The bit is set with OR, so elements that share a node add up their freedoms and
                // the order of the groups does not matter. No equation numbers exist yet;
                // number_dofs follows once the flags of all groups are in place.
                for (int d = 0; d < 6; ++d)
                    if (type.thermal_flags[d])
                        entry.codes[d] = static_cast<std::int8_t>(entry.codes[d] | 1);
            }
            words[static_cast<std::size_t>(q) + 1] = g;
            words[static_cast<std::size_t>(q) + 2] = e;
            add_element_record(words.data(), q + 3);
            ++records;
        }
    }
    // Tested before the cast to 32 bits, which could otherwise turn a large count into a wrong
    // one.
    if (records > INT32_MAX)
        stop_with_error_named("too many elements", "make_heat_dof_tables");
    c.element_count = static_cast<std::int32_t>(records);
    return c.element_count;
}

// The one place that ties the element lists to the thermal flags. Column heights, bounds and
// assembly all go through it and so agree on the freedoms; a different selection in one of them
// could address entries outside the profile.
void element_heat_dofs(std::int64_t element, std::int32_t *list, int mode, std::int32_t first, std::int32_t last)
{
    element_flagged_dofs(element, &EltypeRow::thermal_flags, list, mode, first, last, "element_heat_dofs");
}

void element_dof_bounds(std::int32_t count)
{
    // element_heat_dofs is handed over as a callback, so the range of an element comes from the
    // same list that its assembly uses.
    element_dof_range_of(count, element_heat_dofs);
}

// -- the block assembly --

void add_element_to_block(std::int64_t element, packed_element_matrix ke, double *block, const std::int64_t *offsets,
                          std::int32_t first, std::int32_t last)
{
    // The list is limited to the equations first to last, since the block holds no other columns.
    // An element that reaches over a block boundary is therefore added in parts, once for each
    // block it touches.
    std::int32_t list[kFreedomListSize];
    element_heat_dofs(element, list, 1, first, last);
    // The matrix is moved on, so the caller's ke is given up and has to be formed again for the
    // next block.
    add_listed_element_to_block(element, std::move(ke), list, block, offsets, first);
}

void add_capacity_to_vector(std::int64_t element, const LumpedCapacity &lumped, double *capacity, std::int32_t first,
                            std::int32_t last)
{
    std::int32_t list[kFreedomListSize];
    // The complete list is needed, because lumped[i] belongs to the i-th freedom of the element
    // and a shortened list could shift the pairing. The limits are applied in the loop instead.
    element_heat_dofs(element, list, 0, 0, 0);
    for (int i = 1; i <= list[0] && static_cast<std::size_t>(i) < lumped.size(); ++i) {
        const std::int32_t e = list[i];
        // An element over several blocks comes here once per block, and this test keeps its values
        // from being added twice. With equations 8 and 12 and blocks 1 to 10 and 11 to 20, the
        // value for 8 is added in the first block and that for 12 in the second.
        if (e >= first && e <= last)
            capacity[e] += lumped[static_cast<std::size_t>(i)];
    }
}

// Forms the matrix block by block in ascending columns, each block being complete before it is
// written. Elements must already be sorted and their bounds known. The function closes stream
// itself, so the caller must not close it again; a null capacity leaves out the capacity part.
void assemble_conduction_blocks(std::FILE *stream, const std::vector<std::int64_t> &kcols, std::int64_t bytes,
                                std::int32_t n, std::int32_t element_count, ThermalPrescribedList &prescribed,
                                double dt, double *capacity)
{
    const SetupContext &c = setup_context;
    const std::int64_t B = stiffness_block_length(bytes, kcols, n);
    // A matrix smaller than the budget needs no more than its own length, which kcols[0] holds.
    std::vector<double> buffer(static_cast<std::size_t>(std::min(B, kcols[0])));
    std::vector<double> oversized;
    std::vector<std::int64_t> offsets;
    std::int64_t flat = 0;
    std::int32_t start_element = 1;
    std::int32_t first = 1;
    while (first <= n) {
        print_messagef("freedom %ld (of %ld)\n", static_cast<long>(first), static_cast<long>(n));
        const std::int64_t base = kcols[static_cast<std::size_t>(first)];
        std::int32_t last = first;
        // kcols[last + 2] is the end of the next column, so a column is taken only if it fits
        // whole. With B = 10 and addresses 1, 2, 5, 9, 14 from kcols[1] on, the ends give 4, 8 and
        // 13: columns 1 to 3 form a block of length 8 and column 4 opens the next one.
        while (last < n && kcols[static_cast<std::size_t>(last) + 2] - base <= B)
            ++last;
        const std::int64_t length = kcols[static_cast<std::size_t>(last) + 1] - base;
        double *block = buffer.data();
        // The first column of a block is taken without a test, so that the loop moves on even when
        // that column alone exceeds B.
        if (length > B) {   // one column longer than the budget: a buffer of its own
            oversized.assign(static_cast<std::size_t>(length), 0.0);
            block = oversized.data();
        } else {
            // The buffer still holds the block before this one, and the assembly adds to what it
            // finds.
            std::fill(buffer.begin(), buffer.begin() + length, 0.0);
        }
        const std::int32_t columns = last - first + 1;
        offsets.resize(static_cast<std::size_t>(columns) + 1);
        // Offsets count from the start of the block, so its first column has offset 0, and they
        // are indexed from 1 by the column's place in the block.
        for (std::int32_t k = 1; k <= columns; ++k)
            offsets[static_cast<std::size_t>(k)] = kcols[static_cast<std::size_t>(first + k - 1)] - base;

        // -- conduction and films, then the penalties on them alone --
        while (start_element <= element_count && c.max_freedom[static_cast<std::size_t>(start_element)] < first)
            ++start_element;
        for (std::int32_t el = start_element; el <= element_count; ++el) {
            // Leaving the loop here is right only while the elements stand in ascending order of
            // their lowest freedom, which is what the sort in thsetup is for. Without that order,
            // later elements would be lost.
            if (c.min_freedom[static_cast<std::size_t>(el)] > last)
                break;
            // The order says nothing about the highest freedom, so an element past start_element
            // may still end before this block.
            if (c.max_freedom[static_cast<std::size_t>(el)] < first)
                continue;
            thermal::add_element_to_block(el, form_conduction(el), block, offsets.data(), first, last);
        }
        // This has to stay between the two element loops: after the second one the block would
        // also contain the capacity terms, which depend on the time step.
        apply_prescribed_penalties(prescribed, block, offsets.data(), first, last);

        // -- capacity over the time step --
        if (capacity) {
            LumpedCapacity lumped;
            for (std::int32_t el = start_element; el <= element_count; ++el) {
                if (c.min_freedom[static_cast<std::size_t>(el)] > last)
                    break;
                if (c.max_freedom[static_cast<std::size_t>(el)] < first)
                    continue;
                // The call yields both forms of the capacity: the matrix goes into the block and
                // lumped into the vector. The matrix is moved away on the next line, while lumped
                // remains valid for the one after.
                packed_element_matrix ce = form_capacity(el, dt, lumped);
                thermal::add_element_to_block(el, std::move(ce), block, offsets.data(), first, last);
                add_capacity_to_vector(el, lumped, capacity, first, last);
            }
        }

        stiff_write(stream, flat, length, block, 0);
        // flat is the number of values written so far and thus the place of the next block in the
        // matrix.
        flat += length;
        if (length > B)
            std::vector<double>().swap(oversized);
        first = last + 1;
    }
    if (stream)
        std::fclose(stream);
}

// -- the files --

void write_th_kcols(const char *job, std::int32_t n, const std::vector<std::int64_t> &kcols)
{
    // The file holds n and then n + 1 addresses, the last of which marks the end of column n. For
    // n = 3 these are 5 integers or 20 bytes: 3, then kcols[1] to kcols[4]. The total in kcols[0]
    // is not stored, its place being taken by n.
    std::vector<unsigned char> bytes(4 * (static_cast<std::size_t>(n) + 2));
    put_be_int32(bytes.data(), n);
    for (std::int32_t j = 1; j <= n + 1; ++j)
        put_be_int32(bytes.data() + 4 * static_cast<std::size_t>(j),
                     static_cast<std::int32_t>(kcols[static_cast<std::size_t>(j)]));
    std::string path;
    make_thstiff_filename(path, job, "KCOLS", run_context.data_version);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "wb");
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    if (std::fclose(stream) != 0 || !ok)
        stop_with_error_named(path_message("Error writing file '%s'", path).c_str(), "write_th_kcols");
}

void write_capacity(const char *job, std::int32_t n, const double *capacity)
{
    std::string path;
    make_thstiff_filename(path, job, "CAPACITY", run_context.data_version);
    // The values 1 to n are written without a count, so a reader has to know n from elsewhere,
    // such as KCOLS or GLV[3].
    write_heat_vector_file(path, capacity, n, "write_capacity");
}

// -- the whole set-up --

int thsetup(const char *job, std::int32_t memory_mb, int transient)
{
    print_message("\nErstellung der Waermeleitmatrix:\n");
    // Refused before a folder is made or a file of the job is changed.
    if (run_context.inline_job)
        stop_with_error_named("Inline job not possible", "thsetup");
    const std::int32_t version = run_context.data_version;
    GLV &glv = run_context.glv;
    read_global_variables(job, glv, version);
    make_tmp_dir(job);
    make_thstiff_dir(job);
    // GLOBAL_K is rewritten: a factor recorded before is gone
    remove_thermal_factor_record(job);
    // dt stays 0 in a steady run, where the null capacity pointer below keeps it from being used.
    double dt = 0.0;
    if (transient) {
        make_thincr_dir(job);
        dt = read_tt_times(job, version).time_step;
    }
    const std::int32_t nodes = glv[1];
    const std::int32_t groups = glv[52];
    // These values serve as counts and sizes below, so they are tested before the first read or
    // allocation that depends on them.
    if (nodes < 1 || groups < 0 || glv[30] < 0 || glv[31] < 0 || glv[71] < 0 || glv[72] < 0 || glv[38] < 0)
        stop_with_error_named("wrong global variables,", "thsetup");
    const std::int32_t dim = heat_coordinates_per_node(glv);
    check_coordinate_count(job, nodes, dim, version, "thsetup");

    // -- freedoms, assembly order, profile --
    reset_setup_context();
    SetupContext &c = setup_context;
    c.nodes = nodes;
    c.coordinates_per_node = dim;
    c.renumbered_nodes = read_renumbered_nodes(job, nodes, version);
    c.freelist = alloc_freelist(nodes);
    const std::int32_t count = make_heat_dof_tables(job, groups);
    // Equations can be numbered only after make_heat_dof_tables has flagged the freedoms of the
    // groups, and the steps that follow need these numbers.
    const std::int32_t n = number_dofs(nodes);
    if (n < 1)
        stop_with_error_named("no active degrees of freedom in model,", "thsetup");
    // The bounds come before the sort, and both before the assembly, whose loops skip and stop by
    // the lowest and highest freedom of the elements.
    element_dof_bounds(count);
    sort_elements_for_assembly(count);
    std::vector<std::int32_t> heights = alloc_column_heights(n);
    std::int32_t list[kFreedomListSize];
    for (std::int32_t el = 1; el <= count; ++el) {
        // The complete list is taken here, as the profile must cover an element's couplings
        // wherever the block boundaries will fall.
        element_heat_dofs(el, list, 0, 0, 0);
        update_column_heights(heights, list);
    }
    const std::vector<std::int64_t> kcols = make_diagonal_addresses(heights, n);
    // The heights are no longer needed once the addresses exist, and their memory is released
    // before the blocks are allocated.
    std::vector<std::int32_t>().swap(heights);
    std::vector<double> capacity;
    if (transient)
        capacity.assign(static_cast<std::size_t>(n) + 1, 0.0);

    char size_text[64];
    std::snprintf(size_text, sizeof size_text, "%.1f", 8.0 * static_cast<double>(kcols[0]));
    *std::strchr(size_text, '.') = '\0';
    print_message(std::string("size of global conduction matrix = ") + size_text + " bytes\n");
    // The stop comes after the size has been printed and before the matrix file is created.
    if (solver_options.stop_after_size)
        stop_with_error("program stopped", 0);

    // closes the matrix file when the error exit unwinds before the
    // assembly has closed it
    struct MatrixStream {
        std::FILE *f = nullptr;
        ~MatrixStream()
        {
            if (f)
                std::fclose(f);
        }
    } matrix;
    // The partitioning is derived from the total length in kcols[0] and has to be set before the
    // first matrix file is opened.
    set_stiff_partitioning(job, kcols[0], 2);
    matrix.f = open_new_stiffness_file();

    // -- the tables the element routines read --
    c.node_coordinates = read_renum_coors(c.renumbered_nodes, nodes, dim, job, version);
    read_setup_property_tables(job, glv, version);
    heat_job_dimension = glv[24];

    ThermalPrescribedList prescribed =
        collect_prescribed_temps(glv[38], job, c.freelist, c.renumbered_nodes, nodes);
    assemble_conduction_blocks(matrix.f, kcols,
                               memory_mb > 0 ? static_cast<std::int64_t>(memory_mb) * 1048576 : 600000, n, count,
                               prescribed, dt, transient ? capacity.data() : nullptr);
    // Clearing the pointer keeps the destructor of matrix from closing the stream a second time.
    matrix.f = nullptr;   // closed by the assembly

    // -- the files of the set-up --
    write_freelist(job, c.freelist.data(), nodes, 3, version);
    write_th_kcols(job, n, kcols);
    // The number of equations is recorded after the assembly has ended, so a run that stops
    // earlier does not leave a new value in the file.
    glv[3] = n;
    write_global_variables(job, glv, version);
    std::string prdst;
    make_thstiff_filename(prdst, job, "PRDST", version);
    if (glv[38] > 0)
        write_th_prdst(job, prescribed);
    else
        std::remove(prdst.c_str());   // a list of an earlier set-up must not pass for this one's
    if (transient)
        write_capacity(job, n, capacity.data());
    // Has to come last, since the free list written above belongs to the context that is emptied
    // here.
    reset_setup_context();
    return 0;
}

} // namespace thermal

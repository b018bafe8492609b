// solver/equations/freedom_tables.cpp — element records, free list,
// equation numbers, element freedom lists and the assembly order.
//
// The freedom list of an element is recomputed from its record and the free
// list whenever it is needed instead of being stored, so that the tables
// stay at one small record per element.  Node numbers of the element rows
// are checked here, because the input check may have been switched off.
#include "solver/equations/freedom_tables.h"

#include <climits>
#include <cstdio>
#include <string>

#include "common/sorting.h"
#include "solver/elements/element_frame.h"
#include "solver/elements/element_types.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"

// Builds the tables that connect elements, nodes and equation numbers, all kept in the shared
// context below and in the element model. build_freedom_tables runs the steps in their required
// order: element records are made and mark the freedoms their nodes use, the marked freedoms are
// numbered, each element gets its equation range, and the records are sorted by it. Element
// freedom lists are then derived on demand from record and free list. The remaining functions
// translate between equations and original nodes. Tables count from 1 and leave entry 0 unused.
SetupContext setup_context;

// The element model holds raw pointers into the vectors of the context, so both are reset
// together.
void reset_setup_context()
{
    setup_context = SetupContext{};
    reset_element_model();
}

// Hands the model bare pointers into the vectors of the context, without copying. It must run
// again whenever one of these vectors is replaced or grows, or the model keeps pointing at
// released storage.
void publish_setup_tables()
{
    SetupContext &c = setup_context;
    ElementModel &m = element_model;
    m.idx1 = c.material_index.empty() ? nullptr : c.material_index.data();
    // The index tables are published without their entry 0: a vector of five entries gives a count
    // of 4. The value tables below are published with their full size.
    m.nidx1 = c.material_index.empty() ? 0 : static_cast<std::int32_t>(c.material_index.size() - 1);
    m.idx2 = c.geometric_index.empty() ? nullptr : c.geometric_index.data();
    m.nidx2 = c.geometric_index.empty() ? 0 : static_cast<std::int32_t>(c.geometric_index.size() - 1);
    m.MP = c.material_values.empty() ? nullptr : c.material_values.data();
    m.nMP = static_cast<std::int64_t>(c.material_values.size());
    m.GP = c.geometric_values.empty() ? nullptr : c.geometric_values.data();
    m.nGP = static_cast<std::int64_t>(c.geometric_values.size());
    m.node_coordinates = c.node_coordinates.empty() ? nullptr : c.node_coordinates.data();
    m.nnode = c.nodes;
    m.coordinates_per_node = c.coordinates_per_node;
    m.current_coordinates = c.current_coordinates.empty() ? nullptr : c.current_coordinates.data();
    m.current_displacements = c.current_displacements.empty() ? nullptr : c.current_displacements.data();
    m.base_stresses = c.base_stresses;
}

void read_setup_property_tables(const char *job, const GLV &glv, std::int32_t version)
{
    SetupContext &c = setup_context;
    c.material_index = read_prop_index(job, "IDX1", glv[71], version);
    c.geometric_index = read_prop_index(job, "IDX2", glv[72], version);
    c.material_values = read_properties(job, "MP", glv[30], version);
    c.geometric_values = read_properties(job, "GP", glv[31], version);
    // The assignments above have replaced the vectors, so the pointers in the model must be
    // renewed.
    publish_setup_tables();
}

std::vector<FreelistEntry> alloc_freelist(std::int32_t nodes)
{
    // A negative node count is taken as 0, so that entry 0 always exists.
    return std::vector<FreelistEntry>(static_cast<std::size_t>(nodes < 0 ? 0 : nodes) + 1, FreelistEntry{});
}

std::int32_t count_stiffness_elements(const char *job, std::int32_t groups)
{
    // Summed in 64 bits so that the total can be tested against the 32-bit limit before it is
    // narrowed.
    std::int64_t total = 0;
    for (std::int32_t g = 1; g <= groups; ++g) {
        std::int32_t count = 0;
        std::string type_name;
        read_element_type(job, g, count, type_name, run_context.data_version);
        if (is_auxiliary_group_type(type_name.c_str()))
            continue;
        total += count;
    }
    if (total > INT32_MAX)
        stop_with_error_named("too many elements", "count_stiffness_elements");
    return static_cast<std::int32_t>(total);
}

namespace {

[[noreturn]] void stop_undefined_node(std::int32_t element, std::int32_t group, std::int32_t node)
{
    char text[160];
    std::snprintf(text, sizeof text, "Element %d of group %d refers to undefined node %d", element, group, node);
    stop_with_error(text);
}

// The internal number of original node `node` of an element row; stops when
// either number lies outside the model.
std::int32_t internal_node(std::int32_t node, std::int32_t element, std::int32_t group)
{
    const SetupContext &c = setup_context;
    // Tested before the number is used as an index into the renumbering table.
    if (node < 1 || node > c.nodes)
        stop_undefined_node(element, group, node);
    const std::int32_t m = c.renumbered_nodes[static_cast<std::size_t>(node)];
    // The renumbering table can itself hold a number outside the model. The message names the
    // original node, as the input has it.
    if (m < 1 || m > c.nodes)
        stop_undefined_node(element, group, node);
    return m;
}

} // namespace

// Appends one record per element: type code, two row values, node numbers, then group and element
// number. Along the way it marks in the free list the freedoms its nodes need. The node count,
// renumbering table and free list of the context must be set beforehand.
std::int32_t make_element_dof_tables(const char *job, std::int32_t groups)
{
    SetupContext &c = setup_context;
    // Counting starts from the records already stored, since new ones are added behind them.
    std::int64_t records = element_record_count();
    std::vector<std::int32_t> words;
    for (std::int32_t g = 1; g <= groups; ++g) {
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, g, header, run_context.data_version);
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
        // The last node of an element must still lie inside the row of q values. With step 2 and
        // three nodes it sits at kRecFirstNode + 4.
        if (header.layout != type.node_layout || step < 1 || kRecFirstNode + step * (nodes - 1) > q) {
            char text[200];
            std::snprintf(text, sizeof text, "wrong node layout %d for element type '%s' in group %d", header.layout,
                          header.eltype.c_str(), g);
            stop_with_error(text);
        }
        // The 3DBEAM routines read the orientation node in record word 7, the
        // last value of a seven-value row; any other row length would hand
        // them a release code, the group or the element number instead.
        if (code == ET_3DBEAM && q != kRecBeamOrientation) {
            char text[200];
            std::snprintf(text, sizeof text, "wrong number of values per element %d for element type '%s' in group %d",
                          q, header.eltype.c_str(), g);
            stop_with_error(text);
        }
        const bool beam = code == ET_2DBEAM || code == ET_3DBEAM;
        // Words 0 to q mirror the row, and two more take the group and element number.
        words.assign(static_cast<std::size_t>(q) + 3, 0);
        for (std::int32_t e = 1; e <= header.element_count; ++e) {
            const ElementRow &row = rows[static_cast<std::size_t>(e)];
            // The buffer is reused, so words that this element does not fill would otherwise keep
            // values of the previous one.
            std::fill(words.begin(), words.end(), 0);
            words[0] = code;
            words[1] = row[1];
            words[2] = row[2];
            for (int k = 0; k < nodes; ++k) {
                const int at = kRecFirstNode + step * k;
                const std::int32_t m = internal_node(row[static_cast<std::size_t>(at)], e, g);
                words[static_cast<std::size_t>(at)] = m;
                // The word after a beam node is copied unchanged, as it is not a node number. The
                // bound keeps the last node from reading past its row.
                if (beam && at + 1 <= q)
                    words[static_cast<std::size_t>(at) + 1] = row[static_cast<std::size_t>(at) + 1];
                FreelistEntry &entry = c.freelist[static_cast<std::size_t>(m)];
                // Setting bit 1 can be repeated, so elements sharing a node simply join their
                // freedoms. A code of -1 stays -1 and is still not counted as active.
                for (int d = 0; d < 6; ++d)
                    if (type.structural_flags[d])
                        entry.codes[d] = static_cast<std::int8_t>(entry.codes[d] | 1);
            }
            // The orientation node is renumbered like the others but marks no freedoms, so it gets
            // no equations from this element.
            if (code == ET_3DBEAM)
                words[static_cast<std::size_t>(q)] = internal_node(row[static_cast<std::size_t>(q)], e, g);
            words[static_cast<std::size_t>(q) + 1] = g;
            words[static_cast<std::size_t>(q) + 2] = e;
            add_element_record(words.data(), q + 3);
            ++records;
        }
    }
    if (records > INT32_MAX)
        stop_with_error_named("too many elements", "make_element_dof_tables");
    c.element_count = static_cast<std::int32_t>(records);
    return c.element_count;
}

// Only positive codes count; zero and negative ones get no equation.
std::int32_t count_node_freedoms(const FreelistEntry &entry)
{
    std::int32_t k = 0;
    for (int d = 0; d < 6; ++d)
        if (entry.codes[d] > 0)
            ++k;
    return k;
}

// Numbers the equations consecutively by internal node. Nodes with 3, 0 and 2 active freedoms get
// first equations 1, 0 and 4, and 5 is returned.
std::int32_t number_dofs(std::int32_t nodes)
{
    std::int64_t a = 1;
    for (std::int32_t i = 1; i <= nodes; ++i) {
        FreelistEntry &entry = setup_context.freelist[static_cast<std::size_t>(i)];
        const std::int32_t k = count_node_freedoms(entry);
        if (k > 0) {
            // Tested before the cast, which could not hold a larger number.
            if (a > INT32_MAX)
                stop_with_error_named("too many equations", "number_dofs");
            entry.first_equation = static_cast<std::int32_t>(a);
            a += k;
        } else {
            entry.first_equation = 0;
        }
    }
    // The test in the loop sees only the first equation of a node; this one catches a last node
    // whose further equations pass the limit.
    if (a - 1 > INT32_MAX)
        stop_with_error_named("too many equations", "number_dofs");
    return static_cast<std::int32_t>(a - 1);
}

// Writes the equations of the flagged directions to list[1] onwards, node by node, and their
// number to list[0]. The member pointer chooses which flag set of the type table applies. The list
// needs kMaxElementFreedoms + 1 entries.
void element_flagged_dofs(std::int64_t element, const std::uint8_t (EltypeRow::*flags)[6], std::int32_t *list, int mode,
                          std::int32_t lo, std::int32_t hi, const char *routine)
{
    const element_record rec = element_record_of(element);
    const std::int32_t code = rec.type_code();
    const std::uint8_t *flagged = eltype_table[code].*flags;
    const int nodes = eltype_node_count(code);
    const int step = eltype_layout_step(code);
    int i = 0;
    for (int k = 1; k <= nodes; ++k) {
        const FreelistEntry &entry = setup_context.freelist[static_cast<std::size_t>(rec.node(k, step))];
        for (int d = 0; d < 6; ++d) {
            if (!flagged[d])
                continue;
            std::int32_t e = freelist_equation(entry, d);
            // Mode 1 marks equations outside lo to hi by a negative sign and keeps their place in
            // the list: with the range 10 to 20, equation 25 becomes -25. A zero stays zero.
            if (mode == 1 && (e < lo || e > hi))
                e = -e;
            if (i >= kMaxElementFreedoms)
                stop_with_error_named("more than 99 element freedoms", routine);
            list[++i] = e;
        }
    }
    list[0] = i;
}

void element_dofs(std::int64_t element, std::int32_t *list, int mode, std::int32_t lo, std::int32_t hi)
{
    // These are the same flags by which make_element_dof_tables marked the free list, so list and
    // numbering agree on the directions.
    element_flagged_dofs(element, &EltypeRow::structural_flags, list, mode, lo, hi, "element_dofs");
}

// Takes the list function as a parameter, so that other kinds of freedom lists can use the same
// search. It is called in mode 0, which leaves the signs alone.
void element_dof_range_of(std::int32_t element_count,
                          void (*dofs)(std::int64_t, std::int32_t *, int, std::int32_t, std::int32_t))
{
    SetupContext &c = setup_context;
    c.min_freedom.assign(static_cast<std::size_t>(element_count) + 1, 0);
    c.max_freedom.assign(static_cast<std::size_t>(element_count) + 1, 0);
    std::int32_t list[kFreedomListSize];
    for (std::int32_t el = 1; el <= element_count; ++el) {
        dofs(el, list, 0, 0, 0);
        // the search starts above every equation, so that models of more
        // than 10000000 equations get their true smallest one; only an
        // element without an equation keeps the mark 10000000
        std::int32_t lo = INT32_MAX, hi = 0;
        for (int k = 1; k <= list[0]; ++k) {
            // Entries without an equation do not count: a list of 0, 7, 12 gives the range 7 to
            // 12.
            if (list[k] <= 0)
                continue;
            if (list[k] < lo)
                lo = list[k];
            if (list[k] > hi)
                hi = list[k];
        }
        c.min_freedom[static_cast<std::size_t>(el)] = hi > 0 ? lo : 10000000;
        c.max_freedom[static_cast<std::size_t>(el)] = hi;
    }
}

void element_dof_range(std::int32_t element_count)
{
    element_dof_range_of(element_count, element_dofs);
}

std::vector<std::int32_t> identity_index_vector(std::int32_t count)
{
    std::vector<std::int32_t> v(static_cast<std::size_t>(count) + 1, 0);
    for (std::int32_t i = 1; i <= count; ++i)
        v[static_cast<std::size_t>(i)] = i;
    return v;
}

// Entry i of the permutation is the old number of the element that becomes number i: with 3, 1, 2
// the old element 3 comes first. Records and largest equations move here; min_freedom is not
// touched.
void reorder_elements(const std::vector<std::int32_t> &permutation, std::int32_t count)
{
    ElementModel &m = element_model;
    std::vector<std::int32_t> words;
    words.reserve(m.record_words.size());
    // One entry more than the elements need holds the end of the last record, so that each length
    // is the difference of two starts.
    std::vector<std::int64_t> start(static_cast<std::size_t>(count) + 2, 0);
    std::vector<std::int32_t> max_freedom(static_cast<std::size_t>(count) + 1, 0);
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::int32_t old = permutation[static_cast<std::size_t>(i)];
        // The words are copied out of the old array, which therefore has to stay in place until
        // the loop is done.
        const element_record rec = element_record_of(old);
        // Taken before the words are appended. Records of 10 and 8 words start at 0 and 10, and
        // the closing entry is 18.
        start[static_cast<std::size_t>(i)] = static_cast<std::int64_t>(words.size());
        words.insert(words.end(), rec.w, rec.w + rec.nwords);
        max_freedom[static_cast<std::size_t>(i)] = setup_context.max_freedom[static_cast<std::size_t>(old)];
    }
    start[static_cast<std::size_t>(count) + 1] = static_cast<std::int64_t>(words.size());
    m.record_words = std::move(words);
    m.record_start = std::move(start);
    setup_context.max_freedom = std::move(max_freedom);
}

void sort_elements_for_assembly(std::int32_t element_count)
{
    if (element_count < 1)
        return;
    std::vector<std::int32_t> permutation = identity_index_vector(element_count);
    // Entry 0 is skipped in both arrays, so the permutation holds element numbers from 1. The key
    // is the smallest equation of each element.
    quicksort_index(setup_context.min_freedom.data() + 1, permutation.data() + 1, element_count);
    reorder_elements(permutation, element_count);
}

std::int32_t build_freedom_tables(const char *job, std::int32_t nodes, std::int32_t groups)
{
    SetupContext &c = setup_context;
    c.nodes = nodes;
    // The renumbering and an empty free list must exist before the element records are made, which
    // read the one and mark the other.
    c.renumbered_nodes = read_renumbered_nodes(job, nodes, run_context.data_version);
    c.freelist = alloc_freelist(nodes);
    make_element_dof_tables(job, groups);
    const std::int32_t n = number_dofs(nodes);
    if (n < 1)
        stop_with_error_named("no active degrees of freedom in model,", "setup");
    // The ranges need the final equation numbers, and the sort after them needs the ranges.
    element_dof_range(c.element_count);
    sort_elements_for_assembly(c.element_count);
    return n;
}

// Finds the original node that owns an equation. The position returned counts active freedoms only
// and is not a direction: a node with X, Z and RY active from equation 10 has equation 12 at
// position 3 of 3.
void orig_node_from_dof(std::int32_t equation, const FreelistEntry *freelist,
                        const std::int32_t *renumbered_nodes, std::int32_t nodes, std::int32_t *node,
                        std::int32_t *count, std::int32_t *position)
{
    // The inverse of the renumbering; an internal number that no original node maps to keeps 0.
    std::vector<std::int32_t> original(static_cast<std::size_t>(nodes) + 1, 0);
    for (std::int32_t k = 1; k <= nodes; ++k) {
        const std::int32_t m = renumbered_nodes[k];
        if (m >= 1 && m <= nodes)
            original[static_cast<std::size_t>(m)] = k;
    }
    for (std::int32_t i = 1; i <= nodes; ++i) {
        const FreelistEntry &entry = freelist[i];
        const std::int32_t active = count_node_freedoms(entry);
        // The equations of a node are consecutive, so its first equation and active count bound
        // them. Nodes without equations are passed over.
        if (active == 0 || equation < entry.first_equation || equation > entry.first_equation + active - 1)
            continue;
        *node = original[static_cast<std::size_t>(i)];
        *count = active;
        *position = equation - entry.first_equation + 1;
        return;
    }
    stop_with_error_named("unexpected error,", "orig_node_from_dof");
}

// The direction runs from 1 to 6 here, while the free list counts from 0. An unknown node and an
// inactive freedom both end the run, so a returned equation is at least 1.
std::int32_t dof_from_orig_node(std::int32_t node, std::int32_t direction, const FreelistEntry *freelist,
                                const std::int32_t *renumbered_nodes, std::int32_t nodes)
{
    if (direction < 1 || direction > 6)
        stop_with_error_named("wrong indexdof_orignode,", "dof_from_orig_node");
    const std::int32_t m = node >= 1 && node <= nodes ? renumbered_nodes[node] : 0;
    const std::int32_t e = m >= 1 && m <= nodes ? freelist_equation(freelist[m], direction - 1) : 0;
    if (e < 1)
        stop_with_error_named("indexdof_orignode not defined,", "dof_from_orig_node");
    return e;
}

// Works on a given node list instead of an element record. The caller must give out room for the
// count in out[0] and one entry per node and flagged direction: 4 nodes with 3 flags need 13.
void element_equation_numbers(const std::int32_t *node_list, std::int32_t *out, std::int32_t node_count,
                              const std::uint8_t flags[6], const FreelistEntry *freelist, std::int32_t nodes)
{
    std::int32_t i = 0;
    for (std::int32_t k = 1; k <= node_count; ++k) {
        const std::int32_t m = node_list[k];
        const bool inside = m >= 1 && m <= nodes;
        for (int d = 0; d < 6; ++d) {
            // The flag is read as a signed byte, so values of 128 and above count as not set.
            if (static_cast<std::int8_t>(flags[d]) <= 0)
                continue;
            // A node outside the model still fills its slots with zeros, so the later nodes keep
            // their positions.
            out[++i] = inside ? freelist_equation(freelist[m], d) : 0;
        }
    }
    out[0] = i;
}

// The direction counts from 0, and any value outside 0 to 5 gives an empty name. RZ is direction 5
// in the plain set but 4 in the axisymmetric one, so a name alone does not identify the direction.
const char *freedom_name(int direction, int axisymmetric)
{
    static const char *const plain[6] = {" X", " Y", " Z", "RX", "RY", "RZ"};
    static const char *const axi[6] = {" R", " Z", " H", "RR", "RZ", "RH"};
    if (direction < 0 || direction > 5)
        return "";
    return axisymmetric ? axi[direction] : plain[direction];
}

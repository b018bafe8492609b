// solver/loads/line_load_assembly.cpp — assemble_line_loads, the matching
// of beam loads to beams and its sort.
//
// The matching holds four int32 per beam element and three per beam load;
// groups are read twice, once for the keys and once for the rows of the
// matched elements.  Per record the assembler works in fixed arrays.
#include "solver/loads/line_load_assembly.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/sorting.h"
#include "solver/equations/freedom_tables.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/loads/element_load_assembly.h"
#include "solver/loads/line_loads.h"
#include "solver/loads/load_assembly.h"
#include "solver/loads/node_loads.h"

namespace {

// The beam type of the model's dimension, or null.
const char *beam_type()
{
    // Any other dimension yields null. match_lineloads_to_beams then returns at once, and each
    // record keeps a match of group 0.
    switch (run_context.glv[24]) {
    case 2:
        return "2DBEAM";
    case 3:
        return "3DBEAM";
    default:
        return nullptr;
    }
}

using Keys = std::vector<std::int32_t>;

// Allocates n + 1 zeros so that entries are used as [1..n] and slot 0 stays unused. The zero fill
// also matters for the matched array, where 0 means that a load has no element.
Keys keys(std::int64_t n)
{
    return Keys(static_cast<std::size_t>(n) + 1, 0);
}

// Ends the run with the element's number, its group and the given reason. The quoted routine name
// is that of the kernel ll_element, although the check is made here before the kernel is called.
[[noreturn]] void stop_element(std::int32_t element, std::int32_t group, const std::string &what)
{
    char text[320];
    std::snprintf(text, sizeof text, "Element %d of group %d %s ('ll_element')", element, group, what.c_str());
    stop_with_error(text);
}

// Tests one node of a 1-based coordinate array with d values per node; with d = 3, node 4 occupies
// entries 10 to 12. A single value of 1e19 or more is enough to count the node as undefined. The
// node number must already be in range, because it is used as an index unchecked.
bool without_coordinates(const double *coords, std::int32_t d, std::int32_t node)
{
    const double *c = coords + static_cast<std::int64_t>(node - 1) * d + 1;
    for (int k = 0; k < d; ++k)
        if (c[k] >= 1e19)
            return true;
    return false;
}

} // namespace

// Sorts keys[1..count] ascending in place and applies the same permutation to each companion
// array, so that entry i of all arrays still describes one item. companions is either null or an
// array of exactly 7 pointers, in which null slots are skipped. Keys and companions are 1-based.
void sort_with_companions(std::int32_t *keys, std::int32_t *const *companions, std::int64_t count)
{
    if (count <= 1)
        return;
    // order is 0-based but holds 1-based positions. Keys 7, 3, 5 start with order 1, 2, 3 and end
    // as keys 3, 5, 7 with order 2, 3, 1, so a companion is rearranged to its old entries 2, 3, 1.
    std::vector<std::int32_t> order(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        order[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(i + 1);
    quicksort_index(keys + 1, order.data(), count);
    if (!companions)
        return;
    // The permuted values go through a buffer, since writing them straight into a would overwrite
    // entries that later positions still have to read. One buffer serves all companions.
    std::vector<std::int32_t> moved(static_cast<std::size_t>(count));
    for (int c = 0; c < 7; ++c) {
        std::int32_t *a = companions[c];
        if (!a)
            continue;
        for (std::int64_t i = 0; i < count; ++i)
            moved[static_cast<std::size_t>(i)] = a[order[static_cast<std::size_t>(i)]];
        for (std::int64_t i = 0; i < count; ++i)
            a[i + 1] = moved[static_cast<std::size_t>(i)];
    }
}

// Adds up the element counts of the groups whose type equals type_name, without reading the
// element rows. The matching sizes its key arrays by this total.
std::int64_t count_group_elements(const char *job, std::int32_t groups, const char *type_name)
{
    std::int64_t total = 0;
    for (std::int32_t g = 1; g <= groups; ++g) {
        std::int32_t count = 0;
        std::string type;
        read_element_type(job, g, count, type, run_context.data_version);
        if (type == type_name && count > 0)
            total += count;
    }
    return total;
}

// Finds for each beam load the beam between the same two nodes, whatever their order, and fills
// matches[record number]. Both sides are keyed by (smaller node, larger node), sorted by the
// smaller one and merged, which avoids comparing every load with every beam. Entries of other
// loads and of beam loads without a partner are not written; the caller recognises them by group
// 0.
void match_lineloads_to_beams(const FaceLoadRecord *records, const char *job, BeamMatch *matches,
                              std::int32_t count)
{
    const char *type = beam_type();
    if (!type)
        return;
    const std::int32_t version = run_context.data_version;
    const std::int32_t groups = run_context.glv[52];

    // -- 1. the beam loads --
    std::int64_t nl = 0;
    for (std::int32_t j = 1; j <= count; ++j)
        if (std::strcmp(records[j].name, type) == 0)
            ++nl;
    // Without beam loads the groups need not be read at all.
    if (nl == 0)
        return;

    // -- 2. keys: elements (lo, hi, group, element), loads (lo, hi, record) --
    const std::int64_t ne = count_group_elements(job, groups, type);
    // Entry k of the four arrays describes one beam. The loops below also stop at k = ne, so a
    // group that holds more rows than were counted cannot write past the arrays.
    Keys elo = keys(ne), ehi = keys(ne), egroup = keys(ne), eelem = keys(ne);
    std::int64_t k = 0;
    for (std::int32_t g = 1; g <= groups && k < ne; ++g) {
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, g, header, version);
        if (header.eltype != type)
            continue;
        for (std::int32_t e = 1; e <= header.element_count && e < static_cast<std::int32_t>(rows.size()) && k < ne;
             ++e) {
            const ElementRow &row = rows[static_cast<std::size_t>(e)];
            ++k;
            // Ordering the two end nodes makes the key independent of direction: a beam from 9 to
            // 4 and a load on 4, 9 both give lo = 4, hi = 9. Entries 3 and 5 of the row are the
            // end nodes; entry 4 between them is a code.
            elo[k] = std::min(row[3], row[5]);
            ehi[k] = std::max(row[3], row[5]);
            egroup[k] = g;
            eelem[k] = e;
        }
    }
    // The number of keys really filled, which can be below ne when a group has fewer rows than its
    // header counts. Sorting ne entries instead would bring the unused zeros to the front as keys.
    const std::int64_t elements = k;
    Keys llo = keys(nl), lhi = keys(nl), lrec = keys(nl);
    k = 0;
    for (std::int32_t j = 1; j <= count; ++j) {
        if (std::strcmp(records[j].name, type) != 0)
            continue;
        ++k;
        llo[k] = std::min(records[j].node[0], records[j].node[1]);
        lhi[k] = std::max(records[j].node[0], records[j].node[1]);
        lrec[k] = j;
    }

    // -- 3. sort both by lo --
    std::int32_t *load_companions[7] = {lhi.data(), lrec.data(), nullptr, nullptr, nullptr, nullptr, nullptr};
    // lrec moves along with the keys, because after the sort the position of a load no longer
    // tells its record number. For the elements, egroup and eelem do the same.
    sort_with_companions(llo.data(), load_companions, nl);
    std::int32_t *element_companions[7] = {ehi.data(), egroup.data(), eelem.data(), nullptr, nullptr, nullptr,
                                           nullptr};
    sort_with_companions(elo.data(), element_companions, elements);

    // -- 4. merge the runs of equal lo --
    Keys matched = keys(nl);   // element key index per load, 0 none
    // j only moves forward through the sorted elements. With load keys 2, 2, 5 and element keys 1,
    // 2, 2, 5, the first pass takes loads 1 to 2 and elements 2 to 3, the second load 3 and
    // element 4.
    std::int64_t j = 1;
    for (std::int64_t i = 1; i <= nl;) {
        const std::int32_t lo = llo[static_cast<std::size_t>(i)];
        std::int64_t i2 = i;
        while (i2 + 1 <= nl && llo[static_cast<std::size_t>(i2 + 1)] == lo)
            ++i2;
        // Elements whose lo is below that of the current loads can be dropped for good, as the
        // later loads have larger keys still.
        while (j <= elements && elo[static_cast<std::size_t>(j)] < lo)
            ++j;
        std::int64_t j2 = j;
        while (j2 <= elements && elo[static_cast<std::size_t>(j2)] == lo)
            ++j2;
        // Within a run of equal lo the larger node decides. Several loads may match the same beam,
        // but a load takes one beam only: where two beams join the same nodes, the first in sorted
        // order gets it. The stored index refers to the sorted arrays, so these must not be
        // reordered afterwards.
        for (std::int64_t l = i; l <= i2; ++l)
            for (std::int64_t e = j; e < j2; ++e)
                if (ehi[static_cast<std::size_t>(e)] == lhi[static_cast<std::size_t>(l)]) {
                    matched[static_cast<std::size_t>(l)] = static_cast<std::int32_t>(e);
                    break;
                }
        i = i2 + 1;
        j = j2;
    }

    // -- 5. the loads without a beam --
    for (std::int64_t l = 1; l <= nl; ++l)
        if (matched[static_cast<std::size_t>(l)] == 0) {
            // The number printed is that of the record in the load case, not the position among
            // the beam loads.
            char line[120];
            std::snprintf(line, sizeof line, "%s%ld%s\n", "Line load Nr. ",
                          static_cast<long>(lrec[static_cast<std::size_t>(l)]), " not valid, this face ignored");
            print_message(line);
        }

    // -- 6. the matches from the rows of their elements, group by group --
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> wanted(static_cast<std::size_t>(groups) + 1);
    // Collects pairs (element, record) per group, so that a group is read at most once more here,
    // and only if one of its beams is loaded.
    for (std::int64_t l = 1; l <= nl; ++l) {
        const std::int32_t e = matched[static_cast<std::size_t>(l)];
        if (e != 0)
            wanted[static_cast<std::size_t>(egroup[static_cast<std::size_t>(e)])].push_back(
                {eelem[static_cast<std::size_t>(e)], lrec[static_cast<std::size_t>(l)]});
    }
    const bool spatial = run_context.glv[24] == 3;
    for (std::int32_t g = 1; g <= groups; ++g) {
        if (wanted[static_cast<std::size_t>(g)].empty())
            continue;
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, g, header, version);
        for (const auto &[e, record] : wanted[static_cast<std::size_t>(g)]) {
            const ElementRow &row = rows[static_cast<std::size_t>(e)];
            BeamMatch &match = matches[record];
            // The nodes are taken in the beam's own order, not as lo and hi, because the codes at
            // entries 4 and 6 belong to the first and second end.
            match.node1 = row[3];
            match.node2 = row[5];
            // Only a spatial beam has an orientation node in its row; in the plane 0 stands for
            // none.
            match.orientation = spatial ? row[7] : 0;
            match.code1 = row[4];
            match.code2 = row[6];
            match.material = row[1];
            match.geometric = row[2];
            match.group = g;
            match.element = e;
        }
    }
}

// Adds the line loads of load case lc into vector at the global equations. All tables and matches
// are prepared first; then each record is checked, passed to ll_element and added. Records with
// unusable nodes are reported and skipped, whereas a matched beam with bad values stops the run.
void assemble_line_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node,
                         std::int32_t formulation, const base_stress_table *base_stresses)
{
    static const char *const routine = "assemble_line_loads";
    // -- 1. follower loads --
    if (formulation == 2)
        stop_with_error("LoadFlag 2 for lineloads not yet implemented");

    // -- 2. records, coordinates, values, matches --
    const GLV &glv = run_context.glv;
    const std::int32_t version = run_context.data_version;
    const LoadModelState &state = load_model_state;
    const std::vector<std::int32_t> &renumbering = state.renumbered_nodes;
    std::int32_t count = 0;
    const std::vector<FaceLoadRecord> records = read_lineloads(job, lc, count, version);
    if (count == 0)
        return;
    const std::int32_t dimension = glv[24];
    const std::int32_t d = dimension == 3 ? 3 : 2;
    const std::vector<double> coords = read_orig_coors(highest_node, d, job, version);
    const std::vector<std::int32_t> idx1 = read_prop_index(job, "IDX1", glv[71], version);
    const std::vector<std::int32_t> idx2 = read_prop_index(job, "IDX2", glv[72], version);
    const std::vector<double> mp = read_properties(job, "MP", glv[30], version);
    const std::vector<double> gp = read_properties(job, "GP", glv[31], version);
    const std::int64_t nidx1 = idx1.empty() ? 0 : static_cast<std::int64_t>(idx1.size()) - 1;
    const std::int64_t nidx2 = idx2.empty() ? 0 : static_cast<std::int64_t>(idx2.size()) - 1;
    // Indexed by record number like records, so entry j belongs to record j and entry 0 is unused.
    std::vector<BeamMatch> matches(static_cast<std::size_t>(count) + 1);
    match_lineloads_to_beams(records.data(), job, matches.data(), count);
    const LoadSource source{job, "LINE", lc, dimension == 1 ? 1 : 0, routine, run_context.inline_job != 0};

    // -- 3. the records --
    std::int32_t list[5], eqs[13];
    double ve[13];
    for (std::int32_t j = 1; j <= count; ++j) {
        const FaceLoadRecord &rec = records[static_cast<std::size_t>(j)];
        char word[16];
        lineload_typename(rec.face_kind, word);
        const int n = linelnumnodes(word);
        // For type words with L as second letter the last node is only a reference: it needs
        // coordinates but receives no load and no equations. The loaded nodes are therefore the
        // first m.
        const int m = word[1] == 'L' ? n - 1 : n;
        char line[200];
        // -- the nodes: in the model, active with the load's freedoms --
        bool valid = true;
        // Covers all n nodes, the reference node included. It has to come first, because the node
        // numbers index renumbering and the coordinates further down.
        for (int k = 0; k < n; ++k)
            valid = valid && rec.node[k] >= 1 && rec.node[k] <= highest_node;
        if (!valid) {
            std::snprintf(line, sizeof line, "%s%ld%s%ld%s\n", "Line load face ", static_cast<long>(j),
                          " load case ", static_cast<long>(lc), " not valid, this face ignored !!");
            print_message(line);
            continue;
        }
        std::uint8_t flags[6];
        lineload_dofflags(flags, rec.name);
        bool active = true;
        for (int k = 1; k <= m && active; ++k) {
            const std::int32_t node = rec.node[k - 1];
            // The record holds input numbers, while the free list and the equations go by internal
            // numbers. The coordinates read here are addressed by input number.
            const std::int32_t internal = renumbering[static_cast<std::size_t>(node)];
            active = internal >= 1 && internal <= highest_node;
            // job data: a node without a freedom the load acts on would load
            // the rest of the face only; every face of another dimension
            // reaches the dispatcher, which refuses it
            if (active && (dimension == 2 || dimension == 3))
                active = node_carries_freedoms(state.freelist[internal], flags);
            if (!active) {
                std::snprintf(line, sizeof line, "%s%ld%s%ld%s%ld%s\n", "Node ", static_cast<long>(node),
                              " of line load face ", static_cast<long>(j), " load case ", static_cast<long>(lc),
                              " not active, this face ignored !!");
                print_message(line);
            }
        }
        if (!active)
            continue;
        const BeamMatch &match = matches[static_cast<std::size_t>(j)];
        const bool beam = match.group != 0;
        // Used 1-based. For a matched beam the equations follow the beam's node order: a load on
        // 9, 4 matched to a beam from 4 to 9 is added in the order 4, 9. The kernel receives the
        // same array.
        const std::int32_t beam_nodes[4] = {0, match.node1, match.node2, match.orientation};
        // the node list of the equations: the beam's nodes or the loaded face nodes
        for (int k = 1; k <= m; ++k)
            list[k] = renumbering[static_cast<std::size_t>(beam ? beam_nodes[k] : rec.node[k - 1])];
        // -- the reference node must carry coordinates --
        if (m < n && without_coordinates(coords.data(), d, rec.node[n - 1])) {
            std::snprintf(line, sizeof line, "%s%ld%s%ld%s%ld%s\n", "Node ", static_cast<long>(rec.node[n - 1]),
                          " of line load face ", static_cast<long>(j), " load case ", static_cast<long>(lc),
                          " not defined, this face ignored !!");
            print_message(line);
            continue;
        }
        // -- a matched beam's values --
        const double *MP = nullptr, *GP = nullptr;
        // For a record without a beam, MP and GP stay null and the kernel also gets null for the
        // beam nodes.
        if (beam) {
            const int ngeo = dimension == 3 ? 6 : 3;
            // The index gives the 0-based start of the values in mp, or -1 for a material number
            // outside the table. Two values must fit: with 10 stored values a start of 8 passes
            // and 9 stops.
            const std::int64_t mpos =
                match.material >= 1 && match.material <= nidx1 ? idx1[static_cast<std::size_t>(match.material)] : -1;
            // job data: the beam's material and section must be there
            if (mpos < 0 || mpos + 2 > static_cast<std::int64_t>(mp.size()))
                stop_element(match.element, match.group, "has no material values");
            const std::int64_t gpos = match.geometric >= 1 && match.geometric <= nidx2
                                          ? idx2[static_cast<std::size_t>(match.geometric)]
                                          : -1;
            if (gpos < 0 || gpos + ngeo > static_cast<std::int64_t>(gp.size()))
                stop_element(match.element, match.group, "has no geometric values");
            MP = mp.data() + mpos;
            GP = gp.data() + gpos;
            if (dimension == 3) {
                const std::int32_t o = match.orientation;
                // The range test precedes the coordinate test, which would otherwise read outside
                // the array.
                if (o < 1 || o > highest_node) {
                    char text[160];
                    std::snprintf(text, sizeof text, "Element %d of group %d refers to undefined node %d",
                                  match.element, match.group, o);
                    stop_with_error(text);
                }
                if (without_coordinates(coords.data(), d, o))
                    stop_element(match.element, match.group,
                                 "refers to node " + std::to_string(o) + " without coordinates");
            }
        }
        // -- the vector at the equations --
        element_equation_numbers(list, eqs, m, flags, state.freelist, highest_node);
        // The kernel's face list is 1-based and keeps the record's input numbers, matching the way
        // coords is addressed.
        std::int32_t face[5] = {0, rec.node[0], rec.node[1], rec.node[2], rec.node[3]};
        std::int32_t flag = 0;
        ll_element(ve, &flag, face, n, m, MP, GP, beam ? beam_nodes : nullptr, match.code1, match.code2, rec.name,
                   rec.face_kind, coords.data(), d, rec.value, match.group, match.element, base_stresses);
        if (flag == 0)
            continue;
        // eqs[0] is the number of entries, grouped node by node. With 12 entries on 2 nodes there
        // are 6 per node, so k = 8 is node 2 and its second loaded freedom, directions[1].
        const int per_node = eqs[0] / m;
        int directions[6], nd = 0;
        for (int k = 0; k < 6; ++k)
            if (flags[k] > 0)
                directions[nd++] = k;
        // Unlike in assemble_internal_loads, an equation below 1 stops the run instead of being
        // passed over: in jobs of dimension 2 or 3 the nodes were already found to carry every
        // loaded freedom.
        for (std::int32_t k = 1; k <= eqs[0]; ++k) {
            const int at = (k - 1) / per_node + 1;
            // rule: the free list and GLV 2 agree (checked when make_loads read them)
            if (eqs[k] < 1 || eqs[k] > state.neq)
                stop_with_error_named("unexpected error, equation out of range,", routine);
            // The node passed for messages is an input number, taken from the same list, beam or
            // record, that supplied the equations.
            add_checked_load(vector, eqs[k], ve[k], source, beam ? beam_nodes[at] : rec.node[at - 1],
                             directions[(k - 1) % per_node]);
        }
    }
}

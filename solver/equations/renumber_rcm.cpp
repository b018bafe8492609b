// solver/equations/renumber_rcm.cpp — the passes of the reverse
// Cuthill-McKee renumbering.
//
// The sweep picks, for the current node, its unvisited neighbours one by
// one by smallest degree, the last in its row among equal degrees.  Each
// row of the table is therefore put once into that pick order (degree
// ascending, later insertion first), so that a sweep walks every row once:
// one pass over the table per start point, with the same choices.
// Profiles are 64-bit sums; the best-profile start value q^2 and the table
// size (q + 1)(W + 1) are formed in 64 bits as well.
#include "solver/equations/renumber_rcm.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/memory.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"

namespace {

// Numbers mesh nodes breadth first from several start nodes and writes out the numbering with the
// smallest profile, forward or reversed. renumber_rcm runs rcm_pass with growing table widths
// until one succeeds, and each pass reads its data afresh through collect_renumber_nodes. Inside a
// pass, nodes carry compact indices 1 .. q, which node_list translates back for printing and for
// the result. The order of steps matters: the neighbour table must be complete before its rows are
// sorted, since sorting uses the final degrees, and the sweeps rely on the sorted rows.
void say(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The abandon message of a pass: the first width names the count reached
// and its limit.
void retrying(std::int32_t width, std::int64_t reached, std::int64_t limit)
{
    if (width == 31)
        std::printf("retrying (%ld/%ld)\n", static_cast<long>(reached), static_cast<long>(limit));
    else
        std::printf("retrying\n");
    std::fflush(stdout);
}

// Puts each row into the sweep's pick order: ascending degree, among equal
// degrees the later inserted first (a stable sort of the reversed row).
void order_rows(std::int32_t *table, const std::vector<std::int32_t> &degree, std::int32_t q, std::int32_t width)
{
    for (std::int32_t c = 1; c <= q; ++c) {
        // Each node owns width + 1 slots, of which the first is unused. With width 31, the row of
        // node 2 begins at 2 * 32 + 1 = 65.
        std::int32_t *row = table + static_cast<std::int64_t>(c) * (width + 1) + 1;
        const std::int32_t len = degree[static_cast<std::size_t>(c)];
        // If A, B, C were inserted with degrees 2, 1, 2, the reversed row is C, B, A and the sort
        // makes it B, C, A.
        std::reverse(row, row + len);
        // insertion sort: stable, and rows are short
        for (std::int32_t i = 1; i < len; ++i) {
            const std::int32_t x = row[i];
            const std::int32_t dx = degree[static_cast<std::size_t>(x)];
            std::int32_t j = i - 1;
            // The comparison is strict so that equal degrees are not moved past each other, which
            // keeps the reversed insertion order.
            while (j >= 0 && degree[static_cast<std::size_t>(row[j])] > dx) {
                row[j + 1] = row[j];
                --j;
            }
            row[j + 1] = x;
        }
    }
}

// Returns 0 after writing the new numbering. It returns -1, with nothing written, if a node has
// more than width neighbours or a sweep cannot reach every node.
int rcm_pass(const char *job, std::int32_t r0, std::int32_t width)
{
    RcmTables t;
    collect_renumber_nodes(job, r0, t);
    const std::int32_t q = t.q;
    const std::int64_t stride = static_cast<std::int64_t>(width) + 1;
    std::unique_ptr<std::int32_t[], PrivateBlockFree> table(
        static_cast<std::int32_t *>(private_calloc((static_cast<std::int64_t>(q) + 1) * stride, sizeof(std::int32_t))));
    std::vector<std::int32_t> degree(static_cast<std::size_t>(q) + 1, 0);
    // Indexed by original node number: 0 for a node not met, 1 for a corner node, -1 for a node
    // used for orientation alone.
    std::vector<std::int8_t> status(static_cast<std::size_t>(t.highest_node) + 1, 0);

    // node graph: every pair of distinct corner nodes of an element once
    const ElementNodeLists &el = t.elements;
    std::int32_t corner[32];
    for (std::int64_t e = 0; e < el.element_count(); ++e) {
        const std::int64_t first = el.start[static_cast<std::size_t>(e)];
        const int count = static_cast<int>(el.start[static_cast<std::size_t>(e) + 1] - first);
        for (int a = 0; a < count; ++a) {
            const std::int32_t node = el.nodes[static_cast<std::size_t>(first + a)];
            corner[a] = t.compact[static_cast<std::size_t>(node)];
            status[static_cast<std::size_t>(node)] = 1;
        }
        const std::int32_t orient = el.orientation[static_cast<std::size_t>(e)];
        // A corner is not downgraded, and a later element that uses the node as a corner
        // overwrites the -1. The final status is therefore independent of element order.
        if (orient > 0 && status[static_cast<std::size_t>(orient)] != 1)
            status[static_cast<std::size_t>(orient)] = -1;
        for (int a = 0; a < count; ++a)
            for (int b = a + 1; b < count; ++b) {
                const std::int32_t ca = corner[a], cb = corner[b];
                if (ca == cb)
                    continue;   // a node named twice is no neighbour of itself
                std::int32_t *row_a = table.get() + ca * stride + 1;
                const std::int32_t da = degree[static_cast<std::size_t>(ca)];
                // Looking in one row is enough, because each connection is entered in both rows
                // together.
                if (std::find(row_a, row_a + da, cb) != row_a + da)
                    continue;
                const std::int32_t db = degree[static_cast<std::size_t>(cb)];
                // Tested after the duplicate check, so a repeated pair does not fail a full row,
                // and before either row is written. With width 31, a node's 32nd neighbour ends
                // the pass.
                if (da == width || db == width) {
                    retrying(width, static_cast<std::int64_t>(width) + 1, width);
                    return -1;
                }
                row_a[da] = cb;
                table[static_cast<std::size_t>(cb * stride + 1 + db)] = ca;
                degree[static_cast<std::size_t>(ca)] = da + 1;
                degree[static_cast<std::size_t>(cb)] = db + 1;
            }
    }

    // The start value lies above the largest width in use, 499, so any node with a neighbour
    // lowers it. Nodes without neighbours are left out of the minimum.
    std::int32_t dmin = 1000, dmax = 0;
    for (std::int32_t c = 1; c <= q; ++c) {
        const std::int32_t d = degree[static_cast<std::size_t>(c)];
        if (d > 0 && d < dmin)
            dmin = d;
        dmax = std::max(dmax, d);
    }
    std::printf("min grad= %ld  , max grad= %ld\n", static_cast<long>(dmin), static_cast<long>(dmax));

    // start points: by ascending degree from the smallest nonzero one, in
    // increasing compact index within a degree
    std::vector<std::int32_t> by_degree(static_cast<std::size_t>(width) + 2, 0);
    for (std::int32_t c = 1; c <= q; ++c)
        ++by_degree[static_cast<std::size_t>(degree[static_cast<std::size_t>(c)])];
    std::vector<std::int32_t> bucket_start(static_cast<std::size_t>(width) + 2, 0);
    // Counting sort: each bucket begins where the smaller degrees end. One node of degree 0, two
    // of degree 1 and three of degree 2 give the starts 0, 1 and 3.
    for (std::int32_t d = 1; d <= width; ++d)
        bucket_start[static_cast<std::size_t>(d)] =
            bucket_start[static_cast<std::size_t>(d) - 1] + by_degree[static_cast<std::size_t>(d) - 1];
    std::vector<std::int32_t> sorted(static_cast<std::size_t>(q), 0);
    for (std::int32_t c = 1; c <= q; ++c)
        sorted[static_cast<std::size_t>(bucket_start[static_cast<std::size_t>(degree[static_cast<std::size_t>(c)])]++)] = c;
    // Nodes without neighbours are at the front of sorted and are skipped as start points, since a
    // sweep from one could not reach any other node.
    const std::int32_t nonzero = q - by_degree[0];
    const std::int32_t starts = std::min(t.r, nonzero);
    std::vector<std::int32_t> start_points(sorted.begin() + by_degree[0], sorted.begin() + by_degree[0] + starts);
    std::vector<std::int32_t>().swap(sorted);
    say("calculated starting points:\n");
    for (std::int32_t s = 0; s < starts; ++s)
        std::printf((s + 1) % 6 == 0 ? "%10ld\n" : "%10ld",
                    static_cast<long>(t.node_list[static_cast<std::size_t>(start_points[static_cast<std::size_t>(s)])]));
    say("\n\n");

    say("results of renumbering:\n");
    say("\n  st.point     bandwidth    profile rcm\n");
    say("---------------------------------------\n");
    if (starts == 0) {
        // no node has a neighbour: no sweep can number the graph
        retrying(width, static_cast<std::int64_t>(t.level_limit) + 1, t.level_limit);
        return -1;
    }
    order_rows(table.get(), degree, q, width);

    std::vector<std::uint8_t> visited(static_cast<std::size_t>(q) + 1, 0);
    // order and cm are inverse to each other: order[k] is the node numbered k, and cm[x] is the
    // number of node x. A completed sweep overwrites both in full, so visited is all that needs
    // resetting.
    std::vector<std::int32_t> order(static_cast<std::size_t>(q) + 1, 0);
    std::vector<std::int32_t> cm(static_cast<std::size_t>(q) + 1, 0);
    std::vector<std::int32_t> best(static_cast<std::size_t>(q) + 1, 0);
    // A profile is at most q(q + 1) / 2, for example 55 against 100 for q = 10, so the first
    // completed sweep replaces this value.
    std::int64_t best_profile = static_cast<std::int64_t>(q) * q;
    std::int32_t best_start = start_points[0];
    for (const std::int32_t start : start_points) {
        std::fill(visited.begin(), visited.end(), 0);
        visited[static_cast<std::size_t>(start)] = 1;
        order[1] = start;
        cm[static_cast<std::size_t>(start)] = 1;
        std::int32_t k = 1, first = 1, last = 1;
        std::int64_t levels = 1;
        while (k < q) {
            // order[first .. last] is the level being expanded; nodes found here go behind it and
            // form the next one.
            for (std::int32_t h = first; h <= last; ++h) {
                const std::int32_t w = order[static_cast<std::size_t>(h)];
                const std::int32_t *row = table.get() + w * stride + 1;
                for (std::int32_t p = 0; p < degree[static_cast<std::size_t>(w)]; ++p) {
                    const std::int32_t x = row[p];
                    if (visited[static_cast<std::size_t>(x)])
                        continue;
                    visited[static_cast<std::size_t>(x)] = 1;
                    order[static_cast<std::size_t>(++k)] = x;
                    cm[static_cast<std::size_t>(x)] = k;
                }
            }
            // an empty level repeats until the level count passes N
            levels = k == last ? static_cast<std::int64_t>(t.level_limit) + 1 : levels + 1;
            if (levels > t.level_limit) {
                retrying(width, levels, t.level_limit);
                return -1;
            }
            first = last + 1;
            last = k;
        }

        std::int64_t bandwidth = 0, profile_cm = 0, profile_rcm = 0;
        for (std::int32_t a = 1; a <= q; ++a) {
            const std::int32_t ca = cm[static_cast<std::size_t>(a)];
            std::int32_t lo = ca, hi = ca;
            const std::int32_t *row = table.get() + a * stride + 1;
            for (std::int32_t p = 0; p < degree[static_cast<std::size_t>(a)]; ++p) {
                const std::int32_t cb = cm[static_cast<std::size_t>(row[p])];
                lo = std::min(lo, cb);
                hi = std::max(hi, cb);
            }
            bandwidth = std::max<std::int64_t>(bandwidth, hi - ca);
            // The node itself is counted, hence the + 1. If node 1 is joined to 2 and 3, the
            // forward profile is 1 + 2 + 3 = 6 and the reversed one 3 + 1 + 1 = 5.
            profile_cm += ca - lo + 1;
            profile_rcm += hi - ca + 1;   // with the reversed numbers q - cm + 1
        }
        std::printf("%8ld%12ld%15ld\n", static_cast<long>(t.node_list[static_cast<std::size_t>(start)]),
                    static_cast<long>(bandwidth), static_cast<long>(profile_rcm));
        // The reversed numbering must be strictly better to be taken.
        if (profile_rcm < best_profile) {
            best_profile = profile_rcm;
            best_start = start;
            for (std::int32_t c = 1; c <= q; ++c)
                best[static_cast<std::size_t>(c)] = q - cm[static_cast<std::size_t>(c)] + 1;
        }
        // Compared with the value just updated above, so the forward numbering wins a tie with its
        // reverse and also with an earlier start point.
        if (profile_cm <= best_profile) {
            best_profile = profile_cm;
            best_start = start;
            std::copy(cm.begin() + 1, cm.end(), best.begin() + 1);
        }
    }
    std::printf("\nmin profile= %ld for startp. %ld\n", static_cast<long>(best_profile),
                static_cast<long>(t.node_list[static_cast<std::size_t>(best_start)]));
    std::fflush(stdout);

    const std::int32_t nodes = t.highest_node;
    std::vector<std::int32_t> rem(static_cast<std::size_t>(nodes) + 1, 0);
    // best is indexed by compact index, while rem uses original node numbers; entries not set here
    // or below stay 0.
    for (std::int32_t c = 1; c <= q; ++c)
        rem[static_cast<std::size_t>(t.node_list[static_cast<std::size_t>(c)])] = best[static_cast<std::size_t>(c)];
    // Orientation-only nodes take no part in the sweeps and receive q + 1, q + 2 and so on by
    // increasing node number.
    std::int32_t next = q;
    for (std::int32_t k = 1; k <= nodes; ++k)
        if (status[static_cast<std::size_t>(k)] == -1)
            rem[static_cast<std::size_t>(k)] = ++next;
    write_renumbered_nodes(job, rem, nodes, run_context.data_version);
    say("finished\n\n");
    return 0;
}

} // namespace

// Reads the element data and builds the compact numbering in two steps: mark the nodes that occur
// in elements, then number the marked ones. Orientation nodes are not marked here, so they get an
// index only if some element also lists them among its nodes.
void collect_renumber_nodes(const char *job, std::int32_t r0, RcmTables &t)
{
    GLV glv;
    read_renumbering_glv(job, glv, "collect_renumber_nodes");
    if (glv[52] < 1)
        stop_with_error("no element data existing");
    t.highest_node = glv[1];
    t.level_limit = glv[1];
    t.elements = read_element_nodes(job, glv);
    const std::size_t nodes = static_cast<std::size_t>(glv[1]);
    t.compact.assign(nodes + 1, 0);
    for (std::int32_t node : t.elements.nodes)
        t.compact[static_cast<std::size_t>(node)] = 1;
    // A dummy entry at index 0 keeps node_list 1-based, so a node's compact index is the list size
    // minus one after it is appended. Nodes 3, 7 and 9 become 1, 2 and 3.
    t.node_list.assign(1, 0);
    for (std::size_t k = 1; k <= nodes; ++k)
        if (t.compact[k]) {
            t.node_list.push_back(static_cast<std::int32_t>(k));
            t.compact[k] = static_cast<std::int32_t>(t.node_list.size()) - 1;
        }
    t.q = static_cast<std::int32_t>(t.node_list.size()) - 1;
    // only auxiliary groups: nothing to renumber, and no table to size
    if (t.q == 0)
        stop_with_error("no nodes for renumbering");
    // More start points than nodes would be pointless; rcm_pass lowers the number again if some
    // nodes have no neighbours.
    t.r = std::min(r0, t.q);
    std::printf("number of startp.=  %ld\n", static_cast<long>(t.r));
    std::fflush(stdout);
}

int rcm_renumber_w31(const char *job, std::int32_t r0) { return rcm_pass(job, r0, 31); }
int rcm_renumber_w63(const char *job, std::int32_t r0) { return rcm_pass(job, r0, 63); }
int rcm_renumber_w127(const char *job, std::int32_t r0) { return rcm_pass(job, r0, 127); }
int rcm_renumber_w499(const char *job, std::int32_t r0) { return rcm_pass(job, r0, 499); }

// The chain stops at the first width that returns 0, so the larger tables are allocated only after
// the smaller ones have failed. A graph that is not connected fails at all four widths, because
// width does not affect reachability.
int renumber_rcm(const char *job, std::int32_t r0)
{
    if (rcm_renumber_w31(job, r0) == 0 || rcm_renumber_w63(job, r0) == 0 || rcm_renumber_w127(job, r0) == 0 ||
        rcm_renumber_w499(job, r0) == 0)
        return 0;
    say("Optimierung nicht moeglich !\n\n");
    say("Wahrscheinliche Ursachen: Struktur nicht zusammenhaengend oder\n");
    say("                          an einigen Knoten laufen zu viele Elemente zusammen\n\n");
    return -1;
}

int int_abs(int value)
{
    return value < 0 ? -value : value;
}

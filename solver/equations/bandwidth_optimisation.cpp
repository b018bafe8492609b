// solver/equations/bandwidth_optimisation.cpp — optimize_bandwidth, the
// element nodes of the renumberings and build_node_graph.
//
// The element groups are read once per renumbering into flat node lists;
// every node is checked there, before any table is indexed by it.
#include "solver/equations/bandwidth_optimisation.h"

#include <cstdio>
#include <string>

#include "solver/elements/element_types.h"
#include "solver/equations/renumber_gps.h"
#include "solver/equations/renumber_rcm.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"

namespace {

// Values of an element row (1-based, as the group readers deliver them).
constexpr int kRecFirstNodeValue = 3;      // the first node entry
constexpr int kBeamOrientationValue = 7;   // the orientation node of a 3DBEAM

// Does not return, so checked_node needs no branch after it. The values are widened to long to
// match the %ld fields of the message.
[[noreturn]] void stop_above_highest(std::int32_t node, std::int32_t element, std::int32_t group,
                                     std::int32_t highest)
{
    char text[200];
    std::snprintf(text, sizeof text, "NodeNr. %ld (element %ld, group %ld) higher than max. defined NodeNr. (%ld)",
                  static_cast<long>(node), static_cast<long>(element), static_cast<long>(group),
                  static_cast<long>(highest));
    stop_with_error(text);
}

[[noreturn]] void stop_undefined(std::int32_t node, std::int32_t element, std::int32_t group)
{
    char text[160];
    std::snprintf(text, sizeof text, "Element %d of group %d refers to undefined node %d", element, group, node);
    stop_with_error(text);
}

// Hands the node back unchanged so that the check can sit inside a push_back. Both stops never
// return, so a returned node lies in 1 .. highest and may index any table of highest + 1 entries.
std::int32_t checked_node(std::int32_t node, std::int32_t element, std::int32_t group, std::int32_t highest)
{
    if (node > highest)
        stop_above_highest(node, element, group, highest);
    if (node < 1)
        stop_undefined(node, element, group);
    return node;
}

} // namespace

void read_renumbering_glv(const char *job, GLV &glv, const char *routine)
{
    read_global_variables(job, glv, run_context.data_version);
    if (glv[1] < 1)
        stop_with_error("no nodes for renumbering");
    // A dimension below 2 is raised to 2 before the coordinate check: glv[24] = 0 gives 2, 3 stays
    // 3.
    const std::int32_t dim = glv[24] < 2 ? 2 : glv[24];
    // GLV[1] sizes the node tables: the coordinate file must hold its nodes
    check_coordinate_count(job, glv[1], dim, run_context.data_version, routine);
}

ElementNodeLists read_element_nodes(const char *job, const GLV &glv)
{
    ElementNodeLists out;
    out.highest_node = glv[1];
    // The leading 0 makes start one longer than the number of elements, so that element e always
    // ends where start[e + 1] says, the last one included.
    out.start.push_back(0);
    for (std::int32_t g = 1; g <= glv[52]; ++g) {
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, g, header, run_context.data_version);
        // An auxiliary group is skipped before its layout is looked at, so it can neither stop the
        // run here nor use up an element index; indices run over the counted groups alone.
        if (is_auxiliary_group_type(header.eltype.c_str()))
            continue;
        // A layout of 4002 splits into 4 nodes and a step of 2, which puts the nodes at row values
        // 3, 5, 7 and 9.
        const std::int32_t nodes = header.layout / 1000;
        const std::int32_t step = header.layout % 1000;
        const std::int32_t q = header.values_per_element;
        // The last node entry must lie inside the row: 4 nodes at step 2 end at value 3 + 2 * 3 =
        // 9, so q must be at least 9. A zero or negative layout fails the first two tests.
        if (nodes < 1 || step < 1 || kRecFirstNodeValue + static_cast<std::int64_t>(step) * (nodes - 1) > q ||
            q > kMaxValuesPerElement) {
            char text[200];
            std::snprintf(text, sizeof text, "wrong node layout %d for element type '%s' in group %d", header.layout,
                          header.eltype.c_str(), g);
            stop_with_error(text);
        }
        const bool beam = header.eltype == "3DBEAM";
        // The layout test covers the corner nodes only. The orientation node is read from value 7
        // whatever the layout says, so a beam row needs its own lower bound.
        if (beam && q < kBeamOrientationValue) {
            char text[200];
            std::snprintf(text, sizeof text, "wrong number of values per element %d for element type '%s' in group %d",
                          q, header.eltype.c_str(), g);
            stop_with_error(text);
        }
        for (std::int32_t e = 1; e <= header.element_count; ++e) {
            const ElementRow &row = rows[static_cast<std::size_t>(e)];
            for (std::int32_t k = 0; k < nodes; ++k)
                out.nodes.push_back(
                    checked_node(row[static_cast<std::size_t>(kRecFirstNodeValue + step * k)], e, g, glv[1]));
            // Every element gets an entry, beam or not, so that orientation stays parallel to the
            // elements. 0 can stand for "none" because checked_node never returns a value below 1.
            out.orientation.push_back(
                beam ? checked_node(row[static_cast<std::size_t>(kBeamOrientationValue)], e, g, glv[1]) : 0);
            out.start.push_back(static_cast<std::int64_t>(out.nodes.size()));
        }
    }
    return out;
}

int optimize_bandwidth(const char *job)
{
    switch (solver_options.optbw) {
    case 1:
        if (solver_options.starting_points > 0)
            return renumber_rcm(job, solver_options.starting_points);
        return 0;
    case 2: return renumber_gps(job);
    default: return 0;
    }
}

void build_node_graph(const char *job, std::int32_t &n, std::int32_t &n_all, std::int32_t &highest_node,
                      std::vector<std::int32_t> &node_list, std::vector<std::int32_t> &degrees,
                      std::vector<std::vector<std::int32_t>> &neighbours)
{
    // Nodes are marked, listed in ascending order and given graph indices by inverting that list;
    // then each element links its corner nodes pairwise. With corner nodes 2, 5 and 7 and
    // orientation node 3, node_list is 0, 2, 5, 7, 3, n is 3 and n_all is 4.
    GLV glv;
    read_renumbering_glv(job, glv, "build_node_graph");
    const ElementNodeLists elements = read_element_nodes(job, glv);
    highest_node = glv[1];
    const std::size_t highest = static_cast<std::size_t>(highest_node);

    std::vector<std::uint8_t> mark(highest + 1, 0);
    std::int64_t marked = 0;
    // Corner nodes are marked before orientation nodes, so a node used both ways keeps mark 1 and
    // takes part in edges. marked goes up only when a mark leaves 0, hence once per node.
    for (std::int32_t node : elements.nodes)
        if (mark[static_cast<std::size_t>(node)] != 1) {
            marked += mark[static_cast<std::size_t>(node)] == 0 ? 1 : 0;
            mark[static_cast<std::size_t>(node)] = 1;
        }
    for (std::int32_t node : elements.orientation)
        if (node > 0 && mark[static_cast<std::size_t>(node)] == 0) {
            mark[static_cast<std::size_t>(node)] = 2;
            ++marked;
        }

    // Entry 0 is a filler that makes the list 1-based; n_all subtracts it again.
    node_list.assign(1, 0);
    n = 0;
    for (std::size_t k = 1; k <= highest; ++k)
        if (mark[k] == 1) {
            node_list.push_back(static_cast<std::int32_t>(k));
            ++n;
        }
    for (std::size_t k = 1; k <= highest; ++k)
        if (mark[k] == 2)
            node_list.push_back(static_cast<std::int32_t>(k));
    n_all = static_cast<std::int32_t>(node_list.size()) - 1;
    if (n_all != marked)
        stop_with_error("unexpected error");

    // graph index of every corner node
    std::vector<std::int32_t> index(highest + 1, 0);
    // Only the first n entries are inverted, so an orientation-only node keeps index 0, which the
    // edge loops treat as an error.
    for (std::int32_t k = 1; k <= n; ++k)
        index[static_cast<std::size_t>(node_list[static_cast<std::size_t>(k)])] = k;

    degrees.assign(static_cast<std::size_t>(n) + 1, 0);
    neighbours.assign(static_cast<std::size_t>(n) + 1, {});
    for (std::int32_t k = 1; k <= n; ++k)
        neighbours[static_cast<std::size_t>(k)].reserve(20);
    for (std::int64_t e = 0; e < elements.element_count(); ++e) {
        const std::int64_t first = elements.start[static_cast<std::size_t>(e)];
        const std::int64_t last = elements.start[static_cast<std::size_t>(e) + 1];
        // Each corner node of the element takes a turn as a, so every pair is met in both
        // directions and the neighbour lists come out symmetric.
        for (std::int64_t p = first; p < last; ++p) {
            const std::int32_t a = elements.nodes[static_cast<std::size_t>(p)];
            const std::int32_t ia = index[static_cast<std::size_t>(a)];
            if (ia == 0)
                stop_with_error("unexpected error 2");
            std::vector<std::int32_t> &list = neighbours[static_cast<std::size_t>(ia)];
            for (std::int64_t r = first; r < last; ++r) {
                const std::int32_t b = elements.nodes[static_cast<std::size_t>(r)];
                if (b == a)
                    continue;   // an element that names a node twice adds no edge to itself
                const std::int32_t ib = index[static_cast<std::size_t>(b)];
                if (ib == 0)
                    stop_with_error("unexpected error 3");
                bool present = false;
                // Elements that share an edge offer the same neighbour again. The linear search
                // keeps the list free of duplicates and in the order met, which a sorted set would
                // lose.
                for (std::int32_t x : list)
                    if (x == ib) {
                        present = true;
                        break;
                    }
                if (present)
                    continue;
                if (list.size() == list.capacity())
                    list.reserve(list.capacity() + 20);
                list.push_back(ib);
            }
            // Rewritten each time the node turns up in an element; the last write holds the final
            // degree.
            degrees[static_cast<std::size_t>(ia)] = static_cast<std::int32_t>(list.size());
        }
    }
}

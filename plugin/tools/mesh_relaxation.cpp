// plugin/tools/mesh_relaxation.cpp — mesh edges and outline, node
// neighbours, and the two relaxations of plane meshes.
#include "plugin/tools/mesh_relaxation.h"

#include <algorithm>
#include <cmath>

#include "common/sorting.h"
#include "plugin/frame/alerts.h"
#include "plugin/frame/host_utilities.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Derives edges and node neighbours from element corner lists, then moves the free nodes step by
// step until the movement dies down. Edges come from sorting the node pairs of the element sides,
// so that equal pairs lie next to each other and a pair that occurs once belongs to the outline.
// The caller turns the outline into fixed flags, the neighbour search gives fixed nodes no
// entries, and both relaxations take a node with entries as free. That makes the order edges,
// flags, neighbours, relaxation binding. Index 0 of the lists is a filler, and an opposite corner
// of 0 stands for none.
constexpr double kHalfPi = 1.57079632679489661923;
constexpr int kMaxSweeps = 100;
constexpr double kConvergence = 1e-4;

// The number of elements of a group that takes part, 0 for one that does not.
std::int64_t usable_elements(const ElementGroupRef &g)
{
    // Row 0 is the filler of the 1-based table, so a group needs at least two rows to hold one
    // element. This also keeps the upper bound of the clamp below at 1 or more.
    if (g.rows.size() < 2 || (g.nodes_per_element != 3 && g.nodes_per_element != 4))
        return 0;
    // The smaller of the stated count and the rows present wins: a count of 10 with 5 rows gives 4
    // elements. A negative count gives 0, so loops over the result stay inside the rows.
    return std::clamp<std::int64_t>(g.element_count, 0, static_cast<std::int64_t>(g.rows.size()) - 1);
}

// Positions of the corners adjacent to and opposite each corner (0-based
// corner index in, 0-based corner indices out).
struct Incidence {
    // a and b are the two adjacent corners, c the opposite one. They are offsets into the corner
    // list of one element, not node numbers.
    int a, b, c;   // c < 0: none
};
// The order of a and b matters to the angle check, which walks node, A, C, B as one closed
// quadrilateral. Corner index 2 has neighbours 1 and 3 and opposite 0, so in an element
// 10-11-12-13 node 12 gets A = 11, B = 13, C = 10.
const Incidence kQuad[4] = {{1, 3, 2}, {0, 2, 3}, {1, 3, 0}, {0, 2, 1}};
const Incidence kTriangle[3] = {{1, 2, -1}, {0, 2, -1}, {0, 1, -1}};

// The free nodes: those with element corners in the table.
std::vector<std::int32_t> free_nodes(const std::vector<NodeNeighbours> &neighbours, std::int32_t node_count)
{
    std::vector<std::int32_t> out;
    // The size is made signed before 1 is taken off, so an empty table gives -1 and the loop does
    // not run.
    const auto n = std::min<std::int64_t>(node_count, static_cast<std::int64_t>(neighbours.size()) - 1);
    // Fixed nodes and nodes outside the mesh both have count 0 and drop out here. Each node
    // returned has a count of at least 1, which the relaxations rely on when they divide by it.
    for (std::int32_t k = 1; k <= n; ++k)
        if (neighbours[static_cast<std::size_t>(k)].count > 0)
            out.push_back(k);
    return out;
}

// The angle at corner between the directions to p and q, in the plane; a
// direction of length 0 counts as perpendicular.
double corner_angle(const NodeTriple &corner, const NodeTriple &p, const NodeTriple &q)
{
    const double ux = p[0] - corner[0], uy = p[1] - corner[1], vx = q[0] - corner[0], vy = q[1] - corner[1];
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    // A zero length would make the quotient below 0/0. With a right angle instead, the coinciding
    // points add no deviation at this corner.
    if (lu == 0.0 || lv == 0.0)
        return kHalfPi;
    // Rounding can push the cosine of collinear directions slightly beyond 1, where acos gives
    // NaN; the clamp prevents that. Directions (1, 0) and (1, 1) give 1/1.414 and so an angle of
    // pi/4.
    return std::acos(std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0));
}

// Takes the node's position as an argument while its neighbours come from the table, so a trial
// position can be rated without being stored. For a unit square with the node at (0, 0) the result
// is 0. With the node tried at (0.5, 0.5), halfway to the opposite corner, its own angle becomes
// pi and the result pi/2.
double worst_deviation(const NodeNeighbours &nb, const std::vector<NodeTriple> &positions, const NodeTriple &at)
{
    double worst = 0.0;
    for (std::int32_t i = 1; i <= nb.count; ++i) {
        // A three-node element has no opposite corner and is passed over, so a node with triangles
        // alone rates 0 at any position.
        const std::int32_t c = nb.C[static_cast<std::size_t>(i)];
        if (c == 0)
            continue;
        const NodeTriple &a = positions[static_cast<std::size_t>(nb.A[static_cast<std::size_t>(i)])];
        const NodeTriple &b = positions[static_cast<std::size_t>(nb.B[static_cast<std::size_t>(i)])];
        const NodeTriple &o = positions[static_cast<std::size_t>(c)];
        for (double angle : {corner_angle(at, a, b), corner_angle(a, o, at), corner_angle(o, b, a),
                             corner_angle(b, at, o)})
            worst = std::max(worst, std::fabs(angle - kHalfPi));
    }
    return worst;
}

} // namespace

// Works in five steps: count the element sides, list them as ordered pairs, sort the list by both
// numbers, then collect the distinct pairs and those that occur once. Two elements 1-2-5-4 and
// 2-3-6-5 have 8 sides; both contain the pair (2, 5), which leaves 7 edges, 6 of them outline. An
// edge shared by three elements is no outline edge either.
int find_boundary_edges(std::vector<ElementGroupRef> &groups, std::int32_t group_count, std::int64_t &edge_count,
                        std::vector<std::int32_t> &smaller, std::vector<std::int32_t> &larger,
                        std::int64_t &outline_count, std::vector<std::int32_t> &outline_smaller,
                        std::vector<std::int32_t> &outline_larger)
{
    edge_count = outline_count = 0;
    const auto groups_used = std::min<std::int64_t>(group_count, static_cast<std::int64_t>(groups.size()) - 1);
    // -- 1 --
    std::int64_t e = 0;
    // An element has as many sides as corners, so this sum is the exact length of the pair list
    // before duplicates are removed.
    for (std::int64_t g = 1; g <= groups_used; ++g)
        e += groups[static_cast<std::size_t>(g)].nodes_per_element * usable_elements(groups[static_cast<std::size_t>(g)]);
    // Leaving here also keeps &s[1] and &l[1] valid further down, since the lists then have at
    // least one real entry. The edge lists of the caller are not touched on this path, only the
    // two counts are 0.
    if (e == 0) {
        groups.clear();
        alert_message("keine verwertbaren Elementgruppen ausgewählt", 0);
        return -1;
    }
    // -- 2 --
    std::vector<std::int32_t> s(static_cast<std::size_t>(e) + 1), l(static_cast<std::size_t>(e) + 1);
    std::size_t p = 0;
    for (std::int64_t g = 1; g <= groups_used; ++g) {
        const ElementGroupRef &group = groups[static_cast<std::size_t>(g)];
        const std::int64_t m = usable_elements(group);
        const int corners = group.nodes_per_element;
        for (std::int64_t k = 1; k <= m; ++k) {
            const ElementRow &row = group.rows[static_cast<std::size_t>(k)];
            for (int c = 0; c < corners; ++c) {
                const std::int32_t n1 = row[static_cast<std::size_t>(3 + c)];
                // The remainder closes the ring: after the last corner of a triangle, c = 2, comes
                // (2 + 1) % 3 = 0, the first one.
                const std::int32_t n2 = row[static_cast<std::size_t>(3 + (c + 1) % corners)];
                ++p;
                // Neighbouring elements usually run through their common side in opposite
                // directions, 2-5 in one and 5-2 in the other. Ordering the numbers makes both the
                // pair (2, 5), so that they compare as equal.
                s[p] = std::min(n1, n2);
                l[p] = std::max(n1, n2);
            }
        }
    }
    // -- 3 --
    quicksort_index(&s[1], &l[1], e);
    // Sorts the larger numbers inside each run, where the smaller ones are equal and need not
    // move. (1, 5), (1, 2), (1, 5) becomes (1, 2), (1, 5), (1, 5); without this step the two equal
    // pairs would not be neighbours and would each count as an outline edge.
    for (std::int64_t start = 1; start <= e;) {
        std::int64_t end = start;
        while (end + 1 <= e && s[static_cast<std::size_t>(end + 1)] == s[static_cast<std::size_t>(start)])
            ++end;
        quicksort_int(&l[static_cast<std::size_t>(start)], end - start + 1);
        start = end + 1;
    }
    // -- 4 and 5 --
    auto same = [&](std::int64_t i, std::int64_t j) {
        return s[static_cast<std::size_t>(i)] == s[static_cast<std::size_t>(j)] &&
               l[static_cast<std::size_t>(i)] == l[static_cast<std::size_t>(j)];
    };
    smaller.assign(1, 0);
    larger.assign(1, 0);
    outline_smaller.assign(1, 0);
    outline_larger.assign(1, 0);
    for (std::int64_t i = 1; i <= e; ++i) {
        // The first of a row of equal pairs stands for the edge. The test of i == 1 comes first
        // and keeps the filler at index 0 out of the comparison.
        if (i == 1 || !same(i, i - 1)) {
            smaller.push_back(s[static_cast<std::size_t>(i)]);
            larger.push_back(l[static_cast<std::size_t>(i)]);
        }
        // A pair that differs from both the one before and the one after occurs once, so one
        // element alone has this side.
        if ((i == 1 || !same(i, i - 1)) && (i == e || !same(i, i + 1))) {
            outline_smaller.push_back(s[static_cast<std::size_t>(i)]);
            outline_larger.push_back(l[static_cast<std::size_t>(i)]);
        }
    }
    edge_count = static_cast<std::int64_t>(smaller.size()) - 1;
    outline_count = static_cast<std::int64_t>(outline_smaller.size()) - 1;
    return 0;
}

// Goes through the elements twice, first to count the corners at each node and then to fill lists
// reserved to that size. The counts include fixed nodes, so a caller can tell a fixed mesh node
// (corners above 0, count 0) from a node without elements.
std::vector<NodeNeighbours> collect_node_neighbours(const std::vector<ElementGroupRef> &groups,
                                                    std::int32_t group_count, std::int32_t node_count,
                                                    const std::vector<std::uint8_t> &fixed,
                                                    std::vector<std::int32_t> &corners)
{
    const auto n = static_cast<std::size_t>(std::max(node_count, 0));
    std::vector<NodeNeighbours> table(n + 1);
    corners.assign(n + 1, 0);
    const auto groups_used = std::min<std::int64_t>(group_count, static_cast<std::int64_t>(groups.size()) - 1);
    auto is_fixed = [&](std::int32_t node) {
        // A node beyond the end of the flags counts as not fixed, so a short or empty flag list
        // leaves those nodes free.
        return static_cast<std::size_t>(node) < fixed.size() && fixed[static_cast<std::size_t>(node)] != 0;
    };
    // Every element whose corners are all nodes of the table, with the
    // corner nodes handed to visit.
    auto each_element = [&](auto visit) {
        for (std::int64_t g = 1; g <= groups_used; ++g) {
            const ElementGroupRef &group = groups[static_cast<std::size_t>(g)];
            const std::int64_t m = usable_elements(group);
            const int k = group.nodes_per_element;
            for (std::int64_t e = 1; e <= m; ++e) {
                const ElementRow &row = group.rows[static_cast<std::size_t>(e)];
                bool inside = true;
                for (int c = 0; c < k; ++c)
                    inside = inside && row[static_cast<std::size_t>(3 + c)] >= 1 &&
                             row[static_cast<std::size_t>(3 + c)] <= node_count;
                if (inside)
                    visit(&row[3], k);
            }
        }
    };
    // -- 1 --
    each_element([&](const std::int32_t *nodes, int k) {
        for (int c = 0; c < k; ++c) {
            ++corners[static_cast<std::size_t>(nodes[c])];
            // Set for fixed nodes as well, because the flags are not looked at in this pass.
            if (k == 3)
                table[static_cast<std::size_t>(nodes[c])].touches_triangle = 1;
        }
    });
    // -- 2 --
    for (std::size_t node = 1; node <= n; ++node) {
        if (corners[node] == 0 || is_fixed(static_cast<std::int32_t>(node)))
            continue;
        NodeNeighbours &nb = table[node];
        nb.A.reserve(static_cast<std::size_t>(corners[node]) + 1);
        nb.B.reserve(static_cast<std::size_t>(corners[node]) + 1);
        nb.C.reserve(static_cast<std::size_t>(corners[node]) + 1);
        // The filler at index 0 makes the first real entry number 1, in step with count.
        nb.A.push_back(0);
        nb.B.push_back(0);
        nb.C.push_back(0);
    }
    // -- 3 --
    each_element([&](const std::int32_t *nodes, int k) {
        const Incidence *incidences = k == 4 ? kQuad : kTriangle;
        for (int c = 0; c < k; ++c) {
            // Leaving count at 0 is what holds the node in place later. It still appears as A, B
            // or C in the lists of its free neighbours and so goes on pulling them.
            if (is_fixed(nodes[c]))
                continue;
            NodeNeighbours &nb = table[static_cast<std::size_t>(nodes[c])];
            const Incidence &in = incidences[c];
            nb.A.push_back(nodes[in.a]);
            nb.B.push_back(nodes[in.b]);
            nb.C.push_back(in.c < 0 ? 0 : nodes[in.c]);
            // Raised together with the three lists, so the entries 1..count exist in each of them.
            ++nb.count;
        }
    });
    return table;
}

int run_smoothing(const std::vector<NodeNeighbours> &neighbours, const std::vector<std::int32_t> &edge_counts,
                  const std::vector<NodeTriple> &positions, std::vector<NodeTriple> &smoothed,
                  std::int32_t node_count, double mean_edge_length, int mode)
{
    const double relaxation = -0.5;
    const int result = mode == 1 ? smooth_nodes(neighbours, edge_counts, positions, smoothed, node_count,
                                                mean_edge_length, relaxation)
                                 : smooth_nodes_checked(neighbours, edge_counts, positions, smoothed, node_count,
                                                        mean_edge_length, relaxation);
    return result != 0 ? RTERROR : RTNORM;
}

// The work arrays take every node, those outside the mesh included, so the
// edge counts are not needed to fill them.
int smooth_nodes(const std::vector<NodeNeighbours> &neighbours, [[maybe_unused]] const std::vector<std::int32_t> &edge_counts,
                 const std::vector<NodeTriple> &positions, std::vector<NodeTriple> &smoothed, std::int32_t node_count,
                 double mean_edge_length, double relaxation)
{
    // Nodes that are not free, and the third coordinate of the free ones, keep the values copied
    // here.
    smoothed = positions;
    // -- 1 --
    const std::vector<std::int32_t> free = free_nodes(neighbours, node_count);
    if (free.empty())
        return 0;
    const auto f = static_cast<double>(free.size());
    std::vector<double> x[2], y[2];
    // Both arrays start with the full set of positions. Fixed nodes are never written in the
    // sweeps but are read as neighbours from whichever array is the old one; filled in one array
    // alone, they would be wrong after each exchange.
    for (int k = 0; k < 2; ++k) {
        x[k].resize(positions.size());
        y[k].resize(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) {
            x[k][i] = positions[i][0];
            y[k][i] = positions[i][1];
        }
    }
    // -- 2: the roles of the two arrays change after every sweep --
    const WindowHandle bar = progress_open(acad_main_window());
    int now = 0;
    for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
        progress_step(bar);
        // Reads go to the old array and writes to the new one, so the result of a sweep does not
        // depend on the order of the nodes.
        const std::vector<double> &ox = x[now], &oy = y[now];
        std::vector<double> &nx = x[1 - now], &ny = y[1 - now];
        double moved = 0.0;
        for (std::int32_t node : free) {
            const NodeNeighbours &nb = neighbours[static_cast<std::size_t>(node)];
            // With c = 0 the opposite corners fall out of both the sum and the denominator,
            // leaving the plain mean of the adjacent corners.
            const double c = nb.touches_triangle ? 0.0 : relaxation;
            double sx = 0.0, sy = 0.0, cx = 0.0, cy = 0.0;
            int opposite = 0;
            for (std::int32_t i = 1; i <= nb.count; ++i) {
                const auto a = static_cast<std::size_t>(nb.A[static_cast<std::size_t>(i)]);
                const auto b = static_cast<std::size_t>(nb.B[static_cast<std::size_t>(i)]);
                // A neighbour shared by two elements is added once for each of them and thus
                // counts double inside the mesh.
                sx += ox[a] + ox[b];
                sy += oy[a] + oy[b];
                if (const auto o = static_cast<std::size_t>(nb.C[static_cast<std::size_t>(i)]); o != 0) {
                    cx += ox[o];
                    cy += oy[o];
                    ++opposite;
                }
            }
            // This is the sum of the weights. A node inside four four-node elements with c = -0.5
            // has 2 * 4 + 0.5 * 4 = 10: four adjacent nodes of weight 2 and four opposite ones of
            // weight 0.5. With a count of at least 1 and c at or below 0 it cannot become 0.
            const double denominator = 2.0 * nb.count - c * opposite;
            const auto k = static_cast<std::size_t>(node);
            nx[k] = (sx - c * cx) / denominator;
            ny[k] = (sy - c * cy) / denominator;
            moved += (nx[k] - ox[k]) * (nx[k] - ox[k]) + (ny[k] - oy[k]) * (ny[k] - oy[k]);
        }
        // Exchanged before the test below, so now names the array just written, whether the loop
        // breaks off or runs out of sweeps.
        now = 1 - now;
        const double e = std::sqrt(moved) / f;
        // 100 nodes that each move 0.01 give sqrt(100 * 0.0001) / 100 = 0.001; with a mean edge
        // length of 1 that is above 1e-4 and another sweep follows. The test for 0 comes first
        // because 0/0 at a mean length of 0 would be NaN, and the comparison would never end the
        // loop.
        if (e == 0.0 || e / mean_edge_length < kConvergence)
            break;
    }
    progress_close(bar);
    // -- 3 --
    for (std::int32_t node : free) {
        const auto k = static_cast<std::size_t>(node);
        smoothed[k][0] = x[now][k];
        smoothed[k][1] = y[now][k];
    }
    return 0;
}

int smooth_nodes_checked(const std::vector<NodeNeighbours> &neighbours,
                         [[maybe_unused]] const std::vector<std::int32_t> &edge_counts,
                         const std::vector<NodeTriple> &positions, std::vector<NodeTriple> &smoothed,
                         std::int32_t node_count, double mean_edge_length, [[maybe_unused]] double relaxation)
{
    smoothed = positions;
    // -- 1 --
    const std::vector<std::int32_t> free = free_nodes(neighbours, node_count);
    if (free.empty())
        return 0;
    const auto f = static_cast<double>(free.size());
    // Another name for the result, not a copy: the sweeps change the positions in place. A node
    // therefore already sees the moves of lower-numbered neighbours in the same sweep, and the
    // result depends on the numbering.
    std::vector<NodeTriple> &work = smoothed;
    std::vector<NodeTriple> at_start(free.size());
    // -- 2 --
    const WindowHandle bar = progress_open(acad_main_window());
    for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
        progress_step(bar);
        // Since the positions are overwritten in place, the movement of a sweep can only be
        // measured against this copy.
        for (std::size_t k = 0; k < free.size(); ++k)
            at_start[k] = work[static_cast<std::size_t>(free[k])];
        for (std::int32_t node : free) {
            const NodeNeighbours &nb = neighbours[static_cast<std::size_t>(node)];
            double sx = 0.0, sy = 0.0;
            for (std::int32_t i = 1; i <= nb.count; ++i) {
                const NodeTriple &a = work[static_cast<std::size_t>(nb.A[static_cast<std::size_t>(i)])];
                const NodeTriple &b = work[static_cast<std::size_t>(nb.B[static_cast<std::size_t>(i)])];
                sx += a[0] + b[0];
                sy += a[1] + b[1];
            }
            NodeTriple &p = work[static_cast<std::size_t>(node)];
            // Halfway between the present position and the mean: a node at (0, 0) whose adjacent
            // corners average (4, 2) is tried at (2, 1).
            const NodeTriple candidate = {(sx / (2.0 * nb.count) + p[0]) / 2.0, (sy / (2.0 * nb.count) + p[1]) / 2.0,
                                          p[2]};
            double present = 0.0, at_candidate = 0.0;
            node_angle_check(node, nb, work, candidate, present, at_candidate);
            // A tie keeps the old position. A node without four-node elements rates 0 on both
            // sides and so stays where it is.
            if (present > at_candidate)
                p = candidate;
        }
        double moved = 0.0;
        for (std::size_t k = 0; k < free.size(); ++k) {
            const NodeTriple &p = work[static_cast<std::size_t>(free[k])];
            moved += (p[0] - at_start[k][0]) * (p[0] - at_start[k][0]) + (p[1] - at_start[k][1]) * (p[1] - at_start[k][1]);
        }
        const double e = std::sqrt(moved) / f;
        // A sweep in which no candidate was accepted gives exactly 0 and ends the loop.
        if (e == 0.0 || e / mean_edge_length < kConvergence)
            break;
    }
    progress_close(bar);
    return 0;
}

// Rates both positions against the same neighbours and writes neither into the table, so the
// caller decides about the move. The two results are comparable because nothing but the node's own
// position differs between them.
void node_angle_check(std::int32_t node, const NodeNeighbours &neighbours, const std::vector<NodeTriple> &positions,
                      const NodeTriple &candidate, double &present, double &at_candidate)
{
    present = worst_deviation(neighbours, positions, positions[static_cast<std::size_t>(node)]);
    at_candidate = worst_deviation(neighbours, positions, candidate);
}

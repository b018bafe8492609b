// plugin/tools/grid_mapping.cpp — the grid of a logical quadrilateral, its
// help elements, the accuracy of their map and the division of an edge over
// its segments.
#include "plugin/tools/grid_mapping.h"

#include <algorithm>
#include <cmath>

#include "common/sorting.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/tools/element_digitising.h"
#include "plugin/tools/generated_mesh.h"
#include "plugin/tools/logical_edges.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Builds the points and four-node elements of a grid over a boundary with four logical edges. Edge
// points are placed on the outline by arc length and given parameters between -1 and 1; inner
// parameters follow from crossing lines and are mapped to the plane through 4 or 12 main points.
// Comparing mapped edge points with their true places yields an accuracy factor, which decides
// whether the grid is repaired. The edges must already carry their point counts, positions and
// states, and they leave with grid indices as point ids. A separate function divides an edge over
// its segments.
constexpr double kUnset = 1e20;
// Lies well below kUnset, so the test for a missing value needs no exact comparison of doubles.
constexpr double kUnsetBound = 1e19;
// Grids whose map misses the outline by more than this, in units of the
// finest edge spacing, are repaired.
constexpr double kRepairFactor = 0.2;
// The edge positions of the 12-node element's side nodes.
constexpr double kOneThird = 0.33333333333;
constexpr double kTwoThirds = 0.66666666666;

// The place of a grid point in the square from -1 to 1 on which the map is defined; it starts as
// unset.
struct Parameter {
    double xi = kUnset, eta = kUnset;
    bool set() const { return xi < kUnsetBound && eta < kUnsetBound; }
};

} // namespace

int CreateHelpelem4NodesIn4Edges(BoundaryCurve &curve, std::vector<NodeTriple> &points,
                                 std::vector<std::int32_t> &node_numbers, std::vector<ElementRow> &elements,
                                 std::int32_t &point_count, std::int32_t &element_count, const NodeCoorTable &table,
                                 double &accuracy_factor)
{
    // Emptied first and filled at the very end, so every error return leaves the caller with empty
    // arrays and zero counts. accuracy_factor is not touched on those returns.
    points.clear();
    node_numbers.clear();
    elements.clear();
    point_count = element_count = 0;
    // -- 1 --
    if (curve.logical_count != 4) {
        alert_text("Derzeit nur logische Vierecke m\xC3\xB6glich");
        return RTERROR;
    }
    // -- 2: counts in 64 bits, the group limit before any array --
    auto edge = [&](int i) -> LogicalEdge & { return curve.logical_edge[static_cast<std::size_t>(i)]; };
    const std::int64_t m = edge(1).point_count, n = edge(2).point_count;
    // Opposite edges must have equal counts, since each row and each column joins a point on one
    // edge to its partner on the other.
    if (m < 2 || n < 2 || edge(3).point_count != m || edge(4).point_count != n) {
        alert_text("unexpected error, 'CreateHelpelem4NodesIn4Edges'");
        return RTERROR;
    }
    const std::int64_t element_total = (m - 1) * (n - 1);
    if (element_total > kMaxGroupElements) {
        alert_text("Generierung w\xC3\xBCrde h\xC3\xB6" "chstm\xC3\xB6gliche Elementnummer pro Gruppe \xC3\xBC"
                   "berschreiten");
        return RTERROR;
    }
    const std::int64_t total = m * n;
    // Slot 0 is spare in all four arrays. Points begin with unset coordinates and the number -1,
    // which marks a node still to be made.
    std::vector<NodeTriple> grid(static_cast<std::size_t>(total) + 1, NodeTriple{kUnset, kUnset, kUnset});
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(total) + 1, -1);
    std::vector<ElementRow> rows(static_cast<std::size_t>(element_total) + 1, ElementRow{});
    std::vector<Parameter> parameter(static_cast<std::size_t>(total) + 1);
    numbers[0] = 0;
    for (std::int64_t j = 1; j <= n - 1; ++j)
        for (std::int64_t k = 1; k <= m - 1; ++k) {
            ElementRow &row = rows[static_cast<std::size_t>((j - 1) * (m - 1) + k)];
            // The corners run around the cell: with m = 4 the first element is 1, 2, 6, 5.
            row[3] = static_cast<std::int32_t>((j - 1) * m + k);
            row[4] = static_cast<std::int32_t>((j - 1) * m + k + 1);
            row[5] = static_cast<std::int32_t>(j * m + k + 1);
            row[6] = static_cast<std::int32_t>(j * m + k);
        }
    // -- 3: the edge points --
    for (int i = 1; i <= 4; ++i) {
        // The four edges run around the grid in one direction, so each ends where the next starts.
        // With m = 4 and n = 3 they cover 1 to 4, then 4, 8, 12, then 12 down to 9, then 9, 5, 1;
        // every corner is visited twice.
        LogicalEdge &e = edge(i);
        for (std::int32_t k = 1; k <= e.point_count; ++k) {
            const auto p = static_cast<std::size_t>(k);
            const double t = e.position[p];
            std::int64_t index = 0;
            Parameter at;
            if (i == 1) {
                index = k;
                // Position t from 0 to 1 becomes a parameter from -1 to 1: t = 0.25 gives xi =
                // -0.5 here. Edges 3 and 4 run against the axes, hence their 1 - 2t.
                at = {2 * t - 1, -1};
            } else if (i == 2) {
                index = k * m;
                at = {1, 2 * t - 1};
            } else if (i == 3) {
                index = m * n - k + 1;
                at = {1 - 2 * t, 1};
            } else {
                index = m * (n - k) + 1;
                at = {-1, 1 - 2 * t};
            }
            const auto g = static_cast<std::size_t>(index);
            // State 0 marks an existing node, whose number and table coordinates are taken over.
            // It also replaces a corner that the previous edge had merely computed, so the
            // existing node wins whichever edge comes first.
            if (e.point_state[p] == 0) {
                const std::int32_t node = e.point_ids[p];
                numbers[g] = node;
                if (node >= 1 && static_cast<std::size_t>(node) < table.rows.size()) {
                    const NodeTriple &q = table.rows[static_cast<std::size_t>(node)];
                    grid[g] = {q[0], q[1], 0.0};
                }
            } else if (numbers[g] < 0) {
                // A corner taken from an existing node by the other edge keeps it.
                point_at_edge_length(curve, grid[g], i, t);
            }
            parameter[g] = at;
            e.point_state[p] = 2;
            // From here on the ids are grid indices, no longer node numbers; GetAccuracyFactor
            // relies on that to find the edge points.
            e.point_ids[p] = static_cast<std::int32_t>(index);
        }
    }
    // -- 4: inner parameters, the crossing of the lines B-T and L-R --
    for (std::int64_t c = 2; c <= m - 1; ++c) {
        const Parameter &B = parameter[static_cast<std::size_t>(c)];
        const Parameter &T = parameter[static_cast<std::size_t>((n - 1) * m + c)];
        for (std::int64_t r = 2; r <= n - 1; ++r) {
            const Parameter &L = parameter[static_cast<std::size_t>((r - 1) * m + 1)];
            const Parameter &R = parameter[static_cast<std::size_t>((r - 1) * m + m)];
            if (!B.set() || !T.set())
                alert_text("unexpected error 1, 'CreateHelpelem4NodesIn4Edges'");
            if (!L.set() || !R.set())
                alert_text("unexpected error 2, 'CreateHelpelem4NodesIn4Edges'");
            const double ax = T.xi - B.xi, ay = T.eta - B.eta;
            const double bx = R.xi - L.xi, by = R.eta - L.eta;
            // s is the fraction of the way from L to R at which B-T crosses. For B = (-0.5,-1), T
            // = (0,1), L = (-1,0), R = (1,0) it is 1.5 / 4 = 0.375, giving (-0.25, 0). With edge
            // positions strictly between 0 and 1, ax and by stay below 2 in size, so the divisor
            // remains positive.
            const double s = (ax * (L.eta - B.eta) - ay * (L.xi - B.xi)) / (bx * ay - by * ax);
            parameter[static_cast<std::size_t>((r - 1) * m + c)] = {L.xi + s * bx, L.eta + s * by};
        }
    }
    // -- 5 to 7 --
    bool plain = curve.count == 4;
    for (std::int32_t k = 1; k <= curve.count && plain; ++k)
        plain = curve.segments[static_cast<std::size_t>(k)].type == 1;
    // Four straight segments are reproduced exactly by the four corners; any other outline takes
    // two more points per edge so that the map can follow its shape.
    const int kind = plain ? 4 : 12;
    MainPoints main_points{};
    if (SetMainpoints4Edges(curve, main_points, kind) != RTNORM)
        return RTERROR;
    // Edge points are mapped too, although their places are known: the difference between the two
    // is what the accuracy is measured by.
    std::vector<NodeTriple> mapped(static_cast<std::size_t>(total) + 1, NodeTriple{0.0, 0.0, 0.0});
    for (std::int64_t j = 1; j <= total; ++j) {
        const Parameter &q = parameter[static_cast<std::size_t>(j)];
        NodeTriple &out = mapped[static_cast<std::size_t>(j)];
        if (plain)
            quad4_map(main_points, q.xi, q.eta, out);
        else
            quad12_map(main_points, q.xi, q.eta, out);
    }
    double factor = 0.0;
    // A plain outline skips the measurement and keeps factor 0, so it is not repaired either.
    if (!plain && GetAccuracyFactor(curve, grid, mapped, factor) != RTNORM)
        return RTERROR;
    // -- 8 and 9 --
    for (std::int64_t r = 2; r <= n - 1; ++r)
        for (std::int64_t c = 2; c <= m - 1; ++c) {
            const auto j = static_cast<std::size_t>((r - 1) * m + c);
            // Only inner points take the mapped place; those on the edges stay on the true
            // outline.
            grid[j] = {mapped[j][0], mapped[j][1], 0.0};
        }
    // Must follow the copying above, because the repair starts from the mapped inner points.
    if (factor > kRepairFactor)
        improve_generated_grid(grid, static_cast<std::int32_t>(m), static_cast<std::int32_t>(n));
    // -- 10 --
    points = std::move(grid);
    node_numbers = std::move(numbers);
    elements = std::move(rows);
    point_count = static_cast<std::int32_t>(total);
    element_count = static_cast<std::int32_t>(element_total);
    accuracy_factor = factor;
    return RTNORM;
}

// Finds the point at fraction t of a logical edge by walking its segments until the wanted length
// falls inside one, then measuring the rest along that line or arc.
int point_at_edge_length(const BoundaryCurve &curve, NodeTriple &point, int i, double t)
{
    std::int32_t first = 0, last = 0;
    logical_edge_segments(curve, i, first, last);
    const double target = t * curve.logical_edge[static_cast<std::size_t>(i)].edge_length;
    double b = 0.0;
    // Start values for a target that rounding puts just past the summed lengths: the end of the
    // last segment is used.
    std::int32_t k = last;
    double c = curve.segments[static_cast<std::size_t>(last)].length;
    for (std::int32_t s = first; s <= last; ++s) {
        const double length = curve.segments[static_cast<std::size_t>(s)].length;
        // For lengths 2 and 3 and t = 0.6 the target is 3: the first segment ends at 2, so the
        // second is taken with c = 1. A target exactly on a joint belongs to the earlier segment.
        if (target <= b + length) {
            k = s;
            c = target - b;
            break;
        }
        b += length;
    }
    const BoundarySegment &s = curve.segments[static_cast<std::size_t>(k)];
    if (s.type == 2) {
        // Arc length over radius is the angle in radians; the orientation value 2 reverses its
        // sign.
        const double turn = c / s.radius;
        rotate_point(s.mx, s.my, s.x1, s.y1, point[0], point[1], s.oriantation == 2 ? -turn : turn);
    } else {
        const double l = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
        // A segment without length gets a zero direction, so the result is its start point.
        const double ux = l > 0.0 ? (s.x2 - s.x1) / l : 0.0, uy = l > 0.0 ? (s.y2 - s.y1) / l : 0.0;
        point[0] = s.x1 + c * ux;
        point[1] = s.y1 + c * uy;
    }
    point[2] = 0.0;
    return RTNORM;
}

// Fills the main points in the numbering that the two maps expect; the table and their shape
// functions must be changed together.
int SetMainpoints4Edges(const BoundaryCurve &curve, MainPoints &main_points, int kind)
{
    struct Place {
        int edge;
        double t;
    };
    // Corner 1 is the start of edge 3, where xi = eta = 1, and corners 2 to 4 start edges 4, 1 and
    // 2. Entries 5 to 12 are the third points in the same edge order, so kind 4 simply stops after
    // the corners. Entry 0 is a filler.
    static const Place kPlaces[13] = {{0, 0.0},        {3, 0.0},        {4, 0.0},       {1, 0.0},       {2, 0.0},
                                      {3, kOneThird},  {3, kTwoThirds}, {4, kOneThird}, {4, kTwoThirds},
                                      {1, kOneThird},  {1, kTwoThirds}, {2, kOneThird}, {2, kTwoThirds}};
    if (kind != 4 && kind != 12) {
        alert_text("unexpected error, 'SetMainpoints4Edges'");
        return RTERROR;
    }
    for (int k = 1; k <= kind; ++k)
        point_at_edge_length(curve, main_points[static_cast<std::size_t>(k)], kPlaces[k].edge, kPlaces[k].t);
    return RTNORM;
}

void quad4_map(const MainPoints &M, double xi, double eta, NodeTriple &point)
{
    // Bilinear weights: each is 1 at its own corner and 0 at the other three, and they add up to
    // 1. In the centre each is 0.25.
    const double N[5] = {0.0, (1 + xi) * (1 + eta) / 4, (1 - xi) * (1 + eta) / 4, (1 - xi) * (1 - eta) / 4,
                         (1 + xi) * (1 - eta) / 4};
    point = {0.0, 0.0, 0.0};
    for (int k = 1; k <= 4; ++k) {
        point[0] += N[k] * M[static_cast<std::size_t>(k)][0];
        point[1] += N[k] * M[static_cast<std::size_t>(k)][1];
    }
}

void quad12_map(const MainPoints &M, double xi, double eta, NodeTriple &point)
{
    // Shared factor of the corner weights. It vanishes at the third points of the sides, and at a
    // corner it is 8, which makes that corner's weight 4 * 8 / 32 = 1.
    const double corner = 9 * (xi * xi + eta * eta) - 10;
    const double side_xi = 9.0 / 32.0 * (1 - xi * xi), side_eta = 9.0 / 32.0 * (1 - eta * eta);
    // Each weight is 1 at its own main point and 0 at the other eleven. In the centre the corners
    // weigh -10/32 each and the side points 9/32 each, together -1.25 + 2.25 = 1; negative weights
    // are thus normal here.
    const double N[13] = {0.0,
                          (1 + xi) * (1 + eta) * corner / 32,
                          (1 - xi) * (1 + eta) * corner / 32,
                          (1 - xi) * (1 - eta) * corner / 32,
                          (1 + xi) * (1 - eta) * corner / 32,
                          side_xi * (1 + eta) * (1 + 3 * xi),
                          side_xi * (1 + eta) * (1 - 3 * xi),
                          side_eta * (1 - xi) * (1 + 3 * eta),
                          side_eta * (1 - xi) * (1 - 3 * eta),
                          side_xi * (1 - eta) * (1 - 3 * xi),
                          side_xi * (1 - eta) * (1 + 3 * xi),
                          side_eta * (1 + xi) * (1 - 3 * eta),
                          side_eta * (1 + xi) * (1 + 3 * eta)};
    point = {0.0, 0.0, 0.0};
    for (int k = 1; k <= 12; ++k) {
        point[0] += N[k] * M[static_cast<std::size_t>(k)][0];
        point[1] += N[k] * M[static_cast<std::size_t>(k)][1];
    }
}

int GetAccuracyFactor(const BoundaryCurve &curve, const std::vector<NodeTriple> &grid,
                      const std::vector<NodeTriple> &mapped, double &factor)
{
    // -- 1 and 2 --
    double a = 1e300;
    // Finds the finest spacing along the outline, as position difference times edge length.
    for (int i = 1; i <= 4; ++i) {
        const LogicalEdge &e = curve.logical_edge[static_cast<std::size_t>(i)];
        for (std::int32_t k = 2; k <= e.point_count; ++k)
            a = std::min(a, (e.position[static_cast<std::size_t>(k)] - e.position[static_cast<std::size_t>(k) - 1]) *
                                e.edge_length);
    }
    // Two equal or falling positions end up here, which also keeps the division at the end from
    // meeting zero.
    if (!(a > 0.0)) {
        alert_text("unexpected error, 'GetAccuracyFactor'");
        return RTERROR;
    }
    // -- 3 and 4 --
    double b = 0.0;
    // Finds the largest distance between an edge point and its mapped place. The ids must already
    // be grid indices; one outside the arrays is skipped.
    for (int i = 1; i <= 4; ++i) {
        const LogicalEdge &e = curve.logical_edge[static_cast<std::size_t>(i)];
        for (std::int32_t k = 1; k <= e.point_count; ++k) {
            const auto g = static_cast<std::size_t>(e.point_ids[static_cast<std::size_t>(k)]);
            if (g >= grid.size() || g >= mapped.size())
                continue;
            b = std::max(b, std::hypot(grid[g][0] - mapped[g][0], grid[g][1] - mapped[g][1]));
        }
    }
    // Relative to the spacing: a miss of 0.3 at spacing 2 gives 0.15 and passes the repair limit
    // of 0.2, a miss of 0.5 gives 0.25 and does not.
    factor = b / a;
    return RTNORM;
}

// Shares n divisions among the segments of edge i in proportion to their lengths, at least one
// each, and returns the n + 1 positions from index 1. Every joint between segments thereby becomes
// a grid point. An empty result means failure.
std::vector<double> FindSegmentSubDivision(const BoundaryCurve &curve, int i, std::int32_t n)
{
    std::int32_t first = 0, last = 0;
    logical_edge_segments(curve, i, first, last);
    const std::int32_t s = last - first + 1;
    // -- 1 --
    if (s < 1 || n < s)
        return {};
    double edge_length = 0.0;
    for (std::int32_t k = first; k <= last; ++k)
        edge_length += curve.segments[static_cast<std::size_t>(k)].length;
    if (!(edge_length > 0.0))
        return {};
    // -- 2 --
    std::vector<double> fraction(static_cast<std::size_t>(s)), remainder(static_cast<std::size_t>(s));
    std::vector<std::int32_t> divisions(static_cast<std::size_t>(s)), order(static_cast<std::size_t>(s));
    std::int64_t total = 0;
    for (std::int32_t k = 0; k < s; ++k) {
        const auto u = static_cast<std::size_t>(k);
        fraction[u] = curve.segments[static_cast<std::size_t>(first + k)].length / edge_length;
        // Truncated, then raised to 1 for short segments, so the total may miss n in either
        // direction.
        divisions[u] = std::max<std::int32_t>(1, static_cast<std::int32_t>(fraction[u] * n));
        // Positive where a segment has fewer divisions than its share, negative where it has more.
        remainder[u] = fraction[u] - static_cast<double>(divisions[u]) / n;
        order[u] = k;
        total += divisions[u];
    }
    // -- 3 --
    if (quicksort_real_index(remainder.data(), order.data(), s) != 0)
        return {};
    // -- 4 --
    if (total < n) {
        // Missing divisions go to the largest remainders, read from the end of the sorted order.
        // Lengths 5, 4, 1 with n = 7 start as 3, 2, 1; the second has the largest remainder and
        // the result is 3, 3, 1. One round suffices, as truncation loses less than one per
        // segment.
        for (std::int32_t k = s - 1; k >= 0 && total < n; --k) {
            ++divisions[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
            ++total;
        }
        if (total < n) {
            alert_text("unexpected error, 'FindSegmentSubDivision'");
            return {};
        }
    }
    // Surplus divisions are taken from the smallest remainders first, sparing segments with a
    // single one. Lengths 8, 1, 1 with n = 4 start as 3, 1, 1 and become 2, 1, 1.
    while (total > n) {
        bool taken = false;
        for (std::int32_t k = 0; k < s && total > n; ++k) {
            std::int32_t &d = divisions[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
            if (d > 1) {
                --d;
                --total;
                taken = true;
            }
        }
        if (!taken)
            break;
    }
    // -- 5 and 6 --
    std::vector<double> b = {0.0, 0.0};
    for (std::int32_t k = 0; k < s; ++k) {
        const auto u = static_cast<std::size_t>(k);
        // Divisions are even within a segment. For 2, 1, 1 from above the steps 0.4, 0.4, 0.1, 0.1
        // give the positions 0, 0.4, 0.8, 0.9, 1.
        const double step = fraction[u] / divisions[u];
        for (std::int32_t j = 0; j < divisions[u]; ++j)
            b.push_back(b.back() + step);
    }
    // Slot 0 is not a position, hence the 1 taken off the size before comparing with n + 1.
    if (static_cast<std::int64_t>(b.size()) - 1 != static_cast<std::int64_t>(n) + 1) {
        alert_text("unexpected error 2, 'FindSegmentSubDivision'");
        return {};
    }
    return b;
}

// plugin/tools/logical_edges.cpp — logical corners, the nodes on logical
// edges, their checks and divisions, and the highlight of an edge.
#include "plugin/tools/logical_edges.h"

#include <cmath>
#include <vector>

#include "common/sorting.h"
#include "common/strings.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/layers.h"
#include "plugin/frame/node_blocks.h"
#include "plugin/frame/node_selection.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/tools/grid_mapping.h"
#include "platform/cadhost/cadhost.h"

namespace {

constexpr double kTwoPi = 6.28318530717958647692;
// A miss is returned as a distance far larger than a real one, so callers need no second result;
// find_edge_nodes takes whatever is below 1e19 as a hit.
constexpr double kNotOnSegment = 1e20;
// Node blocks within half of 0.01 x VIEWSIZE lie on an edge.
constexpr double kEdgeToleranceFactor = 0.01;
// The largest division of an edge: a quadrilateral of 65000 x 1 elements.
constexpr long kLargestDivision = 65000;

const wchar_t *const kMarkerLayer = L"TRAVOMARKER";
const wchar_t *const kMarkerBlock = L"TRAVOTMPMARKER";
const wchar_t *const kHighlightLayer = L"TRAVOHIGHEDGE";

// Circles are drawn under kMarkerLayer and the numbered markers under kMarkerBlock, so both names
// have to be cleared before a new round or a return.
void erase_markers()
{
    erase_layer(kMarkerLayer);
    erase_layer(kMarkerBlock);
}

// Vertex i is the start point of segment i, so i must lie in 1..curve.count; z is set to 0 because
// the outline is handled in the x-y plane.
NodeTriple vertex(const BoundaryCurve &curve, std::int32_t i)
{
    const BoundarySegment &s = curve.segments[static_cast<std::size_t>(i)];
    return {s.x1, s.y1, 0.0};
}

// Gives the three arrays one slot more than count, so that points are addressed 1..count and slot
// 0 stays unused. Whatever the edge held before is overwritten, so a caller that keeps old nodes
// must copy them out first, as SetSegmentDivision does.
void set_edge_points(LogicalEdge &edge, std::int32_t count)
{
    edge.point_count = count;
    edge.point_ids.assign(static_cast<std::size_t>(count) + 1, 0);
    edge.point_state.assign(static_cast<std::size_t>(count) + 1, 0);
    edge.position.assign(static_cast<std::size_t>(count) + 1, 0.0);
}

// Exact comparison is meant here: find_edge_nodes snaps end positions to the literals 0.0 and 1.0,
// so no tolerance is needed a second time.
bool exactly(double position, double value)
{
    return position == value;
}

} // namespace

// An edge ends one segment before the next corner's segment. With 6 segments and corners 1, 3, 4,
// 6 the edges cover segments 1-2, 3, 4-5 and 6. The last edge runs up to curve.count, which closes
// the outline only because corner 1 is vertex 1.
void logical_edge_segments(const BoundaryCurve &curve, int i, std::int32_t &first, std::int32_t &last)
{
    first = curve.logical_corner[static_cast<std::size_t>(i)];
    last = i == curve.logical_count ? curve.count : curve.logical_corner[static_cast<std::size_t>(i) + 1] - 1;
}

int FindLogicalCorners(BoundaryCurve &curve, int k)
{
    if (curve.count < k) {
        alert_text(format_text("mindestens %d logische Eckpunkte erforderlich, aber nur %d vorhanden", k,
                               curve.count));
        curve.logical_count = 0;
        return RTERROR;
    }
    if (curve.count > k)
        return pick_logical_corners(curve, k);
    // With exactly k vertices each segment is a logical edge of its own and nobody is asked; in
    // the picking branch pick_logical_corners fills the same fields itself.
    curve.logical_count = k;
    for (int i = 1; i <= k; ++i)
        curve.logical_corner[static_cast<std::size_t>(i)] = i;
    return RTNORM;
}

int pick_logical_corners(BoundaryCurve &curve, int k)
{
    // -- 1 --
    int status = MakeLayerByName(kMarkerLayer, 1);
    if (status != RTNORM)
        return status;
    // Picks are collected here and copied to the curve only after the checks, so a cancelled or
    // refused round leaves the curve's corners as they were.
    std::vector<std::int32_t> picked(static_cast<std::size_t>(k) + 1, 0);
    for (;;) {
        // -- 2 and 3 --
        for (std::int32_t i = 1; i <= curve.count; ++i) {
            // The markers are drawn again in each round, because erase_markers removes them before
            // a refusal is reported.
            const NodeTriple p = vertex(curve, i);
            set_marker(i, p.data(), kMarkerBlock);
        }
        // Corner 1 is fixed to vertex 1 and not asked for; logical_edge_segments relies on it when
        // it ends the last edge at curve.count.
        picked[1] = 1;
        NodeTriple base = vertex(curve, 1);
        draw_marker_circle(base.data(), kMarkerLayer);
        // -- 4 --
        for (int j = 2; j <= k; ++j) {
            std::int32_t number = 0;
            double at[3] = {0.0, 0.0, 0.0};
            std::string keyword;
            status = pick_travo_node(number, base.data(), at, format_text("Eckpunkt %d waehlen (ESC = Abbruch)\n", j),
                                     "", keyword, kMarkerBlock);
            if (status != RTNORM) {
                erase_markers();
                return status;
            }
            draw_marker_circle(at, kMarkerLayer);
            picked[static_cast<std::size_t>(j)] = number;
            // The corner just picked becomes the base point of the next pick.
            base = {at[0], at[1], at[2]};
        }
        // -- 5 and 6 --
        const char *refusal = nullptr;
        // All pairs are compared, not just neighbours, and before the order is tested. Picks 1, 3,
        // 5, 3 are therefore reported as a repeated corner and not as a wrong sense of rotation.
        for (int a = 1; a <= k && !refusal; ++a)
            for (int b = a + 1; b <= k && !refusal; ++b)
                if (picked[static_cast<std::size_t>(a)] == picked[static_cast<std::size_t>(b)])
                    refusal = "mindestens ein Eckpunkt mehrfach ausgewaehhlt --> Neueingabe !";
        // Corners must rise along the outline, otherwise an edge's last segment would come before
        // its first. Picks 1, 5, 3, 7 are refused at the third corner, since 3 < 5.
        for (int j = 2; j <= k && !refusal; ++j)
            if (picked[static_cast<std::size_t>(j)] < picked[static_cast<std::size_t>(j) - 1])
                refusal = "falscher Umfahrungssinn --> Neueingabe !";
        // A marker number beyond the outline cannot name a vertex.
        for (int j = 2; j <= k && !refusal; ++j)
            if (picked[static_cast<std::size_t>(j)] > curve.count)
                refusal = "falscher Umfahrungssinn --> Neueingabe !";
        erase_markers();
        if (refusal) {
            alert_text(refusal);
            continue;
        }
        // -- 7 --
        curve.logical_count = k;
        for (int j = 1; j <= k; ++j)
            curve.logical_corner[static_cast<std::size_t>(j)] = picked[static_cast<std::size_t>(j)];
        return RTNORM;
    }
}

// Measures the point's offset across the segment first and its distance along it second, each with
// half the tolerance as slack. The result can thus be slightly below 0 or above the length. For a
// line from (0, 0) to (10, 0), tolerance 0.01 and point (4, 0.003), the offset 0.003 is within
// 0.005 and the result is 4.
double edge_parameter(const BoundarySegment &s, double x, double y, double tolerance)
{
    const double h = tolerance / 2.0;
    double d = kNotOnSegment;
    if (s.type == 1) {
        const double lx = s.x2 - s.x1, ly = s.y2 - s.y1;
        const double l = std::hypot(lx, ly);
        // Written as a negated comparison so that a NaN length is refused along with zero, before
        // the division by l.
        if (!(l > 0.0))
            return kNotOnSegment;
        const double ux = lx / l, uy = ly / l;
        const double rx = x - s.x1, ry = y - s.y1;
        // With (ux, uy) of length 1 the cross product is the perpendicular distance from the line,
        // and the dot product below is the distance along it.
        if (std::fabs(uy * rx - ux * ry) > h)
            return kNotOnSegment;
        d = ux * rx + uy * ry;
    } else if (s.type == 2) {
        const double rx = x - s.mx, ry = y - s.my;
        const double r = std::hypot(rx, ry);
        // The offset from an arc is the difference between the point's distance from the centre
        // and the radius; the centre itself has no direction and is refused.
        if (std::fabs(r - s.radius) > h || !(r > 0.0) || !(s.radius > 0.0))
            return kNotOnSegment;
        const double lu = std::hypot(s.refvecx, s.refvecy);
        if (!(lu > 0.0))
            return kNotOnSegment;
        const double ux = s.refvecx / lu, uy = s.refvecy / lu;
        // v is u turned by 90 degrees, to the left for oriantation 1 and to the right otherwise,
        // so that the angle grows in the direction in which the arc is run through.
        const double vx = s.oriantation == 1 ? -uy : uy, vy = s.oriantation == 1 ? ux : -ux;
        double a = angle(rx * ux + ry * uy, rx * vx + ry * vy);
        // A point just before the arc's start gets a small negative angle.
        if (a + h / s.radius >= kTwoPi)
            a -= kTwoPi;
        // Arc length is radius times the angle past w1. With radius 1, w1 = 0, h = 0.005 and a =
        // 6.28, the sum 6.285 exceeds a full turn, a becomes about -0.0032, and the point still
        // passes the range test as lying at the start.
        d = s.radius * (a - s.w1);
    } else {
        return kNotOnSegment;
    }
    if (d < -h || d > s.length + h)
        return kNotOnSegment;
    return d;
}

// Projects the selected node blocks onto each segment of an edge, turns the distances into
// fractions of the edge's length, then sorts, drops repeats and snaps the ends. A node at a
// logical corner is within reach of both adjoining edges and is entered in each, at 1 on one and
// at 0 on the other.
int find_edge_nodes(BoundaryCurve &curve)
{
    // -- 1 --
    for (int i = 1; i <= curve.logical_count; ++i) {
        LogicalEdge &edge = curve.logical_edge[static_cast<std::size_t>(i)];
        // Point lists and lengths are set for every edge before the first early return, so an edge
        // without nodes still has a count of 0 and a valid edge_length.
        set_edge_points(edge, 0);
        std::int32_t first = 0, last = 0;
        logical_edge_segments(curve, i, first, last);
        edge.edge_length = 0.0;
        for (std::int32_t k = first; k <= last; ++k)
            edge.edge_length += curve.segments[static_cast<std::size_t>(k)].length;
    }
    // -- 2 and 3 --
    std::int32_t found = 0;
    std::vector<NodeBlockRef> list;
    const NodeTriple lo{curve.extents_min[0], curve.extents_min[1], 0.0};
    const NodeTriple hi{curve.extents_max[0], curve.extents_max[1], 0.0};
    // The window runs from extents_min to extents_max and so also catches nodes inside the area;
    // edge_parameter sorts those out below.
    if (window_select_node_blocks(L"TRAVONODE", found, list, lo, hi) != RTNORM || found == 0)
        return RTNORM;
    double viewsize = 0.0;
    if (!read_viewsize(viewsize))
        return RTNORM;
    // The tolerance follows the current view, so the same node can count as on the edge when
    // zoomed out and as off it when zoomed in.
    const double t = kEdgeToleranceFactor * viewsize;
    if (!(t > 0.0))
        return RTNORM;
    // -- 4 to 7 --
    for (int i = 1; i <= curve.logical_count; ++i) {
        LogicalEdge &edge = curve.logical_edge[static_cast<std::size_t>(i)];
        // An edge of zero length is left without points, since positions are divided by its
        // length.
        if (!(edge.edge_length > 0.0))
            continue;
        std::int32_t first = 0, last = 0;
        logical_edge_segments(curve, i, first, last);
        std::vector<double> positions;
        std::vector<std::int32_t> numbers;
        double s0 = 0.0;
        for (std::int32_t k = first; k <= last; ++k) {
            const BoundarySegment &s = curve.segments[static_cast<std::size_t>(k)];
            for (std::int32_t n = 1; n <= found; ++n) {
                const NodeBlockRef &block = list[static_cast<std::size_t>(n)];
                const double d = edge_parameter(s, block.point[0], block.point[1], t);
                if (d < 1e19) {
                    // s0 is the length of the edge's segments already passed. For segments of 30
                    // and 70, a node 20 along the second one gets (30 + 20) / 100 = 0.5.
                    positions.push_back((s0 + d) / edge.edge_length);
                    numbers.push_back(block.node);
                }
            }
            s0 += s.length;
        }
        if (positions.empty())
            continue;
        quicksort_real_index(positions.data(), numbers.data(), static_cast<std::int64_t>(positions.size()));
        // A node at the joint of two segments is found on both.
        std::vector<double> kept_positions = {positions[0]};
        std::vector<std::int32_t> kept_numbers = {numbers[0]};
        for (std::size_t h = 1; h < positions.size(); ++h)
            if (numbers[h] != numbers[h - 1]) {
                kept_positions.push_back(positions[h]);
                kept_numbers.push_back(numbers[h]);
            }
        const auto count = static_cast<std::int32_t>(kept_positions.size());
        set_edge_points(edge, count);
        // The snapping distance as a fraction of the edge. With t = 2 and an edge of 100, e is
        // 0.01, so a node at 0.006 becomes exactly 0, which check_logical_edges tests for by
        // equality.
        const double e = (t / 2.0) / edge.edge_length;
        for (std::int32_t p = 1; p <= count; ++p) {
            double position = kept_positions[static_cast<std::size_t>(p) - 1];
            if (std::fabs(position) < e)
                position = 0.0;
            else if (std::fabs(position - 1.0) < e)
                position = 1.0;
            edge.point_ids[static_cast<std::size_t>(p)] = kept_numbers[static_cast<std::size_t>(p) - 1];
            edge.point_state[static_cast<std::size_t>(p)] = 0;
            edge.position[static_cast<std::size_t>(p)] = position;
        }
    }
    return RTNORM;
}

// The steps build on each other: once end nodes are assured, a count above 2 means inner nodes,
// and a count up to 2 means an edge whose division is still free.
int check_logical_edges(BoundaryCurve &curve)
{
    // -- 1 --
    if (curve.logical_count != 4) {
        alert_text("Derzeit nur logische Vierecke m\xC3\xB6glich");
        return RTERROR;
    }
    // Reads the count anew at each call; step 5 depends on this, because SetSegmentDivision
    // changes the counts in step 4.
    auto points = [&](int i) { return curve.logical_edge[static_cast<std::size_t>(i)].point_count; };
    // -- 2: nodes on an edge need nodes at both its ends; a single node
    // away from both ends would be taken for the edge's end node --
    for (int i = 1; i <= 4; ++i) {
        const LogicalEdge &edge = curve.logical_edge[static_cast<std::size_t>(i)];
        const std::int32_t n = edge.point_count;
        // Positions are sorted, so looking at the first and last node is enough. Nodes at 0, 0.4
        // and 1 pass, nodes at 0 and 0.4 are refused, and a single node passes at either end.
        const bool refused =
            n > 1 ? !exactly(edge.position[1], 0.0) || !exactly(edge.position[static_cast<std::size_t>(n)], 1.0)
                  : n == 1 && !exactly(edge.position[1], 0.0) && !exactly(edge.position[1], 1.0);
        if (refused) {
            alert_text(format_text("Logische Kante %d:\nwenn Knoten definiert sind, muessen auch Knoten an "
                                   "Kantenanfang und -ende existieren",
                                   i));
            return RTERROR;
        }
    }
    // -- 3 --
    if (points(1) > 2 && points(3) > 2 && points(1) != points(3)) {
        alert_text("Teilungen an logischen Kanten 1 und 3 stimmen nicht \xC3\xBC" "berein");
        return RTERROR;
    }
    if (points(2) > 2 && points(4) > 2 && points(2) != points(4)) {
        alert_text("Teilungen an logischen Kanten 2 und 4 stimmen nicht \xC3\xBC" "berein");
        return RTERROR;
    }
    // -- 4 --
    for (int j = 1; j <= 2; ++j) {
        const int o = j + 2;
        // Neither edge of the pair has inner nodes, so the user decides; only edge j is laid out
        // here, and its opposite follows in step 5.
        if (points(j) <= 2 && points(o) <= 2) {
            std::int32_t n = 0;
            if (ask_edge_division(curve, j, n) != RTNORM)
                return RTERROR;
            if (SetSegmentDivision(curve, j, n) != RTNORM)
                return RTERROR;
        } else if (points(j) <= 2) {
            // n points make n - 1 divisions: 5 nodes on edge 3 give edge 1 four divisions and so 5
            // points.
            if (SetSegmentDivision(curve, j, points(o) - 1) != RTNORM)
                return RTERROR;
        }
    }
    // -- 5 --
    for (int j = 1; j <= 2; ++j) {
        const int o = j + 2;
        // After step 4 edge j has at least 2 points, so its division is at least 1. An opposite
        // edge with inner nodes is skipped, as its count already agrees.
        if (points(o) <= 2 && points(j) >= 2 && SetSegmentDivision(curve, o, points(j) - 1) != RTNORM)
            return RTERROR;
    }
    return RTNORM;
}

int ask_edge_division(BoundaryCurve &curve, int j, std::int32_t &division)
{
    std::int32_t first = 0, last = 0;
    logical_edge_segments(curve, j, first, last);
    // Drawing can stop after some segments have been added, so the layer is cleared on this path
    // too.
    if (HighlightEdges(curve, first, last) != RTNORM) {
        erase_layer(kHighlightLayer);
        return RTERROR;
    }
    const std::string prompt = format_text("\nTeilung f\xC3\xBCr logische Kante %d:", j);
    int status = RTNORM;
    for (;;) {
        std::string answer;
        status = ask_string(prompt, answer);
        if (status != RTNORM)
            break;
        long n = 0;
        // The upper limit keeps the answer within std::int32_t as well; on any other input
        // division stays untouched and the prompt comes again.
        if (scan_whole(answer.c_str(), n) && n > 0 && n <= kLargestDivision) {
            division = static_cast<std::int32_t>(n);
            break;
        }
        alert_text("Falsche Eingabe");
    }
    // Both ways out of the loop, an accepted answer and a cancelled prompt, pass here, so the
    // highlight never outlives the question.
    erase_layer(kHighlightLayer);
    return status;
}

int HighlightEdges(const BoundaryCurve &curve, std::int32_t first, std::int32_t last)
{
    int status = MakeLayerByName(kHighlightLayer, 1);
    if (status != RTNORM)
        return status;
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    for (std::int32_t k = first; k <= last; ++k) {
        const BoundarySegment &s = curve.segments[static_cast<std::size_t>(k)];
        if (s.type == 1) {
            // The line names its layer itself in group code 8, with its end points in codes 10 and
            // 11; it does not depend on the current layer.
            status = host_ent_make({data_text(0, L"LINE"), data_text(8, kHighlightLayer),
                                    data_point3(10, s.x1, s.y1, 0.0), data_point3(11, s.x2, s.y2, 0.0)});
            if (status != RTNORM)
                return status;
        } else if (s.type == 2) {
            const double degrees = (s.w2 - s.w1) * kDegrees;
            // The arc is made by a command, which draws on the current layer, so that layer has to
            // be set first.
            set_current_layer(kHighlightLayer);
            handle_command_echo(1, 0);
            // The arc is given by centre, start point and included angle, whose sign carries the
            // direction: w1 = 0 and w2 = pi / 2 give 90 degrees, passed as -90 for oriantation 2.
            host_command({cmd_text(L"_ARC"), cmd_text(L"_CE"), cmd_point3(s.mx, s.my, 0.0),
                          cmd_point3(s.x1, s.y1, 0.0), cmd_text(L"_A"),
                          cmd_real(s.oriantation == 2 ? -degrees : degrees)});
            handle_command_echo(2, 0);
        } else {
            alert_text("unexpected error, 'HighlightEdges'");
            return RTERROR;
        }
    }
    return RTNORM;
}

int SetSegmentDivision(BoundaryCurve &curve, int j, std::int32_t n)
{
    LogicalEdge &edge = curve.logical_edge[static_cast<std::size_t>(j)];
    // -- 1 and 2: the nodes at the edge's ends stay --
    if (edge.point_count > 2 || n < 1) {
        alert_text("unexpected error, 'SetSegmentDivision'");
        return RTERROR;
    }
    // 0 stands for an end without a node; the numbers are saved now because set_edge_points clears
    // them.
    std::int32_t start_node = 0, end_node = 0;
    if (edge.point_count == 1) {
        (exactly(edge.position[1], 0.0) ? start_node : end_node) = edge.point_ids[1];
    } else if (edge.point_count == 2) {
        if (!exactly(edge.position[1], 0.0) || !exactly(edge.position[2], 1.0)) {
            alert_text("unexpected error, 'SetSegmentDivision'");
            return RTERROR;
        }
        start_node = edge.point_ids[1];
        end_node = edge.point_ids[2];
    }
    // -- 3 and 4 --
    const std::vector<double> b = FindSegmentSubDivision(curve, j, n);
    set_edge_points(edge, n + 1);
    for (std::int32_t i = 1; i <= n + 1; ++i) {
        const auto k = static_cast<std::size_t>(i);
        edge.point_state[k] = 1;
        // An empty b means joints could not be met, and the points are spread evenly: n = 4 gives
        // 0, 0.25, 0.5, 0.75, 1. The last one is set to 1.0 directly, so that rounding cannot move
        // it off the end.
        edge.position[k] = !b.empty() ? b[k] : i == n + 1 ? 1.0 : static_cast<double>(i - 1) / n;
    }
    // Kept nodes replace the new points at the ends. With n = 3 and node 17 at the start, the ids
    // are 17, 0, 0, 0 and the states 0, 1, 1, 1.
    if (start_node != 0) {
        edge.point_ids[1] = start_node;
        edge.point_state[1] = 0;
        edge.position[1] = 0.0;
    }
    if (end_node != 0) {
        const auto k = static_cast<std::size_t>(n) + 1;
        edge.point_ids[k] = end_node;
        edge.point_state[k] = 0;
        edge.position[k] = 1.0;
    }
    return RTNORM;
}

int check_logical_quadrilateral(const BoundaryCurve &curve)
{
    if (curve.logical_count != 4) {
        alert_text("Derzeit nur logische Vierecke m\xC3\xB6glich");
        return RTERROR;
    }
    return RTNORM;
}

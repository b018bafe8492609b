// The host's "_BOUNDARY" tracer over the previous set, the outline given by
// a script item, "_ARC", and polylines read as objects: vertices, segment
// kinds, arcs of bulges, exact extents and the scripted failing reads.
#include "host_drawing.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Draws small scenes into the simulated CAD host, runs host commands on them and compares what the
// host then holds. Helpers build entity lists in DXF group codes, and trace() carries one tracer
// run from selection to outlines, so a table case needs only a drawing, a click point and the
// expected vertices. The host is shared state: layers, entities, transcript and scripted answers
// carry over from one call to the next within a test. The later tests read single arcs and
// polylines through object handles, which have to be closed again.
constexpr double kPi = 3.14159265358979323846;

// One polyline vertex. The bulge belongs to the segment that leaves this vertex and is the tangent
// of a quarter of its included angle, positive counter-clockwise: 0 is a line, 1 a half circle,
// tan(22.5 degrees) = 0.414 a quarter circle.
struct V {
    double x, y, bulge;
};
using Outline = std::vector<V>;

// Takes degrees but stores radians in codes 50 and 51. An ARC runs counter-clockwise from the
// first angle to the second, so a clockwise arc can only be had by swapping its ends.
DataList arc_list(double x, double y, double r, double from_degrees, double to_degrees)
{
    return {data_text(0, L"ARC"),       data_text(8, L"0"),
            data_point3(10, x, y, 0),   data_real(40, r),
            data_real(50, from_degrees * kPi / 180.0), data_real(51, to_degrees * kPi / 180.0)};
}

// Code 90 must agree with the number of vertices, so it is taken from the vector. Each vertex is
// written as a 10 followed by its own 42, the order polylines_on relies on. In a closed polyline
// the last bulge shapes the segment back to the first vertex.
DataList polyline_list(const Outline &v, bool closed, const std::wstring &layer = L"0")
{
    DataList l = {data_text(0, L"LWPOLYLINE"), data_text(8, layer), data_long(90, static_cast<std::int32_t>(v.size())),
                  data_short(70, closed ? 1 : 0)};
    for (const V &p : v) {
        l.push_back(data_point2(10, p.x, p.y));
        l.push_back(data_real(42, p.bulge));
    }
    return l;
}

// Four separate LINEs, end to end. Passing the opposite corners, as in (4, 2, 0, 0) for (0, 0, 4,
// 2), gives the same edges in the same directions, only starting from the other corner.
void rectangle(double x1, double y1, double x2, double y2)
{
    host_ent_make(line_list(L"0", x1, y1, x2, y1));
    host_ent_make(line_list(L"0", x2, y1, x2, y2));
    host_ent_make(line_list(L"0", x2, y2, x1, y2));
    host_ent_make(line_list(L"0", x1, y2, x1, y1));
}

// The LWPOLYLINEs on layer as vertex lists.
std::vector<Outline> polylines_on(const std::wstring &layer)
{
    std::vector<Outline> out;
    for (const HostEntity *e : cadhost_entities(L"LWPOLYLINE", layer)) {
        Outline o;
        for (const DataItem &d : e->data) {
            // A 10 opens a new vertex with bulge 0 and a 42 fills in the vertex opened last, so a
            // 42 may not come before the first 10.
            if (d.code == 10)
                o.push_back({d.point.x, d.point.y, 0.0});
            else if (d.code == 42)
                o.back().bulge = d.real;
        }
        out.push_back(o);
    }
    return out;
}

CommandToken T(const wchar_t *text)
{
    return cmd_text(text);
}

// "_BOUNDARY" at (x, y) as the plug-in runs it, over the whole drawing as
// the previous set, on the current layer "BOUND"; the outlines drawn, which
// are deleted again.
std::vector<Outline> trace(double x, double y)
{
    // The selection is made only to become the previous set, which "_P" picks up below; the name
    // itself is freed at once. The filter leaves out layer "BOUND", so that results can't serve as
    // input.
    SelectionName set = 0;
    const DataList not_bound = {data_text(-4, L"<NOT"), data_text(8, L"BOUND"), data_text(-4, L"NOT>")};
    if (host_ssget(L"_X", {}, &not_bound, set) == RTNORM)
        host_ssfree(set);
    // Making "BOUND" current puts the new outlines on a layer of their own, which tells them apart
    // from input polylines on layer "0".
    host_command({T(L"_LAYER"), T(L"_M"), T(L"BOUND"), T(L"")});
    // "%f" keeps six decimals, so a click point with more digits would be rounded. Widening char
    // by char is enough because the text is plain ASCII.
    char at[64];
    std::snprintf(at, sizeof at, "%f,%f", x, y);
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(host_command({T(L"_BOUNDARY"), T(L"_A"), T(L"_B"), T(L"_N"), T(L"_P"), T(L""), T(L""),
                            cmd_text(std::wstring(at, at + std::strlen(at))), T(L"")}),
              RTNORM);
    host_command({T(L"_LAYER"), T(L"_S"), T(L"0"), T(L"")});
    // The vertices are copied out before the entities are deleted. Without the deletion, a second
    // trace in the same test would count the first one's outlines too.
    const std::vector<Outline> out = polylines_on(L"BOUND");
    for (const HostEntity *e : cadhost_entities(L"LWPOLYLINE", L"BOUND"))
        host_ent_del(e->id);
    return out;
}

::testing::AssertionResult same_outline(const Outline &got, const Outline &want)
{
    // Vertices are compared place by place, so the same loop begun at another vertex or run the
    // other way counts as different. The size check comes first to keep want[k] in range.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " vertices, " << want.size() << " expected";
    for (std::size_t k = 0; k < got.size(); ++k)
        if (std::fabs(got[k].x - want[k].x) > 1e-12 || std::fabs(got[k].y - want[k].y) > 1e-12 ||
            std::fabs(got[k].bulge - want[k].bulge) > 1e-12)
            return ::testing::AssertionFailure() << "vertex " << k << " is (" << got[k].x << ", " << got[k].y << ", "
                                                 << got[k].bulge << ")";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(FreshHost, TracerFindsTheSmallestClosedAreaAroundThePoint)
{
    const double b90 = std::tan(kPi / 8.0);   // the bulge of a quarter circle
    struct Case {
        const char *name;
        // A plain function pointer, so the drawing lambdas can't capture anything.
        void (*draw)();
        double x, y;
        // The outer outline comes first, then its islands; an empty list means that no area is
        // found. Each outline runs counter-clockwise from its lowest vertex, the leftmost one if
        // several are equally low.
        std::vector<Outline> want;
    };
    // Reversing a clockwise polyline moves each bulge to the segment's other end and flips its
    // sign: (2, 0) to (0, 0) with -1 becomes (0, 0) to (2, 0) with +1.
    const Case cases[] = {
        {"four lines", [] { rectangle(0, 0, 4, 2); }, 2, 0.3, {{{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}}},
        {"a polyline with an arc",
         [] { host_ent_make(polyline_list({{0, 0, 0}, {2, 0, 1}, {2, 2, 0}, {0, 2, 0}}, true)); }, 2.5, 1,
         {{{0, 0, 0}, {2, 0, 1}, {2, 2, 0}, {0, 2, 0}}}},
        {"a clockwise polyline runs counter-clockwise from its lowest vertex",
         [] { host_ent_make(polyline_list({{0, 2, 0}, {2, 2, 0}, {2, 0, -1}, {0, 0, 0}}, true)); }, 1, 1,
         {{{0, 0, 1}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}}},
        {"two squares sharing an edge",
         [] {
             // The edge at x = 1 is drawn by both calls, in opposite directions, and has to bound
             // the right square alone.
             rectangle(0, 0, 1, 1);
             rectangle(1, 0, 2, 1);
         },
         1.5, 0.5, {{{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}}},
        {"lines drawn twice",
         [] {
             rectangle(0, 0, 4, 2);
             rectangle(4, 2, 0, 0);
         },
         1, 1, {{{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}}},
        {"a bottom of two collinear lines",
         [] {
             // The second and third lines break the head-to-tail order, so the direction in which
             // a line was drawn must not matter. The vertex at (1, 0) stays although the bottom is
             // straight there.
             host_ent_make(line_list(L"0", 0, 0, 1, 0));
             host_ent_make(line_list(L"0", 4, 0, 1, 0));
             host_ent_make(line_list(L"0", 4, 0, 4, 2));
             host_ent_make(line_list(L"0", 4, 2, 0, 2));
             host_ent_make(line_list(L"0", 0, 2, 0, 0));
         },
         2, 1, {{{0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}}},
        {"dangling lines are dropped",
         [] {
             rectangle(0, 0, 4, 2);
             host_ent_make(line_list(L"0", 1, 1, 2, 1.5));   // free inside
             host_ent_make(line_list(L"0", 4, 2, 5, 3));     // from a corner outwards
         },
         3, 0.5, {{{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}}},
        {"a dangling line leaves a vertex where it met the outline",
         [] {
             // The line outside is dropped, but its end has already split the top edge at (2, 2).
             // In the case before, the outward line started at a corner and so added no vertex.
             rectangle(0, 0, 4, 2);
             host_ent_make(line_list(L"0", 2, 2, 2, 3));
         },
         3, 0.5, {{{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}, {0, 2, 0}}}},
        {"crossing diagonals",
         [] {
             // The diagonals meet at (2, 1), where neither has an end, so the lines must be split
             // at crossings. The click at (2, 0.5) lies below both, in the bottom triangle.
             rectangle(0, 0, 4, 2);
             host_ent_make(line_list(L"0", 0, 0, 4, 2));
             host_ent_make(line_list(L"0", 0, 2, 4, 0));
         },
         2, 0.5, {{{0, 0, 0}, {4, 0, 0}, {2, 1, 0}}}},
        {"a half disc of a line and an ARC",
         [] {
             host_ent_make(line_list(L"0", 0, 0, 2, 0));
             host_ent_make(arc_list(1, 0, 1, 0, 180));
         },
         1, 0.5, {{{0, 0, 0}, {2, 0, 1}}}},
        {"a ring: the outer circle and the inner one as its island",
         [] {
             // A circle has no vertices of its own; it comes back as two half circles of bulge 1,
             // from its lowest point to its highest and back.
             host_ent_make(circle_list(L"0", 0, 0, 2));
             host_ent_make(circle_list(L"0", 0, 0, 1));
         },
         1.5, 0, {{{0, -2, 1}, {0, 2, 1}}, {{0, -1, 1}, {0, 1, 1}}}},
        {"a circle inside a square is its island",
         [] {
             rectangle(0, 0, 4, 4);
             host_ent_make(circle_list(L"0", 2, 2, 1));
         },
         0.5, 0.5, {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{2, 1, 1}, {2, 3, 1}}}},
        {"inside that circle: the circle alone",
         [] {
             rectangle(0, 0, 4, 4);
             host_ent_make(circle_list(L"0", 2, 2, 1));
         },
         2, 2, {{{2, 1, 1}, {2, 3, 1}}}},
        {"a circle touching both sides of a strip, left of it",
         [] {
             // The circle touches the strip at (2, 0) and (2, 2), which closes off the part on the
             // left. Going up between these points by way of (1, 1) is clockwise, hence the bulge
             // -1.
             rectangle(0, 0, 4, 2);
             host_ent_make(circle_list(L"0", 2, 1, 1));
         },
         0.5, 1, {{{0, 0, 0}, {2, 0, -1}, {2, 2, 0}, {0, 2, 0}}}},
        {"a quarter annulus of two lines and two ARCs",
         [] {
             // The outer arc is followed as drawn, with +b90. The inner one is followed backwards,
             // from (0, 1) to (1, 0), with -b90.
             host_ent_make(line_list(L"0", 1, 0, 2, 0));
             host_ent_make(line_list(L"0", 0, 2, 0, 1));
             host_ent_make(arc_list(0, 0, 2, 0, 90));
             host_ent_make(arc_list(0, 0, 1, 0, 90));
         },
         1.5, 0.1, {{{1, 0, 0}, {2, 0, b90}, {0, 2, 0}, {0, 1, -b90}}}},
        {"a click outside every area", [] { rectangle(0, 0, 4, 2); }, 5, 1, {}},
        {"a click on a line", [] { rectangle(0, 0, 4, 2); }, 2, 0, {}},
    };
    for (const Case &c : cases) {
        cadhost_reset();
        c.draw();
        const std::vector<Outline> got = trace(c.x, c.y);
        // Stops on a wrong count, since the loop below indexes both lists by got.size().
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_TRUE(same_outline(got[k], c.want[k])) << c.name << ", outline " << k;
    }
}

TEST_F(FreshHost, BoundaryTakesTheScriptsOutlineAndChecksItsTokens)
{
    rectangle(0, 0, 4, 2);
    push_answer("boundary", {L"0,0", L"3,0,0.5", L"3,3"}, L"_BOUNDARY (1,1)");
    EXPECT_EQ(trace(1, 1).size(), 1u);
    EXPECT_TRUE(transcript_has("answer boundary 0,0 3,0,0.5 3,3"));
    cadhost_clear_transcript();
    // The rectangle does enclose (1, 1), so an empty result shows that the scripted answer takes
    // the place of the tracer. Finding no area is no failure: the command returns RTNORM and the
    // run still ends with 0.
    push_answer("boundary", {L"none"});
    EXPECT_TRUE(trace(1, 1).empty());
    EXPECT_TRUE(transcript_has("command boundary: no closed area around (1,1)"));
    EXPECT_EQ(cadhost_run_end(), 0);
    // Another form is refused and ends the run.
    EXPECT_EQ(host_command({T(L"_BOUNDARY"), cmd_point2(1, 1), T(L"")}), RTERROR);
    EXPECT_EQ(cadhost_run_end(), 4);
}

TEST_F(FreshHost, ArcCommandDrawsAboutTheCentre)
{
    host_command({T(L"_LAYER"), T(L"_M"), T(L"HIGH"), T(L"")});
    // The start (3, 1) lies 2 to the right of the centre (1, 1), which gives radius 2 and start
    // angle 0; the included angle of 90 degrees then sets the end.
    ASSERT_EQ(host_command({T(L"_ARC"), T(L"_CE"), cmd_point3(1, 1, 0), cmd_point3(3, 1, 0), T(L"_A"), cmd_real(90)}),
              RTNORM);
    // The start (0, 1) is at 90 degrees and the arc turns back by 45, so it is stored as 45 to 90.
    ASSERT_EQ(host_command({T(L"_ARC"), T(L"_CE"), cmd_point3(0, 0, 0), cmd_point3(0, 1, 0), T(L"_A"), cmd_real(-45)}),
              RTNORM);
    const auto arcs = cadhost_entities(L"ARC", L"HIGH");
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_DOUBLE_EQ(find_data(arcs[0]->data, 40)->real, 2.0);
    EXPECT_NEAR(find_data(arcs[0]->data, 50)->real, 0.0, 1e-15);
    EXPECT_NEAR(find_data(arcs[0]->data, 51)->real, kPi / 2.0, 1e-15);
    // Clockwise: the ARC runs counter-clockwise from the far end to the start.
    EXPECT_NEAR(find_data(arcs[1]->data, 50)->real, kPi / 4.0, 1e-15);
    EXPECT_NEAR(find_data(arcs[1]->data, 51)->real, kPi / 2.0, 1e-15);
    // No radius, or no angle: the command fails, the run goes on.
    EXPECT_EQ(host_command({T(L"_ARC"), T(L"_CE"), cmd_point3(0, 0, 0), cmd_point3(0, 0, 0), T(L"_A"), cmd_real(45)}),
              RTERROR);
    EXPECT_EQ(host_command({T(L"_ARC"), T(L"_CE"), cmd_point3(0, 0, 0), cmd_point3(1, 0, 0), T(L"_A"), cmd_real(0)}),
              RTERROR);
    // Still two, so the failed commands have drawn nothing.
    EXPECT_EQ(cadhost_entities(L"ARC", L"").size(), 2u);
    EXPECT_EQ(cadhost_run_end(), 0);
}

TEST_F(FreshHost, PolylineObjectsReadVertexByVertex)
{
    // A closed polyline: a line, a counter-clockwise quarter, a clockwise
    // half bulging to x = 4, a zero-length segment, and the closing line.
    host_ent_make(polyline_list({{0, 0, 0}, {2, 0, std::tan(kPi / 8.0)}, {3, 1, -1}, {3, -1, 0}, {3, -1, 0}}, true));
    host_ent_make(line_list(L"0", 0, 0, 1, 1));
    ObjectId id = 0;
    ObjectHandle object = 0;
    ASSERT_EQ(host_get_object_id(1, id), RTNORM);
    ASSERT_EQ(host_open_object(id, object), RTNORM);
    EXPECT_EQ(host_object_type(object), L"LWPOLYLINE");
    bool closed = false;
    int n = 0;
    ASSERT_EQ(host_polyline_is_closed(object, closed), RTNORM);
    ASSERT_EQ(host_polyline_vertex_count(object, n), RTNORM);
    EXPECT_TRUE(closed);
    EXPECT_EQ(n, 5);
    // Segment k runs from vertex k to the next one, and the last wraps round to vertex 0. Segment
    // 3 joins two equal points and is neither line nor arc.
    const SegmentKind kinds[] = {SegmentKind::Line, SegmentKind::Arc, SegmentKind::Arc, SegmentKind::Other,
                                 SegmentKind::Line};
    for (int k = 0; k < n; ++k) {
        SegmentKind kind = SegmentKind::Other;
        ASSERT_EQ(host_polyline_segment_kind(object, k, kind), RTNORM);
        EXPECT_EQ(kind, kinds[k]) << k;
    }
    HostPoint p;
    ASSERT_EQ(host_polyline_point(object, 2, p), RTNORM);
    EXPECT_TRUE(p.x == 3 && p.y == 1);
    // The quarter about (2, 1) from (2, 0), and the clockwise half about (3, 0).
    HostCircularArc arc;
    // Angles are measured from the reference, the direction from the centre to the start point,
    // here (0, -1). So the start angle is 0 and the end angle equals the included angle.
    ASSERT_EQ(host_polyline_arc(object, 1, arc), RTNORM);
    EXPECT_NEAR(arc.centre.x, 2, 1e-15);
    EXPECT_NEAR(arc.centre.y, 1, 1e-15);
    EXPECT_NEAR(arc.radius, 1, 1e-15);
    EXPECT_EQ(arc.start_angle, 0.0);
    EXPECT_NEAR(arc.end_angle, kPi / 2.0, 1e-15);
    EXPECT_EQ(arc.normal.z, 1.0);
    EXPECT_NEAR(arc.reference.x, 0, 1e-15);
    EXPECT_NEAR(arc.reference.y, -1, 1e-15);
    // The normal points down for a clockwise arc, which keeps the end angle positive: from (3, 1),
    // half a turn by way of (4, 0) to (3, -1).
    ASSERT_EQ(host_polyline_arc(object, 2, arc), RTNORM);
    EXPECT_NEAR(arc.centre.x, 3, 1e-15);
    EXPECT_NEAR(arc.centre.y, 0, 1e-15);
    EXPECT_NEAR(arc.end_angle, kPi, 1e-15);
    EXPECT_EQ(arc.normal.z, -1.0);
    EXPECT_NEAR(arc.reference.y, 1, 1e-15);
    EXPECT_EQ(host_polyline_arc(object, 0, arc), RTERROR);   // a line
    EXPECT_EQ(host_polyline_point(object, 5, p), RTERROR);
    // Exact extents: the clockwise half reaches x = 4.
    HostPoint lo, hi;
    ASSERT_EQ(host_object_extents(object, lo, hi), RTNORM);
    // The vertices alone would reach only x = 3.
    EXPECT_TRUE(lo.x == 0 && lo.y == -1 && hi.x == 4 && hi.y == 1) << hi.x << " " << hi.y;
    // Open, it cannot be deleted.
    EXPECT_EQ(host_ent_del(1), RTERROR);
    EXPECT_EQ(host_close_object(object), RTNORM);
    EXPECT_EQ(host_close_object(object), RTERROR);
    // A LINE has no polyline data; an open polyline's last vertex has no segment.
    ASSERT_EQ(host_open_object(2, object), RTNORM);
    EXPECT_EQ(host_object_type(object), L"LINE");
    EXPECT_EQ(host_polyline_vertex_count(object, n), RTERROR);
    host_close_object(object);
    host_ent_make(polyline_list({{0, 0, 0}, {1, 0, 0}}, false));
    ASSERT_EQ(host_open_object(3, object), RTNORM);
    // Starts as Line so that the check below proves the call has written Other. The missing
    // segment is reported by its kind, not by an error.
    SegmentKind kind = SegmentKind::Line;
    EXPECT_EQ(host_polyline_segment_kind(object, 1, kind), RTNORM);
    EXPECT_EQ(kind, SegmentKind::Other);
    // An object left open is reported when the call returns.
    cadhost_begin_invocation(1);
    // The open polyline, entity 3, is the only object not closed above, hence the count of 1.
    cadhost_end_invocation();
    EXPECT_TRUE(transcript_has("note objects left open 1"));
    EXPECT_EQ(host_ent_del(1), RTNORM);
}

TEST_F(FreshHost, ScriptedObjectReadsFailOnce)
{
    // Segment 1 has a bulge, so reading its arc can fail only because of the scripted fault.
    host_ent_make(polyline_list({{0, 0, 0}, {1, 0, 0.5}, {1, 1, 0}}, true));
    ObjectId id = 0;
    ObjectHandle object = 0;
    // A scripted fault hits the next read of its kind and is then used up, so each call is made
    // twice: first RTERROR, then RTNORM.
    cadhost_fail_next_object_read(ObjectReadFault::ObjectId);
    EXPECT_EQ(host_get_object_id(1, id), RTERROR);
    EXPECT_EQ(host_get_object_id(1, id), RTNORM);
    cadhost_fail_next_object_read(ObjectReadFault::Open);
    EXPECT_EQ(host_open_object(id, object), RTERROR);
    ASSERT_EQ(host_open_object(id, object), RTNORM);
    HostCircularArc arc;
    cadhost_fail_next_object_read(ObjectReadFault::Segment);
    EXPECT_EQ(host_polyline_arc(object, 1, arc), RTERROR);
    EXPECT_EQ(host_polyline_arc(object, 1, arc), RTNORM);
    HostPoint lo, hi;
    cadhost_fail_next_object_read(ObjectReadFault::Extents);
    EXPECT_EQ(host_object_extents(object, lo, hi), RTERROR);
    EXPECT_EQ(host_object_extents(object, lo, hi), RTNORM);
    EXPECT_TRUE(transcript_has("note object read failed as scripted: extents"));
    // Has to come before the deletion, which is refused while the object is open.
    host_close_object(object);
    // A deleted entity has no object.
    host_ent_del(1);
    EXPECT_EQ(host_get_object_id(1, id), RTERROR);
    EXPECT_EQ(host_open_object(1, object), RTERROR);
}

// Outlines of clicked areas: the curve read from the host's trace, its
// turning sense, nearest segment and reordering, points on arcs, the
// boundary sets, the failures with their messages, and TRAVODLLelemgen in
// process and under cadhost-run.
#include "node_tools_fixture.h"
#include "script_run.h"

#include "plugin/tools/boundary_curves.h"

namespace {

// Feeds small outlines to the boundary code in two ways: built by hand as segment lists, or drawn
// as host entities and traced after a queued click. A traced curve passes from get_boundary_curve
// through its orientation and start segment to reorder_boundary, which the tests check by end
// points, since these show both order and direction. Segments count from 1, with a filler in slot
// 0. The failure tests also look at what is left behind: current layer, temporary polyline,
// selection sets and progress bars. The last two tests read the alerts of the whole command, first
// in process and then from a scripted run.
constexpr double kPi = 3.14159265358979323846;

void line(double x1, double y1, double x2, double y2, const wchar_t *layer = L"0")
{
    host_ent_make({data_text(0, L"LINE"), data_text(8, layer), data_point3(10, x1, y1, 0), data_point3(11, x2, y2, 0)});
}

// Four separate LINE entities, so the outline exists only once the host has traced it. With x1 <
// x2 and y1 < y2 they run counter-clockwise, starting with the bottom edge.
void rectangle(double x1, double y1, double x2, double y2)
{
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
}

// The entity data holds the angles in radians, while callers give degrees: 90 is stored as about
// 1.5708. The arc runs counter-clockwise from the first angle to the second.
void arc(double x, double y, double r, double from_degrees, double to_degrees)
{
    host_ent_make({data_text(0, L"ARC"), data_text(8, L"0"), data_point3(10, x, y, 0), data_real(40, r),
                   data_real(50, from_degrees * kPi / 180.0), data_real(51, to_degrees * kPi / 180.0)});
}

void circle(double x, double y, double r)
{
    host_ent_make({data_text(0, L"CIRCLE"), data_text(8, L"0"), data_point3(10, x, y, 0), data_real(40, r)});
}

// Sets only what a line needs; centre, radius, angles and reference vector keep the defaults of
// BoundarySegment.
BoundarySegment straight(double x1, double y1, double x2, double y2)
{
    BoundarySegment s;
    s.type = 1;
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
    s.length = std::hypot(x2 - x1, y2 - y1);
    return s;
}

// The arc about (mx, my) from (x1, y1) by sweep (oriantation 1
// counter-clockwise, 2 clockwise).
BoundarySegment circular(double mx, double my, double x1, double y1, double sweep, int oriantation)
{
    BoundarySegment s;
    s.type = 2;
    s.mx = mx, s.my = my;
    s.x1 = x1, s.y1 = y1;
    s.radius = std::hypot(x1 - mx, y1 - my);
    // The reference vector is the unit vector from the centre to the start point, so the start
    // must not coincide with the centre: the radius is the divisor.
    s.refvecx = (x1 - mx) / s.radius, s.refvecy = (y1 - my) / s.radius;
    s.w2 = sweep;
    s.oriantation = oriantation;
    // The sweep is stored positive for both senses, and only the rotation gets a sign. From (1, 0)
    // about the origin by a quarter turn, oriantation 1 ends at (0, 1) and 2 at (0, -1).
    const double turn = oriantation == 1 ? sweep : -sweep;
    rotate_point(mx, my, x1, y1, s.x2, s.y2, turn);
    s.length = s.radius * sweep;
    return s;
}

// Puts an empty segment in slot 0, so that segments[1] to segments[count] are the real ones.
// Orientation and start segment are left for the function under test to fill in.
BoundaryCurve curve_of(const std::vector<BoundarySegment> &segments)
{
    BoundaryCurve c;
    c.count = static_cast<std::int32_t>(segments.size());
    c.segments.push_back({});
    c.segments.insert(c.segments.end(), segments.begin(), segments.end());
    return c;
}

bool at(const BoundarySegment &s, double x1, double y1, double x2, double y2)
{
    auto eq = [](double a, double b) { return std::fabs(a - b) < 1e-12; };
    return eq(s.x1, x1) && eq(s.y1, y1) && eq(s.x2, x2) && eq(s.y2, y2);
}

} // namespace

class BoundaryCurves : public NodeTools {
protected:
    void SetUp() override
    {
        NodeTools::SetUp();
        select_job(0, 2);
        global_axes(0, 1);
    }

    // get_boundary_curve at a point as the prompt's answer.
    int curve_at(std::unique_ptr<BoundaryCurve> &curve, const std::string &point, int mode = kBoundarySetView)
    {
        answer("point", {point});
        return get_boundary_curve(curve, "\nPunkt in Flaeche anklicken", mode);
    }

    static std::wstring clayer()
    {
        DataItem v;
        host_get_var(L"CLAYER", v);
        return v.text;
    }

    // Searches the whole transcript, so a test that has already traced something must clear it
    // before expecting false here.
    static bool ran_boundary() { return count_prefix("command \"_BOUNDARY\"") > 0; }
};

TEST_F(BoundaryCurves, RectangleClickedNearItsBottom)
{
    rectangle(0, 0, 4, 2);
    // Makes a layer other than the default current, so that the check of CLAYER after the trace
    // can tell a restored layer from a reset one.
    host_command({cmd_text(L"_LAYER"), cmd_text(L"_M"), cmd_text(L"MINE"), cmd_text(L"")});
    std::unique_ptr<BoundaryCurve> c;
    ASSERT_EQ(curve_at(c, "2,0.3"), RTNORM);
    // The boundary set is built from the previous selection (_P), so the command depends on a
    // selection made just before it.
    EXPECT_TRUE(has_line("command \"_BOUNDARY\" \"_A\" \"_B\" \"_N\" \"_P\" \"\" \"\" \"2.000000,0.300000\" \"\""));
    ASSERT_EQ(c->count, 4);
    EXPECT_EQ(c->orientation, 1);
    // The click is 0.3 from the middle of the bottom edge, 1.7 from that of the top and about 2.1
    // from those of the sides.
    EXPECT_EQ(c->start_segment, 1);
    EXPECT_TRUE(at(c->segments[1], 0, 0, 4, 0));
    EXPECT_TRUE(at(c->segments[4], 0, 2, 0, 0));
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(c->segments[static_cast<std::size_t>(k)].type, 1);
        EXPECT_EQ(c->segments[static_cast<std::size_t>(k)].length, k % 2 ? 4.0 : 2.0);
    }
    EXPECT_EQ(c->extents_min, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(c->extents_max, (std::array<double, 3>{4, 2, 0}));
    EXPECT_EQ(c->logical_count, 0);
    // The layer is the caller's again, the traced polyline gone.
    EXPECT_EQ(clayer(), L"MINE");
    EXPECT_EQ(entities_on(L"", L"TRAVOTMPBOUND"), 0u);
    // Only the polyline is removed; the layer itself stays in the drawing.
    ASSERT_NE(cadhost_find_layer(L"TRAVOTMPBOUND"), nullptr);

    // Clockwise from the bottom: bottom, left, top, right, each reversed.
    reorder_boundary(*c, 2);
    EXPECT_EQ(c->orientation, 2);
    // Reordering moves the start segment to slot 1 and resets the index to match, so a second call
    // would not shift the order again.
    EXPECT_EQ(c->start_segment, 1);
    EXPECT_TRUE(at(c->segments[1], 4, 0, 0, 0));
    EXPECT_TRUE(at(c->segments[2], 0, 0, 0, 2));
    EXPECT_TRUE(at(c->segments[3], 0, 2, 4, 2));
    EXPECT_TRUE(at(c->segments[4], 4, 2, 4, 0));
    EXPECT_EQ(c->segments[2].length, 2.0);
    // The same sense keeps the order from the start segment.
    c->start_segment = 3;
    reorder_boundary(*c, 2);
    EXPECT_TRUE(at(c->segments[1], 0, 2, 4, 2));
    EXPECT_TRUE(at(c->segments[2], 4, 2, 4, 0));
    free_boundary_curve(c);
    EXPECT_EQ(c, nullptr);
    // Freeing an already empty pointer has to be harmless.
    free_boundary_curve(c);
}

TEST_F(BoundaryCurves, NearestSegmentTiesTakeTheLowerIndex)
{
    BoundaryCurve c = curve_of({straight(0, 0, 4, 0), straight(4, 0, 4, 2), straight(4, 2, 0, 2), straight(0, 2, 0, 0)});
    nearest_boundary_segment(c, {2, 1, 0});   // bottom and top both 1 away
    EXPECT_EQ(c.start_segment, 1);
    nearest_boundary_segment(c, {2, 1.2, 0});
    EXPECT_EQ(c.start_segment, 3);
    // An arc's midpoint is on the arc: the quarter about the origin.
    BoundaryCurve q = curve_of({straight(0, 0, 1, 0), circular(0, 0, 1, 0, kPi / 2, 1), straight(0, 1, 0, 0)});
    // The arc's midpoint, about (0.7071, 0.7071), is 0.01 from the click; those of the lines,
    // (0.5, 0) and (0, 0.5), are about 0.73 away.
    nearest_boundary_segment(q, {0.7, 0.7, 0});
    EXPECT_EQ(q.start_segment, 2);
}

TEST_F(BoundaryCurves, ArcPointsAndReversedArcs)
{
    BoundarySegment quarter = circular(0, 0, 1, 0, kPi / 2, 1);
    double x = 0, y = 0;
    // The second argument is a fraction of the way from w1 to w2: 0.5 of this quarter is 45
    // degrees.
    arc_point_at(quarter, 0.5, x, y);
    EXPECT_NEAR(x, 0.70711, 5e-6);
    EXPECT_NEAR(y, 0.70711, 5e-6);
    // A start angle w1 turns the start in the arc's own sense.
    BoundarySegment later = quarter;
    // The start point and reference vector stay at (1, 0), and both angles count from there.
    // Fraction 0 is therefore 90 degrees on, at (0, 1).
    later.w1 = kPi / 2, later.w2 = kPi;
    arc_point_at(later, 0.0, x, y);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, 1, 1e-15);
    later.oriantation = 2;   // clockwise: from (0, -1) on to (-1, 0)
    arc_point_at(later, 1.0, x, y);
    EXPECT_NEAR(x, -1, 1e-15);
    EXPECT_NEAR(y, 0, 1e-15);
    rotate_point(1, 1, 2, 1, x, y, kPi / 2);
    EXPECT_NEAR(x, 1, 1e-15);
    EXPECT_NEAR(y, 2, 1e-15);

    // The quarter disc traced by the host, run clockwise.
    line(0, 0, 1, 0);
    arc(0, 0, 1, 0, 90);
    line(0, 1, 0, 0);
    std::unique_ptr<BoundaryCurve> c;
    ASSERT_EQ(curve_at(c, "0.3,0.3"), RTNORM);
    ASSERT_EQ(c->count, 3);
    const BoundarySegment &a = c->segments[2];
    ASSERT_EQ(a.type, 2);
    EXPECT_NEAR(a.mx, 0, 1e-15);
    EXPECT_NEAR(a.my, 0, 1e-15);
    EXPECT_NEAR(a.radius, 1, 1e-15);
    EXPECT_EQ(a.oriantation, 1);
    // Only the difference of the angles is checked for a traced arc, so the host may measure them
    // from any reference direction. The reversed arc below must start at exactly 0.
    EXPECT_NEAR(a.w2 - a.w1, kPi / 2, 1e-14);
    EXPECT_NEAR(a.length, kPi / 2, 1e-14);
    EXPECT_EQ(c->orientation, 1);
    EXPECT_NEAR(c->extents_max[0], 1, 1e-15);
    EXPECT_NEAR(c->extents_max[1], 1, 1e-15);
    // Chosen by hand so that the arc lands in slot 1 after the reversal.
    c->start_segment = 2;
    reorder_boundary(*c, 2);
    const BoundarySegment &r = c->segments[1];
    EXPECT_TRUE(at(r, 0, 1, 1, 0));
    EXPECT_EQ(r.oriantation, 2);
    EXPECT_EQ(r.w1, 0.0);
    EXPECT_NEAR(r.w2, kPi / 2, 1e-14);
    // The reference vector has to follow the swapped start point, now (0, 1). With the old one,
    // (1, 0), the clockwise sweep would leave the arc.
    EXPECT_NEAR(r.refvecx, 0, 1e-14);
    EXPECT_NEAR(r.refvecy, 1, 1e-14);
    arc_point_at(r, 0.5, x, y);
    EXPECT_NEAR(x, std::sqrt(0.5), 1e-14);
    EXPECT_NEAR(y, std::sqrt(0.5), 1e-14);
    EXPECT_TRUE(at(c->segments[2], 1, 0, 0, 0));
    EXPECT_TRUE(at(c->segments[3], 0, 0, 0, 1));
}

TEST_F(BoundaryCurves, TurningSenseOfArcsFromTheirChords)
{
    // Two half circles: their chords alone enclose nothing.
    BoundaryCurve ccw = curve_of({circular(0, 0, 0, -1, kPi, 1), circular(0, 0, 0, 1, kPi, 1)});
    boundary_orientation(ccw);
    EXPECT_EQ(ccw.orientation, 1);
    BoundaryCurve cw = curve_of({circular(0, 0, 0, -1, kPi, 2), circular(0, 0, 0, 1, kPi, 2)});
    boundary_orientation(cw);
    EXPECT_EQ(cw.orientation, 2);
    // A clockwise rectangle, and an outline without area.
    BoundaryCurve rect = curve_of({straight(0, 0, 0, 2), straight(0, 2, 4, 2), straight(4, 2, 4, 0), straight(4, 0, 0, 0)});
    boundary_orientation(rect);
    EXPECT_EQ(rect.orientation, 2);
    // There and back along one line gives area 0, which counts as orientation 1.
    BoundaryCurve flat = curve_of({straight(0, 0, 4, 0), straight(4, 0, 0, 0)});
    boundary_orientation(flat);
    EXPECT_EQ(flat.orientation, 1);
}

TEST_F(BoundaryCurves, BoundarySetsOfTheTwoModes)
{
    rectangle(0, 0, 4, 2);
    line(2, 0, 2, 2, L"TRAVOELEM");   // an element edge splits the area
    line(1, 0, 1, 2, L"TRAVOLAXES");  // an axes line never does
    std::unique_ptr<BoundaryCurve> c;
    ASSERT_EQ(curve_at(c, "0.5,1", kBoundarySetView), RTNORM);
    // The area ends at the element edge x = 2. Had the axes line counted, it would end at x = 1.
    EXPECT_EQ(c->extents_max[0], 2.0);
    ASSERT_EQ(curve_at(c, "0.5,1", kBoundarySetDrawing), RTNORM);
    // In this mode the element edge is ignored as well, so the same click finds the whole
    // rectangle.
    EXPECT_EQ(c->extents_max[0], 4.0);
    EXPECT_EQ(c->count, 4);
    // Mode 1 takes only what crosses the view (height 10 about the origin).
    rectangle(20, 0, 24, 2);
    ASSERT_EQ(curve_at(c, "21,1", kBoundarySetDrawing), RTNORM);
    // The same click has just succeeded in the other mode, so the failure comes from the selection
    // and not from the outline.
    EXPECT_EQ(curve_at(c, "21,1", kBoundarySetView), RTERROR);
    EXPECT_TRUE(has_line("alert Kein geschlossener Bereich gefunden !"));
    // Another mode.
    cadhost_clear_transcript();
    EXPECT_EQ(SelectSpecialSet(3), RTERROR);
    EXPECT_TRUE(has_line("alert unexpected error, 'SelectSpecialSet'"));
}

TEST_F(BoundaryCurves, FailuresLeaveNoPolylineAndNoCurve)
{
    rectangle(0, 0, 4, 4);
    circle(2, 2, 1);
    const std::wstring before = clayer();
    std::unique_ptr<BoundaryCurve> c;
    // ESC, then Enter: the prompt's status, nothing traced.
    answer("esc");
    EXPECT_EQ(get_boundary_curve(c, "\nPunkt in Flaeche anklicken", kBoundarySetView), RTCAN);
    answer("enter");
    EXPECT_EQ(get_boundary_curve(c, "\nPunkt in Flaeche anklicken", kBoundarySetView), RTNONE);
    EXPECT_FALSE(ran_boundary());
    // An area with an island.
    EXPECT_EQ(curve_at(c, "0.5,0.5"), RTERROR);
    EXPECT_TRUE(has_line("alert Der gefundene Bereich ist nicht eindeutig oder weist 'Löcher' auf"));
    EXPECT_EQ(entities_on(L"", L"TRAVOTMPBOUND"), 0u);
    // No closed area around the point.
    cadhost_clear_transcript();
    EXPECT_EQ(curve_at(c, "5,1"), RTERROR);
    EXPECT_TRUE(ran_boundary());
    EXPECT_TRUE(has_line("alert Kein geschlossener Bereich gefunden !"));
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(clayer(), before);

    // A view that cannot be measured, or one without entities: no trace among
    // an earlier selection.
    SelectionName earlier = 0;
    // Leaves a previous selection that holds the whole drawing. If the command were still run
    // after its own selection failed, _P would pick this one up and trace a curve.
    ASSERT_EQ(host_ssget(L"_X", {}, nullptr, earlier), RTNORM);
    host_ssfree(earlier);
    cadhost_set_variable(L"SCREENSIZE", data_point2(10, 800, 0));
    cadhost_clear_transcript();
    EXPECT_EQ(curve_at(c, "2,2"), RTERROR);
    EXPECT_TRUE(has_line("alert Kein geschlossener Bereich gefunden !"));
    EXPECT_FALSE(ran_boundary());
    EXPECT_EQ(clayer(), before);
    cadhost_set_variable(L"SCREENSIZE", data_point2(10, 0, 600));
    EXPECT_EQ(curve_at(c, "2,2"), RTERROR);
    cadhost_set_variable(L"SCREENSIZE", data_point2(10, 800, 600));
    // With a height of 10 the view now covers y from 95 to 105, while the entities end at y = 4.
    cadhost_set_variable(L"VIEWCTR", data_point3(10, 100, 100, 0));
    cadhost_clear_transcript();
    EXPECT_EQ(curve_at(c, "2,2"), RTERROR);
    EXPECT_TRUE(has_line("alert Kein geschlossener Bereich gefunden !"));
    EXPECT_FALSE(ran_boundary());
    EXPECT_EQ(c, nullptr);
    // Holds for every path above, failed ones included: each selection set opened has been freed.
    EXPECT_EQ(cadhost_open_selection_sets(), 0u);
}

TEST_F(BoundaryCurves, UnreadablePolylinesGiveTheNumberedMessages)
{
    rectangle(0, 0, 4, 2);
    // Number 3 is absent because no read fault causes it; it stands for the wrong entity type and
    // is provoked directly below.
    const struct {
        ObjectReadFault fault;
        const char *message;
    } cases[] = {
        {ObjectReadFault::ObjectId, "alert unexpected error 1, 'retrieve_boundary_data'"},
        {ObjectReadFault::Open, "alert unexpected error 2, 'retrieve_boundary_data'"},
        {ObjectReadFault::Segment, "alert unexpected error 4, 'retrieve_boundary_data'"},
        {ObjectReadFault::Extents, "alert unexpected error 5, 'retrieve_boundary_data'"},
    };
    for (const auto &k : cases) {
        cadhost_clear_transcript();
        cadhost_fail_next_object_read(k.fault);
        std::unique_ptr<BoundaryCurve> c;
        EXPECT_EQ(curve_at(c, "2,1"), RTERROR) << k.message;
        EXPECT_TRUE(has_line(k.message)) << k.message;
        EXPECT_EQ(c, nullptr);
        EXPECT_EQ(entities_on(L"", L"TRAVOTMPBOUND"), 0u) << k.message;
    }
    // What is no closed LWPOLYLINE, read directly; the object is closed again.
    cadhost_clear_transcript();
    std::unique_ptr<BoundaryCurve> c;
    EXPECT_EQ(retrieve_boundary_data(1, {2, 1, 0}, c), RTERROR);   // a LINE
    EXPECT_TRUE(has_line("alert unexpected error 3, 'retrieve_boundary_data'"));
    host_ent_make({data_text(0, L"LWPOLYLINE"), data_text(8, L"0"), data_long(90, 2), data_short(70, 0),
                   data_point2(10, 0, 0), data_point2(10, 1, 0)});
    // Names count up from 1 in order of creation, so the entity count is the name of the newest
    // one. Name 1 above is the rectangle's first line.
    const auto open = static_cast<EntityName>(cadhost_drawing().entities.size());
    EXPECT_EQ(retrieve_boundary_data(open, {0, 0, 0}, c), RTERROR);
    EXPECT_TRUE(has_line("alert unexpected error (Boundary not closed), 'retrieve_boundary_data'"));
    EXPECT_EQ(host_ent_del(open), RTNORM);   // not left open
    EXPECT_EQ(c, nullptr);
}

TEST_F(BoundaryCurves, ElemgenShowsTheSegmentsClockwise)
{
    rectangle(0, 0, 4, 2);
    plugin_state.view_axes.kind.clear();   // the prologue asks for the axes
    // The two Enter answers go to the axes prompts, the point to the first outline, and ESC ends
    // the command at the next prompt. The order of the queue matters.
    answer("enter");
    answer("enter");
    answer("point", {"2,0.3"});
    answer("esc");
    // Bars opened earlier stay in the list, so only those from this index on belong to the call.
    const std::size_t bars = cadhost_progress_bars().size();
    EXPECT_EQ(call(19), RTNORM);
    EXPECT_EQ(cadhost_lisp_result().kind, LispResult::Void);
    std::vector<std::string> alerts;
    for (const std::string &l : lines())
        if (l.rfind("alert ", 0) == 0)
            alerts.push_back(l);
    // One alert for the orientation and one for each of the four segments.
    ASSERT_EQ(alerts.size(), 5u);
    EXPECT_EQ(alerts[0], "alert orientation:2");
    EXPECT_EQ(alerts[1], "alert i:1\\ntype:1\\nx1:4.000000  y1:0.000000\\nx2:0.000000  y2:0.000000\\n"
                         "mx:0.000000  my:0.000000\\nradius:0.000000\\nw1:0.000000  w2:0.000000\\n"
                         "oriantation:0\\nrefvecx:0.000000  refvecy:0.000000");
    EXPECT_EQ(alerts[2].rfind("alert i:2\\ntype:1\\nx1:0.000000  y1:0.000000\\nx2:0.000000  y2:2.000000\\n", 0), 0u);
    EXPECT_EQ(alerts[3].rfind("alert i:3\\ntype:1\\nx1:0.000000  y1:2.000000\\nx2:4.000000  y2:2.000000\\n", 0), 0u);
    EXPECT_EQ(alerts[4].rfind("alert i:4\\ntype:1\\nx1:4.000000  y1:2.000000\\nx2:4.000000  y2:0.000000\\n", 0), 0u);
    // The aids and the layer as before, the bound layer empty, no bar left.
    DataItem v;
    host_get_var(L"OSMODE", v);
    EXPECT_EQ(v.integer, 33);
    EXPECT_EQ(clayer(), L"0");
    EXPECT_EQ(entities_on(L"", L"TRAVOTMPBOUND"), 0u);
    for (std::size_t k = bars; k < cadhost_progress_bars().size(); ++k)
        EXPECT_FALSE(cadhost_progress_bars()[k].open);
    EXPECT_EQ(count_prefix("progress left open"), 0u);
}

class ElemgenRun : public ScriptedRun {};

TEST_F(ElemgenRun, OutlinesTracedOrGivenByTheScript)
{
    const std::string jobs = tmp + "/jobs";
    write_ini("[general]\r\ndefault_jobdir=" + jobs + "\r\n[user_settings]\r\nmultiuser=OFF\r\n");
    make_job("plane", "[version]\r\ndataversion=3\r\n", 0, 2);
    // The first point has its outline traced from the circle, the second gets one from the script,
    // the third gets none. In "3,0,1" the last number is the bulge, the tangent of a quarter of
    // the arc's angle: 1 means a half circle from (3, 0) to (3, 1).
    const Result r = run("call set_fejob\nfile " + jobs + "/plane.trv\ncall setaxes\nenter\nenter\n"
                         "draw circle 0 0,0 1\n"
                         "call elemgen\n"
                         "point 0.2,0.2\n"
                         "point 0.2,0.2\nboundary 0,0 3,0,1 3,1 0,1\n"
                         "point 5,5\nboundary none\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> t = step_lines(r.transcript, "call elemgen");
    auto has = [&](const std::string &line) { return std::find(t.begin(), t.end(), line) != t.end(); };
    // The circle traced: two half circles; clockwise from the nearest one.
    EXPECT_TRUE(has("command boundary: outline of 2 vertices, 0 islands"));
    EXPECT_TRUE(has("alert orientation:2"));
    // The script's outline: three lines and a half circle, clockwise from
    // the left side, nearest to the click.
    EXPECT_TRUE(has("answer boundary 0,0 3,0,1 3,1 0,1"));
    std::size_t segments = 0;
    for (const std::string &l : t)
        segments += l.rfind("alert i:", 0) == 0;
    // Two half circles from the circle and four segments from the script's outline; the third
    // point adds none.
    EXPECT_EQ(segments, 2u + 4u);
    // Clockwise from the left side come left, top, then this arc, now running down from (3, 1).
    // Its reference vector points up from the centre (3, 0.5) to that new start.
    EXPECT_TRUE(has("alert i:3\\ntype:2\\nx1:3.000000  y1:1.000000\\nx2:3.000000  y2:0.000000\\n"
                    "mx:3.000000  my:0.500000\\nradius:0.500000\\nw1:0.000000  w2:3.141593\\n"
                    "oriantation:2\\nrefvecx:0.000000  refvecy:1.000000"));
    EXPECT_TRUE(has("alert Kein geschlossener Bereich gefunden !"));
}

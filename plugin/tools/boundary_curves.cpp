// plugin/tools/boundary_curves.cpp — outlines of clicked areas: the
// boundary set, the host's trace, the read of the traced polyline, its
// turning sense, nearest segment and reordering, points on arcs, and the
// diagnostic command TRAVODLLelemgen.
#include "plugin/tools/boundary_curves.h"

#include <cmath>

#include "common/strings.h"
#include "common/vec3.h"
#include "plugin/frame/command_prologue.h"
#include "plugin/frame/command_table.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/layers.h"
#include "plugin/frame/prompt_input.h"
#include "platform/cadhost/cadhost.h"

namespace {

// The layer is how the traced outline is found again: get_boundary_curve takes each LWPOLYLINE on
// it as a result of the trace.
const wchar_t *const kBoundLayer = L"TRAVOTMPBOUND";

// The filter pair (not (type and name)) for a group code 2 or 8.
void exclude(DataList &filter, const wchar_t *type, int code, const wchar_t *name)
{
    // Both conditions must hold for an entity to be left out: an INSERT of another block or a LINE
    // on another layer stays selectable. Pairs appended one after the other all apply, so one
    // filter can leave out several kinds.
    filter.push_back(data_text(-4, L"<NOT"));
    filter.push_back(data_text(-4, L"<AND"));
    filter.push_back(data_text(0, type));
    filter.push_back(data_text(code, name));
    filter.push_back(data_text(-4, L"AND>"));
    filter.push_back(data_text(-4, L"NOT>"));
}

int retrieve_failed(const char *message, ObjectHandle object)
{
    // A handle of 0 means that nothing was opened yet. Otherwise the object is closed here, so
    // each failure after the open has to pass its handle.
    if (object != 0)
        host_close_object(object);
    alert_text(message);
    return RTERROR;
}

// Reads the vertices and segments of the open polyline into the curve;
// false when one is unreadable or of another kind.
bool read_segments(ObjectHandle object, BoundaryCurve &c)
{
    int n = 0;
    if (host_polyline_vertex_count(object, n) != RTNORM || n < 1)
        return false;
    c.count = n;
    // Slot 0 stays unused: segments count from 1 to n, while the host counts vertices from 0.
    c.segments.assign(static_cast<std::size_t>(n) + 1, BoundarySegment{});
    for (int i = 0; i < n; ++i) {
        BoundarySegment &s = c.segments[static_cast<std::size_t>(i) + 1];
        // Each vertex starts its own segment and ends the one before. With four vertices, vertex 0
        // starts segment 1 and ends segment 4, which closes the outline.
        BoundarySegment &before = c.segments[i == 0 ? static_cast<std::size_t>(n) : static_cast<std::size_t>(i)];
        SegmentKind kind = SegmentKind::Other;
        HostPoint p;
        // On false the object is still open; retrieve_boundary_data closes it through
        // retrieve_failed.
        if (host_polyline_segment_kind(object, i, kind) != RTNORM || kind == SegmentKind::Other ||
            host_polyline_point(object, i, p) != RTNORM)
            return false;
        s.type = kind == SegmentKind::Line ? 1 : 2;
        s.x1 = p.x;
        s.y1 = p.y;
        before.x2 = p.x;
        before.y2 = p.y;
        if (kind != SegmentKind::Arc)
            continue;
        HostCircularArc arc;
        if (host_polyline_arc(object, i, arc) != RTNORM)
            return false;
        s.mx = arc.centre.x;
        s.my = arc.centre.y;
        s.radius = arc.radius;
        s.w1 = arc.start_angle;
        s.w2 = arc.end_angle;
        // An arc whose normal points up runs counter-clockwise in the plan (1), otherwise
        // clockwise (2). arc_point_at takes the sign of its angles from this.
        s.oriantation = arc.normal.z > 0.0 ? 1 : 2;
        double reference[3] = {arc.reference.x, arc.reference.y, 0.0};
        normalize3(reference);
        s.refvecx = reference[0];
        s.refvecy = reference[1];
    }
    // A second pass, because the end point of a segment is known only after the next vertex, and
    // that of the last segment only after the whole loop.
    for (int k = 1; k <= n; ++k) {
        BoundarySegment &s = c.segments[static_cast<std::size_t>(k)];
        s.length = s.type == 1 ? std::hypot(s.x2 - s.x1, s.y2 - s.y1) : s.radius * std::fabs(s.w2 - s.w1);
    }
    return true;
}

// The plan midpoint of a segment.
void midpoint(const BoundarySegment &s, double &x, double &y)
{
    if (s.type == 2) {
        arc_point_at(s, 0.5, x, y);
        return;
    }
    x = (s.x1 + s.x2) / 2.0;
    y = (s.y1 + s.y2) / 2.0;
}

} // namespace

// On success curve holds the outline read; on every failure it keeps what it had. A cancelled
// prompt gives the host's status without an alert, which lets the caller tell ESC from a click
// that found no outline.
int get_boundary_curve(std::unique_ptr<BoundaryCurve> &curve, const std::string &prompt, int mode)
{
    // -- 1 and 2 --
    std::wstring wide_prompt;
    to_wide(wide_prompt, prompt.c_str());
    HostPoint clicked;
    int status = host_get_point(nullptr, wide_prompt.c_str(), clicked);
    if (status != RTNORM)
        return status;
    const std::string point_text = format_text("%f,%f", clicked.x, clicked.y);
    std::wstring wide_point;
    to_wide(wide_point, point_text.c_str());
    // -- 3 --
    std::wstring remembered;
    get_current_layer(remembered);
    // Each return after the temporary layer may have become current has to run this, or the user's
    // next entities would land on that layer.
    auto restore_layer = [&] { set_current_layer(remembered.c_str()); };
    if ((status = MakeLayerByName(kBoundLayer, 1)) != RTNORM) {
        restore_layer();
        return status;
    }
    set_current_layer(kBoundLayer);
    // -- 4: without a boundary set the trace would run among an unrelated
    // earlier selection --
    if (SelectSpecialSet(mode) != RTNORM) {
        restore_layer();
        alert_text("Kein geschlossener Bereich gefunden !");
        return RTERROR;
    }
    // -- 5 --
    handle_command_echo(1, 0);
    // The boundary set is made anew from the previous selection, the one SelectSpecialSet has just
    // left. No other selection may therefore come between the two calls.
    host_command({cmd_text(L"_BOUNDARY"), cmd_text(L"_A"), cmd_text(L"_B"), cmd_text(L"_N"), cmd_text(L"_P"),
                  cmd_text(L""), cmd_text(L""), cmd_text(wide_point), cmd_text(L"")});
    handle_command_echo(2, 0);
    // -- 6 to 8 --
    const DataList filter = {data_text(0, L"LWPOLYLINE"), data_text(8, kBoundLayer)};
    // Searches the whole drawing, not just the new entities. An outline left on the layer by an
    // earlier click would be counted too, which is why the polylines are deleted below after use.
    SelectionName set = 0;
    const int found = host_ssget(L"_X", {}, &filter, set);
    restore_layer();
    if (found != RTNORM) {
        alert_text("Kein geschlossener Bereich gefunden !");
        return RTERROR;
    }
    long n = 0;
    host_sslength(set, n);
    auto unexpected = [&](int host_status) {
        host_ssfree(set);
        alert_text("unexpected error, 'get_boundary_curve'");
        return host_status;
    };
    // An area with an island gives an outer and an inner polyline, so n is 2. All of them are
    // deleted before the click is refused, or they would spoil the count of the next one.
    if (n > 1) {
        alert_text("Der gefundene Bereich ist nicht eindeutig oder weist 'Löcher' auf");
        for (long i = 0; i < n; ++i) {
            EntityName polyline = 0;
            if ((status = host_ssname(set, i, polyline)) != RTNORM || (status = host_ent_del(polyline)) != RTNORM)
                return unexpected(status);
        }
        host_ssfree(set);
        return RTERROR;
    }
    // -- 9 and 10: the polyline goes whether it could be read or not --
    EntityName polyline = 0;
    if ((status = host_ssname(set, 0, polyline)) != RTNORM)
        return unexpected(status);
    std::unique_ptr<BoundaryCurve> read;
    // The data is read before the polyline is deleted, but its status is looked at only
    // afterwards, so an unreadable outline does not stay in the drawing. The alert has already
    // come from the read.
    const int read_status = retrieve_boundary_data(polyline, clicked, read);
    if ((status = host_ent_del(polyline)) != RTNORM)
        return unexpected(status);
    host_ssfree(set);
    if (read_status != RTNORM)
        return RTERROR;
    curve = std::move(read);
    return RTNORM;
}

void free_boundary_curve(std::unique_ptr<BoundaryCurve> &curve)
{
    curve.reset();
}

// Leaves its result only as the host's previous selection; the caller gets a status and no set.
// Node blocks and the lines of the axes are kept out so that they do not act as edges of an area.
int SelectSpecialSet(int mode)
{
    // -- 1 and 2 --
    DataItem size, centre, screen;
    if (host_get_var(L"VIEWSIZE", size) != RTNORM || host_get_var(L"VIEWCTR", centre) != RTNORM ||
        host_get_var(L"SCREENSIZE", screen) != RTNORM)
        return RTERROR;
    const double h = size.real;
    // Written as negated comparisons so that a NaN is refused as well as zero and negative values;
    // the width below divides by the screen height.
    if (!(h > 0.0) || !(screen.point.x > 0.0) || !(screen.point.y > 0.0))
        return RTERROR;
    // The view width follows from the shape of the screen: height 100 on 1600 by 800 pixels gives
    // 200, and around the centre (50, 50) the window runs from (-50, 0) to (150, 100).
    const double w = h * screen.point.x / screen.point.y;
    const std::vector<HostPoint> window = {{centre.point.x - w / 2.0, centre.point.y - h / 2.0, 0.0},
                                           {centre.point.x + w / 2.0, centre.point.y + h / 2.0, 0.0}};
    // -- 3 --
    DataList filter;
    exclude(filter, L"INSERT", 2, L"TRAVONODE");
    exclude(filter, L"LINE", 8, L"TRAVOLAXES");
    SelectionName set = 0;
    int status = RTERROR;
    if (mode == kBoundarySetView) {
        status = host_ssget(L"_C", window, &filter, set);
    } else if (mode == kBoundarySetDrawing) {
        exclude(filter, L"LINE", 8, L"TRAVOELEM");
        status = host_ssget(L"_X", {}, &filter, set);
    } else {
        alert_text("unexpected error, 'SelectSpecialSet'");
        return RTERROR;
    }
    // -- 4: the host keeps the set as its previous one --
    if (status != RTNORM)
        return RTERROR;
    host_ssfree(set);
    return RTNORM;
}

int retrieve_boundary_data(EntityName polyline, const HostPoint &clicked, std::unique_ptr<BoundaryCurve> &curve)
{
    // -- 1 and 2 --
    ObjectId id = 0;
    ObjectHandle object = 0;
    if (host_get_object_id(polyline, id) != RTNORM)
        return retrieve_failed("unexpected error 1, 'retrieve_boundary_data'", 0);
    if (host_open_object(id, object) != RTNORM)
        return retrieve_failed("unexpected error 2, 'retrieve_boundary_data'", 0);
    bool closed = false;
    if (host_object_type(object) != L"LWPOLYLINE" || host_polyline_is_closed(object, closed) != RTNORM)
        return retrieve_failed("unexpected error 3, 'retrieve_boundary_data'", object);
    if (!closed)
        return retrieve_failed("unexpected error (Boundary not closed), 'retrieve_boundary_data'", object);
    // -- 3 to 5 --
    auto c = std::make_unique<BoundaryCurve>();
    if (!read_segments(object, *c))
        return retrieve_failed("unexpected error 4, 'retrieve_boundary_data'", object);
    // -- 6 --
    HostPoint lo, hi;
    if (host_object_extents(object, lo, hi) != RTNORM)
        return retrieve_failed("unexpected error 5, 'retrieve_boundary_data'", object);
    c->extents_min = {lo.x, lo.y, 0.0};
    c->extents_max = {hi.x, hi.y, 0.0};
    // -- 7 --
    host_close_object(object);
    // Both run on the plain data after the object is closed. They need all segments complete, with
    // end points and arc data, and set the orientation and start segment that ordering relies on.
    boundary_orientation(*c);
    nearest_boundary_segment(*c, clicked);
    curve = std::move(c);
    return RTNORM;
}

void boundary_orientation(BoundaryCurve &curve)
{
    // Sums twice the area between each edge and the x axis. The square (0,0), (1,0), (1,1), (0,1)
    // gives 0 + 0 - 2 + 0, halved to -1, hence 1 for counter-clockwise; run the other way it gives
    // +1 and 2. An area of zero counts as 1.
    double sum = 0.0;
    for (std::int32_t k = 1; k <= curve.count; ++k) {
        const BoundarySegment &s = curve.segments[static_cast<std::size_t>(k)];
        if (s.type != 2) {
            sum += (s.x2 - s.x1) * (s.y2 + s.y1);
            continue;
        }
        double x0 = 0.0, y0 = 0.0;
        arc_point_at(s, 0.0, x0, y0);
        // An arc is taken as ten chords, so that its bulge enters the area; the single chord
        // between its ends could give the wrong sign for a strongly curved outline.
        for (int j = 1; j <= 10; ++j) {
            double x = 0.0, y = 0.0;
            arc_point_at(s, j / 10.0, x, y);
            sum += (x - x0) * (y + y0);
            x0 = x;
            y0 = y;
        }
    }
    curve.orientation = sum / 2.0 <= 0.0 ? 1 : 2;
}

void nearest_boundary_segment(BoundaryCurve &curve, const HostPoint &clicked)
{
    double best = 1e30;
    for (std::int32_t k = 1; k <= curve.count; ++k) {
        double x = 0.0, y = 0.0;
        midpoint(curve.segments[static_cast<std::size_t>(k)], x, y);
        // The distance is to the middle of the segment, not to its closest point. In the rectangle
        // from (0,0) to (10,2) a click at (1, 0.5) is 1.12 from the middle of the left edge and
        // 4.03 from that of the bottom edge, so the left edge wins. On a tie the lower number
        // stays.
        const double d = std::hypot(x - clicked.x, y - clicked.y);
        if (d < best) {
            best = d;
            curve.start_segment = k;
        }
    }
}

void reorder_boundary(BoundaryCurve &curve, int orientation)
{
    const std::int32_t n = curve.count;
    const bool reverse = orientation != curve.orientation;
    std::vector<BoundarySegment> ordered(static_cast<std::size_t>(n) + 1);
    // The start segment must lie in 1..n, as nearest_boundary_segment leaves it. It stays first in
    // both directions; only the walk from it goes forwards or backwards.
    std::int32_t k = curve.start_segment;
    for (std::int32_t i = 1; i <= n; ++i) {
        BoundarySegment s = curve.segments[static_cast<std::size_t>(k)];
        if (reverse) {
            std::swap(s.x1, s.x2);
            std::swap(s.y1, s.y2);
            if (s.type == 2) {
                // The arc now begins at its former end, so the angles are counted from there: 0.5
                // to 2.0 becomes 0 to 1.5. The opening angle and thus the length stay the same.
                // Sense and reference vector must change along with them, or arc_point_at would
                // leave the arc.
                s.w2 = s.w2 - s.w1;
                s.w1 = 0.0;
                s.oriantation = s.oriantation == 1 ? 2 : 1;
                // The ends are already exchanged, so x1, y1 is the new start and the vector from
                // the centre to it is the direction of angle 0.
                double reference[3] = {s.x1 - s.mx, s.y1 - s.my, 0.0};
                normalize3(reference);
                s.refvecx = reference[0];
                s.refvecy = reference[1];
            }
        }
        ordered[static_cast<std::size_t>(i)] = s;
        k = reverse ? (k == 1 ? n : k - 1) : (k == n ? 1 : k + 1);
    }
    curve.segments.swap(ordered);
    curve.orientation = orientation;
    // The old start segment now stands in slot 1, and the orientation is the one asked for, so a
    // second call with the same value changes nothing.
    curve.start_segment = 1;
}

void arc_point_at(const BoundarySegment &s, double fraction, double &x, double &y)
{
    // The angles count from the reference vector in the arc's own sense, so a clockwise arc turns
    // by negative angles. With centre (0,0), radius 1, reference (1,0) and angles 0 to 90 degrees,
    // fraction 0.5 gives (0.707, 0.707) for sense 1 and (0.707, -0.707) for 2.
    const double sense = s.oriantation == 2 ? -1.0 : 1.0;
    const double px = s.mx + s.radius * s.refvecx, py = s.my + s.radius * s.refvecy;
    double ax = 0.0, ay = 0.0;
    rotate_point(s.mx, s.my, px, py, ax, ay, sense * s.w1);
    rotate_point(s.mx, s.my, ax, ay, x, y, sense * fraction * (s.w2 - s.w1));
}

void rotate_point(double cx, double cy, double px, double py, double &x, double &y, double angle)
{
    // The angle is in radians, positive counter-clockwise: (2,1) turned by 90 degrees about (1,1)
    // gives (1,2).
    const double c = std::cos(angle), s = std::sin(angle);
    x = cx + (px - cx) * c - (py - cy) * s;
    y = cy + (px - cx) * s + (py - cy) * c;
}

int TRAVODLLelemgen()
{
    // -- 1 --
    HandleCurrentLayer(3);
    std::int32_t glv[101] = {};
    const int status = prepare_model_command(glv, 0, 1);
    if (status != RTNORM) {
        HandleCurrentLayer(2);
        return status;
    }
    // -- 2 --
    for (;;) {
        std::unique_ptr<BoundaryCurve> curve;
        // Ends at ESC and equally at a click without a usable outline; both lead to the restoring
        // steps after the loop.
        if (get_boundary_curve(curve, "\nPunkt in Flaeche anklicken", kBoundarySetView) != RTNORM)
            break;
        // Brought to clockwise before the display, so an outline traced counter-clockwise shows
        // its segments after the reversal, with exchanged ends and recounted arc angles.
        reorder_boundary(*curve, 2);
        alert_text(format_text("orientation:%d", curve->orientation));
        for (std::int32_t i = 1; i <= curve->count; ++i) {
            const BoundarySegment &s = curve->segments[static_cast<std::size_t>(i)];
            alert_text(format_text("i:%d\ntype:%d\nx1:%f  y1:%f\nx2:%f  y2:%f\nmx:%f  my:%f\nradius:%f\nw1:%f  "
                                   "w2:%f\noriantation:%d\nrefvecx:%f  refvecy:%f",
                                   i, s.type, s.x1, s.y1, s.x2, s.y2, s.mx, s.my, s.radius, s.w1, s.w2,
                                   s.oriantation, s.refvecx, s.refvecy));
        }
        free_boundary_curve(curve);
    }
    // -- 3 --
    handle_system_variables(2, 0, 0, 0, 0, 0);
    HandleCurrentLayer(2);
    host_ret_void();
    return RTNORM;
}

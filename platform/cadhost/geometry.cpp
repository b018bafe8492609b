// platform/cadhost/geometry.cpp — entity shapes and the touching tests of
// lines and arcs against boxes and segments.
#include "platform/cadhost/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Reduces stored entities to line segments and circular arcs, and tests those against boxes and
// segments. entity_shape reads the group lists; the touching tests see just the resulting Shape
// and need no entity types. A box is tested through its four sides, so the work comes down to
// point in box, segment against segment and segment against arc. The tests use x and y and ignore
// z. Nothing is cached: an INSERT looks up its block in the drawing at each call.
constexpr double kPi = 3.14159265358979323846;
constexpr double kRelTol = 1e-9;

// The 1.0 keeps a floor of 1e-9 near the origin, where a purely relative tolerance would shrink to
// nothing. Coordinates around 1e6 give about 0.001.
double tolerance_for(double a, double b, double c, double d)
{
    return kRelTol * (1.0 + std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)}));
}

double real_of(const DataList &l, int code, double fallback)
{
    const DataItem *d = find_data(l, code);
    return d && d->kind == ValueKind::Real ? d->real : fallback;
}

HostPoint point_of(const DataList &l, int code)
{
    const DataItem *d = find_data(l, code);
    return d ? d->point : HostPoint{};
}

// Whether angle a lies on the arc (within tol radians).
bool on_arc(const ArcPiece &arc, double a, double tol)
{
    // On a full circle no angle can miss, so the wrap-around arithmetic is skipped.
    if (arc.sweep >= 2.0 * kPi - tol)
        return true;
    // fmod keeps the sign of its first argument, hence the correction below. In degrees, with
    // start 350 and sweep 20, the angle 5 gives -345, then 15, which lies on the arc.
    double d = std::fmod(a - arc.start, 2.0 * kPi);
    if (d < 0.0)
        d += 2.0 * kPi;
    // The second test catches an angle a hair before the start, which wraps to almost a full turn.
    return d <= arc.sweep + tol || d >= 2.0 * kPi - tol;
}

bool point_in_box(const HostPoint &p, const Box &b, double tol)
{
    return p.x >= b.x1 - tol && p.x <= b.x2 + tol && p.y >= b.y1 - tol && p.y <= b.y2 + tol;
}

// Positive if b lies left of the line from o to a, negative if right: o (0,0), a (1,0), b (0,1)
// gives 1. The size is the distance from the line times the length of oa.
double cross(const HostPoint &o, const HostPoint &a, const HostPoint &b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Tests only the segment's bounding box, so the caller must already know that p lies on the
// segment's line.
bool on_segment(const HostPoint &p, const Segment &s, double tol)
{
    return std::min(s.a.x, s.b.x) - tol <= p.x && p.x <= std::max(s.a.x, s.b.x) + tol &&
           std::min(s.a.y, s.b.y) - tol <= p.y && p.y <= std::max(s.a.y, s.b.y) + tol;
}

double length(const Segment &s)
{
    return std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
}

bool segments_meet(const Segment &s, const Segment &t)
{
    const double tol = tolerance_for(std::max(std::fabs(s.a.x), std::fabs(s.b.x)),
                                     std::max(std::fabs(s.a.y), std::fabs(s.b.y)),
                                     std::max(std::fabs(t.a.x), std::fabs(t.b.x)),
                                     std::max(std::fabs(t.a.y), std::fabs(t.b.y)));
    // Orientation values scaled to distances from the other segment's line.
    const double ls = std::max(length(s), tol), lt = std::max(length(t), tol);
    // Dividing by the length turns the cross products into distances that can be compared with
    // tol. The lengths are held at tol or above, so a segment of length zero does not divide by
    // zero; its products are 0 and the second return decides.
    const double d1 = cross(t.a, t.b, s.a) / lt, d2 = cross(t.a, t.b, s.b) / lt;
    const double d3 = cross(s.a, s.b, t.a) / ls, d4 = cross(s.a, s.b, t.b) / ls;
    // A true crossing: the ends of each segment lie on opposite sides of the other. For
    // (0,0)-(2,2) and (0,2)-(2,0), d1 and d2 are about -1.41 and 1.41, d3 and d4 about 1.41 and
    // -1.41.
    if (((d1 > tol && d2 < -tol) || (d1 < -tol && d2 > tol)) && ((d3 > tol && d4 < -tol) || (d3 < -tol && d4 > tol)))
        return true;
    // Covers touching ends and overlap on one line, where at least one end of a segment lies on
    // the other.
    return (std::fabs(d1) <= tol && on_segment(s.a, t, tol)) || (std::fabs(d2) <= tol && on_segment(s.b, t, tol)) ||
           (std::fabs(d3) <= tol && on_segment(t.a, s, tol)) || (std::fabs(d4) <= tol && on_segment(t.b, s, tol));
}

bool segment_meets_arc(const Segment &s, const ArcPiece &arc)
{
    const double tol = tolerance_for(arc.centre.x, arc.centre.y, arc.radius,
                                     std::max({std::fabs(s.a.x), std::fabs(s.b.x), std::fabs(s.a.y), std::fabs(s.b.y)}));
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double fx = s.a.x - arc.centre.x, fy = s.a.y - arc.centre.y;
    const double a = dx * dx + dy * dy;
    // A distance along the arc divided by the radius is an angle. The max avoids a division by
    // zero for a tiny radius.
    const double angle_tol = tol / std::max(arc.radius, tol);
    // a is the squared length, so it is compared with tol squared. Such a short segment is treated
    // as a point, which also keeps a tiny a out of the divisions below.
    if (a <= tol * tol) {
        const double r = std::hypot(fx, fy);
        return std::fabs(r - arc.radius) <= tol && on_arc(arc, std::atan2(fy, fx), angle_tol);
    }
    // |f + t d| = r: a t^2 + 2 b t + c = 0.
    const double b = fx * dx + fy * dy;
    // From (-2,0) to (2,0) against radius 1 at the origin: a = 16, b = -8, c = 3, the discriminant
    // is 16, and t = 0.25 and 0.75 give x = -1 and 1.
    const double c = fx * fx + fy * fy - arc.radius * arc.radius;
    // Distance of the line from the centre, against the radius.
    const double dist = std::fabs(fx * dy - fy * dx) / std::sqrt(a);
    if (dist > arc.radius + tol)
        return false;
    double disc = b * b - a * c;
    // A line that passes within tol outside the circle has a slightly negative discriminant.
    // Setting it to zero takes the point nearest the centre as the touching point.
    if (disc < 0.0)
        disc = 0.0;
    const double root = std::sqrt(disc);
    const double len = std::sqrt(a);
    for (double t : {(-b - root) / a, (-b + root) / a}) {
        // t runs from 0 to 1 over the length, so a distance of tol is tol / len in t.
        if (t < -tol / len || t > 1.0 + tol / len)
            continue;
        // The point is relative to the centre, so atan2 gives its angle on the arc directly.
        const double px = fx + t * dx, py = fy + t * dy;
        if (on_arc(arc, std::atan2(py, px), angle_tol))
            return true;
    }
    return false;
}

Box arc_box(const ArcPiece &arc)
{
    HostPoint p = arc_point(arc, arc.start), q = arc_point(arc, arc.start + arc.sweep);
    Box b = box_of(p, q);
    // Besides its two ends, an arc can reach an extreme only at 0, 90, 180 or 270 degrees. The
    // upper half of a unit circle has its ends at y = 0, and the quarter at 90 degrees raises the
    // box to y = 1.
    for (int k = 0; k < 4; ++k) {
        const double a = k * kPi / 2.0;
        // No tolerance is needed: an angle missed by rounding lies next to an end that the box
        // already holds.
        if (on_arc(arc, a, 0.0)) {
            HostPoint e = arc_point(arc, a);
            b.x1 = std::min(b.x1, e.x), b.x2 = std::max(b.x2, e.x);
            b.y1 = std::min(b.y1, e.y), b.y2 = std::max(b.y2, e.y);
        }
    }
    return b;
}

void add_block_lines(Shape &shape, const HostEntity &insert)
{
    const DataItem *name = find_data(insert.data, 2);
    const HostBlock *block = name ? cadhost_find_block(name->text) : nullptr;
    // An INSERT whose block is not found has an empty shape.
    if (!block)
        return;
    for (const DataList &l : block->entities) {
        const DataItem *t = find_data(l, 0);
        if (t && t->text == L"LINE")
            shape.lines.push_back(
                {place_in_insert(insert, *block, point_of(l, 10)), place_in_insert(insert, *block, point_of(l, 11))});
    }
}

} // namespace

HostPoint place_in_insert(const HostEntity &insert, const HostBlock &block, const HostPoint &p)
{
    const HostPoint at = point_of(insert.data, 10);
    const double sx = real_of(insert.data, 41, 1.0), sy = real_of(insert.data, 42, 1.0);
    const double rot = real_of(insert.data, 50, 0.0);
    const double c = std::cos(rot), s = std::sin(rot);
    // Subtracting the base point first makes it land on the insertion point. With base (1,0), x
    // scale 2, a quarter turn and insertion at (10,10), the block point (3,0) becomes (4,0) and
    // ends at (10,14).
    const double x = sx * (p.x - block.base.x), y = sy * (p.y - block.base.y);
    return {at.x + c * x - s * y, at.y + s * x + c * y, at.z};
}

HostPoint arc_point(const ArcPiece &arc, double angle)
{
    return {arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle), arc.centre.z};
}

// The points must differ in x or y and the bulge must not be zero, or the divisions by chord and
// sagitta fail; entity_shape checks both. From (0,0) to (2,0) with bulge 1, the radius is 1, the
// centre (1,0), the start pi and the sweep pi, which is the lower half circle.
ArcPiece bulge_arc(const HostPoint &a, const HostPoint &b, double bulge)
{
    ArcPiece arc;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double chord = std::hypot(dx, dy);
    const double half = chord / 2.0;
    const double sagitta = std::fabs(bulge) * half;
    arc.radius = (half * half + sagitta * sagitta) / (2.0 * sagitta);
    arc.sweep = 4.0 * std::atan(std::fabs(bulge));
    // The centre lies on the chord's left normal for a counter-clockwise arc.
    const double nx = -dy / chord, ny = dx / chord;
    // Beyond a half circle, with |bulge| above 1, the sagitta exceeds the radius. The offset then
    // changes sign and moves the centre to the other side of the chord.
    const double off = (bulge > 0.0 ? 1.0 : -1.0) * (arc.radius - sagitta);
    arc.centre = {(a.x + b.x) / 2.0 + nx * off, (a.y + b.y) / 2.0 + ny * off, a.z};
    // An ArcPiece runs counter-clockwise, so a clockwise arc is stored from its far end b.
    const HostPoint &from = bulge > 0.0 ? a : b;
    arc.start = std::atan2(from.y - arc.centre.y, from.x - arc.centre.x);
    return arc;
}

Shape entity_shape(const HostEntity &e)
{
    // Types without a branch below, such as ATTRIB and SEQEND, give an empty shape, which touches
    // nothing and has no extents.
    Shape shape;
    const DataList &l = e.data;
    if (e.type == L"LINE") {
        shape.lines.push_back({point_of(l, 10), point_of(l, 11)});
    } else if (e.type == L"CIRCLE") {
        shape.arcs.push_back({point_of(l, 10), real_of(l, 40, 0.0), 0.0, 2.0 * kPi});
    } else if (e.type == L"ARC") {
        ArcPiece arc{point_of(l, 10), real_of(l, 40, 0.0), real_of(l, 50, 0.0), 0.0};
        // From 3 pi/2 to pi/2 the difference is -pi, which becomes a sweep of pi. Equal angles
        // give a full circle.
        double sweep = std::fmod(real_of(l, 51, 0.0) - arc.start, 2.0 * kPi);
        if (sweep <= 0.0)
            sweep += 2.0 * kPi;
        arc.sweep = sweep;
        shape.arcs.push_back(arc);
    } else if (e.type == L"LWPOLYLINE") {
        std::vector<HostPoint> v;
        std::vector<double> bulge;
        for (const DataItem &d : l) {
            if (d.code == 10) {
                v.push_back(d.point);
                // One bulge per vertex keeps the two vectors the same length. A later group 42
                // belongs to the vertex just before it.
                bulge.push_back(0.0);
            } else if (d.code == 42 && !bulge.empty()) {
                bulge.back() = d.real;
            }
        }
        const DataItem *flags = find_data(l, 70);
        const bool closed = flags && (flags->integer & 1);
        const std::size_t n = v.size();
        // The n == 0 case keeps the unsigned n - 1 from wrapping round. A closed polyline has one
        // segment more, from the last vertex back to the first.
        const std::size_t segments = closed ? n : (n == 0 ? 0 : n - 1);
        for (std::size_t k = 0; k < segments; ++k) {
            const HostPoint &a = v[k], &b = v[(k + 1) % n];
            // Two vertices at the same place have no chord, which bulge_arc would divide by, so
            // they become a line of length zero.
            if (bulge[k] != 0.0 && (a.x != b.x || a.y != b.y))
                shape.arcs.push_back(bulge_arc(a, b, bulge[k]));
            else
                shape.lines.push_back({a, b});
        }
        // A lone vertex becomes a line of length zero, so that it can still be touched and has
        // extents.
        if (n == 1)
            shape.lines.push_back({v[0], v[0]});
    } else if (e.type == L"INSERT") {
        add_block_lines(shape, e);
    }
    return shape;
}

Box box_of(const HostPoint &p, const HostPoint &q)
{
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

bool point_inside_box(const HostPoint &p, const Box &box)
{
    return point_in_box(p, box, tolerance_for(box.x1, box.y1, box.x2, box.y2));
}

bool shape_touches_box(const Shape &shape, const Box &box)
{
    const double tol = tolerance_for(box.x1, box.y1, box.x2, box.y2);
    const HostPoint c1{box.x1, box.y1, 0}, c2{box.x2, box.y1, 0}, c3{box.x2, box.y2, 0}, c4{box.x1, box.y2, 0};
    const Segment sides[4] = {{c1, c2}, {c2, c3}, {c3, c4}, {c4, c1}};
    for (const Segment &s : shape.lines) {
        if (point_in_box(s.a, box, tol) || point_in_box(s.b, box, tol))
            return true;
        for (const Segment &side : sides)
            if (segments_meet(s, side))
                return true;
    }
    for (const ArcPiece &a : shape.arcs) {
        // One point of the arc is enough: if it lies outside and the arc reaches into the box, the
        // arc must cross a side. The curve alone counts, so a box wholly within a circle does not
        // touch it.
        if (point_in_box(arc_point(a, a.start), box, tol))
            return true;
        for (const Segment &side : sides)
            if (segment_meets_arc(side, a))
                return true;
    }
    return false;
}

// Comparing the extents is enough, since a shape lies in an upright box exactly when its extents
// do.
bool shape_inside_box(const Shape &shape, const Box &box)
{
    Box ext;
    if (!shape_extents(shape, ext))
        return false;
    const double tol = tolerance_for(box.x1, box.y1, box.x2, box.y2);
    return ext.x1 >= box.x1 - tol && ext.x2 <= box.x2 + tol && ext.y1 >= box.y1 - tol && ext.y2 <= box.y2 + tol;
}

bool shape_touches_segment(const Shape &shape, const Segment &segment)
{
    for (const Segment &s : shape.lines)
        if (segments_meet(s, segment))
            return true;
    for (const ArcPiece &a : shape.arcs)
        if (segment_meets_arc(segment, a))
            return true;
    return false;
}

bool shape_extents(const Shape &shape, Box &box)
{
    bool any = false;
    auto grow = [&](const Box &b) {
        // The first part sets the box outright, because the caller's box may hold no values yet.
        // It stays untouched if the shape has no parts.
        if (!any) {
            box = b;
            any = true;
            return;
        }
        box.x1 = std::min(box.x1, b.x1), box.y1 = std::min(box.y1, b.y1);
        box.x2 = std::max(box.x2, b.x2), box.y2 = std::max(box.y2, b.y2);
    };
    for (const Segment &s : shape.lines)
        grow(box_of(s.a, s.b));
    for (const ArcPiece &a : shape.arcs)
        grow(arc_box(a));
    return any;
}

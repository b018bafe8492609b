// platform/cadhost/geometry.h — the plane geometry of entities, as the
// selections, the drawing writers and the commands need it.
//
// An entity's shape is its lines and circular arcs in the xy plane: a LINE
// one line, a CIRCLE a full arc, an ARC its arc, an LWPOLYLINE a line or an
// arc per segment (bulge b: sweep 4·atan|b|, counter-clockwise for b > 0),
// an INSERT the LINEs of its block, scaled, rotated and moved to its
// insertion point.  Tests for touching use a tolerance of 1e-9 relative to
// the coordinates involved.
#pragma once

#include <vector>

#include "platform/cadhost/cadhost_test.h"

struct Segment {
    HostPoint a, b;
};

struct ArcPiece {
    HostPoint centre;
    double radius = 0.0;
    double start = 0.0;   // radians, counter-clockwise from +x
    double sweep = 0.0;   // radians, 0 < sweep <= 2 pi
};

struct Shape {
    std::vector<Segment> lines;
    std::vector<ArcPiece> arcs;
};

struct Box {
    double x1, y1, x2, y2;   // x1 <= x2, y1 <= y2
};

Shape entity_shape(const HostEntity &entity);

// A point of the block placed by the insert: scaled (41, 42), rotated (50)
// and moved to the insertion point (10); z is the insertion point's.
HostPoint place_in_insert(const HostEntity &insert, const HostBlock &block, const HostPoint &p);

// The arc from a to b of bulge b (nonzero).
ArcPiece bulge_arc(const HostPoint &a, const HostPoint &b, double bulge);
HostPoint arc_point(const ArcPiece &arc, double angle);

// The box of two corners in any order.
Box box_of(const HostPoint &p, const HostPoint &q);
// True when the point lies in the closed box (its x and y).
bool point_inside_box(const HostPoint &p, const Box &box);
// True when some part of the shape lies in the closed box.
bool shape_touches_box(const Shape &shape, const Box &box);
// True when the shape has parts and all of them lie in the box.
bool shape_inside_box(const Shape &shape, const Box &box);
// True when the shape meets the segment.
bool shape_touches_segment(const Shape &shape, const Segment &segment);
// The extents of a shape; false for a shape without parts.
bool shape_extents(const Shape &shape, Box &box);

// platform/cadhost/boundary_tracer.h — the closed outline around a point
// among lines and arcs, as the host's "_BOUNDARY" command draws it.
//
// The LINEs, ARCs, CIRCLEs and LWPOLYLINEs among the entities are split
// wherever they cross, touch or overlap; overlapping parts count once, and
// pieces on no closed cycle (dangling lines, bridges between areas) are
// dropped.  The smallest closed cycle around the point is the outline; each
// separate group of pieces inside it that does not touch it is an island,
// given by its own outer outline.  Every outline runs counter-clockwise
// from its lowest-y, then lowest-x vertex, with a vertex wherever two
// pieces meet (a circle alone: at its lowest and highest points); a bulge
// per vertex gives the piece to the next one (0 a line, tan(sweep / 4) an
// arc, negative clockwise).
//
// Points closer than the snap tolerance, 1e-9 times the largest coordinate
// magnitude of the pieces (at least 1e-9), are one point.  A point on a
// kept piece (within the tolerance) lies in no area: no outline.
#pragma once

#include <vector>

#include "platform/cadhost/cadhost_test.h"

struct TracedVertex {
    HostPoint point;      // z = 0
    double bulge = 0.0;   // of the piece to the next vertex
};

using TracedOutline = std::vector<TracedVertex>;

// The outline around point, then its islands; empty when no closed area
// surrounds the point.
std::vector<TracedOutline> trace_boundary(const std::vector<const HostEntity *> &entities, const HostPoint &point);

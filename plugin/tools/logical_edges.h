// plugin/tools/logical_edges.h — the outline of a clicked area taken as a
// logical quadrilateral: four logical corners among its vertices, the four
// logical edges between them, the node blocks lying on each edge, the
// divisions of edges without inner nodes, and the points of every edge.
//
// The curve has been run through from its start segment in the element
// orientation (reorder_boundary), so vertex i is the start of segment i and
// logical edge i runs from vertex logical_corner[i] to vertex
// logical_corner[i + 1] (the last one back to vertex 1).  Opposite edges are
// 1 and 3, 2 and 4; afterwards they carry equal point counts.  A point's
// position is its arc-length fraction along its edge, 0 at the start, 1 at
// the end; its state 0 an existing node (point_ids its number), 1 a point
// still to be made.
//
// Status values are the host's (RTNORM, RTERROR, RTCAN).
#pragma once

#include <cstdint>

#include "plugin/tools/boundary_curves.h"

// k corners (callers pass 4): every vertex when there are k, picked by the
// user when there are more (pick_logical_corners).  RTNORM; RTERROR after
// "mindestens %d logische Eckpunkte erforderlich, aber nur %d vorhanden";
// the status of a cancelled pick.
int FindLogicalCorners(BoundaryCurve &curve, int k);

// Numbered markers at every vertex, vertex 1 circled as corner 1, then
// corners 2..k picked among the markers ("Eckpunkt %d waehlen (ESC =
// Abbruch)\n"); a vertex picked twice or against the outline's order starts
// the picks again.  RTNORM, or the status of a cancelled pick; both marker
// layers are empty afterwards.
int pick_logical_corners(BoundaryCurve &curve, int k);

// The node blocks within 0.005 x VIEWSIZE of each logical edge, sorted by
// position, each once; positions within that distance of an end snapped to
// 0 or 1.  RTNORM (edges without nodes when none can be selected or
// VIEWSIZE is unreadable).
int find_edge_nodes(BoundaryCurve &curve);

// The distance of point (x, y) from the segment's start along it, or 1e20
// when it lies more than tolerance / 2 off the segment or beyond its ends.
double edge_parameter(const BoundarySegment &segment, double x, double y, double tolerance);

// The checks and divisions of the four edges: inner nodes need nodes at
// both ends of their edge (one node away from both ends is refused too),
// opposite edges with inner nodes must agree, an edge with inner nodes
// gives its division to the opposite edge, and the user is asked for the
// division of edge 1 and of edge 2 where neither the edge nor its opposite
// has inner nodes.  RTNORM, or RTERROR after the message (or after a
// cancelled division prompt).
int check_logical_edges(BoundaryCurve &curve);

// Highlights edge j (1 or 2) and asks "\nTeilung für logische Kante %d:"
// until the answer is a whole number 1..65000 ("Falsche Eingabe" else).
// RTNORM with the division, RTERROR when the edge cannot be highlighted,
// or the status of the cancelled prompt; the highlight is erased.
int ask_edge_division(BoundaryCurve &curve, int j, std::int32_t &division);

// Lays out edge j with n divisions: the nodes at its ends kept, the other
// points new, at the joints of its segments where the division allows it
// (FindSegmentSubDivision), uniformly otherwise.  RTNORM, or RTERROR after
// "unexpected error, 'SetSegmentDivision'" for an edge with inner nodes.
int SetSegmentDivision(BoundaryCurve &curve, int j, std::int32_t n);

// Segments first..last drawn on TRAVOHIGHEDGE (arcs by "_ARC").  RTNORM, a
// refused layer's or line's status, or RTERROR.
int HighlightEdges(const BoundaryCurve &curve, std::int32_t first, std::int32_t last);

// RTNORM for four logical edges; RTERROR after "Derzeit nur logische
// Vierecke möglich".
int check_logical_quadrilateral(const BoundaryCurve &curve);

// The first and last segment of logical edge i.
void logical_edge_segments(const BoundaryCurve &curve, int i, std::int32_t &first, std::int32_t &last);

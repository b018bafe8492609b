// plugin/tools/boundary_curves.h — the closed outline around a clicked
// point as a chain of line and arc segments.
//
// The host's "_BOUNDARY" command traces the outline on the temporary layer
// TRAVOTMPBOUND among a boundary set the plug-in selects first; the traced
// polyline is read into a BoundaryCurve and deleted again, so that the
// layer stays empty.  Element input inside areas and the four-sided mesh
// generation start from such a curve; TRAVODLLelemgen (code 19) shows the
// segments of clicked outlines.
//
// Glossary: a segment's "oriantation" is the turning sense of an arc (1
// counter-clockwise, normal +z; 2 clockwise), the curve's "orientation"
// that of the whole outline (1 counter-clockwise, also for zero area; 2
// clockwise).  Angles w1 and w2 are measured from the arc's reference
// vector in the arc's own turning sense.  Only x and y are used.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cadhost/data_list.h"

struct BoundarySegment {
    std::int32_t type = 0;   // 1 straight line, 2 circular arc
    double x1 = 0.0, y1 = 0.0;   // start point
    double x2 = 0.0, y2 = 0.0;   // end point
    double mx = 0.0, my = 0.0;   // arc centre (0 for lines)
    double radius = 0.0;         // arc radius (0 for lines)
    double w1 = 0.0, w2 = 0.0;   // arc start and end angle, radians (0 for lines)
    std::int32_t oriantation = 0;   // arc turning sense 1 or 2; 0 for lines
    double refvecx = 0.0, refvecy = 0.0;   // unit reference vector of the arc (0 for lines)
    double length = 0.0;   // line: distance of its ends; arc: radius x |w2 - w1|
};

// One side of the logical quadrilateral that the mesh generation lays over
// an outline: its points and their positions along it (1-based arrays).
struct LogicalEdge {
    std::int32_t point_count = 0;
    double edge_length = 0.0;
    std::vector<std::int32_t> point_ids;
    std::vector<std::int32_t> point_state;
    std::vector<double> position;
};

constexpr int kMaxLogicalCorners = 4;

struct BoundaryCurve {
    std::int32_t count = 0;                  // segments, equal to the outline's vertices
    std::vector<BoundarySegment> segments;   // 1..count: k runs from vertex k to k + 1, the last back to 1
    std::int32_t start_segment = 0;          // the segment whose midpoint lies nearest to the click
    std::int32_t orientation = 0;            // 1 counter-clockwise, 2 clockwise
    // The logical corners and edges of the mesh generation; zero when the
    // curve is made.
    std::int32_t logical_count = 0;
    std::array<std::int32_t, kMaxLogicalCorners + 1> logical_corner{};
    std::array<LogicalEdge, kMaxLogicalCorners + 1> logical_edge{};
    std::array<double, 3> extents_min{};   // the outline's extents, z = 0
    std::array<double, 3> extents_max{};
};

// The boundary sets the host traces among.
constexpr int kBoundarySetView = 1;      // what crosses the view, without node blocks and axes lines
constexpr int kBoundarySetDrawing = 2;   // the whole drawing, without node blocks, axes and element lines

// Asks for a point inside an area (prompt, no base point), traces the
// outline around it among the boundary set of mode and reads it.  RTNORM
// with a new curve; the prompt's status (RTCAN for ESC, RTNONE for Enter);
// RTERROR after an alert ("Kein geschlossener Bereich gefunden !", the
// "Löcher" message for an area with islands, or a failed read); the host's
// status after "unexpected error, 'get_boundary_curve'" when a traced
// polyline cannot be named or deleted.  curve is set only with RTNORM; the
// current layer is the caller's again and TRAVOTMPBOUND empty on every end.
int get_boundary_curve(std::unique_ptr<BoundaryCurve> &curve, const std::string &prompt, int mode);

// Releases the curve with its logical edges; nothing for none.
void free_boundary_curve(std::unique_ptr<BoundaryCurve> &curve);

// Selects the boundary set of mode, which the host keeps as its previous
// selection set.  RTNORM; RTERROR for an empty or failed selection and for
// a view that cannot be measured (VIEWSIZE, VIEWCTR or SCREENSIZE unreadable,
// a height or width of 0); RTERROR after "unexpected error,
// 'SelectSpecialSet'" for another mode.
int SelectSpecialSet(int mode);

// Reads the closed LWPOLYLINE into a new curve with its orientation and the
// segment nearest to clicked.  RTNORM; RTERROR after "unexpected error N,
// 'retrieve_boundary_data'" (1 no object id, 2 not opened, 3 no
// LWPOLYLINE, 4 a vertex or segment unreadable or of another kind, 5 no
// extents) or "unexpected error (Boundary not closed),
// 'retrieve_boundary_data'"; curve is set only with RTNORM.
int retrieve_boundary_data(EntityName polyline, const HostPoint &clicked, std::unique_ptr<BoundaryCurve> &curve);

// Sets orientation from the area sum of the segments (arcs by 10 chords).
void boundary_orientation(BoundaryCurve &curve);

// Sets start_segment to the segment whose midpoint lies nearest to the
// point in the plan; the lower index wins a tie.
void nearest_boundary_segment(BoundaryCurve &curve, const HostPoint &clicked);

// Rewrites the segments to run from the start segment in the turning sense
// orientation (each segment reversed when it differs from the curve's);
// orientation becomes it and start_segment 1.  Extents and lengths stay.
void reorder_boundary(BoundaryCurve &curve, int orientation);

// The point at fraction (0..1) of an arc segment's sweep.
void arc_point_at(const BoundarySegment &segment, double fraction, double &x, double &y);

// (px, py) turned about (cx, cy) by angle (radians, counter-clockwise).
void rotate_point(double cx, double cy, double px, double py, double &x, double &y, double angle);

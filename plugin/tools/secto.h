// plugin/tools/secto.h — the cross-section tool (code 27): section values of
// a plane cross-section drawn as closed outlines of lines, arcs and circles.
//
// A LISP routine outside the plug-in writes the outlines into a text file
// and names it in the symbol "sectoinputfile", the output file in
// "sectooutputfile".  One run reads the records (secto_contours.cpp), joins
// the segments into closed contours, computes area, moments, principal axes
// and two sets of drawing coordinates (secto_values.cpp) and writes them as
// 39 numbers, one "%f" per line.  All data lives in the global `secto` for
// one run and is built anew by the next.
//
// Glossary: a step is the move from one contour point to the next along one
// segment; an edge is a straight piece of a step (a line is one edge, an arc
// a chain of chords); the area sum is the sum over edges of
// (xe - xs)(ye + ys), twice the area, positive for a clockwise contour.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A LINE record.  A negative pair of point numbers marks a line traversed
// from its end to its start.
struct SectionLine {
    double xs = 0.0, ys = 0.0;      // start point (group 10)
    double xe = 0.0, ye = 0.0;      // end point (group 11)
    std::int32_t start_point = 0;   // point table numbers [1..npoint], negated when reversed
    std::int32_t end_point = 0;
    std::int32_t used = 0;          // 1 once a contour step holds the line
};

// An ARC record, or a third of a CIRCLE.  The arc runs counterclockwise from
// the start to the end angle; a negative pair of point numbers marks it as
// traversed from the end angle clockwise to the start angle.
struct SectionArc {
    double xc = 0.0, yc = 0.0;      // centre (group 10)
    double radius = 0.0;            // group 40
    double start_angle = 0.0;       // radians (group 50)
    double end_angle = 0.0;         // radians (group 51)
    double xs = 0.0, ys = 0.0;      // centre + radius (cos, sin) of the start angle
    double xe = 0.0, ye = 0.0;      // the same of the end angle
    std::int32_t start_point = 0;   // as for lines
    std::int32_t end_point = 0;
    std::int32_t divisions = 0;     // chords of the arc (init_divisions, double_divisions)
    std::int32_t used = 0;
};

struct SectionPoint {
    double x = 1e20;   // 1e20: a free slot
    double y = 1e20;
};

enum class StepKind : std::int32_t { Line, Arc };

// The segment that joins two consecutive contour points.
struct ContourStep {
    StepKind kind = StepKind::Line;
    std::int32_t index = 0;   // into secto.lines or secto.arcs (0-based, list order)
};

struct SectionContour {
    std::int32_t n = 0;                 // points, and steps
    std::vector<std::int32_t> points;   // [1..n] point numbers in walking order
    std::vector<ContourStep> steps;     // [1..n] step k from points[k] to points[k + 1], step n back to points[1]
    double area_sum = 0.0;              // of contour_area: twice the area, positive clockwise
};

// The values of lines 1 to 31 of the output file, in that order.  Moments
// about the centroidal axes parallel to x and y (u = x - xc, v = y - yc);
// principal axis ξ at the angle phi to x, η at right angles to it.
struct SectionValues {
    double area = 0.0;                               // A
    double sx = 0.0, sy = 0.0;                       // integrals of y and of x over the area
    double xc = 0.0, yc = 0.0;                       // centroid
    double e_left = 0.0, e_right = 0.0;              // |min u|, max u over the outer contour
    double e_bottom = 0.0, e_top = 0.0;              // |min v|, max v
    double ix = 0.0, iy = 0.0, ixy = 0.0;            // integrals of v², u², uv
    double wx_top = 0.0, wx_bottom = 0.0;            // Ix / e top, Ix / e bottom
    double wy_left = 0.0, wy_right = 0.0;            // Iy / e left, Iy / e right
    double rx = 0.0, ry = 0.0;                       // radii of gyration √(Ix / A), √(Iy / A)
    double phi = 0.0;                                // degrees; 999999 when every axis is principal
    double i1 = 0.0, i2 = 0.0;                       // principal moments, I1 the larger
    double r1 = 0.0, r2 = 0.0;                       // √(I1 / A), √(I2 / A)
    double w1_top = 0.0, w1_bottom = 0.0;            // I1 / η max, I1 / |η min|
    double w2_left = 0.0, w2_right = 0.0;            // I2 / |ξ min|, I2 / ξ max
    double xi_max = 0.0, xi_min = 0.0;               // ξ max, |ξ min|
    double eta_max = 0.0, eta_min = 0.0;             // η max, |η min|
};

// Per point its two neighbour point numbers, -1 while unset; [1..npoint].
using NeighbourTable = std::vector<std::array<std::int32_t, 2>>;

struct SectoRun {
    std::vector<SectionLine> lines;        // in the order read
    std::vector<SectionArc> arcs;          // in the order read, circles as three arcs
    std::vector<SectionPoint> points;      // [1..2 (lines + arcs)]
    std::int32_t npoint = 0;               // used slots, 1..npoint
    double x_min = 0.0, x_max = 0.0;       // extents of all segment end points
    double y_min = 0.0, y_max = 0.0;
    double tolerance = 0.0;                // 1e-5 x the larger side of the extents
    std::vector<SectionContour> contours;  // [1..ncontour] in the order found
    std::int32_t ncontour = 0;
    std::int32_t outer = 0;                // the outer contour (orient_contours)
    SectionValues values;
};

extern SectoRun secto;

// -- input and contours (secto_contours.cpp) --

// The whole run: read, bound, number the points, join the contours, compute
// and write.  0, or -1 after the failing routine has shown its message.
int secto_main(const std::string &input_path, const std::string &output_path);

// Reads the records of the file into secto.lines and secto.arcs.  0 or -1.
int read_section_file(const std::string &path);

// The record parsers: record is the record's text from its kind word on.
// 0, or -1 after the message.
int add_line(const std::string &record);
int add_arc(const std::string &record);
int add_circle(const std::string &record);

// Sets the extents and the tolerance.
void bounding_box();

// Numbers the end points of all segments (lines first, then arcs; start,
// then end point): points closer than the tolerance in x and in y share the
// lowest-numbered slot.  0 or -1.
int make_points();

// Neighbours of every point, the closure and branch checks, then the
// contours.  0 or -1.
int make_continuous();

// Adds other as a neighbour of point.  0, or -1 after "Verzweigungspunkt in
// Geometrie" when point has two other neighbours already.
int check_branch_points(NeighbourTable &neighbours, std::int32_t point, std::int32_t other);

// Counts the contours of the neighbour table into secto.ncontour; builds
// them into secto.contours (sized by count_contours) with the segment of
// every step.  0 or -1.
int count_contours(const NeighbourTable &neighbours, std::int32_t npoint);
int build_contours(const NeighbourTable &neighbours, std::int32_t npoint);

// -- values (secto_values.cpp) --

// Areas, orientation and values of all contours.  0 or -1.
int set_section_values();

// The contour's area sum, its arcs refined until the sum is stable; 1e20
// after a failure.
double contour_area(SectionContour &contour);

// Chord divisions of the contour's arcs: 0 (no arcs), 1 (set) or -1.
int init_divisions(SectionContour &contour);
void double_divisions(SectionContour &contour);

// Σ (xe - xs)(ye + ys) over the contour's edges.
double area_sum(const SectionContour &contour);

// Outer contour clockwise, all others counterclockwise.  0 or -1.
int orient_contours();
int change_direction(SectionContour &contour);

// Fills secto.values.  0 or -1.
int find_values();

// The principal angle in degrees, or 999999 when every axis is principal.
double principal_angle(double ixy, double ix, double iy);

// Writes the 39 lines.  0 or -1.
int write_section_file(const std::string &path);

// The drawing window: x left, x right, y bottom, y top.
void output_values_axes(std::array<double, 4> &window);
// The ends of the principal axes in the window: x, y of the first, x, y of
// the second; zeros when every axis is principal.
void output_values_principal(std::array<double, 4> &ends, const std::array<double, 4> &window);

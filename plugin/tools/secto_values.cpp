// plugin/tools/secto_values.cpp — the section values of the closed contours
// and the output file of the cross-section tool.
//
// Every value is a sum over the straight edges of all contours (the outer
// one clockwise, the holes counterclockwise, so that holes subtract): a line
// is one edge, an arc a chain of chords whose number is doubled until the
// contour's area sum changes by less than a relative 1e-5 (at most 20
// doublings; a sum of 0 ends the refinement at once).  A section whose area
// is not positive is refused before anything divides by it.  When every axis
// is principal (φ = 999999) the principal values are those of the x and y
// axes.  The output file holds 39 lines of "%f", read by a routine outside
// the plug-in.
#include "plugin/tools/secto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "common/strings.h"
#include "plugin/frame/alerts.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRelativeChange = 1e-5;     // refinement ends below this change of the area sum
constexpr int kMaxDoublings = 20;            // and after at most this many doublings
constexpr double kAllAxesPrincipal = 999999.0;
constexpr double kWindowRatio = 1.228813559322034;   // width to height of the drawing window, 145 to 118
constexpr int kOutputLines = 39;

void alert(const std::string &text)
{
    alert_message(text.c_str(), 0);
}

// The counterclockwise span from the start to the end angle: end - start
// when the start is the smaller, else 2π - start + end (negative when the
// angles are more than a full turn apart).
double arc_span(const SectionArc &a)
{
    return a.start_angle < a.end_angle ? a.end_angle - a.start_angle : 2.0 * kPi - a.start_angle + a.end_angle;
}

// -- the edges of a step --

// The number of edges of a step: 1 for a line, the divisions of an arc.
std::int32_t step_edges(const ContourStep &step)
{
    if (step.kind == StepKind::Line)
        return 1;
    return std::max(secto.arcs[step.index].divisions, std::int32_t{1});
}

// Point k (0..step_edges) of a step in its direction of travel.  A line runs
// from its start to its end point, or back when reversed; an arc from its
// start angle counterclockwise by span / n per chord, or when reversed from
// its end angle clockwise.  The first and last points are the segment's own
// end points.
void step_point(const ContourStep &step, std::int32_t k, double &x, double &y)
{
    if (step.kind == StepKind::Line) {
        const SectionLine &l = secto.lines[step.index];
        const bool from_start = (l.start_point < 0) == (k != 0);
        x = from_start ? l.xs : l.xe;
        y = from_start ? l.ys : l.ye;
        return;
    }
    const SectionArc &a = secto.arcs[step.index];
    const bool reversed = a.start_point < 0;
    const std::int32_t n = std::max(a.divisions, std::int32_t{1});
    if (k == 0 || k == n) {
        const bool at_start = reversed == (k == n);
        x = at_start ? a.xs : a.xe;
        y = at_start ? a.ys : a.ye;
        return;
    }
    const double delta = arc_span(a) / n;
    const double angle = reversed ? a.end_angle - k * delta : a.start_angle + k * delta;
    x = a.xc + a.radius * std::cos(angle);
    y = a.yc + a.radius * std::sin(angle);
}

// Sums of the first pass: A, Sx, Sy (without their factors 1/2, 1/6, 1/6).
struct AreaSums {
    double a = 0.0, sx = 0.0, sy = 0.0;
};

void add_area_sums(const SectionContour &contour, AreaSums &sums)
{
    for (std::int32_t k = 1; k <= contour.n; ++k) {
        const ContourStep &step = contour.steps[k];
        double xs, ys, xe, ye;
        step_point(step, 0, xs, ys);
        const std::int32_t n = step_edges(step);
        for (std::int32_t i = 1; i <= n; ++i, xs = xe, ys = ye) {
            step_point(step, i, xe, ye);
            sums.a += (xe - xs) * (ye + ys);
            sums.sx += (xe - xs) * (ye * ye + ye * ys + ys * ys);
            sums.sy -= (ye - ys) * (xe * xe + xe * xs + xs * xs);
        }
    }
}

// Second moments about the centroid (without their factors 1/12, 1/12, 1/24).
struct MomentSums {
    double ix = 0.0, iy = 0.0, ixy = 0.0;
};

void add_moment_sums(const SectionContour &contour, double xc, double yc, MomentSums &sums)
{
    for (std::int32_t k = 1; k <= contour.n; ++k) {
        const ContourStep &step = contour.steps[k];
        double xs, ys, xe, ye;
        step_point(step, 0, xs, ys);
        const std::int32_t n = step_edges(step);
        for (std::int32_t i = 1; i <= n; ++i, xs = xe, ys = ye) {
            step_point(step, i, xe, ye);
            const double us = xs - xc, vs = ys - yc, ue = xe - xc, ve = ye - yc;
            sums.ix += (ue - us) * (ve + vs) * (ve * ve + vs * vs);
            sums.iy -= (ve - vs) * (ue + us) * (ue * ue + us * us);
            sums.ixy += (ue - us) * (ue * (vs * vs + 2.0 * vs * ve + 3.0 * ve * ve) +
                                     us * (3.0 * vs * vs + 2.0 * vs * ve + ve * ve));
        }
    }
}

// Smallest and largest of ξ = u cos φ + v sin φ and η = v cos φ - u sin φ
// over the points of a contour (φ = 0: u and v).
struct FibreRange {
    double xi_min = 0.0, xi_max = 0.0, eta_min = 0.0, eta_max = 0.0;
};

FibreRange fibre_range(const SectionContour &contour, double xc, double yc, double phi_degrees)
{
    const double phi = phi_degrees * kPi / 180.0;
    const double c = std::cos(phi), s = std::sin(phi);
    FibreRange r;
    bool first = true;
    for (std::int32_t k = 1; k <= contour.n; ++k) {
        const ContourStep &step = contour.steps[k];
        const std::int32_t n = step_edges(step);
        for (std::int32_t i = 0; i <= n; ++i) {
            double x, y;
            step_point(step, i, x, y);
            const double u = x - xc, v = y - yc;
            const double xi = u * c + v * s, eta = v * c - u * s;
            if (first) {
                r.xi_min = r.xi_max = xi;
                r.eta_min = r.eta_max = eta;
                first = false;
            }
            r.xi_min = std::min(r.xi_min, xi);
            r.xi_max = std::max(r.xi_max, xi);
            r.eta_min = std::min(r.eta_min, eta);
            r.eta_max = std::max(r.eta_max, eta);
        }
    }
    return r;
}

// I1 and I2 of the axes at phi degrees and at right angles to them, from
// Ix, Iy and Ixy of v.
void principal_moments(SectionValues &v, double phi)
{
    const double o = (v.ix + v.iy) / 2.0;
    const double g = (v.ix - v.iy) / 2.0;
    const double two_phi = 2.0 * phi * kPi / 180.0;
    v.i1 = o + g * std::cos(two_phi) - v.ixy * std::sin(two_phi);
    v.i2 = o - g * std::cos(two_phi) + v.ixy * std::sin(two_phi);
}

} // namespace

// -- areas and orientation --

int set_section_values()
{
    for (std::int32_t c = 1; c <= secto.ncontour; ++c) {
        const double sum = contour_area(secto.contours[c]);
        if (sum > 1e19)
            return -1;
        secto.contours[c].area_sum = sum;
    }
    if (orient_contours() != 0)
        return -1;
    return find_values();
}

double contour_area(SectionContour &contour)
{
    const int arcs = init_divisions(contour);
    if (arcs < 0)
        return 1e20;
    if (arcs == 0)
        return area_sum(contour);
    double e = area_sum(contour);
    for (int k = 1; k <= kMaxDoublings; ++k) {
        double_divisions(contour);
        const double f = area_sum(contour);
        if (f == 0.0 || std::fabs(e - f) / std::fabs(f) < kRelativeChange)
            return f;   // stable, or a sum of 0 that no relative change can be formed of
        e = f;
    }
    return e;
}

int init_divisions(SectionContour &contour)
{
    bool has_arc = false;
    double longest = 0.0;   // L: the longest line or arc of the contour
    for (std::int32_t k = 1; k <= contour.n; ++k) {
        const ContourStep &step = contour.steps[k];
        if (step.kind == StepKind::Arc) {
            const SectionArc &a = secto.arcs[step.index];
            longest = std::max(longest, a.radius * arc_span(a));
            has_arc = true;
        } else {
            const SectionLine &l = secto.lines[step.index];
            longest = std::max(longest, std::hypot(l.xe - l.xs, l.ye - l.ys));
        }
    }
    if (!has_arc)
        return 0;
    for (std::int32_t k = 1; k <= contour.n; ++k) {
        const ContourStep &step = contour.steps[k];
        if (step.kind != StepKind::Arc)
            continue;
        SectionArc &a = secto.arcs[step.index];
        const double span = arc_span(a);
        if (span < 0.0 || span > 2.0 * kPi) {
            alert("Unexpected error (init_divisions)");   // the angles are more than a full turn apart
            return -1;
        }
        // At least two chords per quarter turn and one more, and about 50
        // chords along the longest segment.
        const std::int32_t by_turn = std::max(static_cast<std::int32_t>(span / (kPi / 2.0)) * 2 + 1, std::int32_t{1});
        const double by_length = longest > 0.0 ? (a.radius * span) / (longest / 50.0) : 0.0;
        const std::int32_t by_size = by_length > 0.0 ? static_cast<std::int32_t>(std::min(by_length, 50.0)) : 0;
        a.divisions = std::max(by_turn, by_size);
    }
    return 1;
}

void double_divisions(SectionContour &contour)
{
    for (std::int32_t k = 1; k <= contour.n; ++k)
        if (contour.steps[k].kind == StepKind::Arc)
            secto.arcs[contour.steps[k].index].divisions *= 2;
}

double area_sum(const SectionContour &contour)
{
    AreaSums sums;
    add_area_sums(contour, sums);
    return sums.a;
}

int orient_contours()
{
    secto.outer = 0;
    if (secto.ncontour < 1)
        return 0;
    secto.outer = 1;
    for (std::int32_t c = 2; c <= secto.ncontour; ++c)
        if (std::fabs(secto.contours[c].area_sum) > std::fabs(secto.contours[secto.outer].area_sum))
            secto.outer = c;
    if (secto.contours[secto.outer].area_sum < 0.0 && change_direction(secto.contours[secto.outer]) != 0)
        return -1;
    for (std::int32_t c = 1; c <= secto.ncontour; ++c)
        if (c != secto.outer && secto.contours[c].area_sum > 0.0 && change_direction(secto.contours[c]) != 0)
            return -1;
    return 0;
}

int change_direction(SectionContour &contour)
{
    const std::int32_t n = contour.n;
    std::vector<std::int32_t> points;
    std::vector<ContourStep> steps;
    try {
        points.assign(static_cast<std::size_t>(n) + 1, 0);
        steps.assign(static_cast<std::size_t>(n) + 1, ContourStep{});
    } catch (const std::bad_alloc &) {
        alert("Error in malloc (change_direction)");
        return -1;
    }
    // Points p1 .. pn walked as pn .. p1: new step k joins p(n+1-k) to
    // p(n-k), the old step n - k backwards; the closing step stays the old
    // closing step backwards.
    for (std::int32_t k = 1; k <= n; ++k) {
        points[k] = contour.points[n + 1 - k];
        steps[k] = contour.steps[k < n ? n - k : n];
    }
    for (std::int32_t k = 1; k <= n; ++k) {
        const ContourStep &s = steps[k];
        std::int32_t &start = s.kind == StepKind::Arc ? secto.arcs[s.index].start_point : secto.lines[s.index].start_point;
        std::int32_t &end = s.kind == StepKind::Arc ? secto.arcs[s.index].end_point : secto.lines[s.index].end_point;
        start = -start;
        end = -end;
    }
    contour.points.swap(points);
    contour.steps.swap(steps);
    contour.area_sum = -contour.area_sum;
    return 0;
}

// -- values --

int find_values()
{
    SectionValues &v = secto.values;
    v = SectionValues{};
    // -- area, first moments, centroid --
    AreaSums first;
    for (std::int32_t c = 1; c <= secto.ncontour; ++c)
        add_area_sums(secto.contours[c], first);
    v.area = first.a / 2.0;
    v.sx = first.sx / 6.0;
    v.sy = first.sy / 6.0;
    if (!(v.area > 0.0)) {
        // No section, zero-area contours, or holes that outweigh the outline.
        alert("area of section is not positive (set_section_values)");
        return -1;
    }
    v.xc = v.sy / v.area;
    v.yc = v.sx / v.area;
    const SectionContour &outer = secto.contours[secto.outer];
    // -- extreme fibre distances over the outer contour --
    const FibreRange axes = fibre_range(outer, v.xc, v.yc, 0.0);
    v.e_left = std::fabs(axes.xi_min);
    v.e_right = axes.xi_max;
    v.e_bottom = std::fabs(axes.eta_min);
    v.e_top = axes.eta_max;
    // -- second moments, moduli, radii of gyration --
    MomentSums second;
    for (std::int32_t c = 1; c <= secto.ncontour; ++c)
        add_moment_sums(secto.contours[c], v.xc, v.yc, second);
    v.ix = second.ix / 12.0;
    v.iy = second.iy / 12.0;
    v.ixy = second.ixy / 24.0;
    v.wx_top = v.ix / v.e_top;
    v.wx_bottom = v.ix / v.e_bottom;
    v.wy_left = v.iy / v.e_left;
    v.wy_right = v.iy / v.e_right;
    v.rx = std::sqrt(v.ix / v.area);
    v.ry = std::sqrt(v.iy / v.area);
    // -- principal axes --
    v.phi = principal_angle(v.ixy, v.ix, v.iy);
    double fibre_angle = 0.0;
    if (v.phi >= 1000.0) {
        v.i1 = v.ix;   // every axis is principal: those of x and y
        v.i2 = v.iy;
    } else {
        principal_moments(v, v.phi);
        if (v.i1 < v.i2) {
            v.phi = v.phi >= 0.0 ? v.phi - 90.0 : v.phi + 90.0;   // I1 about ξ is the larger
            principal_moments(v, v.phi);
        }
        fibre_angle = v.phi;
    }
    v.r1 = std::sqrt(v.i1 / v.area);
    v.r2 = std::sqrt(v.i2 / v.area);
    const FibreRange principal_fibres = fibre_range(outer, v.xc, v.yc, fibre_angle);
    v.xi_max = principal_fibres.xi_max;
    v.xi_min = std::fabs(principal_fibres.xi_min);
    v.eta_max = principal_fibres.eta_max;
    v.eta_min = std::fabs(principal_fibres.eta_min);
    v.w1_top = v.i1 / v.eta_max;
    v.w1_bottom = v.i1 / v.eta_min;
    v.w2_left = v.i2 / v.xi_min;
    v.w2_right = v.i2 / v.xi_max;
    return 0;
}

double principal_angle(double ixy, double ix, double iy)
{
    if (std::fabs((ix - iy) / ix) < 1e-7)
        return ixy != 0.0 ? 45.0 : kAllAxesPrincipal;
    if (ixy != 0.0)
        return 0.5 * std::atan2(2.0 * ixy, iy - ix) * 180.0 / kPi;
    return ix > iy ? 0.0 : -90.0;
}

// -- output --

void output_values_axes(std::array<double, 4> &window)
{
    const SectionValues &v = secto.values;
    // -- the section and the origin, widened by a tenth on each side --
    double left = std::min(v.xc - v.e_left, 0.0);
    double right = std::max(v.xc + v.e_right, 0.0);
    double bottom = std::min(v.yc - v.e_bottom, 0.0);
    double top = std::max(v.yc + v.e_top, 0.0);
    const double dx = (right - left) / 10.0;
    const double dy = (top - bottom) / 10.0;
    left -= dx;
    right += dx;
    bottom -= dy;
    top += dy;
    // -- to the window's aspect ratio about the centre --
    const double width = right - left;
    const double height = top - bottom;
    if (width / height <= kWindowRatio) {
        const double centre = (left + right) / 2.0;
        const double half = height * kWindowRatio / 2.0;
        left = centre - half;
        right = centre + half;
    } else {
        const double centre = (bottom + top) / 2.0;
        const double half = width / kWindowRatio / 2.0;
        bottom = centre - half;
        top = centre + half;
    }
    window = {left, right, bottom, top};
}

void output_values_principal(std::array<double, 4> &ends, const std::array<double, 4> &window)
{
    const SectionValues &v = secto.values;
    ends = {0.0, 0.0, 0.0, 0.0};
    if (v.phi > 999.0)
        return;
    const double margin = 9.0 / 200.0 * (window[1] - window[0]);
    const double left = window[0] + margin;
    const double right = window[1] - margin;
    const double bottom = window[2] + margin;
    const double top = window[3] - margin;
    const double phi = v.phi;
    if (std::fabs(std::fabs(phi) - 90.0) < 0.001) {
        ends = phi > 0.0 ? std::array<double, 4>{v.xc, top, left, v.yc} : std::array<double, 4>{v.xc, bottom, right, v.yc};
        return;
    }
    if (std::fabs(phi) < 1e-5) {
        ends = {right, v.yc, v.xc, top};
        return;
    }
    const double c = std::cos(phi * kPi / 180.0);
    const double s = std::sin(phi * kPi / 180.0);
    // -- the ξ axis (cos φ, sin φ): the right edge, else the top or bottom --
    double x1 = right;
    double y1 = v.yc + (right - v.xc) * s / c;
    if (y1 > top || y1 < bottom) {
        y1 = phi > 0.0 ? top : bottom;
        x1 = v.xc + (y1 - v.yc) * c / s;
    }
    // -- the η axis (-sin φ, cos φ): the top edge, else the left or right --
    double y2 = top;
    double x2 = v.xc - (top - v.yc) * s / c;
    if (x2 < left || x2 > right) {
        x2 = phi > 0.0 ? left : right;
        y2 = v.yc - (x2 - v.xc) * c / s;
    }
    ends = {x1, y1, x2, y2};
}

int write_section_file(const std::string &path)
{
    const SectionValues &v = secto.values;
    std::array<double, 4> window;
    std::array<double, 4> ends;
    output_values_axes(window);
    output_values_principal(ends, window);
    const double lines[kOutputLines] = {
        v.area,     v.sx,        v.sy,       v.xc,       v.yc,        v.e_left,    v.e_right,  v.e_bottom,
        v.e_top,    v.ix,        v.iy,       v.ixy,      v.wx_top,    v.wx_bottom, v.wy_left,  v.wy_right,
        v.rx,       v.ry,        v.phi,      v.i1,       v.i2,        v.r1,        v.r2,       v.w1_top,
        v.w1_bottom, v.w2_left,  v.w2_right, v.xi_max,   v.xi_min,    v.eta_max,   v.eta_min,  window[0],
        window[1],  window[2],   window[3],  ends[0],    ends[1],     ends[2],     ends[3],
    };
    std::string text;
    for (double value : lines)
        text += format_text("%f\n", value);
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (!file) {
        alert("Kann Datei " + path + " nicht oeffnen !");
        return -1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        alert("Kann Datei " + path + " nicht oeffnen !");   // the values did not reach the file
        return -1;
    }
    return 0;
}

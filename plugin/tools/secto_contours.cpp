// plugin/tools/secto_contours.cpp — the cross-section command (code 27), its
// input file and the joining of segments into closed contours.
//
// The input is the printed data lists of drawing entities, one record per
// entity, records separated by '#' (the two characters after each '#', the
// writer's line end, are skipped).  A record's kind is the word of its
// entity-type group (0 . "LINE"), (0 . "ARC") or (0 . "CIRCLE"); polylines
// and other entities are passed over.  Its data groups follow that group:
// at most 20, each at most 99 characters.  End points closer than the
// tolerance in x and in y become one point; every point must have exactly
// two distinct neighbours, so the segments form disjoint closed contours.
// Point numbers are int32: drawings beyond 32767 end points are numbered
// like any other.
#include "plugin/tools/secto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include "common/strings.h"
#include "plugin/frame/alerts.h"
#include "plugin/frame/command_table.h"
#include "plugin/frame/host_utilities.h"
#include "platform/cadhost/cadhost.h"
#include "platform/desktop/message_box.h"

SectoRun secto;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kMaxGroups = 20;        // data groups taken after the entity-type group
constexpr std::size_t kMaxGroupText = 99;     // characters of one group's text
constexpr std::size_t kSkipAfterHash = 2;     // the writer's line end after each '#'

void alert(const std::string &text)
{
    alert_message(text.c_str(), 0);
}

std::string cannot_open(const std::string &path)
{
    return "Kann Datei " + path + " nicht oeffnen !";
}

// The text of a LISP symbol as a path; "" when it holds no text.
void symbol_path(const wchar_t *name, std::string &path)
{
    DataItem value;
    path.clear();
    if (host_get_sym(name, value) == RTNORM && value.kind == ValueKind::Text)
        to_narrow(path, value.text.c_str());
}

template <class T>
int append_segment(std::vector<T> &list, const T &segment, const char *routine)
{
    try {
        list.push_back(segment);
    } catch (const std::bad_alloc &) {
        alert(format_text("Fehler in malloc (%s)", routine));
        return -1;
    }
    return 0;
}

// -- records --

// The position of the kind word of the record's entity-type group, the first
// group of the form (0 . "WORD"), with the word; npos when there is none.
std::size_t find_entity_type(const std::string &record, std::string &word)
{
    for (std::size_t open = record.find('('); open != std::string::npos; open = record.find('(', open + 1)) {
        std::size_t at = record.find_first_not_of(" \t", open + 1);
        if (at == std::string::npos || record[at] != '0')
            continue;
        const std::size_t blank = at + 1;
        at = record.find_first_not_of(" \t", blank);
        if (at == blank || at == std::string::npos || record[at] != '.')
            continue;   // "0" must stand alone: "(0 . " and not "(05" or "(0.5"
        at = record.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || record[at] != '"')
            continue;
        const std::size_t close = record.find('"', at + 1);
        if (close == std::string::npos)
            continue;
        word = record.substr(at + 1, close - at - 1);
        return at + 1;
    }
    return std::string::npos;
}

// The data groups of a record given from its kind word on: the texts inside
// the parentheses after the end of the entity-type group.  0, or -1 after
// the record's message.
int record_groups(const std::string &record, const char *routine, std::vector<std::string> &groups)
{
    groups.clear();
    const std::size_t end_of_type = record.find(')');
    if (end_of_type == std::string::npos) {
        alert(format_text("unexpected error (%s)", routine));   // the entity-type group is not closed
        return -1;
    }
    std::size_t at = end_of_type + 1;
    while (true) {
        const std::size_t open = record.find('(', at);
        if (open == std::string::npos)
            break;
        std::size_t close = record.find(')', open + 1);
        if (close == std::string::npos)
            close = record.size();   // an unclosed group runs to the end of the record
        if (groups.size() == kMaxGroups || close - open - 1 > kMaxGroupText) {
            alert(format_text("Fehler in '%s'", routine));   // too many groups, or one too long
            return -1;
        }
        groups.push_back(record.substr(open + 1, close - open - 1));
        at = close;
    }
    return 0;
}

// The leading integer of a group's text (0 when there is none).
long group_code(const std::string &group)
{
    return std::strtol(group.c_str(), nullptr, 10);
}

// The two numbers after the code, as in (10 x y z).  False when they cannot
// be read or are not finite.
bool group_point(const std::string &group, double &x, double &y)
{
    const char *text = group.c_str();
    char *end = nullptr;
    std::strtol(text, &end, 10);
    const char *at = end;
    x = std::strtod(at, &end);
    if (end == at || !std::isfinite(x))
        return false;
    at = end;
    y = std::strtod(at, &end);
    return end != at && std::isfinite(y);
}

// The number after the first '.' of the group, the dot of a dotted pair as
// in (40 . r).  False when there is none or it is not finite.
bool group_real(const std::string &group, double &value)
{
    const std::size_t dot = group.find('.');
    if (dot == std::string::npos)
        return false;
    const char *at = group.c_str() + dot + 1;
    char *end = nullptr;
    value = std::strtod(at, &end);
    return end != at && std::isfinite(value);
}

// An arc with its end points.
SectionArc make_arc(double xc, double yc, double radius, double start_angle, double end_angle)
{
    SectionArc a;
    a.xc = xc;
    a.yc = yc;
    a.radius = radius;
    a.start_angle = start_angle;
    a.end_angle = end_angle;
    a.xs = xc + radius * std::cos(start_angle);
    a.ys = yc + radius * std::sin(start_angle);
    a.xe = xc + radius * std::cos(end_angle);
    a.ye = yc + radius * std::sin(end_angle);
    return a;
}

// -- points --

// Slots of the point table by cells of twice the tolerance, so that a slot
// within the tolerance of a point lies in the point's cell or in one of its
// eight neighbours.  Used when the tolerance is positive and finite.
struct PointCells {
    bool active = false;
    double width = 0.0;
    std::unordered_map<std::int64_t, std::vector<std::int32_t>> slots;
};

std::int64_t cell_index(double value, double origin, double width)
{
    return static_cast<std::int64_t>(std::floor((value - origin) / width));
}

std::int64_t cell_key(std::int64_t cx, std::int64_t cy)
{
    return cx * (std::int64_t{1} << 24) + cy;   // cx, cy below 2^17: extent / (2 tolerance) = 50000
}

bool within_tolerance(const SectionPoint &p, double x, double y)
{
    return std::fabs(p.x - x) < secto.tolerance && std::fabs(p.y - y) < secto.tolerance;
}

// The number of the point (x, y): the lowest-numbered used slot within the
// tolerance, else the next free slot.  0 after an allocation failure.
std::int32_t point_number(double x, double y, PointCells &cells)
{
    std::int32_t found = 0;
    if (cells.active) {
        const std::int64_t cx = cell_index(x, secto.x_min, cells.width);
        const std::int64_t cy = cell_index(y, secto.y_min, cells.width);
        for (std::int64_t i = cx - 1; i <= cx + 1; ++i)
            for (std::int64_t j = cy - 1; j <= cy + 1; ++j) {
                auto it = cells.slots.find(cell_key(i, j));
                if (it == cells.slots.end())
                    continue;
                for (std::int32_t slot : it->second)
                    if ((found == 0 || slot < found) && within_tolerance(secto.points[slot], x, y))
                        found = slot;
            }
    } else if (secto.tolerance > 0.0) {
        for (std::int32_t slot = 1; slot <= secto.npoint && found == 0; ++slot)
            if (within_tolerance(secto.points[slot], x, y))
                found = slot;
    }
    if (found != 0)
        return found;
    const std::int32_t slot = ++secto.npoint;
    secto.points[slot] = {x, y};
    if (cells.active) {
        try {
            cells.slots[cell_key(cell_index(x, secto.x_min, cells.width), cell_index(y, secto.y_min, cells.width))]
                .push_back(slot);
        } catch (const std::bad_alloc &) {
            return 0;
        }
    }
    return slot;
}

// point_number into number; false after the allocation alert.
bool number_point(double x, double y, PointCells &cells, std::int32_t &number)
{
    number = point_number(x, y, cells);
    if (number == 0)
        alert("Fehler in malloc (make_points)");
    return number != 0;
}

// Widens the extents by (x, y); the first point sets them.
void extend_box(bool &first, double x, double y)
{
    if (first) {
        secto.x_min = secto.x_max = x;
        secto.y_min = secto.y_max = y;
        first = false;
        return;
    }
    secto.x_min = std::min(secto.x_min, x);
    secto.x_max = std::max(secto.x_max, x);
    secto.y_min = std::min(secto.y_min, y);
    secto.y_max = std::max(secto.y_max, y);
}

// -- contour walks --

bool has_open_connection(const NeighbourTable &neighbours, const std::vector<std::array<char, 2>> &visited,
                         std::int32_t p)
{
    for (int k = 0; k < 2; ++k)
        if (neighbours[p][k] != -1 && !visited[p][k])
            return true;
    return false;
}

// Appends a point number; false after the allocation alert.
bool push_point(std::vector<std::int32_t> &points, std::int32_t p)
{
    try {
        points.push_back(p);
    } catch (const std::bad_alloc &) {
        alert("Fehler in malloc (make_continuous)");
        return false;
    }
    return true;
}

// Walks the neighbour table: from the lowest-numbered point with an
// unvisited connection along unvisited connections, each marked at both of
// its ends, until the walk reaches a point without one.  Counts the walks
// into secto.ncontour, or with build stores their points into
// secto.contours.  0, or -1 after message (a connection missing at its
// other end) or an allocation failure.
int walk_contours(const NeighbourTable &neighbours, std::int32_t npoint, bool build, const char *message)
{
    std::vector<std::array<char, 2>> visited;
    try {
        visited.assign(static_cast<std::size_t>(npoint) + 1, {0, 0});
    } catch (const std::bad_alloc &) {
        alert("Fehler in malloc (make_continuous)");
        return -1;
    }
    std::int32_t count = 0;
    for (std::int32_t start = 1; start <= npoint; ++start) {
        while (has_open_connection(neighbours, visited, start)) {
            ++count;
            SectionContour *contour = nullptr;
            if (build) {
                if (count > secto.ncontour) {
                    alert(message);
                    return -1;
                }
                contour = &secto.contours[count];
                if (!push_point(contour->points, 0) || !push_point(contour->points, start))
                    return -1;
            }
            std::int32_t p = start;
            while (true) {
                int k = 0;
                while (k < 2 && (neighbours[p][k] == -1 || visited[p][k]))
                    ++k;
                if (k == 2)
                    break;
                const std::int32_t q = neighbours[p][k];
                visited[p][k] = 1;
                int j = 0;
                while (j < 2 && (neighbours[q][j] != p || visited[q][j]))
                    ++j;
                if (j == 2) {
                    alert(message);   // the connection is not held at its other end
                    return -1;
                }
                visited[q][j] = 1;
                if (!has_open_connection(neighbours, visited, q))
                    break;   // back at the start
                if (build && !push_point(contour->points, q))
                    return -1;
                p = q;
            }
            if (build)
                contour->n = static_cast<std::int32_t>(contour->points.size()) - 1;
        }
    }
    if (!build)
        secto.ncontour = count;
    return 0;
}

} // namespace

// -- the command --

int TRAVODLLsecto()
{
    std::string input_path;
    std::string output_path;
    symbol_path(L"sectoinputfile", input_path);
    symbol_path(L"sectooutputfile", output_path);
    if (secto_main(input_path, output_path) != 0) {
        host_ret_int(-1);
        alert("not ok");
    } else {
        alert("ok");
        host_ret_int(0);
    }
    return RTNORM;
}

int secto_main(const std::string &input_path, const std::string &output_path)
{
    secto = SectoRun{};   // nothing of an earlier run is kept
    int status = -1;
    if (read_section_file(input_path) == 0) {
        bounding_box();
        if (make_points() == 0 && make_continuous() == 0 && set_section_values() == 0 &&
            write_section_file(output_path) == 0) {
            desktop_message_box(0, format_text("%d Loecher gefunden.", secto.ncontour - 1), "secto",
                                kMbOk | kMbIconInformation);
            status = 0;
        }
    }
    secto = SectoRun{};
    return status;
}

// -- input --

int read_section_file(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        alert(cannot_open(path));
        return -1;
    }
    std::string text;
    char buffer[65536];
    std::size_t got = 0;
    bool failed = false;
    try {
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
    } catch (const std::bad_alloc &) {
        failed = true;
    }
    failed = failed || std::ferror(file);
    std::fclose(file);
    if (failed) {
        alert(cannot_open(path));   // a folder, or a read that broke off
        return -1;
    }
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t hash = text.find('#', at);
        const std::size_t end = hash == std::string::npos ? text.size() : hash;
        if (end > at) {   // empty records are passed over
            const std::string record = text.substr(at, end - at);
            std::string kind;
            const std::size_t word = find_entity_type(record, kind);
            int status = 0;
            if (word != std::string::npos) {
                if (kind == "LINE")
                    status = add_line(record.substr(word));
                else if (kind == "ARC")
                    status = add_arc(record.substr(word));
                else if (kind == "CIRCLE")
                    status = add_circle(record.substr(word));
                // "POLYLINE", "LWPOLYLINE" and every other kind: no segment
            }
            if (status != 0)
                return -1;
        }
        if (hash == std::string::npos)
            break;
        at = std::min(hash + 1 + kSkipAfterHash, text.size() + 1);
    }
    return 0;
}

int add_line(const std::string &record)
{
    std::vector<std::string> groups;
    if (record_groups(record, "add_line", groups) != 0)
        return -1;
    SectionLine line;
    for (const std::string &g : groups) {
        const long code = group_code(g);
        bool ok = true;
        if (code == 10)
            ok = group_point(g, line.xs, line.ys);
        else if (code == 11)
            ok = group_point(g, line.xe, line.ye);
        if (!ok) {
            alert("Fehler in 'add_line'");   // a point group without two finite numbers
            return -1;
        }
    }
    return append_segment(secto.lines, line, "add_line");
}

int add_arc(const std::string &record)
{
    std::vector<std::string> groups;
    if (record_groups(record, "add_arc", groups) != 0)
        return -1;
    double xc = 0.0, yc = 0.0, radius = 0.0, start_angle = 0.0, end_angle = 0.0;
    for (const std::string &g : groups) {
        const long code = group_code(g);
        bool ok = true;
        if (code == 10)
            ok = group_point(g, xc, yc);
        else if (code == 40)
            ok = group_real(g, radius);
        else if (code == 50)
            ok = group_real(g, start_angle);
        else if (code == 51)
            ok = group_real(g, end_angle);
        if (!ok) {
            alert("Fehler in 'add_arc'");   // a group without its finite numbers
            return -1;
        }
    }
    return append_segment(secto.arcs, make_arc(xc, yc, radius, start_angle, end_angle), "add_arc");
}

int add_circle(const std::string &record)
{
    std::vector<std::string> groups;
    if (record_groups(record, "add_circle", groups) != 0)
        return -1;
    double xc = 0.0, yc = 0.0, radius = 0.0;
    for (const std::string &g : groups) {
        const long code = group_code(g);
        bool ok = true;
        if (code == 10)
            ok = group_point(g, xc, yc);
        else if (code == 40)
            ok = group_real(g, radius);
        if (!ok) {
            alert("Fehler in 'add_circle'");   // a group without its finite numbers
            return -1;
        }
    }
    // Three arcs: 0 to π/2, π/2 to π, π to 2π.
    if (append_segment(secto.arcs, make_arc(xc, yc, radius, 0.0, kPi / 2.0), "add_circle") != 0 ||
        append_segment(secto.arcs, make_arc(xc, yc, radius, kPi / 2.0, kPi), "add_circle") != 0 ||
        append_segment(secto.arcs, make_arc(xc, yc, radius, kPi, 2.0 * kPi), "add_circle") != 0)
        return -1;
    return 0;
}

// -- points and tolerance --

void bounding_box()
{
    bool first = true;
    secto.x_min = secto.x_max = secto.y_min = secto.y_max = 0.0;
    for (const SectionLine &l : secto.lines) {
        extend_box(first, l.xs, l.ys);
        extend_box(first, l.xe, l.ye);
    }
    for (const SectionArc &a : secto.arcs) {
        extend_box(first, a.xs, a.ys);
        extend_box(first, a.xe, a.ye);
    }
    secto.tolerance = 1e-5 * std::max(secto.x_max - secto.x_min, secto.y_max - secto.y_min);
}

int make_points()
{
    PointCells cells;
    const std::size_t slots = 2 * (secto.lines.size() + secto.arcs.size());
    try {
        secto.points.assign(slots + 1, SectionPoint{});
    } catch (const std::bad_alloc &) {
        alert("Fehler in malloc (make_points)");
        return -1;
    }
    secto.npoint = 0;
    cells.width = 2.0 * secto.tolerance;
    cells.active = secto.tolerance > 0.0 && std::isfinite(cells.width);
    for (SectionLine &l : secto.lines)
        if (!number_point(l.xs, l.ys, cells, l.start_point) || !number_point(l.xe, l.ye, cells, l.end_point))
            return -1;
    for (SectionArc &a : secto.arcs)
        if (!number_point(a.xs, a.ys, cells, a.start_point) || !number_point(a.xe, a.ye, cells, a.end_point))
            return -1;
    return 0;
}

// -- contours --

int check_branch_points(NeighbourTable &neighbours, std::int32_t point, std::int32_t other)
{
    std::array<std::int32_t, 2> &n = neighbours[point];
    if (n[0] == -1) {
        n[0] = other;
        return 0;
    }
    if (n[1] == -1) {
        if (other != n[0])
            n[1] = other;
        return 0;
    }
    if (other != n[0] && other != n[1]) {
        alert("Verzweigungspunkt in  Geometrie");   // a third neighbour
        return -1;
    }
    return 0;
}

int make_continuous()
{
    const std::int32_t npoint = secto.npoint;
    NeighbourTable neighbours;
    try {
        neighbours.assign(static_cast<std::size_t>(npoint) + 1, {-1, -1});
    } catch (const std::bad_alloc &) {
        alert("Fehler in malloc (make_continuous)");
        return -1;
    }
    for (const SectionLine &l : secto.lines)
        if (check_branch_points(neighbours, l.start_point, l.end_point) != 0 ||
            check_branch_points(neighbours, l.end_point, l.start_point) != 0)
            return -1;
    for (const SectionArc &a : secto.arcs)
        if (check_branch_points(neighbours, a.start_point, a.end_point) != 0 ||
            check_branch_points(neighbours, a.end_point, a.start_point) != 0)
            return -1;
    for (std::int32_t p = 1; p <= npoint; ++p)
        if (neighbours[p][1] == -1) {
            // An open end: the point has at most one distinct neighbour.
            desktop_message_box(0,
                                format_text("Kontur nicht geschlossen !\nx:%f  y:%f\ntol:%f\n", secto.points[p].x,
                                            secto.points[p].y, secto.tolerance),
                                "secto", kMbOk | kMbIconError);
            return -1;
        }
    if (count_contours(neighbours, npoint) != 0)
        return -1;
    try {
        secto.contours.assign(static_cast<std::size_t>(secto.ncontour) + 1, SectionContour{});
    } catch (const std::bad_alloc &) {
        alert("Fehler in malloc (make_continuous)");
        return -1;
    }
    return build_contours(neighbours, npoint);
}

int count_contours(const NeighbourTable &neighbours, std::int32_t npoint)
{
    return walk_contours(neighbours, npoint, false, "unexpected error in 'count-contours'");
}

int build_contours(const NeighbourTable &neighbours, std::int32_t npoint)
{
    if (walk_contours(neighbours, npoint, true, "Unexpected error in 'build-contours'") != 0)
        return -1;
    // The segments at every point, arcs before lines, each in list order:
    // offsets [1..npoint + 1] into one array.
    std::vector<std::int32_t> first;
    std::vector<ContourStep> at_point;
    try {
        first.assign(static_cast<std::size_t>(npoint) + 2, 0);
        for (const SectionArc &a : secto.arcs) {
            ++first[a.start_point + 1];
            ++first[a.end_point + 1];
        }
        for (const SectionLine &l : secto.lines) {
            ++first[l.start_point + 1];
            ++first[l.end_point + 1];
        }
        first[0] = first[1] = 0;
        for (std::int32_t p = 1; p <= npoint; ++p)
            first[p + 1] += first[p];
        at_point.resize(static_cast<std::size_t>(first[npoint + 1]));
        std::vector<std::int32_t> fill(first.begin(), first.end());
        for (std::size_t i = 0; i < secto.arcs.size(); ++i) {
            const ContourStep s{StepKind::Arc, static_cast<std::int32_t>(i)};
            at_point[fill[secto.arcs[i].start_point]++] = s;
            at_point[fill[secto.arcs[i].end_point]++] = s;
        }
        for (std::size_t i = 0; i < secto.lines.size(); ++i) {
            const ContourStep s{StepKind::Line, static_cast<std::int32_t>(i)};
            at_point[fill[secto.lines[i].start_point]++] = s;
            at_point[fill[secto.lines[i].end_point]++] = s;
        }
        for (std::int32_t c = 1; c <= secto.ncontour; ++c)
            secto.contours[c].steps.assign(static_cast<std::size_t>(secto.contours[c].n) + 1, ContourStep{});
    } catch (const std::bad_alloc &) {
        alert("Fehler in malloc (make_continuous)");
        return -1;
    }
    for (std::int32_t c = 1; c <= secto.ncontour; ++c) {
        SectionContour &contour = secto.contours[c];
        for (std::int32_t k = 1; k <= contour.n; ++k) {
            const std::int32_t p = contour.points[k];
            const std::int32_t q = contour.points[k < contour.n ? k + 1 : 1];
            bool assigned = false;
            for (std::int32_t i = first[p]; i < first[p + 1] && !assigned; ++i) {
                const ContourStep s = at_point[i];
                std::int32_t *start = nullptr;
                std::int32_t *end = nullptr;
                std::int32_t *used = nullptr;
                if (s.kind == StepKind::Arc) {
                    SectionArc &a = secto.arcs[s.index];
                    start = &a.start_point, end = &a.end_point, used = &a.used;
                } else {
                    SectionLine &l = secto.lines[s.index];
                    start = &l.start_point, end = &l.end_point, used = &l.used;
                }
                if (*used)
                    continue;
                if (*start == p && *end == q) {
                    assigned = true;
                } else if (*start == q && *end == p) {
                    *start = -*start;   // traversed from its end to its start
                    *end = -*end;
                    assigned = true;
                }
                if (assigned) {
                    *used = 1;
                    contour.steps[k] = s;
                }
            }
            if (!assigned) {
                alert("Unexpected Error in 'build_contour'");   // no free segment joins the two points
                return -1;
            }
        }
    }
    return 0;
}

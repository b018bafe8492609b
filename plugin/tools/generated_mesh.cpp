// plugin/tools/generated_mesh.cpp — the repair, the preview and the store
// of a generated grid.
#include "plugin/tools/generated_mesh.h"

#include <algorithm>
#include <cmath>

#include "common/strings.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/layers.h"
#include "plugin/frame/model_files.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/tools/element_digitising.h"
#include "plugin/tools/element_drawing.h"
#include "plugin/tools/mesh_relaxation.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Carries a generated quadrilateral grid through repair, preview and storing. The repair works on
// a copy of the points: it straightens the grid lines leaving the four sides, sweeps the inner
// points a hundred times and hands the copy back at the end. The preview checks that the edges'
// end points are placed, relaxes very badly mapped grids and draws the result on temporary layers.
// Storing gives new points their node numbers first, because the elements written afterwards refer
// to those numbers. What links the steps is the caller's grid, whose points count from 1.
constexpr double kShort = 1e-5;              // shorter distances count as none in the repair
constexpr double kStraightSide = 1e-4;       // a bisector shorter than this: the side is straight
constexpr int kPasses = 100;
constexpr int kCentringPasses = 50;
constexpr double kSmoothingFactor = 1000000.0;   // the preview relaxes grids mapped worse than this

// Holds x and y alone, so a point moved through Vec keeps its third coordinate.
struct Vec {
    double x = 0.0, y = 0.0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double length(Vec a) { return std::hypot(a.x, a.y); }
// A vector of length zero gives the zero vector instead of a division by zero; a shift along such
// a direction then comes out as none.
Vec unit(Vec a)
{
    const double l = length(a);
    return l > 0.0 ? Vec{a.x / l, a.y / l} : Vec{};
}

// The grid being repaired, read and written by index in the x-y plane.
struct Grid {
    // A reference, so each set() is seen at once by the next at(); the sweeps depend on this, and
    // the vector must outlive the Grid.
    std::vector<NodeTriple> &p;
    std::int64_t m, n;
    Vec at(std::int64_t i) const { return {p[static_cast<std::size_t>(i)][0], p[static_cast<std::size_t>(i)][1]}; }
    void set(std::int64_t i, Vec v)
    {
        p[static_cast<std::size_t>(i)][0] = v.x;
        p[static_cast<std::size_t>(i)][1] = v.y;
    }
};

// Phase 1 at side point P: the grid line from P inwards (step d, g inner
// points) made straight up to the first point where it has left the side.
void straighten_line(Grid &g, std::int64_t P, std::int64_t e, std::int64_t d, std::int64_t inner)
{
    const Vec p = g.at(P);
    // The mean length of the two side intervals meeting at P is the yardstick for "close to the
    // side" below.
    const double mean = (length(g.at(P - e) - p) + length(g.at(P + e) - p)) / 2.0;
    std::int64_t stop = 0;
    // At k = inner the point q1 is already the one on the opposite side, so the index stays inside
    // the grid.
    for (std::int64_t k = 1; k <= inner; ++k) {
        const Vec q = g.at(P + k * d), q1 = g.at(P + (k + 1) * d);
        // A candidate is passed over when points coincide or when the line turns by a right angle
        // or more at q: such a place is part of the bend and no fit end for the straight piece.
        if (length(q - p) <= kShort || length(q1 - q) <= kShort || dot(unit(q - p), unit(q1 - q)) <= 0.0 ||
            length(q1 - p) <= kShort)
            continue;
        // The first accepted k ends the search once q1 lies beyond three side intervals or a third
        // of the inner points is passed. With inner = 6 and even spacing 1 against a mean of 1, k
        // = 1 and 2 reach distances 2 and 3 and fail both tests; k = 3 reaches 4 and stops.
        if (length(q1 - p) > 3.0 * mean || k > inner / 3) {
            stop = k;
            break;
        }
    }
    if (stop == 0)
        return;
    const Vec end = g.at(P + (stop + 1) * d);
    for (std::int64_t i = 1; i <= stop; ++i) {
        const std::int64_t q = P + i * d;
        // Points 1 to stop are spread evenly between P and the unmoved point stop + 1; with stop =
        // 3 they land at 1/4, 2/4 and 3/4 of the way. An evenly spaced straight line is therefore
        // reproduced.
        g.set(q, p + (end - p) * (static_cast<double>(i) / static_cast<double>(stop + 1)));
        g.p[static_cast<std::size_t>(q)][2] = 0.0;
    }
}

// Slides P along the chords W-E and S-N until it is level with their midpoints, which evens the
// spacing but keeps the shape of the lines. P must be an inner point, since all four neighbours
// are read.
void sweep_centring(Grid &g, std::int64_t P)
{
    const std::int64_t m = g.m;
    const Vec p = g.at(P), W = g.at(P - 1), E = g.at(P + 1), S = g.at(P - m), N = g.at(P + m);
    // A product of zero or less means that a grid line turns back at P, or that P coincides with a
    // neighbour; sliding along the chords would not undo such a fold.
    if (dot(p - W, E - p) <= 0.0 || dot(p - S, N - p) <= 0.0) {
        // Folded at P: the mean of its four neighbours, all three coordinates.
        NodeTriple &q = g.p[static_cast<std::size_t>(P)];
        for (int k = 0; k < 3; ++k)
            q[static_cast<std::size_t>(k)] =
                (g.p[static_cast<std::size_t>(P - 1)][static_cast<std::size_t>(k)] +
                 g.p[static_cast<std::size_t>(P + 1)][static_cast<std::size_t>(k)] +
                 g.p[static_cast<std::size_t>(P - m)][static_cast<std::size_t>(k)] +
                 g.p[static_cast<std::size_t>(P + m)][static_cast<std::size_t>(k)]) /
                4.0;
        return;
    }
    const Vec t1 = unit(E - W), t2 = unit(N - S);
    // d1 and d2 are P's signed distances from the chord midpoints. With W = (0,0), E = (4,0), S =
    // (1,-1), N = (1,1) and P = (1,0), d1 is -1 and d2 is 0, so P moves to (2,0).
    const double d1 = dot(p - (W + E) * 0.5, t1), d2 = dot(p - (S + N) * 0.5, t2);
    g.set(P, p - (t1 * d1 + t2 * d2));
}

// v turned onto the bisector of the side's angle at the side point, whose
// neighbours along the side are a and b.
Vec along_bisector(Vec v, Vec side, Vec a, Vec b)
{
    const Vec u1 = unit(a - side), u2 = unit(b - side);
    Vec s = u1 + u2;
    // On a straight side the two unit vectors cancel and their sum has no usable direction, so the
    // perpendicular to the side stands in for the bisector.
    s = length(s) < kStraightSide ? Vec{-u1.y, u1.x} : s * (1.0 / length(s));
    // The length of v is kept and the sign picks the half of the bisector on v's side, so the
    // result still points into the grid when v does. For a = (-1,0), b = (1,0), side = (0,0) and v
    // = (1,2), s is (0,-1) and the result (0, 2.236).
    return dot(v, s) >= 0.0 ? s * length(v) : s * -length(v);
}

// Predicts P once from each neighbour and takes the mean of the four predictions. Unlike the other
// sweeps it also reads the diagonal neighbours.
void sweep_parallelograms(Grid &g, std::int64_t c, std::int64_t r)
{
    const std::int64_t m = g.m, n = g.n, P = (r - 1) * m + c;
    const Vec W = g.at(P - 1), E = g.at(P + 1), S = g.at(P - m), N = g.at(P + m);
    const Vec SW = g.at(P - m - 1), SE = g.at(P - m + 1), NW = g.at(P + m - 1), NE = g.at(P + m + 1);
    // Each v is the step from a neighbour to P, copied from the two parallel grid lines beside it:
    // vW is the mean of the steps NW to N and SW to S.
    Vec vW = ((N - NW) + (S - SW)) * 0.5, vE = ((N - NE) + (S - SE)) * 0.5;
    Vec vN = ((W - NW) + (E - NE)) * 0.5, vS = ((W - SW) + (E - SE)) * 0.5;
    // Points next to two sides are left out of the bisector rule, as are directions with one inner
    // line, where the same point would border both opposite sides.
    const bool inner_row = r > 2 && r < n - 1, inner_column = c > 2 && c < m - 1;
    if (m > 3 && c == 2 && inner_row)
        vW = along_bisector(vW, W, SW, NW);
    if (m > 3 && c == m - 1 && inner_row)
        vE = along_bisector(vE, E, SE, NE);
    if (n > 3 && r == n - 1 && inner_column)
        vN = along_bisector(vN, N, NW, NE);
    if (n > 3 && r == 2 && inner_column)
        vS = along_bisector(vS, S, SW, SE);
    g.set(P, ((W + vW) + (E + vE) + (N + vN) + (S + vS)) * 0.25);
}

// The plain mean of the four neighbours in x and y, run after the parallelogram sweep to smooth
// out what the predictions leave uneven.
void sweep_averaging(Grid &g, std::int64_t P)
{
    const std::int64_t m = g.m;
    g.set(P, (g.at(P - 1) + g.at(P + 1) + g.at(P - m) + g.at(P + m)) * 0.25);
}

// The host's bar stepped every max(1, (count + 1) / 100) items.
std::int64_t store_interval(std::int64_t count)
{
    // The lower limit of 1 keeps the callers' modulo from dividing by zero: 50 items give 51 / 100
    // = 0, raised to 1, while 999 items give 10.
    return std::max<std::int64_t>(1, (count + 1) / 100);
}

} // namespace

int improve_generated_grid(std::vector<NodeTriple> &grid, std::int32_t m, std::int32_t n)
{
    // The extra element is the unused slot 0. A grid without inner points, or an array too short
    // for m times n, is returned unchanged and still counts as success.
    if (m < 3 || n < 3 || grid.size() < static_cast<std::size_t>(m) * static_cast<std::size_t>(n) + 1)
        return RTNORM;
    std::vector<NodeTriple> work = grid;
    Grid g{work, m, n};
    // -- phase 1: the sides in order 1 (row 1), 2 (column m), 3 (row n), 4 (column 1) --
    if (n > 3)
        for (std::int64_t c = 2; c <= m - 1; ++c)
            straighten_line(g, c, 1, m, n - 2);
    // With m = 5 and n = 4, row 2 starts at P = 10 and runs inwards over 9, 8 and 7 to the
    // opposite point 6. Near the corners a later side works on lines an earlier one has already
    // moved, so the order of the four loops affects the result.
    if (m > 3)
        for (std::int64_t r = 2; r <= n - 1; ++r)
            straighten_line(g, (r - 1) * m + m, m, -1, m - 2);
    if (n > 3)
        for (std::int64_t c = m - 1; c >= 2; --c)
            straighten_line(g, (static_cast<std::int64_t>(n) - 1) * m + c, -1, -m, n - 2);
    if (m > 3)
        for (std::int64_t r = n - 1; r >= 2; --r)
            straighten_line(g, (r - 1) * m + 1, -m, 1, m - 2);
    // -- phase 2: column by column, in place --
    auto each_inner = [&](auto visit) {
        // Points are overwritten while the sweep runs, so P sees the new positions of its left and
        // lower neighbours and the old ones of the other two; another visiting order would give
        // other coordinates.
        for (std::int64_t c = 2; c <= m - 1; ++c)
            for (std::int64_t r = 2; r <= n - 1; ++r)
                visit(c, r, (r - 1) * m + c);
    };
    for (int pass = 1; pass <= kPasses; ++pass) {
        // Passes 51, 53 up to 99 take the other branch, so the last pass, 100, is a centring one.
        if (pass <= kCentringPasses || pass % 2 == 0) {
            each_inner([&](std::int64_t, std::int64_t, std::int64_t P) { sweep_centring(g, P); });
        } else {
            // Two full sweeps: the averaging starts after every inner point has been predicted.
            each_inner([&](std::int64_t c, std::int64_t r, std::int64_t) { sweep_parallelograms(g, c, r); });
            each_inner([&](std::int64_t, std::int64_t, std::int64_t P) { sweep_averaging(g, P); });
        }
    }
    grid = work;
    return RTNORM;
}

int preview_generated_mesh(std::vector<NodeTriple> &grid, const std::vector<ElementRow> &elements,
                           std::int32_t point_count, std::int32_t element_count, double accuracy_factor)
{
    // -- 1 --
    std::vector<ElementGroupRef> groups(2);
    groups[1].rows = elements;
    groups[1].element_count = element_count;
    groups[1].nodes_per_element = 4;
    std::int64_t edges = 0, outline = 0;
    std::vector<std::int32_t> first, second, outline_first, outline_second;
    // Supplies the edge ends and the outline ends as arrays read from index 1; everything below is
    // built on them.
    if (find_boundary_edges(groups, 1, edges, first, second, outline, outline_first, outline_second) != 0)
        return RTERROR;
    // -- 2 --
    const auto points = static_cast<std::size_t>(std::max(point_count, 0));
    std::vector<std::int32_t> edge_counts(points + 1, 0);
    for (std::int64_t k = 1; k <= edges; ++k)
        for (const std::int32_t j : {first[static_cast<std::size_t>(k)], second[static_cast<std::size_t>(k)]}) {
            const auto u = static_cast<std::size_t>(j);
            // The range is tested before grid[u] is read, and the coordinates before anything is
            // drawn or measured with them.
            if (j < 1 || u > points || grid[u][0] > kNoCoordinateBound || grid[u][1] > kNoCoordinateBound) {
                alert_text(format_text("unexpected error: mindestens 1 Knoten (z.B. %d) nicht definiert", j));
                return RTERROR;
            }
            // Counts how many edges meet at each point; the relaxation takes this as input.
            ++edge_counts[u];
        }
    // -- 3 and 4 --
    std::vector<std::uint8_t> fixed(points + 1, 0);
    for (std::int64_t k = 1; k <= outline; ++k) {
        // Points on the outline are marked so that the relaxation can tell them from the inner
        // ones.
        fixed[static_cast<std::size_t>(outline_first[static_cast<std::size_t>(k)])] = 1;
        fixed[static_cast<std::size_t>(outline_second[static_cast<std::size_t>(k)])] = 1;
    }
    if (accuracy_factor > kSmoothingFactor) {
        std::vector<std::int32_t> corners;
        const std::vector<NodeNeighbours> neighbours =
            collect_node_neighbours(groups, 1, point_count, fixed, corners);
        double sum = 0.0;
        for (std::int64_t k = 1; k <= edges; ++k) {
            const NodeTriple &a = grid[static_cast<std::size_t>(first[static_cast<std::size_t>(k)])];
            const NodeTriple &b = grid[static_cast<std::size_t>(second[static_cast<std::size_t>(k)])];
            sum += std::hypot(a[0] - b[0], a[1] - b[1]);
        }
        std::vector<NodeTriple> smoothed;
        // Takes the mean edge length as its scale. If it fails, the grid stays as it was and the
        // preview goes on with it.
        if (run_smoothing(neighbours, edge_counts, grid, smoothed, point_count, sum / static_cast<double>(edges), 2) ==
            RTNORM)
            for (std::size_t j = 1; j <= points; ++j) {
                // Written into the caller's grid, so storing that same grid afterwards gives the
                // nodes the positions shown here.
                grid[j][0] = smoothed[j][0];
                grid[j][1] = smoothed[j][1];
            }
    }
    // -- 5 and 6 --
    MakeLayerByName(L"TRAVOTMPELEM", 1);
    // Clears an earlier preview before the new one is drawn, else both would lie on top of each
    // other.
    erase_tmp_element_layers();
    NodeCoorTable table;
    table.rows = grid;
    draw_edges_and_nodes(table, point_count, first, second, static_cast<std::int32_t>(edges), L"", L"TRAVOTMPELEM");
    const ElementRow &row = elements[1];
    std::vector<NodeTriple> corners(5);
    // Values 3 to 6 of the row are grid indices, not node numbers, so the axes can be drawn before
    // any node is numbered.
    for (std::size_t k = 1; k <= 4; ++k)
        corners[k] = grid[static_cast<std::size_t>(row[2 + k])];
    draw_element_axes("2DPS4", corners, 1);
    return RTNORM;
}

int store_generated_mesh(const std::vector<NodeTriple> &grid, std::vector<std::int32_t> &node_numbers,
                         const std::vector<ElementRow> &elements, std::int32_t point_count,
                         std::int32_t element_count, const std::string &type_name, std::int32_t &group_count,
                         std::int32_t group, std::int32_t values_per_element, std::int32_t topology_code,
                         std::int32_t element_freedoms, std::int32_t reserved, std::int32_t material,
                         std::int32_t geometric, NodeCoorTable &table, std::int32_t &highest, double z,
                         std::int32_t d)
{
    const PluginState &p = plugin_state;
    // -- 1: without GLV[1] new nodes would be numbered over existing ones --
    std::int64_t next = read_gl1(p.job_path, p.data_version);
    if (next < 0)
        return RTERROR;
    // -- 2 --
    if (static_cast<std::int64_t>(group_count) + element_count > kMaxGroupElements) {
        // Checked before the first write, with the sum formed in 64 bits so that it cannot
        // overflow.
        alert_text("Generierung w\xC3\xBCrde h\xC3\xB6" "chstm\xC3\xB6gliche Elementnummer pro Gruppe \xC3\xBC"
                   "berschreiten");
        return RTERROR;
    }
    // -- 3 and 4 --
    WindowHandle bar = progress_open(acad_main_window());
    std::int64_t interval = store_interval(point_count);
    for (std::int32_t j = 1; j <= point_count; ++j) {
        const auto u = static_cast<std::size_t>(j);
        // Points that already carry a number are existing nodes and are neither renumbered nor
        // drawn again. The counter is raised before use: with 120 read above, the first new node
        // becomes 121.
        if (node_numbers[u] == -1) {
            if (!valid_number(++next)) {
                progress_close(bar);
                return RTERROR;
            }
            const auto number = static_cast<std::int32_t>(next);
            highest = std::max(highest, number);
            node_numbers[u] = number;
            const double point[3] = {grid[u][0], grid[u][1], z};
            // The table receives z only when the option asks for it, while the block and the
            // stored node get z in either case.
            add_node_row(table, number, NodeTriple{point[0], point[1], p.options.keep_third_coordinate ? z : 0.0});
            if (set_travonode(number, point, L"TRAVONODE") != RTNORM || write_travonode(number, d, point) != RTNORM) {
                progress_close(bar);
                return RTERROR;
            }
        }
        if (j % interval == 0)
            progress_step(bar);
    }
    progress_close(bar);
    // -- 5 and 6 --
    bar = progress_open(acad_main_window());
    interval = store_interval(element_count);
    std::vector<std::int32_t> nodes(5, 0);
    for (std::int32_t e = 1; e <= element_count; ++e) {
        const ElementRow &row = elements[static_cast<std::size_t>(e)];
        // Translates grid indices into node numbers, which the loop above has completed.
        for (std::size_t k = 1; k <= 4; ++k)
            nodes[k] = node_numbers[static_cast<std::size_t>(row[2 + k])];
        if (write_one_element(p.job_path, group, type_name, group_count + 1, values_per_element, topology_code,
                              element_freedoms, reserved, material, geometric, nodes, p.data_version) != 0) {
            progress_close(bar);
            return RTERROR;
        }
        // Raised after each successful write, so on a failure the caller's count covers exactly
        // the elements written, and the next one gets the following number.
        ++group_count;
        if (e % interval == 0)
            progress_step(bar);
    }
    progress_close(bar);
    // -- 7 --
    commit_tmp_elements();
    // Reached only when all nodes and elements are written; on the error returns the preview is
    // not committed.
    return RTNORM;
}

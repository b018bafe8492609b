// tests/support/accuracy_models.h — the jobs of the accuracy table and the
// value each one is judged by: the NAFEMS LE1 elliptic membrane (2DPS4 and
// 2DPS8, n x n elements) and a cantilever of length 10 h under a tip load
// (2DBEAM, 3DBEAM, and 2DPS4 and 2DPS8 with 2, 4 and 8 square elements
// through the depth).  Used by tools/accuracy_table and its test.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/static_models.h"
#include "support/stress_results.h"

namespace accuracy {

constexpr double kPi = 3.141592653589793;

// One row of the table: the model, its element type and mesh size, the job
// and how the value is read from its STR1.
struct Row {
    std::string model, type;
    int mesh = 0;          // LE1: n of n x n; cantilever: elements through the depth (0 for beams)
    double target = 0.0;
    StaticJob job;
    int element = 0;       // the element whose record holds the value
    int value = 0;         // the value's place in the record (1-based)
    double factor = 1.0;   // value x factor is compared with the target
};

// Node numbers of a structured mesh of (nx + 1) x (ny + 1) corner points,
// with the half-step points of the mid-side nodes for quadratic elements
// (the element centres get no node).
struct Grid {
    int nx, ny;
    bool quadratic;
    std::map<std::pair<int, int>, int> ids;   // (2 i, 2 j) -> node
    Grid(int nx_, int ny_, bool q) : nx(nx_), ny(ny_), quadratic(q)
    {
        const int step = quadratic ? 1 : 2;
        for (int b = 0; b <= 2 * ny; b += step)
            for (int a = 0; a <= 2 * nx; a += step)
                if (!(a % 2 == 1 && b % 2 == 1))
                    ids[{a, b}] = static_cast<int>(ids.size()) + 1;
    }
    int at(int a, int b) const { return ids.at({a, b}); }   // in half steps
    // element (i, j): corners anticlockwise from (i + 1, j + 1), then the mid-sides
    std::vector<std::int32_t> element(int i, int j) const
    {
        const int a = 2 * i, b = 2 * j;
        std::vector<std::int32_t> e = {1, 1, at(a + 2, b + 2), at(a, b + 2), at(a, b), at(a + 2, b)};
        if (quadratic)
            for (int n : {at(a + 1, b + 2), at(a, b + 1), at(a + 1, b), at(a + 2, b + 1)})
                e.push_back(n);
        return e;
    }
};

inline TestModel plane_model(const char *type, double E, double nu, double t, int nodes_per_element)
{
    TestModel m;
    m.dim = 2;
    m.idx1 = {KeywordEntry{}, frame_keyword(type, "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword(type, "G1", 0)};
    m.mp = {E, nu, 0.0, 0.0, 0.0, 0.0};
    m.gp.assign(static_cast<std::size_t>(nodes_per_element), t);
    m.sup = {SuppressionRecord{}};
    m.li = {LoadIndices{}};
    return m;
}

// NAFEMS LE1: node (i, j) at (1 - s) (2 cos th, sin th) + s (3.25 cos th,
// 2.75 sin th), s = i / n, th = (pi / 2) j / n; uy = 0 on y = 0, ux = 0 on x =
// 0; an outward pressure of 10 on the outer edge (thickness 0.1): for 2DPS4
// an LN2 line load p t = 1 listed anticlockwise, for 2DPS8 the consistent
// node forces of the traction on the curved edge.  Value: syy at D = (2, 0).
inline Row le1(int n, bool quadratic)
{
    const double p = 10.0, t = 0.1;
    const char *type = quadratic ? "2DPS8" : "2DPS4";
    Row r{"NAFEMS LE1", type, n, 92.7, {}, 1, 8, 1.0};
    TestModel m = plane_model(type, 210000.0, 0.3, t, quadratic ? 8 : 4);
    const Grid g(n, n, quadratic);
    m.coords.assign(g.ids.size() + 1, NodeTriple{});
    auto position = [n](double i, double j) {
        const double s = i / n, th = kPi / 2 * j / n;
        return NodeTriple{(1 - s) * 2 * std::cos(th) + s * 3.25 * std::cos(th),
                          (1 - s) * std::sin(th) + s * 2.75 * std::sin(th), 0.0};
    };
    for (const auto &[ab, id] : g.ids)
        m.coords[static_cast<std::size_t>(id)] = position(ab.first / 2.0, ab.second / 2.0);
    ModelGroup grp;
    grp.eltype = type;
    grp.values_per_element = quadratic ? 10 : 6;
    grp.layout = quadratic ? 8001 : 4001;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            grp.elements.push_back(g.element(i, j));
    m.groups.push_back(grp);
    for (const auto &[ab, id] : g.ids) {
        if (ab.second == 0)
            m.sup.push_back(support(id, {1}));
        if (ab.second == 2 * n)
            m.sup.push_back(support(id, {0}));
    }
    m.li.push_back(load_flags({quadratic ? 0 : 5}));
    if (!quadratic) {
        m.line[1] = {FaceLoadRecord{}};
        for (int j = 0; j < n; ++j)
            m.line[1].push_back(face_load(type, 1, {g.at(2 * n, 2 * j), g.at(2 * n, 2 * j + 2)}, {p * t, p * t}));
    } else {
        // f_a = p t integral N_a (y', -x') over each quadratic edge, Gauss 3
        std::map<int, std::pair<double, double>> forces;
        const double gp[3] = {-std::sqrt(0.6), 0.0, std::sqrt(0.6)}, gw[3] = {5.0 / 9, 8.0 / 9, 5.0 / 9};
        for (int j = 0; j < n; ++j) {
            const int ids[3] = {g.at(2 * n, 2 * j), g.at(2 * n, 2 * j + 1), g.at(2 * n, 2 * j + 2)};
            for (int k = 0; k < 3; ++k) {
                const double xi = gp[k];
                const double N[3] = {xi * (xi - 1) / 2, 1 - xi * xi, xi * (xi + 1) / 2};
                const double dN[3] = {xi - 0.5, -2 * xi, xi + 0.5};
                double dx = 0, dy = 0;
                for (int a = 0; a < 3; ++a) {
                    dx += dN[a] * m.coords[static_cast<std::size_t>(ids[a])][0];
                    dy += dN[a] * m.coords[static_cast<std::size_t>(ids[a])][1];
                }
                for (int a = 0; a < 3; ++a) {
                    forces[ids[a]].first += gw[k] * N[a] * p * t * dy;
                    forces[ids[a]].second += gw[k] * N[a] * p * t * -dx;
                }
            }
        }
        m.f[1] = {NodeValueRecord{}};
        for (const auto &[id, f] : forces)
            m.f[1].push_back(node_values(id, {f.first, f.second}));
    }
    r.job.model = m;
    r.job.glv = static_glv(m, 1, 2);
    // D = (2, 0) is node 3 of element (0, 0): syy is value 2 of point 3
    r.element = 1;
    r.value = 8;
    return r;
}

// The cantilever: length 10, depth h = 1, width b = 1, clamped at x = 0,
// the tip load P = -1 (down) at x = 10; target M c / I = 6 P L / (b h^2) at
// the root's top fibre (tension).
constexpr double kCantileverL = 10.0, kCantileverP = 1.0;
constexpr double kCantileverTarget = 6.0 * kCantileverP * kCantileverL;

inline Row beam_cantilever(bool spatial)
{
    const double E = 210000.0, nu = 0.3, h = 1.0, I = h * h * h / 12;
    const int n = 10;
    // the top fibre: sxx = -Mz c / I (Mz = E I v'' in the local x'-y' plane)
    Row r{"cantilever", spatial ? "3DBEAM" : "2DBEAM", 0, kCantileverTarget, {}, 1, spatial ? 6 : 3, -0.5 / I};
    TestModel &m = r.job.model;
    const char *type = spatial ? "3DBEAM" : "2DBEAM";
    m.dim = spatial ? 3 : 2;
    m.idx1 = {KeywordEntry{}, frame_keyword(type, "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword(type, "G1", 0)};
    m.mp = {E, nu, 0.0, 0.0, 0.0, 0.0};
    m.gp = spatial ? std::vector<double>{h, I, I, 2 * I, 0.0, 0.0} : std::vector<double>{h, I, 0.0};
    m.coords.assign(1, NodeTriple{});
    for (int i = 0; i <= n; ++i)
        m.coords.push_back({kCantileverL * i / n, 0.0, 0.0});
    if (spatial) {
        m.coords.push_back({0.0, 1.0, 0.0});
        std::vector<std::array<int, 3>> members;
        for (int i = 1; i <= n; ++i)
            members.push_back({i, i + 1, n + 2});
        m.groups.push_back(beam_group_3d(members));
        m.sup = {SuppressionRecord{}, support(1, {0, 1, 2, 3, 4, 5})};
    } else {
        std::vector<std::pair<int, int>> members;
        for (int i = 1; i <= n; ++i)
            members.push_back({i, i + 1});
        m.groups.push_back(beam_group(members));
        m.sup = {SuppressionRecord{}, support(1, {0, 1, 5})};
    }
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(n + 1, {0.0, -kCantileverP})};
    r.job.glv = static_glv(m, 1, spatial ? 3 : 2);
    return r;
}

// The plane cantilever with ny square elements through the depth: ux = 0 on
// every root node, uy = 0 at the root's neutral-axis node only; the tip
// load spread over the tip edge as consistent node forces of a uniform
// shear.  Value: sxx at the root's top node from the first element of the
// top row.
inline Row plane_cantilever(int ny, bool quadratic)
{
    const char *type = quadratic ? "2DPS8" : "2DPS4";
    const int nx = 10 * ny;
    Row r{"cantilever", type, ny, kCantileverTarget, {}, 0, 0, 1.0};
    TestModel m = plane_model(type, 210000.0, 0.3, 1.0, quadratic ? 8 : 4);
    const Grid g(nx, ny, quadratic);
    const double d = 1.0 / ny;
    m.coords.assign(g.ids.size() + 1, NodeTriple{});
    for (const auto &[ab, id] : g.ids)
        m.coords[static_cast<std::size_t>(id)] = {ab.first / 2.0 * d, ab.second / 2.0 * d - 0.5, 0.0};
    ModelGroup grp;
    grp.eltype = type;
    grp.values_per_element = quadratic ? 10 : 6;
    grp.layout = quadratic ? 8001 : 4001;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            grp.elements.push_back(g.element(i, j));
    m.groups.push_back(grp);
    for (const auto &[ab, id] : g.ids)
        if (ab.first == 0)
            m.sup.push_back(ab.second == ny ? support(id, {0, 1}) : support(id, {0}));
    m.li.push_back(load_flags({0}));
    std::map<int, double> tip;
    for (int j = 0; j < ny; ++j) {
        const double q = -kCantileverP / ny;   // per element edge
        if (quadratic) {
            tip[g.at(2 * nx, 2 * j)] += q / 6;
            tip[g.at(2 * nx, 2 * j + 1)] += 4 * q / 6;
            tip[g.at(2 * nx, 2 * j + 2)] += q / 6;
        } else {
            tip[g.at(2 * nx, 2 * j)] += q / 2;
            tip[g.at(2 * nx, 2 * j + 2)] += q / 2;
        }
    }
    m.f[1] = {NodeValueRecord{}};
    for (const auto &[id, f] : tip)
        m.f[1].push_back(node_values(id, {0.0, f}));
    r.job.model = m;
    r.job.glv = static_glv(m, 1, 2);
    // the root's top node (0, h/2) is node 2 of element (0, ny - 1): sxx at point 2
    r.element = (ny - 1) * nx + 1;
    r.value = 4;
    return r;
}

// Every row of the table, in its order.
inline std::vector<Row> all_rows()
{
    std::vector<Row> rows;
    for (bool quadratic : {false, true})
        for (int n : {2, 4, 8, 16, 32})
            rows.push_back(le1(n, quadratic));
    rows.push_back(beam_cantilever(false));
    rows.push_back(beam_cantilever(true));
    for (bool quadratic : {false, true})
        for (int ny : {2, 4, 8})
            rows.push_back(plane_cantilever(ny, quadratic));
    return rows;
}

// The row's value from the STR1 of its solved job; NaN when unreadable.
inline double row_value(const Row &r, const std::string &job)
{
    const StressFile f = read_stress_file(stress_path(job, 1));
    if (!f.ok || f.highest < 1)
        return std::nan("");
    return f.value(1, r.element, r.value) * r.factor;
}

// The job folder name of a row.
inline std::string row_job_name(const Row &r)
{
    std::string name = (r.model == "NAFEMS LE1" ? "le1_" : "cantilever_") + r.type;
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name + (r.mesh > 0 ? "_" + std::to_string(r.mesh) : "");
}

} // namespace accuracy

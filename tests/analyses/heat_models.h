// tests/analyses/heat_models.h — heat conduction jobs for the tests and the
// benchmark: plane and solid walls of every heat element type, the
// axisymmetric cylinder wall, the 1-D slab and bar of the transient runs,
// the Newton cooling square; written through the job writer, run through
// the solver's entry, and the readers of what a heat run leaves in "thres".
//
// Material rows hold six values (E, nu, rho, alpha, k, c): the heat
// routines read rho (3), the conductivity k (5) and the specific heat c (6).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/file_names.h"
#include "solver/frame/entry.h"
#include "support/frame_models.h"
#include "support/job_writer.h"
#include "support/model_writer.h"

namespace heat_models {

struct HeatJob {
    TestModel model;
    GLV glv;
};

inline constexpr double kPi = 3.14159265358979323846;

// The global variables of a heat job: thermal load cases, thermal kind.
inline GLV heat_glv(const TestModel &m, std::int32_t load_cases, std::int32_t dimension)
{
    GLV g;
    g[1] = m.node_count();
    g[6] = load_cases;
    g[9] = 2;
    g[24] = dimension;
    g[30] = static_cast<std::int32_t>(m.mp.size());
    g[31] = static_cast<std::int32_t>(m.gp.size());
    g[52] = static_cast<std::int32_t>(m.groups.size());
    g[71] = m.idx1.empty() ? 0 : static_cast<std::int32_t>(m.idx1.size() - 1);
    g[72] = m.idx2.empty() ? 0 : static_cast<std::int32_t>(m.idx2.size() - 1);
    return g;
}

inline std::vector<double> heat_material(double k, double rho = 1.0, double c = 1.0)
{
    return {1.0, 0.3, rho, 0.0, k, c};
}

inline LoadIndices thermal_flags(bool prescribed, bool fluid, bool flux)
{
    LoadIndices li{};
    li.flag[0] = prescribed ? 1 : 0;
    li.flag[1] = fluid ? 1 : 0;
    li.flag[3] = flux ? 1 : 0;
    return li;
}

inline NodeScalarRecord node_value(std::int32_t node, double value)
{
    NodeScalarRecord r{};
    r.node = node;
    r.value = value;
    return r;
}

inline ModelGroup heat_group(const std::string &type, std::int32_t values, std::int32_t layout,
                             const std::vector<std::vector<std::int32_t>> &elements, std::int32_t material = 1,
                             std::int32_t geometric = 1)
{
    ModelGroup g;
    g.eltype = type;
    g.values_per_element = values;
    g.layout = layout;
    for (const auto &nodes : elements) {
        std::vector<std::int32_t> row = {material, geometric};
        row.insert(row.end(), nodes.begin(), nodes.end());
        g.elements.push_back(row);
    }
    return g;
}

// -- the plane wall: 100 x 10, thickness 1 (x from 0 to L) --

struct Wall {
    HeatJob job;
    std::vector<std::int32_t> cold, hot;   // nodes at x = L and x = 0
    std::vector<std::int32_t> nodes_at_x;  // per node: its column i (x = L i / nx)
    int nx = 0;
    double L = 100.0, H = 10.0;
};

// A wall of nx x ny elements of type (2DPS3, 2DPS4, 2DPN3, 2DPN4, AXSOL3,
// AXSOL4: in the x-y plane; 3DSOL4, 3DSOL6, 3DSOL8, 3DSOL8T: one layer of
// thickness 1 in z), conductivity k, rho and c; x0 shifts the wall (the
// radius of an axisymmetric one).  No loads.
inline Wall wall(const std::string &type, int nx, int ny, double L = 100.0, double H = 10.0, double k = 0.05,
                 double rho = 1.0, double c = 1.0, double x0 = 0.0)
{
    Wall w;
    w.nx = nx;
    w.L = L;
    w.H = H;
    TestModel &m = w.job.model;
    const bool solid = type.rfind("3DSOL", 0) == 0;
    const int layers = solid ? 2 : 1;
    m.dim = solid ? 3 : 2;
    const int per_layer = (nx + 1) * (ny + 1);
    auto node = [&](int i, int j, int l) { return l * per_layer + j * (nx + 1) + i + 1; };
    m.coords.assign(static_cast<std::size_t>(per_layer * layers) + 1, NodeTriple{0.0, 0.0, 0.0});
    w.nodes_at_x.assign(m.coords.size(), 0);
    for (int l = 0; l < layers; ++l)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                const int n = node(i, j, l);
                m.coords[static_cast<std::size_t>(n)] = {x0 + L * i / nx, H * j / ny, static_cast<double>(l)};
                w.nodes_at_x[static_cast<std::size_t>(n)] = i;
                if (i == 0)
                    w.hot.push_back(n);
                if (i == nx)
                    w.cold.push_back(n);
            }
    std::vector<std::vector<std::int32_t>> els;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = node(i, j, 0), b = node(i + 1, j, 0), cc = node(i + 1, j + 1, 0), d = node(i, j + 1, 0);
            if (type == "2DPS4" || type == "2DPN4" || type == "AXSOL4") {
                els.push_back({cc, d, a, b});
            } else if (type == "2DPS3" || type == "2DPN3" || type == "AXSOL3") {
                els.push_back({a, b, cc});
                els.push_back({a, cc, d});
            } else {
                const int a1 = node(i, j, 1), b1 = node(i + 1, j, 1), c1 = node(i + 1, j + 1, 1), d1 = node(i, j + 1, 1);
                if (type == "3DSOL8" || type == "3DSOL8T") {
                    els.push_back({c1, d1, a1, b1, cc, d, a, b});
                } else if (type == "3DSOL6") {
                    els.push_back({a, b, cc, a1, b1, c1});
                    els.push_back({a, cc, d, a1, c1, d1});
                } else {
                    // six tetrahedra along the diagonal of the cell (Kuhn), conforming
                    const int corner[8] = {a, b, d, cc, a1, b1, d1, c1};   // bit 0 x, bit 1 y, bit 2 z
                    const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
                    for (const auto &p : axes) {
                        int v = 0;
                        std::vector<std::int32_t> tet = {corner[0]};
                        for (int s = 0; s < 3; ++s) {
                            v |= 1 << p[s];
                            tet.push_back(corner[v]);
                        }
                        els.push_back(tet);
                    }
                }
            }
        }
    const int nodes = static_cast<int>(els.front().size());
    const std::int32_t values = 2 + nodes;
    const std::int32_t layout = nodes * 1000 + 1;
    m.groups.push_back(heat_group(type, values, layout, els));
    m.idx1 = {KeywordEntry{}, frame_keyword(type.c_str(), "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword(type.c_str(), "G1", 0)};
    m.mp = heat_material(k, rho, c);
    m.gp = {1.0, 1.0, 1.0, 1.0};
    w.job.glv = heat_glv(m, 1, type.rfind("AX", 0) == 0 ? 1 : m.dim);
    return w;
}

// Adds a BOUND2 group along the face x = L of a plane wall (thickness 1,
// film coefficient h) as group 2 with geometric row 2.
inline void add_film_at_cold_face(Wall &w, double h)
{
    TestModel &m = w.job.model;
    std::vector<std::int32_t> face = w.cold;
    std::vector<std::vector<std::int32_t>> edges;
    for (std::size_t i = 0; i + 1 < face.size(); ++i)
        edges.push_back({face[i], face[i + 1]});
    m.groups.push_back(heat_group("BOUND2", 4, 2001, edges, 0, 2));
    m.idx2.push_back(frame_keyword("BOUND2", "G2", static_cast<std::int32_t>(m.gp.size())));
    for (double v : {1.0, h, 1.0, h})
        m.gp.push_back(v);
    w.job.glv = heat_glv(m, w.job.glv[6], w.job.glv[24]);
}

// The prescribed temperatures of load case lc: value at every node of nodes.
inline void prescribe(TestModel &m, int lc, const std::vector<std::int32_t> &nodes, double value)
{
    std::vector<NodeScalarRecord> &rows = m.tpresd[lc];
    if (rows.empty())
        rows.push_back(NodeScalarRecord{});
    for (std::int32_t n : nodes)
        rows.push_back(node_value(n, value));
}

// -- runs --

inline int run_solver(const std::string &job, std::vector<std::string> options)
{
    std::vector<std::string> args = {"solvix", "-j", job, "-nw", "-nocon", "-silentex"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    return solvix_entry(static_cast<std::int32_t>(argv.size()), argv.data(), nullptr);
}

inline void write_heat_job(const std::string &job, const HeatJob &j, std::int32_t version = 3)
{
    JobWriter w(job, version);
    w.write_job_file();
    w.write_glv(j.glv);
    write_model_files(w, j.model);
}

// The "error" key of the job file after a failed run.
inline std::string job_error(const std::string &job)
{
    const std::string t = read_file_text(job + ".trv");
    const std::size_t at = t.find("error=");
    if (at == std::string::npos)
        return "<no error key>";
    return t.substr(at + 6, t.find_first_of("\r\n", at) - at - 6);
}

inline std::string run_log(const std::string &job)
{
    std::string path;
    make_tmp_filename(path, job, "RUNLOG.TXT", 3);
    return read_file_text(path);
}

inline void write_text(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// -- what a heat run leaves --

inline std::string thres_path(const std::string &job, const std::string &key)
{
    std::string path;
    make_thresult_filename(path, job, key, 3);
    return path;
}

inline std::string thstiff_path(const std::string &job, const std::string &key)
{
    std::string path;
    make_thstiff_filename(path, job, key, 3);
    return path;
}

inline std::string thincr_path(const std::string &job, const std::string &key)
{
    std::string path;
    make_thincr_filename(path, job, key, 3);
    return path;
}

inline std::string input_path(const std::string &job, const std::string &key)
{
    std::string path;
    make_input_filename(path, job, key, 3);
    return path;
}

// The big-endian doubles of a file, 0-based.
inline std::vector<double> be_doubles(const std::string &path)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    std::vector<double> v(b.size() / 8);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = get_be_double(b.data() + 8 * i);
    return v;
}

// Block lc of a file of GLV[1] doubles per load case (TPLOT, QCONV,
// TEMPST), 1-based by node.
inline std::vector<double> node_block(const std::string &path, std::int32_t nodes, int lc = 1)
{
    const std::vector<double> all = be_doubles(path);
    std::vector<double> out(static_cast<std::size_t>(nodes) + 1, 0.0);
    for (std::int32_t i = 1; i <= nodes; ++i) {
        const std::size_t at = static_cast<std::size_t>(nodes) * static_cast<std::size_t>(lc - 1) + i - 1;
        out[static_cast<std::size_t>(i)] = at < all.size() ? all[at] : NAN;
    }
    return out;
}

// A node-ordered vector as the file TEMPS0 holds it.
inline void write_node_doubles(const std::string &path, const std::vector<double> &by_node)
{
    std::string bytes(8 * (by_node.size() - 1), '\0');
    for (std::size_t i = 1; i < by_node.size(); ++i)
        put_be_double(reinterpret_cast<unsigned char *>(bytes.data()) + 8 * (i - 1), by_node[i]);
    write_file_bytes(path, bytes);
}

// PRD_REAC: the count, and per load case node -> flow.
struct PrescribedFlows {
    std::int32_t count = -1;
    std::vector<std::map<std::int32_t, double>> cases;   // 0-based by load case
};

inline PrescribedFlows prescribed_flows(const std::string &job, int load_cases)
{
    PrescribedFlows r;
    const std::vector<unsigned char> b = read_file_bytes(thres_path(job, "PRD_REAC"));
    if (b.size() < 4)
        return r;
    r.count = get_be_int32(b.data());
    std::size_t at = 4;
    for (int lc = 0; lc < load_cases; ++lc) {
        std::map<std::int32_t, double> m;
        for (std::int32_t i = 0; i < r.count && at + 12 <= b.size(); ++i, at += 12)
            m[get_be_int32(b.data() + at)] = get_be_double(b.data() + at + 4);
        r.cases.push_back(m);
    }
    return r;
}

inline double sum_at(const std::map<std::int32_t, double> &flows, const std::vector<std::int32_t> &nodes)
{
    double s = 0.0;
    for (std::int32_t n : nodes) {
        auto it = flows.find(n);
        s += it == flows.end() ? NAN : it->second;
    }
    return s;
}

} // namespace heat_models

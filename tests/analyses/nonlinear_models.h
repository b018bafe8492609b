// tests/analyses/nonlinear_models.h — jobs of the nonlinear load cases:
// plane strips of 2DPS8 (a clamped cantilever under a dead tip load, a
// strut under axial compression), bars of 2DPS4, 2DPS8, 3DSOL15 and
// 3DSOL20 held only against rigid motion, and the LAMBDA<lc> text.
#pragma once

#include <cmath>
#include <cstring>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "support/accuracy_models.h"
#include "support/job_writer.h"
#include "support/static_models.h"

namespace nonlinear {

constexpr double kE = 210000.0, kNu = 0.3;

// A strip of nx x ny 2DPS8 along x (length L, depth h, thickness t, y from
// -h/2 to h/2), every node at x = 0 held in x and y (clamped); the tip load (Px, Py) spread over the tip
// edge as consistent node forces of a uniform traction.
struct Strip {
    StaticJob job;
    accuracy::Grid grid;
    int tip_mid = 0;   // node at (L, 0)
};

inline Strip strip_job(int nx, int ny, double L, double h, double t, double Px, double Py)
{
    Strip s{{}, accuracy::Grid(nx, ny, true), 0};
    TestModel m = accuracy::plane_model("2DPS8", kE, kNu, t, 8);
    const accuracy::Grid &g = s.grid;
    m.coords.assign(g.ids.size() + 1, NodeTriple{});
    for (const auto &[ab, id] : g.ids)
        m.coords[static_cast<std::size_t>(id)] = {ab.first / 2.0 * L / nx, ab.second / 2.0 * h / ny - h / 2, 0.0};
    ModelGroup grp;
    grp.eltype = "2DPS8";
    grp.values_per_element = 10;
    grp.layout = 8001;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            grp.elements.push_back(g.element(i, j));
    m.groups.push_back(grp);
    for (const auto &[ab, id] : g.ids)
        if (ab.first == 0)
            m.sup.push_back(support(id, {0, 1}));
    m.li.push_back(load_flags({0}));
    std::map<int, std::array<double, 2>> tip;
    for (int j = 0; j < ny; ++j) {
        const int ids[3] = {g.at(2 * nx, 2 * j), g.at(2 * nx, 2 * j + 1), g.at(2 * nx, 2 * j + 2)};
        const double w[3] = {1.0 / 6, 4.0 / 6, 1.0 / 6};
        for (int k = 0; k < 3; ++k) {
            tip[ids[k]][0] += w[k] * Px / ny;
            tip[ids[k]][1] += w[k] * Py / ny;
        }
    }
    m.f[1] = {NodeValueRecord{}};
    for (const auto &[id, f] : tip)
        m.f[1].push_back(node_values(id, {f[0], f[1]}));
    s.job.model = m;
    s.job.glv = static_glv(m, 1, 2);
    s.tip_mid = g.at(2 * nx, ny);
    return s;
}

// LAMBDA<lc>: the four numbers and the levels numbered from 1.
inline std::string lambda_text(double first, double final_factor, double largest, double smallest,
                               const std::vector<double> &levels)
{
    char line[100];
    std::string text;
    for (double v : {first, final_factor, largest, smallest}) {
        std::snprintf(line, sizeof line, "%.17g\n", v);
        text += line;
    }
    for (std::size_t k = 0; k < levels.size(); ++k) {
        std::snprintf(line, sizeof line, "%zu %.17g\n", k + 1, levels[k]);
        text += line;
    }
    return text;
}

inline void write_lambda(const std::string &job, int lc, const std::string &text)
{
    std::string path;
    make_input_filename(path, job, "LAMBDA" + std::to_string(lc), 3);
    write_file_bytes(path, text);
}

inline std::string incr_file(const std::string &job, int lc, const std::string &key)
{
    std::string path;
    make_incr_filename(path, job, lc, key, 3);
    return path;
}

inline std::string nl_file(const std::string &job, int lc, const std::string &key)
{
    std::string path;
    make_nlresult_filename(path, job, lc, key, 3);
    return path;
}

// Big-endian float64 of a headerless file.
inline std::vector<double> be_file(const std::string &path)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    std::vector<double> v(b.size() / 8);
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::uint64_t u = 0;
        for (int k = 0; k < 8; ++k)
            u = (u << 8) | b[i * 8 + static_cast<std::size_t>(k)];
        std::memcpy(&v[i], &u, 8);
    }
    return v;
}

} // namespace nonlinear

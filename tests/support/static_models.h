// tests/support/static_models.h — complete static jobs with closed-form
// answers for the solver tests, the example job and the benchmarks: a
// cantilever and an L-shaped frame of 3DBEAM elements, a clamped plate of
// 3DSH4 shells and a clamped block of 3DSOL8 solids.  Each builder returns
// the model (TestModel) and its global variables; write_static_job writes
// both, with the job file, through the job writer; renamed_nodes gives the
// same job under other node numbers.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "solver/frame/run_context.h"
#include "support/frame_models.h"
#include "support/job_writer.h"
#include "support/model_writer.h"

struct StaticJob {
    TestModel model;
    GLV glv;
};

// Section and material of the beam jobs (SI-like numbers).
struct BeamSection {
    double E = 2.1e11, nu = 0.3;
    double A = 4e-3, Iz = 8e-6, Iy = 5e-6, It = 1e-5, ky = 0.8, kz = 0.8;
};

inline double shear_modulus(const BeamSection &s)
{
    return s.E / (2.0 * (1.0 + s.nu));
}

// Tip deflection of a Timoshenko cantilever: P L^3 / (3 E I) + P L / (k G A).
inline double cantilever_tip_deflection(const BeamSection &s, double L, double P)
{
    return P * L * L * L / (3.0 * s.E * s.Iz) + P * L / (s.ky * shear_modulus(s) * s.A);
}

inline GLV static_glv(const TestModel &m, std::int32_t load_cases, std::int32_t dimension)
{
    GLV g = frame_glv(m, load_cases);
    g[24] = dimension;
    g[20] = 3;
    return g;
}

inline void beam_properties_3d(TestModel &m, const BeamSection &s)
{
    m.dim = 3;
    m.idx1 = {KeywordEntry{}, frame_keyword("3DBEAM", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DBEAM", "G1", 0)};
    m.mp = {s.E, s.nu, 0.0, 0.0, 0.0, 0.0};
    m.gp = {s.A, s.Iz, s.Iy, s.It, s.ky, s.kz};
}

// members: (node 1, node 2, orientation node)
inline ModelGroup beam_group_3d(const std::vector<std::array<int, 3>> &members)
{
    ModelGroup g;
    g.eltype = "3DBEAM";
    g.values_per_element = 7;
    g.layout = 2002;
    for (const auto &m : members)
        g.elements.push_back({1, 1, m[0], 0, m[1], 0, m[2]});
    return g;
}

// A cantilever along x of n elements and length L, clamped at node 1, with
// the force P in y at the tip (node n + 1) in load case 1; node n + 2 is the
// orientation node at (0, 1, 0).  With second_case, load case 2 carries
// nothing but a zero force (its displacements are exactly zero).
inline StaticJob cantilever_3DBEAM_job(int n, double L, double P, const BeamSection &s = {},
                                       bool second_case = false)
{
    StaticJob j;
    TestModel &m = j.model;
    beam_properties_3d(m, s);
    m.coords.assign(static_cast<std::size_t>(n) + 3, NodeTriple{0.0, 0.0, 0.0});
    for (int i = 0; i <= n; ++i)
        m.coords[static_cast<std::size_t>(i) + 1] = {L * i / n, 0.0, 0.0};
    m.coords[static_cast<std::size_t>(n) + 2] = {0.0, 1.0, 0.0};
    std::vector<std::array<int, 3>> members;
    for (int i = 1; i <= n; ++i)
        members.push_back({i, i + 1, n + 2});
    m.groups.push_back(beam_group_3d(members));
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 2, 3, 4, 5})};
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(n + 1, {0.0, P})};
    if (second_case) {
        m.li.push_back(load_flags({0}));
        m.f[2] = {NodeValueRecord{}, node_values(n + 1, {0.0, 0.0})};
    }
    j.glv = static_glv(m, second_case ? 2 : 1, 3);
    return j;
}

// An L frame in the x-y plane: a column from node 1 (0, 0, 0), clamped, up
// to (0, H, 0), and a beam on to (L, H, 0), n elements each; the force P in
// -y at the beam's end.  Vertical tip deflection, bending, shear of the
// beam and shortening of the column:
//   P L^3 / (3 E I) + P L^2 H / (E I) + P L / (k G A) + P H / (E A).
inline StaticJob l_frame_3DBEAM_job(int n, double H, double L, double P, const BeamSection &s = {})
{
    StaticJob j;
    TestModel &m = j.model;
    beam_properties_3d(m, s);
    const int nodes = 2 * n + 1;
    m.coords.assign(static_cast<std::size_t>(nodes) + 3, NodeTriple{0.0, 0.0, 0.0});
    for (int i = 0; i <= n; ++i)
        m.coords[static_cast<std::size_t>(i) + 1] = {0.0, H * i / n, 0.0};
    for (int i = 1; i <= n; ++i)
        m.coords[static_cast<std::size_t>(n + 1 + i)] = {L * i / n, H, 0.0};
    const int column_orient = nodes + 1, beam_orient = nodes + 2;
    m.coords[static_cast<std::size_t>(column_orient)] = {1.0, 0.0, 0.0};
    m.coords[static_cast<std::size_t>(beam_orient)] = {0.0, H + 1.0, 0.0};
    std::vector<std::array<int, 3>> members;
    for (int i = 1; i <= n; ++i)
        members.push_back({i, i + 1, column_orient});
    for (int i = n + 1; i < nodes; ++i)
        members.push_back({i, i + 1, beam_orient});
    m.groups.push_back(beam_group_3d(members));
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 2, 3, 4, 5})};
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(nodes, {0.0, -P})};
    j.glv = static_glv(m, 1, 3);
    return j;
}

inline double l_frame_tip_deflection(const BeamSection &s, double H, double L, double P)
{
    return P * L * L * L / (3.0 * s.E * s.Iz) + P * L * L * H / (s.E * s.Iz) +
           P * L / (s.ky * shear_modulus(s) * s.A) + P * H / (s.E * s.A);
}

// A square plate of nx x nx 3DSH4 shells (side 1, thickness 0.01) clamped
// along x = 0, with a force in z at every node of the far edge.
inline StaticJob plate_3DSH4_job(int nx)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 3;
    m.idx1 = {KeywordEntry{}, frame_keyword("3DSH4", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DSH4", "G1", 0)};
    m.mp = {2.1e11, 0.3, 0.0, 0.0, 0.0, 0.0};
    m.gp = {0.01, 0.01, 0.01, 0.01};
    const int np = nx + 1;
    auto node = [np](int i, int k) { return k * np + i + 1; };
    m.coords.assign(static_cast<std::size_t>(np) * np + 1, NodeTriple{0.0, 0.0, 0.0});
    for (int k = 0; k < np; ++k)
        for (int i = 0; i < np; ++i)
            m.coords[static_cast<std::size_t>(node(i, k))] = {static_cast<double>(i) / nx, static_cast<double>(k) / nx, 0.0};
    ModelGroup g;
    g.eltype = "3DSH4";
    g.values_per_element = 6;
    g.layout = 4001;
    for (int k = 0; k < nx; ++k)
        for (int i = 0; i < nx; ++i)
            g.elements.push_back({1, 1, node(i, k), node(i + 1, k), node(i + 1, k + 1), node(i, k + 1)});
    m.groups.push_back(g);
    m.sup = {SuppressionRecord{}};
    for (int k = 0; k < np; ++k)
        m.sup.push_back(support(node(0, k), {0, 1, 2, 3, 4, 5}));
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}};
    for (int k = 0; k < np; ++k)
        m.f[1].push_back(node_values(node(nx, k), {0.0, 0.0, 1.0}));
    j.glv = static_glv(m, 1, 3);
    return j;
}

// A block of nx x ny x nz 3DSOL8 hexahedra of unit size clamped on x = 0,
// with a force in z at every node of the face x = nx.
inline StaticJob solid_3DSOL8_job(int nx, int ny, int nz)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 3;
    m.idx1 = {KeywordEntry{}, frame_keyword("3DSOL8", "M1", 0)};
    m.idx2 = {KeywordEntry{}};
    m.mp = {2.1e11, 0.3, 0.0, 0.0, 0.0, 0.0};
    m.gp = {};
    const int px = nx + 1, py = ny + 1, pz = nz + 1;
    auto node = [px, py](int i, int k, int l) { return (l * py + k) * px + i + 1; };
    m.coords.assign(static_cast<std::size_t>(px) * py * pz + 1, NodeTriple{0.0, 0.0, 0.0});
    for (int l = 0; l < pz; ++l)
        for (int k = 0; k < py; ++k)
            for (int i = 0; i < px; ++i)
                m.coords[static_cast<std::size_t>(node(i, k, l))] = {static_cast<double>(i), static_cast<double>(k),
                                                                     static_cast<double>(l)};
    ModelGroup g;
    g.eltype = "3DSOL8";
    g.values_per_element = 10;
    g.layout = 8001;
    for (int l = 0; l < nz; ++l)
        for (int k = 0; k < ny; ++k)
            for (int i = 0; i < nx; ++i)
                g.elements.push_back({1, 0, node(i, k, l), node(i + 1, k, l), node(i + 1, k + 1, l), node(i, k + 1, l),
                                      node(i, k, l + 1), node(i + 1, k, l + 1), node(i + 1, k + 1, l + 1),
                                      node(i, k + 1, l + 1)});
    m.groups.push_back(g);
    m.sup = {SuppressionRecord{}};
    for (int l = 0; l < pz; ++l)
        for (int k = 0; k < py; ++k)
            m.sup.push_back(support(node(0, k, l), {0, 1, 2}));
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}};
    for (int l = 0; l < pz; ++l)
        for (int k = 0; k < py; ++k)
            m.f[1].push_back(node_values(node(nx, k, l), {0.0, 0.0, 1.0}));
    j.glv = static_glv(m, 1, 3);
    j.glv[72] = 0;
    return j;
}

// A single 3DTRUSS along x from node 1 (held in x, y, z) to node 2 with a
// unit force along it: the transverse freedoms of node 2 have no stiffness
// at all, so the factorisation meets a zero pivot at equation 5.
inline StaticJob singular_truss_job()
{
    TestModel m;
    m.dim = 3;
    m.idx1 = {KeywordEntry{}, frame_keyword("3DTRUSS", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DTRUSS", "G1", 0)};
    m.mp = {1000.0, 0.3, 0, 0, 0, 0};
    m.gp = {1.0};
    m.coords = {NodeTriple{}, {0, 0, 0}, {1, 0, 0}};
    ModelGroup g;
    g.eltype = "3DTRUSS";
    g.values_per_element = 4;
    g.layout = 2001;
    g.elements.push_back({1, 1, 1, 2});
    m.groups.push_back(g);
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 2})};
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(2, {1.0})};
    return StaticJob{m, static_glv(m, 1, 3)};
}

// A random order of the numbers 1 .. n (entry 0 unused), fixed by seed.
inline std::vector<std::int32_t> random_node_numbers(int n, unsigned seed)
{
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 1; k <= n; ++k)
        numbers[static_cast<std::size_t>(k)] = k;
    std::mt19937 random(seed);
    std::shuffle(numbers.begin() + 1, numbers.end(), random);
    return numbers;
}

// The job with node k renamed new_number[k] (a permutation of 1 .. n):
// coordinates, element nodes (the node entries of each group's layout and
// the orientation node of 3DBEAM elements), supports and node loads.  A
// stored renumbering is not carried over.
inline StaticJob renamed_nodes(const StaticJob &j, const std::vector<std::int32_t> &new_number)
{
    StaticJob out = j;
    TestModel &m = out.model;
    auto rename = [&new_number](std::int32_t &node) {
        if (node >= 1 && node < static_cast<std::int32_t>(new_number.size()))
            node = new_number[static_cast<std::size_t>(node)];
    };
    for (int k = 1; k <= j.model.node_count(); ++k)
        m.coords[static_cast<std::size_t>(new_number[static_cast<std::size_t>(k)])] =
            j.model.coords[static_cast<std::size_t>(k)];
    m.rem.clear();
    for (ModelGroup &g : m.groups) {
        const int nodes = g.layout / 1000, step = g.layout % 1000;
        for (auto &e : g.elements) {
            for (int k = 0; k < nodes; ++k)
                rename(e[static_cast<std::size_t>(2 + step * k)]);
            if (g.eltype == "3DBEAM")
                rename(e[6]);
        }
    }
    for (std::size_t i = 1; i < m.sup.size(); ++i)
        rename(m.sup[i].node);
    for (auto *loads : {&m.f, &m.presd, &m.contf})
        for (auto &[lc, list] : *loads)
            for (std::size_t i = 1; i < list.size(); ++i)
                rename(list[i].node);
    return out;
}

// The job folder <job> with its job file (data version 3 unless given),
// global variables and model files.
inline void write_static_job(const std::string &job, const StaticJob &j, std::int32_t version = 3)
{
    JobWriter w(job, version);
    w.write_job_file();
    w.write_glv(j.glv);
    write_model_files(w, j.model);
}

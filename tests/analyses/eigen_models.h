// tests/analyses/eigen_models.h — dynamic jobs with closed-form natural
// frequencies for the eigenvalue tests (steel in N, mm, t, s: E = 210000
// N/mm^2, nu = 0.3, rho = 7.85e-9 t/mm^3, eigenvalues in s^-2):
//   - a chain of ten 2DTRUSS springs along x (h = 100 mm, A = 100 mm^2,
//     k = EA/h, m = rho A h, end nodes m/2), uy held at every node;
//   - a 2DBEAM of 20 elements, L = 1000 mm, 10 x 10 mm, cantilever or
//     simply supported;
//   - NAFEMS FV52, a 10 x 10 x 1 m plate of 3DSOL8 (SI units);
//   - a plate of 3DSH4 shells with mass, for the budget and partition runs.
// Supports are penalties: held freedoms keep their equations and masses.  A
// held freedom without stiffness gets the absolute penalty 1e5 (N/mm),
// whose frequency 1e5 / m = 1.27e9 s^-2 would fall among the chain's; so
// every chain node also carries a massless stay in y to a held ground node,
// which gives its held uy the penalty of a real stiffness diagonal (1e5 x
// the stay's EA/h) and keeps those frequencies far above the chain's.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/frame_models.h"
#include "support/model_writer.h"
#include "support/static_models.h"

namespace eigen_models {

inline constexpr double kE = 210000.0;      // N/mm^2
inline constexpr double kNu = 0.3;
inline constexpr double kRho = 7.85e-9;     // t/mm^3
inline constexpr double kPi = 3.14159265358979323846;

// Global variables of a dynamic job: no load cases, p eigenvalues wanted.
inline GLV dynamic_glv(const TestModel &m, std::int32_t p)
{
    GLV g = frame_glv(m, 0);
    g[8] = p;
    g[9] = 4;
    g[20] = 3;
    g[26] = m.nmass.empty() ? 0 : 1;
    return g;
}

// -- chain of ten 2DTRUSS --

inline constexpr int kChainSprings = 10;
inline constexpr double kChainH = 100.0, kChainA = 100.0;

inline double chain_k() { return kE * kChainA / kChainH; }
inline double chain_m() { return kRho * kChainA * kChainH; }

// Fixed-free (node 1 held): lambda_i = (4k/m) sin^2((2i - 1) pi / 40).
inline double chain_fixed_free(int i)
{
    const double s = std::sin((2.0 * i - 1.0) * kPi / (4.0 * kChainSprings));
    return 4.0 * chain_k() / chain_m() * s * s;
}

// Free-free: lambda_j = (4k/m) sin^2(j pi / 20), j = 0, 1, ...
inline double chain_free_free(int j)
{
    const double s = std::sin(j * kPi / (2.0 * kChainSprings));
    return 4.0 * chain_k() / chain_m() * s * s;
}

// Nodes 1 .. 11 along x, ground nodes 12 .. 22 below them; group 1 the
// chain (material 1, steel), group 2 the stays (material 2, no mass).
inline StaticJob chain_job(bool fixed_node1, std::int32_t p)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 2;
    const int nodes = kChainSprings + 1;
    m.idx1 = {KeywordEntry{}, frame_keyword("2DTRUSS", "STEEL", 0), frame_keyword("2DTRUSS", "STAY", 6)};
    m.idx2 = {KeywordEntry{}, frame_keyword("2DTRUSS", "A100", 0)};
    m.mp = {kE, kNu, kRho, 0.0, 0.0, 0.0, kE, kNu, 0.0, 0.0, 0.0, 0.0};
    m.gp = {kChainA};
    m.coords.assign(2 * static_cast<std::size_t>(nodes) + 1, NodeTriple{0.0, 0.0, 0.0});
    ModelGroup chain, stays;
    chain.eltype = stays.eltype = "2DTRUSS";
    chain.values_per_element = stays.values_per_element = 4;
    chain.layout = stays.layout = 2001;
    m.sup = {SuppressionRecord{}};
    for (int i = 1; i <= nodes; ++i) {
        m.coords[static_cast<std::size_t>(i)] = {kChainH * (i - 1), 0.0, 0.0};
        m.coords[static_cast<std::size_t>(nodes + i)] = {kChainH * (i - 1), -kChainH, 0.0};
        if (i < nodes)
            chain.elements.push_back({1, 1, i, i + 1});
        stays.elements.push_back({2, 1, i, nodes + i});
        m.sup.push_back(i == 1 && fixed_node1 ? support(i, {0, 1}) : support(i, {1}));
    }
    for (int i = 1; i <= nodes; ++i)
        m.sup.push_back(support(nodes + i, {0, 1}));
    m.groups = {chain, stays};
    j.glv = dynamic_glv(m, p);
    return j;
}

// -- 2DBEAM of 20 elements --

inline constexpr int kBeamElements = 20;
inline constexpr double kBeamL = 1000.0, kBeamSide = 10.0;

inline double beam_A() { return kBeamSide * kBeamSide; }
inline double beam_I() { return kBeamSide * kBeamSide * kBeamSide * kBeamSide / 12.0; }
inline double beam_c() { return std::sqrt(kE * beam_I() / (kRho * beam_A())); }

// Cantilever: f_i = (beta_i L)^2 / (2 pi L^2) sqrt(EI / (rho A)).
inline double cantilever_hz(int i)
{
    const double beta_l[3] = {1.8751, 4.6941, 7.8548};
    return beta_l[i - 1] * beta_l[i - 1] / (2.0 * kPi * kBeamL * kBeamL) * beam_c();
}

// Simply supported: f_n = n^2 pi / (2 L^2) sqrt(EI / (rho A)).
inline double simply_supported_hz(int n)
{
    return n * n * kPi / (2.0 * kBeamL * kBeamL) * beam_c();
}

// Nodes 1 .. 21 along x; cantilever: node 1 held in ux, uy, rz; simply
// supported: node 1 in ux, uy, node 21 in uy.  GP: A, I, no shear
// deformation.
inline StaticJob beam_job(bool cantilever, std::int32_t p)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 2;
    m.idx1 = {KeywordEntry{}, frame_keyword("2DBEAM", "STEEL", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("2DBEAM", "SQ10", 0)};
    m.mp = {kE, kNu, kRho, 0.0, 0.0, 0.0};
    m.gp = {beam_A(), beam_I(), 0.0};
    const int nodes = kBeamElements + 1;
    m.coords.assign(static_cast<std::size_t>(nodes) + 1, NodeTriple{0.0, 0.0, 0.0});
    std::vector<std::pair<int, int>> members;
    for (int i = 1; i <= nodes; ++i) {
        m.coords[static_cast<std::size_t>(i)] = {kBeamL * (i - 1) / kBeamElements, 0.0, 0.0};
        if (i < nodes)
            members.push_back({i, i + 1});
    }
    m.groups = {beam_group(members)};
    if (cantilever)
        m.sup = {SuppressionRecord{}, support(1, {0, 1, 5})};
    else
        m.sup = {SuppressionRecord{}, support(1, {0, 1}), support(nodes, {1})};
    j.glv = dynamic_glv(m, p);
    return j;
}

// -- NAFEMS FV52: 10 x 10 x 1 m, E = 200 GPa, nu = 0.3, rho = 8000 kg/m^3
// (SI units) --

inline const std::array<double, 7> kFv52Hz = {45.897, 109.44, 109.44, 167.89, 193.59, 206.19, 206.19};

enum class Fv52Support {
    lower_edges,   // uz held along the four edges of the lower face (in-plane free)
    edge_faces,    // uz and the tangential displacement held on the four edge faces
};

// nx x nx x nz 3DSOL8; nodes numbered through the thickness first, then
// along x, then along y, which keeps the skyline narrow.
inline StaticJob fv52_job(int nx, int nz, std::int32_t p, Fv52Support supports = Fv52Support::lower_edges)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 3;
    m.idx1 = {KeywordEntry{}, frame_keyword("3DSOL8", "STEEL", 0)};
    m.idx2 = {KeywordEntry{}};
    m.mp = {2.0e11, 0.3, 8000.0, 0.0, 0.0, 0.0};
    m.gp = {};
    const int px = nx + 1, pz = nz + 1;
    auto node = [px, pz](int i, int k, int l) { return (k * px + i) * pz + l + 1; };
    m.coords.assign(static_cast<std::size_t>(px) * px * pz + 1, NodeTriple{0.0, 0.0, 0.0});
    m.sup = {SuppressionRecord{}};
    for (int k = 0; k < px; ++k)
        for (int i = 0; i < px; ++i)
            for (int l = 0; l < pz; ++l) {
                m.coords[static_cast<std::size_t>(node(i, k, l))] = {10.0 * i / nx, 10.0 * k / nx, 1.0 * l / nz};
                const bool x_edge = i == 0 || i == nx, y_edge = k == 0 || k == nx;
                if (!x_edge && !y_edge)
                    continue;
                if (supports == Fv52Support::lower_edges) {
                    if (l == 0)
                        m.sup.push_back(support(node(i, k, l), {2}));
                } else if (x_edge && y_edge) {
                    m.sup.push_back(support(node(i, k, l), {0, 1, 2}));
                } else {
                    m.sup.push_back(support(node(i, k, l), {x_edge ? 1 : 0, 2}));
                }
            }
    ModelGroup g;
    g.eltype = "3DSOL8";
    g.values_per_element = 10;
    g.layout = 8001;
    // the node order of the static solid block (tests/support/static_models.h)
    for (int k = 0; k < nx; ++k)
        for (int i = 0; i < nx; ++i)
            for (int l = 0; l < nz; ++l)
                g.elements.push_back({1, 0, node(i, k, l), node(i + 1, k, l), node(i + 1, k + 1, l), node(i, k + 1, l),
                                      node(i, k, l + 1), node(i + 1, k, l + 1), node(i + 1, k + 1, l + 1),
                                      node(i, k + 1, l + 1)});
    m.groups = {g};
    j.glv = dynamic_glv(m, p);
    j.glv[24] = 3;
    return j;
}

// -- plate of 3DSH4 with mass (the static plate, steel in SI units) --
inline StaticJob massive_plate_job(int nx, std::int32_t p)
{
    StaticJob j = plate_3DSH4_job(nx);
    j.model.mp[2] = 7850.0;
    j.model.li.clear();
    j.model.f.clear();
    j.glv = dynamic_glv(j.model, p);
    j.glv[24] = 3;
    return j;
}

inline double hz(double lambda)
{
    return std::sqrt(lambda) / (2.0 * kPi);
}

} // namespace eigen_models

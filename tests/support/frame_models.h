// tests/support/frame_models.h — small plane frame models for the set-up and
// load tests: 2DBEAM and 2DTRUSS groups with closed-form stiffness values,
// written as a complete job (GLV and model files) through the model writer.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "solver/frame/run_context.h"
#include "support/job_writer.h"
#include "support/model_writer.h"

// Material 1: E = 1000 (six values); geometric 1 (2DBEAM): A = 2, I = 0.5,
// no shear deformation; geometric 2 (2DTRUSS): A = sqrt(2), so that a
// diagonal truss of length sqrt(2) has EA/L = 1000.
inline constexpr double kFrameE = 1000.0;
inline constexpr double kBeamA = 2.0;
inline constexpr double kBeamI = 0.5;

inline KeywordEntry frame_keyword(const char *type, const char *key, std::int32_t position)
{
    KeywordEntry e{};
    std::strncpy(e.eltype, type, sizeof e.eltype - 1);
    std::strncpy(e.keyword, key, sizeof e.keyword - 1);
    e.position = position;
    return e;
}

inline ModelGroup beam_group(const std::vector<std::pair<int, int>> &members)
{
    ModelGroup g;
    g.eltype = "2DBEAM";
    g.values_per_element = 6;
    g.layout = 2002;
    for (const auto &[a, b] : members)
        g.elements.push_back({1, 1, a, 0, b, 0});
    return g;
}

inline ModelGroup truss_group(const std::vector<std::pair<int, int>> &members)
{
    ModelGroup g;
    g.eltype = "2DTRUSS";
    g.values_per_element = 4;
    g.layout = 2001;
    for (const auto &[a, b] : members)
        g.elements.push_back({1, 2, a, b});
    return g;
}

// The property tables every frame model uses.
inline void frame_properties(TestModel &m)
{
    m.dim = 2;
    m.idx1 = {KeywordEntry{}, frame_keyword("2DBEAM", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("2DBEAM", "G1", 0), frame_keyword("2DTRUSS", "G2", 3)};
    m.mp = {kFrameE, 0.3, 0.0, 0.0, 0.0, 0.0};
    m.gp = {kBeamA, kBeamI, 0.0, std::sqrt(2.0)};
}

inline LoadIndices load_flags(std::initializer_list<int> bytes)
{
    LoadIndices li{};
    for (int b : bytes)
        li.flag[b] = 1;
    return li;
}

inline NodeValueRecord node_values(std::int32_t node, std::initializer_list<double> v)
{
    NodeValueRecord r{};
    r.node = node;
    int i = 0;
    for (double x : v)
        r.value[i++] = x;
    for (; i < 6; ++i)
        r.value[i] = 0.0;
    return r;
}

// Prescribed values: 1e19 (not prescribed) except where given.
inline NodeValueRecord prescribed(std::int32_t node, int direction, double value)
{
    NodeValueRecord r{};
    r.node = node;
    for (double &x : r.value)
        x = 1e19;
    r.value[direction] = value;
    return r;
}

inline SuppressionRecord support(std::int32_t node, std::initializer_list<int> directions)
{
    SuppressionRecord r{};
    r.node = node;
    for (int d : directions)
        r.flag[d] = 1;
    return r;
}

// The global variables of a frame model.
inline GLV frame_glv(const TestModel &m, std::int32_t load_cases)
{
    GLV g;
    g[1] = m.node_count();
    g[7] = load_cases;
    g[24] = 2;
    g[27] = m.sup.empty() ? 0 : static_cast<std::int32_t>(m.sup.size() - 1);
    auto it = m.presd.find(1);
    g[28] = it == m.presd.end() ? 0 : static_cast<std::int32_t>(it->second.size() - 1);
    g[30] = static_cast<std::int32_t>(m.mp.size());
    g[31] = static_cast<std::int32_t>(m.gp.size());
    g[52] = static_cast<std::int32_t>(m.groups.size());
    g[71] = m.idx1.empty() ? 0 : static_cast<std::int32_t>(m.idx1.size() - 1);
    g[72] = m.idx2.empty() ? 0 : static_cast<std::int32_t>(m.idx2.size() - 1);
    return g;
}

// A plane grid of nx x ny nodes at unit spacing joined by 2DBEAM elements
// along both directions.
inline TestModel beam_grid(int nx, int ny)
{
    TestModel m;
    frame_properties(m);
    m.coords.assign(static_cast<std::size_t>(nx) * ny + 1, NodeTriple{0.0, 0.0, 0.0});
    auto node = [nx](int i, int j) { return j * nx + i + 1; };
    std::vector<std::pair<int, int>> members;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            m.coords[static_cast<std::size_t>(node(i, j))] = {static_cast<double>(i), static_cast<double>(j), 0.0};
            if (i + 1 < nx)
                members.push_back({node(i, j), node(i + 1, j)});
            if (j + 1 < ny)
                members.push_back({node(i, j), node(i, j + 1)});
        }
    m.groups.push_back(beam_group(members));
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 5})};
    return m;
}

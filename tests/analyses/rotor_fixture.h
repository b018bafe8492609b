// tests/analyses/rotor_fixture.h — a synthetic job for the rotor time
// integration that holds every node, group and freedom it refers to.
//
// Every named node lies at the origin and carries a nodal mass and three
// ground springs (3DSPTRAN along x, y and z to three ground nodes on the
// axes, which are supported and heavy, so that their penalties keep the
// step stable).  The support groups 73, 148, 223 and 298 hold nine 3DBEAM
// each of negligible stiffness from a supported base node to their node
// (value 5); group 303 holds one weak 3DSPTRAN along z, the contact point.  All other groups up to 302 are
// empty.  Load case 1 holds the static forces the caller lists.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "solver/analyses/rotor_integration.h"
#include "support/frame_models.h"
#include "support/model_writer.h"
#include "support/static_models.h"

// The running speed and the unbalance force of the integration.
inline constexpr double kOmega = 24.0 * std::numbers::pi;
inline const double kUnbalanceForce = 29.8112 * kOmega * kOmega;

struct RotorModel {
    TestModel model;
    GLV glv;
    std::map<int, double> spring;   // ground spring per named node (N/mm), mass 1 t
    std::vector<int> support_nodes;
};

// Static forces of load case 1: (node, freedom 0..2, value).
struct StaticForce {
    int node;
    int freedom;
    double value;
};

inline RotorModel rotor_model(const std::vector<StaticForce> &forces, const std::map<int, double> &springs = {})
{
    RotorModel r;
    TestModel &m = r.model;
    std::set<int> named;
    auto add = [&named](const std::int32_t *nodes, int count) {
        for (int k = 0; k < count; ++k)
            named.insert(nodes[k]);
    };
    int count = 0;
    const std::int32_t *list = displacement_output_nodes(count);
    add(list, count);
    list = diverse_output_nodes(count);
    add(list, count);
    list = acceleration_output_nodes(count);
    add(list, count);
    for (const StopSpringRow &s : kStopSprings)
        named.insert(s.node);
    for (int node : {1957, 1963, 3957, 3963, 4105, 4106})
        named.insert(node);
    for (int node : named)
        r.spring[node] = 1000.0;
    for (const auto &[node, k] : springs)
        r.spring[node] = k;

    // property sets: material 1 (beams), geometric 1 (beams), then one
    // spring set of 17 values per stiffness
    m.dim = 3;
    m.mp = {1e-3, 0.3, 0.0, 0.0, 0.0, 0.0};
    m.gp = {1.0, 1.0, 1.0, 1.0, 0.8, 0.8};
    m.idx1 = {KeywordEntry{}, frame_keyword("3DBEAM", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DBEAM", "G1", 0)};
    std::map<double, int> spring_set;
    auto spring_geometry = [&](double k) {
        auto it = spring_set.find(k);
        if (it != spring_set.end())
            return it->second;
        const int position = static_cast<int>(m.gp.size());
        for (int v = 0; v < 17; ++v)
            m.gp.push_back(v == 1 ? k : 0.0);
        const int number = static_cast<int>(m.idx2.size());
        m.idx2.push_back(frame_keyword("3DSPTRAN", ("G" + std::to_string(number)).c_str(), position));
        spring_set[k] = number;
        return number;
    };

    const int highest = 5005;
    m.coords.assign(highest + 1, NodeTriple{0.0, 0.0, 0.0});
    m.groups.assign(303, ModelGroup{"3DSPTRAN", 4, 2001, 0, 0, {}});
    m.nmass = {NodalMassRecord{}};
    m.sup = {SuppressionRecord{}};
    // the named nodes all lie at the origin, so that three ground nodes on
    // the axes serve every spring; 4106 (the upper node of the contact
    // point, at z = 1) has three of its own
    const int ground_nodes[2][3] = {{5000, 5001, 5002}, {5003, 5004, 5005}};
    m.coords[4106] = {0.0, 0.0, 1.0};
    for (int set = 0; set < 2; ++set)
        for (int d = 0; d < 3; ++d) {
            NodeTriple at{0.0, 0.0, set == 0 ? 0.0 : 1.0};
            at[static_cast<std::size_t>(d)] += 1.0;
            m.coords[static_cast<std::size_t>(ground_nodes[set][d])] = at;
            m.nmass.push_back({ground_nodes[set][d], 1000.0, {0.0, 0.0, 0.0}});
            m.sup.push_back(support(ground_nodes[set][d], {0, 1, 2}));
        }
    ModelGroup &ground = m.groups[0];
    for (const auto &[node, k] : r.spring) {
        m.nmass.push_back({node, 1.0, {0.0, 0.0, 0.0}});
        const int geometry = spring_geometry(k);
        for (int d = 0; d < 3; ++d)
            ground.elements.push_back({1, geometry, node, ground_nodes[node == 4106 ? 1 : 0][d]});
    }
    // the contact point: 4105 below 4106, joined by a weak spring in z
    m.groups[302].elements.push_back({1, spring_geometry(1e-6), 4105, 4106});
    // support groups: one base node (supported, heavy) to the support nodes
    const int orientation = 4999, base = 4601;
    m.coords[orientation] = {0.0, 0.0, -1000.0};
    m.coords[base] = {0.0, 600.0, 0.0};
    m.nmass.push_back({base, 1000.0, {1000.0, 1000.0, 1000.0}});
    m.sup.push_back(support(base, {0, 1, 2, 3, 4, 5}));
    int support_node = 4501;
    for (int group : {73, 148, 223, 298}) {
        ModelGroup &g = m.groups[static_cast<std::size_t>(group - 1)];
        g = ModelGroup{"3DBEAM", 7, 2002, 0, 0, {}};
        for (int e = 0; e < 9; ++e, ++support_node) {
            m.coords[static_cast<std::size_t>(support_node)] = {10.0 * (support_node - 4500), 500.0, 0.0};
            m.nmass.push_back({support_node, 1.0, {1.0, 1.0, 1.0}});
            g.elements.push_back({1, 1, base, 0, support_node, 0, orientation});
            r.support_nodes.push_back(support_node);
        }
    }
    auto by_node = [](const auto &a, const auto &b) { return a.node < b.node; };
    std::sort(m.nmass.begin() + 1, m.nmass.end(), by_node);
    std::sort(m.sup.begin() + 1, m.sup.end(), by_node);
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}};
    for (const StaticForce &f : forces) {
        NodeValueRecord v = node_values(f.node, {});
        v.value[f.freedom] = f.value;
        m.f[1].push_back(v);
    }
    if (forces.empty())
        m.f[1].push_back(node_values(1, {0.0}));
    r.glv = static_glv(m, 1, 3);
    r.glv[26] = 1;
    return r;
}

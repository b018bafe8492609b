// tests/equations/renumber_fixture.h — job folders for the renumbering
// tests: small truss graphs (chains, stars, separate pieces), the node
// graph of a model read straight from its description, and the bandwidth
// and profile of a numbering.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "equations/setup_fixture.h"
#include "solver/frame/node_coordinates.h"
#include "support/static_models.h"

// A plane truss job of n nodes (on a circle, so that no two coincide) and
// the listed bars; node 1 held.
inline StaticJob truss_graph_job(int n, const std::vector<std::pair<int, int>> &bars)
{
    TestModel m;
    frame_properties(m);
    m.coords.assign(static_cast<std::size_t>(n) + 1, NodeTriple{0.0, 0.0, 0.0});
    for (int k = 1; k <= n; ++k)
        m.coords[static_cast<std::size_t>(k)] = {std::cos(0.1 * k) * (1 + k), std::sin(0.1 * k) * (1 + k), 0.0};
    m.groups.push_back(truss_group(bars));
    m.sup = {SuppressionRecord{}, support(1, {0, 1})};
    return StaticJob{m, frame_glv(m, 0)};
}

inline std::vector<std::pair<int, int>> chain_bars(int first, int last)
{
    std::vector<std::pair<int, int>> bars;
    for (int k = first; k < last; ++k)
        bars.push_back({k, k + 1});
    return bars;
}

inline bool auxiliary_type(const std::string &type)
{
    return type == "DUMMY" || type == "HLINE2" || type == "HSURF3" || type == "HSURF4" || type == "HSURF6" ||
           type == "HSURF8";
}

// The neighbours of every counted node of a model (by input node number),
// each pair of distinct corner nodes of an element once, in the order the
// elements name them.
inline std::vector<std::vector<int>> model_neighbours(const TestModel &m)
{
    std::vector<std::vector<int>> nb(static_cast<std::size_t>(m.node_count()) + 1);
    for (const ModelGroup &g : m.groups) {
        if (auxiliary_type(g.eltype))
            continue;
        const int nodes = g.layout / 1000, step = g.layout % 1000;
        for (const auto &e : g.elements)
            for (int a = 0; a < nodes; ++a)
                for (int b = a + 1; b < nodes; ++b) {
                    const int x = e[static_cast<std::size_t>(2 + step * a)], y = e[static_cast<std::size_t>(2 + step * b)];
                    if (x == y || std::find(nb[static_cast<std::size_t>(x)].begin(), nb[static_cast<std::size_t>(x)].end(), y) !=
                                      nb[static_cast<std::size_t>(x)].end())
                        continue;
                    nb[static_cast<std::size_t>(x)].push_back(y);
                    nb[static_cast<std::size_t>(y)].push_back(x);
                }
    }
    return nb;
}

// Node bandwidth and profile (sum over the numbered nodes of their number
// minus the smallest among themselves and their neighbours, plus 1) of a
// numbering by input node (0: not numbered).
struct NodeMeasures {
    long long bandwidth = 0, profile = 0;
};

inline NodeMeasures node_measures(const std::vector<std::vector<int>> &nb, const std::vector<std::int32_t> &number)
{
    NodeMeasures out;
    for (std::size_t a = 1; a < nb.size(); ++a) {
        if (nb[a].empty())
            continue;
        long long lo = number[a];
        for (int b : nb[a]) {
            lo = std::min<long long>(lo, number[static_cast<std::size_t>(b)]);
            out.bandwidth = std::max<long long>(out.bandwidth, std::abs(number[a] - number[static_cast<std::size_t>(b)]));
        }
        out.profile += number[a] - lo + 1;
    }
    return out;
}

struct RenumberJob : SetupJob {
    StaticJob current;

    void write(const StaticJob &j, std::int32_t version = 3)
    {
        current = j;
        write_static_job(job, j, version);
        run_context.data_version = version;
        run_context.glv = j.glv;
    }
    bool rem_exists() const
    {
        std::string path;
        make_input_filename(path, job, "REM", run_context.data_version);
        return std::filesystem::exists(path);
    }
    std::vector<std::int32_t> rem() const
    {
        return read_renumbered_nodes(job.c_str(), current.glv[1], run_context.data_version);
    }
};

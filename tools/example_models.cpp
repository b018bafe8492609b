// tools/example_models.cpp — the models of make_example_job, built as
// StaticJob (model and global variables) for write_static_job.
#include "example_models.h"

#include <array>
#include <vector>

namespace {

// The share of node i (0 .. n) in a load spread evenly over n equal
// intervals: half an interval at either end, a whole one inside.
double tributary_share(int i, int n)
{
    // With n = 4 the shares are 0.125, 0.25, 0.25, 0.25 and 0.125, which add up to 1. Products of
    // two such shares over a grid therefore also add up to 1. n must not be zero.
    return (i == 0 || i == n ? 0.5 : 1.0) / n;
}

void material_values(TestModel &m, const ExampleMaterial &mat)
{
    m.mp = {mat.E, mat.nu, 0.0, 0.0, 0.0, 0.0};
}

std::vector<double> thickness_values(double t)
{
    return {t, t, t, t};
}

// Adds the force (fx, fy, fz) at node to load case 1, merging with a force
// already there.
void add_node_force(TestModel &m, int node, double fx, double fy, double fz)
{
    auto &list = m.f[1];
    // Record 0 is a placeholder and real records start at index 1, so an empty list gets its
    // placeholder before the first force. The search below skips it.
    if (list.empty())
        list.push_back(NodeValueRecord{});
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i].node == node) {
            list[i].value[0] += fx;
            list[i].value[1] += fy;
            list[i].value[2] += fz;
            return;
        }
    list.push_back(node_values(node, {fx, fy, fz}));
}

// Call this last: the job receives a copy of m, and its global variables are computed from that
// copy, so later changes to m do not reach the job.
StaticJob finish(TestModel &m, std::int32_t dimension)
{
    m.li = {LoadIndices{}, load_flags({0})};
    StaticJob j;
    j.model = m;
    j.glv = static_glv(j.model, 1, dimension);
    return j;
}

}  // namespace

StaticJob beam_example(const BeamExample &p)
{
    StaticJob j = cantilever_3DBEAM_job(p.elements, p.length, p.force, p.section);
    if (!p.simply_supported)
        return j;
    // The integer division puts the force at mid-span only for an even n: 10 elements give node 6,
    // while 5 would give node 3, at 0.4 of the length.
    const int n = p.elements;
    j.model.sup = {SuppressionRecord{}, support(1, {0, 1, 2, 3}), support(n + 1, {1, 2})};
    j.model.f[1] = {NodeValueRecord{}, node_values(n / 2 + 1, {0.0, p.force})};
    // The global variables were computed for the clamped model, so they are computed again once
    // supports and load are replaced.
    j.glv = static_glv(j.model, 1, 3);
    return j;
}

StaticJob strip_example(const StripExample &p)
{
    TestModel m;
    m.dim = 2;
    m.idx1 = {KeywordEntry{}, frame_keyword("2DPS4", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("2DPS4", "G1", 0)};
    material_values(m, p.material);
    m.gp = thickness_values(p.thickness);
    const int px = p.nx + 1, py = p.ny + 1;
    auto node = [px](int i, int j) { return j * px + i + 1; };
    // Nodes count from 1, so the array has one extra entry and index 0 stays unused.
    m.coords.assign(static_cast<std::size_t>(px) * py + 1, NodeTriple{0.0, 0.0, 0.0});
    for (int j = 0; j < py; ++j)
        for (int i = 0; i < px; ++i)
            m.coords[static_cast<std::size_t>(node(i, j))] = {p.length * i / p.nx, p.height * j / p.ny, 0.0};
    ModelGroup g;
    g.eltype = "2DPS4";
    g.values_per_element = 6;
    g.layout = 4001;
    // Each element lists two leading values and its four corners counter-clockwise, together the 6
    // of values_per_element. With nx = 40 the first element has nodes 1, 2, 43, 42.
    for (int j = 0; j < p.ny; ++j)
        for (int i = 0; i < p.nx; ++i)
            g.elements.push_back({1, 1, node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)});
    m.groups.push_back(g);
    m.sup = {SuppressionRecord{}};
    for (int j = 0; j < py; ++j) {
        // Exactly one roller node also holds uy, which stops rigid sliding along the edge without
        // hindering contraction. For odd ny it lies below mid-height: ny = 5 picks row 2.
        if (p.clamped || j == p.ny / 2)
            m.sup.push_back(support(node(0, j), {0, 1}));
        else
            m.sup.push_back(support(node(0, j), {0}));
    }
    for (int j = 0; j < py; ++j) {
        const double share = p.force * tributary_share(j, p.ny);
        add_node_force(m, node(p.nx, j), p.bending ? 0.0 : share, p.bending ? share : 0.0, 0.0);
    }
    return finish(m, 2);
}

StaticJob block_example(const BlockExample &p)
{
    TestModel m;
    m.dim = 3;
    m.idx1 = {KeywordEntry{}, frame_keyword("3DSOL8", "M1", 0)};
    m.idx2 = {KeywordEntry{}};
    material_values(m, p.material);
    const int px = p.nx + 1, py = p.ny + 1, pz = p.nz + 1;
    auto node = [px, py](int i, int k, int l) { return (l * py + k) * px + i + 1; };
    m.coords.assign(static_cast<std::size_t>(px) * py * pz + 1, NodeTriple{0.0, 0.0, 0.0});
    for (int l = 0; l < pz; ++l)
        for (int k = 0; k < py; ++k)
            for (int i = 0; i < px; ++i)
                m.coords[static_cast<std::size_t>(node(i, k, l))] = {p.lx * i / p.nx, p.ly * k / p.ny,
                                                                     p.lz * l / p.nz};
    ModelGroup g;
    g.eltype = "3DSOL8";
    g.values_per_element = 10;
    g.layout = 8001;
    // The four nodes of the lower z face come first, then those above them in the same order. With
    // nx = 8 and ny = 2 the first element has nodes 1, 2, 11, 10, 28, 29, 38, 37.
    for (int l = 0; l < p.nz; ++l)
        for (int k = 0; k < p.ny; ++k)
            for (int i = 0; i < p.nx; ++i)
                g.elements.push_back({1, 0, node(i, k, l), node(i + 1, k, l), node(i + 1, k + 1, l),
                                      node(i, k + 1, l), node(i, k, l + 1), node(i + 1, k, l + 1),
                                      node(i + 1, k + 1, l + 1), node(i, k + 1, l + 1)});
    m.groups.push_back(g);
    m.sup = {SuppressionRecord{}};
    for (int l = 0; l < pz; ++l)
        for (int k = 0; k < py; ++k) {
            // Holding ux over the face leaves sliding in y and z and rotation about x. The origin
            // node stops the sliding, and uz at the second corner stops the rotation.
            if (p.clamped || (k == 0 && l == 0))
                m.sup.push_back(support(node(0, k, l), {0, 1, 2}));
            else if (k == p.ny && l == 0)
                m.sup.push_back(support(node(0, k, l), {0, 2}));
            else
                m.sup.push_back(support(node(0, k, l), {0}));
        }
    // For 1000 N on a 2 x 2 face, each corner gets 62.5, each mid-edge node 125 and the centre
    // 250, again 1000 in total.
    for (int l = 0; l < pz; ++l)
        for (int k = 0; k < py; ++k) {
            const double share = p.force * tributary_share(k, p.ny) * tributary_share(l, p.nz);
            add_node_force(m, node(p.nx, k, l), p.bending ? 0.0 : share, 0.0, p.bending ? share : 0.0);
        }
    StaticJob j = finish(m, 3);
    // This has to follow finish, which fills glv as a whole.
    j.glv[72] = 0;
    return j;
}

StaticJob plate_example(const PlateExample &p)
{
    TestModel m;
    m.dim = 3;
    m.idx1 = {KeywordEntry{}, frame_keyword("3DSH4", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DSH4", "G1", 0)};
    material_values(m, p.material);
    m.gp = thickness_values(p.thickness);
    const int px = p.nx + 1, py = p.ny + 1;
    auto node = [px](int i, int k) { return k * px + i + 1; };
    m.coords.assign(static_cast<std::size_t>(px) * py + 1, NodeTriple{0.0, 0.0, 0.0});
    for (int k = 0; k < py; ++k)
        for (int i = 0; i < px; ++i)
            m.coords[static_cast<std::size_t>(node(i, k))] = {p.a * i / p.nx, p.b * k / p.ny, 0.0};
    ModelGroup g;
    g.eltype = "3DSH4";
    g.values_per_element = 6;
    g.layout = 4001;
    for (int k = 0; k < p.ny; ++k)
        for (int i = 0; i < p.nx; ++i)
            g.elements.push_back({1, 1, node(i, k), node(i + 1, k), node(i + 1, k + 1), node(i, k + 1)});
    m.groups.push_back(g);
    m.sup = {SuppressionRecord{}};
    for (int k = 0; k < py; ++k)
        for (int i = 0; i < px; ++i) {
            // One pass over the grid that skips interior nodes gives each corner a single support
            // record, although it belongs to two edges.
            if (i != 0 && i != p.nx && k != 0 && k != p.ny)
                continue;
            if (p.clamped)
                m.sup.push_back(support(node(i, k), {0, 1, 2, 3, 4, 5}));
            else
                m.sup.push_back(support(node(i, k), {0, 1, 2, 5}));
        }
    // Edge nodes receive their share too, so the applied forces add up to the full pressure load.
    // On the default 8 x 8 mesh an interior node gets 15.625 N and a corner a quarter of that.
    const double total = p.pressure * p.a * p.b;
    for (int k = 0; k < py; ++k)
        for (int i = 0; i < px; ++i)
            add_node_force(m, node(i, k), 0.0, 0.0, total * tributary_share(i, p.nx) * tributary_share(k, p.ny));
    return finish(m, 3);
}

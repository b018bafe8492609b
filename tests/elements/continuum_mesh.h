// tests/elements/continuum_mesh.h — small meshes for the tests of the plane,
// axisymmetric and solid elements and the patch-test driver.
//
// A mesh is built on a structured grid of nx x ny (x nz) cells whose inner
// corner nodes are moved by a fixed pseudo-random amount, so the elements
// are general quadrilaterals and hexahedra.  Nodes live on the doubled index
// grid: corners at even indices, mid-edge nodes of the quadratic types at the
// midpoint index of their two corners (placed at the midpoint of the moved
// corners, so edges stay straight).  The patch test prescribes a linear field
// on the boundary nodes, solves for the inner ones with a dense solve and
// reports the largest deviation from the field.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "element_test_model.h"
#include "solver/elements/element_types.h"
#include "solver/elements/stiffness_dispatch.h"
#include "support/dense_system.h"

using Point3 = std::array<double, 3>;
using Field = std::function<Point3(const Point3 &)>;

struct ContinuumMesh {
    int d = 2;                                  // coordinates per node
    std::array<int, 3> ncell{1, 1, 1};          // cells per direction
    std::array<double, 3> size{1.0, 1.0, 1.0};  // domain lengths
    double jitter = 0.0;                        // inner-corner move, fraction of a cell
    std::function<Point3(const Point3 &)> map;  // optional map of every position

    std::vector<Point3> xyz{Point3{}};          // [1..nnode]
    std::vector<char> boundary{0};              // [1..nnode]
    std::map<std::array<int, 3>, int> by_index; // doubled grid index -> node
    std::vector<std::vector<int>> elements;     // node lists, element order

    int nnode() const { return static_cast<int>(xyz.size()) - 1; }

    // Position of the corner with grid index (i, j, k), moved when inner.
    Point3 corner_position(int i, int j, int k) const
    {
        Point3 p{size[0] * i / ncell[0], size[1] * j / ncell[1], d == 3 ? size[2] * k / ncell[2] : 0.0};
        const bool inner = i > 0 && i < ncell[0] && j > 0 && j < ncell[1] && (d == 2 || (k > 0 && k < ncell[2]));
        if (inner && jitter > 0.0) {
            // fixed pseudo-random offsets in [-1, 1]
            const unsigned h = 2654435761u * static_cast<unsigned>(i * 73856093 ^ j * 19349663 ^ k * 83492791);
            const double r[3] = {((h >> 3) % 1000) / 499.5 - 1.0, ((h >> 13) % 1000) / 499.5 - 1.0,
                                 ((h >> 23) % 1000) / 499.5 - 1.0};
            for (int a = 0; a < d; ++a)
                p[a] += jitter * r[a] * size[a] / ncell[a];
        }
        return p;
    }

    // The node at doubled index I (created once): the midpoint of the
    // corners a and b (doubled indices, a + b = 2 I); a == b for a corner.
    int node_between(const std::array<int, 3> &a, const std::array<int, 3> &b)
    {
        const std::array<int, 3> I{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        auto it = by_index.find(I);
        if (it != by_index.end())
            return it->second;
        const Point3 pa = corner_position(a[0] / 2, a[1] / 2, a[2] / 2);
        const Point3 pb = corner_position(b[0] / 2, b[1] / 2, b[2] / 2);
        Point3 p{(pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2, (pa[2] + pb[2]) / 2};
        if (map)
            p = map(p);
        bool edge = false;
        for (int c = 0; c < d; ++c)
            edge = edge || I[c] == 0 || I[c] == 2 * ncell[c];
        xyz.push_back(p);
        boundary.push_back(edge ? 1 : 0);
        by_index[I] = nnode();
        return nnode();
    }
    int corner(int i, int j, int k = 0)
    {
        const std::array<int, 3> a{2 * i, 2 * j, 2 * k};
        return node_between(a, a);
    }
    int mid(int i1, int j1, int k1, int i2, int j2, int k2)
    {
        return node_between({2 * i1, 2 * j1, 2 * k1}, {2 * i2, 2 * j2, 2 * k2});
    }
};

// Plane meshes: kind 3 (triangles), 4 (quadrilaterals) or 8 (eight-node).
inline ContinuumMesh plane_mesh(int kind, int nx, int ny, double lx, double ly, double jitter,
                                double x0 = 0.0)
{
    ContinuumMesh m;
    m.d = 2;
    m.ncell = {nx, ny, 1};
    m.size = {lx, ly, 1.0};
    m.jitter = jitter;
    if (x0 != 0.0)
        m.map = [x0](const Point3 &p) { return Point3{p[0] + x0, p[1], p[2]}; };
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            // library order: (+,+), (-,+), (-,-), (+,-)
            const int c[4][2] = {{i + 1, j + 1}, {i, j + 1}, {i, j}, {i + 1, j}};
            if (kind == 3) {
                m.elements.push_back({m.corner(i, j), m.corner(i + 1, j), m.corner(i + 1, j + 1)});
                m.elements.push_back({m.corner(i, j), m.corner(i + 1, j + 1), m.corner(i, j + 1)});
                continue;
            }
            std::vector<int> e;
            for (auto &q : c)
                e.push_back(m.corner(q[0], q[1]));
            if (kind == 8)
                for (int s = 0; s < 4; ++s)
                    e.push_back(m.mid(c[s][0], c[s][1], 0, c[(s + 1) % 4][0], c[(s + 1) % 4][1], 0));
            m.elements.push_back(e);
        }
    return m;
}

// Solid meshes: kind 4 (tetrahedra), 6 / 15 (wedges), 8 / 20 (hexahedra).
inline ContinuumMesh solid_mesh(int kind, int n, double jitter,
                                std::function<Point3(const Point3 &)> map = nullptr,
                                std::array<double, 3> size = {1.0, 1.0, 1.0})
{
    ContinuumMesh m;
    m.d = 3;
    m.ncell = {n, n, n};
    m.size = size;
    m.jitter = jitter;
    m.map = std::move(map);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                if (kind == 4) {
                    // six tetrahedra along the cell diagonal, one per axis order
                    static const int order[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
                    for (auto &o : order) {
                        std::array<int, 3> v{i, j, k};
                        std::vector<int> e{m.corner(v[0], v[1], v[2])};
                        for (int s = 0; s < 3; ++s) {
                            ++v[o[s]];
                            e.push_back(m.corner(v[0], v[1], v[2]));
                        }
                        m.elements.push_back(e);
                    }
                } else if (kind == 6 || kind == 15) {
                    // two prisms over the triangles of the cell's xy face
                    const int tri[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}}, {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
                    for (auto &t : tri) {
                        std::vector<int> e;
                        for (int lev : {k, k + 1})
                            for (auto &q : t)
                                e.push_back(m.corner(q[0], q[1], lev));
                        if (kind == 15) {
                            for (int lev : {k, k + 1})
                                for (int s = 0; s < 3; ++s)
                                    e.push_back(m.mid(t[s][0], t[s][1], lev, t[(s + 1) % 3][0], t[(s + 1) % 3][1], lev));
                            for (auto &q : t)
                                e.push_back(m.mid(q[0], q[1], k, q[0], q[1], k + 1));
                        }
                        m.elements.push_back(e);
                    }
                } else {
                    // faces zeta = +1 (k + 1) then zeta = -1 (k), each (+,+), (-,+), (-,-), (+,-)
                    const int c[4][2] = {{i + 1, j + 1}, {i, j + 1}, {i, j}, {i + 1, j}};
                    std::vector<int> e;
                    for (int lev : {k + 1, k})
                        for (auto &q : c)
                            e.push_back(m.corner(q[0], q[1], lev));
                    if (kind == 20) {
                        for (int lev : {k + 1, k})
                            for (int s = 0; s < 4; ++s)
                                e.push_back(m.mid(c[s][0], c[s][1], lev, c[(s + 1) % 4][0], c[(s + 1) % 4][1], lev));
                        for (auto &q : c)
                            e.push_back(m.mid(q[0], q[1], k + 1, q[0], q[1], k));
                    }
                    m.elements.push_back(e);
                }
            }
    return m;
}

// Installs the mesh in model with one material and, when geo is not empty,
// one geometric property; returns the element numbers.
inline std::vector<std::int64_t> install_mesh(ElementTestModel &model, const ContinuumMesh &mesh, std::int32_t code,
                                              int mat, int geo)
{
    for (int k = 1; k <= mesh.nnode(); ++k)
        model.node(mesh.xyz[k][0], mesh.xyz[k][1], mesh.xyz[k][2]);
    std::vector<std::int64_t> ids;
    int e = 0;
    for (const auto &nodes : mesh.elements) {
        std::vector<std::int32_t> w{code, mat, geo};
        w.insert(w.end(), nodes.begin(), nodes.end());
        w.push_back(1);
        w.push_back(++e);
        ids.push_back(add_element_record(w.data(), static_cast<std::int32_t>(w.size())));
    }
    return ids;
}

// Assembles the elements' form_lin_stiffness into a dense matrix over all
// nf freedoms of every node (freedom f of node k at (k - 1) nf + f).
inline DenseSystem assemble_all(const ContinuumMesh &mesh, const std::vector<std::int64_t> &ids, int nf)
{
    DenseSystem K(mesh.nnode() * nf);
    for (std::size_t e = 0; e < ids.size(); ++e) {
        const packed_element_matrix ke = form_lin_stiffness(ids[e]);
        std::vector<int> eq{0};
        for (int k : mesh.elements[e])
            for (int f = 1; f <= nf; ++f)
                eq.push_back((k - 1) * nf + f);
        assemble_packed(K, ke, eq.data());
    }
    return K;
}

// Patch test: prescribes field on the boundary nodes, solves K u = 0 for the
// inner nodes and returns max |u - field| over them relative to the largest
// field value.
inline double patch_error(const ContinuumMesh &mesh, const DenseSystem &K, int nf, const Field &field)
{
    const int n = mesh.nnode() * nf;
    std::vector<double> exact(n + 1, 0.0);
    double scale = 0.0;
    for (int k = 1; k <= mesh.nnode(); ++k) {
        const Point3 u = field(mesh.xyz[k]);
        for (int f = 1; f <= nf; ++f) {
            exact[(k - 1) * nf + f] = u[f - 1];
            scale = std::fmax(scale, std::fabs(u[f - 1]));
        }
    }
    std::vector<int> free_eq(n + 1, 0);
    int nfree = 0;
    for (int k = 1; k <= mesh.nnode(); ++k)
        for (int f = 1; f <= nf; ++f)
            if (!mesh.boundary[k])
                free_eq[(k - 1) * nf + f] = ++nfree;
    DenseSystem A(nfree);
    std::vector<double> b(nfree + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        if (free_eq[i] == 0)
            continue;
        for (int j = 1; j <= n; ++j) {
            if (free_eq[j] != 0)
                A(free_eq[i], free_eq[j]) = K(i, j);
            else
                b[free_eq[i]] -= K(i, j) * exact[j];
        }
    }
    const std::vector<double> x = dense_solve(A, b);
    double err = 0.0;
    for (int i = 1; i <= n; ++i)
        if (free_eq[i] != 0)
            err = std::fmax(err, std::fabs(x[free_eq[i]] - exact[i]));
    return err / scale;
}

// u^T K u for a full dense matrix and a 1-based vector.
inline double energy(const DenseSystem &K, const std::vector<double> &u)
{
    const std::vector<double> Ku = dense_multiply(K, u);
    double s = 0.0;
    for (int i = 1; i <= K.n; ++i)
        s += u[i] * Ku[i];
    return s;
}

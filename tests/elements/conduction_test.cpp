// Conduction and convection kernels: the stored-rule matrices of a 2DPN3
// triangle and a 2DPN4 square, reversed node orders, the convection of an
// axisymmetric BOUND2, slabs and a wall with a film coefficient solved in
// the test against their linear temperature profiles, a hollow cylinder
// converging to its logarithmic profile, and the stops.
#include "solver/elements/conduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "continuum_mesh.h"
#include "element_test_model.h"
#include "solver/elements/plane_elements.h"

namespace {

const double kPi = std::acos(-1.0);
const double kG = kGauss2Point;
const double kPts[2] = {kG, -kG};

// Node arrays of an element from points.
struct Nodes {
    std::vector<double> x{0.0}, y{0.0}, z{0.0};
    explicit Nodes(const std::vector<Point3> &p)
    {
        for (const Point3 &q : p) {
            x.push_back(q[0]);
            y.push_back(q[1]);
            z.push_back(q[2]);
        }
    }
    int n() const { return static_cast<int>(x.size()) - 1; }
};

// The conduction matrix of one element with the points and weights of its
// type, as the conduction set-up forms it: kind 3 (2DPS3 / 2DPN3), 4
// (2DPS4 / 2DPN4), -3 (AXSOL3), -4 (AXSOL4), -40 (AXSOL4 orthotropic with
// k_z = 2 k), 104 (3DSOL4), 6 (3DSOL6), 8 (3DSOL8); t the node thicknesses.
std::vector<double> conduction(int kind, const Nodes &e, double k, const std::vector<double> &t = {})
{
    std::vector<double> K(packed_size(e.n()), 0.0);
    std::vector<double> th(static_cast<std::size_t>(e.n()) + 1, 1.0);
    for (std::size_t i = 0; i < t.size(); ++i)
        th[i + 1] = t[i];
    const double *x = e.x.data(), *y = e.y.data(), *z = e.z.data();
    switch (kind) {
    case 3:
        for (const auto &p : kTriangle4)
            form_ip_conduction_2DPS3(K.data(), p[0], p[1], x, y, th.data(), k, p[2]);
        break;
    case -3:
        for (const auto &p : kTriangle4)
            form_ip_conduction_AXSOL3(K.data(), p[0], p[1], x, y, k, p[2]);
        break;
    case 4:
    case -4:
    case -40:
        for (double xi : kPts)
            for (double eta : kPts) {
                if (kind == 4)
                    form_ip_conduction_2DPS4(K.data(), xi, eta, x, y, th.data(), k);
                else if (kind == -4)
                    form_ip_conduction_AXSOL4(K.data(), xi, eta, x, y, k);
                else
                    form_ip_conduction_AXSOL4_ortho(K.data(), xi, eta, x, y, k, 2.0 * k);
            }
        break;
    case 104:
        form_ip_conduction_3DSOL4(K.data(), x, y, z, k);
        break;
    case 6:
        for (double zeta : kPts)
            for (const auto &p : kTriangle4)
                form_ip_conduction_3DSOL6(K.data(), p[0], p[1], zeta, p[2], x, y, z, k);
        break;
    case 8:
        for (double xi : kPts)
            for (double eta : kPts)
                for (double zeta : kPts)
                    form_ip_conduction_3DSOL8(K.data(), xi, eta, zeta, x, y, z, k);
        break;
    default:
        ADD_FAILURE() << "kind " << kind;
    }
    return K;
}

// Convection of one BOUND2 (plane thickness t or axisymmetric), SURF3, SURF4.
std::vector<double> bound2(const Nodes &e, double t, double h, int dimension)
{
    std::vector<double> K(packed_size(2), 0.0);
    const double tt[3] = {0, t, t}, hh[3] = {0, h, h};
    for (double xi : kPts)
        form_convection_BOUND2(K.data(), xi, e.x.data(), e.y.data(), tt, hh, dimension);
    return K;
}

double full(const std::vector<double> &K, int n, int i, int j) { return K[static_cast<std::size_t>(packed_index(i, j, n))]; }

std::vector<Point3> mesh_points(const ContinuumMesh &m, const std::vector<int> &nodes)
{
    std::vector<Point3> p;
    for (int k : nodes)
        p.push_back(m.xyz[static_cast<std::size_t>(k)]);
    return p;
}

// Assembles the conduction matrices of every element of a mesh.
DenseSystem assemble_conduction(const ContinuumMesh &m, int kind, double k)
{
    DenseSystem K(m.nnode());
    for (const auto &nodes : m.elements) {
        const Nodes e(mesh_points(m, nodes));
        const std::vector<double> Ke = conduction(kind, e, k, std::vector<double>(nodes.size(), 0.3));
        for (int i = 1; i <= e.n(); ++i)
            for (int j = 1; j <= e.n(); ++j)
                K(nodes[i - 1], nodes[j - 1]) += full(Ke, e.n(), i, j);
    }
    return K;
}

// Solves K T = b with the temperatures of the nodes where fixed(k) gives a
// value prescribed; returns T of every node.
std::vector<double> solve_with_prescribed(const DenseSystem &K, const std::vector<double> &b,
                                          const std::function<bool(int, double &)> &fixed)
{
    const int n = K.n;
    std::vector<double> T(n + 1, 0.0);
    std::vector<int> eq(n + 1, 0);
    int nf = 0;
    for (int i = 1; i <= n; ++i) {
        double v;
        if (fixed(i, v))
            T[i] = v;
        else
            eq[i] = ++nf;
    }
    DenseSystem A(nf);
    std::vector<double> r(nf + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        if (!eq[i])
            continue;
        r[eq[i]] += b[i];
        for (int j = 1; j <= n; ++j) {
            if (eq[j])
                A(eq[i], eq[j]) = K(i, j);
            else
                r[eq[i]] -= K(i, j) * T[j];
        }
    }
    const std::vector<double> x = dense_solve(A, r);
    for (int i = 1; i <= n; ++i)
        if (eq[i])
            T[i] = x[eq[i]];
    return T;
}

} // namespace

// The stored rule constants: a 2DPN3 right triangle gives the exact matrix
// scaled by twice the weight sum 0.49999999999999806; the 2DPN4 unit square
// 2/3, -1/6 and -1/3 to 15 digits.
TEST(Conduction, StoredRuleMatrices)
{
    const Nodes tri({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const std::vector<double> K3 = conduction(3, tri, 1.0);
    const double want3[7] = {0, 0.9999999999999961, -0.49999999999999806, -0.49999999999999806, 0.49999999999999806,
                             0.0, 0.49999999999999806};
    for (int i = 1; i <= 6; ++i)
        EXPECT_NEAR(K3[static_cast<std::size_t>(i)], want3[i], 2e-16) << i;
    EXPECT_GT(std::fabs(K3[1] - 1.0), 1e-15);   // not the exact value

    const Nodes sq({{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}});
    const std::vector<double> K4 = conduction(4, sq, 1.0);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            const int gap = std::abs(i - j);
            const double want = i == j ? 2.0 / 3.0 : gap == 2 ? -1.0 / 3.0 : -1.0 / 6.0;
            EXPECT_NEAR(full(K4, 4, i, j), want, 1e-15) << i << "," << j;
        }

    // the tetrahedron is exact: k V grad N_i . grad N_j
    const Nodes tet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    const std::vector<double> K104 = conduction(104, tet, 3.0);
    EXPECT_DOUBLE_EQ(full(K104, 4, 1, 1), 3.0 * 3.0 / 6.0);
    EXPECT_DOUBLE_EQ(full(K104, 4, 1, 2), -3.0 / 6.0);
    EXPECT_DOUBLE_EQ(full(K104, 4, 2, 2), 3.0 / 6.0);
    EXPECT_EQ(full(K104, 4, 2, 3), 0.0);
}

// A reversed node order (negative det J) gives the same matrix, for every
// conduction kernel and both surfaces.
TEST(Conduction, ReversedNodeOrder)
{
    struct Case {
        int kind;
        std::vector<Point3> p;
        std::vector<int> reversed;   // new node i takes old node reversed[i - 1]
    } cases[] = {
        {3, {{0.1, 0.2, 0}, {1.3, 0.1, 0}, {0.4, 1.1, 0}}, {3, 2, 1}},
        {-3, {{1.1, 0.2, 0}, {2.3, 0.1, 0}, {1.4, 1.1, 0}}, {3, 2, 1}},
        {4, {{1.2, 1.1, 0}, {0.1, 0.9, 0}, {0.0, 0.0, 0}, {1.0, 0.1, 0}}, {4, 3, 2, 1}},
        {-4, {{2.2, 1.1, 0}, {1.1, 0.9, 0}, {1.0, 0.0, 0}, {2.0, 0.1, 0}}, {4, 3, 2, 1}},
        {-40, {{2.2, 1.1, 0}, {1.1, 0.9, 0}, {1.0, 0.0, 0}, {2.0, 0.1, 0}}, {4, 3, 2, 1}},
        {104, {{0, 0, 0}, {1.2, 0.1, 0}, {0.1, 0.9, 0.1}, {0.2, 0.3, 1.1}}, {2, 1, 3, 4}},
        {6, {{0, 0, 0}, {1, 0.1, 0}, {0.1, 1, 0}, {0, 0, 1.2}, {1.1, 0.1, 1}, {0.1, 1, 1.1}}, {4, 5, 6, 1, 2, 3}},
        {8,
         {{1, 1, 1.1}, {0, 1, 1}, {0, 0, 1}, {1.1, 0, 1}, {1, 1, 0}, {0, 1.2, 0}, {0, 0, 0}, {1, 0, 0.1}},
         {5, 6, 7, 8, 1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<Point3> r;
        for (int i : c.reversed)
            r.push_back(c.p[static_cast<std::size_t>(i - 1)]);
        const Nodes a(c.p), b(r);
        const int n = a.n();
        std::vector<double> t, tr;
        for (int i = 1; i <= n; ++i)
            t.push_back(0.5 + 0.1 * i);
        for (int i : c.reversed)
            tr.push_back(t[static_cast<std::size_t>(i - 1)]);
        const std::vector<double> Ka = conduction(c.kind, a, 2.0, t), Kb = conduction(c.kind, b, 2.0, tr);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                EXPECT_NEAR(full(Kb, n, i, j), full(Ka, n, c.reversed[i - 1], c.reversed[j - 1]), 1e-13)
                    << i << "," << j;
    }
    // surfaces: the integral of h N_i N_j over the area sums to h A
    const double h[5] = {0, 2.0, 2.0, 2.0, 2.0};
    const double x[5] = {0, 0, 2, 2, 0}, y[5] = {0, 0, 0, 1.5, 1.5}, z[5] = {0, 1, 1, 1, 1};
    std::vector<double> S4(packed_size(4), 0.0), S3(packed_size(3), 0.0);
    for (double xi : kPts)
        for (double eta : kPts)
            form_ip_convection_SURF4(S4.data(), xi, eta, x, y, z, h);
    for (const auto &p : kTriangle4)
        form_ip_convection_SURF3(S3.data(), p[0], p[1], x, y, z, h, p[2]);
    double sum4 = 0.0, sum3 = 0.0;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            sum4 += full(S4, 4, i, j);
            if (i <= 3 && j <= 3)
                sum3 += full(S3, 3, i, j);
        }
    EXPECT_NEAR(sum4, 2.0 * 3.0, 1e-13);
    EXPECT_NEAR(sum3, 2.0 * 1.5, 1e-13);
}

// BOUND2 in an axisymmetric job at radius r0: 2 pi r0 h L (1/3, 1/6, 1/3);
// in a plane job the thickness takes the place of 2 pi r; coincident nodes
// stop.
TEST(Conduction, Bound2)
{
    const double r0 = 2.5, h = 3.0, L = 0.4;
    const Nodes e({{r0, 1.0, 0}, {r0, 1.0 + L, 0}});
    const std::vector<double> K = bound2(e, 7.0, h, 1);
    const double c = 2.0 * kPi * r0 * h * L;
    EXPECT_NEAR(K[1], c / 3.0, 1e-14 * c);
    EXPECT_NEAR(K[2], c / 6.0, 1e-14 * c);
    EXPECT_NEAR(K[3], c / 3.0, 1e-14 * c);
    const std::vector<double> P = bound2(e, 0.7, h, 2);
    EXPECT_NEAR(P[1], 0.7 * h * L / 3.0, 1e-15);
    EXPECT_NEAR(P[2], 0.7 * h * L / 6.0, 1e-15);
    const Nodes point({{1.0, 1.0, 0}, {1.0, 1.0, 0}});
    EXPECT_EQ(stop_message([&] { bound2(point, 1.0, 1.0, 2); }), "Boundary element with zero length!!");
}

// Slabs of every conduction type (general elements, temperatures given on
// x = 0 and x = 1, all other faces insulated) reproduce the linear profile
// to rounding; so does a wall whose outer face loses heat through a film
// coefficient (BOUND2) to a fluid.
TEST(Conduction, SlabsAndWallReproduceLinearProfiles)
{
    const double T0 = 20.0, T1 = -5.0, k = 1.7;
    struct Case {
        int kind;
        ContinuumMesh mesh;
    } cases[] = {
        {3, plane_mesh(3, 4, 2, 1.0, 0.6, 0.2)},
        {4, plane_mesh(4, 4, 2, 1.0, 0.6, 0.2)},
        {104, solid_mesh(4, 2, 0.2)},
        {6, solid_mesh(6, 2, 0.2)},
        {8, solid_mesh(8, 2, 0.2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const DenseSystem K = assemble_conduction(c.mesh, c.kind, k);
        const std::vector<double> b(K.n + 1, 0.0);
        const std::vector<double> T = solve_with_prescribed(K, b, [&](int i, double &v) {
            const double x = c.mesh.xyz[static_cast<std::size_t>(i)][0];
            if (x == 0.0 || x == 1.0) {
                v = x == 0.0 ? T0 : T1;
                return true;
            }
            return false;
        });
        for (int i = 1; i <= K.n; ++i)
            EXPECT_NEAR(T[i], T0 + (T1 - T0) * c.mesh.xyz[static_cast<std::size_t>(i)][0], 1e-13 * T0) << i;
    }

    // wall 0 <= x <= Lw, T_in at x = 0, film h to the fluid T_f at x = Lw
    const double Lw = 1.0, h = 4.0, Tin = 30.0, Tf = 10.0;
    const ContinuumMesh m = plane_mesh(4, 5, 2, Lw, 0.6, 0.0);
    DenseSystem K = assemble_conduction(m, 4, k);
    std::vector<double> b(K.n + 1, 0.0);
    std::vector<int> outer;
    for (int i = 1; i <= m.nnode(); ++i)
        if (m.xyz[static_cast<std::size_t>(i)][0] == Lw)
            outer.push_back(i);
    std::sort(outer.begin(), outer.end(), [&](int a, int c2) {
        return m.xyz[static_cast<std::size_t>(a)][1] < m.xyz[static_cast<std::size_t>(c2)][1];
    });
    for (std::size_t s = 0; s + 1 < outer.size(); ++s) {
        const int a = outer[s], c2 = outer[s + 1];
        const Nodes e(mesh_points(m, {a, c2}));
        const std::vector<double> Kc = bound2(e, 0.3, h, 2);
        const int ids[3] = {0, a, c2};
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 2; ++j) {
                K(ids[i], ids[j]) += full(Kc, 2, i, j);
                b[static_cast<std::size_t>(ids[i])] += full(Kc, 2, i, j) * Tf;   // the fluid's load
            }
    }
    const std::vector<double> T = solve_with_prescribed(K, b, [&](int i, double &v) {
        v = Tin;
        return m.xyz[static_cast<std::size_t>(i)][0] == 0.0;
    });
    const double q = (Tin - Tf) / (Lw / k + 1.0 / h);
    for (int i = 1; i <= K.n; ++i)
        EXPECT_NEAR(T[i], Tin - q * m.xyz[static_cast<std::size_t>(i)][0] / k, 1e-13 * Tin) << i;
}

// A hollow cylinder a <= r <= b of AXSOL4 rings (also the orthotropic
// kernel, whose axial conductivity plays no part) converges at second order
// to T1 + (T2 - T1) ln(r/a) / ln(b/a).
TEST(Conduction, HollowCylinderConvergesToTheLogarithmicProfile)
{
    const double a = 1.0, bb = 3.0, T1 = 100.0, T2 = 0.0;
    for (int kind : {-4, -40}) {
        SCOPED_TRACE(kind);
        double previous = 0.0;
        for (int n : {4, 8, 16}) {
            const ContinuumMesh m = plane_mesh(4, n, 1, bb - a, 0.1, 0.0, a);
            const DenseSystem K = assemble_conduction(m, kind, 2.0);
            const std::vector<double> zero(K.n + 1, 0.0);
            const std::vector<double> T = solve_with_prescribed(K, zero, [&](int i, double &v) {
                const double r = m.xyz[static_cast<std::size_t>(i)][0];
                if (r == a || r == bb) {
                    v = r == a ? T1 : T2;
                    return true;
                }
                return false;
            });
            double error = 0.0;
            for (int i = 1; i <= K.n; ++i) {
                const double r = m.xyz[static_cast<std::size_t>(i)][0];
                error = std::fmax(error, std::fabs(T[i] - (T1 + (T2 - T1) * std::log(r / a) / std::log(bb / a))));
            }
            if (previous > 0.0) {
                EXPECT_GT(previous / error, 3.5) << n;
                EXPECT_LT(previous / error, 4.5) << n;
            }
            previous = error;
        }
        EXPECT_LT(previous, 2e-4 * T1);
    }
}

// Points at negative radius add nothing; degenerate points stop naming the
// kernel (and group and element when given).
TEST(Conduction, NegativeRadiusAndDegeneratePoints)
{
    const Nodes ring({{1, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {1, 0, 0}});
    std::vector<double> whole = conduction(-4, ring, 1.0), positive(packed_size(4), 0.0);
    for (double xi : kPts)
        for (double eta : kPts) {
            std::vector<double> point(packed_size(4), 0.0);
            form_ip_conduction_AXSOL4(point.data(), xi, eta, ring.x.data(), ring.y.data(), 1.0);
            if (xi < 0.0) {
                for (double v : point)
                    EXPECT_EQ(v, 0.0);
            }
            for (std::size_t i = 0; i < point.size(); ++i)
                positive[i] += xi > 0.0 ? point[i] : 0.0;
        }
    EXPECT_EQ(whole, positive);
    EXPECT_GT(whole[1], 0.0);

    const double line[5] = {0, 0, 1, 2, 3}, flat[5] = {0, 0, 0, 0, 0}, one[5] = {0, 1, 1, 1, 1};
    std::vector<double> K(packed_size(8), 0.0);
    EXPECT_EQ(stop_message([&] { form_ip_conduction_2DPS4(K.data(), kG, kG, line, flat, one, 1.0); }),
              "Jacobian determinant 0 at an integration point 'form_ip_conduction_2DPS4'");
    EXPECT_EQ(stop_message([&] { form_ip_conduction_2DPS3(K.data(), 0.2, 0.2, line, flat, one, 1.0, 0.5, 3, 8); }),
              "Jacobian determinant 0 at an integration point, group 3, element 8 'form_ip_conduction_2DPS3'");
    EXPECT_EQ(stop_message([&] { form_ip_conduction_AXSOL3(K.data(), 0.2, 0.2, line, flat, 1.0, 0.5); }),
              "Jacobian determinant 0 at an integration point 'form_ip_conduction_AXSOL3'");
    EXPECT_EQ(stop_message([&] { form_ip_conduction_3DSOL4(K.data(), line, flat, flat, 1.0); }),
              "Jacobian determinant 0 at an integration point 'form_ip_conduction_3DSOL4'");
    const double x8[9] = {0, 0, 1, 2, 3, 0, 1, 2, 3}, z8[9] = {};
    EXPECT_EQ(stop_message([&] { form_ip_conduction_3DSOL8(K.data(), kG, kG, kG, x8, z8, z8, 1.0, 2, 1); }),
              "Jacobian determinant 0 at an integration point, group 2, element 1 'form_ip_conduction_3DSOL8'");
    EXPECT_EQ(stop_message([&] { form_ip_conduction_3DSOL6(K.data(), 0.2, 0.2, kG, 0.5, x8, z8, z8, 1.0); }),
              "Jacobian determinant 0 at an integration point 'form_ip_conduction_3DSOL6'");
    EXPECT_EQ(stop_message([&] { form_ip_convection_SURF3(K.data(), 0.2, 0.2, line, flat, flat, one, 0.5, 2, 5); }),
              "surface area vector 0 at an integration point, group 2, element 5 'form_ip_convection_SURF3'");
    EXPECT_EQ(stop_message([&] { form_ip_convection_SURF4(K.data(), kG, kG, line, flat, flat, one); }),
              "surface area vector 0 at an integration point 'form_ip_convection_SURF4'");
}

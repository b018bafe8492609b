// The solids 3DSOL4, 3DSOL6, 3DSOL8, 3DSOL8T, 3DSOL15 and 3DSOL20 against
// closed forms and their own worked values: the unit tetrahedron's matrix,
// exact pure bending of one incompatible-mode hexahedron, the 2/3 energy
// ratio of the bending field, the distortion angle and the rule's switch at
// 60 degrees, shape-function identities, lumped masses, node-order
// independence and the stops for flat elements and unusable materials.
#include "solver/elements/hexa_solids.h"
#include "solver/elements/quadratic_solids.h"
#include "solver/elements/tetra_wedge_solids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "continuum_mesh.h"

namespace {

// Options of one element formation.
struct Form3 {
    int distortion_rule = 1;   // solver_options.distortion_rule ("-nd" sets 0)
    int centring = 1;          // solver_options.centring ("-elst" sets 0)
};

// The stiffness of one solid of code through form_lin_stiffness: nodes in
// element order, E and nu, group 3, element 17.
packed_element_matrix solid_K(std::int32_t code, const std::vector<Point3> &xyz, double E, double nu,
                              const Form3 &form = {})
{
    ElementTestModel model(3);
    const int mat = model.material(E, nu);
    std::vector<std::int32_t> w{code, mat, 0};
    for (const Point3 &p : xyz)
        w.push_back(model.node(p[0], p[1], p[2]));
    w.push_back(3);
    w.push_back(17);
    solver_options.distortion_rule = form.distortion_rule;
    solver_options.centring = form.centring;
    return form_lin_stiffness(add_element_record(w.data(), static_cast<std::int32_t>(w.size())));
}

// The distortion angle of eight nodes (1-based record layout from index 2).
double angle_of(const std::vector<Point3> &xyz)
{
    std::vector<double> coords{0.0};
    std::int32_t nodes[11] = {};
    for (int i = 0; i < 8; ++i) {
        coords.insert(coords.end(), xyz[i].begin(), xyz[i].end());
        nodes[3 + i] = i + 1;
    }
    return hexa_distortion_angle(nodes, 2, coords.data());
}

// The box [-hx, hx] x [-hy, hy] x [-hz, hz] in hexahedron node order.
std::vector<Point3> box(double hx, double hy, double hz)
{
    std::vector<Point3> p;
    for (double zs : {1.0, -1.0})
        for (auto xy : {std::array<double, 2>{1, 1}, {-1, 1}, {-1, -1}, {1, -1}})
            p.push_back({xy[0] * hx, xy[1] * hy, zs * hz});
    return p;
}

std::vector<double> nodal(const std::vector<Point3> &xyz, const Field &f)
{
    std::vector<double> u{0.0};
    for (const Point3 &p : xyz) {
        const Point3 v = f(p);
        u.insert(u.end(), v.begin(), v.end());
    }
    return u;
}

bool same_matrix(const packed_element_matrix &a, const packed_element_matrix &b, double tol)
{
    if (a.n != b.n)
        return false;
    for (std::int64_t s = 1; s < packed_size(a.n); ++s)
        if (std::fabs(a.values()[s] - b.values()[s]) > tol)
            return false;
    return true;
}

// The matrix of a node permutation: K_b(i, j) = K_a(perm(i), perm(j)), perm
// given per node (1-based: node k of b is node perm[k] of a).
void expect_permuted(const packed_element_matrix &Ka, const packed_element_matrix &Kb, const std::vector<int> &perm,
                     double tol)
{
    const int n = Ka.n;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            const int ia = 3 * perm[(i + 2) / 3] - 2 + (i - 1) % 3, ja = 3 * perm[(j + 2) / 3] - 2 + (j - 1) % 3;
            ASSERT_NEAR(Kb(i, j), Ka(ia, ja), tol) << i << "," << j;
        }
}

// The 6 axis permutations; with the 8 sign patterns they make the 48
// symmetries of the reference cube.
const int kCubeAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// Renumbering by one cube symmetry: entry k is the index j of the reference
// node ref[j] at the image of ref[k] (axes permuted by ax, axis d reversed
// where bit d of signs is set).
std::vector<int> cube_symmetry_image(const std::vector<Point3> &ref, const int ax[3], int signs)
{
    std::vector<int> image(ref.size(), 0);
    for (std::size_t k = 0; k < ref.size(); ++k) {
        Point3 img;
        for (int d = 0; d < 3; ++d)
            img[d] = ((signs >> d) & 1 ? -1.0 : 1.0) * ref[k][ax[d]];
        for (std::size_t j = 0; j < ref.size(); ++j)
            if (ref[j] == img)
                image[k] = static_cast<int>(j);
    }
    return image;
}

}  // namespace

TEST(Tetrahedron, UnitElementWorkedValueAndNodeSwap)
{
    const std::vector<Point3> xyz = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const packed_element_matrix K = solid_K(ET_3DSOL4, xyz, 2.5, 0.25);   // a = 3, b = 1, c = 1
    const double row1[12] = {5.0 / 6, 1.0 / 3, 1.0 / 3, -1.0 / 2, -1.0 / 6, -1.0 / 6,
                             -1.0 / 6, -1.0 / 6, 0.0, -1.0 / 6, 0.0, -1.0 / 6};
    for (int j = 1; j <= 12; ++j)
        EXPECT_NEAR(K(1, j), row1[j - 1], 1e-15) << j;
    // nodes 2 and 3 swapped: negative det J, same matrix renumbered
    const packed_element_matrix Ks = solid_K(ET_3DSOL4, {xyz[0], xyz[2], xyz[1], xyz[3]}, 2.5, 0.25);
    expect_permuted(K, Ks, {0, 1, 3, 2, 4}, 1e-15);
}

TEST(TetraWedgeMasses, LumpedMassesOfTheRules)
{
    const double rho = 2.0;
    // a general tetrahedron: rho |det J| 0.1666666668 / 4 at every freedom
    const double x[5] = {0, 0.1, 1.3, 0.2, 0.4}, y[5] = {0, 0.0, 0.2, 1.1, 0.3}, z[5] = {0, 0.0, -0.1, 0.3, 0.9};
    const double detJ = (x[2] - x[1]) * ((y[3] - y[1]) * (z[4] - z[1]) - (z[3] - z[1]) * (y[4] - y[1])) -
                        (y[2] - y[1]) * ((x[3] - x[1]) * (z[4] - z[1]) - (z[3] - z[1]) * (x[4] - x[1])) +
                        (z[2] - z[1]) * ((x[3] - x[1]) * (y[4] - y[1]) - (y[3] - y[1]) * (x[4] - x[1]));
    double m[19];
    ma_3DSOL4(m, x, y, z, rho);
    for (int k = 1; k <= 12; ++k)
        EXPECT_NEAR(m[k], rho * std::fabs(detJ) * 0.1666666668 / 4, 1e-15) << k;
    // a right wedge: |det J| = V, rho V / 6 at every freedom
    const double wx[7] = {0, 0, 2, 0.5, 0, 2, 0.5}, wy[7] = {0, 0, 0, 1.5, 0, 0, 1.5}, wz[7] = {0, 0, 0, 0, 3, 3, 3};
    const double V = 0.5 * 2 * 1.5 * 3;
    ma_3DSOL6(m, wx, wy, wz, rho);
    for (int k = 1; k <= 18; ++k)
        EXPECT_NEAR(m[k], rho * V / 6, 1e-13) << k;
    // a rectangular box: rho V / 8 at every freedom of the hexahedron
    const std::vector<Point3> b = box(0.5, 1.0, 2.0);
    double bx[9], by[9], bz[9];
    for (int i = 1; i <= 8; ++i) {
        bx[i] = b[i - 1][0] + 7.0;   // translated: the mass does not care
        by[i] = b[i - 1][1];
        bz[i] = b[i - 1][2];
    }
    double mh[25];
    ma_3DSOL8(mh, bx, by, bz, rho);
    for (int k = 1; k <= 24; ++k)
        EXPECT_NEAR(mh[k], rho * 8.0 / 8, 1e-13) << k;
}

TEST(HexaDistortion, AnglesOfTheWorkedShapes)
{
    EXPECT_NEAR(angle_of(box(3.0, 0.5, 1.7)), 0.0, 1e-12);
    // faces sheared into 60/120-degree parallelograms: all partners equal, weight 1
    std::vector<Point3> sheared = box(1, 1, 1);
    for (Point3 &p : sheared)
        p[0] += p[2] / std::tan(60.0 / 57.29577951308232);
    EXPECT_NEAR(angle_of(sheared), 30.0, 1e-9);
    // face zeta = +1 narrowed in x to a fraction of its width
    struct Narrow {
        double fraction, angle;
    } cases[] = {{0.5, 24.41}, {0.25, 48.68}, {0.01, 87.15}};
    for (const Narrow &c : cases) {
        std::vector<Point3> p = box(1, 1, 1);
        for (int i = 0; i < 4; ++i)
            p[i][0] *= c.fraction;
        EXPECT_NEAR(angle_of(p), c.angle, 0.005) << c.fraction;
        // the same element numbered the other way round (faces exchanged)
        std::vector<Point3> r(p.begin() + 4, p.end());
        r.insert(r.end(), p.begin(), p.begin() + 4);
        EXPECT_NEAR(angle_of(r), angle_of(p), 1e-12);
    }
    // a zero-length edge
    std::vector<Point3> collapsed = box(1, 1, 1);
    collapsed[1] = collapsed[0];
    EXPECT_EQ(angle_of(collapsed), -1.0);
}

// Faces sheared to corner angles of 90 -+ phi have the distortion angle phi:
// 59.99 keeps the incompatible modes, 60.01 takes the plain hexahedron, and
// with "-nd" every 3DSOL8 keeps them.
TEST(HexaDistortion, RuleSwitchesAbove60Degrees)
{
    auto sheared = [](double phi) {
        std::vector<Point3> p = box(1, 1, 1);
        for (Point3 &q : p)
            q[0] += q[2] * std::tan(phi / 57.29577951308232);
        return p;
    };
    for (double phi : {59.99, 60.01}) {
        const std::vector<Point3> p = sheared(phi);
        ASSERT_NEAR(angle_of(p), phi, 1e-9);
        const packed_element_matrix K = solid_K(ET_3DSOL8, p, 100.0, 0.3);
        const packed_element_matrix K8 = solid_K(ET_3DSOL8, p, 100.0, 0.3, {0});   // "-nd": incompatible modes
        const packed_element_matrix K8T = solid_K(ET_3DSOL8T, p, 100.0, 0.3);
        ASSERT_FALSE(same_matrix(K8, K8T, 1e-9));
        EXPECT_TRUE(same_matrix(K, phi > 60.0 ? K8T : K8, 0.0)) << phi;
    }
    // an element with a zero-length edge keeps the incompatible modes
    std::vector<Point3> collapsed = box(1, 1, 1);
    collapsed[1] = collapsed[0];
    EXPECT_TRUE(same_matrix(solid_K(ET_3DSOL8, collapsed, 100.0, 0.3), solid_K(ET_3DSOL8, collapsed, 100.0, 0.3, {0}),
                            0.0));
}

// On the cube with corners at +-1 (E = 2.5, nu = 0.25) both hexahedra agree
// for constant strain; for the bending field u = x z, v = 0, w = -x^2/2 the
// incompatible modes cut the strain energy to 2/3.
TEST(Hexahedron, IncompatibleModesOnTheCube)
{
    const std::vector<Point3> cube = box(1, 1, 1);
    const DenseSystem K8 = unpack(solid_K(ET_3DSOL8, cube, 2.5, 0.25));
    const DenseSystem K8T = unpack(solid_K(ET_3DSOL8T, cube, 2.5, 0.25));
    const std::vector<double> lin = nodal(cube, [](const Point3 &p) {
        return Point3{0.1 * p[0] - 0.3 * p[1] + 0.2 * p[2], 0.4 * p[2], -0.2 * p[0] + 0.05 * p[1] + 0.3 * p[2]};
    });
    const std::vector<double> f8 = dense_multiply(K8, lin), f8T = dense_multiply(K8T, lin);
    for (int i = 1; i <= 24; ++i)
        EXPECT_NEAR(f8[i], f8T[i], 1e-13) << i;
    const std::vector<double> bend =
        nodal(cube, [](const Point3 &p) { return Point3{p[0] * p[2], 0.0, -p[0] * p[0] / 2}; });
    EXPECT_NEAR(energy(K8, bend) / energy(K8T, bend), 2.0 / 3.0, 1e-13);
}

// One rectangular 3DSOL8 reproduces pure bending exactly: with the consistent
// loads of s_xx = -E k y on its ends it takes u = -k x y,
// v = k (x^2 + nu (y^2 - z^2))/2, w = nu k y z, and its axis bends to the
// beam value M L^2 / (2 E I).
TEST(Hexahedron, RectangularElementGivesTheBeamValueInPureBending)
{
    const double E = 3000.0, nu = 0.3, hx = 2.0, hy = 0.5, hz = 0.25, k = 1e-3;
    const std::vector<Point3> p = box(hx, hy, hz);
    const DenseSystem Kf = unpack(solid_K(ET_3DSOL8, p, E, nu, {0}));
    const std::vector<double> exact = nodal(p, [&](const Point3 &q) {
        const double x = q[0], y = q[1], z = q[2];
        return Point3{-k * x * y, k * (x * x + nu * (y * y - z * z)) / 2, nu * k * y * z};
    });
    // consistent end loads: -+E k (2hy)^2 (2hz) / 24 at the corners, outward
    std::vector<double> load(25, 0.0);
    const double q = E * k * (2 * hy) * (2 * hy) * (2 * hz) / 24;
    for (int i = 1; i <= 8; ++i)
        load[3 * i - 2] = -(p[i - 1][0] > 0 ? 1.0 : -1.0) * (p[i - 1][1] > 0 ? 1.0 : -1.0) * q;
    // rigid motions held at node 3 (u, v, w), node 2 (u, w) (dy) and node 7 (u) (dz)
    Equations eq(8, 3);
    for (auto [n, f] : {std::pair{3, 1}, {3, 2}, {3, 3}, {2, 1}, {2, 3}, {7, 1}})
        eq.fix(n, f);
    eq.number();
    // node 3 is (-hx, -hy, +hz), node 2 (-hx, +hy, +hz), node 7 (-hx, -hy, -hz)
    DenseSystem K(eq.neq);
    std::vector<double> f(eq.neq + 1, 0.0);
    for (int i = 1; i <= 24; ++i) {
        const int ei = eq.at((i + 2) / 3, (i - 1) % 3 + 1);
        if (ei == 0)
            continue;
        f[ei] += load[i];
        for (int j = 1; j <= 24; ++j) {
            const int ej = eq.at((j + 2) / 3, (j - 1) % 3 + 1);
            if (ej != 0)
                K(ei, ej) = Kf(i, j);
            else
                f[ei] -= Kf(i, j) * exact[j];
        }
    }
    const std::vector<double> x = dense_solve(K, f);
    for (int i = 1; i <= 24; ++i) {
        const int ei = eq.at((i + 2) / 3, (i - 1) % 3 + 1);
        if (ei != 0) {
            EXPECT_NEAR(x[ei], exact[i], 1e-12) << "freedom " << i;
        }
    }
    // deflection of the axis at the end x = hx against x = 0: M hx^2 / (2 E I)
    // with the couple M = 4 q hy of the applied loads
    const double I = (2 * hz) * std::pow(2 * hy, 3) / 12;
    const double v_end = (x[eq.at(1, 2)] + x[eq.at(4, 2)] + x[eq.at(5, 2)] + x[eq.at(8, 2)]) / 4;
    const double v_axis_end = v_end - k * nu * (hy * hy - hz * hz) / 2;   // corner average minus the section term
    EXPECT_NEAR(v_axis_end, 4 * q * hy * hx * hx / (2 * E * I), 1e-12);
}

TEST(Hexahedron, OppositeNumberingGivesTheSameMatrices)
{
    std::vector<Point3> p = box(1.0, 0.7, 0.4);
    p[0] = {1.2, 0.8, 0.5};
    p[6] = {-0.9, -0.6, -0.3};
    std::vector<Point3> r(p.begin() + 4, p.end());
    r.insert(r.end(), p.begin(), p.begin() + 4);
    const std::vector<int> perm = {0, 5, 6, 7, 8, 1, 2, 3, 4};
    for (std::int32_t code : {ET_3DSOL8, ET_3DSOL8T}) {
        const packed_element_matrix Ka = solid_K(code, p, 100.0, 0.3, {0});
        const packed_element_matrix Kb = solid_K(code, r, 100.0, 0.3, {0});
        expect_permuted(Ka, Kb, perm, 1e-11);
    }
}

TEST(QuadraticSolids, ShapeFunctionsPartitionUnityInterpolateAndDifferentiate)
{
    // node positions in the natural coordinates
    const double hex[21][3] = {{0, 0, 0},  {1, 1, 1},  {-1, 1, 1},  {-1, -1, 1}, {1, -1, 1}, {1, 1, -1},  {-1, 1, -1},
                               {-1, -1, -1}, {1, -1, -1}, {0, 1, 1},   {-1, 0, 1},  {0, -1, 1},  {1, 0, 1},   {0, 1, -1},
                               {-1, 0, -1}, {0, -1, -1}, {1, 0, -1},  {1, 1, 0},   {-1, 1, 0},  {-1, -1, 0}, {1, -1, 0}};
    const double wedge[16][3] = {{0, 0, 0},    {0, 0, -1},   {1, 0, -1}, {0, 1, -1},   {0, 0, 1},   {1, 0, 1},
                                 {0, 1, 1},    {0.5, 0, -1}, {0.5, 0.5, -1}, {0, 0.5, -1}, {0.5, 0, 1}, {0.5, 0.5, 1},
                                 {0, 0.5, 1},  {0, 0, 0},    {1, 0, 0},  {0, 1, 0}};
    double N[21], d1[21], d2[21], d3[21];
    for (int j = 1; j <= 20; ++j) {
        shapefunctions_3DSOL20(hex[j][0], hex[j][1], hex[j][2], N, d1, d2, d3);
        for (int i = 1; i <= 20; ++i)
            ASSERT_NEAR(N[i], i == j ? 1.0 : 0.0, 1e-15) << "3DSOL20 N" << i << " at node " << j;
    }
    for (int j = 1; j <= 15; ++j) {
        shapefunctions_3DSOL15(wedge[j][0], wedge[j][1], wedge[j][2], N, d1, d2, d3);
        for (int i = 1; i <= 15; ++i)
            ASSERT_NEAR(N[i], i == j ? 1.0 : 0.0, 1e-15) << "3DSOL15 N" << i << " at node " << j;
    }
    // at general points: sum 1, derivatives sum 0 and match central differences
    const double pts[3][3] = {{0.3, -0.7, 0.2}, {0.1, 0.25, -0.6}, {0.55, 0.15, 0.9}};
    const double h = 1e-6;
    for (int kind : {20, 15}) {
        const int n = kind;
        auto shape = [&](double a, double b, double c, double *NN, double *e1, double *e2, double *e3) {
            if (kind == 20)
                shapefunctions_3DSOL20(a, b, c, NN, e1, e2, e3);
            else
                shapefunctions_3DSOL15(a, b, c, NN, e1, e2, e3);
        };
        for (const auto &pt : pts) {
            shape(pt[0], pt[1], pt[2], N, d1, d2, d3);
            double s = 0, s1 = 0, s2 = 0, s3 = 0;
            for (int i = 1; i <= n; ++i) {
                s += N[i];
                s1 += d1[i];
                s2 += d2[i];
                s3 += d3[i];
            }
            EXPECT_NEAR(s, 1.0, 1e-15);
            EXPECT_NEAR(s1, 0.0, 1e-14);
            EXPECT_NEAR(s2, 0.0, 1e-14);
            EXPECT_NEAR(s3, 0.0, 1e-14);
            double Np[21], Nm[21], t1[21], t2[21], t3[21];
            for (int dir = 0; dir < 3; ++dir) {
                double a[3] = {pt[0], pt[1], pt[2]}, b[3] = {pt[0], pt[1], pt[2]};
                a[dir] += h;
                b[dir] -= h;
                shape(a[0], a[1], a[2], Np, t1, t2, t3);
                shape(b[0], b[1], b[2], Nm, t1, t2, t3);
                const double *d = dir == 0 ? d1 : dir == 1 ? d2 : d3;
                for (int i = 1; i <= n; ++i)
                    EXPECT_NEAR(d[i], (Np[i] - Nm[i]) / (2 * h), 1e-8) << kind << " N" << i << " dir " << dir;
            }
        }
    }
}

// The 20-node cube's matrix is proportional to E h, and centring changes
// nothing beyond rounding; the wedge agrees with itself uncentred.
TEST(QuadraticSolids, ScalingAndCentring)
{
    auto cube20 = [](double h, double shift) {
        ContinuumMesh m = solid_mesh(20, 1, 0.0, [shift](const Point3 &p) {
            return Point3{p[0] + shift, p[1], p[2]};
        }, {h, h, h});
        std::vector<Point3> xyz;
        for (int k : m.elements[0])
            xyz.push_back(m.xyz[k]);
        return xyz;
    };
    const packed_element_matrix K1 = solid_K(ET_3DSOL20, cube20(1.0, 0.0), 100.0, 0.3);
    const packed_element_matrix K2 = solid_K(ET_3DSOL20, cube20(2.0, 0.0), 300.0, 0.3);
    const packed_element_matrix K3 = solid_K(ET_3DSOL20, cube20(1.0, 500.0), 100.0, 0.3, {1, 0});
    for (std::int64_t s = 1; s < packed_size(60); ++s) {
        ASSERT_NEAR(K2.values()[s], 6.0 * K1.values()[s], 1e-12 * 600.0) << s;
        ASSERT_NEAR(K3.values()[s], K1.values()[s], 1e-9 * 100.0) << s;
    }
}

TEST(Solids, FlatElementsAndUnusableMaterialsStop)
{
    // four coplanar nodes
    EXPECT_EQ(stop_message([] { solid_K(ET_3DSOL4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 100.0, 0.3); }),
              "Jacobian determinant 0 at an integration point, group 3, element 17 'lin_3DSOL4_stiffness'");
    std::vector<Point3> flat = box(1, 1, 1);
    for (Point3 &p : flat)
        p[2] = 0.0;
    for (auto [code, routine] : {std::pair{ET_3DSOL8, "lin_3DSOL8_stiffness"}, {ET_3DSOL8T, "lin_3DSOL8T_stiffness"}})
        EXPECT_EQ(stop_message([&] { solid_K(code, flat, 100.0, 0.3, {0}); }),
                  std::string("Jacobian determinant 0 at an integration point, group 3, element 17 '") + routine + "'");
    // quadratic solids flattened to z = 0
    for (auto [code, n, routine] : {std::tuple{ET_3DSOL20, 20, "lin_3DSOL20_stiffness"},
                                    {ET_3DSOL15, 15, "lin_3DSOL15_stiffness"}}) {
        const ContinuumMesh m = solid_mesh(code == ET_3DSOL20 ? 20 : 15, 1, 0.0);
        std::vector<Point3> xyz;
        for (int k : m.elements[0])
            xyz.push_back({m.xyz[k][0], m.xyz[k][1], 0.0});
        ASSERT_EQ(static_cast<int>(xyz.size()), n);
        EXPECT_EQ(stop_message([&] { solid_K(code, xyz, 100.0, 0.3); }),
                  std::string("Jacobian determinant 0 at an integration point, group 3, element 17 '") + routine + "'");
    }
    // a wedge of zero height
    EXPECT_EQ(stop_message([] {
                  solid_K(ET_3DSOL6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 100.0, 0.3);
              }),
              "Jacobian determinant 0 at an integration point, group 3, element 17 'lin_3DSOL6_stiffness'");
    // materials: nu = 0.5 and -1 and E <= 0 stop, nu = 0 and negative nu > -1 are valid
    const std::vector<Point3> tet = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    struct Case {
        double E, nu;
        bool ok;
    } cases[] = {{100.0, 0.5, false}, {100.0, -1.0, false}, {0.0, 0.3, false}, {-1.0, 0.3, false}, {INFINITY, 0.3, false},
                 {100.0, 0.0, true},  {100.0, -0.3, true},  {100.0, 0.4999, true}};
    for (const Case &c : cases) {
        const std::string got = stop_message([&] { solid_K(ET_3DSOL4, tet, c.E, c.nu); });
        char want[160];
        std::snprintf(want, sizeof want, "material 1 of group 3 cannot be used: E=%g, nu=%g 'lin_3DSOL4_stiffness'",
                      c.E, c.nu);
        EXPECT_EQ(got, c.ok ? "" : want);
    }
    const std::vector<Point3> cube20 = [] {
        ContinuumMesh m = solid_mesh(20, 1, 0.0);
        std::vector<Point3> xyz;
        for (int k : m.elements[0])
            xyz.push_back(m.xyz[k]);
        return xyz;
    }();
    EXPECT_EQ(stop_message([&] { solid_K(ET_3DSOL20, cube20, 100.0, 0.5); }),
              "material 1 of group 3 cannot be used: E=100, nu=0.5 'lin_3DSOL20_stiffness'");
}

// A solid whose Jacobian determinant has both signs among its points (the
// x of its first node moved across the element) is folded over itself and
// stops, naming group and element; mirrored (numbered the other way round,
// det J < 0 at every point) it is valid.  The mass routines report the
// folded element alike.
TEST(Solids, FoldedElementsStopMirroredOnesAreValid)
{
    struct Case {
        std::int32_t code;
        int kind;        // solid_mesh kind of the element
        double dx;       // move of the first node in x
        const char *routine;
    } cases[] = {
        {ET_3DSOL8, 8, -3.0, "lin_3DSOL8_stiffness"},   {ET_3DSOL8T, 8, -3.0, "lin_3DSOL8T_stiffness"},
        {ET_3DSOL20, 20, -3.0, "lin_3DSOL20_stiffness"}, {ET_3DSOL6, 6, 3.0, "lin_3DSOL6_stiffness"},
        {ET_3DSOL15, 15, 3.0, "lin_3DSOL15_stiffness"},
    };
    for (const Case &c : cases) {
        const ContinuumMesh m = solid_mesh(c.kind, 1, 0.0);
        std::vector<Point3> xyz, mirrored;
        for (int k : m.elements[0]) {
            xyz.push_back(m.xyz[k]);
            mirrored.push_back({m.xyz[k][0], m.xyz[k][1], -m.xyz[k][2]});
        }
        std::vector<Point3> folded = xyz;
        folded[0][0] += c.dx;
        EXPECT_EQ(stop_message([&] { solid_K(c.code, folded, 100.0, 0.3, {0}); }),
                  std::string("Jacobian determinant changes sign between the integration points, group 3, element 17 '") +
                      c.routine + "'")
            << c.code;
        EXPECT_EQ(stop_message([&] { solid_K(c.code, mirrored, 100.0, 0.3, {0}); }), "") << c.code;
        if (c.kind != 8 && c.kind != 6)
            continue;
        auto mass_kept_sign = [&c](const std::vector<Point3> &p) {
            double x[9], y[9], z[9], mass[25];
            for (std::size_t i = 0; i < p.size(); ++i) {
                x[i + 1] = p[i][0];
                y[i + 1] = p[i][1];
                z[i + 1] = p[i][2];
            }
            return c.kind == 8 ? ma_3DSOL8(mass, x, y, z, 2.0) : ma_3DSOL6(mass, x, y, z, 2.0);
        };
        EXPECT_FALSE(mass_kept_sign(folded)) << c.code;
        EXPECT_TRUE(mass_kept_sign(mirrored)) << c.code;
    }
}

// nu = 0 gives the limit of small nu, not NaN.
TEST(Solids, ZeroPoissonRatioIsTheLimitOfSmallRatios)
{
    const std::vector<Point3> p = box(1.0, 0.6, 0.3);
    for (std::int32_t code : {ET_3DSOL8, ET_3DSOL8T}) {
        const packed_element_matrix K0 = solid_K(code, p, 100.0, 0.0, {0});
        const packed_element_matrix Ks = solid_K(code, p, 100.0, 1e-9, {0});
        for (std::int64_t s = 1; s < packed_size(24); ++s) {
            ASSERT_TRUE(std::isfinite(K0.values()[s]));
            ASSERT_NEAR(K0.values()[s], Ks.values()[s], 1e-6);
        }
    }
}

// On affine images x = A xi + x0 of the reference elements a uniform strain
// is represented exactly and every rule integrates it exactly, so
// u^T K u = V e^T C e (C from lambda and G, nu = 0.3) times the sum of the
// stored weights over the reference volume: 1 for the tetrahedron and the
// hexahedra, 0.999999999999996 for the wedge, (2.0000000000001 / 2)^3 for
// the three-point rule of 3DSOL20 and 2 x 0.5000000000001 x 2.0000000000001
// / 2 for the seven-point wedge rule of 3DSOL15.  3DSOL8 keeps its modes
// ("-nd"): on a parallelepiped they take no part in a uniform strain.
TEST(Solids, UniformStrainEnergyOfAffineElements)
{
    const double E = 90.0, nu = 0.3;
    const double lam = nu * E / ((1 + nu) * (1 - 2 * nu)), G = E / (2 * (1 + nu));
    const double A[3][3] = {{1.3, 0.2, -0.1}, {0.3, 0.9, 0.25}, {-0.15, 0.1, 1.1}};
    const double detA = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                        A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                        A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
    const Point3 x0 = {4.0, -2.0, 1.0};
    auto image = [&](const std::vector<Point3> &ref) {
        std::vector<Point3> out;
        for (const Point3 &r : ref) {
            Point3 p = x0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    p[i] += A[i][j] * r[j];
            out.push_back(p);
        }
        return out;
    };
    // strains xx, yy, zz and engineering shears xy, yz, zx of the field
    const double e[6] = {1e-3, -2e-3, 0.5e-3, 1.5e-3, -0.7e-3, 0.9e-3};
    const Field field = [&](const Point3 &p) {
        return Point3{e[0] * p[0] + e[3] * p[1], e[1] * p[1] + e[4] * p[2], e[2] * p[2] + e[5] * p[0]};
    };
    const double tr = e[0] + e[1] + e[2];
    const double density = lam * tr * tr + 2 * G * (e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) +
                           G * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]);
    // reference nodes in each type's order
    std::vector<Point3> hex20 = {{1, 1, 1},  {-1, 1, 1},  {-1, -1, 1}, {1, -1, 1}, {1, 1, -1},  {-1, 1, -1}, {-1, -1, -1},
                                 {1, -1, -1}, {0, 1, 1},  {-1, 0, 1},  {0, -1, 1}, {1, 0, 1},   {0, 1, -1},  {-1, 0, -1},
                                 {0, -1, -1}, {1, 0, -1}, {1, 1, 0},   {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    const std::vector<Point3> hex8(hex20.begin(), hex20.begin() + 8);
    const std::vector<Point3> wedge15 = {{0, 0, -1},   {1, 0, -1},   {0, 1, -1}, {0, 0, 1},   {1, 0, 1},
                                         {0, 1, 1},    {0.5, 0, -1}, {0.5, 0.5, -1}, {0, 0.5, -1}, {0.5, 0, 1},
                                         {0.5, 0.5, 1}, {0, 0.5, 1}, {0, 0, 0},  {1, 0, 0},   {0, 1, 0}};
    const std::vector<Point3> wedge6(wedge15.begin(), wedge15.begin() + 6);
    const std::vector<Point3> tet = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    struct Case {
        const char *name;
        std::int32_t code;
        const std::vector<Point3> &ref;
        double ref_volume, rule_factor;
    } cases[] = {
        {"3DSOL4", ET_3DSOL4, tet, 1.0 / 6, 1.0},
        {"3DSOL6", ET_3DSOL6, wedge6, 1.0, 0.499999999999998 / 0.5},
        {"3DSOL8T", ET_3DSOL8T, hex8, 8.0, 1.0},
        {"3DSOL8", ET_3DSOL8, hex8, 8.0, 1.0},
        {"3DSOL20", ET_3DSOL20, hex20, 8.0, std::pow(2.0000000000001 / 2, 3)},
        {"3DSOL15", ET_3DSOL15, wedge15, 1.0, 0.5000000000001 / 0.5 * 2.0000000000001 / 2},
    };
    for (const Case &c : cases) {
        const std::vector<Point3> xyz = image(c.ref);
        const double want = std::fabs(detA) * c.ref_volume * density * c.rule_factor;
        const double got = energy(unpack(solid_K(c.code, xyz, E, nu, {0})), nodal(xyz, field));
        EXPECT_NEAR(got / want, 1.0, 3e-14) << c.name;
    }
}

// The tapered hexahedron x = xi (1 + zeta/2), y = eta, z = zeta (V = 8,
// det J = 1 + zeta/2): the consistent diagonal integrates N_i^2 det J in
// proportion 10/3 (face zeta = +1) to 2 (face zeta = -1), so the lumped
// masses are 10/64 and 6/64 of rho V.
TEST(Hexahedron, LumpedMassOfATaperedElement)
{
    const double rho = 1.7;
    double x[9], y[9], z[9], m[25];
    const std::vector<Point3> ref = box(1, 1, 1);
    for (int i = 1; i <= 8; ++i) {
        z[i] = ref[i - 1][2];
        y[i] = ref[i - 1][1];
        x[i] = ref[i - 1][0] * (1 + z[i] / 2);
    }
    ma_3DSOL8(m, x, y, z, rho);
    for (int i = 1; i <= 8; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m[3 * i - 2 + k], rho * 8 * (i <= 4 ? 10.0 : 6.0) / 64, 1e-14) << i;
}

// A box 2 x 2 x 2h whose face zeta = +1 is narrowed in x to the fraction f
// has trapezoids of corner angles beta = acos((1 - f) / sqrt((1 - f)^2 +
// 4h^2)) and 180 - beta in two faces (all other corners right angles and
// their partners alike), so its angle is (90 - beta) w(e) with
// e = (180 - beta) / beta, through all three pieces of the weight.
TEST(HexaDistortion, NarrowedBoxesThroughEveryPieceOfTheWeight)
{
    struct Case {
        double f, h;
    } cases[] = {{0.5, 1.0}, {0.01, 1.0}, {0.2, 0.4}, {0.01, 0.25}, {0.3, 0.6}};
    for (const Case &c : cases) {
        std::vector<Point3> p = box(1, 1, c.h);
        for (int i = 0; i < 4; ++i)
            p[i][0] *= c.f;
        const double beta = std::acos((1 - c.f) / std::sqrt((1 - c.f) * (1 - c.f) + 4 * c.h * c.h)) * 180 / std::acos(-1.0);
        const double e = (180 - beta) / beta;
        const double w = e <= 1.5 ? 2 * (e - 1) + 1 : e <= 2 ? 4 * (e - 1.5) + 2 : 8 * (e - 2) + 4;
        EXPECT_NEAR(angle_of(p), (90 - beta) * w, 1e-9 * (90 - beta) * w) << c.f << " " << c.h << " e=" << e;
    }
}

// The angle is a property of the shape: every renumbering of the nodes by a
// symmetry of the reference cube (axes permuted and reversed, 48 in all)
// gives the same angle for a generally distorted element.
TEST(HexaDistortion, AngleDoesNotDependOnTheNumbering)
{
    const std::vector<Point3> ref = box(1, 1, 1);
    for (int shape = 0; shape < 6; ++shape) {
        std::vector<Point3> p = ref;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 3; ++j)
                p[i][j] += 0.35 * std::sin(1.9 * i + 2.7 * j + 1.3 * shape);
        const double base = angle_of(p);
        ASSERT_GT(base, 0.0);
        for (const auto &ax : kCubeAxes)
            for (int signs = 0; signs < 8; ++signs) {
                // node k of the renumbered element is the old node at the
                // image of k's reference position
                const std::vector<int> image = cube_symmetry_image(ref, ax, signs);
                std::vector<Point3> q(8);
                for (int k = 0; k < 8; ++k)
                    q[k] = p[image[k]];
                EXPECT_NEAR(angle_of(q), base, 1e-9 * base) << "shape " << shape << " axes " << ax[0] << ax[1]
                                                            << ax[2] << " signs " << signs;
            }
    }
}

// The trilinear shape functions, the Gauss points and the incompatible modes
// 1 - xi^2, 1 - eta^2, 1 - zeta^2 are all carried into themselves by the 48
// symmetries of the reference cube, so renumbering a distorted element by
// such a symmetry renumbers its matrix alike (the modes couple on a
// distorted element, so this also checks the mode-mode blocks).
TEST(Hexahedron, CubeSymmetricRenumberingRenumbersTheMatrix)
{
    const std::vector<Point3> ref = box(1, 1, 1);
    std::vector<Point3> p = ref;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 3; ++j)
            p[i][j] += 0.3 * std::sin(1.9 * i + 2.7 * j + 0.5);
    for (std::int32_t code : {ET_3DSOL8, ET_3DSOL8T}) {
        const packed_element_matrix Ka = solid_K(code, p, 100.0, 0.3, {0});
        for (const auto &ax : kCubeAxes)
            for (int signs = 0; signs < 8; ++signs) {
                const std::vector<int> image = cube_symmetry_image(ref, ax, signs);
                std::vector<int> perm{0};
                std::vector<Point3> q(8);
                for (int k = 0; k < 8; ++k) {
                    q[k] = p[image[k]];
                    perm.push_back(image[k] + 1);
                }
                expect_permuted(Ka, solid_K(code, q, 100.0, 0.3, {0}), perm, 1e-11 * 100.0);
            }
    }
}

// A quadrilateral extruded along z: the side faces are rectangles and each
// top corner's partners are its diagonal corner and the two below them, so
// the angle is the largest over the two diagonal pairs of max |theta - 90|
// x w(larger / smaller).  Here the 150-degree corner is the farthest from
// 90 and the largest of its four, and its weight comes from the ratio to
// the 78-degree corner opposite.
TEST(HexaDistortion, ExtrudedQuadrilateralFromItsCornerAngles)
{
    const double base[4][2] = {{0, 0}, {2, 0}, {1.6, 1.8}, {-1.2 * std::sqrt(3.0) / 2, 0.6}};
    std::vector<Point3> p;
    for (double z : {1.0, -1.0})
        for (const auto &b : base)
            p.push_back({b[0], b[1], z});
    double theta[4];
    for (int i = 0; i < 4; ++i) {
        const double *a = base[i], *b = base[(i + 1) % 4], *c = base[(i + 3) % 4];
        const double px = b[0] - a[0], py = b[1] - a[1], qx = c[0] - a[0], qy = c[1] - a[1];
        theta[i] = std::acos((px * qx + py * qy) / (std::hypot(px, py) * std::hypot(qx, qy))) * 180 / std::acos(-1.0);
    }
    ASSERT_NEAR(theta[0], 150.0, 1e-9);
    double want = 0.0;
    for (int k = 0; k < 2; ++k) {
        const double lo = std::fmin(theta[k], theta[k + 2]), hi = std::fmax(theta[k], theta[k + 2]);
        const double e = hi / lo;
        const double w = e <= 1.5 ? 2 * (e - 1) + 1 : e <= 2 ? 4 * (e - 1.5) + 2 : 8 * (e - 2) + 4;
        want = std::fmax(want, std::fmax(std::fabs(hi - 90), std::fabs(lo - 90)) * w);
    }
    EXPECT_NEAR(angle_of(p), want, 1e-9 * want);
}

// Face and edge pressures against closed forms: a uniform pressure on a
// square face of a shell and of a solid, the node order of normal, local,
// global and projected loads, projected areas, the consistent load of a
// linear triangle, the axisymmetric edge, curved faces of a cylinder, and
// the face tables.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "solver/loads/pressure_loads.h"
#include "support/model_writer.h"
#include "support/solver_scope.h"

namespace {

using Point = std::array<double, 3>;

struct Pressure : ::testing::Test {
    SolverScope scope;
    void SetUp() override { run_context.glv[24] = 3; }

    // pressure_element of a face on the points (nodes 1..n of a model of
    // exactly these nodes) with intensities p.
    std::vector<double> face(const char *type, int code, const std::vector<Point> &points, std::vector<double> p)
    {
        std::vector<double> coords(1, 0.0);
        std::vector<std::int32_t> nodes(1, 0);
        for (std::size_t k = 0; k < points.size(); ++k) {
            coords.insert(coords.end(), points[k].begin(), points[k].end());
            nodes.push_back(static_cast<std::int32_t>(k + 1));
        }
        p.resize(8, 0.0);
        const FaceLoadRecord record = face_load(type, code, {}, {});
        std::vector<double> v(3 * points.size() + 1, -99.0);
        std::int32_t flag = 0;
        pressure_element(v.data(), &flag, nodes.data(), record, code, coords.data(), 3, p.data(), 1, 1);
        EXPECT_EQ(flag, 1);
        return v;
    }
};

// Sum of the nodal forces, per direction.
Point total(const std::vector<double> &v)
{
    Point s{0, 0, 0};
    for (std::size_t i = 1; i < v.size(); ++i)
        s[(i - 1) % 3] += v[i];
    return s;
}

// The forces of node k [0..2] (1-based k).
Point node(const std::vector<double> &v, int k)
{
    return {v[static_cast<std::size_t>(3 * k - 2)], v[static_cast<std::size_t>(3 * k - 1)],
            v[static_cast<std::size_t>(3 * k)]};
}

void expect_point(const Point &got, const Point &want, double tol, const std::string &what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], tol) << what << ", " << i;
}

// A square of side a in the plane through (1, 2, 3) spanned by the unit
// vectors u and w; its normal u x w.
std::vector<Point> square(double a, const Point &u, const Point &w)
{
    const Point o{1, 2, 3};
    std::vector<Point> s;
    for (const auto &c : {std::array<double, 2>{0, 0}, {a, 0}, {a, a}, {0, a}})
        s.push_back({o[0] + c[0] * u[0] + c[1] * w[0], o[1] + c[0] * u[1] + c[1] * w[1],
                     o[2] + c[0] * u[2] + c[1] * w[2]});
    return s;
}

const Point kU{0.6, 0.8, 0.0}, kW{0.0, 0.0, 1.0}, kN{0.8, -0.6, 0.0};   // kN = kU x kW

} // namespace

// PN4 p on a square of side a gives every node p a^2 / 4 along the normal,
// on a 3DSH4 (shell face) and a 3DSOL8 (solid face) alike; PLZ4 is PN4.
TEST_F(Pressure, UniformPressureOnASquareFace)
{
    const double a = 2.0, p = 3.0;
    const std::vector<Point> sq = square(a, kU, kW);
    for (const char *type : {"3DSH4", "3DSOL8", "HSURF4"})
        for (int code : {1, 22}) {
            const std::vector<double> v = face(type, code, sq, {p, p, p, p});
            for (int k = 1; k <= 4; ++k)
                expect_point(node(v, k), {p * a * a / 4 * kN[0], p * a * a / 4 * kN[1], 0.0}, 1e-13,
                             std::string(type) + " code " + std::to_string(code) + " node " + std::to_string(k));
        }
}

// Listing a face the other way round reverses its normal and PLZ loads;
// global and projected loads stay, node by node.  PLX acts along the first
// edge, PLY across it.
TEST_F(Pressure, NodeOrderOfTheFace)
{
    const double a = 1.5;
    const std::vector<Point> sq = square(a, kU, {0.0, 0.6, 0.8});   // not perpendicular: a rhombus
    const std::vector<Point> rev = {sq[0], sq[3], sq[2], sq[1]};
    const std::vector<Point> tri = {sq[0], sq[1], sq[2]}, tri_rev = {sq[0], sq[2], sq[1]};
    const std::vector<double> p4 = {1.0, 2.0, 3.0, 4.0}, p4r = {1.0, 4.0, 3.0, 2.0};
    const std::vector<double> p3 = {1.0, 2.0, 3.0}, p3r = {1.0, 3.0, 2.0};
    struct Face {
        const char *type;
        std::vector<int> reversing, keeping;
        bool four;
    };
    const Face faces[] = {
        {"3DSH4", {1, 22}, {11, 12, 13, 17, 18, 19}, true},
        {"3DSOL8T", {1, 22}, {11, 12, 13, 17, 18, 19}, true},
        {"3DSH3", {2, 25}, {8, 9, 10, 14, 15, 16}, false},
        {"3DSOL4", {2, 25}, {8, 9, 10, 14, 15, 16}, false},
    };
    for (const Face &f : faces)
        for (int sign : {-1, 1})
            for (int code : sign < 0 ? f.reversing : f.keeping) {
                SCOPED_TRACE(std::string(f.type) + " code " + std::to_string(code));
                const std::vector<double> one = f.four ? face(f.type, code, sq, p4) : face(f.type, code, tri, p3);
                const std::vector<double> two =
                    f.four ? face(f.type, code, rev, p4r) : face(f.type, code, tri_rev, p3r);
                const std::vector<int> order = f.four ? std::vector<int>{1, 4, 3, 2} : std::vector<int>{1, 3, 2};
                for (std::size_t k = 0; k < order.size(); ++k) {
                    const Point x = node(one, order[k]), y = node(two, static_cast<int>(k + 1));
                    expect_point(y, {sign * x[0], sign * x[1], sign * x[2]}, 1e-13, "node " + std::to_string(k + 1));
                }
                const Point t = total(one);
                EXPECT_GT(std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]), 0.1);
            }
    // PLX along the first edge, PLY along z' x x'
    const std::vector<double> px = face("3DSOL6", 20, sq, {2.0, 2.0, 2.0, 2.0});
    const Point tx = total(px);
    const double area = a * a * std::sqrt(0.7696);   // a^2 |u x w| of the rhombus
    expect_point(tx, {2.0 * area * kU[0], 2.0 * area * kU[1], 0.0}, 1e-12, "PLX4");
    const std::vector<double> py = face("3DSH4", 21, sq, {2.0, 2.0, 2.0, 2.0});
    const Point ty = total(py);
    EXPECT_NEAR(ty[0] * kU[0] + ty[1] * kU[1], 0.0, 1e-12);
    EXPECT_NEAR(std::sqrt(ty[0] * ty[0] + ty[1] * ty[1] + ty[2] * ty[2]), 2.0 * area, 1e-12);
}

// PGZ4P on a face inclined by 60 degrees to the horizontal gives half the
// forces of PGZ4; on a vertical face nothing.  A linear triangle with p1, p2,
// p3 gives node k A (2 p_k + the others) / 12 along the load.
TEST_F(Pressure, ProjectedAreasAndTheLinearTriangle)
{
    const double c = std::cos(3.141592653589793 / 3), s = std::sin(3.141592653589793 / 3);
    const std::vector<Point> inclined = square(2.0, {1, 0, 0}, {0, c, s});
    for (const char *type : {"3DSH4", "3DSOL8"}) {
        SCOPED_TRACE(type);
        const std::vector<double> g = face(type, 13, inclined, {1.0, 2.0, 3.0, 4.0});
        const std::vector<double> pr = face(type, 19, inclined, {1.0, 2.0, 3.0, 4.0});
        for (std::size_t i = 1; i <= 12; ++i)
            EXPECT_NEAR(pr[i], 0.5 * g[i], 1e-13) << i;
        EXPECT_NEAR(total(g)[2], 2.0 * 2.0 * 2.5, 1e-12);
        const std::vector<double> vertical = face(type, 19, square(2.0, kU, kW), {1.0, 2.0, 3.0, 4.0});
        for (std::size_t i = 1; i <= 12; ++i)
            EXPECT_NEAR(vertical[i], 0.0, 1e-15) << i;
    }
    const std::vector<Point> tri = {Point{0, 0, 1}, Point{3, 0, 1}, Point{1, 2, 1}};   // area 3
    const double p[3] = {1.0, 4.0, -2.0}, A = 3.0, sum = 3.0;
    for (const char *type : {"3DSH3", "3DSOL6", "HSURF3"})
        for (int code : {2, 9}) {
            SCOPED_TRACE(std::string(type) + " code " + std::to_string(code));
            const std::vector<double> v = face(type, code, tri, {p[0], p[1], p[2]});
            for (int k = 1; k <= 3; ++k) {
                const double want = A * (2 * p[k - 1] + (sum - p[k - 1])) / 12;
                expect_point(node(v, k), code == 2 ? Point{0, 0, want} : Point{0, want, 0}, 1e-13,
                             "node " + std::to_string(k));
            }
        }
}

// The axisymmetric edge: with r1 = r2 = R and a uniform p, PGR2 gives 2 pi R
// L p radially, half to each node; PN2 on the edge along +z pushes to +r
// (normal (dz, -dr)/L); PGZ2P on it is zero.
TEST_F(Pressure, AxisymmetricEdge)
{
    const double R = 1.5, L = 2.0, p = 3.0;
    const double r[3] = {0, R, R}, z[3] = {0, 1.0, 1.0 + L}, q[2] = {p, p};
    double v[5];
    for (int code : {4, 3}) {
        ASSERT_TRUE(sw_AXSOL_2(v, r, z, q, code));
        EXPECT_NEAR(v[1], 3.141592653589793 * R * L * p, 1e-12) << code;
        EXPECT_NEAR(v[3], 3.141592653589793 * R * L * p, 1e-12) << code;
        EXPECT_EQ(v[2], 0.0);
        EXPECT_EQ(v[4], 0.0);
    }
    ASSERT_TRUE(sw_AXSOL_2(v, r, z, q, 7));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(v[i], 0.0);
    // a zero-length edge: the global codes give 0, the others have no length to divide by
    const double zz[3] = {0, 1.0, 1.0};
    EXPECT_TRUE(sw_AXSOL_2(v, r, zz, q, 4));
    EXPECT_EQ(v[1], 0.0);
    for (int code : {3, 6, 7})
        EXPECT_FALSE(sw_AXSOL_2(v, r, zz, q, code)) << code;
}

// Curved 8- and 6-node faces on the cylinder x^2 + y^2 = R^2: the nodal
// forces of a uniform PN pressure sum to p times the vector area: for the
// 8-node face over the angles -phi .. phi and the height H, p R H (2 sin
// phi, 0, 0), as on the cylinder itself; for the 6-node triangle (-phi, 0),
// (phi, 0), (phi, H), whose edges are parabolas through the midside nodes,
// p (R H sin phi, 2/3 R H (1 - cos phi), 0).
TEST_F(Pressure, CurvedFacesOfACylinder)
{
    const double R = 2.0, H = 3.0, phi = 0.6, p = 1.25;
    auto at = [&](double theta, double z) { return Point{R * std::cos(theta), R * std::sin(theta), z}; };
    const std::vector<Point> quad = {at(phi, H), at(-phi, H), at(-phi, 0), at(phi, 0),
                                     at(0, H),   at(-phi, H / 2), at(0, 0), at(phi, H / 2)};
    for (const char *type : {"3DSOL20", "3DSOL15"}) {
        const Point t = total(face(type, 101, quad, std::vector<double>(8, p)));
        expect_point(t, {p * R * H * 2 * std::sin(phi), 0.0, 0.0}, 1e-12, type);
    }
    const std::vector<Point> tri = {at(-phi, 0), at(phi, 0), at(phi, H), at(0, 0), at(phi, H / 2), at(0, H / 2)};
    const Point t = total(face("3DSOL15", 102, tri, std::vector<double>(6, p)));
    expect_point(t, {p * R * H * std::sin(phi), p * 2.0 / 3.0 * R * H * (1 - std::cos(phi)), 0.0}, 1e-12, "PN6");
    // the projected code on the curved face: the projected area exactly
    const Point px = total(face("3DSOL20", 117, quad, std::vector<double>(8, p)));
    EXPECT_NEAR(px[0], p * 2 * R * std::sin(phi) * H, 1e-12);
}

// The words and node counts of the face codes by dimension; a code without a
// word stops in numnodes_press.
TEST_F(Pressure, FaceTables)
{
    char word[16];
    const struct {
        std::int32_t dimension, code;
        const char *word;
        int nodes;
    } rows[] = {{3, 1, "PN4", 4},     {3, 2, "PN3", 3},    {3, 19, "PGZ4P", 4}, {3, 25, "PLZ3", 3},
                {3, 101, "PN8", 8},   {3, 102, "PN6", 6},  {3, 116, "PGZ6P", 6}, {3, 122, "PLZ8", 8},
                {1, 3, "PN2", 2},     {1, 7, "PGZ2P", 2},  {1, 104, "PGR3", 3},  {3, 3, "ERROR", 0},
                {1, 1, "ERROR", 0},   {2, 1, "ERROR", 0},  {3, 126, "ERROR", 0}, {3, 0, "ERROR", 0}};
    for (const auto &r : rows) {
        run_context.glv[24] = r.dimension;
        pressure_typename(r.code, word);
        EXPECT_STREQ(word, r.word) << r.dimension << " " << r.code;
        if (r.nodes > 0)
            EXPECT_EQ(numnodes_press(word), r.nodes) << word;
        else
            EXPECT_EQ(STOP_MESSAGE(numnodes_press(word)), "unexpected error 'numnodes_press'");
    }
}

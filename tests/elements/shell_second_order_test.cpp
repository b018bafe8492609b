// 3DSH3 and 3DSH4 in second order: the geometric stiffness of a uniform
// tension in closed form, the flags, the exception group, the stops, and the
// buckling load of a simply supported square plate under uniaxial
// compression (dense eigenvalues in the test) against 4 pi^2 D / a^2.
#include "solver/elements/shell_second_order.h"
#include "solver/elements/element_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "element_test_model.h"
#include "support/base_stress_model.h"
#include "support/dense_system.h"

namespace {

const double kPi = std::acos(-1.0);

// Base stresses of one shell element: (sx, sy, txy) at each of nnode nodes.
std::vector<float> membrane(int nnode, float sx, float sy, float txy)
{
    std::vector<float> v;
    for (int k = 0; k < nnode; ++k) {
        v.push_back(sx);
        v.push_back(sy);
        v.push_back(txy);
    }
    return v;
}

// Buckling stress of a simply supported square plate of side a, thickness
// t, under sx = -1, on an n x n mesh of 3DSH4 (or 2 n^2 3DSH3).
double plate_buckling_stress(int n, bool triangles, double a, double t, double E, double nu)
{
    ElementTestModel model(3);
    auto id = [n](int i, int j) { return j * (n + 1) + i + 1; };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            model.node(a * i / n, a * j / n, 0.0);
    const int mat = model.material(E, nu);
    const int geo = model.geometry({t, t, t, t});
    const int nodes = (n + 1) * (n + 1);
    Equations eq(nodes, 6);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const int k = id(i, j);
            if (i == 0 || j == 0 || i == n || j == n)
                eq.fix(k, 3);   // w on the edges
            if (i == 0)
                eq.fix(k, 1);   // u on the loaded edge x = 0
            if (i == 0 && j == 0)
                eq.fix(k, 2);
            eq.fix(k, 6);   // the drilling rotations carry no buckling and a uniform one no energy
        }
    eq.number();
    DenseSystem KE(eq.neq), KG(eq.neq);
    const int count = triangles ? 2 * n * n : n * n;
    const int nnode = triangles ? 3 : 4;
    std::vector<float> values;
    for (int e = 0; e < count; ++e) {
        const std::vector<float> m = membrane(nnode, -1.0f, 0.0f, 0.0f);
        values.insert(values.end(), m.begin(), m.end());
    }
    BaseStressModel base(1);
    base.set(1, count, nnode, 3, values);
    int element = 0;
    auto add = [&](std::initializer_list<int> corners) {
        std::vector<std::int32_t> w = {triangles ? ET_3DSH3 : ET_3DSH4, mat, geo};
        w.insert(w.end(), corners.begin(), corners.end());
        w.push_back(1);
        w.push_back(++element);
        const std::int64_t e = add_element_record(w.data(), static_cast<std::int32_t>(w.size()));
        const element_record rec = element_record_of(e);
        const int d = 3;
        for (int flag : {1, 2}) {
            const packed_element_matrix k =
                triangles ? snd_3DSH3_stiffness(rec, model.coords.data(), base.get(), d, model.MP.data(),
                                                model.GP.data(), flag)
                          : snd_3DSH4_stiffness(rec, model.coords.data(), base.get(), d, model.MP.data(),
                                                model.GP.data(), flag);
            assemble_packed(flag == 1 ? KE : KG, k, eq.element(corners).data());
        }
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int n1 = id(i + 1, j + 1), n2 = id(i, j + 1), n3 = id(i, j), n4 = id(i + 1, j);
            if (triangles) {
                add({n3, n4, n1});
                add({n3, n1, n2});
            } else {
                add({n1, n2, n3, n4});
            }
        }
    for (double &v : KG.a)
        v = -v;
    return smallest_buckling_factor(KE, KG);
}

} // namespace

// A uniform tension s0 in a triangle of thickness t gives g_ij = t s0 b_i
// b_j / (4A) on u, v and w of every node pair (b_i in the element's axes,
// local x along edge 1 -> 2), nothing on the rotations, and rows summing to
// zero; the same in any orientation of the element.
TEST(ShellSecondOrder, TriangleInUniformTension)
{
    const double P[4][3] = {{0, 0, 0}, {1.0, 0.5, 0.2}, {3.0, 1.0, -0.4}, {1.5, 2.5, 0.9}};
    const double t = 0.3, s0 = 7.0;
    double x[4], y[4], z[4], tt[4] = {0, t, t, t};
    for (int i = 1; i <= 3; ++i) {
        x[i] = P[i][0];
        y[i] = P[i][1];
        z[i] = P[i][2];
    }
    const double sx[4] = {0, s0, s0, s0}, zero[4] = {0, 0, 0, 0};
    std::vector<double> K(packed_size(18), 0.0);
    form_geo_stiffness_3DSH3(K.data(), x, y, z, tt, sx, zero, zero);

    // -- element axes and local coordinates, formed here independently --
    double ex[3], ez[3], ey[3];
    double e12[3], e13[3];
    for (int c = 0; c < 3; ++c) {
        e12[c] = P[2][c] - P[1][c];
        e13[c] = P[3][c] - P[1][c];
    }
    const double l12 = std::sqrt(e12[0] * e12[0] + e12[1] * e12[1] + e12[2] * e12[2]);
    ez[0] = e12[1] * e13[2] - e12[2] * e13[1];
    ez[1] = e12[2] * e13[0] - e12[0] * e13[2];
    ez[2] = e12[0] * e13[1] - e12[1] * e13[0];
    const double ln = std::sqrt(ez[0] * ez[0] + ez[1] * ez[1] + ez[2] * ez[2]);
    for (int c = 0; c < 3; ++c) {
        ex[c] = e12[c] / l12;
        ez[c] /= ln;
    }
    ey[0] = ez[1] * ex[2] - ez[2] * ex[1];
    ey[1] = ez[2] * ex[0] - ez[0] * ex[2];
    ey[2] = ez[0] * ex[1] - ez[1] * ex[0];
    double yl[4];
    for (int i = 1; i <= 3; ++i)
        yl[i] = ey[0] * P[i][0] + ey[1] * P[i][1] + ey[2] * P[i][2];
    const double b[4] = {0, yl[2] - yl[3], yl[3] - yl[1], yl[1] - yl[2]};
    const double area = ln / 2.0;

    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const double g = t * s0 * b[i] * b[j] / (4.0 * area);
            for (int a = 1; a <= 6; ++a)
                for (int c = 1; c <= 6; ++c) {
                    const double want = a == c && a <= 3 ? g : 0.0;
                    EXPECT_NEAR(K[packed_index(6 * (i - 1) + a, 6 * (j - 1) + c, 18)], want, 1e-12 * s0)
                        << i << "," << j << " " << a << "," << c;
                }
        }
    for (int r = 1; r <= 18; ++r) {
        double sum = 0.0;
        for (int j = 1; j <= 18; ++j)
            sum += K[packed_index(r, j, 18)];
        EXPECT_NEAR(sum, 0.0, 1e-12 * s0) << r;
    }
}

// Flag 3 equals flag 1 plus flag 2 entry by entry; an exception group and
// zero stresses give no geometric part; flags 0 and 4 the zero matrix; the
// base stresses are needed whatever the flag.
TEST(ShellSecondOrder, FlagsAndExceptionGroup)
{
    ElementTestModel model(3);
    model.node(0.1, 0.0, 0.0);
    model.node(2.0, 0.2, 0.3);
    model.node(2.2, 1.8, 0.1);
    model.node(-0.1, 1.5, 0.2);
    const int mat = model.material(1e4, 0.3);
    const int geo = model.geometry({0.1, 0.12, 0.11, 0.09});
    const std::int64_t e3 = model.element({ET_3DSH3, mat, geo, 1, 2, 3, 1, 1});
    const std::int64_t e4 = model.element({ET_3DSH4, mat, geo, 1, 2, 3, 4, 2, 1});
    BaseStressModel base(2), exception(2), zero(2);
    base.set(1, 1, 3, 3, {3.0f, -1.0f, 0.5f, 2.0f, -2.0f, 0.7f, 4.0f, -0.5f, 0.2f});
    base.set(2, 1, 4, 3, {3.0f, -1.0f, 0.5f, 2.0f, -2.0f, 0.7f, 4.0f, -0.5f, 0.2f, 1.0f, 1.0f, -0.3f});
    exception.set(1, 1, 3, 3, base.values[1], 1);
    exception.set(2, 1, 4, 3, base.values[2], 1);
    zero.set(1, 1, 3, 3, {});
    zero.set(2, 1, 4, 3, {});
    for (std::int64_t e : {e3, e4}) {
        const element_record rec = element_record_of(e);
        const int n = rec.type_code() == ET_3DSH3 ? 18 : 24;
        auto K = [&](const BaseStressModel &b, int flag) {
            return rec.type_code() == ET_3DSH3
                       ? snd_3DSH3_stiffness(rec, model.coords.data(), b.get(), 3, model.MP.data(), model.GP.data(),
                                             flag)
                       : snd_3DSH4_stiffness(rec, model.coords.data(), b.get(), 3, model.MP.data(), model.GP.data(),
                                             flag);
        };
        const packed_element_matrix k1 = K(base, 1), k2 = K(base, 2), k3 = K(base, 3);
        double largest = 0.0;
        for (int i = 1; i < packed_size(n); ++i) {
            EXPECT_NEAR(k3.values()[i], k1.values()[i] + k2.values()[i], 1e-12 * std::fabs(k1.values()[i]) + 1e-14);
            largest = std::max(largest, std::fabs(k2.values()[i]));
        }
        EXPECT_GT(largest, 0.01);
        for (const packed_element_matrix &k : {K(exception, 2), K(zero, 2), K(base, 0), K(base, 4)})
            for (int i = 1; i < packed_size(n); ++i)
                EXPECT_EQ(k.values()[i], 0.0);
        const packed_element_matrix kx = K(exception, 3);
        for (int i = 1; i < packed_size(n); ++i)
            EXPECT_EQ(kx.values()[i], k1.values()[i]);
        const std::string name = rec.type_code() == ET_3DSH3 ? "snd_3DSH3_stiffness" : "snd_3DSH4_stiffness";
        const std::string where = "unexpected error Gr " + std::to_string(rec.group()) + ", Element 1 in '" + name + "'";
        BaseStressModel absent(2);
        EXPECT_EQ(stop_message([&] { K(absent, 1); }), where);
        BaseStressModel thin(2);
        thin.set(rec.group(), 1, 2, 3, {});
        EXPECT_EQ(stop_message([&] { K(thin, 1); }), where);
    }
    const double line[5] = {0, 0.0, 1.0, 2.0, 0.0}, flat[5] = {0, 0, 0, 0, 0}, t[5] = {0, 1, 1, 1, 1};
    std::vector<double> k(packed_size(24), 0.0);
    EXPECT_EQ(stop_message([&] { form_geo_stiffness_3DSH3(k.data(), line, flat, flat, t, t, t, t); }),
              "message from 'form_geo_stiffness_3DSH3': invalid local axes");
    EXPECT_EQ(stop_message([&] { form_geo_stiffness_3DSH4(k.data(), line, flat, flat, t, t, t, t); }),
              "message from 'form_geo_stiffness_3DSH4': invalid local axes");
    // a bow tie: the map folds through det J = 0 at the centre point
    const double bx[5] = {0, 1, -1, 1, -1}, by[5] = {0, 1, 1, -1, -1};
    EXPECT_EQ(stop_message([&] { form_geo_stiffness_3DSH4(k.data(), bx, by, flat, t, t, t, t); }),
              "Jacobian determinant 0 at an integration point 'form_geo_stiffness_3DSH4'");
}

// The buckling stress of a simply supported square plate converges to
// 4 pi^2 D / (a^2 t) as the mesh is refined, for both shells.
TEST(ShellSecondOrder, SquarePlateBuckling)
{
    const double a = 1.0, t = 0.01, E = 1e5, nu = 0.3;
    const double D = E * t * t * t / (12.0 * (1.0 - nu * nu));
    const double exact = 4.0 * kPi * kPi * D / (a * a * t);
    for (bool triangles : {false, true}) {
        SCOPED_TRACE(triangles ? "3DSH3" : "3DSH4");
        double s[3];
        const int meshes[3] = {2, 4, 8};
        for (int m = 0; m < 3; ++m)
            s[m] = plate_buckling_stress(meshes[m], triangles, a, t, E, nu);
        // from above, at second order: each halving cuts the error by about 4
        for (int m = 0; m < 3; ++m)
            EXPECT_GT(s[m], exact);
        EXPECT_GT((s[1] - exact) / (s[2] - exact), 3.5);
        EXPECT_LT((s[2] - exact) / exact, 0.04);
        // the limit extrapolated from the two finest meshes
        EXPECT_NEAR(s[2] + (s[2] - s[1]) / 3.0, exact, 0.02 * exact);
    }
}

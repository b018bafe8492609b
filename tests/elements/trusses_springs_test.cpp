// Trusses and springs against closed forms: the two-bar truss, spring
// deflection F/k whatever the spring's length, imposed length changes of
// restrained bars, lumped masses and the zero-length stops.
#include "solver/elements/element_types.h"
#include "solver/elements/stiffness_dispatch.h"
#include "solver/elements/trusses_springs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "element_test_model.h"
#include "support/dense_system.h"

// Two bars from the supports (-b, 0) and (b, 0) to the apex (0, h) under a
// vertical load P: N = P / (2 sin a), apex deflection P L / (2 E A sin^2 a).
TEST(Truss, TwoBarTrussMatchesClosedForm)
{
    const double b = 3.0, h = 4.0, L = 5.0, E = 200.0, A = 1.5, P = -10.0;
    const double sa = h / L;
    for (int dim : {2, 3}) {
        ElementTestModel model(dim);
        const int s1 = model.node(-b, 0, 1.0), s2 = model.node(b, 0, 1.0), apex = model.node(0, h, 1.0);
        const int mat = model.material(E, 0.3), geo = model.geometry({A});
        const std::int32_t code = dim == 2 ? ET_2DTRUSS : ET_3DTRUSS;
        Equations eq(3, dim);
        eq.fix_node(s1);
        eq.fix_node(s2);
        if (dim == 3)
            eq.fix(apex, 3);
        eq.number();
        DenseSystem K(eq.neq);
        for (int s : {s1, s2}) {
            const packed_element_matrix ke = form_lin_stiffness(model.element({code, mat, geo, s, apex, 1, s}));
            EXPECT_EQ(ke.n, 2 * dim);
            assemble_packed(K, ke, eq.element({s, apex}).data());
        }
        std::vector<double> f(eq.neq + 1, 0.0);
        f[eq.at(apex, 2)] = P;
        const std::vector<double> u = dense_solve(K, f);
        EXPECT_NEAR(u[eq.at(apex, 2)], P * L / (2 * E * A * sa * sa), 1e-12) << dim;
        EXPECT_NEAR(u[eq.at(apex, 1)], 0.0, 1e-14) << dim;
    }
}

TEST(Truss, StiffnessSlots)
{
    // From (0,0,0) to (2,0,0) with E A = 4: s = 2.
    double k[22] = {};
    const double x[3] = {0, 0, 2}, y[3] = {0, 0, 0}, z[3] = {0, 0, 0};
    form_stiffness_3DTRUSS(k, x, y, z, 2.0, 2.0, 1, 1, 1);
    for (int i = 1; i <= 6; ++i)
        for (int j = i; j <= 6; ++j) {
            const double want = (i == 1 && j == 1) || (i == 4 && j == 4) ? 2.0 : (i == 1 && j == 4 ? -2.0 : 0.0);
            EXPECT_NEAR(k[packed_index(i, j, 6)], want, 1e-15) << i << "," << j;
        }
    // The local axial form sets three slots and leaves the others.
    double kl[22];
    for (double &v : kl)
        v = 9.0;
    const double xo[3] = {0, 1, 1}, yo[3] = {0, 1, 4}, zo[3] = {0, 1, 5};
    form_stiffness_3DTRUSS(kl, xo, yo, zo, 10.0, 1.0, 1, 1, 2);
    EXPECT_DOUBLE_EQ(kl[packed_index(1, 1, 6)], 2.0);
    EXPECT_DOUBLE_EQ(kl[packed_index(1, 4, 6)], -2.0);
    EXPECT_DOUBLE_EQ(kl[packed_index(4, 4, 6)], 2.0);
    EXPECT_EQ(kl[packed_index(1, 2, 6)], 9.0);
    // 2DTRUSS at 30 degrees against s [c^2 cs; cs s^2].
    double k2[11] = {};
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const double x2[3] = {0, 1, 1 + 2 * c}, y2[3] = {0, 1, 1 + 2 * s};
    form_stiffness_2DTRUSS(k2, x2, y2, 3.0, 2.0);   // s = 3
    const double want[4][4] = {{c * c, c * s, -c * c, -c * s},
                               {c * s, s * s, -c * s, -s * s},
                               {-c * c, -c * s, c * c, c * s},
                               {-c * s, -s * s, c * s, s * s}};
    for (int i = 1; i <= 4; ++i)
        for (int j = i; j <= 4; ++j)
            EXPECT_NEAR(k2[packed_index(i, j, 4)], 3.0 * want[i - 1][j - 1], 1e-14) << i << "," << j;
}

// A spring of constant k between a support and a loaded node deflects F / k
// whatever its length; the rotational spring does the same on rotations.
TEST(Spring, DeflectionIsForceOverSpringConstant)
{
    const double k = 5.0, F = 2.0;
    for (std::int32_t code : {ET_3DSPTRAN, ET_3DSPROT})
        for (double len : {0.01, 1.0, 250.0}) {
            ElementTestModel model(3);
            const double e[3] = {0.0, 0.6, 0.8};
            const int n1 = model.node(10, 20, 30), n2 = model.node(10, 20 + e[1] * len, 30 + e[2] * len);
            model.material(1e9, 0.3);
            const int geo = model.geometry({1, k, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            const packed_element_matrix ke = form_lin_stiffness(model.element({code, 1, geo, n1, n2, 1, 1}));
            ASSERT_EQ(ke.n, 6);
            // slots of the edge case: (2,2) = k 0.36, (2,3) = k 0.48, (3,3) = k 0.64
            EXPECT_NEAR(ke(2, 2), 1.8, 1e-11);
            EXPECT_NEAR(ke(2, 3), 2.4, 1e-11);
            EXPECT_NEAR(ke(3, 3), 3.2, 1e-11);
            EXPECT_NEAR(ke(3, 6), -3.2, 1e-11);
            // node 1 fixed, node 2 held across the axis and loaded along it
            DenseSystem K(3);
            const int eqs[7] = {0, 0, 0, 0, 1, 2, 3};
            assemble_packed(K, ke, eqs);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    K(i + 1, j + 1) += (i == j ? 1.0 : 0.0) - e[i] * e[j];
            std::vector<double> f = {0, F * e[0], F * e[1], F * e[2]};
            const std::vector<double> u = dense_solve(K, f);
            EXPECT_NEAR(u[1] * e[0] + u[2] * e[1] + u[3] * e[2], F / k, 1e-12)
                << eltype_table[code].name << " length " << len;
        }
}

// Imposed length change: a bar fixed at both ends carries N = -E A dl / L;
// two bars in series, the first with dl, share the node between them.
TEST(Truss, ImposedLengthChange)
{
    // 2DTRUSS along +x with E A dl / L = 10: (-10, 0, 10, 0).
    double f[7];
    const double x[3] = {0, 0, 2}, y[3] = {0, 0, 0};
    idl_2DTRUSS(f, x, y, 1.0, 4.0, 5.0);
    EXPECT_DOUBLE_EQ(f[1], -10.0);
    EXPECT_DOUBLE_EQ(f[2], 0.0);
    EXPECT_DOUBLE_EQ(f[3], 10.0);
    EXPECT_DOUBLE_EQ(f[4], 0.0);

    // Space bars 1 -- 2 -- 3 along (2, 3, 6) / 7, bar 1 lengthened by dl,
    // node 2 free along the line: u2 = k1 dl / (k1 + k2), N1 = N2 = -k1 k2 dl / (k1 + k2).
    const double E1 = 100.0, E2 = 300.0, A = 2.0, L1 = 7.0, L2 = 14.0, dl = 0.01;
    const double e[3] = {2.0 / 7, 3.0 / 7, 6.0 / 7};
    ElementTestModel model(3);
    const int n1 = model.node(0, 0, 0), n2 = model.node(L1 * e[0], L1 * e[1], L1 * e[2]);
    const int n3 = model.node((L1 + L2) * e[0], (L1 + L2) * e[1], (L1 + L2) * e[2]);
    const int m1 = model.material(E1, 0.3), m2 = model.material(E2, 0.3), geo = model.geometry({A});
    Equations eq(3, 3);
    eq.fix_node(n1);
    eq.fix_node(n3);
    eq.number();
    DenseSystem K(eq.neq);
    assemble_packed(K, form_lin_stiffness(model.element({ET_3DTRUSS, m1, geo, n1, n2, 1, 1})), eq.element({n1, n2}).data());
    assemble_packed(K, form_lin_stiffness(model.element({ET_3DTRUSS, m2, geo, n2, n3, 1, 2})), eq.element({n2, n3}).data());
    // Across the line node 2 carries no bar stiffness; hold it there.
    double across[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            across[i][j] = (i == j ? 1.0 : 0.0) - e[i] * e[j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            K(i + 1, j + 1) += across[i][j];
    const double xs[3] = {0, 0, L1 * e[0]}, ys[3] = {0, 0, L1 * e[1]}, zs[3] = {0, 0, L1 * e[2]};
    double fe[7];
    idl_3DTRUSS(fe, xs, ys, zs, A, E1, dl);
    std::vector<double> b(eq.neq + 1, 0.0);
    assemble_vector(b, fe, 6, eq.element({n1, n2}).data());
    const std::vector<double> u = dense_solve(K, b);
    const double k1 = E1 * A / L1, k2 = E2 * A / L2;
    const double u2 = u[1] * e[0] + u[2] * e[1] + u[3] * e[2];
    EXPECT_NEAR(u2, k1 * dl / (k1 + k2), 1e-14);
    // bar 2's force from its elongation; bar 1 from elongation minus dl
    EXPECT_NEAR(k2 * (0.0 - u2), -k1 * k2 * dl / (k1 + k2), 1e-12);
    EXPECT_NEAR(k1 * (u2 - dl), -k1 * k2 * dl / (k1 + k2), 1e-12);
    // fixed at both ends: the load vector is the support reaction of -E A dl / L
    EXPECT_NEAR(-(fe[4] * e[0] + fe[5] * e[1] + fe[6] * e[2]), -E1 * A * dl / L1, 1e-13);
}

TEST(Truss, LumpedMasses)
{
    double m[7];
    const double x[3] = {0, 1, 1}, y[3] = {0, 1, 1}, z[3] = {0, 0, 4};
    ma_3DTRUSS(m, x, y, z, 2.0, 3.0);   // length 4, A 2, density 3
    for (int i = 1; i <= 6; ++i)
        EXPECT_DOUBLE_EQ(m[i], 12.0) << i;
    const double x2[3] = {0, 0, 3}, y2[3] = {0, 0, 4};
    ma_2DTRUSS(m, x2, y2, 2.0, 3.0);
    for (int i = 1; i <= 4; ++i)
        EXPECT_DOUBLE_EQ(m[i], 15.0) << i;
}

// Zero lengths stop with the routine's message; the plane truss, which the
// table of stops does not cover, stops like the beams instead of returning a
// non-finite matrix.
TEST(Truss, ZeroLengthStops)
{
    const double p[3] = {0, 2, 2}, q[3] = {0, 5, 5}, r[3] = {0, 1, 1 + 1e-11};
    double k[22] = {}, v[7] = {};
    struct Case {
        const char *name;
        std::string message;
        std::string got;
    } cases[] = {
        {"3DTRUSS", "Element 4 of group 2 has ZERO length ('form_stiffness_ 3DTRUSS')",
         stop_message([&] { form_stiffness_3DTRUSS(k, p, q, r, 1, 1, 2, 4, 1); })},
        {"3DSPTRAN", "Element 5 of group 3 has ZERO length ('form_stiffness_3DTRUSS')",
         stop_message([&] { form_stiffness_3DSPTRAN(k, p, q, r, 1, 3, 5, 1); })},
        {"2DTRUSS", "error in 'form_stiffness_2DTRUSS': element with ZERO length",
         stop_message([&] { form_stiffness_2DTRUSS(k, p, q, 1, 1); })},
        {"ma_2DTRUSS", "error in 'ma_2DTRUSS': element with ZERO length",
         stop_message([&] { ma_2DTRUSS(v, p, q, 1, 1); })},
        {"ma_3DTRUSS", "error in 'ma_3DTRUSS': element with ZERO length",
         stop_message([&] { ma_3DTRUSS(v, p, q, p, 1, 1); })},
        {"idl_2DTRUSS", "error in 'idl_2DTRUSS': element with ZERO length",
         stop_message([&] { idl_2DTRUSS(v, p, q, 1, 1, 1); })},
        {"idl_3DTRUSS", "error in 'idl_3DTRUSS': element with ZERO length",
         stop_message([&] { idl_3DTRUSS(v, p, q, q, 1, 1, 1); })},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.message) << c.name;
    // Through the dispatcher: a 2DTRUSS between two nodes at one place.
    ElementTestModel model(2);
    const int n1 = model.node(4, 4), n2 = model.node(4, 4);
    const int mat = model.material(1, 0.3), geo = model.geometry({1});
    const std::int64_t e = model.element({ET_2DTRUSS, mat, geo, n1, n2, 1, 1});
    EXPECT_EQ(stop_message([&] { form_lin_stiffness(e); }), "error in 'form_stiffness_2DTRUSS': element with ZERO length");
}

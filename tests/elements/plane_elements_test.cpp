// Plane and axisymmetric elements against closed forms: the bilinear
// element's known locking value in pure bending, the exact bending of 2DPS8,
// uniform-strain energies of the triangle and the orthotropic element,
// node-order independence, lumped masses, and the stops for unusable
// materials and vanishing Jacobians.
#include "solver/elements/axisymmetric_elements.h"
#include "solver/elements/interpolate.h"
#include "solver/elements/plane8_element.h"
#include "solver/elements/plane_elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/error_routine.h"
#include "continuum_mesh.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Options of one element formation.
struct Form {
    std::vector<double> t = {};    // thicknesses (geometric values), none when empty
    std::vector<double> mp = {};   // material values replacing E, nu, ... when not empty
    int centring = 1;              // solver_options.centring
};

// The stiffness of one element of code in a fresh model: nodes (x, y) in
// element order, E and nu, group 3, element 17.
packed_element_matrix element_K(std::int32_t code, const std::vector<std::array<double, 2>> &xy, double E,
                                double nu, const Form &form = {})
{
    ElementTestModel model(2);
    const int mat = model.material(E, nu);
    for (std::size_t k = 0; k < form.mp.size(); ++k)
        model.MP[k] = form.mp[k];
    int geo = 0;
    if (!form.t.empty())
        geo = model.geometry({});
    model.GP = form.t;
    std::vector<std::int32_t> w{code, mat, geo};
    for (const auto &p : xy)
        w.push_back(model.node(p[0], p[1]));
    w.push_back(3);    // group
    w.push_back(17);   // element
    model.install();
    solver_options.centring = form.centring;
    return form_lin_stiffness(add_element_record(w.data(), static_cast<std::int32_t>(w.size())));
}

// u^T K u of a packed matrix.
double packed_energy(const packed_element_matrix &K, const std::vector<double> &u)
{
    return energy(unpack(K), u);
}

// Nodal vector [1..2n] of a plane field at the nodes xy.
std::vector<double> nodal(const std::vector<std::array<double, 2>> &xy,
                          double (*fu)(double, double, const double *), double (*fv)(double, double, const double *),
                          const double *par)
{
    std::vector<double> u{0.0};
    for (const auto &p : xy) {
        u.push_back(fu(p[0], p[1], par));
        u.push_back(fv(p[0], p[1], par));
    }
    return u;
}

}  // namespace

// A rectangle 2a x 2b under the end couples of pure bending: the bilinear
// element answers with the single mode u = alpha xi eta and parasitic shear,
// alpha / alpha_beam = (1 - nu^2) / (1 + (1 - nu)/2 (a/b)^2).
TEST(Plane4, PureBendingShowsTheKnownLockingValue)
{
    const double E = 1000.0, nu = 0.3, t = 0.1, F = 2.0;
    for (double ab : {0.5, 1.0, 4.0}) {
        const double b = 0.5, a = ab * b;
        const packed_element_matrix ke = element_K(ET_2DPS4, {{{a, b}}, {{-a, b}}, {{-a, -b}}, {{a, -b}}}, E, nu,
                                                   {{t, t, t, t}});
        // supports: v of nodes 1 and 2, u of node 2
        Equations eq(4, 2);
        eq.fix(1, 2);
        eq.fix(2, 1);
        eq.fix(2, 2);
        eq.number();
        DenseSystem K(eq.neq);
        assemble_packed(K, ke, eq.element({1, 2, 3, 4}).data());
        // couples: +F at (a, b), -F at (a, -b), -F at (-a, b), +F at (-a, -b)
        std::vector<double> f(eq.neq + 1, 0.0);
        f[eq.at(1, 1)] = F;
        f[eq.at(3, 1)] = F;
        f[eq.at(4, 1)] = -F;
        const std::vector<double> x = dense_solve(K, f);
        const double alpha = x[eq.at(1, 1)] / 2.0;             // u1 - u2 = 2 alpha, u2 = 0
        const double alpha_beam = 3.0 * F * a / (E * t * b);   // kappa a b with kappa = M / (E I)
        EXPECT_NEAR(alpha / alpha_beam, (1 - nu * nu) / (1 + (1 - nu) / 2 * ab * ab), 1e-12) << "a/b=" << ab;
        EXPECT_NEAR(x[eq.at(3, 2)], 0.0, 1e-12 * alpha);   // no transverse motion
    }
}

// A rectangular 2DPS8 reproduces pure bending exactly: u = -k x y,
// v = k (x^2 + nu y^2)/2 under the consistent loads of s_xx = -E k y.
TEST(Plane8, PureBendingGivesTheBeamValueExactly)
{
    const double E = 2000.0, nu = 0.3, t = 0.2, a = 2.0, b = 0.5, k = 1e-3;
    const std::vector<std::array<double, 2>> xy = {{{a, b}}, {{-a, b}}, {{-a, -b}}, {{a, -b}},
                                                   {{0, b}}, {{-a, 0}}, {{0, -b}}, {{a, 0}}};
    const packed_element_matrix ke = element_K(ET_2DPS8, xy, E, nu, {std::vector<double>(8, t)});
    const double par[2] = {k, nu};
    const std::vector<double> exact = nodal(
        xy, [](double x, double y, const double *p) { return -p[0] * x * y; },
        [](double x, double y, const double *p) { return p[0] * (x * x + p[1] * y * y) / 2.0; }, par);
    // free all but the three freedoms that hold the rigid motions (node 3 u, v; node 4 v)
    Equations eq(8, 2);
    eq.fix(3, 1);
    eq.fix(3, 2);
    eq.fix(4, 2);
    eq.number();
    const DenseSystem Kfull = unpack(ke);
    DenseSystem K(eq.neq);
    std::vector<double> f(eq.neq + 1, 0.0);
    // loads of the linear traction on the edges x = +-a: corner nodes -+E k t b^2/3 (outward normal)
    std::vector<double> load(17, 0.0);
    const double q = E * k * t * b * b / 3.0;
    load[2 * 1 - 1] = -q;   // (a, b)
    load[2 * 4 - 1] = q;    // (a, -b)
    load[2 * 2 - 1] = q;    // (-a, b)
    load[2 * 3 - 1] = -q;   // (-a, -b)
    for (int i = 1; i <= 16; ++i) {
        const int ei = eq.at((i + 1) / 2, 2 - i % 2);
        if (ei == 0)
            continue;
        f[ei] += load[i];
        for (int j = 1; j <= 16; ++j) {
            const int ej = eq.at((j + 1) / 2, 2 - j % 2);
            if (ej != 0)
                K(ei, ej) = Kfull(i, j);
            else
                f[ei] -= Kfull(i, j) * exact[j];
        }
    }
    const std::vector<double> x = dense_solve(K, f);
    for (int i = 1; i <= 16; ++i) {
        const int ei = eq.at((i + 1) / 2, 2 - i % 2);
        if (ei != 0) {
            EXPECT_NEAR(x[ei], exact[i], 1e-12) << "freedom " << i;
        }
    }
    // the axis at x = a sits at the beam value M a^2 / (2 E I) of the couple
    // M = 2 q b of the applied loads
    const double I = t * 8 * b * b * b / 12;
    EXPECT_NEAR(x[eq.at(8, 2)], 2 * q * b * a * a / (2 * E * I), 1e-12);
}

TEST(Plane4, ReversedNodeOrderGivesTheSameMatrixRenumbered)
{
    const std::vector<std::array<double, 2>> ccw = {{{0.1, 0.0}}, {{1.2, 0.2}}, {{1.0, 0.9}}, {{-0.1, 1.1}}};
    const std::vector<double> t = {0.1, 0.2, 0.3, 0.4};
    const DenseSystem Ka = unpack(element_K(ET_2DPS4, ccw, 100.0, 0.25, {t}));
    // 1-2-3-4 -> 1-4-3-2 with the thicknesses alike
    const DenseSystem Kb =
        unpack(element_K(ET_2DPS4, {ccw[0], ccw[3], ccw[2], ccw[1]}, 100.0, 0.25, {{t[0], t[3], t[2], t[1]}}));
    const int perm[5] = {0, 1, 4, 3, 2};   // node of b -> node of a
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 8; ++j) {
            const int ia = 2 * perm[(i + 1) / 2] - i % 2, ja = 2 * perm[(j + 1) / 2] - j % 2;
            EXPECT_NEAR(Kb(i, j), Ka(ia, ja), 1e-12 * 100.0) << i << "," << j;
        }
}

// 2DPSO4 with isotropic Q and edge 1 -> 2 along +x is 2DPS4; an orthotropic
// element turned by 90 degrees carries Q11 along y.
TEST(Plane4, OrthotropicElementFollowsItsFirstEdge)
{
    const double E = 100.0, nu = 0.3, t = 0.5;
    const std::vector<std::array<double, 2>> xy = {{{1.0, 0.0}}, {{2.0, 0.1}}, {{1.8, 1.2}}, {{0.9, 0.8}}};
    const DenseSystem Ki = unpack(element_K(ET_2DPS4, xy, E, nu, {{t, t, t, t}}));
    // Q11, Q22, Q12, Q66 of the isotropic material: the direction does not matter
    const std::vector<double> q_iso = {E / (1 - nu * nu), E / (1 - nu * nu), nu * E / (1 - nu * nu),
                                       E / (2 * (1 + nu))};
    const DenseSystem Ko = unpack(element_K(ET_2DPSO4, xy, 0.0, 0.0, {{t, t, t, t}, q_iso}));
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 8; ++j)
            EXPECT_NEAR(Ko(i, j), Ki(i, j), 1e-12 * E);
    // unit square with edge 1 -> 2 along +y; uniform strains along y and x
    const double Q11 = 50.0, Q22 = 5.0, Q12 = 2.0, Q66 = 3.0;
    const std::vector<std::array<double, 2>> sq = {{{0.0, 0.0}}, {{0.0, 1.0}}, {{-1.0, 1.0}}, {{-1.0, 0.0}}};
    const packed_element_matrix K = element_K(ET_2DPSO4, sq, 0.0, 0.0, {{t, t, t, t}, {Q11, Q22, Q12, Q66}});
    const double eps = 1e-2;
    std::vector<double> ey{0.0}, ex{0.0}, gxy{0.0};
    for (const auto &p : sq) {
        ey.insert(ey.end(), {0.0, eps * p[1]});
        ex.insert(ex.end(), {eps * p[0], 0.0});
        gxy.insert(gxy.end(), {eps * p[1], 0.0});
    }
    EXPECT_NEAR(packed_energy(K, ey), Q11 * eps * eps * t, 1e-12);    // along material axis 1
    EXPECT_NEAR(packed_energy(K, ex), Q22 * eps * eps * t, 1e-12);    // along material axis 2
    EXPECT_NEAR(packed_energy(K, gxy), Q66 * eps * eps * t, 1e-12);   // shear
    // an oblique element (edge 1 -> 2 at 30 degrees): for a uniform strain
    // u^T K u = t A e_m^T Q e_m with the strains e_m rotated to the material
    // axes as a tensor (e1 = (c, s), e2 = (-s, c)), which fixes the signs of
    // the coupling terms D13 and D23
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    const std::vector<std::array<double, 2>> ob = {{{0.0, 0.0}}, {{2 * c, 2 * s}}, {{0.8, 1.9}}, {{-0.4, 1.0}}};
    double area = 0.0;
    for (int i = 0; i < 4; ++i)
        area += ob[i][0] * ob[(i + 1) % 4][1] - ob[(i + 1) % 4][0] * ob[i][1];
    area /= 2;
    const packed_element_matrix Kob = element_K(ET_2DPSO4, ob, 0.0, 0.0, {{t, t, t, t}, {Q11, Q22, Q12, Q66}});
    const double sx = 3e-3, sy = -1e-3, g = 2e-3;
    std::vector<double> u{0.0};
    for (const auto &p : ob)
        u.insert(u.end(), {sx * p[0] + g * p[1], sy * p[1]});
    const double e1 = c * c * sx + s * s * sy + c * s * g;
    const double e2 = s * s * sx + c * c * sy - c * s * g;
    const double g12 = 2 * (-c * s * sx + c * s * sy) + (c * c - s * s) * g;
    const double density = Q11 * e1 * e1 + 2 * Q12 * e1 * e2 + Q22 * e2 * e2 + Q66 * g12 * g12;
    EXPECT_NEAR(packed_energy(Kob, u), t * area * density, 1e-12 * t * area * density * 100);
}

// The triangle with thicknesses t1, t2, t3 is the constant-strain triangle of
// the mean thickness: u^T K u = t_mean A e^T D e for a uniform strain.
TEST(Plane3, TriangleEnergyUsesTheMeanThickness)
{
    const double E = 10.0, nu = 0.2;
    const std::vector<std::array<double, 2>> xy = {{{0.0, 0.0}}, {{2.0, 0.5}}, {{0.5, 1.5}}};
    const double A = 0.5 * (2.0 * 1.5 - 0.5 * 0.5);
    const double ex = 1e-2, ey = -3e-3, g = 4e-3;
    std::vector<double> u{0.0};
    for (const auto &p : xy)
        u.insert(u.end(), {ex * p[0] + g * p[1], ey * p[1]});
    const double eDe = E / (1 - nu * nu) * (ex * ex + 2 * nu * ex * ey + ey * ey + (1 - nu) / 2 * g * g);
    EXPECT_NEAR(packed_energy(element_K(ET_2DPS3, xy, E, nu, {{0.1, 0.2, 0.6}}), u), 0.3 * A * eDe, 1e-13 * 0.3 * A * eDe * 100);
    // plane strain, unit thickness: D = E(1-nu)/((1+nu)(1-2nu)) [[1, nu/(1-nu)], ...]
    const double c = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu)), r = nu / (1 - nu);
    const double eDe_n = c * (ex * ex + 2 * r * ex * ey + ey * ey + (1 - 2 * nu) / (2 * (1 - nu)) * g * g);
    EXPECT_NEAR(packed_energy(element_K(ET_2DPN3, xy, E, nu), u), A * eDe_n, 1e-14);
}

TEST(Plane4, CollapsedElementStaysFiniteDegenerateOnesStop)
{
    // nodes 1 and 2 coincide: a triangle; the Jacobian vanishes only on the collapsed edge
    const packed_element_matrix K =
        element_K(ET_2DPS4, {{{1.0, 1.0}}, {{1.0, 1.0}}, {{0.0, 0.0}}, {{1.0, 0.0}}}, 100.0, 0.3, {{1, 1, 1, 1}});
    for (int s = 1; s < packed_size(8); ++s)
        ASSERT_TRUE(std::isfinite(K.values()[s]));
    // all nodes on one line: det J = 0 at every Gauss point
    EXPECT_EQ(stop_message([] {
                  element_K(ET_2DPS4, {{{0.0, 0.0}}, {{1.0, 1.0}}, {{2.0, 2.0}}, {{3.0, 3.0}}}, 100.0, 0.3,
                            {{1, 1, 1, 1}});
              }),
              "Jacobian determinant 0 at an integration point, group 3, element 17 'lin_2DPS4_stiffness'");
    EXPECT_EQ(stop_message([] { element_K(ET_2DPN3, {{{0.0, 0.0}}, {{1.0, 1.0}}, {{2.0, 2.0}}}, 100.0, 0.3); }),
              "Jacobian determinant 0 at an integration point, group 3, element 17 'lin_2DPS3_stiffness'");
    EXPECT_EQ(stop_message([] {
                  element_K(ET_2DPS8, {{{0, 0}}, {{2, 0}}, {{2, 0}}, {{0, 0}}, {{1, 0}}, {{2, 0}}, {{1, 0}}, {{0, 0}}},
                            100.0, 0.3, {std::vector<double>(8, 1.0)});
              }),
              "Jacobian determinant 0 at an integration point, group 3, element 17 'lin_2DPS8_stiffness'");
    // 2DPSO4 with nodes 1 and 2 coincident has no material direction ('angle'
    // reports through the solver's error routine)
    set_error_routine(solver_error_routine);
    EXPECT_EQ(stop_message([] {
                  element_K(ET_2DPSO4, {{{1.0, 1.0}}, {{1.0, 1.0}}, {{0.0, 0.0}}, {{1.0, 0.0}}}, 1.0, 0.0,
                            {{1, 1, 1, 1}});
              }), "cannot define direction of NULL-vector, subroutine 'angle'");
}

// Materials whose factors are not finite stop naming group and material;
// the ranges differ by law.
TEST(PlaneAndAxisymmetric, UnusableMaterialsStop)
{
    const std::vector<std::array<double, 2>> q = {{{1.0, 1.0}}, {{0.0, 1.0}}, {{0.0, 0.0}}, {{1.0, 0.0}}};
    const std::vector<std::array<double, 2>> tr = {{{1.0, 1.0}}, {{0.0, 1.0}}, {{0.0, 0.0}}};
    struct Case {
        std::int32_t code;
        double E, nu;
        const char *routine;   // nullptr: accepted
    } cases[] = {
        {ET_2DPS4, 100.0, 0.6, nullptr},       {ET_2DPS4, 100.0, 1.0, "lin_2DPS4_stiffness"},
        {ET_2DPS4, 100.0, -1.0, "lin_2DPS4_stiffness"}, {ET_2DPS4, 0.0, 0.3, "lin_2DPS4_stiffness"},
        {ET_2DPN4, 100.0, 0.5, "lin_2DPS4_stiffness"},  {ET_2DPN4, 100.0, 0.0, nullptr},
        {ET_AXSOL4, 100.0, 0.5, "lin_2DPS4_stiffness"}, {ET_AXSOL3, -5.0, 0.3, "lin_2DPS3_stiffness"},
        {ET_2DPS3, 100.0, 1.5, "lin_2DPS3_stiffness"},  {ET_2DPN3, 100.0, 0.5, "lin_2DPS3_stiffness"},
        {ET_2DPS8, 100.0, NAN, "lin_2DPS8_stiffness"},
    };
    for (const Case &c : cases) {
        const bool four = c.code == ET_2DPS4 || c.code == ET_2DPN4 || c.code == ET_AXSOL4;
        std::vector<std::array<double, 2>> xy = four ? q : tr;
        std::vector<double> t;
        if (c.code == ET_2DPS4)
            t.assign(4, 1.0);
        if (c.code == ET_2DPS3)
            t.assign(3, 1.0);
        if (c.code == ET_2DPS8) {
            xy = {{{1, 1}}, {{-1, 1}}, {{-1, -1}}, {{1, -1}}, {{0, 1}}, {{-1, 0}}, {{0, -1}}, {{1, 0}}};
            t.assign(8, 1.0);
        }
        const std::string got = stop_message([&] { element_K(c.code, xy, c.E, c.nu, {t}); });
        if (c.routine == nullptr) {
            EXPECT_EQ(got, "") << c.code << " nu=" << c.nu;
            continue;
        }
        char want[200];
        std::snprintf(want, sizeof want, "material 1 of group 3 cannot be used: E=%g, nu=%g '%s'", c.E, c.nu,
                      c.routine);
        EXPECT_EQ(got, want);
    }
}

TEST(PlaneMasses, LumpedMassesSumToTheElementMass)
{
    const double rho = 3.0, h = 2.0;
    const double sq_x[5] = {0, h, 0, 0, h}, sq_y[5] = {0, h, h, 0, 0};
    double m[17];
    ma_2DPN4(m, sq_x, sq_y, rho);
    for (int k = 1; k <= 8; ++k)
        EXPECT_NEAR(m[k], rho * h * h / 4, 1e-13);
    const double tx[4] = {0, 0, 3, 1}, ty[4] = {0, 0, 0.5, 2};
    const double A = 0.5 * (3 * 2 - 1 * 0.5);
    ma_2DPN3(m, tx, ty, rho);
    for (int k = 1; k <= 6; ++k)
        EXPECT_NEAR(m[k], rho * A / 3, 1e-13);
    // variable thickness: the x values sum to rho times the integrated thickness
    const double t3[4] = {0, 0.1, 0.4, 0.7};
    ma_2DPS3(m, tx, ty, t3, rho);
    EXPECT_NEAR(m[1] + m[3] + m[5], rho * A * 0.4, 1e-12);
    EXPECT_NEAR(m[2] + m[4] + m[6], rho * A * 0.4, 1e-12);
    EXPECT_GT(m[5], m[1]);   // the thick corner is heavier
    const double qx[5] = {0, 2.0, 0.0, 0.2, 1.8}, qy[5] = {0, 1.5, 1.0, 0.0, 0.1};
    const double t4[5] = {0, 1.0, 1.0, 1.0, 1.0};
    ma_2DPS4(m, qx, qy, t4, rho);
    // shoelace area of the quadrilateral (1, 2, 3, 4)
    double area = 0.0;
    for (int i = 1; i <= 4; ++i) {
        const int j = i % 4 + 1;
        area += qx[i] * qy[j] - qx[j] * qy[i];
    }
    area = std::fabs(area) / 2;
    EXPECT_NEAR(m[1] + m[3] + m[5] + m[7], rho * area, 1e-12);
}

// The u values of a ring element sum to rho 2 pi times the first moment of
// its area about the axis; the outer nodes carry more.
TEST(AxisymmetricMasses, RingMassIsRhoTimesVolumeOfRevolution)
{
    const double rho = 7.8, r1 = 1.0, r2 = 1.5, h = 0.4;
    const double r[5] = {0, r2, r1, r1, r2}, z[5] = {0, h, h, 0, 0};
    double m[9];
    ma_AXSOL4(m, r, z, rho);
    const double volume = kPi * (r2 * r2 - r1 * r1) * h;   // 2 pi r_centroid A
    EXPECT_NEAR(m[1] + m[3] + m[5] + m[7], rho * volume, 1e-12 * rho * volume);
    EXPECT_NEAR(m[2] + m[4] + m[6] + m[8], rho * volume, 1e-12 * rho * volume);
    EXPECT_GT(m[1], m[3]);
    // triangle with a node on the axis: first moment A r_centroid
    const double tr[4] = {0, 0.0, 2.0, 0.5}, tz[4] = {0, 0.0, 0.0, 1.0};
    ma_AXSOL3(m, tr, tz, rho);
    const double A = 1.0, rc = (0.0 + 2.0 + 0.5) / 3;
    EXPECT_NEAR(m[1] + m[3] + m[5], rho * 2 * kPi * rc * A, 1e-12 * rho * 2 * kPi * rc * A);
}

// Axisymmetric elements are formed in their stored coordinates: "-elst"
// changes nothing, and points at negative radius add no stiffness.
TEST(Axisymmetric, NeverCentredAndNothingFromNegativeRadius)
{
    const std::vector<std::array<double, 2>> xy = {{{2.0, 1.0}}, {{1.0, 1.2}}, {{0.9, 0.0}}, {{2.1, 0.1}}};
    const packed_element_matrix K1 = element_K(ET_AXSOL4, xy, 100.0, 0.3);
    const packed_element_matrix K2 = element_K(ET_AXSOL4, xy, 100.0, 0.3, {{}, {}, 0});
    for (int s = 1; s < packed_size(8); ++s)
        EXPECT_EQ(K1.values()[s], K2.values()[s]);
    // a plane element agrees with itself uncentred to rounding
    const std::vector<std::array<double, 2>> far = {
        {{1002.0, 501.0}}, {{1001.0, 501.2}}, {{1000.9, 500.0}}, {{1002.1, 500.1}}};
    const packed_element_matrix P1 = element_K(ET_2DPS4, far, 100.0, 0.3, {{1, 1, 1, 1}});
    const packed_element_matrix P2 = element_K(ET_2DPS4, far, 100.0, 0.3, {{1, 1, 1, 1}, {}, 0});
    for (int s = 1; s < packed_size(8); ++s)
        EXPECT_NEAR(P1.values()[s], P2.values()[s], 1e-8 * 100.0);
    // wholly at negative radius: every point is clipped to r = 0
    const packed_element_matrix Kn =
        element_K(ET_AXSOL4, {{{-1.0, 1.0}}, {{-2.0, 1.0}}, {{-2.0, 0.0}}, {{-1.0, 0.0}}}, 100.0, 0.3);
    for (int s = 1; s < packed_size(8); ++s)
        EXPECT_EQ(Kn.values()[s], 0.0);
}

// The hoop row takes dN/dr at points within 1e-6 of the axis and N/r above.
// On the sliver r = (1 + xi) 1e-6, z = (1 + eta)/2 a constant radial
// motion u = 1 has hoop strain 0 on the dN/dr side (r_p = 1e-6 at xi = 0)
// and 1/r_p above it, where u^T K u = 2 pi r_p |det J| c / r_p^2.
TEST(Axisymmetric, HoopRowSwitchesAtTheAxisRadius)
{
    const double r[5] = {0, 2e-6, 0.0, 0.0, 2e-6}, z[5] = {0, 1.0, 1.0, 0.0, 0.0};
    double a, g, c;
    axisymmetric_factors(100.0, 0.3, &a, &g, &c);
    const std::vector<double> u = {0, 1, 0, 1, 0, 1, 0, 1, 0};
    auto point_energy = [&](double xi) {
        packed_element_matrix K = new_packed_element_matrix(8);
        EXPECT_NE(form_ip_stiffness_AXSOL4(K.values(), xi, 0.0, r, z, a, g, c), 0.0);
        for (int s = 1; s < packed_size(8); ++s)
            EXPECT_TRUE(std::isfinite(K.values()[s]));
        return packed_energy(K, u);
    };
    EXPECT_NEAR(point_energy(0.0), 0.0, 1e-9);
    const double rp = 1.001e-6, detJ = 1e-6 * 0.5;
    EXPECT_NEAR(point_energy(1e-3), 2 * kPi * detJ * c / rp, 1e-9 * 2 * kPi * detJ * c / rp);
}

TEST(PlaneGather, OtherCodesGiveZeroMatrices)
{
    ElementTestModel model(2);
    for (int k = 0; k < 4; ++k)
        model.node(k % 2, k / 2);
    std::int32_t w[9] = {ET_2DPN6, 1, 1, 1, 2, 3, 4, 1, 1};
    element_record rec{w, 9};
    const double mp[6] = {100.0, 0.3, 0, 0, 0, 0}, gp[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const packed_element_matrix K4 = lin_2DPS4_stiffness(rec, mp, gp);
    const packed_element_matrix K8 = lin_2DPS8_stiffness(rec, mp, gp);
    for (int s = 0; s < packed_size(8); ++s)
        EXPECT_EQ(K4.values()[s], 0.0);
    for (int s = 0; s < packed_size(16); ++s)
        EXPECT_EQ(K8.values()[s], 0.0);
}

// Uniform strains are represented exactly and integrated exactly, so the
// strain energy u^T K u is the closed form e^T D e times the integrated
// thickness (plane) or the volume of revolution (axisymmetric), with D built
// here from E and nu.  The trapezoid x = xi (1 + eta/2), y = eta has
// det J = 1 + eta/2, so node i integrates to 1 + eta_i/6 and a thickness
// per node enters with these weights (not as their mean); the 2DPS8
// thickness 1 + x^2 is quadratic and integrates to 4ab(1 + a^2/3).
TEST(PlaneAndAxisymmetric, UniformStrainEnergiesOfTheMaterialLaws)
{
    const double E = 80.0, nu = 0.3;
    const double lam = nu * E / ((1 + nu) * (1 - 2 * nu)), G = E / (2 * (1 + nu));
    const double ex = 2e-3, ey = -1.5e-3, g = 1.2e-3;
    // plane stress and plane strain densities e^T D e (ex, ey, gxy)
    const double ps = E / (1 - nu * nu) * (ex * ex + 2 * nu * ex * ey + ey * ey + (1 - nu) / 2 * g * g);
    const double pn = (lam + 2 * G) * (ex * ex + ey * ey) + 2 * lam * ex * ey + G * g * g;
    const std::vector<std::array<double, 2>> trap = {{{1.5, 1.0}}, {{-1.5, 1.0}}, {{-0.5, -1.0}}, {{0.5, -1.0}}};
    auto plane_u = [&](const std::vector<std::array<double, 2>> &xy) {
        std::vector<double> u{0.0};
        for (const auto &p : xy)
            u.insert(u.end(), {ex * p[0] + g * p[1], ey * p[1]});
        return u;
    };
    // 2DPN4, unit thickness: area 4
    EXPECT_NEAR(packed_energy(element_K(ET_2DPN4, trap, E, nu), plane_u(trap)), 4 * pn, 1e-12 * 4 * pn);
    // 2DPS4 with thicknesses 0.2, 0.4 (top) and 0.6, 0.8 (bottom)
    const double t_int = (0.2 + 0.4) * 7.0 / 6 + (0.6 + 0.8) * 5.0 / 6;
    EXPECT_NEAR(packed_energy(element_K(ET_2DPS4, trap, E, nu, {{0.2, 0.4, 0.6, 0.8}}), plane_u(trap)), t_int * ps,
                1e-12 * t_int * ps);
    // 2DPSO4 with Q11, Q22, Q12, Q66 of the same isotropic material
    const std::vector<double> q_iso = {E / (1 - nu * nu), E / (1 - nu * nu), nu * E / (1 - nu * nu),
                                       E / (2 * (1 + nu))};
    EXPECT_NEAR(packed_energy(element_K(ET_2DPSO4, trap, 0.0, 0.0, {{0.2, 0.4, 0.6, 0.8}, q_iso}), plane_u(trap)),
                t_int * ps, 1e-12 * t_int * ps);
    // 2DPS8 on the rectangle [-a, a] x [-b, b], thickness 1 + x^2 per node
    const double a = 1.5, b = 0.5;
    const std::vector<std::array<double, 2>> rect = {{{a, b}}, {{-a, b}}, {{-a, -b}}, {{a, -b}},
                                                     {{0, b}}, {{-a, 0}}, {{0, -b}}, {{a, 0}}};
    std::vector<double> t8;
    for (const auto &p : rect)
        t8.push_back(1 + p[0] * p[0]);
    const double t8_int = 4 * a * b * (1 + a * a / 3);
    EXPECT_NEAR(packed_energy(element_K(ET_2DPS8, rect, E, nu, {t8}), plane_u(rect)), t8_int * ps,
                1e-12 * t8_int * ps);
    // axisymmetric: u = A r, v = B z + g r gives er = etheta = A, ez = B,
    // grz = g; D = [[l+2G, l, l, 0], [l, l+2G, l, 0], [l, l, l+2G, 0], [0, 0, 0, G]]
    const double A = 1e-3, B = -2e-3;
    const double ax = (lam + 2 * G) * (2 * A * A + B * B) + 2 * lam * (A * A + 2 * A * B) + G * g * g;
    auto axi_u = [&](const std::vector<std::array<double, 2>> &rz) {
        std::vector<double> u{0.0};
        for (const auto &p : rz)
            u.insert(u.end(), {A * p[0], B * p[1] + g * p[0]});
        return u;
    };
    std::vector<std::array<double, 2>> ring = trap;
    for (auto &p : ring)
        p[0] += 3.0;   // the trapezoid about r = 3: volume 2 pi 3 x 4
    const double V4 = 2 * kPi * 3.0 * 4.0;
    EXPECT_NEAR(packed_energy(element_K(ET_AXSOL4, ring, E, nu), axi_u(ring)), V4 * ax, 1e-12 * V4 * ax);
    const std::vector<std::array<double, 2>> tri = {{{1.0, 0.0}}, {{2.5, 0.5}}, {{1.5, 2.0}}};
    const double V3 = 2 * kPi * 1.375 * (1.0 + 2.5 + 1.5) / 3;
    EXPECT_NEAR(packed_energy(element_K(ET_AXSOL3, tri, E, nu), axi_u(tri)), V3 * ax, 1e-12 * V3 * ax);
}

// On the trapezoid x = xi (1 + eta/2), y = eta (area 4, det J = 1 + eta/2)
// the consistent-mass diagonal integrates N_i^2 det J to 8/3 (8/3 + 2 eta_i/3)
// / 16: the long edge's nodes get 5 rho/4, the short edge's 3 rho/4.  With a
// thickness per node the x values sum to rho times the integrated thickness,
// node i weighing 1 + eta_i/6.
TEST(PlaneMasses, ConsistentDiagonalOfATrapezoid)
{
    const double rho = 2.0;
    const double x[5] = {0, 1.5, -1.5, -0.5, 0.5}, y[5] = {0, 1.0, 1.0, -1.0, -1.0};
    double m[9];
    ma_2DPN4(m, x, y, rho);
    const double want[9] = {0, 1.25, 1.25, 1.25, 1.25, 0.75, 0.75, 0.75, 0.75};
    for (int k = 1; k <= 8; ++k)
        EXPECT_NEAR(m[k], rho * want[k], 1e-14) << k;
    const double t[5] = {0, 0.2, 0.4, 0.6, 0.8};
    ma_2DPS4(m, x, y, t, rho);
    const double t_int = (0.2 + 0.4) * 7.0 / 6 + (0.6 + 0.8) * 5.0 / 6;
    EXPECT_NEAR(m[1] + m[3] + m[5] + m[7], rho * t_int, 1e-14);
    EXPECT_NEAR(m[2] + m[4] + m[6] + m[8], rho * t_int, 1e-14);
}

// Points at negative radius: the stiffness clips r_p to 0 (a triangle wholly
// at negative radius has no stiffness), the masses do not (a ring reaching
// across the axis to r = -0.5 weighs rho 2 pi times its signed first moment).
TEST(Axisymmetric, NegativeRadiusClipsTheStiffnessNotTheMass)
{
    const packed_element_matrix K = element_K(ET_AXSOL3, {{{-1.0, 0.0}}, {{-2.0, 0.5}}, {{-1.5, 2.0}}}, 100.0, 0.3);
    for (int s = 1; s < packed_size(6); ++s)
        EXPECT_EQ(K.values()[s], 0.0);
    const double rho = 1.5, h = 0.8;
    const double r[5] = {0, 1.5, -0.5, -0.5, 1.5}, z[5] = {0, h, h, 0, 0};
    double m[9];
    ma_AXSOL4(m, r, z, rho);
    const double moment = h * (1.5 * 1.5 - 0.5 * 0.5) / 2;   // integral of r over the rectangle
    EXPECT_NEAR(m[1] + m[3] + m[5] + m[7], rho * 2 * kPi * moment, 1e-13);
}

// Every plane and axisymmetric type stops at a flat element (all nodes on
// one line), naming its gather routine, group and element.
TEST(PlaneAndAxisymmetric, FlatElementsStop)
{
    const std::vector<std::array<double, 2>> line3 = {{{1.0, 0.5}}, {{2.0, 1.0}}, {{3.0, 1.5}}};
    const std::vector<std::array<double, 2>> line4 = {{{1.0, 0.5}}, {{2.0, 1.0}}, {{3.0, 1.5}}, {{4.0, 2.0}}};
    struct Case {
        std::int32_t code;
        const std::vector<std::array<double, 2>> &xy;
        Form form;
        const char *routine;
    } cases[] = {
        {ET_2DPS3, line3, {{1, 1, 1}}, "lin_2DPS3_stiffness"},
        {ET_AXSOL3, line3, {}, "lin_2DPS3_stiffness"},
        {ET_2DPN4, line4, {}, "lin_2DPS4_stiffness"},
        {ET_AXSOL4, line4, {}, "lin_2DPS4_stiffness"},
        {ET_2DPSO4, line4, {{1, 1, 1, 1}, {50.0, 5.0, 2.0, 3.0}}, "lin_2DPS4_stiffness"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stop_message([&] { element_K(c.code, c.xy, 100.0, 0.3, c.form); }),
                  std::string("Jacobian determinant 0 at an integration point, group 3, element 17 '") + c.routine +
                      "'")
            << c.code;
}

// The unit square in element order and the 2DPS8 square of side 2 with its
// mid-side nodes.
const std::vector<std::array<double, 2>> kSquare4 = {{{1.0, 1.0}}, {{-1.0, 1.0}}, {{-1.0, -1.0}}, {{1.0, -1.0}}};
const std::vector<std::array<double, 2>> kSquare8 = {{{1, 1}}, {{-1, 1}}, {{-1, -1}}, {{1, -1}},
                                                     {{0, 1}}, {{-1, 0}}, {{0, -1}}, {{1, 0}}};

// A thickness at one node that is not above 0 or not finite stops every
// plane-stress type, naming group and element, before any matrix is formed.
TEST(PlaneStress, ThicknessNotAboveZeroOrNotFiniteStops)
{
    const std::vector<std::array<double, 2>> tri = {{{1.0, 1.0}}, {{-1.0, 1.0}}, {{-1.0, -1.0}}};
    struct Type {
        std::int32_t code;
        const std::vector<std::array<double, 2>> &xy;
        std::vector<double> mp;   // 2DPSO4: Q11, Q22, Q12, Q66
        const char *routine;
    };
    const Type types[] = {
        {ET_2DPS3, tri, {}, "lin_2DPS3_stiffness"},
        {ET_2DPS4, kSquare4, {}, "lin_2DPS4_stiffness"},
        {ET_2DPSO4, kSquare4, {50.0, 5.0, 2.0, 3.0}, "lin_2DPS4_stiffness"},
        {ET_2DPS8, kSquare8, {}, "lin_2DPS8_stiffness"},
    };
    const struct {
        double t;
        const char *what;   // nullptr: accepted
    } values[] = {{-0.1, "a thickness not above 0"},       {0.0, "a thickness not above 0"},
                  {NAN, "a thickness not above 0"},        {INFINITY, "a thickness that is not finite"},
                  {-INFINITY, "a thickness not above 0"}, {1e-30, nullptr}};
    for (const Type &type : types)
        for (const auto &v : values) {
            // the last node of the element: every node's value is read
            std::vector<double> t(type.xy.size(), 0.2);
            t.back() = v.t;
            const std::string got =
                stop_message([&] { element_K(type.code, type.xy, 100.0, 0.3, {t, type.mp}); });
            EXPECT_EQ(got, v.what ? std::string("Element 17 of group 3 has ") + v.what + " ('" + type.routine + "')"
                                  : std::string())
                << type.code << " t=" << v.t;
        }
}

// An element whose Jacobian determinant has both signs among its points
// (here the x of node 1 moved across the element) is folded over itself and
// stops; numbered clockwise throughout (det J < 0 at every point) it is
// valid and gives the same matrix as numbered anticlockwise.
TEST(PlaneAndAxisymmetric, FoldedElementsStopClockwiseOnesAreValid)
{
    auto moved = [](std::vector<std::array<double, 2>> xy, double dx) {
        xy[0][0] -= 3.0;   // from x = 1 to x = -2
        for (auto &p : xy)
            p[0] += dx;
        return xy;
    };
    auto clockwise = [](std::vector<std::array<double, 2>> xy, double dx) {
        for (auto &p : xy)
            p[1] = -p[1];
        for (auto &p : xy)
            p[0] += dx;
        return xy;
    };
    struct Case {
        std::int32_t code;
        const std::vector<std::array<double, 2>> &xy;
        Form form;
        double dx;   // shift in x (the axisymmetric ring away from the axis)
        const char *routine;
    } cases[] = {
        {ET_2DPS4, kSquare4, {{1, 1, 1, 1}}, 0.0, "lin_2DPS4_stiffness"},
        {ET_2DPN4, kSquare4, {}, 0.0, "lin_2DPS4_stiffness"},
        {ET_2DPSO4, kSquare4, {{1, 1, 1, 1}, {50.0, 5.0, 2.0, 3.0}}, 0.0, "lin_2DPS4_stiffness"},
        {ET_AXSOL4, kSquare4, {}, 2.0, "lin_2DPS4_stiffness"},
        {ET_2DPS8, kSquare8, {std::vector<double>(8, 1.0)}, 0.0, "lin_2DPS8_stiffness"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(stop_message([&] { element_K(c.code, moved(c.xy, c.dx), 100.0, 0.3, c.form); }),
                  std::string("Jacobian determinant changes sign between the integration points, group 3, "
                              "element 17 '") +
                      c.routine + "'")
            << c.code;
        // mirrored in y: the same element numbered clockwise
        const packed_element_matrix Kcw = element_K(c.code, clockwise(c.xy, c.dx), 100.0, 0.3, c.form);
        const packed_element_matrix Kccw = element_K(c.code, clockwise(clockwise(c.xy, 0.0), c.dx), 100.0, 0.3, c.form);
        // the mirror turns v into -v: entries of one u and one v change sign
        const int nf = 2 * static_cast<int>(c.xy.size());
        for (int i = 1; i <= nf; ++i)
            for (int j = i; j <= nf; ++j) {
                const double sign = (i % 2) == (j % 2) ? 1.0 : -1.0;
                ASSERT_NEAR(Kcw.values()[packed_index(i, j, nf)], sign * Kccw.values()[packed_index(i, j, nf)],
                            1e-12 * 100.0)
                    << c.code << " " << i << "," << j;
            }
    }
}

// The four-node mass routines report a folded element; a clockwise one is
// valid and has the mass of the anticlockwise one.
TEST(PlaneMasses, FoldedElementsAreReported)
{
    const double x[5] = {0, 1, -1, -1, 1}, y[5] = {0, 1, 1, -1, -1};
    const double xf[5] = {0, -2, -1, -1, 1};                     // node 1 moved across
    const double ycw[5] = {0, -1, -1, 1, 1}, r[5] = {0, 3, 1, 1, 3}, rf[5] = {0, 0, 1, 1, 3};
    const double t[5] = {0, 0.1, 0.1, 0.1, 0.1};
    double m[9], mcw[9];
    EXPECT_FALSE(ma_2DPN4(m, xf, y, 2.0));
    EXPECT_FALSE(ma_2DPS4(m, xf, y, t, 2.0));
    EXPECT_FALSE(ma_AXSOL4(m, rf, y, 2.0));
    EXPECT_TRUE(ma_2DPN4(m, x, y, 2.0));
    EXPECT_TRUE(ma_2DPN4(mcw, x, ycw, 2.0));
    EXPECT_TRUE(ma_AXSOL4(m, r, ycw, 2.0));
    EXPECT_TRUE(ma_2DPS4(m, x, y, t, 2.0));
    EXPECT_TRUE(ma_2DPS4(mcw, x, ycw, t, 2.0));
    // a square: the same share at every node either way
    for (int k = 1; k <= 8; ++k)
        EXPECT_NEAR(mcw[k], m[k], 1e-15) << k;
}

// The interpolation helpers weight v[1], v[2], ... in argument order.
TEST(PlaneInterpolation, WeightsTakeTheValuesInOrder)
{
    const double v[7] = {0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(interpolate3(1, 10, 100, v), 321.0);
    EXPECT_EQ(interpolate4(1, 10, 100, 1000, v), 4321.0);
    EXPECT_EQ(interpolate6(1, 10, 100, 1000, 1e4, 1e5, v), 654321.0);
}

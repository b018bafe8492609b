// 3DBEAM in second order: buckling loads of cantilevers and pinned columns
// from the assembled elastic and geometric stiffness (dense eigenvalues in
// the test), the P-Delta cantilever with its second-order base moment,
// released ends, temperatures, the shared helpers and every stop.
#include "solver/elements/beam_second_order.h"
#include "solver/results/beam_loads.h"
#include "solver/results/line_element_forces.h"
#include "solver/elements/beams.h"
#include "solver/elements/element_types.h"
#include "solver/elements/second_order_common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "element_test_model.h"
#include "support/base_stress_model.h"
#include "support/dense_system.h"

namespace {

constexpr double kE = 210000.0, kNu = 0.3;
constexpr double kA = 6.0, kIz = 4.5, kIy = 45.0, kIt = 3.0;
const double kPi = std::acos(-1.0);

// A straight column of n 3DBEAM elements along x from the origin, length L,
// orientation node at (0, 1, 0) (local y = global y, bending about z uses
// Iz); every element carries the base forces (n1, n2).
struct Column {
    ElementTestModel model{3};
    BaseStressModel base{1};
    int n, o, mat, geo;
    std::vector<std::int64_t> elements;

    Column(int count, double L, float n1, float n2, double ky = 0.0, double kz = 0.0,
           const std::vector<std::pair<int, int>> &releases = {})
        : n(count)
    {
        for (int i = 0; i <= n; ++i)
            model.node(L * i / n, 0.0, 0.0);
        o = model.node(0.0, 1.0, 0.0);
        mat = model.material(kE, kNu);
        geo = model.geometry({kA, kIz, kIy, kIt, ky, kz});
        for (int i = 1; i <= n; ++i) {
            const int r1 = releases.empty() ? 0 : releases[i - 1].first;
            const int r2 = releases.empty() ? 0 : releases[i - 1].second;
            elements.push_back(model.element({ET_3DBEAM, mat, geo, i, r1, i + 1, r2, o, 1, i}));
        }
        base.set_forces(1, n, n1, n2);
    }
    packed_element_matrix stiffness(int i, int kind, const base_stress_table *table = nullptr) const
    {
        return snd_3DBEAM_stiffness(element_record_of(elements[i - 1]), model.coords.data(),
                                    table ? table : base.get(), 3, model.MP.data(), model.GP.data(), kind);
    }
    // K_E (kind 1) and K_G (kind 2) assembled at the equations of eq.
    void assemble(const Equations &eq, DenseSystem &KE, DenseSystem &KG) const
    {
        for (int i = 1; i <= n; ++i) {
            assemble_packed(KE, stiffness(i, 1), eq.element({i, i + 1}).data());
            assemble_packed(KG, stiffness(i, 2), eq.element({i, i + 1}).data());
        }
    }
};

DenseSystem negated(const DenseSystem &K)
{
    DenseSystem M = K;
    for (double &v : M.a)
        v = -v;
    return M;
}

// Buckling load (in EI/L^2) of a column with unit compression per element:
// the fixed freedoms per node come from fix(node, freedom).
double buckling_factor(Column &c, const std::function<bool(int, int)> &fix, double L)
{
    Equations eq(c.n + 2, 6);
    for (int node = 1; node <= c.n + 1; ++node)
        for (int f = 1; f <= 6; ++f)
            if (fix(node, f))
                eq.fix(node, f);
    eq.fix_node(c.o);
    eq.number();
    DenseSystem KE(eq.neq), KG(eq.neq);
    c.assemble(eq, KE, KG);
    return smallest_buckling_factor(KE, negated(KG)) / (kE * kIz / (L * L));
}

} // namespace

// One element of a cantilever buckles at 2.48596 EI/L^2; ten approach the
// Euler load pi^2 EI / (4 L^2) from above.
TEST(Beam3DSecondOrder, CantileverBucklingLoad)
{
    const double L = 7.0;
    auto clamped_base = [](int node, int) { return node == 1; };
    Column one(1, L, -1.0f, -1.0f);
    EXPECT_NEAR(buckling_factor(one, clamped_base, L), 2.48596, 5e-6);
    double previous = 1e9;
    for (int n : {2, 4, 10}) {
        Column c(n, L, -1.0f, -1.0f);
        const double f = buckling_factor(c, clamped_base, L);
        EXPECT_LT(f, previous) << n;
        EXPECT_GT(f, kPi * kPi / 4.0) << n;
        previous = f;
    }
    EXPECT_NEAR(previous, kPi * kPi / 4.0, 1e-6 * kPi * kPi / 4.0);
}

// The elastic and the geometric stiffness are condensed separately: a
// pinned column whose end releases free the support rotations (those then
// suppressed, since they carry no stiffness) buckles at 10.667 EI/L^2 with
// two elements, against 9.944 with free support rotations; with eight
// elements 9.87088 against 9.86993.
TEST(Beam3DSecondOrder, ReleasedEndsAreCondensedPartByPart)
{
    const double L = 5.0;
    struct Case {
        int n;
        bool released;
        double factor, tol;
    } cases[] = {{2, true, 10.667, 5e-4}, {2, false, 9.944, 5e-4}, {8, true, 9.87088, 1e-5}, {8, false, 9.86993, 1e-5}};
    for (const Case &k : cases) {
        std::vector<std::pair<int, int>> releases(k.n, {0, 0});
        if (k.released) {
            releases.front().first = 3;
            releases.back().second = 3;
        }
        Column c(k.n, L, -1.0f, -1.0f, 0.0, 0.0, releases);
        const int top = k.n + 1;
        auto fix = [&](int node, int f) {
            if (f == 3 || f == 4 || f == 5)   // planar: w, rx, ry
                return true;
            if (node == 1 && (f == 1 || f == 2))
                return true;
            if (node == top && f == 2)
                return true;
            return k.released && f == 6 && (node == 1 || node == top);
        };
        EXPECT_NEAR(buckling_factor(c, fix, L), k.factor, k.tol) << k.n << (k.released ? " released" : " free");
    }
}

// P-Delta cantilever: compression P and tip load H; the tip deflection
// converges to (H/P)(tan(mu L)/mu - L) and the second-order base moment of
// the end forces to H tan(mu L)/mu (mu^2 = P / EI).
TEST(Beam3DSecondOrder, PDeltaCantilever)
{
    const double L = 4.0, EI = kE * kIz;
    const double P = 0.5 * kPi * kPi * EI / (4.0 * L * L), H = 10.0;
    const double mu = std::sqrt(P / EI);
    const double tip_exact = H / P * (std::tan(mu * L) / mu - L);
    const double moment_exact = H * std::tan(mu * L) / mu;
    double error_tip[2], error_moment[2];
    int k = 0;
    for (int n : {4, 16}) {
        Column c(n, L, static_cast<float>(-P), static_cast<float>(-P));
        Equations eq(n + 2, 6);
        eq.fix_node(1);
        eq.fix_node(c.o);
        eq.number();
        DenseSystem KE(eq.neq), KG(eq.neq);
        c.assemble(eq, KE, KG);
        for (std::size_t i = 0; i < KE.a.size(); ++i)
            KE.a[i] += KG.a[i];
        std::vector<double> f(eq.neq + 1, 0.0);
        f[eq.at(n + 1, 1)] = -P;
        f[eq.at(n + 1, 2)] = H;
        const std::vector<double> u = dense_solve(KE, f);
        error_tip[k] = std::fabs(u[eq.at(n + 1, 2)] - tip_exact) / tip_exact;

        // -- end forces of the base element --
        double disp[13] = {};
        for (int node = 1; node <= 2; ++node)
            for (int ff = 1; ff <= 6; ++ff) {
                const int e = eq.at(node, ff);
                disp[6 * (node - 1) + ff] = e > 0 ? u[e] : 0.0;
            }
        const std::int32_t nodes[4] = {0, 1, 2, c.o};
        const std::int32_t releases[6] = {0, 0, 0, 0, 0, 0};
        double out[18];
        snd_3DBEAM_stresses(out, nodes, releases, disp, c.model.MP.data(), c.model.GP.data(), 3, 1, 1, 1,
                            nullptr, nullptr, nullptr, nullptr, nullptr, c.base.get());
        error_moment[k] = std::fabs(out[5] - moment_exact) / moment_exact;
        EXPECT_NEAR(out[0], -P, 1e-6 * P) << n;   // normal force at the base, compression
        ++k;
    }
    EXPECT_LT(error_tip[1], error_tip[0]);
    EXPECT_LT(error_moment[1], error_moment[0]);
    EXPECT_LT(error_tip[1], 1e-6);
    EXPECT_LT(error_moment[1], 1e-6);
}

// Base forces summing to 0 leave the elastic part; an exception group gets
// no geometric part; a compression lowers the transverse diagonals by
// 6|N|/(5L).
TEST(Beam3DSecondOrder, KindsAndExceptionGroup)
{
    const double L = 3.0;
    Column c(1, L, 40.0f, -40.0f);
    const packed_element_matrix k1 = c.stiffness(1, 1), k2 = c.stiffness(1, 2), k3 = c.stiffness(1, 3);
    for (int i = 1; i < packed_size(12); ++i) {
        EXPECT_EQ(k3.values()[i], k1.values()[i]) << i;
        EXPECT_EQ(k2.values()[i], 0.0) << i;
    }
    for (int kind : {0, 4})
        for (int i = 1; i < packed_size(12); ++i)
            EXPECT_EQ(c.stiffness(1, kind).values()[i], 0.0);

    BaseStressModel compressed(1);
    compressed.set_forces(1, 1, -50.0f, -30.0f);
    const packed_element_matrix kc = c.stiffness(1, 3, compressed.get());
    for (int i : {2, 3, 8, 9})
        EXPECT_NEAR(kc(i, i), k1(i, i) - 6.0 * 40.0 / (5.0 * L), 1e-9 * k1(i, i)) << i;

    BaseStressModel exception(1);
    exception.set_forces(1, 1, -50.0f, -30.0f, 1);
    const packed_element_matrix e2 = c.stiffness(1, 2, exception.get()), e3 = c.stiffness(1, 3, exception.get());
    for (int i = 1; i < packed_size(12); ++i) {
        EXPECT_EQ(e2.values()[i], 0.0);
        EXPECT_EQ(e3.values()[i], k1.values()[i]);
    }
}

// The geometric matrix in local axes releases only ry and rz: codes 1 keep
// it whole, code 3 condenses rz of its end out (its row and column 0).
TEST(Beam3DSecondOrder, GeometricMatrixReleases)
{
    const double x[4] = {0, 0, 2, 0}, y[4] = {0, 0, 0, 1}, z[4] = {0, 0, 0, 0};
    auto G = [&](int r1, int r2) {
        std::vector<double> k(packed_size(12), 0.0);
        form_geo_stiffness_3DBEAM(k.data(), x, y, z, 1.0, r1, r2, 1, 1, 2);
        return k;
    };
    const std::vector<double> g0 = G(0, 0), g1 = G(1, 1), g3 = G(0, 3);
    EXPECT_EQ(g1, g0);
    EXPECT_DOUBLE_EQ(g0[packed_index(2, 2, 12)], 6.0 / 10.0);
    EXPECT_DOUBLE_EQ(g0[packed_index(6, 6, 12)], 0.13333333333333333 * 2.0);
    EXPECT_DOUBLE_EQ(g0[packed_index(6, 12, 12)], -0.03333333333333333 * 2.0);
    EXPECT_DOUBLE_EQ(g0[packed_index(1, 7, 12)], -0.5);
    for (int j = 1; j <= 12; ++j)
        EXPECT_EQ(g3[packed_index(12, j, 12)], 0.0) << j;
    // condensed v-v term of a propped element: 6/5L - (1/10)^2 / (2L/15)
    EXPECT_NEAR(g3[packed_index(2, 2, 12)], 0.6 - 0.01 / (0.13333333333333333 * 2.0), 1e-14);
}

// End forces of one element with arbitrary displacements: released ends
// give zero moments there, mid-span values are the means, temperatures of
// 10 with alpha 1.2e-5 and EA = 1e6 subtract 120 from the normal forces.
TEST(Beam3DSecondOrder, EndForcesReleasesMeansAndTemperatures)
{
    ElementTestModel model(3);
    model.node(0.5, 0.2, 0.1);
    model.node(3.0, 1.0, -0.4);
    model.node(1.0, 2.0, 0.0);
    const double MP[6] = {1e6 / 5.0, 0.25, 0.0, 1.2e-5, 0.0, 0.0};
    const double GP[6] = {5.0, 2.0, 3.0, 1.5, 0.8, 0.7};
    BaseStressModel base(1);
    base.set_forces(1, 1, -300.0f, -100.0f);
    const std::int32_t nodes[4] = {0, 1, 2, 3};
    double disp[13];
    for (int i = 1; i <= 12; ++i)
        disp[i] = 1e-3 * std::sin(1.7 * i);
    auto forces = [&](int r1, int r2, const double *temps) {
        const std::int32_t record[6] = {0, 0, 0, 0, r1, r2};
        std::vector<double> out(18);
        snd_3DBEAM_stresses(out.data(), nodes, record, disp, MP, GP, 3, 1, 1, 1, nullptr, nullptr, nullptr,
                            nullptr, temps, base.get());
        return out;
    };
    const std::vector<double> plain = forces(0, 0, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(plain[12 + i], (plain[i] + plain[6 + i]) * 0.5) << i;
    EXPECT_GT(std::fabs(plain[11]), 1.0);

    const std::vector<double> rz2 = forces(0, 3, nullptr);
    EXPECT_NEAR(rz2[11], 0.0, 1e-9 * std::fabs(plain[11]));
    const std::vector<double> ryz1 = forces(5, 0, nullptr);
    EXPECT_NEAR(ryz1[4], 0.0, 1e-9 * std::fabs(plain[4]));
    EXPECT_NEAR(ryz1[5], 0.0, 1e-9 * std::fabs(plain[5]));

    const double temps[4] = {0.0, 10.0, 10.0, 99.0};
    const std::vector<double> warm = forces(0, 0, temps);
    for (int i : {0, 6, 12})
        EXPECT_NEAR(warm[i], plain[i] - 120.0, 1e-9) << i;
    for (int i : {1, 5, 7, 11})
        EXPECT_EQ(warm[i], plain[i]) << i;

    // kind other than 3 leaves the record alone
    std::vector<double> untouched(18, 7.0);
    const std::int32_t record[6] = {};
    snd_3DBEAM_stresses(untouched.data(), nodes, record, disp, MP, GP, 1, 1, 1, 1, nullptr, nullptr, nullptr,
                        nullptr, nullptr, base.get());
    EXPECT_EQ(untouched, std::vector<double>(18, 7.0));
}

// release_condense_3DBEAM makes the released end forces K u - F vanish and
// keeps the free displacements.
TEST(Beam3DSecondOrder, ReleaseCondensationSolvesTheReleasedBlock)
{
    const double x[4] = {0, 0.0, 2.0, 0.3}, y[4] = {0, 0.0, 0.5, 1.0}, z[4] = {0, 0.0, 0.2, 0.0};
    packed_element_matrix K = new_packed_element_matrix(12);
    form_stiffness_3DBEAM(K.values(), x, y, z, 1000.0, 0.3, 2.0, 0.5, 0.7, 0.4, 0.0, 0.0, 0, 0, 1, 1, 2);
    form_geo_stiffness_3DBEAM(K.values(), x, y, z, -20.0, 0, 0, 1, 1, 2);
    double F[12], u[12], u0[12];
    for (int i = 0; i < 12; ++i) {
        F[i] = std::cos(0.9 * i);
        u0[i] = u[i] = 0.01 * std::sin(1.3 * i);
    }
    EXPECT_EQ(release_condense_3DBEAM(K.values() + 1, F, u, 7, 2), 0);
    double S[12];
    mult_packed_sym(K.values() + 1, u, S, 12);
    for (int i : {3, 4, 5, 10})   // rx, ry, rz of node 1, ry of node 2
        EXPECT_NEAR(S[i] - F[i], 0.0, 1e-9) << i;
    for (int i : {0, 1, 2, 6, 7, 8, 9, 11})
        EXPECT_EQ(u[i], u0[i]) << i;
}

// condense_chol_2nd against a dense solution, and its pivot stops.
TEST(Beam3DSecondOrder, CholeskyOfTheReleasedBlock)
{
    // K_rr = [[4, 1], [1, 3]], two free freedoms
    const double krr[4] = {0, 4.0, 1.0, 3.0};
    const double krf[5] = {0, 0.5, -1.0, 2.0, 0.25};
    const double Fr[3] = {0, 1.0, 2.0}, uf[3] = {0, 0.3, -0.2};
    double ur[3] = {};
    EXPECT_EQ(condense_chol_2nd(krr, krf, Fr, ur, uf, 2, 2), 2);
    const double t1 = 1.0 - (0.3 * 0.5 - 0.2 * 2.0), t2 = 2.0 - (0.3 * -1.0 - 0.2 * 0.25);
    EXPECT_NEAR(4.0 * ur[1] + 1.0 * ur[2], t1, 1e-14);
    EXPECT_NEAR(1.0 * ur[1] + 3.0 * ur[2], t2, 1e-14);
    EXPECT_EQ(condense_chol_2nd(krr, krf, Fr, ur, uf, 0, 2), 0);

    const double negative[2] = {0, -1.0}, zero[2] = {0, 1e-21}, nan_block[2] = {0, std::nan("")};
    EXPECT_EQ(stop_message([&] { condense_chol_2nd(negative, krf, Fr, ur, uf, 1, 2); }),
              "sqrt error in 'condense_chol_2nd'");
    EXPECT_EQ(stop_message([&] { condense_chol_2nd(zero, krf, Fr, ur, uf, 1, 2); }),
              "division by zero in 'condense_chol_2nd'");
    EXPECT_EQ(stop_message([&] { condense_chol_2nd(nan_block, krf, Fr, ur, uf, 1, 2); }),
              "division by zero in 'condense_chol_2nd'");

    // an end released under a compression far beyond its buckling load
    ElementTestModel model(3);
    model.node(0, 0, 0);
    model.node(1, 0, 0);
    model.node(0, 1, 0);
    const double MP[6] = {1000.0, 0.3, 0, 0, 0, 0}, GP[6] = {1.0, 0.1, 0.1, 0.1, 0.0, 0.0};
    BaseStressModel base(1);
    base.set_forces(1, 1, -1e5f, -1e5f);
    const std::int32_t nodes[4] = {0, 1, 2, 3}, record[6] = {0, 0, 0, 0, 0, 3};
    const double disp[13] = {};
    double out[18];
    EXPECT_EQ(stop_message([&] {
                  snd_3DBEAM_stresses(out, nodes, record, disp, MP, GP, 3, 1, 1, 1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, base.get());
              }),
              "sqrt error in 'condense_chol_2nd'");
}

// The stops of the stiffness and the forces.
TEST(Beam3DSecondOrder, Stops)
{
    Column c(2, 2.0, 1.0f, 1.0f);
    BaseStressModel short_group(1);
    short_group.set_forces(1, 1, 1.0f, 1.0f);
    BaseStressModel absent(1);
    EXPECT_EQ(stop_message([&] {
                  snd_3DBEAM_stiffness(element_record_of(c.elements[0]), c.model.coords.data(), nullptr, 3,
                                       c.model.MP.data(), c.model.GP.data(), 1);
              }),
              "unexpected error Gr 1, Element 1 in 'snd_3DBEAM_stiffness'");
    EXPECT_EQ(stop_message([&] { c.stiffness(2, 1, short_group.get()); }),
              "unexpected error Gr 1, Element 2 in 'snd_3DBEAM_stiffness'");
    EXPECT_EQ(stop_message([&] { c.stiffness(1, 0, absent.get()); }),
              "unexpected error Gr 1, Element 1 in 'snd_3DBEAM_stiffness'");

    const double x[4] = {0, 0, 1, 0}, y[4] = {0, 0, 0, 1}, z[4] = {0, 0, 0, 0};
    const double disp[13] = {};
    const double q[3] = {0.0, 1.0, 0.0};
    double out[18];
    auto forces = [&](const base_stress_table *table, const double *fs, const double *fe, const double *ms,
                      const double *me, double *xs) {
        return stop_message([&] {
            form_2nd_stresses_3DBEAM(out, disp, xs, y, z, 1000.0, 0.3, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0, 0, fs,
                                     fe, ms, me, 0.0, nullptr, 1, 2, table);
        });
    };
    double xv[4] = {0, 0, 1, 0};
    EXPECT_EQ(forces(short_group.get(), nullptr, nullptr, nullptr, nullptr, xv),
              "unexpected error Gr 1, Element 2 in 'form_2nd_stresses_3DBEAM'");
    BaseStressModel exception(1);
    exception.set_forces(1, 2, 1.0f, 1.0f, 1);
    EXPECT_EQ(forces(exception.get(), nullptr, nullptr, nullptr, nullptr, xv),
              "unexpected error Gr 1, Element 2 in 'form_2nd_stresses_3DBEAM', wrong routine");
    EXPECT_EQ(forces(c.base.get(), q, nullptr, nullptr, q, xv), "");   // half pairs are not in use
    double coincident[4] = {0, 0, 0, 0};
    EXPECT_EQ(forces(c.base.get(), nullptr, nullptr, nullptr, nullptr, coincident),
              "Element 2 of group 1 has ZERO length ('form_2nd_stresses_3DBEAM')");
    std::vector<double> k(packed_size(12), 0.0);
    const double collinear_y[4] = {0, 0, 0, 0};
    EXPECT_EQ(stop_message([&] { form_geo_stiffness_3DBEAM(k.data(), x, collinear_y, z, 1.0, 0, 0, 3, 4, 1); }),
              "Element 4 of group 3 has collinear nodes 1,2,3 ('form_geo_stiffness_3DBEAM')");
}

// The packed product and the triple rotation.
TEST(SecondOrderHelpers, PackedProductAndRotation)
{
    const int n = 5;
    packed_element_matrix K = new_packed_element_matrix(n);
    for (int i = 1; i < packed_size(n); ++i)
        K.values()[i] = std::sin(0.7 * i);
    const double x[5] = {1.0, -2.0, 0.5, 3.0, 0.25};
    double y[5];
    mult_packed_sym(K.values() + 1, x, y, n);
    for (int i = 1; i <= n; ++i) {
        double s = 0.0;
        for (int j = 1; j <= n; ++j)
            s += K(i, j) * x[j - 1];
        EXPECT_NEAR(y[i - 1], s, 1e-14) << i;
    }

    const double ex[4] = {0, 0.0, 1.0, 0.0}, ey[4] = {0, 0.0, 0.0, 1.0}, ez[4] = {0, 1.0, 0.0, 0.0};
    double v[6] = {1, 2, 3, 4, 5, 6}, w[6];
    GlobalToLocal(v, w, ex, ez, ey, 6);
    EXPECT_EQ(std::vector<double>(w, w + 6), (std::vector<double>{2, 3, 1, 5, 6, 4}));
    GlobalToLocal(v, v, ex, ez, ey, 6);   // in place
    EXPECT_EQ(std::vector<double>(v, v + 6), (std::vector<double>{2, 3, 1, 5, 6, 4}));
    EXPECT_EQ(stop_message([&] { GlobalToLocal(v, w, ex, ez, ey, 4); }), "unexpected error in 'GlobalToLocal'");
}

// Span loads in the second-order forces: a uniform q along local y gives
// the mid-span Mz as the mean of the ends less q L^2 / 8; with no base
// normal force and no axial strain the record equals the linear one of the
// recovery, for loads in both planes, a linear torque and a released end.
TEST(Beam3DSecondOrder, SpanLoads)
{
    const double E = 1000.0, nu = 0.3, A = 1.0, Iz = 0.2, Iy = 0.1, It = 0.15, L = 2.0;
    const double x[4] = {0, 0, L, 0}, y[4] = {0, 0, 0, 1}, z[4] = {0, 0, 0, 0};
    BaseStressModel base(1);
    base.set_forces(1, 2, 0.0f, 0.0f);
    const double q = 3.0, uniform[3] = {0.0, q, 0.0};
    const double zero[13] = {};
    double out[18];
    form_2nd_stresses_3DBEAM(out, zero, x, y, z, E, nu, A, Iz, Iy, It, 0.0, 0.0, 0, 0, uniform, uniform, nullptr,
                             nullptr, 0.0, nullptr, 1, 2, base.get());
    EXPECT_NEAR(out[17], (out[5] + out[11]) / 2 - q * L * L / 8, 1e-12);
    EXPECT_NEAR(out[5], q * L * L / 12, 1e-12);
    EXPECT_NEAR(out[1], q * L / 2, 1e-12);
    EXPECT_NEAR(out[7], -q * L / 2, 1e-12);

    // against the linear record: no axial strain (u1 = u7), N = 0
    const double disp[13] = {0, 0.01, 0.002, -0.003, 0.004, 0.001, -0.002, 0.01, -0.001, 0.002, -0.003, 0.0025, 0.001};
    const double fs[3] = {0.5, 2.0, -1.0}, fe[3] = {-0.5, 4.0, 3.0}, ms[3] = {1.0, 0.5, -0.25}, me[3] = {2.0, -0.5, 0.75};
    for (int release2 : {0, 3}) {
        double second[18], linear[18] = {}, f0[13];
        form_2nd_stresses_3DBEAM(second, disp, x, y, z, E, nu, A, Iz, Iy, It, 0.0, 0.0, 0, release2, fs, fe, ms, me,
                                 0.0, nullptr, 1, 2, base.get());
        forces_3DBEAM(f0, x, y, z, E, nu, A, Iz, Iy, It, 0.0, 0.0, 0, release2, fs, fe, ms, me, 0, 0, nullptr);
        form_stresses_3DBEAM(linear, disp, x, y, z, E, nu, A, Iz, Iy, It, 0.0, 0.0, 0, release2, f0, fs, fe, ms, me,
                             0.0, nullptr);
        for (int i = 0; i < 18; ++i)
            EXPECT_NEAR(second[i], linear[i], 1e-11 * (1.0 + std::fabs(linear[i]))) << release2 << " " << i;
        if (release2 == 3) {
            EXPECT_NEAR(second[11], 0.0, 1e-12);
        }
    }
}

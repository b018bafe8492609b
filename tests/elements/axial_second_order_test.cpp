// 3DTRUSS, 3DSPTRAN and 3DSPROT in second order: bar axes, the geometric
// stiffness of the normal force, a pre-tensioned string, the force records
// with temperatures, the spring law's step count and history, and the stops.
#include "solver/elements/axial_second_order.h"
#include "solver/analyses/nonlinear_springs.h"
#include "solver/elements/element_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "element_test_model.h"
#include "support/base_stress_model.h"
#include "support/dense_system.h"

namespace {

// The 17 geometric values of a spring: type 1 law with linear constant k0,
// slopes 2 k0 (tension) and k0 / 2 (compression), change limit 10.
std::vector<double> spring_values(double k0)
{
    std::vector<double> gp(17, 0.0);
    gp[0] = 1.0;
    gp[1] = k0;
    gp[2] = 2.0 * k0;
    gp[3] = 0.5 * k0;
    return gp;
}

// A spring base record of 61 values: steps, then (N, u, K) triples.
std::vector<float> spring_record(float steps, std::initializer_list<std::array<float, 3>> triples)
{
    std::vector<float> r(61, 0.0f);
    r[0] = steps;
    int at = 1;
    for (const auto &t : triples)
        for (float v : t)
            r[static_cast<std::size_t>(at++)] = v;
    return r;
}

} // namespace

// The auxiliary point lies off the bar's dominant direction; ties go to x.
TEST(AxialSecondOrder, BarAxes)
{
    struct Case {
        std::array<double, 3> d, aux_offset, zaxis, yaxis;
    } cases[] = {
        {{2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 3, 0}, {0, 0, 3}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
        {{1, 1, 0}, {std::sqrt(2.0), 0, 0}, {0, 0, -1}, {1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0}},
    };
    for (const Case &c : cases) {
        double x[4] = {0, 1.0, 1.0 + c.d[0], 0}, y[4] = {0, 2.0, 2.0 + c.d[1], 0}, z[4] = {0, 3.0, 3.0 + c.d[2], 0};
        double ex[4], ey[4], ez[4], L;
        EXPECT_EQ(bar_local_axes(1, 1, x, y, z, ex, ez, ey, &L, "test"), 0);
        const double len = std::sqrt(c.d[0] * c.d[0] + c.d[1] * c.d[1] + c.d[2] * c.d[2]);
        EXPECT_DOUBLE_EQ(L, len);
        EXPECT_NEAR(x[3] - 1.0, c.aux_offset[0], 1e-15);
        EXPECT_NEAR(y[3] - 2.0, c.aux_offset[1], 1e-15);
        EXPECT_NEAR(z[3] - 3.0, c.aux_offset[2], 1e-15);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(ex[i + 1], c.d[i] / len, 1e-15);
            EXPECT_NEAR(ez[i + 1], c.zaxis[i], 1e-15);
            EXPECT_NEAR(ey[i + 1], c.yaxis[i], 1e-15);
        }
    }
    double x[4] = {0, 1, 1, 0}, y[4] = {0, 1, 1, 0}, z[4] = {0, 1, 1, 0};
    double ex[4], ey[4], ez[4], L;
    EXPECT_EQ(stop_message([&] { bar_local_axes(4, 7, x, y, z, ex, ez, ey, &L, "form_2nd_stresses_3DTRUSS"); }),
              "Element 7 of group 4 has ZERO length ('form_2nd_stresses_3DTRUSS')");
}

// A truss along x of length 2 with N = 4 gets g = 2 on the transverse
// entries of each node and -2 on their coupling, nothing on x; base values
// 10 and 30 give N = 20; an exception group gives a zero geometric matrix
// and the elastic one alone with kind 3.
TEST(AxialSecondOrder, TrussGeometricStiffness)
{
    ElementTestModel model(3);
    model.node(5, 1, 1);
    model.node(7, 1, 1);
    const int mat = model.material(1000.0, 0.3);
    const int geo = model.geometry({0.5});
    const element_record rec = element_record_of(model.element({ET_3DTRUSS, mat, geo, 1, 2, 1, 1}));
    auto K = [&](const BaseStressModel &b, int kind) {
        return snd_3DTRUSS_stiffness(rec, model.coords.data(), b.get(), 3, model.MP.data(), model.GP.data(), kind);
    };
    struct Case {
        float n1, n2;
        int exception;
        double g;
    } cases[] = {{3.0f, 5.0f, 0, 2.0}, {10.0f, 30.0f, 0, 10.0}, {10.0f, 30.0f, 1, 0.0}};
    for (const Case &c : cases) {
        BaseStressModel base(1);
        base.set_forces(1, 1, c.n1, c.n2, c.exception);
        const packed_element_matrix k2 = K(base, 2);
        for (int i = 1; i <= 6; ++i)
            for (int j = i; j <= 6; ++j) {
                double want = 0.0;
                if (i == j && i != 1 && i != 4)
                    want = c.g;
                if ((i == 2 && j == 5) || (i == 3 && j == 6))
                    want = -c.g;
                EXPECT_NEAR(k2(i, j), want, 1e-14) << i << "," << j;
            }
        const packed_element_matrix k1 = K(base, 1), k3 = K(base, 3);
        for (int i = 1; i < packed_size(6); ++i)
            EXPECT_NEAR(k3.values()[i], k1.values()[i] + k2.values()[i], 1e-12);
        EXPECT_DOUBLE_EQ(k1(1, 1), 1000.0 * 0.5 / 2.0);
    }
}

// Two pre-tensioned trusses in a line: the lateral stiffness of the middle
// node is 4N/L exactly, in both transverse directions.
TEST(AxialSecondOrder, PretensionedString)
{
    const double L = 2.0, N = 3.0;
    ElementTestModel model(3);
    for (int i = 0; i <= 2; ++i)
        model.node(L * i / 2.0, 0.0, 0.0);
    const int mat = model.material(2e5, 0.3);
    const int geo = model.geometry({0.01});
    BaseStressModel base(1);
    base.set_forces(1, 2, static_cast<float>(N), static_cast<float>(N));
    Equations eq(3, 3);
    eq.fix_node(1);
    eq.fix_node(3);
    eq.number();
    DenseSystem K(eq.neq);
    for (int i = 1; i <= 2; ++i) {
        const element_record rec = element_record_of(model.element({ET_3DTRUSS, mat, geo, i, i + 1, 1, i}));
        assemble_packed(K, snd_3DTRUSS_stiffness(rec, model.coords.data(), base.get(), 3, model.MP.data(),
                                                 model.GP.data(), 3),
                        eq.element({i, i + 1}).data());
    }
    EXPECT_EQ(K(2, 2), 4.0 * N / L);
    EXPECT_EQ(K(3, 3), 4.0 * N / L);
    EXPECT_EQ(K(2, 3), 0.0);
    std::vector<double> f(eq.neq + 1, 0.0);
    f[2] = 1.5;
    EXPECT_EQ(dense_solve(K, f)[2], 1.5 / (4.0 * N / L));
}

// Second-order truss forces: EA/L times the axial stretch, unchanged by the
// geometric part; temperatures 10 and 20 with E A alpha = 2 lower both by
// 30; the wrapper needs three coordinates per node.
TEST(AxialSecondOrder, TrussForces)
{
    ElementTestModel model(3);
    model.node(0, 0, 0);
    model.node(3, 4, 0);
    BaseStressModel base(1);
    base.set_forces(1, 1, 50.0f, 70.0f);
    const double MP[6] = {100.0, 0.3, 0.0, 0.01, 0.0, 0.0}, GP[1] = {2.0};
    const std::int32_t nodes[3] = {0, 1, 2};
    double disp[7] = {0, 0.1, -0.3, 0.2, 0.1 + 0.6 * 0.05, -0.3 + 0.8 * 0.05, 0.7};   // stretch 0.05
    double out[2];
    snd_3DTRUSS_stresses(out, nodes, nullptr, disp, MP, GP, 3, 1, 1, nullptr, base.get());
    EXPECT_NEAR(out[0], 100.0 * 2.0 * 0.05 / 5.0, 1e-12);
    EXPECT_NEAR(out[1], 100.0 * 2.0 * 0.05 / 5.0, 1e-12);
    const double temps[3] = {0, 10.0, 20.0};
    snd_3DTRUSS_stresses(out, nodes, nullptr, disp, MP, GP, 3, 1, 1, temps, base.get());
    EXPECT_NEAR(out[0], 2.0 - 30.0, 1e-12);
    EXPECT_NEAR(out[1], 2.0 - 30.0, 1e-12);
    double untouched[2] = {-1.0, -1.0};
    snd_3DTRUSS_stresses(untouched, nodes, nullptr, disp, MP, GP, 2, 1, 1, nullptr, base.get());
    EXPECT_EQ(untouched[0], -1.0);

    BaseStressModel exception(1);
    exception.set_forces(1, 1, 1.0f, 1.0f, 1);
    EXPECT_EQ(stop_message([&] { snd_3DTRUSS_stresses(out, nodes, nullptr, disp, MP, GP, 3, 1, 1, nullptr,
                                                      exception.get()); }),
              "unexpected error Gr 1, Element 1 in 'form_2nd_stresses_3DTRUSS', wrong routine");
    EXPECT_EQ(stop_message([&] { snd_3DTRUSS_stresses(out, nodes, nullptr, disp, MP, GP, 3, 1, 2, nullptr,
                                                      base.get()); }),
              "unexpected error Gr 1, Element 2 in 'form_2nd_stresses_3DTRUSS'");
}

// Spring stiffness from the law: a stored step count of 0.996 counts as one
// step, 0.98 as none (the linear constant, and no geometric part); the
// rotational spring has no geometric part.
TEST(AxialSecondOrder, SpringStiffnessFollowsTheLaw)
{
    ElementTestModel model(3);
    model.node(0, 0, 0);
    model.node(0, 0, 2);
    const std::vector<double> gp = spring_values(100.0);
    model.GP = gp;
    model.idx2.push_back(0);
    model.install();
    const std::int64_t e_tran = model.element({ET_3DSPTRAN, 0, 1, 1, 2, 1, 1});
    const std::int64_t e_rot = model.element({ET_3DSPROT, 0, 1, 1, 2, 1, 1});
    const element_record tran = element_record_of(e_tran), rot = element_record_of(e_rot);
    struct Case {
        float steps;
        double k, N;
    } cases[] = {{0.996f, GetNewSpringStiffness(gp.data(), 50.0, 0.5, 100.0, 1), 50.0}, {0.98f, 100.0, 0.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        BaseStressModel base(1);
        base.set(1, 1, 1, 61, spring_record(c.steps, {{50.0f, 0.5f, 100.0f}}));
        auto K = [&](const element_record &rec, int kind) {
            return rec.type_code() == ET_3DSPTRAN
                       ? snd_3DSPTRAN_stiffness(rec, model.coords.data(), base.get(), 3, nullptr, gp.data(), kind)
                       : snd_3DSPROT_stiffness(rec, model.coords.data(), base.get(), 3, nullptr, gp.data(), kind);
        };
        EXPECT_DOUBLE_EQ(K(tran, 1)(3, 3), c.k);
        EXPECT_DOUBLE_EQ(K(tran, 1)(3, 6), -c.k);
        EXPECT_DOUBLE_EQ(K(tran, 2)(1, 1), c.N / 2.0);
        EXPECT_DOUBLE_EQ(K(tran, 3)(1, 1), c.N / 2.0);
        EXPECT_DOUBLE_EQ(K(rot, 3)(3, 3), c.k);
        for (int i = 1; i < packed_size(6); ++i)
            EXPECT_EQ(K(rot, 2).values()[i], 0.0);
    }
    EXPECT_DOUBLE_EQ(cases[0].k, 200.0);
    BaseStressModel short_record(1);
    short_record.set(1, 1, 1, 4, spring_record(1.0f, {}));
    EXPECT_EQ(stop_message([&] {
                  snd_3DSPROT_stiffness(rot, model.coords.data(), short_record.get(), 3, nullptr, gp.data(), 1);
              }),
              "unexpected error Gr 1, Element 1 in 'snd_3DSPROT_stiffness'");
}

// Each recovery prepends the newest step (k delta, delta, k) and moves the
// history back; after 25 recoveries the record holds 20 steps.
TEST(AxialSecondOrder, SpringHistory)
{
    ElementTestModel model(3);
    model.node(1, 1, 1);
    model.node(1, 4, 1);
    const std::vector<double> gp = spring_values(100.0);
    const std::int32_t nodes[3] = {0, 1, 2};
    std::vector<float> record = spring_record(0.0f, {});
    std::vector<double> previous(61, 0.0), out(61, 0.0);
    for (int step = 1; step <= 25; ++step) {
        BaseStressModel base(1);
        base.set(1, 1, 1, 61, record);
        const double delta = 0.01 * step;
        double disp[7] = {0, 0.3, 0.0, -0.2, 0.3, delta, -0.2};   // node 2 moves along the axis (y)
        snd_3DSPTRAN_stresses(out.data(), nodes, nullptr, disp, nullptr, gp.data(), 3, 1, 1, nullptr, base.get());
        const double k = GetNewSpringStiffness(gp.data(), record[1], record[2], record[3],
                                               spring_step_count(record[0]));
        EXPECT_EQ(out[0], step < 20 ? step : 20) << step;
        EXPECT_NEAR(out[2], delta, 1e-15) << step;
        EXPECT_DOUBLE_EQ(out[3], k) << step;
        EXPECT_DOUBLE_EQ(out[1], k * out[2]) << step;
        for (int i = 4; i < 61; ++i)
            EXPECT_EQ(out[i], static_cast<double>(record[static_cast<std::size_t>(i - 3)])) << step << " " << i;
        previous = out;
        for (int i = 0; i < 61; ++i)
            record[static_cast<std::size_t>(i)] = static_cast<float>(out[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(out[0], 20.0);
    EXPECT_NEAR(out[59], 0.06, 1e-7);   // the 20th newest step is that of recovery 6

    BaseStressModel exception(1);
    exception.set(1, 1, 1, 61, record, 1);
    double disp[7] = {};
    EXPECT_EQ(stop_message([&] {
                  snd_3DSPROT_stresses(out.data(), nodes, nullptr, disp, nullptr, gp.data(), 3, 1, 1, nullptr,
                                       exception.get());
              }),
              "unexpected error Gr 1, Element 1 in 'form_2nd_stresses_3DSPROT', wrong routine");
}

// The beam, truss and spring force kernels against closed forms: clamped
// beams under span loads, released ends, shear deformation, temperatures,
// the space beam against the plane one in both bending planes, trusses
// under temperature and imposed length, the spring record and its history.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/results/beam_loads.h"
#include "solver/results/line_element_forces.h"
#include "support/base_stress_model.h"
#include "support/solver_scope.h"

namespace {

constexpr double E = 2.0e5, nu = 0.3, A = 0.02, I = 3.0e-4;

// The 2DBEAM kernel on a beam along x of length L.
std::vector<double> beam2(const double *u, double L, int r1, int r2, const double *f0 = nullptr,
                          const double *p1 = nullptr, const double *p2 = nullptr, double kappa = 0.0,
                          const double *T = nullptr, double alpha = 0.0)
{
    const double x[3] = {0, 0, L}, y[3] = {0, 0, 0};
    std::vector<double> v(9, 0.0);
    form_stresses_2DBEAM(v.data(), u, x, y, E, nu, A, I, kappa, r1, r2, f0, p1, p2, nullptr, nullptr, alpha, T);
    return v;
}

} // namespace

// A fixed-fixed beam under a uniform q: the clamped end forces qL/2 and
// qL^2/12, at mid-span Qy = 0 and Mz = qL^2/12 - qL^2/8.
TEST(LineElementForces, ClampedBeamUnderUniformLoad)
{
    SolverScope scope;
    const double L = 4.0, q = 3.0;
    const double u[7] = {};
    const double f0[7] = {0, 0, q * L / 2, q * L * L / 12, 0, q * L / 2, -q * L * L / 12};
    const double p[6] = {0, q, 0, 0, q, 0};
    const std::vector<double> v = beam2(u, L, 0, 0, f0, p, p + 3);
    const double expected[9] = {0, q * L / 2, q * L * L / 12, 0, -q * L / 2, q * L * L / 12,
                                0, 0,         q * L * L / 12 - q * L * L / 8};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(v[static_cast<std::size_t>(i)], expected[i], 1e-12) << i;
    // with f0 but without a pair the midpoint is the plain mean
    const std::vector<double> mean = beam2(u, L, 0, 0, f0);
    EXPECT_NEAR(mean[8], q * L * L / 12, 1e-12);
    // the fixed-end forces of forces_2DBEAM give the same record
    double f[7];
    const double x[3] = {0, 0, L}, y[3] = {0, 0, 0};
    forces_2DBEAM(f, x, y, E, nu, A, I, 0.0, 0, 0, p, p + 3, nullptr, nullptr);
    for (int i = 1; i <= 6; ++i)
        EXPECT_NEAR(f[i], f0[i], 1e-12) << i;
}

// A cantilever deflected by its tip force P (Euler-Bernoulli): N 0, Q = P
// all along, Mz = P L at the root (Mz = E I v'': positive where the beam
// curves towards +y), 0 at the tip.
TEST(LineElementForces, CantileverFromItsDeflection)
{
    SolverScope scope;
    const double L = 2.0, P = 50.0;
    const double w = P * L * L * L / (3 * E * I), theta = P * L * L / (2 * E * I);
    const double u[7] = {0, 0, 0, 0, 0, w, theta};
    const std::vector<double> v = beam2(u, L, 0, 0);
    EXPECT_NEAR(v[0], 0.0, 1e-9);
    EXPECT_NEAR(v[1], P, 1e-9);
    EXPECT_NEAR(v[2], P * L, 1e-9);
    EXPECT_NEAR(v[4], P, 1e-9);
    EXPECT_NEAR(v[5], 0.0, 1e-9);
    EXPECT_NEAR(v[8], P * L / 2, 1e-9);
    // a turned beam gives the same forces from the turned displacements
    const double c = std::cos(0.7), s = std::sin(0.7);
    const double x[3] = {0, 1.0, 1.0 + c * L}, y[3] = {0, -2.0, -2.0 + s * L};
    const double ut[7] = {0, 0, 0, 0, -s * w, c * w, theta};
    std::vector<double> t(9, 0.0);
    form_stresses_2DBEAM(t.data(), ut, x, y, E, nu, A, I, 0.0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                         0.0, nullptr);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(t[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(i)], 1e-8) << i;
}

// Codes 3 and 7 release the end rotation of a 2DBEAM, every other code
// nothing; a released end carries no moment whatever its rotation.
TEST(LineElementForces, PlaneReleases)
{
    SolverScope scope;
    const double L = 3.0;
    const double u[7] = {0, 0.001, 0.002, 0.0015, -0.001, 0.004, -0.003};
    const std::vector<double> fixed = beam2(u, L, 0, 0);
    ASSERT_GT(std::fabs(fixed[2]), 0.01);
    for (int code : {3, 7}) {
        const std::vector<double> v = beam2(u, L, code, 0);
        EXPECT_NEAR(v[2], 0.0, 1e-9) << code;
        // the rotation of node 1 does not enter: only the chord and node 2's rotation
        double u2[7];
        std::copy(u, u + 7, u2);
        u2[3] = 1.0;
        EXPECT_EQ(beam2(u2, L, code, 0), v) << code;
        const std::vector<double> both = beam2(u, L, code, code);
        EXPECT_NEAR(both[2], 0.0, 1e-9);
        EXPECT_NEAR(both[5], 0.0, 1e-9);
        EXPECT_NEAR(both[1], 0.0, 1e-9);   // a pinned-pinned span carries no shear without load
    }
    for (int code : {1, 2, 4, 5, 6})
        EXPECT_EQ(beam2(u, L, code, code), fixed) << code;
    // a propped cantilever under uniform q: the released end's moment is 0 and
    // the clamped one carries q L^2 / 8
    const double q = 2.0;
    double f[7];
    const double x[3] = {0, 0, L}, y[3] = {0, 0, 0};
    const double p[6] = {0, q, 0, 0, q, 0};
    forces_2DBEAM(f, x, y, E, nu, A, I, 0.0, 0, 3, p, p + 3, nullptr, nullptr);
    const double zero[7] = {};
    const std::vector<double> v = beam2(zero, L, 0, 3, f, p, p + 3);
    EXPECT_NEAR(v[2], q * L * L / 8, 1e-12);
    EXPECT_NEAR(v[5], 0.0, 1e-12);
    EXPECT_NEAR(v[1], 5 * q * L / 8, 1e-12);
    EXPECT_NEAR(v[4], -3 * q * L / 8, 1e-12);
}

// Shear deformation lowers the bending stiffness by 1/(1 + phi); kappa <= 0
// leaves it out; temperatures lower every N by E A alpha (T1 + T2) / 2.
TEST(LineElementForces, ShearAndTemperature)
{
    SolverScope scope;
    const double L = 1.5, kappa = 0.8;
    const double u[7] = {0, 0, 0, 0, 0, 0.001, 0};   // a pure chord rotation
    const double phi = 24 * (1 + nu) * I / (kappa * A * L * L);
    const std::vector<double> plain = beam2(u, L, 0, 0);
    const std::vector<double> sheared = beam2(u, L, 0, 0, nullptr, nullptr, nullptr, kappa);
    EXPECT_NEAR(sheared[1], plain[1] / (1 + phi), 1e-9 * std::fabs(plain[1]));
    EXPECT_NEAR(sheared[2], plain[2] / (1 + phi), 1e-9 * std::fabs(plain[2]));
    EXPECT_EQ(beam2(u, L, 0, 0, nullptr, nullptr, nullptr, -1.0), plain);
    const double T[3] = {0, 10.0, 30.0}, alpha = 1.2e-5;
    const double zero[7] = {};
    const std::vector<double> warm = beam2(zero, L, 0, 0, nullptr, nullptr, nullptr, 0.0, T, alpha);
    for (int i : {0, 3, 6})
        EXPECT_NEAR(warm[static_cast<std::size_t>(i)], -E * A * alpha * 20.0, 1e-12) << i;
    EXPECT_EQ(STOP_MESSAGE(beam2(zero, 0.0, 0, 0)), "error in 'form_stresses_2DBEAM': element with ZERO length");
}

// The space beam in its two bending planes equals the plane beam (the x-z
// plane with the couplings of the right-hand rule), with torsion G It / L;
// its releases and its fixed-end forces.
TEST(LineElementForces, SpaceBeamAgainstPlaneBeam)
{
    SolverScope scope;
    const double L = 2.5, Iy = 2.0e-4, It = 1.0e-4;
    // local axes equal the global ones: orientation node on +y
    const double x[4] = {0, 0, L, 0}, y[4] = {0, 0, 0, 1}, z[4] = {0, 0, 0, 0};
    auto beam3 = [&](const double *u, int r1, int r2, const double *f0, const double *p1, const double *p2,
                     const double *m1, const double *m2) {
        std::vector<double> v(18, 0.0);
        form_stresses_3DBEAM(v.data(), u, x, y, z, E, nu, A, I, Iy, It, 0.0, 0.0, r1, r2, f0, p1, p2, m1, m2, 0.0,
                             nullptr);
        return v;
    };
    const double v1 = 0.001, t1 = 0.002, v2 = -0.003, t2 = 0.0005;
    // x-y plane: (v, theta_z)
    double u[13] = {0, 0.0001, v1, 0, 0, 0, t1, 0.0003, v2, 0, 0, 0, t2};
    const double u2[7] = {0, 0.0001, v1, t1, 0.0003, v2, t2};
    const std::vector<double> p = beam2(u2, L, 0, 0);
    std::vector<double> s = beam3(u, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(s[static_cast<std::size_t>(6 * k)], p[static_cast<std::size_t>(3 * k)], 1e-9);
        EXPECT_NEAR(s[static_cast<std::size_t>(6 * k + 1)], p[static_cast<std::size_t>(3 * k + 1)], 1e-9);
        EXPECT_NEAR(s[static_cast<std::size_t>(6 * k + 5)], p[static_cast<std::size_t>(3 * k + 2)], 1e-9);
    }
    // x-z plane: w with theta_y = -dw/dx gives the plane beam's forces with Iy
    const double w[13] = {0, 0, 0, v1, 0, -t1, 0, 0, 0, v2, 0, -t2, 0};
    s = beam3(w, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    const double pz[7] = {0, 0, v1, t1, 0, v2, t2};
    const double xp[3] = {0, 0, L}, yp[3] = {0, 0, 0};
    std::vector<double> pw(9, 0.0);
    form_stresses_2DBEAM(pw.data(), pz, xp, yp, E, nu, A, Iy, 0.0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                         0.0, nullptr);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(s[static_cast<std::size_t>(6 * k + 2)], pw[static_cast<std::size_t>(3 * k + 1)], 1e-9) << k;
        EXPECT_NEAR(s[static_cast<std::size_t>(6 * k + 4)], -pw[static_cast<std::size_t>(3 * k + 2)], 1e-9) << k;
    }
    // torsion
    const double r[13] = {0, 0, 0, 0, 0.001, 0, 0, 0, 0, 0, 0.004, 0, 0};
    s = beam3(r, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    const double T = E / (2 * (1 + nu)) * It / L * 0.003;
    EXPECT_NEAR(s[3], T, 1e-9);
    EXPECT_NEAR(s[9], T, 1e-9);
    // code 3 at node 2 frees Mz there, code 2 My, code 1 torsion
    s = beam3(u, 0, 3, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(s[11], 0.0, 1e-9);
    s = beam3(w, 2, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(s[4], 0.0, 1e-9);
    s = beam3(r, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(s[3], 0.0, 1e-12);

    // a clamped beam under uniform loads in y and z and a linear torque
    const double q[6] = {0, 2.0, -1.0, 0, 2.0, -1.0}, m[6] = {0.5, 0, 0, 1.5, 0, 0};
    double f0[13];
    forces_3DBEAM(f0, x, y, z, E, nu, A, I, Iy, It, 0.0, 0.0, 0, 0, q, q + 3, m, m + 3, 0, 0, nullptr);
    const double zero[13] = {};
    s = beam3(zero, 0, 0, f0, q, q + 3, m, m + 3);
    EXPECT_NEAR(s[1], 2.0 * L / 2, 1e-12);            // Qy
    EXPECT_NEAR(s[5], 2.0 * L * L / 12, 1e-12);       // Mz node 1
    EXPECT_NEAR(s[2], -1.0 * L / 2, 1e-12);           // Qz
    EXPECT_NEAR(s[4], 1.0 * L * L / 12, 1e-12);       // My node 1: the x-z plane's sign
    EXPECT_NEAR(s[17], 2.0 * L * L / 12 - 2.0 * L * L / 8, 1e-12);
    EXPECT_NEAR(s[16], 1.0 * L * L / 12 - 1.0 * L * L / 8, 1e-12);
    EXPECT_NEAR(s[3], L * (0.5 / 2 + 1.0 / 6), 1e-12);    // torque at node 1
    EXPECT_NEAR(s[9], -L * (0.5 / 2 + 1.0 / 3), 1e-12);   // and at node 2
    EXPECT_NEAR(s[15], (s[3] + s[9]) / 2 + 1.0 * L / 8, 1e-12);

    const double line_x[4] = {0, 0, L, L}, line_y[4] = {0, 0, 0, 0};
    EXPECT_EQ(STOP_MESSAGE(beam3(zero, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr)), "");
    std::vector<double> v(18);
    EXPECT_EQ(STOP_MESSAGE(form_stresses_3DBEAM(v.data(), zero, line_x, line_y, z, E, nu, A, I, Iy, It, 0, 0, 0, 0,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr)),
              "error in 'form_stresses_3DBEAM': nodes 1,2,3 collinear");
    const double same[4] = {0, 1, 1, 0};
    EXPECT_EQ(STOP_MESSAGE(form_stresses_3DBEAM(v.data(), zero, same, same, z, E, nu, A, I, Iy, It, 0, 0, 0, 0,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr)),
              "error in 'form_stresses_3DBEAM': element with ZERO length");
}

// Trusses: N from the elongation, temperatures and an imposed length change.
TEST(LineElementForces, Trusses)
{
    SolverScope scope;
    const double EA = E * A, alpha = 1e-5, T = 40.0;
    const double x[3] = {0, 1, 4}, y[3] = {0, 2, 6}, z[3] = {0, 0, 12};   // plane length 5, space length 13
    const double T2[3] = {0, T, T};
    double v[2];
    const double zero[7] = {};
    form_stresses_2DTRUSS(v, zero, x, y, E, A, alpha, T2, 0.0);
    EXPECT_DOUBLE_EQ(v[0], -EA * alpha * T);
    EXPECT_DOUBLE_EQ(v[1], v[0]);
    form_stresses_3DTRUSS(v, zero, x, y, z, E, A, alpha, T2, 0.0);
    EXPECT_DOUBLE_EQ(v[0], -EA * alpha * T);
    const double delta = 0.002;
    form_stresses_2DTRUSS(v, zero, x, y, E, A, alpha, nullptr, delta);
    EXPECT_DOUBLE_EQ(v[0], -EA * delta / 5.0);
    form_stresses_3DTRUSS(v, zero, x, y, z, E, A, alpha, nullptr, delta);
    EXPECT_DOUBLE_EQ(v[0], -EA * delta / 13.0);
    // node 2 moved along the bar by e: N = EA e / L; across it: 0
    const double e = 0.01;
    const double along2[5] = {0, 0, 0, e * 3 / 5, e * 4 / 5};
    form_stresses_2DTRUSS(v, along2, x, y, E, A, alpha, nullptr, 0.0);
    EXPECT_NEAR(v[0], EA * e / 5, 1e-9);
    const double across3[7] = {0, 0, 0, 0, 4.0, -3.0, 0.0};
    form_stresses_3DTRUSS(v, across3, x, y, z, E, A, alpha, nullptr, 0.0);
    EXPECT_NEAR(v[1], 0.0, 1e-9);
}

// The spring record: without a base-stress table one step (k = GP[1]);
// with one the history moves back by one triple.
TEST(LineElementForces, SpringRecordAndHistory)
{
    SolverScope scope;
    double GP[17] = {};
    GP[0] = 1.0;
    GP[1] = 500.0;   // linear constant; the law is off with a slope 0 step count
    double x[4] = {0, 0, 2, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0};
    const double u[7] = {0, 0.1, 0.5, 0, 0.4, -0.2, 0.3};   // axial relative displacement 0.3
    std::vector<double> v(61, -1.0);
    form_stresses_3DSPTRAN(v.data(), u, x, y, z, GP, 1, 1, nullptr);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_NEAR(v[2], 0.3, 1e-15);
    EXPECT_NEAR(v[1], 500.0 * 0.3, 1e-12);
    EXPECT_EQ(v[3], 500.0);
    for (std::size_t i = 4; i < 61; ++i)
        EXPECT_EQ(v[i], 0.0) << i;
    // the rotational spring reads the rotations the same way
    form_stresses_3DSPROT(v.data(), u, x, y, z, GP, 1, 1, nullptr);
    EXPECT_NEAR(v[2], 0.3, 1e-15);

    // with a table: "-nospringiter" keeps the linear constant, so that only the
    // history moves
    solver_options.nospringiter = 1;
    auto with_record = [&](float count, int exception) {
        BaseStressModel base(2);
        std::vector<float> rec(3 * 61, 0.0f);   // element 3 of the group
        rec[122] = count;
        for (int i = 1; i < 61; ++i)
            rec[static_cast<std::size_t>(122 + i)] = static_cast<float>(i);
        base.set(2, 3, 1, 61, rec, exception);
        std::vector<double> out(61, 0.0);
        const std::string m = STOP_MESSAGE(form_stresses_3DSPTRAN(out.data(), u, x, y, z, GP, 2, 3, base.get()));
        return std::make_pair(m, out);
    };
    auto [m, out] = with_record(2.995f, 0);
    EXPECT_EQ(m, "");
    EXPECT_EQ(out[0], 4.0);   // 2.995 reads 3: one more
    EXPECT_NEAR(out[1], 150.0, 1e-12);
    for (std::size_t i = 4; i < 61; ++i)
        EXPECT_EQ(out[i], static_cast<double>(i - 3)) << i;   // r2 .. r58
    EXPECT_EQ(with_record(19.0f, 0).second[0], 20.0);
    EXPECT_EQ(with_record(20.0f, 0).second[0], 20.0);
    EXPECT_EQ(with_record(1.0f, 1).first, "unexpected error Gr 2, Element 3 in 'form_stresses_3DSPTRAN', wrong routine");
    BaseStressModel empty(2);
    std::vector<double> o(61);
    EXPECT_EQ(STOP_MESSAGE(form_stresses_3DSPROT(o.data(), u, x, y, z, GP, 2, 1, empty.get())),
              "unexpected error Gr 2, Element 1 in 'form_stresses_3DSPROT'");
    double same[4] = {0, 1, 1, 0};
    EXPECT_EQ(STOP_MESSAGE(form_stresses_3DSPTRAN(o.data(), u, same, y, z, GP, 4, 5, nullptr)),
              "Element 5 of group 4 has ZERO length ('form_stresses_3DSPTRAN')");
}

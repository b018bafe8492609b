// 2DBEAM and 3DBEAM against closed forms: cantilevers with shear
// deformation, bending planes chosen by the orientation node, simply
// supported beams made by end releases, rigid motions, the released-block
// stops, lumped masses and the lumped-mass frequencies of a simply
// supported beam.
#include "solver/elements/beams.h"
#include "solver/elements/element_types.h"
#include "solver/elements/stiffness_dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "element_test_model.h"
#include "support/dense_system.h"

namespace {

// Each test builds a small model, obtains packed element matrices through form_lin_stiffness or by
// calling the kernels directly, and compares them or the solved displacements with formulas
// written out in the test. Solved cases run in a fixed order: create nodes, fix degrees of
// freedom, call number(), size the dense system from neq, assemble, then solve. Matrices, loads
// and solutions count from slot 1 with slot 0 unused, so a 12 x 12 packed triangle takes 79 slots
// and a 6 x 6 one takes 22. Tests of invalid input capture the stop text and compare it with the
// expected messages.
constexpr double kE = 210000.0, kNu = 0.3;
// The two moments of inertia differ, so bending in the wrong plane shows at once: a pure bending
// deflection changes by the factor 4.5 / 2.0 = 2.25.
constexpr double kA = 6.0, kIz = 4.5, kIy = 2.0, kIt = 3.0;
constexpr double kG = kE / (2.0 * (1.0 + kNu));

// A cantilever of n 3DBEAM elements along the unit axis dir from the
// origin, total length L, clamped at node 1, with the orientation node at
// orient; returns the tip displacements (ux uy uz rx ry rz) under the tip
// load F (6 values).
std::vector<double> cantilever_3DBEAM(int n, double L, const double dir[3], const double orient[3], double ky,
                                      double kz, const double F[6])
{
    ElementTestModel model(3);
    // The beam nodes are created first so that they get the numbers 1 to n + 1, which the clamp at
    // node 1, the element loop and the tip lookup rely on.
    for (int i = 0; i <= n; ++i)
        model.node(dir[0] * L * i / n, dir[1] * L * i / n, dir[2] * L * i / n);
    // Created after the beam nodes, this node gets number n + 2, which is why the equation table
    // below has n + 2 nodes.
    const int o = model.node(orient[0], orient[1], orient[2]);
    const int mat = model.material(kE, kNu);
    const int geo = model.geometry({kA, kIz, kIy, kIt, ky, kz});
    Equations eq(n + 2, 6);
    eq.fix_node(1);
    // No element adds stiffness to the orientation node. Left free, its six equations would be
    // zero rows and the system could not be solved.
    eq.fix_node(o);
    // Numbering follows the fixes because neq, read on the next line to size K, counts just the
    // degrees of freedom that stay free.
    eq.number();
    DenseSystem K(eq.neq);
    for (int i = 1; i <= n; ++i) {
        // The record holds type, material, geometry, node 1 and its release code, node 2 and its
        // release code, orientation node, group and element number. Code 0 at both ends keeps the
        // joints rigid.
        const std::int64_t e = model.element({ET_3DBEAM, mat, geo, i, 0, i + 1, 0, o, 1, i});
        const packed_element_matrix ke = form_lin_stiffness(e);
        EXPECT_EQ(ke.n, 12);
        assemble_packed(K, ke, eq.element({i, i + 1}).data());
    }
    std::vector<double> b(eq.neq + 1, 0.0);
    // F counts from 0 while directions count from 1, hence F[f - 1]. The load goes on node n + 1,
    // the free end.
    for (int f = 1; f <= 6; ++f)
        b[eq.at(n + 1, f)] = F[f - 1];
    const std::vector<double> x = dense_solve(K, b);
    std::vector<double> tip(6);
    for (int f = 1; f <= 6; ++f)
        tip[f - 1] = x[eq.at(n + 1, f)];
    return tip;
}

// The tolerance scales with the expected value, so it shrinks to nothing when want is 0. Results
// expected to vanish are therefore checked with an absolute EXPECT_NEAR instead.
void expect_rel(double got, double want, double tol, const std::string &what)
{
    EXPECT_NEAR(got, want, tol * std::fabs(want)) << what;
}

} // namespace

// Shear-flexible beams are exact for end loads: n elements give the
// cantilever value for any n, and shear factor 0 the Euler value.
TEST(Beam3D, CantileverMatchesClosedFormForAnyElementCount)
{
    const double L = 10.0, P = 7.0, T = 3.0;
    const double xdir[3] = {1, 0, 0}, orient_y[3] = {0, 5, 0};
    // The pairs cover one and several elements, both without shear deformation and with different
    // shear factors in the two planes, so exchanged factors would show.
    struct Case {
        int n;
        double ky, kz;
    } cases[] = {{1, 0.0, 0.0}, {4, 0.0, 0.0}, {1, 5.0 / 6.0, 0.7}, {3, 5.0 / 6.0, 0.7}, {8, 5.0 / 6.0, 0.7}};
    for (const Case &c : cases) {
        const std::string what = "n=" + std::to_string(c.n) + " ky=" + std::to_string(c.ky);
        // Shear adds PL / (k G A) to the tip deflection. A factor of 0 means no shear deformation
        // and must not reach the division. With ky = 5/6 the term is 70 / 403846 = 1.73e-4,
        // against a bending part of 7000 / 2835000 = 2.47e-3.
        const double sy = c.ky > 0 ? P * L / (c.ky * kG * kA) : 0.0;
        const double sz = c.kz > 0 ? P * L / (c.kz * kG * kA) : 0.0;
        const double Fy[6] = {0, P, 0, 0, 0, 0}, Fz[6] = {0, 0, P, 0, 0, 0};
        const double Fx[6] = {P, 0, 0, 0, 0, 0}, Mx[6] = {0, 0, 0, T, 0, 0};
        std::vector<double> u = cantilever_3DBEAM(c.n, L, xdir, orient_y, c.ky, c.kz, Fy);
        expect_rel(u[1], P * L * L * L / (3 * kE * kIz) + sy, 1e-10, what + " uy");
        // The end rotation has no shear term, since shear displaces the sections sideways without
        // turning them under a tip force.
        expect_rel(u[5], P * L * L / (2 * kE * kIz), 1e-10, what + " rz");
        u = cantilever_3DBEAM(c.n, L, xdir, orient_y, c.ky, c.kz, Fz);
        expect_rel(u[2], P * L * L * L / (3 * kE * kIy) + sz, 1e-10, what + " uz");
        // The sign is negative because a right-handed rotation about +y moves the +x end towards
        // -z, so a deflection towards +z needs a negative ry.
        expect_rel(u[4], -P * L * L / (2 * kE * kIy), 1e-10, what + " ry");
        u = cantilever_3DBEAM(c.n, L, xdir, orient_y, c.ky, c.kz, Fx);
        expect_rel(u[0], P * L / (kE * kA), 1e-10, what + " ux");
        u = cantilever_3DBEAM(c.n, L, xdir, orient_y, c.ky, c.kz, Mx);
        expect_rel(u[3], T * L / (kG * kIt), 1e-10, what + " rx");
    }
}

TEST(Beam3D, OrientationNodeChoosesTheBendingPlanes)
{
    const double L = 10.0, P = 7.0;
    // Both orientation points have x = 3, off the clamped end. That component lies along the beam
    // and has no influence; the part normal to the axis sets the local y direction.
    const double xdir[3] = {1, 0, 0}, orient_y[3] = {3, 4, 0}, orient_z[3] = {3, 0, 4};
    const double Fy[6] = {0, P, 0, 0, 0, 0};
    const std::vector<double> a = cantilever_3DBEAM(2, L, xdir, orient_y, 0, 0, Fy);
    const std::vector<double> b = cantilever_3DBEAM(2, L, xdir, orient_z, 0, 0, Fy);
    expect_rel(a[1], P * L * L * L / (3 * kE * kIz), 1e-10, "orientation in y: Iz");
    // With the orientation node towards global z, local y points along global z. The global y load
    // then acts along the local z direction and is resisted by Iy.
    expect_rel(b[1], P * L * L * L / (3 * kE * kIy), 1e-10, "orientation in z: Iy");
    // The local axes still coincide with global ones, so the load bends the beam in one plane and
    // causes no sideways deflection.
    EXPECT_NEAR(b[2], 0.0, 1e-14);
}

// The same cantilever turned into an arbitrary direction deflects by the
// same amounts along the turned axes.
TEST(Beam3D, TurnedCantileverGivesTheSameDeflection)
{
    const double L = 10.0, P = 7.0, ky = 5.0 / 6.0, kz = 0.7;
    // The vector (1, 2, 2) has length 3, so dividing by 3 gives the unit direction that the helper
    // multiplies by L.
    double ex[3] = {1, 2, 2};
    for (double &v : ex)
        v /= 3.0;
    const double orient[3] = {5, -1, 0.3};
    // local axes as the beam forms them
    double x[4] = {0, 0, ex[0], orient[0]}, y[4] = {0, 0, ex[1], orient[1]}, z[4] = {0, 0, ex[2], orient[2]};
    double axx[4], ayy[4], azz[4], len;
    // Slot 1 is the origin, slot 2 a point one unit along the beam and slot 3 the orientation
    // node. The finite elements share this line and this node, so they have the same local axes
    // whatever their length. Note the argument order: azz comes before ayy.
    beam_local_axes(1, 1, x, y, z, axx, azz, ayy, &len, "test");
    double F[6];
    for (int i = 0; i < 3; ++i) {
        // The load P acts along local y, resolved into global components. The axis arrays count
        // from 1, hence i + 1, and the tip moments stay 0.
        F[i] = P * ayy[i + 1];
        F[3 + i] = 0;
    }
    const std::vector<double> u = cantilever_3DBEAM(3, L, ex, orient, ky, kz, F);
    double along_y = 0, along_z = 0;
    for (int i = 0; i < 3; ++i) {
        // Projecting the global tip displacement on the local axes undoes the turn, so the results
        // compare directly with the formulas for a straight cantilever.
        along_y += u[i] * ayy[i + 1];
        along_z += u[i] * azz[i + 1];
    }
    expect_rel(along_y, P * L * L * L / (3 * kE * kIz) + P * L / (ky * kG * kA), 1e-10, "turned, along y");
    EXPECT_NEAR(along_z, 0.0, 1e-12);
}

// K u = 0 for the six rigid motions, with and without releases, for an
// arbitrarily placed and turned element.
TEST(Beam3D, RigidMotionsCarryNoForce)
{
    // Code 0 releases nothing, 5 frees ry and rz, and 2 frees ry, here at node 1. Condensing out a
    // released rotation must keep the matrix free of force under rigid motion.
    for (int release : {0, 5, 2}) {
        ElementTestModel model(3);
        const int n1 = model.node(1000.3, -200.1, 50.7), n2 = model.node(1003.1, -198.0, 52.0);
        const int o = model.node(1001.0, -190.0, 51.0);
        const int mat = model.material(kE, kNu), geo = model.geometry({kA, kIz, kIy, kIt, 0.8, 0.6});
        const std::int64_t e = model.element({ET_3DBEAM, mat, geo, n1, release, n2, 0, o, 1, 1});
        const DenseSystem K = unpack(form_lin_stiffness(e));
        // The largest entry sets the scale of the rounding error in K u, so the check below is
        // relative to the stiffness of the element.
        double kmax = 0;
        for (double v : K.a)
            kmax = std::max(kmax, std::fabs(v));
        const double p[2][3] = {{1000.3, -200.1, 50.7}, {1003.1, -198.0, 52.0}};
        for (int mode = 0; mode < 6; ++mode) {
            std::vector<double> u(13, 0.0);
            for (int nd = 0; nd < 2; ++nd) {
                // Modes 0 to 2 are unit translations along x, y and z; modes 3 to 5 are small
                // rotations about the same axes.
                if (mode < 3) {
                    u[6 * nd + 1 + mode] = 1.0;
                } else {
                    double th[3] = {0, 0, 0};
                    th[mode - 3] = 1e-3;
                    // Rotating about (1000, -200, 50) keeps the lever arms to a few units and the
                    // rounding small. Another centre would differ by a translation, which is
                    // itself a rigid motion.
                    const double r[3] = {p[nd][0] - 1000.0, p[nd][1] + 200.0, p[nd][2] - 50.0};
                    // These three lines form the cross product of th and r, the linearised
                    // rotation. In mode 5, node 1 has r = (0.3, -0.1, 0.7) and moves by (1e-4,
                    // 3e-4, 0).
                    u[6 * nd + 1] = th[1] * r[2] - th[2] * r[1];
                    u[6 * nd + 2] = th[2] * r[0] - th[0] * r[2];
                    u[6 * nd + 3] = th[0] * r[1] - th[1] * r[0];
                    // Both nodes must turn by the same angle as the body; displacements alone
                    // would leave the beam bent or twisted.
                    for (int i = 0; i < 3; ++i)
                        u[6 * nd + 4 + i] = th[i];
                }
            }
            const std::vector<double> f = dense_multiply(K, u);
            for (int i = 1; i <= 12; ++i)
                EXPECT_NEAR(f[i], 0.0, 1e-12 * kmax) << "release " << release << " mode " << mode << " row " << i;
        }
    }
}

TEST(Beam3D, LocalMatrixIgnoresOrientationAndHasTheTimoshenkoTerms)
{
    const double L = 4.0, ky = 0.8, kz = 0.5;
    double ka[79] = {}, kb[79] = {};
    // Element a lies on the x axis. Element b runs from (1, 2, 3) to (3.4, 5.2, 3), which is also
    // 4 long, with an unrelated orientation node. Equal matrices show that the kernel works in
    // local axes.
    const double xa[4] = {0, 0, L, 0}, ya[4] = {0, 0, 0, 1}, za[4] = {0, 0, 0, 0};
    const double xb[4] = {0, 1, 1 + L * 0.6, 9}, yb[4] = {0, 2, 2 + L * 0.8, 2}, zb[4] = {0, 3, 3, 7};
    form_stiffness_3DBEAM(ka, xa, ya, za, kE, kNu, kA, kIz, kIy, kIt, ky, kz, 0, 0, 1, 1, 2);
    form_stiffness_3DBEAM(kb, xb, yb, zb, kE, kNu, kA, kIz, kIy, kIt, ky, kz, 0, 0, 1, 2, 2);
    for (int i = 1; i <= 78; ++i)
        EXPECT_NEAR(ka[i], kb[i], 1e-9 * std::fabs(ka[1])) << i;
    // phi compares bending with shear stiffness; 0 would give the Euler terms. Here phi_y is about
    // 1.83 and phi_z is 1.3, large enough for a wrong shear term to stand out.
    const double phi_y = 12 * kE * kIz / (kG * ky * kA * L * L);
    const double phi_z = 12 * kE * kIy / (kG * kz * kA * L * L);
    expect_rel(ka[packed_index(2, 2, 12)], 12 * kE * kIz / (L * L * L * (1 + phi_y)), 1e-13, "(2,2)");
    expect_rel(ka[packed_index(2, 6, 12)], 6 * kE * kIz / (L * L * (1 + phi_y)), 1e-13, "(2,6)");
    expect_rel(ka[packed_index(6, 6, 12)], (4 + phi_y) * kE * kIz / (L * (1 + phi_y)), 1e-13, "(6,6)");
    // The far-end coupling depends on 2 - phi, so shear flexibility lowers it and would turn it
    // negative for phi above 2.
    expect_rel(ka[packed_index(6, 12, 12)], (2 - phi_y) * kE * kIz / (L * (1 + phi_y)), 1e-13, "(6,12)");
    // The x-z plane has the opposite coupling sign to the (2,6) term, because a positive ry tips
    // the axis towards -z.
    expect_rel(ka[packed_index(3, 5, 12)], -6 * kE * kIy / (L * L * (1 + phi_z)), 1e-13, "(3,5)");
    expect_rel(ka[packed_index(4, 10, 12)], -kG * kIt / L, 1e-13, "(4,10)");
    expect_rel(ka[packed_index(1, 7, 12)], -kE * kA / L, 1e-13, "(1,7)");
}

// Releases at the outer ends of a clamped two-element beam make it simply
// supported: mid-span deflection PL^3/(48EI) + PL/(4kGA).
TEST(Beam3D, SimplySupportedBeamMadeByReleases)
{
    const double L = 8.0, P = 5.0, ky = 0.8, kz = 0.6;
    ElementTestModel model(3);
    const int n1 = model.node(0, 0, 0), n2 = model.node(L / 2, 0, 0), n3 = model.node(L, 0, 0);
    const int o = model.node(1, 1, 0);
    const int mat = model.material(kE, kNu), geo = model.geometry({kA, kIz, kIy, kIt, ky, kz});
    Equations eq(4, 6);
    // The end nodes are fully fixed; the hinges come from the element release codes alone. The
    // rotation of a released element end is then independent of the clamped node.
    eq.fix_node(n1);
    eq.fix_node(n3);
    eq.fix_node(o);
    eq.number();
    DenseSystem K(eq.neq);
    // node 1 free in rx, ry, rz (7), node 3 free in ry, rz (5)
    const std::int64_t e1 = model.element({ET_3DBEAM, mat, geo, n1, 7, n2, 0, o, 1, 1});
    // Torsion stays connected at node 3. With rx released at both outer ends, nothing would resist
    // rx at mid-span and the system would be singular.
    const std::int64_t e2 = model.element({ET_3DBEAM, mat, geo, n2, 0, n3, 5, o, 1, 2});
    assemble_packed(K, form_lin_stiffness(e1), eq.element({n1, n2}).data());
    assemble_packed(K, form_lin_stiffness(e2), eq.element({n2, n3}).data());
    std::vector<double> b(eq.neq + 1, 0.0);
    b[eq.at(n2, 2)] = P;
    // The z load is twice the y load, and the inertias and shear factors differ too, so each plane
    // is checked against its own value from a single solve.
    b[eq.at(n2, 3)] = 2 * P;
    const std::vector<double> x = dense_solve(K, b);
    expect_rel(x[eq.at(n2, 2)], P * L * L * L / (48 * kE * kIz) + P * L / (4 * ky * kG * kA), 1e-10, "uy");
    expect_rel(x[eq.at(n2, 3)], 2 * P * L * L * L / (48 * kE * kIy) + 2 * P * L / (4 * kz * kG * kA), 1e-10, "uz");
}

TEST(Beam3D, ReleasedBlocksCondenseOrStop)
{
    const double L = 3.0;
    const double x[4] = {0, 0, L, 0}, y[4] = {0, 0, 0, 1}, z[4] = {0, 0, 0, 0};
    // ry and rz released at both ends: only axial and torsional stiffness stay.
    double k[79] = {};
    form_stiffness_3DBEAM(k, x, y, z, kE, kNu, kA, kIz, kIy, kIt, 0.8, 0.6, 5, 5, 1, 1, 2);
    for (int i = 1; i <= 12; ++i)
        for (int j = i; j <= 12; ++j) {
            // An entry counts as axial or torsional just when row and column both belong to that
            // pair. Coupling between axial and torsional terms must therefore vanish as well.
            const bool axial = (i == 1 || i == 7) && (j == 1 || j == 7);
            const bool torsion = (i == 4 || i == 10) && (j == 4 || j == 10);
            if (!axial && !torsion) {
                // Bending terms cancel through the condensation and may leave rounding, so the
                // bound is a small fraction of the axial stiffness EA / L.
                EXPECT_NEAR(k[packed_index(i, j, 12)], 0.0, 1e-9 * kE * kA / L) << i << "," << j;
            }
        }
    expect_rel(k[packed_index(1, 1, 12)], kE * kA / L, 1e-13, "axial");
    expect_rel(k[packed_index(4, 4, 12)], kG * kIt / L, 1e-13, "torsion");
    // Code 8 is no release; it gives the unreleased matrix.
    double k0[79] = {}, k8[79] = {};
    form_stiffness_3DBEAM(k0, x, y, z, kE, kNu, kA, kIz, kIy, kIt, 0.8, 0.6, 0, 0, 1, 1, 1);
    form_stiffness_3DBEAM(k8, x, y, z, kE, kNu, kA, kIz, kIy, kIt, 0.8, 0.6, 8, 0, 1, 1, 1);
    for (int i = 1; i <= 78; ++i)
        EXPECT_EQ(k0[i], k8[i]) << i;
    // rx released at both ends: the torsion block is singular.
    for (int c1 : {1, 4, 6, 7})
        for (int c2 : {1, 7}) {
            double ks[79] = {};
            const std::string m = stop_message(
                [&] { form_stiffness_3DBEAM(ks, x, y, z, kE, kNu, kA, kIz, kIy, kIt, 0.8, 0.6, c1, c2, 1, 1, 1); });
            // The torsion block is GIt / L times (1, -1; -1, 1), with determinant 0. Rounding
            // decides whether its last pivot comes out slightly negative or too small to divide
            // by, so either message is accepted.
            EXPECT_TRUE(m == "sqrt error in 'condense_b'" || m == "division by zero in 'condense_b'")
                << c1 << "/" << c2 << ": " << m;
        }
}

TEST(Beam3D, DegenerateGeometryStopsNamingTheRoutine)
{
    ElementTestModel model(3);
    const int n1 = model.node(1, 1, 1), n2 = model.node(3, 1, 1), on_axis = model.node(7, 1, 1);
    // This node is 1e-11 away from node 1, so the expected stop shows that a length need not be
    // exactly 0 to count as zero.
    const int same = model.node(1, 1, 1 + 1e-11), o = model.node(1, 5, 1);
    const int mat = model.material(kE, kNu), geo = model.geometry({kA, kIz, kIy, kIt, 0, 0});
    const std::int64_t collinear = model.element({ET_3DBEAM, mat, geo, n1, 0, n2, 0, on_axis, 3, 12});
    EXPECT_EQ(stop_message([&] { form_lin_stiffness(collinear); }),
              "Element 12 of group 3 has collinear nodes 1,2,3 ('form_stiffness_3DBEAM')");
    const std::int64_t zero = model.element({ET_3DBEAM, mat, geo, n1, 0, same, 0, o, 3, 13});
    EXPECT_EQ(stop_message([&] { form_lin_stiffness(zero); }),
              "Element 13 of group 3 has ZERO length ('form_stiffness_3DBEAM')");
    double k[22] = {};
    const double x[3] = {0, 2, 2}, y[3] = {0, 5, 5};
    EXPECT_EQ(stop_message([&] { form_stiffness_2DBEAM(k, x, y, kE, kNu, kA, kIz, 0, 0, 0); }),
              "error in 'form_stiffness_2DBEAM': element with ZERO length");
}

// A cantilever of 2DBEAM elements in a plane job, turned by 30 degrees.
TEST(Beam2D, CantileverAndReleasesMatchClosedForms)
{
    const double L = 6.0, P = 4.0, I = 3.0, ks = 0.75;
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    for (int n : {1, 5}) {
        ElementTestModel model(2);
        for (int i = 0; i <= n; ++i)
            model.node(500 + c * L * i / n, 300 + s * L * i / n);
        const int mat = model.material(kE, kNu), geo = model.geometry({kA, I, ks});
        Equations eq(n + 1, 3);
        eq.fix_node(1);
        eq.number();
        DenseSystem K(eq.neq);
        for (int i = 1; i <= n; ++i) {
            // The plane beam record has no orientation node, so group and element number follow
            // directly after the release code of node 2.
            const packed_element_matrix ke = form_lin_stiffness(model.element({ET_2DBEAM, mat, geo, i, 0, i + 1, 0, 1, i}));
            EXPECT_EQ(ke.n, 6);
            assemble_packed(K, ke, eq.element({i, i + 1}).data());
        }
        std::vector<double> b(eq.neq + 1, 0.0);
        // The unit normal to the beam is (-s, c), so the load is purely transverse and the axial
        // displacement u must be 0.
        b[eq.at(n + 1, 1)] = -s * P;   // transverse load
        b[eq.at(n + 1, 2)] = c * P;
        std::vector<double> x = dense_solve(K, b);
        const double v = -s * x[eq.at(n + 1, 1)] + c * x[eq.at(n + 1, 2)];
        const double u = c * x[eq.at(n + 1, 1)] + s * x[eq.at(n + 1, 2)];
        expect_rel(v, P * L * L * L / (3 * kE * I) + P * L / (ks * kG * kA), 1e-10, "n=" + std::to_string(n));
        EXPECT_NEAR(u, 0.0, 1e-12);
        expect_rel(x[eq.at(n + 1, 3)], P * L * L / (2 * kE * I), 1e-10, "rotation");
    }
    // Simply supported by releases at the clamped outer ends.
    ElementTestModel model(2);
    const int n1 = model.node(0, 0), n2 = model.node(L / 2, 0), n3 = model.node(L, 0);
    const int mat = model.material(kE, kNu), geo = model.geometry({kA, I, ks});
    Equations eq(3, 3);
    eq.fix_node(n1);
    eq.fix_node(n3);
    eq.number();
    DenseSystem K(eq.neq);
    // The plane beam has a single rotation per node, and codes 3 and 7 both free it. Using one at
    // each end makes a hinge at both supports.
    assemble_packed(K, form_lin_stiffness(model.element({ET_2DBEAM, mat, geo, n1, 3, n2, 0, 1, 1})),
                    eq.element({n1, n2}).data());
    assemble_packed(K, form_lin_stiffness(model.element({ET_2DBEAM, mat, geo, n2, 0, n3, 7, 1, 2})),
                    eq.element({n2, n3}).data());
    std::vector<double> b(eq.neq + 1, 0.0);
    b[eq.at(n2, 2)] = P;
    const std::vector<double> x = dense_solve(K, b);
    expect_rel(x[eq.at(n2, 2)], P * L * L * L / (48 * kE * I) + P * L / (4 * ks * kG * kA), 1e-10, "simply supported");
}

TEST(Beam2D, ReleaseCodes)
{
    // The element runs from (1, 2) to (3, 3), so its length is the square root of 5 and its
    // direction is inclined to both axes.
    const double x[3] = {0, 1, 3}, y[3] = {0, 2, 3};
    double k0[22] = {};
    form_stiffness_2DBEAM(k0, x, y, kE, kNu, kA, kIz, 0.8, 0, 0);
    // Codes other than 3 and 7 release nothing.
    for (int code : {1, 2, 4, 5, 6, 9}) {
        double k[22] = {};
        form_stiffness_2DBEAM(k, x, y, kE, kNu, kA, kIz, 0.8, code, code);
        // Exact equality is required: an unused code must leave the same numbers, not just close
        // ones.
        for (int i = 1; i <= 21; ++i)
            EXPECT_EQ(k[i], k0[i]) << "code " << code << " slot " << i;
    }
    // Code 3 at node 1: no stiffness at rz of node 1.
    double k3[22] = {};
    form_stiffness_2DBEAM(k3, x, y, kE, kNu, kA, kIz, 0.8, 3, 0);
    // The column runs through values below and above the row, so packed_index has to map (3, 1) to
    // the same stored slot as (1, 3).
    for (int j = 1; j <= 6; ++j)
        EXPECT_EQ(k3[packed_index(3, j, 6)], 0.0) << j;
    EXPECT_GT(k3[packed_index(6, 6, 6)], 0.0);
    // Both ends released: axial stiffness only, along the axis.
    double k7[22] = {};
    form_stiffness_2DBEAM(k7, x, y, kE, kNu, kA, kIz, 0.8, 7, 3);
    // With both rotations free the element acts as a truss bar. Its terms are EA / L times
    // products of c = 2 / L and s = 1 / L; the (1,1) term, for example, is 0.8 EA / L.
    const double L = std::sqrt(5.0), c = 2 / L, s = 1 / L, a = kE * kA / L;
    const double want[4][4] = {{a * c * c, a * c * s, -a * c * c, -a * c * s},
                               {a * c * s, a * s * s, -a * c * s, -a * s * s},
                               {-a * c * c, -a * c * s, a * c * c, a * c * s},
                               {-a * c * s, -a * s * s, a * c * s, a * s * s}};
    // These are the ux and uy rows of both nodes. Rows 3 and 6 are the rotations, checked
    // separately below.
    const int tr[4] = {1, 2, 4, 5};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(k7[packed_index(tr[i], tr[j], 6)], want[i][j], 1e-9 * a) << i << "," << j;
    for (int j = 1; j <= 6; ++j) {
        EXPECT_EQ(k7[packed_index(3, j, 6)], 0.0);
        EXPECT_EQ(k7[packed_index(6, j, 6)], 0.0);
    }
}

// With "-elst" the element is formed in its stored coordinates; far from the
// origin its matrix agrees with the centred one to rounding.
TEST(Beam3D, CentringChangesOnlyRounding)
{
    ElementTestModel model(3);
    const int n1 = model.node(1e4, 2e4, -3e4), n2 = model.node(1e4 + 2, 2e4 + 1, -3e4 + 0.5);
    const int o = model.node(1e4, 2e4 + 3, -3e4 + 1);
    const int mat = model.material(kE, kNu), geo = model.geometry({kA, kIz, kIy, kIt, 0.8, 0.6});
    const std::int64_t e = model.element({ET_3DBEAM, mat, geo, n1, 0, n2, 0, o, 1, 1});
    const packed_element_matrix centred = form_lin_stiffness(e);
    // The switch sits between two formations of the same element record, so the option is the sole
    // difference between the matrices.
    solver_options.centring = 0;
    const packed_element_matrix stored = form_lin_stiffness(e);
    for (int i = 1; i <= 78; ++i)
        EXPECT_NEAR(centred.values()[i], stored.values()[i], 1e-8 * centred.values()[1]) << i;
}

TEST(BeamMass, LumpedMasses)
{
    ElementTestModel model(3);
    const double x[4] = {0, 0, 3, 0}, y[4] = {0, 0, 4, 0}, z[4] = {0, 0, 0, 0};   // L = 5, orientation on the axis
    double m[13];
    ma_3DBEAM(m, x, y, z, 2.0, 1.0, 1.0, 0.5);   // without "-rotm" the orientation node is not read
    // Slots 1 to 3 and 7 to 9 are translations. The mass 2 x 5 x 0.5 = 5 is split evenly, 2.5 per
    // node and direction, and the rotations get none.
    for (int i = 1; i <= 12; ++i)
        EXPECT_DOUBLE_EQ(m[i], (i - 1) % 6 < 3 ? 2.5 : 0.0) << i;
    // The option stays on for the rest of the test, and the rotary inertias and the collinear and
    // inertia stops below depend on it.
    solver_options.rotm = 1;
    EXPECT_EQ(stop_message([&] { ma_3DBEAM(m, x, y, z, 2.0, 1.0, 1.0, 0.5); }),
              "error in 'ma_3DBEAM': nodes 1,2,3 collinear");
    // Beam along x, orientation in y: a 2 x 1 rectangle has Iy = 1 x 8 / 12
    // and Iz = 2 x 1 / 12; Jx = M (4 + 1) / 24 about x, Jt = M L^2 / 96 about y, z.
    const double xb[4] = {0, 0, 6, 0}, yb[4] = {0, 0, 0, 1}, zb[4] = {0, 0, 0, 0};
    // This gives M = 6 x 2 x 0.25 = 3, so each node carries 1.5 in translation.
    const double A = 2.0, rho = 0.25, M = 6 * A * rho;
    ma_3DBEAM(m, xb, yb, zb, A, 8.0 / 12, 2.0 / 12, rho);
    EXPECT_DOUBLE_EQ(m[1], M / 2);
    EXPECT_DOUBLE_EQ(m[9], M / 2);
    // The value is half the mass times (Iy + Iz) / A: 1.5 x (10 / 12) / 2 = 0.625, the same as 3 x
    // 5 / 24.
    EXPECT_NEAR(m[4], M * 5 / 24, 1e-14);
    // M L^2 / 96 is the inertia of half the beam, a rod of mass M / 2 and length L / 2, about its
    // own centre: 1.5 x 9 / 12 = 1.125.
    EXPECT_NEAR(m[5], M * 36 / 96, 1e-14);
    EXPECT_NEAR(m[6], M * 36 / 96, 1e-14);
    EXPECT_EQ(m[10], m[4]);
    EXPECT_EQ(m[12], m[6]);
    EXPECT_EQ(stop_message([&] { ma_3DBEAM(m, xb, yb, zb, A, 0.0, 2.0 / 12, rho); }),
              "error in 'ma_3DBEAM': moments of inertia must be positive");
    // Nodes 1 and 2 coincide at (1, 1, 1) while the orientation node lies elsewhere, so the length
    // is what triggers the stop.
    const double xz[4] = {0, 1, 1, 0}, yz[4] = {0, 1, 1, 0}, zz[4] = {0, 1, 1, 5};
    EXPECT_EQ(stop_message([&] { ma_3DBEAM(m, xz, yz, zz, A, 1, 1, rho); }),
              "error in 'ma_3DBEAM': element with ZERO length");
    double m2[7];
    const double x2[3] = {0, 0, 3}, y2[3] = {0, 0, 4};
    ma_2DBEAM(m2, x2, y2, 2.0, 0.5);
    const double want[7] = {0, 2.5, 2.5, 0, 2.5, 2.5, 0};
    for (int i = 1; i <= 6; ++i)
        EXPECT_DOUBLE_EQ(m2[i], want[i]) << i;
    const double same[3] = {0, 1, 1};
    EXPECT_EQ(stop_message([&] { ma_2DBEAM(m2, same, same, 2.0, 0.5); }), "error in 'ma_2DBEAM': element with ZERO length");
}

// A simply supported Euler beam of n elements with lumped masses and the
// massless rotations condensed out: the modes are sin(j i pi / n) with
// omega_j^2 = 3 E I l^2 / (rho A h^4 (2 + cos t)), t = j pi / n,
// l = 4 sin^2(t / 2), h = L / n (the condensed stiffness is the exact
// inverse flexibility at the nodes).
TEST(Beam2D, LumpedMassFrequenciesOfSimplySupportedBeam)
{
    const double L = 12.0, I = 2.5, rho = 7.8e-3;
    for (int n : {2, 4, 7}) {
        ElementTestModel model(2);
        for (int i = 0; i <= n; ++i)
            model.node(L * i / n, 0);
        // Shear factor 0 selects the Euler beam, which the closed-form frequencies assume.
        const int mat = model.material(kE, kNu, rho), geo = model.geometry({kA, I, 0.0});
        // Equations: transverse uy of the interior nodes first, then all rotations.
        Equations eq(n + 1, 3);
        // Fixing ux everywhere leaves pure bending. The two uy fixes after the loop make the
        // supports, while all rotations stay free.
        for (int i = 1; i <= n + 1; ++i)
            eq.fix(i, 1);
        eq.fix(1, 2);
        eq.fix(n + 1, 2);
        eq.number();
        DenseSystem K(eq.neq);
        std::vector<double> mass(eq.neq + 1, 0.0);
        for (int i = 1; i <= n; ++i) {
            const std::int64_t e = model.element({ET_2DBEAM, mat, geo, i, 0, i + 1, 0, 1, i});
            const std::vector<int> eqs = eq.element({i, i + 1});
            assemble_packed(K, form_lin_stiffness(e), eqs.data());
            const double xe[3] = {0, L * (i - 1) / n, L * i / n}, ye[3] = {0, 0, 0};
            double me[7];
            ma_2DBEAM(me, xe, ye, kA, rho);
            // Neighbouring elements each add half their mass to a shared node. The rotation
            // entries stay 0, which is what allows the rotations to be condensed out.
            assemble_vector(mass, me, 6, eqs.data());
        }
        // Condense the rotations: Kc = Ktt - Ktr Krr^-1 Krt.
        std::vector<int> t, r;
        // A fixed degree of freedom has no positive equation number, so t collects the n - 1
        // interior deflections and r all n + 1 rotations. The later steps address K through these
        // lists and need no particular numbering order.
        for (int i = 1; i <= n + 1; ++i) {
            if (eq.at(i, 2) > 0)
                t.push_back(eq.at(i, 2));
            r.push_back(eq.at(i, 3));
        }
        DenseSystem Krr(static_cast<int>(r.size()));
        for (std::size_t a = 0; a < r.size(); ++a)
            for (std::size_t b = 0; b < r.size(); ++b)
                Krr(a + 1, b + 1) = K(r[a], r[b]);
        const int nt = static_cast<int>(t.size());
        DenseSystem Kc(nt);
        // One column of Kc is built per deflection q: the solve gives y = Krr^-1 Krt for that
        // column, and the loop over p subtracts Ktr y. The lists count from 0 and the dense
        // systems from 1, hence the + 1 offsets.
        for (int q = 0; q < nt; ++q) {
            std::vector<double> col(r.size() + 1, 0.0);
            for (std::size_t a = 0; a < r.size(); ++a)
                col[a + 1] = K(r[a], t[q]);
            const std::vector<double> y = dense_solve(Krr, col);
            for (int p = 0; p < nt; ++p) {
                double s = K(t[p], t[q]);
                for (std::size_t a = 0; a < r.size(); ++a)
                    s -= K(t[p], r[a]) * y[a + 1];
                Kc(p + 1, q + 1) = s;
            }
        }
        const double h = L / n;
        for (int p = 0; p < nt; ++p) {
            EXPECT_DOUBLE_EQ(mass[t[p]], rho * kA * h);
        }
        // With n - 1 masses there are n - 1 modes. For n = 2 the formula gives lam = 2 and w2 =
        // 6EI / (rho A h^4), which is the mid-span stiffness 48EI / L^3 divided by the mass rho A
        // h.
        for (int j = 1; j < n; ++j) {
            const double th = j * M_PI / n, lam = 4 * std::sin(th / 2) * std::sin(th / 2);
            const double w2 = 3 * kE * I * lam * lam / (rho * kA * h * h * h * h * (2 + std::cos(th)));
            std::vector<double> v(nt + 1);
            for (int p = 1; p <= nt; ++p)
                v[p] = std::sin(j * p * M_PI / n);
            const std::vector<double> kv = dense_multiply(Kc, v);
            // Instead of solving an eigenvalue problem, the test puts the known mode into Kc v =
            // w2 M v and checks each row, with a tolerance scaled by w2 times the nodal mass.
            for (int p = 1; p <= nt; ++p)
                EXPECT_NEAR(kv[p], w2 * mass[t[p - 1]] * v[p], 1e-9 * w2 * rho * kA * h)
                    << "n=" << n << " mode " << j << " node " << p;
        }
    }
}

// Each release code frees the rotations of its row of the code table at its
// own end: those local rows and columns are 0, and the bending plane whose
// end rotation is free keeps the propped-cantilever stiffness
// 3EI / (L^3 + 3EIL / (kGA)) across the beam; rx free at one end removes
// the torsion.
TEST(Beam3D, ReleaseCodeTable)
{
    const double L = 2.5, ky = 0.8, kz = 0.6;
    const double x[4] = {0, 0, L, 0}, y[4] = {0, 0, 0, 1}, z[4] = {0, 0, 0, 0};
    // The table includes -1, 8 and 9 as codes that free nothing, next to the seven that free one
    // or more rotations.
    struct Code {
        int code;
        bool rx, ry, rz;
    } codes[] = {{-1, false, false, false}, {0, false, false, false}, {1, true, false, false},
                 {2, false, true, false},   {3, false, false, true},  {4, true, true, false},
                 {5, false, true, true},    {6, true, false, true},   {7, true, true, true},
                 {8, false, false, false},  {9, false, false, false}};
    auto full = [&](double I, double k) {
        const double phi = 12 * kE * I / (k * kG * kA * L * L);
        return 12 * kE * I / (L * L * L * (1 + phi));
    };
    // This is what remains of the full stiffness after one end rotation is condensed out: 12EI /
    // (L^3 (4 + phi)) in the terms of the lambda above, or 3EI / L^3 without shear.
    auto propped = [&](double I, double k) { return 3 * kE * I / (L * L * L + 3 * kE * I * L / (k * kG * kA)); };
    const double t = kG * kIt / L;
    for (int end : {1, 2})
        for (const Code &c : codes) {
            double k[79] = {};
            form_stiffness_3DBEAM(k, x, y, z, kE, kNu, kA, kIz, kIy, kIt, ky, kz, end == 1 ? c.code : 0,
                                  end == 2 ? c.code : 0, 1, 1, 2);
            const std::string what = "end " + std::to_string(end) + " code " + std::to_string(c.code);
            const bool rel[3] = {c.rx, c.ry, c.rz};
            for (int q = 0; q < 3; ++q) {
                // Rotations are rows 4 to 6 at node 1 and 10 to 12 at node 2; for end 2 and q = 1
                // this gives 11, the ry row.
                const int row = 6 * (end - 1) + 4 + q;
                if (rel[q]) {
                    for (int j = 1; j <= 12; ++j)
                        EXPECT_EQ(k[packed_index(row, j, 12)], 0.0) << what << " row " << row << " col " << j;
                } else {
                    EXPECT_GT(k[packed_index(row, row, 12)], 0.0) << what << " row " << row;
                }
            }
            // Equilibrium makes the transverse stiffness equal at both nodes, so reading uy at
            // node 1 and uz at node 2 works whichever end is released.
            expect_rel(k[packed_index(2, 2, 12)], c.rz ? propped(kIz, ky) : full(kIz, ky), 1e-12, what + " (2,2)");
            expect_rel(k[packed_index(9, 9, 12)], c.ry ? propped(kIy, kz) : full(kIy, kz), 1e-12, what + " (9,9)");
            // This is the rx row of the end without the release. Once the other end turns freely
            // it meets no resistance: GIt / L - GIt / L = 0, up to rounding.
            const int other = end == 1 ? 10 : 4;
            if (c.rx)
                EXPECT_NEAR(k[packed_index(other, other, 12)], 0.0, 1e-12 * t) << what;
            else
                expect_rel(k[packed_index(other, other, 12)], t, 1e-13, what + " torsion");
        }
}

// condense_b against the Schur complement Kff - Kfr Krr^-1 Krf of a full
// symmetric positive definite matrix, and its pivot test in the
// factorisation itself.
TEST(CondenseB, SchurComplementAndFactorisationPivot)
{
    // free 1..3, released 4..5
    const double K[6][6] = {{0, 0, 0, 0, 0, 0},      {0, 9.0, 1.0, -2.0, 0.5, 1.5}, {0, 1.0, 7.0, 0.3, -1.0, 2.0},
                            {0, -2.0, 0.3, 8.0, 1.2, -0.7}, {0, 0.5, -1.0, 1.2, 5.0, 1.1}, {0, 1.5, 2.0, -0.7, 1.1, 4.0}};
    // The released block is stored as a packed upper triangle: (4,4), (4,5), (5,5) in slots 1 to
    // 3.
    const double krr[4] = {0, K[4][4], K[4][5], K[5][5]};
    double krf[7], kff[7];
    for (int p = 1; p <= 3; ++p) {
        // krf is stored by free row, two released columns each, so free row 3 fills slots 5 and 6.
        krf[(p - 1) * 2 + 1] = K[p][4];
        krf[(p - 1) * 2 + 2] = K[p][5];
        for (int q = p; q <= 3; ++q)
            kff[packed_index(p, q, 3)] = K[p][q];
    }
    // condense_b overwrites kff with the result, so the expected values below are computed from
    // the untouched K.
    condense_b(krr, krf, kff, 2, 3);
    const double det = K[4][4] * K[5][5] - K[4][5] * K[4][5];
    const double inv[2][2] = {{K[5][5] / det, -K[4][5] / det}, {-K[4][5] / det, K[4][4] / det}};
    for (int p = 1; p <= 3; ++p)
        for (int q = p; q <= 3; ++q) {
            // For p = q = 1 the determinant is 18.79 and the subtracted part is (1 - 1.65 + 11.25)
            // / 18.79 = 0.564, leaving about 8.436 of the original 9.
            double s = K[p][q];
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b)
                    s -= K[p][4 + a] * inv[a][b] * K[4 + b][q];
            EXPECT_NEAR(kff[packed_index(p, q, 3)], s, 1e-13) << p << "," << q;
        }
    // Nothing released: the free block stays as it is.
    double same[7];
    // The copy is taken before the second call, since kff is changed in place and there would be
    // nothing left to compare with.
    for (int i = 1; i <= 6; ++i)
        same[i] = kff[i];
    condense_b(krr, krf, kff, 0, 3);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(kff[i], same[i]) << i;
    // A first pivot of 1e-21 (sqrt 3.2e-11) stops before row 2 divides by it.
    const double tiny[4] = {0, 1e-21, 0.0, 1.0};
    double none[1] = {0};
    // The pivot is positive, so its square root exists and the division test is what stops. With 0
    // free rows the one-slot array serves for both other blocks.
    EXPECT_EQ(stop_message([&] { condense_b(tiny, none, none, 2, 0); }), "division by zero in 'condense_b'");
}

// Values that leave no finite stiffness stop naming group and element
// instead of handing NaN or infinity to the assembler; the area 0 without
// shear deformation is finite (no axial stiffness) and accepted.
TEST(Beam3D, ValuesWithoutFiniteStiffnessStop)
{
    // Area 0 with a shear factor puts 0 in the denominator of the shear parameter, and nu = -1
    // makes G = E / (2 (1 + nu)) infinite. In 3D a shear factor in either plane is enough to cause
    // the stop.
    struct Case {
        std::int32_t code;
        double nu;
        std::vector<double> geo;
        bool stops;
    } cases[] = {
        {ET_2DBEAM, kNu, {0.0, kIz, 0.8}, true},
        {ET_2DBEAM, kNu, {0.0, kIz, 0.0}, false},
        {ET_3DBEAM, kNu, {0.0, kIz, kIy, kIt, 0.8, 0.0}, true},
        {ET_3DBEAM, kNu, {0.0, kIz, kIy, kIt, 0.0, 0.6}, true},
        {ET_3DBEAM, -1.0, {kA, kIz, kIy, kIt, 0.0, 0.0}, true},
        {ET_3DBEAM, kNu, {0.0, kIz, kIy, kIt, 0.0, 0.0}, false},
    };
    for (const Case &c : cases) {
        ElementTestModel model(c.code == ET_2DBEAM ? 2 : 3);
        const int n1 = model.node(0, 0, 0), n2 = model.node(3, 0, 0), o = model.node(0, 1, 0);
        const int mat = model.material(kE, c.nu);
        // The start offset must be recorded before the values are appended, because it is the size
        // of GP at this moment. install() then follows once both vectors are extended.
        model.idx2.push_back(static_cast<std::int32_t>(model.GP.size()));
        model.GP.insert(model.GP.end(), c.geo.begin(), c.geo.end());
        model.install();
        const int geo = static_cast<int>(model.idx2.size()) - 1;
        // The 3D record carries the orientation node before group 6 and element 11, the two
        // numbers that the message must name.
        const std::int64_t e = c.code == ET_2DBEAM ? model.element({c.code, mat, geo, n1, 0, n2, 0, 6, 11})
                                                   : model.element({c.code, mat, geo, n1, 0, n2, 0, o, 6, 11});
        // The finiteness check runs inside the same call, so an accepted case must both return
        // without a stop, giving an empty text, and contain no NaN or infinity.
        const std::string got = stop_message([&] {
            const packed_element_matrix ke = form_lin_stiffness(e);
            // packed_size counts the unused slot 0, so the loop runs from 1 to 21 for the plane
            // beam and to 78 for the space beam.
            for (int i = 1; i < packed_size(ke.n); ++i)
                ASSERT_TRUE(std::isfinite(ke.values()[i])) << i;
        });
        EXPECT_EQ(got, c.stops ? "Element 11 of group 6 has beam values without a finite stiffness "
                                 "('lin_BEAM_stiffness')"
                               : "")
            << eltype_table[c.code].name << " nu " << c.nu << " A " << c.geo[0];
    }
}

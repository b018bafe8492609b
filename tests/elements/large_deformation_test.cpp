// Large-deformation stiffness and internal forces of 2DPS4, 2DPS8, 3DSOL15
// and 3DSOL20: the linear part on the undeformed coordinates against the
// linear stiffness, rigid rotations without stresses, internal forces that
// agree with K u to first order, a stretched rectangle against its closed
// form, the tangent against the derivative of the internal forces, the
// structure of the initial-stress part, Poisson's ratio 0, and the stops.
#include "solver/elements/internal_forces.h"
#include "solver/elements/large_deformation.h"
#include "solver/elements/solid_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "continuum_mesh.h"
#include "element_test_model.h"

namespace {

constexpr double kE = 1000.0, kNu = 0.3;

struct TypeCase {
    const char *name;
    std::int32_t code;
    int kind;     // mesh kind
    int nnode;
};
const TypeCase kTypes[] = {
    {"2DPS4", ET_2DPS4, 4, 4},
    {"2DPS8", ET_2DPS8, 8, 8},
    {"3DSOL15", ET_3DSOL15, 15, 15},
    {"3DSOL20", ET_3DSOL20, 20, 20},
};

bool plane(const TypeCase &t) { return t.code == ET_2DPS4 || t.code == ET_2DPS8; }

// One element of the type with curved (quadratic types) or general
// (four-node) geometry; rectangular when rect is set.
ContinuumMesh one_element(const TypeCase &t, bool rect)
{
    if (plane(t)) {
        ContinuumMesh m = plane_mesh(t.kind, 1, 1, 2.0, 1.5, 0.0);
        if (!rect) {
            m.xyz[1][0] += 0.3;   // move one corner: a general quadrilateral
            m.xyz[1][1] -= 0.2;
            if (t.nnode == 8)
                for (int k = 5; k <= 8; ++k)
                    m.xyz[k][1] += 0.05 * m.xyz[k][0];   // and curve the sides
        }
        return m;
    }
    auto warp = [rect](const Point3 &p) {
        if (rect)
            return p;
        return Point3{p[0] + 0.1 * p[1] * p[2], p[1] + 0.08 * p[0] * p[0], p[2] + 0.05 * p[0] * p[1]};
    };
    return solid_mesh(t.kind, 1, 0.0, warp, {1.5, 1.0, 1.2});
}

// The model of one element: nodes, material, thicknesses 0.1 .. 0.17.
struct OneElement {
    ElementTestModel model;
    ContinuumMesh mesh;
    int nn;   // nodes of the element: mesh nodes 1 .. nn (the wedge mesh holds a second element)
    std::int64_t id = 0;
    OneElement(const TypeCase &t, bool rect, double nu = kNu)
        : model(plane(t) ? 2 : 3), mesh(one_element(t, rect)), nn(t.nnode)
    {
        const int mat = model.material(kE, nu);
        int geo = 0;
        if (plane(t)) {
            std::vector<double> th;
            for (int k = 0; k < t.nnode; ++k)
                th.push_back(0.1 + 0.01 * k);
            model.idx2.push_back(static_cast<std::int32_t>(model.GP.size()));
            model.GP.insert(model.GP.end(), th.begin(), th.end());
            model.install();
            geo = static_cast<int>(model.idx2.size()) - 1;
        }
        id = install_mesh(model, mesh, t.code, mat, geo)[0];
    }
    int d() const { return model.d; }
    int n() const { return nn; }
    int mesh_nodes() const { return mesh.nnode(); }
};

// Current coordinates (d per node) and displacements (6 per node) of a
// displacement field u(X).
struct State {
    std::vector<double> coords, disps;
};
State deform(const OneElement &e, const std::function<Point3(const Point3 &)> &u)
{
    State s;
    s.coords.assign(static_cast<std::size_t>(e.mesh_nodes()) * e.d() + 1, 0.0);
    s.disps.assign(static_cast<std::size_t>(e.mesh_nodes()) * 6 + 1, 0.0);
    for (int k = 1; k <= e.mesh_nodes(); ++k) {
        const Point3 X = e.mesh.xyz[k], U = u(X);
        for (int c = 0; c < e.d(); ++c) {
            s.coords[static_cast<std::size_t>((k - 1) * e.d() + c + 1)] = X[c] + U[c];
            s.disps[static_cast<std::size_t>((k - 1) * 6 + c + 1)] = U[c];
        }
        s.disps[static_cast<std::size_t>((k - 1) * 6 + 4)] = 9.9;   // rotations are not read
    }
    return s;
}

packed_element_matrix geoNL(const TypeCase &t, const OneElement &e, const State &s, int flag, const double *MP = nullptr)
{
    const element_record rec = element_record_of(e.id);
    const double *mp = MP ? MP : e.model.MP.data();
    switch (t.code) {
    case ET_2DPS4:
        return form_stiffness_geoNL_2DPS4(rec, s.coords.data(), s.disps.data(), 2, mp, e.model.GP.data(), flag);
    case ET_2DPS8:
        return form_stiffness_geoNL_2DPS8(rec, s.coords.data(), s.disps.data(), 2, mp, e.model.GP.data(), flag);
    case ET_3DSOL15:
        return form_stiffness_geoNL_3DSOL15(rec, s.coords.data(), s.disps.data(), nullptr, 3, mp, nullptr, flag, 0);
    default:
        return form_stiffness_geoNL_3DSOL20(rec, s.coords.data(), s.disps.data(), nullptr, 3, mp, nullptr, flag, 0);
    }
}

// The internal-force vector of the state, through the kernel of the type.
std::vector<double> internal_forces(const TypeCase &t, const OneElement &e, const State &s, double nu = kNu)
{
    const int n = e.n(), d = e.d();
    std::vector<double> x(n + 1), y(n + 1), z(n + 1), u(n + 1), v(n + 1), w(n + 1), th(n + 1);
    for (int k = 1; k <= n; ++k) {
        x[k] = s.coords[static_cast<std::size_t>((k - 1) * d + 1)];
        y[k] = s.coords[static_cast<std::size_t>((k - 1) * d + 2)];
        z[k] = d == 3 ? s.coords[static_cast<std::size_t>((k - 1) * d + 3)] : 0.0;
        u[k] = s.disps[static_cast<std::size_t>((k - 1) * 6 + 1)];
        v[k] = s.disps[static_cast<std::size_t>((k - 1) * 6 + 2)];
        w[k] = s.disps[static_cast<std::size_t>((k - 1) * 6 + 3)];
        th[k] = plane(t) ? e.model.GP[static_cast<std::size_t>(k - 1)] : 0.0;
    }
    std::vector<double> F(static_cast<std::size_t>(n) * d + 1, 0.0);
    const double g = (1.0 - nu) / 2.0, ee = kE / (1.0 - nu * nu);
    double ca, cb, c;
    solid_material_factors(kE, nu, &ca, &cb, &c);
    switch (t.code) {
    case ET_2DPS4:
        il_2DPS4(F.data(), x.data(), y.data(), u.data(), v.data(), th.data(), nu, g, ee);
        break;
    case ET_2DPS8:
        il_2DPS8(F.data(), x.data(), y.data(), u.data(), v.data(), th.data(), nu, g, ee);
        break;
    case ET_3DSOL15:
        il_3DSOL15(F.data(), x.data(), y.data(), z.data(), u.data(), v.data(), w.data(), ca, cb, c);
        break;
    default:
        il_3DSOL20(F.data(), x.data(), y.data(), z.data(), u.data(), v.data(), w.data(), ca, cb, c);
    }
    return F;
}

double largest(const packed_element_matrix &K)
{
    double m = 0.0;
    for (std::int64_t i = 1; i < packed_size(K.n); ++i)
        m = std::fmax(m, std::fabs(K.values()[i]));
    return m;
}

// A rotation: about z in the plane, about z then x in space.
Point3 rotate(const Point3 &X, bool spatial)
{
    const double a = 0.9, b = spatial ? -0.6 : 0.0;
    const Point3 p{std::cos(a) * X[0] - std::sin(a) * X[1], std::sin(a) * X[0] + std::cos(a) * X[1], X[2]};
    return {p[0], std::cos(b) * p[1] - std::sin(b) * p[2], std::sin(b) * p[1] + std::cos(b) * p[2]};
}

// A general smooth displacement field of size s.
Point3 general_field(const Point3 &X, double s, bool spatial)
{
    return {s * (0.3 * X[0] + 0.2 * X[1] * X[1] - 0.1 * X[2]), s * (-0.25 * X[0] * X[1] + 0.15 * X[1] + 0.1 * X[2]),
            spatial ? s * (0.2 * X[0] - 0.1 * X[1] * X[2] + 0.3 * X[2]) : 0.0};
}

} // namespace

// Flag 1 on the undeformed coordinates is the linear stiffness (formed there
// on centred coordinates); with zero displacements flag 2 is zero and flag 3
// equals flag 1; flags 0 and 4 give the zero matrix.
TEST(LargeDeformation, LinearPartOnUndeformedCoordinates)
{
    for (const TypeCase &t : kTypes) {
        SCOPED_TRACE(t.name);
        OneElement e(t, false);
        const State s = deform(e, [](const Point3 &) { return Point3{0, 0, 0}; });
        const packed_element_matrix lin = form_lin_stiffness(e.id);
        const packed_element_matrix k1 = geoNL(t, e, s, 1), k2 = geoNL(t, e, s, 2), k3 = geoNL(t, e, s, 3);
        const double scale = largest(lin);
        for (std::int64_t i = 1; i < packed_size(lin.n); ++i) {
            EXPECT_NEAR(k1.values()[i], lin.values()[i], 1e-12 * scale) << i;
            EXPECT_EQ(k2.values()[i], 0.0) << i;
            EXPECT_EQ(k3.values()[i], k1.values()[i]) << i;
        }
        EXPECT_EQ(largest(geoNL(t, e, s, 0)), 0.0);
        EXPECT_EQ(largest(geoNL(t, e, s, 4)), 0.0);
    }
}

// Zero displacements give zero internal forces.  A rigid rotation: current
// coordinates R X, displacements R X - X; the Euler-Almansi strains vanish,
// and with them the initial-stress part and the internal forces.
TEST(LargeDeformation, RigidRotationCarriesNoStress)
{
    for (const TypeCase &t : kTypes) {
        SCOPED_TRACE(t.name);
        OneElement e(t, false);
        for (double f : internal_forces(t, e, deform(e, [](const Point3 &) { return Point3{0, 0, 0}; })))
            EXPECT_EQ(f, 0.0);
        const bool spatial = !plane(t);
        const State s = deform(e, [spatial](const Point3 &X) {
            const Point3 r = rotate(X, spatial);
            return Point3{r[0] - X[0], r[1] - X[1], r[2] - X[2]};
        });
        const double scale = largest(geoNL(t, e, s, 1));
        EXPECT_LT(largest(geoNL(t, e, s, 2)), 1e-12 * scale);
        for (double f : internal_forces(t, e, s))
            EXPECT_LT(std::fabs(f), 1e-12 * scale);
    }
}

// For small displacements on the current coordinates X + u the internal
// forces agree with K u to first order: the difference shrinks with the
// square of the displacement.  2DPS4 on a rectangle, since its 3 x 3 force
// rule and 2 x 2 stiffness rule differ on distorted elements; the others
// distorted.
TEST(LargeDeformation, InternalForcesAreKuToFirstOrder)
{
    for (const TypeCase &t : kTypes) {
        SCOPED_TRACE(t.name);
        OneElement e(t, t.code == ET_2DPS4);
        const bool spatial = !plane(t);
        const packed_element_matrix K = form_lin_stiffness(e.id);
        const DenseSystem Kd = unpack(K);
        double previous = 0.0;
        for (double eps : {1e-3, 1e-4}) {
            const State s = deform(e, [&](const Point3 &X) { return general_field(X, eps, spatial); });
            std::vector<double> u(K.n + 1, 0.0);
            for (int k = 1; k <= e.n(); ++k)
                for (int c = 0; c < e.d(); ++c)
                    u[static_cast<std::size_t>((k - 1) * e.d() + c + 1)] = s.disps[static_cast<std::size_t>((k - 1) * 6 + c + 1)];
            const std::vector<double> Ku = dense_multiply(Kd, u);
            const std::vector<double> F = internal_forces(t, e, s);
            double diff = 0.0, size = 0.0;
            for (int i = 1; i <= K.n; ++i) {
                diff = std::fmax(diff, std::fabs(F[static_cast<std::size_t>(i)] - Ku[static_cast<std::size_t>(i)]));
                size = std::fmax(size, std::fabs(Ku[static_cast<std::size_t>(i)]));
            }
            EXPECT_LT(diff, eps * size) << eps;
            if (previous > 0.0) {
                EXPECT_NEAR(diff / previous, 0.01, 0.003) << eps;
            }
            previous = diff;
        }
    }
}

// A 2DPS4 rectangle a x b stretched by lambda in x (v = 0): the x forces of
// the right edge sum to E t b (1 - lambda^-2) / (2 (1 - nu^2)), the y forces
// of the top edge to nu E t lambda a (1 - lambda^-2) / (2 (1 - nu^2)).
TEST(LargeDeformation, StretchedRectangle)
{
    const double a = 2.0, b = 1.5, t = 0.2, lambda = 1.3;
    const double x[5] = {0, lambda * a, 0, 0, lambda * a}, y[5] = {0, b, b, 0, 0};
    const double u[5] = {0, (lambda - 1) * a, 0, 0, (lambda - 1) * a}, v[5] = {0, 0, 0, 0, 0};
    const double th[5] = {0, t, t, t, t};
    double F[9];
    il_2DPS4(F, x, y, u, v, th, kNu, (1 - kNu) / 2, kE / (1 - kNu * kNu));
    const double base = kE * t * (1 - 1 / (lambda * lambda)) / (2 * (1 - kNu * kNu));
    EXPECT_NEAR(F[1] + F[7], base * b, 1e-12 * base);                 // nodes 1 and 4: the right edge
    EXPECT_NEAR(F[2] + F[4], kNu * base * lambda * a, 1e-12 * base);  // nodes 1 and 2: the top edge
    for (int c = 1; c <= 2; ++c)
        EXPECT_NEAR(F[c] + F[c + 2] + F[c + 4] + F[c + 6], 0.0, 1e-12 * base);
}

// The central difference of the internal forces by the nodal displacements
// (current coordinates and displacements moved together) against the
// tangent, at a rotated, stretched and sheared state (and, on the quadratic
// types, a curved field on a curved element) scaled to the strain s.  With
// s = 0 (a rigid rotation) the stresses vanish and the tangent is the
// derivative, to rounding.  A Cauchy stress linear in the Euler-Almansi
// strain has no strain energy: the derivative of its forces is unsymmetric,
// and the symmetric tangent of a linear part on the current coordinates
// plus the initial-stress term of the stresses differs from it by terms of
// the order of the stresses, so that the difference shrinks in proportion
// to the strain and the full Newton-Raphson iteration converges linearly
// at a rate of about three times the strain.  2DPS4 on a rectangle: its
// linear part keeps the 2 x 2 rule of the linear stiffness, which agrees
// with the 3 x 3 rule of the forces on parallelograms only.
TEST(LargeDeformation, TangentAgainstTheDerivativeOfTheInternalForces)
{
    for (const TypeCase &t : kTypes) {
        const bool spatial = !plane(t), curved = t.code != ET_2DPS4;
        OneElement e(t, !curved);
        const int d = e.d(), nf = e.n() * d;
        double previous = 0.0;
        for (double strain : {0.0, 1e-2, 1e-3}) {
            SCOPED_TRACE(std::string(t.name) + " strain " + std::to_string(strain));
            const State s = deform(e, [&](const Point3 &X) {
                Point3 x{X[0] + strain * (1.6 * X[0] + 1.0 * X[1]), X[1] + strain * (-0.6 * X[1] + 0.6 * X[2]),
                         spatial ? X[2] + strain * (0.4 * X[2] + 0.8 * X[0]) : 0.0};
                if (curved)
                    x = {x[0] + strain * 0.2 * X[1] * X[1], x[1] - strain * 0.2 * X[0] * X[1],
                         x[2] + strain * 0.2 * X[0] * X[2]};
                const Point3 r = rotate(x, spatial);
                return Point3{r[0] - X[0], r[1] - X[1], r[2] - X[2]};
            });
            const packed_element_matrix K = geoNL(t, e, s, 3);
            const double h = 1e-6, scale = largest(K);
            double diff = 0.0;
            for (int j = 1; j <= nf; ++j) {
                const std::size_t c = static_cast<std::size_t>((j - 1) / d * d + (j - 1) % d + 1);
                const std::size_t u = static_cast<std::size_t>((j - 1) / d * 6 + (j - 1) % d + 1);
                State plus = s, minus = s;
                plus.coords[c] += h;
                plus.disps[u] += h;
                minus.coords[c] -= h;
                minus.disps[u] -= h;
                const std::vector<double> Fp = internal_forces(t, e, plus), Fm = internal_forces(t, e, minus);
                for (int i = 1; i <= nf; ++i) {
                    const double dF = (Fp[static_cast<std::size_t>(i)] - Fm[static_cast<std::size_t>(i)]) / (2 * h);
                    if (strain == 0.0) {
                        EXPECT_NEAR(K(i, j), dF, 1e-6 * scale) << i << " " << j;
                    }
                    diff = std::fmax(diff, std::fabs(K(i, j) - dF));
                }
            }
            if (strain > 0.0) {
                EXPECT_LT(diff, 4.0 * strain * scale);
                EXPECT_GT(diff, 0.3 * strain * scale);
            }
            if (previous > 0.0) {
                EXPECT_NEAR(diff / previous, 0.1, 0.02);
            }
            previous = strain > 0.0 ? diff : 0.0;
        }
    }
}

// Under a general deformation the initial-stress part couples no u with v
// (or w) and has equal u-u, v-v (and w-w) blocks; the components of the
// internal forces sum to zero.
TEST(LargeDeformation, InitialStressBlocksAndForceSums)
{
    for (const TypeCase &t : kTypes) {
        SCOPED_TRACE(t.name);
        OneElement e(t, false);
        const bool spatial = !plane(t);
        const State s = deform(e, [spatial](const Point3 &X) { return general_field(X, 0.2, spatial); });
        const packed_element_matrix K = geoNL(t, e, s, 2);
        const int d = e.d(), n = e.n();
        const double scale = largest(K);
        EXPECT_GT(scale, 0.0);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                for (int a = 1; a <= d; ++a)
                    for (int c = 1; c <= d; ++c) {
                        const double kac = K((i - 1) * d + a, (j - 1) * d + c);
                        if (a != c)
                            EXPECT_EQ(kac, 0.0);
                        else
                            EXPECT_NEAR(kac, K((i - 1) * d + 1, (j - 1) * d + 1), 1e-14 * scale);
                    }
        const std::vector<double> F = internal_forces(t, e, s);
        double size = 0.0;
        for (double f : F)
            size = std::fmax(size, std::fabs(f));
        for (int c = 1; c <= d; ++c) {
            double sum = 0.0;
            for (int k = 1; k <= n; ++k)
                sum += F[static_cast<std::size_t>((k - 1) * d + c)];
            EXPECT_NEAR(sum, 0.0, 1e-12 * size) << c;
        }
    }
}

// Poisson's ratio 0 gives finite forces and stiffness for the solids (their
// material enters as lambda + 2G, G, lambda).
TEST(LargeDeformation, PoissonRatioZero)
{
    for (const TypeCase &t : kTypes) {
        if (plane(t))
            continue;
        SCOPED_TRACE(t.name);
        OneElement e(t, false, 0.0);
        const State s = deform(e, [](const Point3 &X) { return general_field(X, 0.1, true); });
        const std::vector<double> F = internal_forces(t, e, s, 0.0);
        double size = 0.0;
        for (std::size_t i = 1; i < F.size(); ++i) {
            EXPECT_TRUE(std::isfinite(F[i])) << i;
            size = std::fmax(size, std::fabs(F[i]));
        }
        EXPECT_GT(size, 0.0);
        const packed_element_matrix K = geoNL(t, e, s, 3);
        for (std::int64_t i = 1; i < packed_size(K.n); ++i)
            EXPECT_TRUE(std::isfinite(K.values()[i])) << i;
    }
}

// A current geometry without area or volume stops naming the routine, the
// group and the element (the kernels without them when not given); a 2DPS4
// without current displacements stops; the material is checked.
TEST(LargeDeformation, Stops)
{
    for (const TypeCase &t : kTypes) {
        SCOPED_TRACE(t.name);
        OneElement e(t, false);
        // flatten: every node on the x axis (plane) or in z = 0 (solids)
        State s = deform(e, [](const Point3 &) { return Point3{0, 0, 0}; });
        for (int k = 1; k <= e.n(); ++k)
            s.coords[static_cast<std::size_t>((k - 1) * e.d() + e.d())] = 0.0;
        const std::string routine = std::string("form_stiffness_geoNL_") + t.name;
        for (int flag : {1, 2})
            EXPECT_EQ(stop_message([&] { geoNL(t, e, s, flag); }),
                      "Jacobian determinant 0 at an integration point, group 1, element 1 '" + routine + "'");
        EXPECT_EQ(stop_message([&] { internal_forces(t, e, s); }),
                  std::string("Jacobian determinant 0 at an integration point 'il_") + t.name + "'");
        const double bad[6] = {kE, 1.0, 0, 0, 0, 0};
        const State ok = deform(e, [](const Point3 &) { return Point3{0, 0, 0}; });
        EXPECT_NE(stop_message([&] { geoNL(t, e, ok, 1, bad); }).find("cannot be used"), std::string::npos);
    }
    const double x[5] = {0, 1, 1, 1, 1}, y[5] = {0, 0, 1, 2, 3}, z[5] = {0, 0, 0, 0, 0}, t[5] = {0, 1, 1, 1, 1};
    double F[9];
    EXPECT_EQ(stop_message([&] { il_2DPS4(F, x, y, z, z, t, 0.3, 0.35, 1.0, 4, 9); }),
              "Jacobian determinant 0 at an integration point, group 4, element 9 'il_2DPS4'");

    OneElement e(kTypes[0], true);
    const State s = deform(e, [](const Point3 &) { return Point3{0, 0, 0}; });
    EXPECT_EQ(stop_message([&] {
                  form_stiffness_geoNL_2DPS4(element_record_of(e.id), s.coords.data(), nullptr, 2, e.model.MP.data(),
                                             e.model.GP.data(), 1);
              }),
              "Element 1 of group 1 has no current displacements ('form_stiffness_geoNL_2DPS4')");
}

// Flat shells 3DSH3 and 3DSH4: membrane, plate and drilling parts against
// closed forms (constant-strain triangle, pure bending of a rectangle, plate
// patch tests, thin-plate centre deflections by a small dense solve), rigid
// motions, invariance under rotation and translation, the compliances and
// the drilling spring against closed forms, and the stops for
// degenerate axes and invalid element values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/memory.h"
#include "solver/elements/element_types.h"
#include "solver/elements/shells.h"
#include "solver/elements/stiffness_dispatch.h"
#include "solver/equations/skyline_factor.h"
#include "solver/equations/skyline_substitution.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

#include "element_test_model.h"

namespace {

using Mat = std::vector<std::vector<double>>;
using Node = std::array<double, 3>;

// Reads the upper triangle packed row by row from K[1] and mirrors it below the diagonal. For n =
// 3 the order is 11, 12, 13, 22, 23, 33, so A[2][2] comes from K[4]. The result is symmetric by
// construction.
Mat unpack(const double *K, int n)
{
    // One extra row and column keep the indexes 1-based like the kernels; row 0 and column 0 stay
    // zero and take no part in max_abs, times or energy.
    Mat A(n + 1, std::vector<double>(n + 1, 0.0));
    int p = 1;
    for (int i = 1; i <= n; ++i)
        for (int j = i; j <= n; ++j, ++p)
            A[i][j] = A[j][i] = K[p];
    return A;
}

// Full element stiffness (1-based, 6 freedoms per node) of a shell with the
// given nodes and thicknesses.
Mat shell_stiffness(const std::vector<Node> &P, const std::vector<double> &t, double E, double nu)
{
    // P must hold 3 or 4 nodes and t at least as many thicknesses, because the kernel is chosen by
    // the count and the arrays below have room for four nodes.
    const int nn = static_cast<int>(P.size());
    const int n = 6 * nn;
    // Index 0 is unused. The triangle's 18 freedoms need 171 packed terms and the quadrilateral's
    // 24 need 300.
    std::vector<double> K(1 + n * (n + 1) / 2, 0.0);
    // Slot 0 pads the 0-based input to the kernels' 1-based arrays; for a triangle slot 4 stays
    // zero.
    double x[5] = {}, y[5] = {}, z[5] = {}, tt[5] = {};
    for (int i = 0; i < nn; ++i) {
        x[i + 1] = P[i][0];
        y[i + 1] = P[i][1];
        z[i + 1] = P[i][2];
        tt[i + 1] = t[i];
    }
    if (nn == 3)
        form_stiffness_3DSH3(K.data(), x, y, z, tt, E, nu);
    else
        form_stiffness_3DSH4(K.data(), x, y, z, tt, E, nu);
    return unpack(K.data(), n);
}

// Gives the scale for the tolerances on matrix terms and forces, so that a check does not depend
// on the units of E or t.
double max_abs(const Mat &A)
{
    double m = 0.0;
    for (const auto &row : A)
        for (double v : row)
            m = std::max(m, std::fabs(v));
    return m;
}

// Takes the order from u, whose index 0 is padding, so A must be at least as large as u in both
// directions.
std::vector<double> times(const Mat &A, const std::vector<double> &u)
{
    const int n = static_cast<int>(u.size()) - 1;
    std::vector<double> f(n + 1, 0.0);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            f[i] += A[i][j] * u[j];
    return f;
}

// Strain energy 1/2 u^T A u. Being a scalar it can be compared between elements in different
// positions without turning matrices, and against closed-form plate energies.
double energy(const Mat &A, const std::vector<double> &u)
{
    const auto f = times(A, u);
    double e = 0.0;
    for (std::size_t i = 1; i < u.size(); ++i)
        e += 0.5 * u[i] * f[i];
    return e;
}

// Solves A x = b by Gaussian elimination with partial pivoting (0-based).
std::vector<double> dense_solve(std::vector<std::vector<double>> A, std::vector<double> b)
{
    // A and b are taken by value because the elimination overwrites them. A must be nonsingular,
    // so a model needs enough supports before it is solved here.
    const int n = static_cast<int>(b.size());
    for (int c = 0; c < n; ++c) {
        int piv = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(A[r][c]) > std::fabs(A[piv][c]))
                piv = r;
        // The right-hand side is swapped together with the rows, otherwise b would no longer
        // belong to its equation. The unknowns keep their order, since columns are not exchanged.
        std::swap(A[c], A[piv]);
        std::swap(b[c], b[piv]);
        for (int r = c + 1; r < n; ++r) {
            // A zero multiplier leaves the row as it is. Skipping it saves the inner loop for the
            // many uncoupled freedoms of a plate mesh.
            const double m = A[r][c] / A[c][c];
            if (m == 0.0)
                continue;
            for (int k = c; k < n; ++k)
                A[r][k] -= m * A[c][k];
            b[r] -= m * b[c];
        }
    }
    // Back substitution from the last row up: x[r] needs the values with k > r, which are already
    // known. What is left below the diagonal is not read again.
    std::vector<double> x(n);
    for (int r = n - 1; r >= 0; --r) {
        double v = b[r];
        for (int k = r + 1; k < n; ++k)
            v -= A[r][k] * x[k];
        x[r] = v / A[r][r];
    }
    return x;
}

// Solves A x = b (0-based, symmetric) with the system's skyline
// factorisation and substitution on a store in memory.
std::vector<double> skyline_solve(const std::vector<std::vector<double>> &A, const std::vector<double> &b)
{
    // Stores each column from its diagonal upwards to its first nonzero row. With A12 and A23
    // nonzero and A13 zero, top is 1, 1, 2 and kcols is 1, 2, 4, 6, so five terms are kept in the
    // order 11, 22, 12, 33, 23.
    const int n = static_cast<int>(b.size());
    std::vector<std::int32_t> kcols(n + 2, 0);
    kcols[1] = 1;
    std::vector<int> top(n + 1);
    for (int j = 1; j <= n; ++j) {
        top[j] = j;
        // The search goes down from row 1 and stops at the first nonzero term. Zeros below that
        // row stay in the store, because the factorisation can fill them in.
        for (int r = 1; r < j; ++r)
            if (A[r - 1][j - 1] != 0.0) {
                top[j] = r;
                break;
            }
        // kcols[j] is the 1-based position of the diagonal of column j, and the difference to
        // kcols[j + 1] is the column's height. The entry at n + 1 closes the last column and gives
        // the total size.
        kcols[j + 1] = kcols[j] + (j - top[j] + 1);
    }
    std::vector<double> flat(kcols[n + 1] - 1, 0.0);
    // The diagonal comes first and the row number falls as the position grows. The -1 turns the
    // 1-based kcols into an index of the 0-based vector.
    for (int j = 1; j <= n; ++j)
        for (int r = top[j]; r <= j; ++r)
            flat[kcols[j] - 1 + (j - r)] = A[r - 1][j - 1];
    MemorySkylineStore store(flat);
    SkylineFactorJob job;
    job.kcols = kcols.data();
    job.n = n;
    job.print_blocks = false;
    std::vector<double> pivots;
    // Receives the pivot and the equation at which the factorisation gave up, so that the test
    // report can name them.
    PivotFailure failure;
    // A nonzero return is recorded as a test failure but does not leave the function, so the
    // substitution below still runs and the caller gets a vector of the expected length.
    if (factor_skyline_blocks(store, job, make_skyline_blocks(kcols.data(), 1 << 20, n), pivots, &failure) != 0)
        ADD_FAILURE() << "pivot " << failure.pivot << " at equation " << failure.equation;
    // One right-hand side as a single 1-based vector. The substitution overwrites it, which is why
    // the solution is read from v[0] and not from a return value.
    std::vector<std::vector<double>> v = {std::vector<double>(n + 1, 0.0)};
    for (int i = 0; i < n; ++i)
        v[0][i + 1] = b[i];
    MemoryVectorSlots slots(v);
    MemoryPivotSource source(pivots);
    std::int64_t memory = 1 << 24;
    substitute_skyline(store, slots, source, kcols.data(), n, 1, memory, false);
    return std::vector<double>(v[0].begin() + 1, v[0].end());
}

// A small structure of shell elements: global freedoms 6 per node, a set
// of free freedoms, loads; solved by a dense elimination.
struct Model {
    std::vector<Node> nodes;                 // 0-based node list
    std::vector<std::vector<int>> elements;  // 0-based node indexes per element
    // One material and one thickness serve the whole structure; solve repeats t for each node of
    // each element.
    double E = 1.0, nu = 0.3, t = 1.0;
    // A nonzero entry takes the freedom out of the equations and gives it the value in prescribed,
    // which is zero after init.
    std::vector<char> fixed;                 // per global freedom (0-based)
    std::vector<double> load, prescribed;    // per global freedom

    // Counts the freedoms of the nodes whether fixed or not; the reduced system in solve is
    // smaller by the number of fixed ones.
    int nfree_all() const { return 6 * static_cast<int>(nodes.size()); }
    // Must run after the nodes are filled, because it sizes the three arrays from their number,
    // and before supports or loads are entered, because it resets them to zero.
    void init()
    {
        fixed.assign(nfree_all(), 0);
        load.assign(nfree_all(), 0.0);
        prescribed.assign(nfree_all(), 0.0);
    }
    // Displacements of all freedoms: free ones solved (by a dense
    // elimination, or by the system's skyline LDL^T), fixed ones prescribed.
    std::vector<double> solve(bool skyline = false) const
    {
        const int n = nfree_all();
        std::vector<std::vector<double>> Kg(n, std::vector<double>(n, 0.0));
        for (const auto &el : elements) {
            std::vector<Node> P;
            for (int v : el)
                P.push_back(nodes[v]);
            const Mat Ke = shell_stiffness(P, std::vector<double>(el.size(), t), E, nu);
            const int ne = static_cast<int>(el.size());
            // Adds the block of node pair (a, b) at the global rows and columns of these nodes.
            // The element matrix is 1-based and the global one 0-based, hence the + 1 on one side.
            // Elements sharing a node sum their terms there.
            for (int a = 0; a < ne; ++a)
                for (int b = 0; b < ne; ++b)
                    for (int i = 0; i < 6; ++i)
                        for (int j = 0; j < 6; ++j)
                            Kg[6 * el[a] + i][6 * el[b] + j] += Ke[6 * a + i + 1][6 * b + j + 1];
        }
        // idx[r] is the global freedom of reduced equation r. The same list picks the rows and
        // columns on the way in and spreads the solution on the way out.
        std::vector<int> idx;
        for (int i = 0; i < n; ++i)
            if (!fixed[i])
                idx.push_back(i);
        const int m = static_cast<int>(idx.size());
        std::vector<std::vector<double>> A(m, std::vector<double>(m));
        std::vector<double> b(m);
        for (int r = 0; r < m; ++r) {
            b[r] = load[idx[r]];
            // Known displacements move to the right-hand side: b = f - K_fixed u_fixed. Without
            // this, prescribed nonzero values, as in the patch test, would put no load on the free
            // nodes.
            for (int j = 0; j < n; ++j)
                if (fixed[j])
                    b[r] -= Kg[idx[r]][j] * prescribed[j];
            for (int c = 0; c < m; ++c)
                A[r][c] = Kg[idx[r]][idx[c]];
        }
        const auto x = skyline ? skyline_solve(A, b) : dense_solve(A, b);
        // Starting from the prescribed values leaves the fixed freedoms right; the loop then
        // overwrites the free ones with the solution.
        std::vector<double> u = prescribed;
        for (int r = 0; r < m; ++r)
            u[idx[r]] = x[r];
        return u;
    }
};

// Six rigid motions of the nodes (three translations, three rotations about
// the origin) as element displacement vectors (1-based).
std::vector<std::vector<double>> rigid_motions(const std::vector<Node> &P)
{
    // Each mode is exact for small displacements, so a stiffness matrix has to give zero force for
    // it whatever the shape or position of the element.
    std::vector<std::vector<double>> modes;
    const int nn = static_cast<int>(P.size());
    for (int m = 0; m < 6; ++m) {
        std::vector<double> u(6 * nn + 1, 0.0);
        for (int k = 0; k < nn; ++k) {
            // First of the six freedoms of node k: d[0] to d[2] are displacements, d[3] to d[5]
            // rotations. The + 1 skips the unused entry 0.
            double *d = &u[6 * k + 1];
            if (m < 3) {
                d[m] = 1.0;
            } else {
                double w[3] = {0.0, 0.0, 0.0};
                // Unit rotation about axis m - 3. For the z axis a node at (2, 1, 0) moves by (-1,
                // 2, 0).
                w[m - 3] = 1.0;
                // u = w x r, rotation w
                d[0] = w[1] * P[k][2] - w[2] * P[k][1];
                d[1] = w[2] * P[k][0] - w[0] * P[k][2];
                d[2] = w[0] * P[k][1] - w[1] * P[k][0];
                // The nodal rotations must turn with the body. With displacements alone the
                // element would see a difference between its slope and its nodal rotations and
                // answer with moments.
                d[3] = w[0];
                d[4] = w[1];
                d[5] = w[2];
            }
        }
        modes.push_back(u);
    }
    return modes;
}

// A rotation matrix from three angles.
std::array<std::array<double, 3>, 3> rotation(double a, double b, double c)
{
    // The product is Rz(a) Ry(b) Rx(c), so a vector is turned about x first, then y, then z. The
    // result is orthogonal with determinant +1, which keeps lengths and the sense of node
    // numbering.
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                 sc = std::sin(c);
    const double Rz[3][3] = {{ca, -sa, 0}, {sa, ca, 0}, {0, 0, 1}};
    const double Ry[3][3] = {{cb, 0, sb}, {0, 1, 0}, {-sb, 0, cb}};
    const double Rx[3][3] = {{1, 0, 0}, {0, cc, -sc}, {0, sc, cc}};
    // The braces set both matrices to zero, which the summing loops below rely on.
    std::array<std::array<double, 3>, 3> T{}, Q{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                T[i][j] += Rz[i][k] * Ry[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                Q[i][j] += T[i][k] * Rx[k][j];
    return Q;
}

// Computes Q p + shift. Node coordinates are passed with a shift; displacement and rotation
// vectors are turned without one, since a translation does not change them.
Node apply(const std::array<std::array<double, 3>, 3> &Q, const Node &p, const Node &shift = {0, 0, 0})
{
    Node r{};
    for (int i = 0; i < 3; ++i)
        r[i] = Q[i][0] * p[0] + Q[i][1] * p[1] + Q[i][2] * p[2] + shift[i];
    return r;
}

// Both shapes lie in the plane z = 0 and are numbered counterclockwise, so the area formulas in
// the tests come out positive without an absolute value. The triangle's area is 0.5 (1.8 x 1.6 -
// 0.6 x 0.3) = 1.35. No side is parallel to a global axis, which brings the turn from local to
// global axes into play.
const std::vector<Node> kTri = {{0.3, 0.1, 0.0}, {2.1, 0.4, 0.0}, {0.9, 1.7, 0.0}};
const std::vector<Node> kQuad = {{0.1, 0.0, 0.0}, {2.0, 0.3, 0.0}, {2.4, 1.9, 0.0}, {-0.2, 1.5, 0.0}};

}  // namespace

// Builds the membrane stiffness independently from the strain matrix and compares the in-plane
// terms one by one, then checks the rotations about the normal. As the triangle lies in the global
// x-y plane, these blocks can be read straight from the global matrix.
TEST(Shell3DSH, TriangleMembraneIsTheConstantStrainTriangleAndDrillingIsTenThousandthOfEAt)
{
    const double E = 210000.0, nu = 0.3, t = 0.25;
    const Mat K = shell_stiffness(kTri, {t, t, t}, E, nu);
    // constant-strain triangle t A B^T D B in the x-y plane
    const double x[3] = {kTri[0][0], kTri[1][0], kTri[2][0]}, y[3] = {kTri[0][1], kTri[1][1], kTri[2][1]};
    const double A = 0.5 * ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]));
    double B[3][6] = {};
    // j and k follow i cyclically, which gives the shape function derivatives b / 2A and c / 2A
    // with the right sign for counterclockwise nodes. The rows of B are the strains in x, in y and
    // the shear angle.
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const double b = y[j] - y[k], c = x[k] - x[j];
        B[0][2 * i] = b / (2 * A);
        B[1][2 * i + 1] = c / (2 * A);
        B[2][2 * i] = c / (2 * A);
        B[2][2 * i + 1] = b / (2 * A);
    }
    const double f = E / (1 - nu * nu);
    // Plane stress law. The last term is the shear modulus E / (2 (1 + nu)) written with the
    // common factor f.
    const double D[3][3] = {{f, f * nu, 0}, {f * nu, f, 0}, {0, 0, f * (1 - nu) / 2}};
    // Positions of u and v of the three nodes among the 18 element freedoms, with six per node: 1
    // and 2, 7 and 8, 13 and 14.
    const int map[6] = {1, 2, 7, 8, 13, 14};
    for (int p = 0; p < 6; ++p)
        for (int q = 0; q < 6; ++q) {
            double v = 0.0;
            for (int r = 0; r < 3; ++r)
                for (int s = 0; s < 3; ++s)
                    v += B[r][p] * D[r][s] * B[s][q];
            EXPECT_NEAR(K[map[p]][map[q]], t * A * v, 1e-9 * E * t) << p << "," << q;
        }
    // drilling spring: diagonal 1e-4 E A t, rows summing to zero
    for (int a = 0; a < 3; ++a) {
        // With these values the diagonal is 1e-4 x 210000 x 1.35 x 0.25 = 7.0875.
        EXPECT_NEAR(K[6 * a + 6][6 * a + 6], 1e-4 * E * A * t, 1e-12 * E);
        double row = 0.0;
        for (int b = 0; b < 3; ++b)
            row += K[6 * a + 6][6 * b + 6];
        // A zero row sum means that equal rotations of the three nodes about the normal cause no
        // moment, so the spring does not resist a rigid turn in the plane.
        EXPECT_NEAR(row, 0.0, 1e-12 * E);
    }
}

TEST(Shell3DSH, RigidMotionsGiveNoForcesAndMatricesAreSymmetricAndPositive)
{
    // The turn about three axes mixes membrane, plate and drilling parts in each node's global
    // freedoms, so an error in the transformation would show up as a force.
    const auto Q = rotation(0.4, -0.7, 1.1);
    for (const auto &flat : {kTri, kQuad}) {
        std::vector<Node> P;
        for (const auto &p : flat)
            P.push_back(apply(Q, p, {10.0, -3.0, 5.0}));
        const Mat K = shell_stiffness(P, std::vector<double>(P.size(), 0.05), 1000.0, 0.25);
        const double kmax = max_abs(K);
        // The motions are built from the turned and shifted nodes, so the rotations act about the
        // global origin and not about the element. The factor 20 in the tolerance allows for
        // displacements as large as these coordinates, which amplify rounding.
        for (const auto &u : rigid_motions(P)) {
            const auto f = times(K, u);
            for (std::size_t i = 1; i < f.size(); ++i)
                EXPECT_NEAR(f[i], 0.0, 1e-9 * kmax * 20.0) << P.size() << " nodes, freedom " << i;
        }
        // K.size() is the number of freedoms plus one, so this walks the whole diagonal. A zero
        // here would mean a freedom without stiffness, which the drilling spring prevents for
        // rotation about the normal.
        for (std::size_t i = 1; i < K.size(); ++i)
            EXPECT_GT(K[i][i], 0.0);
    }
}

TEST(Shell3DSH, EnergyIsInvariantUnderRotationAndTranslationOfTheElement)
{
    const auto Q = rotation(-0.3, 0.9, 2.0);
    for (const auto &flat : {kTri, kQuad}) {
        const int nn = static_cast<int>(flat.size());
        std::vector<Node> P;
        for (const auto &p : flat)
            P.push_back(apply(Q, p, {100.0, 50.0, -20.0}));
        // Unequal thicknesses tie the result to the order of the nodes. The triangle takes the
        // first three.
        const std::vector<double> t = {0.1, 0.12, 0.09, 0.11};
        const Mat K0 = shell_stiffness(flat, {t.begin(), t.begin() + nn}, 1000.0, 0.3);
        const Mat K1 = shell_stiffness(P, {t.begin(), t.begin() + nn}, 1000.0, 0.3);
        // a displacement field, and the same field turned with the element
        std::vector<double> u0(6 * nn + 1), u1(6 * nn + 1);
        // An arbitrary field without symmetry, so that the coupling terms between freedoms
        // contribute to the energy too.
        for (int k = 1; k <= 6 * nn; ++k)
            u0[k] = std::sin(1.3 * k) * 0.01;
        // g = 0 picks the displacements of a node and g = 1 its rotations. Both are vectors and
        // turn with the same Q; the shift of the element does not enter.
        for (int a = 0; a < nn; ++a)
            for (int g = 0; g < 2; ++g) {
                const Node v = {u0[6 * a + 3 * g + 1], u0[6 * a + 3 * g + 2], u0[6 * a + 3 * g + 3]};
                const Node r = apply(Q, v);
                for (int i = 0; i < 3; ++i)
                    u1[6 * a + 3 * g + i + 1] = r[i];
            }
        // The two energies agree if K1 equals K0 turned by Q. The tolerance is relative, as the
        // coordinates of the moved element are much larger than its sides and cost some digits.
        EXPECT_NEAR(energy(K1, u1), energy(K0, u0), 1e-9 * std::fabs(energy(K0, u0))) << nn << " nodes";
    }
}

TEST(Shell3DSH, WarpedQuadrilateralEqualsItsProjection)
{
    // node 4 lifted along the normal of nodes 1, 2, 3 drops out
    std::vector<Node> warped = kQuad;
    // Nodes 1, 2 and 3 stay in z = 0, so the normal is the global z axis and the projection of the
    // warped element is kQuad itself.
    warped[3][2] = 0.3;
    const Mat Kf = shell_stiffness(kQuad, {0.1, 0.1, 0.1, 0.1}, 1000.0, 0.3);
    const Mat Kw = shell_stiffness(warped, {0.1, 0.1, 0.1, 0.1}, 1000.0, 0.3);
    const double kmax = max_abs(Kf);
    for (int i = 1; i <= 24; ++i)
        for (int j = 1; j <= 24; ++j)
            ASSERT_NEAR(Kw[i][j], Kf[i][j], 1e-12 * kmax);
}

TEST(Shell3DSH, RectangleInPlaneBendingGivesTheBeamValue)
{
    // pure bending of one element a x h: u = M x y / EI, v = -M x^2 / 2EI
    const double a = 4.0, h = 1.0, t = 0.2, E = 1000.0, nu = 0.3, M = 2.5;
    // One element has to carry the linear bending stress over its height exactly. An element with
    // plain bilinear displacements would lock in shear here and come out too stiff.
    Model m;
    m.nodes = {{0, -h / 2, 0}, {a, -h / 2, 0}, {a, h / 2, 0}, {0, h / 2, 0}};
    m.elements = {{0, 1, 2, 3}};
    m.E = E, m.nu = nu, m.t = t;
    m.init();
    // Everything is fixed first and five in-plane freedoms are released. Node 1 keeps u and v
    // fixed and node 4 keeps u fixed, which stops the rigid motions in the plane without hindering
    // the bending.
    std::fill(m.fixed.begin(), m.fixed.end(), 1);
    m.fixed[6 * 1 + 0] = m.fixed[6 * 1 + 1] = 0;   // u, v of node 2
    m.fixed[6 * 2 + 0] = m.fixed[6 * 2 + 1] = 0;   // u, v of node 3
    m.fixed[6 * 3 + 1] = 0;                        // v of node 4
    // Two opposite forces at a distance h form the couple M: 2.5 at y = 0.5 and -2.5 at y = -0.5.
    // The end carries no net axial force.
    m.load[6 * 2 + 0] = M / h;
    m.load[6 * 1 + 0] = -M / h;
    const auto u = m.solve();
    const double EI = E * t * h * h * h / 12.0;
    // With these numbers EI is 16.667, so u is 0.3 at the upper corner and -0.3 at the lower one,
    // and both end nodes move down by 1.2.
    EXPECT_NEAR(u[6 * 2 + 0], M * a * (h / 2) / EI, 1e-10 * M * a * h / EI);
    EXPECT_NEAR(u[6 * 1 + 0], -M * a * (h / 2) / EI, 1e-10 * M * a * h / EI);
    EXPECT_NEAR(u[6 * 2 + 1], -M * a * a / (2 * EI), 1e-10 * M * a * a / EI);
    EXPECT_NEAR(u[6 * 1 + 1], -M * a * a / (2 * EI), 1e-10 * M * a * a / EI);
    // Node 4 is free in v and still has to stay at zero, because the deflection vanishes at x = 0.
    // A value here would be a false strain over the height.
    EXPECT_NEAR(u[6 * 3 + 1], 0.0, 1e-10 * M * a * a / EI);
}

TEST(Shell3DSH, ConstantCurvatureAndTwistGiveTheExactPlateEnergy)
{
    // w = a x^2/2 + b y^2/2 + c x y: U = D/2 A [(a+b)^2 - 2(1-nu)(ab - c^2)]
    const double E = 1000.0, nu = 0.3, t = 0.1;
    // Plate bending stiffness per unit width.
    const double D = E * t * t * t / (12.0 * (1.0 - nu * nu));
    struct Case {
        const char *name;
        double a, b, c;
    };
    // The first three cases isolate one curvature each; the mixed one adds the coupling through
    // Poisson's ratio between curvatures of opposite sign.
    const Case cases[] = {{"curvature x", 1.0, 0.0, 0.0},
                          {"curvature y", 0.0, 1.0, 0.0},
                          {"twist", 0.0, 0.0, 1.0},
                          {"mixed", 0.7, -0.4, 0.3}};
    for (const auto &P : {kTri, kQuad}) {
        const int nn = static_cast<int>(P.size());
        double area = 0.0;
        for (int i = 0; i < nn; ++i) {
            const auto &p = P[i], &q = P[(i + 1) % nn];
            // Shoelace sum over the sides, positive because the nodes run counterclockwise.
            area += 0.5 * (p[0] * q[1] - q[0] * p[1]);
        }
        const Mat K = shell_stiffness(P, std::vector<double>(nn, t), E, nu);
        for (const auto &cs : cases) {
            std::vector<double> u(6 * nn + 1, 0.0);
            for (int k = 0; k < nn; ++k) {
                const double x = P[k][0], y = P[k][1];
                // Freedoms 3, 4 and 5 of each node are w, rx and ry. The rotations follow the
                // slopes of w, so the field has no transverse shear and the thin-plate energy
                // applies to a shear-flexible element as well.
                u[6 * k + 3] = 0.5 * cs.a * x * x + 0.5 * cs.b * y * y + cs.c * x * y;
                u[6 * k + 4] = cs.b * y + cs.c * x;      // rx = dw/dy
                u[6 * k + 5] = -(cs.a * x + cs.c * y);   // ry = -dw/dx
            }
            // Curvature x alone gives U = 0.5 D A. Unit twist gives 2 x 0.7 = 1.4 in the bracket
            // and U = 0.7 D A. The mixed case has 0.09 + 1.4 x 0.37 = 0.608, so U = 0.304 D A.
            const double exact = 0.5 * D * area *
                                 ((cs.a + cs.b) * (cs.a + cs.b) - 2.0 * (1.0 - nu) * (cs.a * cs.b - cs.c * cs.c));
            EXPECT_NEAR(energy(K, u), exact, 1e-9 * std::fabs(exact)) << nn << " nodes, " << cs.name;
        }
    }
}

TEST(Shell3DSH, PlatePatchOfDistortedElementsReproducesAQuadraticDeflection)
{
    // boundary nodes of a patch carry the exact state; the interior nodes,
    // solved for, must take it too
    const double qa = 0.6, qb = -0.35, qc = 0.45;
    // comp counts from 0 within a node: 2 is w, 3 is rx and the remaining case is 4, ry. The
    // callers pass no other values.
    auto exact = [&](const Node &p, int comp) {
        const double x = p[0], y = p[1];
        if (comp == 2)
            return 0.5 * qa * x * x + 0.5 * qb * y * y + qc * x * y;
        if (comp == 3)
            return qb * y + qc * x;
        return -(qa * x + qc * y);
    };
    struct Patch {
        const char *name;
        std::vector<std::vector<int>> elements;
    };
    // outer square 0..3, interior nodes 4..7 (the classic distorted patch)
    const std::vector<Node> nodes = {{0, 0, 0},       {0.24, 0, 0},   {0.24, 0.12, 0}, {0, 0.12, 0},
                                     {0.04, 0.02, 0}, {0.18, 0.03, 0}, {0.16, 0.08, 0}, {0.08, 0.08, 0}};
    // Both meshes cover the same square with the same nodes, each quadrilateral being cut along a
    // diagonal for the triangles. Elements are numbered counterclockwise like the test shapes.
    const Patch patches[] = {
        {"quadrilaterals", {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}}},
        {"triangles",
         {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}, {4, 5, 6},
          {4, 6, 7}}}};
    for (const auto &patch : patches) {
        Model m;
        m.nodes = nodes;
        m.elements = patch.elements;
        m.E = 1000.0, m.nu = 0.25, m.t = 0.001;
        m.init();
        for (int n = 0; n < 8; ++n)
            for (int c = 0; c < 6; ++c) {
                // Freedoms 2 to 4 are w, rx and ry. The in-plane and drilling ones stay fixed at
                // zero, so the patch is a pure plate.
                const bool plate = c >= 2 && c <= 4;
                // Boundary nodes are fixed throughout and interior nodes keep their three plate
                // freedoms, which leaves 12 unknowns.
                m.fixed[6 * n + c] = !plate || n < 4;
                if (plate && n < 4)
                    m.prescribed[6 * n + c] = exact(nodes[n], c);
            }
        // No load is set, because constant moments are in equilibrium by themselves. The interior
        // values come from the prescribed boundary alone, so an element that cannot hold constant
        // curvature would pull them off the exact field.
        const auto u = m.solve();
        for (int n = 4; n < 8; ++n)
            for (int c = 2; c <= 4; ++c)
                EXPECT_NEAR(u[6 * n + c], exact(nodes[n], c), 1e-9) << patch.name << " node " << n << " comp " << c;
    }
}

namespace {

// Centre deflection of a thin square plate of side a under uniform pressure
// q, from a quarter model of n x n elements (quadrilaterals, or each square
// split into two triangles).
double plate_centre_deflection(int n, bool triangles, bool clamped, double a, double t, double E, double nu,
                               double q, bool skyline = false)
{
    Model m;
    m.E = E, m.nu = nu, m.t = t;
    // Element side: the quarter model spans half the plate, from the corner of the supports at i =
    // j = 0 to the plate centre at i = j = n.
    const double h = 0.5 * a / n;
    // Numbers the nodes row by row, in the same order as the loop that creates them; supports and
    // loads depend on this match.
    auto id = [&](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            m.nodes.push_back({i * h, j * h, 0.0});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The four corners run counterclockwise. The two triangles share the diagonal from n1
            // to n3 and keep that sense.
            const int n1 = id(i, j), n2 = id(i + 1, j), n3 = id(i + 1, j + 1), n4 = id(i, j + 1);
            if (triangles) {
                m.elements.push_back({n1, n2, n3});
                m.elements.push_back({n1, n3, n4});
            } else {
                m.elements.push_back({n1, n2, n3, n4});
            }
        }
    // Comes after the mesh, as the arrays are sized by the number of nodes.
    m.init();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const int k = 6 * id(i, j);
            // in-plane and drilling freedoms take no part in plate bending
            m.fixed[k + 0] = m.fixed[k + 1] = m.fixed[k + 5] = 1;
            if (i == 0) {   // edge x = 0: w = 0, dw/dy = 0 (and dw/dx = 0 clamped)
                m.fixed[k + 2] = m.fixed[k + 3] = 1;
                if (clamped)
                    m.fixed[k + 4] = 1;
            }
            if (j == 0) {   // edge y = 0
                m.fixed[k + 2] = m.fixed[k + 4] = 1;
                if (clamped)
                    m.fixed[k + 3] = 1;
            }
            if (i == n)     // symmetry x = a/2: dw/dx = 0
                m.fixed[k + 4] = 1;
            if (j == n)     // symmetry y = a/2: dw/dy = 0
                m.fixed[k + 3] = 1;
            // A node carries the load of its share of the elements: h^2 inside, half of it on an
            // edge, a quarter at a corner. For n = 4 and a = 10, h is 1.25 and the shares add up
            // to 16 x 1.5625 = 25, the area of the quarter plate.
            const double wi = (i == 0 || i == n) ? 0.5 : 1.0;
            const double wj = (j == 0 || j == n) ? 0.5 : 1.0;
            m.load[k + 2] = q * h * h * wi * wj;
        }
    const auto u = m.solve(skyline);
    // The last node is the centre of the full plate, where both symmetry lines cross; the entry is
    // its w.
    return u[6 * id(n, n) + 2];
}

}  // namespace

TEST(Shell3DSH, ThinSquarePlatesConvergeToThePlateTheoryCentreDeflections)
{
    const double a = 10.0, t = 0.05, E = 2.0e5, nu = 0.3, q = 1.0;   // a/t = 200
    // Here D is about 2.289, so the simply supported reference is 0.00406 x 10000 / 2.289 = 17.7.
    // The analysis is linear, so the size of this value next to the thickness does not matter.
    const double D = E * t * t * t / (12.0 * (1.0 - nu * nu));
    struct Case {
        const char *name;
        bool triangles, clamped;
        double alpha;   // w_centre = alpha q a^4 / D
    };
    const Case cases[] = {{"3DSH4 simply supported", false, false, 0.00406},
                          {"3DSH4 clamped", false, true, 0.001265},
                          {"3DSH3 simply supported", true, false, 0.00406},
                          {"3DSH3 clamped", true, true, 0.001265}};
    // A thin plate shows up shear locking: an element with that defect would give deflections far
    // too small at a/t = 200 and would hardly improve with the finer mesh.
    for (const auto &c : cases) {
        const double ref = c.alpha * q * a * a * a * a / D;
        const double coarse = plate_centre_deflection(4, c.triangles, c.clamped, a, t, E, nu, q);
        // the fine mesh through the system's skyline solver, checked by a dense solve
        const double fine = plate_centre_deflection(8, c.triangles, c.clamped, a, t, E, nu, q, true);
        // The same equations through two solvers. Agreement here ties a later deviation from plate
        // theory to the elements and not to the skyline solution.
        EXPECT_NEAR(fine, plate_centre_deflection(8, c.triangles, c.clamped, a, t, E, nu, q), 1e-9 * ref) << c.name;
        const double e_coarse = std::fabs(coarse / ref - 1.0), e_fine = std::fabs(fine / ref - 1.0);
        EXPECT_LT(e_fine, 0.01) << c.name << ": " << fine / ref << " x plate theory";
        // Refinement must not make the result worse. The small allowance covers a coarse mesh that
        // happens to lie close to the reference already.
        EXPECT_LE(e_fine, e_coarse + 1e-4) << c.name << ": n=4 " << coarse / ref << ", n=8 " << fine / ref;
    }
}

TEST(Shell3DSH, DegenerateAxesStopTheRun)
{
    const double t[5] = {0, 0.1, 0.1, 0.1, 0.1};
    // Large enough for the packed 24 x 24 matrix of the quadrilateral, so the same array serves
    // both kernels.
    std::vector<double> K(301, 0.0);
    struct Case {
        const char *name;
        double x[5], y[5], z[5];
    };
    // Entry 0 is padding and node 4 matters to the quadrilateral alone. In the first case the side
    // from node 1 to node 2 has no length, in the second nodes 1 to 3 span no plane, so no normal
    // exists.
    const Case cases[] = {{"node 2 on node 1", {0, 1, 1, 2, 0}, {0, 1, 1, 3, 1}, {0, 0, 0, 0, 0}},
                          {"nodes 1, 2, 3 collinear", {0, 0, 1, 2, 0}, {0, 0, 1, 2, 1}, {0, 0, 0, 0, 0}}};
    for (const auto &c : cases) {
        // The failure after the call is reached if the kernel returns instead of throwing.
        try {
            form_stiffness_3DSH3(K.data(), c.x, c.y, c.z, t, 1000.0, 0.3);
            ADD_FAILURE() << c.name;
        } catch (const SolverStop &s) {
            EXPECT_EQ(s.message, "message from 'form_stiffness_3DSH3': invalid local axes") << c.name;
        }
        // A temporary file stands in for the console, so the coordinates printed by the
        // quadrilateral kernel can be read back and compared.
        std::FILE *out = std::tmpfile();
        run_context.console_out = out;
        run_context.messages_on = 1;
        try {
            form_stiffness_3DSH4(K.data(), c.x, c.y, c.z, t, 1000.0, 0.3);
            ADD_FAILURE() << c.name;
        } catch (const SolverStop &s) {
            EXPECT_EQ(s.message, "message from 'form_stiffness_3DSH4': invalid local axes") << c.name;
        }
        // The global pointer is cleared before the file is closed, so that later output cannot go
        // to a closed stream.
        run_context.console_out = nullptr;
        // The position must go back to the start between writing and reading; without it fread
        // would begin at the end of the output.
        std::rewind(out);
        // One byte is kept back in the read and the buffer starts at zero, so the text stays
        // terminated.
        char buf[512] = {};
        const std::size_t got = std::fread(buf, 1, sizeof buf - 1, out);
        std::fclose(out);
        char expect[512];
        std::snprintf(expect, sizeof expect,
                      "x[1]:%e  y[1]:%e  z[1]:%e\nx[2]:%e  y[2]:%e  z[2]:%e\nx[3]:%e  y[3]:%e  z[3]:%e\n"
                      "x[4]:%e  y[4]:%e  z[4]:%e\n",
                      c.x[1], c.y[1], c.z[1], c.x[2], c.y[2], c.z[2], c.x[3], c.y[3], c.z[3], c.x[4], c.y[4],
                      c.z[4]);
        // the four coordinate lines come first; the error exit adds the message
        EXPECT_EQ(std::string(buf, got).substr(0, std::string(expect).size()), expect) << c.name;
    }
    // The ma_ kernels have to refuse the same geometry, each naming itself in the message.
    for (const auto &c : cases) {
        double m[25];
        try {
            ma_3DSH3(m, c.x, c.y, c.z, t, 7.8);
            ADD_FAILURE() << c.name;
        } catch (const SolverStop &s) {
            EXPECT_EQ(s.message, "message from 'ma_3DSH3': invalid local axes") << c.name;
        }
        try {
            ma_3DSH4(m, c.x, c.y, c.z, t, 7.8);
            ADD_FAILURE() << c.name;
        } catch (const SolverStop &s) {
            EXPECT_EQ(s.message, "message from 'ma_3DSH4': invalid local axes") << c.name;
        }
    }
}

TEST(Shell3DSH, DispatchGathersCentresAndStopsOnInvalidValuesNamingGroupAndElement)
{
    ElementTestModel tm(3);
    // a tilted quadrilateral far from the origin, and a triangle
    const Node P[4] = {{1000.1, 2000.0, 30.0}, {1002.0, 2000.3, 30.5}, {1002.4, 2001.9, 31.0}, {999.8, 2001.5, 30.5}};
    const int n1 = tm.node(P[0][0], P[0][1], P[0][2]), n2 = tm.node(P[1][0], P[1][1], P[1][2]),
              n3 = tm.node(P[2][0], P[2][1], P[2][2]), n4 = tm.node(P[3][0], P[3][1], P[3][2]);
    const int mat = tm.material(1000.0, 0.3, 7.8);
    // One thickness per node, in node order, with as many values as the element has nodes.
    const int g4 = tm.geometry({0.1, 0.12, 0.14, 0.11}), g3 = tm.geometry({0.1, 0.12, 0.14});
    // The list gives type, material, geometry and nodes, then the group and the element number.
    // The messages checked further down show this order: 3, 17 becomes element 17 of group 3.
    const std::int64_t e4 = tm.element({ET_3DSH4, mat, g4, n1, n2, n3, n4, 5, 9});
    const std::int64_t e3 = tm.element({ET_3DSH3, mat, g3, n1, n2, n3, 6, 2});
    // the dispatcher's matrix is the kernel's in the centred coordinates, or
    // in the stored ones with "-elst" (far from the origin the two differ by
    // the conditioning that centring is there to improve)
    auto centred = [](std::vector<Node> Q) {
        Node mean{0, 0, 0};
        for (const auto &q : Q)
            for (int i = 0; i < 3; ++i)
                mean[i] += q[i] / Q.size();
        for (auto &q : Q)
            for (int i = 0; i < 3; ++i)
                q[i] -= mean[i];
        return Q;
    };
    const std::vector<Node> Q4 = {P[0], P[1], P[2], P[3]}, Q3 = {P[0], P[1], P[2]};
    for (int elst = 0; elst <= 1; ++elst) {
        // The option is global and read when the stiffness is formed, so it is set before the
        // dispatcher is called and put back to 1 after the loop.
        solver_options.centring = elst ? 0 : 1;
        const Mat K4 = shell_stiffness(elst ? Q4 : centred(Q4), {0.1, 0.12, 0.14, 0.11}, 1000.0, 0.3);
        const Mat K3 = shell_stiffness(elst ? Q3 : centred(Q3), {0.1, 0.12, 0.14}, 1000.0, 0.3);
        const packed_element_matrix k4 = form_lin_stiffness(e4), k3 = form_lin_stiffness(e3);
        // Stops the test on a wrong order before the loops index the matrix with it.
        ASSERT_EQ(k4.n, 24);
        ASSERT_EQ(k3.n, 18);
        for (int i = 1; i <= 24; ++i)
            for (int j = 1; j <= 24; ++j)
                ASSERT_NEAR(k4(i, j), K4[i][j], 1e-12 * max_abs(K4)) << i << "," << j;
        for (int i = 1; i <= 18; ++i)
            for (int j = 1; j <= 18; ++j)
                ASSERT_NEAR(k3(i, j), K3[i][j], 1e-12 * max_abs(K3)) << i << "," << j;
    }
    solver_options.centring = 1;

    struct Case {
        const char *name;
        double E, nu, t3;
        const char *what;
    };
    // Each row spoils one value and leaves the others valid. NaN compares false with 0 and is
    // therefore expected as not above 0, while infinity is above 0 and needs the message about
    // finite values.
    const Case cases[] = {
        {"zero thickness", 1000.0, 0.3, 0.0, "a thickness not above 0"},
        {"negative thickness", 1000.0, 0.3, -0.1, "a thickness not above 0"},
        {"zero modulus", 0.0, 0.3, 0.1, "a modulus of elasticity not above 0"},
        {"negative modulus", -5.0, 0.3, 0.1, "a modulus of elasticity not above 0"},
        {"infinite modulus", INFINITY, 0.3, 0.1, "a modulus of elasticity that is not finite"},
        {"infinite thickness", 1000.0, 0.3, INFINITY, "a thickness that is not finite"},
        {"thickness not a number", 1000.0, 0.3, NAN, "a thickness not above 0"},
        {"Poisson's ratio -1", 1000.0, -1.0, 0.1, "a Poisson's ratio not between -1 and 1"},
    };
    for (const auto &c : cases) {
        // Each case gets its own material, geometries and elements on the same nodes. The bad
        // thickness sits at node 3, so a check of the first node alone would miss it.
        const int m = tm.material(c.E, c.nu, 7.8);
        const int gq = tm.geometry({0.1, 0.1, c.t3, 0.1}), gt = tm.geometry({0.1, 0.1, c.t3});
        const std::int64_t q = tm.element({ET_3DSH4, m, gq, n1, n2, n3, n4, 3, 17});
        const std::int64_t t = tm.element({ET_3DSH3, m, gt, n1, n2, n3, 4, 8});
        // Group and element numbers differ between the two elements, which shows that the message
        // takes them from the element at hand.
        EXPECT_EQ(stop_message([&] { form_lin_stiffness(q); }),
                  std::string("Element 17 of group 3 has ") + c.what + " ('lin_3DSH4_stiffness')")
            << c.name;
        EXPECT_EQ(stop_message([&] { form_lin_stiffness(t); }),
                  std::string("Element 8 of group 4 has ") + c.what + " ('lin_3DSH3_stiffness')")
            << c.name;
    }
}

TEST(Shell3DSH, CondensationMatchesADenseInverse)
{
    // K = G^T H^-1 G for a small SPD H: check H K-columns against G^T columns
    const int nb = 3, nq = 4;
    // Symmetric and positive definite, as a compliance matrix must be for the factorisation; the
    // diagonal outweighs the rest of each row.
    const double Hd[3][3] = {{4, 1, 0.5}, {1, 3, 0.2}, {0.5, 0.2, 2}};
    const double Gd[3][4] = {{1, 0, 2, -1}, {0, 1, 1, 0.5}, {3, -2, 0, 1}};
    auto *H = static_cast<double *>(private_calloc(1 + 6, sizeof(double)));
    auto *G = static_cast<double *>(private_calloc(1 + 12, sizeof(double)));
    // H is the upper triangle packed column by column: term (i, j) with i <= j is at j (j - 1) / 2
    // + i, so (2, 3) is at 5.
    for (int j = 1; j <= nb; ++j)
        for (int i = 1; i <= j; ++i)
            H[j * (j - 1) / 2 + i] = Hd[i - 1][j - 1];
    // G is a full matrix stored by columns of nb terms, so (2, 3) is at 2 x 3 + 2 = 8.
    for (int j = 1; j <= nq; ++j)
        for (int i = 1; i <= nb; ++i)
            G[(j - 1) * nb + i] = Gd[i - 1][j - 1];
    // The ones stand for stiffness already present. Starting from zero, a routine that overwrites
    // K could not be told from one that adds.
    std::vector<double> K(1 + 10, 1.0);   // adds into K
    condense_3DSH(H, G, K.data(), nb, nq);
    // Unlike H, the result is packed by rows.
    const Mat Kf = unpack(K.data(), nq);
    // X = H^-1 G by a dense solve per column, then G^T X + 1
    for (int c = 0; c < nq; ++c) {
        // Column c of the inverse product times each column of G gives column c of the expected
        // matrix, with the 1 already in K as the starting value.
        std::vector<std::vector<double>> A(nb, std::vector<double>(nb));
        std::vector<double> b(nb);
        for (int i = 0; i < nb; ++i) {
            b[i] = Gd[i][c];
            for (int j = 0; j < nb; ++j)
                A[i][j] = Hd[i][j];
        }
        const auto x = dense_solve(A, b);
        for (int r = 0; r < nq; ++r) {
            double v = 1.0;
            for (int i = 0; i < nb; ++i)
                v += Gd[i][r] * x[i];
            EXPECT_NEAR(Kf[r + 1][c + 1], v, 1e-12) << r << "," << c;
        }
    }
}

namespace {

// A polynomial c[i][j] x^i y^j with i, j <= 2 (products of two fields
// linear in x, y and x y).
using Poly = std::array<std::array<double, 3>, 3>;

// The bounds drop powers above 2. Nothing is lost for the fields used here, because each factor is
// at most linear in x and in y.
Poly poly_times(const Poly &p, const Poly &q)
{
    Poly r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; i + k < 3 && k < 3; ++k)
                for (int l = 0; j + l < 3 && l < 3; ++l)
                    r[i + k][j + l] += p[i][j] * q[k][l];
    return r;
}

// Returns p + f q and leaves both arguments unchanged, so calls can be nested to build an
// integrand term by term.
Poly poly_plus(const Poly &p, const Poly &q, double f)
{
    Poly r = p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] += f * q[i][j];
    return r;
}

// Integral of p over the right triangle (0,0), (a,0), (0,b) or over the
// rectangle [0,a] x [0,b]: a^(i+1) b^(j+1) i! j!/(i+j+2)!, or
// a^(i+1) b^(j+1)/((i+1)(j+1)).
double poly_integral(const Poly &p, double a, double b, bool triangle)
{
    // Factorials up to 6, the largest value of i + j + 2. For x y with a = 2 and b = 1.5 the
    // triangle gives 9 / 24 = 0.375 and the rectangle 9 / 4 = 2.25.
    const double fact[7] = {1, 1, 2, 6, 24, 120, 720};
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double m = std::pow(a, i + 1) * std::pow(b, j + 1);
            s += p[i][j] * (triangle ? m * fact[i] * fact[j] / fact[i + j + 2] : m / ((i + 1) * (j + 1)));
        }
    return s;
}

}  // namespace

TEST(Shell3DSH, CompliancesAreTheClosedFormIntegralsOfTheStressFields)
{
    // Hm = int P^T S P / (E t) dA and Hp = 12/(E t^3) int [bending + 0.2 (1 + nu)
    // t^2 shear] dA over a right triangle and a rectangle of uniform thickness,
    // from the kernels at the points of exact rules, against the integrals of
    // the fields written out here
    const double a = 2.0, b = 1.5, t = 0.4, E = 1000.0, nu = 0.3;
    auto mono = [](double c, int i, int j) {
        Poly p{};
        p[i][j] = c;
        return p;
    };
    // membrane: Nx = b1 + b2 y, Ny = b3 + b4 x, Nxy = b5
    std::array<Poly, 6> Nx{}, Ny{}, Nxy{};
    // The array index is the number of the stress parameter, so Nx[p] is the part of Nx multiplied
    // by bp. Parameters without a share in a field keep the zero polynomial.
    Nx[1] = mono(1, 0, 0), Nx[2] = mono(1, 0, 1), Ny[3] = mono(1, 0, 0), Ny[4] = mono(1, 1, 0);
    Nxy[5] = mono(1, 0, 0);
    // plate: Mx = b1 + b2 x + b3 y + b4 xy, My = b5 + b6 x + b7 y + b8 xy,
    // Mxy = b9 + b10 x + b11 y; Qx = b2 + b4 y - b11, Qy = b7 + b8 x - b10
    std::array<Poly, 12> Mx{}, My{}, Mxy{}, Qx{}, Qy{};
    Mx[1] = mono(1, 0, 0), Mx[2] = mono(1, 1, 0), Mx[3] = mono(1, 0, 1), Mx[4] = mono(1, 1, 1);
    My[5] = mono(1, 0, 0), My[6] = mono(1, 1, 0), My[7] = mono(1, 0, 1), My[8] = mono(1, 1, 1);
    Mxy[9] = mono(1, 0, 0), Mxy[10] = mono(1, 1, 0), Mxy[11] = mono(1, 0, 1);
    // The shear forces follow from equilibrium with the sign of Mxy used here: Qx = dMx/dx -
    // dMxy/dy and Qy = dMy/dy - dMxy/dx. This is where the minus signs at b11 and b10 come from.
    Qx[2] = mono(1, 0, 0), Qx[4] = mono(1, 0, 1), Qx[11] = mono(-1, 0, 0);
    Qy[7] = mono(1, 0, 0), Qy[8] = mono(1, 1, 0), Qy[10] = mono(-1, 0, 0);

    // exact rules: 7 points on the triangle (degree 5), 3 x 3 Gauss points
    const double A7[7] = {0.1012865073235, 0.7974269853531, 0.1012865073235, 0.4701420641051,
                          0.4701420641051, 0.0597158717898, 0.3333333333333};
    const double B7[7] = {0.1012865073235, 0.1012865073235, 0.7974269853531, 0.0597158717898,
                          0.4701420641051, 0.4701420641051, 0.3333333333333};
    const double W7[7] = {0.0629695902724, 0.0629695902724, 0.0629695902724, 0.0661970763943,
                          0.0661970763943, 0.0661970763943, 0.1125};
    // Three points per direction integrate up to degree 5 in each coordinate, and the weights add
    // up to 2, the length of the interval from -1 to 1.
    const double G3[3] = {-0.774596669241483, 0.0, 0.774596669241483};
    const double G3w[3] = {0.5555555555556, 0.8888888888889, 0.5555555555556};
    const double xt[4] = {0, 0, a, 0}, yt[4] = {0, 0, 0, b}, tt[4] = {0, t, t, t};
    const double xq[5] = {0, 0, a, a, 0}, yq[5] = {0, 0, 0, b, b}, tq[5] = {0, t, t, t, t};

    for (int triangle = 1; triangle >= 0; --triangle) {
        // Packed upper triangles for 5 membrane and 11 plate parameters: 15 and 66 terms plus the
        // unused entry 0. They start at zero because each kernel call adds the share of one point.
        std::vector<double> Hm(16, 0.0), Hp(67, 0.0);
        if (triangle) {
            for (int p = 0; p < 7; ++p) {
                // The first argument selects the matrix and changes the meaning of the values
                // after the weight: with 1 they are -nu, 2 (1 + nu) and 1/E, with 3 they are E and
                // nu. The rest are passed as 0.
                form_plate_3DSH3(1, Hm.data(), A7[p], B7[p], W7[p], -nu, 2 * (1 + nu), 1 / E, 0, 0, 0, xt, yt, tt);
                form_plate_3DSH3(3, Hp.data(), A7[p], B7[p], W7[p], E, nu, 0, 0, 0, 0, xt, yt, tt);
            }
        } else {
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) {
                    form_plate_3DSH4(1, Hm.data(), G3[p], G3[q], G3w[p], G3w[q], -nu, 2 * (1 + nu), 1 / E, 0, 0, 0,
                                     xq, yq, tq);
                    form_plate_3DSH4(3, Hp.data(), G3[p], G3[q], G3w[p], G3w[q], E, nu, 0, 0, 0, 0, xq, yq, tq);
                }
        }
        const char *what = triangle ? "3DSH3" : "3DSH4";
        // Visits the upper triangle by columns, matching the packed index q (q - 1) / 2 + p used
        // in the check.
        for (int q = 1; q <= 5; ++q)
            for (int p = 1; p <= q; ++p) {
                // The integrand is built from the plane stress compliance without 1/E: squares
                // with factor 1, mixed products with -nu, shear with 2 (1 + nu).
                Poly f = poly_plus(poly_times(Nx[p], Nx[q]), poly_times(Ny[p], Ny[q]), 1.0);
                f = poly_plus(f, poly_plus(poly_times(Nx[p], Ny[q]), poly_times(Ny[p], Nx[q]), 1.0), -nu);
                f = poly_plus(f, poly_times(Nxy[p], Nxy[q]), 2 * (1 + nu));
                const double want = poly_integral(f, a, b, triangle) / (E * t);
                // The tolerance is wider than rounding alone would need, because the points and
                // weights are given to about 13 digits.
                EXPECT_NEAR(Hm[q * (q - 1) / 2 + p], want, 1e-11 / (E * t)) << what << " Hm " << p << "," << q;
            }
        for (int q = 1; q <= 11; ++q)
            for (int p = 1; p <= q; ++p) {
                Poly f = poly_plus(poly_times(Mx[p], Mx[q]), poly_times(My[p], My[q]), 1.0);
                f = poly_plus(f, poly_plus(poly_times(Mx[p], My[q]), poly_times(My[p], Mx[q]), 1.0), -nu);
                f = poly_plus(f, poly_times(Mxy[p], Mxy[q]), 2 * (1 + nu));
                // Multiplied by 12 / (E t^3), the factor 0.2 (1 + nu) t^2 becomes 2.4 (1 + nu) /
                // (E t), which is 6/5 over G t, the usual shear compliance of a rectangular
                // section.
                f = poly_plus(f, poly_plus(poly_times(Qx[p], Qx[q]), poly_times(Qy[p], Qy[q]), 1.0),
                              0.2 * (1 + nu) * t * t);
                const double want = 12.0 / (E * t * t * t) * poly_integral(f, a, b, triangle);
                EXPECT_NEAR(Hp[q * (q - 1) / 2 + p], want, 1e-11 * 12.0 / (E * t * t * t))
                    << what << " Hp " << p << "," << q;
            }
    }

    // one point of an element whose thickness varies: the integrands take
    // the thickness interpolated at the point
    const double tv3[4] = {0, 0.2, 0.4, 0.7}, tv4[5] = {0, 0.2, 0.4, 0.7, 0.5};
    struct Point {
        const char *name;
        bool triangle;
        double tp, x, c;   // thickness and x' at the point, weight x area factor
    };
    const double xi = 0.3, eta = -0.6;
    // Bilinear shape functions with node 1 at xi = eta = 1. At this point they are 0.13, 0.07,
    // 0.28 and 0.52, which add up to 1.
    const double N4[5] = {0, (1 + xi) * (1 + eta) / 4, (1 - xi) * (1 + eta) / 4, (1 - xi) * (1 - eta) / 4,
                          (1 + xi) * (1 - eta) / 4};
    // Both points have thickness 0.51. In the triangle node 1 takes the remaining weight 1 - 0.3 -
    // 0.5 = 0.2. In the rectangle nodes 2 and 3 lie at x = a, so x is 0.35 a = 0.7.
    const Point points[] = {
        {"3DSH3", true, 0.2 * 0.2 + 0.3 * 0.4 + 0.5 * 0.7, 0.3 * a, 0.5 * a * b},
        {"3DSH4", false, N4[1] * 0.2 + N4[2] * 0.4 + N4[3] * 0.7 + N4[4] * 0.5, a * (1 - xi) / 2,
         0.7 * 0.9 * a * b / 4}};
    for (const auto &pt : points) {
        std::vector<double> Hm(16, 0.0), Hp(67, 0.0);
        if (pt.triangle) {
            form_plate_3DSH3(1, Hm.data(), 0.3, 0.5, 0.5, -nu, 2 * (1 + nu), 1 / E, 0, 0, 0, xt, yt, tv3);
            form_plate_3DSH3(3, Hp.data(), 0.3, 0.5, 0.5, E, nu, 0, 0, 0, 0, xt, yt, tv3);
        } else {
            form_plate_3DSH4(1, Hm.data(), xi, eta, 0.7, 0.9, -nu, 2 * (1 + nu), 1 / E, 0, 0, 0, xq, yq, tv4);
            form_plate_3DSH4(3, Hp.data(), xi, eta, 0.7, 0.9, E, nu, 0, 0, 0, 0, xq, yq, tv4);
        }
        // The cube is taken of the interpolated thickness. Averaging the cubes of the nodal values
        // would give a different compliance.
        const double cb = pt.c * 12.0 / (E * pt.tp * pt.tp * pt.tp);
        EXPECT_NEAR(Hm[1], pt.c / (E * pt.tp), 1e-15) << pt.name;
        EXPECT_NEAR(Hp[1], cb, 1e-12 * cb) << pt.name;
        // Entry 3 is the diagonal term of b2, where Mx = x and Qx = 1, so it holds a bending and a
        // shear part. The shear part shows that the thickness at the point is used there too.
        EXPECT_NEAR(Hp[3], cb * (pt.x * pt.x + 0.2 * (1 + nu) * pt.tp * pt.tp), 1e-12 * cb) << pt.name;
    }
}

TEST(Shell3DSH, DrillingSpringIsTenThousandthOfEATimesTheMeanThicknessWithZeroRowSums)
{
    // k = 1e-4 E A t_mean on the diagonal, -k/2 (triangle) or -k/3
    // (quadrilateral) off it, for thicknesses that vary over the element
    const double E = 3000.0;
    // Both sets have the mean 0.3 and differ from it at most nodes, so a spring built from a
    // single node's thickness would fail.
    const std::vector<double> tq = {0.1, 0.3, 0.2, 0.6}, tt = {0.1, 0.3, 0.5};
    double area = 0.0;
    for (int i = 0; i < 4; ++i)
        area += 0.5 * (kQuad[i][0] * kQuad[(i + 1) % 4][1] - kQuad[(i + 1) % 4][0] * kQuad[i][1]);
    const double At = 0.5 * ((kTri[1][0] - kTri[0][0]) * (kTri[2][1] - kTri[0][1]) -
                             (kTri[2][0] - kTri[0][0]) * (kTri[1][1] - kTri[0][1]));
    struct Case {
        const char *name;
        Mat K;
        int nn;
        double k, off;
    };
    // The quadrilateral has area 3.47, giving k4 = 0.3123 and -0.1041 off the diagonal. The
    // triangle has area 1.35, giving k3 = 0.1215 and -0.06075. In both the off-diagonal terms of a
    // row cancel the diagonal.
    const double k4 = 1e-4 * E * area * 0.3, k3 = 1e-4 * E * At * 0.3;
    const Case cases[] = {{"3DSH4", shell_stiffness(kQuad, tq, E, 0.3), 4, k4, -k4 / 3.0},
                          {"3DSH3", shell_stiffness(kTri, tt, E, 0.3), 3, k3, -k3 / 2.0}};
    for (const auto &c : cases)
        for (int a = 0; a < c.nn; ++a)
            for (int b = 0; b < c.nn; ++b)
                EXPECT_NEAR(c.K[6 * a + 6][6 * b + 6], a == b ? c.k : c.off, 1e-12 * E)
                    << c.name << " " << a << "," << b;
}

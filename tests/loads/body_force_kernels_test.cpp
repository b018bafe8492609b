// The continuum kernels of self weight, centrifugal and rotational-
// acceleration loads through their dispatchers, against a reference
// integration written here (Gauss-Legendre rules of 8 points per direction,
// collapsed onto triangles and tetrahedra, derivatives of the test's own
// shape functions): totals on distorted elements, whole vectors on affine
// ones, 3DSOL8 = 3DSOL8T, shells independent of their first node, and the
// spatial kernels turning about z against the plane ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "solver/elements/quadratic_solids.h"
#include "solver/loads/centrifugal_loads.h"
#include "solver/loads/rotaccel_loads.h"
#include "solver/loads/selfweight_loads.h"
#include "support/solver_scope.h"

namespace {

// -- reference rule: Gauss-Legendre on [-1, 1] by Newton on P_n --
struct LineRule {
    // Parallel 0-based arrays: s holds the abscissas and w the weights. The weights of a rule sum
    // to 2, the length of [-1, 1].
    std::vector<double> s, w;
};

// Each pass of the outer loop finds one root of P_n from a cosine estimate that is already close,
// then derives its weight from P_n' there. For n = 8 and i = 1 the estimate is cos(0.2772) =
// 0.9618 and Newton settles at 0.9603. The points come out in descending order.
LineRule gauss_legendre(int n)
{
    LineRule r;
    for (int i = 1; i <= n; ++i) {
        double x = std::cos(M_PI * (i - 0.25) / (n + 0.5));
        double dp = 0.0;
        for (int it = 0; it < 100; ++it) {
            // The three-term recurrence starts from P_0 and P_1 and leaves P_n in p1 and P_(n-1)
            // in p0; the derivative below needs both. For n = 1 the loop does not run and p1 = x
            // is already P_1.
            double p0 = 1.0, p1 = x;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            // P_n' from P_n and P_(n-1). The divisor vanishes at x = 1 and x = -1, but the roots
            // lie strictly inside the interval.
            dp = n * (x * p1 - p0) / (x * x - 1.0);
            const double dx = p1 / dp;
            x -= dx;
            // The bound is below the rounding error of x for the larger roots, so a step that
            // keeps flickering in the last digit is ended by the limit of 100 passes instead.
            if (std::fabs(dx) < 1e-17)
                break;
        }
        r.s.push_back(x);
        // dp was taken just before the last correction of x, which makes no difference once the
        // steps are at rounding level. For n = 1, x = 0 and dp = 1 give the weight 2.
        r.w.push_back(2.0 / ((1.0 - x * x) * dp * dp));
    }
    return r;
}

// Integrates polynomials exactly up to degree 15 in each direction, which leaves room for the
// extra powers that collapsing onto triangles and tetrahedra adds.
const LineRule kRef = gauss_legendre(8);

// -- the test's shapes: N and natural derivatives at a point --
enum class Domain { triangle, square, tetra, wedge, cube };

// Two index bases meet here: eval fills N and the derivatives at 1..n and leaves entry 0 alone,
// while nodes is 0-based, so node k sits at nodes[k - 1].
struct Shape {
    int n;
    Domain domain;
    // Arguments are the natural point (a, b, c), then N and its derivatives by a, b and c. The
    // plane shapes leave the last array unwritten, so a caller must not read it for them.
    std::function<void(double, double, double, double *, double *, double *, double *)> eval;
    std::vector<std::array<double, 3>> nodes;   // natural node positions
};

// Node 1 is at the origin of the natural triangle and takes the remainder 1 - a - b, so the
// functions sum to one and each set of derivatives to zero.
Shape triangle3()
{
    return {3, Domain::triangle,
            [](double a, double b, double, double *N, double *da, double *db, double *) {
                N[1] = 1 - a - b, N[2] = a, N[3] = b;
                da[1] = -1, da[2] = 1, da[3] = 0;
                db[1] = -1, db[2] = 0, db[3] = 1;
            },
            {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
}

// Natural signs of the four corners, counterclockwise from (1, 1); index 0 is a filler for 1-based
// access. The cubes use the same signs on both of their faces, so a change here renumbers them
// too.
const double kCa[5] = {0, 1, -1, -1, 1}, kCb[5] = {0, 1, 1, -1, -1};

// Each function is 1 at its own corner and 0 at the others: at (-1, -1) node 3 gets 2 * 2 / 4 = 1,
// while node 1 gets 0.
Shape quad4()
{
    return {4, Domain::square,
            [](double a, double b, double, double *N, double *da, double *db, double *) {
                for (int k = 1; k <= 4; ++k) {
                    N[k] = (1 + a * kCa[k]) * (1 + b * kCb[k]) / 4;
                    da[k] = kCa[k] * (1 + b * kCb[k]) / 4;
                    db[k] = kCb[k] * (1 + a * kCa[k]) / 4;
                }
            },
            {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}}};
}

Shape quad8()
{
    return {8, Domain::square,
            [](double a, double b, double, double *N, double *da, double *db, double *) {
                for (int k = 1; k <= 4; ++k) {
                    // With s and t measured toward the corner, one formula serves all four. At the
                    // corner itself s = t = 1 gives 2 * 2 * 1 / 4 = 1; at the middle of an
                    // adjoining edge, s = 0 and t = 1, the last factor is 0.
                    const double s = a * kCa[k], t = b * kCb[k];
                    N[k] = (1 + s) * (1 + t) * (s + t - 1) / 4;
                    da[k] = kCa[k] * (1 + t) * (2 * s + t) / 4;
                    db[k] = kCb[k] * (1 + s) * (s + 2 * t) / 4;
                }
                // Midside nodes 5 to 8 follow the corners around: 5 lies between 1 and 2, 8
                // between 4 and 1. The squared factor removes each function at both ends of its
                // edge, the linear one on the opposite edge.
                N[5] = (1 - a * a) * (1 + b) / 2, da[5] = -a * (1 + b), db[5] = (1 - a * a) / 2;
                N[6] = (1 - a) * (1 - b * b) / 2, da[6] = -(1 - b * b) / 2, db[6] = -b * (1 - a);
                N[7] = (1 - a * a) * (1 - b) / 2, da[7] = -a * (1 - b), db[7] = -(1 - a * a) / 2;
                N[8] = (1 + a) * (1 - b * b) / 2, da[8] = (1 - b * b) / 2, db[8] = -b * (1 + a);
            },
            {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}}};
}

Shape tetra4()
{
    return {4, Domain::tetra,
            [](double a, double b, double c, double *N, double *da, double *db, double *dc) {
                N[1] = 1 - a - b - c, N[2] = a, N[3] = b, N[4] = c;
                // Node 1 carries the remainder, so it loses in each direction what the node on
                // that axis gains.
                da[1] = db[1] = dc[1] = -1;
                da[2] = 1, db[2] = 0, dc[2] = 0;
                da[3] = 0, db[3] = 1, dc[3] = 0;
                da[4] = 0, db[4] = 0, dc[4] = 1;
            },
            {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

Shape wedge6()
{
    return {6, Domain::wedge,
            [](double a, double b, double c, double *N, double *da, double *db, double *dc) {
                // Area coordinates of the triangle and their derivatives, multiplied below by a
                // linear function of c. Nodes 1 to 3 are the face c = -1 and 4 to 6 the face c =
                // 1, the reverse of the cubes, whose first four nodes are at c = 1.
                const double L[4] = {0, 1 - a - b, a, b}, La[4] = {0, -1, 1, 0}, Lb[4] = {0, -1, 0, 1};
                for (int k = 1; k <= 3; ++k) {
                    N[k] = L[k] * (1 - c) / 2, N[k + 3] = L[k] * (1 + c) / 2;
                    da[k] = La[k] * (1 - c) / 2, da[k + 3] = La[k] * (1 + c) / 2;
                    db[k] = Lb[k] * (1 - c) / 2, db[k + 3] = Lb[k] * (1 + c) / 2;
                    dc[k] = -L[k] / 2, dc[k + 3] = L[k] / 2;
                }
            },
            {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}}};
}

Shape hexa8()
{
    return {8, Domain::cube,
            [](double a, double b, double c, double *N, double *da, double *db, double *dc) {
                for (int k = 1; k <= 8; ++k) {
                    // Folds nodes 5 to 8 back onto corners 1 to 4 of the sign tables; ck then
                    // tells the two faces apart.
                    const int q = k <= 4 ? k : k - 4;
                    const double ck = k <= 4 ? 1 : -1;
                    const double fa = 1 + a * kCa[q], fb = 1 + b * kCb[q], fc = 1 + c * ck;
                    N[k] = fa * fb * fc / 8;
                    da[k] = kCa[q] * fb * fc / 8, db[k] = kCb[q] * fa * fc / 8, dc[k] = ck * fa * fb / 8;
                }
            },
            {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}};
}

// The quadratic solids take the element library's shape functions.
Shape wedge15()
{
    // The positions have to follow the numbering of shapefunctions_3DSOL15, because make_element
    // places nodes by this list while the integration uses the function. After the six corners
    // come the edges of the face c = -1, those of c = 1, then the three upright edges at c = 0.
    return {15, Domain::wedge, shapefunctions_3DSOL15,
            {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0.5, 0, -1}, {0.5, 0.5, -1},
             {0, 0.5, -1}, {0.5, 0, 1}, {0.5, 0.5, 1}, {0, 0.5, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
}

Shape hexa20()
{
    // The corners are those of the 8-node cube, so they are taken over from it; the twelve edge
    // nodes are appended in the order of the numbering.
    Shape s{20, Domain::cube, shapefunctions_3DSOL20, hexa8().nodes};
    // Nodes 9 to 12 are the edge middles of the face c = 1 and 13 to 16 those of c = -1, each
    // starting between corners 1 and 2.
    for (double c : {1.0, -1.0})
        for (const auto &p : std::vector<std::array<double, 2>>{{0, 1}, {-1, 0}, {0, -1}, {1, 0}})
            s.nodes.push_back({p[0], p[1], c});
    // Nodes 17 to 20 are the middles of the edges that join corner k to corner k + 4.
    for (int k = 1; k <= 4; ++k)
        s.nodes.push_back({kCa[k], kCb[k], 0});
    return s;
}

// Points and weights of the reference rule over a domain.
std::vector<std::array<double, 4>> reference_points(Domain d)
{
    // Each entry is {a, b, c, weight}. The weights sum to the size of the natural domain: 4 for
    // the square, 1/2 for the triangle, 1/6 for the tetrahedron, 1 for the wedge and 8 for the
    // cube.
    std::vector<std::array<double, 4>> p;
    const LineRule &g = kRef;
    const int n = static_cast<int>(g.s.size());
    // Maps a rule point from [-1, 1] to [0, 1]. The interval is half as long, so wu halves the
    // weight to match.
    auto unit = [&](int i) { return (g.s[static_cast<std::size_t>(i)] + 1) / 2; };   // on [0, 1]
    auto wu = [&](int i) { return g.w[static_cast<std::size_t>(i)] / 2; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
            if (d == Domain::square) {
                // The plane domains are finished after two directions; without the continue the k
                // loop below would add further points to them.
                p.push_back({g.s[ui], g.s[uj], 0, g.w[ui] * g.w[uj]});
                continue;
            }
            if (d == Domain::triangle) {   // collapsed square: a = u, b = v (1 - u)
                // The factor 1 - u is the Jacobian of the collapse. Its integral over the unit
                // square is 1/2, the area of the natural triangle.
                p.push_back({unit(i), unit(j) * (1 - unit(i)), 0, wu(i) * wu(j) * (1 - unit(i))});
                continue;
            }
            for (int k = 0; k < n; ++k) {
                const auto uk = static_cast<std::size_t>(k);
                if (d == Domain::cube)
                    p.push_back({g.s[ui], g.s[uj], g.s[uk], g.w[ui] * g.w[uj] * g.w[uk]});
                else if (d == Domain::wedge)
                    p.push_back({unit(i), unit(j) * (1 - unit(i)), g.s[uk], wu(i) * wu(j) * (1 - unit(i)) * g.w[uk]});
                else {   // tetrahedron: a = u, b = v (1 - u), c = w (1 - u)(1 - v)
                    const double u = unit(i), v = unit(j), w = unit(k);
                    // Here the collapse shrinks b by 1 - u and c by (1 - u)(1 - v), so the
                    // Jacobian is (1 - u)^2 (1 - v). It integrates to 1/3 * 1/2 = 1/6.
                    p.push_back({u, v * (1 - u), w * (1 - u) * (1 - v), wu(i) * wu(j) * wu(k) * (1 - u) * (1 - u) * (1 - v)});
                }
            }
        }
    return p;
}

// One element: its shape, node coordinates (x, y, z 1-based) and options.
struct Element {
    std::string type;
    Shape shape;
    int dim;             // 2 plane and axisymmetric, 3 spatial
    // Flags that steer both the reference and the call of the kernel. They are set by make_element
    // from the type name and have to agree with it.
    bool thickness;      // plane stress and shells: t at the nodes
    bool axisymmetric;
    bool shell;          // flat, in the plane spanned by e1, e2 (the node u, v below)
    // Entry 0 is unused and node k is at index k. z is sized even for plane elements, where it
    // stays 0; t is empty unless thickness is set.
    std::vector<double> x, y, z, t;
};

// Load data of the table.
constexpr double kRho = 7.8;
// This vector and the three below have nonzero components of different size, so a kernel that
// drops, swaps or flips one misses the reference.
const double kG[3] = {0.3, -9.81, 1.7};
const double kOmega[3] = {0.4, -0.7, 1.3};
const double kP0[3] = {0.5, -0.25, 0.75};
// The whole vector alpha, not a direction. kernel_vector splits it into unit axis and magnitude,
// the form that ra_element takes.
const double kAlphaRaw[3] = {0.2, 0.5, -1.1};

enum class Kind { sw, cf, ra };
const char *kind_name(Kind k) { return k == Kind::sw ? "SW" : k == Kind::cf ? "CF" : "RA"; }

// The acceleration of a kind at X, computed the textbook way.
void acceleration(Kind kind, const Element &el, const double X[3], double a[3])
{
    // Cleared first because several branches set just the components they have, such as the radial
    // one for axisymmetric elements.
    a[0] = a[1] = a[2] = 0.0;
    const bool plane = el.dim == 2;
    const double alen = std::sqrt(kAlphaRaw[0] * kAlphaRaw[0] + kAlphaRaw[1] * kAlphaRaw[1] + kAlphaRaw[2] * kAlphaRaw[2]);
    if (kind == Kind::sw) {
        a[0] = kG[0], a[1] = kG[1], a[2] = plane ? 0.0 : kG[2];
        return;
    }
    if (kind == Kind::cf) {
        // Has to be asked before the plane case, since axisymmetric elements also have dim 2. x is
        // the radius and the axis is x = 0, so P0 does not enter; the factor is 1.3^2 = 1.69.
        if (el.axisymmetric) {
            a[0] = kOmega[2] * kOmega[2] * X[0];
            return;
        }
        if (plane) {
            a[0] = kOmega[2] * kOmega[2] * (X[0] - kP0[0]);
            a[1] = kOmega[2] * kOmega[2] * (X[1] - kP0[1]);
            return;
        }
        // -omega x (omega x r)
        const double r[3] = {X[0] - kP0[0], X[1] - kP0[1], X[2] - kP0[2]};
        // wr is omega x r, and the negated second product points away from the axis. With omega =
        // (0, 0, w), wr = (-w ry, w rx, 0) and a = (w^2 rx, w^2 ry, 0), which is the plane branch
        // above.
        const double *w = kOmega;
        const double wr[3] = {w[1] * r[2] - w[2] * r[1], w[2] * r[0] - w[0] * r[2], w[0] * r[1] - w[1] * r[0]};
        a[0] = -(w[1] * wr[2] - w[2] * wr[1]);
        a[1] = -(w[2] * wr[0] - w[0] * wr[2]);
        a[2] = -(w[0] * wr[1] - w[1] * wr[0]);
        return;
    }
    if (plane) {   // alpha_z = u_z |alpha| = the z component
        // The product alpha x r with just the z component of alpha left. With alpha_z = -1.1 this
        // gives a = (1.1 (y + 0.25), -1.1 (x - 0.5)).
        a[0] = -kAlphaRaw[2] * (X[1] - kP0[1]);
        a[1] = kAlphaRaw[2] * (X[0] - kP0[0]);
        return;
    }
    (void)alen;
    const double r[3] = {X[0] - kP0[0], X[1] - kP0[1], X[2] - kP0[2]};
    const double *al = kAlphaRaw;
    a[0] = al[1] * r[2] - al[2] * r[1];
    a[1] = al[2] * r[0] - al[0] * r[2];
    a[2] = al[0] * r[1] - al[1] * r[0];
}

// The reference vector (translations only, dim or 3 per node for shells)
// and the scalar integrals m = int rho t R and m X_c = int rho t R X
// (R = 2 pi r for axisymmetric elements).
struct Reference {
    // Component i (from 0) of node k is at (k - 1) * ncomp + 1 + i. The stride is that of the
    // reference, which for shells differs from the kernel's six per node.
    std::vector<double> v;   // [1 .. n ncomp]
    double mass = 0.0, first[3] = {0, 0, 0};
};

// At each rule point the shape functions give position, thickness and Jacobian; their product with
// density and weight is a small mass f. Its force f a is shared among the nodes by N_k, and the
// same f is summed into mass and first moment, so vector and scalars rest on one integration.
Reference reference(Kind kind, const Element &el)
{
    const Shape &s = el.shape;
    const int n = s.n;
    const int ncomp = el.shell ? 3 : el.dim;
    Reference ref;
    ref.v.assign(static_cast<std::size_t>(n * ncomp) + 1, 0.0);
    // Flat shells have three coordinates but an area Jacobian, and their shapes write no c
    // derivatives, so they must stay out of the volume branch.
    const bool solid = el.dim == 3 && !el.shell;
    // shells: in-plane coordinates along the two first edges' plane
    std::vector<double> u(static_cast<std::size_t>(n) + 1), w(static_cast<std::size_t>(n) + 1);
    double e1[3] = {0, 0, 0}, e2[3] = {0, 0, 0};
    if (el.shell) {
        // Builds an orthonormal frame in the shell's plane: e1 along the edge from node 1 to 2, e2
        // from the edge 1 to 3 with its e1 part removed. Nodes 1, 2 and 3 must not be collinear,
        // or a length below is zero; a fourth node has to lie in their plane.
        const double d[3] = {el.x[2] - el.x[1], el.y[2] - el.y[1], el.z[2] - el.z[1]};
        const double q[3] = {el.x[3] - el.x[1], el.y[3] - el.y[1], el.z[3] - el.z[1]};
        const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int i = 0; i < 3; ++i)
            e1[i] = d[i] / dl;
        const double qd = q[0] * e1[0] + q[1] * e1[1] + q[2] * e1[2];
        double ql = 0.0;
        for (int i = 0; i < 3; ++i) {
            e2[i] = q[i] - qd * e1[i];
            ql += e2[i] * e2[i];
        }
        for (double &c : e2)
            c /= std::sqrt(ql);
        for (int k = 1; k <= n; ++k) {
            const auto uk = static_cast<std::size_t>(k);
            // Projections of the global position, not of the distance from node 1. The constant
            // offset drops out of the Jacobian because the derivatives of the shape functions sum
            // to zero.
            u[uk] = e1[0] * el.x[uk] + e1[1] * el.y[uk] + e1[2] * el.z[uk];
            w[uk] = e2[0] * el.x[uk] + e2[1] * el.y[uk] + e2[2] * el.z[uk];
        }
    }
    // Sized for 20 nodes counted from 1, the largest shape here.
    double N[21], da[21], db[21], dc[21];
    for (const auto &pt : reference_points(s.domain)) {
        s.eval(pt[0], pt[1], pt[2], N, da, db, dc);
        double detJ;
        if (solid) {
            // Rows are the natural directions a, b, c and columns x, y, z.
            double J[3][3] = {};
            for (int k = 1; k <= n; ++k) {
                const auto uk = static_cast<std::size_t>(k);
                const double c[3] = {el.x[uk], el.y[uk], el.z[uk]};
                for (int j = 0; j < 3; ++j) {
                    J[0][j] += da[k] * c[j];
                    J[1][j] += db[k] * c[j];
                    J[2][j] += dc[k] * c[j];
                }
            }
            detJ = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) - J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                   J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
        } else {
            // Shells are measured in their own plane. The global x and y would give the area of
            // their projection, which is smaller for a tilted element.
            const std::vector<double> &px = el.shell ? u : el.x, &py = el.shell ? w : el.y;
            double xa = 0, xb = 0, ya = 0, yb = 0;
            for (int k = 1; k <= n; ++k) {
                const auto uk = static_cast<std::size_t>(k);
                xa += da[k] * px[uk], xb += db[k] * px[uk], ya += da[k] * py[uk], yb += db[k] * py[uk];
            }
            detJ = xa * yb - xb * ya;
        }
        // Elements without a thickness count per unit depth, so t stays 1. With one, it starts
        // from 0 and is interpolated from the nodal values like the position.
        double X[3] = {0, 0, 0}, t = 1.0;
        if (el.thickness)
            t = 0.0;
        for (int k = 1; k <= n; ++k) {
            const auto uk = static_cast<std::size_t>(k);
            X[0] += N[k] * el.x[uk];
            X[1] += N[k] * el.y[uk];
            if (el.dim == 3)
                X[2] += N[k] * el.z[uk];
            if (el.thickness)
                t += N[k] * el.t[uk];
        }
        // The absolute value keeps the mass positive whichever way the nodes turn.
        double f = kRho * pt[3] * std::fabs(detJ) * t;
        if (el.axisymmetric)
            f *= 2.0 * M_PI * X[0];
        double a[3];
        acceleration(kind, el, X, a);
        // The functions sum to one at each point, so the nodal shares add up to f a; the test of
        // the totals relies on this.
        for (int k = 1; k <= n; ++k)
            for (int i = 0; i < ncomp; ++i)
                ref.v[static_cast<std::size_t>((k - 1) * ncomp + 1 + i)] += N[k] * f * a[i];
        ref.mass += f;
        for (int i = 0; i < 3; ++i)
            ref.first[i] += f * X[i];
    }
    return ref;
}

// The dispatcher's vector of a kind; the element's nodes are 1..n of its own
// coordinate array.
std::vector<double> kernel_vector(Kind kind, const Element &el, const std::string &type)
{
    // Packs the element the way the dispatchers take it and returns their vector, 1-based with
    // per_node entries per node. Coordinates are packed d per node from index 1, so x of node 2 is
    // at index 4 in space and 3 in the plane.
    const int n = el.shape.n;
    const int d = el.dim;
    std::vector<double> coords(static_cast<std::size_t>(n * d) + 1, 0.0);
    for (int k = 1; k <= n; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        coords[static_cast<std::size_t>((k - 1) * d + 1)] = el.x[uk];
        coords[static_cast<std::size_t>((k - 1) * d + 2)] = el.y[uk];
        if (d == 3)
            coords[static_cast<std::size_t>((k - 1) * d + 3)] = el.z[uk];
    }
    std::vector<std::int32_t> nodes(static_cast<std::size_t>(n) + 3, 0);
    for (int k = 1; k <= n; ++k)
        nodes[static_cast<std::size_t>(k)] = k;
    // The density is entry 2 of this 0-based array and the value the reference uses as well.
    const double MP[6] = {2.1e5, 0.3, kRho, 1e-5, 0, 0};
    // GP is 0-based, el.t 1-based, so its filler entry is skipped. An empty t has no entry to step
    // over, hence the 0. Padding to 8 cuts nothing, as the largest case, 2DPS8, has exactly eight
    // thicknesses.
    std::vector<double> GP(el.t.begin() + (el.t.empty() ? 0 : 1), el.t.end());
    GP.resize(8, 0.0);
    const int per_node = el.shell ? 6 : d;
    std::vector<double> v(static_cast<std::size_t>(n * per_node) + 1, -7.0);   // every entry must be written
    // Starts away from 1, so the check after the switch passes just when the call has set it.
    std::int32_t flag = -1;
    const char *name = type.c_str();
    // The length is sqrt(0.04 + 0.25 + 1.21) = 1.2247. Axis and length multiply back to kAlphaRaw,
    // so kernel and reference see the same load.
    const double alen = std::sqrt(kAlphaRaw[0] * kAlphaRaw[0] + kAlphaRaw[1] * kAlphaRaw[1] + kAlphaRaw[2] * kAlphaRaw[2]);
    switch (kind) {
    case Kind::sw:
        sw_element(v.data(), &flag, nodes.data(), MP, GP.data(), name, coords.data(), d, kG[0], kG[1], kG[2], 1, 1,
                   nullptr);
        break;
    case Kind::cf:
        cf_element(v.data(), &flag, nodes.data(), MP, GP.data(), name, coords.data(), d, kP0[0], kP0[1], kP0[2],
                   kOmega[0], kOmega[1], kOmega[2], 1, 1, nullptr);
        break;
    case Kind::ra:
        ra_element(v.data(), &flag, nodes.data(), MP, GP.data(), name, coords.data(), d, kP0[0], kP0[1], kP0[2],
                   kAlphaRaw[0] / alen, kAlphaRaw[1] / alen, kAlphaRaw[2] / alen, alen, 1, 1, nullptr);
        break;
    }
    // A failed expectation does not stop the test; the vector is still returned and its
    // comparisons are reported too.
    EXPECT_EQ(flag, 1);
    return v;
}

// The element of a type: its nodes mapped from the natural positions by an
// affine map, then, unless affine, the corners moved (midside nodes kept
// at the middle of their edges, so that edges stay straight).
Element make_element(const std::string &type, bool affine)
{
    Element el;
    el.type = type;
    // Plane strain, plane stress, axisymmetric and shell types share shapes and differ in the
    // flags set further down. A name that no branch lists ends up as the 20-node cube, so a new
    // type needs its own branch.
    const bool tri = type == "2DPN3" || type == "2DPS3" || type == "AXSOL3" || type == "3DSH3";
    const bool quad = type == "2DPN4" || type == "2DPS4" || type == "AXSOL4" || type == "3DSH4";
    if (tri)
        el.shape = triangle3();
    else if (quad)
        el.shape = quad4();
    else if (type == "2DPS8")
        el.shape = quad8();
    else if (type == "3DSOL4")
        el.shape = tetra4();
    else if (type == "3DSOL6")
        el.shape = wedge6();
    else if (type == "3DSOL8" || type == "3DSOL8T")
        el.shape = hexa8();
    else if (type == "3DSOL15")
        el.shape = wedge15();
    else
        el.shape = hexa20();
    el.shell = type == "3DSH3" || type == "3DSH4";
    el.axisymmetric = type == "AXSOL3" || type == "AXSOL4";
    el.thickness = type == "2DPS3" || type == "2DPS4" || type == "2DPS8" || el.shell;
    // True when the name begins with 3DSOL. The shells begin with 3DSH and are given three
    // dimensions through their own flag.
    const bool solid = type.rfind("3DSOL", 0) == 0;
    el.dim = solid || el.shell ? 3 : 2;
    const int n = el.shape.n;
    el.x.assign(static_cast<std::size_t>(n) + 1, 0.0);
    el.y = el.z = el.x;
    // Thickness differs from node to node, 0.0565 at node 1 and 0.076 at node 4, so a kernel that
    // takes one value for the whole element shows up.
    if (el.thickness)
        for (int k = 1; k <= n; ++k)
            el.t.resize(static_cast<std::size_t>(n) + 1), el.t[static_cast<std::size_t>(k)] = 0.05 * (1.0 + 0.13 * k);

    // corners: the node positions that are not midside nodes
    const int corners = type == "2DPS8" ? 4 : type == "3DSOL15" ? 6 : type == "3DSOL20" ? 8 : n;
    for (int k = 1; k <= n; ++k) {
        const auto &p = el.shape.nodes[static_cast<std::size_t>(k - 1)];
        double X[3];
        if (solid) {
            // The map has determinant 1.05275, so the affine cube has volume 8.422 and the
            // tetrahedron 0.1755. It is positive, which keeps the orientation of the natural
            // element.
            X[0] = 1.0 + 1.2 * p[0] + 0.3 * p[1] - 0.2 * p[2];
            X[1] = 2.0 + 0.1 * p[0] + 0.9 * p[1] + 0.25 * p[2];
            X[2] = 3.0 - 0.15 * p[0] + 0.2 * p[1] + 1.1 * p[2];
        } else {
            // Determinant 1.3 * 0.9 + 0.4 * 0.2 = 1.25: the affine square has area 5, the triangle
            // 0.625. The smallest x is 0.3, at node 3 of the quadrilateral, so axisymmetric
            // elements stay on the positive side of the axis.
            X[0] = 2.0 + 1.3 * p[0] + 0.4 * p[1];
            X[1] = 1.0 - 0.2 * p[0] + 0.9 * p[1];
            X[2] = 0.0;
        }
        if (!affine && k <= corners) {
            // The shifts depend on the node number alone and are the same in every run. They are
            // small against the element: node 3 of the quadrilateral goes from x = 0.3 to about
            // 0.198, still a positive radius. Triangles and tetrahedra remain affine after them,
            // with a constant Jacobian.
            X[0] += 0.11 * std::sin(1.7 * k);
            X[1] += 0.09 * std::cos(2.3 * k);
            if (solid)
                X[2] += 0.07 * std::sin(3.1 * k + 0.5);
        }
        const auto uk = static_cast<std::size_t>(k);
        el.x[uk] = X[0], el.y[uk] = X[1], el.z[uk] = X[2];
    }
    // midside nodes at the middle of their edges
    if (corners < n) {
        std::vector<std::array<double, 3>> nat = el.shape.nodes;
        // Looks for the edge of each midside node through natural positions, so no edge table has
        // to be kept for each type. The positions set in the loop above are replaced; for an
        // affine element the mean is the same point.
        for (int k = corners + 1; k <= n; ++k) {
            // the two corners whose natural mean is this node
            bool done = false;
            for (int i = 1; i <= corners && !done; ++i)
                for (int j = i + 1; j <= corners && !done; ++j) {
                    const auto &a = nat[static_cast<std::size_t>(i - 1)], &b = nat[static_cast<std::size_t>(j - 1)];
                    const auto &m = nat[static_cast<std::size_t>(k - 1)];
                    bool mid = true;
                    int differ = 0;
                    for (int c = 0; c < 3; ++c) {
                        mid = mid && std::fabs((a[c] + b[c]) / 2 - m[c]) < 1e-14;
                        differ += a[c] != b[c];
                    }
                    // On squares and cubes the ends of an edge differ in one natural coordinate.
                    // The wedge also has slanted edges, such as node 2 at (1, 0) to node 3 at (0,
                    // 1), which differ in two, so it is exempt.
                    if (!mid || (differ != 1 && type != "3DSOL15"))
                        continue;
                    const auto uk = static_cast<std::size_t>(k), ui = static_cast<std::size_t>(i),
                               uj = static_cast<std::size_t>(j);
                    el.x[uk] = (el.x[ui] + el.x[uj]) / 2;
                    el.y[uk] = (el.y[ui] + el.y[uj]) / 2;
                    el.z[uk] = (el.z[ui] + el.z[uj]) / 2;
                    done = true;
                }
            // Without a matching edge the node would keep its unshifted place and bend the edge,
            // so the failure is reported here.
            EXPECT_TRUE(done) << type << " node " << k;
        }
    }
    // shells: the plane element set up in a tilted plane
    if (el.shell) {
        // The two directions are not perpendicular (their product is 0.28), so e2 loses its e1
        // part below. An orthonormal frame moves the flat element without stretching it, and areas
        // stay as they were.
        double e1[3] = {1.0, 0.5, 0.3}, e2[3] = {-0.4, 1.0, 0.6};
        const double l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
        for (double &c : e1)
            c /= l1;
        const double p = e2[0] * e1[0] + e2[1] * e1[1] + e2[2] * e1[2];
        // p was measured with e1 already at unit length; the order of these steps matters.
        for (int i = 0; i < 3; ++i)
            e2[i] -= p * e1[i];
        const double l2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
        for (double &c : e2)
            c /= l2;
        for (int k = 1; k <= n; ++k) {
            const auto uk = static_cast<std::size_t>(k);
            // Both plane coordinates are saved first because the next lines overwrite them.
            const double u = el.x[uk], w = el.y[uk];
            el.x[uk] = 0.3 + u * e1[0] + w * e2[0];
            el.y[uk] = -0.6 + u * e1[1] + w * e2[1];
            el.z[uk] = 1.1 + u * e1[2] + w * e2[2];
        }
    }
    return el;
}

const char *const kTypes[] = {"2DPN3", "2DPS3", "2DPN4", "2DPS4", "2DPS8", "AXSOL3", "AXSOL4", "3DSOL4",
                              "3DSOL6", "3DSOL8", "3DSOL8T", "3DSOL15", "3DSOL20", "3DSH3", "3DSH4"};

bool served(const std::string &type, Kind kind)
{
    // The pairs the loops run: self weight for each type, the turning loads not for the three
    // quadratic ones, and no rotational acceleration for axisymmetric elements, where that force
    // would act around the circumference and has no entry in a vector of two components per node.
    const bool sw_only = type == "2DPS8" || type == "3DSOL15" || type == "3DSOL20";
    if (kind == Kind::sw)
        return true;
    if (sw_only)
        return false;
    return !(kind == Kind::ra && (type == "AXSOL3" || type == "AXSOL4"));
}

double max_abs(const std::vector<double> &v)
{
    // Counting starts at 1 because entry 0 belongs to no node and, in the vectors of
    // kernel_vector, may still hold the fill value -7, which would loosen the tolerances built on
    // this maximum.
    double m = 0.0;
    for (std::size_t i = 1; i < v.size(); ++i)
        m = std::max(m, std::fabs(v[i]));
    return m;
}

struct BodyForces : ::testing::Test {
    // The fixture is built anew for each test, so the scope opens before the body runs and closes
    // after it.
    SolverScope scope;
};

} // namespace

// Per direction the nodal forces sum to the resultant of the body force:
// rho g V, m a(X_c), m alpha x (X_c - P0); the axisymmetric centrifugal
// resultant is radial, rho wz^2 2 pi int r^2 dA.  The tetrahedron's stored
// weights sum to 0.1666666668, its totals 8e-10 above the exact ones.
TEST_F(BodyForces, TotalsOnDistortedElements)
{
    // Summing over the nodes takes N_k out of the integrand and leaves rho a times the Jacobian, a
    // polynomial of lower degree than the single entries have. That is why totals can be compared
    // on distorted elements, while entries are left to the affine test.
    for (const char *type : kTypes)
        for (Kind kind : {Kind::sw, Kind::cf, Kind::ra}) {
            if (!served(type, kind))
                continue;
            SCOPED_TRACE(std::string(type) + " " + kind_name(kind));
            const Element el = make_element(type, false);
            const Reference ref = reference(kind, el);
            const std::vector<double> v = kernel_vector(kind, el, type);
            const int per_node = el.shell ? 6 : el.dim;
            const int ncomp = el.shell ? 3 : el.dim;
            double sum[3] = {0, 0, 0};
            for (int k = 1; k <= el.shape.n; ++k)
                for (int i = 0; i < ncomp; ++i)
                    sum[i] += v[static_cast<std::size_t>((k - 1) * per_node + 1 + i)];
            // the resultant from m and X_c
            double want[3] = {0, 0, 0};
            // The acceleration is constant or linear in X, so its integral over the mass equals
            // the mass times its value at the centroid.
            const double Xc[3] = {ref.first[0] / ref.mass, ref.first[1] / ref.mass, ref.first[2] / ref.mass};
            if (kind == Kind::cf && el.axisymmetric) {
                want[0] = kOmega[2] * kOmega[2] * ref.first[0];   // rho wz^2 2 pi int r^2 dA
            } else {
                double a[3];
                acceleration(kind, el, Xc, a);
                for (int i = 0; i < 3; ++i)
                    want[i] = ref.mass * a[i];
            }
            // 0.1666666668 * 6 = 1 + 8e-10, the ratio of the stored weights to the exact volume
            // 1/6.
            const double scale = std::string(type) == "3DSOL4" ? 1.0 + 8e-10 : 1.0;
            // One tolerance for all directions, taken from the largest component; a component that
            // is small or zero could not meet a bound relative to itself.
            const double norm = std::max({std::fabs(want[0]), std::fabs(want[1]), std::fabs(want[2])});
            for (int i = 0; i < ncomp; ++i)
                EXPECT_NEAR(sum[i], want[i] * scale, 1e-12 * norm) << "direction " << i;
            // axisymmetric centrifugal vectors have no axial entries
            if (kind == Kind::cf && el.axisymmetric) {
                // Index 2k is the y entry of node k. The comparison is exact: the entry has to be
                // written as zero, not left at the fill value.
                for (int k = 1; k <= el.shape.n; ++k)
                    EXPECT_EQ(v[static_cast<std::size_t>(2 * k)], 0.0) << "node " << k;
            }
            // shells carry no rotational load
            if (el.shell) {
                for (int k = 1; k <= el.shape.n; ++k)
                    for (int i = 4; i <= 6; ++i)
                        EXPECT_EQ(v[static_cast<std::size_t>(6 * (k - 1) + i)], 0.0) << "node " << k;
            }
        }
}

// On affine elements every rule of the kernels is exact for its integrand,
// so each entry equals the integral of N_k rho a; the tetrahedron's stored
// points and weights carry 7 and 9 digits.
TEST_F(BodyForces, VectorsOnAffineElementsMatchTheReferenceIntegral)
{
    for (const char *type : kTypes)
        for (Kind kind : {Kind::sw, Kind::cf, Kind::ra}) {
            if (!served(type, kind))
                continue;
            SCOPED_TRACE(std::string(type) + " " + kind_name(kind));
            const Element el = make_element(type, true);
            const Reference ref = reference(kind, el);
            const std::vector<double> v = kernel_vector(kind, el, type);
            const int per_node = el.shell ? 6 : el.dim;
            const int ncomp = el.shell ? 3 : el.dim;
            // Measured against the largest entry of the reference, so entries that nearly cancel
            // are not held to their own size.
            const double tol = (std::string(type) == "3DSOL4" ? 1e-7 : 1e-12) * max_abs(ref.v);
            // The two vectors have different strides for shells: the first direction of node 2 is
            // entry 7 of v but entry 4 of ref.v.
            for (int k = 1; k <= el.shape.n; ++k)
                for (int i = 0; i < ncomp; ++i)
                    EXPECT_NEAR(v[static_cast<std::size_t>((k - 1) * per_node + 1 + i)],
                                ref.v[static_cast<std::size_t>((k - 1) * ncomp + 1 + i)], tol)
                        << "node " << k << " direction " << i;
        }
}

// One distorted element goes through the dispatcher under both names. The vectors are compared
// entry by entry without a tolerance, so both names have to lead to the same arithmetic, down to
// the last bit.
TEST_F(BodyForces, Hexahedron8AndItsPlainFormGetTheSameVectors)
{
    for (Kind kind : {Kind::sw, Kind::cf, Kind::ra}) {
        const Element el = make_element("3DSOL8", false);
        EXPECT_EQ(kernel_vector(kind, el, "3DSOL8"), kernel_vector(kind, el, "3DSOL8T")) << kind_name(kind);
    }
}

// A shell's self weight is parallel to g at every node and does not depend
// on which node comes first.
TEST_F(BodyForces, ShellSelfWeightIsParallelToGravityFromAnyFirstNode)
{
    for (const char *type : {"3DSH3", "3DSH4"}) {
        SCOPED_TRACE(type);
        const Element el = make_element(type, false);
        const int n = el.shape.n;
        const std::vector<double> v = kernel_vector(Kind::sw, el, type);
        const double gl = std::sqrt(kG[0] * kG[0] + kG[1] * kG[1] + kG[2] * kG[2]);
        for (int k = 1; k <= n; ++k) {
            // Points at the x force of node k; the three moments follow behind it and are not
            // looked at here.
            const double *F = v.data() + 6 * (k - 1) + 1;
            const double Fl = std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
            // The length of F x g is |F| |g| times the sine of the angle between them, so the
            // bound below limits the angle to 1e-13. As the comparison is strict, a zero force
            // fails as well.
            const double c[3] = {F[1] * kG[2] - F[2] * kG[1], F[2] * kG[0] - F[0] * kG[2], F[0] * kG[1] - F[1] * kG[0]};
            EXPECT_LT(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), 1e-13 * Fl * gl) << "node " << k;
            // The cross product is also zero for a force against g; the positive scalar product
            // rules that out.
            EXPECT_GT(F[0] * kG[0] + F[1] * kG[1] + F[2] * kG[2], 0.0);
        }
        // Starts at 2, since the numbering from node 1 is v itself.
        for (int first = 2; first <= n; ++first) {
            Element turned = el;
            for (int k = 1; k <= n; ++k) {
                // A cyclic shift, which keeps the direction of turning. With n = 4 and first = 3
                // the new nodes 1, 2, 3, 4 are the old 3, 4, 1, 2. The thicknesses have to move
                // along, or the element would be a different one.
                const auto from = static_cast<std::size_t>((k - 1 + first - 1) % n + 1), to = static_cast<std::size_t>(k);
                turned.x[to] = el.x[from], turned.y[to] = el.y[from], turned.z[to] = el.z[from], turned.t[to] = el.t[from];
            }
            const std::vector<double> w = kernel_vector(Kind::sw, turned, type);
            for (int k = 1; k <= n; ++k) {
                // The same shift again, to find the entries of v that belong to the node now
                // numbered k.
                const int orig = (k - 1 + first - 1) % n + 1;
                for (int i = 1; i <= 6; ++i)
                    EXPECT_NEAR(w[static_cast<std::size_t>(6 * (k - 1) + i)], v[static_cast<std::size_t>(6 * (orig - 1) + i)],
                                1e-14 * max_abs(v))
                        << "first node " << first << ", node " << k;
            }
        }
    }
}

// Turning about the global z axis (omega and alpha along z, P0 at z = 0),
// spatial elements get the x and y forces of their plane twins (times the
// depth for the prism) and none in z.
TEST_F(BodyForces, SpatialElementsTurningAboutZMatchThePlaneKernels)
{
    // Entry 0 is a filler. The quadrilateral takes nodes 1 to 4 and the triangle further down the
    // first three of them.
    const double x[5] = {0, 1.2, 3.1, 2.7, 0.9}, y[5] = {0, -0.4, 0.2, 1.9, 1.3};
    const double x0 = 0.5, y0 = -0.25, w = 1.3, alpha = -1.7, rho = 2.5, h = 0.6;
    // The axis u points down and the spatial kernels are given -alpha = 1.7, so the product is
    // again alpha = -1.7 about +z. Changing one sign alone would reverse their forces against the
    // plane ones.
    const double P0[3] = {x0, y0, 0.0}, omega[3] = {0.0, 0.0, w}, u[3] = {0.0, 0.0, -1.0};
    for (bool spin : {true, false}) {
        SCOPED_TRACE(spin ? "CF" : "RA");
        // -- 2DPN4 against a prism of 3DSOL8 of depth h --
        double plane[9], solid[25];
        double X[9], Y[9], Z[9];
        // The quadrilateral is the face z = h with nodes 1 to 4, and node k + 4 lies right below
        // node k, the order of the natural cube.
        for (int k = 1; k <= 4; ++k) {
            X[k] = X[k + 4] = x[k];
            Y[k] = Y[k + 4] = y[k];
            Z[k] = h;
            Z[k + 4] = 0.0;
        }
        if (spin) {
            cf_2DPN4(plane, x, y, rho, x0, y0, w);
            cf_3DSOL8(solid, X, Y, Z, rho, P0, omega);
        } else {
            ra_2DPN4(plane, x, y, rho, x0, y0, alpha);
            ra_3DSOL8(solid, X, Y, Z, rho, P0, u, -alpha);
        }
        for (int k = 1; k <= 4; ++k)
            for (int i = 0; i < 2; ++i) {
                // Adds node k and its partner k + 4, for k = 1 the entries 1 and 13. The two depth
                // functions sum to one, so what remains is the plane integral times h.
                const double s = solid[3 * (k - 1) + 1 + i] + solid[3 * (k + 3) + 1 + i];
                EXPECT_NEAR(s, h * plane[2 * (k - 1) + 1 + i], 1e-13 * std::fabs(h * plane[2 * (k - 1) + 1 + i]) + 1e-15)
                    << "3DSOL8 node " << k;
            }
        // Axis along z and forces across it: each z entry is expected to be exactly zero, with no
        // allowance for rounding.
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(solid[3 * k], 0.0) << "3DSOL8 z at node " << k;

        // -- 2DPS3 against a flat 3DSH3 in the plane z = 0, the same thicknesses --
        const double t[4] = {0, 0.02, 0.03, 0.025}, zt[4] = {0, 0, 0, 0};
        // Two components per node for the plane triangle and six for the shell, each with the
        // unused entry 0.
        double p3[7], s3[19];
        if (spin) {
            cf_2DPS3(p3, x, y, t, rho, x0, y0, w);
            cf_3DSH3(s3, x, y, zt, t, rho, P0, omega);
        } else {
            ra_2DPS3(p3, x, y, t, rho, x0, y0, alpha);
            ra_3DSH3(s3, x, y, zt, t, rho, P0, u, -alpha);
        }
        for (int k = 1; k <= 3; ++k) {
            for (int i = 0; i < 2; ++i)
                EXPECT_NEAR(s3[6 * (k - 1) + 1 + i], p3[2 * (k - 1) + 1 + i], 1e-13 * std::fabs(p3[2 * (k - 1) + 1 + i]) + 1e-16)
                    << "3DSH3 node " << k;
            // The force across the plane is held to rounding size; the moments of the shell are
            // not compared in this test.
            EXPECT_NEAR(s3[6 * (k - 1) + 3], 0.0, 1e-16);
        }

        // -- 2DTRUSS and 2DBEAM against 3DTRUSS and 3DBEAM (orientation node in the plane) --
        const double bx[4] = {0, 1.2, 3.1, 2.0}, by[4] = {0, -0.4, 0.2, 5.0}, bz[4] = {0, 0, 0, 0};
        // Both ends with 2 components for the plane truss, 3 for the spatial truss and the plane
        // beam, and 6 for the spatial beam, plus entry 0.
        double t2[5], t3[7], b2[7], b3[13];
        const double A = 0.3, E = 2e5, nu = 0.3, I = 0.01, f = 0.8;
        if (spin) {
            cf_2DTRUSS(t2, bx, by, A, rho, x0, y0, w);
            cf_3DTRUSS(t3, bx, by, bz, A, rho, P0, omega);
            cf_2DBEAM(b2, bx, by, E, nu, A, I, f, 3, 0, rho, x0, y0, w);
            cf_3DBEAM(b3, bx, by, bz, E, nu, A, I, 0.02, 0.03, f, 0.7, 3, 0, rho, P0, omega, 1, 1, nullptr);
        } else {
            ra_2DTRUSS(t2, bx, by, A, rho, x0, y0, alpha);
            ra_3DTRUSS(t3, bx, by, bz, A, rho, P0, u, -alpha);
            ra_2DBEAM(b2, bx, by, E, nu, A, I, f, 3, 0, rho, x0, y0, alpha);
            ra_3DBEAM(b3, bx, by, bz, E, nu, A, I, 0.02, 0.03, f, 0.7, 3, 0, rho, P0, u, -alpha, 1, 1, nullptr);
        }
        // Tolerances refer to the largest entry of the plane vector. For the beam that maximum is
        // taken over forces and moments together.
        const double tn = max_abs(std::vector<double>(t2, t2 + 5)), bn = max_abs(std::vector<double>(b2, b2 + 7));
        // k counts from 0 here, unlike in the loops above, so the entries of a node begin at 3k +
        // 1 or 6k + 1 without a subtraction.
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 2; ++i) {
                EXPECT_NEAR(t3[3 * k + 1 + i], t2[2 * k + 1 + i], 1e-14 * tn) << "3DTRUSS node " << k + 1;
                EXPECT_NEAR(b3[6 * k + 1 + i], b2[3 * k + 1 + i], 1e-13 * bn) << "3DBEAM node " << k + 1;
            }
            EXPECT_EQ(t3[3 * k + 3], 0.0);
            // The plane beam has its moment as the third entry of a node, the spatial beam as the
            // sixth.
            EXPECT_NEAR(b3[6 * k + 6], b2[3 * k + 3], 1e-13 * bn) << "3DBEAM moment z, node " << k + 1;
            // The z force and the moments about x and y have no counterpart in the plane and must
            // vanish, up to rounding measured by the plane vector.
            for (int i : {3, 4, 5})
                EXPECT_NEAR(b3[6 * k + i], 0.0, 1e-14 * bn) << "3DBEAM entry " << i << ", node " << k + 1;
        }
    }
}

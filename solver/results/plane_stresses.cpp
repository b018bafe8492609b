// solver/results/plane_stresses.cpp — the seven plane and axisymmetric
// stress kernels.
//
// Every kernel walks its points, forms the shape functions and their
// global derivatives there (isoparametric map for the quadrilaterals, the
// constant derivatives for the triangles), the strains from the nodal
// displacements and the stresses of its law.
#include "solver/results/plane_stresses.h"

#include "solver/frame/run_context.h"

namespace {

// Turns nodal displacements and temperatures into stresses, one evaluation point after another. A
// per-shape routine fills a Point with shape functions and global derivatives, then point_stresses
// sums the strains, applies the material law and returns the advanced output pointer, which the
// caller must feed into the next call. The form_stresses functions at the end pick the shape, the
// law and the temperature rule. Node arrays count from 1, while the constants c and the output
// count from 0.
constexpr int kMaxNodes = 8;

// Shape functions and their global derivatives at one point, 1-based.
struct Point {
    // Bounds the node loops in point_stresses, map_derivatives and interpolated, so it must be set
    // before they run.
    int n = 0;
    // Stays zero for the plane triangles, whose laws read only the derivatives.
    double N[kMaxNodes + 1] = {};
    double dx[kMaxNodes + 1] = {};
    double dy[kMaxNodes + 1] = {};
};

// Selects the layout of c as well as the formulas: the thermal factors sit at c[3] and c[4], but
// at c[4] and c[5] for plane strain, where c[3] is nu.
enum class Law { plane_stress, plane_strain, axisymmetric };

// Writes the stresses of one point from its shape functions, the nodal
// displacements and the temperature T at the point; returns the place
// behind them.
double *point_stresses(double *out, const Point &p, const double *u, const double *x, const double *c, double T,
                       Law law)
{
    double ex = 0.0, ey = 0.0, gxy = 0.0;
    for (int i = 1; i <= p.n; ++i) {
        // Displacements are interleaved from index 1, so node 3 reads u[5] and u[6].
        const double ux = u[2 * i - 1], uy = u[2 * i];
        ex += p.dx[i] * ux;
        ey += p.dy[i] * uy;
        // This is the full engineering shear, not half of it, which matches the modulus c[2] *
        // c[1] = E/(2(1 + nu)).
        gxy += p.dy[i] * ux + p.dx[i] * uy;
    }
    switch (law) {
    case Law::plane_stress: {
        const double th = T * c[3] * c[4];
        out[0] = c[2] * (ex + c[0] * ey) - th;
        out[1] = c[2] * (c[0] * ex + ey) - th;
        out[2] = c[2] * c[1] * gxy;
        return out + 3;
    }
    case Law::plane_strain: {
        const double th = T * c[4] * c[5];
        out[0] = c[2] * (ex + c[0] * ey) - th;
        out[1] = c[2] * (c[0] * ex + ey) - th;
        // Both in-plane stresses already have th taken off, so 2 th restores their mechanical sum
        // before nu is applied. The result equals nu (sxx + syy) - E alpha T.
        out[2] = c[3] * (out[0] + out[1] + 2.0 * th) - th;
        out[3] = c[2] * c[1] * gxy;
        return out + 4;
    }
    case Law::axisymmetric: {
        // -- the hoop strain, on the axis from the radial derivatives --
        double r = 0.0;
        for (int i = 1; i <= p.n; ++i)
            r += p.N[i] * x[i];
        if (r < 0.0)
            r = 0.0;
        double et = 0.0;
        // On the axis N/r would become 0/0, so the limit du/dr replaces u/r. Example: nodes (0,
        // 0), (2, 0), (0, 1) with only node 2 moving 0.002 outwards give 0.001 at the centre (N/r
        // = 0.5) and also on the axis (dx[2] = 0.5).
        for (int i = 1; i <= p.n; ++i)
            et += (r <= 1e-6 ? p.dx[i] : p.N[i] / r) * u[2 * i - 1];
        const double a = c[0], th = T * c[3] * c[4];
        out[0] = c[2] * (ex + a * et + a * ey) - th;
        out[1] = c[2] * (a * ex + a * et + ey) - th;
        out[2] = c[2] * c[1] * gxy;
        // The hoop stress goes last, after the shear, so the first three values keep the order of
        // the plane stress output.
        out[3] = c[2] * (a * ex + et + a * ey) - th;
        return out + 4;
    }
    }
    // Not reached for the three laws, since each case returns.
    return out;
}

// The global derivatives of a linear triangle (the same at every point).
void triangle_derivatives(Point &p, const double *x, const double *y)
{
    // Twice the signed area. Reversing the node order flips this sign together with the
    // differences below, so the derivatives keep their values. Nodes (0, 0), (2, 0), (0, 1) give
    // det = 2 and dx = -0.5, 0.5, 0.
    const double det = (x[2] - x[1]) * (y[3] - y[1]) - (x[3] - x[1]) * (y[2] - y[1]);
    p.n = 3;
    p.dx[1] = (y[2] - y[3]) / det;
    p.dx[2] = (y[3] - y[1]) / det;
    p.dx[3] = (y[1] - y[2]) / det;
    p.dy[1] = (x[3] - x[2]) / det;
    p.dy[2] = (x[1] - x[3]) / det;
    p.dy[3] = (x[2] - x[1]) / det;
}

// Sets only N; n and the derivatives must come from triangle_derivatives.
void triangle_functions(Point &p, double a, double b)
{
    p.N[1] = 1.0 - a - b;
    p.N[2] = a;
    p.N[3] = b;
}

// Global derivatives from the natural ones through the Jacobian of the map.
void map_derivatives(Point &p, const double *dxi, const double *deta, const double *x, const double *y)
{
    double xxi = 0.0, yxi = 0.0, xeta = 0.0, yeta = 0.0;
    for (int i = 1; i <= p.n; ++i) {
        xxi += dxi[i] * x[i];
        yxi += dxi[i] * y[i];
        xeta += deta[i] * x[i];
        yeta += deta[i] * y[i];
    }
    // Determinant of the 2 x 2 Jacobian; the loop below applies its inverse to each node's natural
    // derivatives. A shift of all coordinates drops out, because the natural derivatives sum to
    // zero over the nodes.
    const double det = xxi * yeta - yxi * xeta;
    for (int i = 1; i <= p.n; ++i) {
        p.dx[i] = (yeta * dxi[i] - yxi * deta[i]) / det;
        p.dy[i] = (xxi * deta[i] - xeta * dxi[i]) / det;
    }
}

// Entry 0 is padding. The tables serve both as node signs in the shape functions and as the
// evaluation points.
constexpr double kQuadXi[5] = {0.0, 1.0, -1.0, -1.0, 1.0};
constexpr double kQuadEta[5] = {0.0, 1.0, 1.0, -1.0, -1.0};

Point quad4_point(double xi, double eta, const double *x, const double *y)
{
    Point p;
    p.n = 4;
    double dxi[5], deta[5];
    for (int i = 1; i <= 4; ++i) {
        const double a = 1.0 + xi * kQuadXi[i], b = 1.0 + eta * kQuadEta[i];
        // At node k its own product is 2 * 2 / 4 = 1 and the others vanish, so interpolation there
        // returns T[k] itself.
        p.N[i] = a * b / 4.0;
        dxi[i] = kQuadXi[i] * b / 4.0;
        deta[i] = kQuadEta[i] * a / 4.0;
    }
    map_derivatives(p, dxi, deta, x, y);
    return p;
}

// Corners must stay at 1 to 4 and mid-sides at 5 to 8, because quad8_point chooses its formula by
// index.
constexpr double kQuad8Xi[9] = {0.0, 1.0, -1.0, -1.0, 1.0, 0.0, -1.0, 0.0, 1.0};
constexpr double kQuad8Eta[9] = {0.0, 1.0, 1.0, -1.0, -1.0, 1.0, 0.0, -1.0, 0.0};

Point quad8_point(double xi, double eta, const double *x, const double *y)
{
    Point p;
    p.n = 8;
    double dxi[9], deta[9];
    for (int i = 1; i <= 8; ++i) {
        const double xs = kQuad8Xi[i], es = kQuad8Eta[i];
        const double a = xi * xs, b = eta * es;
        if (i <= 4) {
            // The last factor makes the corner function vanish at the mid-side nodes. At the
            // centre each corner gives -1/4 and each mid-side 1/2, which still sums to 1.
            p.N[i] = (1.0 + a) * (1.0 + b) * (a + b - 1.0) / 4.0;
            dxi[i] = xs * (1.0 + b) * (2.0 * a + b) / 4.0;
            deta[i] = es * (1.0 + a) * (a + 2.0 * b) / 4.0;
        } else if (xs == 0.0) {
            // Nodes 5 and 7, in the middle of the sides along xi. The exact comparison with 0.0
            // works because xs is a table constant.
            p.N[i] = (1.0 - xi * xi) * (1.0 + b) / 2.0;
            dxi[i] = -xi * (1.0 + b);
            deta[i] = es * (1.0 - xi * xi) / 2.0;
        } else {
            p.N[i] = (1.0 - eta * eta) * (1.0 + a) / 2.0;
            dxi[i] = xs * (1.0 - eta * eta) / 2.0;
            deta[i] = -eta * (1.0 + a);
        }
    }
    map_derivatives(p, dxi, deta, x, y);
    return p;
}

// Needs p.N filled; a null T gives 0, which removes the thermal term.
double interpolated(const Point &p, const double *T)
{
    if (!T)
        return 0.0;
    double t = 0.0;
    for (int i = 1; i <= p.n; ++i)
        t += p.N[i] * T[i];
    return t;
}

// Triangles with the thermal temperature of the nodes and their mean.
void triangle_stresses(double *values, const double *u, const double *x, const double *y, const double *c,
                       const double *T, Law law)
{
    Point p;
    // Once is enough: the strains are constant, so the four points can differ only in temperature.
    triangle_derivatives(p, x, y);
    double *out = values;
    for (int k = 1; k <= 4; ++k) {
        // Picked directly from the nodes, since N is not formed here and interpolated would return
        // 0.
        const double t = !T ? 0.0 : k <= 3 ? T[k] : (T[1] + T[2] + T[3]) / 3.0;
        out = point_stresses(out, p, u, x, c, t, law);
    }
}

// Quadrilaterals: nodes 1 to 4, then the centre; mean temperature when asked.
void quad4_stresses(double *values, const double *u, const double *x, const double *y, const double *c,
                    const double *T, Law law, bool mean_temperature)
{
    double *out = values;
    for (int k = 1; k <= 5; ++k) {
        const double xi = k <= 4 ? kQuadXi[k] : 0.0, eta = k <= 4 ? kQuadEta[k] : 0.0;
        const Point p = quad4_point(xi, eta, x, y);
        // Without temperatures the second branch is taken and returns 0, so T is never read
        // through a null pointer.
        const double t = mean_temperature && T ? (T[1] + T[2] + T[3] + T[4]) / 4.0 : interpolated(p, T);
        out = point_stresses(out, p, u, x, c, t, law);
    }
}

} // namespace

void form_stresses_2DPS3(double *values, const double *u, const double *x, const double *y, const double *c,
                         const double *T)
{
    triangle_stresses(values, u, x, y, c, T, Law::plane_stress);
}

void form_stresses_2DPN3(double *values, const double *u, const double *x, const double *y, const double *c,
                         const double *T)
{
    triangle_stresses(values, u, x, y, c, T, Law::plane_strain);
}

void form_stresses_2DPS4(double *values, const double *u, const double *x, const double *y, const double *c,
                         const double *T)
{
    // The only kernel here that reads the mean temperature option; the other two bilinear ones
    // always interpolate.
    quad4_stresses(values, u, x, y, c, T, Law::plane_stress, solver_options.thav != 0);
}

void form_stresses_2DPN4(double *values, const double *u, const double *x, const double *y, const double *c,
                         const double *T)
{
    quad4_stresses(values, u, x, y, c, T, Law::plane_strain, false);
}

void form_stresses_2DPS8(double *values, const double *u, const double *x, const double *y, const double *c,
                         const double *T)
{
    double *out = values;
    for (int k = 1; k <= 9; ++k) {
        // Point 9 is the centre, beyond the node entries of the tables.
        const double xi = k <= 8 ? kQuad8Xi[k] : 0.0, eta = k <= 8 ? kQuad8Eta[k] : 0.0;
        const Point p = quad8_point(xi, eta, x, y);
        out = point_stresses(out, p, u, x, c, interpolated(p, T), Law::plane_stress);
    }
}

void form_stresses_AXSOL3(double *values, const double *u, const double *x, const double *y, const double *c,
                          const double *T)
{
    static const double a[4] = {0.0, 1.0, 0.0, 0.33333333333};
    static const double b[4] = {0.0, 0.0, 1.0, 0.3333333333};
    Point p;
    // The derivatives hold for the whole triangle, but N must be refreshed per point because the
    // radius, the hoop strain and the temperature depend on it.
    triangle_derivatives(p, x, y);
    double *out = values;
    for (int k = 0; k < 4; ++k) {
        triangle_functions(p, a[k], b[k]);
        out = point_stresses(out, p, u, x, c, interpolated(p, T), Law::axisymmetric);
    }
}

void form_stresses_AXSOL4(double *values, const double *u, const double *x, const double *y, const double *c,
                          const double *T)
{
    // x must hold true radii here, not centred coordinates, because the hoop strain divides by the
    // interpolated r.
    quad4_stresses(values, u, x, y, c, T, Law::axisymmetric, false);
}

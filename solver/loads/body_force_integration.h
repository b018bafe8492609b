// solver/loads/body_force_integration.h — the integration loops of the
// body-force kernels (self weight, centrifugal and rotational acceleration):
// consistent nodal forces of a force density rho a(X) over an element, with
// a(X) the kind's acceleration at the point.
//
// A kernel hands in its own rule (points and weights, the self-weight
// family from integration_rules.h, the centrifugal and rotational-
// acceleration families from their own copies), its shape (a callable that
// fills N[1..n] at a point and returns the signed det J) and its
// acceleration (a callable that fills a[0..dim-1] at X).  Per point, in the
// order of the rule:
//   f = rho w |det J| (x t(p) for plane stress, x 2 pi r(p) axisymmetric),
//   node k receives N_k f a_i in each direction i.
// Nothing is allocated; element arrays are 1-based.
#pragma once

#include <cmath>
#include <cstdio>

#include "solver/frame/messages.h"
#include "solver/loads/integration_rules.h"

// One point of a rule in natural coordinates (c unused by plane shapes) and
// its weight (the product of the rule's weights, 1.0 for the 2-point Gauss
// rule whose weights are not stored).
struct BodyPoint {
    double a, b, c, w;
};

// Upper bound of the points of one rule (3 x 3 x 3 Gauss).
inline constexpr int kMaxBodyPoints = 27;

// -- element shapes: N[1..n] at a point and the signed det J --

struct TriangleShape {   // 3 nodes, constant det J
    const double *x, *y;
    double operator()(double a, double b, double, double *N) const
    {
        shape_triangle3(a, b, N);
        return triangle_jacobian(x, y);
    }
};

struct Quad4Shape {
    const double *x, *y;
    double operator()(double a, double b, double, double *N) const
    {
        double dNa[5], dNb[5];
        shape_quad4(a, b, N, dNa, dNb);
        return plane_jacobian(4, dNa, dNb, x, y);
    }
};

struct Quad8Shape {
    const double *x, *y;
    double operator()(double a, double b, double, double *N) const
    {
        double dNa[9], dNb[9];
        shape_quad8(a, b, N, dNa, dNb);
        return plane_jacobian(8, dNa, dNb, x, y);
    }
};

struct TetraShape {   // 4 nodes, constant det J
    const double *x, *y, *z;
    double operator()(double a, double b, double c, double *N) const
    {
        shape_tetra4(a, b, c, N);
        return tetra_jacobian(x, y, z);
    }
};

struct WedgeShape {   // 6 nodes
    const double *x, *y, *z;
    double operator()(double a, double b, double c, double *N) const
    {
        double d2[7], d3[7], dc[7];
        shape_wedge6(a, b, c, N, d2, d3, dc);
        return solid_jacobian(6, d2, d3, dc, x, y, z);
    }
};

struct HexaShape {   // 8 nodes
    const double *x, *y, *z;
    double operator()(double a, double b, double c, double *N) const
    {
        double da[9], db[9], dc[9];
        shape_hexa8(a, b, c, N, da, db, dc);
        return hexa8_jacobian(da, db, dc, x, y, z);
    }
};

// body_force_vector: v[1 .. n dim] of an n-node element (n <= 20) with dim
// translations per node; x, y and, for dim 3, z [1..n] (for axisymmetric
// elements x is the radius r); t [1..n] nodal thicknesses or null (unit
// thickness); axisymmetric multiplies by 2 pi times the interpolated radius.
template <class Shape, class Accel>
void body_force_vector(double *v, int n, int dim, const double *x, const double *y, const double *z,
                       const double *t, bool axisymmetric, double rho, const BodyPoint *points, int npoints,
                       Shape shape, Accel accel)
{
    for (int i = 1; i <= n * dim; ++i)
        v[i] = 0.0;
    double N[21];
    for (int p = 0; p < npoints; ++p) {
        const BodyPoint &pt = points[p];
        const double detJ = shape(pt.a, pt.b, pt.c, N);
        double X = 0.0, Y = 0.0, Z = 0.0;
        for (int k = 1; k <= n; ++k) {
            X += N[k] * x[k];
            Y += N[k] * y[k];
            if (dim == 3)
                Z += N[k] * z[k];
        }
        double acc[3] = {0.0, 0.0, 0.0};
        accel(X, Y, Z, acc);
        double f = rho * pt.w * std::fabs(detJ);
        if (t) {
            double tp = 0.0;
            for (int k = 1; k <= n; ++k)
                tp += N[k] * t[k];
            f *= tp;
        }
        if (axisymmetric)
            f *= load_rules::kTwoPi * X;
        for (int k = 1; k <= n; ++k)
            for (int i = 0; i < dim; ++i)
                v[(k - 1) * dim + 1 + i] += N[k] * f * acc[i];
    }
}

// shell_body_force_vector: v[1 .. 6n] of a flat 3DSH3 (n = 3) or 3DSH4
// (n = 4): element axes from nodes 1, 2, 3 (shell_local_axes); the
// Jacobian from the in-plane coordinates (ex . X_k, ey . X_k), node 4 of a
// warped element thus projected; X at the point from the spatial
// coordinates; each point force resolved along ex, ey, ez and summed per
// node, then turned back to global components; rotations 0.  Invalid axes
// stop the run with "message from '<routine>': invalid local axes".
template <class Accel>
void shell_body_force_vector(double *v, int n, const double *x, const double *y, const double *z,
                             const double *t, double rho, const BodyPoint *points, int npoints, Accel accel,
                             const char *routine)
{
    // -- element axes, in-plane coordinates --
    double ex[3], ey[3], ez[3], xl[5], yl[5];
    shell_plane_frame(n, x, y, z, routine, ex, ey, ez, xl, yl);
    // -- points: local forces per node --
    double local[5][3] = {};
    double N[5];
    for (int p = 0; p < npoints; ++p) {
        const BodyPoint &pt = points[p];
        const double detJ =
            n == 3 ? TriangleShape{xl, yl}(pt.a, pt.b, 0.0, N) : Quad4Shape{xl, yl}(pt.a, pt.b, 0.0, N);
        double X = 0.0, Y = 0.0, Z = 0.0, tp = 0.0;
        for (int k = 1; k <= n; ++k) {
            X += N[k] * x[k];
            Y += N[k] * y[k];
            Z += N[k] * z[k];
            tp += N[k] * t[k];
        }
        double acc[3] = {0.0, 0.0, 0.0};
        accel(X, Y, Z, acc);
        const double al[3] = {acc[0] * ex[0] + acc[1] * ex[1] + acc[2] * ex[2],
                              acc[0] * ey[0] + acc[1] * ey[1] + acc[2] * ey[2],
                              acc[0] * ez[0] + acc[1] * ez[1] + acc[2] * ez[2]};
        const double f = rho * pt.w * std::fabs(detJ) * tp;
        for (int k = 1; k <= n; ++k)
            for (int i = 0; i < 3; ++i)
                local[k][i] += N[k] * f * al[i];
    }
    // -- back to global components; no rotational load --
    for (int k = 1; k <= n; ++k) {
        double *node = v + 6 * (k - 1);
        for (int i = 0; i < 3; ++i)
            node[1 + i] = ex[i] * local[k][0] + ey[i] * local[k][1] + ez[i] * local[k][2];
        node[4] = node[5] = node[6] = 0.0;
    }
}

// bar_body_force_vector: v[1 .. 2 dim] of a bar of length L whose load
// intensity varies linearly from q1 at node 1 to q2 at node 2 (dim
// components each): node k receives sum over the two Gauss points +-s of
// N_k (N1 q1 + N2 q2) L/2, that is L (2 q1 + q2) / 6 and L (q1 + 2 q2) / 6.
inline void bar_body_force_vector(double *v, int dim, double L, const double *q1, const double *q2, double s)
{
    const double J = L * 0.5;
    for (int i = 1; i <= 2 * dim; ++i)
        v[i] = 0.0;
    const double points[2] = {s, -s};
    for (double sp : points) {
        const double N1 = (1.0 - sp) * 0.5, N2 = (1.0 + sp) * 0.5;
        for (int i = 0; i < dim; ++i) {
            const double q = N1 * q1[i] + N2 * q2[i];
            v[1 + i] += N1 * q * J;
            v[1 + dim + i] += N2 * q * J;
        }
    }
}

// -- rule point lists (out holds at least kMaxBodyPoints points) --

// Tensor products of a one-dimensional rule of n points (weights w, or null
// for weights of 1 that are not multiplied in) in two or three directions,
// the first direction outermost.  Return the number of points.
inline int line_product_points(BodyPoint *out, const double *s, const double *w, int n, int directions)
{
    int np = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (directions == 2) {
                out[np++] = {s[i], s[j], 0.0, w ? w[i] * w[j] : 1.0};
                continue;
            }
            for (int k = 0; k < n; ++k)
                out[np++] = {s[i], s[j], s[k], w ? w[i] * w[j] * w[k] : 1.0};
        }
    return np;
}

// Points (L2, L3, weight) of a triangle rule.
inline int triangle_points(BodyPoint *out, const double (*rule)[3], int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = {rule[i][0], rule[i][1], 0.0, rule[i][2]};
    return n;
}

// A triangle rule times a line rule across the wedge (c), triangle points
// outermost.
inline int wedge_points(BodyPoint *out, const double (*rule)[3], int ntri, const double *s, const double *w, int n)
{
    int np = 0;
    for (int i = 0; i < ntri; ++i)
        for (int j = 0; j < n; ++j)
            out[np++] = {rule[i][0], rule[i][1], s[j], w ? rule[i][2] * w[j] : rule[i][2]};
    return np;
}

// Points (L2, L3, L4, weight) of a tetrahedron rule.
inline int tetra_points(BodyPoint *out, const double (*rule)[4], int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = {rule[i][0], rule[i][1], rule[i][2], rule[i][3]};
    return n;
}

// solver/results/nonlinear_stresses.cpp — second Piola-Kirchhoff and Cauchy
// stresses of the large-deformation elements, point by point from the
// displacement gradients.
#include "solver/results/nonlinear_stresses.h"

#include "solver/elements/plane8_element.h"
#include "solver/elements/quadratic_solids.h"
#include "solver/elements/solid_kernels.h"
#include "solver/results/solid_stresses.h"

namespace {

// The solid's stresses at one point from its natural derivatives.
double *solid_point(double *out, int n, const double *dxi, const double *deta, const double *dzeta,
                    const double *x, const double *y, const double *z, const double *uu, const double *vv,
                    const double *ww, double ca, double cb, double c, std::int32_t kind)
{
    // Nodal arrays count from 1, so 21 entries cover the 20-node solid as well as the 15-node one.
    double dx[21], dy[21], dz[21], g[9], det;
    // The gradients refer to whatever x, y, z the caller passed; nothing here converts between
    // configurations, so the coordinates must already match kind.
    derivations_3DSOL(n, x, y, z, uu, vv, ww, dxi, deta, dzeta, dx, dy, dz, &g[0], &g[1], &g[2], &g[3], &g[4],
                      &g[5], &g[6], &g[7], &g[8], &det);
    if (kind == 1)
        form_stresses_green_3DSOL(g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], ca, cb, c, &out[0], &out[1],
                                  &out[2], &out[3], &out[4], &out[5]);
    else
        form_stresses_gradient_3DSOL(g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], 0.0, ca, cb, c, 0.0, 0,
                                     &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]);
    // Handing back the advanced pointer lets the callers chain points: point p, counted from 0,
    // fills values[6p] to values[6p + 5].
    return out + 6;
}

// The displacement components of n nodes as three arrays [1..n].
void split(const double *u, int n, double *uu, double *vv, double *ww)
{
    // Both sides count from 1, so u[0] is never read; node 2, for example, comes from u[4], u[5]
    // and u[6].
    for (int i = 1; i <= n; ++i) {
        uu[i] = u[3 * i - 2];
        vv[i] = u[3 * i - 1];
        ww[i] = u[3 * i];
    }
}

} // namespace

void form_stresses_geoNL_2DPS8(double *values, const double *u, const double *x, const double *y, double nu,
                               double g, double e, std::int32_t kind)
{
    // The order of this table is the order of the output: corners, midsides, then the centre,
    // whose three stresses land in values[24] to values[26].
    const double points[9][2] = {{1.0, 1.0},  {-1.0, 1.0}, {-1.0, -1.0}, {1.0, -1.0}, {0.0, 1.0},
                                 {-1.0, 0.0}, {0.0, -1.0}, {1.0, 0.0},   {0.0, 0.0}};
    // Green-Lagrange strain adds the quadratic half, Euler-Almansi subtracts it. With ux = 0.1 and
    // the other gradients zero, exx becomes 0.105 for kind 1 and 0.095 otherwise.
    const double sign = kind == 1 ? 1.0 : -1.0;   // quadratic terms added or subtracted
    double *out = values;
    for (const auto &p : points) {
        double N[9], dx[9], dy[9];
        plane8_geometry(p[0], p[1], x, y, N, dx, dy);
        double ux = 0.0, uy = 0.0, vx = 0.0, vy = 0.0;
        for (int i = 1; i <= 8; ++i) {
            ux += dx[i] * u[2 * i - 1];
            uy += dy[i] * u[2 * i - 1];
            vx += dx[i] * u[2 * i];
            vy += dy[i] * u[2 * i];
        }
        const double exx = ux + sign * 0.5 * (ux * ux + vx * vx);
        const double eyy = vy + sign * 0.5 * (uy * uy + vy * vy);
        // This is the engineering shear, twice the tensor component, hence no factor 0.5 on the
        // quadratic part; g * e below reduces to E / (2 (1 + nu)), the matching shear modulus.
        const double gxy = uy + vx + sign * (ux * uy + vx * vy);
        out[0] = e * (exx + nu * eyy);
        out[1] = e * (nu * exx + eyy);
        out[2] = g * e * gxy;
        out += 3;
    }
}

void form_stresses_geoNL_3DSOL15(double *values, const double *u, const double *x, const double *y,
                                 const double *z, double ca, double cb, double c, std::int32_t kind)
{
    // The displacements are split once before the loop, since every point uses the same nodal
    // values.
    double uu[16], vv[16], ww[16];
    split(u, 15, uu, vv, ww);
    double *out = values;
    for (const auto &p : kSolid15Points) {
        double N[16], dp[16], dq[16], dc[16];
        shapefunctions_3DSOL15(p[0], p[1], p[2], N, dp, dq, dc);
        out = solid_point(out, 15, dp, dq, dc, x, y, z, uu, vv, ww, ca, cb, c, kind);
    }
}

void form_stresses_geoNL_3DSOL20(double *values, const double *u, const double *x, const double *y,
                                 const double *z, double ca, double cb, double c, std::int32_t kind)
{
    double uu[21], vv[21], ww[21];
    split(u, 20, uu, vv, ww);
    double *out = values;
    // The 162 values correspond to 27 points of six stresses, written in table order.
    for (const auto &p : kSolid20Points) {
        double N[21], dxi[21], deta[21], dzeta[21];
        shapefunctions_3DSOL20(p[0], p[1], p[2], N, dxi, deta, dzeta);
        out = solid_point(out, 20, dxi, deta, dzeta, x, y, z, uu, vv, ww, ca, cb, c, kind);
    }
}

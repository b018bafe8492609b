// solver/loads/temperature_loads.cpp — the 14 th_ kernels, the point
// routine of the 3DSOL8 incompatible modes and th_element.
//
// The continuum kernels share two integration loops (plane and solid) that
// form the gradients as cofactors (det J times grad N) and multiply by the
// sign of det J, which is |det J| grad N without a division; the 3DSOL8
// adds its mode loads and condenses them with the blocks the element
// library's point stiffness forms.  Nothing is allocated.
#include "solver/loads/temperature_loads.h"

#include <cmath>
#include <cstdio>

#include "solver/elements/element_types.h"
#include "solver/elements/hexa_solids.h"
#include "solver/elements/solid_kernels.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/loads/beam_releases.h"
#include "solver/loads/body_force_integration.h"
#include "solver/loads/element_load_assembly.h"
#include "solver/loads/integration_rules.h"

namespace {

// Mean temperatures of "-thav": the sum of the node values times these.
constexpr double kQuarter = 0.25;
constexpr double kSixth = 0.16666666666666666;
constexpr double kThird = 0.3333333333333333;

// Radii at or below this use the limit of N/r on the axis.
constexpr double kAxisRadius = 1e-6;

[[noreturn]] void stop_zero_length(const char *routine)
{
    char text[120];
    std::snprintf(text, sizeof text, "error in '%s': element with ZERO length", routine);
    stop_with_error(text);
}

// The mean of "-thav", or null to interpolate: sum T[1..n] x factor when
// the option is on and the kernel takes it.
const double *mean_temperature(bool takes_mean, const double *T, int n, double factor, double *store)
{
    if (!takes_mean || solver_options.thav == 0)
        return nullptr;
    double sum = 0.0;
    for (int k = 1; k <= n; ++k)
        sum += T[k];
    *store = sum * factor;
    return store;
}

double interpolated(const double *N, const double *values, int n)
{
    double s = 0.0;
    for (int k = 1; k <= n; ++k)
        s += N[k] * values[k];
    return s;
}

// Bar: -N e at node 1, +N e at node 2 (dim components per node, the node
// blocks stride apart: 2, 3 or, for beams, 3 and 6), other entries 0.
void bar_thermal_vector(double *v, int dim, int stride, const double *x, const double *y, const double *z,
                        const double *T, double A, double E, double alpha, const char *routine)
{
    const double d[3] = {x[2] - x[1], y[2] - y[1], z ? z[2] - z[1] : 0.0};
    const double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (L == 0.0)   // job data: coincident nodes
        stop_zero_length(routine);
    const double N = E * A * alpha * (T[1] + T[2]) * 0.5;
    for (int i = 1; i <= 2 * stride; ++i)
        v[i] = 0.0;
    for (int i = 0; i < dim; ++i) {
        v[1 + i] = -N * d[i] / L;
        v[stride + 1 + i] = N * d[i] / L;
    }
}

// The plane integration loop: v[1 .. 2n] = sum_p w s(p) sign(det J)
// cof grad N_k; axisymmetric adds the hoop term and the factor 2 pi r.
// mean: the temperature of every point, or null to interpolate; t null:
// unit thickness.
template <class Shape>
void plane_thermal_vector(double *v, int n, const double *x, const double *y, const double *T, const double *t,
                          bool axisymmetric, double alpha, double Ep, const BodyPoint *points, int npoints,
                          const double *mean, Shape shape)
{
    for (int i = 1; i <= 2 * n; ++i)
        v[i] = 0.0;
    double N[5], dNa[5], dNb[5];
    for (int p = 0; p < npoints; ++p) {
        const BodyPoint &pt = points[p];
        shape(pt.a, pt.b, N, dNa, dNb);
        double xa = 0.0, ya = 0.0, xb = 0.0, yb = 0.0;
        for (int k = 1; k <= n; ++k) {
            xa += dNa[k] * x[k];
            ya += dNa[k] * y[k];
            xb += dNb[k] * x[k];
            yb += dNb[k] * y[k];
        }
        const double det = xa * yb - ya * xb;
        if (det == 0.0)   // a collapsed point carries no strain
            continue;
        const double sign = det > 0.0 ? 1.0 : -1.0;
        double s = Ep * alpha * (mean ? *mean : interpolated(N, T, n)) * pt.w;
        if (t)
            s *= interpolated(N, t, n);
        double r = 0.0;
        if (axisymmetric) {
            r = interpolated(N, x, n);
            if (!(r > 0.0))   // negative or not a number: on the axis
                r = 0.0;
            s *= load_rules::kTwoPi * r;
        }
        for (int k = 1; k <= n; ++k) {
            double gx = sign * (yb * dNa[k] - ya * dNb[k]);
            const double gy = sign * (xa * dNb[k] - xb * dNa[k]);
            if (axisymmetric) {
                if (r > kAxisRadius)
                    gx += std::fabs(det) * N[k] / r;   // hoop strain
                else
                    gx *= 2.0;   // its limit on the axis
            }
            v[2 * k - 1] += s * gx;
            v[2 * k] += s * gy;
        }
    }
}

// The cofactor matrix C of the Jacobian J (rows a, b, c; columns x, y, z)
// of an n-node solid at a point: cof grad N = C^T dN_natural.  Returns det J.
double solid_cofactors(int n, const double *dNa, const double *dNb, const double *dNc, const double *x,
                       const double *y, const double *z, double C[3][3])
{
    const double *d[3] = {dNa, dNb, dNc};
    const double *q[3] = {x, y, z};
    double J[3][3];
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            J[r][s] = interpolated(d[r], q[s], n);
    C[0][0] = J[1][1] * J[2][2] - J[1][2] * J[2][1];
    C[0][1] = J[1][2] * J[2][0] - J[1][0] * J[2][2];
    C[0][2] = J[1][0] * J[2][1] - J[1][1] * J[2][0];
    C[1][0] = J[0][2] * J[2][1] - J[0][1] * J[2][2];
    C[1][1] = J[0][0] * J[2][2] - J[0][2] * J[2][0];
    C[1][2] = J[0][1] * J[2][0] - J[0][0] * J[2][1];
    C[2][0] = J[0][1] * J[1][2] - J[0][2] * J[1][1];
    C[2][1] = J[0][2] * J[1][0] - J[0][0] * J[1][2];
    C[2][2] = J[0][0] * J[1][1] - J[0][1] * J[1][0];
    return J[0][0] * C[0][0] + J[0][1] * C[0][1] + J[0][2] * C[0][2];
}

// g = C^T (da, db, dc): det J times the global gradient.
void cofactor_gradient(const double C[3][3], double da, double db, double dc, double *g)
{
    for (int i = 0; i < 3; ++i)
        g[i] = C[0][i] * da + C[1][i] * db + C[2][i] * dc;
}

// -- solid shapes: N and the natural derivatives [1..n] at a point --

struct SolidTetra {
    void operator()(double a, double b, double c, double *N, double *da, double *db, double *dc) const
    {
        shape_tetra4(a, b, c, N);
        for (int k = 1; k <= 4; ++k)
            da[k] = db[k] = dc[k] = 0.0;
        da[1] = db[1] = dc[1] = -1.0;
        da[2] = db[3] = dc[4] = 1.0;
    }
};

struct SolidWedge {
    void operator()(double a, double b, double c, double *N, double *da, double *db, double *dc) const
    {
        shape_wedge6(a, b, c, N, da, db, dc);
    }
};

struct SolidHexa {
    void operator()(double a, double b, double c, double *N, double *da, double *db, double *dc) const
    {
        shape_hexa8(a, b, c, N, da, db, dc);
    }
};

// The solid integration loop: v[1 .. 3n] = sum_p w E' alpha T(p)
// sign(det J) C^T dN_k.
template <class Shape>
void solid_thermal_vector(double *v, int n, const double *x, const double *y, const double *z, const double *T,
                          double alpha, double Ep, const BodyPoint *points, int npoints, const double *mean,
                          Shape shape)
{
    for (int i = 1; i <= 3 * n; ++i)
        v[i] = 0.0;
    double N[9], da[9], db[9], dc[9], C[3][3], g[3];
    for (int p = 0; p < npoints; ++p) {
        const BodyPoint &pt = points[p];
        shape(pt.a, pt.b, pt.c, N, da, db, dc);
        const double det = solid_cofactors(n, da, db, dc, x, y, z, C);
        if (det == 0.0)   // a collapsed point carries no strain
            continue;
        const double s = Ep * alpha * (mean ? *mean : interpolated(N, T, n)) * pt.w * (det > 0.0 ? 1.0 : -1.0);
        for (int k = 1; k <= n; ++k) {
            cofactor_gradient(C, da[k], db[k], dc[k], g);
            for (int i = 0; i < 3; ++i)
                v[3 * k - 2 + i] += s * g[i];
        }
    }
}

// Shells: the plane-stress loop in the element plane, turned back to
// global; rotations 0.
void shell_thermal_vector(double *v, int n, const double *x, const double *y, const double *z, const double *T,
                          const double *t, double alpha, double Ep, double mean_factor, const char *routine)
{
    double ex[3], ey[3], ez[3], xl[5], yl[5];
    shell_plane_frame(n, x, y, z, routine, ex, ey, ez, xl, yl);
    BodyPoint p[kMaxBodyPoints];
    double mean_store, local[9];
    const double *mean = mean_temperature(true, T, n, mean_factor, &mean_store);
    if (n == 3) {
        const int np = triangle_points(p, load_rules::kTriangle4, 4);
        plane_thermal_vector(local, 3, xl, yl, T, t, false, alpha, Ep, p, np, mean, Triangle3Derivatives{});
    } else {
        const int np = line_product_points(p, load_rules::kGauss2, nullptr, 2, 2);
        plane_thermal_vector(local, 4, xl, yl, T, t, false, alpha, Ep, p, np, mean, Quad4Derivatives{});
    }
    for (int k = 1; k <= n; ++k) {
        double *node = v + 6 * (k - 1);
        for (int i = 0; i < 3; ++i)
            node[1 + i] = ex[i] * local[2 * k - 1] + ey[i] * local[2 * k];
        node[4] = node[5] = node[6] = 0.0;
    }
}

int gauss2x2(BodyPoint *p) { return line_product_points(p, load_rules::kGauss2, nullptr, 2, 2); }
int gauss2x2x2(BodyPoint *p) { return line_product_points(p, load_rules::kGauss2, nullptr, 2, 3); }
int triangle4(BodyPoint *p) { return triangle_points(p, load_rules::kTriangle4, 4); }

} // namespace

// ---------------------------------------------------------------- bars, beams

void th_2DTRUSS(double *v, const double *x, const double *y, const double *T, double A, double E, double alpha)
{
    bar_thermal_vector(v, 2, 2, x, y, nullptr, T, A, E, alpha, "th_2DTRUSS");
}

void th_3DTRUSS(double *v, const double *x, const double *y, const double *z, const double *T, double A, double E,
                double alpha)
{
    bar_thermal_vector(v, 3, 3, x, y, z, T, A, E, alpha, "th_3DTRUSS");
}

void th_2DBEAM(double *v, const double *x, const double *y, const double *T, double A, double E, double alpha)
{
    bar_thermal_vector(v, 2, 3, x, y, nullptr, T, A, E, alpha, "th_2DBEAM");
}

void th_3DBEAM(double *v, const double *x, const double *y, const double *z, const double *T, double A, double E,
               double alpha)
{
    bar_thermal_vector(v, 3, 6, x, y, z, T, A, E, alpha, "th_3DBEAM");
}

// ---------------------------------------------------------------- plane, axisymmetric

void th_2DPS3(double *v, const double *x, const double *y, const double *T, const double *t, double alpha,
              double Ep)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = triangle4(p);
    plane_thermal_vector(v, 3, x, y, T, t, false, alpha, Ep, p, np, nullptr, Triangle3Derivatives{});
}

void th_2DPS4(double *v, const double *x, const double *y, const double *T, const double *t, double alpha,
              double Ep, int plane_stress)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss2x2(p);
    double store;
    const double *mean = mean_temperature(plane_stress != 0, T, 4, kQuarter, &store);
    plane_thermal_vector(v, 4, x, y, T, t, false, alpha, Ep, p, np, mean, Quad4Derivatives{});
}

void th_AXSOL3(double *v, const double *r, const double *z, const double *T, double alpha, double Ep)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = triangle4(p);
    plane_thermal_vector(v, 3, r, z, T, nullptr, true, alpha, Ep, p, np, nullptr, Triangle3Derivatives{});
}

void th_AXSOL4(double *v, const double *r, const double *z, const double *T, double alpha, double Ep)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss2x2(p);
    plane_thermal_vector(v, 4, r, z, T, nullptr, true, alpha, Ep, p, np, nullptr, Quad4Derivatives{});
}

// ---------------------------------------------------------------- solids

void th_3DSOL4(double *v, const double *x, const double *y, const double *z, const double *T, double alpha,
               double Ep)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = tetra_points(p, load_rules::kTetra4, 4);
    solid_thermal_vector(v, 4, x, y, z, T, alpha, Ep, p, np, nullptr, SolidTetra{});
}

void th_3DSOL6(double *v, const double *x, const double *y, const double *z, const double *T, double alpha,
               double Ep)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = wedge_points(p, load_rules::kTriangle4, 4, load_rules::kGauss2, nullptr, 2);
    double store;
    const double *mean = mean_temperature(true, T, 6, kSixth, &store);
    solid_thermal_vector(v, 6, x, y, z, T, alpha, Ep, p, np, mean, SolidWedge{});
}

void th_3DSOL8T(double *v, const double *x, const double *y, const double *z, const double *T, double alpha,
                double Ep)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss2x2x2(p);
    solid_thermal_vector(v, 8, x, y, z, T, alpha, Ep, p, np, nullptr, SolidHexa{});
}

double shape_derivatives_3DSOL8(double *Kci, double *Kii, double a, double b, double c, const double *x,
                                const double *y, const double *z, double ca, double cb, double lambda)
{
    // The element library's point stiffness forms exactly these blocks in
    // this storage; its node block is not wanted here.
    double Kuu[24 * 25 / 2 + 1] = {};
    return form_ip_stiffness_3DSOL8(Kuu, Kci, Kii, a, b, c, x, y, z, ca, cb, lambda);
}

void th_3DSOL8(double *v, const double *x, const double *y, const double *z, const double *T, double alpha,
               double Ep, double ca, double cb, double c)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss2x2x2(p);
    // -- node and mode loads at the Gauss points --
    double fc[25] = {}, fi[10] = {};
    double N[9], da[9], db[9], dc[9], C[3][3], g[3];
    for (int q = 0; q < np; ++q) {
        const BodyPoint &pt = p[q];
        shape_hexa8(pt.a, pt.b, pt.c, N, da, db, dc);
        const double det = solid_cofactors(8, da, db, dc, x, y, z, C);
        if (det == 0.0)   // a collapsed point carries no strain
            continue;
        const double s = Ep * alpha * interpolated(N, T, 8) * (det > 0.0 ? 1.0 : -1.0);
        for (int k = 1; k <= 8; ++k) {
            cofactor_gradient(C, da[k], db[k], dc[k], g);
            for (int i = 0; i < 3; ++i)
                fc[3 * k - 2 + i] += s * g[i];
        }
        const double mode[3] = {-2.0 * pt.a, -2.0 * pt.b, -2.0 * pt.c};   // dP_m / d(natural m)
        for (int m = 0; m < 3; ++m)
            for (int i = 0; i < 3; ++i)
                fi[3 * m + 1 + i] += s * C[m][i] * mode[m];
    }
    // -- coupling and mode blocks at the same points, condensed --
    double Kci[24 * 9 + 1] = {}, Kii[9 * 10 / 2 + 1] = {};
    for (int q = 0; q < np; ++q)
        shape_derivatives_3DSOL8(Kci, Kii, p[q].a, p[q].b, p[q].c, x, y, z, ca, cb, c);
    condense_chol(Kii, Kci, fc, fi, 9, 24);
    for (int i = 1; i <= 24; ++i)
        v[i] = fc[i];
}

// ---------------------------------------------------------------- shells

void th_3DSH3(double *v, const double *x, const double *y, const double *z, const double *T, const double *t,
              double alpha, double Ep)
{
    shell_thermal_vector(v, 3, x, y, z, T, t, alpha, Ep, kThird, "th_3DSH3");
}

void th_3DSH4(double *v, const double *x, const double *y, const double *z, const double *T, const double *t,
              double alpha, double Ep)
{
    shell_thermal_vector(v, 4, x, y, z, T, t, alpha, Ep, kQuarter, "th_3DSH4");
}

// ---------------------------------------------------------------- dispatcher

void th_element(double *v, std::int32_t *flag, const std::int32_t *nodes, const double *MP, const double *GP,
                const char *type_name, const double *coords, std::int32_t d, const double *temperatures)
{
    *flag = 0;
    const std::int32_t code = eltype_code_from_name(type_name);
    // -- 2DPSO4: its fourth material value is Q66, no expansion coefficient --
    if (code == ET_2DPSO4)
        stop_with_error("not implemented element type found");
    // -- material switch --
    if (!MP || MP[3] == 0.0)
        return;
    const double E = MP[0], nu = MP[1], alpha = MP[3];
    const double plane_stress_modulus = E / (1.0 - nu);
    const double volume_modulus = E / (1.0 - 2.0 * nu);

    // -- the type's routine --
    double x[9], y[9], z[9], T[9], t[9];
    const double unit[9] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    auto node_temperatures = [&](int n) {
        for (int k = 1; k <= n; ++k)
            T[k] = temperatures[nodes[k]];
    };
    switch (code) {
    case ET_2DTRUSS:
        gather_element_coordinates(nodes, 2, coords, d, x, y, nullptr);
        node_temperatures(2);
        th_2DTRUSS(v, x, y, T, GP[0], E, alpha);
        break;
    case ET_3DTRUSS:
        gather_element_coordinates(nodes, 2, coords, d, x, y, z);
        node_temperatures(2);
        th_3DTRUSS(v, x, y, z, T, GP[0], E, alpha);
        break;
    case ET_2DBEAM:
        gather_element_coordinates(nodes, 2, coords, d, x, y, nullptr);
        node_temperatures(2);
        th_2DBEAM(v, x, y, T, GP[0], E, alpha);
        break;
    case ET_3DBEAM:
        gather_element_coordinates(nodes, 2, coords, d, x, y, z);
        node_temperatures(2);
        th_3DBEAM(v, x, y, z, T, GP[0], E, alpha);
        break;
    case ET_2DPS4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, nullptr);
        node_temperatures(4);
        node_thicknesses(GP, 4, t);
        th_2DPS4(v, x, y, T, t, alpha, plane_stress_modulus, 1);
        break;
    case ET_2DPN4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, nullptr);
        node_temperatures(4);
        th_2DPS4(v, x, y, T, unit, alpha, volume_modulus, 0);
        break;
    case ET_2DPS3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, nullptr);
        node_temperatures(3);
        node_thicknesses(GP, 3, t);
        th_2DPS3(v, x, y, T, t, alpha, plane_stress_modulus);
        break;
    case ET_2DPN3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, nullptr);
        node_temperatures(3);
        th_2DPS3(v, x, y, T, unit, alpha, volume_modulus);
        break;
    case ET_AXSOL4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, nullptr);
        node_temperatures(4);
        th_AXSOL4(v, x, y, T, alpha, volume_modulus);
        break;
    case ET_AXSOL3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, nullptr);
        node_temperatures(3);
        th_AXSOL3(v, x, y, T, alpha, volume_modulus);
        break;
    case ET_3DSOL8: {
        gather_element_coordinates(nodes, 8, coords, d, x, y, z);
        node_temperatures(8);
        // the distortion rule of the element's stiffness
        if (solver_options.distortion_rule != 0 && hexa_distortion_angle(nodes, 0, coords) > kHexaDistortionLimit) {
            th_3DSOL8T(v, x, y, z, T, alpha, volume_modulus);
            break;
        }
        double ca, cb, c;
        solid_material_factors(E, nu, &ca, &cb, &c);
        th_3DSOL8(v, x, y, z, T, alpha, volume_modulus, ca, cb, c);
        break;
    }
    case ET_3DSOL8T:
        gather_element_coordinates(nodes, 8, coords, d, x, y, z);
        node_temperatures(8);
        th_3DSOL8T(v, x, y, z, T, alpha, volume_modulus);
        break;
    case ET_3DSOL4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, z);
        node_temperatures(4);
        th_3DSOL4(v, x, y, z, T, alpha, volume_modulus);
        break;
    case ET_3DSOL6:
        gather_element_coordinates(nodes, 6, coords, d, x, y, z);
        node_temperatures(6);
        th_3DSOL6(v, x, y, z, T, alpha, volume_modulus);
        break;
    case ET_3DSH4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, z);
        node_temperatures(4);
        node_thicknesses(GP, 4, t);
        th_3DSH4(v, x, y, z, T, t, alpha, plane_stress_modulus);
        break;
    case ET_3DSH3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, z);
        node_temperatures(3);
        node_thicknesses(GP, 3, t);
        th_3DSH3(v, x, y, z, T, t, alpha, plane_stress_modulus);
        break;
    default:
        stop_with_error("not implemented element type found");
    }
    *flag = 1;
}

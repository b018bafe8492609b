// solver/loads/centrifugal_loads.cpp — the 15 cf_ kernels and cf_element.
//
// The continuum kernels integrate rho a(X) through body_force_vector and
// shell_body_force_vector with the rules below, the centrifugal family's
// own copy; bars and beams take the nodal intensities rho A a(X_i).
#include "solver/loads/centrifugal_loads.h"

#include <cmath>

#include "solver/elements/element_types.h"
#include "solver/frame/messages.h"
#include "solver/loads/beam_releases.h"
#include "solver/loads/beam_span_loads.h"
#include "solver/loads/body_force_integration.h"
#include "solver/loads/element_load_assembly.h"

namespace {

// -- the rules of the centrifugal kernels, as stored --
constexpr double kGauss2[2] = {0.577350269189626, -0.577350269189626};   // weights 1, not stored
// Ascending order, and so the order in which the point forces are summed. Three points integrate a
// polynomial exactly up to degree 5 per direction, two points up to degree 3; the kernels below
// choose between them on that basis.
constexpr double kGauss3[3] = {-0.774596669241483, 0.0, 0.774596669241483};
constexpr double kGauss3Weight[3] = {0.5555555555556, 0.8888888888889, 0.5555555555556};
// Rows are (L2, L3, weight). The weights add up to -0.28125 + 3 x 0.2604167 = 0.5, the area of the
// reference triangle, so no further factor 1/2 belongs in a kernel. The rule is exact for cubics,
// which the triangles need: linear N times linear acceleration times linear thickness or radius.
// The centroid weight is negative, so a single point's contribution may point inwards while the
// sum is right.
constexpr double kTriangle4[4][3] = {
    {0.333333333333333, 0.333333333333333, -0.28125},
    {0.2, 0.2, 0.260416666666666},
    {0.6, 0.2, 0.260416666666666},
    {0.2, 0.6, 0.260416666666666},
};
// Rows are (L2, L3, L4, weight); the weights add up to 1/6, the reference volume. The rule is
// exact for quadratics to the stored digits, enough for linear N times linear acceleration with a
// constant Jacobian.
constexpr double kTetra4[4][4] = {
    {0.1381966, 0.1381966, 0.1381966, 0.0416666667},
    {0.5854102, 0.1381966, 0.1381966, 0.0416666667},
    {0.1381966, 0.5854102, 0.1381966, 0.0416666667},
    {0.1381966, 0.1381966, 0.5854102, 0.0416666667},
};

// Spatial centrifugal acceleration at X about the axis through P0 along omega.
struct SpatialSpin {
    // Borrowed 0-based arrays of three; they must stay alive while the kernel integrates.
    const double *P0, *w;
    void operator()(double X, double Y, double Z, double *a) const { centrifugal_accel_3D(P0, w, X, Y, Z, a); }
};

// Plane: wz^2 (x - x0, y - y0).
struct PlaneSpin {
    // Only a[0] and a[1] are written, so a caller may pass an array of two, as cf_2DBEAM does.
    double x0, y0, wz;
    void operator()(double X, double Y, double, double *a) const { centrifugal_accel_2D(x0, y0, wz, X, Y, &a[0], &a[1]); }
};

// Axisymmetric: radial wz^2 r, no axial part.
struct AxialSpin {
    double wz;
    void operator()(double r, double, double, double *a) const
    {
        // Positive r points outwards. The factor 2 pi r of the ring is not included here;
        // body_force_vector applies it.
        a[0] = wz * wz * r;
        a[1] = 0.0;
    }
};

// Fills 4 points, starting at (+s, +s). The null weights make every point weight 1.
int gauss2x2(BodyPoint *p) { return line_product_points(p, kGauss2, nullptr, 2, 2); }
// Fills 9 points with product weights, for example 0.8889 x 0.8889 = 0.7901 at the centre.
int gauss3x3(BodyPoint *p) { return line_product_points(p, kGauss3, kGauss3Weight, 3, 2); }
int triangle4(BodyPoint *p) { return triangle_points(p, kTriangle4, 4); }

} // namespace

// The magnitude of w is the angular speed, so it must not be normalised. For w = (0, 0, 2), P0 = 0
// and X = (3, 4, 5) the result is (12, 16, 0): nothing along the axis, and moving P0 along the
// axis changes nothing.
void centrifugal_accel_3D(const double *P0, const double *w, double x, double y, double z, double *a)
{
    const double r[3] = {x - P0[0], y - P0[1], z - P0[2]};
    // Component form of (w . w) r - (w . r) w. The w[0]^2 r[0] terms of both parts cancel and are
    // left out, as are their counterparts in the next two lines.
    a[0] = (w[1] * w[1] + w[2] * w[2]) * r[0] - w[0] * w[1] * r[1] - w[0] * w[2] * r[2];
    a[1] = (w[0] * w[0] + w[2] * w[2]) * r[1] - w[1] * w[0] * r[0] - w[1] * w[2] * r[2];
    a[2] = (w[0] * w[0] + w[1] * w[1]) * r[2] - w[2] * w[0] * r[0] - w[2] * w[1] * r[1];
}

void centrifugal_accel_2D(double x0, double y0, double wz, double x, double y, double *ax, double *ay)
{
    *ax = wz * wz * (x - x0);
    *ay = wz * wz * (y - y0);
}

// ---------------------------------------------------------------- beams, bars

void cf_2DBEAM(double *v, const double *x, const double *y, double E, double nu, double A, double Iz, double fy,
               int code1, int code2, double rho, double x0, double y0, double wz)
{
    // The acceleration is linear in position, so the intensities at the two end nodes describe the
    // load along the beam exactly.
    double q[2][2];
    for (int i = 0; i < 2; ++i)
        PlaneSpin{x0, y0, wz}(x[i + 1], y[i + 1], 0.0, q[i]);
    // Turns acceleration into force per length; this has to precede the span load call, which
    // knows nothing of density.
    for (auto &qi : q)
        for (double &c : qi)
            c *= rho * A;
    linear_span_load_2DBEAM(v, x, y, E, nu, A, Iz, fy, code1, code2, q[0], q[1], "cf_2DBEAM");
}

void cf_3DBEAM(double *v, const double *x, const double *y, const double *z, double E, double nu, double A,
               double Iz, double Iy, double J, double fy, double fz, int code1, int code2, double rho,
               const double *P0, const double *omega, int group, int element, const base_stress_table *base_stresses)
{
    // Only nodes 1 and 2 carry load. Node 3 merely orients the section, so no acceleration is
    // evaluated there.
    double q[2][3];
    for (int i = 0; i < 2; ++i)
        SpatialSpin{P0, omega}(x[i + 1], y[i + 1], z[i + 1], q[i]);
    for (auto &qi : q)
        for (double &c : qi)
            c *= rho * A;
    linear_span_load_3DBEAM(v, x, y, z, E, nu, A, Iz, Iy, J, fy, fz, code1, code2, q[0], q[1], group, element,
                            base_stresses, "cf_3DBEAM");
}

void cf_2DTRUSS(double *v, const double *x, const double *y, double A, double rho, double x0, double y0, double wz)
{
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    // The third place stays unset in the plane case; the dimension 2 passed below keeps it from
    // being read.
    double q[2][3];
    for (int i = 0; i < 2; ++i) {
        PlaneSpin{x0, y0, wz}(x[i + 1], y[i + 1], 0.0, q[i]);
        q[i][0] *= rho * A;
        q[i][1] *= rho * A;
    }
    // With rho A = 3, wz = 1, the axis at node 1 and L = 2, the intensities are 0 and 6, giving 2
    // at node 1 and 4 at node 2, together the total load 6.
    bar_body_force_vector(v, 2, L, q[0], q[1], kGauss2[0]);
}

void cf_3DTRUSS(double *v, const double *x, const double *y, const double *z, double A, double rho,
                const double *P0, const double *omega)
{
    const double dx = x[2] - x[1], dy = y[2] - y[1], dz = z[2] - z[1];
    const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
    double q[2][3];
    for (int i = 0; i < 2; ++i) {
        SpatialSpin{P0, omega}(x[i + 1], y[i + 1], z[i + 1], q[i]);
        for (double &c : q[i])
            c *= rho * A;
    }
    bar_body_force_vector(v, 3, L, q[0], q[1], kGauss2[0]);
}

// ---------------------------------------------------------------- plane, axisymmetric

void cf_2DPN3(double *v, const double *x, const double *y, double rho, double x0, double y0, double wz)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = triangle4(p);
    // The first null is z, not read for two dimensions; the second is the thickness, where null
    // means unit thickness.
    body_force_vector(v, 3, 2, x, y, nullptr, nullptr, false, rho, p, np, TriangleShape{x, y}, PlaneSpin{x0, y0, wz});
}

void cf_2DPS3(double *v, const double *x, const double *y, const double *t, double rho, double x0, double y0,
              double wz)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = triangle4(p);
    body_force_vector(v, 3, 2, x, y, nullptr, t, false, rho, p, np, TriangleShape{x, y}, PlaneSpin{x0, y0, wz});
}

void cf_2DPN4(double *v, const double *x, const double *y, double rho, double x0, double y0, double wz)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss2x2(p);
    // Two points per direction suffice: N, the position and det J are each linear in a natural
    // coordinate, degree 3 together.
    body_force_vector(v, 4, 2, x, y, nullptr, nullptr, false, rho, p, np, Quad4Shape{x, y}, PlaneSpin{x0, y0, wz});
}

void cf_2DPS4(double *v, const double *x, const double *y, const double *t, double rho, double x0, double y0,
              double wz)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss3x3(p);
    // The interpolated thickness raises the degree per direction from 3 to 4, beyond the 2-point
    // rule, hence 3 x 3.
    body_force_vector(v, 4, 2, x, y, nullptr, t, false, rho, p, np, Quad4Shape{x, y}, PlaneSpin{x0, y0, wz});
}

void cf_AXSOL3(double *v, const double *r, const double *z, double rho, double wz)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = triangle4(p);
    // r takes the place of x, so the interpolated X is the radius that both the acceleration and
    // the factor 2 pi r use.
    body_force_vector(v, 3, 2, r, z, nullptr, nullptr, true, rho, p, np, TriangleShape{r, z}, AxialSpin{wz});
}

void cf_AXSOL4(double *v, const double *r, const double *z, double rho, double wz)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss3x3(p);
    // The extra factor r has the same effect as a varying thickness: degree 4 per direction, so 3
    // x 3 points.
    body_force_vector(v, 4, 2, r, z, nullptr, nullptr, true, rho, p, np, Quad4Shape{r, z}, AxialSpin{wz});
}

// ---------------------------------------------------------------- solids, shells

void cf_3DSOL4(double *v, const double *x, const double *y, const double *z, double rho, const double *P0,
               const double *omega)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = tetra_points(p, kTetra4, 4);
    body_force_vector(v, 4, 3, x, y, z, nullptr, false, rho, p, np, TetraShape{x, y, z}, SpatialSpin{P0, omega});
}

void cf_3DSOL6(double *v, const double *x, const double *y, const double *z, double rho, const double *P0,
               const double *omega)
{
    BodyPoint p[kMaxBodyPoints];
    // 4 triangle points times 2 across the wedge, 8 in all; the null line weights leave each
    // triangle weight unchanged.
    const int np = wedge_points(p, kTriangle4, 4, kGauss2, nullptr, 2);
    body_force_vector(v, 6, 3, x, y, z, nullptr, false, rho, p, np, WedgeShape{x, y, z}, SpatialSpin{P0, omega});
}

void cf_3DSOL8(double *v, const double *x, const double *y, const double *z, double rho, const double *P0,
               const double *omega)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = line_product_points(p, kGauss2, nullptr, 2, 3);
    body_force_vector(v, 8, 3, x, y, z, nullptr, false, rho, p, np, HexaShape{x, y, z}, SpatialSpin{P0, omega});
}

void cf_3DSH3(double *v, const double *x, const double *y, const double *z, const double *t, double rho,
              const double *P0, const double *omega)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = triangle4(p);
    // SpatialSpin receives global coordinates, not the in-plane ones, so a force normal to the
    // shell is kept. Unlike the plane kernels, t may not be null here.
    shell_body_force_vector(v, 3, x, y, z, t, rho, p, np, SpatialSpin{P0, omega}, "cf_3DSH3");
}

void cf_3DSH4(double *v, const double *x, const double *y, const double *z, const double *t, double rho,
              const double *P0, const double *omega)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss3x3(p);
    shell_body_force_vector(v, 4, x, y, z, t, rho, p, np, SpatialSpin{P0, omega}, "cf_3DSH4");
}

// ---------------------------------------------------------------- dispatcher

void cf_element(double *v, std::int32_t *flag, const std::int32_t *nodes, const double *MP, const double *GP,
                const char *type_name, const double *coords, std::int32_t d, double x0, double y0, double z0,
                double wx, double wy, double wz, std::int32_t group, std::int32_t element,
                const base_stress_table *base_stresses)
{
    static const char *const routine = "cf_element";
    *flag = 0;
    // The order of the tests shows in the result: a type without a case in the switch stops only
    // if it has a density. Without one it returns first, with *flag 0 and v untouched, so callers
    // must test *flag before reading v.
    const std::int32_t code = eltype_code_from_name(type_name);
    // -- 2DPSO4: its third material value is Q12, no density --
    if (code == ET_2DPSO4)
        stop_with_error("not implemented element type found");
    // -- material switch --
    if (!MP || MP[2] == 0.0)
        return;
    const double rho = MP[2];
    // Only the spatial kernels take these. The plane ones use x0, y0 and wz alone, so z0, wx and
    // wy have no effect on them.
    const double P0[3] = {x0, y0, z0}, omega[3] = {wx, wy, wz};

    // -- the type's routine --
    double x[9], y[9], z[9], t[5];
    // The local arrays are 1-based with room for 8 nodes and 4 thicknesses; a case for a larger
    // type needs larger arrays.
    switch (code) {
    case ET_2DTRUSS:
        // A null z keeps the gathering from reading a third coordinate, which a job with d = 2
        // does not have.
        gather_element_coordinates(nodes, 2, coords, d, x, y, nullptr);
        cf_2DTRUSS(v, x, y, GP[0], rho, x0, y0, wz);
        break;
    case ET_3DTRUSS:
        gather_element_coordinates(nodes, 2, coords, d, x, y, z);
        cf_3DTRUSS(v, x, y, z, GP[0], rho, P0, omega);
        break;
    case ET_2DBEAM:
        gather_element_coordinates(nodes, 2, coords, d, x, y, nullptr);
        // The release codes follow the two nodes in the list, at places 3 and 4. The values are
        // checked before the kernel works with them.
        check_release_values_2DBEAM(group, element, x, y, MP[0], MP[1], GP[0], GP[1], GP[2], nodes[3], nodes[4],
                                    routine);
        cf_2DBEAM(v, x, y, MP[0], MP[1], GP[0], GP[1], GP[2], nodes[3], nodes[4], rho, x0, y0, wz);
        break;
    case ET_3DBEAM:
        // The orientation node is gathered as node 3, which moves the release codes to places 4
        // and 5.
        gather_element_coordinates(nodes, 3, coords, d, x, y, z);
        check_release_values_3DBEAM(group, element, x, y, z, MP[0], MP[1], GP[0], GP[1], GP[2], GP[3], GP[4], GP[5],
                                    nodes[4], nodes[5], routine);
        cf_3DBEAM(v, x, y, z, MP[0], MP[1], GP[0], GP[1], GP[2], GP[3], GP[4], GP[5], nodes[4], nodes[5], rho, P0,
                  omega, group, element, base_stresses);
        break;
    case ET_2DPS4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, nullptr);
        node_thicknesses(GP, 4, t);
        cf_2DPS4(v, x, y, t, rho, x0, y0, wz);
        break;
    case ET_2DPN4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, nullptr);
        cf_2DPN4(v, x, y, rho, x0, y0, wz);
        break;
    case ET_2DPS3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, nullptr);
        node_thicknesses(GP, 3, t);
        cf_2DPS3(v, x, y, t, rho, x0, y0, wz);
        break;
    case ET_2DPN3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, nullptr);
        cf_2DPN3(v, x, y, rho, x0, y0, wz);
        break;
    case ET_AXSOL4:
        // For axisymmetric types x holds r and y holds the axial coordinate. The axis is r = 0, so
        // x0 and y0 are not passed on.
        gather_element_coordinates(nodes, 4, coords, d, x, y, nullptr);
        cf_AXSOL4(v, x, y, rho, wz);
        break;
    case ET_AXSOL3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, nullptr);
        cf_AXSOL3(v, x, y, rho, wz);
        break;
    case ET_3DSOL8:
    case ET_3DSOL8T:
        gather_element_coordinates(nodes, 8, coords, d, x, y, z);
        cf_3DSOL8(v, x, y, z, rho, P0, omega);
        break;
    case ET_3DSOL4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, z);
        cf_3DSOL4(v, x, y, z, rho, P0, omega);
        break;
    case ET_3DSOL6:
        gather_element_coordinates(nodes, 6, coords, d, x, y, z);
        cf_3DSOL6(v, x, y, z, rho, P0, omega);
        break;
    case ET_3DSH4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, z);
        node_thicknesses(GP, 4, t);
        cf_3DSH4(v, x, y, z, t, rho, P0, omega);
        break;
    case ET_3DSH3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, z);
        node_thicknesses(GP, 3, t);
        cf_3DSH3(v, x, y, z, t, rho, P0, omega);
        break;
    default:
        stop_with_error("not implemented element type found");
    }
    *flag = 1;
}

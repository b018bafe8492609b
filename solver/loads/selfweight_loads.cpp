// solver/loads/selfweight_loads.cpp — the 18 sw_ kernels and sw_element.
//
// Bars and beams take closed forms; area and volume elements integrate the
// constant body force with the rules of integration_rules.h through
// body_force_vector; shells through shell_body_force_vector.
#include "solver/loads/selfweight_loads.h"

#include <cmath>

#include "solver/elements/element_types.h"
#include "solver/elements/quadratic_solids.h"
#include "solver/elements/solid_kernels.h"
#include "solver/frame/messages.h"
#include "solver/loads/beam_releases.h"
#include "solver/loads/body_force_integration.h"
#include "solver/loads/element_load_assembly.h"

namespace {

// Factor of the clamped end moment q L^2 / 12 of a beam under uniform load: q = 6 and L = 2 give 6
// * 4 / 12 = 2.
constexpr double kTwelfth = 0.08333333333333333;

// The constant acceleration g.
struct Gravity {
    // Global components; the plane and axisymmetric kernels put 0 in the third.
    double g[3];
    // The point's coordinates stay unnamed because the acceleration is the same everywhere. All
    // three components are written, also for plane elements.
    void operator()(double, double, double, double *a) const
    {
        a[0] = g[0];
        a[1] = g[1];
        a[2] = g[2];
    }
};

// Shape functor of the 15-node wedge: fills N at a natural point and returns the Jacobian
// determinant there. It only borrows the coordinate arrays, which must outlive the integration
// call.
struct Wedge15Shape {
    const double *x, *y, *z;
    double operator()(double a, double b, double c, double *N) const
    {
        // Nodes count from 1, so 15 nodes need 16 entries and entry 0 is spare.
        double d2[16], d3[16], dc[16], detJ = 0.0;
        shapefunctions_3DSOL15(a, b, c, N, d2, d3, dc);
        // Of the results only detJ is kept: a constant body force needs N and the volume factor,
        // no strain terms, so the other arguments are null.
        derivations_3DSOL(15, x, y, z, nullptr, nullptr, nullptr, d2, d3, dc, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &detJ);
        return detJ;
    }
};

// The same adapter for the 20-node hexahedron, with its own shape functions and arrays of 21 for
// nodes 1 to 20.
struct Hexa20Shape {
    const double *x, *y, *z;
    double operator()(double a, double b, double c, double *N) const
    {
        double da[21], db[21], dc[21], detJ = 0.0;
        shapefunctions_3DSOL20(a, b, c, N, da, db, dc);
        derivations_3DSOL(20, x, y, z, nullptr, nullptr, nullptr, da, db, dc, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &detJ);
        return detJ;
    }
};

// The kernels divide by L or go on computing right after their length test, so this must not
// return; the attribute states that to the compiler.
[[noreturn]] void stop_zero_length(const char *routine)
{
    char text[120];
    std::snprintf(text, sizeof text, "error in '%s': element with ZERO length", routine);
    stop_with_error(text);
}

// -- the rules as point lists --

int gauss2x2(BodyPoint *p) { return line_product_points(p, load_rules::kGauss2, nullptr, 2, 2); }
// The weight table is needed here because the 3-point Gauss weights differ (5/9, 8/9, 5/9), while
// both 2-point weights are 1 and gauss2x2 passes none. Three points in two directions make 9.
int gauss3x3(BodyPoint *p) { return line_product_points(p, load_rules::kGauss3, load_rules::kGauss3Weight, 3, 2); }
int triangle4(BodyPoint *p) { return triangle_points(p, load_rules::kTriangle4, 4); }

} // namespace

// ---------------------------------------------------------------- bars, beams

void sw_2DTRUSS(double *v, const double *x, const double *y, double A, double rho, double g1, double g2)
{
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    // The comparison is exact, with no tolerance: a very short bar is still loaded. Nothing below
    // divides by L, so this stop reports bad data rather than guarding a division.
    if (L == 0.0)   // job data: coincident nodes
        stop_zero_length("sw_2DTRUSS");
    // Each linear shape function integrates to L/2, so half the bar's weight at each node is
    // already the consistent load, whatever the bar's direction. With rho = 2, A = 3, L = 4, w is
    // 12; g2 = -10 then puts -120 in v[2] and v[4], together the full weight of -240.
    const double w = rho * A * L * 0.5;
    v[1] = v[3] = w * g1;
    v[2] = v[4] = w * g2;
}

// Spatial counterpart of sw_2DTRUSS with three components per node: node 1 fills v[1..3], node 2
// fills v[4..6], and v[0] is left alone.
void sw_3DTRUSS(double *v, const double *x, const double *y, const double *z, double A, double rho, double g1,
                double g2, double g3)
{
    const double dx = x[2] - x[1], dy = y[2] - y[1], dz = z[2] - z[1];
    const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (L == 0.0)   // job data: coincident nodes
        stop_zero_length("sw_3DTRUSS");
    const double w = rho * A * L * 0.5;
    v[1] = v[4] = w * g1;
    v[2] = v[5] = w * g2;
    v[3] = v[6] = w * g3;
}

void sw_2DBEAM(double *v, const double *x, const double *y, double A, double rho, double g1, double g2, double E,
               double nu, double Iz, double fy, int code1, int code2)
{
    // -- length, axes --
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    // Must precede the direction cosines, which divide by L.
    if (L == 0.0)   // job data: coincident nodes
        stop_zero_length("sw_2DBEAM");
    // Local x runs from node 1 to node 2 and local y is local x turned by 90 degrees
    // counter-clockwise, (-s, c).
    const double c = dx / L, s = dy / L;
    // -- clamped fixed-end forces in local axes, end releases --
    const double qx = rho * A * (c * g1 + s * g2);
    // Load per unit length across the beam. A vertical beam (c = 0, s = 1) under g1 = 0, g2 = -10
    // gets qy = 0 and qx = -10 rho A, so it carries axial load and no end moments.
    const double qy = rho * A * (c * g2 - s * g1);
    // Order per node: axial force, transverse force, moment. The end moments are equal and
    // opposite: qy = -6 and L = 2 give transverse forces of -6 at both ends and moments of -2 and
    // +2.
    double f[7] = {0.0, qx * L * 0.5, qy * L * 0.5, qy * L * L * kTwelfth,
                   qx * L * 0.5, qy * L * 0.5, -qy * L * L * kTwelfth};
    // Has to come before the rotation to global axes, since it starts from the clamped forces in
    // the beam's own axes and changes f in place.
    release_end_forces_2DBEAM(f, L, E, nu, A, Iz, fy, code1, code2);
    // -- global --
    for (int n = 0; n < 2; ++n) {
        // Rotates back with the transpose of the projection used for qx and qy, so without
        // releases the nodal forces add up to rho A L times (g1, g2).
        const double N = f[3 * n + 1], V = f[3 * n + 2];
        v[3 * n + 1] = c * N - s * V;
        v[3 * n + 2] = s * N + c * V;
        // The moment acts about the normal of the plane, which both axis systems share, so it
        // needs no rotation.
        v[3 * n + 3] = f[3 * n + 3];
    }
}

// Twelve entries are written, three forces and three moments for each end node. Node 3 only
// orients the section axes and receives no load.
void sw_3DBEAM(double *v, const double *x, const double *y, const double *z, double A, double rho, double g1,
               double g2, double g3, double E, double nu, double Iz, double Iy, double J, double fy, double fz,
               int code1, int code2, int group, int element, const base_stress_table *base_stresses)
{
    // -- length, axes from the orientation node --
    const double e[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double w[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    // Normal to the plane of the three nodes. Its length is twice the area of their triangle,
    // hence 0 when they are collinear.
    const double n[3] = {e[1] * w[2] - e[2] * w[1], e[2] * w[0] - e[0] * w[2], e[0] * w[1] - e[1] * w[0]};
    const double L = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const double nlen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Tested before nlen because coincident end nodes make the cross product 0 as well, and would
    // otherwise be reported as collinear.
    if (L == 0.0)   // job data: coincident end nodes
        stop_zero_length("sw_3DBEAM");
    // Without this stop the division by nlen below would leave ez undefined.
    if (nlen == 0.0)   // job data: orientation node on the axis
        stop_with_error("error in 'sw_3DBEAM': nodes 1,2,3 collinear");
    double ex[3], ey[3], ez[3];
    for (int i = 0; i < 3; ++i) {
        ex[i] = e[i] / L;
        ez[i] = n[i] / nlen;
    }
    // ey = ez x ex is already of unit length because the two factors are perpendicular unit
    // vectors. It points to the side of the axis where node 3 lies: ends along global x and node 3
    // towards +y give ez = z and ey = y.
    ey[0] = ez[1] * ex[2] - ez[2] * ex[1];
    ey[1] = ez[2] * ex[0] - ez[0] * ex[2];
    ey[2] = ez[0] * ex[1] - ez[1] * ex[0];
    // -- clamped fixed-end forces in local axes, end releases --
    const double g[3] = {g1, g2, g3};
    // Dot products of the acceleration with the local axes; the rotation at the end undoes them.
    const double qx = rho * A * (g[0] * ex[0] + g[1] * ex[1] + g[2] * ex[2]);
    const double qy = rho * A * (g[0] * ey[0] + g[1] * ey[1] + g[2] * ey[2]);
    const double qz = rho * A * (g[0] * ez[0] + g[1] * ez[1] + g[2] * ez[2]);
    const double ML = L * L * kTwelfth;
    // Per node: three forces, torsion, moment about y, moment about z. A uniform load along the
    // axis line gives no torsion. The moments about y have the opposite sign to those about z
    // because a positive rotation about y turns the beam towards -z: qz = 12 and L = 1 give forces
    // of 6 and y moments of -1 and +1.
    double f[13] = {0.0,          qx * L * 0.5, qy * L * 0.5, qz * L * 0.5, 0.0, -qz * ML, qy * ML,
                    qx * L * 0.5, qy * L * 0.5, qz * L * 0.5, 0.0,          qz * ML, -qy * ML};
    // Works on the local vector, so it must stay ahead of the transformation below.
    release_end_forces_3DBEAM(f, x, y, z, L, E, nu, A, Iz, Iy, J, fy, fz, code1, code2, group, element,
                              base_stresses);
    // -- global: forces and moments per node --
    for (int k = 0; k < 2; ++k) {
        // Shifted so that F[1..3] are the forces and F[4..6] the moments of end k; the second end
        // therefore lands in v[7..12].
        const double *F = f + 6 * k;
        for (int i = 0; i < 3; ++i) {
            // The local axes are the columns of the rotation, and forces and moments transform
            // alike.
            v[6 * k + 1 + i] = ex[i] * F[1] + ey[i] * F[2] + ez[i] * F[3];
            v[6 * k + 4 + i] = ex[i] * F[4] + ey[i] * F[5] + ez[i] * F[6];
        }
    }
}

// ---------------------------------------------------------------- plane, axisymmetric

void sw_2DPN3(double *v, const double *x, const double *y, double rho, double g1, double g2)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = triangle4(p);
    // Three nodes with two components each. Plane strain elements have no thickness values, so
    // null stands in the thickness place, and the false marks a section that is not axisymmetric.
    body_force_vector(v, 3, 2, x, y, nullptr, nullptr, false, rho, p, np, TriangleShape{x, y}, Gravity{{g1, g2, 0.0}});
}

void sw_2DPS3(double *v, const double *x, const double *y, const double *t, double rho, double g1, double g2)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = triangle4(p);
    // Differs from sw_2DPN3 only in the nodal thicknesses t[1..3], which enter the integrand and
    // so let the load follow a varying thickness.
    body_force_vector(v, 3, 2, x, y, nullptr, t, false, rho, p, np, TriangleShape{x, y}, Gravity{{g1, g2, 0.0}});
}

void sw_2DPN4(double *v, const double *x, const double *y, double rho, double g1, double g2)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss2x2(p);
    body_force_vector(v, 4, 2, x, y, nullptr, nullptr, false, rho, p, np, Quad4Shape{x, y}, Gravity{{g1, g2, 0.0}});
}

void sw_2DPS4(double *v, const double *x, const double *y, const double *t, double rho, double g1, double g2)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss2x2(p);
    body_force_vector(v, 4, 2, x, y, nullptr, t, false, rho, p, np, Quad4Shape{x, y}, Gravity{{g1, g2, 0.0}});
}

void sw_2DPS8(double *v, const double *x, const double *y, const double *t, double rho, double g1, double g2)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss3x3(p);
    // On a parallelogram of uniform thickness the consistent load of the 8-node element is -1/12
    // of the weight at each corner and 1/3 at each midside node. The corner forces opposing
    // gravity are correct: -4/12 + 4/3 = 1.
    body_force_vector(v, 8, 2, x, y, nullptr, t, false, rho, p, np, Quad8Shape{x, y}, Gravity{{g1, g2, 0.0}});
}

void sw_AXSOL3(double *v, const double *r, const double *z, double rho, double g1, double g2)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = triangle4(p);
    // The true selects the axisymmetric form, with the radius in the first coordinate array; g1 is
    // then the radial and g2 the axial component.
    body_force_vector(v, 3, 2, r, z, nullptr, nullptr, true, rho, p, np, TriangleShape{r, z}, Gravity{{g1, g2, 0.0}});
}

void sw_AXSOL4(double *v, const double *r, const double *z, double rho, double g1, double g2)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss2x2(p);
    body_force_vector(v, 4, 2, r, z, nullptr, nullptr, true, rho, p, np, Quad4Shape{r, z}, Gravity{{g1, g2, 0.0}});
}

// ---------------------------------------------------------------- solids

void sw_3DSOL4(double *v, const double *x, const double *y, const double *z, double rho, double g1, double g2,
               double g3)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = tetra_points(p, load_rules::kTetra4, 4);
    // The Jacobian of a linear tetrahedron is constant, so each node ends up with a quarter of the
    // weight.
    body_force_vector(v, 4, 3, x, y, z, nullptr, false, rho, p, np, TetraShape{x, y, z}, Gravity{{g1, g2, g3}});
}

void sw_3DSOL6(double *v, const double *x, const double *y, const double *z, double rho, double g1, double g2,
               double g3)
{
    BodyPoint p[kMaxBodyPoints];
    // Triangle rule times line rule: 4 x 2 = 8 points.
    const int np = wedge_points(p, load_rules::kTriangle4, 4, load_rules::kGauss2, nullptr, 2);
    body_force_vector(v, 6, 3, x, y, z, nullptr, false, rho, p, np, WedgeShape{x, y, z}, Gravity{{g1, g2, g3}});
}

void sw_3DSOL8(double *v, const double *x, const double *y, const double *z, double rho, double g1, double g2,
               double g3)
{
    BodyPoint p[kMaxBodyPoints];
    // Two points in each of three directions, 8 in all.
    const int np = line_product_points(p, load_rules::kGauss2, nullptr, 2, 3);
    body_force_vector(v, 8, 3, x, y, z, nullptr, false, rho, p, np, HexaShape{x, y, z}, Gravity{{g1, g2, g3}});
}

void sw_3DSOL15(double *v, const double *x, const double *y, const double *z, double rho, double g1, double g2,
                double g3)
{
    BodyPoint p[kMaxBodyPoints];
    // The quadratic wedge takes finer rules than the 6-node one, 7 x 3 = 21 points.
    const int np = wedge_points(p, load_rules::kTriangle7, 7, load_rules::kGauss3, load_rules::kGauss3Weight, 3);
    body_force_vector(v, 15, 3, x, y, z, nullptr, false, rho, p, np, Wedge15Shape{x, y, z}, Gravity{{g1, g2, g3}});
}

void sw_3DSOL20(double *v, const double *x, const double *y, const double *z, double rho, double g1, double g2,
                double g3)
{
    BodyPoint p[kMaxBodyPoints];
    // 27 points, the largest rule used by these kernels; kMaxBodyPoints has to cover it. For a
    // box-shaped element the consistent load is -1/8 of the weight at each corner and 1/6 at each
    // midside node: -8/8 + 12/6 = 1.
    const int np = line_product_points(p, load_rules::kGauss3, load_rules::kGauss3Weight, 3, 3);
    body_force_vector(v, 20, 3, x, y, z, nullptr, false, rho, p, np, Hexa20Shape{x, y, z}, Gravity{{g1, g2, g3}});
}

// ---------------------------------------------------------------- shells

void sw_3DSH3(double *v, const double *x, const double *y, const double *z, const double *t, double rho, double g1,
              double g2, double g3)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = triangle4(p);
    // The kernel's name goes along so that the shared shell routine can name it in a message.
    shell_body_force_vector(v, 3, x, y, z, t, rho, p, np, Gravity{{g1, g2, g3}}, "sw_3DSH3");
}

void sw_3DSH4(double *v, const double *x, const double *y, const double *z, const double *t, double rho, double g1,
              double g2, double g3)
{
    BodyPoint p[kMaxBodyPoints];
    const int np = gauss2x2(p);
    shell_body_force_vector(v, 4, x, y, z, t, rho, p, np, Gravity{{g1, g2, g3}}, "sw_3DSH4");
}

// ---------------------------------------------------------------- dispatcher

void sw_element(double *v, std::int32_t *flag, const std::int32_t *nodes, const double *MP, const double *GP,
                const char *type_name, const double *coords, std::int32_t d, double g1, double g2, double g3,
                std::int32_t group, std::int32_t element, const base_stress_table *base_stresses)
{
    // Handed to the release checks so that their messages name the dispatcher.
    static const char *const routine = "sw_element";
    *flag = 0;
    // The flag is already 0 here, so a return before the switch tells the caller that v was not
    // written.
    const std::int32_t code = eltype_code_from_name(type_name);
    // -- 2DPSO4: its third material value is Q12, no density --
    if (code == ET_2DPSO4)
        stop_with_error("not implemented element type found");
    // -- material switch --
    if (!MP || MP[2] == 0.0)
        return;
    // Reached only with material values and a nonzero density. A type without a routine but with
    // no density has therefore returned quietly instead of stopping.
    const double rho = MP[2];

    // -- the type's routine --
    double x[21], y[21], z[21], t[9];
    // Each case gathers the coordinates into 1-based arrays, derives what else its kernel needs,
    // then calls it. The arrays are sized for the largest element: 20 nodes for coordinates, 8 for
    // thicknesses.
    switch (code) {
    case ET_2DTRUSS:
        gather_element_coordinates(nodes, 2, coords, d, x, y, nullptr);
        sw_2DTRUSS(v, x, y, GP[0], rho, g1, g2);
        break;
    case ET_3DTRUSS:
        gather_element_coordinates(nodes, 2, coords, d, x, y, z);
        sw_3DTRUSS(v, x, y, z, GP[0], rho, g1, g2, g3);
        break;
    case ET_2DBEAM:
        gather_element_coordinates(nodes, 2, coords, d, x, y, nullptr);
        // Runs before the kernel so that unusable release values stop with the group and element,
        // which sw_2DBEAM does not know. The node list carries the two release codes behind the
        // two end nodes.
        check_release_values_2DBEAM(group, element, x, y, MP[0], MP[1], GP[0], GP[1], GP[2], nodes[3], nodes[4],
                                    routine);
        sw_2DBEAM(v, x, y, GP[0], rho, g1, g2, MP[0], MP[1], GP[1], GP[2], nodes[3], nodes[4]);
        break;
    case ET_3DBEAM:
        gather_element_coordinates(nodes, 3, coords, d, x, y, z);
        // The orientation node occupies nodes[3], which moves the release codes to nodes[4] and
        // nodes[5].
        check_release_values_3DBEAM(group, element, x, y, z, MP[0], MP[1], GP[0], GP[1], GP[2], GP[3], GP[4], GP[5],
                                    nodes[4], nodes[5], routine);
        // The kernel's argument order differs from that of the check: area, density and
        // acceleration come before the elastic constants and the remaining section values.
        sw_3DBEAM(v, x, y, z, GP[0], rho, g1, g2, g3, MP[0], MP[1], GP[1], GP[2], GP[3], GP[4], GP[5], nodes[4],
                  nodes[5], group, element, base_stresses);
        break;
    case ET_2DPS4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, nullptr);
        node_thicknesses(GP, 4, t);
        sw_2DPS4(v, x, y, t, rho, g1, g2);
        break;
    case ET_2DPN4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, nullptr);
        sw_2DPN4(v, x, y, rho, g1, g2);
        break;
    case ET_2DPS3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, nullptr);
        node_thicknesses(GP, 3, t);
        sw_2DPS3(v, x, y, t, rho, g1, g2);
        break;
    case ET_2DPN3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, nullptr);
        sw_2DPN3(v, x, y, rho, g1, g2);
        break;
    case ET_AXSOL4:
        // For the axisymmetric types x holds the radius and y the axial coordinate.
        gather_element_coordinates(nodes, 4, coords, d, x, y, nullptr);
        sw_AXSOL4(v, x, y, rho, g1, g2);
        break;
    case ET_AXSOL3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, nullptr);
        sw_AXSOL3(v, x, y, rho, g1, g2);
        break;
    case ET_3DSOL8:
    // Shares the 8-node kernel because self-weight depends only on geometry and density.
    case ET_3DSOL8T:
        gather_element_coordinates(nodes, 8, coords, d, x, y, z);
        sw_3DSOL8(v, x, y, z, rho, g1, g2, g3);
        break;
    case ET_3DSOL4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, z);
        sw_3DSOL4(v, x, y, z, rho, g1, g2, g3);
        break;
    case ET_3DSOL6:
        gather_element_coordinates(nodes, 6, coords, d, x, y, z);
        sw_3DSOL6(v, x, y, z, rho, g1, g2, g3);
        break;
    case ET_3DSH4:
        gather_element_coordinates(nodes, 4, coords, d, x, y, z);
        node_thicknesses(GP, 4, t);
        sw_3DSH4(v, x, y, z, t, rho, g1, g2, g3);
        break;
    case ET_3DSH3:
        gather_element_coordinates(nodes, 3, coords, d, x, y, z);
        node_thicknesses(GP, 3, t);
        sw_3DSH3(v, x, y, z, t, rho, g1, g2, g3);
        break;
    case ET_2DPS8:
        gather_element_coordinates(nodes, 8, coords, d, x, y, nullptr);
        node_thicknesses(GP, 8, t);
        sw_2DPS8(v, x, y, t, rho, g1, g2);
        break;
    case ET_3DSOL20:
        gather_element_coordinates(nodes, 20, coords, d, x, y, z);
        sw_3DSOL20(v, x, y, z, rho, g1, g2, g3);
        break;
    case ET_3DSOL15:
        gather_element_coordinates(nodes, 15, coords, d, x, y, z);
        sw_3DSOL15(v, x, y, z, rho, g1, g2, g3);
        break;
    // The stop does not return, so the flag becomes 1 only after a kernel has filled v.
    default:
        stop_with_error("not implemented element type found");
    }
    *flag = 1;
}

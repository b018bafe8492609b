// solver/analyses/thermal_convection.cpp — the film point terms of the
// convective boundary elements (see thermal_convection.h).
#include "solver/analyses/thermal_convection.h"

#include <cmath>
#include <cstdio>

#include "solver/elements/axisymmetric_elements.h"
#include "solver/elements/element_frame.h"
#include "solver/elements/element_types.h"
#include "solver/elements/plane_elements.h"
#include "solver/frame/messages.h"

// Adds the film term of one integration point to the nodal vector of a convective edge or face,
// and checks the type and record layout of such elements. The point routines only add, so the
// caller zeroes the vector and calls once per point of the rule, using the tables defined here.
// Film coefficient and driving temperature are interpolated to the point separately and then
// multiplied.
const double kConvectionGauss[2] = {kGauss2Point, -kGauss2Point};
// A const at namespace scope is local to its source file unless declared extern first, so both
// tables depend on the header being included above.
const double kConvectionTriangle[4][3] = {
    {kTriangle4[0][0], kTriangle4[0][1], kTriangle4[0][2]},
    {kTriangle4[1][0], kTriangle4[1][1], kTriangle4[1][2]},
    {kTriangle4[2][0], kTriangle4[2][1], kTriangle4[2][2]},
    {kTriangle4[3][0], kTriangle4[3][1], kTriangle4[3][2]},
};

void convection_load_point_BOUND2(double *vector, double s, const double *x, const double *y, const double *t,
                                  const double *h, const double *d, int axisymmetric)
{
    const double L = std::sqrt((x[2] - x[1]) * (x[2] - x[1]) + (y[2] - y[1]) * (y[2] - y[1]));
    if (L == 0.0)   // job data: coincident nodes
        stop_with_error("Boundary element with zero length!!");
    const double N1 = (1.0 - s) / 2.0, N2 = (1.0 + s) / 2.0;
    // In an axisymmetric job x is the radius and t is not read.
    const double f = axisymmetric ? kTwoPi * (N1 * x[1] + N2 * x[2]) : N1 * t[1] + N2 * t[2];
    // L / 2 maps s in -1 .. 1 to the edge. With L = 2, f = 1, h = 10 and d = 5, C is 10 and the
    // two Gauss points together add 50 to each node.
    const double C = f * (N1 * h[1] + N2 * h[2]) * L / 2.0;
    const double drive = N1 * d[1] + N2 * d[2];
    vector[1] += N1 * C * drive;
    vector[2] += N2 * C * drive;
}

void convection_load_point_SURF4(double *vector, double s, double t, const double *x, const double *y,
                                 const double *z, const double *h, const double *d)
{
    // Node 1 lies at s = t = 1, node 2 at (-1, 1), node 3 at (-1, -1), node 4 at (1, -1); the
    // signs in ds and dt follow from this order.
    const double N[5] = {0.0, (1 + s) * (1 + t) / 4, (1 - s) * (1 + t) / 4, (1 - s) * (1 - t) / 4,
                         (1 + s) * (1 - t) / 4};
    const double ds[5] = {0.0, (1 + t) / 4, -(1 + t) / 4, -(1 - t) / 4, (1 - t) / 4};
    const double dt[5] = {0.0, (1 + s) / 4, (1 - s) / 4, -(1 - s) / 4, -(1 + s) / 4};
    double a[3] = {0.0, 0.0, 0.0}, b[3] = {0.0, 0.0, 0.0};
    double hp = 0.0, drive = 0.0;
    for (int k = 1; k <= 4; ++k) {
        a[0] += ds[k] * x[k];
        a[1] += ds[k] * y[k];
        a[2] += ds[k] * z[k];
        b[0] += dt[k] * x[k];
        b[1] += dt[k] * y[k];
        b[2] += dt[k] * z[k];
        hp += N[k] * h[k];
        drive += N[k] * d[k];
    }
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    // Only the length of the normal is used, so the node orientation does not change the sign. A
    // flat 2 x 2 square gives 1 at each point, 4 in total.
    const double dA = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 1; i <= 4; ++i)
        vector[i] += hp * dA * N[i] * drive;
}

void convection_load_point_SURF3(double *vector, double L1, double L2, double w, const double *x, const double *y,
                                 const double *z, const double *h, const double *d)
{
    const double N[4] = {0.0, 1.0 - L1 - L2, L1, L2};
    const double e1[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double e2[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // This is twice the triangle's area: legs 3 and 4 give 12, not 6. Any factor of one half must
    // therefore come with w.
    const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double hp = N[1] * h[1] + N[2] * h[2] + N[3] * h[3];
    const double drive = N[1] * d[1] + N[2] * d[2] + N[3] * d[3];
    const double g = area * hp * w;
    for (int i = 1; i <= 3; ++i)
        vector[i] += g * N[i] * drive;
}

bool is_convective_type(const std::string &name)
{
    return name == "BOUND2" || name == "SURF4" || name == "SURF3";
}

int convective_geometric_count(std::int32_t code)
{
    // Every code other than SURF3 yields 4, so the type has to be checked beforehand.
    return code == ET_SURF3 ? 3 : 4;
}

void check_convective_layout(const GroupHeader &header, std::int32_t code, std::int32_t group)
{
    const int nodes = eltype_node_count(code);
    const int step = eltype_layout_step(code);
    // The last node's position must fit in the row: four nodes at step 2 reach kRecFirstNode + 6.
    // The code indexes the table unchecked, so it must be a valid one.
    if (header.layout != eltype_table[code].node_layout || step < 1 ||
        kRecFirstNode + step * (nodes - 1) > header.values_per_element) {
        char text[200];
        std::snprintf(text, sizeof text, "wrong node layout %d for element type '%s' in group %d", header.layout,
                      header.eltype.c_str(), group);
        stop_with_error(text);
    }
}

// solver/elements/conduction.cpp — conduction and convection point kernels
// (see conduction.h).
//
// Every kernel evaluates its closed-form shape functions at the point, forms
// the global gradients (or the surface element) once and adds factor x the
// node-pair product into the packed triangle; none allocates.
#include "solver/elements/conduction.h"

#include <cmath>
#include <cstdio>

#include "solver/elements/axisymmetric_elements.h"
#include "solver/elements/continuum_checks.h"
#include "solver/elements/element_frame.h"
#include "solver/elements/solid_kernels.h"
#include "solver/frame/messages.h"

namespace {

// Corner positions of the quadrilateral: (+1, +1), (-1, +1), (-1, -1), (+1, -1).
const double kQx[5] = {0.0, 1.0, -1.0, -1.0, 1.0};
// Both tables are read with the same 1-based index; slot 0 is padding. The hexahedron reuses them
// for each of its two faces and the four-node surface for its corners, so changing the order here
// changes the node numbering of all those kernels.
const double kQy[5] = {0.0, 1.0, 1.0, -1.0, -1.0};

// K(i, j) += c (gx_i gx_j + gy_i gy_j [+ gz_i gz_j]) for i <= j of n nodes.
void add_gradients(double *K, int n, double c, const double *gx, const double *gy, const double *gz)
{
    // Starting j at i visits each symmetric pair once, which matches the packed upper triangle.
    // The share is added, not assigned, so K must arrive zeroed or holding the shares of earlier
    // points.
    for (int i = 1; i <= n; ++i)
        for (int j = i; j <= n; ++j) {
            double s = gx[i] * gx[j] + gy[i] * gy[j];
            // Plane and axisymmetric callers pass a null gz and get the two-term product; the
            // wedge and the hexahedron pass the third component.
            if (gz)
                s += gz[i] * gz[j];
            K[packed_index(i, j, n)] += c * s;
        }
}

// K(i, j) += c N_i N_j for i <= j of n nodes.
void add_shape_products(double *K, int n, double c, const double *N)
{
    for (int i = 1; i <= n; ++i)
        for (int j = i; j <= n; ++j)
            K[packed_index(i, j, n)] += c * N[i] * N[j];
}

// Constant gradients of a triangle; returns det J = 2A (gradients undefined
// when it is 0).
double triangle_gradients(const double *x, const double *y, double *gx, double *gy)
{
    // The sign follows the node order: (0,0), (2,0), (0,1) gives 2 * 1 - 0 * 0 = 2, twice the area
    // 1, and swapping two nodes gives -2.
    const double det = (x[2] - x[1]) * (y[3] - y[1]) - (x[3] - x[1]) * (y[2] - y[1]);
    // Leaves before the divisions below, with gx and gy unset; callers must therefore run
    // check_det on the result before reading them.
    if (jacobian_vanishes(det))
        return det;
    // Dividing by the signed det gives the true gradients for either node order. For (0,0), (2,0),
    // (0,1) the x parts are -0.5, 0.5 and 0; they sum to zero, so a uniform temperature produces
    // no heat flow.
    gx[1] = (y[2] - y[3]) / det;
    gx[2] = (y[3] - y[1]) / det;
    gx[3] = (y[1] - y[2]) / det;
    gy[1] = (x[3] - x[2]) / det;
    gy[2] = (x[1] - x[3]) / det;
    gy[3] = (x[2] - x[1]) / det;
    return det;
}

// Shape functions and global gradients of the bilinear quadrilateral;
// returns det J (gradients undefined when it is 0).
double quad_gradients(double xi, double eta, const double *x, const double *y, double *N, double *gx, double *gy)
{
    double dxi[5], deta[5];
    double J11 = 0.0, J12 = 0.0, J21 = 0.0, J22 = 0.0;
    // The first index of J is the local direction (1 for xi, 2 for eta), the second the global one
    // (1 for x, 2 for y). N is filled in the same pass, so callers can interpolate thickness or
    // radius at the point without evaluating it again.
    for (int i = 1; i <= 4; ++i) {
        N[i] = (1.0 + xi * kQx[i]) * (1.0 + eta * kQy[i]) / 4.0;
        dxi[i] = kQx[i] * (1.0 + eta * kQy[i]) / 4.0;
        deta[i] = kQy[i] * (1.0 + xi * kQx[i]) / 4.0;
        J11 += dxi[i] * x[i];
        J12 += dxi[i] * y[i];
        J21 += deta[i] * x[i];
        J22 += deta[i] * y[i];
    }
    // This is the area scale of the point. A square with corners (2,2), (0,2), (0,0), (2,0) has
    // J11 = J22 = 1 and J12 = J21 = 0, so det is 1 and four points of weight 1 add up to its area
    // 4.
    const double det = J11 * J22 - J12 * J21;
    if (jacobian_vanishes(det))
        return det;
    for (int i = 1; i <= 4; ++i) {
        // Applies the inverse of the 2x2 Jacobian to the local derivatives. This needs the
        // finished sums of J, hence a second loop.
        gx[i] = (J22 * dxi[i] - J12 * deta[i]) / det;
        gy[i] = (J11 * deta[i] - J21 * dxi[i]) / det;
    }
    return det;
}

// The stop of a degenerate point.
inline void check_det(double det, std::int32_t group, std::int32_t element, const char *routine)
{
    // Repeats the test on which the gradient routines return early, so a zero or NaN determinant
    // ends the run before unset gradients can reach K.
    if (jacobian_vanishes(det))
        stop_zero_jacobian(group, element, routine);
}

// Surface counterpart of stop_zero_jacobian: the identification is left out only when group and
// element are both 0, so one nonzero number is enough to print both.
[[noreturn]] void stop_zero_area(std::int32_t group, std::int32_t element, const char *routine)
{
    char text[160];
    if (group == 0 && element == 0)
        std::snprintf(text, sizeof text, "surface area vector 0 at an integration point");
    else
        std::snprintf(text, sizeof text, "surface area vector 0 at an integration point, group %d, element %d",
                      static_cast<int>(group), static_cast<int>(element));
    stop_with_error_named(text, routine);
}

// The circumference factor max(2 pi r, 0) of an axisymmetric point.
inline double ring(double r)
{
    // A point at a negative radius gets factor 0 and adds nothing, instead of subtracting from the
    // matrix. The comparison also turns a NaN radius into 0.
    const double s = kTwoPi * r;
    return s > 0.0 ? s : 0.0;
}

} // namespace

// The gradients are the same at all points of the triangle, so only the interpolated thickness
// differs from call to call. As |det| is twice the area, the weights w of all points must add up
// to 1/2 for the sum to represent the real area.
double *form_ip_conduction_2DPS3(double *K, double a, double b, const double *x, const double *y, const double *t,
                                 double k, double w, std::int32_t group, std::int32_t element)
{
    double gx[4], gy[4];
    const double det = triangle_gradients(x, y, gx, gy);
    check_det(det, group, element, "form_ip_conduction_2DPS3");
    const double tp = (1.0 - a - b) * t[1] + a * t[2] + b * t[3];
    add_gradients(K, 3, w * k * tp * std::fabs(det), gx, gy, nullptr);
    return K;
}

// There is no weight argument, so the result is right only for a rule whose points all have weight
// 1. The thickness is interpolated with the N that quad_gradients left behind.
double *form_ip_conduction_2DPS4(double *K, double xi, double eta, const double *x, const double *y,
                                 const double *t, double k, std::int32_t group, std::int32_t element)
{
    double N[5], gx[5], gy[5];
    const double det = quad_gradients(xi, eta, x, y, N, gx, gy);
    check_det(det, group, element, "form_ip_conduction_2DPS4");
    const double tp = N[1] * t[1] + N[2] * t[2] + N[3] * t[3] + N[4] * t[4];
    add_gradients(K, 4, k * tp * std::fabs(det), gx, gy, nullptr);
    return K;
}

// The radius takes the place of x and the axial coordinate that of y, so gx holds the r
// derivatives and gy the z derivatives. The radius is interpolated at the point, since the
// circumference varies over the element.
double *form_ip_conduction_AXSOL3(double *K, double a, double b, const double *r, const double *z, double k,
                                  double w, std::int32_t group, std::int32_t element)
{
    double gx[4], gy[4];
    const double det = triangle_gradients(r, z, gx, gy);
    check_det(det, group, element, "form_ip_conduction_AXSOL3");
    const double rp = (1.0 - a - b) * r[1] + a * r[2] + b * r[3];
    add_gradients(K, 3, w * k * ring(rp) * std::fabs(det), gx, gy, nullptr);
    return K;
}

double *form_ip_conduction_AXSOL4(double *K, double xi, double eta, const double *r, const double *z, double k,
                                  std::int32_t group, std::int32_t element)
{
    double N[5], gx[5], gy[5];
    const double det = quad_gradients(xi, eta, r, z, N, gx, gy);
    check_det(det, group, element, "form_ip_conduction_AXSOL4");
    const double rp = N[1] * r[1] + N[2] * r[2] + N[3] * r[3] + N[4] * r[4];
    add_gradients(K, 4, k * ring(rp) * std::fabs(det), gx, gy, nullptr);
    return K;
}

// Has its own loop because add_gradients takes a single conductivity for all directions. With kr =
// kz = k it adds the same terms as form_ip_conduction_AXSOL4. Here gz is the axial derivative,
// filled through the gy argument of quad_gradients.
double *form_ip_conduction_AXSOL4_ortho(double *K, double xi, double eta, const double *r, const double *z,
                                        double kr, double kz, std::int32_t group, std::int32_t element)
{
    double N[5], gr[5], gz[5];
    const double det = quad_gradients(xi, eta, r, z, N, gr, gz);
    check_det(det, group, element, "form_ip_conduction_AXSOL4_ortho");
    const double rp = N[1] * r[1] + N[2] * r[2] + N[3] * r[3] + N[4] * r[4];
    const double c = ring(rp) * std::fabs(det);
    for (int i = 1; i <= 4; ++i)
        for (int j = i; j <= 4; ++j)
            K[packed_index(i, j, 4)] += c * (kr * gr[i] * gr[j] + kz * gz[i] * gz[j]);
    return K;
}

double *form_ip_conduction_3DSOL4(double *K, const double *x, const double *y, const double *z, double k,
                                  std::int32_t group, std::int32_t element)
{
    // -- edges from node 1, det J = 6 V, cofactor vectors of the gradients --
    const double e1[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double e2[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    const double e3[3] = {x[4] - x[1], y[4] - y[1], z[4] - z[1]};
    double c[5][3];
    // Writes out while still reading a and b, so the result must not share storage with either
    // input.
    auto cross = [](const double *a, const double *b, double *out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    cross(e2, e3, c[2]);
    cross(e3, e1, c[3]);
    cross(e1, e2, c[4]);
    // The four shape functions sum to one, so their gradients sum to zero; the vector of node 1
    // follows from the other three, which must be ready first.
    for (int m = 0; m < 3; ++m)
        c[1][m] = -(c[2][m] + c[3][m] + c[4][m]);
    const double det = e1[0] * c[2][0] + e1[1] * c[2][1] + e1[2] * c[2][2];
    check_det(det, group, element, "form_ip_conduction_3DSOL4");
    // Each c[i] is det times the gradient of N_i, so the product carries det squared; with the
    // volume |det| / 6 this leaves k / (6 |det|). For the unit tetrahedron det is 1 and c[2] is
    // (1, 0, 0), so K(2, 2) gains k / 6. The division relies on check_det having passed.
    const double f = k / (6.0 * std::fabs(det));
    for (int i = 1; i <= 4; ++i)
        for (int j = i; j <= 4; ++j)
            K[packed_index(i, j, 4)] += f * (c[i][0] * c[j][0] + c[i][1] * c[j][1] + c[i][2] * c[j][2]);
    return K;
}

double *form_ip_conduction_3DSOL6(double *K, double a, double b, double zeta, double w, const double *x,
                                  const double *y, const double *z, double k, std::int32_t group,
                                  std::int32_t element)
{
    // -- wedge shape functions: (1 - a - b, a, b) x (1 -+ zeta) / 2 --
    const double L[4] = {0.0, 1.0 - a - b, a, b};
    // Derivatives of the three triangle functions by a and by b; they are constant, so only the
    // zeta factor varies in the products below.
    const double dLa[4] = {0.0, -1.0, 1.0, 0.0}, dLb[4] = {0.0, -1.0, 0.0, 1.0};
    double da[7], db[7], dz[7];
    for (int i = 1; i <= 3; ++i) {
        // Nodes i and i + 3 share a triangle corner and differ only in the sign of zeta. At zeta =
        // -1 the in-plane derivatives of nodes 4 to 6 vanish and those of nodes 1 to 3 have their
        // full value.
        da[i] = dLa[i] * (1.0 - zeta) / 2.0;
        db[i] = dLb[i] * (1.0 - zeta) / 2.0;
        dz[i] = -L[i] / 2.0;
        da[i + 3] = dLa[i] * (1.0 + zeta) / 2.0;
        db[i + 3] = dLb[i] * (1.0 + zeta) / 2.0;
        dz[i + 3] = L[i] / 2.0;
    }
    double gx[7], gy[7], gz[7], det;
    // Local derivatives go in, global gradients and the determinant come out; the optional
    // arguments not needed for conduction are null. The determinant is checked before the
    // gradients are used.
    derivations_3DSOL(6, x, y, z, nullptr, nullptr, nullptr, da, db, dz, gx, gy, gz, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &det);
    check_det(det, group, element, "form_ip_conduction_3DSOL6");
    add_gradients(K, 6, w * k * std::fabs(det), gx, gy, gz);
    return K;
}

double *form_ip_conduction_3DSOL8(double *K, double xi, double eta, double zeta, const double *x,
                                  const double *y, const double *z, double k, std::int32_t group,
                                  std::int32_t element)
{
    // -- trilinear shape functions: nodes 1..4 at zeta = +1, 5..8 at -1 --
    double dxi[9], deta[9], dzeta[9];
    for (int i = 1; i <= 8; ++i) {
        // Maps nodes 5 to 8 back onto the four face corners: node 6 takes q = 2 and zs = -1, which
        // is the corner (-1, +1, -1).
        const int q = i <= 4 ? i : i - 4;
        const double zs = i <= 4 ? 1.0 : -1.0;
        const double a = 1.0 + xi * kQx[q], b = 1.0 + eta * kQy[q], c = 1.0 + zeta * zs;
        // Each derivative replaces one of the three linear factors by the sign of its node and
        // keeps the other two.
        dxi[i] = kQx[q] * b * c / 8.0;
        deta[i] = kQy[q] * a * c / 8.0;
        dzeta[i] = zs * a * b / 8.0;
    }
    double gx[9], gy[9], gz[9], det;
    derivations_3DSOL(8, x, y, z, nullptr, nullptr, nullptr, dxi, deta, dzeta, gx, gy, gz, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &det);
    check_det(det, group, element, "form_ip_conduction_3DSOL8");
    add_gradients(K, 8, k * std::fabs(det), gx, gy, gz);
    return K;
}

double *form_convection_BOUND2(double *K, double xi, const double *x, const double *y, const double *t,
                               const double *h, std::int32_t dimension)
{
    const double L = std::sqrt((x[2] - x[1]) * (x[2] - x[1]) + (y[2] - y[1]) * (y[2] - y[1]));
    if (L == 0.0)   // job data: coincident nodes
        stop_with_error("Boundary element with zero length!!");
    const double N[3] = {0.0, (1.0 - xi) / 2.0, (1.0 + xi) / 2.0};
    // In the axisymmetric case x is the radius and t is not touched, so the caller may leave t
    // unset there.
    const double s = dimension == 1 ? kTwoPi * (N[1] * x[1] + N[2] * x[2]) : N[1] * t[1] + N[2] * t[2];
    // L / 2 converts from xi, which runs over a length of 2, to real length. With L = 4, s = 1 and
    // h = 3 at both nodes c is 6, and at xi = 0 each of the three entries gains 6 * 0.25 = 1.5.
    const double c = s * (N[1] * h[1] + N[2] * h[2]) * L / 2.0;
    // The packed order for two nodes, written out: (1,1), (1,2), (2,2).
    K[1] += c * N[1] * N[1];
    K[2] += c * N[1] * N[2];
    K[3] += c * N[2] * N[2];
    return K;
}

double *form_ip_convection_SURF3(double *K, double a, double b, const double *x, const double *y, const double *z,
                                 const double *h, double w, std::int32_t group, std::int32_t element)
{
    const double e1[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double e2[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    // The length of the normal is twice the triangle's area, so w plays the same part as in the
    // plane triangle. Taking the length drops the orientation, and node order does not matter.
    const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Written as a negated comparison so that a NaN coordinate stops the run as well.
    if (!(area > 0.0))   // coincident or collinear nodes
        stop_zero_area(group, element, "form_ip_convection_SURF3");
    const double N[4] = {0.0, 1.0 - a - b, a, b};
    const double c = area * (N[1] * h[1] + N[2] * h[2] + N[3] * h[3]) * w;
    add_shape_products(K, 3, c, N);
    return K;
}

double *form_ip_convection_SURF4(double *K, double xi, double eta, const double *x, const double *y,
                                 const double *z, const double *h, std::int32_t group, std::int32_t element)
{
    double N[5], dxi[5], deta[5];
    double tx[3] = {0.0, 0.0, 0.0}, te[3] = {0.0, 0.0, 0.0};
    for (int i = 1; i <= 4; ++i) {
        // Same shape functions as quad_gradients, but the surface lies in space and has no square
        // Jacobian; two tangent vectors are summed instead, tx along xi and te along eta.
        N[i] = (1.0 + xi * kQx[i]) * (1.0 + eta * kQy[i]) / 4.0;
        dxi[i] = kQx[i] * (1.0 + eta * kQy[i]) / 4.0;
        deta[i] = kQy[i] * (1.0 + xi * kQx[i]) / 4.0;
        const double P[3] = {x[i], y[i], z[i]};
        for (int m = 0; m < 3; ++m) {
            tx[m] += dxi[i] * P[m];
            te[m] += deta[i] * P[m];
        }
    }
    const double n[3] = {tx[1] * te[2] - tx[2] * te[1], tx[2] * te[0] - tx[0] * te[2],
                         tx[0] * te[1] - tx[1] * te[0]};
    // Real area per unit of local area at this point. A flat 2 by 2 square has perpendicular unit
    // tangents, giving 1 at each of the four points and 4 in total.
    const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(area > 0.0))   // the surface folds to a line or a point here
        stop_zero_area(group, element, "form_ip_convection_SURF4");
    const double c = area * (N[1] * h[1] + N[2] * h[2] + N[3] * h[3] + N[4] * h[4]);
    add_shape_products(K, 4, c, N);
    return K;
}

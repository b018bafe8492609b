// solver/analyses/thermal_capacity.cpp — form_capacity, its per-shape
// routines and their point routines (see thermal_capacity.h).
//
// The point routines add dC to the running total and N_k^2 dC to the
// diagonal D[1 .. n]; the shape routine lumps at the end.
#include "solver/analyses/thermal_capacity.h"

#include <cmath>

#include "solver/elements/axisymmetric_elements.h"
#include "solver/elements/element_types.h"
#include "solver/elements/plane_elements.h"
#include "solver/frame/messages.h"

namespace {

// Builds the lumped heat capacity of one element, divided by the time step dt. form_capacity picks
// a shape routine by type code; that routine gathers the node data, runs a point routine at each
// integration point and hands the result to lump. The points share two accumulators, the diagonal
// D and the scalar total, which must start at zero for each element. lump then scales D so that
// its sum equals total, and writes it to both the packed matrix and the 1-based vector lumped.
// Boundary types skip the integration and return zeros.
constexpr const char *kRoutine = "form_capacity";
// Both points of this rule have weight 1, which is why the quadrilateral and hexahedron point
// routines take no weight argument and the wedge passes just its triangle weight.
constexpr double kGauss[2] = {kGauss2Point, -kGauss2Point};

// Tetrahedron rule: volume coordinates (L1, L2, L3), weight 0.0416666667.
constexpr double kTetra4[4][3] = {
    {0.1381966, 0.1381966, 0.1381966},
    {0.5854102, 0.1381966, 0.1381966},
    {0.1381966, 0.5854102, 0.1381966},
    {0.1381966, 0.1381966, 0.5854102},
};
// Four points of this weight add up to 1/6, the volume of the reference tetrahedron. The Jacobian
// determinant of a straight-edged tetrahedron is six times its volume, so the product gives the
// true volume.
constexpr double kTetraWeight = 0.0416666667;

// Quadrilateral corners: (+1, +1), (-1, +1), (-1, -1), (+1, -1).
constexpr double kQx[5] = {0.0, 1.0, -1.0, -1.0, 1.0};
// Slot 0 is a filler so that the tables are indexed by node number 1 .. 4. The hexahedron reuses
// them for both of its faces, so a change of corner order here changes both shapes.
constexpr double kQy[5] = {0.0, 1.0, 1.0, -1.0, -1.0};

// dC into the running total and N_k^2 dC into D.
void add_share(double dC, const double *N, int n, double *D, double &total)
{
    // The full dC goes to total while the nodes receive just the squared parts, which add up to
    // less than dC inside an element. lump needs both numbers to restore the difference.
    total += dC;
    for (int k = 1; k <= n; ++k)
        D[k] += N[k] * N[k] * dC;
}

double determinant3(const double J[3][3])
{
    // Expansion along the first row. The sign follows the node numbering; callers take the
    // absolute value, so either orientation gives a positive volume.
    return J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) - J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
           J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
}

// The Jacobian determinant of a solid at a point from the natural
// derivatives of its n shape functions.
double solid_jacobian(int n, const double *x, const double *y, const double *z, const double *d1, const double *d2,
                      const double *d3)
{
    double J[3][3] = {};
    const double *d[3] = {d1, d2, d3};
    for (int r = 0; r < 3; ++r)
        for (int k = 1; k <= n; ++k) {
            // Row r belongs to a natural coordinate, the column to x, y or z. Arrays are read from
            // index 1, matching the 1-based node numbering of the callers.
            J[r][0] += d[r][k] * x[k];
            J[r][1] += d[r][k] * y[k];
            J[r][2] += d[r][k] * z[k];
        }
    return determinant3(J);
}

// The triangle's |(x2 - x1)(y3 - y1) - (x3 - x1)(y2 - y1)|.
double triangle_jacobian(const double *x, const double *y)
{
    // This is twice the triangle's area: corners (0, 0), (2, 0), (0, 1) give 2 for an area of 1.
    // The integration weights have to carry the factor one half.
    return std::fabs((x[2] - x[1]) * (y[3] - y[1]) - (x[3] - x[1]) * (y[2] - y[1]));
}

// Bilinear shape functions at (xi, eta) and |det J|.
double quad_point(double xi, double eta, const double *x, const double *y, double *N)
{
    double J11 = 0.0, J12 = 0.0, J21 = 0.0, J22 = 0.0;
    for (int i = 1; i <= 4; ++i) {
        // Each function is 1 at its own corner and 0 at the others: at (1, 1) node 1 gets 2 * 2 /
        // 4 = 1 and node 2 gets 0. The four add up to 1 at any point, so interpolating equal nodal
        // values returns that value.
        N[i] = (1.0 + xi * kQx[i]) * (1.0 + eta * kQy[i]) / 4.0;
        const double dxi = kQx[i] * (1.0 + eta * kQy[i]) / 4.0;
        const double deta = kQy[i] * (1.0 + xi * kQx[i]) / 4.0;
        J11 += dxi * x[i];
        J12 += dxi * y[i];
        J21 += deta * x[i];
        J22 += deta * y[i];
    }
    // For a square of side 2 aligned with the axes this is 1 at each point, so the four
    // unit-weight points add up to the area 4.
    return std::fabs(J11 * J22 - J12 * J21);
}

// -- point routines --

void capacity_point_tri(double *D, double a, double b, const double *x, const double *y, const double *t, double rho,
                        double c, double w, double dt, double &total)
{
    const double N[4] = {0.0, 1.0 - a - b, a, b};
    // Thickness interpolated from the nodes. gather sets t to 1 for plane types other than plane
    // stress, which makes f equal 1 and the result a capacity per unit depth.
    const double f = N[1] * t[1] + N[2] * t[2] + N[3] * t[3];
    add_share(w * triangle_jacobian(x, y) * f * rho * c / dt, N, 3, D, total);
}

void capacity_point_axitri(double *D, double a, double b, const double *x, const double *y, double rho, double c,
                           double w, double dt, double &total)
{
    const double N[4] = {0.0, 1.0 - a - b, a, b};
    // Full circumference 2 pi r at the point, with x as the radius, so the result covers the whole
    // ring and not one radian. A negative interpolated radius is clamped to zero and the point
    // then adds nothing.
    const double f = kTwoPi * std::fmax(0.0, N[1] * x[1] + N[2] * x[2] + N[3] * x[3]);
    add_share(w * triangle_jacobian(x, y) * f * rho * c / dt, N, 3, D, total);
}

void capacity_point_quad(double *D, double xi, double eta, const double *x, const double *y, const double *t,
                         double rho, double c, double dt, double &total)
{
    double N[5];
    const double det = quad_point(xi, eta, x, y, N);
    const double f = N[1] * t[1] + N[2] * t[2] + N[3] * t[3] + N[4] * t[4];
    add_share(det * f * rho * c / dt, N, 4, D, total);
}

void capacity_point_axiquad(double *D, double xi, double eta, const double *x, const double *y, double rho, double c,
                            double dt, double &total)
{
    double N[5];
    const double det = quad_point(xi, eta, x, y, N);
    // The radius is taken at the integration point, not averaged over the element: with x = 2, 0,
    // 0, 2 it is 1 + xi, so the outer points contribute more than the inner ones.
    const double f = kTwoPi * std::fmax(0.0, N[1] * x[1] + N[2] * x[2] + N[3] * x[3] + N[4] * x[4]);
    add_share(det * f * rho * c / dt, N, 4, D, total);
}

void capacity_point_tetra(double *D, double L1, double L2, double L3, const double *x, const double *y,
                          const double *z, double rho, double c, double w, double dt, double &total)
{
    // Node 1 takes the remainder of the volume coordinates. For the first point of kTetra4 that is
    // 1 - 3 * 0.1381966 = 0.5854102, so each of the four points lies nearest a different node.
    const double N[5] = {0.0, 1.0 - L1 - L2 - L3, L1, L2, L3};
    const double d1[5] = {0.0, -1.0, 1.0, 0.0, 0.0}, d2[5] = {0.0, -1.0, 0.0, 1.0, 0.0},
                 d3[5] = {0.0, -1.0, 0.0, 0.0, 1.0};
    // The derivatives are constant, so the determinant is the same at all four points.
    const double det = std::fabs(solid_jacobian(4, x, y, z, d1, d2, d3));
    add_share(w * det * rho * c / dt, N, 4, D, total);
}

void capacity_point_wedge(double *D, double a, double b, double zeta, const double *x, const double *y,
                          const double *z, double rho, double c, double w, double dt, double &total)
{
    // nodes 1 .. 3 carry (1 - zeta) / 2, nodes 4 .. 6 (1 + zeta) / 2
    const double L[4] = {0.0, 1.0 - a - b, a, b};
    const double dLa[4] = {0.0, -1.0, 1.0, 0.0}, dLb[4] = {0.0, -1.0, 0.0, 1.0};
    double N[7], da[7], db[7], dz[7];
    // Each triangle function is multiplied by a linear function of zeta, filling a node and its
    // partner three places on together. The zeta derivative is minus or plus L / 2, independent of
    // zeta, while the in-plane derivatives keep the zeta factor.
    for (int i = 1; i <= 3; ++i) {
        N[i] = L[i] * (1.0 - zeta) / 2.0;
        N[i + 3] = L[i] * (1.0 + zeta) / 2.0;
        da[i] = dLa[i] * (1.0 - zeta) / 2.0;
        db[i] = dLb[i] * (1.0 - zeta) / 2.0;
        dz[i] = -L[i] / 2.0;
        da[i + 3] = dLa[i] * (1.0 + zeta) / 2.0;
        db[i + 3] = dLb[i] * (1.0 + zeta) / 2.0;
        dz[i + 3] = L[i] / 2.0;
    }
    const double det = std::fabs(solid_jacobian(6, x, y, z, da, db, dz));
    add_share(w * det * rho * c / dt, N, 6, D, total);
}

void capacity_point_hexa(double *D, double xi, double eta, double zeta, const double *x, const double *y,
                         const double *z, double rho, double c, double dt, double &total)
{
    // nodes 1 .. 4 at zeta = +1, 5 .. 8 at -1, each face in the quadrilateral's order
    double N[9], dxi[9], deta[9], dzeta[9];
    for (int i = 1; i <= 8; ++i) {
        // Nodes 5 .. 8 fold back to corners 1 .. 4, so node 6 uses corner 2 with zs = -1. This
        // numbering must agree with the order in which gather fills the coordinates.
        const int q = i <= 4 ? i : i - 4;
        const double zs = i <= 4 ? 1.0 : -1.0;
        const double u = 1.0 + xi * kQx[q], v = 1.0 + eta * kQy[q], s = 1.0 + zeta * zs;
        N[i] = u * v * s / 8.0;
        // Each derivative replaces its own factor by that factor's sign and keeps the other two.
        // Using u here as well would give a wrong Jacobian.
        dxi[i] = kQx[q] * v * s / 8.0;
        deta[i] = kQy[q] * u * s / 8.0;
        dzeta[i] = zs * u * v / 8.0;
    }
    const double det = std::fabs(solid_jacobian(8, x, y, z, dxi, deta, dzeta));
    add_share(det * rho * c / dt, N, 8, D, total);
}

// -- shape routines --

struct ElementData {
    // Arrays have nine slots for nodes 1 .. 8, with slot 0 unused; n must not exceed 8.
    int n = 0;
    std::int32_t nodes[9] = {};
    double x[9] = {}, y[9] = {}, z[9] = {}, t[9] = {};
    double rho = 0.0, c = 0.0;
};

ElementData gather(const element_record &rec, int n, bool solid)
{
    ElementData e;
    e.n = n;
    const int step = eltype_layout_step(rec.type_code());
    for (int i = 1; i <= n; ++i)
        e.nodes[i] = rec.node(i, step);
    // Plane and axisymmetric elements pass no z array, so e.z keeps its zeros for them.
    gather_node_coordinates(rec, e.nodes, n, e.x, e.y, solid ? e.z : nullptr, kRoutine);
    const double *mp = material_values(rec, kRoutine);
    e.rho = mp[2];
    e.c = mp[5];
    const std::int32_t code = rec.type_code();
    // Thicknesses are read from the geometric values for the plane stress types alone. That array
    // is 0-based and t is 1-based, hence the shift by one.
    if (code == ET_2DPS3 || code == ET_2DPS4) {
        const double *gp = geometric_values(rec, n, kRoutine);
        for (int i = 1; i <= n; ++i)
            e.t[i] = gp[i - 1];
    } else {
        for (int i = 1; i <= n; ++i)
            e.t[i] = 1.0;
    }
    return e;
}

// The lumped diagonal into the matrix and the values; a zero total (rho or
// c zero) leaves both zero.
packed_element_matrix lump(const double *D, int n, double total, LumpedCapacity &lumped)
{
    packed_element_matrix ke = new_packed_element_matrix(n);
    // Resized and cleared first, so values left from an earlier element cannot survive the early
    // return below.
    lumped.assign(static_cast<std::size_t>(n) + 1, 0.0);
    double sum = 0.0;
    for (int k = 1; k <= n; ++k)
        sum += D[k];
    // Guards the division that follows.
    if (sum == 0.0)
        return ke;
    // Scaling keeps the proportions of D and makes its sum the element's total. With a single
    // point at a triangle's centroid each N is 1/3, so each D is dC / 9, the sum dC / 3 and the
    // factor 3, giving each node dC / 3.
    const double factor = total / sum;
    for (int k = 1; k <= n; ++k) {
        lumped[static_cast<std::size_t>(k)] = D[k] * factor;
        // Just diagonal entries are written; the off-diagonal coupling is dropped by the lumping.
        ke.values()[packed_index(k, k, n)] = D[k] * factor;
    }
    return ke;
}

packed_element_matrix form_capacity_tri(const element_record &rec, double dt, LumpedCapacity &lumped)
{
    const ElementData e = gather(rec, 3, false);
    const bool axi = rec.type_code() == ET_AXSOL3;
    double D[4] = {}, total = 0.0;
    // p[0] and p[1] are the point's coordinates and p[2] its weight. The axisymmetric branch uses
    // the radius in place of the thickness.
    for (const auto &p : kTriangle4) {
        if (axi)
            capacity_point_axitri(D, p[0], p[1], e.x, e.y, e.rho, e.c, p[2], dt, total);
        else
            capacity_point_tri(D, p[0], p[1], e.x, e.y, e.t, e.rho, e.c, p[2], dt, total);
    }
    return lump(D, 3, total, lumped);
}

packed_element_matrix form_capacity_quad(const element_record &rec, double dt, LumpedCapacity &lumped)
{
    const ElementData e = gather(rec, 4, false);
    const bool axi = rec.type_code() == ET_AXSOL4;
    double D[5] = {}, total = 0.0;
    for (double xi : kGauss)
        for (double eta : kGauss) {
            if (axi)
                capacity_point_axiquad(D, xi, eta, e.x, e.y, e.rho, e.c, dt, total);
            else
                capacity_point_quad(D, xi, eta, e.x, e.y, e.t, e.rho, e.c, dt, total);
        }
    return lump(D, 4, total, lumped);
}

packed_element_matrix form_capacity_3DSOL4(const element_record &rec, double dt, LumpedCapacity &lumped)
{
    const ElementData e = gather(rec, 4, true);
    double D[5] = {}, total = 0.0;
    for (const auto &p : kTetra4)
        capacity_point_tetra(D, p[0], p[1], p[2], e.x, e.y, e.z, e.rho, e.c, kTetraWeight, dt, total);
    return lump(D, 4, total, lumped);
}

packed_element_matrix form_capacity_3DSOL6(const element_record &rec, double dt, LumpedCapacity &lumped)
{
    const ElementData e = gather(rec, 6, true);
    double D[7] = {}, total = 0.0;
    // Two zeta levels times the triangle rule; the triangle weight needs no further factor because
    // the zeta weights are 1.
    for (double zeta : kGauss)
        for (const auto &p : kTriangle4)
            capacity_point_wedge(D, p[0], p[1], zeta, e.x, e.y, e.z, e.rho, e.c, p[2], dt, total);
    return lump(D, 6, total, lumped);
}

packed_element_matrix form_capacity_3DSOL8(const element_record &rec, double dt, LumpedCapacity &lumped)
{
    const ElementData e = gather(rec, 8, true);
    double D[9] = {}, total = 0.0;
    for (double xi : kGauss)
        for (double eta : kGauss)
            for (double zeta : kGauss)
                capacity_point_hexa(D, xi, eta, zeta, e.x, e.y, e.z, e.rho, e.c, dt, total);
    return lump(D, 8, total, lumped);
}

// The boundary elements carry no capacity.
packed_element_matrix zero_capacity(int n, LumpedCapacity &lumped)
{
    // The vector still gets n + 1 entries, so a caller can index nodes 1 .. n as for the other
    // shapes.
    lumped.assign(static_cast<std::size_t>(n) + 1, 0.0);
    return new_packed_element_matrix(n);
}

packed_element_matrix form_capacity_BOUND2(LumpedCapacity &lumped)
{
    return zero_capacity(2, lumped);
}

packed_element_matrix form_capacity_SURF4(LumpedCapacity &lumped)
{
    return zero_capacity(4, lumped);
}

packed_element_matrix form_capacity_SURF3(LumpedCapacity &lumped)
{
    return zero_capacity(3, lumped);
}

} // namespace

packed_element_matrix form_capacity(std::int64_t element, double dt, LumpedCapacity &lumped)
{
    const element_record rec = element_record_of(element);
    switch (rec.type_code()) {
    case ET_AXSOL3:
    case ET_2DPN3:
    case ET_2DPS3: return form_capacity_tri(rec, dt, lumped);
    case ET_AXSOL4:
    case ET_2DPN4:
    case ET_2DPS4: return form_capacity_quad(rec, dt, lumped);
    case ET_3DSOL4: return form_capacity_3DSOL4(rec, dt, lumped);
    case ET_3DSOL6: return form_capacity_3DSOL6(rec, dt, lumped);
    // Both eight-node type codes share one integration.
    case ET_3DSOL8:
    case ET_3DSOL8T: return form_capacity_3DSOL8(rec, dt, lumped);
    case ET_BOUND2: return form_capacity_BOUND2(lumped);
    case ET_SURF4: return form_capacity_SURF4(lumped);
    case ET_SURF3: return form_capacity_SURF3(lumped);
    default: stop_with_error("not implemented element type for thermal analysis found");
    }
}

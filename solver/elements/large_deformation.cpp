// solver/elements/large_deformation.cpp — large-deformation tangent
// stiffness of 2DPS4, 2DPS8, 3DSOL15 and 3DSOL20 (see large_deformation.h).
//
// The linear parts reuse the linear point kernels on the current
// coordinates; the initial-stress parts evaluate the Euler-Almansi stresses
// at each point and add the same scalar node-pair term to every
// translation, so the u-v (and u-w, v-w) couplings stay zero.
#include "solver/elements/large_deformation.h"

#include <cmath>

#include "solver/elements/continuum_checks.h"
#include "solver/elements/plane8_element.h"
#include "solver/elements/plane_elements.h"
#include "solver/elements/quadratic_solids.h"
#include "solver/elements/solid_kernels.h"

namespace {

// 4-point Gauss-Legendre rule of the 2DPS8 initial-stress part.
const double kGauss4Point[4] = {-0.861136311594053, -0.339981043584856, 0.339981043584856, 0.861136311594053};
// Weights pair with the points by index. They add up to 2, the length of the interval -1..1, so
// the 16 products of the plane rule add up to 4, the area of the reference square.
const double kGauss4Weight[4] = {0.347854845137454, 0.652145154862546, 0.652145154862546, 0.347854845137454};

// The initial-stress term of one plane point with shape functions N and
// global derivatives dx, dy [1..n]; returns det.
double plane_initial_stress(double *K, int n, const double *N, const double *dx, const double *dy, double det,
                            const double *u, const double *v, const double *t, double nu, double g, double e,
                            double weight)
{
    // Leaves before dx and dy are read and before K is touched; the 0.0 returned is what
    // check_point later turns into a stop.
    if (jacobian_vanishes(det))
        return 0.0;
    // -- displacement gradient and Euler-Almansi strains --
    double ux = 0.0, uy = 0.0, vx = 0.0, vy = 0.0, tp = 0.0;
    // dx and dy are derivatives by the current coordinates, so these sums form the gradient that
    // the Euler-Almansi strain is defined on. The thickness at the point is interpolated in the
    // same pass.
    for (int i = 1; i <= n; ++i) {
        ux += dx[i] * u[i];
        uy += dy[i] * u[i];
        vx += dx[i] * v[i];
        vy += dy[i] * v[i];
        tp += N[i] * t[i];
    }
    // With ux = 0.01 as the only non-zero gradient term, ex = 0.01 - 0.0001/2 = 0.00995.
    const double ex = ux - (ux * ux + vx * vx) / 2.0;
    const double ey = vy - (uy * uy + vy * vy) / 2.0;
    const double gxy = uy + vx - (ux * uy + vx * vy);
    // -- plane-stress stresses --
    const double sx = e * (ex + nu * ey), sy = e * (nu * ex + ey), txy = e * g * gxy;
    // -- node pairs: the same term on u-u and v-v --
    const double f = tp * std::fabs(det) * weight;
    // Number of freedoms of the element, which packed_index needs to place a pair.
    const int nf = 2 * n;
    for (int i = 1; i <= n; ++i)
        for (int j = i; j <= n; ++j) {
            // The term is the stress tensor between the gradients of nodes i and j. It is
            // symmetric in i and j, so the pairs with j >= i are enough for packed storage. With f
            // = 1, sx = 10 as the only stress, dx[i] = 0.5 and dx[j] = -0.5, h = -2.5.
            const double h =
                f * (sx * dx[i] * dx[j] + sy * dy[i] * dy[j] + txy * (dx[i] * dy[j] + dy[i] * dx[j]));
            // Nodes 1 and 2 reach entries (1, 3) and (2, 4). An entry such as (1, 4), u against v,
            // receives nothing from this part.
            K[packed_index(2 * i - 1, 2 * j - 1, nf)] += h;
            K[packed_index(2 * i, 2 * j, nf)] += h;
        }
    return det;
}

// The initial-stress term of one solid point from its natural derivatives.
double solid_initial_stress(double *K, int n, const double *N, const double *d1, const double *d2,
                            const double *d3, const double *x, const double *y, const double *z, const double *u,
                            const double *v, const double *w, const double *temps, double ca, double cb, double c,
                            double alpha, double weight, int strain_form)
{
    double dx[kSolidKernelMaxNodes + 1], dy[kSolidKernelMaxNodes + 1], dz[kSolidKernelMaxNodes + 1];
    double ux, uy, uz, vx, vy, vz, wx, wy, wz, det;
    // Turns the natural derivatives into global ones and returns the nine displacement gradients
    // and det J along with them.
    derivations_3DSOL(n, x, y, z, u, v, w, d1, d2, d3, dx, dy, dz, &ux, &uy, &uz, &vx, &vy, &vz, &wx, &wy, &wz,
                      &det);
    // The test stands before the stresses and the addition to K, so a vanished Jacobian leaves K
    // as it was.
    if (jacobian_vanishes(det))
        return 0.0;
    // Without node temperatures T stays 0; otherwise it is interpolated with the shape functions,
    // the only use of N here.
    double T = 0.0;
    if (temps)
        for (int i = 1; i <= n; ++i)
            T += N[i] * temps[i];
    double sxx, syy, szz, txy, tyz, tzx;
    // strain_form is handed through untouched; the choice of strain measure is made in the stress
    // routine.
    form_stresses_gradient_3DSOL(ux, uy, uz, vx, vy, vz, wx, wy, wz, T, ca, cb, c, alpha, strain_form, &sxx, &syy,
                                 &szz, &txy, &tyz, &tzx);
    // The magnitude of det keeps the volume factor positive for either node orientation.
    form_Bt_T_B_3DSOL(n, dx, dy, dz, sxx, syy, szz, txy, tyz, tzx, std::fabs(det) * weight, K);
    return det;
}

// Current coordinates, displacements and thicknesses of a plane element.
void gather_plane_state(const element_record &rec, const double *coords, const double *disps, const double *GP,
                        int n, double *x, double *y, double *u, double *v, double *t, const char *routine)
{
    std::int32_t nodes[9];
    for (int i = 1; i <= n; ++i) {
        nodes[i] = rec.node(i);
        // GP counts from 0 and t from 1, so the thickness of node 1 is GP[0].
        t[i] = GP[i - 1];
    }
    // Coordinates come from the coords argument, not from the model, so the caller decides which
    // configuration the element is formed on. The nullptr stands for the z coordinate a plane
    // element lacks.
    gather_coordinates_from(coords, rec.group(), rec.element(), nodes, n, x, y, nullptr, routine);
    gather_current_displacements(rec, disps, nodes, n, u, v, nullptr, routine);
    // GP was only copied so far; the thicknesses are checked here, before an integration point
    // uses them.
    check_thicknesses(rec.group(), rec.element(), GP, n, routine);
}

// Current coordinates, displacements and node temperatures of a solid.
void gather_solid_state(const element_record &rec, const double *coords, const double *disps, const double *temps,
                        int n, double *x, double *y, double *z, double *u, double *v, double *w, double *T,
                        const char *routine)
{
    // Global node numbers, 1-based; they index the coordinates, the displacements and the
    // temperatures alike.
    std::int32_t nodes[kSolidKernelMaxNodes + 1];
    for (int i = 1; i <= n; ++i)
        nodes[i] = rec.node(i);
    gather_coordinates_from(coords, rec.group(), rec.element(), nodes, n, x, y, z, routine);
    gather_current_displacements(rec, disps, nodes, n, u, v, w, routine);
    // temps is indexed by global node number, T by local node. Without temperatures T is filled
    // with 0, so it is never left unset.
    for (int i = 1; i <= n; ++i)
        T[i] = temps ? temps[nodes[i]] : 0.0;
}

// Plane-stress factors nu, (1 - nu)/2, E/(1 - nu^2) of a checked material.
void plane_stress_factors(const element_record &rec, const double *MP, const char *routine, double *nu,
                          double *g, double *e)
{
    // The check comes first because the last factor divides by 1 - nu^2. For E = 210000 and nu =
    // 0.3 the factors are 0.3, 0.35 and 210000/0.91 = 230769.
    check_elastic_material(ElasticLaw::plane_stress, MP[0], MP[1], rec.group(), rec.material(), routine);
    *nu = MP[1];
    *g = (1.0 - MP[1]) / 2.0;
    *e = MP[0] / (1.0 - MP[1] * MP[1]);
}

// Stops at a point whose Jacobian vanished (the point routine added nothing).
inline void check_point(double det, const element_record &rec, const char *routine)
{
    // The element and its group are known here but not in the point routines, which is why those
    // return det and leave the stop to this function.
    if (jacobian_vanishes(det))
        stop_zero_jacobian(rec.group(), rec.element(), routine);
}

} // namespace

// Adds the initial-stress term of one point to K and returns det J, or 0.0 with nothing added. K
// must be packed for 8 freedoms; x, y, u, v and t are read at [1..4].
double form_ip_stiffness_geoNL_2DPS4(double *K, double xi, double eta, const double *x, const double *y,
                                     const double *u, const double *v, const double *t, double nu, double g,
                                     double e, double w_xi, double w_eta)
{
    double N[5], dx[5], dy[5];
    const double det = plane4_geometry(xi, eta, x, y, N, dx, dy);
    // Only the product of the two weights matters, so they are merged before the shared plane
    // routine.
    return plane_initial_stress(K, 4, N, dx, dy, det, u, v, t, nu, g, e, w_xi * w_eta);
}

// Same path as the four-node version with eight nodes: K is packed for 16 freedoms and the node
// arrays run to index 8.
double form_ip_stiffness_geoNL_2DPS8(double *K, double xi, double eta, const double *x, const double *y,
                                     const double *u, const double *v, const double *t, double nu, double g,
                                     double e, double w_xi, double w_eta)
{
    double N[9], dx[9], dy[9];
    const double det = plane8_geometry(xi, eta, x, y, N, dx, dy);
    return plane_initial_stress(K, 8, N, dx, dy, det, u, v, t, nu, g, e, w_xi * w_eta);
}

// One wedge point: natural derivatives first, then the shared solid routine, which maps them to
// global ones. K is packed for 45 freedoms. temps may be null and is otherwise a local array
// [1..15], not the global one.
double form_ip_stiffness_geoNL_3DSOL15(double *K, double p, double q, double zeta, const double *x,
                                       const double *y, const double *z, const double *u, const double *v,
                                       const double *w, const double *temps, double ca, double cb, double c,
                                       double alpha, double w_tri, double w_zeta, int strain_form)
{
    double N[16], d1[16], d2[16], d3[16];
    shapefunctions_3DSOL15(p, q, zeta, N, d1, d2, d3);
    return solid_initial_stress(K, 15, N, d1, d2, d3, x, y, z, u, v, w, temps, ca, cb, c, alpha, w_tri * w_zeta,
                                strain_form);
}

// Hexahedron counterpart of the wedge routine, with K packed for 60 freedoms, temps [1..20] or
// null, and three weights instead of two.
double form_ip_stiffness_geoNL_3DSOL20(double *K, double xi, double eta, double zeta, const double *x,
                                       const double *y, const double *z, const double *u, const double *v,
                                       const double *w, const double *temps, double ca, double cb, double c,
                                       double alpha, double w_xi, double w_eta, double w_zeta, int strain_form)
{
    double N[21], d1[21], d2[21], d3[21];
    shapefunctions_3DSOL20(xi, eta, zeta, N, d1, d2, d3);
    return solid_initial_stress(K, 20, N, d1, d2, d3, x, y, z, u, v, w, temps, ca, cb, c, alpha,
                                w_xi * w_eta * w_zeta, strain_form);
}

// Gathers the current state, then adds the parts chosen by flag to one matrix: 1 the linear part,
// 2 the initial-stress part, 3 their sum. Other values add nothing. The unnamed integer argument
// is not read.
packed_element_matrix form_stiffness_geoNL_2DPS4(const element_record &rec, const double *coords,
                                                 const double *disps, std::int32_t /*d*/, const double *MP,
                                                 const double *GP, int flag)
{
    static const char *const routine = "form_stiffness_geoNL_2DPS4";
    // -- current state, material factors --
    packed_element_matrix K = new_packed_element_matrix(8);
    double x[5], y[5], u[5], v[5], t[5];
    // The gather and the material check may stop the run, so both stand before the point loops.
    gather_plane_state(rec, coords, disps, GP, 4, x, y, u, v, t, routine);
    double nu, g, e;
    plane_stress_factors(rec, MP, routine, &nu, &g, &e);

    // -- 2 x 2 points (+ first), weight 1, for both parts --
    const double pts[2] = {kGauss2Point, -kGauss2Point};
    if (flag == 1 || flag == 3)
        for (double xi : pts)
            for (double eta : pts)
                check_point(form_ip_stiffness_2DPS4(K.values(), xi, eta, x, y, t, nu, g, e), rec, routine);
    // Both parts add into the same K, so flag 3 gives the full tangent in one matrix. The last two
    // arguments are the unit weights, which the linear routine does not take.
    if (flag == 2 || flag == 3)
        for (double xi : pts)
            for (double eta : pts)
                check_point(form_ip_stiffness_geoNL_2DPS4(K.values(), xi, eta, x, y, u, v, t, nu, g, e, 1.0, 1.0),
                            rec, routine);
    return K;
}

// Same flag values as for 2DPS4, but the two parts use different point sets and therefore cannot
// share one loop.
packed_element_matrix form_stiffness_geoNL_2DPS8(const element_record &rec, const double *coords,
                                                 const double *disps, std::int32_t /*d*/, const double *MP,
                                                 const double *GP, int flag)
{
    static const char *const routine = "form_stiffness_geoNL_2DPS8";
    // -- current state, material factors --
    packed_element_matrix K = new_packed_element_matrix(16);
    double x[9], y[9], u[9], v[9], t[9];
    gather_plane_state(rec, coords, disps, GP, 8, x, y, u, v, t, routine);
    double nu, g, e;
    plane_stress_factors(rec, MP, routine, &nu, &g, &e);

    // -- linear part: 3 x 3 points; initial-stress part: 4 x 4 points --
    if (flag == 1 || flag == 3)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                check_point(form_ip_stiffness_2DPS8(K.values(), kGauss3Point[i], kGauss3Point[j], x, y, t, nu, g, e,
                                                    kGauss3Weight[i], kGauss3Weight[j]),
                            rec, routine);
    // The finer rule applies to this part alone; with flag 3 the element is visited at 9 + 16 = 25
    // points.
    if (flag == 2 || flag == 3)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                check_point(form_ip_stiffness_geoNL_2DPS8(K.values(), kGauss4Point[i], kGauss4Point[j], x, y, u, v,
                                                          t, nu, g, e, kGauss4Weight[i], kGauss4Weight[j]),
                            rec, routine);
    return K;
}

// Tangent of the wedge, with the same meaning of flag. temps is the global node temperature array
// or null, and strain_form affects the initial-stress part only.
packed_element_matrix form_stiffness_geoNL_3DSOL15(const element_record &rec, const double *coords,
                                                   const double *disps, const double *temps, std::int32_t /*d*/,
                                                   const double *MP, const double * /*GP: not read*/, int flag,
                                                   int strain_form)
{
    static const char *const routine = "form_stiffness_geoNL_3DSOL15";
    // -- current state, material factors --
    packed_element_matrix K = new_packed_element_matrix(45);
    double x[16], y[16], z[16], u[16], v[16], w[16], T[16];
    gather_solid_state(rec, coords, disps, temps, 15, x, y, z, u, v, w, T, routine);
    double ca, cb, c;
    // Checks the material and yields the normal, shear and coupling factors, used by the linear
    // and the initial-stress part alike.
    element_solid_factors(rec, MP, routine, &ca, &cb, &c);

    // -- 3 zeta points outer, 7 triangle points inner, for both parts --
    if (flag == 1 || flag == 3)
        for (int k = 0; k < 3; ++k)
            for (const auto &pt : kTriangle7)
                check_point(form_ip_stiffness_3DSOL15(K.values(), pt[0], pt[1], kGauss3Point[k], x, y, z, ca, cb, c,
                                                      pt[2], kGauss3Weight[k]),
                            rec, routine);
    // The null test is on the caller's temps: T is a local array and exists in either case, so
    // passing it always would hide that no temperatures were given. MP[3] goes in as the factor
    // alpha. Each part visits 3 x 7 = 21 points.
    if (flag == 2 || flag == 3)
        for (int k = 0; k < 3; ++k)
            for (const auto &pt : kTriangle7)
                check_point(form_ip_stiffness_geoNL_3DSOL15(K.values(), pt[0], pt[1], kGauss3Point[k], x, y, z, u, v,
                                                            w, temps ? T : nullptr, ca, cb, c, MP[3], pt[2],
                                                            kGauss3Weight[k], strain_form),
                            rec, routine);
    return K;
}

// Same sequence as for the wedge, with 20 nodes and 60 freedoms.
packed_element_matrix form_stiffness_geoNL_3DSOL20(const element_record &rec, const double *coords,
                                                   const double *disps, const double *temps, std::int32_t /*d*/,
                                                   const double *MP, const double * /*GP: not read*/, int flag,
                                                   int strain_form)
{
    static const char *const routine = "form_stiffness_geoNL_3DSOL20";
    // -- current state, material factors --
    packed_element_matrix K = new_packed_element_matrix(60);
    double x[21], y[21], z[21], u[21], v[21], w[21], T[21];
    // The local arrays hold 21 entries for access from 1 to 20; the gather fills all of them, T
    // included, before a point is formed.
    gather_solid_state(rec, coords, disps, temps, 20, x, y, z, u, v, w, T, routine);
    double ca, cb, c;
    element_solid_factors(rec, MP, routine, &ca, &cb, &c);

    // -- 3 x 3 x 3 points, xi outer, for both parts --
    if (flag == 1 || flag == 3)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    check_point(form_ip_stiffness_3DSOL20(K.values(), kGauss3Point[i], kGauss3Point[j],
                                                          kGauss3Point[k], x, y, z, ca, cb, c, kGauss3Weight[i],
                                                          kGauss3Weight[j], kGauss3Weight[k]),
                                rec, routine);
    // Runs over the same 27 points as the linear part. The stresses are evaluated afresh at each
    // point from u, v, w and the temperatures, so no stored stress state is needed.
    if (flag == 2 || flag == 3)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    check_point(form_ip_stiffness_geoNL_3DSOL20(K.values(), kGauss3Point[i], kGauss3Point[j],
                                                                kGauss3Point[k], x, y, z, u, v, w,
                                                                temps ? T : nullptr, ca, cb, c, MP[3],
                                                                kGauss3Weight[i], kGauss3Weight[j],
                                                                kGauss3Weight[k], strain_form),
                                rec, routine);
    return K;
}

// solver/elements/solid_kernels.h — the point kernels of the isoparametric
// solids: Jacobian and global shape-function derivatives, the elastic term
// B^T C B, the two stress evaluations from a displacement gradient and the
// initial-stress term G^T T G, plus the solid material factors every caller
// hands to them.
//
// The kernels know nothing of element types, files or options: a caller
// evaluates its shape functions at a point, calls derivations_3DSOL and
// passes the point weight (integration weight x |det J|) to the accumulating
// kernels.
//
// Conventions (all solid elements and their kernels):
// - Arrays are 1-based (slot 0 unused); node arrays hold n values; element
//   matrices are packed upper triangles of 3n freedoms, row by row.
// - Freedom order: node by node, u, v, w (node i owns 3i-2, 3i-1, 3i).
// - Strain and stress order: xx, yy, zz, xy, yz, zx, engineering shears.
// - Displacement-gradient order: du/dx, du/dy, du/dz, dv/dx, ..., dw/dz.
// - Material factors: the kernels take the three products
//       ca = lambda + 2G,   cb = G,   c = lambda
//   (c·a, c·b and c of the classic factors a = (1-nu)/nu, b = (0.5-nu)/nu,
//   c = nu E/((1-2nu)(1+nu))), formed by solid_material_factors without
//   dividing by nu, so that nu = 0 is as valid as any other ratio.  Every
//   caller of these kernels (stiffness, temperature loads, stresses, internal
//   forces) passes the products in this order.
#pragma once

#include <cstdint>

// Largest node count of the two matrix kernels (the 20-node hexahedron).
inline constexpr int kSolidKernelMaxNodes = 20;

// solid_material_factors: ca = E(1-nu)/((1+nu)(1-2nu)) (lambda + 2G),
// cb = E/(2(1+nu)) (G) and c = nu E/((1+nu)(1-2nu)) (lambda).  The caller
// has checked -1 < nu < 0.5 and E > 0 (check_elastic_material).
void solid_material_factors(double E, double nu, double *ca, double *cb, double *c);

// derivations_3DSOL: at one point of an n-node solid, from the node
// coordinates x, y, z [1..n] and the natural derivatives dNdxi, dNdeta,
// dNdzeta [1..n] of its shape functions:
// - always writes the signed det J of the Jacobian (rows xi, eta, zeta;
//   columns x, y, z) to *detJ;
// - when n > 0 and dNdx, dNdy, dNdz are all given, writes the global
//   derivatives [1..n] (adjugate over det J); at det J = 0 they are set to 0
//   instead of dividing, and the caller, which checks det J, stops;
// - when u, v, w [1..n] are all given, writes the nine displacement-gradient
//   sums (du/dx = sum u_i dN_i/dx, ...) through ux .. wz.  Displacements
//   without all nine outputs, or without the derivative arrays the sums are
//   taken from, stop the run with "unexpected error, 'derivations_3DSOL'".
void derivations_3DSOL(std::int32_t n, const double *x, const double *y, const double *z,
                       const double *u, const double *v, const double *w,
                       const double *dNdxi, const double *dNdeta, const double *dNdzeta,
                       double *dNdx, double *dNdy, double *dNdz,
                       double *ux, double *uy, double *uz, double *vx, double *vy, double *vz,
                       double *wx, double *wy, double *wz, double *detJ);

// solid_pair_block: the 3 x 3 block of B^T C B that couples the freedoms
// (u, v, w) of a node with derivatives di = (Nx, Ny, Nz) to those of a node
// with derivatives dj: out[a][b] = B_a(di)^T C B_b(dj), a, b = 0..2.  Also
// used with incompatible-mode derivatives in place of node derivatives.
inline void solid_pair_block(double ca, double cb, double c, const double *di, const double *dj,
                             double out[3][3])
{
    const double xx = di[0] * dj[0], yy = di[1] * dj[1], zz = di[2] * dj[2];
    out[0][0] = ca * xx + cb * (yy + zz);
    out[1][1] = ca * yy + cb * (xx + zz);
    out[2][2] = ca * zz + cb * (xx + yy);
    out[0][1] = c * di[0] * dj[1] + cb * di[1] * dj[0];
    out[0][2] = c * di[0] * dj[2] + cb * di[2] * dj[0];
    out[1][0] = c * di[1] * dj[0] + cb * di[0] * dj[1];
    out[1][2] = c * di[1] * dj[2] + cb * di[2] * dj[1];
    out[2][0] = c * di[2] * dj[0] + cb * di[0] * dj[2];
    out[2][1] = c * di[2] * dj[1] + cb * di[1] * dj[2];
}

// form_Bt_C_B__3DSOL: adds weight x (B^T C B)(i, j) to the packed K (3n
// freedoms) for every 1 <= i <= j <= 3n; K is accumulated, never cleared.
// ca, cb, c as in the file comment; dNdx, dNdy, dNdz [1..n].  n > 20 stops
// the run with "unexpected error, 'form_Bt_C_B__3DSOL'".
void form_Bt_C_B__3DSOL(std::int32_t n, double ca, double cb, double c, const double *dNdx,
                        const double *dNdy, const double *dNdz, double weight, double *K);

// form_stresses_gradient_3DSOL: stresses from the nine gradient values.
// flag 0: strains with the quadratic terms subtracted (Euler-Almansi when the
// gradient is taken in deformed coordinates), T and alpha unused; flag != 0:
// linear strains less the isotropic initial strain T·alpha.  Then
// s_xx = ca e_xx + c (e_yy + e_zz), ..., t_xy = cb g_xy, ...
void form_stresses_gradient_3DSOL(double ux, double uy, double uz, double vx, double vy, double vz,
                                  double wx, double wy, double wz, double T, double ca, double cb,
                                  double c, double alpha, std::int32_t flag, double *sxx, double *syy,
                                  double *szz, double *txy, double *tyz, double *tzx);

// form_stresses_green_3DSOL: the second Piola-Kirchhoff stresses of the
// Green-Lagrange strains of the nine gradient values.
void form_stresses_green_3DSOL(double ux, double uy, double uz, double vx, double vy, double vz,
                               double wx, double wy, double wz, double ca, double cb, double c,
                               double *sxx, double *syy, double *szz, double *txy, double *tyz,
                               double *tzx);

// form_Bt_T_B_3DSOL: adds weight x (G^T T G)(i, j) to the packed K (3n
// freedoms), i <= j, where T holds three copies of the stress tensor on its
// diagonal: node pair (i, j) adds weight x (dN_i^T S dN_j) to the u-u, v-v
// and w-w entries.  n > 20 stops the run with
// "unexpected error, 'form_Bt_T_B_3DSOL'".
void form_Bt_T_B_3DSOL(std::int32_t n, const double *dNdx, const double *dNdy, const double *dNdz,
                       double sxx, double syy, double szz, double txy, double tyz, double tzx,
                       double weight, double *K);

// add_point_stiffness_3DSOL: one stiffness point of an n-node solid
// (n <= kSolidKernelMaxNodes): the global derivatives from the natural ones
// dNdxi, dNdeta, dNdzeta [1..n] and the coordinates x, y, z [1..n]
// (derivations_3DSOL), then B^T C B with the point weight
// |det J| w1 w2 w3 added into K (form_Bt_C_B__3DSOL; a rule with fewer
// factors passes 1.0 for the rest).  Returns the signed det J, or 0 with K
// untouched when the Jacobian vanishes (the caller stops).
double add_point_stiffness_3DSOL(double *K, std::int32_t n, const double *dNdxi, const double *dNdeta,
                                 const double *dNdzeta, const double *x, const double *y, const double *z,
                                 double ca, double cb, double c, double w1, double w2, double w3);

// add_point_mass_3DSOL: one mass point of an n-node solid: W N_i^2 added to
// the u, v and w values of every node i in mass [1..3n].
void add_point_mass_3DSOL(double *mass, int n, double W, const double *N);

// scale_solid_mass: lumps the consistent-mass diagonal of n nodes held in
// mass [1..3n] to the element mass total: every value times total / (sum of
// the u values); a zero sum (flat element, zero mass) leaves all values 0.
void scale_solid_mass(double *mass, int n, double total);

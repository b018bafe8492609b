// solver/loads/centrifugal_loads.h — centrifugal element loads (CF): the
// consistent nodal forces of the force density rho a(X) of a model turning
// at the angular velocity omega about a fixed axis, and their dispatcher
// cf_element.
//
// Centrifugal acceleration at X, r = X - P0 (P0 a point of the axis):
//   spatial:       a = (omega . omega) r - (omega . r) omega;
//   plane:         a = wz^2 (x - x0, y - y0)  (axis normal to the plane);
//   axisymmetric:  a_r = wz^2 r, no axial part (axis r = 0).
// Bars and beams carry rho A a per length (intensities at the nodes,
// linear between them), plane-stress and shell elements rho t a per area,
// plane-strain elements unit thickness, axisymmetric elements rho a 2 pi r.
// Arrays 1-based over the element's nodes; P0 and omega 0-based [0..2].
// Every kernel writes every entry (axial entries of axisymmetric elements
// and shell rotations 0).  Rules: each kernel's own copy (the 4-point
// triangle, Gauss 2 and 3, the 4-point tetrahedron).
#pragma once

#include <cstdint>

#include "solver/frame/base_stress_files.h"

// centrifugal_accel_3D: a[0..2] at X = (x, y, z) about the axis through P0
// along omega; centrifugal_accel_2D: wz^2 (x - x0, y - y0).
void centrifugal_accel_3D(const double *P0, const double *omega, double x, double y, double z, double *a);
void centrifugal_accel_2D(double x0, double y0, double wz, double x, double y, double *ax, double *ay);

// Beams: clamped fixed-end forces of the linearly varying load with shear
// deformation, the end releases applied, then global axes.  Stops: "error
// in 'cf_2DBEAM': element with ZERO length"; "error in 'cf_3DBEAM': element
// with ZERO length", "error in 'cf_3DBEAM': nodes 1,2,3 collinear".
void cf_2DBEAM(double *v, const double *x, const double *y, double E, double nu, double A, double Iz, double fy,
               int code1, int code2, double rho, double x0, double y0, double wz);
void cf_3DBEAM(double *v, const double *x, const double *y, const double *z, double E, double nu, double A,
               double Iz, double Iy, double J, double fy, double fz, int code1, int code2, double rho,
               const double *P0, const double *omega, int group, int element, const base_stress_table *base_stresses);

// Bars (2-point Gauss, J = L/2): L (2 q1 + q2) / 6 at node 1, L (q1 + 2 q2)
// / 6 at node 2; a bar of zero length gets a zero vector.
void cf_2DTRUSS(double *v, const double *x, const double *y, double A, double rho, double x0, double y0, double wz);
void cf_3DTRUSS(double *v, const double *x, const double *y, const double *z, double A, double rho,
                const double *P0, const double *omega);

// Plane elements: triangle 4 points (2DPN3, 2DPS3), Gauss 2 x 2 (2DPN4),
// Gauss 3 x 3 (2DPS4).
void cf_2DPN3(double *v, const double *x, const double *y, double rho, double x0, double y0, double wz);
void cf_2DPS3(double *v, const double *x, const double *y, const double *t, double rho, double x0, double y0,
              double wz);
void cf_2DPN4(double *v, const double *x, const double *y, double rho, double x0, double y0, double wz);
void cf_2DPS4(double *v, const double *x, const double *y, const double *t, double rho, double x0, double y0,
              double wz);

// Axisymmetric elements: triangle 4 points (AXSOL3), Gauss 3 x 3 (AXSOL4).
void cf_AXSOL3(double *v, const double *r, const double *z, double rho, double wz);
void cf_AXSOL4(double *v, const double *r, const double *z, double rho, double wz);

// Solids: tetrahedron 4 points, triangle 4 x Gauss 2, Gauss 2 x 2 x 2
// (cf_3DSOL8 serves 3DSOL8 and 3DSOL8T with the trilinear functions).
void cf_3DSOL4(double *v, const double *x, const double *y, const double *z, double rho, const double *P0,
               const double *omega);
void cf_3DSOL6(double *v, const double *x, const double *y, const double *z, double rho, const double *P0,
               const double *omega);
void cf_3DSOL8(double *v, const double *x, const double *y, const double *z, double rho, const double *P0,
               const double *omega);

// Shells: triangle 4 points (3DSH3), Gauss 3 x 3 (3DSH4), in-plane
// Jacobian; "message from 'cf_3DSH3': invalid local axes" ('cf_3DSH4').
void cf_3DSH3(double *v, const double *x, const double *y, const double *z, const double *t, double rho,
              const double *P0, const double *omega);
void cf_3DSH4(double *v, const double *x, const double *y, const double *z, const double *t, double rho,
              const double *P0, const double *omega);

// cf_element: the centrifugal vector of one element (node list, values and
// coordinates as for sw_element).  Plane kernels get (x0, y0) and wz,
// axisymmetric ones wz, spatial ones P0 and omega.  In this order:
// 2DPSO4 stops with "not implemented element type found"; no material
// values or a density of exactly 0: no vector (*flag 0); a type without a
// centrifugal routine (2DPS8, 3DSOL20, 3DSOL15, ...) stops with "not
// implemented element type found"; beam values without a finite stiffness
// for the releases stop naming group and element ('cf_element').
void cf_element(double *v, std::int32_t *flag, const std::int32_t *nodes, const double *MP, const double *GP,
                const char *type_name, const double *coords, std::int32_t d, double x0, double y0, double z0,
                double wx, double wy, double wz, std::int32_t group, std::int32_t element,
                const base_stress_table *base_stresses);

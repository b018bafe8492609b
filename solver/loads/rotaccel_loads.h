// solver/loads/rotaccel_loads.h — rotational-acceleration element loads
// (RA): the consistent nodal forces of the force density rho (alpha x r) of
// a model whose rotation about a fixed axis speeds up at alpha, the
// tangential acceleration at a point, and the dispatcher ra_element.
//
// The kernels are the centrifugal kernels (centrifugal_loads.h) with the
// tangential acceleration in place of the centrifugal one: the same types
// but the axisymmetric ones (whose groups the assembler skips), rules,
// shape functions, axes, beam end forces and vector layouts, each kernel
// with its own copy of its rule.  Spatial kernels take a point P0 of the
// axis, the unit axis u and |alpha| (0-based 3-vectors); plane kernels
// (x0, y0) and alpha_z = u_z |alpha|.
#pragma once

#include <cstdint>

#include "solver/frame/base_stress_files.h"

// tangential_accel_3D: F = P0 + (u . X - u . P0) u, d = X - F, delta = |d|;
// a = 0 when delta < 1e-7, else |alpha| delta (u x d) / |u x d|, which is
// alpha x (X - P0).
void tangential_accel_3D(const double *P0, const double *u, double alpha, double x, double y, double z, double *ax,
                         double *ay, double *az);

// tangential_accel_2D: a = alpha_z (-(y - y0), x - x0), no distance test.
void tangential_accel_2D(double x0, double y0, double alpha_z, double x, double y, double *ax, double *ay);

// Beams ("error in 'ra_2DBEAM': element with ZERO length"; "error in
// 'ra_3DBEAM': element with ZERO length", "error in 'ra_3DBEAM': nodes
// 1,2,3 collinear").
void ra_2DBEAM(double *v, const double *x, const double *y, double E, double nu, double A, double Iz, double fy,
               int code1, int code2, double rho, double x0, double y0, double alpha_z);
void ra_3DBEAM(double *v, const double *x, const double *y, const double *z, double E, double nu, double A,
               double Iz, double Iy, double J, double fy, double fz, int code1, int code2, double rho,
               const double *P0, const double *u, double alpha, int group, int element,
               const base_stress_table *base_stresses);

// Bars (2-point Gauss, J = L/2; zero length gives a zero vector).
void ra_2DTRUSS(double *v, const double *x, const double *y, double A, double rho, double x0, double y0,
                double alpha_z);
void ra_3DTRUSS(double *v, const double *x, const double *y, const double *z, double A, double rho,
                const double *P0, const double *u, double alpha);

// Plane elements: triangle 4 points (2DPN3, 2DPS3), Gauss 2 x 2 (2DPN4),
// Gauss 3 x 3 (2DPS4).
void ra_2DPN3(double *v, const double *x, const double *y, double rho, double x0, double y0, double alpha_z);
void ra_2DPS3(double *v, const double *x, const double *y, const double *t, double rho, double x0, double y0,
              double alpha_z);
void ra_2DPN4(double *v, const double *x, const double *y, double rho, double x0, double y0, double alpha_z);
void ra_2DPS4(double *v, const double *x, const double *y, const double *t, double rho, double x0, double y0,
              double alpha_z);

// Solids: tetrahedron 4 points, triangle 4 x Gauss 2, Gauss 2 x 2 x 2
// (ra_3DSOL8 serves 3DSOL8 and 3DSOL8T).
void ra_3DSOL4(double *v, const double *x, const double *y, const double *z, double rho, const double *P0,
               const double *u, double alpha);
void ra_3DSOL6(double *v, const double *x, const double *y, const double *z, double rho, const double *P0,
               const double *u, double alpha);
void ra_3DSOL8(double *v, const double *x, const double *y, const double *z, double rho, const double *P0,
               const double *u, double alpha);

// Shells: triangle 4 points (3DSH3), Gauss 3 x 3 (3DSH4); "message from
// 'ra_3DSH3': invalid local axes" ('ra_3DSH4').
void ra_3DSH3(double *v, const double *x, const double *y, const double *z, const double *t, double rho,
              const double *P0, const double *u, double alpha);
void ra_3DSH4(double *v, const double *x, const double *y, const double *z, const double *t, double rho,
              const double *P0, const double *u, double alpha);

// ra_element: the rotational-acceleration vector of one element (node list,
// values and coordinates as for sw_element; (ux, uy, uz) the unit axis,
// alpha = |alpha|).  In this order: 2DPSO4 stops with "not implemented
// element type found"; no material values or a density of exactly 0: no
// vector (*flag 0); a type without a routine stops with "not implemented
// element type found"; beam values without a finite stiffness for the
// releases stop naming group and element ('ra_element').
void ra_element(double *v, std::int32_t *flag, const std::int32_t *nodes, const double *MP, const double *GP,
                const char *type_name, const double *coords, std::int32_t d, double x0, double y0, double z0,
                double ux, double uy, double uz, double alpha, std::int32_t group, std::int32_t element,
                const base_stress_table *base_stresses);

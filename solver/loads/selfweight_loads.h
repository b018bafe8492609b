// solver/loads/selfweight_loads.h — self-weight element loads (SW): the
// consistent nodal loads of the body force rho g of one element, and their
// dispatcher sw_element.
//
// g = (g1, g2[, g3]) is the load case's acceleration as stored (sign and
// magnitude unchanged, no gravity constant); for axisymmetric types g1 acts
// radially and g2 axially.  Coordinate and thickness arrays are 1-based
// over the element's nodes (3DBEAM: node 3 the orientation node;
// axisymmetric: x the radius r, y the axial coordinate).  Every kernel
// writes every entry of its vector (shell rotations 0).  Rules and shape
// functions: integration_rules.h.
#pragma once

#include <cstdint>

#include "solver/frame/base_stress_files.h"

// -- bars and beams (closed forms) --

// w = rho A L / 2 at each node in each direction i times g_i.  A length of
// exactly 0 stops with "error in 'sw_2DTRUSS': element with ZERO length"
// ('sw_3DTRUSS').
void sw_2DTRUSS(double *v, const double *x, const double *y, double A, double rho, double g1, double g2);
void sw_3DTRUSS(double *v, const double *x, const double *y, const double *z, double A, double rho, double g1,
                double g2, double g3);

// Fixed-end forces of the uniform load rho A g in the beam axes (half to
// each end, end moments q L^2 / 12), the end releases applied
// (release_end_forces_2DBEAM), then global (ux, uy, rz per node).  L exactly
// 0 stops with "error in 'sw_2DBEAM': element with ZERO length".
void sw_2DBEAM(double *v, const double *x, const double *y, double A, double rho, double g1, double g2, double E,
               double nu, double Iz, double fy, int code1, int code2);

// The same for the 3DBEAM (axes from node 3, release_end_forces_3DBEAM with
// group, element and base stresses); stops: "error in 'sw_3DBEAM': element
// with ZERO length", then "error in 'sw_3DBEAM': nodes 1,2,3 collinear".
void sw_3DBEAM(double *v, const double *x, const double *y, const double *z, double A, double rho, double g1,
               double g2, double g3, double E, double nu, double Iz, double Iy, double J, double fy, double fz,
               int code1, int code2, int group, int element, const base_stress_table *base_stresses);

// -- area and volume elements: f = rho w |det J| t(p) R(p), node k N_k f g_i --

void sw_2DPN3(double *v, const double *x, const double *y, double rho, double g1, double g2);   // triangle 4
void sw_2DPS3(double *v, const double *x, const double *y, const double *t, double rho, double g1, double g2);
void sw_2DPN4(double *v, const double *x, const double *y, double rho, double g1, double g2);   // Gauss 2 x 2
void sw_2DPS4(double *v, const double *x, const double *y, const double *t, double rho, double g1, double g2);
void sw_2DPS8(double *v, const double *x, const double *y, const double *t, double rho, double g1,
              double g2);                                                                       // Gauss 3 x 3
void sw_AXSOL3(double *v, const double *r, const double *z, double rho, double g1, double g2);  // x 2 pi r
void sw_AXSOL4(double *v, const double *r, const double *z, double rho, double g1, double g2);
void sw_3DSOL4(double *v, const double *x, const double *y, const double *z, double rho, double g1, double g2,
               double g3);                                                                      // tetrahedron 4
void sw_3DSOL6(double *v, const double *x, const double *y, const double *z, double rho, double g1, double g2,
               double g3);                                                     // triangle 4 x Gauss 2
void sw_3DSOL8(double *v, const double *x, const double *y, const double *z, double rho, double g1, double g2,
               double g3);                                     // Gauss 2 x 2 x 2, trilinear (also 3DSOL8T)
void sw_3DSOL15(double *v, const double *x, const double *y, const double *z, double rho, double g1, double g2,
                double g3);                                                    // triangle 7 x Gauss 3
void sw_3DSOL20(double *v, const double *x, const double *y, const double *z, double rho, double g1, double g2,
                double g3);                                                    // Gauss 3 x 3 x 3

// -- shells: in the element plane, local forces turned back to global --
// "message from 'sw_3DSH3': invalid local axes" ('sw_3DSH4') when |X2 - X1|
// or (X2 - X1) x (X3 - X1) is exactly 0.
void sw_3DSH3(double *v, const double *x, const double *y, const double *z, const double *t, double rho, double g1,
              double g2, double g3);                                           // triangle 4
void sw_3DSH4(double *v, const double *x, const double *y, const double *z, const double *t, double rho, double g1,
              double g2, double g3);                                           // Gauss 2 x 2

// sw_element: the self-weight vector of one element of type type_name.
// nodes: internal node numbers [1..] (2DBEAM: then the release codes of
// both ends; 3DBEAM: node 3 the orientation node, then the codes); MP, GP
// the element's values or null; coords the node coordinates in internal
// order, d per node.  *flag becomes 1 when v holds the element's vector,
// 0 when the element carries none.  In this order:
//   - 2DPSO4 stops with "not implemented element type found" (its third
//     material value is no density);
//   - no material values, or a density MP[2] of exactly 0: no vector;
//   - a type without a self-weight routine stops with "not implemented
//     element type found";
//   - a beam whose releases would meet values without a finite stiffness
//     stops naming group and element ('sw_element').
void sw_element(double *v, std::int32_t *flag, const std::int32_t *nodes, const double *MP, const double *GP,
                const char *type_name, const double *coords, std::int32_t d, double g1, double g2, double g3,
                std::int32_t group, std::int32_t element, const base_stress_table *base_stresses);

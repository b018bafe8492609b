// solver/analyses/thermal_capacity.h — the lumped heat capacity over the
// time step of one element, for the set-up of a transient heat run.
//
// At every integration point p the capacity share is dC = w |J| f rho c /
// dt (w the point's weight, 1 for the Gauss rules; |J| the absolute
// Jacobian determinant of the element map; f the thickness sum N_k t_k of
// plane elements, 2 pi max(0, sum N_k r_k) of axisymmetric ones, 1 for
// solids).  The element's total sum dC is spread by diagonal scaling: D_k =
// sum N_k^2 dC, scaled by total / sum D_k, so that the lumped values add up
// to the total.  rho is material value 3, c material value 6; an element
// whose shares all vanish (rho or c zero) gets a zero capacity.
//   AXSOL3, 2DPN3, 2DPS3   triangle 4 points          capacity_point_axitri / _tri
//   AXSOL4, 2DPN4, 2DPS4   Gauss 2 x 2                capacity_point_axiquad / _quad
//   3DSOL4                 tetrahedron 4 points       capacity_point_tetra
//   3DSOL6                 triangle 4 x Gauss 2 (zeta) capacity_point_wedge
//   3DSOL8, 3DSOL8T        Gauss 2 x 2 x 2            capacity_point_hexa
//   BOUND2, SURF4, SURF3   none: zero matrix and zero values
// The element data are read as form_conduction reads them (element_model;
// the same stops for a missing material or geometric row).
#pragma once

#include <cstdint>
#include <vector>

#include "solver/elements/element_frame.h"

// One value per element node, in node order: its lumped capacity over dt.
using LumpedCapacity = std::vector<double>;   // [1 .. nodes]

// The diagonal packed matrix of element (1-based in element_model) and its
// diagonal in lumped.  Another type stops with "not implemented element
// type for thermal analysis found".
packed_element_matrix form_capacity(std::int64_t element, double dt, LumpedCapacity &lumped);

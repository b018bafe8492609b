// solver/analyses/thermal_conduction.h — the conduction matrix of one heat
// element, or the film matrix of a convective edge or face, for the heat
// set-up.
//
// form_conduction reads the element's record from element_model (as the
// heat set-up publishes it: internal node numbers, the coordinates in
// internal order, IDX1/IDX2 and MP/GP), gathers its node coordinates (not
// centred) and property values, and sums the integration points of its
// kernel (solver/elements/conduction.h) into a zero-filled packed matrix of
// its node count, one temperature per node:
//   AXSOL3, 2DPN3, 2DPS3   form_conduction_tri      4-point triangle rule
//   AXSOL4, 2DPN4, 2DPS4   form_conduction_quad     Gauss 2 x 2 (xi outer)
//   3DSOL4                 form_conduction_3DSOL4   one call
//   3DSOL6                 form_conduction_3DSOL6   zeta (2) outer x triangle (4)
//   3DSOL8, 3DSOL8T        form_conduction_3DSOL8   Gauss 2 x 2 x 2 (xi, eta, zeta)
//   BOUND2                 form_conduction_BOUND2   Gauss 2
//   SURF4                  form_conduction_SURF4    Gauss 2 x 2
//   SURF3                  form_conduction_SURF3    4-point triangle rule
// Values: the conductivity k is material value 5; with "-orthoaxi" AXSOL4
// takes material values 1 (radial) and 2 (axial).  2DPS3 and 2DPS4 take
// their node thicknesses from geometric values 1 .. 3 or 1 .. 4, 2DPN3 and
// 2DPN4 thickness 1.0; BOUND2 takes per node the thickness (2i - 1) and
// the film coefficient (2i), SURF3 and SURF4 the film coefficient of node i
// from value i.  An element without its material row (solids and plane
// elements) or its geometric row (2DPS, BOUND2, SURF), or a row with fewer
// values than the routine reads, stops with "Element %d of group %d has no
// material values ('form_conduction')" (or "... geometric values").
#pragma once

#include <cstdint>

#include "solver/elements/element_frame.h"

// GLV[24] of the set-up (1 axisymmetric: BOUND2 takes 2 pi r for its
// thickness); set by the heat set-up before its element loop.
extern std::int32_t heat_job_dimension;

// The matrix of element (1-based in element_model).  A type without a heat
// routine stops with "not implemented element type for thermal analysis
// found".
packed_element_matrix form_conduction(std::int64_t element);

packed_element_matrix form_conduction_tri(const element_record &rec);
packed_element_matrix form_conduction_quad(const element_record &rec);
packed_element_matrix form_conduction_3DSOL4(const element_record &rec);
packed_element_matrix form_conduction_3DSOL6(const element_record &rec);
packed_element_matrix form_conduction_3DSOL8(const element_record &rec);
packed_element_matrix form_conduction_BOUND2(const element_record &rec);
packed_element_matrix form_conduction_SURF4(const element_record &rec);
packed_element_matrix form_conduction_SURF3(const element_record &rec);

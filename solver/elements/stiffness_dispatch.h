// solver/elements/stiffness_dispatch.h — the two stiffness dispatchers that
// turn an element number into its element matrix by the routine of its type.
#pragma once

#include <cstdint>

#include "solver/elements/element_frame.h"

// form_lin_stiffness: the linear stiffness of element ielem (1-based over
// element_model's records) in global axes.  Reads its record, resolves its
// material and geometric values (a type that reads them and has none stops
// the run naming group and element) and calls the gather routine of its
// type code.  A type without a routine stops with "not implemented element
// type found".  The caller owns the result.
packed_element_matrix form_lin_stiffness(std::int64_t ielem);

// form_geoNL_stiffness: the large-deformation stiffness of element ielem
// (2DPS4, 2DPS8, 3DSOL20, 3DSOL15) with the current coordinates and
// displacements of element_model; flag (1 linear part, 2 nonlinear part, 3
// both) is handed through unchanged; the solids get no temperatures and the
// strain form 0.  A type without a large-deformation routine stops with
// "not implemented element type found for nonlinear analysis".
packed_element_matrix form_geoNL_stiffness(std::int64_t ielem, int flag);

// form_nl_stiffness: the second-order stiffness of element ielem for the
// second-order set-ups; kind 1 elastic, 2 geometric, 3 both.  2DPS4 goes to
// its large-deformation routine with the current coordinates and
// displacements (without displacements it stops naming the routine and the
// element); 3DSH3, 3DSH4, 3DBEAM, 3DTRUSS, 3DSPTRAN and 3DSPROT go to their
// snd_ routines with the current coordinates and element_model's
// base_stresses (none: the routines stop with their "unexpected error Gr
// %d, Element %d in '...'").  Any other type stops with "not implemented
// element type found for nonlinear analysis".
packed_element_matrix form_nl_stiffness(std::int64_t ielem, int kind);

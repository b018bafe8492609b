// solver/elements/second_order_common.h — what the second-order element
// routines of the beams, trusses, springs and shells share: the product of a
// packed symmetric matrix with a vector, the rotation of displacement
// triples into local axes, and the lookup of an element's base stresses.
#pragma once

#include <cstdint>

#include "solver/frame/base_stress_files.h"

// mult_packed_sym: y = K x for the symmetric n x n matrix K whose upper
// triangle a holds row by row from its first value (a[0] = K(1,1), a[1] =
// K(1,2), ...; a packed_element_matrix passes values() + 1); x and y hold n
// values from index 0 and must not overlap.  y is cleared first.
void mult_packed_sym(const double *a, const double *x, double *y, int n);

// GlobalToLocal: for each of the n / 3 triples s of source (n values from
// index 0) writes (row1 . s, row2 . s, row3 . s) to the same place of
// destination.  The rows are axis vectors [1..3] and come in the order x, z,
// y, the output order of beam_local_axes and bar_local_axes (ex, ez, ey).
// The source is copied first, so source and destination may be the same
// array.  A count n that is not a multiple of 3 stops the run with
// "unexpected error in 'GlobalToLocal'".
void GlobalToLocal(const double *source, double *destination, const double *row1, const double *row3,
                   const double *row2, int n);

// base_stress_block: the base stresses of element `element` of group
// `group` in table (the element's block of nodes_per_element x
// values_per_node float32 values), with its group entry in *entry.  Null
// when the table is null (no base stresses supplied), the group's entry is
// not present, the element lies outside 1 .. element_count, or the block
// holds fewer than min_values values: each caller then stops with its own
// "unexpected error Gr %d, Element %d in '...'".  group must be a group of
// the table (the set-up builds records only for its groups).
const float *base_stress_block(const base_stress_table *table, std::int32_t group, std::int32_t element,
                               int min_values, const base_stress_table **entry);

// stop_missing_base_stresses: stops the run with "unexpected error Gr %d,
// Element %d in '<routine>'" and, when suffix is not null, the suffix
// appended (", wrong routine" for an exception group in a force routine).
[[noreturn]] void stop_missing_base_stresses(std::int32_t group, std::int32_t element, const char *routine,
                                             const char *suffix = nullptr);

// force_base_stress_block: the base stress block of a force routine
// (base_stress_block); a missing block stops with stop_missing_base_stresses,
// an element of an exception group (its forces come from the linear routine)
// with the suffix ", wrong routine".  Never null.
const float *force_base_stress_block(const base_stress_table *table, std::int32_t group, std::int32_t element,
                                     int min_values, const char *routine);

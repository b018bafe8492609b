// common/sorting.h — in-place quicksorts of int32 and double keys (with a
// partner array moved alongside) and the direction angle of a plane vector.
//
// The three sorts share one pivot rule (median of first, middle and last
// key, falling back to the first key that differs) and one partition scheme,
// so that a given input always ends in the same order, whichever deliverable
// sorts it.  Arrays are plain: a pointer to the first element and a count;
// the solver's 1-based arrays are passed by the address of element 1.
// The sorts allocate nothing; they recurse on the smaller part of each split
// and loop on the larger, so the recursion depth stays below log2(n) + 1.
// The sorts are not stable: equal keys, and their partners, end in no
// defined order.
#pragma once

#include <cstdint>

// Exchanges *a and *b, then *c and *d.
void swap_int_pairs(std::int32_t *a, std::int32_t *b, std::int32_t *c, std::int32_t *d);

// Exchanges *a and *b.
void swap_ints(std::int32_t *a, std::int32_t *b);

// The pivot rule on keys[0..n-1]: returns 1 and a pivot that is a key of the
// array and greater than its smallest key, or 0 when all keys are equal or
// n <= 1 (nothing to split).
int quicksort_int_pivot(const std::int32_t *keys, std::int64_t n, std::int32_t *pivot);

// The same rule on double keys.  The keys must not be NaN.
int quicksort_real_pivot(const double *keys, std::int64_t n, double *pivot);

// Partitions keys[0..n-1] by a pivot from the pivot rule and returns k with
// keys[0..k-1] < pivot <= keys[k..n-1]; 0 when n < 1.  Every exchange of two
// keys exchanges the same two positions of second when second is given.
// The scans test no bounds: they rely on the pivot rule's guarantee that a
// key >= pivot and a key < pivot exist.
std::int64_t quicksort_index_split(std::int32_t *keys, std::int32_t *second, std::int64_t n, std::int32_t pivot);
std::int64_t quicksort_int_split(std::int32_t *keys, std::int64_t n, std::int32_t pivot);
std::int64_t quicksort_real_index_split(double *keys, std::int32_t *index, std::int64_t n, double pivot);

// Sorts keys[0..n-1] ascending; second (may be nullptr) is moved alongside.
void quicksort_index(std::int32_t *keys, std::int32_t *second, std::int64_t n);

// Sorts keys[0..n-1] ascending.
void quicksort_int(std::int32_t *keys, std::int64_t n);

// Sorts keys[0..n-1] ascending with index[0..n-1] moved alongside.  Keys
// that are NaN have no place in an order: they are reported as
// "NaN key found, cannot sort" named "quicksort_real_index", and when the
// error routine returns the arrays are left unchanged and -1 is returned.
// Returns 0 after sorting.  Infinite keys sort to the ends.
int quicksort_real_index(double *keys, std::int32_t *index, std::int64_t n);

// The direction of (x, y) in radians, 0 <= angle <= 2 pi, by exact
// comparisons of x and y with 0.  The null vector is reported as
// "cannot define direction of NULL-vector, subroutine 'angle'" (unnamed
// form); -1.0 is returned when the error routine returns.  A NaN component
// gives NaN.
double angle(double x, double y);

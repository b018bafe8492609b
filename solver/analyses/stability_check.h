// solver/analyses/stability_check.h — the stability measures of a converged
// increment of the nonlinear analysis: the determinant of the factorised
// tangent stiffness, as mantissa and power of 100 so that the product of
// many pivots neither overflows nor underflows.
#pragma once

#include <cstdint>

// The product of pivots[1 .. n]: mantissa in [0.01, 100] and exponent k
// (determinant = mantissa x 100^k).  A pivot that is 0 or not finite stops
// with "unexpected error, d[%d]=0.0" (its equation).
void pivot_determinant(const double *pivots, std::int32_t n, double *mantissa, std::int32_t *exponent);

// The determinant of the last skyline factorisation from its pivot file
// DIAG of the stiff folder (one file whatever the partitioning of the
// store).  Refuses an in-memory job with "inline option not yet
// supported".  Returns 0.
int factor_determinant(const char *job, double *mantissa, std::int32_t *exponent);

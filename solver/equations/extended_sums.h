// solver/equations/extended_sums.h — the extended-precision dot products of
// the skyline factorisation and substitution.
//
// Every sum of the LDL^T factorisation and of the forward reduction is
// accumulated more accurately than double arithmetic: each product is split
// exactly (TwoProduct by fused multiply-add) and each addition keeps its
// rounding error (TwoSum), in eight lanes (lane = term index mod 8), and the
// lanes are combined in a fixed order at the end.  The result of a sum thus
// depends only on its terms and their order, never on block sizes, the
// memory budget, partitioning, tiling or the instruction set used: the
// AVX-512, AVX2 and portable paths perform the same operations per lane.
// The benchmark in bench/ compares this kernel with a long double sum (see
// docs/performance.md for the figures behind the choice).
#pragma once

#include <cstdint>

// a - sum_{t=0}^{len-1} x[t] * y[t], terms summed in extended precision.
double xdot_sub(double a, const double *x, const double *y, std::int64_t len);

// a - sum_{t=0}^{len-1} x[t] * y[-t] (y walks backwards from y[0]).
double xdot_sub_reversed(double a, const double *x, const double *y, std::int64_t len);

// Four sums sharing their first factor x: out[c] = a[c] - sum_{t<len[c]}
// x[t] * y[c][t], each bitwise equal to xdot_sub(a[c], x, y[c], len[c]).
// Loads each x entry once for all four sums.
void xdot_sub4(const double a[4], const double *x, const double *const y[4], const std::int64_t len[4],
               double out[4]);

// Eight sums sharing their first factor, each bitwise equal to xdot_sub.
void xdot_sub8(const double a[8], const double *x, const double *const y[8], const std::int64_t len[8],
               double out[8]);

// Reference sum kept in long double (64-bit mantissa), for the benchmark
// and the accuracy tests: a - sum x[t] * y[t].
double ldot_sub(double a, const double *x, const double *y, std::int64_t len);

// The instruction set the kernels run with: "avx512", "avx2" or "portable".
const char *xdot_kernel_name();

// Forces the portable path (tests compare the paths bit by bit); returns the
// previous setting.
bool xdot_force_portable(bool on);

// solver/equations/extended_sums.h — the extended-precision dot products of
// the skyline factorisation and substitution.
//
// Every sum of the LDL^T factorisation and of the forward reduction is
// accumulated more accurately than double arithmetic: each product is split
// exactly (TwoProduct by fused multiply-add) and each addition keeps its
// rounding error (TwoSum), in eight lanes (lane = term index mod 8), and the
// lanes are combined in a fixed order at the end.  The result of a sum thus
// depends only on its terms and their order, never on block sizes, the
// memory budget, partitioning, the tile width or the instruction set used:
// the AVX-512, AVX2 and portable paths perform the same operations per lane,
// and a tile of several sums runs each sum over the same chunks of eight
// terms as the sum alone.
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

// Two and eight sums sharing their first factor, each bitwise equal to
// xdot_sub.
void xdot_sub2(const double a[2], const double *x, const double *const y[2], const std::int64_t len[2],
               double out[2]);
void xdot_sub8(const double a[8], const double *x, const double *const y[8], const std::int64_t len[8],
               double out[8]);

// Reference sum kept in long double (64-bit mantissa), for the benchmark
// and the accuracy tests: a - sum x[t] * y[t].
double ldot_sub(double a, const double *x, const double *y, std::int64_t len);

// The instruction-set paths of the kernels.  `automatic` is the best path
// the processor has, chosen once at the first call.
enum class XdotPath { automatic, portable, avx2, avx512 };

// The path in use (never `automatic`) and its name: "avx512", "avx2" or
// "portable".
XdotPath xdot_path();
const char *xdot_kernel_name();

// Whether the processor can run a path (`automatic` and `portable` always).
bool xdot_path_available(XdotPath path);

// Forces a path (tests and benchmarks compare the paths bit by bit);
// `automatic` restores the processor's choice.  A path the processor lacks
// is refused: the setting stays and false is returned.
bool xdot_force_path(XdotPath path);

// Columns the skyline factorisation reduces together on the path in use
// (1, 2, 4 or 8 sums sharing their multipliers).  Each path has its own
// width, measured on it: the lane states of a wide tile must stay in the
// vector registers of the path (sixteen ymm registers on AVX2, thirty-two
// zmm registers on AVX-512), or the tile spills and runs slower than a
// narrow one.  The width never changes a bit of the results.
int xdot_tile_width();

// Forces a tile width of 1, 2, 4 or 8 for every path (tests and benchmarks);
// 0 restores the widths of the paths.  Any other value is refused: the
// setting stays and false is returned.
bool xdot_force_tile_width(int width);

// solver/analyses/start_random.h — the pseudo-random integers of the
// subspace start vectors.
//
// A 15-bit linear congruential generator of the system's own (values 0 to
// 32767): state := state x 1103515245 + 12345 modulo 2^32, value = bits 16
// to 30 of the new state.  Its state lives in the run context, starts at 1
// at every entry of the solver and continues across all subspace
// iterations of one run, so that every run of a job draws the same
// sequence whatever else the process has drawn (docs/eigenvalues.md).
#pragma once

#include <cstdint>

inline constexpr std::int32_t kStartRandomMax = 32767;

// The next value, 0 .. 32767; advances run_context.start_random_state.
std::int32_t next_start_random();

// One pseudo-random start vector: v[k] = r2 / 32767 for k = 0 .. n - 1,
// negated when r1 / 32767 >= 0.5, for r1 then r2 of next_start_random.
void fill_start_random(double *v, std::int32_t n);

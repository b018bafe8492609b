// platform/steady_clock.h — elapsed wall time in milliseconds.
//
// The solver measures phase times in milliseconds of wall time.  A steady
// clock is used: clock() counts the processor time of all threads here and
// would overstate the times of threaded phases.
#pragma once

#include <cstdint>

// Milliseconds of a steady clock since an arbitrary fixed point; only the
// differences of two readings mean something.
std::int64_t platform_elapsed_ms();

// Seconds of the same clock at its full resolution, for phase times that
// are summed over many short intervals.
double platform_elapsed_seconds();

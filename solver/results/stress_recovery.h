// solver/results/stress_recovery.h — the stress and element-force recovery
// of the static drivers.
//
// The recovery itself is not part of this build yet: a run that asks for
// stresses stops with a message that names the way around it (option
// "-ns"), after the deflections and reactions have been written.
#pragma once

#include <cstdint>

// Recovers the stresses and element forces of all groups and load cases of
// a run (arguments as the drivers pass them: job, 0, 0, 0, 1, 0).  Stops
// with "stress recovery is not available yet, run with option -ns".
int make_stresses(const char *job, std::int32_t lc, std::int32_t a, std::int32_t b, std::int32_t kind,
                  std::int32_t c);

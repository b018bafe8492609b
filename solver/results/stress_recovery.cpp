// solver/results/stress_recovery.cpp — entry of the stress recovery; see the
// header: until the recovery is built, a run that needs it stops clearly.
#include "solver/results/stress_recovery.h"

#include "solver/frame/messages.h"

int make_stresses(const char *, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    stop_with_error("stress recovery is not available yet, run with option -ns");
}

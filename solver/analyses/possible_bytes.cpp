// solver/analyses/possible_bytes.cpp — GetPossibleBytes.
#include "solver/analyses/possible_bytes.h"

#include <cmath>

#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

std::uint64_t GetPossibleBytes(double percent)
{
    constexpr double kCapMb = 4095.9999532699585;
    double mb = solver_options.physmb * percent * 0.01;
    if (!(mb > 0.0))
        mb = 0.0;
    if (mb > kCapMb)
        mb = kCapMb;
    const double bytes = std::trunc(mb * 1048576.0);
    // the cap keeps the figure within 32 bits; anything else is a fault
    if (!(bytes <= 4294967271.0))
        stop_with_error("unexpected error in 'GetPossibleBytes'");
    return bytes > 0.0 ? static_cast<std::uint64_t>(bytes) : 0;
}

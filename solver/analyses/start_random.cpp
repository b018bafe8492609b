// solver/analyses/start_random.cpp — next_start_random, the 15-bit
// generator of the subspace start vectors (rule in start_random.h).
#include "solver/analyses/start_random.h"

#include "solver/frame/run_context.h"

std::int32_t next_start_random()
{
    // unsigned 32-bit arithmetic: the modulo 2^32 wraps without overflow
    std::uint32_t &state = run_context.start_random_state;
    state = state * 1103515245u + 12345u;
    return static_cast<std::int32_t>((state >> 16) & 0x7FFFu);
}

void fill_start_random(double *v, std::int32_t n)
{
    for (std::int32_t k = 0; k < n; ++k) {
        const double r1 = next_start_random() / static_cast<double>(kStartRandomMax);
        const double r2 = next_start_random() / static_cast<double>(kStartRandomMax);
        v[k] = r1 >= 0.5 ? -r2 : r2;
    }
}

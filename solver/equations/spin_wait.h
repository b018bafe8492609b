// solver/equations/spin_wait.h — the bounded spin of the solver's worker
// threads: before a thread sleeps on a condition variable it polls its
// condition for a short while, so that a wake-up that follows at once costs
// no trip through the scheduler.
#pragma once

#include <chrono>
#if !defined(__x86_64__) && !defined(__i386__)
#include <thread>
#endif

// One pause of a spinning thread (the processor's spin hint where there is
// one, else a yield).
inline void spin_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Polls ready() until it holds or the spin time is over, reading the clock
// after every `polls` polls; true when it holds.
template <class Ready>
bool spin_until(Ready ready, std::chrono::microseconds spin, int polls)
{
    using Clock = std::chrono::steady_clock;
    if (ready())
        return true;
    const Clock::time_point end = Clock::now() + spin;
    for (;;) {
        for (int k = 0; k < polls; ++k) {
            if (ready())
                return true;
            spin_pause();
        }
        if (Clock::now() >= end)
            return ready();
    }
}

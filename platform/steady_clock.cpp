// platform/steady_clock.cpp — std::chrono::steady_clock in milliseconds and
// in seconds.
#include "platform/steady_clock.h"

#include <chrono>

// Both functions read one steady clock; this one drops the fraction of a millisecond, so 1.2345 s
// gives 1234 here.
std::int64_t platform_elapsed_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double platform_elapsed_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

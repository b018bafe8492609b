// tests/support/thread_count.h — the threads of this process, for tests that
// check that workers end with their owner.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// Threads of this process (the "Threads:" line of /proc/self/status).
inline int thread_count()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "Threads:") {
            int n = -1;
            status >> n;
            return n;
        }
    return -1;
}

// The thread count once it has come down to `expected`, or what it is after
// two seconds: a joined thread can still be counted for a moment, until the
// kernel has released it.
inline int thread_count_settled(int expected)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int n = thread_count();
    while (n != expected && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        n = thread_count();
    }
    return n;
}

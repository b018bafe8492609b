// tests/support/text_block.h — a line block made from a text (as the
// text-file reader loads it) and the message of an expected solver stop.
#pragma once

#include <cstdint>
#include <string>

#include "solver/frame/messages.h"

struct TextBlock {
    explicit TextBlock(const std::string &text, int continuation = 0);
    ~TextBlock();
    TextBlock(const TextBlock &) = delete;
    TextBlock &operator=(const TextBlock &) = delete;
    char *block = nullptr;
    std::int64_t used = 0;
};

// Runs f; returns the message of the SolverStop it throws, or
// "<no stop>" when it returns.
template <typename F>
std::string stop_message(F &&f)
{
    try {
        f();
    } catch (const SolverStop &stop) {
        return stop.message;
    }
    return "<no stop>";
}

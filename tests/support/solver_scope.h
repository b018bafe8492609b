// tests/support/solver_scope.h — a fresh solver run state for one test:
// RunContext and SolverOptions reset, the solver's error routine installed
// for the shared routines (so their failures throw SolverStop), and the
// defaults restored at scope end.
#pragma once

#include "common/error_routine.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

struct SolverScope {
    SolverScope()
    {
        run_context = RunContext{};
        solver_options = SolverOptions{};
        set_error_routine(solver_error_routine);
    }
    ~SolverScope()
    {
        set_error_routine(nullptr);
        run_context = RunContext{};
        solver_options = SolverOptions{};
    }
};

// The message of the SolverStop that statement throws ("" when none).
#define STOP_MESSAGE(statement)                          \
    ([&]() -> std::string {                              \
        try {                                            \
            statement;                                   \
        } catch (const SolverStop &stop_) {              \
            return stop_.message;                        \
        }                                                \
        return std::string();                            \
    }())

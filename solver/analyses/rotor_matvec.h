// solver/analyses/rotor_matvec.h — the product y = A x of the rotor time
// integration (rotor_integration.h) on the calling thread or on two
// long-lived workers.
//
// With two workers, worker 1 takes the even rows into y and worker 2 the odd
// rows into y2, each row with its symmetric half (the upper entries of a row
// also add into the rows of their columns), so that each worker writes only
// its own vector and no lock guards the sums; the caller then adds y2 into
// y.  A cycle is: publish the work, set both start events, wait for both
// done events, reset them, add.  The four events are manual-reset events
// made of a mutex and a condition variable; a waiter spins briefly before it
// sleeps, so that a cycle of the time loop does not pay two sleeps and two
// wake-ups.
//
// The workers live in a RotorMatvecWorkers object: its constructor starts
// them, its destructor asks them to stop and joins both, also while the
// error exit unwinds, so that no run leaves a thread behind.  Workers never
// call the error exit.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "solver/equations/compact_matrix.h"

// A manual-reset event: set() releases every waiter until reset().
class RotorEvent {
public:
    void set();
    void reset();
    // Returns when the event is set: a bounded spin, then a sleep.
    void wait();

private:
    std::atomic<bool> signalled_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    int sleepers_ = 0;   // guarded by mutex_
};

// The two workers and their events, for one integration run.  y2 (n + 1
// float64) is allocated once here and cleared by every product.
class RotorMatvecWorkers {
public:
    explicit RotorMatvecWorkers(std::int32_t n);
    ~RotorMatvecWorkers();
    RotorMatvecWorkers(const RotorMatvecWorkers &) = delete;
    RotorMatvecWorkers &operator=(const RotorMatvecWorkers &) = delete;

    // False when a thread could not be started (none is running then).
    bool running() const { return running_; }

private:
    void stop();
    bool running_ = false;
    std::vector<std::thread> threads_;
};

// y[1 .. n] := A x[1 .. n] (y[0 .. n] cleared first).  Worker count 1: on
// the calling thread (CompactMatrixMultiplyVector); 2: on the workers of the
// RotorMatvecWorkers alive now, whose y2 must hold n + 1 entries.  Another
// count, or 2 without running workers of that size, stops with "unexpected
// error".
void rotor_matvec(const CompactMatrix &a, const double *x, double *y, int worker_count);

// The thread routines of worker 1 (even rows into y) and worker 2 (odd rows
// into y2); they return when their RotorMatvecWorkers stops them.
void rotor_matvec_worker_even();
void rotor_matvec_worker_odd();

// The rows first, first + 2, ... of A x added into out (out[i] and, for
// every upper entry of row i, out[j]).  The kernel of both workers.
void rotor_matvec_rows(const CompactMatrix &a, const double *x, double *out, std::int32_t first);

// The worker count of the integration: 1 with "-singlep", otherwise 2 when
// the machine reports at least two processors, else 1.
int rotor_worker_count();


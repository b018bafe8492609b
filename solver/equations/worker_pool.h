// solver/equations/worker_pool.h — the worker threads of the sparse
// Cholesky factorisation and substitution.
//
// A pool lives for one factorisation or one substitution.  It runs tasks
// split into units: run_units() publishes a task of U units, and the
// calling thread and the worker threads (started with the pool, joined when
// it goes out of scope, also while the error exit unwinds) take the units
// one after the other from a shared counter until none is left; the call
// returns when every unit has finished.  A unit is run exactly once, by
// whichever thread is free first, so that a worker that is late to wake
// (the machine busy with other work) holds up nothing it has not taken.
// The units only read what the calling thread prepared before the call and
// write disjoint results, so the task needs no locks.  Tasks never fail:
// the error exit is called only by the calling thread, between two runs.
//
// Every wait, of a worker for its next task and of the calling thread for
// the units still running, is a bounded spin of about 100 microseconds
// followed by a sleep on a condition variable, so that an idle pool costs
// no processor time while the calling thread reads or writes files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The number of shares T of the sparse Cholesky solver: the processors of
// the machine, at most 32; 1 with "-singlep".  A positive value of
// sparse_worker_count_hook (tests and benchmarks) takes the place of the
// processor count, also above 32; "-singlep" still gives 1.
int sparse_worker_count();
extern int sparse_worker_count_hook;

class WorkerPool {
public:
    // A pool of `shares` shares (at least 1).  Threads that cannot be
    // started leave their shares to the calling thread.
    explicit WorkerPool(int shares);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    int shares() const { return shares_; }
    // The threads that run units, the calling thread included: the slots
    // 0 .. threads() - 1 a unit is told it runs on (for scratch per thread).
    int threads() const { return started_ + 1; }

    // Runs task(t) for the shares t = 0 .. shares() - 1 and waits for all
    // of them.
    template <class Task>
    void run(Task &task)
    {
        run_raw([](void *context, int unit, int) { (*static_cast<Task *>(context))(unit); }, &task, shares_);
    }
    // Runs task(unit, slot) for unit = 0 .. units - 1, each on the thread
    // of slot, and waits for all of them.
    template <class Task>
    void run_units(int units, Task &task)
    {
        run_raw([](void *context, int unit, int slot) { (*static_cast<Task *>(context))(unit, slot); }, &task, units);
    }
    void run_raw(void (*function)(void *, int, int), void *context, int units);

private:
    // One run of units first .. first + count - 1 (count < 65536).
    void run_round(int first, int count);
    void worker(int slot);
    // Takes and runs units of run `generation` until none is left.
    void take_units(std::uint32_t generation, int slot);

    int shares_;
    int started_ = 0;   // worker threads, slots 1 .. started_
    std::vector<std::thread> threads_;
    void (*function_)(void *, int, int) = nullptr;
    void *context_ = nullptr;
    int first_unit_ = 0;   // the units of a round are first_unit_ + next
    // the run's generation (bits 32 .. 63), its units (bits 16 .. 31) and its
    // next unit (bits 0 .. 15), changed together so that a thread late from
    // one run can never take a unit of the next
    alignas(64) std::atomic<std::uint64_t> claim_{0};
    alignas(64) std::atomic<int> finished_{0};
    alignas(64) std::atomic<bool> stop_{false};
    std::uint32_t generation_ = 0;   // the calling thread's count of runs
    std::mutex mutex_;
    std::condition_variable wake_;
    std::mutex done_mutex_;
    std::condition_variable done_;
};

// solver/equations/worker_pool.h — the worker threads of the sparse
// Cholesky factorisation and substitution.
//
// A pool lives for one factorisation or one substitution.  It is made of
// T shares: share 0 runs on the calling thread, shares 1 .. T-1 on worker
// threads started with the pool and joined when it goes out of scope (also
// while the error exit unwinds).  run() publishes a task, runs share 0,
// and returns when every share has finished; the workers only read what
// the calling thread prepared before the call and write disjoint results,
// so the task needs no locks.  Tasks never fail: the error exit is called
// only by the calling thread, between two runs.
//
// Every wait, of a worker for its next task and of the calling thread for
// the workers, is a bounded spin of about 100 microseconds followed by a
// sleep on a condition variable, so that an idle pool costs no processor
// time while the calling thread reads or writes files.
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

    // Runs task(t) for t = 0 .. shares() - 1 and waits for all of them.
    template <class Task>
    void run(Task &task)
    {
        run_raw([](void *context, int t) { (*static_cast<Task *>(context))(t); }, &task);
    }
    void run_raw(void (*function)(void *, int), void *context);

private:
    void worker(int t);

    int shares_;
    int started_ = 0;   // worker threads running shares 1 .. started_
    std::vector<std::thread> threads_;
    void (*function_)(void *, int) = nullptr;
    void *context_ = nullptr;
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<int> pending_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::mutex done_mutex_;
    std::condition_variable done_;
};

// solver/equations/worker_pool.cpp — the pool of the sparse Cholesky
// threads: start, publish, bounded spin, sleep and join.
#include "solver/equations/worker_pool.h"

#include <chrono>
#include <system_error>

#include "platform/system_info.h"
#include "solver/frame/run_context.h"

int sparse_worker_count_hook = 0;

int sparse_worker_count()
{
    if (solver_options.threads == 0)
        return 1;
    if (sparse_worker_count_hook > 0)
        return sparse_worker_count_hook;
    const int processors = platform_processor_count();
    return processors < 1 ? 1 : processors > 32 ? 32 : processors;
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSpin = std::chrono::microseconds(100);

inline void pause_briefly()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until ready() holds or the spin time is over; true when it holds.
template <class Ready>
bool spin_until(Ready ready)
{
    if (ready())
        return true;
    const Clock::time_point end = Clock::now() + kSpin;
    for (;;) {
        for (int k = 0; k < 32; ++k) {
            if (ready())
                return true;
            pause_briefly();
        }
        if (Clock::now() >= end)
            return ready();
    }
}

} // namespace

WorkerPool::WorkerPool(int shares) : shares_(shares < 1 ? 1 : shares)
{
    threads_.reserve(static_cast<std::size_t>(shares_ - 1));
    for (int t = 1; t < shares_; ++t) {
        try {
            threads_.emplace_back(&WorkerPool::worker, this, t);
        } catch (const std::system_error &) {
            break;   // the calling thread runs the shares left over
        }
        started_ = t;
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_.store(true, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

void WorkerPool::run_raw(void (*function)(void *, int), void *context)
{
    if (started_ == 0) {
        for (int t = 0; t < shares_; ++t)
            function(context, t);
        return;
    }
    function_ = function;
    context_ = context;
    pending_.store(started_, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    function(context, 0);
    for (int t = started_ + 1; t < shares_; ++t)
        function(context, t);
    if (!spin_until([this] { return pending_.load(std::memory_order_acquire) == 0; })) {
        std::unique_lock<std::mutex> lock(done_mutex_);
        done_.wait(lock, [this] { return pending_.load(std::memory_order_acquire) == 0; });
    }
}

void WorkerPool::worker(int t)
{
    std::uint64_t seen = 0;
    for (;;) {
        std::uint64_t now = 0;
        auto changed = [&] {
            now = generation_.load(std::memory_order_acquire);
            return now != seen;
        };
        if (!spin_until(changed)) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, changed);
        }
        if (stop_.load(std::memory_order_relaxed))
            return;
        seen = now;
        function_(context_, t);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(done_mutex_);
            done_.notify_one();
        }
    }
}

// solver/equations/worker_pool.cpp — the pool of the sparse Cholesky
// threads: start, publish, bounded spin, sleep and join.
#include "solver/equations/worker_pool.h"

#include <chrono>
#include <system_error>

#include "platform/system_info.h"
#include "solver/equations/spin_wait.h"
#include "solver/frame/run_context.h"

// Hands numbered work units to a fixed set of threads, with the calling thread working alongside
// them. A run is published by storing one 64-bit word with generation, unit count and next unit;
// threads claim units by compare-and-swap on it, and the caller returns when the finished count
// reaches the unit count. Both sides spin briefly before they sleep. The function, context and
// first unit are plain members shared by all threads, so one run must end before the next starts.
int sparse_worker_count_hook = 0;

// Thread option 0 means serial work and wins over the hook; a positive hook replaces the processor
// count and is not limited to 32.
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

constexpr auto kSpin = std::chrono::microseconds(100);
constexpr int kSpinPolls = 32;

} // namespace

namespace {

// Largest unit count that fits the 16-bit fields of the claim word. As next stops at units, adding
// 1 to the word never carries into the count above it.
constexpr int kRoundUnits = 0xFFFF;

std::uint64_t claim_word(std::uint32_t generation, int units, int next)
{
    return static_cast<std::uint64_t>(generation) << 32 | static_cast<std::uint64_t>(units) << 16 |
           static_cast<std::uint64_t>(next);
}

} // namespace

// The caller is share 0, so only shares - 1 threads are started. If the system refuses one, the
// pool goes on with those it has.
WorkerPool::WorkerPool(int shares) : shares_(shares < 1 ? 1 : shares)
{
    threads_.reserve(static_cast<std::size_t>(shares_ - 1));
    for (int t = 1; t < shares_; ++t) {
        try {
            threads_.emplace_back(&WorkerPool::worker, this, t);
        } catch (const std::system_error &) {
            break;   // the threads started take all units
        }
        started_ = t;
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_.store(true, std::memory_order_relaxed);
        // A new generation with zero units wakes the workers without offering work. stop_ is set
        // before this release store, so a worker that sees the new generation also sees stop_.
        claim_.store(claim_word(++generation_, 0, 0), std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

void WorkerPool::take_units(std::uint32_t generation, int slot)
{
    std::uint64_t word = claim_.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<std::uint32_t>(word >> 32) != generation)
            return;   // a later run: this one has no units left
        const int units = static_cast<int>(word >> 16 & 0xFFFFu);
        const int next = static_cast<int>(word & 0xFFFFu);
        if (next >= units)
            return;
        // On failure word is reloaded with the current value, so the generation and the bounds are
        // checked again before the next try.
        if (!claim_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        // the run cannot end, nor a next one be published, before this unit
        // has finished: its function and context stay in place
        function_(context_, first_unit_ + next, slot);
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == units) {
            // Taking the mutex before the notify closes the gap between the caller's check of the
            // count and its sleep; without it the wake-up could be lost.
            std::lock_guard<std::mutex> lock(done_mutex_);
            done_.notify_one();
        }
        word = claim_.load(std::memory_order_acquire);
    }
}

void WorkerPool::run_raw(void (*function)(void *, int, int), void *context, int units)
{
    if (units <= 0)
        return;
    // Without workers, or for a single unit, the caller does the work itself as slot 0 and no
    // thread is woken.
    if (started_ == 0 || units == 1) {
        for (int u = 0; u < units; ++u)
            function(context, u, 0);
        return;
    }
    function_ = function;
    context_ = context;
    // Splits long runs to fit the claim word: 70000 units become rounds of 65535 and 4465.
    for (int first = 0; first < units; first += kRoundUnits)
        run_round(first, units - first < kRoundUnits ? units - first : kRoundUnits);
}

void WorkerPool::run_round(int first, int count)
{
    first_unit_ = first;
    // Must precede the publication below, or units finished early would be wiped from the count.
    finished_.store(0, std::memory_order_relaxed);
    const std::uint32_t generation = ++generation_;
    {
        // The word is stored under the mutex that sleeping workers use, so none can miss it
        // between testing the generation and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        claim_.store(claim_word(generation, count, 0), std::memory_order_release);
    }
    wake_.notify_all();
    take_units(generation, 0);
    auto all_done = [this, count] { return finished_.load(std::memory_order_acquire) == count; };
    if (!spin_until(all_done, kSpin, kSpinPolls)) {
        std::unique_lock<std::mutex> lock(done_mutex_);
        done_.wait(lock, all_done);
    }
}

void WorkerPool::worker(int slot)
{
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t now = 0;
        auto published = [&] {
            now = static_cast<std::uint32_t>(claim_.load(std::memory_order_acquire) >> 32);
            return now != seen;
        };
        if (!spin_until(published, kSpin, kSpinPolls)) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, published);
        }
        if (stop_.load(std::memory_order_relaxed))
            return;
        // A worker that slept through whole rounds jumps to the newest generation; the rounds it
        // missed were completed by the others.
        seen = now;
        take_units(now, slot);
    }
}

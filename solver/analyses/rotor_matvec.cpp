// solver/analyses/rotor_matvec.cpp — the rotor product on the calling
// thread or on two workers, their events, start and stop.
#include "solver/analyses/rotor_matvec.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/system_info.h"
#include "solver/equations/spin_wait.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {

constexpr auto kSpin = std::chrono::microseconds(50);
constexpr int kSpinPolls = 64;

// The shared work description, written by the caller before the start
// events and read by the workers after them (the events order the accesses).
struct RotorMatvecWork {
    const CompactMatrix *a = nullptr;
    const double *x = nullptr;
    double *y = nullptr;
    double *y2 = nullptr;
    bool stop = false;
};

RotorMatvecWork work;
std::vector<double> y2_vector;
RotorEvent start_event[3], done_event[3];   // [1] worker 1, [2] worker 2
bool workers_running = false;

// One worker: wait for the start, reset it, leave when asked to stop, else
// its rows into its own vector, signal done.
void worker_loop(int k)
{
    for (;;) {
        start_event[k].wait();
        start_event[k].reset();
        if (work.stop)
            return;
        rotor_matvec_rows(*work.a, work.x, k == 1 ? work.y : work.y2, k == 1 ? 2 : 1);
        done_event[k].set();
    }
}

} // namespace

void RotorEvent::set()
{
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_.store(true, std::memory_order_release);
    if (sleepers_ > 0)
        changed_.notify_all();
}

void RotorEvent::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_.store(false, std::memory_order_relaxed);
}

void RotorEvent::wait()
{
    if (spin_until([this] { return signalled_.load(std::memory_order_acquire); }, kSpin, kSpinPolls))
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    ++sleepers_;
    changed_.wait(lock, [this] { return signalled_.load(std::memory_order_relaxed); });
    --sleepers_;
}

void rotor_matvec_rows(const CompactMatrix &a, const double *x, double *out, std::int32_t first)
{
    for (std::int32_t i = first; i <= a.n; i += 2) {
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(i)];
        const double *vals = a.row_vals[static_cast<std::size_t>(i)];
        const std::int32_t len = a.row_len[static_cast<std::size_t>(i)];
        const double xi = x[i];
        double yi = out[i] + vals[0] * xi;
        for (std::int32_t p = 1; p < len; ++p) {
            const std::int32_t j = cols[p];
            yi += vals[p] * x[j];
            out[j] += vals[p] * xi;
        }
        out[i] = yi;
    }
}

void rotor_matvec_worker_even()
{
    worker_loop(1);
}

void rotor_matvec_worker_odd()
{
    worker_loop(2);
}

RotorMatvecWorkers::RotorMatvecWorkers(std::int32_t n)
{
    // one set of workers at a time: the work description is shared
    if (workers_running)
        stop_with_error("unexpected error");
    y2_vector.assign(static_cast<std::size_t>(n) + 1, 0.0);
    work = RotorMatvecWork{};
    for (int k = 1; k <= 2; ++k) {
        start_event[k].reset();
        done_event[k].reset();
    }
    threads_.reserve(2);
    try {
        threads_.emplace_back(rotor_matvec_worker_even);
        threads_.emplace_back(rotor_matvec_worker_odd);
    } catch (const std::system_error &) {
        stop();
        return;
    }
    running_ = true;
    workers_running = true;
}

RotorMatvecWorkers::~RotorMatvecWorkers()
{
    stop();
}

void RotorMatvecWorkers::stop()
{
    if (!threads_.empty()) {
        // a worker is only ever between products here: it waits for a start
        work.stop = true;
        for (int k = 1; k <= 2; ++k)
            start_event[k].set();
        for (std::thread &t : threads_)
            t.join();
        threads_.clear();
    }
    if (running_) {
        running_ = false;
        workers_running = false;
    }
    std::vector<double>().swap(y2_vector);
    work = RotorMatvecWork{};
}

void rotor_matvec(const CompactMatrix &a, const double *x, double *y, int worker_count)
{
    if (worker_count == 1) {
        CompactMatrixMultiplyVector(a, x, y);
        return;
    }
    if (worker_count != 2 || !workers_running || y2_vector.size() != static_cast<std::size_t>(a.n) + 1)
        stop_with_error("unexpected error");
    double *y2 = y2_vector.data();
    std::fill(y, y + a.n + 1, 0.0);
    std::fill(y2, y2 + a.n + 1, 0.0);
    work.a = &a;
    work.x = x;
    work.y = y;
    work.y2 = y2;
    start_event[1].set();
    start_event[2].set();
    done_event[1].wait();
    done_event[2].wait();
    done_event[1].reset();
    done_event[2].reset();
    for (std::int32_t i = 1; i <= a.n; ++i)
        y[i] += y2[i];
}

int rotor_worker_count()
{
    if (solver_options.threads == 0)
        return 1;
    return platform_processor_count() >= 2 ? 2 : 1;
}

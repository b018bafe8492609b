// bench/rotor_bench.cpp — the rotor product y = A x on compact matrices of
// 10^4 to 10^6 rows, on the calling thread and on the two workers, in one
// run, the even rows alone on one thread (one worker's share), and the
// cost of one start-and-wait cycle of the workers alone (a matrix of two
// rows).  The matrices have the shape of a solid's stiffness:
// 24 upper entries per row (the diagonal and 23 columns spread over the
// next 600), random values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "solver/analyses/rotor_matvec.h"
#include "solver/frame/run_context.h"

namespace {

CompactMatrix banded_matrix(std::int32_t n)
{
    std::mt19937 rng(5001);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<int> offset(1, 600);
    CompactMatrix a;
    a.n = n;
    a.row_len.assign(static_cast<std::size_t>(n) + 1, 0);
    std::vector<int> cols;
    for (std::int32_t r = 1; r <= n; ++r) {
        cols.assign(1, r);
        for (int k = 0; k < 23; ++k) {
            const std::int64_t c = static_cast<std::int64_t>(r) + offset(rng);
            if (c <= n)
                cols.push_back(static_cast<int>(c));
        }
        std::sort(cols.begin() + 1, cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        a.row_len[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(cols.size());
        for (int c : cols) {
            a.col_index.push_back(c);
            a.values.push_back(c == r ? 30.0 : value(rng));
        }
    }
    a.nnz = static_cast<std::int32_t>(a.values.size());
    a.row_cols.assign(static_cast<std::size_t>(n) + 1, nullptr);
    a.row_vals.assign(static_cast<std::size_t>(n) + 1, nullptr);
    std::size_t at = 0;
    for (std::int32_t r = 1; r <= n; ++r) {
        a.row_cols[static_cast<std::size_t>(r)] = a.col_index.data() + at;
        a.row_vals[static_cast<std::size_t>(r)] = a.values.data() + at;
        at += static_cast<std::size_t>(a.row_len[static_cast<std::size_t>(r)]);
    }
    return a;
}

void BM_RotorMatvec(benchmark::State &state)
{
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    const CompactMatrix a = banded_matrix(n);
    std::vector<double> x(static_cast<std::size_t>(n) + 1, 1.0), y(x.size(), 0.0);
    for (std::int32_t i = 1; i <= n; ++i)
        x[static_cast<std::size_t>(i)] = 1.0 / i;
    std::optional<RotorMatvecWorkers> threads;
    if (workers == 2)
        threads.emplace(n);
    for (auto _ : state) {
        rotor_matvec(a, x.data(), y.data(), workers);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.counters["nnz"] = a.nnz;
    state.counters["GFlop/s"] =
        benchmark::Counter(4.0 * a.nnz * static_cast<double>(state.iterations()) * 1e-9, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RotorMatvec)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 2}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// One cycle of the workers on a product of negligible work.
void BM_RotorCycle(benchmark::State &state)
{
    const CompactMatrix a = banded_matrix(2);
    std::vector<double> x(3, 1.0), y(3, 0.0);
    RotorMatvecWorkers threads(2);
    for (auto _ : state) {
        rotor_matvec(a, x.data(), y.data(), 2);
        benchmark::DoNotOptimize(y.data());
    }
}

// The share of worker 1 alone (the even rows) on the calling thread: the
// time one worker needs for its half when it has the memory to itself.
void BM_RotorWorkerShare(benchmark::State &state)
{
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    const CompactMatrix a = banded_matrix(n);
    std::vector<double> x(static_cast<std::size_t>(n) + 1, 1.0), y(x.size(), 0.0);
    for (auto _ : state) {
        rotor_matvec_rows(a, x.data(), y.data(), 2);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_RotorWorkerShare)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK(BM_RotorCycle)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

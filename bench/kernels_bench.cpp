// bench/kernels_bench.cpp — the extended-precision sums of the skyline
// factorisation: the compensated eight-lane kernel (alone and four columns
// at a time) against a long double sum, and the whole blocked LDL^T of a
// banded skyline matrix in memory, reported in multiply-adds per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "solver/equations/extended_sums.h"
#include "solver/equations/skyline_factor.h"

namespace {

std::vector<double> random_values(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<double> v(n);
    for (double &x : v)
        x = d(rng);
    return v;
}

void BM_long_double(benchmark::State &state)
{
    const std::int64_t len = state.range(0);
    const auto x = random_values(static_cast<std::size_t>(len), 1), y = random_values(static_cast<std::size_t>(len), 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(ldot_sub(1.0, x.data(), y.data(), len));
    state.counters["madds/s"] = benchmark::Counter(static_cast<double>(len), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_compensated(benchmark::State &state)
{
    const std::int64_t len = state.range(0);
    const auto x = random_values(static_cast<std::size_t>(len), 1), y = random_values(static_cast<std::size_t>(len), 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(xdot_sub(1.0, x.data(), y.data(), len));
    state.counters["madds/s"] = benchmark::Counter(static_cast<double>(len), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(xdot_kernel_name());
}

void BM_compensated_four_columns(benchmark::State &state)
{
    const std::int64_t len = state.range(0);
    const auto x = random_values(static_cast<std::size_t>(len), 1);
    const auto y = random_values(static_cast<std::size_t>(len) * 4, 2);
    const double a[4] = {1, 2, 3, 4};
    const double *ys[4] = {y.data(), y.data() + len, y.data() + 2 * len, y.data() + 3 * len};
    const std::int64_t lens[4] = {len, len, len, len};
    double out[4];
    for (auto _ : state) {
        xdot_sub4(a, x.data(), ys, lens, out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["madds/s"] = benchmark::Counter(4.0 * static_cast<double>(len), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(xdot_kernel_name());
}

void BM_compensated_eight_columns(benchmark::State &state)
{
    const std::int64_t len = state.range(0);
    const auto x = random_values(static_cast<std::size_t>(len), 1);
    const auto y = random_values(static_cast<std::size_t>(len) * 8, 2);
    const double a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const double *ys[8];
    std::int64_t lens[8];
    for (int q = 0; q < 8; ++q) {
        ys[q] = y.data() + q * len;
        lens[q] = len;
    }
    double out[8];
    for (auto _ : state) {
        xdot_sub8(a, x.data(), ys, lens, out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["madds/s"] = benchmark::Counter(8.0 * static_cast<double>(len), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(xdot_kernel_name());
}

// A banded skyline matrix: n equations, every column as high as the band.
struct Banded {
    std::vector<std::int32_t> kcols;
    std::vector<double> values;
    double madds = 0;
};

Banded make_banded(std::int32_t n, std::int32_t band)
{
    Banded b;
    b.kcols.assign(static_cast<std::size_t>(n) + 2, 0);
    b.kcols[1] = 1;
    for (std::int32_t j = 1; j <= n; ++j)
        b.kcols[static_cast<std::size_t>(j) + 1] = b.kcols[static_cast<std::size_t>(j)] + std::min(j - 1, band) + 1;
    b.values = random_values(static_cast<std::size_t>(b.kcols[static_cast<std::size_t>(n) + 1] - 1), 3);
    for (std::int32_t j = 1; j <= n; ++j) {
        b.values[static_cast<std::size_t>(b.kcols[static_cast<std::size_t>(j)] - 1)] = 4.0 * band + 10.0;
        const std::int32_t h = std::min(j - 1, band);
        // each row r of column j costs r - max(top(r), top(j)) terms, the pivot h
        for (std::int32_t r = j - h; r < j; ++r)
            b.madds += r - std::max(r - std::min(r - 1, band), j - h);
        b.madds += h;
    }
    return b;
}

void BM_factorisation(benchmark::State &state)
{
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    const std::int32_t band = static_cast<std::int32_t>(state.range(1));
    const std::int64_t budget = state.range(2);
    const Banded b = make_banded(n, band);
    const SkylineBlockTable blocks = make_skyline_blocks(b.kcols.data(), budget, n);
    SkylineFactorJob job{b.kcols.data(), n, false, false};
    std::vector<double> pivots;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<double> values = b.values;
        MemorySkylineStore store(values);
        state.ResumeTiming();
        factor_skyline_blocks(store, job, blocks, pivots, nullptr);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["madds/s"] = benchmark::Counter(b.madds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["blocks"] = static_cast<double>(blocks.size() - 1);
    state.SetLabel(xdot_kernel_name());
}

} // namespace

BENCHMARK(BM_long_double)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_compensated)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_compensated_four_columns)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_compensated_eight_columns)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_factorisation)->Args({20000, 300, 1 << 26})->Args({20000, 300, 1 << 20})->Args({8000, 1500, 1 << 22})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

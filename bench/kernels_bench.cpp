// bench/kernels_bench.cpp — the extended-precision sums of the skyline
// factorisation: the compensated eight-lane kernel (alone and in tiles of
// two, four and eight columns) against a long double sum, and the whole
// blocked LDL^T of a banded skyline matrix in memory, reported in
// multiply-adds per second.  The compensated sums and the factorisation
// run on every instruction-set path the processor has and with every tile
// width, forced one after the other; names read
// compensated/<path>/<columns>/<length> and
// factorisation/<path>/tile<width>/<n>/<band>/<budget>, and the label of
// the factorisation marks the width the path chooses by itself.  Also the
// sparse Cholesky factorisation's panel kernel on one worker against a
// plain streaming dot product over a front of the same size, with the cost
// of one run of the worker pool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "solver/equations/extended_sums.h"
#include "solver/equations/skyline_factor.h"
#include "solver/equations/sparse_cholesky_kernels.h"
#include "solver/equations/worker_pool.h"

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

// Forces a path and a tile width for one benchmark, restoring the
// processor's choice afterwards.
struct ForcedKernel {
    ForcedKernel(XdotPath path, int width)
    {
        xdot_force_path(path);
        xdot_force_tile_width(width);
    }
    ~ForcedKernel()
    {
        xdot_force_path(XdotPath::automatic);
        xdot_force_tile_width(0);
    }
};

// `columns` sums of length len sharing their multipliers: one sum alone,
// or a tile of two, four or eight.
void BM_compensated(benchmark::State &state, XdotPath path, int columns)
{
    const ForcedKernel forced(path, 0);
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
        switch (columns) {
        case 8: xdot_sub8(a, x.data(), ys, lens, out); break;
        case 4: xdot_sub4(a, x.data(), ys, lens, out); break;
        case 2: xdot_sub2(a, x.data(), ys, lens, out); break;
        default: out[0] = xdot_sub(a[0], x.data(), ys[0], len); break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.counters["madds/s"] =
        benchmark::Counter(columns * static_cast<double>(len), benchmark::Counter::kIsIterationInvariantRate);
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

void BM_factorisation(benchmark::State &state, XdotPath path, int width)
{
    const ForcedKernel forced(path, width);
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
    xdot_force_tile_width(0);
    if (xdot_tile_width() == width)
        state.SetLabel("chosen width");
}

// A front of the sparse factorisation: w columns of h rows (envelope
// storage, row k of a column at base[h - k]), w = h.
struct Front {
    std::int64_t h;
    std::vector<double> columns;
    explicit Front(std::int64_t rows) : h(rows), columns(random_values(static_cast<std::size_t>(rows * rows), 4)) {}
    const double *column(std::int64_t c) const { return columns.data() + c * h; }
};

constexpr double kPeakPerCore = 4.7e10;   // multiply-adds per second of one core of this machine

// One row of the factor in the plain way: a dot product of the row's column
// with every column of the front, each streamed from memory.
void BM_streaming_dot(benchmark::State &state)
{
    const Front front(state.range(0));
    const std::vector<double> row = random_values(static_cast<std::size_t>(front.h), 5);
    for (auto _ : state) {
        double total = 0.0;
        for (std::int64_t c = 0; c < front.h; ++c) {
            const double *col = front.column(c);
            double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            std::int64_t k = 0;
            for (; k + 4 <= front.h; k += 4) {
                s0 += row[static_cast<std::size_t>(k)] * col[k];
                s1 += row[static_cast<std::size_t>(k) + 1] * col[k + 1];
                s2 += row[static_cast<std::size_t>(k) + 2] * col[k + 2];
                s3 += row[static_cast<std::size_t>(k) + 3] * col[k + 3];
            }
            for (; k < front.h; ++k)
                s0 += row[static_cast<std::size_t>(k)] * col[k];
            total += (s0 + s1) + (s2 + s3);
        }
        benchmark::DoNotOptimize(total);
    }
    const double madds = static_cast<double>(front.h) * static_cast<double>(front.h);
    state.counters["madds/s"] = benchmark::Counter(madds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["front MB"] = static_cast<double>(front.columns.size()) * 8.0 / 1048576.0;
}

// The rows of the factor as the sparse factorisation computes them: a panel
// of 128 rows, packed pass by pass, against every column of the same front
// in tiles of 32 rows by 6 columns, one worker.
void BM_sparse_panel_kernel(benchmark::State &state)
{
    const Front front(state.range(0));
    constexpr int P = 128;
    constexpr std::int64_t pass = 256;
    const std::vector<double> panel = random_values(static_cast<std::size_t>(P * front.h), 6);
    std::vector<double> packed(static_cast<std::size_t>(P * pass)), sums(static_cast<std::size_t>(P * front.h), 0.0);
    for (auto _ : state) {
        for (std::int64_t kl = 1; kl <= front.h; kl += pass) {
            const std::int64_t kh = std::min(kl + pass, front.h + 1);
            for (std::int64_t k = kl; k < kh; ++k)
                for (int i = 0; i < P; ++i)
                    packed[static_cast<std::size_t>((k - kl) * P + i)] =
                        panel[static_cast<std::size_t>(i * front.h + (front.h - k))];
            for (std::int64_t c0 = 0; c0 < front.h; c0 += 6) {
                const int nc = static_cast<int>(std::min<std::int64_t>(6, front.h - c0));
                SpcholColumn b[6];
                std::int64_t top[6];
                for (int j = 0; j < nc; ++j) {
                    b[j] = SpcholColumn{front.column(c0 + j), front.h};
                    top[j] = 1;
                }
                for (int v0 = 0; v0 < P / 8; v0 += 4)
                    spchol_panel_sums(sums.data() + c0 * P + 8 * v0, P, packed.data() + 8 * v0, P, 4, b, top, nc, kl,
                                      kh);
            }
        }
        benchmark::DoNotOptimize(sums.data());
    }
    const double madds = static_cast<double>(P) * static_cast<double>(front.h) * static_cast<double>(front.h);
    state.counters["madds/s"] = benchmark::Counter(madds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["of peak"] = benchmark::Counter(madds / kPeakPerCore, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["front MB"] = static_cast<double>(front.columns.size()) * 8.0 / 1048576.0;
    state.SetLabel(spchol_kernel_name());
}

// One run of the worker pool with every processor's share and nothing to do:
// the wake and the join the factorisation pays once a panel (the calling
// thread takes the units that no worker has taken yet).
void BM_pool_run(benchmark::State &state)
{
    WorkerPool pool(static_cast<int>(state.range(0)));
    std::atomic<int> calls{0};
    auto task = [&calls](int) { calls.fetch_add(1, std::memory_order_relaxed); };
    for (auto _ : state)
        pool.run(task);
    state.counters["shares"] = static_cast<double>(pool.shares());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("long_double", BM_long_double)->Arg(64)->Arg(512)->Arg(4096);
    const struct {
        XdotPath path;
        const char *name;
    } paths[] = {{XdotPath::avx512, "avx512"}, {XdotPath::avx2, "avx2"}, {XdotPath::portable, "portable"}};
    for (const auto &p : paths) {
        if (!xdot_path_available(p.path))
            continue;
        for (int columns : {1, 2, 4, 8})
            benchmark::RegisterBenchmark(("compensated/" + std::string(p.name) + "/" + std::to_string(columns)).c_str(),
                                         BM_compensated, p.path, columns)
                ->Arg(64)
                ->Arg(512)
                ->Arg(4096);
    }
    for (const auto &p : paths) {
        if (!xdot_path_available(p.path))
            continue;
        for (int width : {1, 2, 4, 8})
            benchmark::RegisterBenchmark(
                ("factorisation/" + std::string(p.name) + "/tile" + std::to_string(width)).c_str(),
                BM_factorisation, p.path, width)
                ->Args({20000, 300, 1 << 26})
                ->Args({20000, 300, 1 << 20})
                ->Args({8000, 1500, 1 << 22})
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("streaming_dot", BM_streaming_dot)->Arg(1600)->Arg(2700)->Arg(3900)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sparse_panel_kernel", BM_sparse_panel_kernel)
        ->Arg(1600)
        ->Arg(2700)
        ->Arg(3900)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("pool_run", BM_pool_run)->Arg(2)->Arg(8)->Arg(15)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

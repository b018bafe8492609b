// bench/kernels_bench.cpp — the extended-precision sums of the skyline
// factorisation: the compensated eight-lane kernel (alone and in tiles of
// two, four and eight columns) against a long double sum, and the whole
// blocked LDL^T of a banded skyline matrix in memory, reported in
// multiply-adds per second.  The compensated sums and the factorisation
// run on every instruction-set path the processor has and with every tile
// width, forced one after the other; names read
// compensated/<path>/<columns>/<length> and
// factorisation/<path>/tile<width>/<n>/<band>/<budget>, and the label of
// the factorisation marks the width the path chooses by itself.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

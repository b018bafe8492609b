// Skyline LDL^T and substitution against dense references; the factors and
// solutions must not depend on the block budget or the kernel path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "support/error_capture.h"
#include "skyline_test_matrix.h"
#include "solver/equations/extended_sums.h"
#include "solver/equations/skyline_factor.h"
#include "solver/equations/skyline_substitution.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {

struct Factored {
    std::vector<double> flat;
    std::vector<double> pivots;
    std::int32_t blocks = 0;
};

Factored factor(const SkylineTestMatrix &s, std::int64_t budget, bool sturm = false)
{
    Factored f;
    f.flat = s.flat;
    MemorySkylineStore store(f.flat);
    const SkylineBlockTable blocks = make_skyline_blocks(s.kcols.data(), budget, s.n);
    f.blocks = static_cast<std::int32_t>(blocks.size()) - 1;
    SkylineFactorJob job;
    job.kcols = s.kcols.data();
    job.n = s.n;
    job.sturm = sturm;
    job.print_blocks = false;
    PivotFailure failure;
    EXPECT_EQ(factor_skyline_blocks(store, job, blocks, f.pivots, &failure), 0);
    return f;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(SkylineFactor, FactorsReproduceTheMatrix)
{
    const SkylineTestMatrix s = make_skyline_test_matrix(60, 25, 7);
    const Factored f = factor(s, 1 << 20);
    ASSERT_EQ(f.blocks, 1);
    // K = U^T D U, U unit upper with u(r, j) stored at the entries
    auto u = [&](std::int32_t r, std::int32_t j) -> double {
        if (r == j)
            return 1.0;
        const std::int32_t top = s.kcols[j] + j - s.kcols[j + 1] + 1;
        if (r < top || r > j)
            return 0.0;
        return f.flat[static_cast<std::size_t>(s.kcols[j] - 1 + (j - r))];
    };
    double worst = 0.0;
    for (std::int32_t i = 1; i <= s.n; ++i)
        for (std::int32_t j = i; j <= s.n; ++j) {
            double sum = 0.0;
            for (std::int32_t k = 1; k <= i; ++k)
                sum += u(k, i) * f.pivots[static_cast<std::size_t>(k)] * u(k, j);
            worst = std::max(worst, std::fabs(sum - s.dense[static_cast<std::size_t>(i - 1) * s.n + (j - 1)]));
        }
    EXPECT_LT(worst, 1e-12);
}

// Forces a kernel path and a tile width for one scope.
struct ForcedKernel {
    ForcedKernel(XdotPath path, int width)
    {
        EXPECT_TRUE(xdot_force_path(path));
        EXPECT_TRUE(xdot_force_tile_width(width));
    }
    ~ForcedKernel()
    {
        xdot_force_path(XdotPath::automatic);
        xdot_force_tile_width(0);
    }
};

std::vector<XdotPath> available_paths()
{
    std::vector<XdotPath> paths;
    for (XdotPath p : {XdotPath::avx512, XdotPath::avx2, XdotPath::portable})
        if (xdot_path_available(p))
            paths.push_back(p);
    return paths;
}

TEST(SkylineFactor, BitwiseSameForEveryBudgetPathAndTileWidth)
{
    const SkylineTestMatrix s = make_skyline_test_matrix(300, 70, 11);
    const Factored whole = factor(s, 1 << 22);
    EXPECT_EQ(whole.blocks, 1);
    for (std::int64_t budget : {50, 200, 777, 3000}) {
        const Factored part = factor(s, budget);
        EXPECT_GT(part.blocks, 1) << budget;
        EXPECT_TRUE(same_bits(whole.flat, part.flat)) << "budget " << budget;
        EXPECT_TRUE(same_bits(whole.pivots, part.pivots)) << "budget " << budget;
    }
    // every path with every width, in one block and in many (a tile then
    // also spans the end of a block and the rows of coupled blocks)
    for (XdotPath path : available_paths())
        for (int width : {1, 2, 4, 8})
            for (std::int64_t budget : {1 << 22, 500}) {
                const ForcedKernel forced(path, width);
                const Factored f = factor(s, budget);
                EXPECT_TRUE(same_bits(whole.flat, f.flat))
                    << xdot_kernel_name() << " width " << width << " budget " << budget;
                EXPECT_TRUE(same_bits(whole.pivots, f.pivots))
                    << xdot_kernel_name() << " width " << width << " budget " << budget;
            }
}

TEST(ExtendedSums, TileWidthsOfThePaths)
{
    for (XdotPath path : available_paths()) {
        const ForcedKernel forced(path, 0);
        const int w = xdot_tile_width();
        EXPECT_TRUE(w == 1 || w == 2 || w == 4 || w == 8) << xdot_kernel_name() << " " << w;
    }
    // a forced width holds for every path; a width without a kernel is refused
    const ForcedKernel forced(XdotPath::portable, 2);
    for (int bad : {-1, 3, 16})
        EXPECT_FALSE(xdot_force_tile_width(bad)) << bad;
    EXPECT_EQ(xdot_tile_width(), 2);
    EXPECT_TRUE(xdot_force_path(XdotPath::automatic));
    EXPECT_EQ(xdot_tile_width(), 2);
    EXPECT_NE(xdot_path(), XdotPath::automatic);
}

TEST(SkylineFactor, ColumnLongerThanBudgetFormsItsOwnBlock)
{
    SkylineTestMatrix s = make_skyline_test_matrix(40, 3, 5);
    const SkylineBlockTable blocks = make_skyline_blocks(s.kcols.data(), 2, s.n);
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        const SkylineBlock &blk = blocks[b];
        if (blk.length > 2) {
            EXPECT_EQ(blk.first, blk.last);
        }
        if (b > 1) {
            EXPECT_EQ(blk.first, blocks[b - 1].last + 1);
        }
        EXPECT_LE(blocks[static_cast<std::size_t>(blk.coupled)].first, blk.top);
        EXPECT_GE(blocks[static_cast<std::size_t>(blk.coupled)].last, blk.top);
    }
    EXPECT_TRUE(same_bits(factor(s, 2).flat, factor(s, 100000).flat));
}

TEST(SkylineFactor, NonPositivePivotIsReportedWithItsEquation)
{
    // [[1, 1], [1, 1]] plus a third, decoupled equation: pivot 2 is 0
    SkylineTestMatrix s;
    s.n = 3;
    s.kcols = {0, 1, 2, 4, 5};
    s.flat = {1.0, 1.0, 1.0, 4.0};
    std::vector<double> pivots;
    MemorySkylineStore store(s.flat);
    SkylineFactorJob job{s.kcols.data(), 3, false, false};
    PivotFailure failure;
    EXPECT_EQ(factor_skyline_blocks(store, job, make_skyline_blocks(s.kcols.data(), 100, 3), pivots, &failure), -1);
    EXPECT_EQ(failure.equation, 2);
    EXPECT_EQ(failure.pivot, 0.0);
}

TEST(SkylineFactor, SturmModeCountsNegativePivots)
{
    // diag(1, 2, 3, 4, 5) - 3.5 I with a coupling: the inertia is kept, so
    // three eigenvalues below the shift give three negative pivots
    SkylineTestMatrix s;
    s.n = 5;
    s.kcols = {0, 1, 2, 4, 6, 8, 10};
    s.flat = {1 - 3.5, 2 - 3.5, 0.1, 3 - 3.5, 0.1, 4 - 3.5, 0.1, 5 - 3.5, 0.1};
    const Factored f = factor(s, 100, true);
    int negative = 0;
    for (std::int32_t j = 1; j <= 5; ++j)
        negative += f.pivots[static_cast<std::size_t>(j)] < 0 ? 1 : 0;
    EXPECT_EQ(negative, 3);
}

TEST(SkylineFactor, SturmModeStopsOnHugeMultiplier)
{
    SkylineTestMatrix s;
    s.n = 2;
    s.kcols = {0, 1, 2, 4};
    s.flat = {1e-9, 1.0, 1.0};
    std::vector<double> flat = s.flat;
    MemorySkylineStore store(flat);
    SkylineFactorJob job{s.kcols.data(), 2, true, false};
    std::vector<double> pivots;
    try {
        factor_skyline_blocks(store, job, make_skyline_blocks(s.kcols.data(), 100, 2), pivots, nullptr);
        FAIL() << "no stop";
    } catch (const SolverStop &stop) {
        EXPECT_EQ(stop.message, "Error in 'solution1' for STURM-check ------- multiplier too high");
    }
}

TEST(SkylineSubstitution, SolvesSeveralVectorsForEveryBudget)
{
    const SkylineTestMatrix s = make_skyline_test_matrix(250, 40, 3);
    const Factored f = factor(s, 400);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> vd(-1, 1);
    std::vector<double> x_true(static_cast<std::size_t>(s.n) + 1, 0.0);
    for (std::int32_t i = 1; i <= s.n; ++i)
        x_true[static_cast<std::size_t>(i)] = vd(rng);
    const std::vector<double> b = dense_times(s, x_true);
    std::vector<double> zero(static_cast<std::size_t>(s.n) + 1, 0.0);
    std::vector<double> late(static_cast<std::size_t>(s.n) + 1, 0.0);
    late[static_cast<std::size_t>(s.n)] = 1.0;   // a load on the last equation only

    std::vector<std::vector<double>> reference;
    for (std::int64_t memory : {0LL, 20000LL, 1LL << 24}) {
        std::vector<std::vector<double>> v = {b, zero, late};
        std::vector<double> factors = f.flat;
        MemorySkylineStore store(factors);
        MemoryVectorSlots slots(v);
        MemoryPivotSource pivots(f.pivots);
        substitute_skyline(store, slots, pivots, s.kcols.data(), s.n, 3, memory, false);
        double worst = 0.0;
        for (std::int32_t i = 1; i <= s.n; ++i) {
            worst = std::max(worst, std::fabs(v[0][static_cast<std::size_t>(i)] - x_true[static_cast<std::size_t>(i)]));
            EXPECT_EQ(v[1][static_cast<std::size_t>(i)], 0.0);
        }
        EXPECT_LT(worst, 1e-12);
        const std::vector<double> back = dense_times(s, v[2]);
        for (std::int32_t i = 1; i <= s.n; ++i)
            EXPECT_NEAR(back[static_cast<std::size_t>(i)], late[static_cast<std::size_t>(i)], 1e-12);
        if (reference.empty())
            reference = v;
        else
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(same_bits(reference[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(k)]));
    }
}

TEST(SkylineSubstitution, BlockSizeRaisesTooSmallBudget)
{
    std::int64_t memory = 0;
    const std::int64_t size = solution_block_size(1000, 50000, &memory, 50);
    EXPECT_GT(memory, 0);
    EXPECT_GT(size, 0);
    std::int64_t big = 1LL << 30;
    solution_block_size(1000, 50000, &big, 50);
    EXPECT_EQ(big, 1LL << 30);
}

TEST(ExtendedSums, MoreAccurateThanDoubleAndPathsAgree)
{
    // sum of products with heavy cancellation: exact value 1
    std::vector<double> x, y;
    for (int i = 0; i < 37; ++i) {
        x.push_back(1e16 + i);
        y.push_back(1.0);
        x.push_back(-(1e16 + i));
        y.push_back(1.0);
    }
    x.push_back(1.0);
    y.push_back(1.0);
    const std::int64_t len = static_cast<std::int64_t>(x.size());
    EXPECT_EQ(xdot_sub(0.0, x.data(), y.data(), len), -1.0);
    const double v = xdot_sub(0.5, x.data() + 3, y.data() + 1, len - 5);
    // sums of several lengths (tails, common chunks shorter than some sums,
    // empty sums) in tiles of two, four and eight give the single sums bit
    // by bit, and every path gives the same bits
    const double a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const double *ys[8] = {y.data(), x.data(), y.data() + 2, x.data() + 5, y.data() + 9, x.data(), y.data(), x.data() + 1};
    const std::int64_t lens[8] = {len, 30, 17, 3, 64, 0, 40, 41};
    const std::int64_t lens_long[8] = {len, len - 1, 64, 66, len - 9, 48, 72, 71};
    std::vector<double> reference;
    for (XdotPath path : available_paths()) {
        const ForcedKernel forced(path, 0);
        EXPECT_EQ(xdot_sub(0.5, x.data() + 3, y.data() + 1, len - 5), v) << xdot_kernel_name();
        std::vector<double> sums;
        for (const std::int64_t *l : {lens, lens_long}) {
            double out2[2], out4[4], out8[8];
            xdot_sub2(a, x.data(), ys, l, out2);
            xdot_sub4(a, x.data(), ys, l, out4);
            xdot_sub8(a, x.data(), ys, l, out8);
            for (int q = 0; q < 8; ++q) {
                const double single = xdot_sub(a[q], x.data(), ys[q], l[q]);
                sums.push_back(single);
                if (q < 2) {
                    EXPECT_EQ(out2[q], single) << xdot_kernel_name() << " column " << q;
                }
                if (q < 4) {
                    EXPECT_EQ(out4[q], single) << xdot_kernel_name() << " column " << q;
                }
                EXPECT_EQ(out8[q], single) << xdot_kernel_name() << " column " << q;
            }
        }
        if (reference.empty())
            reference = sums;
        else
            EXPECT_TRUE(same_bits(reference, sums)) << xdot_kernel_name();
    }
    // reversed second factor
    std::vector<double> r(y.rbegin(), y.rend());
    EXPECT_EQ(xdot_sub_reversed(0.0, x.data(), r.data() + r.size() - 1, len), -1.0);
}

} // namespace

namespace {

// KCOLS of columns with heights 1, 2, 3, 1, 2, 3, ... starting at flat index
// `base` (the block tables only take differences of it).
std::vector<std::int32_t> cyclic_kcols(std::int32_t n, std::int32_t base)
{
    std::vector<std::int32_t> kcols(static_cast<std::size_t>(n) + 2, 0);
    kcols[1] = base;
    for (std::int32_t j = 1; j <= n; ++j)
        kcols[static_cast<std::size_t>(j) + 1] = kcols[static_cast<std::size_t>(j)] + std::min(j, 1 + (j - 1) % 3);
    return kcols;
}

} // namespace

TEST(SkylineBlocks, TopsNearTheInt32ProfileLimit)
{
    // the last columns' diagonals lie just below 2^31 - 1: kcols[j] + j would
    // leave the int32 range
    const std::int32_t n = 2000;
    const std::vector<std::int32_t> kcols = cyclic_kcols(n, 2147483647 - 4100);
    for (std::int64_t budget : {10, 1000}) {
        const SkylineBlockTable sky = make_skyline_blocks(kcols.data(), budget, n);
        const SolutionBlockTable sol = make_solution_blocks(kcols.data(), budget, n);
        ASSERT_EQ(sky.size(), sol.size());
        for (std::size_t b = 1; b < sky.size(); ++b) {
            std::int64_t top = sky[b].first;
            for (std::int32_t j = sky[b].first; j <= sky[b].last; ++j)
                top = std::min<std::int64_t>(top, static_cast<std::int64_t>(kcols[j]) + j - kcols[j + 1] + 1);
            EXPECT_EQ(sky[b].top, top) << b;
            EXPECT_EQ(sol[b].top, top) << b;
        }
    }
}

TEST(SkylineBlocks, TopsOfModelsBeyondOneHundredMillionEquations)
{
    // a chain of diagonal entries (top(j) = j) longer than 10^8: the block
    // beyond equation 10^8 couples to nothing earlier, and its solution
    // slice is the block itself
    const std::int32_t n = 100000010;
    std::vector<std::int32_t> kcols(static_cast<std::size_t>(n) + 2);
    for (std::int32_t j = 1; j <= n + 1; ++j)
        kcols[static_cast<std::size_t>(j)] = j;
    const std::int64_t budget = 50000000;
    const SkylineBlockTable sky = make_skyline_blocks(kcols.data(), budget, n);
    const SolutionBlockTable sol = make_solution_blocks(kcols.data(), budget, n);
    ASSERT_EQ(sky.size(), 4u);
    ASSERT_EQ(sol.size(), 4u);
    EXPECT_EQ(sky[3].first, 100000001);
    EXPECT_EQ(sky[3].top, 100000001);
    EXPECT_EQ(sky[3].coupled, 3);
    EXPECT_EQ(sky[3].partial_length, 10);
    EXPECT_EQ(sol[3].top, 100000001);
}

TEST(SkylineFactor, PivotLeftPositiveOnlyByRoundingIsSingular)
{
    // K = B^T B with B of 2 x 3 has rank 2: its third pivot is zero in exact
    // arithmetic, and rounding leaves a tiny value of either sign.  Both signs
    // must stop the factorisation at equation 3 (a free motion of a model).
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int positive_seen = 0;
    for (int trial = 0; trial < 200; ++trial) {
        double B[2][3];
        for (auto &row : B)
            for (double &v : row)
                v = u(rng);
        auto k = [&](int i, int j) { return B[0][i] * B[0][j] + B[1][i] * B[1][j]; };
        SkylineTestMatrix s;
        s.n = 3;
        s.kcols = {0, 1, 2, 4, 7};
        s.flat = {k(0, 0), k(1, 1), k(0, 1), k(2, 2), k(1, 2), k(0, 2)};
        // the pivot a plain elimination gives, to know which sign rounding left
        const double d2 = k(1, 1) - k(0, 1) * k(0, 1) / k(0, 0);
        // a remainder that is itself nearly singular amplifies rounding
        // beyond any pivot test; the free motion must be the only one
        if (d2 < 1e-2 * k(1, 1))
            continue;
        const double l = (k(1, 2) - k(0, 1) * k(0, 2) / k(0, 0)) / d2;
        const double d3 = k(2, 2) - k(0, 2) * k(0, 2) / k(0, 0) - l * l * d2;
        positive_seen += d3 > 0.0 ? 1 : 0;
        std::vector<double> pivots;
        MemorySkylineStore store(s.flat);
        SkylineFactorJob job{s.kcols.data(), 3, false, false};
        PivotFailure failure;
        ASSERT_EQ(factor_skyline_blocks(store, job, make_skyline_blocks(s.kcols.data(), 100, 3), pivots, &failure),
                  -1)
            << "trial " << trial << ", third pivot " << pivots[3] << " of diagonal " << k(2, 2);
        EXPECT_EQ(failure.equation, 3);
    }
    EXPECT_GT(positive_seen, 0);
}

TEST(SkylineFactor, StiffNextToSoftIsNotSingular)
{
    // springs of 1e10 and 1 in series from a fixed end: the second pivot keeps
    // 1e-10 of its diagonal and is a genuine one
    SkylineTestMatrix s;
    s.n = 2;
    s.kcols = {0, 1, 2, 4};
    s.flat = {1e10 + 1e10, 1e10 + 1.0, -1e10};
    std::vector<double> pivots;
    MemorySkylineStore store(s.flat);
    SkylineFactorJob job{s.kcols.data(), 2, false, false};
    EXPECT_EQ(factor_skyline_blocks(store, job, make_skyline_blocks(s.kcols.data(), 100, 2), pivots, nullptr), 0);
    EXPECT_NEAR(pivots[2], 1e10 + 1.0 - 0.5e10, 1e-3);
}

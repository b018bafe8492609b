// The quicksorts against a plain two-sided recursion of the same rule and
// against std::sort, on large sorted, reversed and equal inputs, the NaN
// refusal and the angle table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "common/sorting.h"
#include "support/error_capture.h"

namespace {
// The sort as first written: split, then both parts by recursion.  Used to
// show that recursing on the smaller part keeps the resulting order.
template <typename Key>
void reference_sort(Key *k, std::int32_t *partner, std::int64_t n)
{
    // Only set when the pivot function returns 1, so it must not be read before the check below.
    Key pivot;
    int more;
    // The key type selects the double or the integer functions at compile time, and the branch not
    // taken is never instantiated, so its pointer types need not match.
    if constexpr (std::is_same_v<Key, double>)
        more = quicksort_real_pivot(k, n, &pivot);
    else
        more = quicksort_int_pivot(k, n, &pivot);
    // Zero means that no two keys differ, which includes n of 0 and 1, and this ends the
    // recursion.
    if (!more)
        return;
    // Number of keys smaller than the pivot, which is also where the upper part starts. The pivot
    // is a key from the array that is larger than at least one other key, so neither part is empty
    // and every call works on fewer keys.
    std::int64_t lower;
    if constexpr (std::is_same_v<Key, double>)
        lower = quicksort_real_index_split(k, partner, n, pivot);
    else
        lower = quicksort_index_split(k, partner, n, pivot);
    reference_sort(k, partner, lower);
    // A null partner has to stay null, because adding an offset to it would give an invalid
    // pointer that looks usable.
    reference_sort(k + lower, partner ? partner + lower : nullptr, n - lower);
}

// Numbers the positions from 0, so that after a sort entry i tells where the key now at i stood
// before.
std::vector<std::int32_t> iota_vector(std::size_t n)
{
    std::vector<std::int32_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::int32_t>(i);
    return v;
}
} // namespace

TEST(Sorting, SmallCases)
{
    // Each partner is ten times its key, so a partner left behind by a swap shows at once.
    std::int32_t keys[] = {3, 1, 2};
    std::int32_t second[] = {30, 10, 20};
    quicksort_index(keys, second, 3);
    EXPECT_EQ(std::vector<std::int32_t>(keys, keys + 3), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(std::vector<std::int32_t>(second, second + 3), (std::vector<std::int32_t>{10, 20, 30}));

    std::int32_t alone[] = {9, -4, 7, 7, 0};
    // The partner array is optional: with null only the keys are moved.
    quicksort_index(alone, nullptr, 5);
    EXPECT_EQ(std::vector<std::int32_t>(alone, alone + 5), (std::vector<std::int32_t>{-4, 0, 7, 7, 9}));

    // all keys equal: the pivot rule stops at once and nothing moves
    std::int32_t equal[] = {4, 4, 4, 4, 4};
    std::int32_t partners[] = {1, 2, 3, 4, 5};
    std::int32_t pivot = 0;
    EXPECT_EQ(quicksort_int_pivot(equal, 5, &pivot), 0);
    quicksort_index(equal, partners, 5);
    EXPECT_EQ(std::vector<std::int32_t>(partners, partners + 5), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));

    // 5, 5, 4: n = 3, the pivot is the larger of 5 and the first different 4
    std::int32_t three[] = {5, 5, 4};
    ASSERT_EQ(quicksort_int_pivot(three, 3, &pivot), 1);
    EXPECT_EQ(pivot, 5);
    // Only the 4 is smaller than 5, so the split returns 1 and the 4 stands in front. Keys equal
    // to the pivot belong to the upper part.
    EXPECT_EQ(quicksort_int_split(three, 3, pivot), 1);
    EXPECT_EQ(three[0], 4);

    // n of 0 and 1 leave the arrays alone
    std::int32_t one[] = {8};
    quicksort_int(one, 1);
    quicksort_int(one, 0);
    EXPECT_EQ(one[0], 8);
}

TEST(Sorting, PivotRule)
{
    struct Case {
        std::vector<std::int32_t> keys;
        int result;
        std::int32_t pivot;
    };
    // The samples are the first, middle and last key. The pivot is the median if it is above the
    // smallest sample, otherwise the largest, so some key is always below it. With {2, 2, 2, 9} a
    // pivot of 2 would leave the lower part empty, hence 9.
    const Case cases[] = {
        {{1, 9, 5, 3}, 1, 3},       // samples k[0], k[2], k[3] = 1, 5, 3: median 3
        {{2, 2, 2, 9}, 1, 9},       // lo = mid = 2 < hi: pivot hi
        {{7, 1, 7, 7, 7}, 1, 7},    // samples all 7: first differing key 1, larger is 7
        {{3, 3, 3, 3}, 0, 0},
        {{1, 2}, 1, 2},
        {{2, 1}, 1, 2},
        {{6}, 0, 0},
    };
    for (const auto &c : cases) {
        std::int32_t pivot = 0;
        int r = quicksort_int_pivot(c.keys.data(), static_cast<std::int64_t>(c.keys.size()), &pivot);
        EXPECT_EQ(r, c.result) << ::testing::PrintToString(c.keys);
        // With a result of 0 there is no pivot to compare, and the 0 in the table is just a
        // filler.
        if (r) {
            EXPECT_EQ(pivot, c.pivot) << ::testing::PrintToString(c.keys);
        }
    }
}

TEST(Sorting, SameOrderAsTwoSidedRecursion)
{
    // The fixed seed gives the same sequence in every run, so a failing round can be repeated.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        std::size_t n = 1 + rng() % 300;
        // For a range of 20 the keys run from -10 to 9, so up to 300 keys share at most 20 values
        // and negative keys occur as well.
        int range = 1 + static_cast<int>(rng() % 20);   // many duplicates
        std::vector<std::int32_t> keys(n);
        for (auto &k : keys)
            k = static_cast<std::int32_t>(rng() % range) - range / 2;
        std::vector<double> dkeys(keys.begin(), keys.end());

        auto a = keys, b = keys;
        auto pa = iota_vector(n), pb = iota_vector(n);
        quicksort_index(a.data(), pa.data(), static_cast<std::int64_t>(n));
        reference_sort(b.data(), pb.data(), static_cast<std::int64_t>(n));
        ASSERT_EQ(a, b) << "round " << round;
        // Quicksort does not keep equal keys in their old order, so with many duplicates the
        // partners show whether both versions made the same exchanges. Comparing the keys alone
        // would miss a difference.
        ASSERT_EQ(pa, pb) << "round " << round;
        auto sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(a, sorted);

        auto c = keys;
        quicksort_int(c.data(), static_cast<std::int64_t>(n));
        ASSERT_EQ(c, sorted);

        // The same keys as doubles go through the real-valued functions, which must also end in
        // the order of their own two-sided recursion.
        auto da = dkeys, db = dkeys;
        auto ia = iota_vector(n), ib = iota_vector(n);
        ASSERT_EQ(quicksort_real_index(da.data(), ia.data(), static_cast<std::int64_t>(n)), 0);
        reference_sort(db.data(), ib.data(), static_cast<std::int64_t>(n));
        ASSERT_EQ(da, db);
        ASSERT_EQ(ia, ib);
    }
}

TEST(Sorting, MillionSortedReversedAndEqualKeys)
{
    const std::int64_t n = 1000000;
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<std::int32_t> keys(n);
        // Kind 0 rises from 0 to 999999, kind 1 falls from 1000000 to 1 and kind 2 is 42
        // throughout. Sorted input is the classic worst case of a badly chosen pivot, where the
        // depth of recursion grows with n.
        for (std::int64_t i = 0; i < n; ++i)
            keys[i] = kind == 0 ? static_cast<std::int32_t>(i) : kind == 1 ? static_cast<std::int32_t>(n - i) : 42;
        std::vector<double> dkeys(keys.begin(), keys.end());
        const auto original = keys;

        auto partner = iota_vector(n);
        quicksort_index(keys.data(), partner.data(), n);
        ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "kind " << kind;
        // Looks up each sorted key at its old position, which fails if a key was moved without its
        // partner even when the keys themselves are in order.
        for (std::int64_t i = 0; i < n; ++i)
            ASSERT_EQ(keys[i], original[partner[i]]) << "kind " << kind << " at " << i;

        auto index = iota_vector(n);
        ASSERT_EQ(quicksort_real_index(dkeys.data(), index.data(), n), 0);
        ASSERT_TRUE(std::is_sorted(dkeys.begin(), dkeys.end())) << "kind " << kind;
        for (std::int64_t i = 0; i < n; ++i)
            ASSERT_EQ(dkeys[i], static_cast<double>(original[index[i]]));
    }
}

TEST(Sorting, NanKeysAreRefusedInfinitiesSort)
{
    ErrorCapture capture;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> keys = {3.0, nan, 1.0, 2.0, 0.5};
    std::vector<std::int32_t> index = {1, 2, 3, 4, 5};
    // A NaN compares false with every number, so it has no place in the order. The refusal has to
    // come before the first exchange, as the checks on keys and index below require.
    EXPECT_EQ(quicksort_real_index(keys.data(), index.data(), 5), -1);
    EXPECT_EQ(capture.last, "NaN key found, cannot sort 'quicksort_real_index'");
    EXPECT_EQ(keys[0], 3.0);   // untouched
    EXPECT_TRUE(std::isnan(keys[1]));
    EXPECT_EQ(index, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));

    std::vector<double> ends = {inf, 1.0, -inf, 0.0, -2.0};
    EXPECT_EQ(quicksort_real_index(ends.data(), index.data(), 5), 0);
    EXPECT_EQ(ends, (std::vector<double>{-inf, -2.0, 0.0, 1.0, inf}));
    // The index still held 1 to 5 after the refusal, so these are old positions counted from 1:
    // -inf was third, -2 fifth, and inf first.
    EXPECT_EQ(index, (std::vector<std::int32_t>{3, 5, 4, 2, 1}));
    EXPECT_EQ(capture.count, 1);
}

TEST(Angle, Quadrants)
{
    const double pi = 3.141592653589793;
    // Expected angles run counterclockwise from the positive x axis and are not negative: (0, -1)
    // gives 3 pi / 2 and not -pi / 2. The row with 2 and the root of 12 has a slope of root 3,
    // hence pi / 3, and a negative zero in x must not turn the direction.
    struct Case {
        double x, y, expected;
    };
    const Case cases[] = {
        {1, 0, 0},          {-1, 0, pi},          {0, 1, pi / 2},       {0, -1, 3 * pi / 2},
        {1, 1, pi / 4},     {-1, 1, 3 * pi / 4},  {-1, -1, 5 * pi / 4}, {1, -1, 7 * pi / 4},
        {2, std::sqrt(12.0), pi / 3},             {-0.0, 2, pi / 2},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(angle(c.x, c.y), c.expected, 1e-15) << c.x << ", " << c.y;
    // On the axes the result has to match to the last bit, without the tolerance used above.
    EXPECT_EQ(angle(-1, 0), pi);
    EXPECT_EQ(angle(0, -1), 3 * pi / 2);

    ErrorCapture capture;
    // Valid angles start at 0, so -1 can mark the zero vector, which has no direction.
    EXPECT_EQ(angle(0, 0), -1.0);
    EXPECT_EQ(capture.last, "cannot define direction of NULL-vector, subroutine 'angle'");
}

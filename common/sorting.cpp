// common/sorting.cpp — the quicksorts and angle.
//
// One pivot rule and one partition, written once as templates over the key
// type and the partner handling, instantiated for the three sorts.  Each
// split leaves both parts non-empty (the pivot is a key greater than the
// smallest one), so a part never equals the whole; the sort recurses into
// the smaller part and continues with the larger in a loop, which bounds the
// stack depth by log2(n) whatever the keys.  The parts are disjoint, so the
// resulting order (also of equal keys' partners) is that of plain recursion
// on both parts.
#include "common/sorting.h"

#include "common/error_routine.h"

#include <cassert>
#include <cmath>

void swap_int_pairs(std::int32_t *a, std::int32_t *b, std::int32_t *c, std::int32_t *d)
{
    std::int32_t t = *a;
    *a = *b;
    *b = t;
    t = *c;
    *c = *d;
    *d = t;
}

void swap_ints(std::int32_t *a, std::int32_t *b)
{
    std::int32_t t = *a;
    *a = *b;
    *b = t;
}

// Pivot rule: median of three when the three sampled keys are not all
// equal; otherwise the larger of keys[0] and the first key that differs.
template <typename Key>
static int pivot_rule(const Key *k, std::int64_t n, Key *pivot)
{
    if (n > 3) {
        Key a = k[0], b = k[n / 2], c = k[n - 1];
        // order a, b, c as lo <= mid <= hi
        Key lo = a, mid = b, hi = c, t;
        if (lo > mid) { t = lo; lo = mid; mid = t; }
        if (mid > hi) { t = mid; mid = hi; hi = t; }
        if (lo > mid) { t = lo; lo = mid; mid = t; }
        if (lo != hi) {
            *pivot = lo < mid ? mid : hi;
            return 1;
        }
    }
    for (std::int64_t i = 1; i < n; ++i) {
        if (k[i] != k[0]) {
            *pivot = k[0] > k[i] ? k[0] : k[i];
            return 1;
        }
    }
    return 0;
}

int quicksort_int_pivot(const std::int32_t *keys, std::int64_t n, std::int32_t *pivot)
{
    return pivot_rule(keys, n, pivot);
}

int quicksort_real_pivot(const double *keys, std::int64_t n, double *pivot)
{
    return pivot_rule(keys, n, pivot);
}

// Partition: keys below the pivot to the front, keys >= pivot to the back;
// partner (may be nullptr) follows every exchange.
template <typename Key>
static std::int64_t split(Key *k, std::int32_t *partner, std::int64_t n, Key pivot)
{
    if (n < 1)
        return 0;
    std::int64_t i = 0, j = n - 1;
    for (;;) {
        while (k[i] < pivot)
            ++i;
        while (k[j] >= pivot)
            --j;
        if (i >= j)
            break;
        Key t = k[i];
        k[i] = k[j];
        k[j] = t;
        if (partner)
            swap_ints(&partner[i], &partner[j]);
        ++i;
        --j;
        if (i > j)
            break;
    }
    assert(i > 0 && i < n);
    return i;
}

std::int64_t quicksort_index_split(std::int32_t *keys, std::int32_t *second, std::int64_t n, std::int32_t pivot)
{
    return split(keys, second, n, pivot);
}

std::int64_t quicksort_int_split(std::int32_t *keys, std::int64_t n, std::int32_t pivot)
{
    return split<std::int32_t>(keys, nullptr, n, pivot);
}

std::int64_t quicksort_real_index_split(double *keys, std::int32_t *index, std::int64_t n, double pivot)
{
    return split(keys, index, n, pivot);
}

// Sort: split, then the smaller part by recursion and the larger part by the
// loop.  The two parts are disjoint, so the order in which they are sorted
// does not change the result.
template <typename Key>
static void sort_keys(Key *k, std::int32_t *partner, std::int64_t n)
{
    Key pivot;
    while (pivot_rule(k, n, &pivot)) {
        std::int64_t lower = split(k, partner, n, pivot);
        std::int64_t upper = n - lower;
        if (lower <= upper) {
            sort_keys(k, partner, lower);
            k += lower;
            if (partner)
                partner += lower;
            n = upper;
        } else {
            sort_keys(k + lower, partner ? partner + lower : nullptr, upper);
            n = lower;
        }
    }
}

void quicksort_index(std::int32_t *keys, std::int32_t *second, std::int64_t n)
{
    sort_keys(keys, second, n);
}

void quicksort_int(std::int32_t *keys, std::int64_t n)
{
    sort_keys<std::int32_t>(keys, nullptr, n);
}

int quicksort_real_index(double *keys, std::int32_t *index, std::int64_t n)
{
    // A NaN key compares false both ways: the unguarded scans of the
    // partition would run past the array.  Refuse before touching anything.
    for (std::int64_t i = 0; i < n; ++i) {
        if (std::isnan(keys[i])) {
            call_error_routine("NaN key found, cannot sort", "quicksort_real_index");
            return -1;
        }
    }
    sort_keys(keys, index, n);
    return 0;
}

double angle(double x, double y)
{
    const double pi = 3.141592653589793;
    if (x > 0.0 && y == 0.0)
        return 0.0;
    if (x < 0.0 && y == 0.0)
        return pi;
    if (x == 0.0 && y > 0.0)
        return pi / 2.0;
    if (x == 0.0 && y < 0.0)
        return 3.0 * pi / 2.0;
    if (x > 0.0 && y > 0.0)
        return std::atan2(y, x);
    if (x < 0.0 && y > 0.0)
        return pi - std::atan2(y, -x);
    if (x < 0.0 && y < 0.0)
        return pi + std::atan2(-y, -x);
    if (x > 0.0 && y < 0.0)
        return 2.0 * pi - std::atan2(-y, x);
    if (x == 0.0 && y == 0.0) {
        call_error_routine("cannot define direction of NULL-vector, subroutine 'angle'", nullptr);
        return -1.0;
    }
    return std::nan("");   // a NaN component: no direction
}

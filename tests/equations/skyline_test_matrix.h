// tests/equations/skyline_test_matrix.h — random symmetric positive
// definite matrices in the skyline layout (KCOLS, flat array) for the
// factorisation and substitution tests, with their dense copies.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

struct SkylineTestMatrix {
    std::int32_t n = 0;
    std::vector<std::int32_t> kcols;   // [1 .. n + 1]
    std::vector<double> flat;          // m doubles
    std::vector<double> dense;         // n x n row-major, 0-based

    double &at(std::int32_t r, std::int32_t j)   // 1-based, r <= j
    {
        return flat[static_cast<std::size_t>(kcols[j] - 1 + (j - r))];
    }
};

// Column heights drawn up to max_height (height(1) = 0), entries in
// [-1, 1], diagonals made dominant so that the matrix is positive definite.
inline SkylineTestMatrix make_skyline_test_matrix(std::int32_t n, std::int32_t max_height, unsigned seed)
{
    SkylineTestMatrix s;
    s.n = n;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::int32_t> hd(0, max_height);
    std::uniform_real_distribution<double> vd(-1.0, 1.0);
    s.kcols.assign(static_cast<std::size_t>(n) + 2, 0);
    s.kcols[1] = 1;
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t h = std::min(j - 1, hd(rng));
        s.kcols[static_cast<std::size_t>(j) + 1] = s.kcols[static_cast<std::size_t>(j)] + h + 1;
    }
    s.flat.assign(static_cast<std::size_t>(s.kcols[static_cast<std::size_t>(n) + 1] - 1), 0.0);
    s.dense.assign(static_cast<std::size_t>(n) * n, 0.0);
    std::vector<double> rowsum(static_cast<std::size_t>(n) + 1, 0.0);
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t top = s.kcols[j] + j - s.kcols[j + 1] + 1;
        for (std::int32_t r = top; r < j; ++r) {
            const double v = vd(rng);
            s.at(r, j) = v;
            rowsum[static_cast<std::size_t>(r)] += std::abs(v);
            rowsum[static_cast<std::size_t>(j)] += std::abs(v);
        }
    }
    for (std::int32_t j = 1; j <= n; ++j)
        s.at(j, j) = rowsum[static_cast<std::size_t>(j)] + 0.5 + 0.5 * (vd(rng) + 1.0);
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t top = s.kcols[j] + j - s.kcols[j + 1] + 1;
        for (std::int32_t r = top; r <= j; ++r) {
            s.dense[static_cast<std::size_t>(r - 1) * n + (j - 1)] = s.at(r, j);
            s.dense[static_cast<std::size_t>(j - 1) * n + (r - 1)] = s.at(r, j);
        }
    }
    return s;
}

// y = A x with the dense copy, x and y 1-based.
inline std::vector<double> dense_times(const SkylineTestMatrix &s, const std::vector<double> &x)
{
    std::vector<double> y(static_cast<std::size_t>(s.n) + 1, 0.0);
    for (std::int32_t i = 0; i < s.n; ++i) {
        long double sum = 0.0L;
        for (std::int32_t j = 0; j < s.n; ++j)
            sum += static_cast<long double>(s.dense[static_cast<std::size_t>(i) * s.n + j]) * x[static_cast<std::size_t>(j) + 1];
        y[static_cast<std::size_t>(i) + 1] = static_cast<double>(sum);
    }
    return y;
}

// tests/equations/iterative_fixture.h — small matrices in the compact store
// for the tests of the iterative solver: from dense symmetric matrices or
// from the set-up of a job, written as COMP_K and read back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "equations/setup_fixture.h"
#include "solver/equations/compact_matrix.h"
#include "solver/frame/job_folders.h"

using DenseRows = std::vector<std::vector<double>>;   // 0-based, symmetric

// The upper triangle of d with the structure of its nonzero entries (every
// diagonal stored).
inline CompactMatrix compact_from_dense(const DenseRows &d)
{
    const std::int32_t n = static_cast<std::int32_t>(d.size());
    CompactMatrix a;
    a.n = n;
    std::vector<std::int32_t> lengths(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t i = 1; i <= n; ++i)
        for (std::int32_t j = i; j <= n; ++j)
            if (j == i || d[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] != 0.0) {
                a.col_index.push_back(j);
                a.values.push_back(d[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]);
                ++lengths[static_cast<std::size_t>(i)];
            }
    a.nnz = static_cast<std::int32_t>(a.col_index.size());
    a.row_len = lengths;
    a.row_cols.assign(static_cast<std::size_t>(n) + 1, nullptr);
    a.row_vals.assign(static_cast<std::size_t>(n) + 1, nullptr);
    std::size_t at = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        a.row_cols[static_cast<std::size_t>(i)] = a.col_index.data() + at;
        a.row_vals[static_cast<std::size_t>(i)] = a.values.data() + at;
        at += static_cast<std::size_t>(lengths[static_cast<std::size_t>(i)]);
    }
    make_transposed_lists(a);
    return a;
}

// A random sparse symmetric positive definite matrix: a banded pattern with
// holes, diagonally dominant by the factor dominance.
inline DenseRows random_spd(int n, int band, double density, double dominance, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0), pick(0.0, 1.0);
    DenseRows d(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0));
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n && j <= i + band; ++j)
            if (pick(random) < density) {
                const double v = value(random);
                d[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = v;
                d[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = v;
            }
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            if (j != i)
                sum += std::fabs(d[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
        d[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = dominance * sum + 0.5 + pick(random);
    }
    return d;
}

struct IterativeJob : SetupJob {
    void SetUp() override
    {
        SetupJob::SetUp();
        JobWriter w(job, 3);
        run_context.data_version = 3;
        make_stiff_dir(job);
        make_tmp_dir(job);
    }

    void write_matrix(const CompactMatrix &a, const char *key = "COMP_K")
    {
        WriteCompactMatrix(job.c_str(), key, a, 3);
    }
    void write_matrix(const DenseRows &d, const char *key = "COMP_K")
    {
        const CompactMatrix a = compact_from_dense(d);
        write_matrix(a, key);
    }
};

// Dense rows of a factor (row i: U(i, c) at c - 1).
template <class Store>
DenseRows dense_of(const Store &p)
{
    DenseRows d(static_cast<std::size_t>(p.n), std::vector<double>(static_cast<std::size_t>(p.n), 0.0));
    for (std::int32_t i = 1; i <= p.n; ++i)
        for (std::int32_t q = 0; q < p.row_len[static_cast<std::size_t>(i)]; ++q)
            d[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(p.row_cols[static_cast<std::size_t>(i)][q] - 1)] =
                p.row_vals[static_cast<std::size_t>(i)][q];
    return d;
}

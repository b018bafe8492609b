// tests/equations/sparse_fixture.h — a job folder for the sparse Cholesky
// tests: the set-up, factorisation and substitution run in this process on
// a job written by the model writer, the sparse files read back, and
// compact matrices built by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/little_endian.h"
#include "equations/setup_fixture.h"
#include "solver/equations/compact_matrix.h"
#include "solver/equations/sparse_cholesky_factor.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/equations/sparse_cholesky_solve.h"
#include "solver/equations/worker_pool.h"
#include "solver/loads/load_assembly.h"
#include "support/static_models.h"

// The little-endian doubles of a file.
inline std::vector<double> le_doubles(const std::string &path)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    std::vector<double> v(b.size() / 8);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = get_le_double(b.data() + 8 * i);
    return v;
}

// A compact matrix of the given upper rows: rows[r - 1] lists (column,
// value) of row r, ascending, the diagonal first.
inline CompactMatrix compact_from_rows(const std::vector<std::vector<std::pair<int, double>>> &rows)
{
    CompactMatrix a;
    a.n = static_cast<std::int32_t>(rows.size());
    std::int64_t nnz = 0;
    for (const auto &r : rows)
        nnz += static_cast<std::int64_t>(r.size());
    a.nnz = static_cast<std::int32_t>(nnz);
    a.col_index.reserve(static_cast<std::size_t>(nnz));
    a.values.reserve(static_cast<std::size_t>(nnz));
    a.row_len.assign(rows.size() + 1, 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        a.row_len[r + 1] = static_cast<std::int32_t>(rows[r].size());
        for (const auto &[c, v] : rows[r]) {
            a.col_index.push_back(c);
            a.values.push_back(v);
        }
    }
    a.row_cols.assign(rows.size() + 1, nullptr);
    a.row_vals.assign(rows.size() + 1, nullptr);
    std::size_t at = 0;
    for (std::size_t r = 1; r <= rows.size(); ++r) {
        a.row_cols[r] = a.col_index.data() + at;
        a.row_vals[r] = a.values.data() + at;
        at += static_cast<std::size_t>(a.row_len[r]);
    }
    make_transposed_lists(a);
    return a;
}

// Restores the hooks of the sparse solver at scope end.
struct SparseHooks {
    ~SparseHooks()
    {
        sparse_worker_count_hook = 0;
        sparse_factor_probe_hook = nullptr;
        sparse_factor_panel_rows_hook = 0;
    }
};

struct SparseJob : SetupJob {
    SparseHooks hooks;

    void SetUp() override
    {
        SetupJob::SetUp();
        solver_options.solver_flag = 100;
        solver_options.physmb = 512.0;
    }

    void prepare(const StaticJob &j, std::int32_t version = 3)
    {
        write_job(j.model, j.glv, version);
        ASSERT_EQ(STOP_MESSAGE(setup_SparseCholesky(job.c_str(), 0, 1, 1, 11)), "");
    }

    // Loads, factor and substitution of every load case; DISPLS as doubles.
    std::vector<double> solve()
    {
        make_loads(job.c_str(), 0, 1, 1, 0);
        factorize_SparseCholesky(job.c_str(), "COMP_K", 1);
        solve_SparseCholesky(job.c_str(), 1, 1, 0, 0);
        std::string path;
        make_result_filename(path, job, "DISPLS", run_context.data_version);
        return be_doubles(path);
    }

    // A record file of the stiff folder (SETUPINFO, FACTORINFO, LOADSINFO).
    std::string record(const char *name) const
    {
        std::string folder;
        make_stiff_filename(folder, job, "", run_context.data_version);
        return folder + "/" + name;
    }

    std::vector<double> factor() const { return le_doubles(stiff("GLOBAL_K_SPCHOL")); }

    SparseEnvelope envelope() const
    {
        return read_sparse_envelope(job.c_str(), {}, "test");
    }

    // The "Block: b/B" lines of a text, and the B of the last one.
    static std::pair<int, int> block_lines(const std::string &text)
    {
        int lines = 0, total = 0;
        for (std::size_t at = text.find("Block: "); at != std::string::npos; at = text.find("Block: ", at + 1)) {
            int b = 0, t = 0;
            if (std::sscanf(text.c_str() + at, "Block: %d/%d", &b, &t) == 2) {
                ++lines;
                total = t;
            }
        }
        return {lines, total};
    }
};

// The Frobenius norms of U^T U - K and of K over the envelope (K is 0
// outside its compact rows).
inline std::pair<double, double> factor_residual(const SparseEnvelope &env, const std::vector<double> &u,
                                                 const CompactMatrix &k)
{
    const std::int32_t n = env.n;
    auto top = [&env](std::int64_t c) { return c - env.heights[static_cast<std::size_t>(c)] + 1; };
    auto at = [&](std::int64_t r, std::int64_t c) -> double {   // U(r, c), r <= c
        if (r < top(c))
            return 0.0;
        return u[static_cast<std::size_t>(env.addresses[static_cast<std::size_t>(c)] + (c - r))];
    };
    long double diff = 0.0L, norm = 0.0L;
    std::vector<double> kr(static_cast<std::size_t>(n) + 1, 0.0);
    for (std::int32_t r = 1; r <= n; ++r) {
        std::fill(kr.begin(), kr.end(), 0.0);
        for (std::int32_t p = 0; p < k.row_len[static_cast<std::size_t>(r)]; ++p)
            kr[static_cast<std::size_t>(k.row_cols[static_cast<std::size_t>(r)][p])] = k.row_vals[static_cast<std::size_t>(r)][p];
        const std::int64_t reach = r + env.widths[static_cast<std::size_t>(r)] - 1;
        for (std::int64_t c = r; c <= reach; ++c) {
            long double sum = 0.0L;
            for (std::int64_t q = std::max(top(r), top(c)); q <= r; ++q)
                sum += static_cast<long double>(at(q, r)) * at(q, c);
            const long double d = sum - kr[static_cast<std::size_t>(c)];
            const long double w = c == r ? 1.0L : 2.0L;   // both triangles
            diff += w * d * d;
            norm += w * static_cast<long double>(kr[static_cast<std::size_t>(c)]) * kr[static_cast<std::size_t>(c)];
        }
    }
    return {static_cast<double>(std::sqrt(diff)), static_cast<double>(std::sqrt(norm))};
}

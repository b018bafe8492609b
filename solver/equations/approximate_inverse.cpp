// solver/equations/approximate_inverse.cpp — build_ainv_preconditioner and
// its steps: the column form of A, the sparse product, the pivot products
// through the row -> columns index of Z, the column updates and the
// assembly of the factor.
//
// Per column j the work is bounded by what z_j touches: the product walks
// the columns of A named by z_j, the pivot products the columns of Z that
// share a row with u = A z_j, and the updates those of them with p_k != 0.
// The index lists of processed columns are dropped as they are met, so a
// list holds (almost) only columns still to come.
#include "solver/equations/approximate_inverse.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/steady_clock.h"
#include "solver/equations/preconditioners.h"
#include "solver/frame/messages.h"

namespace {

// Prints the column first when asked, and flushes, so that the number is on the output before the
// run stops. The size checks pass print as false, the structure checks true.
[[noreturn]] void stop_column_form(const char *code, std::int32_t j, bool print)
{
    if (print) {
        std::printf("j:%d\n", j);
        std::fflush(stdout);
    }
    stop_with_error_named(code, "CompactColFloatMatrixFromCompactFloatMatrix");
}

// Appends (r, v) to column z, growing its storage by at least growth.
void append_entry(SparseColumn &z, std::int32_t r, double v, std::int32_t growth)
{
    if (z.rows.size() == z.rows.capacity()) {
        // Growing by at least half the present capacity keeps the number of reallocations low for
        // long columns: capacity 8 with growth 2 gets 4 more, not 2.
        const std::size_t more = std::max<std::size_t>(static_cast<std::size_t>(growth), z.rows.capacity() / 2);
        z.rows.reserve(z.rows.capacity() + more);
        // Rows and values are reserved together because only the capacity of rows is tested above.
        z.values.reserve(z.rows.capacity());
    }
    z.rows.push_back(r);
    z.values.push_back(v);
}

// Moves the last element into the gap, so the order of the list is lost. That is harmless here,
// since the lists are only scanned for membership. At most one occurrence goes, and a missing k
// leaves the list as it is.
void remove_from_list(std::vector<std::int32_t> &list, std::int32_t k)
{
    for (std::size_t q = 0; q < list.size(); ++q)
        if (list[q] == k) {
            list[q] = list.back();
            list.pop_back();
            return;
        }
}

} // namespace

// One slot more than n lets the 1-based row and column numbers index directly. The routines below
// rely on these arrays being all zero on entry and clear just the slots they touched, which avoids
// a full sweep per column.
AinvWork::AinvWork(std::int32_t n)
    : accumulator(static_cast<std::size_t>(n) + 1, 0.0), marker(static_cast<std::size_t>(n) + 1, 0),
      position(static_cast<std::size_t>(n) + 1, 0), candidate(static_cast<std::size_t>(n) + 1, 0)
{
}

// Expands the symmetric matrix, held as its upper triangle by rows with the diagonal first, into
// full columns. Column j takes its part above the diagonal from the rows named by col_rows, and
// its part from the diagonal down from row j, by symmetry.
void CompactColFloatMatrixFromCompactFloatMatrix(const CompactFloatMatrix &a, CompactColFloatMatrix &c)
{
    const std::int32_t n = a.n;
    const std::size_t un = static_cast<std::size_t>(n);
    c.kind = 1;
    c.n = n;
    // Entries off the diagonal count twice, diagonal ones once: n = 3 with nnz = 5 gives 7.
    c.entries = 2LL * a.nnz - n;
    c.columns.assign(un + 1, CompactColFloatColumn{});
    c.row_index.assign(static_cast<std::size_t>(c.entries), 0);
    c.values.assign(static_cast<std::size_t>(c.entries), 0.0f);
    std::int64_t at = 0;
    for (std::size_t j = 1; j <= un; ++j) {
        CompactColFloatColumn &col = c.columns[j];
        col.length = col.capacity = a.col_len[j] + a.row_len[j];
        // The column pointers point into the two shared arrays of c, so these must not be resized
        // afterwards, and a plain copy of c would still point into the original.
        col.rows = c.row_index.data() + at;
        col.values = c.values.data() + at;
        at += col.length;
    }
    if (at != c.entries)
        stop_column_form("unexpected error 2,", 0, false);
    // the place of column j in row k follows the place of the column before
    std::vector<std::int32_t> cursor(un + 1, 1);
    for (std::int32_t j = 1; j <= n; ++j) {
        CompactColFloatColumn &col = c.columns[static_cast<std::size_t>(j)];
        std::int32_t filled = 0;
        const std::int32_t *above = a.col_rows[static_cast<std::size_t>(j)];
        for (std::int32_t q = 0; q < a.col_len[static_cast<std::size_t>(j)]; ++q) {
            const std::size_t k = static_cast<std::size_t>(above[q]);
            const std::int32_t p = cursor[k];
            // Since j ascends, the next unread entry of row k has to be column j. This holds only
            // if each row is sorted by column and col_rows agrees with the rows; otherwise the
            // value picked up would belong to another column.
            if (a.row_len[k] < 1 || p >= a.row_len[k] || a.row_cols[k][p] != j)
                stop_column_form("unexpected error 1,", j, true);
            // Without this test an overlong column would write into the slots of the next one.
            if (filled >= col.length)
                stop_column_form("unexpected error 2,", j, false);
            col.rows[filled] = above[q];
            col.values[filled] = a.row_vals[k][p];
            ++filled;
            cursor[k] = p + 1;
        }
        const std::int32_t len = a.row_len[static_cast<std::size_t>(j)];
        if (len < 1)
            stop_column_form("unexpected error 1,", j, true);
        for (std::int32_t q = 0; q < len; ++q) {
            if (filled >= col.length)
                stop_column_form("unexpected error 3,", j, false);
            col.rows[filled] = a.row_cols[static_cast<std::size_t>(j)][q];
            col.values[filled] = a.row_vals[static_cast<std::size_t>(j)][q];
            ++filled;
        }
    }
}

// Forms y = A x by adding up the columns of A named by x. The rows of y come out in the order they
// were first met, not sorted, and an entry whose sum cancels to 0 stays in the list.
void CompactColFloatMatrixMultiplyCompactVector(const CompactColFloatMatrix &a, const SparseColumn &x, SparseColumn &y,
                                                AinvWork &work)
{
    y.rows.clear();
    y.values.clear();
    work.marked.clear();
    double *acc = work.accumulator.data();
    unsigned char *mark = work.marker.data();
    for (std::size_t e = 0; e < x.rows.size(); ++e) {
        const CompactColFloatColumn &col = a.columns[static_cast<std::size_t>(x.rows[e])];
        const double xv = x.values[e];
        for (std::int32_t q = 0; q < col.length; ++q) {
            const std::int32_t r = col.rows[q];
            // The mark, not a test of the sum for 0, decides whether a row is new: a sum can pass
            // through 0 and the row would then be listed twice.
            if (!mark[r]) {
                mark[r] = 1;
                work.marked.push_back(r);
            }
            acc[r] += xv * static_cast<double>(col.values[q]);
        }
    }
    if (static_cast<std::int64_t>(work.marked.size()) > a.n)
        stop_with_error_named("unexpected error,", "CompactColFloatMatrixMultiplyCompactVector");
    for (std::int32_t r : work.marked) {
        y.rows.push_back(r);
        y.values.push_back(acc[r]);
        acc[r] = 0.0;
        mark[r] = 0;
    }
}

// Computes p_k = z_k^T u for the columns k >= j that share a row with u. Other columns have
// product 0 but keep an old value in pivots, so a reader must go through work.candidates, which
// stays filled for ainv_update_columns.
void ainv_pivot_products(std::vector<double> &pivots, const SparseColumn &u, const std::vector<SparseColumn> &z,
                         std::vector<std::vector<std::int32_t>> &index, std::int32_t j, AinvWork &work)
{
    std::int32_t *pos = work.position.data();
    unsigned char *cand = work.candidate.data();
    work.candidates.clear();
    // Stores the place in u plus one, so that 0 can mean a row that u does not have.
    for (std::size_t q = 0; q < u.rows.size(); ++q)
        pos[u.rows[q]] = static_cast<std::int32_t>(q) + 1;
    for (std::int32_t r : u.rows) {
        std::vector<std::int32_t> &list = index[static_cast<std::size_t>(r)];
        std::size_t keep = 0;
        for (std::size_t q = 0; q < list.size(); ++q) {
            const std::int32_t k = list[q];
            if (k < j)
                continue;   // a finished column: out of the list
            list[keep++] = k;
            if (!cand[k]) {
                cand[k] = 1;
                work.candidates.push_back(k);
            }
        }
        list.resize(keep);
    }
    // If column j is not among the candidates its pivot stays 0, and the caller's breakdown test
    // catches it.
    pivots[static_cast<std::size_t>(j)] = 0.0;
    for (std::int32_t k : work.candidates) {
        const SparseColumn &zk = z[static_cast<std::size_t>(k)];
        double sum = 0.0;
        for (std::size_t e = 0; e < zk.rows.size(); ++e) {
            const std::int32_t at = pos[zk.rows[e]];
            if (at != 0)
                sum += zk.values[e] * u.values[static_cast<std::size_t>(at - 1)];
        }
        // Finished columns are never candidates, so the final pivots of columns before j are not
        // overwritten.
        pivots[static_cast<std::size_t>(k)] = sum;
        cand[k] = 0;
    }
    for (std::int32_t r : u.rows)
        pos[r] = 0;
}

// Subtracts (p_k / p_j) z_j from the later candidates, which makes them A-conjugate to z_j apart
// from dropped entries. For A = [4 2; 2 3], j = 1 gives p_1 = 4, p_2 = 2, ratio 0.5 and z_2 =
// (-0.5, 1); its own pivot then becomes 2. The index must gain or lose k with each entry gained or
// lost.
void ainv_update_columns(const std::vector<double> &pivots, double pj, const SparseColumn &zj,
                         std::vector<SparseColumn> &z, std::vector<std::vector<std::int32_t>> &index, std::int32_t j,
                         double droptol, std::int32_t growth, AinvWork &work)
{
    double *acc = work.accumulator.data();
    for (std::int32_t k : work.candidates) {
        const double pk = pivots[static_cast<std::size_t>(k)];
        if (k <= j || pk == 0.0)
            continue;
        SparseColumn &zk = z[static_cast<std::size_t>(k)];
        const double ratio = pk / pj;
        for (std::size_t e = 0; e < zk.rows.size(); ++e)
            acc[zk.rows[e]] = zk.values[e];
        // Rows that z_k lacks start from 0 here and become fill-in, picked up by the second pass
        // below.
        for (std::size_t e = 0; e < zj.rows.size(); ++e)
            acc[zj.rows[e]] -= ratio * zj.values[e];
        std::size_t kept = 0;
        for (std::size_t e = 0; e < zk.rows.size(); ++e) {
            const std::int32_t r = zk.rows[e];
            const double v = acc[r];
            acc[r] = 0.0;
            // The diagonal is kept whatever droptol is. It remains exactly 1, because z_j has no
            // row beyond j and k > j.
            if (r == k || std::fabs(v) > droptol) {
                zk.rows[kept] = r;
                zk.values[kept] = v;
                ++kept;
            } else {
                remove_from_list(index[static_cast<std::size_t>(r)], k);
            }
        }
        zk.rows.resize(kept);
        zk.values.resize(kept);
        for (std::size_t e = 0; e < zj.rows.size(); ++e) {
            const std::int32_t r = zj.rows[e];
            const double v = acc[r];
            acc[r] = 0.0;
            // Rows already handled in the first pass read 0 here, so they are not appended again.
            // This relies on droptol not being negative.
            if (std::fabs(v) > droptol) {
                append_entry(zk, r, v, growth);
                index[static_cast<std::size_t>(r)].push_back(k);
            }
        }
    }
}

// Turns the columns of Z into rows in single precision by counting, placing and filling, then puts
// the pivots in the diagonal slots.
void ainv_assemble_factor(PreconditionerFactor &p, const std::vector<SparseColumn> &z,
                          const std::vector<double> &pivots, std::int32_t n)
{
    const std::size_t un = static_cast<std::size_t>(n);
    std::int64_t total = 0;
    for (std::size_t i = 1; i <= un; ++i)
        total += static_cast<std::int64_t>(z[i].rows.size());
    // The row lengths and the printed total are 32-bit, so the sum is taken in 64 bits and tested
    // first.
    if (total > INT32_MAX)
        stop_with_error_named("preconditioner exceeds 2147483647 entries,", "ainv_assemble_factor");
    std::printf("P->num_nonzero:%d\n", static_cast<int>(total));
    std::fflush(stdout);
    p.kind = 1;
    p.n = n;
    p.row_len.assign(un + 1, 0);
    for (std::size_t i = 1; i <= un; ++i)
        for (std::int32_t r : z[i].rows)
            ++p.row_len[static_cast<std::size_t>(r)];
    p.col_index.assign(static_cast<std::size_t>(total), 0);
    p.values_single.assign(static_cast<std::size_t>(total), 0.0f);
    p.row_cols.assign(un + 1, nullptr);
    p.row_vals_single.assign(un + 1, nullptr);
    p.row_vals.clear();
    std::int64_t at = 0;
    for (std::size_t i = 1; i <= un; ++i) {
        p.row_cols[i] = p.col_index.data() + at;
        p.row_vals_single[i] = p.values_single.data() + at;
        at += p.row_len[i];
        // The length restarts at 0 and serves as the fill position of its row in the next loop,
        // which brings it back to the full count.
        p.row_len[i] = 0;
    }
    // column i after column i - 1: every row comes out in ascending order
    for (std::size_t i = 1; i <= un; ++i) {
        const SparseColumn &zi = z[i];
        for (std::size_t e = 0; e < zi.rows.size(); ++e) {
            const std::size_t r = static_cast<std::size_t>(zi.rows[e]);
            const std::int32_t q = p.row_len[r]++;
            p.row_cols[r][q] = static_cast<std::int32_t>(i);
            p.row_vals_single[r][q] = static_cast<float>(zi.values[e]);
        }
    }
    make_factor_transposed_lists(p);
    for (std::size_t i = 1; i <= un; ++i) {
        // Z is upper triangular with unit diagonal, so row i must begin with column i and value 1.
        // The test has to come before the pivot overwrites that slot.
        if (p.row_len[i] < 1 || p.row_cols[i][0] != static_cast<std::int32_t>(i) ||
            std::fabs(static_cast<double>(p.row_vals_single[i][0]) - 1.0) > 1e-8)
            stop_with_error("unexpected diag error");
        // From here on the slot holds p_i, and the unit diagonal of Z is no longer stored.
        p.row_vals_single[i][0] = static_cast<float>(pivots[i]);
    }
}

// Swapping with empty vectors gives the memory back, which clear() would not do.
void FreeCompactColFloatMatrix(CompactColFloatMatrix &c)
{
    std::vector<CompactColFloatColumn>().swap(c.columns);
    std::vector<std::int32_t>().swap(c.row_index);
    std::vector<float>().swap(c.values);
}

// Starts from Z = identity and, column by column, forms u = A z_j, the products with u, and the
// updates of later columns. Column j is final once its turn comes, as updates reach only columns
// after it.
void build_ainv_preconditioner(const char *job, PreconditionerFactor &p, double droptol, const char *matrix_key,
                               std::int32_t version)
{
    CompactColFloatMatrix a;
    std::int64_t nnz = 0;
    {
        // The row form lives only in this block, so its storage is gone before Z starts to fill.
        CompactFloatMatrix rows;
        ReadCompactFloatMatrix(job, matrix_key, rows, version);
        nnz = rows.nnz;
        std::printf("hA->num_nonzero:%d\n", rows.nnz);
        std::fflush(stdout);
        CompactColFloatMatrixFromCompactFloatMatrix(rows, a);
        FreeCompactMatrix(rows);
    }
    const std::int32_t n = a.n;
    const std::size_t un = static_cast<std::size_t>(n);
    // The starting capacity is the mean row length of the stored triangle: nnz = 400 and n = 10
    // give 40, and a growth step of 20.
    const std::int32_t first_capacity = static_cast<std::int32_t>(std::max<std::int64_t>(1, nnz / n));
    const std::int32_t growth = std::max<std::int32_t>(2, first_capacity / 2);
    std::vector<SparseColumn> z(un + 1);
    std::vector<std::vector<std::int32_t>> index(un + 1);
    for (std::size_t j = 1; j <= un; ++j) {
        z[j].rows.reserve(static_cast<std::size_t>(first_capacity));
        z[j].values.reserve(static_cast<std::size_t>(first_capacity));
        z[j].rows.push_back(static_cast<std::int32_t>(j));
        z[j].values.push_back(1.0);
        // Matches the starting identity: row j is held by column j alone.
        index[j].push_back(static_cast<std::int32_t>(j));
    }
    std::vector<double> pivots(un + 1, 0.0);
    SparseColumn u;
    u.rows.reserve(un);
    u.values.reserve(un);
    AinvWork work(n);
    double time1 = 0.0, time2 = 0.0, time3 = 0.0;

    for (std::int32_t j = 1; j <= n; ++j) {
        if (j % 100 == 0) {
            std::printf("%d/%d  time1:%f  time2:%f  time3:%f\n", j, n, time1, time2, time3);
            std::fflush(stdout);
        }
        const SparseColumn &zj = z[static_cast<std::size_t>(j)];
        const double t0 = platform_elapsed_seconds();
        CompactColFloatMatrixMultiplyCompactVector(a, zj, u, work);
        const double t1 = platform_elapsed_seconds();
        ainv_pivot_products(pivots, u, z, index, j, work);
        const double t2 = platform_elapsed_seconds();
        time1 += t1 - t0;
        time2 += t2 - t1;
        const double pj = pivots[static_cast<std::size_t>(j)];
        // Written as a negated comparison so that a NaN pivot stops the run too. The updates
        // divide by pj, so it must be tested before them.
        if (!(pj > 1e-16)) {
            std::printf("i:%d  p[i]:%e\n", j, pj);
            std::fflush(stdout);
            char text[200];
            std::snprintf(text, sizeof text,
                          "approximate inverse breaks down at column %d: pivot %e not above 1e-16,", j, pj);
            stop_with_error_named(text, "build_ainv_preconditioner");
        }
        ainv_update_columns(pivots, pj, zj, z, index, j, droptol, growth, work);
        time3 += platform_elapsed_seconds() - t2;
    }
    FreeCompactColFloatMatrix(a);
    // Only Z and the pivots are needed from here, so the index is released before the factor's
    // arrays are allocated.
    std::vector<std::vector<std::int32_t>>().swap(index);
    ainv_assemble_factor(p, z, pivots, n);
}

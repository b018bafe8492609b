// solver/equations/preconditioners.cpp — make_preconditioner, the identity
// and diagonal kinds, the incomplete Cholesky factorisation with its shift
// retry, and the post-processing that thins a factor.
//
// The factorisation runs in one pass over the rows: row t of A is read into
// the start of row t's area, updated by the rows of U that hold column t,
// and replaced by row t of U.  The rows k that hold column t are found
// through the transposed lists of U, which grow as chains of list nodes
// while the rows are made and are laid out column by column just before
// they are needed.  Since the columns t are visited in ascending order, the
// place of t in row k is always the next place after the one of the column
// before; a cursor per row keeps it, so the pivot sum and the row update
// find it without a search (and check that it holds t).
#include "solver/equations/preconditioners.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "solver/equations/approximate_inverse.h"
#include "solver/frame/messages.h"

namespace {

// Wraps the fill-in-place interface of make_stiff_filename, so that a caller can hold the path as
// a const value and also quote it in its error text.
std::string stiff_path(const char *job, const char *key, std::int32_t version)
{
    std::string path;
    make_stiff_filename(path, job, key, version);
    return path;
}

// A factor of n rows with one entry each (column i); values set by the
// caller through row_vals.
void single_entry_rows(PreconditionerFactor &p, std::int32_t kind, std::int32_t n)
{
    // Rows and columns count from 1, so the pointer and length arrays get n + 1 slots with slot 0
    // unused, while col_index and values stay 0-based: row i lives at position i - 1. The row
    // pointers aim into those two vectors, which therefore must not grow or be reassigned while
    // the pointers are in use.
    const std::size_t un = static_cast<std::size_t>(n);
    p.kind = kind;
    p.n = n;
    p.col_index.assign(un, 0);
    p.values.assign(un, 0.0);
    p.row_cols.assign(un + 1, nullptr);
    p.row_vals.assign(un + 1, nullptr);
    p.row_len.assign(un + 1, 0);
    p.col_rows.assign(un + 1, nullptr);
    p.col_len.assign(un + 1, 0);
    p.trans_index.clear();
    for (std::size_t i = 1; i <= un; ++i) {
        p.col_index[i - 1] = static_cast<std::int32_t>(i);
        p.row_cols[i] = p.col_index.data() + (i - 1);
        p.row_vals[i] = p.values.data() + (i - 1);
        p.row_len[i] = 1;
        // No off-diagonals means empty transposed lists: col_len stays 0, so a loop over a list
        // never follows this pointer, whatever data() gives for the empty vector.
        p.col_rows[i] = p.trans_index.data();
    }
}

// t(x) for x >= 0, bounded by limit (before it could leave the int range).
std::int64_t truncated_at_most(double x, std::int64_t limit)
{
    // The test is negated so that NaN also ends here and gives the limit. Comparing before the
    // cast matters because converting a double outside the integer range is undefined. With limit
    // 7, x = 5.9 gives 5, x = 7.0 gives 7 and x = 1e300 gives 7.
    if (!(x < static_cast<double>(limit)))
        return limit;
    return x <= 0.0 ? 0 : static_cast<std::int64_t>(x);
}

// For broken bookkeeping of the factorisation, not for numerical failure: it ends the run, whereas
// a pivot that is not positive returns -1 and is retried. The row number is printed and flushed
// first, so that it is out before the stop.
[[noreturn]] void stop_inconsistent(const char *code, std::int32_t t)
{
    std::printf("error i:%d\n", t);
    std::fflush(stdout);
    stop_with_error(code);
}

// A NaN magnitude counts below every number.
inline double ordered_magnitude(double m)
{
    // Magnitudes come from fabs and are never negative, so -1 sorts below them all. Comparing a
    // raw NaN would be false both ways and would break the strict ordering that std::nth_element
    // requires.
    return std::isnan(m) ? -1.0 : m;
}

} // namespace

// ---------------------------------------------------------------- factor helpers

void make_factor_transposed_lists(PreconditionerFactor &p)
{
    // Three passes: count the entries of each column, turn the counts into list starts, then fill.
    // With rows {1,3}, {2,3} and {3} the counts give column 3 a length of 2, trans_index gets 2
    // places, and the list of column 3 becomes 1, 2.
    const std::int32_t n = p.n;
    const std::size_t un = static_cast<std::size_t>(n);
    p.col_len.assign(un + 1, 0);
    p.col_rows.assign(un + 1, nullptr);
    std::int64_t total = 0;
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t *cols = p.row_cols[static_cast<std::size_t>(k)];
        // Position 0 of a row is its diagonal, which the transposed lists leave out; hence the
        // start at 1 here and the - 1 in the total.
        for (std::int32_t q = 1; q < p.row_len[static_cast<std::size_t>(k)]; ++q)
            ++p.col_len[static_cast<std::size_t>(cols[q])];
        total += p.row_len[static_cast<std::size_t>(k)] - 1;
    }
    p.trans_index.assign(static_cast<std::size_t>(total), 0);
    std::int64_t at = 0;
    for (std::size_t j = 1; j <= un; ++j) {
        p.col_rows[j] = p.trans_index.data() + at;
        at += p.col_len[j];
        // The count has served its purpose once the next start is known; from here col_len is the
        // fill position of its list and climbs back to the same count in the last pass.
        p.col_len[j] = 0;
    }
    // Visiting the rows in ascending order is what makes each list ascending, with no sort.
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t *cols = p.row_cols[static_cast<std::size_t>(k)];
        for (std::int32_t q = 1; q < p.row_len[static_cast<std::size_t>(k)]; ++q) {
            const std::size_t j = static_cast<std::size_t>(cols[q]);
            p.col_rows[j][p.col_len[j]++] = k;
        }
    }
}

// Swapping with an empty temporary gives the memory back, which clear() need not do. The pointer
// arrays go together with the storage they aim into, so no row pointer is left dangling, and the
// factor can be filled anew by another attempt.
void free_preconditioner(PreconditionerFactor &p)
{
    std::vector<std::int32_t *>().swap(p.row_cols);
    std::vector<std::int32_t>().swap(p.row_len);
    std::vector<std::int32_t *>().swap(p.col_rows);
    std::vector<std::int32_t>().swap(p.col_len);
    std::vector<double *>().swap(p.row_vals);
    std::vector<float *>().swap(p.row_vals_single);
    std::vector<std::int32_t>().swap(p.col_index);
    std::vector<std::int32_t>().swap(p.trans_index);
    std::vector<double>().swap(p.values);
    std::vector<float>().swap(p.values_single);
}

// ---------------------------------------------------------------- identity and diagonal

void make_identity_preconditioner(const char *job, PreconditionerFactor &p, const char *matrix_key,
                                  std::int32_t version)
{
    const std::string path = stiff_path(job, matrix_key, version);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "rb");
    // Three 4-byte little-endian words, with n in the third, at byte offset 8. A short read is
    // turned into n = 0, so that a truncated file and a useless size take the same error exit.
    unsigned char head[12];
    const bool read = std::fread(head, 1, sizeof head, stream) == sizeof head;
    std::fclose(stream);
    const std::int32_t n = read ? get_le_int32(head + 8) : 0;
    if (n < 1) {
        const std::string text = "Error reading file '" + path + "'";
        stop_with_error_named(text.c_str(), "make_identity_preconditioner");
    }
    single_entry_rows(p, 1, n);
    for (std::int32_t i = 1; i <= n; ++i)
        p.row_vals[static_cast<std::size_t>(i)][0] = 1.0;
}

void make_diagonal_preconditioner(const char *job, PreconditionerFactor &p, const char *matrix_key,
                                  std::int32_t version)
{
    CompactMatrix a;
    ReadCompactMatrix(job, matrix_key, a, version);
    single_entry_rows(p, a.kind, a.n);
    // Relies on each row of the matrix starting with its diagonal entry. A diagonal of 4 is stored
    // as -0.5; the minus sign belongs to the stored form.
    for (std::int32_t i = 1; i <= a.n; ++i)
        p.row_vals[static_cast<std::size_t>(i)][0] = -1.0 / std::sqrt(a.row_vals[static_cast<std::size_t>(i)][0]);
    FreeCompactMatrix(a);
}

// ---------------------------------------------------------------- budgets and selection

std::vector<std::int32_t> fill_budgets(const std::vector<std::int32_t> &row_len, std::int32_t n, std::int64_t nnz,
                                       double mem_factor, std::int32_t distrib_type,
                                       const std::vector<std::int32_t> &band)
{
    std::vector<std::int32_t> b(static_cast<std::size_t>(n) + 1, 0);
    // Whole-number average row length, kept at 1 or more; it only feeds the lower bound of types 1
    // and 2.
    std::int64_t average = n > 0 ? nnz / n : 1;
    if (average < 1)
        average = 1;
    if (distrib_type == 1 || distrib_type == 2) {
        // Type 1 lets short rows fall to a fifth of the average, type 2 holds them at the average
        // itself, neither below 2. With an average of 40 the floors are 8 and 40.
        const std::int64_t floor = distrib_type == 1 ? std::max<std::int64_t>(average / 5, 2)
                                                     : std::max<std::int64_t>(average, 2);
        for (std::int32_t i = 1; i <= n; ++i) {
            // Row i of an upper triangle has only the columns i to n, so r is the most it can
            // hold. This cap is applied after the floor and wins over it: the last row has r = 1
            // and gets a budget of 1, its diagonal, even though the floor is at least 2.
            const std::int64_t r = n - i + 1;
            // The extra 0.1 keeps a product that should be a whole number from being truncated one
            // too low by rounding. A row of 5 entries with factor 2 gives 10.2, hence 10.
            const double x = mem_factor * (row_len[static_cast<std::size_t>(i)] + 0.1);
            b[static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>(std::min(std::max(truncated_at_most(x, r), floor), r));
        }
    } else if (distrib_type == 3) {
        double widths = 0.0;
        for (std::int32_t i = 1; i <= n; ++i)
            widths += band[static_cast<std::size_t>(i)];
        // Scales the widths so that the budgets add up to about mem_factor * nnz before truncation
        // and bounds. With nnz = 100, widths adding up to 400 and factor 2, f is 0.5, and a row of
        // width 30 is offered 15 entries. The floor here is the row's own length, so type 3 does
        // not cut a row below what A has in it, except through the cap r.
        const double f = mem_factor * static_cast<double>(nnz) / widths;
        for (std::int32_t i = 1; i <= n; ++i) {
            const std::int64_t r = n - i + 1;
            const double x = band[static_cast<std::size_t>(i)] * f;
            const std::int64_t len = row_len[static_cast<std::size_t>(i)];
            b[static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>(std::min(std::max(truncated_at_most(x, r), len), r));
        }
    } else {
        stop_with_error("unknown value for PrecondDistribType");
    }
    return b;
}

std::int32_t select_largest_entries(double *magnitudes, std::int32_t *columns, std::int32_t m, std::int32_t k)
{
    // Both early returns leave the arrays untouched; the result is still ascending by column only
    // because the candidates came in that way.
    if (k <= 0)
        return 0;
    if (k >= m)
        return m;
    // by magnitude downwards, equal ones by column upwards: a strict order,
    // so the first k are the ones picked one by one as the largest left
    std::vector<std::int32_t> order(static_cast<std::size_t>(m));
    for (std::int32_t i = 0; i < m; ++i)
        order[static_cast<std::size_t>(i)] = i;
    auto before = [magnitudes, columns](std::int32_t x, std::int32_t y) {
        const double mx = ordered_magnitude(magnitudes[x]), my = ordered_magnitude(magnitudes[y]);
        return mx > my || (mx == my && columns[x] < columns[y]);
    };
    // Only the split into the k largest and the rest is needed, so a partial selection replaces a
    // full sort. For magnitudes 1, 5, 5, 2 at columns 3, 4, 7, 9 and k = 2 the arrays become 5, 5,
    // 1, 2 at 4, 7, 3, 9; with k = 1 the tie goes to column 4.
    std::nth_element(order.begin(), order.begin() + k, order.end(), before);
    auto by_column = [columns](std::int32_t x, std::int32_t y) { return columns[x] < columns[y]; };
    std::sort(order.begin(), order.begin() + k, by_column);
    std::sort(order.begin() + k, order.end(), by_column);
    // The permutation is applied from copies, since writing in place would overwrite entries that
    // later positions still have to fetch.
    std::vector<double> mags(magnitudes, magnitudes + m);
    std::vector<std::int32_t> cols(columns, columns + m);
    for (std::int32_t i = 0; i < m; ++i) {
        magnitudes[i] = mags[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
        columns[i] = cols[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
    }
    return k;
}

// ---------------------------------------------------------------- incomplete Cholesky

int incomplete_cholesky(const char *job, PreconditionerFactor &p, double mem_factor, const char *matrix_key,
                        int modification, double s, std::int32_t distrib_type, std::int32_t version)
{
    std::vector<std::int32_t> budget;
    std::int64_t budget_total = 0;
    // -- the rows of A into their areas --
    ReadCompactRows(job, matrix_key, version, "incomplete_cholesky",
                    [&](const CompactRowsHead &head, std::vector<std::int32_t *> &cols, std::vector<double *> &vals) {
                        const std::int32_t n = head.n;
                        std::vector<std::int32_t> band;
                        if (distrib_type == 3) {
                            // The widths come from a file of their own, so their count is checked
                            // against n before fill_budgets indexes them; the + 1 is the unused
                            // slot 0.
                            band = ReadCompactBand(job, "BAND_COMP_K", version);
                            if (static_cast<std::int64_t>(band.size()) != static_cast<std::int64_t>(n) + 1)
                                stop_with_error_named("row widths of another set-up in BAND_COMP_K,",
                                                      "incomplete_cholesky");
                        }
                        budget = fill_budgets(head.row_len, n, head.nnz, mem_factor, distrib_type, band);
                        std::int64_t areas = 0;
                        for (std::int32_t i = 1; i <= n; ++i) {
                            budget_total += budget[static_cast<std::size_t>(i)];
                            areas += std::max(budget[static_cast<std::size_t>(i)],
                                              head.row_len[static_cast<std::size_t>(i)]);
                        }
                        // Tested in 64 bits before anything is allocated: the node numbers of the
                        // list pool below are 32-bit and run up to this total.
                        if (budget_total > INT32_MAX)
                            stop_with_error_named("incomplete Cholesky factor exceeds 2147483647 entries,",
                                                  "incomplete_cholesky");
                        const std::size_t un = static_cast<std::size_t>(n);
                        p.kind = head.kind;
                        p.n = n;
                        p.col_index.assign(static_cast<std::size_t>(areas), 0);
                        p.values.assign(static_cast<std::size_t>(areas), 0.0);
                        p.row_cols.assign(un + 1, nullptr);
                        p.row_vals.assign(un + 1, nullptr);
                        p.row_len.assign(head.row_len.begin(), head.row_len.end());
                        std::int64_t at = 0;
                        for (std::size_t i = 1; i <= un; ++i) {
                            // The reader's row pointers and those of the factor are set to the
                            // same addresses, so A is read straight into the storage of U.
                            // Factorising therefore destroys A, and a further attempt has to read
                            // it again.
                            p.row_cols[i] = cols[i] = p.col_index.data() + at;
                            p.row_vals[i] = vals[i] = p.values.data() + at;
                            at += std::max(budget[i], head.row_len[i]);
                        }
                    });
    const std::int32_t n = p.n;
    const std::size_t un = static_cast<std::size_t>(n);

    // -- modification before the factorisation --
    if (modification == 1) {
        for (std::size_t i = 1; i <= un; ++i)
            p.row_vals[i][0] += s;
    } else if (modification == 2) {
        for (std::size_t i = 1; i <= un; ++i) {
            const std::int32_t *cols = p.row_cols[i];
            double *vals = p.row_vals[i];
            for (std::int32_t q = 1; q < p.row_len[i]; ++q) {
                // For each positive off-diagonal a, both diagonals it couples gain s * a and the
                // entry keeps the rest. With s = 0.25 and a = 0.4, each diagonal grows by 0.1 and
                // 0.3 stays. This adds s * a * (x_i - x_j)^2 to the quadratic form, so for s >= 0
                // it cannot make the matrix less positive. Zero, negative and NaN entries are
                // passed over.
                if (!(vals[q] > 0.0))
                    continue;
                vals[0] += s * vals[q];
                p.row_vals[static_cast<std::size_t>(cols[q])][0] += s * vals[q];
                vals[q] = (1.0 - s) * vals[q];
            }
        }
    }

    // -- work arrays; the node pool: nodes 0 .. n - 1 head the columns --
    std::vector<double> w(un + 1, 0.0);
    std::vector<unsigned char> marked(un + 1, 0);
    std::vector<double> magnitudes(un + 1, 0.0);
    std::vector<std::int32_t> candidates(un + 1, 0);
    // Starts at 1, past the diagonal. On reaching column t, cursor[k] is the place of the first
    // entry of row k whose column is not below t; this holds because the rows of U are stored
    // ascending by column.
    std::vector<std::int32_t> cursor(un + 1, 1);
    const std::int64_t pool_size = budget_total;
    // The n head nodes plus at most b_t - 1 nodes per row never exceed the sum of the budgets, so
    // the pool is allocated once and never grows. A next of -1 ends a chain.
    std::vector<std::int32_t> node_row(static_cast<std::size_t>(pool_size), 0);
    std::vector<std::int32_t> node_next(static_cast<std::size_t>(pool_size), -1);
    std::vector<std::int32_t> tail(un + 1, 0);
    for (std::size_t c = 1; c <= un; ++c)
        tail[c] = static_cast<std::int32_t>(c - 1);
    std::int64_t pool_used = n;
    p.trans_index.assign(static_cast<std::size_t>(std::max<std::int64_t>(budget_total - n, 0)), 0);
    p.col_rows.assign(un + 1, nullptr);
    p.col_len.assign(un + 1, 0);
    // No row lies above row 1, so its list is empty; each later list is laid out at the end of the
    // step before it.
    p.col_rows[1] = p.trans_index.data();
    const std::int64_t trans_capacity = static_cast<std::int64_t>(p.trans_index.size());
    std::int64_t trans_at = 0;   // start of the list of column t

    for (std::int32_t t = 1; t <= n; ++t) {
        const std::size_t ut = static_cast<std::size_t>(t);
        if (t % 1000 == 0) {
            std::printf("  %d/%d\n", t, n);
            std::fflush(stdout);
        }
        std::int32_t *tcols = p.row_cols[ut];
        double *tvals = p.row_vals[ut];
        const std::int32_t *above = p.col_rows[ut];
        // Final by now: only rows before t can hold column t off the diagonal, and they have all
        // been made.
        const std::int32_t above_count = p.col_len[ut];

        // a. the pivot: a_tt less the squares of column t of U
        double d = tvals[0];
        // Uses the cursors without moving them, because the row update below needs the same places
        // again. For a_tt = 5 and column entries 1 and -2 the pivot becomes 5 - 1 - 4 = 0, which
        // fails the attempt.
        for (std::int32_t q = 0; q < above_count; ++q) {
            const std::size_t k = static_cast<std::size_t>(above[q]);
            const std::int32_t at = cursor[k];
            if (at >= p.row_len[k] || p.row_cols[k][at] != t)
                stop_inconsistent("unexpected error 3", t);
            const double u = p.row_vals[k][at];
            d -= u * u;
        }
        // b. row t of A into the work row
        std::int32_t m = 0;
        // Copying the row out first frees its area, which later receives row t of U. The diagonal
        // is left out, as d already carries it.
        for (std::int32_t q = 1; q < p.row_len[ut]; ++q) {
            const std::int32_t c = tcols[q];
            w[static_cast<std::size_t>(c)] = tvals[q];
            marked[static_cast<std::size_t>(c)] = 1;
            candidates[static_cast<std::size_t>(m++)] = c;
        }
        // c. less U_kt times row k of U beyond column t
        for (std::int32_t q = 0; q < above_count; ++q) {
            const std::size_t k = static_cast<std::size_t>(above[q]);
            const std::int32_t at = cursor[k];
            if (at >= p.row_len[k] || p.row_cols[k][at] != t)
                stop_inconsistent("unexpected error 2", t);
            const std::int32_t *kcols = p.row_cols[k];
            const double *kvals = p.row_vals[k];
            const double v = kvals[at];
            for (std::int32_t e = at + 1; e < p.row_len[k]; ++e) {
                const std::size_t c = static_cast<std::size_t>(kcols[e]);
                // A column that A does not have in this row is fill: it starts at zero and joins
                // the candidates. Clearing w here, on first contact, spares clearing the whole
                // work row for each t. If row k holds -1 at column t and 0.5 at column c, a new
                // w[c] becomes 0 - (-1)(0.5) = 0.5.
                if (!marked[c]) {
                    w[c] = 0.0;
                    marked[c] = 1;
                    candidates[static_cast<std::size_t>(m++)] = kcols[e];
                }
                w[c] -= v * kvals[e];
            }
            // Moved only after both uses for this t. Row k is next met at the column of its
            // following entry, which is where the cursor now points; skipping this step would trip
            // the check at that column.
            cursor[k] = at + 1;
        }
        // d. the candidates by column, the largest kept
        std::sort(candidates.begin(), candidates.begin() + m);
        for (std::int32_t q = 0; q < m; ++q)
            magnitudes[static_cast<std::size_t>(q)] =
                std::fabs(w[static_cast<std::size_t>(candidates[static_cast<std::size_t>(q)])]);
        // One place of the budget belongs to the diagonal. Entries of A compete with fill on equal
        // terms here, so an original entry can be dropped as well.
        const std::int32_t keep = std::min(m, budget[ut] - 1);
        const std::int32_t kept = select_largest_entries(magnitudes.data(), candidates.data(), m, keep);
        if (kept != keep)
            stop_with_error("unexpected error");
        // Marks are cleared for the dropped candidates too; one left over would make a later row
        // take the stale w of that column for its own. The values in w stay readable for the steps
        // below.
        for (std::int32_t q = 0; q < m; ++q)
            marked[static_cast<std::size_t>(candidates[static_cast<std::size_t>(q)])] = 0;
        // e. - g. the pivot, with the dropped fill on the diagonals (kind 3)
        bool positive = d > 0.0;
        if (positive && modification == 3) {
            const double v = std::sqrt(d);
            // The dropped candidates sit at positions kept to m - 1. Each adds the same amount to
            // the pivot and to the diagonal of its column c; as c > t, that row has not been
            // factorised and will start from the raised value. With d = 4, w[c] = -0.6 and s = 0.5
            // the amount is 0.5 * 0.6 / 2 = 0.15. The divisor v stays the root of the pivot from
            // before the loop, so the amounts do not depend on the order.
            for (std::int32_t q = kept; q < m; ++q) {
                const std::size_t c = static_cast<std::size_t>(candidates[static_cast<std::size_t>(q)]);
                const double add = s * std::fabs(w[c] / v);
                d += add;
                p.row_vals[c][0] += add;
            }
            positive = d > 0.0;
        }
        // Also taken when d is NaN, since d > 0.0 is then false. At this point rows before t hold
        // U while row t and those after it still hold entries of A, so p is not usable as a
        // factor.
        if (!positive) {
            std::printf("i:%d\n", t);
            std::printf("Rii:%f\n", d);
            std::fflush(stdout);
            return -1;
        }
        const double utt = std::sqrt(d);
        // The row of U replaces that of A in the same area; kept + 1 is at most the budget, so it
        // fits. The division uses the root of the pivot after any compensation, and the kept
        // columns are ascending, which the cursors depend on.
        tcols[0] = t;
        tvals[0] = utt;
        for (std::int32_t q = 0; q < kept; ++q) {
            const std::int32_t c = candidates[static_cast<std::size_t>(q)];
            tcols[1 + q] = c;
            tvals[1 + q] = w[static_cast<std::size_t>(c)] / utt;
        }
        p.row_len[ut] = kept + 1;
        // h. row t joins the lists of its columns; column t + 1's list is laid out
        if (t < n) {
            // Row n has no columns beyond its diagonal and no column follows it, so the list work
            // is left out for the last row.
            for (std::int32_t q = 0; q < kept; ++q) {
                const std::size_t c = static_cast<std::size_t>(candidates[static_cast<std::size_t>(q)]);
                if (pool_used >= pool_size)
                    stop_inconsistent("unexpected error 1", t);
                const std::int32_t node = static_cast<std::int32_t>(pool_used++);
                node_row[static_cast<std::size_t>(node)] = t;
                node_next[static_cast<std::size_t>(tail[c])] = node;
                tail[c] = node;
                ++p.col_len[c];
            }
            // Skips the list of column t, so trans_at becomes the start of column t + 1. If
            // columns 1, 2 and 3 have 0, 1 and 2 rows above them, their lists start at 0, 0 and 1.
            trans_at += above_count;
            const std::size_t next = ut + 1;
            if (trans_at + p.col_len[next] > trans_capacity)
                stop_inconsistent("unexpected error 1", t);
            std::int32_t *list = p.trans_index.data() + trans_at;
            p.col_rows[next] = list;
            std::int32_t count = 0;
            // Column t + 1 can gain no more rows after row t, so its chain is complete and is
            // copied into consecutive places. The walk starts behind the head node, which stands
            // for no row, and its count must agree with col_len.
            for (std::int32_t node = node_next[next - 1]; node >= 0; node = node_next[static_cast<std::size_t>(node)])
                list[count++] = node_row[static_cast<std::size_t>(node)];
            if (count != p.col_len[next])
                stop_inconsistent("unexpected error 1", t);
        }
    }
    std::printf("  %d/%d\n", n, n);
    std::fflush(stdout);
    return 0;
}

int build_ic_preconditioner(const char *job, PreconditionerFactor &p, double mem_factor, const char *matrix_key,
                            int modification, double init_shift, std::int32_t distrib_type, std::int32_t version,
                            double *shift, int *attempts)
{
    // The reported shift stays 0 if the first attempt succeeds, even though that attempt ran with
    // init_shift; only the retries write s into it.
    double s = init_shift;
    *shift = 0.0;
    *attempts = 1;
    std::printf("S=%f\n", s);
    std::fflush(stdout);
    if (incomplete_cholesky(job, p, mem_factor, matrix_key, modification, s, distrib_type, version) == 0)
        return 0;
    double step = 0.01;
    for (int retry = 1; retry <= kMaxShiftRetries; ++retry) {
        // The failed attempt has overwritten A and its diagonals, so the factor is dropped and
        // incomplete_cholesky reads the matrix afresh. Shifts therefore do not pile up: each
        // attempt applies the current s to the original values.
        free_preconditioner(p);
        s += step;
        std::printf("S=%f\n", s);
        std::fflush(stdout);
        ++*attempts;
        const int result = incomplete_cholesky(job, p, mem_factor, matrix_key, modification, s, distrib_type, version);
        *shift = s;
        // The step doubles until it reaches 0.1: 0.01, 0.02, 0.04, 0.08, then 0.1 from there on.
        step = std::min(2.0 * step, 0.1);
        if (result == 0)
            return 0;
    }
    free_preconditioner(p);
    char text[200];
    std::snprintf(text, sizeof text,
                  "incomplete Cholesky factorisation failed, no pivot positive after %d shifts, last shift S=%f,",
                  kMaxShiftRetries, s);
    stop_with_error_named(text, "build_ic_preconditioner");
}

// ---------------------------------------------------------------- post-processing

void PostProcessPreconditioner(PreconditionerFactor &p, std::int32_t postcond_type, double mem_factor_postcond)
{
    if (postcond_type == 1 || mem_factor_postcond >= 1.0)
        return;
    std::vector<double> magnitudes;
    std::vector<std::int32_t> columns;
    std::vector<double> row_values;   // by position of the old row
    for (std::int32_t i = 1; i <= p.n; ++i) {
        const std::size_t ui = static_cast<std::size_t>(i);
        const std::int32_t len = p.row_len[ui];
        // For a row of 10 entries and a factor of 0.5 this gives 5.05, hence 5: the diagonal and 4
        // off-diagonals. With a factor below 1 the product stays under len + 0.1, so keep cannot
        // pass len. A keep of 1 needs no selection, as the diagonal is already in front.
        std::int64_t keep = static_cast<std::int64_t>(mem_factor_postcond * (len + 0.1));
        if (keep < 1)
            keep = 1;
        if (keep > len)
            stop_with_error_named("unexpected error,", "PostProcessPreconditioner");
        if (keep >= 2) {
            std::int32_t *cols = p.row_cols[ui];
            double *vals = p.row_vals[ui];
            const std::int32_t m = len - 1;
            magnitudes.resize(static_cast<std::size_t>(m));
            columns.resize(static_cast<std::size_t>(m));
            row_values.assign(vals, vals + len);
            for (std::int32_t q = 0; q < m; ++q) {
                magnitudes[static_cast<std::size_t>(q)] = std::fabs(vals[q + 1]);
                // The position also leads back to both the column and the value after the
                // selection has reordered the arrays, so one index is enough to move an entry.
                columns[static_cast<std::size_t>(q)] = q + 1;   // positions stand for the columns: same order
            }
            const std::int32_t kept = select_largest_entries(magnitudes.data(), columns.data(), m,
                                                             static_cast<std::int32_t>(keep - 1));
            std::vector<std::int32_t> old_cols(cols, cols + len);
            // The kept positions come back ascending, so the thinned row stays sorted by column
            // behind its diagonal. Its start does not move; the places beyond the new length are
            // simply no longer counted.
            for (std::int32_t q = 0; q < kept; ++q) {
                const std::int32_t at = columns[static_cast<std::size_t>(q)];
                cols[q + 1] = old_cols[static_cast<std::size_t>(at)];
                vals[q + 1] = row_values[static_cast<std::size_t>(at)];
            }
        }
        p.row_len[ui] = static_cast<std::int32_t>(keep);
    }
    // the lists again from their old starts, in row order
    std::fill(p.col_len.begin(), p.col_len.end(), 0);
    for (std::int32_t k = 1; k <= p.n; ++k) {
        const std::int32_t *cols = p.row_cols[static_cast<std::size_t>(k)];
        for (std::int32_t q = 1; q < p.row_len[static_cast<std::size_t>(k)]; ++q) {
            const std::size_t j = static_cast<std::size_t>(cols[q]);
            p.col_rows[j][p.col_len[j]++] = k;
        }
    }
}

// ---------------------------------------------------------------- dispatch

PreconditionerResult make_preconditioner(const char *job, const char *matrix_key, const char *precond_key,
                                         std::int32_t type, double mem_factor, double init_shift, double droptol,
                                         std::int32_t postcond_type, double mem_factor_postcond,
                                         std::int32_t distrib_type, std::int32_t version)
{
    PreconditionerResult result;
    PreconditionerFactor p;
    // Selects the writer at the end: only the approximate inverse goes through
    // WriteAinvPreconditioner, the other kinds share WriteIcPreconditioner.
    bool single = false;
    switch (type) {
    case 1:
    // Types 1 and 3 yield the same factor here; what sets them apart takes place in the iteration.
    case 3: make_identity_preconditioner(job, p, matrix_key, version); break;
    case 2: make_diagonal_preconditioner(job, p, matrix_key, version); break;
    case 4:
    case 5:
    case 6: stop_with_error("unimplemented Preconditioner");
    case 7:
    case 8:
    case 9:
        // type - 6 maps 7, 8 and 9 to modification 1, 2 and 3. Only these types fill in shift and
        // attempts; for the others the zeros of the result stand.
        build_ic_preconditioner(job, p, mem_factor, matrix_key, type - 6, init_shift, distrib_type, version,
                                &result.shift, &result.attempts);
        PostProcessPreconditioner(p, postcond_type, mem_factor_postcond);
        break;
    case 10:
        build_ainv_preconditioner(job, p, droptol, matrix_key, version);
        single = true;
        break;
    default: stop_with_error("unimplemented Preconditioner");
    }
    result.entries = single ? WriteAinvPreconditioner(job, precond_key, p, version)
                            : WriteIcPreconditioner(job, precond_key, p, version);
    free_preconditioner(p);
    return result;
}

// solver/equations/compact_matrix.cpp — structure build, packing and
// transposed lists of the compact store, element assembly, the diagonal
// operations and reports, the product and the size line.
//
// The structure is built element by element: every freedom pair of an
// element is looked up linearly in the row list of its smaller freedom and
// appended when absent; the row lists grow in steps of the capacity
// estimate and are sorted once at the end.  The assembly adds each element
// matrix in the same order of freedom pairs (positions a, then b) as the
// structure build visits them; since the rows are sorted by then, the
// columns of one row are found by a single walk along the row instead of a
// search per pair, with the same entries receiving the same additions in
// the same order.
#include "solver/equations/compact_matrix.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/sorting.h"
#include "solver/elements/element_frame.h"
#include "solver/elements/stiffness_dispatch.h"
#include "solver/equations/freedom_tables.h"
#include "solver/frame/messages.h"

// ---------------------------------------------------------------- structure

std::vector<std::int32_t> element_dof_counts(std::int32_t m)
{
    // Entry 0 stays zero because elements count from 1; a negative m is treated as 0, so the
    // result always has at least that one entry.
    std::vector<std::int32_t> counts(static_cast<std::size_t>(m < 0 ? 0 : m) + 1, 0);
    std::int32_t list[kFreedomListSize];
    for (std::int32_t e = 1; e <= m; ++e) {
        // element_dofs puts the number of freedoms in list[0] and the freedoms themselves from
        // list[1] on, which is why the loops over a list in this file run from 1 to v.
        element_dofs(e, list, 0, 0, 0);
        counts[static_cast<std::size_t>(e)] = list[0];
    }
    return counts;
}

std::int64_t count_element_matrix_entries(std::int32_t m, const std::vector<std::int32_t> &counts)
{
    std::int64_t s = 0;
    for (std::int32_t e = 1; e <= m; ++e) {
        const std::int64_t v = counts[static_cast<std::size_t>(e)];
        // One triangle with its diagonal: 24 freedoms give 24 * 25 / 2 = 300 entries. v is 64-bit,
        // so neither the product nor the sum is formed in int32.
        s += v * (v + 1) / 2;
    }
    return s;
}

std::int64_t compact_row_capacity(std::int64_t entries, std::int32_t n)
{
    // Both divisions truncate: 3000 entries and n = 60 give 750 / 60 = 12 slots, while 1200
    // entries give 5, which is raised to 10. With n = 0 the division is skipped.
    const std::int64_t t = n > 0 ? (entries / 4) / n : 0;
    return t <= 10 ? 10 : t;
}

std::int64_t build_compact_structure(std::int32_t n, std::int32_t m, std::vector<std::vector<std::int32_t>> &rows,
                                     std::int64_t step)
{
    rows.resize(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 1; i <= n; ++i)
        rows[static_cast<std::size_t>(i)].reserve(static_cast<std::size_t>(step));
    std::int32_t list[kFreedomListSize];
    for (std::int32_t e = 1; e <= m; ++e) {
        element_dofs(e, list, 0, 0, 0);
        const int v = list[0];
        for (int a = 1; a <= v; ++a) {
            const std::int32_t fa = list[a];
            if (fa <= 0)
                continue;   // a freedom without equation
            std::vector<std::int32_t> &row = rows[static_cast<std::size_t>(fa)];
            for (int b = 1; b <= v; ++b) {
                const std::int32_t fb = list[b];
                // b runs over the whole list because its freedoms need not ascend. Each pair is
                // met in both orders and kept only from its smaller freedom: for freedoms 5 and 2,
                // row 5 skips 2 and row 2 takes 5. As fa is positive here, this also drops every
                // fb without equation.
                if (fb < fa)
                    continue;
                // Neighbouring elements share freedoms, and one element may list a freedom twice,
                // so a column can turn up repeatedly. The row is still unsorted at this point,
                // hence the linear search.
                if (std::find(row.begin(), row.end(), fb) != row.end())
                    continue;
                // Growing by a fixed step replaces the vector's own growth policy, which could
                // leave far more unused slots in long rows.
                if (row.size() + 1 > row.capacity())
                    row.reserve(row.capacity() + static_cast<std::size_t>(step));
                row.push_back(fb);
            }
        }
    }
    std::int64_t nnz = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        std::vector<std::int32_t> &row = rows[static_cast<std::size_t>(i)];
        // Each positive freedom was also paired with itself, so after sorting a non-empty row i
        // starts with column i. The transposed lists, the diagonal access and the product all rely
        // on this. A freedom that no element uses leaves its row empty.
        quicksort_int(row.data(), static_cast<std::int64_t>(row.size()));
        nnz += static_cast<std::int64_t>(row.size());
    }
    return nnz;
}

// Works in two passes over the rows: the first counts the entries of each column, the second fills
// the lists laid out from those counts. Rows {1,3}, {2,3}, {3} give column 3 the list {1,2} and
// leave columns 1 and 2 empty.
template <class Value>
void make_transposed_lists(CompactStore<Value> &a)
{
    const std::int32_t n = a.n;
    a.col_len.assign(static_cast<std::size_t>(n) + 1, 0);
    a.col_rows.assign(static_cast<std::size_t>(n) + 1, nullptr);
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(k)];
        // Starting at 1 skips the diagonal, which is the first entry of its row.
        for (std::int32_t p = 1; p < a.row_len[static_cast<std::size_t>(k)]; ++p)
            ++a.col_len[static_cast<std::size_t>(cols[p])];
    }
    std::int64_t total = 0;
    for (std::int32_t j = 1; j <= n; ++j)
        total += a.col_len[static_cast<std::size_t>(j)];
    a.trans_index.assign(static_cast<std::size_t>(total), 0);
    std::int64_t at = 0;
    for (std::int32_t j = 1; j <= n; ++j) {
        // The address is taken only after trans_index has its final size; resizing it later would
        // leave these pointers dangling.
        a.col_rows[static_cast<std::size_t>(j)] = a.trans_index.data() + at;
        at += a.col_len[static_cast<std::size_t>(j)];
        // The length is reset because the filling pass uses it as the next free position; it ends
        // at the counted value again.
        a.col_len[static_cast<std::size_t>(j)] = 0;
    }
    // filled in row order, so that every list comes out ascending
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(k)];
        for (std::int32_t p = 1; p < a.row_len[static_cast<std::size_t>(k)]; ++p) {
            const std::size_t j = static_cast<std::size_t>(cols[p]);
            a.col_rows[j][a.col_len[j]++] = k;
        }
    }
}

// The template body is visible only in this source file, so a further value type needs its own
// instantiation line here.
template void make_transposed_lists<double>(CompactStore<double> &);
template void make_transposed_lists<float>(CompactStore<float> &);

CompactMatrix build_compact_matrix(std::int32_t n, std::int32_t m)
{
    const std::vector<std::int32_t> counts = element_dof_counts(m);
    const std::int64_t step = compact_row_capacity(count_element_matrix_entries(m, counts), n);
    std::vector<std::vector<std::int32_t>> rows;
    const std::int64_t nnz = build_compact_structure(n, m, rows, step);
    // The test must precede the narrowing to int32 below, where a larger count would no longer be
    // represented.
    if (nnz > INT32_MAX)
        stop_with_error_named("compact stiffness matrix exceeds 2147483647 entries,", "build_compact_matrix");

    CompactMatrix a;
    a.kind = 1;
    a.n = n;
    a.nnz = static_cast<std::int32_t>(nnz);
    a.col_index.assign(static_cast<std::size_t>(nnz), 0);
    a.row_cols.assign(static_cast<std::size_t>(n) + 1, nullptr);
    a.row_len.assign(static_cast<std::size_t>(n) + 1, 0);
    std::int64_t at = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        std::vector<std::int32_t> &row = rows[static_cast<std::size_t>(i)];
        a.row_cols[static_cast<std::size_t>(i)] = a.col_index.data() + at;
        a.row_len[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(row.size());
        std::copy(row.begin(), row.end(), a.col_index.begin() + at);
        at += static_cast<std::int64_t>(row.size());
        // Swapping with an empty vector gives the row's memory back at once, whereas clear() would
        // keep its capacity. The build lists thus shrink while the packed array is being filled.
        std::vector<std::int32_t>().swap(row);
    }
    // Done before the values are allocated, so that the row lists and the value array are not held
    // together.
    std::vector<std::vector<std::int32_t>>().swap(rows);
    a.values.assign(static_cast<std::size_t>(nnz), 0.0);
    a.row_vals.assign(static_cast<std::size_t>(n) + 1, nullptr);
    at = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        // The offsets repeat those of row_cols, so row_vals[i][p] is the value for column
        // row_cols[i][p].
        a.row_vals[static_cast<std::size_t>(i)] = a.values.data() + at;
        at += a.row_len[static_cast<std::size_t>(i)];
    }
    make_transposed_lists(a);
    // Returning by move keeps the vectors' buffers in place, so the row and column pointers stay
    // valid in the caller's record.
    return a;
}

// ---------------------------------------------------------------- assembly

namespace {

[[noreturn]] void stop_missing_pair(std::int32_t element, std::int32_t row, std::int32_t col)
{
    std::printf("elem:%d  row:%d col:%d\n", element, row, col);
    // Flushed so that the line naming the pair is out before the stop.
    std::fflush(stdout);
    stop_with_error_named("unexpected error,", "SetCompactMatrixStiffvals");
}

} // namespace

// The values are added to, not cleared first, so several calls accumulate in the same matrix; a
// freshly built one starts from zeros. The structure must already cover the freedom pairs of all
// elements 1 to m.
void SetCompactMatrixStiffvals(CompactMatrix &a, std::int32_t m, int flag, int part)
{
    if (flag < 1 || flag > 3)
        stop_with_error_named("unexpected error,", "SetCompactMatrixStiffvals");
    std::int32_t list[kFreedomListSize];
    int order[kFreedomListSize];   // element positions by ascending freedom (stable)
    for (std::int32_t e = 1; e <= m; ++e) {
        element_dofs(e, list, 0, 0, 0);
        const int v = list[0];
        packed_element_matrix k = flag == 1   ? form_lin_stiffness(e)
                                  : flag == 2 ? form_nl_stiffness(e, part)
                                              : form_geoNL_stiffness(e, part);
        // The packed position is computed with v, so a matrix of another size would be read at
        // wrong places.
        if (k.n != v || !k.values()) {
            const element_record rec = element_record_of(e);
            char text[160];
            std::snprintf(text, sizeof text, "wrong size of element matrix of element %d of group %d,", rec.element(),
                          rec.group());
            stop_with_error_named(text, "SetCompactMatrixStiffvals");
        }
        for (int p = 0; p < v; ++p)
            order[p] = p + 1;
        // Freedoms {7,3,7} give the order 2, 1, 3. Stability keeps equal freedoms in position
        // order, so their additions to one entry keep a fixed sequence, on which the last digits
        // of a floating-point sum depend.
        std::stable_sort(order, order + v, [&list](int x, int y) { return list[x] < list[y]; });
        const double *kv = k.values();
        for (int pa = 1; pa <= v; ++pa) {
            const std::int32_t fa = list[pa];
            if (fa <= 0)
                continue;
            // An equation beyond n or with an empty row is reported as the pair of the freedom
            // with itself, before its row is touched.
            if (fa > a.n || a.row_len[static_cast<std::size_t>(fa)] < 1)
                stop_missing_pair(e, fa, fa);
            const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(fa)];
            double *vals = a.row_vals[static_cast<std::size_t>(fa)];
            const std::int32_t len = a.row_len[static_cast<std::size_t>(fa)];
            // the columns fb >= fa in ascending order, equal ones by position
            std::int32_t at = 0;
            for (int s = 0; s < v; ++s) {
                const int pb = order[s];
                const std::int32_t fb = list[pb];
                if (fb < fa)
                    continue;
                // Both sequences ascend, so the position never moves back and one pass along the
                // row serves all columns. For a repeated freedom it stays put and the next
                // addition goes to the same entry.
                while (at < len && cols[at] < fb)
                    ++at;
                if (at == len || cols[at] != fb)
                    stop_missing_pair(e, fa, fb);
                // pb may be smaller than pa, since the order follows freedoms and not positions.
                // If positions 1 and 3 share freedom 7, the pairs (1,1), (1,3), (3,1) and (3,3)
                // all go to diagonal 7, just as in the full matrix.
                vals[at] += kv[packed_index(pa, pb, v)];
            }
        }
        // k goes out of scope: the element matrix is released
    }
}

std::vector<double> GetCompactMatrixDiag(const CompactMatrix &a)
{
    std::vector<double> d(static_cast<std::size_t>(a.n) + 1, 0.0);
    // Reads the first value of each row, so every row from 1 to n must have at least one entry.
    for (std::int32_t i = 1; i <= a.n; ++i)
        d[static_cast<std::size_t>(i)] = a.row_vals[static_cast<std::size_t>(i)][0];
    return d;
}

// The array needs n + 1 entries, with entry 0 ignored. Penalties set in a separate diagonal array
// reach the matrix only through this call.
void SetCompactMatrixDiag(CompactMatrix &a, const std::vector<double> &diagonal)
{
    for (std::int32_t i = 1; i <= a.n; ++i)
        a.row_vals[static_cast<std::size_t>(i)][0] = diagonal[static_cast<std::size_t>(i)];
}

namespace {

void apply_penalty_rule(PenaltyList &list, std::vector<double> &diagonal)
{
    const std::int32_t count = penalty_count(list);
    for (std::int32_t k = 1; k <= count; ++k) {
        PenaltyEntry &entry = list[static_cast<std::size_t>(k)];
        double &d = diagonal[static_cast<std::size_t>(entry.equation)];
        // d refers to the array itself, so an equation listed twice is scaled twice: 2 becomes
        // 2e5, then 2e10, and the earlier entry keeps the penalty 2e5.
        d = penalty_diagonal(d);
        entry.penalty = d;
    }
}

void report_extremes(const std::vector<double> &diagonal, const FreelistEntry *freelist,
                     const std::int32_t *renumbered_nodes, std::int32_t nodes, std::int32_t n, const char *what)
{
    // The start values lie outside the expected range, so the first ordinary diagonal replaces
    // both. With n = 0 they would be reported unchanged, at dof 1.
    double lo = 1e200, hi = -1e200;
    std::int32_t lo_eq = 1, hi_eq = 1;
    for (std::int32_t j = 1; j <= n; ++j) {
        const double v = diagonal[static_cast<std::size_t>(j)];
        if (v < lo) {
            lo = v;
            lo_eq = j;
        }
        if (v > hi) {
            hi = v;
            hi_eq = j;
        }
    }
    // Index 0 belongs to the minimum and index 1 to the maximum.
    std::int32_t node[2], count[2], position[2];
    orig_node_from_dof(lo_eq, freelist, renumbered_nodes, nodes, &node[0], &count[0], &position[0]);
    orig_node_from_dof(hi_eq, freelist, renumbered_nodes, nodes, &node[1], &count[1], &position[1]);
    char text[400];
    std::snprintf(text, sizeof text,
                  "\n\nMinimum %sDiag: %.3e at dof %ld  freedom %ld/%ld of node %ld\n"
                  "Maximum %sDiag: %.3e at dof %ld  freedom %ld/%ld of node %ld\n\n",
                  what, lo, static_cast<long>(lo_eq), static_cast<long>(position[0]), static_cast<long>(count[0]),
                  static_cast<long>(node[0]), what, hi, static_cast<long>(hi_eq), static_cast<long>(position[1]),
                  static_cast<long>(count[1]), static_cast<long>(node[1]));
    print_message(text);
}

} // namespace

void apply_suppressions_compact(PenaltyList &list, std::vector<double> &diagonal)
{
    apply_penalty_rule(list, diagonal);
}

void apply_prescribed_compact(PenaltyList &list, std::vector<double> &diagonal)
{
    apply_penalty_rule(list, diagonal);
}

void report_compact_diag_extremes(const std::vector<double> &diagonal, const FreelistEntry *freelist,
                                  const std::int32_t *renumbered_nodes, std::int32_t nodes, std::int32_t n)
{
    report_extremes(diagonal, freelist, renumbered_nodes, nodes, n, "");
}

void report_mass_diag_extremes(const std::vector<double> &diagonal, const FreelistEntry *freelist,
                               const std::int32_t *renumbered_nodes, std::int32_t nodes, std::int32_t n)
{
    report_extremes(diagonal, freelist, renumbered_nodes, nodes, n, "Mass ");
}

// ---------------------------------------------------------------- product, size, release

void CompactMatrixMultiplyVector(const CompactMatrix &a, const double *x, double *y)
{
    // Clearing comes first because rows add into later entries of y; x and y must therefore be
    // different arrays, and y needs n + 1 entries.
    std::fill(y, y + a.n + 1, 0.0);
    for (std::int32_t i = 1; i <= a.n; ++i) {
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(i)];
        const double *vals = a.row_vals[static_cast<std::size_t>(i)];
        const std::int32_t len = a.row_len[static_cast<std::size_t>(i)];
        const double xi = x[i];
        // y[i] already holds what the rows above contributed through the lower triangle. For rows
        // (4,1) and (3) with x = (1,2), row 1 gives y1 = 4 + 2 = 6 and leaves 1 in y2; row 2 then
        // gives 1 + 3 * 2 = 7.
        double yi = y[i] + vals[0] * xi;
        for (std::int32_t p = 1; p < len; ++p) {
            const std::int32_t j = cols[p];
            yi += vals[p] * x[j];
            y[j] += vals[p] * xi;
        }
        // The local sum can be stored this late because the inner loop writes only to columns
        // beyond i.
        y[i] = yi;
    }
}

double CompactMatrixBytes(const CompactMatrix &a)
{
    // Taken as doubles so that the products cannot overflow int32. For n = 1000 and nnz = 20000
    // the sum is 12 + 20020 + 80000 + 76000 + 160000 = 336032.
    const double n = a.n, nnz = a.nnz;
    return 12.0 + 20.0 * (n + 1.0) + 4.0 * nnz + 4.0 * (nnz - n) + 8.0 * nnz;
}

void report_compact_size(const CompactMatrix &a)
{
    print_message("size of compact stiffness matrix in memory = " + format_thousands(CompactMatrixBytes(a)) +
                  " bytes\n");
}

// Swaps each array with an empty one, since clear() would keep the memory. As n is left standing,
// the row loops of this file must not be run on the record afterwards.
template <class Value>
void FreeCompactMatrix(CompactStore<Value> &a)
{
    std::vector<std::int32_t *>().swap(a.row_cols);
    std::vector<std::int32_t>().swap(a.col_index);
    std::vector<std::int32_t>().swap(a.row_len);
    std::vector<std::int32_t *>().swap(a.col_rows);
    std::vector<std::int32_t>().swap(a.trans_index);
    std::vector<std::int32_t>().swap(a.col_len);
    std::vector<Value *>().swap(a.row_vals);
    std::vector<Value>().swap(a.values);
}

template void FreeCompactMatrix<double>(CompactStore<double> &);
template void FreeCompactMatrix<float>(CompactStore<float> &);

std::string format_thousands(double value)
{
    char text[400];
    // Rounded to one decimal, then cut at the point: 1234.5 gives 1234, but 999.96 becomes 1000.0
    // and so prints as 1.000.
    std::snprintf(text, sizeof text, "%.1f", value);
    if (char *dot = std::strrchr(text, '.'))
        *dot = '\0';
    const std::string digits = text;
    std::string out;
    const std::size_t len = digits.size();
    for (std::size_t i = 0; i < len; ++i) {
        // A separator goes in where the digits still to come are a multiple of three: for 1234567,
        // before positions 1 and 4. The test on i keeps 123 from starting with one.
        if (i > 0 && (len - i) % 3 == 0)
            out.push_back('.');
        out.push_back(digits[i]);
    }
    return out;
}

// solver/elements/second_order_common.cpp — the packed product, the triple
// rotation and the base-stress lookup of the second-order element routines.
#include "solver/elements/second_order_common.h"

#include <cstdio>
#include <vector>

#include "solver/frame/messages.h"

void mult_packed_sym(const double *a, const double *x, double *y, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] = 0.0;
    // k runs through the packed values once without being reset. For n = 3 the diagonals are met
    // at k = 0, 3 and 5, and k ends at 6.
    std::int64_t k = 0;
    for (int i = 0; i < n; ++i) {
        // diagonal, then row i to the right and (by symmetry) column i below
        y[i] += a[k++] * x[i];
        for (int j = i + 1; j < n; ++j, ++k) {
            // One stored value serves both K(i,j) and K(j,i), so y[j] already holds partial sums
            // when row j is reached; the rows must add to y, not assign.
            y[i] += a[k] * x[j];
            y[j] += a[k] * x[i];
        }
    }
}

void GlobalToLocal(const double *source, double *destination, const double *row1, const double *row3,
                   const double *row2, int n)
{
    // -- invariant of the callers: whole triples --
    if (n < 0 || n % 3 != 0)
        stop_with_error_named("unexpected error in", "GlobalToLocal");
    const std::vector<double> s(source, source + n);
    for (int t = 0; t < n; t += 3) {
        const double *v = s.data() + t;
        destination[t] = row1[1] * v[0] + row1[2] * v[1] + row1[3] * v[2];
        // row2 is the last row parameter, after row3, but fills the middle component. Swapping the
        // arguments at a call would exchange local y and z unnoticed.
        destination[t + 1] = row2[1] * v[0] + row2[2] * v[1] + row2[3] * v[2];
        destination[t + 2] = row3[1] * v[0] + row3[2] * v[1] + row3[3] * v[2];
    }
}

const float *base_stress_block(const base_stress_table *table, std::int32_t group, std::int32_t element,
                               int min_values, const base_stress_table **entry)
{
    if (entry)
        *entry = nullptr;
    // Only the lower bound of group can be tested, as the table carries no length here.
    if (!table || group < 1)
        return nullptr;
    const base_stress_table &e = table[group];
    // Widened before multiplying, so the product and the offset below are formed in 64 bits.
    const std::int64_t block = static_cast<std::int64_t>(e.nodes_per_element) * e.values_per_node;
    // rule: a present entry holding this element's block of at least min_values values
    if (e.present == 0 || element < 1 || element > e.element_count || !e.values || block < min_values)
        return nullptr;
    if (entry)
        *entry = &e;
    // Elements count from 1: with 4 nodes of 6 values the block is 24, and element 3 starts at
    // value 48.
    return e.values + static_cast<std::int64_t>(element - 1) * block;
}

void stop_missing_base_stresses(std::int32_t group, std::int32_t element, const char *routine, const char *suffix)
{
    char text[300];
    std::snprintf(text, sizeof text, "unexpected error Gr %d, Element %d in '%s'%s", group, element, routine,
                  suffix ? suffix : "");
    stop_with_error(text);
}

const float *force_base_stress_block(const base_stress_table *table, std::int32_t group, std::int32_t element,
                                     int min_values, const char *routine)
{
    const base_stress_table *entry = nullptr;
    const float *block = base_stress_block(table, group, element, min_values, &entry);
    if (!block)
        stop_missing_base_stresses(group, element, routine);
    // entry is set whenever block is not null, and a null block has already stopped the run, so it
    // can be dereferenced here.
    if (entry->exception_group != 0)
        stop_missing_base_stresses(group, element, routine, ", wrong routine");
    return block;
}

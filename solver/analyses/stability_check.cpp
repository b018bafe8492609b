// solver/analyses/stability_check.cpp — the determinant of the factor.
#include "solver/analyses/stability_check.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "solver/analyses/increment_files.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

// Multiplies the pivots of a factor into a determinant kept as mantissa and power of 100;
// factor_determinant reads them from the DIAG file and hands them over counted from 1.
void pivot_determinant(const double *pivots, std::int32_t n, double *mantissa, std::int32_t *exponent)
{
    double m = 1.0;
    std::int32_t k = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        const double d = pivots[i];
        // an infinite pivot would keep the scaling loops below from ending
        if (d == 0.0 || !std::isfinite(d)) {
            char text[80];
            std::snprintf(text, sizeof text, "unexpected error, d[%d]=0.0", static_cast<int>(i));
            stop_with_error(text);
        }
        m *= d;
        // Rescaling after every factor keeps the running product in range: pivots 50 and 40 give
        // 2000, stored as 20 with k = 1.
        while (std::fabs(m) > 100.0) {
            m *= 0.01;
            ++k;
        }
        while (std::fabs(m) < 0.01) {
            m *= 100.0;
            --k;
        }
    }
    *mantissa = m;
    *exponent = k;
}

int factor_determinant(const char *job, double *mantissa, std::int32_t *exponent)
{
    if (run_context.inline_job)
        stop_with_error("inline option not yet supported");
    const std::int32_t n = equation_count(job);
    std::string path;
    make_stiff_filename(path, job, "DIAG", run_context.data_version);
    // the pivot of equation i stands at position i - 1
    std::vector<double> pivots = read_vector_file(path, n, "factor_determinant");
    // The leading zero is a filler that moves the pivot of equation i to index i, which is also
    // the number the error message prints.
    pivots.insert(pivots.begin(), 0.0);
    pivot_determinant(pivots.data(), n, mantissa, exponent);
    return 0;
}

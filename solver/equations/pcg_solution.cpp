// solver/equations/pcg_solution.cpp — solve_iter, pcg_solve and the
// application of every preconditioner kind.
//
// One iteration costs one product with A, one application of M^-1 and four
// reductions (five at the even iterations).  The forward sweeps push each
// finished unknown into the later rows along its own row (y_c -= a_kc y_k,
// k ascending), which subtracts the same terms in the same order as the
// pull over column c's transposed list, without finding c in row k.
#include "solver/equations/pcg_solution.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "platform/steady_clock.h"
#include "solver/equations/skyline_solution.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/static_drivers.h"
#include "solver/frame/vector_slots.h"

// Solves symmetric sparse systems by conjugate gradients and overwrites the load vectors on disk
// with their solutions. solve_iter reads matrix, preconditioner and scale vector once, checks that
// their sizes agree, runs pcg_solve for each load slot and then has the finished file converted.
// pcg_solve works on the scaled system until its last step and applies the preconditioner through
// SolveFromPreconditioner, once before the loop and once per completed iteration. Vectors run from
// 1 to n with place 0 unused, while the entries of a row count from 0 with the diagonal first; the
// sweeps depend on both conventions.
std::int32_t pcg_iteration_limit = 1000000;

namespace {

double dot(const double *a, const double *b, std::int32_t n)
{
    double sum = 0.0;
    for (std::int32_t i = 1; i <= n; ++i)
        sum += a[i] * b[i];
    return sum;
}

double norm(const double *a, std::int32_t n)
{
    return std::sqrt(dot(a, a, n));
}

// The text ends in a comma because stop_with_error_named is handed the routine name separately.
// The function does not return, so the callers go on without an else branch.
[[noreturn]] void stop_nan(std::int32_t load_case, const char *what, std::int32_t iteration)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "iterative solution of load case %d failed: %s is not a number in iteration %d,", load_case, what,
                  iteration);
    stop_with_error_named(text, "pcg_solve");
}

// Walks the columns in ascending order and keeps one cursor per row, so each row is scanned once
// in total instead of being searched for each entry. With columns 2, 5, 9 in row 2, lists 5 and 9
// that name row 2 move its cursor from 1 to 2 to 3; a list 7 that names it finds 9 at the cursor
// and stops. A row entry that no list names passes unnoticed. The columns of a row must ascend.
template <class Store>
void check_lists(const Store &a, const char *routine, bool two_numbers)
{
    // Cursors start at 1 because place 0 of a row is its diagonal, which the transposed lists do
    // not name.
    std::vector<std::int32_t> cursor(static_cast<std::size_t>(a.n) + 1, 1);
    for (std::int32_t j = 1; j <= a.n; ++j) {
        const std::int32_t *rows = a.col_rows[static_cast<std::size_t>(j)];
        for (std::int32_t q = 0; q < a.col_len[static_cast<std::size_t>(j)]; ++q) {
            const std::size_t k = static_cast<std::size_t>(rows[q]);
            // the columns of row k are met in ascending order: the next one
            // after the place of the column before, unless the list skips it
            std::int32_t at = cursor[k];
            const std::int32_t len = a.row_len[k];
            while (at < len && a.row_cols[k][at] < j)
                ++at;
            if (at >= len || a.row_cols[k][at] != j) {
                if (two_numbers)
                    std::printf("i:%d   j:%d\n", rows[q], j);
                else
                    std::printf("i:%d\n", j);
                std::fflush(stdout);
                stop_with_error_named("unexpected error 1,", routine);
            }
            // Moving past the match means that a row named twice in the same column's list fails
            // at the second mention.
            cursor[k] = at + 1;
        }
    }
}

} // namespace

void check_transposed_lists(const CompactMatrix &a, const char *routine)
{
    check_lists(a, routine, false);
}

void check_transposed_lists(const CompactFloatMatrix &p, const char *routine)
{
    check_lists(p, routine, true);
}

// ---------------------------------------------------------------- preconditioners

void SolveFromIdentity(std::int32_t n, const double *r, double *z)
{
    for (std::int32_t i = 1; i <= n; ++i)
        z[i] = r[i];
}

// Multiplies instead of dividing, so the first place of each row of p must already hold the
// reciprocal to apply. A common change of sign does no harm: z, the direction and rho flip, p^T A
// p does not, so alpha flips too and alpha times the direction stays the same.
void SolveFromDiagonal(const CompactFloatMatrix &p, const double *r, double *z)
{
    for (std::int32_t i = 1; i <= p.n; ++i)
        z[i] = static_cast<double>(p.row_vals[static_cast<std::size_t>(i)][0]) * r[i];
}

// With D the diagonal and U the strict upper triangle of A, the two sweeps apply the inverse of (D
// + U^T) D^-1 (D + U). For the rows (2, 1) and (1, 2) and r = (2, 3), the forward sweep gives y =
// (1, 1) and the backward sweep z = (0.5, 1).
void SolveFromSSOR(const CompactMatrix &a, const double *r, double *z)
{
    const std::int32_t n = a.n;
    // forward: (D + U^T) y = r
    for (std::int32_t i = 1; i <= n; ++i)
        z[i] = r[i];
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(k)];
        const double *vals = a.row_vals[static_cast<std::size_t>(k)];
        const std::int32_t len = a.row_len[static_cast<std::size_t>(k)];
        // When k is reached, the rows above have already subtracted their terms from z[k], so one
        // division finishes it. Ascending k is therefore essential.
        const double yk = z[k] / vals[0];
        z[k] = yk;
        for (std::int32_t q = 1; q < len; ++q)
            z[cols[q]] -= vals[q] * yk;
    }
    // backward: (D + U) z = D y
    for (std::int32_t i = n; i >= 1; --i) {
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(i)];
        const double *vals = a.row_vals[static_cast<std::size_t>(i)];
        const std::int32_t len = a.row_len[static_cast<std::size_t>(i)];
        // The factor vals[0] supplies the D of the right-hand side D y; z[i] still holds y here,
        // while the later places already hold the final z.
        double t = vals[0] * z[i];
        for (std::int32_t q = 1; q < len; ++q)
            t -= vals[q] * z[cols[q]];
        z[i] = t / vals[0];
    }
}

// Solves U^T U z = r with a factor whose diagonal is not 1, so both sweeps divide by the pivot
// and, unlike SSOR, no multiplication by D stands between them. For U with rows (2, 1) and (0, 3)
// and r = (4, 11), y = (2, 3) and z = (0.5, 1). The factor is stored in float, but the sums run in
// double.
void SolveFromFactoredP(const CompactFloatMatrix &p, const double *r, double *z)
{
    const std::int32_t n = p.n;
    // forward: U^T y = r
    for (std::int32_t i = 1; i <= n; ++i)
        z[i] = r[i];
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t *cols = p.row_cols[static_cast<std::size_t>(k)];
        const float *vals = p.row_vals[static_cast<std::size_t>(k)];
        const std::int32_t len = p.row_len[static_cast<std::size_t>(k)];
        const double yk = z[k] / static_cast<double>(vals[0]);
        z[k] = yk;
        for (std::int32_t q = 1; q < len; ++q)
            z[cols[q]] -= static_cast<double>(vals[q]) * yk;
    }
    // backward: U z = y
    for (std::int32_t i = n; i >= 1; --i) {
        const std::int32_t *cols = p.row_cols[static_cast<std::size_t>(i)];
        const float *vals = p.row_vals[static_cast<std::size_t>(i)];
        const std::int32_t len = p.row_len[static_cast<std::size_t>(i)];
        double t = z[i];
        for (std::int32_t q = 1; q < len; ++q)
            t -= static_cast<double>(vals[q]) * z[cols[q]];
        z[i] = t / static_cast<double>(vals[0]);
    }
}

// Computes z = Z D^-1 Z^T r by products alone, without a triangular solve. Z has an implied unit
// diagonal, which the copies of r and y supply, since its stored diagonal places are taken by the
// pivots. With pivots 2 and 4, the entry 0.5 in row 1, column 2, and r = (4, 6), y becomes (4, 8),
// then (2, 2), and z = (3, 2).
void SolveFromFactoredFloatP(const CompactFloatMatrix &p, const double *r, double *z, double *y)
{
    const std::int32_t n = p.n;
    // y := Z^T r, then D^-1 y (the pivots stand in the diagonal places)
    for (std::int32_t i = 1; i <= n; ++i)
        y[i] = r[i];
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t *cols = p.row_cols[static_cast<std::size_t>(i)];
        const float *vals = p.row_vals[static_cast<std::size_t>(i)];
        const std::int32_t len = p.row_len[static_cast<std::size_t>(i)];
        // The product needs the untouched r[i], not the y[i] that earlier rows have added to; y
        // must therefore not share storage with r.
        const double ri = r[i];
        for (std::int32_t q = 1; q < len; ++q)
            y[cols[q]] += static_cast<double>(vals[q]) * ri;
    }
    for (std::int32_t i = 1; i <= n; ++i)
        y[i] /= static_cast<double>(p.row_vals[static_cast<std::size_t>(i)][0]);
    // z := Z y
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t *cols = p.row_cols[static_cast<std::size_t>(i)];
        const float *vals = p.row_vals[static_cast<std::size_t>(i)];
        const std::int32_t len = p.row_len[static_cast<std::size_t>(i)];
        double t = y[i];
        for (std::int32_t q = 1; q < len; ++q)
            t += static_cast<double>(vals[q]) * y[cols[q]];
        z[i] = t;
    }
}

void SolveFromPreconditioner(const CompactMatrix &a, const CompactFloatMatrix &p, const double *r, double *z,
                             std::int32_t precond_type, double *scratch)
{
    // Kinds 1 and 3 do not read p, and the kinds from 7 to 9 share one application. A new kind
    // needs a case here and, if its sweeps rely on the row lists, a check in solve_iter as well.
    switch (precond_type) {
    case 1: SolveFromIdentity(a.n, r, z); break;
    case 2: SolveFromDiagonal(p, r, z); break;
    case 3: SolveFromSSOR(a, r, z); break;
    case 7:
    case 8:
    case 9: SolveFromFactoredP(p, r, z); break;
    case 10: SolveFromFactoredFloatP(p, r, z, scratch); break;
    default: stop_with_error_named("unexpected error", "SolveFromPreconditioner");
    }
}

// ---------------------------------------------------------------- iteration

int pcg_solve(const double *f, double *x, const CompactMatrix &a, const CompactFloatMatrix &p, const double *s,
              std::int32_t precond_type, double tolerance, std::int32_t load_case, PcgOutcome *outcome)
{
    const std::int32_t n = a.n;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    std::vector<double> b(size, 0.0), r(size, 0.0), pv(size, 0.0), z(size, 0.0), q(size, 0.0), scratch(size, 0.0);
    // Has to run exactly once on each returning path: until then x holds the scaled unknown y. For
    // one equation with K = 4, s = 0.5 and f = 8, the scaled matrix is 1 and the right-hand side
    // 4, so y = 4 and x = 2, and K x gives 8 again.
    auto unscale = [&]() {
        for (std::int32_t k = 1; k <= n; ++k)
            x[k] = s[k] * x[k];
    };
    for (std::int32_t i = 1; i <= n; ++i)
        b[static_cast<std::size_t>(i)] = s[i] * f[i];
    // The start vector counts as a scaled one, since it is multiplied by A before any scaling; a
    // start guess in real displacements would first have to be divided by s.
    CompactMatrixMultiplyVector(a, x, r.data());
    for (std::int32_t i = 1; i <= n; ++i)
        r[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)] - r[static_cast<std::size_t>(i)];
    SolveFromPreconditioner(a, p, r.data(), z.data(), precond_type, scratch.data());
    for (std::int32_t i = 1; i <= n; ++i)
        pv[static_cast<std::size_t>(i)] = z[static_cast<std::size_t>(i)];
    double sigma = norm(r.data(), n);
    double nu = 0.0;
    double rho = dot(z.data(), r.data(), n);
    // Read once per call, so a change of the global takes effect with the next load case.
    const std::int32_t limit = pcg_iteration_limit;
    for (std::int32_t i = 1; i <= limit; ++i) {
        // a residual that is exactly zero: x solves the system
        if (rho == 0.0) {
            // Tested before the divisions by pq and rho below. With a zero load, rho is 0 at i = 1
            // and the count is 0; last_norm is then 0 because no nu has been computed yet.
            unscale();
            outcome->iterations = i - 1;
            outcome->last_norm = nu;
            return 0;
        }
        CompactMatrixMultiplyVector(a, pv.data(), q.data());
        const double pq = dot(pv.data(), q.data(), n);
        // A NaN in pq fails this comparison and goes on to alpha, where the next test stops it.
        if (pq <= 0.0) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "stiffness matrix not positive definite in the iterative solution of load case %d "
                          "(p^T K p = %e in iteration %d),",
                          load_case, pq, i);
            stop_with_error_named(text, "pcg_solve");
        }
        const double alpha = rho / pq;
        if (std::isnan(alpha))
            stop_nan(load_case, "alpha", i);
        // the norm only where it is used (the reference and the even tests),
        // summed in ascending order while r is updated
        const bool test = i % 2 == 0;
        double rr = 0.0;
        // Both branches make the same updates of x and r; they differ only in summing rr. In the
        // odd iterations from 3 on, rr and rnorm stay 0 and must not be used.
        if (i == 1 || test) {
            for (std::int32_t k = 1; k <= n; ++k) {
                const std::size_t uk = static_cast<std::size_t>(k);
                x[k] += alpha * pv[uk];
                r[uk] -= alpha * q[uk];
                rr += r[uk] * r[uk];
            }
        } else {
            for (std::int32_t k = 1; k <= n; ++k) {
                const std::size_t uk = static_cast<std::size_t>(k);
                x[k] += alpha * pv[uk];
                r[uk] -= alpha * q[uk];
            }
        }
        const double rnorm = std::sqrt(rr);
        // The reference is the residual after the first step, not the starting one, so nu measures
        // the reduction from there.
        if (i == 1)
            sigma = rnorm;
        SolveFromPreconditioner(a, p, r.data(), z.data(), precond_type, scratch.data());
        const double rho_next = dot(z.data(), r.data(), n);
        // rho is not zero here, since the top of this pass would have returned.
        const double beta = rho_next / rho;
        if (std::isnan(beta))
            stop_nan(load_case, "beta", i);
        if (test) {
            // Were the residual exactly zero after iteration 1, sigma would be 0 too, but then rho
            // is 0 and the second pass returns before it gets to this division.
            nu = rnorm / sigma;
            std::printf("PCG-%d/%d   norm:%.10f   sum:%e  sum0:%e\n", i, n, nu, rnorm, sigma);
            std::fflush(stdout);
            if (std::isnan(nu))
                stop_nan(load_case, "the residual norm", i);
            if (!(nu >= tolerance)) {
                unscale();
                outcome->iterations = i;
                outcome->last_norm = nu;
                return 0;
            }
        }
        // Updates the direction in place from its old value, so it must follow the update of x and
        // the product q, which both use the old direction.
        for (std::int32_t k = 1; k <= n; ++k) {
            const std::size_t uk = static_cast<std::size_t>(k);
            pv[uk] = z[uk] + beta * pv[uk];
        }
        rho = rho_next;
    }
    unscale();
    // Running out of iterations is no failure to the caller: the result is still 0, and the
    // difference shows in the warning and in the count.
    outcome->iterations = limit;
    outcome->last_norm = nu;
    print_messagef("Warning: load case %d not converged within %d iterations of the iterative solver, last "
                   "norm:%.10f\n",
                   load_case, limit, nu);
    return 0;
}

// ---------------------------------------------------------------- solve_iter

std::int32_t solve_iter(const char *job, std::int32_t kind)
{
    print_message("\nLoesung des Gleichungssystems\n");
    if (kind != 1)
        stop_with_error_named("unexpected error,", "solve_iter");
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    make_results_dir(job);
    const std::int32_t count = glv[7];
    if (count <= 0)
        stop_with_error_named("there is no load-vector-file,", "solve_iter");
    // The one handle serves both the reads and the writes of the loop, so each solution replaces
    // its load in the same slot.
    HandleGuard loads(open_loads_file(job));
    if (loads.fd == kNoHandle)
        stop_with_error_named("the iterative solver needs the job on disk: an in-memory job has no load file,",
                              "solve_iter");

    CompactFloatMatrix p;
    ReadPreconditioner(job, "COMP_P", p, run_context.data_version);
    CompactMatrix a;
    ReadCompactMatrix(job, "COMP_K", a, run_context.data_version);
    std::vector<double> s = ReadScaleVector(job, "SCALE", run_context.data_version);
    const std::int32_t n = glv[2];
    // Entry 0 of the scale vector is unused, so its length is one more than the number of
    // equations.
    const std::int32_t scale_n = static_cast<std::int32_t>(s.size()) - 1;
    // pcg_solve takes its loop bound from a alone and indexes p and s with it, so the three sizes
    // have to agree before the first load case.
    if (a.n != n || p.n != n || scale_n != n) {
        char text[240];
        std::snprintf(text, sizeof text,
                      "COMP_K, COMP_P and SCALE are not of one set-up (%d, %d and %d equations, GLV[2] %d): run "
                      "analysis type 1 or 3 first,",
                      a.n, p.n, scale_n, n);
        stop_with_error_named(text, "solve_iter");
    }
    const std::int32_t type = solver_options.PrecondType;
    // Kinds 1, 2 and 10 skip the check; they sweep no triangle.
    if (type == 3)
        check_transposed_lists(a, "SolveFromSSOR");
    else if (type >= 7 && type <= 9)
        check_transposed_lists(p, "SolveFromFactoredP");

    const std::size_t size = static_cast<std::size_t>(n) + 1;
    std::vector<double> f(size, 0.0), x(size, 0.0);
    for (std::int32_t c = 1; c <= count; ++c) {
        std::printf("lc:%d\n", c);
        std::fflush(stdout);
        read_load_slot(loads.fd, c, n, f.data());
        // Each load case starts from zero, so its result and iteration count do not depend on the
        // case before it.
        std::fill(x.begin(), x.end(), 0.0);
        // The clock covers pcg_solve alone; the reading and writing of the slots is left out.
        const double start = platform_elapsed_seconds();
        PcgOutcome outcome;
        pcg_solve(f.data(), x.data(), a, p, s.data(), type, solver_options.CGtol, c, &outcome);
        // The figures go into the shared cg_report_figures first, because write_cg_report is
        // passed only the job, a number and the load case.
        cg_report_figures.iterations = outcome.iterations;
        cg_report_figures.solution_time = platform_elapsed_seconds() - start;
        write_cg_report(job, 2, c);
        write_load_slot(loads.fd, c, n, x.data());
    }
    FreeCompactMatrix(p);
    FreeCompactMatrix(a);
    // The handle is closed before loads_to_displs takes over the file by its job name.
    loads.close();
    loads_to_displs(job);
    return 0;
}

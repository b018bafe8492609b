// solver/analyses/linear_buckling.cpp — SubspaceIterateLinearBuckling and
// its vector-set steps on the sparse factor.
//
// Every step holds two whole vector sets in memory: the projections form
// each entry as one compensated sum over the whole vector (eight sums
// sharing their loads), the expansions are column updates the compiler
// vectorises.  Sets move as one logical transfer each (the descriptor loop
// continues past the per-call limit of the platform); sizes and offsets are
// 64-bit.
#include "solver/analyses/linear_buckling.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/analyses/jacobi_generalized.h"
#include "solver/analyses/linear_dynamics.h"
#include "solver/analyses/possible_bytes.h"
#include "solver/analyses/start_random.h"
#include "solver/analyses/subspace_iteration.h"
#include "solver/equations/dense_matrix.h"
#include "solver/equations/sparse_cholesky_io.h"
#include "solver/equations/sparse_cholesky_solve.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/small_result_files.h"

// Cleared at the start of each SubspaceIterateLinearBuckling and summed over its steps. The last
// solve and expansion after convergence are not timed.
LinearBucklingTimes linear_buckling_times;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Passed to eigen_convergence and also used for the driver's own stop test, so both work with one
// limit.
constexpr double kLinBTolerance = 0.01;
// Ends the retries with lower shifts. Each retry multiplies the shift by 1.1, so a start at -1
// passes this bound at the 97th multiplication.
constexpr double kExtremeShift = -10000.0;

// Serves as size of a set and as offset of a vector within it. The factors are widened before
// multiplying: 60 vectors of 50 million equations make 3e9 values, more than 32 bits hold.
std::size_t count_of(std::int64_t vectors, std::int32_t n)
{
    return static_cast<std::size_t>(vectors) * static_cast<std::size_t>(n);
}

std::string work_path(const char *job, const char *key)
{
    std::string path;
    make_stiff_filename(path, job, key, run_context.data_version);
    return path;
}

// The caller takes over the handle and has to test it for kNoHandle; the users here put it in a
// HandleGuard at once.
FileHandle open_set(const char *job, const char *key, FileAccess access, FileCreation creation)
{
    FileHandle fd = kNoHandle;
    handle_fileopen(fd, work_path(job, key), access, creation);
    return fd;
}

// The whole set of key (q x n, little-endian) into out.
void read_set(const char *job, const char *key, std::int32_t q, std::int32_t n, double *out, const char *message)
{
    HandleGuard fd(open_set(job, key, FileAccess::read, FileCreation::open_existing));
    const std::int64_t count = static_cast<std::int64_t>(q) * n;
    // The transfer routine reports bytes, hence 8 * count. A short file stops the run rather than
    // leaving part of the set at its old values.
    if (fd.fd == kNoHandle || spchol_read_doubles(fd.fd, out, count) != 8 * count)
        stop_with_error(message);
}

// The whole set from in as the new file of key (little-endian).
void write_set(const char *job, const char *key, std::int32_t q, std::int32_t n, const double *in,
               const char *message)
{
    // The old set is replaced as a whole, so a former run with more vectors leaves no tail behind.
    HandleGuard fd(open_set(job, key, FileAccess::write, FileCreation::create_always));
    const std::int64_t count = static_cast<std::int64_t>(q) * n;
    if (fd.fd == kNoHandle || spchol_write_doubles(fd.fd, in, count) != 8 * count)
        stop_with_error(message);
}

// P(i, j) = X_i . W_j for the q vectors of both sets (n each, back to back).
void project_sets(double *P, std::int32_t q, std::int32_t n, const double *X, const double *W)
{
    // Collects the starts of the W vectors so that one call can form row i of P against all of
    // them in a pass over X_i. All q * q entries are formed; symmetry is not relied on.
    std::vector<const double *> w(static_cast<std::size_t>(q));
    for (std::int32_t j = 0; j < q; ++j)
        w[static_cast<std::size_t>(j)] = W + count_of(j, n);
    for (std::int32_t i = 0; i < q; ++i)
        subspace_dot_row(X + count_of(i, n), w.data(), q, n, P + count_of(i, q));
}

// Out_i = sum_j In_j Q(j, i), the sum over j in order.
void combine_sets(const double *Q, std::int32_t q, std::int32_t n, const double *in, double *out)
{
    // The combination is added to what out holds, so it must start from zero. For the same reason
    // in and out must be different arrays.
    std::fill(out, out + count_of(q, n), 0.0);
    accumulate_combination(Q, q, n, 1, q, 1, q, in, out);
}

// The subspace size of n equations for p factors, with the cases the
// iteration cannot serve refused before anything is written.
std::int32_t linb_subspace_size(std::int32_t p, std::int32_t n)
{
    // Five vectors beyond the p wanted, but at most half the equations. With p = 3, n = 1000 gives
    // 8 and n = 10 gives 5, while n = 4 gives 2 and stops. The sum is formed in 64 bits so that a
    // large p cannot overflow.
    const std::int64_t q = std::min<std::int64_t>(static_cast<std::int64_t>(p) + 5, n / 2);
    // rule: the convergence test compares p estimates of q vectors, and two
    // vectors are the least subspace
    if (n < 2 || p < 1 || p > q) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "linear buckling: %ld factors wanted (GLV[18]) but the subspace holds %ld vectors for %ld "
                      "equations",
                      static_cast<long>(p), static_cast<long>(q < 0 ? 0 : q), static_cast<long>(n));
        stop_with_error(text);
    }
    return static_cast<std::int32_t>(q);
}

} // namespace

// Forms y = A x for a symmetric matrix that stores each off-diagonal pair once, with the diagonal
// as the first entry of its row. Row and column numbers start at 1, x and y at 0. The arrays x and
// y must not overlap, since y is written while x is still being read.
void CompactMatrixMultiplyVector0(const CompactMatrix &a, const double *x, double *y)
{
    // Rows add to entries of y other than their own, so the whole vector has to be zero before the
    // first row.
    std::fill(y, y + a.n, 0.0);
    for (std::int32_t i = 1; i <= a.n; ++i) {
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(i)];
        const double *vals = a.row_vals[static_cast<std::size_t>(i)];
        const std::int32_t len = a.row_len[static_cast<std::size_t>(i)];
        const double xi = x[i - 1];
        // The diagonal entry counts once and is kept out of the loop. Each row must therefore hold
        // at least one entry.
        double sum = vals[0] * x[cols[0] - 1];
        for (std::int32_t t = 1; t < len; ++t) {
            const std::int32_t c = cols[t] - 1;
            sum += vals[t] * x[c];
            // The mirrored half of the entry: a value 4 stored at (2, 5) adds 4 x5 to y2 through
            // sum and 4 x2 to y5 here.
            y[c] += vals[t] * xi;
        }
        // Added, not assigned, because other rows may already have put their mirrored parts into
        // this entry.
        y[i - 1] += sum;
    }
}

// The vectors are made and written one at a time, so this step needs memory for just n values.
void StartVectors_LinB(std::int32_t q, const char *job, std::int32_t n)
{
    HandleGuard fd(open_set(job, "VECTORS", FileAccess::write, FileCreation::create_always));
    if (fd.fd == kNoHandle)
        stop_with_error("unexpected error writing vectors file");
    std::vector<double> v(static_cast<std::size_t>(n));
    for (std::int32_t i = 1; i <= q; ++i) {
        if (i == 1)
            std::fill(v.begin(), v.end(), 1.0);
        else
            fill_start_random(v.data(), n);
        // Byte offset of vector i in the packed set: with n = 1000, vector 3 starts at byte 16000.
        const std::int64_t at = 8 * static_cast<std::int64_t>(i - 1) * n;
        if (handle_seek(fd.fd, at, SEEK_SET) != at)
            stop_with_error("unexpected error seeking vectors file");
        if (spchol_write_doubles(fd.fd, v.data(), n) != 8 * static_cast<std::int64_t>(n))
            stop_with_error("unexpected error writing vectors file");
    }
    // Closed before the copy, so that the file is finished when copy_file opens it. The copy gives
    // the first solve its right-hand sides.
    fd.close();
    if (!copy_file(work_path(job, "VECTORS"), work_path(job, "VECTORSY")))
        stop_with_error("unexpected error writing vectorsy file");
}

// Relies on the solve just done: with K X = Y, the product X^T Y equals X^T K X, so the stiffness
// itself need not be read. It must run before Expand1_LinB replaces VECTORSY.
void ReduceK_LinB(double *K_r, std::int32_t q, const char *job, std::int32_t n)
{
    // 16 bytes per entry, for two sets of doubles in memory together.
    require_subspace_memory("ReduceK_LinB", q, n, 16);
    std::vector<double> X(count_of(q, n)), Y(count_of(q, n));
    read_set(job, "VECTORS", q, n, X.data(), "unexpected error reading vectors file");
    read_set(job, "VECTORSY", q, n, Y.data(), "unexpected error reading vectorsy file");
    project_sets(K_r, q, n, X.data(), Y.data());
}

// Needs VECTORSYQ from MultiplyKG_LinB for the present VECTORS; a product left from the step
// before would give a projection of mixed bases.
void Reduce2M_LinB(double *G_r, std::int32_t q, const char *job, std::int32_t n)
{
    require_subspace_memory("Reduce2M_LinB", q, n, 16);
    std::vector<double> X(count_of(q, n)), W(count_of(q, n));
    read_set(job, "VECTORS", q, n, X.data(), "unexpected error reading vectors file");
    read_set(job, "VECTORSYQ", q, n, W.data(), "unexpected error reading vectorsy file");
    project_sets(G_r, q, n, X.data(), W.data());
}

// Writes the product of the COMP_KG matrix with each vector of VECTORS to VECTORSYQ. Memory
// decides only how the vectors travel; the arithmetic per vector is the same on both paths.
void MultiplyKG_LinB(std::int32_t q, const char *job, std::int32_t n)
{
    CompactMatrix kg;
    ReadCompactMatrix(job, "COMP_KG", kg, run_context.data_version);
    // rule: the geometric stiffness belongs to the set-up of the factor
    if (kg.n != n)
        stop_with_error("unexpected error in 'MultiplyKG_LinB'");
    // The matrix plus both whole sets, in bytes. Computed in double, where large q and n cannot
    // overflow.
    const double need = CompactMatrixBytes(kg) + 16.0 * static_cast<double>(q) * static_cast<double>(n);
    if (static_cast<double>(GetPossibleBytes(75)) < need) {
        // -- one vector at a time --
        HandleGuard xs(open_set(job, "VECTORS", FileAccess::read, FileCreation::open_existing));
        HandleGuard ys(open_set(job, "VECTORSYQ", FileAccess::write, FileCreation::create_always));
        if (xs.fd == kNoHandle)
            stop_with_error("unexpected error reading vectors file");
        if (ys.fd == kNoHandle)
            stop_with_error("unexpected error writing vectorsyq file");
        // This path holds one vector of each set, 16 n bytes in place of 16 q n, at the price of a
        // seek and a transfer per vector.
        std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
        for (std::int32_t i = 1; i <= q; ++i) {
            const std::int64_t at = 8 * static_cast<std::int64_t>(i - 1) * n;
            if (handle_seek(xs.fd, at, SEEK_SET) != at || spchol_read_doubles(xs.fd, x.data(), n) != 8ll * n)
                stop_with_error("unexpected error reading vectors file");
            CompactMatrixMultiplyVector0(kg, x.data(), y.data());
            if (handle_seek(ys.fd, at, SEEK_SET) != at)
                stop_with_error("unexpected error seeking vectorsqy file");
            if (spchol_write_doubles(ys.fd, y.data(), n) != 8ll * n)
                stop_with_error("unexpected error writing vectorsyq file");
        }
    } else {
        // -- all vectors at once --
        std::vector<double> X(count_of(q, n)), Y(count_of(q, n));
        read_set(job, "VECTORS", q, n, X.data(), "unexpected error reading vectors file");
        for (std::int32_t i = 0; i < q; ++i)
            CompactMatrixMultiplyVector0(kg, X.data() + count_of(i, n), Y.data() + count_of(i, n));
        write_set(job, "VECTORSYQ", q, n, Y.data(), "unexpected error writing vectorsqy file");
    }
    // The matrix is read anew in every step and released here, so that the expansions that follow
    // can use the memory for their two sets.
    FreeCompactMatrix(kg);
}

// Since the product is linear, (KG X) Q is the product for the combined vectors X Q, and no second
// pass over the matrix is needed. The result in VECTORSY is the right-hand side of the next solve.
void Expand1_LinB(const double *Q, std::int32_t q, const char *job, std::int32_t n)
{
    require_subspace_memory("Expand1_LinB", q, n, 16);
    std::vector<double> W(count_of(q, n)), Y(count_of(q, n));
    read_set(job, "VECTORSYQ", q, n, W.data(), "unexpected error reading vectorsyq file");
    combine_sets(Q, q, n, W.data(), Y.data());
    write_set(job, "VECTORSY", q, n, Y.data(), "unexpected error writing vectorsy file");
    write_set(job, "VECTORS", q, n, Y.data(), "unexpected error writing vectors file");
}

// Works on the vectors themselves, not on their products as Expand1_LinB does. It ends the
// iteration: VECTORSY no longer holds right-hand sides, and its byte order no longer suits
// read_set.
void Expand2_LinB(const double *Q, std::int32_t q, const char *job, std::int32_t n)
{
    require_subspace_memory("Expand1_LinB", q, n, 16);
    std::vector<double> X(count_of(q, n)), Y(count_of(q, n));
    read_set(job, "VECTORS", q, n, X.data(), "unexpected error reading vectors file");
    combine_sets(Q, q, n, X.data(), Y.data());
    // the mode shapes are a result file: big-endian
    HandleGuard fd(open_set(job, "VECTORSY", FileAccess::write, FileCreation::create_always));
    // This write reports values and not bytes, so it is compared with q * n without the factor 8.
    if (fd.fd == kNoHandle ||
        handle_writepart0(fd.fd, 0, static_cast<std::int64_t>(q) * n, Y.data()) != static_cast<std::int64_t>(q) * n)
        stop_with_error("unexpected error writing vectorsy file");
}

// A plain copy without conversion, so it has to follow Expand2_LinB, which puts VECTORSY into the
// byte order of the result files.
void CopyVectors_LinB(const char *job, std::int32_t lc)
{
    std::string target;
    make_linbresult_filename(target, job, lc, "VECTORSB", run_context.data_version);
    copy_set_or_stop(work_path(job, "VECTORSY"), target);
}

// The factorised stiffness and COMP_KG must be in place before the call. Each step solves,
// projects, solves the small problem and expands, and the steps hand the large vectors to each
// other through the work files only.
int SubspaceIterateLinearBuckling(const char *job, std::int32_t lc, double *lambda_1)
{
    LinearBucklingTimes &times = linear_buckling_times;
    times = LinearBucklingTimes{};
    if (run_context.inline_job)
        stop_with_error("inline job not yet supported for SubspaceIterateLinearBuckling");
    const std::int32_t dv = run_context.data_version;
    GLV glv;
    read_global_variables(job, glv, dv);
    const std::int32_t n = glv[2], p = glv[18];
    // Settled before StartVectors_LinB, so a refused size leaves the existing vector files
    // untouched.
    const std::int32_t q = linb_subspace_size(p, n);
    const std::size_t qq = static_cast<std::size_t>(q) * static_cast<std::size_t>(q);
    std::vector<double> K_r(qq), G_r(qq), A(qq), B(qq), Q(qq);
    // These three are used from index 1, as jacobi_generalized expects for its eigenvalues, hence
    // q + 1 entries.
    std::vector<double> mu(static_cast<std::size_t>(q) + 1), lambda(static_cast<std::size_t>(q) + 1, 0.0),
        previous(static_cast<std::size_t>(q) + 1, 0.0);
    // the convergence count is not kept: the global variables go back unchanged
    GLV scratch = glv;

    StartVectors_LinB(q, job, n);
    print_message("\n");

    const std::int32_t limit = subspace_step_limit();
    double parameter = 0.0;
    bool converged = false;
    for (std::int32_t step = 1; step <= limit; ++step) {
        std::fflush(stdout);
        print_messagef("%s%3ld\n", "Iteration Number: ", static_cast<long>(step));
        Clock::time_point t0 = Clock::now();
        solve_SparseCholesky(job, 1, 3, q, 0);
        times.solves += seconds_since(t0);
        t0 = Clock::now();
        // The order counts: K_r needs the fresh VECTORS with the right-hand sides they were solved
        // from, and Reduce2M_LinB needs the product made between the two.
        ReduceK_LinB(K_r.data(), q, job, n);
        MultiplyKG_LinB(q, job, n);
        Reduce2M_LinB(G_r.data(), q, job, n);
        times.vector_work += seconds_since(t0);

        // -- the shifted projected problem, retried with lower shifts --
        double s = buckling_start_shift(G_r.data(), K_r.data(), q);
        for (;;) {
            // Built again from G_r and K_r on each try, because jacobi_generalized rotates A and B
            // in place and leaves them unusable after a failure.
            buckling_shifted_pencil(G_r.data(), K_r.data(), s, q, A.data(), B.data());
            // Both 0 and 1 are accepted. A result that had not settled after the sweeps still
            // serves, as the next step improves on it; only -1, a matrix that is not positive
            // definite, calls for another shift.
            if (jacobi_generalized(A.data(), B.data(), Q.data(), mu.data(), q) >= 0)
                break;
            // s is negative, so this moves it away from zero: -1, -1.1, -1.21 and so on.
            s *= 1.1;
            if (s < kExtremeShift)
                stop_with_error("Matrix not positive definite (shift already extreme)");
        }
        // Takes the s of the try that succeeded, since the values in mu are measured from that
        // shift.
        buckling_factors(s, mu.data(), lambda.data(), Q.data(), q);

        t0 = Clock::now();
        // Runs before the convergence test, so VECTORSY holds the combined right-hand sides for
        // the solve after the loop as well.
        Expand1_LinB(Q.data(), q, job, n);
        times.vector_work += seconds_since(t0);
        times.steps = step;
        eigen_convergence(lambda.data(), previous.data(), p, q, &parameter, kLinBTolerance, scratch);
        if (parameter <= kLinBTolerance) {   // a NaN parameter is no convergence
            converged = true;
            break;
        }
    }
    if (!converged)
        stop_subspace_without_convergence(limit, parameter);

    // -- mode shapes and results --
    solve_SparseCholesky(job, 1, 3, q, 0);
    // Needs the solve just before it, which refreshes VECTORS; until then that file holds the copy
    // of the right-hand sides from Expand1_LinB.
    Expand2_LinB(Q.data(), q, job, n);
    write_global_variables(job, glv, dv);
    // The folder must exist before the mode shapes and both files of factors are written into it.
    make_linbresults_loadcase_dir(job, lc);
    CopyVectors_LinB(job, lc);
    // All q factors are written, though convergence was asked of the first p only. The extra ones
    // may be less accurate.
    WriteLambdaBuck(job, dv, 2, lc, q, lambda.data());
    std::string path;
    make_linbresult_filename(path, job, lc, "LAMBDA_KRIT.TXT", dv);
    std::FILE *text = nullptr;
    fileopen(text, path, "w");
    if (text == nullptr)
        stop_with_error("unexpected error writing LAMBDA_KRIT.TXT");
    StreamGuard guard(text);
    for (std::int32_t i = 1; i <= q; ++i)
        std::fprintf(text, "mode: %d,  lambda: %.4e\n", static_cast<int>(i), lambda[static_cast<std::size_t>(i)]);
    // Closed by hand before the first factor is handed back, so the text file is complete when the
    // caller goes on.
    guard.close();
    *lambda_1 = lambda[1];
    return 0;
}

// solver/analyses/full_buckling.cpp — subspace_iterate_full_buckling, its
// block product with GLOBAL_KNL and vector-set steps, and
// stability_check_step.
//
// The K_NL product streams GLOBAL_KNL block by block within the "-m"
// budget (the blocks of the skyline substitution) and reads every block once
// per step; per block and vector only the rows its columns reach are read
// and written back.
#include "solver/analyses/full_buckling.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/analyses/jacobi_generalized.h"
#include "solver/analyses/start_random.h"
#include "solver/analyses/subspace_iteration.h"
#include "solver/analyses/vector_sets.h"
#include "solver/equations/dense_matrix.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/stiffness_partitions.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"
#include "solver/results/deflections.h"

// Figures of the latest subspace_iterate_full_buckling call, which resets them at its start. The
// seconds add up over the steps of the loop; the last solve and expansion after convergence are
// not timed.
FullBucklingTimes full_buckling_times;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr double kFullBTolerance = 0.01;
constexpr std::int32_t kMostEigenvalues = 1000;

// Both factors are widened before the multiplication: 40 vectors of 100 000 000 equations are 4
// 000 000 000 values, which 32 bits signed cannot hold.
std::size_t count_of(std::int64_t vectors, std::int32_t n)
{
    return static_cast<std::size_t>(vectors) * static_cast<std::size_t>(n);
}

// Megabytes become bytes in 64 bits, since 2048 MB is already 2^31. A zero or negative setting
// falls back to 600000 bytes.
std::int64_t budget_bytes(std::int32_t memory_mb)
{
    return memory_mb > 0 ? static_cast<std::int64_t>(memory_mb) * 1048576 : 600000;
}

// Writes q float64 big-endian as a headerless stream.
void write_factor_stream(const std::string &path, const double *values, std::int32_t q)
{
    std::FILE *f = nullptr;
    fileopen(f, path, "wb");
    if (f == nullptr)
        stop_with_error("data write error, subroutine 'subspace_iterate_full_buckling'");
    StreamGuard guard(f);
    // Buffered data can still fail on its way to the file, so the flush belongs to the success
    // test. The stream is closed before a possible stop.
    const bool ok = write_doubles(values, q, f) == q && std::fflush(f) == 0;
    guard.close();
    if (!ok)
        stop_with_error("data write error, subroutine 'subspace_iterate_full_buckling'");
}

} // namespace

// Makes q start vectors of length n: the first is all ones, the others come from
// fill_start_random. They are written to VECTORS one at a time, so only one vector is held in
// memory here.
void buckling_start_vectors(std::int32_t q, const char *job, std::int32_t n)
{
    std::FILE *stream = preallocate_vector_file(n, q, job, "VECTORS");
    StreamGuard guard(stream);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (std::int32_t i = 1; i <= q; ++i) {
        if (i == 1)
            std::fill(v.begin(), v.end(), 1.0);
        else
            fill_start_random(v.data(), n);
        if (write_doubles(v.data(), n, stream) != n)
            stop_with_error("data write error, subroutine 'buckling_start_vectors'");
    }
    const bool ok = std::fflush(stream) == 0;
    guard.close();
    if (!ok)
        stop_with_error("data write error, subroutine 'buckling_start_vectors'");
    // Both sets must start equal, as they do in a repeated call, where the driver fills both from
    // IVECTORS.
    copy_vector_set(job, "VECTORS", "VECTORSY", n, q, "buckling_start_vectors");
}

// Adds K x to y for columns first to last of a symmetric matrix of which only the upper skyline is
// stored. An entry off the diagonal counts twice: as K(i, j) it adds to row i at once, as K(j, i)
// it goes through sum into row j. x and y are windows whose index 0 is row first_row, and y is not
// cleared, so contributions of several blocks can add up.
void skyline_column_product(const double *block, const double *x, double *y, const std::int32_t *kcols,
                            std::int64_t block_start, std::int32_t first, std::int32_t last, std::int32_t first_row)
{
    for (std::int32_t j = first; j <= last; ++j) {
        // kcols holds positions counted from 1, with the diagonal first and the rows above it
        // following. With kcols[j] = 11, kcols[j + 1] = 14 and block_start = 8 the column begins
        // at block[2] and has h = 3 entries, for rows j, j - 1 and j - 2.
        const double *col = block + (static_cast<std::int64_t>(kcols[j]) - 1 - block_start);
        const std::int32_t h = kcols[j + 1] - kcols[j];
        const std::int32_t r = j - first_row;   // window index of row j
        const double xj = x[r];
        double sum = 0.0;
        y[r] += col[0] * xj;
        for (std::int32_t t = 1; t < h; ++t) {
            y[r - t] += col[t] * xj;
            sum += col[t] * x[r - t];
        }
        y[r] += sum;
    }
}

// Adds the share of block b to all q products. The caller must have sized the buffers for the
// largest block and window and laid out VECTORSYQ; the two size checks guard the reads that follow
// them.
void BlockMultiplyByMatrix(const std::int32_t *kcols, const SolutionBlockTable &blocks, std::int32_t q,
                           std::int32_t b, std::int32_t n, std::FILE *stiffness, const char *job,
                           BlockProductBuffers &buffers)
{
    (void)n;
    const SolutionBlock &blk = blocks[static_cast<std::size_t>(b)];
    if (blk.length > buffers.largest_block)
        stop_with_error("Unexpected error A, 'BlockMultiplyByMatrix'");
    stiff_read_nl(stiffness, blk.offset, blk.length, buffers.values, 0);
    // The window runs from the topmost row the block's columns reach to its last column. It can
    // overlap rows that earlier blocks have already added to.
    const std::int64_t window = static_cast<std::int64_t>(blk.last) - blk.top + 1;
    if (window > buffers.largest_window)
        stop_with_error("Unexpected error B, 'BlockMultiplyByMatrix'");
    const char *routine = "multiply_k_vectors";
    FileHandle xs = kNoHandle, ys = kNoHandle;
    handle_fileopen(xs, vector_set_path(job, "VECTORS"), FileAccess::read, FileCreation::open_existing);
    HandleGuard xg(xs);
    handle_fileopen(ys, vector_set_path(job, "VECTORSYQ"), FileAccess::read_write, FileCreation::open_existing);
    HandleGuard yg(ys);
    if (xs == kNoHandle || ys == kNoHandle)
        stop_with_error_named("data read error, subroutine", routine);
    for (std::int32_t v = 1; v <= q; ++v) {
        // Offset of the window in values, counted from 0: vector 3 with n = 1000 and top = 201
        // starts at 2 * 1000 + 200 = 2200.
        const std::int64_t at = static_cast<std::int64_t>(v - 1) * n + (blk.top - 1);
        if (handle_readpart0(xs, at, window, buffers.x) != window || handle_readpart0(ys, at, window, buffers.y) != window)
            stop_with_error("data read error, subroutine 'multiply_k_vectors'");
        skyline_column_product(buffers.values, buffers.x, buffers.y, kcols, blk.offset, blk.first, blk.last, blk.top);
        // The products are read, increased and written back, because a row of the result is
        // complete only after the last block that reaches it.
        if (handle_writepart0(ys, at, window, buffers.y) != window)
            stop_with_error("data write error, subroutine 'multiply_k_vectors'");
    }
}

// Forms VECTORSYQ = K_NL * VECTORS. The column positions come from read_kcols, so GLOBAL_KNL has
// to have the same profile; a stored equation count other than n stops the run.
void multiply_k_vectors(std::int32_t q, const char *job, std::int32_t n, std::int32_t memory_mb)
{
    std::int32_t stored_n = 0;
    std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_kcols(job, &stored_n));
    if (stored_n != n)
        stop_with_error("unexpected error in 'multiply_k_vectors'");
    const std::int32_t *kc = kcols.get();
    const std::int64_t profile = static_cast<std::int64_t>(kc[n + 1]) - kc[1];
    std::int64_t memory = budget_bytes(memory_mb);
    // The profile is the number of stored entries, and the last argument is the mean column
    // height; the test on n avoids a division by zero.
    const std::int64_t block_size = solution_block_size(n, profile, &memory, n > 0 ? profile / n : 0);
    const SolutionBlockTable blocks = make_solution_blocks(kc, block_size, n);

    std::string path;
    make_stiff_filename(path, job, "GLOBAL_KNL", run_context.data_version);
    std::FILE *stiffness = nullptr;
    fileopen(stiffness, path, "rb");
    StreamGuard sg(stiffness);
    {
        // The blocks add into this set, so it is laid out anew before the first one. The inner
        // scope closes the stream before BlockMultiplyByMatrix opens the same file by handle.
        std::FILE *product = preallocate_vector_file(n, q, job, "VECTORSYQ");
        StreamGuard pg(product);
    }
    BlockProductBuffers buffers;
    // Entry 0 of the table is not a block. Taking the maxima over all blocks lets one set of
    // buffers serve the whole product.
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        buffers.largest_block = std::max(buffers.largest_block, blocks[b].length);
        buffers.largest_window =
            std::max<std::int64_t>(buffers.largest_window, static_cast<std::int64_t>(blocks[b].last) - blocks[b].top + 1);
    }
    std::vector<double> values(static_cast<std::size_t>(std::max<std::int64_t>(buffers.largest_block, 1)));
    std::vector<double> x(static_cast<std::size_t>(std::max<std::int64_t>(buffers.largest_window, 1))), y(x.size());
    buffers.values = values.data();
    buffers.x = x.data();
    buffers.y = y.data();
    for (std::size_t b = 1; b < blocks.size(); ++b)
        BlockMultiplyByMatrix(kc, blocks, q, static_cast<std::int32_t>(b), n, stiffness, job, buffers);
}

// Projects K_NL onto the current vectors, giving the q by q matrix G_r from VECTORS and VECTORSYQ.
// multiply_k_vectors must therefore have run on these same VECTORS.
void reduce2_fullm(double *G_r, std::int32_t q, const char *job, std::int32_t n)
{
    project_vector_sets(G_r, q, job, n, "VECTORS", "VECTORSYQ", nullptr, "reduce2_fullm");
}

// Combines the K_NL products in VECTORSYQ with the columns of Q and leaves the result in both
// VECTORSY and VECTORS, ready for the next solve. Two groups of b vectors are held at a time, one
// of input and one of output; with q = 10 and b = 4 the groups are 1-4, 5-8 and 9-10.
void expand_fullm(const double *Q, std::int32_t q, const char *job, std::int32_t n)
{
    const std::int32_t b = vectors_per_block(n, q, solver_options.memory_mb);
    std::vector<double> acc(count_of(b, n)), wb(count_of(b, n));
    {
        VectorSet ws(job, "VECTORSYQ", n, q, "expand_fullm", false);
        VectorSet ys(job, "VECTORSY", n, q, "expand", true);
        for (std::int32_t i0 = 1; i0 <= q; i0 += b) {
            const std::int32_t ci = std::min(b, q - i0 + 1);
            std::fill(acc.begin(), acc.begin() + static_cast<std::ptrdiff_t>(count_of(ci, n)), 0.0);
            // Every output vector depends on all q inputs, so the whole input set is read again
            // for each output group, and the group is written only after the last input group.
            for (std::int32_t j0 = 1; j0 <= q; j0 += b) {
                const std::int32_t cj = std::min(b, q - j0 + 1);
                ws.read(j0, cj, wb.data());
                accumulate_combination(Q, q, n, i0, ci, j0, cj, wb.data(), acc.data());
            }
            ys.write(i0, ci, acc.data());
        }
    }
    // The copy waits for the inner scope to end, so both sets are closed before VECTORSY is read
    // again by path.
    copy_vector_set(job, "VECTORSY", "VECTORS", n, q, "expand_fullm");
}

void write_buckling_vectors(const char *job, std::int32_t lc, std::int32_t kind)
{
    std::string target;
    make_nlresult_filename(target, job, lc, kind == 1 ? "VECTORSB_I" : "VECTORSB", run_context.data_version);
    // Copies whatever VECTORSY holds at the call, which is why the driver comes here only after
    // expand_nomass.
    copy_set_or_stop(vector_set_path(job, "VECTORSY"), target);
}

// Each step solves, projects both matrices, solves the small problem with Jacobi and expands the
// K_NL products into the vectors of the next step. eigenvalues is filled from index 1 to p, so it
// needs p + 1 places; it receives the factors mu without load_factor, while the result files hold
// the scaled ones. Failures stop the run, so a return is always 0.
int subspace_iterate_full_buckling(const char *job, std::int32_t lc, std::int32_t memory_mb, std::int32_t unused,
                                   double *eigenvalues, double load_factor)
{
    (void)unused;
    FullBucklingTimes &times = full_buckling_times;
    times = FullBucklingTimes{};
    if (run_context.inline_job)
        stop_with_error("inline job not yet supported for subspace_iterate_full");
    const std::int32_t dv = run_context.data_version;
    GLV glv;
    read_global_variables(job, glv, dv);
    std::int32_t n = 0;
    {
        std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_kcols(job, &n));
    }
    const std::int32_t p = glv[18];
    // Three vectors more than the wanted p are iterated. The sum is formed in 64 bits so that a
    // huge p cannot wrap past the test: p = 5 needs 8 vectors, and a model of 7 equations is
    // refused.
    const std::int64_t q64 = static_cast<std::int64_t>(p) + 3;
    // rule: more vectors than equations are dependent, the projected
    // problem singular
    if (p < 1 || q64 > n) {
        char text[160];
        std::snprintf(text, sizeof text, "full buckling: -nev %ld needs %ld iteration vectors but the model has %ld "
                                         "equations",
                      static_cast<long>(p), static_cast<long>(q64), static_cast<long>(n));
        stop_with_error(text);
    }
    const std::int32_t q = static_cast<std::int32_t>(q64);
    const std::size_t qq = static_cast<std::size_t>(q) * static_cast<std::size_t>(q);
    std::vector<double> K_r(qq), G_r(qq), A(qq), B(qq), Q(qq);
    std::vector<double> nu(static_cast<std::size_t>(q) + 1), mu(static_cast<std::size_t>(q) + 1, 0.0),
        previous(static_cast<std::size_t>(q) + 1, 0.0);

    // -- start: the last converged vectors of this load case, or new ones --
    const bool repeated = run_context.full_buckling_lc != 0 && run_context.full_buckling_lc == lc;
    if (repeated) {
        copy_vector_set(job, "IVECTORS", "VECTORS", n, q, "subspace_iterate_full_buckling");
        copy_vector_set(job, "IVECTORS", "VECTORSY", n, q, "subspace_iterate_full_buckling");
    } else {
        buckling_start_vectors(q, job, n);
    }
    print_message("\n");

    const std::int32_t limit = subspace_step_limit();
    double parameter = 0.0;
    bool converged = false;
    for (std::int32_t step = 1; step <= limit; ++step) {
        std::fflush(stdout);
        print_messagef("%s%3ld\n", "Iteration Number: ", static_cast<long>(step));
        Clock::time_point t0 = Clock::now();
        solution2(job, memory_mb, 3, q);
        times.solves += seconds_since(t0);
        t0 = Clock::now();
        reduce_k(K_r.data(), q, job, n);
        times.vector_work += seconds_since(t0);
        t0 = Clock::now();
        multiply_k_vectors(q, job, n, memory_mb);
        times.products += seconds_since(t0);
        t0 = Clock::now();
        reduce2_fullm(G_r.data(), q, job, n);
        times.vector_work += seconds_since(t0);

        // The small problem is solved in shifted form, and Jacobi's failure code stops the run as
        // not positive definite. The same s must reach buckling_factors, which derives mu from nu
        // with it.
        const double s = buckling_start_shift(G_r.data(), K_r.data(), q);
        buckling_shifted_pencil(G_r.data(), K_r.data(), s, q, A.data(), B.data());
        if (jacobi_generalized(A.data(), B.data(), Q.data(), nu.data(), q) < 0)
            stop_with_error("Matrix not positive definite");
        buckling_factors(s, nu.data(), mu.data(), Q.data(), q);
        // Overwritten in every step, so after the loop the caller has the values of the converged
        // step.
        for (std::int32_t i = 1; i <= p; ++i)
            eigenvalues[i] = mu[static_cast<std::size_t>(i)];

        t0 = Clock::now();
        expand_fullm(Q.data(), q, job, n);
        times.vector_work += seconds_since(t0);
        times.steps = step;
        eigen_convergence(mu.data(), previous.data(), p, q, &parameter, kFullBTolerance, glv);
        if (parameter <= kFullBTolerance) {   // a NaN parameter is no convergence
            converged = true;
            break;
        }
    }
    if (!converged)
        stop_subspace_without_convergence(limit, parameter);

    // -- the converged vectors for the next call, the modes --
    copy_vector_set(job, "VECTORS", "IVECTORS", n, q, "subspace_iterate_full_buckling");
    solution2(job, memory_mb, 3, q);
    expand_nomass(Q.data(), q, job, n);
    write_global_variables(job, glv, dv);

    // -- results: load factor x mu --
    make_nlresults_loadcase_dir(job, lc);
    std::vector<double> scaled(static_cast<std::size_t>(q));
    // Shifts from counting at 1 to counting at 0 and keeps all q factors, including the three
    // extra ones. A load factor of 2.5 and mu = 1.2 give 3.0.
    for (std::int32_t i = 1; i <= q; ++i)
        scaled[static_cast<std::size_t>(i - 1)] = load_factor * mu[static_cast<std::size_t>(i)];
    std::string path;
    // The files ending in _I are written only when the load case is new, so they keep its first
    // result while later calls replace just the plain ones.
    if (!repeated) {
        write_buckling_vectors(job, lc, 1);
        make_nlresult_filename(path, job, lc, "LAMBDA_KRIT_I", dv);
        write_factor_stream(path, scaled.data(), q);
    }
    write_buckling_vectors(job, lc, 2);
    make_nlresult_filename(path, job, lc, "LAMBDA_KRIT", dv);
    write_factor_stream(path, scaled.data(), q);
    // Set after the last write, so only a completed call marks its load case as repeatable.
    run_context.full_buckling_lc = lc;
    return 0;
}

// Sets up both stiffness parts, factors, and runs the buckling iteration for p eigenvalues. The
// limit on p is tested before any file or global variable is changed.
int stability_check_step(const char *job, std::int32_t lc, std::int32_t p, double lambda_e,
                         std::int32_t *eigenvalue_count, double *eigenvalues, std::int32_t setup_kind)
{
    if (p > kMostEigenvalues)
        stop_with_error("number of eigenvalues too high");
    const std::int32_t dv = run_context.data_version;
    const std::int32_t budget = solver_options.memory_mb;
    GLV glv;
    read_global_variables(job, glv, dv);
    // The iteration takes its number of eigenvalues from the stored GLV[18], not from an argument,
    // so p has to be written before it starts.
    glv[18] = p;
    write_global_variables(job, glv, dv);

    // -- linear part into GLOBAL_K, nonlinear part into GLOBAL_KNL --
    const std::int32_t part = run_context.setup_part;
    run_context.setup_part = 1;
    setup(job, lc, 2 * budget, 0, setup_kind);
    run_context.setup_part = 2;
    setup(job, lc, 2 * budget, 0, setup_kind);
    run_context.setup_part = part;
    // Factors before the iteration, whose steps each begin with a solve.
    solution1(job, budget, 1, 0);

    // -- factors and modes --
    *eigenvalue_count = p;
    subspace_iterate_full_buckling(job, lc, budget, 0, eigenvalues, lambda_e);
    // Kind 3 output is written only when the load case differs from that of the previous check;
    // kind 4 output is renewed at every check.
    if (lc != run_context.stability_check_lc) {
        run_context.stability_check_lc = lc;
        disprot(job, lc, 3);
        CleanupResults(job, lc, 3);
    }
    disprot(job, lc, 4);
    CleanupResults(job, lc, 4);
    return 0;
}

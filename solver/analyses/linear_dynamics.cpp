// solver/analyses/linear_dynamics.cpp — SubspaceIterateLinearDynamic and
// its steps on in-memory vector sets (the "-s100" frequency iteration).
//
// Every step reads VECTORS (solved in place by the sparse substitution) and
// VECTORSY whole, forms the q x q projections and the expansion in memory
// and writes both sets whole.  The projections and the expansion run over
// rows or component tiles on the workers of the sparse solver; each entry
// is one compensated sum whose terms come in a fixed order, so neither the
// tiling nor the number of workers changes a bit.
#include "solver/analyses/linear_dynamics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/bigendian.h"
#include "common/fd_transfer.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/analyses/jacobi_generalized.h"
#include "solver/analyses/modal_participation.h"
#include "solver/analyses/start_random.h"
#include "solver/analyses/subspace_iteration.h"
#include "solver/analyses/vector_sets.h"
#include "solver/equations/dense_matrix.h"
#include "solver/equations/extended_sums.h"
#include "solver/equations/sparse_cholesky_solve.h"
#include "solver/equations/spectral_shift.h"
#include "solver/equations/worker_pool.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/small_result_files.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time during a long run cannot distort or
// turn negative a phase time.
double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Upper bound, inclusive, for the parameter that eigen_convergence returns; the step loop ends as
// soon as the parameter is at or below it.
constexpr double kLinDTolerance = 0.01;
// One read or write call moves at most this many bytes (the per-call limit
// of the platform lies near 2 GiB).
constexpr std::int64_t kTransferChunk = std::int64_t{1} << 30;

// Serves both as the size of a set and as the offset of vector j inside it, since vectors lie one
// after another with n values each. Both factors are widened before the product: 20 vectors of
// 200,000,000 equations give 4,000,000,000 values, which a 32-bit integer cannot hold.
std::size_t count_of(std::int64_t vectors, std::int32_t n)
{
    return static_cast<std::size_t>(vectors) * static_cast<std::size_t>(n);
}

// Moves bytes at byte position 0 of the open handle in chunks; false when a
// seek or a transfer fails or falls short.
bool transfer_whole(FileHandle fd, void *data, std::int64_t bytes, bool write)
{
    // The seek back to the start is needed because read_set has just moved the handle to the end
    // to learn the file size.
    if (handle_seek(fd, 0, SEEK_SET) != 0)
        return false;
    auto *p = static_cast<unsigned char *>(data);
    // A set of 2.5 GiB moves as 1, 1 and 0.5 GiB. With bytes equal to 0 the loop is skipped and
    // the result is true.
    for (std::int64_t done = 0; done < bytes;) {
        const std::int64_t part = std::min(kTransferChunk, bytes - done);
        const std::int64_t moved = write ? handle_write_bytes(fd, p + done, part) : handle_read_bytes(fd, p + done, part);
        // A short transfer counts as a failure and is not resumed, so the caller stops instead of
        // working on a partly filled set.
        if (moved != part)
            return false;
        done += part;
    }
    return true;
}

// Reads a whole set of q x n values (machine order) from path.
void read_set(const std::string &path, std::int32_t q, std::int32_t n, double *out, const char *read_error)
{
    HandleGuard file(kNoHandle);
    handle_fileopen(file.fd, path, FileAccess::read, FileCreation::open_existing);
    if (file.fd == kNoHandle)
        stop_with_error(read_error);   // only after a returning error routine
    const std::int64_t bytes = static_cast<std::int64_t>(count_of(q, n)) * 8;
    // rule: the set must be complete before its bytes are taken
    const std::int64_t size = handle_seek(file.fd, 0, SEEK_END);
    // A file longer than q x n values is accepted and its surplus ignored; a shorter one stops the
    // run before any value is read.
    if (size < bytes || !transfer_whole(file.fd, out, bytes, false))
        stop_with_error(read_error);
}

// Writes a whole set of q x n values (machine order) over path.
void write_set(const std::string &path, std::int32_t q, std::int32_t n, const double *in, const char *write_error)
{
    HandleGuard file(kNoHandle);
    handle_fileopen(file.fd, path, FileAccess::write, FileCreation::create_always);
    if (file.fd == kNoHandle)
        stop_with_error(write_error);
    const std::int64_t bytes = static_cast<std::int64_t>(count_of(q, n)) * 8;
    // transfer_whole takes one non-const pointer for both directions; with write set it passes the
    // data to handle_write_bytes and not to the read call.
    if (!transfer_whole(file.fd, const_cast<double *>(in), bytes, true))
        stop_with_error(write_error);
    file.close();
}

// Runs body(first, last) over [0, count) in contiguous shares of the
// sparse solver's workers.
template <class Body>
void run_shared(std::int64_t count, Body body)
{
    // There are never more workers than items. A count of 0 is raised to 1 here, so it takes the
    // serial branch and body gets the empty range 0 to 0.
    const int workers = static_cast<int>(std::min<std::int64_t>(sparse_worker_count(), std::max<std::int64_t>(count, 1)));
    if (workers <= 1) {
        body(std::int64_t{0}, count);
        return;
    }
    WorkerPool pool(workers);
    const int shares = pool.shares();
    auto task = [&](int t) {
        // Neighbouring shares use the same formula for their common border, so they cover the
        // range without gap or overlap. Ten items in 4 shares have the borders 0, 2, 5, 7 and 10.
        // The multiplication must come before the division, otherwise the remainder would be lost.
        const std::int64_t first = count * t / shares, last = count * (t + 1) / shares;
        body(first, last);
    };
    pool.run(task);
}

} // namespace

// Compares q x n x bytes_per_value with the budget and stops when the need is larger; an exact fit
// passes. Callers that hold two sets of doubles at once pass 16 bytes per value, so 10 vectors of
// 1,000,000 equations ask for 160,000,000 bytes. It reserves nothing, so it has to run before the
// allocation it guards.
void require_subspace_memory(const char *routine, std::int32_t q, std::int32_t n, std::int32_t bytes_per_value)
{
    const std::uint64_t needed = static_cast<std::uint64_t>(q) * static_cast<std::uint64_t>(n) *
                                 static_cast<std::uint64_t>(bytes_per_value);
    if (GetPossibleBytes(75) < needed) {
        char text[200];
        std::snprintf(text, sizeof text, "Not enough memory for function '%s'. Try to reduce number of Eigenvalues",
                      routine);
        stop_with_error(text);
    }
}

// Forms P(i, j) = X_i . W_j as a row-major q x q matrix. The work is split by rows i, so each
// worker writes its own rows of P and no locking is needed; X and W are read by all shares alike.
void project_block(const double *X, const double *W, std::int32_t q, std::int32_t n, double *P)
{
    std::vector<const double *> w(static_cast<std::size_t>(q));
    for (std::int32_t j = 0; j < q; ++j)
        w[static_cast<std::size_t>(j)] = W + count_of(j, n);
    run_shared(q, [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t i = first; i < last; ++i)
            subspace_dot_row(X + count_of(i, n), w.data(), q, n, P + count_of(i, q));
    });
}

// Forms out_i = sum over j of X_j Q(j, i), with Q row-major. Each output component needs one value
// from each of the q vectors, which lie n values apart, so the components are gathered in small
// transposed tiles first. Shares own disjoint ranges of components and therefore never write the
// same element of out.
void expand_block(const double *X, const double *Q, std::int32_t q, std::int32_t n, double *out)
{
    // Q transposed: row i holds column i of Q, so that every output
    // component is a dot product of two contiguous rows of length q
    std::vector<double> Qt(static_cast<std::size_t>(q) * static_cast<std::size_t>(q));
    for (std::int32_t j = 0; j < q; ++j)
        for (std::int32_t i = 0; i < q; ++i)
            Qt[static_cast<std::size_t>(i) * q + j] = Q[static_cast<std::size_t>(j) * q + i];
    constexpr std::int64_t kTile = 64;
    // Rounded up so that a partial last tile is counted: n = 150 gives 3 tiles, of widths 64, 64
    // and 22.
    const std::int64_t tiles = (static_cast<std::int64_t>(n) + kTile - 1) / kTile;
    run_shared(tiles, [&](std::int64_t first, std::int64_t last) {
        // the tile of components transposed: T[t][j] = X_j[k0 + t]
        std::vector<double> T(static_cast<std::size_t>(kTile) * static_cast<std::size_t>(q));
        // xdot_sub8 and xdot_sub subtract the products from a start value. Starting from zero
        // yields the negative dot product, which is why the results are negated when stored.
        const double zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        const std::int64_t len[8] = {q, q, q, q, q, q, q, q};
        const double *y[8];
        double res[8];
        for (std::int64_t tile = first; tile < last; ++tile) {
            const std::int64_t k0 = tile * kTile;
            const std::int64_t width = std::min<std::int64_t>(kTile, n - k0);
            for (std::int32_t j = 0; j < q; ++j) {
                const double *x = X + count_of(j, n) + k0;
                for (std::int64_t t = 0; t < width; ++t)
                    T[static_cast<std::size_t>(t * q + j)] = x[t];
            }
            for (std::int64_t t = 0; t < width; ++t) {
                const double *row = T.data() + t * q;
                std::int32_t i = 0;
                // Columns are taken eight at a time and the rest singly: for q = 12 one call
                // covers i = 0 to 7 and the second loop covers 8 to 11.
                for (; i + 8 <= q; i += 8) {
                    for (int c = 0; c < 8; ++c)
                        y[c] = Qt.data() + static_cast<std::size_t>(i + c) * q;
                    xdot_sub8(zero, row, y, len, res);
                    for (int c = 0; c < 8; ++c)
                        out[count_of(i + c, n) + static_cast<std::size_t>(k0 + t)] = -res[c];
                }
                for (; i < q; ++i)
                    out[count_of(i, n) + static_cast<std::size_t>(k0 + t)] =
                        -xdot_sub(0.0, row, Qt.data() + static_cast<std::size_t>(i) * q, q);
            }
        }
    });
}

// Vector 1 starts as the mass values, vectors 2 to q as pseudo-random ones. Both files get the
// same content because the first solve overwrites VECTORS in place, while ReduceK_LinD still needs
// the right side from VECTORSY.
void StartVectors_LinD(std::int32_t q, const char *job, std::int32_t n)
{
    const std::vector<double> mass = read_mass(job, n);
    std::vector<double> X(count_of(q, n));
    // The mass array is 1-based with equation k at index k, whereas the vectors are 0-based; hence
    // the skipped first element here and the k + 1 in the later mass products.
    std::copy(mass.begin() + 1, mass.end(), X.begin());
    for (std::int32_t i = 2; i <= q; ++i)
        fill_start_random(X.data() + count_of(i - 1, n), n);
    write_set(vector_set_path(job, "VECTORS"), q, n, X.data(), "unexpected error writing vectors file");
    write_set(vector_set_path(job, "VECTORSY"), q, n, X.data(), "unexpected error writing vectorsy file");
}

// Kind 1 reads the working set and kind 2 the result file of the current data version; other kinds
// stop. Pass byte_order 1 for a big-endian file, such as the modes written by Expand2_LinD; with
// other values the bytes are used as they are.
std::vector<double> ReadVectors_LinD(const char *job, std::int32_t n, std::int32_t q, std::int32_t kind,
                                     std::int32_t byte_order)
{
    require_subspace_memory("ReadVectors_LinD", q, n, 16);
    std::string path;
    if (kind == 1)
        path = vector_set_path(job, "VECTORS");
    else if (kind == 2)
        make_result_filename(path, job, "VECTORS", run_context.data_version);
    else
        stop_with_error("unexpected error2");
    std::vector<double> X(count_of(q, n));
    read_set(path, q, n, X.data(), "unexpected error reading vectors file");
    if (byte_order == 1)
        for (double &v : X) {
            unsigned char b[8];
            std::memcpy(b, &v, 8);
            v = get_be_double(b);
        }
    return X;
}

// X must be the solution for the right sides still held in VECTORSY. As K X = Y then holds, X_i .
// Y_j equals X_i . K X_j, and the projected stiffness needs no product with the stiffness matrix
// itself.
void ReduceK_LinD(double *K_r, std::int32_t q, const char *job, std::int32_t n, const double *X)
{
    require_subspace_memory("ReduceK_LinD", q, n, 16);
    std::vector<double> Y(count_of(q, n));
    read_set(vector_set_path(job, "VECTORSY"), q, n, Y.data(), "unexpected error reading vectorsy file");
    project_block(X, Y.data(), q, n, K_r);
}

void ReduceM_LinD(double *M_r, std::int32_t q, const char *job, std::int32_t n, const double *X)
{
    require_subspace_memory("ReduceM_LinD", q, n, 8);
    const std::vector<double> mass = read_mass(job, n);
    // W_j = M X_j, then M_r(i, j) = X_i . W_j
    std::vector<double> W(count_of(q, n));
    // The mass matrix is diagonal, with one value per equation, so M X_j is a product component by
    // component.
    for (std::int32_t j = 0; j < q; ++j) {
        const double *x = X + count_of(j, n);
        double *w = W.data() + count_of(j, n);
        for (std::int32_t k = 0; k < n; ++k)
            w[k] = mass[static_cast<std::size_t>(k) + 1] * x[k];
    }
    project_block(X, W.data(), q, n, M_r);
}

// Builds the right sides of the next step, Y = M (X Q). Multiplying by the diagonal mass after the
// expansion gives the same vectors as expanding M X would, without a second set for M X. VECTORS
// is then solved in place, and VECTORSY keeps the copy for the next ReduceK_LinD.
void Expand1_LinD(const double *Q, std::int32_t q, const char *job, std::int32_t n, const double *X)
{
    require_subspace_memory("Expand1_LinD", q, n, 16);
    const std::vector<double> mass = read_mass(job, n);
    std::vector<double> Y(count_of(q, n));
    expand_block(X, Q, q, n, Y.data());
    for (std::int32_t i = 0; i < q; ++i) {
        double *y = Y.data() + count_of(i, n);
        for (std::int32_t k = 0; k < n; ++k)
            y[k] *= mass[static_cast<std::size_t>(k) + 1];
    }
    write_set(vector_set_path(job, "VECTORSY"), q, n, Y.data(), "unexpected error writing vectorsy file");
    write_set(vector_set_path(job, "VECTORS"), q, n, Y.data(), "unexpected error writing vectors file");
}

// Turns the solved VECTORS into mode shapes with a fixed sign and x . M x = 1, and leaves them
// big-endian in VECTORSY. For x = (2, -4) and masses (12, 1), division by -4 gives (-0.5, 1); then
// s = 3 + 1 = 4, and division by 2 gives (-0.25, 0.5).
void Expand2_LinD(const double *Q, std::int32_t q, const char *job, std::int32_t n)
{
    // the final expansion keeps the name its memory message always had
    require_subspace_memory("Expand1_LinB", q, n, 16);
    std::vector<double> X(count_of(q, n));
    read_set(vector_set_path(job, "VECTORS"), q, n, X.data(), "unexpected error reading vectors file");
    std::vector<double> modes(count_of(q, n));
    expand_block(X.data(), Q, q, n, modes.data());
    // The expanded modes no longer depend on X, so its storage is given up before the mass and the
    // work vector are allocated.
    X.clear();
    X.shrink_to_fit();

    // -- sign and mass normalisation --
    const std::vector<double> mass = read_mass(job, n);
    std::vector<double> w(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < q; ++i) {
        double *x = modes.data() + count_of(i, n);
        double c = 0.0;
        // Finds the component of largest magnitude and keeps its sign, so dividing by it makes
        // that component +1. Of equal magnitudes the first wins: (3, -3) gives c = 3.
        for (std::int32_t k = 0; k < n; ++k)
            if (std::fabs(x[k]) > std::fabs(c))
                c = x[k];
        // Stops before the division when the whole vector is practically zero.
        if (!(std::fabs(c) >= 1e-9) || !std::isfinite(c))
            stop_with_error("unexpected error, 'Expand2_LinD'");
        for (std::int32_t k = 0; k < n; ++k)
            x[k] /= c;
        for (std::int32_t k = 0; k < n; ++k)
            w[static_cast<std::size_t>(k)] = x[k] * mass[static_cast<std::size_t>(k) + 1];
        // A NaN component slips through the scan above, because comparisons with it are false, but
        // it carries into s; the negated test below then stops the run.
        const double s = -xdot_sub(0.0, x, w.data(), n);
        // rule: a mode shape moves some mass
        if (!(s > 0.0) || !std::isfinite(s))
            stop_with_error("unexpected error, 'Expand2_LinD'");
        const double root = std::sqrt(s);
        for (std::int32_t k = 0; k < n; ++k)
            x[k] /= root;
    }

    // -- VECTORSY big-endian --
    for (double &v : modes) {
        unsigned char b[8];
        put_be_double(b, v);
        std::memcpy(&v, b, 8);
    }
    write_set(vector_set_path(job, "VECTORSY"), q, n, modes.data(), "unexpected error writing vectorsy file");
}

// Each step solves VECTORS in place, projects stiffness and mass onto the solved vectors, solves
// the small q x q problem and expands to the next right sides. Steps communicate through the two
// files, so the order of solve, reductions and expansion is fixed. On convergence one further
// solve and Expand2_LinD produce the modes. Returns 0; failures end in stop_with_error.
int SubspaceIterateLinearDynamic(const char *job, std::int32_t shift)
{
    if (run_context.inline_job)
        stop_with_error("inline job not yet supported for SubspaceIterateLinearDynamic");
    if (shift != 0)
        stop_with_error("shifting not yet supported in 'SubspaceIterateLinearDynamic'");
    EigenPhaseTimes &times = eigen_phase_times;
    times.steps = 0;
    times.step_solves = times.step_vector_work = times.final_solve_and_normalise = times.final_expansion = 0.0;
    const std::int32_t dv = run_context.data_version;

    // -- sizes; a lowered p is stored at once --
    GLV glv;
    read_global_variables(job, glv, dv);
    const std::int32_t n = glv[2];
    std::int32_t p = glv[8];
    // The routine gets p by address and may change it, so p is put back into glv afterwards and
    // the convergence test uses the adjusted value.
    const std::int32_t q = check_required_eigenvalues(&p, job, n);
    glv[8] = p;
    write_global_variables(job, glv, dv);
    const std::size_t qq = static_cast<std::size_t>(q) * static_cast<std::size_t>(q);
    std::vector<double> K_r(qq), M_r(qq), Q(qq);
    // Eigenvalues are 1-based, hence q + 1 entries; the projected matrices and Q are 0-based.
    std::vector<double> lambda(static_cast<std::size_t>(q) + 1, 0.0), previous(static_cast<std::size_t>(q) + 1, 0.0);
    StartVectors_LinD(q, job, n);
    print_message("\n");

    // -- steps, at most the bound --
    const std::int32_t limit = subspace_step_limit();
    double parameter = 0.0;
    bool converged = false;
    for (std::int32_t step = 1; step <= limit; ++step) {
        std::fflush(stdout);
        print_messagef("%s%3ld\n", "Iteration Number: ", static_cast<long>(step));
        Clock::time_point t0 = Clock::now();
        // Replaces the right sides in VECTORS by the solutions. VECTORSY must stay untouched until
        // ReduceK_LinD has read it.
        solve_SparseCholesky(job, 1, 3, q, 0);
        times.step_solves += seconds_since(t0);
        t0 = Clock::now();
        {
            // Read once and shared by both reductions and the expansion. The block scope frees
            // this set before the next substitution starts.
            const std::vector<double> X = ReadVectors_LinD(job, n, q, 1, 0);
            ReduceK_LinD(K_r.data(), q, job, n, X.data());
            ReduceM_LinD(M_r.data(), q, job, n, X.data());
            // The clock stops here and restarts after the sort, so the small eigenproblem is not
            // counted as vector work.
            times.step_vector_work += seconds_since(t0);
            if (jacobi_generalized(K_r.data(), M_r.data(), Q.data(), lambda.data(), q) < 0)
                stop_with_error("Reduced Matrix not positive definite");
            // Values and columns of Q are sorted together and before the expansion, so vector i of
            // the next step belongs to eigenvalue i.
            sort_eigenpairs(lambda.data(), Q.data(), q);
            t0 = Clock::now();
            Expand1_LinD(Q.data(), q, job, n, X.data());
            times.step_vector_work += seconds_since(t0);
        }
        times.steps = step;
        eigen_convergence(lambda.data(), previous.data(), p, q, &parameter, kLinDTolerance, glv);
        print_messagef("%s%e\n", "    Convergence Parameter: ", parameter);
        // The test comes after Expand1_LinD, so on leaving the loop VECTORS already holds fresh
        // right sides for the final solve.
        if (parameter <= kLinDTolerance) {
            converged = true;
            break;
        }
        print_message("\n   Current Approximations for Eigenvalues:\n");
        for (std::int32_t i = 1; i <= q; ++i)
            print_messagef("   %3ld: %f\n", static_cast<long>(i), lambda[static_cast<std::size_t>(i)]);
        print_message("\n");
    }
    if (!converged)
        stop_subspace_without_convergence(limit, parameter);

    // -- eigenvalues --
    print_message("\nEigenvalues:\n");
    for (std::int32_t i = 1; i <= q; ++i)
        print_messagef("%3ld: %f\n", static_cast<long>(i), lambda[static_cast<std::size_t>(i)]);
    if (glv[11] < p) {
        // on the console only: the log takes the stop message
        std::printf("gl[11]:%d  required:%d\n", static_cast<int>(glv[11]), static_cast<int>(p));
        std::fflush(stdout);
        stop_with_error("unexpected error1, program stopped");
    }

    // -- mode shapes: one more solve, X = Xbar Q, sign and mass fixed --
    Clock::time_point t0 = Clock::now();
    solve_SparseCholesky(job, 1, 3, q, 0);
    const Clock::time_point expansion = Clock::now();
    Expand2_LinD(Q.data(), q, job, n);
    times.final_expansion = seconds_since(expansion);
    times.final_solve_and_normalise = seconds_since(t0);

    // -- results --
    write_global_variables(job, glv, dv);
    make_results_dir(job);
    // Needs the finished modes in VECTORSY, so it must follow Expand2_LinD.
    vectorsy_to_vectors(job);
    WriteDynEigvals(job, dv, q, lambda.data());
    t0 = Clock::now();
    WriteDynRespData1(job, n, q);
    times.participation_report = seconds_since(t0);
    return 0;
}

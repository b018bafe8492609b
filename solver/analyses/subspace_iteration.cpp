// solver/analyses/subspace_iteration.cpp — subspace_iterate and its
// building blocks (subspace size, vector files, start vectors, projection,
// expansion, normalisation, convergence, results).
//
// The vector sets stay out of core and move in blocks of whole vectors
// within the "-m" budget: a projection holds one block of each operand and
// forms every entry as one compensated dot product over the whole vector
// (xdot_sub8 shares the loads of eight sums, bitwise equal to single sums),
// so the q x q matrices, the eigenvalues and the modes are the same bits
// for every budget.  Besides the blocks only the mass (n float64) and the
// q x q matrices are in memory.
#include "solver/analyses/subspace_iteration.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/analyses/jacobi_generalized.h"
#include "solver/analyses/start_random.h"
#include "solver/analyses/vector_sets.h"
#include "solver/equations/dense_matrix.h"
#include "solver/equations/dense_solvers.h"
#include "solver/equations/extended_sums.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/spectral_shift.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/small_result_files.h"
#include "solver/frame/text_numbers.h"
#include "solver/frame/work_files.h"

// Runs a subspace iteration for eigenpairs of the stiffness and the diagonal mass. At the start of
// a step VECTORS and VECTORSY hold the same q right-hand sides; the solve replaces VECTORS by its
// solutions, reduce_k and reduce_m project both matrices to q x q, the Jacobi solver finds the
// small eigenpairs, and expand writes the next right-hand sides into both sets. After convergence
// one more solve, expand_nomass and normalize leave the modes in VECTORSY. The order is fixed,
// because each routine reads what the one before it left in the two sets.
EigenPhaseTimes eigen_phase_times;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Both factors are widened before the product: 20 vectors of 200 million equations make 4000
// million entries, more than a signed 32-bit integer holds.
std::size_t count_of(std::int64_t vectors, std::int32_t n)
{
    return static_cast<std::size_t>(vectors) * static_cast<std::size_t>(n);
}

// Y_i = (m o) sum_j X_j Q(j, i) for i = 1 .. q from VECTORS into VECTORSY
// (the sum over j in order 1 .. q, whatever the blocks); with copy_back the
// result also replaces VECTORS.
void expand_vectors(const double *Q, std::int32_t q, const char *job, std::int32_t n, bool with_mass,
                    bool copy_back)
{
    const char *routine = "expand";
    const std::int32_t b = vectors_per_block(n, q, solver_options.memory_mb);
    std::vector<double> mass;
    if (with_mass)
        mass = read_mass(job, n);
    std::vector<double> acc(count_of(b, n)), xb(count_of(b, n));
    // With one block, X is read completely before anything is written, so VECTORS can be
    // overwritten at once. With several blocks each later i0 block reads X again from vector 1, so
    // an early write would mix results into the operand; the copy then waits until both sets are
    // closed by the end of the scope.
    const bool one_block = b >= q;
    {
        VectorSet xs(job, "VECTORS", n, q, routine, one_block && copy_back);
        VectorSet ys(job, "VECTORSY", n, q, routine, true);
        for (std::int32_t i0 = 1; i0 <= q; i0 += b) {
            const std::int32_t ci = std::min(b, q - i0 + 1);
            // acc collects the share of every j block, so it starts from zero for each i block.
            // The last block may be short: q = 18 with b = 8 gives blocks of 8, 8 and 2.
            std::fill(acc.begin(), acc.begin() + static_cast<std::ptrdiff_t>(count_of(ci, n)), 0.0);
            for (std::int32_t j0 = 1; j0 <= q; j0 += b) {
                const std::int32_t cj = std::min(b, q - j0 + 1);
                xs.read(j0, cj, xb.data());
                accumulate_combination(Q, q, n, i0, ci, j0, cj, xb.data(), acc.data());
            }
            // The mass multiplies the finished sum, once per entry. The mass array counts from 1
            // and the vector entries from 0, hence the k + 1.
            if (with_mass)
                for (std::int32_t r = 0; r < ci; ++r) {
                    double *a = acc.data() + count_of(r, n);
                    for (std::int32_t k = 0; k < n; ++k)
                        a[k] *= mass[static_cast<std::size_t>(k) + 1];
                }
            ys.write(i0, ci, acc.data());
            // all of X is in memory already: VECTORS takes the result at once
            if (one_block && copy_back)
                xs.write(i0, ci, acc.data());
        }
    }
    if (copy_back && !one_block)
        copy_vector_set(job, "VECTORSY", "VECTORS", n, q, routine);
}

// Solves the q vectors of VECTORS in place with the run's factor.
void solve_vectors(const char *job, std::int32_t memory_mb, std::int32_t q)
{
    const std::int32_t flag = solver_options.solver_flag;
    if (flag == 0)
        solution2(job, memory_mb, 3, q);
    else if (flag == 1 || flag == 2)
        solve_dense(job, memory_mb, flag, 12, 16, q);
    else
        stop_with_error("wrong solver in 'subspace_iterate'");
}

// Frees the memjob slot pair of table slot (table, block) when set.
void free_slot_pair(int table_slot)
{
    std::int64_t *mj = run_context.memjob;
    if (mj[table_slot] != 0)
        private_free(memjob_pointer<void>(mj, table_slot));
    if (mj[table_slot + 1] != 0)
        private_free(memjob_pointer<void>(mj, table_slot + 1));
    // Cleared slots make a repeated call do nothing; stale addresses would be freed a second time
    // by the next preallocation.
    mj[table_slot] = 0;
    mj[table_slot + 1] = 0;
}

} // namespace

// Dot products of x with ncol vectors y, taken in groups of 8, then 4, then singly: 13 columns go
// as 8 + 4 + 1. The kernels subtract the products from a start value, so the start is zero and the
// sign is turned afterwards.
void subspace_dot_row(const double *x, const double *const *y, std::int32_t ncol, std::int32_t n, double *out)
{
    std::int32_t c = 0;
    const double zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (; c + 8 <= ncol; c += 8) {
        const std::int64_t len[8] = {n, n, n, n, n, n, n, n};
        xdot_sub8(zero, x, y + c, len, out + c);
        for (int t = 0; t < 8; ++t)
            out[c + t] = -out[c + t];
    }
    for (; c + 4 <= ncol; c += 4) {
        const std::int64_t len[4] = {n, n, n, n};
        xdot_sub4(zero, x, y + c, len, out + c);
        for (int t = 0; t < 4; ++t)
            out[c + t] = -out[c + t];
    }
    for (; c < ncol; ++c)
        out[c] = -xdot_sub(0.0, x, y[c], n);
}

// Fills P row by row with P(i, j) = x_i . w_j, where w_j is weighted by the mass when w_mass is
// given. The caller provides q x q places; every one is written, so P needs no clearing.
void project_vector_sets(double *P, std::int32_t q, const char *job, std::int32_t n, const char *x_key,
                         const char *w_key, const std::vector<double> *w_mass, const char *routine)
{
    const std::int32_t b = vectors_per_block(n, q, solver_options.memory_mb);
    VectorSet xs(job, x_key, n, q, routine, false);
    // a weighted projection of one set reads both operands from it
    const bool same_set = std::strcmp(x_key, w_key) == 0;
    std::unique_ptr<VectorSet> ws_own;
    if (!same_set)
        ws_own = std::make_unique<VectorSet>(job, w_key, n, q, routine, false);
    VectorSet &ws = same_set ? xs : *ws_own;

    // X and W have separate buffers even when both come from the same set. The mass is multiplied
    // into wb in place, and with a shared buffer it would enter the product twice.
    std::vector<double> xb(count_of(b, n)), wb(count_of(b, n));
    std::vector<const double *> w_ptr(static_cast<std::size_t>(b));
    std::vector<double> row(static_cast<std::size_t>(b));
    std::int32_t loaded_first = 0;   // first vector of the W block in memory (0: none)
    for (std::int32_t i0 = 1; i0 <= q; i0 += b) {
        const std::int32_t ci = std::min(b, q - i0 + 1);
        xs.read(i0, ci, xb.data());
        for (std::int32_t j0 = 1; j0 <= q; j0 += b) {
            const std::int32_t cj = std::min(b, q - j0 + 1);
            if (loaded_first != j0) {
                ws.read(j0, cj, wb.data());
                if (w_mass != nullptr)
                    for (std::int32_t c = 0; c < cj; ++c) {
                        double *w = wb.data() + count_of(c, n);
                        for (std::int32_t k = 0; k < n; ++k)
                            w[k] *= (*w_mass)[static_cast<std::size_t>(k) + 1];
                    }
                loaded_first = j0;
            }
            // The dot routine takes an array of column addresses; the W vectors lie one after
            // another in wb, n entries apart.
            for (std::int32_t c = 0; c < cj; ++c)
                w_ptr[static_cast<std::size_t>(c)] = wb.data() + count_of(c, n);
            for (std::int32_t r = 0; r < ci; ++r) {
                subspace_dot_row(xb.data() + count_of(r, n), w_ptr.data(), cj, n, row.data());
                // Local row r and column c become global numbers here. With b = 8, r = 1 in the
                // block starting at i0 = 9 is vector 10, stored in row 9 of P counted from 0.
                const std::int32_t i = i0 + r;
                for (std::int32_t c = 0; c < cj; ++c)
                    P[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(q) +
                      static_cast<std::size_t>(j0 + c - 1)] = row[static_cast<std::size_t>(c)];
            }
        }
    }
}

// Adds the share of the vectors j0 .. j0 + cj - 1 to the results i0 .. i0 + ci - 1. It only adds:
// the caller clears acc first and passes the j blocks in rising order, because the order of the
// additions decides the last bits of the sum.
void accumulate_combination(const double *Q, std::int32_t q, std::int32_t n, std::int32_t i0, std::int32_t ci,
                            std::int32_t j0, std::int32_t cj, const double *xb, double *acc)
{
    for (std::int32_t c = 0; c < cj; ++c) {
        const std::int32_t j = j0 + c;
        const double *x = xb + count_of(c, n);
        for (std::int32_t r = 0; r < ci; ++r) {
            // Q is stored by rows and its columns are the eigenvectors, so the factor of X_j in
            // result i stands in row j, column i.
            const double f =
                Q[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(q) + static_cast<std::size_t>(i0 + r - 1)];
            double *a = acc + count_of(r, n);
            for (std::int32_t k = 0; k < n; ++k)
                a[k] += x[k] * f;
        }
    }
}

std::int32_t subspace_step_limit()
{
    // The bound of the run context can only lower the limit: 0, a negative value or one at or
    // above kSubspaceStepLimit leaves the constant in force.
    const std::int32_t bound = run_context.subspace_step_bound;
    return bound >= 1 && bound < kSubspaceStepLimit ? bound : kSubspaceStepLimit;
}

void stop_subspace_without_convergence(std::int32_t steps, double parameter)
{
    char text[160];
    std::snprintf(text, sizeof text, "subspace iteration: no convergence after %d steps (convergence parameter %e)",
                  static_cast<int>(steps), parameter);
    stop_with_error(text);
}

// Takes only the first blank-separated field of the SHIFT text and ignores the rest of the file.
// The field must parse as a whole, so a number with trailing characters is refused and not cut
// short.
double read_shift_value(const char *job, const char *routine)
{
    std::FILE *f = TxtOpenDirTextfile(job, "SHIFT", "INPUT", routine, run_context.data_version);
    if (f == nullptr)
        stop_with_error("invalid shift value");   // only after a returning error routine
    // -- the first field: blanks and line ends before it, any blank after --
    constexpr std::size_t kLongest = 400;
    std::string field;
    // c is an int and not a char so that EOF stays distinct from every byte value.
    bool too_long = false;
    int c = std::fgetc(f);
    while (c != EOF && (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'))
        c = std::fgetc(f);
    while (c != EOF && !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')) {
        // The cap bounds the memory used for a file without blanks. A field of exactly 400
        // characters still passes; the 401st sets too_long.
        if (field.size() == kLongest) {
            too_long = true;
            break;
        }
        field.push_back(static_cast<char>(c));
        c = std::fgetc(f);
    }
    std::fclose(f);
    double sigma = 0.0;
    // rule: one whole finite number, as in every control file (1e19 and above
    // mark "no value" there)
    if (too_long || field.empty() || !parse_whole_real(field.c_str(), &sigma) || sigma > 1e19)
        stop_with_error("invalid shift value");
    return sigma;
}

// Returns the subspace size q and lowers *p when there are too few mass freedoms. The projected
// mass matrix has at most rank m, so q must not exceed m, or the small eigenproblem loses its
// positive definite mass.
std::int32_t check_required_eigenvalues(std::int32_t *p, const char *job, std::int32_t n)
{
    // rule: at least one eigenvalue is asked for (the input check sees only
    // 0, and not with "-nc")
    if (*p < 1) {
        char text[120];
        std::snprintf(text, sizeof text, "number of required eigenvalues (GLV[8]) is %ld: at least 1 is needed",
                      static_cast<long>(*p));
        stop_with_error(text);
    }
    const std::vector<double> mass = read_mass(job, n);
    std::int64_t m = 0;
    for (std::int32_t k = 1; k <= n; ++k)
        if (mass[static_cast<std::size_t>(k)] > 0.0)
            ++m;
    if (m == 0)
        stop_with_error("Less mass freedoms than required eigenvalues");

    // -- q = min(2p, p + 8) in 64 bits; fewer masses lower p --
    std::int64_t wanted = *p;
    // Iterating with more vectors than wanted speeds up the convergence of the wanted ones: p = 3
    // gives q = 6, p = 10 gives q = 18.
    std::int64_t q = std::min(2 * wanted, wanted + 8);
    // Picks the largest p whose q still fits m. With p = 3 and m = 5, q = 6 is too large, so p
    // becomes max(2, -3) = 2 and q = 4. With p = 15 and m = 20, p becomes max(10, 12) = 12 and q =
    // 20.
    if (m < q) {
        const std::int64_t old = wanted;
        // one mass freedom: its single eigenpair
        wanted = m == 1 ? 1 : std::max(m / 2, m - 8);
        q = m == 1 ? 1 : std::min(2 * wanted, wanted + 8);
        // With p = 1 and m = 1 only q shrinks, from 2 to 1; p is unchanged and no warning is
        // printed.
        if (wanted != old)
            print_messagef("%s%ld%s%ld\n%s\n", "Warning: number of required eigenvalues set to ",
                           static_cast<long>(wanted), " instead of ", static_cast<long>(old),
                           "because not enough mass freedoms.");
    }
    *p = static_cast<std::int32_t>(wanted);
    return static_cast<std::int32_t>(q);
}

// Makes room for q vectors of n values. A file job gets an open stream, which the caller must
// close; an in-memory job gets a null stream, and the memory belongs to the memjob slots.
std::FILE *preallocate_vector_file(std::int32_t n, std::int32_t q, const char *job, const char *key)
{
    const std::int64_t total = static_cast<std::int64_t>(q) * n;
    if (run_context.inline_job) {
        const int slot = vector_set_table_slot(key);
        // rule: only the two sets of the frequency iteration have memjob slots
        if (slot < 0)
            stop_with_error_named("Inline job not possible", "preallocate_vector_file");
        // The pair of an earlier call is released first, since the new addresses overwrite the
        // only record of it.
        free_slot_pair(slot);
        // One block holds all vectors and the table points into it, so vector i starts at (i - 1)
        // x n and freeing the block frees them all. Empty sizes are raised to 1 so that nothing of
        // size zero is requested.
        auto *block = static_cast<double *>(private_calloc(total > 0 ? total : 1, sizeof(double)));
        auto *table = static_cast<double **>(private_calloc(q > 0 ? q : 1, sizeof(double *)));
        for (std::int32_t i = 1; i <= q; ++i)
            table[i - 1] = block + static_cast<std::int64_t>(i - 1) * n;
        memjob_set_pointer(run_context.memjob, slot, table);
        memjob_set_pointer(run_context.memjob, slot + 1, block);
        return nullptr;
    }
    const std::string path = vector_set_path(job, key);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "w+b");
    // Writing the whole file with zeros claims the disc space now, so that a full disc shows
    // before the iteration starts. The partial file is removed on failure.
    if (write_zero_blocks(stream, total) != 0) {
        std::fclose(stream);
        std::remove(path.c_str());
        stop_with_error("not enough disc space for vector file");
    }
    return stream;
}

// Returns the stiffness diagonal counted from 1 with a zero at index 0. The in-memory copy has
// that filler too, the file has not, so the file is read into position 1 onwards.
std::vector<double> read_kdiag(const char *job, std::int32_t n)
{
    std::vector<double> kdiag(static_cast<std::size_t>(n) + 1, 0.0);
    if (run_context.inline_job) {
        const double *stored = memjob_pointer<double>(run_context.memjob, memjob_slot::kdiag);
        if (stored == nullptr || run_context.memjob[memjob_slot::kdiag_count] < n)
            stop_with_error("data read error, subroutine 'read_kdiag'");
        std::copy(stored + 1, stored + 1 + n, kdiag.begin() + 1);
        return kdiag;
    }
    std::FILE *stream = nullptr;
    fileopen(stream, vector_set_path(job, "KDIAG"), "rb");
    const std::int64_t got = stream != nullptr ? read_doubles(kdiag.data() + 1, n, stream) : 0;
    if (stream != nullptr)
        std::fclose(stream);
    if (got != n)
        stop_with_error("data read error, subroutine 'read_kdiag'");
    return kdiag;
}

// Fills VECTORS with the start vectors and copies them to VECTORSY, which sets up the state a step
// expects: the same right-hand sides in both sets.
void subspace_start_vectors(std::int32_t q, const char *job, std::int32_t n)
{
    const char *routine = "subspace_start_vectors";
    std::FILE *stream = preallocate_vector_file(n, q, job, "VECTORS");
    StreamGuard guard(stream);
    const std::vector<double> mass = read_mass(job, n);
    const std::vector<double> kdiag = read_kdiag(job, n);

    // -- checks: a positive stiffness diagonal, enough masses --
    std::int64_t masses = 0;
    // The diagonal test is written as not greater than zero, so a NaN entry stops the run as well.
    for (std::int32_t i = 1; i <= n; ++i) {
        if (mass[static_cast<std::size_t>(i)] > 0.0)
            ++masses;
        // rule: K positive definite has a positive diagonal
        if (!(kdiag[static_cast<std::size_t>(i)] > 0.0))
            stop_with_error("Global stiffness matrix not positive definite");
    }
    // check_required_eigenvalues has already fitted q to the masses; this test guards a caller
    // that passes another q.
    if (masses < q)
        stop_with_error("Less mass freedoms than required eigenvalues");

    // -- vector 1 the mass, then the pseudo-random vectors --
    double **table = stream == nullptr ? memjob_pointer<double *>(run_context.memjob, memjob_slot::vectors_table)
                                       : nullptr;
    std::vector<double> v(static_cast<std::size_t>(n) + 1);
    // The mass as first right-hand side loads every freedom that has mass, so the start space does
    // not rest on random numbers alone.
    for (std::int32_t i = 1; i <= q; ++i) {
        if (i == 1)
            v = mass;
        else
            fill_start_random(v.data() + 1, n);
        if (table != nullptr) {
            std::memcpy(table[i - 1], v.data() + 1, sizeof(double) * static_cast<std::size_t>(n));
        } else if (write_doubles(v.data() + 1, n, stream) != n) {
            char text[120];
            std::snprintf(text, sizeof text, "data write error, subroutine '%s'", routine);
            stop_with_error(text);
        }
    }
    if (stream != nullptr) {
        // Buffered data may fail to reach the disc only at the flush or the close, so both results
        // count. The guard gives up the stream before the close, or it could be closed twice.
        const bool ok = std::fflush(stream) == 0;
        guard.stream = nullptr;
        if (std::fclose(stream) != 0 || !ok)
            stop_with_error("data write error, subroutine 'subspace_start_vectors'");
    } else {
        // A null stream means an in-memory job, where VECTORSY needs its slots before the copy
        // below can fill them.
        preallocate_vector_file(n, q, job, "VECTORSY");
    }
    copy_vector_set(job, "VECTORS", "VECTORSY", n, q, routine);
}

// Projects the stiffness without reading it: VECTORSY still holds the right-hand sides Y = K X of
// the solve that made X, so X . Y equals X . K X. This holds only between the solve and the next
// expand.
void reduce_k(double *K_r, std::int32_t q, const char *job, std::int32_t n)
{
    project_vector_sets(K_r, q, job, n, "VECTORS", "VECTORSY", nullptr, "reduce_k");
}

// The mass is diagonal, so weighting one operand entry by entry gives X . M X from the single set
// VECTORS.
void reduce_m(double *M_r, std::int32_t q, const char *job, std::int32_t n)
{
    const std::vector<double> mass = read_mass(job, n);
    project_vector_sets(M_r, q, job, n, "VECTORS", "VECTORS", &mass, "reduce_m");
}

// Writes M X Q into both sets. The next solve overwrites VECTORS, while VECTORSY keeps the
// right-hand sides that reduce_k needs.
void expand(const double *Q, std::int32_t q, const char *job, std::int32_t n)
{
    expand_vectors(Q, q, job, n, true, true);
}

// Writes X Q without the mass into VECTORSY alone, as displacements and not as right-hand sides;
// VECTORS keeps the solutions.
void expand_nomass(const double *Q, std::int32_t q, const char *job, std::int32_t n)
{
    expand_vectors(Q, q, job, n, false, false);
}

// Scales every vector of VECTORSY in place to unit modal mass, x . M x = 1. Example: x = (2, 4)
// with masses (4, 3) becomes (0.5, 1), s = 1 + 3 = 4, and division by 2 gives (0.25, 0.5), for
// which 0.25 + 0.75 = 1.
void normalize(std::int32_t q, const char *job, std::int32_t n)
{
    const char *routine = "normalize";
    const std::int32_t b = vectors_per_block(n, q, solver_options.memory_mb);
    const std::vector<double> mass = read_mass(job, n);
    std::vector<double> yb(count_of(b, n)), w(static_cast<std::size_t>(n));
    VectorSet ys(job, "VECTORSY", n, q, routine, true);
    for (std::int32_t i0 = 1; i0 <= q; i0 += b) {
        const std::int32_t ci = std::min(b, q - i0 + 1);
        ys.read(i0, ci, yb.data());
        for (std::int32_t r = 0; r < ci; ++r) {
            double *x = yb.data() + count_of(r, n);
            double largest = -1e50;
            for (std::int32_t k = 0; k < n; ++k)
                largest = std::max(largest, std::fabs(x[k]));
            // rule: a mode shape moves some mass
            if (!(largest > 0.0) || !std::isfinite(largest))
                stop_with_error_named("unexpected error", routine);
            // Bringing the largest entry to 1 first keeps the squares in s from overflowing or
            // vanishing when the solve returns very large or very small values.
            for (std::int32_t k = 0; k < n; ++k)
                x[k] /= largest;
            for (std::int32_t k = 0; k < n; ++k)
                w[static_cast<std::size_t>(k)] = x[k] * mass[static_cast<std::size_t>(k) + 1];
            // This sum also catches a NaN entry: std::max keeps its first argument when a
            // comparison with NaN fails, so largest does not show it, but s turns NaN and fails
            // the test below.
            const double s = -xdot_sub(0.0, x, w.data(), n);
            if (!(s > 0.0) || !std::isfinite(s))
                stop_with_error_named("unexpected error", routine);
            const double root = std::sqrt(s);
            for (std::int32_t k = 0; k < n; ++k)
                x[k] /= root;
        }
        ys.write(i0, ci, yb.data());
    }
}

// Measures the relative change of the eigenvalues since the last step. The parameter covers the p
// wanted ones, while GLV[11] counts how many of all q have settled without a gap from the first.
// Arrays count from 1.
void eigen_convergence(const double *lambda, double *previous, std::int32_t p, std::int32_t q, double *parameter,
                       double tolerance, GLV &glv)
{
    double largest = -1e20;
    for (std::int32_t i = 1; i <= p; ++i) {
        // The NaN test has to come before std::max, which would drop the value. Zero now and zero
        // before gives 0 / 0, one such case; the caller's comparison with the tolerance then
        // fails, as it should.
        const double change = std::fabs(lambda[i] - previous[i]) / std::fabs(lambda[i]);
        // a change that is not a number is no convergence
        if (std::isnan(change)) {
            largest = change;
            break;
        }
        largest = std::max(largest, change);
    }
    *parameter = largest;
    // The count ends at the first eigenvalue still moving: with tolerance 1e-6 and changes 1e-9,
    // 1e-8, 1e-3, 1e-9 it is 2, although the fourth has settled.
    std::int32_t converged = 0;
    for (std::int32_t i = 1; i <= q; ++i) {
        if (!(std::fabs(lambda[i] - previous[i]) / std::fabs(lambda[i]) <= tolerance))
            break;
        ++converged;
    }
    glv[11] = converged;
    // The old values are replaced last, because both loops above compare with them.
    for (std::int32_t i = 1; i <= q; ++i)
        previous[i] = lambda[i];
}

void copy_set_or_stop(const std::string &source, const std::string &target)
{
    if (!copy_file(source, target)) {
        char text[1200];
        std::snprintf(text, sizeof text, "cannot copy file %s to %s", source.c_str(), target.c_str());
        stop_with_error(text);
    }
}

void vectorsy_to_vectors(const char *job)
{
    std::string target;
    make_result_filename(target, job, "VECTORS", run_context.data_version);
    const std::string source = vector_set_path(job, "VECTORSY");
    copy_set_or_stop(source, target);
    // The work file is removed only after the copy has succeeded; until then it is the only place
    // that holds the modes.
    std::remove(source.c_str());
}

// Turns the sign of G_r in place, which the caller must expect, and returns a shift of at most
// -0.1. Each diagonal entry asks for G / K - 1 with the turned G: K = 2 and G_r = 3 give (-3 - 2)
// / 2 = -2.5.
double buckling_start_shift(double *G_r, const double *K_r, std::int32_t q)
{
    const std::size_t qq = static_cast<std::size_t>(q) * static_cast<std::size_t>(q);
    double s = -0.1;
    for (std::size_t t = 0; t < qq; ++t)
        G_r[t] = -G_r[t];
    for (std::int32_t i = 0; i < q; ++i) {
        // Diagonal entries of a q x q matrix lie q + 1 apart: 0, 4 and 8 for q = 3.
        const std::size_t d = static_cast<std::size_t>(i) * static_cast<std::size_t>(q + 1);
        s = std::min(s, (G_r[d] - K_r[d]) / K_r[d]);
    }
    return s;
}

// Forms A = G - s K and B = K from the G_r already turned by buckling_start_shift. With that shift
// and a positive diagonal of K, no diagonal entry of A falls below that of K: -3 + 2.5 x 2 = 2.
void buckling_shifted_pencil(const double *G_r, const double *K_r, double s, std::int32_t q, double *A, double *B)
{
    const std::size_t qq = static_cast<std::size_t>(q) * static_cast<std::size_t>(q);
    for (std::size_t t = 0; t < qq; ++t) {
        A[t] = G_r[t] - s * K_r[t];
        B[t] = K_r[t];
    }
}

// Undoes the shift. A x = nu B x means G x = (s + nu) K x, so the factor is the reciprocal of s +
// nu: s = -2.5 and nu = 1 give -1 / 1.5 = -0.667, which is K / G = 2 / -3. Reciprocals change the
// order, so the pairs are sorted again together with Q.
void buckling_factors(double s, const double *nu, double *lambda, double *Q, std::int32_t q)
{
    for (std::int32_t i = 1; i <= q; ++i)
        lambda[i] = 1.0 / (s + nu[i]);
    sort_eigenpairs_abs(lambda, Q, q);
}

int subspace_iterate(const char *job, std::int32_t memory_mb, std::int32_t shift)
{
    EigenPhaseTimes &times = eigen_phase_times;
    // The times are global and the step times are summed up, so a second call in the same process
    // must start from zero.
    times.steps = 0;
    times.step_solves = times.step_vector_work = times.final_solve_and_normalise = 0.0;
    const std::int32_t dv = run_context.data_version;

    // -- shift --
    const bool shifted = shift == 1;
    const double sigma = shifted ? read_shift_value(job, "subspace_iterate") : 0.0;

    // -- sizes: n, p, q; a lowered p is stored at once --
    GLV glv;
    read_global_variables(job, glv, dv);
    std::int32_t n = glv[2];
    if (!run_context.inline_job) {
        // The column list itself is not needed and is released at once; the call is made for the
        // equation count n.
        std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_kcols(job, &n));
    }
    std::int32_t p = glv[8];
    const std::int32_t q = check_required_eigenvalues(&p, job, n);
    glv[8] = p;
    write_global_variables(job, glv, dv);
    const std::size_t qq = static_cast<std::size_t>(q) * static_cast<std::size_t>(q);
    std::vector<double> K_r(qq), M_r(qq), Q(qq);
    // With previous at zero every nonzero eigenvalue shows a change of 1 in the first step, so
    // convergence needs a comparison with a real earlier step.
    std::vector<double> lambda(static_cast<std::size_t>(q) + 1, 0.0), previous(static_cast<std::size_t>(q) + 1, 0.0);

    subspace_start_vectors(q, job, n);
    print_message("\n");

    // -- steps, at most the bound --
    const std::int32_t limit = subspace_step_limit();
    double parameter = 0.0;
    bool converged = false;
    for (std::int32_t step = 1; step <= limit; ++step) {
        print_messagef("%s%3ld", "Iteration Number: ", static_cast<long>(step));
        // The line printed so far has no line end, so it is flushed to be visible during the long
        // solve.
        std::fflush(stdout);
        Clock::time_point t0 = Clock::now();
        solve_vectors(job, memory_mb, q);
        times.step_solves += seconds_since(t0);
        t0 = Clock::now();
        reduce_k(K_r.data(), q, job, n);
        reduce_m(M_r.data(), q, job, n);
        times.step_vector_work += seconds_since(t0);
        if (jacobi_generalized(K_r.data(), M_r.data(), Q.data(), lambda.data(), q) < 0)
            stop_with_error("Matrix not positive definite");
        // Sorting before expand puts the vectors in the order of the eigenvalues, and lets
        // eigen_convergence compare equal ranks from step to step and treat the first p as the
        // wanted ones.
        sort_eigenpairs(lambda.data(), Q.data(), q);
        t0 = Clock::now();
        expand(Q.data(), q, job, n);
        times.step_vector_work += seconds_since(t0);
        times.steps = step;
        eigen_convergence(lambda.data(), previous.data(), p, q, &parameter, kSubspaceTolerance, glv);
        print_messagef("%s%e\n", "    Convergence Parameter: ", parameter);
        if (parameter <= kSubspaceTolerance) {
            converged = true;
            break;
        }
        print_message(shifted ? "\n   Current Approximations for Eigenvalues (after backshift):\n"
                              : "\n   Current Approximations for Eigenvalues:\n");
        // With a shift the iteration works on eigenvalues measured from sigma, so the output adds
        // it: sigma = 100 and lambda = 20 print 120. The stored lambda stays unshifted here,
        // because the convergence test uses it.
        for (std::int32_t i = 1; i <= q; ++i)
            print_messagef("   %3ld: %f\n", static_cast<long>(i), shifted ? sigma + lambda[static_cast<std::size_t>(i)]
                                                                        : lambda[static_cast<std::size_t>(i)]);
        print_message("\n");
    }
    if (!converged)
        stop_subspace_without_convergence(limit, parameter);

    // -- eigenvalues --
    print_message(shifted ? "\nEigenvalues (after backshift):\n" : "\nEigenvalues:\n");
    for (std::int32_t i = 1; i <= q; ++i) {
        if (shifted)
            lambda[static_cast<std::size_t>(i)] = sigma + lambda[static_cast<std::size_t>(i)];
        print_messagef("%3ld: %f\n", static_cast<long>(i), lambda[static_cast<std::size_t>(i)]);
    }
    // The parameter and GLV[11] come from the same changes and the same tolerance, so a converged
    // run has at least p settled values; this test guards that agreement.
    if (glv[11] < p)
        stop_with_error("unexpected error, program stopped");

    // -- mode shapes: one more solve, X = Xbar Q, mass-normalised --
    Clock::time_point t0 = Clock::now();
    // The last expand left right-hand sides with the mass in VECTORS; this solve turns them into
    // displacements again.
    solve_vectors(job, memory_mb, q);
    expand_nomass(Q.data(), q, job, n);
    normalize(q, job, n);
    times.final_solve_and_normalise = seconds_since(t0);

    // -- results --
    if (!run_context.inline_job) {
        make_results_dir(job);
        vectorsy_to_vectors(job);
        WriteDynEigvals(job, dv, q, lambda.data());
    } else {
        std::int64_t *mj = run_context.memjob;
        // An eigenvalue block of an earlier run is freed before its address is replaced. The new
        // block counts from 1 like lambda, with a zero at index 0.
        if (mj[memjob_slot::eigval_count] != 0)
            private_free(memjob_pointer<double>(mj, memjob_slot::eigval));
        auto *values = static_cast<double *>(private_calloc(static_cast<std::int64_t>(q) + 1, sizeof(double)));
        std::copy(lambda.begin() + 1, lambda.end(), values + 1);
        memjob_set_pointer(mj, memjob_slot::eigval, values);
        mj[memjob_slot::eigval_count] = q;
        // the mode-shape deflections read the vector table: it takes the
        // modes too (VECTORSY keeps them)
        copy_vector_set(job, "VECTORSY", "VECTORS", n, q, "subspace_iterate");
    }
    // GLV is written a second time because the iteration has set GLV[11] since the first write.
    write_global_variables(job, glv, dv);
    return 0;
}

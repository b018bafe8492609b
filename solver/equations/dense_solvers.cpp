// solver/equations/dense_solvers.cpp — solve_dense, the dense copy of the
// skyline store and the test solution.
//
// The dense factor lives in this file between the phases of one analysis
// (factorise once, solve any number of vector sets, release).  Vectors are
// read and written one slot per transfer through the vector-slot layer,
// which also serves in-memory jobs.
#include "solver/equations/dense_solvers.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "common/file_layer.h"
#include "common/memory.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/skyline_factor.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/stiffness_partitions.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/vector_slots.h"
#include "solver/frame/work_files.h"

namespace {

// Expands the packed skyline columns of the stiffness matrix into a full symmetric matrix and
// solves with it directly. solve_dense factorises in phase 11, replaces each vector slot by its
// solution in phase 12 and releases in phase 13, while phase 14 runs all three. The factor and its
// flag are shared between those calls, so phase 12 needs an earlier phase 11 with the same solver
// flag. The test solution takes its own dense copy, runs an iterative solve on the first load
// vector and then ends the run.
DenseMatrix dense_factor;             // the factor between phases 11 and 13
// Zero means that no factor is held; it is reset wherever the factor is freed, so a phase 12
// without a factor is refused.
std::int32_t factor_solver_flag = 0;  // the flag it was made with

DenseMatrix dense_copy(const char *job, std::int32_t memory_mb, std::int32_t *n_out)
{
    std::int32_t n = 0;
    std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_kcols(job, &n));
    // The matrix starts zeroed, which matters because the skyline store holds no entries above the
    // top of a column and those must read as 0.
    DenseMatrix a = new_dense_matrix(n, n);
    read_skyline_to_dense(job, a, kcols.get(), n, memory_mb);
    *n_out = n;
    return a;
}

} // namespace

// Each column is stored from its diagonal upwards, and kcols[j] is the 1-based place of the
// diagonal of column j. The entry after the last column is needed too, since column heights come
// from differences of neighbours.
void read_skyline_store_to_dense(SkylineStore &store, DenseMatrix &dense, const std::int32_t *kcols,
                                 std::int32_t n, std::int32_t memory_mb)
{
    const SkylineBlockTable blocks = make_skyline_blocks(kcols, factor_block_budget(memory_mb), n);
    std::vector<double> buffer;
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        const SkylineBlock &blk = blocks[b];
        print_messagef("block %ld (of %ld)\n", static_cast<long>(b), static_cast<long>(blocks.size() - 1));
        buffer.resize(static_cast<std::size_t>(blk.length));
        store.read(blk.offset, blk.length, buffer.data());
        for (std::int32_t j = blk.first; j <= blk.last; ++j) {
            // The topmost stored row of the column. With kcols[3] = 4 and kcols[4] = 6, column 3
            // has two entries and top = 4 - 6 + 3 + 1 = 2, so rows 2 and 3 are stored.
            const std::int32_t top = kcols[j] - kcols[j + 1] + j + 1;
            // Place of the diagonal within this block's buffer. In the same example with offset 0
            // it is 3, so buffer[3] is entry (3, 3) and buffer[4] is entry (2, 3).
            const std::int64_t dj = kcols[j] - 1 - blk.offset;
            for (std::int32_t r = top; r <= j; ++r) {
                const double v = buffer[static_cast<std::size_t>(dj + (j - r))];
                dense[r - 1][j - 1] = v;
                // Both triangles are filled because test_solve multiplies with full rows; the
                // factorisations would manage with the lower one.
                dense[j - 1][r - 1] = v;
            }
        }
    }
}

int read_skyline_to_dense(const char *job, DenseMatrix &dense, const std::int32_t *kcols, std::int32_t n,
                          std::int32_t memory_mb)
{
    std::FILE *stream = run_context.inline_job ? nullptr : open_stiffness_file(job, 1);
    {
        // The inner scope ends the store before its stream is closed. An inline job has no file,
        // and the store then gets a null stream.
        PartitionSkylineStore store(stream);
        read_skyline_store_to_dense(store, dense, kcols, n, memory_mb);
    }
    if (stream != nullptr)
        std::fclose(stream);
    return 0;
}

int solve_dense(const char *job, std::int32_t memory_mb, std::int32_t solver_flag, std::int32_t phase,
                std::int32_t load_flag, std::int32_t count)
{
    if (phase == 11 || phase == 14) {
        print_message("\nLoesung des Gleichungssystems\n");
        std::int32_t n = 0;
        // Replaces any factor still held from an earlier call.
        dense_factor = dense_copy(job, memory_mb, &n);
        // the skyline's rule: a pivot that kept no more than a tiny share of
        // its diagonal belongs to a free motion and stops the run with the
        // skyline's pivot line, the equation 1-based
        PivotFailure failure;
        int refused = 0;
        if (solver_flag == 1)
            refused = dense_cholesky_pivots(dense_factor, kSingularPivotRatio, &failure.equation, &failure.pivot);
        else if (solver_flag == 2)
            refused = dense_ldlt_pivots(dense_factor, kSingularPivotRatio, &failure.equation, &failure.pivot);
        else
            stop_with_error("wrong SolverFlag");
        if (refused != 0) {
            // A refused factorisation leaves the matrix partly overwritten, so it is dropped
            // before the stop.
            free_dense_matrix(dense_factor);
            factor_solver_flag = 0;
            failure.equation += 1;
            stop_with_error(report_pivot_failure(job, failure));
        }
        // Set after the factorisation has succeeded, which makes the flag proof of a usable
        // factor.
        factor_solver_flag = solver_flag;
    }
    if (phase == 12 || phase == 14) {
        FileHandle handle = kNoHandle;
        GLV glv;
        if (load_flag == 15) {
            print_message("\nLoesung des Gleichungssystems\n");
            read_global_variables(job, glv, run_context.data_version);
            // For load vectors the count comes from the global variables and the caller's argument
            // is overwritten; with load flag 16 the caller's count stands.
            count = glv[7];
            handle = open_loads_file(job);
        } else if (load_flag == 16) {
            read_global_variables(job, glv, run_context.data_version);
            handle = open_vectors_file(job);
        } else {
            stop_with_error("wrong LoadFlag");
        }
        HandleGuard guard(handle);
        std::int32_t n = 0;
        if (run_context.inline_job) {
            n = glv[2];
        } else {
            // The table is read just for the equation count n and is freed at the end of this
            // scope.
            std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_kcols(job, &n));
        }
        // The two factor layouts differ, so solving with the other flag would give wrong numbers
        // without any message. The size test likewise catches a factor made for another system.
        if ((solver_flag != 1 && solver_flag != 2) || factor_solver_flag != solver_flag || dense_factor.rows != n)
            stop_with_error("wrong SolverFlag");
        // Slots are 1-based and entry 0 is unused, while the solvers are 0-based: slot[1] becomes
        // x[0] and goes back to slot[1] after the solve.
        std::vector<double> slot(static_cast<std::size_t>(n) + 1);
        DenseVector x(static_cast<std::size_t>(n));
        for (std::int32_t k = 1; k <= count; ++k) {
            if (load_flag == 15)
                read_load_slot(handle, k, n, slot.data());
            else
                read_vector_slot(handle, k, n, slot.data());
            x.assign(slot.begin() + 1, slot.end());
            // x is both right-hand side and result, which both solve routines permit.
            if (solver_flag == 1)
                dense_cholesky_solve(dense_factor, x, x);
            else
                dense_ldlt_solve(dense_factor, x, x);
            std::copy(x.begin(), x.end(), slot.begin() + 1);
            // The solution goes back into the slot its right-hand side came from, so running phase
            // 12 again on the same file would take solutions as loads.
            if (load_flag == 15)
                write_load_slot(handle, k, n, slot.data());
            else
                write_vector_slot(handle, k, n, slot.data());
        }
        if (!run_context.inline_job)
            make_results_dir(job);
        // Closed explicitly, ahead of the guard's scope end, so that the loads file is no longer
        // held open here when loads_to_displs runs.
        guard.close();
        if (phase == 14 && load_flag == 15) {
            loads_to_displs(job);
            free_dense_matrix(dense_factor);
            factor_solver_flag = 0;
            return 0;
        }
    }
    if (phase == 13 || phase == 14) {
        free_dense_matrix(dense_factor);
        factor_solver_flag = 0;
    }
    return 0;
}

// Picks the equation whose value test_solve prints: the third freedom of node 200 if the model has
// it, otherwise the last equation n.
std::int32_t test_watched_equation(const char *job, std::int32_t n)
{
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    const std::int32_t nodes = glv[1];
    if (nodes >= 200) {
        std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist(read_freelist(job, nodes, 1, run_context.data_version));
        const std::vector<std::int32_t> renumbered = read_renumbered_nodes(job, nodes, run_context.data_version);
        const std::int32_t internal = renumbered[200];
        // the third freedom of the node: a node with fewer has none to watch
        if (internal >= 1 && internal <= nodes && freelist[internal].first_equation > 0 &&
            count_node_freedoms(freelist[internal]) >= 3) {
            // The equations of a node follow each other, so a first equation of 598 gives 600; if
            // n were 599 the function would fall back to n.
            const std::int32_t eq = freelist[internal].first_equation + 2;
            if (eq <= n)
                return eq;
        }
    }
    return n;
}

// Conjugate gradients without preconditioning, for a symmetric matrix. With a = 2 and b = 4, rr =
// 16 and pq = 4 * 8 = 32, so alpha = 0.5, x = 2 and the residual is 0; the next pass finds pq = 0
// and leaves. b must not be the same vector as x, which is cleared before b is copied.
void test_solve(const DenseMatrix &a, const DenseVector &b, DenseVector &x, std::int32_t watched,
                std::int32_t iterations)
{
    const std::size_t n = b.size();
    x.assign(n, 0.0);
    // As x starts at 0, the first residual and the first search direction are both b itself.
    DenseVector r = b, p = b, q(n);
    double rr = 0.0;
    for (double v : r)
        rr += v * v;
    for (std::int32_t j = 1; j <= iterations; ++j) {
        double pq = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            double s = 0.0;
            for (std::size_t k = 0; k < n; ++k)
                s += a[static_cast<std::int32_t>(i)][k] * p[k];
            q[i] = s;
            pq += p[i] * s;
        }
        // an exactly converged system has nothing left to do
        if (pq == 0.0)
            break;
        const double alpha = rr / pq;
        double rr_new = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
            rr_new += r[i] * r[i];
        }
        // Makes the next direction conjugate to the last one; it needs the old rr, which is
        // therefore replaced at the end of the pass.
        const double beta = rr_new / rr;
        for (std::size_t i = 0; i < n; ++i)
            p[i] = r[i] + beta * p[i];
        // Prints in passes 1, 11, 21 and so on; the al value is the squared residual from before
        // this step.
        if (j % 10 == 1) {
            const double watched_value =
                watched >= 1 && static_cast<std::size_t>(watched) <= n ? x[static_cast<std::size_t>(watched - 1)] : 0.0;
            std::printf("%d u[%d]:%.20f  al:%.1f  s:%.4f\n", j, watched, watched_value, rr, beta);
            std::fflush(stdout);
        }
        rr = rr_new;
    }
}

void test_solution(const char *job, std::int32_t memory_mb)
{
    print_message("\nTest-Loesung des Gleichungssystems\n");
    std::int32_t n = 0;
    DenseMatrix a = dense_copy(job, memory_mb, &n);
    std::vector<double> slot(static_cast<std::size_t>(n) + 1);
    {
        // The scope closes the loads file before the long solve starts. Just the first load vector
        // is tested.
        HandleGuard handle(open_loads_file(job));
        read_load_slot(handle.fd, 1, n, slot.data());
    }
    const DenseVector b(slot.begin() + 1, slot.end());
    DenseVector x;
    test_solve(a, b, x, test_watched_equation(job, n));
    free_dense_matrix(a);
    // Ends the run on purpose: the solution is not stored, and the printed progress is the result
    // of the test.
    stop_with_error("End Test");
}

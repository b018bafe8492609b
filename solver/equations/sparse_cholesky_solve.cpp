// solver/equations/sparse_cholesky_solve.cpp — solve_SparseCholesky: the
// budget and the block plan of the factor, the two passes over the groups
// of vectors with their workers, the contact unit loads and CONTDEFL, and
// the final big-endian form of the solved loads.
//
// Every transfer moves one whole block of the factor or one segment of a
// vector; the factor is read once per block and pass, a vector once per
// block, group and pass, and only in the rows the block touches.
#include "solver/equations/sparse_cholesky_solve.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/file_names.h"
#include "common/memory.h"
#include "platform/file_open.h"
#include "platform/steady_clock.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/sparse_cholesky_io.h"
#include "solver/equations/sparse_cholesky_kernels.h"
#include "solver/equations/worker_pool.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/progress.h"
#include "solver/frame/run_context.h"

namespace {

// Solves the factored system for a set of right-hand sides in place, from files or from the memory
// arrays of an inline job. The entry point checks the factor's size against its envelope and opens
// the vectors; the block driver then fixes a buffer size, cuts the columns into blocks and
// finishes the forward pass over all blocks before the backward pass begins, which needs the
// complete forward result. Both passes work through one SolveState, whose block fields must be set
// before a group is solved. Conversion and the move to the result folder come last, because the
// passes compute on values in native byte order.
const char *const kRoutine = "solve_SparseCholesky";
// One pool run handles one group, so 120 vectors are worked as 50, 50 and 20; the group buffer is
// sized for a full group even when fewer vectors remain.
constexpr int kGroupVectors = 50;
constexpr double kMB = 1048576.0;

std::string stiff_path(const char *job, const char *key)
{
    std::string path;
    make_stiff_filename(path, job, key, run_context.data_version);
    return path;
}

// The equation of freedom i (0 ux, 1 uy, 2 uz) of an entry: its first
// equation plus its active freedoms before i; 0 when i is not active.
std::int32_t contact_equation(const FreelistEntry &entry, int i)
{
    if (entry.codes[i] == 0)
        return 0;
    // With codes {1, 0, 1} and first equation 7, ux gives 7 and uz gives 7 + 1 = 8, because the
    // inactive uy takes no equation number.
    std::int32_t e = entry.first_equation;
    for (int k = 0; k < i; ++k)
        if (entry.codes[k] != 0)
            ++e;
    return e;
}

// What the passes share.
struct SolveState {
    const SparseEnvelope *env = nullptr;
    std::int32_t n = 0;
    std::int32_t c = 0;
    std::int32_t kind = 1;
    // The limit counts doubles, not bytes; plan_solve_blocks cuts by it and read_factor_block
    // checks against it before filling the buffer.
    std::int64_t S = 0;                  // factor buffer, values
    std::vector<std::int32_t> starts;    // first column of each block, n + 1 at the end
    double *factor = nullptr;
    const double *inline_factor = nullptr;   // memjob slot 218, 1-based
    double *inline_vectors = nullptr;        // memjob slot 194
    // The handles belong to the caller, which opens and closes them; the inline pointers, where
    // set, take precedence over them.
    FileHandle factor_file = kNoHandle, vector_file = kNoHandle;
    // It is filled for kind 2 and stays empty otherwise, so any index into it has to come after a
    // test of the kind.
    std::vector<std::int32_t> first_nonzero;   // contacts: [1 .. c]
    WorkerPool *pool = nullptr;
    int T = 1;
    // the block and group being worked
    std::int32_t s = 0, e = 0, F = 0;
    // R is both the length of a segment and the distance between two vectors in group, so the
    // group buffer can be allocated only after block_rows has set it.
    std::int64_t R = 0;
    double *group = nullptr;
    std::int32_t j0 = 1, count = 0;
    // The calling thread fills these flags before the pool starts; the workers just read them, so
    // no lock is needed.
    bool needed[kGroupVectors] = {};
};

// Packs columns greedily until the next one would exceed S values. With heights 1, 2, 3, 2 and S =
// 5, columns 1 and 2 take 3 values and column 3 would make 6, so the blocks are 1..2 and 3..4 and
// starts becomes 1, 3, 5. The closing n + 1 lets run_pass derive the end of a block as the next
// start minus 1.
void plan_solve_blocks(SolveState &st)
{
    const SparseEnvelope &env = *st.env;
    const std::int32_t n = st.n;
    std::int32_t s = 1;
    while (s <= n) {
        st.starts.push_back(s);
        // With S = 6 the same heights give 1..3 and then column 4 alone. This last column is not
        // compared with S here; read_factor_block catches it if it is too tall.
        if (s == n)
            break;   // the final one-column block
        std::int64_t sum = env.heights[static_cast<std::size_t>(s)];
        if (sum > st.S)
            stop_with_error("not enough memory");
        std::int32_t e = s;
        while (e < n && sum + env.heights[static_cast<std::size_t>(e) + 1] <= st.S) {
            ++e;
            sum += env.heights[static_cast<std::size_t>(e)];
        }
        // A block that begins before column n must hold at least two columns, so the run stops
        // when two neighbouring columns do not fit together, even if each would fit alone.
        if (e == s)
            stop_with_error("not enough memory");
        s = e + 1;
    }
    st.starts.push_back(n + 1);
}

// Fills the factor buffer with columns s .. e packed from index 0, which is why the kernels
// subtract the address of column s. It relies on s and e being set and on addresses having an
// entry for n + 1.
void read_factor_block(SolveState &st)
{
    const SparseEnvelope &env = *st.env;
    const std::int64_t from = env.addresses[static_cast<std::size_t>(st.s)];
    const std::int64_t values = env.addresses[static_cast<std::size_t>(st.e) + 1] - from;
    if (values > st.S)
        stop_with_error("unexpected block size error");
    if (st.inline_factor != nullptr) {
        // The addresses count from 0 while the memory array starts at index 1, hence the extra 1.
        std::memcpy(st.factor, st.inline_factor + from + 1, sizeof(double) * static_cast<std::size_t>(values));
        return;
    }
    if (handle_seek(st.factor_file, 8 * from, SEEK_SET) != 8 * from)
        stop_with_error("unexpected error seeking stiff file");
    if (spchol_read_doubles(st.factor_file, st.factor, values) != 8 * values)
        stop_with_error("unexpected error reading stiff file");
}

// Finds the topmost row reached by any column of the block. For columns 3 and 4 with heights 3 and
// 2 the tops are 1 and 3, so F = 1 and R = 4: the segment also holds rows above s, which the
// kernels read or update.
void block_rows(SolveState &st)
{
    const SparseEnvelope &env = *st.env;
    std::int32_t F = st.s;
    for (std::int32_t c = st.s; c <= st.e; ++c)
        F = std::min(F, c - env.heights[static_cast<std::size_t>(c)] + 1);
    st.F = F;
    st.R = st.e - F + 1;
}

// Rows F .. e of vector k into or out of its slot of the group.
void move_segment(SolveState &st, std::int32_t k, double *slot, bool write)
{
    // Vectors lie one after another with n values each. For n = 4, k = 2 and F = 3 the segment
    // starts at value 4 + 2 = 6, or byte 48. The cast comes before the multiplication so that
    // large k times n does not overflow 32 bits.
    const std::int64_t first = static_cast<std::int64_t>(k - 1) * st.n + (st.F - 1);
    if (st.inline_vectors != nullptr) {
        double *v = st.inline_vectors + first;
        if (write)
            std::memcpy(v, slot, sizeof(double) * static_cast<std::size_t>(st.R));
        else
            std::memcpy(slot, v, sizeof(double) * static_cast<std::size_t>(st.R));
        return;
    }
    if (handle_seek(st.vector_file, 8 * first, SEEK_SET) != 8 * first)
        stop_with_error("unexpected error seeking loads file");
    if (write) {
        if (spchol_write_doubles(st.vector_file, slot, st.R) != 8 * st.R)
            stop_with_error("unexpected error writing loads file");
    } else if (spchol_read_doubles(st.vector_file, slot, st.R) != 8 * st.R) {
        stop_with_error("unexpected error reading loads file");
    }
}

// Takes the current block through all vectors, group by group: load the segments, solve them in
// parallel, store them. File access stays on the calling thread, because a seek and the transfer
// after it share one file position.
void solve_groups(SolveState &st, bool forward)
{
    struct Task {
        SolveState &st;
        bool forward;
        void operator()(int t)
        {
            const SparseEnvelope &env = *st.env;
            // With T = 4 and 10 vectors, worker 1 takes slots 1, 5 and 9. No slot has two workers
            // and the factor is read-only here, so the workers do not write to the same data.
            for (int i = t; i < st.count; i += st.T) {
                if (!st.needed[i])
                    continue;
                double *x = st.group + static_cast<std::int64_t>(i) * st.R;
                if (forward)
                    spchol_forward_column(env.addresses.data(), env.heights.data(), x, st.factor, st.s, st.e, st.F);
                else
                    spchol_backward_column(env.addresses.data(), env.heights.data(), x, st.factor, st.s, st.e, st.F);
            }
        }
    } task{st, forward};
    for (st.j0 = 1; st.j0 <= st.c; st.j0 += kGroupVectors) {
        st.count = std::min(kGroupVectors, st.c - st.j0 + 1);
        for (int i = 0; i < st.count; ++i) {
            const std::int32_t k = st.j0 + i;
            // a contact vector is zero above its first nonzero equation, and
            // so is its forward solution
            st.needed[i] = !forward || st.kind != 2 || st.first_nonzero[static_cast<std::size_t>(k)] == 0 ||
                           st.first_nonzero[static_cast<std::size_t>(k)] <= st.e;
        }
        for (int i = 0; i < st.count; ++i)
            if (st.needed[i])
                move_segment(st, st.j0 + i, st.group + static_cast<std::int64_t>(i) * st.R, false);
        // The write-back below depends on run returning after the workers have finished the group.
        st.pool->run(task);
        for (int i = 0; i < st.count; ++i)
            if (st.needed[i])
                move_segment(st, st.j0 + i, st.group + static_cast<std::int64_t>(i) * st.R, true);
    }
}

// Visits the blocks in rising order for the forward pass and falling order for the backward pass;
// each block builds on rows finished by those before it, so the order cannot change. Inside the
// loop s and e must precede the factor read and the row range, and the row range must precede the
// allocation.
void run_pass(SolveState &st, bool forward)
{
    const std::int32_t blocks = static_cast<std::int32_t>(st.starts.size()) - 1;
    for (std::int32_t i = 0; i < blocks; ++i) {
        // With 3 blocks the forward pass visits 1, 2, 3 and the backward pass 3, 2, 1.
        const std::int32_t b = forward ? i + 1 : blocks - i;
        print_messagef("Block: %d/%d\n", b, blocks);
        report_progress();
        st.s = st.starts[static_cast<std::size_t>(b) - 1];
        st.e = st.starts[static_cast<std::size_t>(b)] - 1;
        read_factor_block(st);
        block_rows(st);
        // The buffer is allocated per block because R differs from block to block; it is released
        // at the end of the iteration, so the pointer in the state is cleared first.
        std::unique_ptr<double[], PrivateBlockFree> group(
            static_cast<double *>(private_calloc(kGroupVectors * st.R, sizeof(double))));
        st.group = group.get();
        // The factor 400 is 50 vectors times 8 bytes per value.
        if (forward)
            print_messagef("Loadblock MB: %.1f\n", 400.0 * static_cast<double>(st.R) / kMB);
        solve_groups(st, forward);
        st.group = nullptr;
    }
}

// The n values of vector k (native order) of the vector file.
void read_vector(FileHandle fd, std::int32_t k, std::int32_t n, double *v)
{
    const std::int64_t at = 8 * static_cast<std::int64_t>(k - 1) * n;
    if (handle_seek(fd, at, SEEK_SET) != at)
        stop_with_error("unexpected error seeking loads file");
    if (spchol_read_doubles(fd, v, n) != 8 * static_cast<std::int64_t>(n))
        stop_with_error("unexpected error reading loads file");
}

} // namespace

// Solves for row c by subtracting the products of column c with the rows top .. c - 1 and dividing
// by the diagonal, which is stored first in the column. Columns must rise, because those rows have
// to be final already; the ones above s were finished by earlier blocks. For U = [[2, 1], [0, 3]]
// and b = (4, 11) this gives y1 = 4 / 2 = 2 and y2 = (11 - 1 * 2) / 3 = 3.
void spchol_forward_column(const std::int64_t *addresses, const std::int32_t *heights, double *x,
                           const double *factor, std::int32_t s, std::int32_t e, std::int32_t F)
{
    for (std::int32_t c = s; c <= e; ++c) {
        const SpcholColumn col{factor + (addresses[c] - addresses[s]), c};
        const std::int64_t top = c - heights[c] + 1;
        // The sum is gathered in eight partial sums and reduced to one value afterwards; they
        // start from zero for every column.
        double lanes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        spchol_accumulate_ascending(lanes, col, x, F, top, c);
        x[c - F] = (x[c - F] - spchol_reduce(lanes)) / col.base[0];
    }
}

// Works by columns instead of rows: once x at c is final, its share is taken out of the rows
// above. Columns must fall, because row c is complete only after all later columns have been
// applied. Continuing from y = (2, 3) with the same U gives x2 = 3 / 3 = 1 and x1 = (2 - 1 * 1) /
// 2 = 0.5.
void spchol_backward_column(const std::int64_t *addresses, const std::int32_t *heights, double *x,
                            const double *factor, std::int32_t s, std::int32_t e, std::int32_t F)
{
    for (std::int32_t c = e; c >= s; --c) {
        const double *col = factor + (addresses[c] - addresses[s]);
        const std::int64_t top = c - heights[c] + 1;
        const double xc = x[c - F] / col[0];
        x[c - F] = xc;
        // A column runs from its diagonal upward, so row top sits at col + (c - top) while it sits
        // at x + (top - F) in the segment. The length c - top leaves out the diagonal, which the
        // division has used.
        spchol_axpy_descending(x + (top - F), col + (c - top), xc, c - top);
    }
}

// Between 256 and 512 MB the share rises linearly, so the budget has no jump: P = 384 gives 96 +
// 96 * 128 / 256 = 144 MB, and P = 512 gives 128 + 128 = 256 MB, the same as 0.5 P.
std::uint64_t GetPossibleBytes_Solve1_SparseCholesky()
{
    const double P = solver_options.physmb;
    double U;
    if (P <= 256.0)
        U = 0.25 * P;
    else if (P <= 512.0)
        U = 0.25 * P + (0.5 * P - 0.25 * P) * (P - 256.0) / 256.0;
    else
        U = 0.5 * P;
    print_messagef("\nPhysical Mb RAM: %.1f\nUsed     Mb RAM: %.1f\n\n", P, U);
    // The cap keeps the byte count below 2^32. It is applied after the message, so the printed
    // figure can be larger than the returned budget.
    if (U > 4095.9999532699585)
        U = 4095.9999532699585;
    // Written as a negation so that a NaN also yields 0, as zero and negative values do.
    if (!(U > 0.0))
        return 0;
    return static_cast<std::uint64_t>(U * kMB);
}

// Has to run before contact_dof_table and SetContactLoadvector, which use the node numbers as
// array indices without a check. Records count from 1.
void check_contact_nodes(std::int32_t count, const ContactRecord *contacts, std::int32_t nodes)
{
    for (std::int32_t k = 1; k <= count; ++k)
        for (const std::int32_t node : {contacts[k].node1, contacts[k].node2})
            if (node <= 0 || node > nodes) {
                char text[200];
                std::snprintf(text, sizeof text, "contact element %d refers to node %d outside the model (1 .. %d),",
                              k, node, nodes);
                stop_with_error_named(text, "SetContactLoadvector");
            }
}

std::vector<std::int32_t> contact_dof_table(std::int32_t count, const ContactRecord *contacts,
                                            const FreelistEntry *freelist, const std::int32_t *renumbered)
{
    // Entry 0 stays unused. Contact 2, second node, uy lands at 6 * 1 + 3 * 1 + 1 + 1 = 11.
    std::vector<std::int32_t> table(6 * static_cast<std::size_t>(count) + 1, 0);
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::int32_t nodes[2] = {contacts[k].node1, contacts[k].node2};
        for (int side = 0; side < 2; ++side) {
            const FreelistEntry &entry = freelist[renumbered[nodes[side]]];
            for (int i = 0; i < 3; ++i)
                table[6 * static_cast<std::size_t>(k - 1) + 3 * side + i + 1] = contact_equation(entry, i);
        }
    }
    return table;
}

// The caller must clear the vector first, since values are added to what it holds.
void SetContactLoadvector(double *vector, const ContactRecord &record, const FreelistEntry *freelist,
                          const std::int32_t *renumbered)
{
    const std::int32_t nodes[2] = {record.node1, record.node2};
    const double *directions[2] = {record.direction1, record.direction2};
    for (int side = 0; side < 2; ++side) {
        const FreelistEntry &entry = freelist[renumbered[nodes[side]]];
        for (int i = 0; i < 3; ++i) {
            const double v = directions[side][i];
            // Zero components are passed over before the equation is looked up, so a freedom
            // outside the system is acceptable as long as the contact direction has no part in it.
            if (v == 0.0)
                continue;
            const std::int32_t e = contact_equation(entry, i);
            if (e == 0)
                stop_with_error_named("unexpected error in", "SetContactLoadvector");
            // Adding instead of assigning keeps both contributions when the two nodes lead to the
            // same equation.
            vector[e - 1] += v;
        }
    }
}

void write_contact_loadvectors(const char *job, std::int32_t count, const ContactRecord *contacts, std::int32_t n,
                               const FreelistEntry *freelist, const std::int32_t *renumbered,
                               std::vector<std::int32_t> &first_nonzero, FileHandle file)
{
    (void)job;
    first_nonzero.assign(static_cast<std::size_t>(count) + 1, 0);
    // One work vector serves all contacts, so it is cleared at the start of each round; otherwise
    // the loads of the previous contact would remain.
    std::vector<double> v(static_cast<std::size_t>(n), 0.0);
    for (std::int32_t k = 1; k <= count; ++k) {
        std::fill(v.begin(), v.end(), 0.0);
        SetContactLoadvector(v.data(), contacts[k], freelist, renumbered);
        // The search looks at the summed values, so contributions that cancel to zero do not count
        // as the first nonzero equation.
        for (std::int32_t e = 1; e <= n; ++e)
            if (v[static_cast<std::size_t>(e) - 1] != 0.0) {
                first_nonzero[static_cast<std::size_t>(k)] = e;
                break;
            }
        const std::int64_t at = 8 * static_cast<std::int64_t>(k - 1) * n;
        if (handle_seek(file, at, SEEK_SET) != at)
            stop_with_error("unexpected error seeking load file");
        // The full n values are written, zeros included, because the forward pass may skip the
        // upper rows and the backward pass reads them later.
        if (spchol_write_doubles(file, v.data(), n) != 8 * static_cast<std::int64_t>(n))
            stop_with_error("unexpected error writing load file");
    }
}

void handle_fileopen_sequential(FileHandle &handle, const std::string &path, FileAccess access,
                                FileCreation creation)
{
    handle = platform_open_exclusive(path.c_str(), access, creation);
    // The failed value is replaced before the stop, so the caller's variable is left at kNoHandle.
    if (handle < 0) {
        handle = kNoHandle;
        const std::string text = "can't open " + path;
        stop_with_error_named(text.c_str(), "handle_fileopen_sequential");
    }
    platform_advise_sequential(handle);
}

// Expects the solved vector to be converted already and LOADS to be closed; a true return from the
// inline branch means there is no file to move.
void loads_to_linb_displs(const char *job, std::int32_t load_case)
{
    if (loads_to_inline_displs())
        return;
    std::string target;
    make_linbresult_filename(target, job, load_case, "DISPLS", run_context.data_version);
    move_file(stiff_path(job, "LOADS"), target);
}

// For kind 2 the unit loads must be written before the passes, as they are the right-hand sides.
// The factor buffer is sized next, and conversion follows once both passes are complete.
int solve_SparseCholesky_blocks(const char *job, const SparseEnvelope &env, std::int32_t nodes, std::int32_t c,
                                FileHandle factor_file, FileHandle vector_file, FileHandle contdefl_file,
                                std::int32_t kind, const ContactRecord *contacts)
{
    SolveState st;
    st.env = &env;
    st.n = env.n;
    st.c = c;
    st.kind = kind;
    st.factor_file = factor_file;
    st.vector_file = vector_file;
    st.T = sparse_worker_count();
    const std::int32_t n = env.n;
    // The address after the last column equals the number of values in the whole factor.
    const std::int64_t total = env.addresses[static_cast<std::size_t>(n) + 1];
    if (run_context.inline_job) {
        st.inline_factor = memjob_pointer<const double>(run_context.memjob, memjob_slot::spchol_values);
        st.inline_vectors = memjob_pointer<double>(run_context.memjob, memjob_slot::loads_block);
        if (st.inline_vectors == nullptr && c > 0)
            stop_with_error("unexpected error reading loads file");
    }

    // contacts: the unit loads and the table of their freedoms
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist;
    std::vector<std::int32_t> renumbered, table;
    if (kind == 2) {
        if (run_context.inline_job)
            stop_with_error("inline job for contact not supported at moment");
        freelist.reset(read_freelist(job, nodes, 1, run_context.data_version));
        renumbered = read_renumbered_nodes(job, nodes, run_context.data_version);
        // The check stands between reading the contacts and the first use of their node numbers as
        // indices.
        check_contact_nodes(c, contacts, nodes);
        table = contact_dof_table(c, contacts, freelist.get(), renumbered.data());
        write_contact_loadvectors(job, c, contacts, n, freelist.get(), renumbered.data(), st.first_nonzero,
                                  vector_file);
    }

    // the budget of the factor buffer
    const std::uint64_t fixed = 16ULL * static_cast<std::uint64_t>(n) +
                                (kind == 2 ? 16ULL * static_cast<std::uint64_t>(nodes < 0 ? 0 : nodes) : 0ULL);
    const std::uint64_t possible = GetPossibleBytes_Solve1_SparseCholesky();
    // The comparison guards the unsigned subtraction, which would wrap to a huge budget if the
    // fixed part exceeded the allowance.
    const std::uint64_t available = fixed < possible ? possible - fixed : 0;
    if (solver_options.debug) {
        std::printf("AllocatedBytes:%" PRIu64 "\nPossibleBytes:%" PRIu64 "\nAvailableBytes:%" PRIu64 "\n", fixed,
                    possible, available);
        std::fflush(stdout);
    }
    // Bytes become values here, and the buffer is not made larger than the whole factor; if
    // everything fits, a single block is planned.
    std::int64_t S = static_cast<std::int64_t>(std::min<std::uint64_t>(available / 8, static_cast<std::uint64_t>(total)));
    if (S > 0) {
        // the largest block the heap provides, counted up to 10^9 bytes
        const std::uint64_t asked = std::min<std::uint64_t>(8ULL * static_cast<std::uint64_t>(S), 1000000000ULL);
        const std::uint64_t heap = std::min<std::uint64_t>(probe_largest_block(asked), 1000000000ULL);
        // Because the probe is capped, S ends at no more than 10^9 / 8 = 125,000,000 values, even
        // with a larger budget.
        S = std::min<std::int64_t>(S, static_cast<std::int64_t>(heap / 8));
    }
    st.S = S;
    if (solver_options.debug) {
        std::printf("StiffSizeNum:%" PRId64 "\n", S);
        std::fflush(stdout);
    }
    plan_solve_blocks(st);
    const std::int32_t blocks = static_cast<std::int32_t>(st.starts.size()) - 1;
    if (solver_options.debug) {
        std::printf("NumStiffBlocks:%d\n", blocks);
        std::fflush(stdout);
    }
    std::unique_ptr<double[], PrivateBlockFree> factor(
        static_cast<double *>(private_calloc(std::max<std::int64_t>(S, 1), sizeof(double))));
    st.factor = factor.get();
    // Each block reports once in each pass, hence twice the number of blocks.
    start_progress_phase(run_context.share_solve, 2 * blocks);

    {
        // One pool serves both passes, and its scope ends before the factor buffer its workers
        // read is released.
        WorkerPool pool(st.T);
        st.pool = &pool;
        run_pass(st, true);
        run_pass(st, false);
    }
    // The factor is no longer needed, so its memory is given back before the conversion vectors
    // are allocated.
    factor.reset();

    // Inline results and the vectors of kind 3 stay in native order and skip this step.
    if (!run_context.inline_job && (kind == 1 || kind == 2)) {
        std::vector<double> v(static_cast<std::size_t>(n) + 1, 0.0);
        std::vector<double> row(kind == 2 ? 6 * static_cast<std::size_t>(c) + 1 : 0, 0.0);
        for (std::int32_t k = 1; k <= c; ++k) {
            read_vector(vector_file, k, n, v.data() + 1);
            if (kind == 1) {
                // the solved loads become big-endian, as every displacement file is
                handle_writepart0(vector_file, static_cast<std::int64_t>(k - 1) * n, n, v.data() + 1);
            } else {
                // Equation numbers count from 1 and v is filled from index 1 to match; a freedom
                // without an equation has table value 0 and gets displacement 0.
                for (std::size_t q = 1; q < row.size(); ++q)
                    row[q] = table[q] > 0 ? v[static_cast<std::size_t>(table[q])] : 0.0;
                // A row holds 6 c values, so with c = 3 the row of contact 2 starts at value 18.
                handle_writepart(contdefl_file, static_cast<std::int64_t>(k - 1) * 6 * c, 6 * static_cast<std::int64_t>(c),
                                 row.data());
            }
        }
    }
    return 0;
}

// Validates its arguments and input files, picks the vector source by kind and hands over to
// solve_SparseCholesky_blocks. Results are moved after all handles are closed.
int solve_SparseCholesky(const char *job, std::int32_t result_type, std::int32_t kind, std::int32_t vectors,
                         std::int32_t load_case)
{
    const std::int64_t start = platform_elapsed_ms();
    std::unique_ptr<ContactRecord[], PrivateBlockFree> contacts;
    std::int32_t contact_count = 0;
    switch (kind) {
    case 1: print_message("\nEinsetzen der Lasten in das Gleichungssystem\n"); break;
    case 3: print_message("\nSolve\n"); break;
    case 2:
        // CONTINFO is a file of the stiff folder, which an inline job has not
        if (run_context.inline_job)
            stop_with_error("inline job for contact not supported at moment");
        contacts.reset(ReadContinfo(job, &contact_count, run_context.data_version));
        print_messagef("\nErmittlung der Einflusszahlen fuer %d Kontaktelemente\n", contact_count);
        break;
    default: stop_with_error_named("Unexpected error,", kRoutine);
    }
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    if (result_type != 1 && result_type != 4)
        stop_with_error_named("Unexpected error,", kRoutine);
    if (!run_context.inline_job) {
        // The result folder is prepared before the solve, ahead of the move at the end.
        if (result_type == 1)
            make_results_dir(job);
        else
            make_linbresults_loadcase_dir(job, load_case);
    }
    const SparseEnvelope env = read_sparse_envelope(job, {{"GLV[2]", glv[2]}}, kRoutine);
    const std::int64_t total = env.addresses[static_cast<std::size_t>(env.n) + 1];
    HandleGuard factor(kNoHandle);
    if (!run_context.inline_job) {
        const std::string path = stiff_path(job, "GLOBAL_K_SPCHOL");
        handle_fileopen_sequential(factor.fd, path, FileAccess::read, FileCreation::open_existing);
        // the factor of another set-up, or one cut short, is never read
        struct stat st {};
        // The size must match exactly, 8 bytes for each value the envelope announces; the inline
        // branch compares the stored count in the same way.
        if (::fstat(factor.fd, &st) != 0 || static_cast<std::int64_t>(st.st_size) != 8 * total)
            stop_with_error("unexpected error reading stiff file");
    } else if (memjob_pointer<const double>(run_context.memjob, memjob_slot::spchol_values) == nullptr ||
               run_context.memjob[memjob_slot::spchol_values_count] != total) {
        stop_with_error("unexpected error reading stiff file");
    }

    std::int32_t c = 0;
    HandleGuard vector_file(kNoHandle), contdefl(kNoHandle);
    if (kind == 1 || kind == 3) {
        // Kind 3 takes the caller's count; for kind 1, result type 1 uses glv[7] and result type 4
        // a single vector.
        c = kind == 3 ? vectors : result_type == 1 ? glv[7] : 1;
        if (!run_context.inline_job)
            handle_fileopen(vector_file.fd, stiff_path(job, kind == 1 ? "LOADS" : "VECTORS"), FileAccess::read_write,
                            FileCreation::open_existing);
    } else {
        c = contact_count;
        // The file is created anew, so earlier contents of LOADS are lost; it is opened for
        // reading too because the passes read back the unit loads written to it.
        handle_fileopen_sequential(vector_file.fd, stiff_path(job, "LOADS"), FileAccess::read_write,
                                   FileCreation::create_always);
        handle_fileopen_sequential(contdefl.fd, stiff_path(job, "CONTDEFL"), FileAccess::write,
                                   FileCreation::create_always);
    }
    solve_SparseCholesky_blocks(job, env, glv[1], c, factor.fd, vector_file.fd, contdefl.fd, kind, contacts.get());
    // LOADS was opened here and must be closed before the functions below move it.
    factor.close();
    vector_file.close();
    contdefl.close();
    if (kind == 1) {
        if (result_type == 1)
            loads_to_displs(job);
        else
            loads_to_linb_displs(job, load_case);
    }
    print_messagef("used time: %.2f s\n", static_cast<double>(platform_elapsed_ms() - start) * 0.001);
    return 0;
}

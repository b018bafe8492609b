// solver/equations/sparse_cholesky_factor.cpp — factorize_SparseCholesky:
// the memory budget and the block plan, the block layout with the carried
// partial columns, the panels of rows with their worker phases, the pivot
// test, and the factor file.
//
// The compact values of the block's rows are put into their places in the
// block before its rows are worked, so that the slot of U(r, c) holds K(r, c)
// until the entry replaces it; no work row is needed.  All loops that touch
// the block (clearing, placing, the sums) are shared by the workers.
#include "solver/equations/sparse_cholesky_factor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "common/memory.h"
#include "platform/file_open.h"
#include "platform/steady_clock.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/sparse_cholesky_io.h"
#include "solver/equations/sparse_cholesky_kernels.h"
#include "solver/equations/worker_pool.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/progress.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"

std::uint64_t (*sparse_factor_probe_hook)(std::uint64_t requested) = nullptr;
int sparse_factor_panel_rows_hook = 0;

namespace {

const char *const kRoutine = "factorize_SparseCholesky";

constexpr double kMB = 1048576.0;
// The cap of both budgets: 4095.9999532699585 MB (4294967247 bytes).
constexpr double kBudgetCapMB = 4095.9999532699585;

constexpr int kTileVectors = 4;        // panel rows of one tile, in vectors of 8
constexpr int kTileCols = 6;           // columns of one tile
constexpr int kBatchCols = 512;        // columns a worker keeps sums for at a time
constexpr std::int64_t kRowBlock = 256;   // rows above the panel packed at a time
constexpr int kMaxPanelRows = 128;
constexpr int kMinUnitCols = 12;       // columns of a unit beyond the panel, at least
// rows above the panel packed once a panel for all units, at most
constexpr std::int64_t kSharedPackedRows = 16384;

// One column of a block: its data, base row and top row.
struct BlockColumn {
    SpcholColumn data;
    std::int64_t top;
};

// The lines of a failed transfer, then the stop.
[[noreturn]] void stop_io(const char *moved_label, std::int64_t count, std::int64_t bytes, std::int64_t moved,
                          int error, const char *message)
{
    print_messagef("Error: %d\n", error);
    if (count >= 0)
        print_messagef("NumCount: %" PRId64 "\n", count);
    print_messagef("Bytes: %" PRId64 "\n%s: %" PRId64 "\n", bytes, moved_label, moved);
    stop_with_error(message);
}

// The factor file or the memjob factor.
struct FactorTarget {
    FileHandle fd = kNoHandle;
    int open_error = 0;
    double *values = nullptr;   // inline: 1-based array of A(n + 1) values
    std::int64_t cursor = 1;
    ~FactorTarget() { platform_close(fd); }
};

// The factor file written while the next block is worked: a copy of the
// block's own columns, written in one transfer by a helper thread, whose
// result the calling thread checks before the next block is appended and
// at the end.  The thread is joined on every way out.
struct BackgroundWrite {
    std::unique_ptr<double[]> buffer;
    std::int64_t capacity = 0;
    std::thread thread;
    std::int64_t count = 0, written = 0;
    int error = 0;
    ~BackgroundWrite()
    {
        if (thread.joinable())
            thread.join();
    }
};

// The scratch of one thread of the pool: the panel rows of a pass above
// the shared packed rows in the form of a matrix (row k - kl of a pass at
// Pv (k - kl)), the sums of a batch of columns (column j at Pv j), their
// entries in the panel rows (row i at kBatchCols i), one row's sums, and the
// batch itself: columns of one share, those with rows above the panel
// first.
struct ThreadScratch {
    std::vector<double> packed, sums, tri, row;
    std::vector<std::int32_t> index;   // the batch's columns
    std::vector<BlockColumn> batch;
    int bulk = 0;                      // the first `bulk` have rows above the panel
};

// A panel of rows r0 .. r1, P of them, Pv rounded up to 8, with the panel
// rows above it packed once for all units: rows packed_lo .. r0 - 1 (row k
// of panel row i at (k - packed_lo) Pv + i); rows further up are packed by
// each unit for itself.  Beyond the panel every share's columns run in
// slices of `slice` columns, `slices` units a share.
struct Panel {
    std::int32_t r0 = 0, r1 = 0;
    int P = 0, Pv = 0;
    std::int64_t first_top = 0;   // the smallest top row of the panel rows
    std::vector<double> packed;
    std::int64_t packed_lo = 0;
    int slice = 1, slices = 0;
    // the share of column c of the panel: c - r0 = t + 1, t + 1 + T, ...
    int owner(std::int32_t c, int T) const { return static_cast<int>(((c - r0 - 1) % T + T) % T); }
};

// Everything the phases of one factorisation share.
struct FactorState {
    const char *job = nullptr;
    const CompactMatrix *a = nullptr;
    const SparseEnvelope *env = nullptr;
    std::int32_t n = 0;
    WorkerPool *pool = nullptr;
    int T = 1;
    int panel_rows = 1;
    double *buffer = nullptr;
    std::int64_t available = 0;
    FactorTarget *target = nullptr;
    BackgroundWrite *background = nullptr;   // null: the blocks are written by the calling thread

    // the block being factorised
    std::int32_t s = 0, e = 0, nc = 0, count = 0;   // count: local columns
    std::vector<std::int64_t> lheights, lptr;        // [1 .. count], lptr[count + 1] = size
    // the previous block
    std::int32_t prev_s = 0, prev_e = 0, prev_count = 0;
    std::vector<std::int64_t> prev_heights, prev_ptr;

    std::vector<double> panel_sums;          // in-panel column m at Pv m
    std::vector<double> panel_tri;           // U(r0 + i, r0 + m) at Pv i + m
    std::vector<double> pivots;              // [panel row]
    Panel panels[2];                         // the panel worked and the next one
    // the units beyond the panel that hold a column of the next panel, and
    // how many of them have finished; then whether the next panel's rows
    // are packed
    int next_prefix = 0;
    std::atomic<int> prefix_done{0};
    std::atomic<bool> next_packed{false};
    std::vector<ThreadScratch> scratch;      // per thread of the pool

    std::int64_t top(std::int32_t c) const { return c - env->heights[static_cast<std::size_t>(c)] + 1; }
    BlockColumn column(std::int32_t c) const
    {
        const std::size_t j = static_cast<std::size_t>(c - s + 1);
        return BlockColumn{SpcholColumn{buffer + lptr[j], c <= e ? c : e}, top(c)};
    }
    double &slot(std::int32_t r, std::int32_t c)
    {
        const std::size_t j = static_cast<std::size_t>(c - s + 1);
        return buffer[lptr[j] + ((c <= e ? c : e) - r)];
    }
};

// -- the block: layout, carried columns, compact values --

void lay_out_block(FactorState &f, std::int32_t s, std::int32_t e)
{
    const SparseEnvelope &env = *f.env;
    f.s = s;
    f.e = e;
    f.nc = e - s + 1;
    f.count = e + env.widths[static_cast<std::size_t>(e)] - s;
    f.lheights.assign(static_cast<std::size_t>(f.count) + 2, 0);
    f.lptr.assign(static_cast<std::size_t>(f.count) + 2, 0);
    for (std::int32_t j = 1; j <= f.count; ++j) {
        const std::int32_t c = s + j - 1;
        const std::int64_t h = env.heights[static_cast<std::size_t>(c)];
        f.lheights[static_cast<std::size_t>(j)] = j <= f.nc ? h : std::max<std::int64_t>(0, h - (c - e));
        f.lptr[static_cast<std::size_t>(j) + 1] = f.lptr[static_cast<std::size_t>(j)] + f.lheights[static_cast<std::size_t>(j)];
    }
    if (f.lptr[static_cast<std::size_t>(f.count) + 1] > f.available)
        stop_with_error_named("unexpected error,", "factor_column_block");
}

// Clears what the carried columns do not fill, then puts the compact values
// of rows s .. e into their slots.
void prepare_block(FactorState &f, std::int32_t carried_columns)
{
    struct Clear {
        FactorState &f;
        std::int32_t carried;
        void operator()(int t)
        {
            for (std::int32_t j = 1 + t; j <= f.count; j += f.T) {
                const std::size_t uj = static_cast<std::size_t>(j);
                std::int64_t fresh = f.lheights[uj];
                if (j <= carried) {
                    const std::size_t old = static_cast<std::size_t>(j + f.prev_e - f.prev_s + 1);
                    fresh -= f.prev_heights[old];
                }
                if (fresh > 0)
                    std::memset(f.buffer + f.lptr[uj], 0, sizeof(double) * static_cast<std::size_t>(fresh));
            }
        }
    } clear{f, carried_columns};
    f.pool->run(clear);
    struct Place {
        FactorState &f;
        void operator()(int t)
        {
            const CompactMatrix &a = *f.a;
            for (std::int32_t r = f.s + t; r <= f.e; r += f.T) {
                const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(r)];
                const double *vals = a.row_vals[static_cast<std::size_t>(r)];
                for (std::int32_t p = 0; p < a.row_len[static_cast<std::size_t>(r)]; ++p)
                    f.slot(r, cols[p]) = vals[p];
            }
        }
    } place{f};
    f.pool->run(place);
}

// -- the panel --

// The panel rows' entries in rows kl .. kh - 1 (kh <= r0): row k of panel row
// i at packed[(k - kl) Pv + i]; 0 above a row's top and in the rows beyond
// the panel.
void pack_panel_rows(const FactorState &f, const Panel &p, double *packed, std::int64_t kl, std::int64_t kh)
{
    std::fill(packed, packed + (kh - kl) * p.Pv, 0.0);
    for (int i = 0; i < p.P; ++i) {
        const BlockColumn row = f.column(p.r0 + i);
        const double *data = row.data.base + row.data.br;
        for (std::int64_t k = std::max(kl, row.top); k < kh; ++k)
            packed[(k - kl) * p.Pv + i] = data[-k];
    }
}

// The sums of the panel rows against the listed columns over the rows above
// the panel, added into sums (column j at Pv j), in passes of kRowBlock rows:
// each pass packs the panel rows once and meets every column with them.
void sums_above_panel(const FactorState &f, const Panel &p, ThreadScratch &w, const BlockColumn *cols, int ncols)
{
    if (ncols == 0)
        return;
    std::int64_t min_col_top = cols[0].top;
    for (int j = 1; j < ncols; ++j)
        min_col_top = std::min(min_col_top, cols[j].top);
    const std::int64_t first = std::max(min_col_top, p.first_top);
    SpcholColumn b[kTileCols];
    std::int64_t b_top[kTileCols];
    for (std::int64_t kl = first, kh; kl < p.r0; kl = kh) {
        kh = std::min<std::int64_t>(kl + kRowBlock, p.r0);
        const double *packed;
        if (kl >= p.packed_lo) {
            packed = p.packed.data() + (kl - p.packed_lo) * p.Pv;
        } else {
            kh = std::min(kh, p.packed_lo);
            pack_panel_rows(f, p, w.packed.data(), kl, kh);
            packed = w.packed.data();
        }
        for (int j0 = 0; j0 < ncols; j0 += kTileCols) {
            const int nc = std::min(kTileCols, ncols - j0);
            std::int64_t from = cols[j0].top;
            for (int j = 0; j < nc; ++j) {
                b[j] = cols[j0 + j].data;
                b_top[j] = cols[j0 + j].top;
                from = std::min(from, b_top[j]);
            }
            from = std::max(from, kl);
            if (from >= kh)
                continue;
            for (int v0 = 0; v0 < p.Pv / 8; v0 += kTileVectors) {
                const int nv = std::min(kTileVectors, p.Pv / 8 - v0);
                spchol_panel_sums(w.sums.data() + static_cast<std::size_t>(j0) * p.Pv + 8 * v0, p.Pv,
                                  packed + (from - kl) * p.Pv + 8 * v0, p.Pv, nv, b, b_top, nc, from, kh);
            }
        }
    }
}

// The columns of slice k of share t beyond the panel into w.batch and
// w.index: from the share's first column after r1 every T-th, slice k of
// p.slice columns, those with rows above the panel first.  Returns their
// number.
int unit_columns(const FactorState &f, const Panel &p, ThreadScratch &w, int t, int k)
{
    const std::int32_t last = p.r1 + f.env->widths[static_cast<std::size_t>(p.r1)] - 1;
    std::int64_t c = static_cast<std::int64_t>(p.r0) + 1 + t;   // owner(c) = t
    if (c <= p.r1)
        c += ((p.r1 - c) / f.T + 1) * f.T;
    c += static_cast<std::int64_t>(k) * p.slice * f.T;
    int count = 0;
    for (; c <= last && count < p.slice; c += f.T) {
        w.index[static_cast<std::size_t>(count)] = static_cast<std::int32_t>(c);
        w.batch[static_cast<std::size_t>(count++)] = f.column(static_cast<std::int32_t>(c));
    }
    int bulk = 0;
    for (int j = 0; j < count; ++j)
        if (w.batch[static_cast<std::size_t>(j)].top < p.r0) {
            std::swap(w.batch[static_cast<std::size_t>(j)], w.batch[static_cast<std::size_t>(bulk)]);
            std::swap(w.index[static_cast<std::size_t>(j)], w.index[static_cast<std::size_t>(bulk)]);
            ++bulk;
        }
    w.bulk = bulk;
    return count;
}

// The sums over the rows above the panel of the columns of share t inside
// the panel (all panel rows; the pairs below the diagonal are not used).
void panel_inside_unit(FactorState &f, const Panel &p, ThreadScratch &w, int t)
{
    int inside[kMaxPanelRows];
    int ninside = 0;
    for (std::int32_t c = p.r0; c <= p.r1; ++c) {
        if (p.owner(c, f.T) != t)
            continue;
        const BlockColumn col = f.column(c);
        if (col.top >= p.r0)
            continue;   // no rows above the panel
        inside[ninside] = c - p.r0;
        w.batch[static_cast<std::size_t>(ninside++)] = col;
    }
    if (ninside == 0)
        return;
    std::fill(w.sums.begin(), w.sums.begin() + static_cast<std::ptrdiff_t>(ninside) * p.Pv, 0.0);
    sums_above_panel(f, p, w, w.batch.data(), ninside);
    for (int j = 0; j < ninside; ++j)
        std::copy(w.sums.begin() + static_cast<std::ptrdiff_t>(j) * p.Pv,
                  w.sums.begin() + static_cast<std::ptrdiff_t>(j + 1) * p.Pv,
                  f.panel_sums.begin() + static_cast<std::ptrdiff_t>(inside[j]) * p.Pv);
}

// The panel rows in order for the batch of count columns (their sums over
// the rows above the panel in w.sums).
void finish_batch(FactorState &f, const Panel &p, ThreadScratch &w, int count)
{
    std::fill(w.tri.begin(), w.tri.begin() + static_cast<std::ptrdiff_t>(p.P) * kBatchCols, 0.0);
    for (int i = 0; i < p.P; ++i) {
        const std::int32_t r = p.r0 + i;
        const BlockColumn row = f.column(r);
        for (int j = 0; j < count; ++j)
            w.row[static_cast<std::size_t>(j)] = w.sums[static_cast<std::size_t>(j) * p.Pv + static_cast<std::size_t>(i)];
        spchol_panel_row(w.row.data(), count, row.data, w.tri.data(), kBatchCols, p.r0,
                         std::max<std::int64_t>(row.top, p.r0), r);
        const double pivot = f.pivots[static_cast<std::size_t>(i)];
        for (int j = 0; j < count; ++j) {
            if (w.batch[static_cast<std::size_t>(j)].top > r)
                continue;   // no entry in row r
            double &u = f.slot(r, w.index[static_cast<std::size_t>(j)]);
            u = (u - w.row[static_cast<std::size_t>(j)]) / pivot;
            w.tri[static_cast<std::size_t>(i) * kBatchCols + static_cast<std::size_t>(j)] = u;
        }
    }
}

// Unit k T + t beyond the panel: slice k of share t, its sums over the rows
// above the panel, then the panel rows in order.
void panel_beyond_unit(FactorState &f, const Panel &p, ThreadScratch &w, int unit)
{
    const int count = unit_columns(f, p, w, unit % f.T, unit / f.T);
    if (count == 0)
        return;
    std::fill(w.sums.begin(), w.sums.begin() + static_cast<std::ptrdiff_t>(count) * p.Pv, 0.0);
    sums_above_panel(f, p, w, w.batch.data(), w.bulk);
    finish_batch(f, p, w, count);
}

[[noreturn]] void stop_pivot(const char *job, std::int32_t r, double j)
{
    char first[200];
    std::snprintf(first, sizeof first, "%s%s%ld%s%f", "stiffness matrix not positive ", "definite, freedom ",
                  static_cast<long>(r), " R[ii]: ", j);
    print_message(std::string(first) + "\n");
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    const std::int32_t nodes = glv[1];
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist(read_freelist(job, nodes, 1, run_context.data_version));
    const std::vector<std::int32_t> renumbered = read_renumbered_nodes(job, nodes, run_context.data_version);
    std::int32_t node = 0, count = 0, position = 0;
    orig_node_from_dof(r, freelist.get(), renumbered.data(), nodes, &node, &count, &position);
    char second[200];
    std::snprintf(second, sizeof second, "(freedom %ld of %ld at original node %ld)", static_cast<long>(position),
                  static_cast<long>(count), static_cast<long>(node));
    print_message(std::string(second) + "\n");
    stop_with_error(std::string(first) + " " + second);
}

// The pivots and the entries inside the panel, row by row, on the calling
// thread.
void finish_panel(FactorState &f, const Panel &p)
{
    std::fill(f.panel_tri.begin(), f.panel_tri.begin() + static_cast<std::ptrdiff_t>(p.P) * p.Pv, 0.0);
    std::vector<double> &row_sums = f.scratch[0].row;
    const std::size_t Pv = static_cast<std::size_t>(p.Pv);
    for (int i = 0; i < p.P; ++i) {
        const std::int32_t r = p.r0 + i;
        const BlockColumn row = f.column(r);
        const int count = p.P - i;   // columns r .. r1
        for (int q = 0; q < count; ++q)
            row_sums[static_cast<std::size_t>(q)] = f.panel_sums[static_cast<std::size_t>(i + q) * Pv + static_cast<std::size_t>(i)];
        spchol_panel_row(row_sums.data(), count, row.data, f.panel_tri.data() + i, p.Pv, p.r0,
                         std::max<std::int64_t>(row.top, p.r0), r);
        double &diagonal = f.slot(r, r);
        const double k = diagonal;
        const double j = k - row_sums[0];
        // a pivot not above 1e-13 of its diagonal entry is a free motion
        // (or a negative stiffness); also a pivot that is not a number
        if (!(j > 1e-13 * k))
            stop_pivot(f.job, r, j);
        const double pivot = std::sqrt(j);
        diagonal = pivot;
        f.pivots[static_cast<std::size_t>(i)] = pivot;
        f.panel_tri[static_cast<std::size_t>(i) * Pv + static_cast<std::size_t>(i)] = pivot;
        for (int q = 1; q < count; ++q) {
            const std::int32_t c = r + q;
            if (f.top(c) > r)
                continue;   // no entry in row r
            double &u = f.slot(r, c);
            u = (u - row_sums[static_cast<std::size_t>(q)]) / pivot;
            f.panel_tri[static_cast<std::size_t>(i) * Pv + static_cast<std::size_t>(i + q)] = u;
        }
    }
}

// Lays out panel r0 .. r1: its top, its packed rows' room and its units
// beyond the panel, every share's columns in slices, about four units a
// thread, so that a thread that is late or slow leaves the rest to the
// others.
void plan_panel(FactorState &f, Panel &p, std::int32_t r0, std::int32_t r1)
{
    p.r0 = r0;
    p.r1 = r1;
    p.P = r1 - r0 + 1;
    p.Pv = (p.P + 7) / 8 * 8;
    p.first_top = r0;
    for (int i = 0; i < p.P; ++i)
        p.first_top = std::min(p.first_top, f.top(r0 + i));
    p.packed_lo = std::max(p.first_top, static_cast<std::int64_t>(r0) - kSharedPackedRows);
    const std::size_t packed_values = static_cast<std::size_t>(r0 - p.packed_lo) * static_cast<std::size_t>(p.Pv);
    if (p.packed.size() < packed_values)
        p.packed.resize(packed_values);
    const std::int64_t beyond = f.env->widths[static_cast<std::size_t>(r1)] - 1;
    const std::int64_t per_share = (beyond + f.T - 1) / f.T;
    const std::int64_t per_thread_units = 4 * static_cast<std::int64_t>(f.pool->threads());
    const std::int64_t wanted = (per_share * f.T + per_thread_units - 1) / per_thread_units;
    p.slice = static_cast<int>(std::clamp<std::int64_t>(wanted, kMinUnitCols, kBatchCols));
    p.slices = static_cast<int>((per_share + p.slice - 1) / p.slice);
}

// The sums of panel p inside the panel start from 0.
void clear_panel_sums(FactorState &f, const Panel &p)
{
    std::fill(f.panel_sums.begin(), f.panel_sums.begin() + static_cast<std::ptrdiff_t>(p.P) * p.Pv, 0.0);
}

// Waits inside a unit for units taken before it: a spin, then yielding.
template <class Ready>
void wait_in_unit(Ready ready)
{
    for (int k = 0; !ready();) {
        if (k < 4096) {
            ++k;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
}

// One run of the pool for panel p (its pivots and inside entries done):
// the units beyond the panel and, with a next panel q in the block, q's
// packed rows and its sums inside the panel.  Those need the entries of p's
// rows in q's columns: the units taken first (every share's first slices)
// hold them, and as units are taken in order, the ones that wait for them
// never hold up what they wait for.
void run_panel(FactorState &f, const Panel &p, Panel *q)
{
    const int beyond_units = f.T * p.slices;
    int units = beyond_units;
    if (q != nullptr) {
        f.next_prefix = std::min(beyond_units, f.T * ((q->P - 1) / (p.slice * f.T) + 1));
        f.prefix_done.store(0, std::memory_order_relaxed);
        f.next_packed.store(false, std::memory_order_relaxed);
        units += 1 + f.T;
    }
    auto task = [&f, &p, q, beyond_units](int unit, int slot) {
        ThreadScratch &w = f.scratch[static_cast<std::size_t>(slot)];
        if (unit < beyond_units) {
            panel_beyond_unit(f, p, w, unit);
            if (unit < f.next_prefix)
                f.prefix_done.fetch_add(1, std::memory_order_acq_rel);
        } else if (unit == beyond_units) {
            wait_in_unit([&f] { return f.prefix_done.load(std::memory_order_acquire) == f.next_prefix; });
            pack_panel_rows(f, *q, q->packed.data(), q->packed_lo, q->r0);
            f.next_packed.store(true, std::memory_order_release);
        } else {
            wait_in_unit([&f] { return f.next_packed.load(std::memory_order_acquire); });
            panel_inside_unit(f, *q, w, unit - beyond_units - 1);
        }
    };
    f.pool->run_units(units, task);
    f.next_prefix = 0;
}

// Waits for the background write of the previous block and checks it.
void finish_background_write(FactorState &f)
{
    BackgroundWrite *w = f.background;
    if (w == nullptr || !w->thread.joinable())
        return;
    w->thread.join();
    if (w->written != 8 * w->count)
        stop_io("BytesWritten", w->count, 8 * w->count, w->written, w->error, "unexpected error writing file");
}

void append_block(FactorState &f)
{
    const std::int64_t count = f.lptr[static_cast<std::size_t>(f.nc) + 1];
    FactorTarget &target = *f.target;
    if (target.values != nullptr) {
        std::memcpy(target.values + target.cursor, f.buffer, sizeof(double) * static_cast<std::size_t>(count));
        target.cursor += count;
        return;
    }
    if (f.background != nullptr && target.fd != kNoHandle && count <= f.background->capacity) {
        finish_background_write(f);
        BackgroundWrite &w = *f.background;
        auto copy = [&f, &w, count](int t) {
            const std::int64_t from = count * t / f.T, to = count * (t + 1) / f.T;
            std::memcpy(w.buffer.get() + from, f.buffer + from, sizeof(double) * static_cast<std::size_t>(to - from));
        };
        f.pool->run(copy);
        w.count = count;
        w.written = 0;
        w.error = 0;
        const FileHandle fd = target.fd;
        try {
            w.thread = std::thread([&w, fd] {
                errno = 0;
                w.written = spchol_write_doubles(fd, w.buffer.get(), w.count);
                w.error = errno;
            });
            return;
        } catch (const std::system_error &) {
            // no thread: written here
        }
    }
    std::int64_t written = 0;
    int error = target.open_error;
    if (target.fd != kNoHandle) {
        errno = 0;
        written = spchol_write_doubles(target.fd, f.buffer, count);
        error = errno;
    }
    if (written != 8 * count)
        stop_io("BytesWritten", count, 8 * count, written, error, "unexpected error writing file");
}

// Lays out and factorises the block s .. e and appends its own columns.
int factor_column_block(FactorState &f, std::int32_t s, std::int32_t e)
{
    lay_out_block(f, s, e);
    std::int32_t carried = 0;
    if (f.prev_count > 0) {
        MoveDataInBlock(f.job, run_context.data_version, s, f.prev_e, f.prev_s, f.prev_count, f.prev_ptr.data(),
                        f.lptr.data(), f.prev_heights.data(), f.lheights.data(), f.buffer);
        carried = f.prev_count - (f.prev_e - f.prev_s + 1);
    }
    prepare_block(f, carried);
    f.prev_s = s;
    f.prev_e = e;
    f.prev_count = f.count;
    f.prev_heights = f.lheights;
    f.prev_ptr = f.lptr;

    const std::int32_t interval = f.nc / 10;
    int sent = 0;
    // the first panel's packed rows and sums inside the panel; every
    // further panel's come with the run of the panel before it
    Panel *p = &f.panels[0];
    plan_panel(f, *p, s, std::min(e, s + f.panel_rows - 1));
    clear_panel_sums(f, *p);
    pack_panel_rows(f, *p, p->packed.data(), p->packed_lo, p->r0);
    auto inside = [&f, p](int t, int slot) { panel_inside_unit(f, *p, f.scratch[static_cast<std::size_t>(slot)], t); };
    f.pool->run_units(f.T, inside);
    for (;;) {
        finish_panel(f, *p);
        Panel *q = nullptr;
        if (p->r1 < e) {
            q = p == &f.panels[0] ? &f.panels[1] : &f.panels[0];
            plan_panel(f, *q, p->r1 + 1, std::min(e, p->r1 + f.panel_rows));
            clear_panel_sums(f, *q);
        }
        run_panel(f, *p, q);
        if (interval > 0)
            for (const int due = std::min(10, (p->r1 - s + 1) / interval); sent < due; ++sent)
                report_progress();
        if (q == nullptr)
            break;
        p = q;
    }
    for (; sent < 10; ++sent)
        report_progress();
    append_block(f);
    return 0;
}

// The compact rows inside the envelope: every entry within the row's reach
// and at or below its column's top row.
void check_rows_in_envelope(const CompactMatrix &a, const SparseEnvelope &env, std::int32_t maxwidth)
{
    for (std::int32_t r = 1; r <= a.n; ++r) {
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(r)];
        const std::int64_t reach = static_cast<std::int64_t>(r) + env.widths[static_cast<std::size_t>(r)] - 1;
        for (std::int32_t p = 0; p < a.row_len[static_cast<std::size_t>(r)]; ++p) {
            const std::int32_t c = cols[p];
            const std::int64_t index = static_cast<std::int64_t>(c) - r + 1;
            if (index > maxwidth) {
                std::printf("Dof:%d  Index:%lld  maxwidth:%d\n", r, static_cast<long long>(index), maxwidth);
                std::fflush(stdout);
                stop_with_error("murx1");
            }
            if (c > reach || c - env.heights[static_cast<std::size_t>(c)] + 1 > r)
                stop_with_error_named("the compact matrix does not fit the envelope files of the stiff folder "
                                      "(other set-ups),",
                                      kRoutine);
        }
    }
}

int plan_cholesky_blocks(const CompactMatrix &a, const SparseEnvelope &env, const char *job, FactorTarget &target)
{
    const std::int32_t n = env.n;
    const std::int64_t total = env.addresses[static_cast<std::size_t>(n) + 1];
    print_message("size of global stiffness matrix = " + format_thousands(8.0 * static_cast<double>(total)) +
                  " bytes\n");
    // compact matrix bytes, 64-bit
    const std::uint64_t compact_bytes = 28ULL * static_cast<std::uint64_t>(n) + 12ULL * static_cast<std::uint64_t>(a.nnz);
    const EnvelopeBlockSizes sizes = envelope_block_sizes(env);
    const std::int64_t available =
        static_cast<std::int64_t>(get_block_memory(compact_bytes, sizes.max_block, total));
    print_messagef("\nMaxBlock   Mb: %.1f\nAvailBlock Mb: %.1f\n\n", static_cast<double>(sizes.max_block) * 8.0 / kMB,
                   static_cast<double>(available) * 8.0 / kMB);
    const std::vector<std::int32_t> starts = plan_blocks(env, sizes, available);
    const std::int32_t blocks = static_cast<std::int32_t>(starts.size()) - 1;
    if (solver_options.debug) {
        std::printf("NumBlocks:%d\n", blocks);
        std::fflush(stdout);
    }
    std::int32_t maxwidth = 0;
    for (std::int32_t r = 1; r <= n; ++r)
        maxwidth = std::max(maxwidth, env.widths[static_cast<std::size_t>(r)]);
    check_rows_in_envelope(a, env, maxwidth);

    if (solver_options.debug) {
        std::printf("before alloc\n");
        std::fflush(stdout);
    }
    std::unique_ptr<double[], PrivateBlockFree> buffer(static_cast<double *>(private_calloc(available, sizeof(double))));
    if (solver_options.debug) {
        std::printf("after alloc\n");
        std::fflush(stdout);
    }
    start_progress_phase(run_context.share_factor, 10 * blocks);

    FactorState f;
    f.job = job;
    f.a = &a;
    f.env = &env;
    f.n = n;
    f.buffer = buffer.get();
    f.available = available;
    f.target = &target;
    f.T = sparse_worker_count();
    f.panel_rows = sparse_factor_panel_rows_hook > 0 ? std::min(sparse_factor_panel_rows_hook, kMaxPanelRows)
                                                     : std::clamp(maxwidth / 32 / 8 * 8, 8, kMaxPanelRows);
    const std::size_t Pv = static_cast<std::size_t>((f.panel_rows + 7) / 8 * 8);
    f.panel_sums.assign(Pv * static_cast<std::size_t>(f.panel_rows), 0.0);
    f.panel_tri.assign(Pv * static_cast<std::size_t>(f.panel_rows), 0.0);
    f.pivots.assign(static_cast<std::size_t>(f.panel_rows), 0.0);
    WorkerPool pool(f.T);
    f.pool = &pool;
    f.scratch.resize(static_cast<std::size_t>(pool.threads()));
    for (ThreadScratch &w : f.scratch) {
        w.packed.assign(Pv * kRowBlock, 0.0);
        w.sums.assign(Pv * (kBatchCols + kMaxPanelRows), 0.0);
        w.tri.assign(static_cast<std::size_t>(f.panel_rows) * kBatchCols, 0.0);
        w.row.assign(kBatchCols + kMaxPanelRows, 0.0);
        w.index.assign(kBatchCols, 0);
        w.batch.assign(kBatchCols + kMaxPanelRows, BlockColumn{});
    }
    // with workers, and when the hard share also holds a copy of the largest
    // block's own columns, each block is written while the next is worked
    BackgroundWrite background;
    std::int64_t largest_own = 0;
    for (std::int32_t b = 1; b <= blocks; ++b)
        largest_own = std::max(largest_own, env.addresses[static_cast<std::size_t>(starts[static_cast<std::size_t>(b)])] -
                                                env.addresses[static_cast<std::size_t>(starts[static_cast<std::size_t>(b) - 1])]);
    if (f.T > 1 && blocks > 1 && target.fd != kNoHandle &&
        8.0 * static_cast<double>(available + largest_own) + static_cast<double>(compact_bytes) <=
            static_cast<double>(InterpolatePossibleBytes(50, 65, 90))) {
        background.buffer.reset(new (std::nothrow) double[static_cast<std::size_t>(largest_own)]);
        if (background.buffer) {
            background.capacity = largest_own;
            f.background = &background;
        }
    }
    for (std::int32_t b = 1; b <= blocks; ++b) {
        print_messagef("Block: %d/%d\n", b, blocks);
        factor_column_block(f, starts[static_cast<std::size_t>(b) - 1], starts[static_cast<std::size_t>(b)] - 1);
    }
    finish_background_write(f);
    return 0;
}

} // namespace

std::uint64_t InterpolatePossibleBytes(double a, double b, double c)
{
    const double P = solver_options.physmb;
    double U;
    if (P <= 256.0)
        U = P * a / 100.0;
    else if (P <= 512.0)
        U = P * a / 100.0 + (P * b / 100.0 - P * a / 100.0) * (P - 256.0) / 256.0;
    else if (P <= 1024.0)
        U = P * b / 100.0 + (P * c / 100.0 - P * b / 100.0) * (P - 512.0) / 512.0;
    else
        U = P * c / 100.0;
    if (U > kBudgetCapMB)
        U = kBudgetCapMB;
    if (!(U > 0.0))
        return 0;
    return static_cast<std::uint64_t>(U * kMB);
}

std::uint64_t get_block_memory(std::uint64_t compact_bytes, std::int64_t max_block, std::int64_t total)
{
    const std::uint64_t hard_bytes = InterpolatePossibleBytes(50, 65, 90);
    const std::uint64_t soft_bytes = InterpolatePossibleBytes(30, 30, 30);
    const std::uint64_t hard = compact_bytes < hard_bytes ? (hard_bytes - compact_bytes) / 8 : 0;
    const std::uint64_t soft = compact_bytes <= soft_bytes ? (soft_bytes - compact_bytes) / 8 : 0;
    const std::uint64_t preferred =
        std::max<std::uint64_t>(static_cast<std::uint64_t>(5.0 * static_cast<double>(max_block)), 2621440);
    const std::uint64_t least = static_cast<std::uint64_t>(1.05 * static_cast<double>(max_block));
    std::uint64_t result;
    if (preferred <= soft)
        result = preferred;
    else if (least <= soft)
        result = soft;
    else if (least <= hard)
        result = least;
    else {
        char text[200];
        std::snprintf(text, sizeof text, "\nNot enough memory: necessary block=%.2f Mb, available block=%.2f Mb",
                      1.05 * static_cast<double>(max_block) * 8.0 / kMB, static_cast<double>(hard) * 8.0 / kMB);
        stop_with_error(text);
    }
    if (total >= 0 && result > static_cast<std::uint64_t>(total))
        result = static_cast<std::uint64_t>(total);
    if (result == 0)
        stop_with_error("unexpected error");
    return result;
}

EnvelopeBlockSizes envelope_block_sizes(const SparseEnvelope &env)
{
    const std::int32_t n = env.n;
    const std::size_t un = static_cast<std::size_t>(n);
    EnvelopeBlockSizes sizes;
    sizes.block_growth.assign(un + 1, 0);
    sizes.one_column.assign(un + 1, 0);
    // the set of columns j >= i whose top row is at most i, swept over i:
    // its size and the sum of its tops
    std::vector<std::int32_t> waiting_head(un + 2, 0), waiting_next(un + 1, 0);
    std::int64_t members = 0, top_sum = 0;
    std::int32_t entered = 0;   // columns 1 .. entered have met the reach
    for (std::int32_t i = 1; i <= n; ++i) {
        if (i > 1) {
            --members;   // column i - 1 leaves
            top_sum -= (i - 1) - env.heights[static_cast<std::size_t>(i) - 1] + 1;
        }
        for (std::int32_t j = waiting_head[static_cast<std::size_t>(i)]; j != 0; j = waiting_next[static_cast<std::size_t>(j)]) {
            ++members;
            top_sum += i;
        }
        const std::int32_t reach = i + env.widths[static_cast<std::size_t>(i)] - 1;
        for (; entered < reach; ) {
            const std::int32_t j = ++entered;
            const std::int32_t top = j - env.heights[static_cast<std::size_t>(j)] + 1;
            if (top <= i) {
                ++members;
                top_sum += top;
            } else {
                waiting_next[static_cast<std::size_t>(j)] = waiting_head[static_cast<std::size_t>(top)];
                waiting_head[static_cast<std::size_t>(top)] = j;
            }
        }
        sizes.block_growth[static_cast<std::size_t>(i)] = members;
        sizes.one_column[static_cast<std::size_t>(i)] = members * (static_cast<std::int64_t>(i) + 1) - top_sum;
        sizes.max_block = std::max(sizes.max_block, sizes.one_column[static_cast<std::size_t>(i)]);
    }
    return sizes;
}

std::vector<std::int32_t> plan_blocks(const SparseEnvelope &env, const EnvelopeBlockSizes &sizes,
                                      std::int64_t available)
{
    const std::int32_t n = env.n;
    std::vector<std::int32_t> starts;
    std::int32_t s = 1;
    while (s <= n) {
        starts.push_back(s);
        if (s == n)
            break;   // the final one-column block
        std::int64_t size = sizes.one_column[static_cast<std::size_t>(s)];
        std::int32_t e = s;
        while (e < n && size + sizes.block_growth[static_cast<std::size_t>(e) + 1] <= available) {
            ++e;
            size += sizes.block_growth[static_cast<std::size_t>(e)];
        }
        if (e == s)
            stop_with_error("not enough memory");
        s = e + 1;
    }
    starts.push_back(n + 1);
    return starts;
}

double factor_multiply_adds(const SparseEnvelope &env)
{
    double total = 0.0;
    for (std::int32_t c = 1; c <= env.n; ++c) {
        const std::int64_t topc = c - env.heights[static_cast<std::size_t>(c)] + 1;
        for (std::int64_t r = topc; r <= c; ++r) {
            const std::int64_t topr = r - env.heights[static_cast<std::size_t>(r)] + 1;
            total += static_cast<double>(r - std::max(topr, topc));
        }
    }
    return total;
}

int MoveDataInBlock(const char *job, std::int32_t version, std::int32_t new_start, std::int32_t prev_end,
                    std::int32_t prev_start, std::int32_t prev_count, const std::int64_t *prev_ptr,
                    const std::int64_t *new_ptr, const std::int64_t *prev_heights, const std::int64_t *new_heights,
                    double *buffer)
{
    (void)new_start;
    const std::int32_t shift = prev_end - prev_start + 1;
    const std::int32_t first = shift + 1;
    bool overlap = false;
    std::int64_t run_start = -1, run_length = 0;
    for (std::int32_t i = first; i <= prev_count; ++i) {
        const std::int64_t l = prev_heights[i];
        if (l <= 0)
            continue;
        const std::int32_t inew = i - shift;
        const std::int64_t o = new_heights[inew];
        const std::int64_t offset = o - l;
        if (offset < 0) {
            char text[300];
            std::snprintf(text, sizeof text,
                          "unexpected error in 'MoveDataInBlock' (iNew:%d  i:%d  offset:%lld  newheights[iNew]:%lld "
                          "oldheights[count]:%lld)",
                          inew, i, static_cast<long long>(offset), static_cast<long long>(o),
                          static_cast<long long>(l));
            stop_with_error(text);
        }
        if (run_start < 0)
            run_start = prev_ptr[i];
        run_length += l;
        const std::int64_t p = new_ptr[inew] + offset;
        if (p + l > prev_ptr[i]) {
            print_messagef("overlap detected and solved:  p:%lld  i:%d  p+oldheights[i]:%lld  oldcol[i]:%lld\n",
                           static_cast<long long>(p), i, static_cast<long long>(p + l),
                           static_cast<long long>(prev_ptr[i]));
            overlap = true;
        }
    }
    if (run_start < 0)
        return 0;
    if (!overlap) {
        for (std::int32_t i = first; i <= prev_count; ++i) {
            const std::int64_t l = prev_heights[i];
            if (l > 0) {
                const std::int32_t inew = i - shift;
                std::memmove(buffer + new_ptr[inew] + (new_heights[inew] - l), buffer + prev_ptr[i],
                             sizeof(double) * static_cast<std::size_t>(l));
            }
        }
        return 0;
    }
    const std::uint64_t bytes = 8 * static_cast<std::uint64_t>(run_length);
    const std::uint64_t possible =
        sparse_factor_probe_hook != nullptr ? sparse_factor_probe_hook(bytes) : probe_largest_block(bytes);
    if (possible < bytes) {
        print_messagef("tmpSize:%llu  possible continuous size:%llu  --> disc\n", static_cast<unsigned long long>(bytes),
                       static_cast<unsigned long long>(possible));
        std::string path;
        make_stiff_filename(path, job, "TMP_SPCHOL", version);
        {
            errno = 0;
            HandleGuard out(platform_open_exclusive(path.c_str(), FileAccess::write, FileCreation::create_always));
            const std::int64_t written = out.fd < 0 ? 0 : spchol_write_doubles(out.fd, buffer + run_start, run_length);
            if (written != static_cast<std::int64_t>(bytes))
                stop_io("BytesWritten", -1, static_cast<std::int64_t>(bytes), written, errno,
                        "unexpected error writing file");
        }
        errno = 0;
        HandleGuard in(platform_open_exclusive(path.c_str(), FileAccess::read, FileCreation::open_existing));
        for (std::int32_t i = first; i <= prev_count; ++i) {
            const std::int64_t l = prev_heights[i];
            if (l <= 0)
                continue;
            const std::int32_t inew = i - shift;
            const std::int64_t got =
                in.fd < 0 ? 0 : spchol_read_doubles(in.fd, buffer + new_ptr[inew] + (new_heights[inew] - l), l);
            if (got != 8 * l)
                stop_io("BytesRead", -1, 8 * l, got, errno, "unexpected error reading file");
        }
        return 0;
    }
    std::unique_ptr<double[], PrivateBlockFree> copy(static_cast<double *>(private_calloc(run_length, sizeof(double))));
    std::memcpy(copy.get(), buffer + run_start, static_cast<std::size_t>(bytes));
    std::int64_t at = 0;
    for (std::int32_t i = first; i <= prev_count; ++i) {
        const std::int64_t l = prev_heights[i];
        if (l <= 0)
            continue;
        const std::int32_t inew = i - shift;
        std::memcpy(buffer + new_ptr[inew] + (new_heights[inew] - l), copy.get() + at,
                    sizeof(double) * static_cast<std::size_t>(l));
        at += l;
    }
    return 0;
}

int factorize_SparseCholesky(const char *job, const char *key, std::int32_t mode)
{
    const std::int64_t start = platform_elapsed_ms();
    print_message("\nLoesung des Gleichungssystems\n");
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    if (mode != 1)
        stop_with_error_named("Unexpected error,", kRoutine);
    // GLOBAL_K_SPCHOL is rewritten: a factor recorded before is gone
    if (!run_context.inline_job)
        remove_factor_record(job);
    CompactMatrix a;
    ReadCompactMatrix(job, key, a, run_context.data_version);
    // the transposed lists are not needed
    std::vector<std::int32_t *>().swap(a.col_rows);
    std::vector<std::int32_t>().swap(a.trans_index);
    std::vector<std::int32_t>().swap(a.col_len);
    const SparseEnvelope env = read_sparse_envelope(job, {{key, a.n}, {"GLV[2]", glv[2]}}, kRoutine);
    const std::int64_t total = env.addresses[static_cast<std::size_t>(env.n) + 1];

    FactorTarget target;
    if (run_context.inline_job) {
        std::int64_t *mj = run_context.memjob;
        if (mj[memjob_slot::spchol_values] != 0)
            private_free(memjob_pointer<void>(mj, memjob_slot::spchol_values));
        mj[memjob_slot::spchol_values] = 0;
        mj[memjob_slot::spchol_values_count] = 0;
        target.values = static_cast<double *>(private_calloc(total + 1, sizeof(double)));
        memjob_set_pointer(mj, memjob_slot::spchol_values, target.values);
        mj[memjob_slot::spchol_values_count] = total;
    } else {
        std::string path;
        make_stiff_filename(path, job, "GLOBAL_K_SPCHOL", run_context.data_version);
        // a file that cannot be created is reported at its first write
        target.fd = platform_open_exclusive(path.c_str(), FileAccess::write, FileCreation::create_always);
        target.open_error = target.fd < 0 ? errno : 0;
        if (target.fd < 0)
            target.fd = kNoHandle;
    }
    plan_cholesky_blocks(a, env, job, target);
    platform_close(target.fd);
    target.fd = kNoHandle;
    FreeCompactMatrix(a);
    print_messagef("used time: %.2f s\n", static_cast<double>(platform_elapsed_ms() - start) * 0.001);
    return 0;
}

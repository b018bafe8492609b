// solver/equations/skyline_setup.cpp — skyline heights and addresses, the
// block-wise assembly, and the files of the skyline set-up.
//
// Memory stays at one block buffer (no more than the matrix needs) plus a
// few arrays of n: the diagonal values of the report and of KDIAG are taken
// from the block buffers while they are in memory, never read back from
// disk.  The elements are sorted by their smallest equation, so each block
// stops scanning at the first element beyond it; elements wholly before the
// current block are passed once and not visited again.
#include "solver/equations/skyline_setup.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/elements/stiffness_dispatch.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/setup_record.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/spectral_shift.h"
#include "solver/equations/stiffness_partitions.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"

// Entry 0 stays unused so that equation numbers index the vector directly. A height counts the
// rows above the diagonal, so the initial 0 already describes a column that couples to nothing
// before it.
std::vector<std::int32_t> alloc_column_heights(std::int32_t n)
{
    return std::vector<std::int32_t>(static_cast<std::size_t>(n) + 1, 0);
}

// Two passes over one element's equation list, whose length stands in `list[0]`: the first finds
// the smallest equation, the second raises each column to reach up to it. Heights only grow, so
// the elements may come in any order. With the equations 5, 0 and 9 the smallest is 5, column 9
// gets a height of at least 4 and column 5 needs none; the 0 carries no equation and is skipped in
// both passes. A list without positive entries changes nothing.
void update_column_heights(std::vector<std::int32_t> &heights, const std::int32_t *list)
{
    std::int32_t lo = INT32_MAX;
    for (int k = 1; k <= list[0]; ++k)
        if (list[k] > 0 && list[k] < lo)
            lo = list[k];
    for (int k = 1; k <= list[0]; ++k) {
        const std::int32_t d = list[k];
        if (d > 0 && d - lo > heights[static_cast<std::size_t>(d)])
            heights[static_cast<std::size_t>(d)] = d - lo;
    }
}

// Turns heights into 1-based diagonal addresses: a column takes its height plus one value, the
// diagonal first and then the rows upwards. Heights 0, 1, 2 give the addresses 1, 2, 4 and the end
// mark 7 in entry n + 1, which makes a column's length the difference of two neighbours. Entry 0
// holds the total number of stored values, here 6; `assemble_skyline_blocks` and `setup` take the
// matrix size from there.
std::vector<std::int64_t> make_diagonal_addresses(const std::vector<std::int32_t> &heights, std::int32_t n)
{
    std::vector<std::int64_t> kcols(static_cast<std::size_t>(n) + 2, 0);
    kcols[1] = 1;
    for (std::int32_t j = 1; j <= n; ++j)
        kcols[static_cast<std::size_t>(j) + 1] = kcols[static_cast<std::size_t>(j)] + heights[static_cast<std::size_t>(j)] + 1;
    // The sums run in 64 bits, but the addresses are narrowed to 32 bits later, in `write_kcols`
    // and for the spectral shift. They rise strictly, so checking the last one covers all of them.
    if (kcols[static_cast<std::size_t>(n) + 1] > INT32_MAX)
        stop_with_error_named("skyline profile exceeds 2147483647 entries,", "make_diagonal_addresses");
    kcols[0] = kcols[static_cast<std::size_t>(n) + 1] - 1;
    return kcols;
}

// Length of an assembly block in doubles. The budget is used as given when it holds at least two
// columns of average length; otherwise it is overridden, since blocks of a column or so would form
// the same element matrices over and over. With 600000 bytes the budget is 75000 values; at an
// average column of 50000 the wanted length is 100000, and the result is 300000. Needs n of at
// least 1.
std::int64_t stiffness_block_length(std::int64_t bytes, const std::vector<std::int64_t> &kcols, std::int32_t n)
{
    const std::int64_t L = bytes / 8;
    const std::int64_t w = 2 * ((kcols[static_cast<std::size_t>(n) + 1] - kcols[1]) / n);
    if (L >= w)
        return L;
    return std::max<std::int64_t>(w, 300000);
}

// Fetches the element's equations relative to the block first .. last and passes the matrix on.
// Ownership of `ke` moves along, so the caller must not use it afterwards.
void add_element_to_block(std::int64_t element, packed_element_matrix ke, double *buffer, const std::int64_t *rel,
                          std::int32_t first, std::int32_t last)
{
    std::int32_t list[kFreedomListSize];
    element_dofs(element, list, 1, first, last);
    add_listed_element_to_block(element, std::move(ke), list, buffer, rel, first);
}

// Adds the part of a packed symmetric element matrix that falls into the block's columns. A
// positive list entry is a column of this block; a negative one is an equation outside it, which
// still counts as a row, hence the absolute value below. For equations 5 and 9 in a block starting
// at column 6, column 9 receives its row 5 here, while column 5 is left to the block that holds
// it.
void add_listed_element_to_block(std::int64_t element, packed_element_matrix ke, const std::int32_t *list,
                                 double *buffer, const std::int64_t *rel, std::int32_t first)
{
    const int n = list[0];
    // The list and the matrix are built separately, and the packed index depends on n; a mismatch
    // would scatter values into wrong places, so it stops the run.
    if (ke.n != n || !ke.values()) {
        const element_record rec = element_record_of(element);
        char text[160];
        std::snprintf(text, sizeof text, "wrong size of element matrix of element %d of group %d,", rec.element(),
                      rec.group());
        stop_with_error_named(text, "add_element_to_block");
    }
    const double *a = ke.values();
    for (int i = 1; i <= n; ++i) {
        const std::int32_t ci = list[i];
        if (ci <= 0)
            continue;   // outside the block, or no equation
        // `rel` is 1-based within the block and gives the diagonal's position in `buffer`; row ck
        // lies ci - ck places behind it.
        const std::int64_t diag = rel[ci - first + 1];
        for (int k = 1; k <= n; ++k) {
            const std::int32_t ck = std::abs(list[k]);
            // Only rows up to the diagonal are stored, so a pair of different equations is added
            // once, in the column of the larger one. Where two freedoms of the element share an
            // equation, both orders pass this test and both terms reach the diagonal, as the
            // merged equation needs.
            if (ck == 0 || ck > ci)
                continue;
            buffer[diag + (ci - ck)] += a[packed_index(i, k, n)];
        }
    }
    // ke goes out of scope here: the element matrix is released
}

// Builds the matrix in runs of whole columns, each zeroed, filled from the elements that touch it,
// given its penalties and written before the next begins. An element that spans several blocks has
// its matrix formed anew for each. `diagonal` returns the assembled diagonal in entries 1 .. n,
// and a non-null `stream` is closed on return.
void assemble_skyline_blocks(std::FILE *stream, const std::vector<std::int64_t> &kcols, std::int64_t bytes,
                             std::int32_t n, std::int32_t element_count, PenaltyList &suppressed,
                             PenaltyList &prescribed, int kind, std::vector<double> &diagonal)
{
    const SetupContext &c = setup_context;
    const std::int64_t L = stiffness_block_length(bytes, kcols, n);
    const std::int64_t m = kcols[0];
    // Values outside 1 .. 3, such as the 0 of a plain set-up, count as part 1. Part 2 alone goes
    // through the separate store of `stiff_write_nl`.
    const int part = run_context.setup_part >= 1 && run_context.setup_part <= 3 ? run_context.setup_part : 1;
    const bool nl_store = run_context.setup_part == 2;
    std::vector<double> buffer(static_cast<std::size_t>(std::min(L, m)));
    std::vector<double> oversized;
    std::vector<std::int64_t> rel;
    diagonal.assign(static_cast<std::size_t>(n) + 1, 0.0);
    std::int64_t offset = 0;
    std::int32_t start_element = 1;
    std::int32_t first = 1;
    while (first <= n) {
        char line[80];
        std::snprintf(line, sizeof line, "freedom %ld (of %ld)\n", static_cast<long>(first), static_cast<long>(n));
        print_message(line);
        const std::int64_t base = kcols[static_cast<std::size_t>(first)];
        std::int32_t last = first;
        // The difference is the length the block would have with one more column. For addresses 1,
        // 2, 4, 7 and L = 4, columns 1 and 2 take 3 values, column 3 would make it 6, so it opens
        // the next block. The test on n keeps the index within entry n + 1.
        while (last < n && kcols[static_cast<std::size_t>(last) + 2] - base <= L)
            ++last;
        const std::int64_t length = kcols[static_cast<std::size_t>(last) + 1] - base;
        double *block = buffer.data();
        if (length > L) {   // one column longer than the budget: a buffer of its own
            oversized.assign(static_cast<std::size_t>(length), 0.0);
            block = oversized.data();
        } else {
            // The buffer still holds the previous block, and assembly only adds to it.
            std::fill(buffer.begin(), buffer.begin() + length, 0.0);
        }
        const std::int32_t columns = last - first + 1;
        rel.resize(static_cast<std::size_t>(columns) + 1);
        for (std::int32_t k = 1; k <= columns; ++k)
            rel[static_cast<std::size_t>(k)] = kcols[static_cast<std::size_t>(first + k - 1)] - base;

        // `first` only grows, so an element passed here can't matter to a later block.
        while (start_element <= element_count && c.max_freedom[static_cast<std::size_t>(start_element)] < first)
            ++start_element;
        for (std::int32_t el = start_element; el <= element_count; ++el) {
            if (c.min_freedom[static_cast<std::size_t>(el)] > last)
                break;
            // The order follows the smallest equation, not the largest, so finished elements can
            // sit behind an unfinished one. With elements spanning 1 .. 50 and 2 .. 4 and a block
            // from column 10, the loop above halts at the first, and the second is skipped here.
            if (c.max_freedom[static_cast<std::size_t>(el)] < first)
                continue;
            packed_element_matrix ke = kind == 1 ? form_lin_stiffness(el) : form_geoNL_stiffness(el, part);
            add_element_to_block(el, std::move(ke), block, rel.data(), first, last);
        }
        if (!suppressed.empty())
            apply_suppressions_skyline(suppressed, block, rel.data(), first, last, kind);
        if (!prescribed.empty())
            apply_prescribed_skyline(prescribed, block, rel.data(), first, last);
        // Taken after the penalties, so the report and KDIAG show the diagonal as it is written to
        // the store.
        for (std::int32_t k = 1; k <= columns; ++k)
            diagonal[static_cast<std::size_t>(first + k - 1)] = block[rel[static_cast<std::size_t>(k)]];

        if (nl_store)
            stiff_write_nl(stream, offset, length, block, 0);
        else
            stiff_write(stream, offset, length, block, 0);
        offset += length;
        // Swapping with an empty vector gives the memory back at once; clearing would keep the
        // capacity.
        if (length > L)
            std::vector<double>().swap(oversized);
        first = last + 1;
    }
    // An inline job has no stream.
    if (stream)
        std::fclose(stream);
}

// Stores the addresses as 32-bit integers, in memory for an inline job and as a big-endian file
// otherwise. The file's slot 0 carries n, followed by entries 1 .. n + 1; the memory copy leaves
// entry 0 at zero and keeps n in a slot of its own.
void write_kcols(const char *job, std::int32_t n, const std::vector<std::int64_t> &kcols)
{
    if (run_context.inline_job) {
        std::int64_t *mj = run_context.memjob;
        std::int32_t *old = memjob_pointer<std::int32_t>(mj, memjob_slot::kcols);
        // An inline job can run the set-up repeatedly, so the array of the earlier run is released
        // before its pointer is replaced.
        if (old)
            private_free(old);
        auto *copy = static_cast<std::int32_t *>(private_calloc(static_cast<std::int64_t>(n) + 2, sizeof(std::int32_t)));
        for (std::int32_t j = 1; j <= n + 1; ++j)
            copy[j] = static_cast<std::int32_t>(kcols[static_cast<std::size_t>(j)]);
        memjob_set_pointer(mj, memjob_slot::kcols, copy);
        mj[memjob_slot::kcols_count] = n;
        return;
    }
    std::vector<unsigned char> bytes(4 * (static_cast<std::size_t>(n) + 2));
    put_be_int32(bytes.data(), n);
    for (std::int32_t j = 1; j <= n + 1; ++j)
        put_be_int32(bytes.data() + 4 * static_cast<std::size_t>(j), static_cast<std::int32_t>(kcols[static_cast<std::size_t>(j)]));
    std::string path;
    make_stiff_filename(path, job, "KCOLS", run_context.data_version);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "wb");
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // The close comes first in the condition so that it happens even after a short write. Its
    // result counts too, because buffered data may fail to reach the disk only then.
    if (std::fclose(stream) != 0 || !ok) {
        const std::string text = "Error writing file '" + path + "'";
        stop_with_error_named(text.c_str(), "write_kcols");
    }
}

// Keeps the diagonal for later use, in memory or as a file, with equation j at index j in the
// memory copy. A file that can't be completed is removed before the run stops, so no partial
// diagonal stays behind.
void write_kdiag(const std::vector<double> &diagonal, std::int32_t n, const char *job)
{
    if (run_context.inline_job) {
        std::int64_t *mj = run_context.memjob;
        if (mj[memjob_slot::kdiag_count] != 0)
            private_free(memjob_pointer<double>(mj, memjob_slot::kdiag));
        auto *copy = static_cast<double *>(private_calloc(static_cast<std::int64_t>(n) + 1, sizeof(double)));
        std::copy(diagonal.begin() + 1, diagonal.begin() + 1 + n, copy + 1);
        memjob_set_pointer(mj, memjob_slot::kdiag, copy);
        mj[memjob_slot::kdiag_count] = n;
        return;
    }
    std::string path;
    make_stiff_filename(path, job, "KDIAG", run_context.data_version);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "w+b");
    // The steps run in this order and stop at the first failure; the flush brings a full disk to
    // light while the file can still be removed.
    if (write_zero_blocks(stream, static_cast<std::int64_t>(n) + 1) != 0 ||
        write_doubles(diagonal.data() + 1, n, stream) != n || std::fflush(stream) != 0) {
        std::fclose(stream);
        std::remove(path.c_str());
        stop_with_error("not enough disc space for diagonal file");
    }
    if (std::fclose(stream) != 0) {
        std::remove(path.c_str());
        stop_with_error("not enough disc space for diagonal file");
    }
}

// Finds the smallest and largest diagonal values and reports them by node and freedom, since
// equation numbers mean little to the user. On equal values the lowest equation is named.
void report_diag_extremes(const std::vector<double> &diagonal, std::int32_t n)
{
    const SetupContext &c = setup_context;
    double lo = 1e200, hi = -1e200;
    std::int32_t lo_eq = 1, hi_eq = 1;
    for (std::int32_t j = 1; j <= n; ++j) {
        const double v = diagonal[static_cast<std::size_t>(j)];
        if (v < lo) {
            lo = v;
            lo_eq = j;
        }
        if (v > hi) {
            hi = v;
            hi_eq = j;
        }
    }
    std::int32_t node[2], count[2], position[2];
    orig_node_from_dof(lo_eq, c.freelist.data(), c.renumbered_nodes.data(), c.nodes, &node[0], &count[0], &position[0]);
    orig_node_from_dof(hi_eq, c.freelist.data(), c.renumbered_nodes.data(), c.nodes, &node[1], &count[1], &position[1]);
    char text[400];
    std::snprintf(text, sizeof text,
                  "\n\nMinimum Diag: %.3e at dof %ld  freedom %ld/%ld of node %ld\n"
                  "Maximum Diag: %.3e at dof %ld  freedom %ld/%ld of node %ld\n\n",
                  lo, static_cast<long>(lo_eq), static_cast<long>(position[0]), static_cast<long>(count[0]),
                  static_cast<long>(node[0]), hi, static_cast<long>(hi_eq), static_cast<long>(position[1]),
                  static_cast<long>(count[1]), static_cast<long>(node[1]));
    print_message(text);
}

// Runs the set-up in a fixed order: free lists give the equations, the heights of all elements
// give the addresses, and only then can storage be sized and blocks assembled. The description
// files follow the matrix, and the set-up record comes after them. Kind 1 is the linear matrix,
// kind 3 the nonlinear one; errors leave through the stop functions, so a return means success.
int setup(const char *job, std::int32_t lc, std::int32_t memory_mb, int shift, int kind)
{
    print_message("\nErstellung der Steifigkeitsmatrix:\n");
    if (kind == 2)
        stop_with_error_named("unexpected error 0,", "setup");
    if (kind == 1 && run_context.setup_part != 0)
        stop_with_error_named("unexpected error 1,", "setup");
    // Together with the test before it, this leaves an inline job only with kind 1 and part 0, so
    // the inline branches below need no nonlinear case.
    if (kind != 1 && run_context.inline_job)
        stop_with_error_named("unexpected error 2,", "setup");
    if (kind != 1 && kind != 3)
        stop_with_error_named("unexpected error 0,", "setup");

    // Widened before multiplying, as 2048 MB already exceeds a 32-bit integer.
    std::int64_t bytes = static_cast<std::int64_t>(memory_mb) * 1048576;
    if (bytes <= 0)
        bytes = 600000;

    GLV &glv = run_context.glv;
    read_global_variables(job, glv, run_context.data_version);
    if (!run_context.inline_job) {
        make_tmp_dir(job);
        make_stiff_dir(job);
        // GLOBAL_K is rewritten: a factor recorded before is gone, even
        // where the file's time stamp would not show it
        remove_factor_record(job);
        // so are the free list and the penalties of the set-up record, and
        // with them the load file written for that set-up
        if (run_context.setup_part != 2)
            remove_setup_record(job);
    }
    const std::int32_t nodes = glv[1];
    // A value of 1 means two coordinates with the axisymmetric flag set; 0 also gives two, without
    // the flag, and 3 gives three.
    const std::int32_t dim = glv[24] < 2 ? 2 : glv[24];
    const int axisymmetric = glv[24] == 1 ? 1 : 0;
    const std::int32_t suppressed_nodes = glv[27];
    const std::int32_t prescribed_nodes = glv[28];
    const std::int32_t groups = glv[52];
    if (nodes < 1 || groups < 0 || glv[30] < 0 || glv[31] < 0 || glv[71] < 0 || glv[72] < 0)
        stop_with_error_named("wrong global variables,", "setup");

    // the node tables are sized by GLV[1] only once CR has shown it holds the nodes
    check_coordinate_count(job, nodes, dim, run_context.data_version, "setup");

    // `setup_context` is shared by the whole set-up, so leftovers of an earlier run are dropped
    // before the tables are filled. `assemble_skyline_blocks` and the report read it directly.
    reset_setup_context();
    SetupContext &c = setup_context;
    c.coordinates_per_node = dim;
    const std::int32_t n = build_freedom_tables(job, nodes, groups);

    std::vector<std::int32_t> heights = alloc_column_heights(n);
    std::int32_t list[kFreedomListSize];
    for (std::int32_t el = 1; el <= c.element_count; ++el) {
        element_dofs(el, list, 0, 0, 0);
        update_column_heights(heights, list);
    }
    const std::vector<std::int64_t> kcols = make_diagonal_addresses(heights, n);
    std::vector<std::int32_t>().swap(heights);
    const std::int64_t m = kcols[0];

    char size_text[64];
    // Printed as a floating number and cut at the point: 6 values give "48.0" and then "48".
    std::snprintf(size_text, sizeof size_text, "%.1f", 8.0 * static_cast<double>(m));
    *std::strchr(size_text, '.') = '\0';
    print_message(std::string("size of global stiffness matrix = ") + size_text + " bytes\n");
    // The size query ends here, before any stiffness storage is created.
    if (solver_options.stop_after_size)
        stop_with_error("program stopped", 0);

    // closes the stiffness file when the error exit unwinds before the
    // assembly has closed it
    struct StiffnessStream {
        std::FILE *f = nullptr;
        ~StiffnessStream()
        {
            if (f)
                std::fclose(f);
        }
    } stiffness;
    std::FILE *stream = nullptr;
    if (!run_context.inline_job) {
        if (run_context.setup_part == 2)
            set_stiff_partitioning_nl(job, m, 1);
        else
            set_stiff_partitioning(job, m, 1);
        stream = open_new_stiffness_file();
        stiffness.f = stream;
    } else {
        std::int64_t *mj = run_context.memjob;
        if (mj[memjob_slot::skyline_count] != 0)
            private_free(memjob_pointer<double>(mj, memjob_slot::skyline));
        // One zeroed value more than the matrix needs; the recorded count is m, and a non-zero
        // count is what tells the next run to free the array.
        memjob_set_pointer(mj, memjob_slot::skyline, private_calloc(m + 1, sizeof(double)));
        mj[memjob_slot::skyline_count] = m;
        run_context.stiff_partitions.clear();
    }

    c.node_coordinates = read_renum_coors(c.renumbered_nodes, nodes, dim, job, run_context.data_version);
    if (kind == 3) {
        c.current_coordinates = read_incr_coort(c.renumbered_nodes, nodes, dim, lc, job);
        c.current_displacements = read_deflt(c.renumbered_nodes, nodes, 6, lc, job, 61);
    }
    read_setup_property_tables(job, glv, run_context.data_version);

    PenaltyList suppressed, prescribed;
    // Part 2 leaves both lists empty, and the assembly then skips the penalty steps.
    if (run_context.setup_part != 2) {
        suppressed = collect_suppressed_dofs(suppressed_nodes, job, axisymmetric);
        prescribed = collect_prescribed_dofs(prescribed_nodes, job, axisymmetric);
    }

    std::vector<double> diagonal;
    assemble_skyline_blocks(stream, kcols, bytes, n, c.element_count, suppressed, prescribed, kind, diagonal);
    stiffness.f = nullptr;   // closed by the assembly

    // Part 2 writes only its matrix; the addresses, free list and records of the set-up stay as
    // they are.
    if (run_context.setup_part != 2) {
        write_freelist(job, c.freelist.data(), nodes, 1, run_context.data_version);
        write_kcols(job, n, kcols);
        if (solver_options.diag_report)
            report_diag_extremes(diagonal, n);
        if (glv[9] == 4) {
            write_kdiag(diagonal, n, job);
        } else if (!run_context.inline_job) {
            // a diagonal of an earlier set-up must not pass for this one's
            std::string path;
            make_stiff_filename(path, job, "KDIAG", run_context.data_version);
            std::remove(path.c_str());
        }
        // Comes after the assembly has closed the matrix file, and after the report and KDIAG,
        // which therefore hold the values before the shift.
        if (shift) {
            std::vector<std::int32_t> kcols32(static_cast<std::size_t>(n) + 2, 0);
            for (std::int32_t j = 1; j <= n + 1; ++j)
                kcols32[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(kcols[static_cast<std::size_t>(j)]);
            apply_spectral_shift(kcols32.data(), n, job);
        }
        // The number of equations is known only from the free lists, so it is entered before the
        // global variables and the set-up record are written.
        glv[2] = n;
        write_global_variables(job, glv, run_context.data_version);
        write_penalty_files(job, suppressed_nodes, suppressed, prescribed_nodes, prescribed);
        // the re-run types trust these files only for the model recorded here
        write_setup_record(job, glv);
    }
    // Decided before the context is reset; the display matrix is built afterwards and can't rely
    // on the set-up tables.
    const bool display = run_context.setup_part != 2 && solver_options.cdm > 0;
    reset_setup_context();
    if (display)
        make_display_matrix(job, memory_mb);
    return 0;
}

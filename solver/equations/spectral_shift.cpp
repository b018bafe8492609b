// solver/equations/spectral_shift.cpp — mass vector, spectral shift and
// display matrix over the skyline store.
//
// The diagonal entries lie scattered over the flat array, one per column:
// the shift therefore walks the store in blocks of whole columns (one read
// and one write per block), never entry by entry.
#include "solver/equations/spectral_shift.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/bigendian.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "common/memory.h"
#include "solver/equations/skyline_factor.h"
#include "solver/equations/stiffness_partitions.h"
#include "solver/equations/skyline_solution.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"

// Prepares the stored stiffness matrix in two independent ways. The shift subtracts sigma times a
// diagonal mass from the matrix in place, with sigma placed just above a group of known
// eigenvalues whose count is recorded in the global variables. The display path leaves the matrix
// unchanged and condenses it to a small square grid of largest magnitudes. Both walk the store in
// blocks of whole columns and find a diagonal through kcols, whose entries count from 1. The
// eigenvalues must have been written before a shift is chosen.
std::vector<double> read_mass(const char *job, std::int32_t n)
{
    std::vector<double> mass(static_cast<std::size_t>(n) + 1, 0.0);
    if (run_context.inline_job) {
        const double *stored = memjob_pointer<double>(run_context.memjob, memjob_slot::mass);
        // A stored array longer than n is accepted; a shorter one stops the run before the copy
        // could read past its end.
        if (stored == nullptr || run_context.memjob[memjob_slot::mass_count] < n)
            stop_with_error("data read error, subroutine 'read_mass'");
        // Both arrays count from 1, so entry 0 of the result stays 0 and mass[j] belongs to
        // equation j.
        std::copy(stored + 1, stored + 1 + n, mass.begin() + 1);
        return mass;
    }
    std::string path;
    make_stiff_filename(path, job, "MASS", run_context.data_version);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "rb");
    const std::int64_t got = read_doubles(mass.data() + 1, n, stream);
    std::fclose(stream);
    if (got != n)
        stop_with_error("data read error, subroutine 'read_mass'");
    return mass;
}

// Looks for the first clear gap that has at least wanted eigenvalues below it, so that the shift
// does not cut through a cluster. For 10, 10.1, 15 and wanted = 1, the pair 10 and 10.1 fails
// (10.1 is not below 9.999), while 10.1 and 15 pass (10.201 < 14.85), giving k = 2 and a shift of
// 10.201. Eigenvalues count from 1.
double choose_spectral_shift_values(const double *eigenvalues, std::int32_t count, std::int32_t wanted,
                                    std::int32_t *k_out)
{
    std::int32_t k = 1;
    bool gap = false;
    for (std::int32_t i = 2; i <= count; ++i) {
        const double high_prev = 1.01 * eigenvalues[i - 1];
        const double low = 0.99 * eigenvalues[i];
        if (high_prev < low && i - 1 >= wanted) {
            k = i - 1;
            gap = true;
            break;
        }
        k = i;
    }
    // Without a gap all known eigenvalues are taken, so the shift lies 1 percent above the last
    // one.
    if (!gap && count >= 1)
        k = count;
    // With no eigenvalues k still has its starting value 1, which exceeds the count and stops the
    // run before the array is read.
    if (k > count)
        stop_with_error("Unexpected error, program stopped", 1);
    *k_out = k;
    return 1.01 * eigenvalues[k];
}

double choose_spectral_shift(const char *job)
{
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    const std::int32_t count = glv[11];
    std::unique_ptr<double[], PrivateBlockFree> values(count > 0 ? read_dyn_eigvals(job, count, run_context.data_version) : nullptr);
    if (!values)
        stop_with_error("Unexpected error, program stopped", 1);
    std::int32_t k = 0;
    const double sigma = choose_spectral_shift_values(values.get(), count, glv[8], &k);
    // The count goes into the local copy that is written to disk and into the one in run_context,
    // so that the two agree.
    glv[12] = k;
    run_context.glv[12] = k;
    write_global_variables(job, glv, run_context.data_version);
    return sigma;
}

// The change is made in place and is not repeatable: a second call would subtract sigma times the
// mass again.
void shift_skyline_diagonal(SkylineStore &store, const std::int32_t *kcols, std::int32_t n,
                            const std::vector<double> &mass, double sigma, std::int64_t budget)
{
    const SkylineBlockTable blocks = make_skyline_blocks(kcols, budget, n);
    std::vector<double> buffer;
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        const SkylineBlock &blk = blocks[b];
        buffer.resize(static_cast<std::size_t>(blk.length));
        store.read(blk.offset, blk.length, buffer.data());
        for (std::int32_t j = blk.first; j <= blk.last; ++j)
            buffer[static_cast<std::size_t>(kcols[j] - 1 - blk.offset)] -= sigma * mass[static_cast<std::size_t>(j)];
        store.write(blk.offset, blk.length, buffer.data());
    }
}

void shift_global_k(const std::int32_t *kcols, std::int32_t n, const char *job, double sigma)
{
    const std::vector<double> mass = read_mass(job, n);
    // an in-memory job's store is its memjob array
    std::FILE *stream = run_context.inline_job ? nullptr : open_stiffness_file(job, 1);
    {
        // The store has its own scope so that it is gone before its stream is closed.
        PartitionSkylineStore store(stream);
        shift_skyline_diagonal(store, kcols, n, mass, sigma, factor_block_budget(solver_options.memory_mb));
    }
    if (stream != nullptr)
        std::fclose(stream);
}

void apply_spectral_shift(const std::int32_t *kcols, std::int32_t n, const char *job)
{
    shift_global_k(kcols, n, job, choose_spectral_shift(job));
}

void read_stiffness_matrix_to_display_matrix(SkylineStore &store, DenseMatrix &display, const std::int32_t *kcols,
                                             std::int32_t n, std::int32_t memory_mb)
{
    const std::int32_t d = display.rows;
    // h is the number of equations per grid cell and may be fractional: n = 10 and d = 4 give 2.5,
    // so row 6 falls in cell 5 / 2.5 = 2 and row 10 in cell 3.
    const double h = static_cast<double>(n) / d;
    const SkylineBlockTable blocks = make_skyline_blocks(kcols, factor_block_budget(memory_mb), n);
    std::vector<double> buffer;
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        const SkylineBlock &blk = blocks[b];
        print_messagef("block %ld (of %ld)\n", static_cast<long>(b), static_cast<long>(blocks.size() - 1));
        buffer.resize(static_cast<std::size_t>(blk.length));
        store.read(blk.offset, blk.length, buffer.data());
        for (std::int32_t j = blk.first; j <= blk.last; ++j) {
            // The distance between two neighbouring diagonals is the column height. With kcols[2]
            // = 2 and kcols[3] = 4, column 2 has height 2 and starts at row 1.
            const std::int32_t top = kcols[j] - kcols[j + 1] + j + 1;
            const std::int64_t dj = kcols[j] - 1 - blk.offset;
            for (std::int32_t r = top; r <= j; ++r) {
                const std::int64_t cr = static_cast<std::int64_t>((r - 1) / h);
                const std::int64_t cc = static_cast<std::int64_t>((j - 1) / h);
                if (cr < 0 || cr >= d || cc < 0 || cc >= d)
                    stop_with_error("unexpected error, 'read_stiffness_matrix_to_display_matrix'");
                double &cell = display[static_cast<std::int32_t>(cr)][cc];
                // A cell keeps the largest magnitude, so a single strong entry stays visible among
                // many small ones. Row r lies j - r places after the diagonal.
                cell = std::max(cell, std::fabs(buffer[static_cast<std::size_t>(dj + (j - r))]));
                // Only the upper triangle is stored, so the value is mirrored to make the grid
                // symmetric.
                display[static_cast<std::int32_t>(cc)][cr] = cell;
            }
        }
    }
}

void make_display_matrix(const char *job, std::int32_t memory_mb)
{
    print_message("\nErstellung der Displaymatrix\n");
    std::int32_t n = 0;
    std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(read_kcols(job, &n));
    // The grid cannot be finer than the matrix; the reduced size is written back to the options
    // and remains in force after this call.
    if (solver_options.cdm > n)
        solver_options.cdm = n;
    const std::int32_t d = solver_options.cdm;
    DenseMatrix display = new_dense_matrix(d, d);
    std::FILE *stream = run_context.inline_job ? nullptr : open_stiffness_file(job, 1);
    {
        PartitionSkylineStore store(stream);
        read_stiffness_matrix_to_display_matrix(store, display, kcols.get(), n, memory_mb);
    }
    if (stream != nullptr)
        std::fclose(stream);
    std::string path;
    make_stiff_filename(path, job, "M_DISPLAY", run_context.data_version);
    std::FILE *out = nullptr;
    fileopen(out, path, "wb");
    // The file has an 8-byte header with the two dimensions, followed by d * d doubles; d = 200
    // gives 8 + 320,000 = 320,008 bytes.
    std::vector<unsigned char> bytes(8 + static_cast<std::size_t>(d) * d * 8);
    put_le_int32(bytes.data(), d);
    put_le_int32(bytes.data() + 4, d);
    for (std::size_t i = 0; i < static_cast<std::size_t>(d) * d; ++i)
        put_le_double(bytes.data() + 8 + 8 * i, display.block[i]);
    // The outcome is kept until the stream is closed, so a failed write does not leave it open
    // when the run stops.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    std::fclose(out);
    if (!ok)
        stop_with_error_named("data write error,", "make_display_matrix");
}

// solver/equations/skyline_solution.cpp — solution1 and solution2 on the
// job's files: the stiffness partition files through stiff_read /
// stiff_write, the diagonal file, the vector files through positioned
// handle transfers, and the factor record.
//
// The numerical passes live in skyline_factor.cpp and
// skyline_substitution.cpp; this file binds them to the job: it opens and
// closes the files, prints the headings and timings, and reports a pivot
// failure with its node.  Every transfer moves a whole block, slice or
// vector; the pivots are kept in memory and written in one transfer.
#include "solver/equations/skyline_solution.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "common/bigendian.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "platform/steady_clock.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/setup_record.h"
#include "solver/equations/skyline_factor.h"
#include "solver/equations/skyline_substitution.h"
#include "solver/equations/stiffness_partitions.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"

namespace {

// The path is rebuilt on each call with run_context.data_version as it stands then, so a path kept
// across a change of that value would no longer match.
std::string stiff_path(const char *job, const char *key)
{
    std::string path;
    make_stiff_filename(path, job, key, run_context.data_version);
    return path;
}

std::string thstiff_path(const char *job, const char *key)
{
    std::string path;
    make_thstiff_filename(path, job, key, run_context.data_version);
    return path;
}

// Vector slots of a vector file: slot i at double (i - 1) x n.
struct HandleVectorSlots final : VectorSlots {
    // Borrowed, not owned: the struct has no destructor that closes it, and in solution2 the
    // HandleGuard that opened the file closes it after the substitution.
    FileHandle handle;
    std::int32_t n;
    HandleVectorSlots(FileHandle h, std::int32_t neq) : handle(h), n(neq) {}
    void read(std::int32_t slot, std::int32_t first_row, std::int64_t count, double *buffer) override
    {
        // Slots and rows count from 1, file offsets from 0. With n = 100, slot 3 and first_row 5
        // start at 2 x 100 + 4 = 204 doubles. The cast comes before the product, so many vectors
        // of a large system do not overflow 32 bits.
        handle_readpart(handle, static_cast<std::int64_t>(slot - 1) * n + (first_row - 1), count, buffer);
    }
    void write(std::int32_t slot, std::int32_t first_row, std::int64_t count, const double *buffer) override
    {
        handle_writepart(handle, static_cast<std::int64_t>(slot - 1) * n + (first_row - 1), count, buffer);
    }
};

// Feeds the substitution with the pivots that solution1 stored. The stream stays with the caller,
// which closes it.
struct DiagonalPivots final : PivotSource {
    std::FILE *stream;
    explicit DiagonalPivots(std::FILE *s) : stream(s) {}
    void read(std::int32_t first_row, std::int64_t count, double *buffer) override
    {
        // The pivot of equation r is double r - 1 of the file, matching solution1, which writes
        // all n pivots from offset 0.
        readpart(stream, first_row - 1, count, buffer);
    }
};

std::int64_t budget_bytes(std::int32_t memory_mb)
{
    // Widened before the multiplication: 4096 MB is 4294967296 bytes, which an int32 product could
    // not hold.
    const std::int64_t bytes = static_cast<std::int64_t>(memory_mb) * 1048576;
    // A zero or negative budget falls back to 600000 bytes, room for 75000 doubles, so the
    // substitution always gets a positive size.
    return bytes > 0 ? bytes : 600000;
}

// Opens the diagonal file empty, discarding an earlier one of that name, and fills it with zeros
// at once. A full disc therefore shows up here, before the long factorisation, and not when the
// pivots are written at its end.
std::FILE *create_diagonal(const std::string &path, std::int32_t n, const char *message)
{
    std::FILE *stream = nullptr;
    fileopen(stream, path, "w+b");
    if (write_zero_blocks(stream, static_cast<std::int64_t>(n) + 1) != 0) {
        // The stream is closed and the incomplete file removed first, so the stop leaves no short
        // diagonal file behind for a later open_diagonal to find.
        std::fclose(stream);
        std::remove(path.c_str());
        stop_with_error(message);
    }
    return stream;
}

std::FILE *open_read(const std::string &path)
{
    std::FILE *stream = nullptr;
    fileopen(stream, path, "rb");
    return stream;
}

} // namespace

// Prints the failing equation and pivot, then translates the equation back to the user's node
// through the free list and the renumbering. It does not stop the run itself: the returned line
// lets solution1 choose between a tolerant return and a stop.
std::string report_pivot_failure(const char *job, const PivotFailure &failure)
{
    char line[256];
    // The text is cut at 255 characters; %f writes all digits before the decimal point, so a pivot
    // of huge magnitude can reach that limit. The line carries no newline, since it is also handed
    // on as the error text.
    std::snprintf(line, sizeof line, "%s%s%ld%s%f", "stiffness matrix not positive ", "definite, freedom ",
                  static_cast<long>(failure.equation), " value: ", failure.pivot);
    print_message(std::string(line) + "\n");
    // The global variables are read again here because the caller holds only the job name, and the
    // node count glv[1] sizes both tables below.
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    const std::int32_t nodes = glv[1];
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist(read_freelist(job, nodes, 1, run_context.data_version));
    const std::vector<std::int32_t> renumbered = read_renumbered_nodes(job, nodes, run_context.data_version);
    std::int32_t node = 0, count = 0, position = 0;
    orig_node_from_dof(failure.equation, freelist.get(), renumbered.data(), nodes, &node, &count, &position);
    print_messagef("(freedom %ld of %ld at original node %ld)\n", static_cast<long>(position),
                   static_cast<long>(count), static_cast<long>(node));
    return line;
}

namespace {

// -- factor record --

struct FileStamp {
    // Minus one means that stat failed. A real size is never negative, so an empty file stays
    // distinct from a missing one.
    std::int64_t size = -1;
    std::int64_t mtime_ns = 0;
};

FileStamp stamp_of(const std::string &path)
{
    struct stat st {};
    FileStamp s;
    if (::stat(path.c_str(), &st) == 0) {
        s.size = static_cast<std::int64_t>(st.st_size);
        // Seconds and nanoseconds become one number: 12 s and 5 ns give 12000000005. A rewrite
        // within the same second still changes the stamp where the file system keeps times that
        // fine.
        s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return s;
}

std::string factor_record_path(const char *job)
{
    std::string folder;
    make_stiff_filename(folder, job, "", run_context.data_version);
    return folder + "/FACTORINFO";
}

std::string thermal_factor_record_path(const char *job)
{
    std::string folder;
    make_thstiff_filename(folder, job, "", run_context.data_version);
    return folder + "/FACTORINFO";
}

// Decides between the thermal and the structural folder in factor_files_text and whether the PRDST
// line is added.
bool thermal_origin(FactorOrigin origin)
{
    return origin == FactorOrigin::thermal_steady || origin == FactorOrigin::thermal_transient;
}

// The origin line of a record.
std::string origin_line(FactorOrigin origin)
{
    // These lines are stored in the record and compared as text by accepted_origin and
    // thermal_record_head. Changing a word here makes records already on disc count as being of
    // another origin, so their factors have to be made again.
    switch (origin) {
    case FactorOrigin::eigenvalue: return "of K unshifted, eigenvalue driver\n";
    case FactorOrigin::thermal_steady: return "of K, steady thermal driver\n";
    case FactorOrigin::thermal_transient: return "of K + C/dt, transient thermal driver\n";
    default: return "of K unshifted, linear static driver\n";
    }
}

// One line per file of the factor as the files stand ("" when a required
// one is missing): path, size, modification time, and for the small files
// their digest (the sparse factor: the free list and its envelope files,
// then the factor).  A thermal factor adds PRDST ("-" without one) and, for a
// transient one, CAPACITY.
std::string factor_files_text(const char *job, std::int32_t solver_flag, FactorOrigin origin)
{
    // Files without a digest are recognised by size and modification time alone, which spares
    // reading the large matrices. An optional file may be absent without voiding the record.
    struct File {
        std::string path;
        bool digest;
        bool optional;
    };
    const bool thermal = thermal_origin(origin);
    // Used by the skyline branch and the thermal additions, which exist in both folders; the
    // iterative and sparse branches name the structural folder directly.
    const auto path = [&](const char *key) { return thermal ? thstiff_path(job, key) : stiff_path(job, key); };
    // the first stiffness file is always GLOBAL_K of its folder
    std::vector<File> files;
    std::string text;
    if (solver_flag == 10) {
        // the iterative solver: its matrix, scale vector and preconditioner,
        // applied as the preconditioner kind they were built for
        files = {{stiff_path(job, "SCALE"), true, false},
                 {stiff_path(job, "FREELIST"), true, false},
                 {stiff_path(job, "COMP_K"), false, false},
                 {stiff_path(job, "COMP_P"), false, false}};
        // With the preconditioner kind in the text, changing solver_options.PrecondType makes the
        // stored record differ, and the old preconditioner is no longer taken as current.
        text = "precond " + std::to_string(solver_options.PrecondType) + "\n";
    } else if (solver_flag == 100) {
        // the sparse factor with its envelope and free list
        files = {{stiff_path(job, "FREELIST"), true, false},
                 {stiff_path(job, "HEIGHTS_SPCHOL"), true, false},
                 {stiff_path(job, "WIDTHS_SPCHOL"), true, false},
                 {stiff_path(job, "ADDRESS_SPCHOL"), true, false},
                 {stiff_path(job, "GLOBAL_K_SPCHOL"), false, false}};
        // an eigenvalue run iterates on the factor with the mass it made
        if (origin == FactorOrigin::eigenvalue)
            files.push_back({stiff_path(job, "MASS"), false, false});
    } else {
        files = {{path("KCOLS"), true, false}, {path("FREELIST"), true, false}, {path("DIAG"), false, false},
                 {path("GLOBAL_K"), false, false}};
        // Starts at 1 because partition 0 is the GLOBAL_K already listed. Three partitions add
        // entries 1 and 2; without partitions the loop does not run.
        for (std::size_t i = 1; i < run_context.stiff_partitions.size(); ++i)
            files.push_back({run_context.stiff_partitions[i].path, false, false});
    }
    if (thermal)
        files.push_back({path("PRDST"), true, true});
    if (origin == FactorOrigin::thermal_transient)
        files.push_back({path("CAPACITY"), true, false});
    // The order of the list is part of the record, since records are compared as whole strings;
    // reordering the entries makes every stored record differ.
    for (const File &f : files) {
        const FileStamp s = stamp_of(f.path);
        if (s.size < 0) {
            // One missing required file empties the whole text, and the callers read an empty text
            // as no usable factor.
            if (!f.optional)
                return std::string();
            // The dash keeps the absence itself on record: if the optional file appears later, its
            // line changes and the factor is no longer current.
            text += f.path + " -\n";
            continue;
        }
        text += f.path + " " + std::to_string(s.size) + " " + std::to_string(s.mtime_ns);
        if (f.digest) {
            std::int64_t size = 0;
            text += " " + digest_text(file_digest(f.path, &size));
        }
        text += "\n";
    }
    return text;
}

// The record text of the files as they stand: the solver, what the factor
// is of, the set-up it was made with (the set-up record; for a thermal
// factor its kind and time step), then one line per file; "" when the
// set-up record or a file is missing.
std::string factor_record_text(const char *job, std::int32_t solver_flag, FactorOrigin origin,
                               const std::string &setup_line)
{
    const std::string files = factor_files_text(job, solver_flag, origin);
    // An incomplete record is never returned in part, so a caller needs only the test for an empty
    // string.
    if (setup_line.empty() || files.empty())
        return std::string();
    return "solver " + std::to_string(solver_flag) + "\n" + origin_line(origin) + setup_line + files;
}

std::string factor_record_text(const char *job, std::int32_t solver_flag, FactorOrigin origin)
{
    // The set-up's identity goes into the record, so a later set-up with another identity makes
    // the factor stale. Without an identity the set-up line stays empty, which empties the whole
    // record text.
    const std::string setup_id = setup_record_id(job);
    return factor_record_text(job, solver_flag, origin, setup_id.empty() ? std::string() : "setup " + setup_id + "\n");
}

} // namespace

std::FILE *open_stiffness_file(const char *job, std::int32_t kind)
{
    // Listed partitions take precedence whatever the kind; kind matters only when the list is
    // empty, and any value other than 2 then means the structural folder.
    const std::string path = !run_context.stiff_partitions.empty() ? run_context.stiff_partitions[0].path
                             : kind == 2                             ? thstiff_path(job, "GLOBAL_K")
                                                                     : stiff_path(job, "GLOBAL_K");
    std::FILE *stream = nullptr;
    // Update mode needs an existing file and keeps its contents, as the factorisation reads the
    // matrix and writes the factor back into the same file.
    fileopen(stream, path, "r+b");
    return stream;
}

std::FILE *open_new_diagonal(const char *job, std::int32_t n)
{
    return create_diagonal(stiff_path(job, "DIAG"), n,
                           "not enough disc space for diagonal file, subroutine 'open_new_diagonal'");
}

std::FILE *open_new_thdiagonal(const char *job, std::int32_t n)
{
    return create_diagonal(thstiff_path(job, "DIAG"), n,
                           "not enough disc space for diagonal file, subroutine 'open_new_thdiagonal'");
}

std::FILE *open_new_sturm_diagonal(const char *job, std::int32_t n)
{
    // The Sturm pivots have a file of their own, so a kind 3 run of solution1 leaves the pivots in
    // DIAG untouched.
    return create_diagonal(stiff_path(job, "DIAG_STU"), n,
                           "not enough disc space for STURM diagonal file, subroutine 'open_new_sturm_diagonal'");
}

std::FILE *open_diagonal(const char *job)
{
    return open_read(stiff_path(job, "DIAG"));
}

std::FILE *open_thdiagonal(const char *job)
{
    return open_read(thstiff_path(job, "DIAG"));
}

FileHandle open_loads_file(const char *job)
{
    // An in-memory job keeps its loads in memjob slots, so there is no file to open; a caller must
    // expect kNoHandle.
    if (run_context.inline_job)
        return kNoHandle;
    // The file must already exist. It is opened for writing too, because the substitution puts
    // each solution where its load vector stood.
    return HandleOpenFile(stiff_path(job, "LOADS"), FileAccess::read_write, FileCreation::open_existing);
}

FileHandle open_thloads_file(const char *job)
{
    return HandleOpenFile(thstiff_path(job, "LOADS"), FileAccess::read_write, FileCreation::open_existing);
}

FileHandle open_vectors_file(const char *job)
{
    if (run_context.inline_job)
        return kNoHandle;
    return HandleOpenFile(stiff_path(job, "VECTORS"), FileAccess::read_write, FileCreation::open_existing);
}

// Factorises the skyline matrix of kind 1 (stiffness), 2 (thermal) or 3 (Sturm) block by block in
// place. Returns 0 on success and -1 on a bad pivot when tolerant is nonzero; otherwise a bad
// pivot stops the run. No new factor record is written here, so the factor counts as current only
// after write_factor_record or its thermal counterpart.
std::int32_t solution1(const char *job, std::int32_t memory_mb, std::int32_t kind, std::int32_t tolerant)
{
    const std::int64_t start = platform_elapsed_ms();
    print_message("\nLoesung des Gleichungssystems\n");
    const std::int64_t budget = factor_block_budget(memory_mb);
    if (kind < 1 || kind > 3)
        stop_with_error("Unexpected error, 'solution1'");
    // the skyline store of an in-memory job has no diagonal file: its
    // systems are solved in core (solver flag 1)
    if (run_context.inline_job)
        stop_with_error("skyline solution not possible for inline job, use solver flag 1");
    std::int32_t n = 0;
    std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols(kind == 2 ? read_thermal_kcols(job, &n) : read_kcols(job, &n));
    const bool sturm = kind == 3;
    const SkylineBlockTable blocks = make_skyline_blocks(kcols.get(), budget, n);
    // The block table has one entry more than there are blocks, hence the minus one.
    print_messagef("number of blocks: %ld\n", static_cast<long>(blocks.size() - 1));
    // the factor replaces GLOBAL_K in place: its record is gone
    if (kind != 2)
        remove_factor_record(job);
    else
        remove_thermal_factor_record(job);

    std::FILE *stiffness = open_stiffness_file(job, kind);
    // Any earlier pivots of this kind are lost from here on, even if the factorisation then fails.
    std::FILE *diagonal = kind == 1 ? open_new_diagonal(job, n)
                          : kind == 2 ? open_new_thdiagonal(job, n)
                                      : open_new_sturm_diagonal(job, n);
    PartitionSkylineStore store(stiffness);
    SkylineFactorJob fjob;
    fjob.kcols = kcols.get();
    fjob.n = n;
    fjob.sturm = sturm;
    std::vector<double> pivots;
    PivotFailure failure;
    const int result = factor_skyline_blocks(store, fjob, blocks, pivots, &failure);
    // After a failure the pivots are not written, and the diagonal file keeps the zeros it was
    // created with.
    if (result == 0)
        writepart(diagonal, 0, n, pivots.data());
    // Both files are closed before the result is examined, so the tolerant return and the stop
    // leave none of them open.
    std::fclose(stiffness);
    std::fclose(diagonal);
    if (result != 0) {
        const std::string line = report_pivot_failure(job, failure);
        if (tolerant)
            return -1;
        stop_with_error(line);
    }
    std::printf("used time: %.2f s\n", static_cast<double>(platform_elapsed_ms() - start) * 0.001);
    std::fflush(stdout);
    return 0;
}

// Solves for the load vectors with the factor and pivots left by solution1, then moves the result
// to its final name. The count argument is used as given for kind 3 and, when positive, for kind
// 2; kind 1 takes glv[7] and kind 4 always solves one vector.
std::int32_t solution2(const char *job, std::int32_t memory_mb, std::int32_t kind, std::int32_t count)
{
    const std::int64_t start = platform_elapsed_ms();
    // Kinds 3 and 4 omit the heading, and the same flag is passed on to the substitution.
    const bool print = kind == 1 || kind == 2;
    if (print)
        print_message("\nEinsetzen der Lasten in das Gleichungssystem\n");
    const std::int64_t bytes = budget_bytes(memory_mb);
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    std::int32_t n = 0;
    std::unique_ptr<std::int32_t[], PrivateBlockFree> kcols;
    switch (kind) {
    case 1:
        make_results_dir(job);
        count = glv[7];
        kcols.reset(read_kcols(job, &n));
        break;
    case 2:
        make_thres_dir(job);
        // a transient step solves the one vector it wrote
        count = count > 0 ? count : glv[6];
        kcols.reset(read_thermal_kcols(job, &n));
        break;
    case 3: kcols.reset(read_kcols(job, &n)); break;
    case 4:
        count = 1;
        kcols.reset(read_kcols(job, &n));
        break;
    default: stop_with_error("Unexpected error, 'solution2'");
    }
    // Kind 4 is left out of the test because its count was just set to 1.
    if (kind <= 3 && count == 0)
        stop_with_error("there is no load-vector-file, subroutine 'main'");
    if (run_context.inline_job)
        stop_with_error("skyline solution not possible for inline job, use solver flag 1");

    // Kinds 1, 3 and 4 share the structural factor; only kind 2 uses the thermal one.
    std::FILE *stiffness = open_stiffness_file(job, kind == 2 ? 2 : 1);
    // The guard owns the handle. Kind 3 works on VECTORS, kinds 1 and 4 on the structural LOADS
    // and kind 2 on the thermal LOADS.
    HandleGuard vectors(kind == 2 ? open_thloads_file(job) : kind == 3 ? open_vectors_file(job) : open_loads_file(job));
    std::FILE *diagonal = kind == 2 ? open_thdiagonal(job) : open_diagonal(job);
    {
        // The inner scope ends the store, the slots and the pivot source before the files they
        // refer to are closed.
        PartitionSkylineStore store(stiffness);
        HandleVectorSlots slots(vectors.fd, n);
        DiagonalPivots pivots(diagonal);
        substitute_skyline(store, slots, pivots, kcols.get(), n, count, bytes, print);
    }
    std::fclose(diagonal);
    std::fclose(stiffness);
    // Closed explicitly and not left to the guard, because the step below renames or copies this
    // very file.
    vectors.close();
    // The solutions now stand in place of the loads, so moving LOADS is all it takes to deliver
    // them. Kind 3 leaves its solutions in VECTORS.
    switch (kind) {
    case 1: loads_to_displs(job); break;
    case 2: loads_to_temps(job); break;
    case 4: loads_to_tmpdispls(job); break;
    default: break;
    }
    print_messagef("used time: %.2f s\n", static_cast<double>(platform_elapsed_ms() - start) * 0.001);
    return 0;
}

// Hands the solved block over by moving its two slot values, without copying data. Returns false
// for a job on files, which tells loads_to_displs to move the file instead.
bool loads_to_inline_displs()
{
    if (!run_context.inline_job)
        return false;
    std::int64_t *m = run_context.memjob;
    m[memjob_slot::displs_table] = m[memjob_slot::loads_table];
    m[memjob_slot::displs_block] = m[memjob_slot::loads_block];
    // The loads slots are cleared so that the same table and block are not reachable under two
    // names, which could lead to their being released or overwritten twice.
    m[memjob_slot::loads_table] = 0;
    m[memjob_slot::loads_block] = 0;
    return true;
}

void move_file(const std::string &source, const std::string &target)
{
    // The result is ignored, as the target often does not exist yet.
    std::remove(target.c_str());
    // A rename fails when source and target lie on different file systems, hence the copy as
    // second way. The source is deleted only after a successful copy, so a failed move does not
    // cost the data.
    if (std::rename(source.c_str(), target.c_str()) != 0) {
        if (!copy_file(source, target)) {
            char text[1200];
            std::snprintf(text, sizeof text, "cannot move file %s to %s", source.c_str(), target.c_str());
            stop_with_error(text);
        }
        std::remove(source.c_str());
    }
}

// Afterwards the stiff folder has no LOADS file, and a further solution2 of kind 1 needs the loads
// written anew, since open_loads_file opens only an existing file.
void loads_to_displs(const char *job)
{
    if (loads_to_inline_displs())
        return;
    std::string target;
    make_result_filename(target, job, "DISPLS", run_context.data_version);
    move_file(stiff_path(job, "LOADS"), target);
}

void loads_to_temps(const char *job)
{
    std::string target;
    make_thresult_filename(target, job, "TEMPS", run_context.data_version);
    move_file(thstiff_path(job, "LOADS"), target);
}

void loads_to_tmpdispls(const char *job)
{
    if (run_context.inline_job)
        stop_with_error("unexpected error");
    // The result stays in the stiff folder under its own name, so the DISPLS of the results folder
    // are not touched.
    move_file(stiff_path(job, "LOADS"), stiff_path(job, "TMPDISPLS"));
}

namespace {

// Writes a factor record file whole; a file that cannot be opened or written
// stops the run, and a partly written one is removed so that no stale or
// truncated record is trusted later.
void store_record_file(const std::string &path, const std::string &text, const char *routine)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        char message[700];
        std::snprintf(message, sizeof message, "cannot open file %s", path.c_str());
        stop_with_error(message);
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close comes first in the condition so that it also happens after a short write. Its
    // result counts because buffered data may reach the disc only then, and a full disc can show
    // up as late as this.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(path.c_str());
        stop_with_error_named("data write error,", routine);
    }
}

} // namespace

// Call this only when the factor files are finished and closed: their sizes and times go into the
// record, and any later write to them makes it stale. If the set-up record or a required file is
// missing, an empty record is stored, which accepted_origin rejects.
void write_factor_record(const char *job, std::int32_t solver_flag, FactorOrigin origin)
{
    store_record_file(factor_record_path(job), factor_record_text(job, solver_flag, origin),
                      "write_factor_record");
}

void remove_factor_record(const char *job)
{
    std::remove(factor_record_path(job).c_str());
}

// A thermal factor is tied to its kind and time step in place of a set-up identity. Solver flag 0
// selects the skyline file list in factor_files_text.
void write_thermal_factor_record(const char *job, FactorOrigin origin, double time_step)
{
    char setup[80];
    // Seventeen significant digits reproduce a double exactly, so two different steps never give
    // the same line; 0.1 is written as 0.10000000000000001.
    if (origin == FactorOrigin::thermal_transient)
        std::snprintf(setup, sizeof setup, "setup transient, time step %.17g\n", time_step);
    else
        std::snprintf(setup, sizeof setup, "setup steady\n");
    store_record_file(thermal_factor_record_path(job), factor_record_text(job, 0, origin, setup),
                      "write_thermal_factor_record");
}

void remove_thermal_factor_record(const char *job)
{
    std::remove(thermal_factor_record_path(job).c_str());
}

namespace {

// The stored record, or "" when there is none.
std::string stored_factor_record(const char *job, bool thermal = false)
{
    // An in-memory job is treated as having no record, so the checks below report no current
    // factor for it.
    if (run_context.inline_job)
        return std::string();
    std::FILE *f = std::fopen((thermal ? thermal_factor_record_path(job) : factor_record_path(job)).c_str(), "rb");
    if (f == nullptr)
        return std::string();
    std::string stored;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        stored.append(buffer, got);
    std::fclose(f);
    return stored;
}

} // namespace

namespace {

// The origin of the stored record when it is of solver_flag and one of the
// accepted origins; 0 otherwise.
unsigned accepted_origin(const std::string &stored, std::int32_t solver_flag, unsigned origins)
{
    // The newline belongs to the head: without it, solver 1 would also match a record of solver
    // 10.
    const std::string head = "solver " + std::to_string(solver_flag) + "\n";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (stored.rfind(head, 0) != 0)
        return 0;
    // Only the two structural origins are tried. Their values serve as bits of the origins mask,
    // and a match has passed the mask test, so it is nonzero and cannot be confused with the 0 for
    // none.
    for (FactorOrigin origin : {FactorOrigin::linear_static, FactorOrigin::eigenvalue})
        if ((origins & static_cast<unsigned>(origin)) != 0 &&
            stored.compare(head.size(), origin_line(origin).size(), origin_line(origin)) == 0)
            return static_cast<unsigned>(origin);
    return 0;
}

} // namespace

// Looks only at the first two lines of the record. The factor files are not examined, so a yes
// does not mean that they are unchanged.
int factor_record_names_solver(const char *job, std::int32_t solver_flag, unsigned origins)
{
    return accepted_origin(stored_factor_record(job), solver_flag, origins) != 0 ? 1 : 0;
}

int factor_is_current(const char *job, std::int32_t solver_flag, unsigned origins)
{
    const std::string stored = stored_factor_record(job);
    const unsigned origin = accepted_origin(stored, solver_flag, origins);
    if (origin == 0)
        return 0;
    // The text is rebuilt for the origin found in the record, not for the whole mask, because the
    // origin decides both its second line and the list of files.
    const std::string now = factor_record_text(job, solver_flag, static_cast<FactorOrigin>(origin));
    // Equality of the whole text covers the set-up identity and every listed file; one changed
    // size, time or digest is enough for a no.
    return !now.empty() && stored == now ? 1 : 0;
}

void require_current_factor(const char *job, std::int32_t solver_flag, bool only_record)
{
    // With only_record the cheaper test on the record's head suffices; otherwise the files are
    // stamped and digested too.
    if (only_record ? factor_record_names_solver(job, solver_flag) : factor_is_current(job, solver_flag))
        return;
    char text[160];
    std::snprintf(text, sizeof text,
                  "no current factorised stiffness matrix for solver %d: run analysis type 1 or 3 with this "
                  "solver first",
                  solver_flag);
    stop_with_error(text);
}

namespace {

// The head of a stored thermal record of origin: its first three lines
// (solver, origin, set-up); "" when it is of another origin.
std::string thermal_record_head(const std::string &stored, FactorOrigin origin)
{
    const std::string head = "solver 0\n" + origin_line(origin);
    if (stored.rfind(head, 0) != 0)
        return std::string();
    // The search starts behind the two known lines, so it finds the end of the third. For a steady
    // factor the result is "solver 0", the origin line and "setup steady", each with its newline.
    const std::size_t end = stored.find('\n', head.size());
    if (end == std::string::npos || stored.compare(head.size(), 6, "setup ") != 0)
        return std::string();
    return stored.substr(0, end + 1);
}

} // namespace

// Checks solver, origin and the presence of a set-up line, but not the files.
int thermal_factor_record_names(const char *job, FactorOrigin origin)
{
    return thermal_record_head(stored_factor_record(job, true), origin).empty() ? 0 : 1;
}

int thermal_factor_is_current(const char *job, FactorOrigin origin)
{
    const std::string stored = stored_factor_record(job, true);
    const std::string head = thermal_record_head(stored, origin);
    if (head.empty())
        return 0;
    const std::string files = factor_files_text(job, 0, origin);
    // The set-up line comes from the stored record itself, so this test covers the files but not
    // the time step; a caller that depends on a certain step has to compare it separately.
    return !files.empty() && stored == head + files ? 1 : 0;
}

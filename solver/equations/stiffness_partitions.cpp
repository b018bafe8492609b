// solver/equations/stiffness_partitions.cpp — partition tables of the flat
// skyline array, PARTINFO, pre-sizing and the split reads and writes.
//
// Values move as one converted block per file and access (big-endian bytes
// staged in a buffer of at most 64 Ki doubles), never one value at a time.
// The first file stays open for a whole set-up or factorisation; the other
// files of a partitioned array are opened per access.
#include "solver/equations/stiffness_partitions.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "common/strings.h"
#include "common/textfile.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"

namespace {

// Maps the flat skyline array onto one or several files and moves ranges of doubles between memory
// and those files. A set-up run first builds a table in run_context with one of the two set
// functions, then open_new_stiffness_file creates the files from it; a later run rebuilds the
// table with read_partition_info. The four read and write functions differ only in table and
// direction and meet in transfer, which picks the memjob array, the single file or a walk over the
// partitions. Failures end in a stop call, so callers get no status back.
constexpr std::int64_t kStageDoubles = 65536;
// Per file limit: 2000 * 131072 doubles * 8 = 2097152000 bytes, just below 2^31, so an entry's
// byte count still fits the int32 field of PARTINFO.
constexpr std::int64_t kMaxFileMB = 2000;

std::string folder_path(const char *job, const char *key, int kind)
{
    std::string path;
    if (kind == 1)
        make_stiff_filename(path, job, key, run_context.data_version);
    else
        make_thstiff_filename(path, job, key, run_context.data_version);
    return path;
}

// Describes one file starting at flat index 0; last is inclusive, so m = 1000 gives 8000 bytes and
// last = 999. The size is capped at the file limit, and transfer stops on an access beyond that
// end.
StiffPartitionEntry single_entry(const std::string &path, std::int64_t m)
{
    StiffPartitionEntry e;
    e.path = path;
    e.size_mb = static_cast<std::int32_t>(kMaxFileMB);
    e.doubles = std::min(kMaxFileMB * kDoublesPerMB, m);
    e.bytes = 8 * e.doubles;
    e.first = 0;
    e.last = e.doubles - 1;
    return e;
}

// format must hold exactly one %s and no other conversion: the buffer is sized as format plus text
// plus the terminator, which covers the result because the text replaces the two characters of %s.
std::string with_text(const char *format, const std::string &text)
{
    std::vector<char> out(std::strlen(format) + text.size() + 1);
    std::snprintf(out.data(), out.size(), format, text.c_str());
    return std::string(out.data());
}

void write_partition_info(const std::string &path, const std::vector<StiffPartitionEntry> &table)
{
    std::FILE *stream = std::fopen(path.c_str(), "wb");
    if (!stream)
        stop_with_error(with_text("cannot open file %s", path));
    bool ok = true;
    const std::int32_t count = static_cast<std::int32_t>(table.size());
    ok = ok && write_ints(&count, 1, stream) == 1;
    // ok short-circuits: after the first failure the remaining entries write nothing, and the
    // error is reported once, after the stream is closed.
    for (const StiffPartitionEntry &e : table) {
        ok = ok && put_counted_string(stream, e.path.c_str()) == 0;
        const std::int32_t fields[5] = {e.size_mb, static_cast<std::int32_t>(e.bytes),
                                        static_cast<std::int32_t>(e.doubles), static_cast<std::int32_t>(e.first),
                                        static_cast<std::int32_t>(e.last)};
        ok = ok && write_ints(fields, 5, stream) == 5;
    }
    // fclose stands first in the expression so that the stream is closed even after a failed
    // write; its result counts too, since buffered data may reach the disk only here.
    ok = std::fclose(stream) == 0 && ok;
    if (!ok)
        stop_with_error(with_text("Error writing file '%s'", path));
}

// Encodes values[0 .. count-1] big-endian and writes them at the stream's
// position; returns the values written.
std::int64_t write_block(std::FILE *stream, const double *values, std::int64_t count)
{
    std::vector<unsigned char> stage(static_cast<std::size_t>(std::min(count, kStageDoubles)) * 8);
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t k = std::min(count - done, kStageDoubles);
        for (std::int64_t i = 0; i < k; ++i)
            put_be_double(stage.data() + 8 * i, values[done + i]);
        // With an element size of 8, fwrite counts whole doubles, so a short write returns the
        // number of complete values. A count of 100000 goes out as 65536 and then 34464.
        const std::size_t w = std::fwrite(stage.data(), 8, static_cast<std::size_t>(k), stream);
        done += static_cast<std::int64_t>(w);
        if (static_cast<std::int64_t>(w) != k)
            break;
    }
    return done;
}

// Counterpart of write_block: decodes what was read and returns the number of values. At the end
// of the file the result is smaller than count, and the values before that point are already in
// the buffer, so the caller has to compare the two.
std::int64_t read_block(std::FILE *stream, double *values, std::int64_t count)
{
    std::vector<unsigned char> stage(static_cast<std::size_t>(std::min(count, kStageDoubles)) * 8);
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t k = std::min(count - done, kStageDoubles);
        const std::size_t r = std::fread(stage.data(), 8, static_cast<std::size_t>(k), stream);
        for (std::size_t i = 0; i < r; ++i)
            values[done + static_cast<std::int64_t>(i)] = get_be_double(stage.data() + 8 * i);
        done += static_cast<std::int64_t>(r);
        if (static_cast<std::int64_t>(r) != k)
            break;
    }
    return done;
}

// The split transfer over a table; write selects the direction.
void transfer(const std::vector<StiffPartitionEntry> &table, std::FILE *stream, std::int64_t flat,
              std::int64_t count, double *buffer, std::int64_t start, bool write)
{
    // The routine name only serves the messages; the nonlinear variants report under the same two
    // names.
    const char *routine = write ? "stiff_write" : "stiff_read";
    if (count <= 0)
        return;
    if (!write && stream)
        std::fflush(stream);
    if (table.size() <= 1) {
        if (run_context.inline_job) {
            // The memjob array is 1-based while flat is 0-based, hence the + 1 in both copies:
            // flat 0 is array[1]. The range is checked against the stored count before anything is
            // copied, and stream is not used on this path.
            double *array = memjob_pointer<double>(run_context.memjob, memjob_slot::skyline);
            const std::int64_t m = run_context.memjob[memjob_slot::skyline_count];
            if (!array || flat < 0 || flat + count > m)
                stop_with_error_named("unexpected error,", routine);
            if (write)
                std::copy(buffer + start, buffer + start + count, array + flat + 1);
            else
                std::copy(array + flat + 1, array + flat + 1 + count, buffer + start);
            return;
        }
        // last + 1 is the number of doubles in the file. An empty table has no recorded size, so
        // the range goes unchecked in that case.
        if (!table.empty() && flat + count > table[0].last + 1)
            stop_with_error_named("unexpected error,", routine);
        if (fseeko(stream, static_cast<off_t>(8 * flat), SEEK_SET) != 0)
            stop_with_error_named("seek error,", routine);
        if (write) {
            std::int64_t done = write_block(stream, buffer + start, count);
            // values still in the stream's buffer are written by the flush:
            // when it fails, none of them is known to be on disk
            if (done == count && std::fflush(stream) != 0)
                done = 0;
            if (done != count) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "data write error\264, 'stiff_write',\nsizenum:%ld, retval:%ld, offsetnum:%ld",
                              static_cast<long>(count), static_cast<long>(done), static_cast<long>(flat));
                stop_with_error(text);
            }
        } else if (read_block(stream, buffer + start, count) != count) {
            stop_with_error_named("data read error,", routine);
        }
        return;
    }
    // Entries ascend without gaps, so after a piece is moved flat equals the first index of the
    // next entry. With file 0 holding 0..131071, flat = 131070 and count = 5 move 2 values at the
    // end of file 0, then flat = 131072 and the other 3 go to offset 0 of file 1.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const StiffPartitionEntry &e = table[i];
        if (e.last < flat)
            continue;
        const std::int64_t k = std::min(e.last - flat + 1, count);
        std::FILE *file = stream;
        if (i > 0) {
            // "r+b" keeps the existing contents, where "wb" would truncate the partition on a
            // partial write. The file must therefore exist already, which presize sees to.
            file = std::fopen(e.path.c_str(), write ? "r+b" : "rb");
            if (!file)
                stop_with_error_named("file open error,", routine);
        }
        // The first file belongs to the caller and stays open, so the guard is given no stream for
        // it.
        StreamGuard guard(i > 0 ? file : nullptr);
        if (fseeko(file, static_cast<off_t>(8 * (flat - e.first)), SEEK_SET) != 0)
            stop_with_error_named("seek error,", routine);
        if (write) {
            // The flush belongs to the check: a write that only filled the stream's buffer could
            // still fail later, where nothing would report it.
            if (write_block(file, buffer + start, k) != k || std::fflush(file) != 0)
                stop_with_error_named("data write error,", routine);
        } else if (read_block(file, buffer + start, k) != k) {
            stop_with_error_named("data read error,", routine);
        }
        flat += k;
        start += k;
        count -= k;
        if (count == 0)
            return;
    }
    // Reached when the table ends before count is used up, that is, when the range runs past the
    // last entry. The pieces inside the table have been transferred by then.
    stop_with_error_named("unexpected error,", routine);
}

// Claims the full disk space before any values are computed, so that a full disk shows here and
// not in the middle of a factorisation. On lack of space the partial file is removed before the
// stop, which gives the space back.
void presize(const StiffPartitionEntry &e)
{
    if (solver_options.nbuff) {
        const int r = private_unbuff_prealloc(e.path.c_str(), static_cast<std::uint64_t>(e.doubles),
                                              solver_options.nbuff_mb);
        if (r == -1) {
            std::remove(e.path.c_str());
            stop_with_error(with_text("not enough disk space for file: %s", e.path));
        }
        if (r == -2)
            stop_with_error(with_text("cannot create file: %s", e.path));
        return;
    }
    std::FILE *stream = std::fopen(e.path.c_str(), "wb");
    if (!stream)
        stop_with_error(with_text("cannot create file: %s", e.path));
    if (write_zero_blocks(stream, e.doubles) != 0) {
        std::fclose(stream);
        std::remove(e.path.c_str());
        stop_with_error(with_text("not enough disk space for file: %s", e.path));
    }
    // The last zeros may leave the stream's buffer only at the close, so a failure here is treated
    // as lack of space as well.
    if (std::fclose(stream) != 0) {
        std::remove(e.path.c_str());
        stop_with_error(with_text("not enough disk space for file: %s", e.path));
    }
}

} // namespace

void set_stiff_partitioning(const char *job, std::int64_t m, int kind)
{
    std::vector<StiffPartitionEntry> &table = run_context.stiff_partitions;
    const std::string info = folder_path(job, "PARTINFO", kind);
    // read_partition_info takes the mere existence of PARTINFO as the sign of a partitioned array.
    // A file left from an earlier run would impose its old layout on this one, so it goes first,
    // also when a single file is used.
    std::remove(info.c_str());
    table.clear();
    const std::string first_path = folder_path(job, "GLOBAL_K", kind);
    if (!solver_options.partition_input) {
        if (m > kMaxFileMB * kDoublesPerMB)
            stop_with_error("global stiffness matrix is too large for 1 file, use partitioning");
        table.push_back(single_entry(first_path, m));
        return;
    }
    std::FILE *stream = BinOpenDirTextfile(job, "STFPART", "INPUT", "set_stiff_partitioning",
                                           run_context.data_version);
    std::int64_t used = 0;
    char *text = read_text_file(stream, &used);
    std::fclose(stream);
    struct Line {
        std::string path;
        std::int32_t size_mb;
    };
    std::vector<Line> lines;
    // The text is a row of NUL-terminated lines, used bytes in all.
    for (std::int64_t at = 0; at < used;) {
        char *line = text + at;
        const std::size_t length = std::strlen(line);
        // The step to the next line uses the length taken before trim_blanks changes the line in
        // place; measured afterwards, it could land inside the same line.
        at += static_cast<std::int64_t>(length) + 1;
        trim_blanks(line);
        if (line[0] == '\0')
            continue;
        Line l;
        int size = 0;
        // The first non-blank line holds a size only, because its path is fixed to GLOBAL_K; later
        // lines hold a path and a size.
        if (lines.empty()) {
            if (std::sscanf(line, "%d", &size) != 1) {
                private_free(text);
                stop_with_error("error in stiffness partition file");
            }
            l.path = first_path;
        } else {
            // A buffer as long as the whole line cannot be overrun by %s. The conversion ends at
            // white space, so a path cannot contain blanks.
            std::vector<char> path(std::strlen(line) + 1);
            if (std::sscanf(line, "%s%d", path.data(), &size) != 2) {
                private_free(text);
                stop_with_error("error in stiffness partition file");
            }
            l.path = path.data();
        }
        l.size_mb = size;
        lines.push_back(l);
    }
    private_free(text);
    print_message("\n\npartitioning of global stiffness file:\n");
    std::int64_t remaining = m;
    std::int64_t first = 0;
    for (const Line &l : lines) {
        if (l.size_mb < 1 || l.size_mb > kMaxFileMB)
            stop_with_error(with_text("wrong size for stiffness partition file %s", l.path));
        StiffPartitionEntry e;
        e.path = l.path;
        e.size_mb = l.size_mb;
        // A file takes its full size or what is left. For m = 300000 and sizes of 1 and 2 MB, the
        // first gets 131072 doubles (0..131071) and the second min(262144, 168928) = 168928
        // (131072..299999).
        e.doubles = std::min(static_cast<std::int64_t>(l.size_mb) * kDoublesPerMB, remaining);
        e.bytes = 8 * e.doubles;
        e.first = first;
        e.last = first + e.doubles - 1;
        first += e.doubles;
        remaining -= e.doubles;
        table.push_back(e);
        char bytes[40];
        std::snprintf(bytes, sizeof bytes, "%11ld", static_cast<long>(e.bytes));
        print_message(std::string(bytes) + " bytes in file: " + e.path + "\n");
        // Lines after the one that completes the array are ignored: they enter neither the table
        // nor PARTINFO, and their sizes are not checked.
        if (remaining == 0)
            break;
    }
    print_message("\n");
    // Also catches a file without usable lines, where remaining is still m.
    if (remaining > 0) {
        char msg[100];
        std::snprintf(msg, sizeof msg, "space for 8*%ld bytes missing", static_cast<long>(remaining));
        stop_with_error(msg);
    }
    // Written last, so PARTINFO records only a layout that covers the whole array.
    write_partition_info(info, table);
}

void set_stiff_partitioning_nl(const char *job, std::int64_t m, int kind)
{
    if (solver_options.partition_input)
        stop_with_error("stiffness partitioning for nonlinear analysis not supported");
    if (m > kMaxFileMB * kDoublesPerMB)
        stop_with_error("global nl-stiffness matrix is too large for 1 file, use partitioning");
    // assign replaces any earlier table. No PARTINFO is written for this array.
    run_context.stiff_partitions_nl.assign(1, single_entry(folder_path(job, "GLOBAL_KNL", kind), m));
}

void read_partition_info(const char *job, int kind)
{
    std::vector<StiffPartitionEntry> &table = run_context.stiff_partitions;
    table.clear();
    const std::string info = folder_path(job, "PARTINFO", kind);
    struct stat st {};
    if (::stat(info.c_str(), &st) == 0) {
        // The option is overwritten from what is found on disk, here and in the single-file case
        // below, so later code sees the setting of the run that wrote the files.
        solver_options.partition_input = 1;
        std::FILE *stream = nullptr;
        fileopen(stream, info, "rb");
        StreamGuard guard(stream);
        const std::string read_error = with_text("Error reading file '%s'", info);
        std::int32_t count = 0;
        // The bound on count rejects a damaged header before the loop starts to read entries.
        if (read_ints(&count, 1, stream) != 1 || count < 1 || count > 100000)
            stop_with_error_named(read_error.c_str(), "read_partition_info");
        std::int64_t next = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            std::vector<char> path(1024);
            std::int32_t f[5] = {};
            if (get_counted_string(stream, path.data(), static_cast<std::int64_t>(path.size())) != 0 ||
                read_ints(f, 5, stream) != 5)
                stop_with_error_named(read_error.c_str(), "read_partition_info");
            StiffPartitionEntry e;
            e.path = path.data();
            e.size_mb = f[0];
            e.bytes = f[1];
            e.doubles = f[2];
            e.first = f[3];
            e.last = f[4];
            // the entries must cover the array without gaps
            if (e.doubles < 1 || e.first != next || e.last != e.first + e.doubles - 1)
                stop_with_error_named(read_error.c_str(), "read_partition_info");
            next = e.last + 1;
            table.push_back(e);
        }
        // Only entry 0 gets a new path; the others keep the paths recorded in PARTINFO.
        table[0].path = folder_path(job, "GLOBAL_K", kind);
        return;
    }
    solver_options.partition_input = 0;
    std::int32_t n = 0;
    std::int32_t *kcols = kind == 1 ? read_kcols(job, &n) : read_thermal_kcols(job, &n);
    // kcols is 1-based and kcols[n + 1] lies one past the last column, so the difference is the
    // number of stored doubles: starts 1, 2, 4 and end 7 give m = 6.
    const std::int64_t m = static_cast<std::int64_t>(kcols[n + 1]) - kcols[1];
    private_free(kcols);
    table.push_back(single_entry(folder_path(job, "GLOBAL_K", kind), m));
}

// The caller owns the returned stream. Unlike transfer, which accepts an empty table as one file,
// this stops on one, so the matching set function must have run before.
std::FILE *open_new_stiffness_file()
{
    if (run_context.inline_job)
        return nullptr;
    const std::vector<StiffPartitionEntry> &table =
        run_context.setup_part == 2 ? run_context.stiff_partitions_nl : run_context.stiff_partitions;
    if (table.empty())
        stop_with_error_named("unexpected error,", "open_new_stiffness_file");
    // All files are created before the open below, since "r+b" fails on a file that does not
    // exist.
    for (const StiffPartitionEntry &e : table)
        presize(e);
    std::FILE *stream = nullptr;
    fileopen(stream, table[0].path, "r+b");
    return stream;
}

void stiff_write(std::FILE *stream, std::int64_t flat, std::int64_t count, const double *buffer, std::int64_t start)
{
    // The const_cast is sound because transfer only reads from the buffer when write is true.
    transfer(run_context.stiff_partitions, stream, flat, count, const_cast<double *>(buffer), start, true);
}

void stiff_read(std::FILE *stream, std::int64_t flat, std::int64_t count, double *buffer, std::int64_t start)
{
    transfer(run_context.stiff_partitions, stream, flat, count, buffer, start, false);
}

void stiff_write_nl(std::FILE *stream, std::int64_t flat, std::int64_t count, const double *buffer,
                    std::int64_t start)
{
    transfer(run_context.stiff_partitions_nl, stream, flat, count, const_cast<double *>(buffer), start, true);
}

void stiff_read_nl(std::FILE *stream, std::int64_t flat, std::int64_t count, double *buffer, std::int64_t start)
{
    transfer(run_context.stiff_partitions_nl, stream, flat, count, buffer, start, false);
}
